// Browser checks of the mouse cursors pane against the host build: the
// pictures the page draws are taken by the program's cursorFromPNG, using a
// cursor sends the set and the status follows, saved codes survive a reload,
// codes, member cards and the library pages.
'use strict';
const { execFileSync } = require('child_process');
const XC = require('../../web/xcursor.js');
const XH = require('../../web/xhair.js');

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, posts, toastText, loaded, errors, path, fs, BUILD } = t;
  const errorsBefore = errors.length;
  const state = () => page.evaluate(() => window.Ombrel.api('/api/state'));
  const cursorPosts = () => posts.filter((p) => p.url === '/api/cursor').map((p) => JSON.parse(p.body));
  // Answers the next prompt with text (null dismisses it); gives "message|default".
  const answer = (text) => new Promise((resolve) => page.once('dialog', async (d) => {
    const asked = d.message() + '|' + d.defaultValue();
    if (text === null) await d.dismiss();
    else await d.accept(text);
    resolve(asked);
  }));
  const hideToast = () => page.evaluate(() => { document.querySelector('#toast').hidden = true; });
  // A click through the element's own handler: the checks here are about the pane, not about pointer events.
  const tap = (sel) => page.$eval(sel, (b) => b.click());
  const open = async () => {
    await tap('.tb[data-tab="cursor"]');
    await page.waitForSelector('#cu-grid .tile');
  };

  await check('cursors: every shape at 16, 48 and 96 px and the 17 roles, drawn in chromium, are taken by the program', async () => {
    await open();
    const pics = await page.evaluate(() => {
      const XC = window.XCursor, out = [];
      const opaque = (cv) => cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data.some((v, i) => i % 4 === 3 && v > 200);
      const add = (name, r, size) => out.push({ name, png: r.canvas.toDataURL('image/png'), hotX: r.hotX, hotY: r.hotY,
        side: r.canvas.width, want: size, drawn: opaque(r.canvas) });
      for (const size of [16, 48, 96]) {
        for (const [shape] of XC.SHAPES) add(shape + '@' + size, XC.render({ shape, size, glow: { on: size === 96 } }), size);
        const sch = XC.scheme({ shape: 'sword', size, color2: '#ffffff' });
        for (const [role] of XC.ROLES) add(role + '@' + size, sch[role], size);
      }
      const big = document.createElement('canvas');
      big.width = big.height = 300;
      out.push({ name: 'too big', png: big.toDataURL('image/png'), hotX: 0, hotY: 0, side: 300, want: 300, drawn: true });
      return out;
    });
    assert(pics.length === 3 * (18 + 17) + 1, pics.length + ' pictures');
    const bad = pics.filter((p) => p.side !== p.want || !p.drawn || p.hotX < 0 || p.hotY < 0 || p.hotX >= p.side || p.hotY >= p.side);
    assert(bad.length === 0, 'size, ink or hot spot: ' + bad.map((p) => p.name).join(', '));
    const roleHot = pics.filter((p) => /@48$/.test(p.name) && XC.ROLES.some(([r]) => p.name === r + '@48'))
      .filter((p) => JSON.stringify([p.hotX, p.hotY]) !== JSON.stringify(XC.hotOf({ shape: 'sword', size: 48 }, p.name.split('@')[0])));
    assert(roleHot.length === 0, 'page and node hot spots differ: ' + roleHot.map((p) => p.name).join(', '));
    const file = path.join(BUILD, 'page-shots', '.cursor-pics.json');
    fs.writeFileSync(file, JSON.stringify(pics));
    const got = execFileSync(path.join(BUILD, 'host', 'xhair_dump'), ['--cursors', file], { maxBuffer: 1 << 28 })
      .toString().trim().split('\n').map((l) => JSON.parse(l));
    fs.rmSync(file);
    const refused = got.filter((g) => g.ok !== (g.name !== 'too big')).map((g) => g.name);
    assert(got.length === pics.length && refused.length === 0, 'the program answered wrongly for: ' + refused.join(', '));
  });

  await check('cursors: "Use as my mouse" sends the 17-role set and the program holds it; the full-set box resends at once', async () => {
    await open();
    await tap('#cu-shapes [data-v="dagger"]');
    await tap('#cu-sw [data-v="#ff2e4d"]');
    assert(await page.evaluate(() => typeof window.Ombrel.useCursor) === 'function', 'the page object offers useCursor');
    const S0 = await state();
    assert(!S0.cursorOn && (await page.textContent('#cu-now')) === 'Windows’ normal cursor', 'starts normal');
    if (!(await page.isChecked('#cu-all'))) await tap('#cu-all');
    posts.length = 0;
    await tap('#cu-use');
    await until(async () => (await toastText()) === 'That’s your mouse now. “Back to normal” undoes it.', 4000, 'the in-use toast');
    const [b] = cursorPosts();
    assert(b && b.on && b.name === 'My cursor' && b.only === false && b.hand === true && Object.keys(b.set).length === 17, JSON.stringify(b && Object.assign({}, b, { png: '…', set: Object.keys(b.set || {}) })));
    const want = Object.fromEntries(XC.ROLES.map(([r]) => [r, XC.hotOf({ shape: 'dagger', color: '#ff2e4d' }, r)]));
    assert(XC.ROLES.every(([r]) => b.set[r].hotX === want[r][0] && b.set[r].hotY === want[r][1]), 'hot spots of the set');
    await until(async () => (await page.textContent('#cu-now')) === 'In use: My cursor', 3000, 'the status line');
    const S1 = await state();
    const held = S1.cfg.cursor;
    assert(S1.cursorOn && held.on && Object.keys(held.set).length === 17, 'the program holds ' + Object.keys(held.set));
    assert(XC.ROLES.every(([r]) => held.set[r].hotX === want[r][0] && held.set[r].hotY === want[r][1] && held.set[r].png === b.set[r].png),
      'the saved set differs from the page\'s');
    // Unticking while in use sends the cursor again at once: the arrow alone, under its name.
    posts.length = 0;
    await tap('#cu-all');
    await until(async () => cursorPosts().length === 1, 3000, 'the second send');
    const b2 = cursorPosts()[0];
    assert(b2.only === true && b2.hand === false && JSON.stringify(b2.set) === '{}' && b2.name === 'My cursor' && b2.png === b.png, JSON.stringify(Object.assign({}, b2, { png: '…' })));
    assert(await page.locator('#cu-set canvas').count() === 1, 'the set shows as one figure');
    await until(async () => { const S2 = await state(); return S2.cursorOn && S2.cfg.cursor.only === true && !Object.keys(S2.cfg.cursor.set || {}).length; },
      3000, 'only the arrow held');
    // A settings save afterwards keeps the cursor the program holds.
    await tap('#cu-keep');
    const S3 = await until(async () => { const s = await state(); return s.cfg.cursor.keep === true && s; }, 8000, 'the keep box saved');
    assert(S3.cfg.cursor.keep === true && S3.cfg.cursor.png === b.png && S3.cfg.cursor.on, 'a later save put back old pictures');
    await tap('#cu-keep');
    await hideToast();
    await tap('#cu-off');
    await until(async () => (await toastText()) === 'Windows’ normal cursor is back.', 3000, 'the normal toast');
    const off = cursorPosts().pop();
    assert(off.on === false && off.only === true && off.keep === false, JSON.stringify(off));
    await until(async () => (await page.textContent('#cu-now')) === 'Windows’ normal cursor', 3000, 'the status line back');
    assert(!(await state()).cursorOn, 'still on');
    await tap('#cu-all');
    assert(await page.locator('#cu-set canvas').count() === 17, 'the full set shows 17 figures');
  });

  await check('cursors: saved codes come back byte-identical after a reload; remove; paste refuses wrong codes', async () => {
    await open();
    assert((await page.textContent('#cu-mine')) === 'Make one with the maker, then press Save.', 'empty list');
    await tap('#cu-shapes [data-v="star"]');
    const name = '  Étoile ' + '★'.repeat(40);
    const asked = answer(name);
    await tap('#cu-save');
    assert((await asked) === 'Name your cursor|My cursor', 'the question');
    await until(async () => (await toastText()) === 'Saved.', 2000, 'Saved.');
    const asked2 = answer(null);
    await tap('#cu-save');
    await asked2;
    const list = await page.evaluate(() => window.Ombrel.C.cursor.list);
    assert(list.length === 1 && list[0].id === '' && list[0].name === Array.from(name.trim()).slice(0, 40).join('') && XC.dec(list[0].code).shape === 'star', JSON.stringify(list));
    // A member's saved code with fields in its own order must not be rewritten by the program.
    const odd = 'TMC1:' + Buffer.from('{"shape":"hex","size":"40"}').toString('base64');
    await page.evaluate((c) => { window.Ombrel.C.cursor.list.push({ id: 'x1', name: '<img id=pwn7 src=x>', code: c }); window.Ombrel.save(true); }, odd);
    await until(async () => ((await state()).cfg.cursor.list || []).length === 2, 3000, 'the saved list');
    await page.reload();
    await loaded();
    await open();
    const after = await page.evaluate(() => window.Ombrel.C.cursor.list.map((e) => e.code));
    assert(JSON.stringify(after) === JSON.stringify([list[0].code, odd]), 'codes changed: ' + JSON.stringify(after));
    const caps = await page.$$eval('#cu-mine .tile b', (bs) => bs.map((b) => b.textContent));
    assert(caps.length === 2 && caps[1] === '<img id=pwn7 src=x>' && (await page.locator('#pwn7').count()) === 0, JSON.stringify(caps));
    posts.length = 0;
    await tap('#cu-mine .tile:nth-child(2) .tools button');
    assert(await page.evaluate(() => window.Ombrel.C.cursor.list.length) === 1 && (await page.locator('#cu-mine .tile').count()) === 1, 'removed');
    await until(async () => posts.some((p) => p.url === '/api/config'), 3000, 'the removal saved');  // before the paste is watched
    // Paste: a crosshair code, a 5000-character and a short code keep the dialog and add nothing.
    await tap('#cu-paste');
    assert((await page.textContent('#dlg h2')) === 'Paste a cursor code' && (await page.textContent('#dlg p.mut')) === 'Cursor codes start with TMC1:.', 'dialog text');
    for (const bad of [XH.enc({ color: '#ff0000' }), 'TMC1:' + 'A'.repeat(5000), 'TMC1:' + 'A'.repeat(9)]) {
      await page.fill('#px-code', bad);
      await tap('#px-add');
      const st = await page.evaluate(() => ({ open: document.querySelector('#dlg').open, err: document.querySelector('#px-err').textContent }));
      assert(st.open && st.err === 'That code isn’t right.', bad.slice(0, 30) + ': ' + JSON.stringify(st));
    }
    posts.length = 0;
    await page.fill('#px-code', XC.enc({ shape: 'pistol', color: '#ffc400', size: 64 }));
    await tap('#px-add');
    const st = await page.evaluate(() => ({ open: document.querySelector('#dlg').open, size: document.querySelector('#cu-size-v').textContent,
      on: document.querySelector('#cu-shapes .on').dataset.v, col: document.querySelector('#cu-colv').textContent, n: window.Ombrel.C.cursor.list.length }));
    assert(!st.open && st.size === '64' && st.on === 'pistol' && st.col === '#FFC400' && st.n === 1, JSON.stringify(st));
    await page.waitForTimeout(400);
    assert(!posts.some((p) => p.url === '/api/cursor' || p.url === '/api/config'), 'a pasted code was used or saved');
    await hideToast();
    await tap('#cu-code');
    await until(async () => (await toastText()) === 'Code copied.', 3000, 'Code copied.');
    const copied = XC.dec(await page.evaluate(() => navigator.clipboard.readText()));
    assert(copied && copied.shape === 'pistol' && copied.color === '#ffc400' && copied.size === 64, 'the copied code');
    // Saved, then removed once the save's reply has replaced the page's copy of the settings: it goes.
    await hideToast();
    const asked3 = answer('Gold pistol');
    await tap('#cu-save');
    await asked3;
    const before = await page.evaluate(() => { window.cuListSeen = window.Ombrel.C.cursor.list; return window.cuListSeen.length; });
    await until(() => page.evaluate(() => window.Ombrel.C.cursor.list !== window.cuListSeen), 4000, 'the save’s reply');
    await tap('#cu-mine .tile:nth-child(2) .tools button');
    const gone = await page.evaluate(() => ({ n: window.Ombrel.C.cursor.list.length, tiles: document.querySelectorAll('#cu-mine .tile').length,
      names: window.Ombrel.C.cursor.list.map((e) => e.name) }));
    assert(before === 2 && gone.n === 1 && gone.tiles === 1 && !gone.names.includes('Gold pistol'), JSON.stringify(gone));
    await until(async () => ((await state()).cfg.cursor.list || []).length === 1, 3000, 'the removal kept by the program');
  });

  await check('cursors: library pages of 60 and filters; member cards as text, a failed load in the grid; share needs an account', async () => {
    await open();
    const n = () => page.locator('#cu-grid .tile').count();
    assert(await n() === 60, 'first page ' + (await n()));
    await tap('#cu-more');
    await until(async () => (await n()) === 120, 3000, 'the second page');
    await tap('#cu-shape [data-v="rifle"]');
    await until(async () => (await n()) === 48, 3000, 'rifles');
    assert((await page.isHidden('#cu-more')), 'no more pages of rifles');
    await tap('#cu-color [data-v="Black"]');
    await until(async () => (await n()) === 3, 3000, 'black rifles');
    const names = await page.$$eval('#cu-grid .tile b', (bs) => bs.map((b) => b.textContent));
    assert(JSON.stringify(names) === JSON.stringify(['Rifle · Black', 'Rifle · Black · Glow', 'Rifle · Black · Fade']), JSON.stringify(names));
    // A card is used at once under its name.
    posts.length = 0;
    await tap('#cu-grid .tile:nth-child(2)');
    await until(async () => cursorPosts().length === 1, 3000, 'the card in use');
    assert(cursorPosts()[0].name === 'Rifle · Black · Glow', cursorPosts()[0].name);
    await until(async () => (await page.textContent('#cu-now')) === 'In use: Rifle · Black · Glow', 3000, 'the status line');
    await tap('#cu-off');
    await until(async () => !(await state()).cursorOn, 3000, 'back to normal');
    let asked = '';
    const members = (r) => {
      asked = r.request().url();
      return r.fulfill({ contentType: 'application/json', body: JSON.stringify({
        items: [{ name: '<img id=pwn8 src=x>', cfg: { shape: 'ring', color: '#ff4fd8' } }, { name: 'Odd', cfg: 'nonsense' }], page: 1, pages: 1 }) });
    };
    await page.route('**/api/site/xhair?kind=cursor**', members);
    await tap('#cu-src [data-v="site"]');
    await until(async () => (await n()) === 2, 3000, 'member cards');
    const q = new URL(asked).searchParams;
    assert(q.get('src') === 'community' && q.get('per') === '60' && q.get('style') === 'rifle' && q.get('color') === 'Black' && q.get('page') === '1', asked);
    // A filter chosen while a member page is on its way wins; the slower, older answer is dropped.
    const slowFast = async (r) => {
      const style = new URL(r.request().url()).searchParams.get('style');
      if (style === 'dot') await new Promise((res) => setTimeout(res, 700));
      return r.fulfill({ contentType: 'application/json', body: JSON.stringify({ items: [{ name: 'Only ' + style, cfg: { shape: style } }], page: 1, pages: 1 }) });
    };
    await page.unroute('**/api/site/xhair?kind=cursor**');
    await page.route('**/api/site/xhair?kind=cursor**', slowFast);
    await tap('#cu-shape [data-v="dot"]');
    await tap('#cu-shape [data-v="star"]');
    await until(async () => (await page.textContent('#cu-grid')) === 'Only star', 3000, 'the star cards');
    await page.waitForTimeout(900);
    const grid = await page.textContent('#cu-grid');
    assert(grid === 'Only star', 'the older answer replaced the grid: ' + grid);
    await page.unroute('**/api/site/xhair?kind=cursor**');
    await page.route('**/api/site/xhair?kind=cursor**', members);
    await tap('#cu-shape [data-v="rifle"]');
    await until(async () => (await n()) === 2, 3000, 'member cards again');
    const m = await page.evaluate(() => ({ pwn: document.querySelectorAll('#pwn8').length, cap: document.querySelector('#cu-grid .tile b').textContent }));
    assert(m.pwn === 0 && m.cap === '<img id=pwn8 src=x>', JSON.stringify(m));
    await page.unroute('**/api/site/xhair?kind=cursor**');
    await page.route('**/api/site/xhair?kind=cursor**', (r) => r.fulfill({ status: 502, contentType: 'application/json', body: '{"error":"The library is down."}' }));
    await tap('#cu-shape [data-v=""]');
    await until(async () => (await page.textContent('#cu-grid')) === 'The library is down.', 3000, 'the error in the grid');
    await page.route('**/api/site/xhair?kind=cursor**', (r) => r.fulfill({ contentType: 'application/json', body: '{"items":[],"page":1,"pages":1}' }));
    await tap('#cu-color [data-v=""]');
    await until(async () => (await page.textContent('#cu-grid')) === 'Nothing here yet.', 3000, 'the empty grid');
    await page.unroute('**/api/site/xhair?kind=cursor**');
    await tap('#cu-src [data-v="pre"]');
    await until(async () => (await n()) === 60, 3000, 'ready-made again');
    // Share.
    await hideToast();
    await tap('#cu-share');
    assert((await toastText()) === 'Link your account first (bottom left).', 'share without an account');
    await page.evaluate(() => { window.Ombrel.C.username = 'ace'; });
    await page.route('**/api/site/xhair', (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true}' }));
    posts.length = 0;
    const short = answer(' x ');
    await tap('#cu-share');
    assert((await short) === 'Name it for the library|My cursor', 'the question');
    const good = answer('  Pink pistol ');
    await tap('#cu-share');
    await good;
    await until(async () => (await toastText()) === 'Shared to the library!', 3000, 'the shared toast');
    const shared = posts.filter((p) => p.url === '/api/site/xhair').map((p) => JSON.parse(p.body));
    const maker = await page.evaluate(() => window.XCursor.clean(window.XCursor.dec(window.XCursor.enc({}))));
    assert(shared.length === 1 && shared[0].name === 'Pink pistol' && shared[0].kind === 'cursor' && shared[0].cfg.kind === 'cursor' && maker.kind === 'cursor', JSON.stringify(shared));
    await page.unroute('**/api/site/xhair');
    await page.evaluate(() => { window.Ombrel.C.username = ''; });
    // The whole pane, maker first, with a sword in gold fading to white.
    await tap('#cu-shapes [data-v="sword"]');
    await tap('#cu-sw [data-v="#ffc400"]');
    await tap('#cu-fade');
    await page.evaluate(() => document.querySelector('#main').scrollTo(0, 0));
    const vp = page.viewportSize();
    await page.setViewportSize({ width: vp.width, height: 1560 });
    await page.waitForTimeout(500);
    await page.screenshot({ path: path.join(SHOTS, 'cursor.png'), fullPage: true });
    await page.setViewportSize(vp);
    // The library's failed load above is one on purpose; chromium logs it.
    const fresh = errors.slice(errorsBefore).filter((e) => !/status of 502 .*kind=cursor/.test(e));
    assert(fresh.length === 0, fresh.join('\n'));
  });
};
