// Browser checks of the deck pane: the starter deck, presses and page moves,
// the size bar, pages, drag-swap, the action list, clean-up, the hardware
// tab and the press-only deck window. Called by run.js with what it has in scope.
'use strict';

const GAMES = [
  { id: 'g1', name: 'Valheim', src: 'steam', exe: 'valheim.exe', cover: true, hero: false, played: 50 },
  { id: 'g2', name: '<img src=x onerror=window.pwned=1>', src: 'steam', exe: 'x.exe', cover: true, hero: false, played: 90 },
  { id: 'g3', name: 'No Cover', src: 'steam', exe: 'n.exe', cover: false, hero: false, played: 99 },
];
// A small PNG for the game art routes.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR4nGNkYPj/n4GBgYGJAQoAAEUAAZ4j9mIAAAAASUVORK5CYII=', 'base64');

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, posts, toastText, loaded, path } = t;
  const deck = () => page.evaluate(() => JSON.parse(JSON.stringify(window.Ombrel.C.deck)));
  const keys = '#dk-deck .dk-key';
  // Saves of the settings on their way: a deck full of pictures takes a moment
  // to save in the sanitised build, and a late reply would undo a newer change.
  let saving = 0;
  const isSave = (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api/config';
  const onReq = (r) => { if (isSave(r)) saving++; };
  const onDone = (r) => { if (isSave(r)) saving--; };
  page.on('request', onReq);
  page.on('requestfinished', onDone);
  page.on('requestfailed', onDone);
  const settled = () => until(async () => { await page.waitForTimeout(50); return saving === 0; }, 8000, 'the saves');
  // Sets fields of the deck and saves them to the program.
  const setDeck = async (d) => {
    await settled();
    await page.evaluate((d) => {
      Object.assign(window.Ombrel.C.deck, d);
      window.Ombrel.save(true);
      window.QDeck.paint();
    }, d);
    await settled();
  };
  const empties = (n) => Array.from({ length: n }, () => ({ look: null, img: '', act: { type: '', value: '' } }));
  const openDeck = async () => {
    await page.evaluate(() => window.Ombrel.goTab('home'));
    await page.click('.tb[data-tab="deck"]');
  };
  const answerNext = (accept) => new Promise((res) => page.once('dialog', async (d) => {
    const m = d.message();
    if (accept) await d.accept();
    else await d.dismiss();
    res(m);
  }));

  await page.route('**/api/library', (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ games: GAMES }) }));
  await page.route('**/api/art?**', (r) => r.fulfill({ contentType: 'image/png', body: PNG }));

  await check('deck: the starter deck holds the 13 fixed keys and the two most played games with covers', async () => {
    await page.evaluate(() => localStorage.removeItem('deckSeeded'));
    await setDeck({ pages: [{ name: 'Main', cols: 5, rows: 3, buttons: empties(15) }], hw: false, hwPage: 0, popPage: 0 });
    await openDeck();
    await until(async () => (await toastText()) === 'Here’s a starter deck. Click any key to change it.', 5000, 'the starter toast');
    const d = await deck();
    const bs = d.pages[0].buttons;
    assert(bs.every((b) => b.img.startsWith('data:image/png;base64,')), 'a key without a picture');
    assert(JSON.stringify(bs.map((b) => b.act.type + ':' + b.act.value).slice(10)) ===
      JSON.stringify(['url:' + (await page.evaluate(() => window.Ombrel.C.site)).replace(/\/+$/, '') + '/feed', 'ombrel:panic', 'ombrel:cursor', 'launch:g2', 'launch:g1']),
      JSON.stringify(bs.map((b) => b.act)));
    assert(bs[8].look.label === 'Vol −' && bs[0].look.icon.name === 'crosshairs-gps' && bs[0].look.hr === 2, JSON.stringify(bs[8].look));
    assert(await page.evaluate(() => localStorage.getItem('deckSeeded')) === '1', 'deckSeeded');
    // Names from the library are text: the hostile game name shows as typed.
    assert(await page.evaluate(() => !window.pwned && Array.from(document.querySelectorAll('#dk-acts .dk-item span:last-child'))
      .some((s) => s.textContent === '<img src=x onerror=window.pwned=1>')), 'the game name is not plain text');
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(SHOTS, 'deck.png'), fullPage: true });
    // A click on a key opens the button studio on it beside the deck.
    await page.click('.dk-key[data-i="1"]');
    await page.waitForSelector('#dk-insp .ks-type', { timeout: 5000 });
  });

  await check('deck: a double click presses (180 ms flash); "page:9" on 3 pages shows page 3', async () => {
    const d = await deck();
    const p0 = d.pages[0];
    p0.buttons[1] = Object.assign({}, p0.buttons[1], { act: { type: 'page', value: '9' } });
    p0.buttons[14] = empties(1)[0]; // the last column keeps two pictures
    await setDeck({ pages: [p0, { name: 'Two', cols: 5, rows: 3, buttons: empties(15) }, { name: 'Three', cols: 3, rows: 2, buttons: empties(6) }] });
    posts.length = 0;
    await page.dblclick(keys + '[data-i="1"]');
    await until(() => posts.some((p) => p.url === '/api/deck/press?page=0&i=1'), 3000, 'the press');
    await until(async () => (await page.textContent('#dk-name')) === 'Three', 3000, 'page 3');
    assert(await page.$$eval(keys, (k) => k.length) === 6, 'the grid of page 3');
    // The flash on a key that runs an action.
    await page.click('#dk-ptabs [data-pg="0"]');
    const flash = await page.evaluate(async () => {
      const k = document.querySelector('#dk-deck .dk-key[data-i="5"]');
      k.click();
      k.click();
      const on = k.classList.contains('flash');
      await new Promise((r) => setTimeout(r, 260));
      return [on, k.classList.contains('flash')];
    });
    assert(flash[0] && !flash[1], 'flash ' + flash);
  });

  await check('deck: size bar confirmation, "20 pages at most.", drag-swap keeps the selection, ⚙ Delete with Undo', async () => {
    await page.click('#dk-ptabs [data-pg="0"]');
    const asked = answerNext(false);
    await page.click('[data-sz="cols"][data-d="-1"]');
    assert((await asked) === 'That removes 2 buttons. Go ahead?', 'asked: ' + (await asked));
    assert((await deck()).pages[0].cols === 5, 'declined but resized');
    const ok = answerNext(true);
    await page.click('[data-sz="cols"][data-d="-1"]');
    await ok;
    let d = await deck();
    assert(d.pages[0].cols === 4 && d.pages[0].buttons.length === 12 && d.pages[0].buttons[4].act.value === 'play', 'resized ' + d.pages[0].cols);
    assert(await page.isDisabled('[data-sz="rows"][data-d="1"]') === false, 'rows + disabled at 3');
    // Drag key 2 onto key 7 with key 2 selected.
    await page.click(keys + '[data-i="2"]');
    const before = d.pages[0].buttons.map((b) => b.act.value);
    await page.dragAndDrop(keys + '[data-i="2"]', keys + '[data-i="7"]');
    d = await deck();
    const after = d.pages[0].buttons.map((b) => b.act.value);
    assert(after[7] === before[2] && after[2] === before[7], 'not swapped: ' + after);
    assert(await page.evaluate(() => window.QDeck.sel) === 7 && await page.$eval(keys + '[data-i="7"]', (k) => k.classList.contains('sel')), 'the selection did not follow');
    // Twenty pages.
    const twenty = d.pages.concat(Array.from({ length: 17 }, (_, i) => ({ name: 'P' + i, cols: 2, rows: 1, buttons: empties(2) })));
    await setDeck({ pages: twenty });
    await page.click('#dk-add');
    assert((await toastText()) === '20 pages at most.' && (await deck()).pages.length === 20, 'twenty');
    await setDeck({ pages: twenty.slice(0, 3) });
    await page.click('#dk-add');
    assert((await deck()).pages.length === 4 && (await page.textContent('#dk-name')) === 'Page 4', 'new page');
    // Delete page 2 ("Two"), then Undo.
    await page.click('#dk-ptabs [data-pg="1"]');
    await page.click('#dk-pset');
    await page.click('#dk-pdel');
    d = await deck();
    assert(d.pages.length === 3 && (await page.textContent('#dk-name')) === (d.pages[0].name || 'Page 1'), 'deleted');
    assert((await page.textContent('#dk-undo span')) === 'Deleted “Two”.', 'the undo toast');
    await page.click('#dk-undo button');
    d = await deck();
    assert(d.pages.map((p) => p.name).join() === 'Main,Two,Three,Page 4', d.pages.map((p) => p.name).join());
  });

  await check('deck: action groups, search after 150 ms, pending website, press toasts, clean deck with Undo', async () => {
    await page.click('#dk-ptabs [data-pg="3"]');
    const groups = await page.$$eval('#dk-acts .dk-gh', (h) => h.map((x) => x.textContent + (x.classList.contains('open') ? '+' : '-')));
    // The voice group holds its two fixed items and every voice of the voice page.
    assert(JSON.stringify(groups.slice(0, 4).concat(groups.slice(5))) === JSON.stringify(['Ombrel10+', 'Games3+', 'Media7+', 'System15+', 'Soundboard2-', 'Pages6-']) &&
      /^Voice changer\d+-$/.test(groups[4]), JSON.stringify(groups));
    await page.click('#dk-acts .dk-item');
    assert((await toastText()) === 'Select a key first (or drag the action onto one).', 'no selection');
    await page.fill('#dk-q', 'zzz');
    await page.waitForTimeout(60);
    assert(!(await page.$('#dk-acts .dk-none')), 'searched before 150 ms');
    await until(async () => (await page.textContent('#dk-acts')) === 'Nothing matches.', 1000, 'Nothing matches.');
    await page.fill('#dk-q', 'website');
    await until(async () => (await page.$$eval('#dk-acts .dk-item', (i) => i.length)) === 1, 1000, 'one match');
    await page.click(keys + '[data-i="0"]');
    await page.click('#dk-acts .dk-item');
    await until(async () => (await toastText()) === 'Type the website below (like youtube.com).', 3000, 'the website toast');
    let d = await deck();
    const b = d.pages[3].buttons[0];
    assert(b.act.type === '' && b.look.pending === 'url' && b.look.label === 'Website' && b.img, JSON.stringify(b.act));
    await page.waitForTimeout(450);
    await page.dblclick(keys + '[data-i="0"]');
    assert((await toastText()) === 'This key isn’t finished: add its website below.', await toastText());
    await page.fill('#dk-q', '');
    // Clean deck: page 4 copies nothing, "Two" and "Three" are empty.
    await page.click('#dk-clean');
    d = await deck();
    assert(d.pages.length === 2 && d.popPage === 0 && d.hwPage === 0, 'cleaned to ' + d.pages.length);
    assert((await page.textContent('#dk-undo span')) === 'Removed 2 empty or copied pages.', await page.textContent('#dk-undo'));
    await page.click('#dk-undo button');
    assert((await deck()).pages.map((p) => p.name).join() === 'Main,Two,Three,Page 4', 'undo: ' + (await deck()).pages.map((p) => p.name).join());
    await page.click('#dk-clean');
  });

  await check('deck: opening redraws old looks, drops empty pages with the pointers kept', async () => {
    const d = await deck();
    const p0 = d.pages[0];
    const oldImg = p0.buttons[0].img;
    p0.buttons[0].look = { label: 'Old', icon: { set: 'material', name: 'earth' } };
    await setDeck({ pages: [p0, { name: 'E', cols: 2, rows: 1, buttons: empties(2) }, d.pages[1]], popPage: 2, hwPage: 1 });
    await openDeck();
    await until(async () => (await deck()).pages.length === 2, 4000, 'the empty page to go');
    const n = await deck();
    assert(n.popPage === 1 && n.hwPage === 0, 'pointers ' + n.popPage + ' ' + n.hwPage);
    assert(n.pages[0].buttons[0].look.hr === 2 && n.pages[0].buttons[0].img !== oldImg, 'not redrawn');
  });

  await check('deck: the hardware tab asks first, draws the device, rows and hwedit', async () => {
    await page.click('[data-dm="hw"]');
    assert(await page.textContent('.dk-nodevt h3') === 'No Stream Deck? No problem.', 'no device title');
    const no = answerNext(false);
    await page.click('#dk-hwon', { force: true });
    assert((await no).startsWith('Let Ombrel drive your Stream Deck?\n\nOmbrel will show'), 'the question');
    assert(!(await deck()).hw && !(await page.isChecked('#dk-hwon')), 'declined but on');
    const yes = answerNext(true);
    await page.click('#dk-hwon', { force: true });
    await yes;
    await until(async () => (await deck()).hw, 2000, 'hw on');
    assert(await page.textContent('.dk-nodevt h3') === 'No Stream Deck plugged in', 'plugged title');
    const devState = () => page.evaluate(() => {
      const d = window.Ombrel.C.deck;
      return 'hwPage ' + d.hwPage + ', pictures per page ' + d.pages.map((p) => (p.buttons || []).filter((b) => b.img).length).join('/') +
        ', drawn ' + document.querySelectorAll('.dk-dev53 .dk-dk').length + ' keys, ' + document.querySelectorAll('.dk-dev53 .dk-dk img').length + ' pictures';
    });
    try {
      await until(async () => (await page.$$eval('.dk-dev53 .dk-dk img', (i) => i.length)) > 0, 2000, 'pictures');
    } catch (e) {
      throw new Error('the drawn device has no pictures: ' + (await devState()));
    }
    assert(await page.textContent('#dk-bright-v') === '70%', await page.textContent('#dk-bright-v'));
    await page.screenshot({ path: path.join(SHOTS, 'deck-hw.png'), fullPage: true });
    // A plugged-in device in the status rows: the tick hook shows it.
    await page.route('**/api/state?**', async (r) => {
      const res = await r.fetch();
      const j = await res.json();
      j.hw = [{ name: 'Stream Deck MK.2', keys: 15, cols: 5, rows: 3, ok: true, err: '' }];
      await r.fulfill({ response: res, body: JSON.stringify(j) });
    });
    await until(() => page.$('.dk-dev'), 4000, 'the device row');
    assert(await page.textContent('.dk-dev') === 'Stream Deck MK.215 keys · 5 × 3Connected✏ Edit its keys', await page.textContent('.dk-dev'));
    await page.click('.dk-dev [data-hwedit]');
    await page.unroute('**/api/state?**');
    assert(await page.evaluate(() => document.body.classList.contains('hwedit')), 'hwedit');
    assert(await page.textContent('#dk-name') === '🎛 Your Stream Deck · Main' && await page.isHidden('#dk-pop'), await page.textContent('#dk-name'));
    await page.click('#dk-ptabs [data-pg="1"]');
    assert((await deck()).hwPage === 1, 'a tab in hwedit sets hwPage');
    await page.click('#dk-back');
    assert(!(await page.evaluate(() => document.body.classList.contains('hwedit'))), 'left hwedit');
    await page.click('[data-dm="virt"]');
    await page.click('#dk-ptabs [data-pg="0"]');
    assert(await page.textContent('#dk-note span') === 'Your Stream Deck shows “' + (await deck()).pages[1].name + '”', await page.textContent('#dk-note'));
    await page.click('#dk-there');
    assert((await toastText()) === 'Your Stream Deck shows this page now.' && (await deck()).hwPage === 0, 'show there');
    await setDeck({ hw: false });
  });

  await check('deck: the press-only window: its title, keys at most 120 px, the "Set one in the Deck tab" toast', async () => {
    const d = await deck();
    d.pages[0].buttons[3].act = { type: '', value: '' };
    await setDeck({ pages: d.pages, hwPage: 0 });
    await page.waitForTimeout(300);
    try {
      await page.goto(t.panelURL + '&deck=1');
      await loaded();
      await until(() => page.evaluate(() => document.title === 'Deck · TALMERIC Ombrel'), 3000, 'the title');
      const w = await page.$$eval(keys, (k) => k.map((x) => x.getBoundingClientRect().width));
      assert(w.length === d.pages[0].cols * d.pages[0].rows && Math.max(...w) <= 120.5 && Math.min(...w) > 60, JSON.stringify(w));
      assert(await page.isHidden('.side') && await page.isHidden('#dk-acts') && await page.isHidden('#dk-insp') && !(await page.$('#dk-add')), 'editing shows');
      await page.click(keys + '[data-i="3"]');
      assert((await toastText()) === 'This key has no action yet. Set one in the Deck tab.', await toastText());
      await page.screenshot({ path: path.join(SHOTS, 'deckwin.png'), fullPage: true });
      await page.setViewportSize({ width: 420, height: 500 });
      const small = await page.$$eval(keys, (k) => Math.max(...k.map((x) => x.getBoundingClientRect().right)));
      assert(small <= 420, 'keys do not shrink: ' + small);
    } finally {
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.goto(t.panelURL);
      await loaded();
    }
  });

  page.off('request', onReq);
  page.off('requestfinished', onDone);
  page.off('requestfailed', onDone);
  await page.unroute('**/api/library');
  await page.unroute('**/api/art?**');
};
