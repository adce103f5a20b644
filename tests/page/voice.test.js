'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const P = require('../../web/voice.js');

test('avatars: data URLs, known emoji keys and plain names only; anything else is the "mine" emoji', () => {
  const cases = [
    ['headset', 'file', '/web/voice/headset.webp'],
    ['abc123', 'file', '/web/voice/abc123.webp'],
    ['e:ghost', 'emoji', 'ghost'],
    ['e:helmet', 'emoji', 'helmet'],
    ['e:nope', 'emoji', 'mine'],
    ['', 'emoji', 'mine'],
    [null, 'emoji', 'mine'],
    ['Headset', 'emoji', 'mine'],
    ['../../api/quit', 'emoji', 'mine'],
    ['x" onerror="a', 'emoji', 'mine'],
    ['e:', 'emoji', 'mine'],
    ['a'.repeat(41), 'emoji', 'mine'],
    ['data:image/png;base64,iVBORw==', 'data', 'data:image/png;base64,iVBORw=='],
    ['data:image/png;base64,iV"><b>', 'emoji', 'mine'],
    ['data:text/html;base64,PGI+', 'emoji', 'mine'],
  ];
  for (const [img, kind, what] of cases) {
    const a = P.avatarOf(img);
    assert.equal(a.kind, kind, String(img));
    assert.equal(kind === 'emoji' ? a.key : a.src, what, String(img));
  }
  // What an own voice keeps from a member's voice: what the card showed.
  for (const [img, kept] of [['e:ghost', 'e:ghost'], ['headset', 'headset'], ['e:mine', 'e:mine'], ['e:nope', ''],
    ['x" onerror="a', ''], ['../../api/quit', ''], ['data:image/png;base64,iVBORw==', 'data:image/png;base64,iVBORw=='],
    ['data:image/png;base64,' + 'A'.repeat(40000), ''], [undefined, '']])
    assert.equal(P.keptPic(img), kept, String(img).slice(0, 30));
  assert.deepEqual(P.avatarOf('e:static'), { kind: 'emoji', key: 'static', emoji: '📺', inner: '#222', outer: '#999' });
});

test('deck pages: 5 columns, 2..6 rows, made keys first, the same name replaced, no 21st page', () => {
  for (const [keys, rows] of [[0, 2], [1, 2], [10, 2], [11, 3], [15, 3], [24, 5], [26, 6], [30, 6], [40, 6]]) {
    const made = Array.from({ length: keys }, (_, i) => ({ img: 'data:image/png;base64,A' + i, type: 'voice', value: 'v' + i }));
    const p = P.deckPage('Voices', made);
    assert.equal(p.rows, rows, keys + ' keys');
    assert.equal(p.cols, 5);
    assert.equal(p.buttons.length, 5 * rows);
    const n = Math.min(keys, 30);
    if (n) assert.deepEqual(p.buttons[n - 1], { look: null, img: made[n - 1].img, act: { type: 'voice', value: 'v' + (n - 1) } });
    if (n < 5 * rows) assert.deepEqual(p.buttons[n], { look: null, img: '', act: { type: '', value: '' } });
  }
  const pages = (n) => Array.from({ length: n }, (_, i) => ({ name: i === 3 ? 'Voices' : 'Page ' + i }));
  assert.equal(P.deckSlot(pages(5), 'Voices'), 3);
  assert.equal(P.deckSlot(pages(5), 'Sounds'), 5);
  assert.equal(P.deckSlot(pages(20), 'Voices'), 3);
  assert.equal(P.deckSlot(pages(20), 'Sounds'), -1);
  assert.equal(P.deckSlot([], 'Sounds'), 0);
});

test('deck keys: the voice deck from favourites or the first 13 voices; the sound deck stops and 29 clips', () => {
  const presets = Array.from({ length: 47 }, (_, i) => ({ id: 'p' + i, name: 'Voice ' + i, img: 'e:ghost' }));
  const mine = [{ id: 'm1', name: 'My one', img: 'e:mine' }];
  const all = mine.concat(presets);
  let k = P.voiceDeckKeys([], all, presets);
  assert.equal(k.length, 15);
  assert.deepEqual(k.slice(0, 2).map((x) => [x.label, x.type, x.value, x.av]),
    [['Voice on/off', 'voice', 'toggle', 'e:mine'], ['Next voice', 'voice', 'next', 'e:softtune']]);
  assert.equal(k[14].value, 'p12');
  const favs = ['m1', 'gone'].concat(presets.slice(0, 22).map((p) => p.id));
  k = P.voiceDeckKeys(favs, all, presets);
  assert.equal(k.length, 24);
  assert.equal(P.deckRows(k.length), 5);
  assert.deepEqual([k[2].value, k[3].value, k[3].label, k[23].value], ['m1', 'p0', 'Voice 0', 'p19']);
  const clips = Array.from({ length: 40 }, (_, i) => ({ id: 'c' + i, name: 'Clip ' + i, img: i ? '' : 'data:image/png;base64,AA' }));
  const s = P.soundDeckKeys(clips);
  assert.equal(s.length, 30);
  assert.deepEqual([s[0].label, s[0].value, s[0].av, s[1].av, s[2].av, s[29].value], ['Stop', 'stop', 'e:static', clips[0].img, 'e:radio', 'c28']);
  assert.equal(P.deckRows(s.length), 6);
  assert.equal(P.soundDeckName('All'), 'Sounds');
  assert.equal(P.soundDeckName('Raid'), 'Sounds · Raid');
});

test('labels: two characters off while wider than 176 and longer than 3, "…" when cut', () => {
  const w = (s) => s.length * 10;  // 10 px a character
  const cases = [
    ['Gamer Guy', 'Gamer Guy'],
    ['A'.repeat(17), 'A'.repeat(17)],
    ['A'.repeat(18), 'A'.repeat(16) + '…'],
    ['A'.repeat(19), 'A'.repeat(15) + '…'],
    ['', ''],
  ];
  for (const [text, want] of cases) assert.equal(P.cutLabel(text, w), want, text);
  const cut = P.cutLabel('A very long voice name here', w);
  assert.ok(w(cut) <= 176 && cut.endsWith('…'), cut);
  assert.equal(P.cutLabel('WWWWWW', () => 999), 'WW…', 'stops at 3 characters or fewer');
});

test('own copies: "My" + name, a target turned into a fixed pitch in halves from the calibration or 135 Hz', () => {
  const kid = { id: 'cap', name: 'Kid', cat: 'People', img: 'cap', target: 285, formant: 4 };
  const c = P.ownCopy(kid, 0, 36 ** 5);
  assert.deepEqual(c, { id: 'm100000', name: 'My Kid', cat: 'Mine', img: 'cap', target: 0, formant: 4, pitch: 13 });
  assert.equal(P.ownCopy(kid, 150, 1).pitch, 11);
  assert.equal(P.ownCopy({ name: 'x'.repeat(50), pitch: 3 }, 0, 1).name.length, 40);
  assert.equal(P.ownCopy({ name: 'Monster', pitch: -9 }, 0, 1).pitch, -9);
});

test('chips: off remembers the amount, on brings it back or the chip\'s own; Pitch goes by the chip as shown', () => {
  const mem = {}, v = { id: 'm1', echo: 0.45, pitch: 2 };
  P.flipChip(v, 'echo', P.chipOn(v, 'echo'), mem);
  assert.deepEqual([v.echo, mem.echo], [0, 0.45]);
  P.flipChip(v, 'echo', P.chipOn(v, 'echo'), mem);
  P.flipChip(v, 'reverb', P.chipOn(v, 'reverb'), mem);
  assert.deepEqual([v.echo, v.reverb], [0.45, 0.4]);
  // "Gamer Guy" aims at 160 Hz; for a user calibrated at 160 Hz the copy's
  // fixed pitch is 0, but its Pitch chip was shown on, so a tap switches it off.
  const guy = { id: 'headset', name: 'Gamer Guy', target: 160, formant: 0.5 };
  const copy = P.ownCopy(guy, 160, 1);
  assert.equal(copy.pitch, 0);
  P.flipChip(copy, 'pitch', P.chipOn(guy, 'pitch'), {});
  assert.deepEqual([copy.pitch, copy.target], [0, 0]);
  const kid = P.ownCopy({ name: 'Kid', target: 285 }, 0, 1);
  P.flipChip(kid, 'pitch', true, mem);
  assert.deepEqual([kid.pitch, mem.pitch], [0, 13]);
});

test('texts: shown values, summaries, the live line and the sensitivity meter', () => {
  const shown = [['pitch', 2, '+2 st'], ['pitch', -1.5, '-1.5 st'], ['pitch', 0, '0 st'], ['formant', 0, 'yours'],
    ['formant', 2.5, 'smaller 2.5'], ['formant', -1, 'bigger 1'], ['tune', 0, 'off'], ['tune', 0.45, '45%'], ['mono', 0, 'off'],
    ['mono', 110, '110 Hz'], ['ringHz', 60, '60 Hz'], ['echoMs', 220, '220 ms'], ['highCut', 0, 'off'], ['gain', 3, '+3 dB'],
    ['gain', -2, '-2 dB'], ['reverb', 0.15, '15%']];
  for (const [k, v, want] of shown) assert.equal(P.shown(k, v), want, k + ' ' + v);
  assert.equal(P.summary({ target: 160, formant: 0.5 }), 'voice at ~160 Hz · smaller head');
  assert.equal(P.summary({ pitch: -9, formant: -6, drive: 0.3, reverb: 0.2 }), 'pitch -9 · bigger body');
  assert.equal(P.summary({ drive: 0.5, crush: 0.2, lowCut: 700, highCut: 2600, noise: 0.25 }), 'radio · static');
  assert.equal(P.summary({}), 'your own voice, cleaned up');
  assert.equal(P.micSummary({ sens: 0 }), 'Sensitivity 0 dB');
  assert.equal(P.micSummary({ sens: -80, ns: 2, agc: true, clear: true }), 'Always on · noise suppression medium, auto volume, clearer');
  assert.equal(P.micSummary({ sensAuto: true, rumble: true }), 'Sensitivity: auto · no rumble');
  const live = [
    [{ calibrating: true, status: 'on' }, {}, '🎙 Listening… talk normally (count to five).'],
    [{ status: 'No microphone found.' }, {}, '⚠ No microphone found.'],
    [{ status: 'on', cable: 'CABLE Input', hearOn: 'Speakers', f0: 150.4 }, { on: true }, '● Live → CABLE Input · hearing on Speakers · your pitch 150 Hz'],
    [{ status: 'on', testing: true }, {}, '▶ Trying it: talk and you’ll hear the voice. ● Live'],
    [{ status: 'on' }, {}, '○ Clean voice going to the virtual mic'],
    [{ status: 'off' }, { on: true }, 'Starting…'],
    [{}, {}, 'Off · turn it on (top right), or press Try it.'],
  ];
  for (const [st, vc, want] of live) assert.equal(P.liveLine(st, vc), want);
  assert.equal(P.meterText({ status: 'on', open: false }, { sens: 0 }), 'Below 0 dB is muted. Muted now.');
  assert.equal(P.meterText({ status: 'on', open: true }, { sens: -80 }), 'Always on: everything goes through. Drag the bar to set where muting starts.');
  assert.equal(P.meterText({ status: 'on', open: true, th: -52.4 }, { sensAuto: true }),
    'Below -52 dB is muted (set by itself from your room’s noise). You’re coming through.');
  assert.equal(P.meterText({ status: 'off' }, {}), 'Press Try it (or turn the voice on) to see your mic level here.');
  assert.deepEqual([P.meterPct(-80), P.meterPct(-40), P.meterPct(0), P.meterPct(10), P.meterPct(NaN)], [0, 50, 100, 100, 0]);
  assert.ok(P.matches({ name: 'Deep Voice', cat: 'People' }, '  deep  people '));
  assert.ok(!P.matches({ name: 'Deep Voice', cat: 'People' }, 'deep robots'));
});

test('clip rows: 300 waveform columns of the largest magnitude; handles 0.05 s apart; Shorten needs a change', () => {
  const n = 600, b = new Uint8Array(44 + n * 2), dv = new DataView(b.buffer);
  for (let i = 0; i < n; i++) dv.setInt16(44 + i * 2, i === 5 ? -32768 : i === 598 ? 16384 : 100, true);
  const cols = P.waveColumns(b);
  assert.equal(cols.length, 300);
  assert.deepEqual([cols[0], cols[2], cols[1], cols[299]], [100 / 32768, 1, 100 / 32768, 0.5]);
  assert.deepEqual(P.waveColumns(new Uint8Array(44)), new Array(300).fill(0));
  assert.deepEqual(P.handles(2, 2.02, 5, 'start'), [1.97, 2.02]);
  assert.deepEqual(P.handles(2, 2.02, 5, 'end'), [2, 2.05]);
  assert.deepEqual(P.handles(4.99, 5, 5, 'end'), [4.99, 5]);
  assert.deepEqual(P.handles(0, 0.01, 5, 'end'), [0, 0.05]);
  assert.deepEqual(P.handles(-1, 9, 5, 'end'), [0, 5]);
  assert.ok(P.spansAll(0.01, 4.99, 5));
  assert.ok(!P.spansAll(0.05, 5, 5));
  assert.ok(!P.spansAll(0, 4.9, 5));
});
