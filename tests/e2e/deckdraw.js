// Browser checks of the deck key drawing, the button studio, the restyle and
// the deck style dialog. Called by run.js with what it has in scope.
'use strict';
const zlib = require('zlib');

// A PNG of w x h filled with one colour (for the upload checks).
function solidPNG(w, h, rgb) {
  const row = Buffer.alloc(1 + w * 3);
  for (let x = 0; x < w; x++) row.set(rgb, 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: h }, () => row));
  const crcT = [];
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcT[n] = c >>> 0;
  }
  const crc = (b) => {
    let c = 0xffffffff;
    for (const x of b) c = crcT[(c ^ x) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4);
    c.writeUInt32BE(crc(td));
    return Buffer.concat([len, td, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// A PNG's pixels as RGBA rows (8-bit RGB or RGBA, not interlaced).
function readPNG(buf) {
  let w = 0, h = 0, type = 0;
  const idat = [];
  for (let i = 8; i < buf.length;) {
    const len = buf.readUInt32BE(i), kind = buf.toString('latin1', i + 4, i + 8), data = buf.subarray(i + 8, i + 8 + len);
    if (kind === 'IHDR') [w, h, type] = [data.readUInt32BE(0), data.readUInt32BE(4), data[9]];
    if (kind === 'IDAT') idat.push(data);
    i += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3, stride = w * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const px = Buffer.alloc(w * h * bpp);
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= bpp ? px[y * stride + x - bpp] : 0, b = y ? px[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y ? px[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + x] = (v + pred) & 255;
    }
  }
  const out = Buffer.alloc(w * h * 4);
  for (let i = 0; i < w * h; i++) {
    for (let c = 0; c < 3; c++) out[i * 4 + c] = px[i * bpp + c];
    out[i * 4 + 3] = bpp === 4 ? px[i * bpp + 3] : 255;
  }
  return { w, h, px: out };
}

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, posts, toastText, path, fs } = t;
  await page.evaluate(() => window.Ombrel.goTab('deck'));
  await page.waitForTimeout(300);

  // The drawn key of a look as RGBA rows (288 x 288).
  const pixels = async (look) => Array.from(Buffer.from(await page.evaluate(async (l) => {
    const cv = document.createElement('canvas');
    await window.DeckKeys.drawKey(cv, l);
    const d = cv.getContext('2d').getImageData(0, 0, 288, 288).data;
    let s = '';
    for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    return btoa(s);
  }, look), 'base64'));
  const at = (px, x, y) => px.slice((y * 288 + x) * 4, (y * 288 + x) * 4 + 4);
  const near = (a, b, d) => a.every((v, i) => Math.abs(v - b[i]) <= d);
  const hex = (h) => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16), 255];
  const count = (px, rgb, d) => {
    let n = 0;
    for (let i = 0; i < px.length; i += 4) if (near(px.slice(i, i + 4), rgb, d)) n++;
    return n;
  };

  // A test deck of one 5 x 3 page in the page copy, and a box the studio opens in.
  const setDeck = (buttons) => page.evaluate((bs) => {
    const C = window.Ombrel.C;
    const empty = () => ({ look: null, img: '', act: { type: '', value: '' } });
    const list = Array.from({ length: 15 }, (_, i) => Object.assign(empty(), bs[i] || {}));
    C.deck.pages = [{ name: 'Test <b>page</b>', cols: 5, rows: 3, buttons: list }];
    let box = document.getElementById('dd-box');
    if (!box) {
      box = document.createElement('div');
      box.id = 'dd-box';
      box.style.cssText = 'position:fixed;inset:30px 30px auto 240px;max-height:calc(100vh - 60px);overflow:auto;' +
        'background:#0a111b;border:1px solid #223;border-radius:16px;padding:18px;z-index:20';
      document.body.appendChild(box);
    }
    box.hidden = false;
    window.ddHits = [];
    window.DeckStudio.close();
    window.Ombrel.save(true);
  }, buttons);
  const openStudio = (i) => page.evaluate((k) => window.DeckStudio.open(document.getElementById('dd-box'), 0, k, {
    redraw: (n) => window.ddHits.push('redraw ' + n), close: () => window.ddHits.push('close'),
    press: (p, n) => { window.ddPressAt = performance.now(); window.ddHits.push('press ' + p + ' ' + n); } }), i);
  const btn = (i) => page.evaluate((k) => JSON.parse(JSON.stringify(window.Ombrel.C.deck.pages[0].buttons[k])), i);
  // A file of n bytes chosen in a file input (made in the page: quicker than sending it).
  const bigFile = (sel, n) => page.evaluate(([s, size]) => {
    const input = document.querySelector(s);
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(size)], 'big.png', { type: 'image/png' }));
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
  }, [sel, n]);
  const hideBox = () => page.evaluate(() => {
    window.DeckStudio.close();
    const b = document.getElementById('dd-box');
    if (b) b.hidden = true;
  });

  await check('deck keys: {} draws the default key; "brand" colours; a missing icon; rad 0; "…"', async () => {
    const t0 = Date.now();
    await page.evaluate(() => window.DeckKeys.loadSet('brands'));
    console.log('     (brands loaded in ' + (Date.now() - t0) + ' ms)');
    const def = await pixels({});
    // Transparent outside the 18 px corners; the gradient ends; the light border.
    assert(at(def, 1, 1)[3] === 0, 'corner not clipped ' + at(def, 1, 1));
    const g = (x, y) => { const t = (x + y) / 576; return [0x0b, 0x12, 0x20].map((c, i) => c + t * ([0x1f, 0x29, 0x37][i] - c)).concat(255); };
    for (const [x, y] of [[40, 40], [144, 144], [250, 250]]) assert(near(at(def, x, y), g(x, y), 3), x + ',' + y + ' ' + at(def, x, y));
    const edge = at(def, 3, 144), inside = at(def, 12, 144);
    assert(edge[0] > inside[0] + 15, 'no border ' + edge + ' vs ' + inside);
    const noBorder = await pixels({ border: false });
    assert(near(at(noBorder, 3, 144), at(noBorder, 12, 144), 4), 'border drawn while off');

    const discord = await pixels({ im: 'brand', glow: false, icon: { set: 'brands', name: 'discord' } });
    assert(count(discord, hex('#5865f2'), 1) > 3000, 'discord not #5865f2: ' + count(discord, hex('#5865f2'), 1));
    const mat = await pixels({ im: 'brand', glow: false, icon: { set: 'material', name: 'gamepad' } });
    assert(count(mat, hex('#00e5ff'), 1) > 1000 && count(mat, hex('#5865f2'), 1) === 0, 'material icon not in ic');

    const missing = await pixels({ icon: { set: 'brands', name: 'no-such-icon' } });
    assert(missing.every((v, i) => v === def[i]), 'a missing icon changed the key');

    const sq = await pixels({ rad: 0 });
    assert(at(sq, 0, 0)[3] === 255 && at(sq, 1, 1)[0] > at(sq, 12, 12)[0] + 15, 'square corner or its border missing');

    const cut = await page.evaluate(() => {
      const g = document.createElement('canvas').getContext('2d');
      g.font = '700 18px "Segoe UI", system-ui, sans-serif';
      const K = window.DeckKeys;
      return [K.fitLabel('A label that is far too long for a key', 130, (s) => g.measureText(s).width),
        K.fitLabel('Short', 130, (s) => g.measureText(s).width)];
    });
    assert(cut[0].endsWith('…') && cut[0].length < 30 && cut[1] === 'Short', JSON.stringify(cut));
    const long = await pixels({ label: 'A label that is far too long for a key' });
    const row = 288 - Math.round(2 * 0.95 * 18);
    assert(at(long, 4, row)[0] < 60 && at(long, 283, row)[0] < 60, 'the label runs to the edge');
  });

  await check('deck keys: a sheet of drawn keys (each background, icon style, picture, label)', async () => {
    const url = await page.evaluate(async () => {
      const K = window.DeckKeys;
      await Promise.all(['brands', 'fabrands', 'material'].map((k) => K.loadSet(k)));
      const pic = document.createElement('canvas');
      pic.width = 200;
      pic.height = 120;
      const pg = pic.getContext('2d');
      const gr = pg.createLinearGradient(0, 0, 200, 120);
      gr.addColorStop(0, '#ff8a00');
      gr.addColorStop(1, '#3d7bff');
      pg.fillStyle = gr;
      pg.fillRect(0, 0, 200, 120);
      const img = pic.toDataURL();
      const looks = K.BGS.map(([bg, n]) => ({ bg, label: n, icon: { set: 'material', name: 'crosshairs-gps' } }))
        .concat(K.ICON_STYLES.map(([im, n]) => ({ im, label: n, icon: { set: 'brands', name: 'discord' } })))
        .concat([{ icon: { img, full: true }, label: 'Photo' }, { icon: { img }, label: 'Top', lp: 'top' },
          { icon: { set: 'fabrands', name: 'steam' }, im: 'brand', lp: 'center', label: 'Middle' }, { rad: 0, bg: 'solid' }]);
      const cols = 8, k = 144, gap = 10;
      const sheet = document.createElement('canvas');
      sheet.width = cols * (k + gap) + gap;
      sheet.height = Math.ceil(looks.length / cols) * (k + gap) + gap;
      const g = sheet.getContext('2d');
      g.fillStyle = '#03060c';
      g.fillRect(0, 0, sheet.width, sheet.height);
      for (let i = 0; i < looks.length; i++) {
        const cv = document.createElement('canvas');
        await K.drawKey(cv, looks[i]);
        g.drawImage(cv, gap + (i % cols) * (k + gap), gap + Math.floor(i / cols) * (k + gap), k, k);
      }
      return sheet.toDataURL();
    });
    fs.writeFileSync(path.join(SHOTS, 'deck-keys.png'), Buffer.from(url.split(',')[1], 'base64'));
  });

  await check('parity: the pop-out picture tool shows each drawn key as the page drew it, area-averaged', async () => {
    const { spawnSync } = require('child_process');
    const os = require('os');
    const tool = path.join(t.BUILD || path.dirname(SHOTS), 'host', 'popshot');
    assert(fs.existsSync(tool), 'no ' + tool);
    const k = 96, cols = 5;
    const made = await page.evaluate(async () => {
      const K = window.DeckKeys;
      await Promise.all(['brands', 'material'].map((x) => K.loadSet(x)));
      const pic = document.createElement('canvas');
      pic.width = 300;
      pic.height = 200;
      const g = pic.getContext('2d');
      g.fillStyle = '#3d7bff';
      g.fillRect(0, 0, 300, 200);
      g.fillStyle = '#ffe600';
      g.fillRect(0, 0, 150, 200);
      const looks = [{}].concat(K.BGS.map(([bg]) => ({ bg, icon: { set: 'material', name: 'earth' } })),
        [{ im: 'brand', icon: { set: 'brands', name: 'discord' } }, { icon: { img: pic.toDataURL(), full: true } },
          { label: 'Label', lp: 'top', rad: 0 }]);
      const out = [];
      for (const l of looks) out.push(await K.keyPNG(l));
      return { imgs: out, cfg: JSON.parse(JSON.stringify(window.Ombrel.C)) };
    });
    const n = made.imgs.length, rows = Math.ceil(n / cols);
    const cfg = made.cfg;
    cfg.deck = Object.assign({}, cfg.deck, { skin: '', skinLook: null, frame: '', frameW: 0, round: 0, empty: '', popPage: 0, popKey: k,
      pages: [{ name: 'Parity', cols, rows, buttons: Array.from({ length: cols * rows }, (_, i) => ({ look: null, img: made.imgs[i] || '', act: { type: '', value: '' } })) }] });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'parity-'));
    fs.writeFileSync(path.join(dir, 's.json'), JSON.stringify(cfg));
    const r = spawnSync(tool, [path.join(dir, 's.json'), path.join(dir, 'pop.png')], { env: Object.assign({}, process.env, { ASAN_OPTIONS: 'detect_leaks=0' }) });
    assert(r.status === 0, 'popshot: ' + r.stderr);
    const pop = readPNG(fs.readFileSync(path.join(dir, 'pop.png')));
    fs.copyFileSync(path.join(dir, 'pop.png'), path.join(SHOTS, 'deck-parity-popout.png'));
    fs.rmSync(dir, { recursive: true, force: true });
    const m = Math.max(12, Math.floor(k / 6)), f = 288 / k, bad = [];
    made.imgs.forEach((url, i) => {
      const key = readPNG(Buffer.from(url.split(',')[1], 'base64'));
      const x0 = m + (i % cols) * (k + 10), y0 = m + Math.floor(i / cols) * (k + 10);
      let worst = 0, where = '';
      for (let y = 0; y < k; y++) {
        for (let x = 0; x < k; x++) {
          const edgeX = x < 0.2 * k || x >= 0.8 * k, edgeY = y < 0.2 * k || y >= 0.8 * k;
          if (edgeX && edgeY) continue;
          const sum = [0, 0, 0];
          for (let sy = 0; sy < f; sy++) {
            for (let sx = 0; sx < f; sx++) {
              const o = ((y * f + sy) * 288 + x * f + sx) * 4, a = key.px[o + 3] / 255;
              for (let c = 0; c < 3; c++) sum[c] += key.px[o + c] * a;
            }
          }
          const o = ((y0 + y) * pop.w + x0 + x) * 4;
          for (let c = 0; c < 3; c++) {
            // The tool writes the window's picture with the window's alpha as straight colour
            // (clamped at 255): compare premultiplied.
            const want = sum[c] / (f * f), a = pop.px[o + 3], v = pop.px[o + c];
            const d = v === 255 ? Math.max(0, a - 0.5 - want) : Math.abs(want - (v * a) / 255);
            if (d > worst) [worst, where] = [d, x + ',' + y + ' c' + c + ' page ' + (sum.map((v) => (v / (f * f)).toFixed(1))) + ' pop ' + Array.from(pop.px.subarray(o, o + 4))];
          }
        }
      }
      if (worst > 2) bad.push('key ' + i + ': ' + worst.toFixed(1) + ' at ' + where);
    });
    assert(bad.length === 0, bad.join('; '));
  });

  await check('QMI fills [data-mi] elements once with the Material icon', async () => {
    const r = await page.evaluate(async () => {
      const d = document.createElement('div');
      d.innerHTML = '<i data-mi="earth"></i><i data-mi="no-such-icon"></i>';
      document.body.appendChild(d);
      await window.QMI(d);
      const out = [d.children[0].dataset.mid, !!d.children[0].querySelector('svg path[d]'), d.children[1].dataset.mid,
        d.children[1].innerHTML, d.children[0].querySelector('svg').getAttribute('aria-hidden')];
      d.remove();
      return out;
    });
    assert(JSON.stringify(r) === JSON.stringify(['1', true, '1', '', 'true']), JSON.stringify(r));
  });

  await check('the icon sets are served gzip-encoded and hold the names the page uses', async () => {
    const r = await page.evaluate(async () => {
      const out = {};
      for (const k of ['brands', 'fabrands', 'material']) {
        const res = await fetch('/web/icons/' + k + '.json.gz');
        const j = await res.json();
        out[k] = { n: j.n.length, d: j.d.length, vb: Array.isArray(j.vb) ? j.vb.length : j.vb };
      }
      const K = window.DeckKeys;
      out.has = ['gesture-tap', 'earth', 'crosshairs-gps'].every((n) => K.iconOf(K.setNow('material'), n)) &&
        !!K.iconOf(K.setNow('brands'), 'discord');
      return out;
    });
    assert(r.brands.n > 3000 && r.brands.n === r.brands.d && r.brands.vb === '0 0 24 24', JSON.stringify(r.brands));
    assert(r.fabrands.n > 500 && r.fabrands.vb === r.fabrands.n, JSON.stringify(r.fabrands));
    assert(r.material.n > 7000 && r.has, JSON.stringify(r.material) + ' ' + r.has);
    assert(r.brands.n + r.fabrands.n + r.material.n > 11000, 'fewer than 11,000 icons');
  });

  await check('studio: a website saves once after quick changes; "https://" is put in front; a word stays pending', async () => {
    await setDeck([{ act: { type: 'media', value: 'play' } }]);
    await openStudio(0);
    await page.waitForSelector('#dd-box .ks-type');
    await page.selectOption('#dd-box .ks-type', 'url');
    await page.fill('#dd-box .ks-val input', 'example');
    await until(async () => ((await btn(0)).look || {}).pending === 'url', 3000, 'the pending look');
    await page.waitForTimeout(400);  // that commit's own save (250 ms later) is counted before the next changes
    let b = await btn(0);
    assert(b.act.type === 'media' && b.look.pending === 'url', 'a word: ' + JSON.stringify(b.act) + ' ' + b.look.pending);
    assert(/Type the website \(like .+\) to finish\./.test(await page.textContent('#dd-box .ks-st')), 'status');
    const n0 = posts.filter((p) => p.url.startsWith('/api/config')).length;
    await page.evaluate(() => {  // two changes within a few milliseconds
      const set = (sel, v) => {
        const e = document.querySelector(sel);
        e.value = v;
        e.dispatchEvent(new Event('input'));
      };
      set('#dd-box .ks-val input', 'twitch.tv/some');
      set('#dd-box .ks-label', 'Stream');
    });
    await page.waitForTimeout(900);
    const n1 = posts.filter((p) => p.url.startsWith('/api/config')).length;
    b = await btn(0);
    assert(n1 - n0 === 1, (n1 - n0) + ' saves for two quick changes');
    assert(b.act.type === 'url' && b.act.value === 'https://twitch.tv/some' && !('pending' in b.look) && b.look.label === 'Stream',
      JSON.stringify(b.act) + ' ' + JSON.stringify(b.look));
    assert(await page.textContent('#dd-box .ks-st') === 'Saved: opens https://twitch.tv/some', 'status after save');
    assert(b.img.startsWith('data:image/png;base64,'), 'no picture');
  });

  await check('studio: keys record Ctrl+Shift+F5 (Ctrl alone records nothing); "▶ Try it" presses 350 ms later', async () => {
    await page.selectOption('#dd-box .ks-type', 'keys');
    await page.click('#dd-box .ks-rec');
    assert(await page.textContent('#dd-box .ks-rec') === 'Press keys…', 'not recording');
    await page.keyboard.down('Control');
    await page.waitForTimeout(50);
    assert(await page.textContent('#dd-box .ks-rec') === 'Press keys…', 'Ctrl alone ended the recording');
    await page.keyboard.down('Shift');
    await page.keyboard.press('F5');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await until(async () => (await btn(0)).act.type === 'keys', 3000, 'the keys action');
    const b = await btn(0);
    assert(b.act.type === 'keys' && b.act.key.vk === 116 && b.act.key.ctrl && b.act.key.shift && !b.act.key.alt, JSON.stringify(b.act));
    assert(await page.textContent('#dd-box .ks-rec') === 'Ctrl + Shift + F5', 'chord label');
    await page.evaluate(() => document.querySelector('#dd-box .ks-try').addEventListener('click', () => (window.ddClick = performance.now()), true));
    await page.click('#dd-box .ks-try');
    await until(() => page.evaluate(() => window.ddHits.some((h) => h.startsWith('press'))), 2000, 'the press');
    const hits = await page.evaluate(() => window.ddHits.filter((h) => h.startsWith('press')).concat(window.ddPressAt - window.ddClick));
    assert(hits[0] === 'press 0 0' && hits.length === 2 && hits[1] >= 340, JSON.stringify(hits));
    await page.selectOption('#dd-box .ks-type', 'text');
    await page.click('#dd-box .ks-try');
    assert(await toastText() === 'Finish the action first.', 'incomplete try');
  });

  await check('studio: a shortcut from the file picker keeps the old action; a program is taken', async () => {
    await setDeck([{ act: { type: 'media', value: 'next' } }]);
    await openStudio(0);
    await page.waitForSelector('#dd-box .ks-type');
    await page.route('**/api/deck/pickfile', (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":false,"path":"C:\\\\Users\\\\a\\\\Game.lnk"}' }));
    await page.selectOption('#dd-box .ks-type', 'app');
    await page.evaluate(() => { document.querySelector('#toast').hidden = true; });  // the last check's toast may still show
    await page.click('#dd-box .ks-val button');
    await until(async () => (await toastText()) !== '', 2000, 'a toast');
    const t1 = await toastText();
    await page.waitForTimeout(400);
    let b = await btn(0);
    assert(!/^Done/.test(t1) && /can’t be opened by a key/.test(t1), t1);
    assert(b.act.type === 'media' && b.act.value === 'next', JSON.stringify(b.act));
    await page.unroute('**/api/deck/pickfile');
    await page.route('**/api/deck/pickfile', (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true,"path":"C:\\\\Games\\\\x\\\\run.exe"}' }));
    await page.click('#dd-box .ks-val button');
    await until(async () => (await toastText()) === 'Done: this key opens run.exe', 2000, 'the done toast');
    await until(async () => (await btn(0)).act.type === 'app', 3000, 'the app action');
    b = await btn(0);
    assert(b.act.type === 'app' && b.act.value === 'C:\\Games\\x\\run.exe', JSON.stringify(b.act));
    assert((await page.textContent('#dd-box .ks-val button')) === '📂 run.exe', 'button text');
    await page.unroute('**/api/deck/pickfile');
  });

  await check('studio: icon grid ranking, 120 then 240 more, "No icons match."; screenshots per source', async () => {
    await setDeck([{ act: { type: 'ombrel', value: 'xhair' } }]);
    await openStudio(0);
    await page.waitForSelector('#dd-box .ks-ic');
    assert(await page.$$eval('#dd-box .ks-ic', (e) => e.length) === 120, 'not 120 first');
    await page.click('#dd-box .ks-more');
    assert(await page.$$eval('#dd-box .ks-ic', (e) => e.length) === 360, 'not 240 more');
    await page.fill('#dd-box .ks-q', 'discord');
    await until(() => page.$$eval('#dd-box .ks-ic', (e) => e.length < 100), 3000, 'the search');
    const first = await page.$$eval('#dd-box .ks-ic', (e) => e.slice(0, 2).map((x) => x.title));
    assert(first[0] === 'discord', JSON.stringify(first));
    const fill = await page.$eval('#dd-box .ks-ic path', (p) => p.getAttribute('fill'));
    assert(fill === '#5865f2', 'grid colour ' + fill);
    await page.click('#dd-box .ks-ic');
    await page.fill('#dd-box .ks-label', 'Discord');
    await until(async () => ((await btn(0)).look || {}).label === 'Discord', 3000, 'the saved look');
    assert((await btn(0)).look.icon.name === 'discord', 'icon not set');
    await page.screenshot({ path: path.join(SHOTS, 'deck-studio.png'), fullPage: true });
    await page.fill('#dd-box .ks-q', 'zzzqqq');
    await until(async () => (await page.textContent('#dd-box .ks-grid')) === 'No icons match.', 3000, '"No icons match."');
    for (const [src, shot] of [['fabrands', 'deck-studio-fabrands'], ['material', 'deck-studio-material']]) {
      await page.fill('#dd-box .ks-q', src === 'material' ? 'micro' : 'steam');
      await page.click('#dd-box [data-src="' + src + '"]');
      await page.waitForTimeout(400);
      await page.screenshot({ path: path.join(SHOTS, shot + '.png'), fullPage: true });
    }
  });

  await check('studio: My packs (names as text), Games makes a launch key, pictures: 4000 x 2000 kept as 288 x 144, bad ones refused', async () => {
    await page.route('**/api/deck/packs', (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ packs: [{ id: 'aaaaaaaaaaaa', name: 'x', n: 1 }] }) }));
    const dot = 'data:image/png;base64,' + solidPNG(8, 8, [255, 0, 0]).toString('base64');
    await page.route('**/api/deck/packs?id=*', (r) => r.fulfill({ contentType: 'application/json',
      body: JSON.stringify({ name: '<img src=x onerror=alert(1)>Pack', icons: [{ n: 'red', d: dot }] }) }));
    await setDeck([{}]);
    await openStudio(0);
    await page.waitForSelector('#dd-box [data-src="packs"]');
    await page.click('#dd-box [data-src="packs"]');
    await page.waitForSelector('#dd-box .ks-pack');
    assert(await page.textContent('#dd-box .ks-pack') === '<img src=x onerror=alert(1)>Pack', 'pack name not text');
    assert(await page.$$eval('#dd-box .ks-grid img', (e) => e.length) === 1, 'pack icon');
    await page.screenshot({ path: path.join(SHOTS, 'deck-studio-packs.png'), fullPage: true });
    await page.unroute('**/api/deck/packs?id=*');
    await page.unroute('**/api/deck/packs');

    await page.click('#dd-box [data-src="games"]');
    await page.waitForTimeout(300);
    const games = await page.$$eval('#dd-box .ks-game', (e) => e.length);
    if (games) {
      await page.click('#dd-box .ks-game');
      await until(async () => (await btn(0)).act.type === 'launch', 3000, 'the launch key');
      const b = await btn(0);
      assert(b.act.type === 'launch' && b.act.value && b.look.icon.game === b.act.value && b.look.icon.full, JSON.stringify(b));
      await page.screenshot({ path: path.join(SHOTS, 'deck-studio-games.png'), fullPage: true });
    } else {
      assert(await page.textContent('#dd-box .ks-grid') === 'No games found.', 'games');
    }

    await page.click('#dd-box [data-src="picture"]');
    const input = await page.$('#dd-box .ks-file');
    await input.setInputFiles({ name: 'wide.png', mimeType: 'image/png', buffer: solidPNG(4000, 2000, [20, 200, 90]) });
    await until(() => page.evaluate(() => { const L = window.DeckStudio.look(); return L && L.icon && L.icon.img; }), 5000, 'the picture');
    const size = await page.evaluate(() => new Promise((res) => {
      const im = new Image();
      im.onload = () => res([im.naturalWidth, im.naturalHeight]);
      im.src = window.DeckStudio.look().icon.img;
    }));
    assert(size[0] === 288 && size[1] === 144, 'stored as ' + size);
    await page.screenshot({ path: path.join(SHOTS, 'deck-studio-picture.png'), fullPage: true });
    await bigFile('#dd-box .ks-file', 3000001);
    await until(async () => (await toastText()) === 'That picture is too big.', 2000, 'too big');
    await input.setInputFiles({ name: 'bad.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await until(async () => (await toastText()) === 'That picture didn’t open.', 2000, 'did not open');
    assert(await page.evaluate(() => window.DeckStudio.look().icon.img.length > 100), 'the picture was lost');
  });

  await check('studio: a key with only a picture opens as that picture, and a change keeps it', async () => {
    const red = 'data:image/png;base64,' + solidPNG(288, 288, [230, 30, 40]).toString('base64');
    await setDeck([{ img: red, act: { type: 'media', value: 'play' } }]);
    await openStudio(0);
    await page.waitForSelector('#dd-box .ks-label');
    const L = await page.evaluate(() => window.DeckStudio.look());
    assert(L.bg === 'black' && L.icon.img === red && L.icon.full && L.lp === 'none' && !L.glow && !L.border, JSON.stringify(Object.assign({}, L, { icon: '…' })));
    await page.fill('#dd-box .ks-label', 'Red');
    await page.click('#dd-box [data-lp="bottom"]');
    await until(async () => (await btn(0)).img !== red, 3000, 'the redrawn key');
    const b = await btn(0);
    const px = await page.evaluate((img) => new Promise((res) => {
      const im = new Image();
      im.onload = () => {
        const c = document.createElement('canvas');
        c.width = 288;
        c.height = 288;
        const g = c.getContext('2d');
        g.drawImage(im, 0, 0);
        res(Array.from(g.getImageData(144, 100, 1, 1).data));
      };
      im.src = img;
    }), b.img);
    assert(near(px, [230, 30, 40, 255], 3), 'the picture was erased: ' + px);
    assert(b.act.type === 'media', 'action lost');
    await page.click('#dd-box .ks-done');
    assert(await page.evaluate(() => !window.DeckStudio.isOpen() && window.ddHits.includes('close')), 'Done');
  });

  await check('restyle: "Restyled 2 keys."; imported picture keys keep theirs and say so', async () => {
    const red = 'data:image/png;base64,' + solidPNG(16, 16, [230, 30, 40]).toString('base64');
    await setDeck([{ look: { label: 'A' } }, { look: { label: 'B', icon: { set: 'brands', name: 'discord' } } }, { img: red },
      { look: { icon: { img: red, full: true } }, img: red }]);
    await hideBox();
    await page.evaluate(() => window.DeckStudio.restyle(0, { redraw: () => window.ddHits.push('redraw') }));
    await page.waitForSelector('#dlg .rs-tile');
    assert(await page.textContent('#dlg h2') === 'Restyle “Test <b>page</b>”', 'title');
    assert(await page.$$eval('#dlg .rs-tile', (e) => e.length) === 12, 'tiles');
    await page.waitForTimeout(400);
    await page.screenshot({ path: path.join(SHOTS, 'deck-restyle.png'), fullPage: true });
    await page.click('#dlg .rs-tile[data-rs="0"]');
    await until(async () => (await toastText()) === 'Restyled 2 keys.', 3000, 'the restyle toast');
    const bs = await page.evaluate(() => window.Ombrel.C.deck.pages[0].buttons.slice(0, 4).map((b) => [b.look && b.look.bg, b.look && b.look.label, b.img.length]));
    assert(bs[0][0] === 'frame' && bs[0][1] === 'A' && bs[1][0] === 'frame' && bs[2][0] === null && bs[3][0] === undefined, JSON.stringify(bs));
    await setDeck([{ img: red }, { look: { icon: { img: red, full: true } }, img: red }]);
    await page.evaluate(() => window.DeckStudio.restyle(0, {}));
    await page.waitForSelector('#dlg .rs-tile');
    await page.click('#dlg .rs-tile[data-rs="3"]');
    await until(async () => (await toastText()) === 'No keys made in Ombrel on this page yet (pictures and imported keys keep their look).', 3000, 'the none toast');
  });

  await check('deck style: dialog, edge 3 px, photo limits, too-detailed pad kept out, Save and Plain dark', async () => {
    await setDeck([{ look: {}, img: await page.evaluate(() => window.DeckKeys.keyPNG({ label: 'Key', icon: { set: 'material', name: 'earth' } })) }]);
    await hideBox();
    await page.evaluate(() => Object.assign(window.Ombrel.C.deck, { skin: '', skinLook: null, frame: '', frameW: 0, round: 0, empty: '' }));
    await page.evaluate(() => window.DeckStyle.open(0));
    await page.waitForSelector('#ds-cv');
    assert(await page.textContent('#dlg h2') === 'Deck style', 'title');
    await page.click('#dlg [data-frame="#ff4fd8"]');
    assert(await page.textContent('#ds-fw-v') === '3 px', 'edge width ' + await page.textContent('#ds-fw-v'));
    await page.click('#dlg [data-pat="hex"]');
    await page.click('#dlg [data-empty="glass"]');
    const file = await page.$('#ds-file');
    await bigFile('#ds-file', 15000001);
    await until(async () => (await toastText()) === 'That picture is too big (15 MB at most).', 2000, 'too big');
    await file.setInputFiles({ name: 'bad.jpg', mimeType: 'image/jpeg', buffer: Buffer.from('nope') });
    await until(async () => (await toastText()) === 'That picture didn’t open.', 2000, 'did not open');
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(SHOTS, 'deck-style.png'), fullPage: true });

    // A pad that stays too long at every quality: nothing stored, the dialog stays.
    await page.evaluate(() => {
      window.ddJpeg = window.DeckStyle.jpeg;
      window.DeckStyle.jpeg = () => 'data:image/jpeg;base64,' + 'A'.repeat(950000);
    });
    await page.click('#ds-save');
    await until(async () => (await page.textContent('#ds-st')) === 'That pad is too detailed to keep. Try a plainer photo.', 3000, 'the too-detailed line');
    assert(await page.evaluate(() => document.getElementById('dlg').open && window.Ombrel.C.deck.skin === ''), 'stored a pad');
    await page.evaluate(() => { window.DeckStyle.jpeg = window.ddJpeg; });

    await page.click('#ds-save');
    await until(async () => (await toastText()) === 'Deck style saved. The pop-out deck has it too.', 3000, 'saved');
    const d = await page.evaluate(() => { const d = window.Ombrel.C.deck; return { skin: d.skin.slice(0, 23), n: d.skin.length, sl: d.skinLook, frame: d.frame, frameW: d.frameW, empty: d.empty }; });
    assert(d.skin === 'data:image/jpeg;base64,' && d.n < 850000 && d.sl.pat === 'hex' && d.frame === '#ff4fd8' && d.frameW === 3 && d.empty === 'glass', JSON.stringify(d));
    const deckEl = await page.evaluate(() => {
      const el = document.createElement('div');
      window.DeckStyle.apply(el);
      return [el.classList.contains('skinned'), el.dataset.empty, el.style.getPropertyValue('--dk-edge'), el.style.getPropertyValue('--dk-edge-w'), el.style.getPropertyValue('--dk-round')];
    });
    assert(JSON.stringify(deckEl) === JSON.stringify([true, 'glass', '#ff4fd8', '3px', '22px']), JSON.stringify(deckEl));

    await page.evaluate(() => window.DeckStyle.open(0));
    await page.waitForSelector('#ds-plain');
    assert(await page.$eval('#dlg [data-pat="hex"]', (b) => b.classList.contains('on')), 'the recipe did not come back');
    await page.click('#ds-plain');
    await until(async () => (await toastText()) === 'Back to the plain dark deck.', 3000, 'plain');
    const p = await page.evaluate(() => { const d = window.Ombrel.C.deck; return [d.skin, d.skinLook, d.empty, d.frame, d.frameW]; });
    assert(JSON.stringify(p) === JSON.stringify(['', null, 'glass', '#ff4fd8', 3]), JSON.stringify(p));
  });

  await hideBox();
};
