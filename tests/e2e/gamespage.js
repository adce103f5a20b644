// Browser checks of the games page, the game dialog and the replay and
// performance panes. They run against a second program of their own, started
// on the library fixture PC with a seeded data folder (play times, per-game
// entries, Steam stats, two clips, canned power plans) and its own fake web
// service (achievement lists, clip uploads); the page goes back to the main
// server at the end.
'use strict';
const { spawn } = require('child_process');
const FP = require('./fakepc.js');
const G = require('../../web/games.js');
const PP = require('../../web/playpanes.js');

const TOKEN = 'tok-SECRET-123';
const fakeProtect = (t) => Buffer.from('fakeprotect:' + Array.from(t).map((c) => String.fromCharCode(c.charCodeAt(0) ^ 0x5a)).join(''), 'latin1').toString('base64');
const dayKey = (daysAgo) => {
  const d = new Date(Date.now() - daysAgo * 86400000);
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
};

module.exports = async function (t) {
  const { page, browser, check, assert, until, SHOTS, toastText, errors, sleep, path, fs, HOST_EXE, tmp } = t;
  const dir = path.join(tmp, 'gamespage');
  const pc = FP.makeFixturePC(path.join(dir, 'pc'));
  const appdata = path.join(dir, 'appdata'), data = path.join(appdata, 'TALMERIC Ombrel');
  const svc = await FP.startSvc();
  const HOSTILE = FP.HOSTILE;
  await svc.post('/_test/set', JSON.stringify({ upload_delay_ms: 700, ach_body: { list: [
    { name: 'Victory Royale', desc: 'Win a match', pct: 12.4 }, { name: HOSTILE, desc: HOSTILE, pct: 0.5 }] } }));

  const now = Math.floor(Date.now() / 1000);
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(path.join(data, 'settings.json'), JSON.stringify({
    v: 5, site: svc.site, username: 'ace', tokenEnc: fakeProtect(TOKEN),
    games: {
      'hl.exe': { name: 'Counter-Strike', lib: 'steam:10', xhair: 'off', zoom: 'own', keep: true },
      'witcher3.exe': { name: 'The Witcher 3', lib: 'gog:1207664643', off: true },
      'mystery.exe': { name: 'Mystery Game', lib: '' },
    },
    replay: { on: false, upload: false, watch: false },
  }));
  fs.writeFileSync(path.join(data, 'playtime.json'), JSON.stringify({
    'witcher3.exe': { total: 40000, sessions: 9, longest: 9000, first: now - 20 * 86400, last: now - 86400, days: { [dayKey(1)]: 4000, [dayKey(2)]: 2000 } },
    'hl.exe': { total: 5400, sessions: 3, longest: 3000, first: now - 5 * 86400, last: now - 3600,
      days: { [dayKey(0)]: 1800, [dayKey(1)]: 1800, [dayKey(3)]: 1800 }, got: { first: now - 5 * 86400 } },
    'sugarspace.exe': { total: 120, sessions: 1, longest: 120, first: now - 86400, last: now - 86400, days: { [dayKey(1)]: 120 } },
  }));
  // Two clips: 150,000,000 bytes (sparse) and 5,242,880 bytes with a hostile name.
  const bigClip = path.join(pc.captures, 'Counter-Strike 2026-12-01 20-15-03.mp4');
  fs.closeSync(fs.openSync(bigClip, 'w'));
  fs.truncateSync(bigClip, 150000000);
  fs.writeFileSync(path.join(pc.captures, HOSTILE + '.mp4'), Buffer.alloc(5242880));

  const prog = spawn(HOST_EXE, ['--tray'], {
    env: Object.assign({}, process.env, pc.env, { APPDATA: appdata, ASAN_OPTIONS: 'detect_leaks=0' }),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  prog.stderr.on('data', (d) => process.stderr.write('[games server] ' + d));
  const stop = () => new Promise((r) => {
    if (prog.exitCode !== null) return r();
    prog.once('exit', r);
    prog.kill('SIGKILL');
  });

  const errors0 = errors.length;
  const posts = [];
  const onReq = (r) => { if (r.method() === 'POST') { const u = new URL(r.url()); posts.push(u.pathname + u.search); } };
  page.on('request', onReq);
  const api = (u) => page.evaluate((x) => fetch(x, { headers: { 'X-Key': document.body.dataset.pk } }).then((r) => r.json()), u);
  const hideToast = () => page.evaluate(() => { document.querySelector('#toast').hidden = true; });
  const cards = () => page.$$eval('#gm-grid .gcard', (cs) => cs.map((c) => ({ id: c.dataset.id, name: c.querySelector('b').textContent,
    play: !!c.querySelector('.play'), img: c.querySelector('img').getAttribute('src'), line: c.querySelector('small').textContent,
    tags: Array.from(c.querySelectorAll('.gtags .badge')).map((b) => b.textContent).join(',') })));
  const pwned = () => page.evaluate((h) => !!window.pwned || !!document.querySelector('img[src="x"]') ||
    Array.from(document.querySelectorAll('*')).some((e) => e.outerHTML === h), HOSTILE);
  const closeDlg = () => page.evaluate(() => { const d = document.querySelector('#dlg'); if (d.open) d.close(); });
  const openCard = async (id) => {
    await closeDlg();
    await page.click('#gm-grid .gcard[data-id="' + id + '"] .ginfo b');
    await page.waitForSelector('#dlg.gdlg[open]');
  };

  try {
    let url = '';
    await until(async () => {
      try {
        url = fs.readFileSync(path.join(data, 'panel.url'), 'utf8').trim();
        return url && (await fetch(url)).ok;
      } catch (e) {
        return false;
      }
    }, 10000, 'the games server');
    await page.goto(url);
    await page.waitForFunction(() => window.Ombrel && window.Ombrel.C && document.querySelector('#set-keys .kbtn'));
    await page.evaluate(() => window.Ombrel.goTab('games'));

    let lib = [];
    await check('games: every fixture game and a "Set up" card without Play; hostile names stay text', async () => {
      lib = await until(async () => { const r = await api('/api/library'); return !r.scanning && r.games.length ? r.games : null; }, 10000, 'the scan');
      const all = G.allGames(lib, { 'hl.exe': {}, 'witcher3.exe': {}, 'mystery.exe': { name: 'Mystery Game' } });
      await until(async () => (await cards()).length === all.length, 6000, all.length + ' cards');
      const cs = await cards();
      for (const g of lib) assert(cs.some((c) => c.id === g.id && c.name === g.name && c.play), 'card of ' + g.name);
      const my = cs.find((c) => c.id === 'exe:mystery.exe');
      assert(my && !my.play && my.name === 'Mystery Game' && my.img.startsWith('/api/art?id=exe%3Amystery.exe&t=cover') &&
        my.line === 'Set up' && my.tags === 'Set up', JSON.stringify(my));
      const cs2 = cs.find((c) => c.id === 'steam:10');
      assert(cs2.tags === 'Set up,No crosshair,Own zoom,Keeps running' && cs2.line === 'Steam · 1.5 h · 🏆 1', JSON.stringify(cs2));
      assert(cs.find((c) => c.id === 'gog:1207664643').tags === 'Paused', 'paused tag');
      assert(cs.some((c) => c.name === HOSTILE) && !(await pwned()), 'the hostile game name');
      assert((await page.textContent('#gm-count')) === all.length + ' games · 3 set up', await page.textContent('#gm-count'));
      await page.setViewportSize({ width: 1280, height: 1400 });
      await page.waitForTimeout(800);
      await page.screenshot({ path: path.join(SHOTS, 'games.png') });
      await page.setViewportSize({ width: 1280, height: 860 });
    });

    await check('games: two words in any order and case, the source buttons, "Most played" follows the summary', async () => {
      await page.fill('#gm-q', 'WITCHER the');
      await until(async () => (await cards()).map((c) => c.name).join() === 'The Witcher 3', 2000, 'the search');
      await page.fill('#gm-q', 'zzz');
      await until(async () => (await page.textContent('#gm-grid')) === 'No games match that.', 2000, 'no match');
      await page.fill('#gm-q', '');
      await page.click('#gm-src [data-src="setup"]');
      await until(async () => (await cards()).map((c) => c.id).sort().join() === 'exe:mystery.exe,gog:1207664643,steam:10', 2000, 'Set up');
      await page.click('#gm-src [data-src="epic"]');
      await until(async () => (await cards()).every((c) => c.id.startsWith('epic:')), 2000, 'Epic');
      await page.click('#gm-src [data-src="all"]');
      await page.selectOption('#gm-sort', 'most');
      const sum = (await api('/api/play')).games;
      const want = Object.keys(sum).sort((a, b) => sum[b].total - sum[a].total).slice(0, 3);
      const firsts = (await cards()).slice(0, 3).map((c) => lib.find((g) => g.id === c.id).exe);
      assert(JSON.stringify(firsts) === JSON.stringify(want) && want[0] === 'witcher3.exe', JSON.stringify([firsts, want]));
      await page.selectOption('#gm-sort', 'name');
    });

    await check('games: "↻ Look again" rescans and toasts "Found N games."', async () => {
      await hideToast();
      posts.length = 0;
      const seen = [];
      const onGet = (r) => { if (r.url().includes('/api/library')) seen.push(new URL(r.url()).search); };
      page.on('request', onGet);
      await page.click('#gm-again');
      await until(async () => (await toastText()) === 'Found ' + lib.length + ' games.', 8000, 'the found toast');
      page.off('request', onGet);
      assert(seen[0] === '?rescan=1', JSON.stringify(seen));
    });

    await check('games: the kept list shows each kept game with Stop, which lets it go', async () => {
      const keeps = [{ exe: 'hl.exe' }, { exe: HOSTILE + '.exe' }];
      await page.route('**/api/state**', async (r) => {
        try {
          const resp = await r.fetch();
          await r.fulfill({ response: resp, json: Object.assign(await resp.json(), { keeps }) });
        } catch (e) { /* the page moved on */ }
      });
      try {
        await page.evaluate(() => window.Ombrel.refresh());
        const rows = () => page.$$eval('#gm-kept .srow > span', (x) => x.map((e) => e.textContent));
        await until(async () => (await rows()).length === 2, 4000, 'two kept rows');
        assert((await rows())[0] === '▶ hl.exe kept running now' && !(await pwned()), JSON.stringify(await rows()));
        posts.length = 0;
        await page.click('#gm-kept .srow:nth-child(2) button:has-text("Stop")');
        await until(async () => posts.some((p) => p.startsWith('/api/keep/remove')), 2000, 'the remove post');
        const want = '/api/keep/remove?exe=' + encodeURIComponent(HOSTILE + '.exe');
        assert(posts.find((p) => p.startsWith('/api/keep/remove')) === want, JSON.stringify(posts));
      } finally {
        await page.unroute('**/api/state**');
      }
      await page.evaluate(() => window.Ombrel.refresh());
      await until(async () => (await page.textContent('#gm-kept')) === 'Nothing kept running right now.', 4000, 'the empty kept list');
    });

    await check('dialog: a Steam game shows Steam minutes and the earned achievements first', async () => {
      await openCard('steam:10');
      await page.waitForSelector('#dlg .gtiles');
      const v = await page.evaluate(() => ({
        tiles: Array.from(document.querySelectorAll('#dlg .gtile')).map((x) => x.textContent),
        sum: document.querySelector('#dlg .gach summary') && document.querySelector('#dlg .gach summary').textContent,
        ach: Array.from(document.querySelectorAll('#dlg .gai')).map((x) => x.classList.contains('got')),
        days: document.querySelectorAll('#dlg .gday').length,
      }));
      const steamMin = (await api('/api/play?exe=hl.exe&lib=steam%3A10')).steamMin;
      assert(steamMin > 0 && v.tiles.includes(G.timeText(steamMin * 60, true) + 'on Steam (all time)') && v.tiles.includes('1.5 hwith Ombrel') && v.tiles.includes('3sessions'), JSON.stringify(v.tiles));
      const firstLocked = v.ach.indexOf(false);
      assert(v.days === 14 && v.ach.length > 1 && v.ach[0] && v.ach.slice(Math.max(0, firstLocked)).every((x) => !x), JSON.stringify(v.ach));
      assert(/^Achievements \d+ of \d+ earned · \d+%$/.test(v.sum), v.sum);
      await page.waitForTimeout(400);
      await page.screenshot({ path: path.join(SHOTS, 'game-dialog.png') });
      // Its own display colours: a "g-" copy of "comp" named after the game, edited by six sliders.
      await page.click('#dlg .seg button[data-v="__own"]');
      await page.waitForSelector('#dlg .gsl');
      const made = await page.evaluate(() => {
        const ps = window.Ombrel.C.display.profiles;
        return { own: ps.find((p) => p.id === 'g-hlexe'), comp: ps.find((p) => p.id === 'comp'), entry: window.Ombrel.C.games['hl.exe'].display,
          sliders: Array.from(document.querySelectorAll('#dlg .gsl input[type=range]')).map((i) => i.dataset.k).join() };
      });
      assert(made.own && made.own.name === 'Counter-Strike (game)' && made.entry === 'g-hlexe' &&
        made.sliders === 'shadows,gamma,bright,contrast,temp,vibrance', JSON.stringify(made));
      if (made.comp) for (const k of ['gamma', 'shadows', 'contrast', 'bright', 'temp', 'vibrance']) assert(made.own[k] === made.comp[k], k);
      for (const [v, stored, shown] of [[50, 0, 'Normal'], [80, 80, '80%']]) {
        const got = await page.$eval('#dlg .gsl input[data-k="vibrance"]', (i, v) => {
          i.value = v;
          i.dispatchEvent(new Event('input'));
          return [window.Ombrel.C.display.profiles.find((p) => p.id === 'g-hlexe').vibrance, i.parentElement.querySelector('output').textContent];
        }, v);
        assert(got[0] === stored && got[1] === shown, JSON.stringify([v, got]));
      }
      await closeDlg();
    });

    await check('dialog: an Epic game\'s list, a game without a list, and the paused game resumed by a change', async () => {
      await openCard('epic:Fortnite');
      await page.waitForSelector('#dlg .gach summary');
      const s = await page.textContent('#dlg .gach summary');
      assert(s === 'Achievements 0 of 2 earned · your progress shows for Steam games', s);
      const shares = await page.$$eval('#dlg .gai .gmeta', (x) => x.map((e) => e.textContent));
      assert(JSON.stringify(shares) === JSON.stringify(['12% of players have it', '0.5% of players have it']), JSON.stringify(shares));
      assert((await page.textContent('#dlg .galist')).includes(HOSTILE) && !(await pwned()), 'the hostile achievement');
      await closeDlg();
      await svc.post('/_test/set', JSON.stringify({ ach_status: 404, ach_body: { error: 'none' } }));
      await openCard('gog:1207664643');
      await page.waitForSelector('#dlg .gach p');
      const no = await page.textContent('#dlg .gach p');
      assert(no === G.noListText('gog'), no);
      posts.length = 0;
      await page.click('#dlg .gset .seg button:has-text("None in this game")');
      const e = await page.evaluate(() => window.Ombrel.C.games['witcher3.exe']);
      assert(e.off === false && e.xhair === 'off', JSON.stringify(e));
      await until(async () => posts.includes('/api/config'), 2000, 'the save');
      assert(await page.isChecked('#g-use-set'), 'the switch shows on');
      await closeDlg();
    });

    await check('dialog: an unknown exe refuses "game", takes "halo.exe"; a 6,100,000-byte picture is refused before sending', async () => {
      await openCard('xbox:Microsoft.Halo');
      await page.waitForSelector('#g-exe');
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(SHOTS, 'game-dialog-noexe.png') });
      assert(await page.evaluate(() => Array.from(document.querySelectorAll('#dlg .gsets button, #dlg .gsets input')).every((x) => x.disabled)), 'settings disabled');
      await page.fill('#g-exe', 'game');
      await page.click('#g-use');
      assert((await toastText()) === 'Type the .exe name, like game.exe', 'the refusal');
      posts.length = 0;
      await page.setInputFiles('#g-pic', { name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(6100000) });
      await until(async () => (await toastText()) === 'That picture is too big (6 MB at most).', 2000, 'the picture refusal');
      assert(!posts.some((p) => p.startsWith('/api/art/set')), JSON.stringify(posts));
      await page.fill('#g-exe', ' Halo.EXE ');
      await page.click('#g-use');
      const e = await page.evaluate(() => window.Ombrel.C.games['halo.exe']);
      assert(e && e.lib === 'xbox:Microsoft.Halo' && e.off === false && e.name === 'Halo', JSON.stringify(e));
      await page.waitForSelector('#dlg .gprog');
      await closeDlg();
      const c = (await cards()).filter((x) => x.id === 'xbox:Microsoft.Halo');
      assert(c.length === 1 && c[0].tags === 'Set up', 'one Halo card, set up: ' + JSON.stringify(c));
    });

    await check('games: while the first scan runs "Looking for your games…", asked again without a rescan; the empty library', async () => {
      const asked = [];
      await page.route('**/api/library**', (r) => {
        asked.push(new URL(r.request().url()).search);
        r.fulfill({ contentType: 'application/json', body: JSON.stringify({ games: [], scanning: asked.length < 2 }) });
      });
      // The emptied games list is saved as far as the page knows, so that a
      // status poll does not bring back the program's copy meanwhile.
      await page.route('**/api/config', (r) => (r.request().method() === 'POST' ? r.fulfill({ contentType: 'application/json', body: '{}' }) : r.continue()));
      await page.evaluate(async () => {
        const O = window.Ombrel;
        await O.refresh();
        window.__kept = O.C.games;
        O.C.games = {};
        O.save(true);
        O.libDrop();
        O.goTab('games');
      });
      await until(async () => (await page.textContent('#gm-grid')) === 'Looking for your games…' &&
        (await page.textContent('#gm-count')) === 'Looking for your games…', 2000, 'the looking line');
      await page.waitForSelector('#gm-grid .gm-empty', { timeout: 9000 });
      assert(asked.length === 2 && asked.every((q) => q === ''), JSON.stringify(asked));
      await hideToast();
      assert((await page.$$('#gm-grid .gm-empty .gcard.ex')).length === 5, 'five examples');
      await page.waitForTimeout(600);
      await page.screenshot({ path: path.join(SHOTS, 'games-empty.png'), fullPage: true });
      await page.unroute('**/api/library**');
      await page.unroute('**/api/config');
      await page.evaluate(async () => {
        const O = window.Ombrel;
        O.C.games = window.__kept;
        O.save(true);
        O.libDrop();
        await O.library('fresh');
        O.goTab('games');
      });
    });

    await check('games: drawing and filtering 1,500 games (a report)', async () => {
      const big = Array.from({ length: 1500 }, (_, i) => ({ id: 'steam:' + (100000 + i), name: 'Game ' + i + ' of the big list', src: i % 3 ? 'steam' : 'gog',
        exe: 'game' + i + '.exe', cover: false, hero: false, played: i }));
      await page.route('**/api/library**', (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ games: big, scanning: false }) }));
      await page.evaluate(async () => { window.Ombrel.libDrop(); await window.Ombrel.library('fresh'); });
      await page.evaluate(() => window.Ombrel.goTab('games'));
      await page.waitForTimeout(300);
      // Timed from the call that draws the grid (every card made anew) to the
      // first screen laid out, and on to the last card in.
      const ms = await page.evaluate(async () => {
        const full = () => new Promise((r) => {
          const t = () => (document.querySelector('#gm-grid').hasAttribute('aria-busy') ? setTimeout(t, 1) : r(performance.now()));
          t();
        });
        const t0 = performance.now();
        window.Ombrel.HOOK.games();
        void document.body.offsetHeight;
        const t1 = performance.now();
        const t2 = await full();
        const all = document.querySelectorAll('#gm-grid .gcard').length;
        const q = document.querySelector('#gm-q');
        q.value = 'game 14';
        q.dispatchEvent(new Event('input'));
        await new Promise((r) => setTimeout(r, 200));
        // The same filtered draw again, timed on its own.
        const t3 = performance.now();
        window.Ombrel.HOOK.games();
        void document.body.offsetHeight;
        const t4 = performance.now();
        const t5 = await full();
        const n = document.querySelectorAll('#gm-grid .gcard').length;
        q.value = '';
        q.dispatchEvent(new Event('input'));
        return [t1 - t0, t2 - t0, all, t4 - t3, t5 - t3, n];
      });
      assert(ms[2] >= 1500 && ms[5] === 134, 'every card drawn: ' + ms[2] + ', ' + ms[5]);
      console.log('     (1,500 games: first screen drawn in ' + ms[0].toFixed(0) + ' ms, every card in ' + ms[1].toFixed(0) +
        ' ms; filtered to ' + ms[5] + ' in ' + ms[3].toFixed(0) + ' ms, every card in ' + ms[4].toFixed(0) + ' ms)');
      await page.unroute('**/api/library**');
      await page.evaluate(async () => { window.Ombrel.libDrop(); await window.Ombrel.library('fresh'); window.Ombrel.goTab('games'); });
    });

    await check('replay: a clip with Replay off only toasts; switching on enables recording; clips, sizes, upload', async () => {
      await page.evaluate(() => window.Ombrel.goTab('replay'));
      await page.waitForSelector('#rp-clips .rp-clip');
      posts.length = 0;
      await page.click('#rp-clip');
      assert((await toastText()) === 'Turn Replay on first (top right).', 'the off toast');
      await page.waitForTimeout(200);
      assert(!posts.some((p) => p.startsWith('/api/replay')), JSON.stringify(posts));
      assert(!(await page.evaluate(() => document.querySelector('#rp-steps li').classList.contains('done'))), 'step 1 not done yet');
      await page.click('.rp-sw .sw');
      await until(async () => posts.includes('/api/replay?do=enable&v=1'), 2000, 'the enable post');
      await until(() => page.evaluate(() => document.querySelector('#rp-steps li').classList.contains('done')), 3000, 'step 1 done');
      assert(await page.evaluate(() => window.Ombrel.C.replay.on === true), 'replay.on');
      const tiles = await page.$$eval('#rp-clips .rp-clip', (x) => x.map((e) => ({ name: e.querySelector('b').textContent,
        meta: e.querySelector('small').textContent, pre: e.querySelector('video').preload, muted: e.querySelector('video').muted })));
      assert(tiles.length === 2 && tiles.every((x) => x.pre === 'metadata' && x.muted), JSON.stringify(tiles));
      assert(tiles.some((x) => x.name === 'Counter-Strike 2026-12-01 20-15-03' && x.meta.endsWith(' · 143 MB')), JSON.stringify(tiles));
      assert(tiles.some((x) => x.name === HOSTILE && x.meta.endsWith(' · 5.0 MB')) && !(await pwned()), 'the hostile clip');
      // A tile plays while the pointer is over it and pauses when it leaves.
      await page.evaluate(() => {
        const P = HTMLMediaElement.prototype, play = P.play, pause = P.pause, calls = [];
        P.play = function () { calls.push('play'); return Promise.resolve(); };
        P.pause = function () { calls.push('pause'); };
        window.__media = { calls, restore: () => { P.play = play; P.pause = pause; } };
      });
      await page.hover('#rp-clips .rp-clip >> nth=0');
      await page.mouse.move(1, 1);
      const calls = await page.evaluate(() => { window.__media.restore(); return window.__media.calls; });
      assert(calls[0] === 'play' && calls[calls.length - 1] === 'pause', JSON.stringify(calls));
      await browser.grantPermissions(['clipboard-read', 'clipboard-write']);
      await hideToast();
      const up = '#rp-clips .rp-clip:has(b:text-is("' + HOSTILE.replace(/"/g, '\\"') + '")) button';
      await page.click(up);
      await until(async () => (await page.textContent(up)) === 'Uploading…' && (await page.isDisabled(up)), 1000, 'Uploading…');
      await until(async () => (await toastText()) === 'Uploaded. Link copied.', 6000, 'the upload toast');
      const link = await page.evaluate(() => navigator.clipboard.readText());
      const ups = await (await fetch(svc.site + '/_test/uploads')).json();
      assert(ups.length === 1 && ups[0].size === 5242880 && ups[0].folder === 'Ombrel clips' && /^https?:\/\//.test(link), JSON.stringify([ups, link]));
      await until(async () => (await page.textContent(up)) === '📋 Copy link', 3000, 'Copy link');
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(SHOTS, 'replay.png'), fullPage: true });
      await page.route('**/api/replay', (r) => r.fulfill({ contentType: 'application/json', body: '{"enabled":true,"clips":[],"busy":"","folder":""}' }));
      await page.evaluate(() => window.Ombrel.HOOK['replay:open']());
      await page.waitForSelector('#pane-replay .empty:has-text("No clips yet. Play a game and press your clip key.")');
      await page.screenshot({ path: path.join(SHOTS, 'replay-empty.png'), fullPage: true });
      await page.unroute('**/api/replay');
    });

    await check('performance: the plan read back, "Ultimate" while playing sends nothing, clean-up toasts its numbers', async () => {
      await page.evaluate(() => window.Ombrel.goTab('perf'));
      await until(async () => (await page.textContent('#pf-now')) === 'Now: balanced', 4000, 'the plan line');
      assert(await page.evaluate(() => document.querySelector('#pf-plans [data-plan="balanced"]').classList.contains('on')), 'Balanced marked');
      await page.check('#pf-play');
      assert(await page.evaluate(() => window.Ombrel.C.perf.plan === 'high' && window.Ombrel.C.perf.planPlay), 'high by default');
      posts.length = 0;
      await hideToast();
      await page.click('#pf-plans [data-plan="ultimate"]');
      assert((await toastText()) === 'Switches when you play a game you set up.', 'the toast');
      await page.waitForTimeout(400);
      assert(!posts.some((p) => p.startsWith('/api/perf')) && (await page.evaluate(() => window.Ombrel.C.perf.plan)) === 'ultimate', JSON.stringify(posts));
      await page.uncheck('#pf-play');
      // Game Mode and mouse acceleration post their switch and show the answered state.
      for (const [id, act] of [['#pf-gm', 'gamemode'], ['#pf-accel', 'accel']]) {
        const was = await page.isChecked(id);
        posts.length = 0;
        await page.evaluate((x) => document.querySelector(x).click(), id);
        await until(async () => posts.includes('/api/perf?do=' + act + '&v=' + (was ? 0 : 1)), 2000, act + ' posted');
        await until(async () => (await page.isChecked(id)) === !was, 3000, act + ' answered');
      }
      const resp = page.waitForResponse((r) => r.url().includes('/api/perf?do=temp'));
      await page.click('#pf-clean');
      const r = await (await resp).json();
      assert(r.files === 3 && r.cleaned === 3, JSON.stringify(r));
      await until(async () => (await toastText()) === PP.cleanedText(r), 3000, 'the clean-up toast');
      assert((await toastText()) === 'Cleared 3 MB (3 old files).', await toastText());
      assert(!(await page.isChecked('#pf-play')) && (await page.evaluate(() => window.Ombrel.C.perf.planPlay)) === false, 'the play box stays off');
      const live = await page.evaluate(() => Array.from(document.querySelectorAll('#pf-meters .pf-m b')).map((b) => b.textContent).join());
      assert(/^(…|\d+%),(…|\d+%),\d+%$/.test(live), live);
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(SHOTS, 'perf.png'), fullPage: true });
      const mine = errors.slice(errors0).filter((e) => !/api\/(clip|art)\?id=/.test(e));
      assert(mine.length === 0, mine.join('\n'));
    });
  } finally {
    page.off('request', onReq);
    await stop();
    svc.stop();
    await page.evaluate(() => localStorage.setItem('qtab', 'home')).catch(() => {});
    await page.goto(t.panelURL).catch(() => {});
    await t.loaded().catch(() => {});
    await sleep(100);
  }
};
