// Browser checks of the zoom, HUD and display panes, with their screenshots.
// Status values the host build cannot make (a game in front, a screen that
// Windows limits) come from rewriting the status replies here.
'use strict';

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, posts, toastText, errors, path } = t;
  const X = require('../../web/xhair.js');

  // Rewrites every status reply with patch until the returned function is called.
  async function fakeState(patch) {
    const h = async (route) => {
      try {
        const r = await route.fetch();
        const j = await r.json();
        patch(j);
        await route.fulfill({ response: r, body: JSON.stringify(j) });
      } catch (e) {
        await route.abort().catch(() => {});  // the program is away (restarting): the page sees it offline
      }
    };
    await page.route('**/api/state**', h);
    return () => page.unroute('**/api/state**', h);
  }
  const poll = () => page.evaluate(() => window.Ombrel.refresh());
  const lastSaved = () => {
    const s = posts.filter((p) => p.url === '/api/config');
    return s.length ? JSON.parse(s[s.length - 1].body) : null;
  };
  const saved = async (what, fn) => until(async () => { const c = lastSaved(); return c && fn(c); }, 6000, what);
  const noToast = () => page.evaluate(() => { document.querySelector('#toast').hidden = true; });
  const slide = (sel, v) => page.$eval(sel, (i, v) => { i.value = String(v); i.dispatchEvent(new Event('input')); }, v);
  async function shot(name) {
    const h = await page.evaluate(() => document.querySelector('section.on').scrollHeight + 30);
    await page.setViewportSize({ width: 1280, height: Math.min(2600, Math.max(860, h)) });
    await page.evaluate(() => { document.querySelector('#main').scrollTop = 0; document.querySelector('#toast').hidden = true; });
    await page.waitForTimeout(450);
    await page.screenshot({ path: path.join(SHOTS, name), fullPage: true });
    await page.setViewportSize({ width: 1280, height: 860 });
  }
  // A click without waiting for the page to settle (the previews keep it busy).
  const tap = (sel) => page.$eval(sel, (e) => e.click());
  const answer = (text) => page.once('dialog', (d) => (d.type() === 'prompt' ? d.accept(text) : d.accept()));

  await check('zoom: a game’s own lens changes only its lens; the panel in front gets the hint; a size of 900 stays', async () => {
    const own = await page.evaluate(() => {
      const O = window.Ombrel;
      O.C.games['game.exe'] = { name: 'Game', xhair: '', zoom: 'own', scope: Object.assign({}, O.C.scope, { zoom: 4 }), display: '',
        cursor: '', ads: '', keep: false, boost: false, off: false };
      O.C.scope.size = 900;
      O.C.scopeOn = true;
      O.save(true);
      O.scope('game.exe');
      return { tab: O.tab, global: O.C.scope.zoom };
    });
    assert(own.tab === 'scope', 'Ombrel.scope opens the zoom tab');
    await page.waitForSelector('#zm-cv');
    const ui = await page.evaluate(() => ({ game: document.querySelector('#zm-game').value, btn: document.querySelector('#zm-own').textContent,
      opts: Array.from(document.querySelectorAll('#zm-game option')).map((o) => o.textContent) }));
    assert(ui.game === 'game.exe' && ui.btn === 'Use every-game settings' && ui.opts[0] === 'These settings: every game' &&
      ui.opts.includes('Game'), JSON.stringify(ui));
    await slide('#zm-zoom', 6);
    await saved('the game’s zoom', (c) => c.games['game.exe'] && c.games['game.exe'].scope.zoom === 6);
    assert(lastSaved().scope.zoom === own.global, 'the every-game lens changed');
    assert((await page.textContent('#zm-zoom + output')) === '6×', 'zoom output');
    // Every game: the size set elsewhere shows the slider at its end and is kept.
    await page.selectOption('#zm-game', '');
    const size = await page.evaluate(() => ({ v: document.querySelector('#zm-size').value, out: document.querySelector('#zm-size + output').textContent,
      btn: document.querySelector('#zm-own').textContent }));
    assert(size.v === '800' && size.out === '900 px' && size.btn === 'Save for the game in front', JSON.stringify(size));
    await tap('#zm-toggle [data-v="1"]');
    await saved('the toggle', (c) => c.scope.toggle === true);
    assert(lastSaved().scope.size === 900, 'the size of 900 was lost');
    assert((await page.textContent('#zm-help')) === 'Press Mouse 5 to turn the zoom on, and again to turn it off.', 'help line');
    // The panel itself in front: only the hint.
    // (The games are compared by their keys and lenses: a poll may bring the program's repaired copy meanwhile.)
    const lenses = () => page.evaluate(() => JSON.stringify(Object.entries(window.Ombrel.C.games).sort()
      .map(([k, g]) => [k, g.zoom, g.scope ? g.scope.zoom : null])));
    const configs = () => posts.filter((p) => p.url === '/api/config').length;
    let undo = await fakeState((j) => { j.fg = 'msedge.exe'; });
    try {
      await poll();
      await until(() => page.evaluate(() => window.Ombrel.S.fg === 'msedge.exe'), 6000, 'the faked status');
      const before = await lenses(), sent = configs();
      await tap('#zm-own');
      assert((await toastText()) === 'Open your game first, then come back and press this.', 'the hint');
      await page.waitForTimeout(400);
      assert(before === (await lenses()) && configs() === sent, 'the games changed or were saved');
    } finally {
      await undo();
    }
    // A game in front gets its own lens, a copy of the every-game one.
    undo = await fakeState((j) => { j.fg = 'apex.exe'; });
    try {
      await poll();
      await until(() => page.evaluate(() => window.Ombrel.S.fg === 'apex.exe'), 6000, 'the faked game');
      await tap('#zm-own');
      assert((await toastText()) === 'apex.exe has its own zoom now. Changes here apply to it.', 'own toast: ' + (await toastText()));
      await saved('the new game', (c) => c.games['apex.exe'] && c.games['apex.exe'].zoom === 'own' && c.games['apex.exe'].scope.size === 900);
      assert((await page.textContent('#zm-own')) === 'Use every-game settings', 'button after');
    } finally {
      await undo();
    }
    await page.selectOption('#zm-game', '');
    // The ring colour: unticking "Match my crosshair color" starts from #f0f6ff; ticked, the picker shows the crosshair's.
    await tap('#zm-match');
    await saved('the ring colour', (c) => c.scope.ringColor === '#f0f6ff');
    assert(!(await page.isDisabled('#zm-ringc')) && (await page.inputValue('#zm-ringc')) === '#f0f6ff', 'the picker unticked');
    await tap('#zm-match');
    await saved('the matched ring', (c) => c.scope.ringColor === '');
    const cross = await page.evaluate(() => { const a = window.Ombrel.active(); return window.Ombrel.cfgOf(a && a.code).color; });
    assert((await page.isDisabled('#zm-ringc')) && (await page.inputValue('#zm-ringc')) === cross.toLowerCase(), 'the picker ticked');
    await tap('#zm-rets [data-r="mildot"]');
    await tap('#zm-target');
    await slide('#zm-dim', 0.35);
    await slide('#zm-feather', 12);
    await saved('the reticle', (c) => c.scope.reticle === 'mildot' && c.scope.dim === 0.35);
    await page.evaluate(() => { const s = window.Ombrel.XZoomPane.stage(); s.playing = false; });
    await shot('zoom.png');
    // The tab's own id names the same picture.
    require('fs').copyFileSync(path.join(SHOTS, 'zoom.png'), path.join(SHOTS, 'scope.png'));
    await tap('#zm-target');
  });

  await check('HUD: dragging an off panel turns it on and free; clearing the ping host stores the default; notes keep 2000 bytes', async () => {
    await page.evaluate(() => {
      const O = window.Ombrel;
      O.C.hud.keys.on = false;
      O.C.hud.keys.corner = 'bl';
      O.save(true);
      O.goTab('hud');
    });
    await page.waitForSelector('#hd-map .hd-box[data-p="keys"].off');
    const map = await page.$eval('#hd-map', (m) => { const r = m.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
    const box = await page.$eval('#hd-map .hd-box[data-p="keys"]', (m) => { const r = m.getBoundingClientRect(); return { x: r.x + 5, y: r.y + 5 }; });
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    await page.mouse.move(map.x + map.w * 0.4, map.y + map.h * 0.3, { steps: 5 });
    await page.mouse.move(map.x + map.w * 0.5 + 5, map.y + map.h * 0.5 + 5, { steps: 5 });
    await page.mouse.up();
    const k = await page.evaluate(() => window.Ombrel.C.hud.keys);
    assert(k.on === true && k.corner === 'free' && k.x > 0.3 && k.x < 0.8 && k.y > 0.3 && k.y < 0.8 &&
      Math.round(k.x * 1000) === k.x * 1000 && Math.round(k.y * 1000) === k.y * 1000, JSON.stringify(k));
    await saved('the dragged panel', (c) => c.hud.keys.corner === 'free' && c.hud.keys.on);
    assert(!(await page.$('#hd-map .hd-box[data-p="keys"].off')), 'the box still looks off');
    await page.fill('#hd-host', '   ');
    await page.press('#hd-host', 'Tab');
    await saved('the default host', (c) => c.hud.pingHost === '1.1.1.1');
    assert((await page.inputValue('#hd-host')) === '1.1.1.1', 'the field shows the default');
    // Non-ASCII notes are cut at 2000 bytes in the box, so the program keeps them whole.
    await page.fill('#hd-text', 'é'.repeat(1500));
    const text = await page.inputValue('#hd-text');
    assert(text === 'é'.repeat(1000), 'the box holds ' + text.length + ' characters');
    await saved('the notes', (c) => c.hud.text === text);
    await until(() => page.evaluate((w) => window.Ombrel.api('/api/state?tab=hud').then((s) => s.cfg.hud.text === w), text), 6000,
      'the program to keep the whole notes');
    // A quick style keeps the places and turns the info panel on.
    await page.evaluate(() => { window.Ombrel.C.hud.info.on = false; });
    await tap('.hd-styles [data-s="Esports"]');
    const h = await page.evaluate(() => window.Ombrel.C.hud);
    assert(h.info.on && h.accent === '#ff2e4d' && h.corners === 'square' && h.bar && h.keys.corner === 'free' && h.keys.x === k.x, JSON.stringify(h));
    posts.length = 0;
    await tap('#hd-restart');
    await until(async () => (await toastText()) === 'Timer restarted.', 6000, 'the timer toast');
    assert(posts.some((p) => p.url === '/api/timer/reset'), 'no reset post');
    // Ticking an item the info panel shows switches the panel on.
    await page.evaluate(() => { Object.assign(window.Ombrel.C.hud, { date: false }); window.Ombrel.C.hud.info.on = false; });
    await tap('[data-item="date"]');
    const woke = await page.evaluate(() => ({ on: window.Ombrel.C.hud.info.on, date: window.Ombrel.C.hud.date,
      sw: document.querySelector('[data-on="info"]').checked }));
    assert(woke.on && woke.date && woke.sw, 'ticking Date: ' + JSON.stringify(woke));
    for (const it of ['cpu', 'gpu', 'net', 'game']) await tap('[data-item="' + it + '"]');
    await tap('#hd-col [data-v="1"]');
    await page.fill('#hd-text', 'Push B site · smoke at 1:30');
    await shot('hud.png');
  });

  await check('display: delete selects the first; a game’s profile; the left half is the plain scene; a limited screen; codes', async () => {
    await page.evaluate(() => window.Ombrel.goTab('display'));
    await page.waitForSelector('#dp-list .dp-prof');
    await tap('#dp-list [data-id="vivid"]');
    assert((await page.inputValue('#dp-name')) === 'Vivid', 'selected Vivid');
    answer('');
    await tap('#dp-del');
    const st = await page.evaluate(() => ({ sel: document.querySelector('#dp-list .dp-prof.on').dataset.id,
      ids: window.Ombrel.C.display.profiles.map((p) => p.id), name: document.querySelector('#dp-name').value }));
    assert(st.sel === st.ids[0] && !st.ids.includes('vivid') && st.name === 'Night vision', JSON.stringify(st));
    await saved('the deletion', (c) => !c.display.profiles.some((p) => p.id === 'vivid'));
    // The left half of the preview is the plain scene.
    await page.evaluate(() => { const s = window.Ombrel.XDisplayPane.stage(); s.playing = false; });
    const same = await page.evaluate(async () => {
      const P = window.Ombrel.XDisplayPane, key = P.stage().key(), im = window.XScenes.img(key);
      if (!im.complete) await new Promise((r) => im.addEventListener('load', r, { once: true }));
      P.draw(key);
      const cv = document.querySelector('#dp-cv'), W = cv.width, H = cv.height, half = Math.floor(W / 2) - 3;
      const c2 = document.createElement('canvas');
      c2.width = W;
      c2.height = H;
      window.XScenes.draw(c2.getContext('2d'), W, H, key);
      const a = cv.getContext('2d').getImageData(0, 0, half, H).data, b = c2.getContext('2d').getImageData(0, 0, half, H).data;
      const r = cv.getContext('2d').getImageData(W - half, 0, half, H).data, r2 = c2.getContext('2d').getImageData(W - half, 0, half, H).data;
      let diff = 0, changed = 0;
      for (let i = 0; i < a.length; i++) diff += a[i] !== b[i];
      for (let i = 0; i < r.length; i++) changed += r[i] !== r2[i];
      return { diff, changed, W };
    });
    assert(same.diff === 0 && same.changed > 1000, JSON.stringify(same));
    // The status names a profile the list lacks, then a screen that Windows limits.
    let undo = await fakeState((j) => { j.display = 'g1'; j.dispInfo = { failed: false, partial: 0, fullRange: false, ignored: false }; });
    await poll();
    await until(async () => (await page.textContent('#dp-st')) === 'On your screen now: a game’s profile', 6000, 'a game’s profile');
    assert((await page.isChecked('#dp-on')) && (await page.textContent('#dp-onl')) === 'On', 'the switch');
    await undo();
    undo = await fakeState((j) => { j.display = 'night'; j.vibrance = true; j.dispInfo = { failed: true, partial: 0.45, fullRange: false, ignored: false }; });
    await poll();
    await until(async () => (await page.textContent('#dp-st')) === 'On your screen now: Night vision · shadows at 45% (Windows limit)', 6000, 'the limit');
    assert(await page.isVisible('#dp-lim'), 'the allow note');
    assert((await page.textContent('#dp-try')) === 'Turn it off', 'try label');
    assert((await page.textContent('#dp-nv')) === 'Uses your NVIDIA card’s own digital vibrance.', 'the NVIDIA line');
    assert(await page.$eval('#dp-list [data-id="night"]', (b) => b.textContent.endsWith('on now')), 'the on-now mark');
    await shot('display-limited.png');
    // The host's allow ends without the range allowed: its sentence, not success.
    await noToast();
    await tap('#dp-allow');
    await until(async () => (await toastText()) === 'Windows didn\'t take the change, so the full range is still off.', 5000, 'the allow sentence');
    assert(await page.isHidden('#dp-allowed'), '"Allowed" shows');
    // The browser logs the refused allow; that one is expected.
    for (let i = errors.length - 1; i >= 0; i--) if (/status of 400 .*\/api\/display\/allow/.test(errors[i])) errors.splice(i, 1);
    // An allow that the program reports done: then, and only then, "Allowed".
    const allowed = (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true}' });
    await page.route('**/api/display/allow', allowed);
    await noToast();
    await tap('#dp-allow');
    await until(async () => (await toastText()) === 'Allowed. Restart your PC, then try again.', 5000, 'the allowed toast');
    assert((await page.isVisible('#dp-allowed')) && (await page.textContent('#dp-allowed')) === 'Allowed. Restart your PC, then try again.', 'the allowed line');
    await page.unroute('**/api/display/allow', allowed);
    await undo();
    await poll();
    await until(async () => (await page.textContent('#dp-st')) === 'Normal colors on your screen', 6000, 'normal');
    // Windows changed nothing: said so, not "On your screen now."
    const failing = (r) => r.fulfill({ contentType: 'application/json', body: '{"failed":false,"info":{"failed":false},"ok":false}' });
    await page.route('**/api/display/test', failing);
    await noToast();
    await tap('#dp-try');
    await until(async () => (await toastText()) === 'Windows didn\'t change the colors.', 6000, 'the honest toast');
    await page.unroute('**/api/display/test', failing);
    // Codes: a wrong kind and a 5000-character one add nothing; a good one is added, not switched on.
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    const n0 = await page.evaluate(() => window.Ombrel.C.display.profiles.length);
    for (const bad of [X.enc({}), 'TMD1:' + 'QUFB'.repeat(1250)]) {
      await page.evaluate((c) => navigator.clipboard.writeText(c), bad);
      answer(bad);
      await noToast();
      await tap('#dp-paste');
      await until(async () => (await toastText()) === 'That code isn’t right.', 6000, 'the bad code toast');
    }
    assert((await page.evaluate(() => window.Ombrel.C.display.profiles.length)) === n0, 'a bad code added a profile');
    const XD = require('../../web/xdisplay.js');
    await page.evaluate((c) => navigator.clipboard.writeText(c), XD.enc({ gamma: 1.5, vibrance: 20 }));
    posts.length = 0;
    await tap('#dp-paste');
    await until(async () => (await toastText()) === 'Added. Press the switch to turn it on.', 6000, 'the paste toast');
    const added = await page.evaluate(() => window.Ombrel.C.display.profiles.slice(-1)[0]);
    assert(added.name === 'Pasted profile' && added.gamma === 1.5 && added.vibrance === 50 && /^p[0-9a-z]+$/.test(added.id), JSON.stringify(added));
    assert(!posts.some((p) => p.url.startsWith('/api/display/test')), 'a pasted profile was switched on');
    await tap('#dp-code');
    await until(async () => (await toastText()) === 'Code copied.', 6000, 'Code copied.');
    assert(XD.dec(await page.evaluate(() => navigator.clipboard.readText())).gamma === 1.5, 'the copied code');
    // "＋ New": a profile of its own, selected and saved at once.
    const n1 = await page.evaluate(() => window.Ombrel.C.display.profiles.length);
    await tap('#dp-new');
    const made = await page.evaluate(() => ({ p: window.Ombrel.C.display.profiles.slice(-1)[0], n: window.Ombrel.C.display.profiles.length,
      sel: document.querySelector('#dp-list .dp-prof.on').dataset.id, name: document.querySelector('#dp-name').value }));
    assert(made.n === n1 + 1 && made.sel === made.p.id && made.name === 'My profile' && /^p[0-9a-z]+$/.test(made.p.id) &&
      made.p.gamma === 1.1 && made.p.shadows === 0.2 && made.p.vibrance === 0, JSON.stringify(made));
    await saved('the new profile', (c) => c.display.profiles.some((p) => p.id === made.p.id && p.name === 'My profile'));
    // Shared profiles: names stay text; Use adds and switches on.
    const shared = (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ items: [
      { id: 'o1', name: 'Night ops', by: 'talmeric', official: true, likes: 0, cfg: { kind: 'display', gamma: 1.4, shadows: 0.5 } },
      { id: 'm1', name: '<img id=pwn7 src=x>', by: '<b id=pwn8>x</b>', likes: 4, liked: false, cfg: { kind: 'display', temp: -0.5, vibrance: 80 } }] }) });
    const reported = (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true,"liked":true}' });
    await page.route('**/api/site/xhair?kind=display**', shared);
    await page.route('**/api/site/xhair/*/*', reported);
    await tap('#dp-reload');
    await page.waitForFunction(() => document.querySelectorAll('#dp-shared .dp-item').length === 2);
    const cards = await page.$$eval('#dp-shared .dp-item', (c) => c.map((x) => x.querySelector('.dp-it').textContent + '|' + x.querySelectorAll('button').length));
    assert(cards.join() === 'Night opsTALMERIC|2,<img id=pwn7 src=x>@<b id=pwn8>x</b> · ♥ 4|3' && !(await page.$('#pwn7, #pwn8')), JSON.stringify(cards));
    posts.length = 0;
    await noToast();
    await tap('#dp-shared .dp-item:nth-child(1) button:has-text("Use")');
    await until(async () => (await toastText()) === 'Night ops is on.', 6000, 'the switch on');
    const used = JSON.parse(posts.find((p) => p.url === '/api/display/test').body);
    assert(used.name === 'Night ops' && used.gamma === 1.4 && used.shadows === 0.5, JSON.stringify(used));
    await noToast();
    await tap('#dp-shared .dp-item:nth-child(2) button:has-text("Try")');
    await until(async () => (await toastText()) === 'Trying “<img id=pwn7 src=x>”. Back to normal undoes it.', 6000, 'the try toast');
    const tried = JSON.parse(posts.filter((p) => p.url === '/api/display/test').pop().body);
    assert(tried.id === 'try' && tried.temp === -0.5 && tried.vibrance === 80 && !(await page.$('#pwn7')), JSON.stringify(tried));
    await noToast();
    await tap('#dp-reset');
    await until(async () => (await toastText()) === 'Back to normal: colors, gamma and vibrance put back.', 6000, 'back to normal');
    await tap('#dp-shared .dp-item:nth-child(2) button:has-text("♡")');
    await until(async () => (await page.textContent('#dp-shared .dp-item:nth-child(2) button:nth-child(3)')) === '♥', 6000, 'the like');
    assert(posts.some((p) => p.url === '/api/site/xhair/o1/use') && posts.some((p) => p.url === '/api/site/xhair/m1/like'), 'use and like reports');
    // The header switch shows the selected profile; the picker switches while one is on; the switch turns it off.
    await tap('#dp-list [data-id="night"]');
    const lastTest = () => posts.filter((p) => p.url.startsWith('/api/display/test')).pop();
    const flip = (on) => page.$eval('#dp-on', (i, on) => { i.checked = on; i.dispatchEvent(new Event('change')); }, on);
    await noToast();
    await flip(true);
    await until(async () => (await toastText()) === 'Night vision is on.', 6000, 'the switch toast');
    assert(JSON.parse(lastTest().body).id === 'night', lastTest().body);
    await until(async () => (await page.textContent('#dp-st')) === 'On your screen now: Night vision', 6000, 'night on');
    await noToast();
    await page.selectOption('#dp-pick', 'comp');
    await until(async () => (await toastText()) === 'Competitive is on.', 6000, 'the picker toast');
    await until(async () => (await page.textContent('#dp-st')) === 'On your screen now: Competitive', 6000, 'comp on');
    assert((await page.inputValue('#dp-name')) === 'Competitive', 'the picked profile is the selected one');
    await noToast();
    await flip(false);
    await until(async () => (await toastText()) === 'Display profile off.', 6000, 'the off toast');
    assert(lastTest().url === '/api/display/test?off=1', lastTest().url);
    await until(async () => (await page.textContent('#dp-st')) === 'Normal colors on your screen', 6000, 'normal again');
    // Share needs an account, then sends the selected profile cleaned.
    await noToast();
    await tap('#dp-share');
    assert((await toastText()) === 'Link your account first (bottom left).', 'share without an account');
    await page.evaluate(() => { window.Ombrel.C.username = 'ace'; });
    const took = (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true}' });
    await page.route('**/api/site/xhair', took);
    await tap('#dp-share');
    await until(async () => (await toastText()) === 'Shared! Members can use it now.', 6000, 'the shared toast');
    const sent = JSON.parse(posts.filter((p) => p.url === '/api/site/xhair').pop().body);
    assert(sent.name === 'Competitive' && sent.kind === 'display' && JSON.stringify(sent.cfg) ===
      JSON.stringify({ kind: 'display', bright: 0, contrast: 1.08, gamma: 1.15, shadows: 0.35, temp: 0, vibrance: 70 }), JSON.stringify(sent));
    await page.unroute('**/api/site/xhair', took);
    await page.evaluate(() => { window.Ombrel.C.username = ''; });
    await page.unroute('**/api/site/xhair?kind=display**', shared);
    await page.unroute('**/api/site/xhair/*/*', reported);
    await tap('#dp-list [data-id="night"]');
    await shot('display.png');
    assert(errors.length === 0, errors.join('\n'));
  });

  await check('a status without dispInfo or fg still renders the zoom, cursor, HUD and display panes', async () => {
    const undo = await fakeState((j) => { delete j.dispInfo; delete j.fg; delete j.display; delete j.vibrance; });
    await poll();
    for (const tab of ['scope', 'cursor', 'hud', 'display']) {
      await page.evaluate((tb) => window.Ombrel.goTab(tb), tab);
      await page.waitForTimeout(200);
    }
    assert((await page.textContent('#dp-st')) === 'Normal colors on your screen', 'display status');
    assert((await page.textContent('#dp-nv')) === 'Works on any graphics card (Windows’ color filter).', 'the line without NVIDIA');
    await undo();
    assert(errors.length === 0, errors.join('\n'));
    await page.evaluate(() => window.Ombrel.goTab('set'));
  });
};
