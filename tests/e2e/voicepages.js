// Browser checks of the voice changer, soundboard and voice deck pages, run
// by run.js against the host build (fake audio "voice": a microphone fed a
// 150 Hz voice, "Speakers" and the virtual cable) and the fake web service
// with its members' voices.
'use strict';
const zlib = require('zlib');

// A w x h RGB PNG of a two-colour split, made here.
function png(w, h) {
  const crcT = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (b) => {
    let c = 0xffffffff;
    for (const x of b) c = crcT[(c ^ x) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4), tc = Buffer.concat([Buffer.from(type), data]), cr = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    cr.writeUInt32BE(crc(tc));
    return Buffer.concat([len, tc, cr]);
  };
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const o = y * (w * 3 + 1) + 1 + x * 3;
      raw[o] = x < w / 2 ? 230 : 30;
      raw[o + 1] = y < h / 2 ? 120 : 200;
      raw[o + 2] = (x * 7 + y * 3) & 255;
    }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
// A mono 16-bit WAV of sec seconds of a 440 Hz tone.
function wav(sec, rate = 8000) {
  const n = sec * rate, b = Buffer.alloc(44 + n * 2);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + n * 2, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + i * 2);
  return b;
}

module.exports = async function (t) {
  const { page, check, assert, until, SHOTS, panelURL, toastText, errors, path, svc } = t;
  const ev = (f, a) => page.evaluate(f, a);
  const errorsBefore = errors.length;  // earlier checks' own (expected) errors are theirs
  const voice = () => ev(() => JSON.parse(JSON.stringify(window.Ombrel.C.voice)));
  const stored = () => ev(async () => (await window.Ombrel.api('/api/state')).cfg);
  const toastHas = (s, ms, what) => until(async () => (await toastText()).includes(s), ms || 4000, what || '“' + s + '”');
  const shot = (name) => page.screenshot({ path: path.join(SHOTS, name), fullPage: true });
  const goTab = async (tab) => {
    await page.click('.tb[data-tab="' + tab + '"]');
    await until(() => ev((tb) => window.Ombrel.tab === tb, tab), 3000, tab);
  };

  await check('voice avatars: all 27 are 192 x 192 WebP pictures, all different; an unknown name is not found', async () => {
    const names = ['anime', 'autotoon', 'beard', 'bot', 'caller', 'calm', 'cap', 'cowboy', 'cowgirl', 'curls', 'dubstep',
      'elegant', 'grandpa', 'granny', 'headset', 'idol', 'lovebot', 'mobster', 'monster', 'nerd', 'oldtimer', 'professor',
      'retro', 'shout', 'streamer', 'sunhat', 'whisper'];
    const key = new URL(panelURL).searchParams.get('k');
    const get = (n) => fetch(new URL('/web/voice/' + n + '.webp', panelURL), { headers: { 'X-Key': key, Cookie: 'tmx=' + key } });
    const seen = new Set(), bad = [];
    for (const n of names) {
      const r = await get(n);
      const b = Buffer.from(await r.arrayBuffer());
      const ok = r.status === 200 && r.headers.get('content-type') === 'image/webp' && b.toString('latin1', 0, 4) === 'RIFF' &&
        b.toString('latin1', 8, 16) === 'WEBPVP8 ' && (b.readUInt16LE(26) & 0x3fff) === 192 && (b.readUInt16LE(28) & 0x3fff) === 192 &&
        b.length < 16384;
      if (!ok) bad.push(n + ' ' + r.status + ' ' + r.headers.get('content-type') + ' ' + b.length);
      seen.add(b.toString('base64'));
    }
    assert(bad.length === 0, bad.join(', '));
    assert(seen.size === 27, 'only ' + seen.size + ' different pictures');
    const r = await get('nobody');
    assert(r.status === 404, 'unknown avatar: ' + r.status);
  });

  await check('voice changer: the cable card hides for good, a slider makes an own copy, selects write their keys', async () => {
    await ev(() => { localStorage.removeItem('vsetupHide'); window.Ombrel.C.voice.favs = []; window.Ombrel.save(true); });
    await goTab('voice');
    await page.waitForSelector('#v-grid .vcard');
    const card = await page.textContent('.vsetup');
    assert(card.includes('✓ Sending to CABLE Input (VB-Audio Virtual Cable)'), card);
    await page.click('#v-hide');
    await toastHas('Hidden. “Virtual mic help” at the top brings it back.');
    await goTab('home');
    await goTab('voice');
    await page.waitForSelector('#v-help');
    assert(!(await page.$('.vsetup')), 'the card came back');
    // The selects: cables kept out of the microphone and hearing lists.
    const opts = await ev(() => ['#v-mic', '#v-out', '#v-hearon'].map((s) => Array.from(document.querySelectorAll(s + ' option')).map((o) => o.textContent)));
    assert(JSON.stringify(opts) === JSON.stringify([['Windows\' default mic', 'Microphone (Fake USB Mic)'],
      ['The virtual mic (found by itself)', 'Nowhere (just hear myself)', 'CABLE Input (VB-Audio Virtual Cable) (virtual mic)', 'Speakers'],
      ['Windows\' default speakers / headphones', 'Speakers']]), JSON.stringify(opts));
    const choose = (sel, val) => ev(([q, v]) => {
      const el = document.querySelector(q);
      el.value = v;
      el.dispatchEvent(new Event('change', { bubbles: true }));
    }, [sel, val]);
    await choose('#v-out', '{fake-cable}');
    await choose('#v-mic', '{fake-mic}');
    await choose('#v-hearon', '{fake-speakers}');
    await until(async () => { const c = await stored(); return c.voice.out === '{fake-cable}' && c.voice.mic === '{fake-mic}' && c.voice.hearOn === '{fake-speakers}'; },
      4000, 'the devices saved');
    // A slider on the built-in "Gamer Guy": "My Gamer Guy", a fixed pitch from 135 Hz; a second move edits that copy.
    await page.click('.vcard[data-v="headset"]');
    await toastHas('Gamer Guy on');
    const move = (k, v) => ev(([key, val]) => {
      const r = document.querySelector('[data-fx="' + key + '"]');
      r.value = String(val);
      r.dispatchEvent(new Event('input', { bubbles: true }));
    }, [k, v]);
    await move('formant', 1.5);
    let x = await voice();
    assert(x.mine.length === 1 && x.mine[0].name === 'My Gamer Guy' && x.preset === x.mine[0].id && x.mine[0].pitch === 3 &&
      x.mine[0].target === 0 && x.mine[0].formant === 1.5, JSON.stringify(x.mine));
    await page.waitForTimeout(700);
    await move('formant', -2);
    x = await voice();
    assert(x.mine.length === 1 && x.mine[0].formant === -2, JSON.stringify(x.mine));
    // (the program writes an empty list of own voices as null, until the save lands)
    await until(async () => { const m = (await stored()).voice.mine || []; return m.length === 1 && m[0].formant === -2; }, 4000, 'the copy saved');
    await until(async () => (await page.textContent('.vcur h2')) === 'My Gamer Guy', 3000, 'the copy as the current voice');
    await page.click('.vcats [data-cat="All"]');
    // The whole pane at once: the pane scrolls inside the page, so a taller window shows all of it.
    const vp = page.viewportSize();
    await page.setViewportSize({ width: vp.width, height: 2300 });
    await page.waitForTimeout(300);
    await shot('voice.png');
    await page.setViewportSize(vp);
    await ev(() => { document.querySelector('#v-dev').open = true; document.querySelector('#v-dev').scrollIntoView(); });
    const narrow = await ev(() => Array.from(document.querySelectorAll('#pane-voice input[type=range]'))
      .filter((r) => r.getBoundingClientRect().width < 80).map((r) => r.id));
    assert(narrow.length === 0, 'sliders too narrow to drag: ' + narrow.join(', '));
    await shot('voice-devices.png');
    await ev(() => { document.querySelector('#main').scrollTop = 0; });
  });

  await check('voice changer: Try it goes live, Calibrate hears ~150 Hz', async () => {
    await page.click('#v-try');
    await toastHas('Talk now: you’ll hear the voice for 10 seconds (use headphones).');
    await until(async () => (await page.textContent('#v-live')).startsWith('▶ Trying it:'), 5000, '“▶ Trying it:”');
    await page.click('#v-calib');
    await toastHas('Talk normally for 3 seconds (count to five)…');
    const got = await until(async () => { const s = await toastText(); return /^Got it|^Didn/.test(s) && s; }, 12000, 'the calibration');
    assert(/^Got it: your voice is ~1(49|50|51) Hz\. Every voice now fits you\.$/.test(got), got);
    await until(async () => (await voice()).calib > 0, 4000, 'the calibration stored');
    await ev(() => window.Ombrel.api('/api/voice/test', { sec: 0 }));
  });

  await check('voice changer: community names stay text, a pasted code comes back as an own voice, the cropper makes a WebP', async () => {
    await page.unroute('**/api/site/xhair**');  // left by an earlier check that stopped half-way
    await ev((site) => { window.Ombrel.C.site = site; window.Ombrel.save(true); }, svc.site);
    await page.waitForTimeout(300);
    await page.click('.vcats [data-cat="Community"]');
    await page.waitForSelector('#v-comm [data-use]');
    const cards = await ev(() => Array.from(document.querySelectorAll('#v-comm .vcard')).map((c) => ({
      name: c.querySelector('b').textContent, by: c.querySelector('.mut').textContent,
      av: c.querySelector('.vav').className, img: c.querySelector('.vav img') ? c.querySelector('.vav img').getAttribute('src') : '',
      emoji: c.querySelector('.vav').textContent })));
    assert(cards.length === 3, JSON.stringify(cards));
    assert(cards[1].name === '<img src=x onerror=window.pwned=1>' && cards[1].by === 'by @<b>evil</b>', JSON.stringify(cards[1]));
    assert(cards[0].emoji === '👻' && cards[1].emoji === '🎛️' && cards[2].emoji === '🎛️' && !cards.some((c) => c.img), JSON.stringify(cards));
    assert(await ev(() => window.pwned === undefined && !document.querySelector('#v-comm b img')), 'markup ran');
    await shot('voice-community.png');
    // Paste a code made by XVoice.enc; the stored own voice encodes to the same code.
    const code = await ev(() => window.XVoice.enc({ pitch: 5, formant: 1, reverb: 0.3, chorus: 0.25 }));
    await page.click('#v-paste');
    await page.fill('#v-codein', '  ' + code + '\n');
    await page.click('#v-add');
    await toastHas('Added “Pasted voice” to your voices.');
    const back = await until(async () => { const c = await stored(); return c.voice.mine[0] && c.voice.mine[0].name === 'Pasted voice' && c.voice; }, 4000, 'the pasted voice');
    assert(back.preset === back.mine[0].id && back.mine[0].cat === 'Mine' && back.mine[0].img === 'e:mine' && back.on, JSON.stringify(back.mine[0]));
    assert(await ev((v) => window.XVoice.enc(v), back.mine[0]) === code, 'a different code');
    assert(await ev(() => document.querySelector('.vcats .on').textContent) === 'Mine', 'Mine is not shown');
    await page.click('.vcats [data-cat="Community"]');
    await page.click('#v-paste');
    await page.fill('#v-codein', 'TMV1nonsense');
    await page.click('#v-add');
    await toastHas('That code isn’t right.');
    await page.click('#dlg #v-addx');
    // The picture of an own voice through the cropper.
    const chooser = page.waitForEvent('filechooser');
    await page.click('#v-pic');
    await (await chooser).setFiles({ name: 'face.png', mimeType: 'image/png', buffer: png(640, 400) });
    await page.waitForSelector('#crop-cv');
    await ev(() => { const z = document.querySelector('#crop-z'); z.value = '1.6'; z.dispatchEvent(new Event('input')); });
    await page.waitForTimeout(100);
    await shot('voice-cropper.png');
    await page.click('#crop-ok');
    const img = await until(async () => { const c = await stored(); return /^data:image\/webp;base64,/.test(c.voice.mine[0].img) && c.voice.mine[0].img; }, 4000, 'the picture');
    assert(img.length <= 40000, 'picture of ' + img.length);
    assert(await page.$('.vcur .vav img[src^="data:image/webp"]'), 'the picture is not shown');
    await ev(() => { window.Ombrel.C.site = ''; window.Ombrel.save(true); });
  });

  await check('voice changer: help, the setup card without a cable, star, card switch, search, chips, new, save, code, share, use, delete, cleaner', async () => {
    const grid = () => ev(() => Array.from(document.querySelectorAll('#v-grid .vcard[data-v]')).map((c) => c.dataset.v));
    // The live state is asked for while the pane is shown, and not on another tab.
    const polls = async (ms) => {
      let n = 0;
      const count = (r) => { if (new URL(r.url()).pathname === '/api/voice/state') n++; };
      page.on('request', count);
      await page.waitForTimeout(ms);
      page.off('request', count);
      return n;
    };
    const shownPolls = await polls(1000);
    await goTab('home');
    await page.waitForTimeout(300);
    const hiddenPolls = await polls(1000);
    assert(shownPolls >= 2 && hiddenPolls === 0, 'state polls: ' + shownPolls + ' shown, ' + hiddenPolls + ' on home');
    await goTab('voice');
    await page.waitForSelector('#v-help');
    // "Virtual mic help" brings the hidden card back; without a cable it is the one-time setup.
    await page.click('#v-help');
    await page.waitForSelector('.vsetup');
    assert(await ev(() => localStorage.getItem('vsetupHide')) === null, 'vsetupHide kept');
    await page.route(/\/api\/voice$/, async (r) => {
      const j = await (await r.fetch()).json();
      j.cable = false;
      j.outs = j.outs.filter((o) => !o.cable);
      await r.fulfill({ contentType: 'application/json', body: JSON.stringify(j) });
    });
    await goTab('home');
    await goTab('voice');
    await until(async () => ((await page.textContent('.vsetup')) || '').startsWith('One-time setup: a virtual mic'), 4000, 'the setup card');
    assert((await page.textContent('#v-out option')) === 'The virtual mic (none found yet)', 'the first output');
    await page.unroute(/\/api\/voice$/);
    await page.click('#v-again');
    await toastHas('Looking…');
    await until(async () => (await page.textContent('.vsetup')).startsWith('✓ Sending to'), 4000, 'the cable found again');
    // A star puts a voice on Favorites and takes it off again.
    await page.click('.vcats [data-cat="All"]');
    await page.click('.vstar[data-star="beard"]');
    await page.click('.vcats [data-cat="Favorites"]');
    assert(JSON.stringify(await grid()) === '["beard"]' && JSON.stringify((await voice()).favs) === '["beard"]', 'favourites');
    await page.click('.vstar[data-star="beard"]');
    assert((await page.textContent('#v-grid .empty')) === 'Tap ☆ on a voice to put it here (and on the voice deck).', 'empty favourites');
    // Search keeps the voices with every word; a card's switch turns it on, then off.
    await page.click('.vcats [data-cat="All"]');
    await page.fill('#v-q', 'deep  PEOPLE');
    assert(JSON.stringify(await grid()) === '["beard"]', JSON.stringify(await grid()));
    await page.fill('#v-q', '');
    await page.click('.vcard[data-v="beard"] .vcsw');
    await toastHas('Deep Voice on');
    assert(await ev(() => window.Ombrel.C.voice.preset === 'beard' && window.Ombrel.C.voice.on), 'the switch');
    await page.click('.vcard[data-v="beard"] .vcsw');
    await toastHas('Voice changer off');
    // Chips: the first time the chip's own amount, then the remembered one; the changer goes on.
    const own = (await voice()).mine.length;
    await page.click('[data-chip="echo"]');
    let x = await voice();
    const mine = () => x.mine.find((m) => m.id === x.preset);
    assert(mine().name === 'My Deep Voice' && mine().echo === 0.3 && x.on, JSON.stringify(mine()));
    await ev(() => { const r = document.querySelector('[data-fx="echo"]'); r.value = '0.55'; r.dispatchEvent(new Event('input', { bubbles: true })); });
    await page.waitForTimeout(700);
    await page.click('[data-chip="echo"]');
    x = await voice();
    assert(!mine().echo, 'echo off: ' + JSON.stringify(mine()));
    assert(!(await page.$('[data-fx="echo"]')), 'the echo slider stays');
    await page.click('[data-chip="echo"]');
    x = await voice();
    assert(mine().echo === 0.55 && x.mine.length === own + 1, JSON.stringify(x.mine.map((m) => m.name)));
    await page.click('[data-chip="reverb"]');
    await page.waitForSelector('[data-fx="reverb"]');
    await shot('voice-effects.png');
    // New voice, then Save names it.
    await page.click('.vcats [data-cat="Mine"]');
    await page.click('#v-new');
    x = await voice();
    assert(mine().name === 'My voice ' + (own + 2) && mine().img === 'e:mine' && mine().cat === 'Mine', JSON.stringify(mine()));
    await page.click('#v-save');
    await page.fill('#v-name', 'Robo <i>one</i>');
    await page.click('#v-nameok');
    await toastHas('Saved to your voices.');
    x = await voice();
    assert(mine().name === 'Robo <i>one</i>' && (await page.textContent('.vcur h2')) === 'Robo <i>one</i>', 'the saved name');
    // Code: the share code of the current voice.
    await ev(() => { window.__copied = null; navigator.clipboard.writeText = (t) => { window.__copied = t; return Promise.resolve(); }; });
    await page.click('#v-code');
    await toastHas('Code copied. Friends paste it in Voice changer → Community → Paste code.');
    assert(await ev(() => window.__copied === window.XVoice.enc(Object.assign({}, window.QVoice.all[0], { img: '' }))), 'the copied code');
    // Share needs an account; then it posts the cleaned voice and the list is fetched again.
    await page.click('#v-share');
    await toastHas('Link your account first (bottom left).');
    await ev((site) => { window.Ombrel.C.site = site; window.Ombrel.save(true); }, svc.site);
    await until(async () => (await stored()).site === svc.site, 4000, 'the site saved');
    await page.route('**/api/site/xhair', (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true}' }));
    try {
      const shared = page.waitForRequest((r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api/site/xhair');
      // The account goes in and Share is pressed in one step: the site's save
      // just made brings the program's copy back to the page (without the
      // account) when its reply or the next poll arrives.
      await ev(() => { window.Ombrel.C.username = 'ace'; document.querySelector('#v-share').click(); });
      const body = JSON.parse((await shared).postData());
      await toastHas('Shared! Members can use it now.');
      assert(body.name === 'Robo <i>one</i>' && body.kind === 'voice' && body.cfg.kind === 'voice' && body.cfg.img === '', JSON.stringify(body));
    } finally {
      await page.unroute('**/api/site/xhair');
      await ev(() => { window.Ombrel.C.username = ''; });
    }
    const again = page.waitForRequest((r) => /\/api\/site\/xhair\?kind=voice/.test(r.url()), { timeout: 4000 });
    await page.click('.vcats [data-cat="Community"]');
    await again;
    // Use: the member's voice with its id, name and the picture its card showed.
    await page.waitForSelector('#v-comm [data-use="0"]');
    await page.click('#v-comm [data-use="0"]');
    await toastHas('Added “Space Pirate” to your voices.');
    x = await voice();
    assert(x.preset === 'v1' && mine().img === 'e:ghost' && mine().pitch === -3 && mine().cat === 'Mine' && x.on, JSON.stringify(mine()));
    assert((await page.textContent('.vcur .vav')) === '👻', 'the picture');
    await ev(() => { window.Ombrel.C.site = ''; window.Ombrel.save(true); });
    // Delete: the own voice goes, the first built-in voice is current.
    await page.click('#v-del');
    x = await voice();
    assert(x.preset === 'headset' && !x.mine.some((m) => m.id === 'v1'), 'deleted');
    // The cleaner, the switches and the volumes write their keys.
    await page.click('#v-ns [data-ns="2"]');
    await page.click('#v-agc');
    await page.click('#v-hear');
    await toastHas('Use headphones, or your speakers will feed back into the mic.');
    await ev(() => {
      for (const [id, v] of [['#v-sens', '-40'], ['#v-micgain', '5'], ['#v-hearvol', '1.2']]) {
        const r = document.querySelector(id);
        r.value = v;
        r.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    assert((await page.textContent('#v-micsum')) === 'Sensitivity -40 dB · noise suppression medium, auto volume', await page.textContent('#v-micsum'));
    await page.click('#v-sensauto');
    assert(await page.isDisabled('#v-sens'), 'the sensitivity slider stays usable with "Set it by itself"');
    await until(async () => {
      const c = (await stored()).voice;
      return c.ns === 2 && c.agc && c.hear && c.sens === -40 && c.micGain === 5 && c.hearVol === 1.2 && c.sensAuto;
    }, 4000, 'the cleaner saved');
    await ev(() => Object.assign(window.Ombrel.C.voice, { ns: 0, agc: false, hear: false, sens: -80, micGain: 0, hearVol: 0.8, sensAuto: false, on: false }));
    await ev(() => window.Ombrel.save(true));
    await page.click('.vcats [data-cat="All"]');
  });

  await check('soundboard: clip onto the shown board, rename, shorten, boards, waveform, delete; a 30 s sound uploads as 10 s', async () => {
    await ev(() => localStorage.setItem('sbt', 'clip'));
    await goTab('board');
    await page.waitForSelector('#sb-status');
    await until(async () => /kept/.test(await page.textContent('#sb-status')), 6000, 'the recorder');
    await page.click('[data-clip="5"]');
    await toastHas('Clipped ');
    await page.waitForSelector('.sbrow');
    const clips = () => ev(async () => (await window.Ombrel.api('/api/sfx')).clips);
    let c = (await clips())[0];
    // The waveform is drawn in the kept colour.
    await until(() => ev(() => {
      const cv = document.querySelector('.sbrow canvas.wave'), d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] === 0 && d[i + 1] === 229 && d[i + 2] === 255) return true;
      return false;
    }), 4000, 'the waveform');
    // Rename keeps the whole clip.
    await page.fill('.sbrow [data-name]', 'Airhorn <b>x</b>');
    await page.press('.sbrow [data-name]', 'Enter');
    await until(async () => (await clips())[0].name === 'Airhorn <b>x</b>', 4000, 'the new name');
    assert((await clips())[0].sec === c.sec, 'rename shortened the clip');
    // Shorten without moving the handles asks for them first; then from 1 s.
    await page.click('.sbrow [data-act="trim"]');
    await toastHas('Drag the two handles under the wave first, then Shorten.');
    await ev(() => { const h = document.querySelector('.sbrow [data-h="start"]'); h.value = '1'; h.dispatchEvent(new Event('input')); });
    await page.click('.sbrow [data-act="trim"]');
    await toastHas('Shortened.');
    await until(async () => Math.abs((await clips())[0].sec - (c.sec - 1)) < 0.06, 4000, 'the shorter clip');
    // A board for it, then a clip made on that board lands on it.
    await page.click('.sbrow [data-act="boards"]');
    await page.fill('#bd-new', 'Raid');
    await page.click('#bd-ok');
    await until(async () => JSON.stringify((await clips())[0].sets) === '["Raid"]', 4000, 'the board');
    await page.click('.sbchips [data-board="Raid"]');
    await page.click('[data-clip="5"]');
    await until(async () => { const l = await clips(); return l.length === 2 && l.every((x) => JSON.stringify(x.sets) === '["Raid"]'); }, 4000, 'the clip on Raid');
    assert(!(await ev(() => !!document.querySelector('.sbrow b'))), 'markup in a name');
    await shot('soundboard-clip.png');
    await ev(() => localStorage.setItem('sbt', 'board'));
    await page.click('[data-tabsb="board"]');
    await page.waitForSelector('.sbtile');
    await shot('soundboard.png');
    await page.click('[data-tabsb="lib"]');
    await page.fill('#sb-lq', 'airhorn');
    assert((await page.textContent('.sbbody .empty b')) === 'No sounds yet for “airhorn”', 'library');
    await shot('soundboard-lib.png');
    // Delete both clips at once, without asking.
    await page.click('[data-tabsb="clip"]');
    for (let i = 0; i < 2; i++) {
      await page.click('.sbrow [data-act="del"]');
      await until(async () => (await clips()).length === 1 - i, 4000, 'the deleted clip');
    }
    // Upload: a 30 s sound is cut to its first 10 s, mono 24 kHz Opus.
    await page.click('[data-tabsb="up"]');
    const chooser = page.waitForEvent('filechooser');
    await page.click('#up-file');
    await (await chooser).setFiles({ name: 'long-tone.wav', mimeType: 'audio/wav', buffer: wav(30) });
    await until(async () => (await page.inputValue('#up-title')) === 'long-tone', 3000, 'the title');
    const info = await until(async () => { const s = await page.textContent('#up-info'); return /^\d+\.\d s · \d+ KB$/.test(s) && s; }, 20000, 'the shrunk sound');
    assert(info.startsWith('10.0 s · '), info);
    assert(!(await page.isDisabled('#up-send')) && !(await page.isDisabled('#up-play')), 'the buttons wait');
    await page.click('#up-play');
    await shot('soundboard-up.png');
    await page.click('#up-send');
    await toastHas('Link your account first (bottom left).');
    const fresh = errors.slice(errorsBefore).filter((e) => !/status of 502 .*kind=cursor/.test(e));
    assert(fresh.length === 0, fresh.join('\n'));
  });

  await check('soundboard: sound deck, source, new board, preview, into my mic, picture, Repeat tiles, Stop, send, library asks nothing', async () => {
    const sfx = () => ev(() => window.Ombrel.api('/api/sfx'));
    let listens = 0;
    const listen = (r) => { if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/sfx/listen') listens++; };
    page.on('request', listen);
    await page.click('[data-tabsb="clip"]');
    await page.click('[data-sdeck="head"]');
    await toastHas('No sounds yet: clip or upload some first.');
    // The source switch tells the recorder at once.
    await page.click('#sb-src [data-src="mic"]');
    await until(async () => (await page.textContent('#sb-status')).startsWith('● Listening to your mic'), 6000, 'listening to the mic');
    await page.click('#sb-src [data-src="out"]');
    // A new board is shown at once, empty.
    await page.click('#sb-newb');
    await page.fill('#nb-name', 'Party');
    await page.click('#nb-ok');
    await toastHas('Board “Party” made. Add clips to it with “＋ Board”.');
    assert((await page.textContent('.sbchips .chip.on')) === 'Party' && (await page.textContent('.sbrows .empty')) === 'Nothing on this board yet. Use “＋ Board” on a clip.', 'the new board');
    assert(await ev(() => window.__pendBoards.includes('Party')), '__pendBoards');
    await page.click('.sbchips [data-board="All"]');
    await page.click('[data-clip="5"]');
    await page.waitForSelector('.sbrow');
    const id = (await sfx()).clips[0].id;
    // The local preview plays the program's own file; Into my mic plays it to the cable.
    await page.click('.sbrow [data-act="play"]');
    await until(async () => (await page.textContent('.sbrow [data-act="play"]')) === '❚❚ Pause', 3000, 'the preview');
    await page.waitForTimeout(300);
    assert(!(await toastText()).includes('Couldn’t play it.'), 'the preview did not play');
    await page.click('.sbrow [data-act="play"]');
    await page.click('.sbrow [data-act="mic"]');
    await toastHas('Playing into your mic.');
    await until(async () => (await sfx()).state.playing === id, 3000, 'playing into the mic');
    await page.click('#sb-stop2');
    await until(async () => (await sfx()).state.playing === '', 3000, 'stopped');
    // A picture for the clip through the cropper.
    const chooser = page.waitForEvent('filechooser');
    await page.click('.sbrow [data-pic]');
    await (await chooser).setFiles({ name: 'horn.png', mimeType: 'image/png', buffer: png(200, 300) });
    await page.waitForSelector('#crop-cv');
    await page.click('#crop-ok');
    await until(async () => /^data:image\/webp;base64,/.test((await sfx()).clips[0].img || ''), 4000, 'the clip picture');
    // With Repeat a tile loops until it is tapped again, or until Stop.
    await page.click('[data-tabsb="board"]');
    await page.check('#sb-rep');
    await page.click('.sbtile[data-tile="' + id + '"]');
    await until(async () => { const st = (await sfx()).state; return st.playing === id && st.loop; }, 3000, 'the tile on repeat');
    await page.waitForSelector('.sbtile.playing img');
    await page.click('.sbtile[data-tile="' + id + '"]');
    await until(async () => (await sfx()).state.playing === '', 3000, 'the tapped tile stopped');
    await page.click('.sbtile[data-tile="' + id + '"]');
    await until(async () => (await sfx()).state.playing === id, 3000, 'playing again');
    await page.click('#sb-stop');
    await until(async () => (await sfx()).state.playing === '', 3000, '■ Stop');
    await page.click('[data-sdeck="head"]');
    assert((await page.textContent('#dlg h2')) === 'Style the “Sounds” deck', 'the sound deck dialog');
    await ev(() => document.querySelector('#dlg').close());
    // The library asks nothing, whatever is searched.
    const asked = [];
    const seen = (r) => { if (/\/api\/site\//.test(r.url())) asked.push(r.url()); };
    page.on('request', seen);
    await page.click('[data-tabsb="lib"]');
    await page.fill('#sb-lq', 'boom');
    await page.waitForTimeout(300);
    page.off('request', seen);
    assert(asked.length === 0, asked.join(' '));
    // Send: the clip's sound goes to Upload; a title of one letter is refused, then it is sent.
    await page.click('[data-tabsb="clip"]');
    await page.click('.sbrow [data-act="send"]');
    await until(async () => /^\d+\.\d s · \d+ KB$/.test(await page.textContent('#up-info').catch(() => '')), 15000, 'the clip shrunk for sending');
    await ev(() => { window.Ombrel.C.username = 'ace'; });
    await page.route('**/api/site/sfx', (r) => r.fulfill({ contentType: 'application/json', body: '{"ok":true}' }));
    try {
      await page.fill('#up-title', ' x ');
      await page.click('#up-send');
      await toastHas('Give it a title.');
      await page.fill('#up-title', 'Boom');
      await page.fill('#up-tags', 'meme');
      const sent = page.waitForRequest((r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api/site/sfx');
      await page.click('#up-send');
      const body = JSON.parse((await sent).postData());
      await toastHas('Sent! Thanks. Staff will look at it for the soundboard.');
      assert(body.title === 'Boom' && body.tags === 'meme' && /^data:audio\/webm;base64,/.test(body.audio) && body.img === '', JSON.stringify(body).slice(0, 200));
      assert((await page.inputValue('#up-title')) === '' && (await page.isDisabled('#up-send')), 'the form is not emptied');
    } finally {
      await page.unroute('**/api/site/sfx');
      await ev(() => { window.Ombrel.C.username = ''; });
    }
    await page.click('[data-tabsb="clip"]');
    await page.click('.sbrow [data-act="del"]');
    await until(async () => (await sfx()).clips.length === 0, 4000, 'the clip deleted');
    // The recorder is kept alive every 2.5 s while the pane is shown, and left alone on another tab.
    await goTab('home');
    await page.waitForTimeout(500);  // one on its way as the tab changed may still go
    const shown = listens;
    await page.waitForTimeout(3000);
    page.off('request', listen);
    assert(shown >= 3 && listens === shown, 'keep-alive: ' + shown + ' while shown, ' + (listens - shown) + ' after');
  });

  await check('decks: 15 keys in 3 rows, 24 favourites in 5, "Voices" again keeps one page, no 21st page', async () => {
    const saved = await ev(() => JSON.parse(JSON.stringify(window.Ombrel.C.deck)));
    await goTab('voice');
    await page.waitForSelector('#v-deck');
    await ev(() => { window.Ombrel.C.voice.favs = []; });
    await page.click('#v-deck');
    await page.waitForSelector('#vd-styles .vstyle img[src^="data:image/png"]');
    await page.click('#vd-styles [data-st="camo"]');
    await page.waitForTimeout(300);
    await page.click('#vd-acc [data-acc="#ff4fd8"]');
    await page.waitForTimeout(400);
    assert(await ev(() => localStorage.getItem('vdeck')) === JSON.stringify({ st: 'camo', acc: '#ff4fd8', bg: '' }), 'the look');
    await shot('deck-look.png');
    await page.click('#vd-go');
    await toastHas('The “Voices” deck is out. Edit it any time in the Deck tab.', 15000);
    const page1 = (c) => c.deck.pages.findIndex((p) => p.name === 'Voices');
    let c = await stored();
    let at = page1(c);
    const used = (p) => p.buttons.filter((b) => b.act.type).length;
    assert(at >= 0 && c.deck.popPage === at && c.deck.pages[at].rows === 3 && c.deck.pages[at].buttons.length === 15 && used(c.deck.pages[at]) === 15,
      JSON.stringify(c.deck.pages[at] && { rows: c.deck.pages[at].rows, n: c.deck.pages[at].buttons.length }));
    assert(c.deck.pages[at].buttons.every((b) => b.img.startsWith('data:image/png;base64,')), 'key pictures');
    // The new page is one of the Deck tab's pages, and opens there with its keys.
    await goTab('deck');
    await page.waitForSelector('[data-pg="' + at + '"]');
    assert((await ev((i) => document.querySelector('[data-pg="' + i + '"]').textContent, at)) === 'Voices', 'the Deck tab has no "Voices" page');
    await page.click('[data-pg="' + at + '"]');
    await page.waitForTimeout(400);
    assert((await ev(() => window.QDeck && window.QDeck.page)) === at, 'the Deck tab did not open the "Voices" page');
    await goTab('voice');
    await page.waitForSelector('#v-deck');
    const count = c.deck.pages.length;
    // 24 favourites: the two switches and 22 voices, 5 rows, in the same page.
    await ev(() => { const O = window.Ombrel; O.C.voice.favs = (O.C.voice.mine || []).map((m) => m.id).concat(window.QVoice.all.filter((v) => v.cat !== 'Mine').map((v) => v.id)).slice(0, 24); });
    await page.click('#v-deck');
    await page.click('#vd-go');
    await toastHas('The “Voices” deck is out.', 15000);
    c = await stored();
    assert(c.deck.pages.length === count && page1(c) === at, 'pages ' + c.deck.pages.length + ' vs ' + count);
    assert(c.deck.pages[at].rows === 5 && used(c.deck.pages[at]) === 24 && c.deck.pages[at].buttons.length === 25,
      JSON.stringify({ rows: c.deck.pages[at].rows, used: used(c.deck.pages[at]) }));
    // 20 pages already and a new name: the sentence, nothing added.
    await ev(() => {
      const d = window.Ombrel.C.deck;
      while (d.pages.length < 20) d.pages.push({ name: 'Filler ' + d.pages.length, cols: 5, rows: 2, buttons: [] });
    });
    await ev(() => window.Ombrel.XVoicePage.makeDeck('Sounds', [{ av: 'e:static', label: 'Stop', type: 'sfx', value: 'stop' }]));
    await toastHas('Your deck has 20 pages already. Remove one in the Deck tab.');
    assert((await ev(() => window.Ombrel.C.deck.pages.length)) === 20, 'a page was added');
    await ev((d) => { window.Ombrel.C.deck = d; window.Ombrel.save(true); }, saved);
    await ev(() => document.querySelector('#dlg').open && document.querySelector('#dlg').close());
  });
};
