// Browser tests of the panel page against a running panel server, in
// Debian's chromium driven by playwright-core. Starts the host build's
// program with its own data folder, kills and restarts it for the offline
// notices, and leaves screenshots of the main panes in SHOTS.
//
//   node run.js   (env: BUILD, SHOTS; PAGE_SERVER=standin runs the page against
//                  standin.js instead, for page work without a build)
'use strict';
const { chromium } = require('playwright-core');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = path.resolve(ROOT, process.env.BUILD || 'build');
const SHOTS = path.resolve(ROOT, process.env.SHOTS || path.join(BUILD, 'page-shots'));
const HOST_EXE = path.join(BUILD, 'host', 'ombrel_host');
const MSG = require('../../web/panel.js');
const FP = require('./fakepc.js');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ombrel-page-'));
const dataDir = path.join(tmp, 'appdata', 'TALMERIC Ombrel');
const PF = path.join(tmp, 'pf');  // the program's "Program Files", where Equalizer APO may be put
let server = null, mode = '', panelURL = '';
// The fake PC and the fake web service of the mods checks (host build only).
const pc = FP.makePC(path.join(tmp, 'pc'), path.join(tmp, 'appdata'));
let svc = null;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function startServer() {
  if (mode === 'host') {
    server = spawn(HOST_EXE, ['--tray'], {
      env: Object.assign({}, process.env, pc.env, { APPDATA: path.join(tmp, 'appdata'), ProgramFiles: PF, ASAN_OPTIONS: 'detect_leaks=0' }),
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    server.stderr.on('data', (d) => process.stderr.write('[server] ' + d));
  } else {
    const prev = panelURL ? new URL(panelURL) : null;
    server = spawn(process.execPath, [path.join(__dirname, 'standin.js'), prev ? prev.port : '0', path.join(ROOT, 'web'),
      path.join(BUILD, 'host', 'gen')], {
      env: Object.assign({}, process.env, prev ? { PANEL_KEY: prev.searchParams.get('k') } : {}),
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    fs.mkdirSync(dataDir, { recursive: true });
    server.stdout.on('data', (d) => fs.writeFileSync(path.join(dataDir, 'panel.url'), String(d).trim()));
  }
  const file = path.join(dataDir, 'panel.url');
  for (let i = 0; i < 100; i++) {
    await sleep(100);
    let u = '';
    try {
      u = fs.readFileSync(file, 'utf8').trim();
    } catch (e) { /* not yet */ }
    if (u && (await reachable(u))) return u;
  }
  throw new Error('the panel server did not come up');
}
async function reachable(u) {
  try {
    const r = await fetch(u);
    return r.ok;
  } catch (e) {
    return false;
  }
}
function stopServer() {
  if (!server) return Promise.resolve();
  const s = server;
  server = null;
  return new Promise((r) => {
    s.once('exit', r);
    s.kill('SIGKILL');
  });
}

let passed = 0, failed = 0;
async function check(name, fn) {
  try {
    await fn();
    passed++;
    console.log('ok   ' + name);
  } catch (e) {
    failed++;
    console.log('FAIL ' + name + '\n     ' + String(e && e.message ? e.message : e).split('\n').join('\n     '));
  }
}
function assert(cond, msg) {
  if (!cond) throw new Error(msg);
}
async function until(fn, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

// Files the page asks for that no part of this build provides yet.
function notBuilt(url) {
  const p = new URL(url).pathname;
  if (!p.startsWith('/web/')) return false;
  const rel = p.slice(5);
  return !fs.existsSync(path.join(ROOT, 'web', rel)) && !fs.existsSync(path.join(BUILD, 'host', 'gen', 'web', rel));
}

// Width and height from a JPEG's first start-of-frame segment.
function jpegSize(b) {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  for (let i = 2; i + 9 < b.length;) {
    if (b[i] !== 0xff) return null;
    const m = b[i + 1], len = b.readUInt16BE(i + 2);
    if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc) return [b.readUInt16BE(i + 7), b.readUInt16BE(i + 5)];
    i += 2 + len;
  }
  return null;
}

(async function main() {
  mode = process.env.PAGE_SERVER === 'standin' ? 'standin' : 'host';
  if (mode === 'host' && !fs.existsSync(HOST_EXE)) throw new Error('no host build at ' + HOST_EXE);
  if (mode === 'host') svc = await FP.startSvc();
  panelURL = await startServer();
  console.log('server: ' + mode + ' ' + panelURL.replace(/k=.*/, 'k=…'));
  fs.mkdirSync(SHOTS, { recursive: true });

  // A new, empty profile folder for every run.
  const browser = await chromium.launchPersistentContext(path.join(tmp, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 860 },
    acceptDownloads: true,
  });
  const page = browser.pages()[0] || (await browser.newPage());
  // The maker's service is not part of these tests: the sound pane's shared curves and the display pane's shared profiles are none.
  await page.route(/\/api\/site\/xhair\?kind=(sound|display)&/, (r) => r.fulfill({ contentType: 'application/json', body: '{"items":[]}' }));
  const errors = [], missing = new Set();
  // Routes the server answers with its plain "not found": not in this build yet.
  const noRoute = new Set();
  page.on('response', (r) => {
    const u = new URL(r.url());
    if (r.status() === 404 && u.pathname.startsWith('/api/') && /text\/plain/.test(r.headers()['content-type'] || '')) noRoute.add(r.url());
  });
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    let u = m.location() && m.location().url;
    const refused = /^Refused to execute script from '([^']+)'/.exec(m.text());
    if (refused) u = refused[1];
    if ((refused || /Failed to load resource/.test(m.text())) && u && (notBuilt(u) || noRoute.has(u))) missing.add(new URL(u).pathname);
    else errors.push(m.text() + (u ? ' (' + u + ')' : ''));
  });
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  const posts = [];
  page.on('request', (r) => {
    if (r.method() === 'POST') posts.push({ url: new URL(r.url()).pathname + new URL(r.url()).search, at: Date.now(), body: r.postData() });
  });
  const toastText = () => page.evaluate(() => { const t = document.querySelector('#toast'); return t && !t.hidden ? t.textContent : ''; });
  const noticeText = () => page.evaluate(() => { const n = document.querySelector('#notice'); return n && !n.hidden ? n.textContent : ''; });
  const loaded = () => page.waitForFunction(() => window.Ombrel && window.Ombrel.C && document.querySelector('#set-keys .kbtn'));

  try {
    await check('the page loads with no console error', async () => {
      await page.goto(panelURL);
      await loaded();
      await page.waitForTimeout(2500);
      assert(await page.evaluate(() => document.title) === 'TALMERIC Ombrel', 'title');
      assert(errors.length === 0, errors.join('\n'));
      if (missing.size) console.log('     (not in this build yet: ' + Array.from(missing).join(', ') + ')');
    });

    await check('the 23 scene photos and their small twins are served at 1920 x 1080 and 480 x 270', async () => {
      const SC = require('../../web/scenes.js');
      const key = new URL(panelURL).searchParams.get('k');
      const bad = [];
      for (const [k] of SC.LIST.concat(SC.DRIVE)) {
        for (const [file, w, h] of [[k + '.jpg', 1920, 1080], [k + '-s.jpg', 480, 270]]) {
          const r = await fetch(new URL('/web/scenes/' + file, panelURL), { headers: { 'X-Key': key, Cookie: 'tmx=' + key } });
          const b = Buffer.from(await r.arrayBuffer());
          const size = jpegSize(b);
          if (r.status !== 200 || r.headers.get('content-type') !== 'image/jpeg' || !size || size[0] !== w || size[1] !== h) {
            bad.push(file + ' ' + r.status + ' ' + JSON.stringify(size));
          }
        }
      }
      assert(bad.length === 0, bad.join(', '));
    });

    await check('each tab opens, is marked and remembered', async () => {
      const tabs = await page.$$eval('.tb[data-tab]', (bs) => bs.map((b) => b.dataset.tab));
      assert(tabs.length === 19, 'menu has ' + tabs.length + ' tabs');
      for (const t of tabs) {
        await page.click('.tb[data-tab="' + t + '"]');
        const st = await page.evaluate(() => ({
          panes: Array.from(document.querySelectorAll('section[data-pane].on')).map((s) => s.dataset.pane),
          btn: document.querySelector('.tb.on').dataset.tab, tab: window.Ombrel.tab, stored: localStorage.getItem('qtab'),
          visible: document.querySelector('section.on').getBoundingClientRect().height > 0,
        }));
        assert(st.panes.length === 1 && st.panes[0] === t && st.btn === t && st.tab === t && st.stored === t && st.visible,
          t + ': ' + JSON.stringify(st));
      }
      assert(errors.length === 0, errors.join('\n'));
    });

    await check('a changed setting is saved once, 250 ms after the last change, and survives a reload', async () => {
      await page.click('.tb[data-tab="set"]');
      const before = await page.isChecked('#o-autoupd');
      await page.waitForTimeout(400);
      posts.length = 0;
      // Three changes 100 ms apart, and the page's saves, timed inside the page:
      // the deck's key pictures make the posted document large, and the
      // browser reports such a post to the test a while after the page sent it.
      const [t0, t1] = await page.evaluate(async () => {
        window.saveTimes = [];
        const f = window.fetch;
        window.fetch = function (u, o) {
          if (String(u) === '/api/config' && o && o.method === 'POST') window.saveTimes.push(Date.now());
          return f.apply(this, arguments);
        };
        const c = document.querySelector('#o-autoupd');
        const wait = (ms) => new Promise((r) => setTimeout(r, ms));
        const t0 = Date.now();
        c.click();
        await wait(100);
        c.click();
        await wait(100);
        const t1 = Date.now();
        c.click();
        return [t0, t1];
      });
      await page.waitForTimeout(1200);
      const sent = await page.evaluate(() => window.saveTimes);
      assert(sent.length === 1, sent.length + ' saves for three quick changes: ' + JSON.stringify(sent.map((at) => at - t0)) + ' last click at ' + (t1 - t0));
      assert(sent[0] - t1 >= 240, 'saved ' + (sent[0] - t1) + ' ms after the last change');
      assert(sent[0] - t0 < 1200, 'saved late');
      await until(async () => posts.some((p) => p.url === '/api/config'), 5000, 'the save');
      const saves = posts.filter((p) => p.url === '/api/config');
      assert(JSON.parse(saves[0].body).autoUpdate === !before, 'the post carries the change');
      await page.waitForTimeout(2200);
      await page.reload();
      await loaded();
      await page.click('.tb[data-tab="set"]');
      assert(await page.isChecked('#o-autoupd') === !before, 'the change did not survive a reload');
      const fromServer = await (await fetch(panelURL.replace(/\/\?k=.*/, '/api/state?k=') + new URL(panelURL).searchParams.get('k'),
        { headers: { 'X-Key': new URL(panelURL).searchParams.get('k') } })).json();
      assert(fromServer.cfg && fromServer.cfg.autoUpdate === !before, 'the server holds the change');
    });

    await check('recording keys: a modifier alone waits, Ctrl+Shift+K, Escape clears, middle click', async () => {
      const b = '#set-keys .kbtn[data-key="vnext"]';
      await page.click(b);
      assert(await page.textContent(b) === 'Press keys…', 'recording label');
      await page.keyboard.down('Control');
      await page.waitForTimeout(50);
      assert(await page.textContent(b) === 'Press keys…', 'Ctrl alone ended recording');
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyK');
      await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      assert(await page.textContent(b) === 'Ctrl + Shift + K', 'got ' + (await page.textContent(b)));
      const k = await page.evaluate(() => window.Ombrel.C.keys.vnext);
      assert(k.vk === 75 && k.ctrl && k.shift && !k.alt && k.label === '', JSON.stringify(k));
      await page.click(b);
      await page.keyboard.press('Escape');
      assert(await page.textContent(b) === 'Not set', 'Escape did not clear');
      await page.click(b);
      await page.mouse.move(90, 24);
      await page.mouse.down({ button: 'middle' });
      await page.mouse.up({ button: 'middle' });
      assert(await page.textContent(b) === 'Middle click', 'middle click gave ' + (await page.textContent(b)));
    });

    await check('export holds neither the token nor the user name', async () => {
      await page.evaluate(() => { window.Ombrel.C.tokenEnc = 'secret-token'; window.Ombrel.C.username = 'someone'; });
      const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#o-exp')]);
      assert(dl.suggestedFilename() === 'ombrel-settings.json', dl.suggestedFilename());
      const text = fs.readFileSync(await dl.path(), 'utf8');
      const j = JSON.parse(text);
      assert(!('tokenEnc' in j) && !('username' in j) && !text.includes('secret-token'), 'the export leaks the account');
      assert(Array.isArray(j.list) && text.startsWith('{\n "'), 'indented by one space');
      assert(await toastText() === 'Saved ombrel-settings.json (your Downloads).', 'toast');
      await page.evaluate(() => { window.Ombrel.C.tokenEnc = ''; window.Ombrel.C.username = ''; });
    });

    await check('an import over 30,000,000 bytes is refused unread; a good file loads', async () => {
      const big = path.join(tmp, 'big.json');
      fs.writeFileSync(big, '');
      fs.truncateSync(big, 30000001);
      // Let the previous check's debounced save land before watching for posts.
      await page.waitForTimeout(1000);
      posts.length = 0;
      await page.setInputFiles('#o-impf', big);
      await until(async () => (await toastText()) === MSG.MSG_BADFILE, 3000, 'the refusal toast');
      assert(!posts.some((p) => p.url === '/api/config'), 'a refused file was posted: ' + JSON.stringify(posts.map((p) => [p.url, p.body.slice(0, 80)])));
      for (const [name, text] of [['list.json', '[1,2]'], ['nolist.json', '{"show":true}'], ['bad.json', '{']]) {
        await page.evaluate(() => { document.querySelector('#toast').hidden = true; });
        await page.setInputFiles('#o-impf', { name, mimeType: 'application/json', buffer: Buffer.from(text) });
        await until(async () => (await toastText()) === MSG.MSG_BADFILE, 3000, 'the refusal of ' + name);
      }
      const cur = await page.evaluate(() => window.Ombrel.C);
      const good = Object.assign({}, cur, { scopeOn: !cur.scopeOn });
      await page.setInputFiles('#o-impf', { name: 'ok.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(good)) });
      await until(async () => (await toastText()) === 'Settings loaded.', 3000, 'Settings loaded.');
      assert(await page.evaluate(() => window.Ombrel.C.scopeOn) === good.scopeOn, 'the loaded file is in effect');
    });

    await check('an edit made while a save is on its way is kept and saved', async () => {
      await page.click('.tb[data-tab="set"]');
      await page.waitForTimeout(2200);
      // Hold the first save's reply back so the next edit happens while it travels.
      let held = 0;
      await page.route('**/api/config', async (route) => {
        const res = await route.fetch();
        if (held++ === 0) await sleep(700);
        await route.fulfill({ response: res });
      });
      posts.length = 0;
      const want = await page.evaluate(async () => {
        const O = window.Ombrel, wait = (ms) => new Promise((r) => setTimeout(r, ms));
        O.C.micSign = !O.C.micSign;
        O.save(true);
        await wait(200);
        O.C.bright = O.C.bright >= 2 ? 1.5 : 2.2;
        O.save();
        return { micSign: O.C.micSign, bright: O.C.bright };
      });
      await page.waitForTimeout(1500);
      await page.unroute('**/api/config');
      const got = await page.evaluate(() => ({ micSign: window.Ombrel.C.micSign, bright: window.Ombrel.C.bright }));
      assert(got.micSign === want.micSign && got.bright === want.bright, 'page copy ' + JSON.stringify(got) + ' wanted ' + JSON.stringify(want));
      const saves = posts.filter((p) => p.url === '/api/config').map((p) => JSON.parse(p.body));
      assert(saves.length === 2 && saves[1].bright === want.bright && saves[1].micSign === want.micSign, 'the second save lost the edit');
    });

    await check('a slow status reply asked for before an edit does not bring back the older settings', async () => {
      // The next status request is answered with the program's copy taken just
      // after a save (a version the page has not seen), and that answer is
      // held back while the page makes another edit and saves it.
      let fetched = false, held = false;
      await page.route('**/api/state?**', async (r) => {
        if (held) return r.continue();
        held = true;
        await sleep(1200);
        const res = await r.fetch();
        fetched = true;
        await sleep(2600);
        await r.fulfill({ response: res });
      });
      await page.evaluate(() => { window.Ombrel.C.micSign = !window.Ombrel.C.micSign; window.Ombrel.save(true); });
      await until(async () => fetched, 6000, 'the held status request');
      const want = await page.evaluate(() => {
        const C = window.Ombrel.C;
        C.bright = C.bright >= 2 ? 1.5 : 2.2;
        window.Ombrel.save(true);
        return C.bright;
      });
      await page.waitForTimeout(3200);
      await page.unroute('**/api/state?**');
      assert(await page.evaluate(() => window.Ombrel.C.bright) === want, 'the edit was undone by the older copy');
    });

    await check('names from outside reach the page as text', async () => {
      // Read in the same turn: a status poll may bring back the program's copy (no user name) at any time.
      const st = await page.evaluate(() => {
        const O = window.Ombrel;
        O.C.username = '<img id=pwn1 src=x>';
        O.goTab('support');
        O.toast('<img id=pwn2 src=x>');
        return { n: document.querySelectorAll('#pwn1, #pwn2').length,
          acct: document.querySelector('#acct b').textContent, toast: document.querySelector('#toast').textContent };
      });
      assert(st.n === 0 && st.acct === '@<img id=pwn1 src=x>' && st.toast === '<img id=pwn2 src=x>', JSON.stringify(st));
      await page.evaluate(() => { window.Ombrel.C.username = ''; window.Ombrel.goTab('set'); });
    });

    await check('chromium draws the shared crosshair table as the program renders it', async () => {
      const cases = JSON.parse(fs.readFileSync(path.join(ROOT, 'tests/fixtures/xhair/cases.json'), 'utf8'));
      const dump = path.join(BUILD, 'host', 'xhair_dump');
      const prog = require('child_process').execFileSync(dump, [path.join(ROOT, 'tests/fixtures/xhair/cases.json')], { maxBuffer: 1 << 30 })
        .toString().trim().split('\n').map((l) => JSON.parse(l));
      const bad = [];
      for (let i = 0; i < cases.length; i++) {
        const c = cases[i], p = prog[i];
        const got = await page.evaluate(async ({ doc, fire, zoom, side }) => {
          const cv = document.createElement('canvas');
          cv.width = cv.height = side;
          window.XHair.draw(cv, doc, { zoom, fire });
          await new Promise((r) => setTimeout(r, 50));
          window.XHair.draw(cv, doc, { zoom, fire });
          return Array.from(cv.getContext('2d').getImageData(0, 0, side, side).data);
        }, { doc: c.doc, fire: c.fire, zoom: c.zoom, side: p.side });
        const px = Buffer.from(p.px, 'base64');
        const pic = !!(c.doc && c.doc.img);
        let worst = 0;
        for (let j = 0; j < p.side * p.side; j++) {
          const A = got[j * 4 + 3];
          const d = [Math.abs(A - px[j * 4 + 3])];
          if (A >= 64) for (const ch of [0, 1, 2]) d.push(Math.abs(Math.round(got[j * 4 + 2 - ch] * A / 255) - px[j * 4 + ch]));
          worst = Math.max(worst, ...d);
        }
        if (worst > (pic ? 40 : 2)) bad.push(c.name + ' ' + worst);
      }
      assert(bad.length === 0, bad.join(', '));
      const defaults = await page.evaluate(() => window.Ombrel.C.list.slice(0, 3).map((e) => !!window.XHair.dec(e.code)));
      assert(defaults.join() === 'true,true,true', 'the default codes decode: ' + defaults);
    });

    await check('crosshair: a bad code keeps the dialog, a cursor code is refused, a good one is added and turned on', async () => {
      await page.click('.tb[data-tab="xhair"]');
      await page.waitForSelector('#x-list .tile');
      const n0 = await page.evaluate(() => window.Ombrel.C.list.length);
      await page.click('#x-paste');
      for (const bad of ['TMX1:nonsense!', 'TMC1:' + Buffer.from('{"v":1}').toString('base64')]) {
        await page.fill('#px-code', bad);
        await page.click('#px-add');
        const st = await page.evaluate(() => ({ open: document.querySelector('#dlg').open, err: document.querySelector('#px-err').textContent }));
        assert(st.open && st.err === 'That code isn’t right.', bad + ': ' + JSON.stringify(st));
      }
      const X = require('../../web/xhair.js');
      await page.fill('#px-code', X.enc({ color: '#FF2E4D', ring: { on: true } }));
      await page.click('#px-add');
      const st = await page.evaluate(() => ({ open: document.querySelector('#dlg').open, C: window.Ombrel.C }));
      assert(!st.open && st.C.list.length === n0 + 1 && st.C.active === n0 && st.C.list[n0].name === 'Pasted crosshair', JSON.stringify(st.C.list));
      assert((await toastText()) === 'Added and turned on.', 'toast');
      await page.click('[data-mv="1,0"]');
      await page.click('[data-mv="0,1"]');
      assert((await page.textContent('#x-off')) === 'Moved 1 right, 1 down', 'nudge line');
      await page.waitForTimeout(1200);
      await page.screenshot({ path: path.join(SHOTS, 'xhair.png'), fullPage: true });
      await page.click('[data-mv="c"]');
      assert((await page.textContent('#x-off')) === 'Centered', 'centred');
    });

    await check('library: a click adds and turns on, a saved one is not added twice; member names show as text', async () => {
      await page.click('.tb[data-tab="lib"]');
      await page.waitForSelector('#l-grid .tile');
      const cnt = await page.evaluate(() => ({ n: document.querySelectorAll('#l-grid .tile').length, line: document.querySelector('#l-count').textContent }));
      assert(cnt.n === 48 && cnt.line === '1744 crosshairs · click one to use it', JSON.stringify(cnt));
      const n0 = await page.evaluate(() => window.Ombrel.C.list.length);
      await page.click('#l-grid .tile:nth-child(2)');
      await page.click('#l-grid .tile:nth-child(2)');
      const st = await page.evaluate(() => ({ n: window.Ombrel.C.list.length, a: window.Ombrel.C.active, name: document.querySelector('#l-grid .tile:nth-child(2) b').textContent }));
      assert(st.n === n0 + 1 && st.a === n0, JSON.stringify(st));
      assert((await toastText()) === 'Using “' + st.name + '”.', 'toast');
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(SHOTS, 'lib.png') });
      await page.route('**/api/site/xhair?**', (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({
        items: [{ id: 'm1', name: '<img id=pwn3 src=x>', by: '<b id=pwn4>x</b>', likes: 3, liked: false, style: 'custom', cfg: { color: '#ff4fd8' } },
          { id: 'm2', name: 'Plain one', by: 'ace', likes: 0, liked: true, cfg: {} }], total: 2, page: 1, pages: 1 }) }));
      await page.click('#l-src [data-v="site"]');
      await page.waitForFunction(() => document.querySelectorAll('#l-grid .tile').length === 2);
      const m = await page.evaluate(() => ({ pwn: document.querySelectorAll('#pwn3, #pwn4').length,
        cap: document.querySelector('#l-grid .tile .cap').textContent }));
      assert(m.pwn === 0 && m.cap === '<img id=pwn3 src=x>@<b id=pwn4>x</b> · ♥ 3', JSON.stringify(m));
      await page.unroute('**/api/site/xhair?**');
      await page.click('#l-src [data-v="liked"]');
      await page.waitForFunction(() => document.querySelector('#l-grid .empty'));
      assert((await page.textContent('#l-grid .empty')) === 'Link your account (bottom left) to see your likes', 'liked needs an account');
      await page.click('#l-src [data-v="pre"]');
    });

    await check('studio: a 1000 x 500 picture becomes 128 x 64 at size 64; leaving leaves no live entry and restores the active one', async () => {
      const before = await page.evaluate(() => ({ a: window.Ombrel.C.active, n: window.Ombrel.C.list.length }));
      await page.click('.tb[data-tab="studio"]');
      await page.waitForFunction(() => window.Ombrel.C.list.some((e) => e.id === '__studio'));
      const png = await page.evaluate(() => {
        const c = document.createElement('canvas');
        c.width = 1000;
        c.height = 500;
        const g = c.getContext('2d');
        g.fillStyle = '#fff';
        g.fillRect(0, 0, 1000, 500);
        g.fillStyle = '#ff2e4d';
        g.beginPath();
        g.arc(500, 250, 200, 0, 7);
        g.fill();
        return c.toDataURL('image/png').slice(22);
      });
      await page.setInputFiles('#s-picf', { name: 'big.png', mimeType: 'image/png', buffer: Buffer.from(png, 'base64') });
      await page.waitForFunction(() => document.querySelector('#s-img-s') && document.querySelector('#s-img-s').value === '64');
      await page.waitForFunction(() => { const O = window.Ombrel, e = O.C.list.find((x) => x.id === '__studio'); return e && O.X.dec(e.code).img.on; });
      const img = await page.evaluate(() => new Promise((res) => {
        const C = window.Ombrel;
        const im = new Image();
        const src = document.querySelector('#s-pic') && C.X.dec(C.C.list.find((e) => e.id === '__studio').code).img.src;
        im.onload = () => res([im.width, im.height]);
        im.onerror = () => res(null);
        im.src = src;
      }));
      assert(img && img[0] === 128 && img[1] === 64, JSON.stringify(img));
      await page.evaluate(() => (document.querySelector('#s-nobg').closest('details').open = true));
      await page.evaluate(() => (document.querySelector('#main').scrollTop = 0));
      await page.click('#s-nobg');
      await page.waitForTimeout(1200);
      await page.screenshot({ path: path.join(SHOTS, 'studio.png'), fullPage: true });
      await page.click('.tb[data-tab="xhair"]');
      const after = await page.evaluate(() => ({ a: window.Ombrel.C.active, n: window.Ombrel.C.list.length,
        live: window.Ombrel.C.list.some((e) => e.id === '__studio') }));
      assert(!after.live && after.a === before.a && after.n === before.n, JSON.stringify([before, after]));
      assert(errors.length === 0, errors.join('\n'));
      await page.evaluate(() => window.Ombrel.goTab('set'));
    });

    await check('aim trainer: seeded bests show, Space starts and Esc stops a drill, a damaged "aimbest" breaks nothing', async () => {
      await page.evaluate(() => localStorage.setItem('aimbest', JSON.stringify({ grid: 2560, react: 250 })));
      await page.click('.tb[data-tab="aim"]');
      await page.waitForSelector('#aim-modes .aim-mode');
      const bestsShown = await page.$$eval('#aim-modes .best', (b) => b.map((x) => x.textContent));
      assert(bestsShown[0] === 'Best 2,560' && bestsShown[4] === 'Best 250 ms' && bestsShown[1] === 'No score yet', JSON.stringify(bestsShown));
      await page.focus('#aim-cv');
      await page.keyboard.press('Space');
      assert(await page.evaluate(() => document.querySelector('#aim-over').hidden), 'Space starts');
      const box = await page.$eval('#aim-cv', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
      await page.mouse.move(box.x + box.w / 2, box.y + box.h / 2);
      await page.mouse.down();
      await page.mouse.up();
      await page.waitForTimeout(700);
      await page.screenshot({ path: path.join(SHOTS, 'aim.png') });
      await page.keyboard.press('Escape');
      assert((await page.textContent('#aim-over h2')) === 'Ready?', 'Esc stops');
      for (const bad of ['not json', '[1]', '{"grid":"a lot"}']) {
        await page.evaluate((b) => localStorage.setItem('aimbest', b), bad);
        await page.click('#aim-modes .aim-mode:nth-child(2)');
        const t = await page.$$eval('#aim-modes .best', (b) => b.map((x) => x.textContent));
        assert(t.every((x) => x === 'No score yet'), bad + ': ' + JSON.stringify(t));
      }
      assert(errors.length === 0, errors.join('\n'));
      await page.evaluate(() => { localStorage.removeItem('aimbest'); window.Ombrel.goTab('set'); });
    });

    await check('theme: Terminal preset, back to defaults, pictures over 15 MB refused, 4000 x 3000 kept at 1600 x 1200, less motion', async () => {
      await page.click('#theme-b .presets .chip:nth-child(8)');
      let st = await page.evaluate(() => ({ f: getComputedStyle(document.documentElement).getPropertyValue('--f').trim(),
        card: document.body.dataset.thcard, bg: document.body.dataset.thbg, rad: getComputedStyle(document.documentElement).getPropertyValue('--rad').trim() }));
      assert(st.f.startsWith('ui-monospace') && st.card === 'outline' && st.bg === 'grid' && st.rad === '0px', JSON.stringify(st));
      await page.click('#theme-b .presets .chip:nth-child(2)');
      st = await page.evaluate(() => ({ th: JSON.parse(localStorage.getItem('qtheme')), layer: !document.getElementById('thbg').hidden,
        dim: document.getElementById('thbg').style.getPropertyValue('--dim'), bg: document.documentElement.style.getPropertyValue('--bg') }));
      assert(st.th.acc === '#7fd4ff' && st.th.card === 'glass' && st.layer && st.dim === '0.69' && st.bg === 'rgb(6, 10, 16)', JSON.stringify(st));
      const big = path.join(tmp, 'big.jpg');
      fs.writeFileSync(big, '');
      fs.truncateSync(big, 20000000);
      await page.setInputFiles('#theme-b input[type=file]', big);
      await until(async () => (await toastText()) === 'That picture is too big (15 MB at most).', 3000, 'the picture refusal');
      const size = await page.evaluate(async () => {
        const cv = document.createElement('canvas');
        cv.width = 4000;
        cv.height = 3000;
        const g = cv.getContext('2d');
        g.fillStyle = '#3070a0';
        g.fillRect(0, 0, 4000, 3000);
        const blob = await new Promise((r) => cv.toBlob(r, 'image/png'));
        const dt = new DataTransfer();
        dt.items.add(new File([blob], 'wall.png', { type: 'image/png' }));
        const input = document.querySelector('#theme-b input[type=file]');
        input.files = dt.files;
        input.dispatchEvent(new Event('change'));
        for (let i = 0; i < 50 && !localStorage.getItem('qthemeimg'); i++) await new Promise((r) => setTimeout(r, 100));
        const im = new Image();
        im.src = localStorage.getItem('qthemeimg') || '';
        await im.decode();
        return [im.naturalWidth, im.naturalHeight, im.src.slice(0, 23), document.querySelector('[data-th=back]').hidden];
      });
      assert(size[0] === 1600 && size[1] === 1200 && size[2] === 'data:image/jpeg;base64,' && !size[3], 'stored ' + JSON.stringify(size));
      await page.click('[data-th=back]');
      assert(await page.evaluate(() => localStorage.getItem('qthemeimg')) === null, 'own photo kept after "Back to the game photo"');
      await page.click('#theme-b input[data-th=calm]');
      await page.click('.tb[data-tab="support"]');
      const anim = await page.evaluate(() => getComputedStyle(document.querySelector('section.on')).animationName);
      assert(anim === 'none', 'with less motion the pane still animates: ' + anim);
      await page.click('.tb[data-tab="set"]');
      await page.click('#theme-b input[data-th=calm]');
    });

    await check('the sound meter runs on its tab and stops when the tab is left', async () => {
      let meters = 0;
      const count = (r) => { if (r.url().includes('/api/meter')) meters++; };
      page.on('request', count);
      await page.click('.tb[data-tab="sound"]');
      await page.waitForTimeout(800);
      assert(meters >= 3, 'only ' + meters + ' meter samples in 0.8 s');
      await page.click('.tb[data-tab="home"]');
      await page.waitForTimeout(150);
      const at = meters;
      await page.waitForTimeout(600);
      page.off('request', count);
      assert(meters === at, (meters - at) + ' samples after leaving the tab');
    });

    if (mode === 'host') {
      await check('mods: 56 cards, the "Installed" filter and search; hostile names stay text', async () => {
        await page.evaluate((site) => { window.Ombrel.C.site = site; window.Ombrel.save(true); }, svc.site);
        await page.waitForTimeout(600);
        await page.click('.tb[data-tab="mods"]');
        await page.waitForFunction(() => document.querySelectorAll('#md-grid .md-card').length === 56);
        await page.click('#md-kinds [data-k="Installed"]');
        const inst = await page.$$eval('#md-grid .md-card', (c) => c.map((x) => x.dataset.g));
        assert(JSON.stringify(inst.slice().sort()) === '["inscryption","skyrim","stardew","valheim"]', JSON.stringify(inst));
        await page.click('#md-kinds [data-k="All"]');
        await page.fill('#md-q', 'valh BEPINEX');
        const found = await page.$$eval('#md-grid .md-card', (c) => c.map((x) => x.dataset.g));
        assert(found.join() === 'valheim', JSON.stringify(found));
        await page.fill('#md-q', 'no such game');
        assert((await page.textContent('#md-grid')) === 'No games match.', 'empty grid');
        await page.fill('#md-q', '');
        const first = await page.$$eval('#md-grid .md-card', (c) => c.slice(0, 4).map((x) => x.dataset.g).sort().join());
        assert(first === 'inscryption,skyrim,stardew,valheim', 'installed first: ' + first);
        await page.waitForTimeout(1200);
        await page.screenshot({ path: path.join(SHOTS, 'mods.png') });
      });

      await check('mods: Valheim installs a mod with what it needs, switches, a slider posts cfgset, a remove', async () => {
        await page.click('#md-grid .md-card[data-g="valheim"]');
        await page.waitForSelector('#dlg-b .md-pkgs button[data-full="owner-cool"]');
        const safe = await page.evaluate(() => ({ pwn: !!window.pwned || !!document.querySelector('#pwn2, #dlg-b img[src="x"]'),
          text: document.querySelector('#dlg-b').textContent }));
        assert(!safe.pwn && safe.text.includes(FP.HOSTILE) && safe.text.includes('by <b id=pwn2>x</b>'), 'hostile names');
        assert(!safe.text.includes('BepInExPack_Valheim'), 'the loader pack is listed');
        assert(safe.text.includes('by owner · v1.0.0 · 1.5M downloads'), 'the download line');
        await page.click('#dlg-b .md-pkgs button[data-full="owner-cool"]');
        await until(async () => (await toastText()) === 'Installed (with 2 it needs). Start the game to use it.', 20000, 'the install toast');
        await page.click('#dlg .x');
        await page.click('#md-grid .md-card[data-g="valheim"]');
        await page.waitForSelector('#dlg-b .md-q input:checked');
        posts.length = 0;
        const mods = await page.$$eval('#dlg-b .md-blk .md-line .md-lt b', (b) => b.map((x) => x.textContent));
        assert(mods.join() === 'cool,lib', JSON.stringify(mods));
        await page.click('#dlg-b .md-line:has-text("cool") .sw');
        await until(async () => posts.some((p) => p.url.startsWith('/api/mods/onoff')), 3000, 'the switch');
        assert(JSON.parse(posts.find((p) => p.url.startsWith('/api/mods/onoff')).body).on === false, 'switched off');
        await page.click('#dlg-b .md-line:has-text("cool") .sw');
        await page.waitForSelector('#dlg-b .md-q .md-sl input[type=range]');
        await page.$eval('#dlg-b .md-q .md-sl input[type=range]', (i) => { i.value = i.max; i.dispatchEvent(new Event('input')); i.dispatchEvent(new Event('change')); });
        await until(async () => posts.some((p) => p.url.startsWith('/api/mods/cfgset')), 3000, 'cfgset');
        const cs = JSON.parse(posts.find((p) => p.url.startsWith('/api/mods/cfgset')).body);
        assert(cs.key === 'JumpHeight' && cs.sec === 'General' && cs.val === '10', JSON.stringify(cs));
        await page.waitForTimeout(800);
        await page.screenshot({ path: path.join(SHOTS, 'mods-valheim.png') });
        await page.click('#dlg-b .md-line:has-text("lib") button:has-text("Remove")');
        assert((await toastText()) === 'Removed.', 'remove toast');
        await page.click('#dlg .x');
        assert(errors.length === 0, errors.join('\n'));
      });

      await check('mods: a failing switch toasts its sentence and goes back', async () => {
        await page.click('#md-grid .md-card[data-g="valheim"]');
        await page.waitForSelector('#dlg-b .md-line .sw input');
        await page.route('**/api/mods/onoff**', (r) => r.fulfill({ status: 400, contentType: 'application/json', body: '{"error":"Close the game first, then switch it."}' }));
        const before = await page.isChecked('#dlg-b .md-line .sw input');
        await page.click('#dlg-b .md-line .sw');
        await until(async () => (await toastText()) === 'Close the game first, then switch it.', 3000, 'the sentence');
        assert((await page.isChecked('#dlg-b .md-line .sw input')) === before, 'the switch stayed moved');
        await page.unroute('**/api/mods/onoff**');
        await page.click('#dlg .x');
        const other = errors.filter((e) => !/status of 400 .*\/api\/mods\/onoff/.test(e));
        assert(other.length === 0, other.join('\n'));
        errors.length = 0;
      });

      await check('mods: Skyrim load-order arrows', async () => {
        await page.click('#md-grid .md-card[data-g="skyrim"]');
        await page.click('#dlg-b summary:has-text("Plugins and load order")');
        await page.waitForSelector('#dlg-b .md-plug');
        const order = () => page.$$eval('#dlg-b .md-plug b', (b) => b.map((x) => x.textContent).join());
        const o1 = await order();
        assert(o1 === 'Alpha.esp,Beta.esp,Gamma.esp', o1);
        await page.click('#dlg-b .md-plug:nth-child(1) button:has-text("↓")');
        await until(async () => (await order()) === 'Beta.esp,Alpha.esp,Gamma.esp', 3000, 'the move');
        await page.click('#dlg-b .md-plug:nth-child(3) button:has-text("↑")');
        await until(async () => (await order()) === 'Beta.esp,Gamma.esp,Alpha.esp', 3000, 'the move up');
        const txt = fs.readFileSync(path.join(pc.local, 'Skyrim Special Edition', 'plugins.txt'), 'utf8');
        assert(/Beta\.esp[\s\S]*Gamma\.esp[\s\S]*Alpha\.esp/.test(txt), txt);
        await page.screenshot({ path: path.join(SHOTS, 'mods-skyrim.png') });
        await page.click('#dlg .x');
      });

      await check('mods: Stardew adds an own mod through the dialog; backup and restore', async () => {
        await page.click('#md-grid .md-card[data-g="stardew"]');
        await page.click('#dlg-b button:has-text("＋ Add a mod file")');
        await until(async () => /^Installed Tractor ?Mod \(\d+ files\)\.$/.test(await toastText()), 8000, 'the own mod toast');
        await page.waitForSelector('#dlg-b h3:has-text("Your added mods (1)")');
        await page.click('#dlg-b button:has-text("Back up now")');
        await until(async () => /^Backed up \(\d+ MB\)\.$/.test(await toastText()), 8000, 'the backup toast');
        await page.waitForSelector('#dlg-b button:has-text("Restore")');
        await page.click('#dlg-b button:has-text("Restore")');
        await until(async () => (await toastText()) === 'Restored. (Your saves from before are backed up too.)', 8000, 'the restore toast');
        await page.click('#dlg .x');
      });

      await check('mods: trainers: add through the dialog, a moved trainer, find one, forget', async () => {
        pc.writeMap(pc.trainer);
        await stopServer();
        panelURL = await startServer();
        await page.goto(panelURL);
        await loaded();
        await page.click('.tb[data-tab="mods"]');
        await page.click('#md-tabs [data-mt="trainers"]');
        await page.waitForSelector('#tr-grid .tr-card');
        const names = await page.$$eval('#tr-grid .tr-card .md-t > b', (b) => b.map((x) => x.textContent));
        assert(names.length === 4 && names[0] === 'Inscryption', JSON.stringify(names));
        await page.click('#tr-grid .tr-card:has-text("Valheim") button:has-text("Add a trainer")');
        await until(async () => (await toastText()) === 'Trainer added for Valheim.', 5000, 'the pick');
        await page.waitForFunction(() => document.querySelector('#tr-grid .tr-card').textContent.includes('Valheim Trainer.exe'));
        posts.length = 0;
        await page.click('#tr-grid .tr-card:has-text("Stardew") button:has-text("Find one")');
        await until(async () => posts.some((p) => p.url.startsWith('/api/openweb')), 3000, 'openweb');
        assert(JSON.parse(posts.find((p) => p.url.startsWith('/api/openweb')).body).u === 'https://flingtrainer.com/?s=Stardew%20Valley', 'find url');
        await page.click('#tr-grid .tr-card:has-text("Valheim") button:has-text("Trainer only")');
        await until(async () => (await toastText()) === 'That trainer file is gone. Pick it again.', 3000, 'trainer only');
        await page.click('#tr-grid .tr-card:has-text("Valheim") button:has-text("▶ Play + trainer")');
        await until(async () => (await toastText()) === 'Starting Valheim; the trainer follows in 20 seconds.', 3000, 'play + trainer');
        await page.click('#tr-grid .tr-card:has-text("Valheim") .chk input');
        await page.waitForTimeout(400);
        assert(await page.evaluate(() => Object.values(window.Ombrel.C.trainers)[0].auto === true), 'auto');
        await page.screenshot({ path: path.join(SHOTS, 'trainers.png') });
        await page.click('#tr-grid .tr-card:has-text("Valheim") button:has-text("✕")');
        await page.waitForTimeout(400);
        assert(await page.evaluate(() => Object.keys(window.Ombrel.C.trainers || {}).length === 0), 'forgotten');
        await page.click('#md-tabs [data-mt="mods"]');
        // The restart and the trainer that is gone are meant to fail.
        const other = errors.filter((e) => !/ERR_CONNECTION_REFUSED|status of 400 .*\/api\/trainer\/run/.test(e));
        assert(other.length === 0, other.join('\n'));
        errors.length = 0;
      });

      await check('minecraft: quick switch on by rename and by install, update, sets and search', async () => {
        await page.evaluate(() => localStorage.removeItem('mcsel'));
        await page.click('#md-grid .md-card[data-g="mc"]');
        await page.waitForSelector('#mc-host .mc-quick');
        const st = await page.evaluate(() => ({ tab: window.Ombrel.tab, ver: document.querySelector('#mc-ver').value,
          prof: document.querySelector('#mc-prof').value, text: document.querySelector('#mc-host').textContent }));
        assert(st.tab === 'mc' && st.ver === '1.21.1' && st.prof === '0' && st.text.includes('Found your .minecraft folder'), JSON.stringify(st).slice(0, 300));
        assert(st.text.includes('_img src=x onerror=window.pwned=1_'), 'the hostile jar');
        await page.click('#mc-host .sw[data-slug="sodium"]');
        await until(async () => (await toastText()) === 'On.', 4000, 'sodium on');
        assert(fs.existsSync(path.join(pc.mc, 'mods', 'sodium-fabric-0.6.0.jar')), 'renamed back');
        await page.click('#mc-host .sw[data-slug="zoomify"]');
        await until(async () => (await toastText()) === 'Installed (with 1 it needs).', 10000, 'zoomify install');
        assert(fs.existsSync(path.join(pc.mc, 'mods', 'zoomify-2.14.jar')) && fs.existsSync(path.join(pc.mc, 'mods', 'yacl-3.6.jar')), 'zoomify files');
        await page.click('#mc-host button:has-text("Check for updates")');
        await page.waitForSelector('#mc-host .mc-upd button:has-text("Update")');
        const ups = await page.$$eval('#mc-host .mc-upd .md-lt', (x) => x.map((e) => e.textContent));
        assert(ups.includes('old-thing-1.0.jar → old-thing-2.0.jar'), JSON.stringify(ups));
        await page.click('#mc-host .mc-upd .md-line:has-text("old-thing") button');
        await until(async () => (await toastText()) === 'Updated.', 10000, 'the update');
        assert(fs.existsSync(path.join(pc.mc, 'mods', 'old-thing-2.0.jar')) && !fs.existsSync(path.join(pc.mc, 'mods', 'old-thing-1.0.jar')), 'updated file');
        await page.waitForTimeout(800);
        await page.screenshot({ path: path.join(SHOTS, 'mc-mods.png'), fullPage: true });
        await page.click('#mc-host .mc-tabs button:has-text("Mod sets")');
        await page.fill('#mc-setname', 'x'.repeat(45));
        assert((await page.inputValue('#mc-setname')).length === 40, 'set names stop at 40');
        await page.fill('#mc-setname', 'Survival <b>');
        await page.click('#mc-host button:has-text("Save the mods that are on now")');
        await until(async () => (await toastText()) === 'Set saved.', 4000, 'the set');
        // The program keeps the name as a file name would be ("<" and ">" turned "_").
        await page.waitForSelector('#mc-host .md-line:has-text("Survival _b_")');
        const setLine = await page.$eval('#mc-host .md-line:has-text("Survival _b_")', (l) => l.textContent);
        assert(setLine.includes('5 mods'), 'the set holds the five mods that are on: ' + setLine);
        await page.click('#mc-host .md-line:has-text("Survival") button:has-text("Use")');
        await until(async () => (await toastText()) === 'Now using “Survival _b_”.', 4000, 'use the set');
        await page.screenshot({ path: path.join(SHOTS, 'mc-sets.png') });
        await page.click('#mc-host .mc-tabs button:has-text("Mods")');
        await page.route('**/api/mc/search?**', (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ items: [
          { id: 'AANobbMI', slug: 'sodium', name: 'Sodium', by: 'jellysquid', dl: 1000000, desc: 'Fast', icon: 'https://cdn.modrinth.com/i.png' },
          { id: 'x1', slug: 'evil', name: FP.HOSTILE, by: '<b id=pwn5>b</b>', dl: 5, desc: FP.HOSTILE, icon: '' }] }) }));
        const searches = [];
        const seen = (r) => { if (r.url().includes('/api/mc/search')) searches.push(r.url()); };
        page.on('request', seen);
        await page.type('#mc-q', 'sod', { delay: 60 });
        await page.waitForSelector('#mc-res .md-pkg');
        page.off('request', seen);
        assert(searches.length === 1 && /q=sod&ver=1\.21\.1&loader=fabric&type=mod/.test(searches[0]), JSON.stringify(searches));
        const res = await page.evaluate(() => ({ t: document.querySelector('#mc-res').textContent, pwn: !!window.pwned || !!document.querySelector('#pwn5'),
          dis: document.querySelector('#mc-res .md-pkg button').disabled }));
        assert(!res.pwn && res.dis && res.t.includes('by jellysquid · 1.0M downloads') && res.t.includes(FP.HOSTILE), JSON.stringify(res));
        await page.screenshot({ path: path.join(SHOTS, 'mc-search.png'), fullPage: true });
        await page.unroute('**/api/mc/search?**');
        assert(errors.length === 0, errors.join('\n'));
        await page.evaluate(() => { window.Ombrel.C.site = ''; window.Ombrel.save(true); window.Ombrel.goTab('set'); });
      });
    }

    await check('screenshots of the home, settings and support panes', async () => {
      await page.click('.tb[data-tab="home"]');
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(SHOTS, 'home.png') });
      await page.evaluate(() => document.querySelector('#home-cards').scrollIntoView());
      await page.waitForTimeout(1200);
      await page.screenshot({ path: path.join(SHOTS, 'home-cards.png') });
      await page.setViewportSize({ width: 1280, height: 1720 });
      await page.click('.tb[data-tab="set"]');
      await page.waitForTimeout(800);
      await page.screenshot({ path: path.join(SHOTS, 'settings.png') });
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.click('.tb[data-tab="support"]');
      await page.waitForTimeout(600);
      await page.screenshot({ path: path.join(SHOTS, 'support.png') });
      for (const f of ['home.png', 'settings.png', 'support.png']) assert(fs.statSync(path.join(SHOTS, f)).size > 10000, f);
    });

    await check('sound: presets, bands, Flat, Apply, Code, Paste, the four status lines and Shared EQs', async () => {
      if (mode !== 'host') return;
      const XS = require('../../web/xsound.js');
      const EQ = path.join(PF, 'EqualizerAPO', 'config'), INC = path.join(EQ, 'talmeric-ombrel.txt');
      const inc = () => { try { return fs.readFileSync(INC, 'utf8'); } catch (e) { return ''; } };
      const stLine = () => page.textContent('#eq-st');
      // Answers the next prompt at once; gives its question and proposal.
      const answer = (text) => new Promise((res) => page.once('dialog', async (d) => {
        res(d.message() + '|' + d.defaultValue());
        await d.accept(text);
      }));
      const posts = [];
      await browser.grantPermissions(['clipboard-read', 'clipboard-write']);
      await page.route('**/api/site/xhair**', (r) => {
        const q = r.request();
        if (q.method() === 'POST') {
          posts.push({ url: new URL(q.url()).pathname, body: q.postData() });
          return r.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, liked: true }) });
        }
        const u = new URL(q.url());
        posts.push({ url: u.pathname + u.search });
        return r.fulfill({ contentType: 'application/json', body: JSON.stringify({ items: [
          { id: 'o1', name: 'Footsteps pro', by: 'talmeric', official: true, likes: 0, cfg: { kind: 'sound', bands: [-4, -4, -2, 0, 0, 1, 4, 5, 2, 0] } },
          { id: 'm1', name: '<img id=pwn5 src=x>', by: 'bob', likes: 3, liked: false, cfg: { kind: 'sound', bands: [6, 5, 3, 0, 0, 0, 0, 1, 2, 3] } }] }) });
      });
      // The stand-in for the shared list goes even when a check below fails, so later panes get the real route.
      try {
        await page.evaluate(() => window.Ombrel.goTab('sound'));
        await page.waitForFunction(() => document.querySelectorAll('#eq-shared .eqitem').length === 2);
        assert(posts[0].url === '/api/site/xhair?kind=sound&src=all&sort=popular&per=60', posts[0].url);
        const cards = await page.evaluate(() => Array.from(document.querySelectorAll('#eq-shared .eqitem')).map((c) =>
          ({ t: c.querySelector('b').textContent + '|' + c.querySelector('.mut').textContent, like: c.querySelectorAll('.row button').length,
            pts: c.querySelector('polyline').getAttribute('points').split(' ').length })));
        assert(JSON.stringify(cards) === JSON.stringify([{ t: 'Footsteps pro|TALMERIC', like: 1, pts: 10 },
          { t: '<img id=pwn5 src=x>|@bob · ♥ 3', like: 2, pts: 10 }]) && !(await page.$('#pwn5')), JSON.stringify(cards));

        // 1: not installed.
        await until(async () => (await stLine()) === 'Needs Equalizer APO (free) · setup below', 4000, 'the not-installed line');
        await page.click('#eq-conf');
        assert((await toastText()) === 'Install Equalizer APO first (step 1).', 'configurator toast');
        // 2: installed, not linked.
        fs.mkdirSync(EQ, { recursive: true });
        fs.writeFileSync(path.join(EQ, 'config.txt'), 'Preamp: -1 dB\r\n');
        await until(async () => (await stLine()) === 'Equalizer APO found · finish setup below', 4000, 'the found line');
        assert(await page.evaluate(() => [...document.querySelectorAll('#eq-steps li')].map((l) => l.classList.contains('done')).join()) ===
          'true,false,false,false', 'step 1 ticked');
        // Each preset applies at once and is marked.
        const texts = { off: '', footsteps: 'Filter: ON PK Fc 4200 Hz Gain 5 dB Q 1.2', bass: 'Filter: ON LSC Fc 105 Hz Gain 6 dB Q 0.7',
          voice: 'Filter: ON HP Fc 100 Hz', night: 'Filter: ON HSC Fc 9000 Hz Gain -3 dB Q 0.7', clarity: 'Filter: ON PK Fc 300 Hz Gain -2 dB Q 1.0' };
        for (const [p, text] of Object.entries(texts)) {
          await page.evaluate(() => { document.querySelector('#toast').hidden = true; });
          await page.click('#eq-pre [data-p="' + p + '"]');
          await until(async () => (await toastText()) === (p === 'off' ? 'Sound back to normal.' : 'Preset on.'), 8000, 'the toast of ' + p);
          assert(inc().startsWith('# Made by TALMERIC Ombrel.') && inc().includes(text) && (p !== 'off' || inc().split('\n').length === 2), p + ': ' + inc());
          const marked = await page.evaluate(() => [...document.querySelectorAll('#eq-pre .eqp.on')].map((b) => b.dataset.p).join());
          assert(marked === p && (await page.isHidden('#eq-ed')), p + ' marked ' + marked);
        }
        assert(fs.readFileSync(path.join(EQ, 'config.txt'), 'utf8') === 'Preamp: -1 dB\n# TALMERIC Ombrel (keep last)\nDevice: all\nChannel: all\nInclude: talmeric-ombrel.txt\n', 'config.txt');
        // 3: linked.
        await until(async () => (await stLine()) === 'Connected to Equalizer APO ✓', 4000, 'the connected line');
        assert(await page.evaluate(() => document.querySelector('#eq-steps').classList.contains('done')), 'steps done');
        await page.click('#eq-conf');
        await page.waitForTimeout(300);
        // The band editor: only for My EQ, saved without applying.
        await page.click('#eq-pre [data-p="custom"]');
        await page.waitForSelector('#eq-ed', { state: 'visible' });
        const before = inc();
        await page.evaluate(() => {
          const set = (i, v) => { const r = document.querySelectorAll('#eq-bands input')[i]; r.value = v; r.dispatchEvent(new Event('input')); };
          set(0, 6); set(1, -2.5); set(9, 12);
        });
        const labels = await page.evaluate(() => [...document.querySelectorAll('#eq-bands .eqband')].map((c) => c.querySelector('.v').textContent + '/' + c.querySelector('.f').textContent).join(' '));
        assert(labels === '+6/31 -2.5/62 0/125 0/250 0/500 0/1k 0/2k 0/4k 0/8k +12/16k', labels);
        await page.waitForTimeout(600);
        assert(inc() === before, 'moving a band does not apply');
        await page.click('#eq-flat');
        assert(await page.evaluate(() => window.Ombrel.C.sound.bands.every((b) => b === 0)), 'Flat');
        await page.evaluate(() => { const r = document.querySelectorAll('#eq-bands input')[2]; r.value = 4; r.dispatchEvent(new Event('input')); });
        await page.click('#eq-apply');
        await until(async () => inc().includes('GraphicEQ: 31 0.0; 62 0.0; 125 4.0; 250 0.0'), 3000, 'the custom include');
        assert(inc().includes('Preamp: -4.0 dB'), inc());
        // Code and Paste.
        await page.click('#eq-code');
        await until(async () => (await toastText()) === 'Code copied.', 3000, 'Code copied.');
        const code = await page.evaluate(() => navigator.clipboard.readText());
        assert(code === XS.enc({ bands: [0, 0, 4, 0, 0, 0, 0, 0, 0, 0] }), code);
        await page.evaluate((c) => navigator.clipboard.writeText(c), XS.enc({ bands: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] }));
        await page.click('#eq-paste');
        await until(async () => (await toastText()) === 'That EQ is on.', 3000, 'That EQ is on.');
        await until(async () => inc().includes('GraphicEQ: 31 1.0; 62 2.0'), 3000, 'the pasted include');
        await page.evaluate(() => navigator.clipboard.writeText('nothing'));
        const pd = answer('TMS1:junk!');
        await page.click('#eq-paste');
        assert((await pd) === 'Paste a sound code (starts with TMS1:)|', 'the paste question');
        await until(async () => (await toastText()) === 'That code isn’t right.', 3000, 'the bad code toast');
        // 4: linked, but the include no longer holds the preset.
        fs.writeFileSync(INC, '# changed by hand\n');
        await until(async () => (await stLine()) === '⚠ Your preset isn’t in effect: pick it again', 4000, 'the not-in-effect line');
        // Shared EQs: like and use.
        await page.click('#eq-shared .eqitem:nth-child(2) .row button:nth-child(2)');
        await until(async () => (await page.textContent('#eq-shared .eqitem:nth-child(2) .row button:nth-child(2)')) === '♥', 3000, 'liked');
        await page.click('#eq-shared .eqitem:nth-child(2) .row button:nth-child(1)');
        await until(async () => inc().includes('GraphicEQ: 31 6.0; 62 5.0'), 3000, 'the used curve');
        assert(JSON.stringify(posts.filter((p) => p.body !== undefined).map((p) => p.url)) ===
          JSON.stringify(['/api/site/xhair/m1/like', '/api/site/xhair/m1/use']), JSON.stringify(posts));
        // Share needs an account and a name of 2 characters.
        await page.click('#eq-share');
        assert((await toastText()) === 'Link your account first (bottom left).', 'share without an account');
        await page.evaluate(() => { window.Ombrel.C.username = 'ace'; });
        const d1 = answer(' x ');  // too short: nothing is shared
        await page.click('#eq-share');
        assert((await d1) === 'Name your EQ for the library|My EQ', 'the name question');
        const d2 = answer('Loud steps');
        await page.click('#eq-share');
        await d2;
        await until(async () => (await toastText()) === 'Shared! Members can use it now.', 3000, 'the shared toast');
        const shared = posts.filter((p) => p.url === '/api/site/xhair' && p.body);
        assert(shared.length === 1 && shared[0].body === JSON.stringify({ name: 'Loud steps', kind: 'sound', cfg: { kind: 'sound', bands: [6, 5, 3, 0, 0, 0, 0, 1, 2, 3] } }), JSON.stringify(shared));
        await page.evaluate(() => { window.Ombrel.C.username = ''; });
        await page.evaluate(() => document.querySelector('.eqcard').scrollIntoView());
        await page.waitForTimeout(800);
        await page.screenshot({ path: path.join(SHOTS, 'sound.png'), fullPage: true });
      } finally {
        await page.unroute('**/api/site/xhair**');
      }
    });

    await require('./zoomhud.js')({ page, check, assert, until, SHOTS, posts, toastText, errors, path });

    await require('./deckedit.js')({ page, check, assert, until, SHOTS, panelURL, posts, toastText, loaded, path });
    await require('./deckdraw.js')({ page, check, assert, until, SHOTS, posts, toastText, path, fs, BUILD });
    await require('./elgato.js')({ page, check, assert, until, SHOTS, toastText, path, fs, dataDir });

    if (mode === 'host') await require('./gamespage.js')({ page, browser, check, assert, until, SHOTS, toastText, loaded, errors, sleep, path, fs, HOST_EXE, tmp, panelURL });
    await require('./cursorpane.js')({ page, check, assert, until, SHOTS, posts, toastText, loaded, errors, path, fs, BUILD });
    await require('./voicepages.js')({ page, check, assert, until, SHOTS, panelURL, toastText, errors, path, svc });

    await check('a stored tab that no longer exists opens home; "&deck=1" opens the deck window', async () => {
      await page.evaluate(() => localStorage.setItem('qtab', 'gone'));
      await page.reload();
      await loaded();
      assert(await page.evaluate(() => window.Ombrel.tab) === 'home', 'not home');
      await page.goto(panelURL + '&deck=1');
      await loaded();
      const st = await page.evaluate(() => ({ tab: window.Ombrel.tab, win: document.body.classList.contains('deckwin') }));
      assert(st.tab === 'deck' && st.win, JSON.stringify(st));
      await page.goto(panelURL);
      await loaded();
    });

    await check('server gone: "restarting" on the third failed request, cleared when it is back', async () => {
      await page.waitForTimeout(500);
      await stopServer();
      const t0 = Date.now();
      await until(async () => (await noticeText()) === MSG.MSG_RESTARTING, 12000, 'the restarting notice');
      console.log('     (notice after ' + (Date.now() - t0) + ' ms)');
      panelURL = await startServer();
      await until(async () => (await noticeText()) === '', 10000, 'the notice to clear');
    });

    await check('server gone over 20 s: the final notice, kept after the server returns', async () => {
      await stopServer();
      await until(async () => (await noticeText()) === MSG.MSG_RESTARTED, 32000, 'the final notice');
      panelURL = await startServer();
      await page.waitForTimeout(4000);
      assert(await noticeText() === MSG.MSG_RESTARTED, 'the final notice went away');
      assert(errors.filter((e) => !/Failed to load resource|ERR_CONNECTION_REFUSED/.test(e)).length === 0, errors.join('\n'));
    });
  } finally {
    await browser.close().catch(() => {});
    await stopServer();
    if (svc) svc.stop();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  console.log('screenshots: ' + SHOTS);
  console.log('page: ' + passed + ' passed, ' + failed + ' failed');
  process.exit(failed ? 1 : 0);
})().catch(async (e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  await stopServer();
  if (svc) svc.stop();
  console.log('page: ' + passed + ' passed, ' + (failed + 1) + ' failed');
  process.exit(1);
});
