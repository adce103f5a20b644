'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XD = require('../../web/xdisplay.js');

const base = { kind: 'display', bright: 0, contrast: 1, gamma: 1, shadows: 0, temp: 0, vibrance: 0 };

test('clean: numbers and numeric text clamped, defaults for the rest, vibrance off or 50..100', () => {
  const cases = [
    [{ vibrance: 20 }, { vibrance: 50 }],
    [{ vibrance: 0 }, {}],
    [{ vibrance: 0.4 }, {}],
    [{ vibrance: 0.6 }, { vibrance: 50 }],
    [{ vibrance: 49.4 }, { vibrance: 50 }],
    [{ vibrance: 77.5 }, { vibrance: 78 }],
    [{ vibrance: 140 }, { vibrance: 100 }],
    [{ gamma: '3' }, { gamma: 2.2 }],
    [{ gamma: ' 1.5 ' }, { gamma: 1.5 }],
    [{ bright: -1, contrast: 9, shadows: -2, temp: 4 }, { bright: -0.3, contrast: 1.5, shadows: 0, temp: 1 }],
    [{ bright: 'x', contrast: null, gamma: true, shadows: '', temp: NaN, vibrance: Infinity }, {}],
    [{ kind: 'sound', name: 'kept out', gamma: 1.2 }, { gamma: 1.2 }],
    [null, {}], [5, {}], [[1, 2], {}], ['TMD1:', {}],
  ];
  for (const [input, want] of cases) assert.deepEqual(XD.clean(input), Object.assign({}, base, want), JSON.stringify(input));
  assert.deepEqual(Object.keys(XD.clean({ vibrance: 60, temp: 1, kind: 'x' })),
    ['kind', 'bright', 'contrast', 'gamma', 'shadows', 'temp', 'vibrance']);
});

test('share code: "TMD1:" and base64 of the cleaned JSON; anything else is no display code', () => {
  const code = XD.enc({ gamma: 1.35, shadows: 0.55, name: 'dropped' });
  assert.equal(code, 'TMD1:' + Buffer.from('{"kind":"display","bright":0,"contrast":1,"gamma":1.35,"shadows":0.55,"temp":0,"vibrance":0}').toString('base64'));
  assert.deepEqual(XD.dec('\n ' + code + ' '), Object.assign({}, base, { gamma: 1.35, shadows: 0.55 }));
  const j = (o) => 'TMD1:' + Buffer.from(typeof o === 'string' ? o : JSON.stringify(o)).toString('base64');
  assert.deepEqual(XD.dec(j({ vibrance: 20, gamma: '3' })), Object.assign({}, base, { vibrance: 50, gamma: 2.2 }));
  assert.deepEqual(XD.dec(j({ note: 'x' })), base, 'a profile without values is the neutral one');
  assert.equal(XD.dec(j({})), null, '"{}" is shorter than a code');
  const bad = ['', 'TMD1:', 'TMD1:abc', 'TMD1:' + 'A'.repeat(2001), 'TMD1:' + 'QUFB'.repeat(1250), 'TMD1:!!!!!!!!!!!!',
    'TMX1:' + code.slice(5), 'TMC1:' + code.slice(5), 'TMS1:' + code.slice(5), 'tmd1:' + code.slice(5),
    j('not json at all'), j(5), j('"text"'), j([1, 2, 3, 4, 5]), j({ kind: 'cursor', size: 50 }),
    'TMD1:' + Buffer.from([0x7b, 0xff, 0xfe, 0x7d, 0x20, 0x20, 0x20, 0x20]).toString('base64'), null, 42, {}];
  for (const b of bad) assert.equal(XD.dec(b), null, String(b).slice(0, 40));
  const long = JSON.stringify({ gamma: 2, pad: 'x'.repeat(1400) });
  const p = Buffer.from(long).toString('base64');
  assert.ok(p.length <= 2000 && XD.dec('TMD1:' + p).gamma === 2, 'long but within the window');
});

test('ten named profiles d1..d10, made once and cleaned', () => {
  const P = XD.presets();
  assert.equal(P, XD.presets());
  assert.deepEqual(P.map((p) => p.id + ' ' + p.name), ['d1 Night vision', 'd2 Competitive', 'd3 Vivid', 'd4 Cinematic',
    'd5 Warm evening', 'd6 Cool & crisp', 'd7 Deep shadows', 'd8 Punchy', 'd9 Soft', 'd10 Grayscale-ish']);
  assert.deepEqual(P[1].cfg, Object.assign({}, base, { gamma: 1.15, shadows: 0.35, contrast: 1.08, vibrance: 70 }));
  assert.deepEqual(P[6].cfg, Object.assign({}, base, { gamma: 1.5, shadows: 0.8, bright: 0.04 }));
});

test('lut: the built-in profiles at inputs 0, 96 and 255, red green blue', () => {
  // Worked out apart from the page code, from the preview formula.
  const cases = [
    ['night', { contrast: 1, gamma: 1.35, shadows: 0.55 }, [[0, 0, 0], [154, 154, 154], [255, 255, 255]]],
    ['comp', { contrast: 1.08, gamma: 1.15, shadows: 0.35, vibrance: 70 }, [[0, 0, 0], [130, 130, 130], [255, 255, 255]]],
    ['vivid', { contrast: 1.06, vibrance: 80 }, [[0, 0, 0], [94, 94, 94], [255, 255, 255]]],
    ['cinema', { contrast: 1.12, gamma: 0.92, temp: -0.15 }, [[0, 0, 0], [83, 82, 78], [255, 255, 253]]],
    ['warm', { temp: -0.55 }, [[0, 0, 0], [96, 90, 74], [255, 238, 196]]],
    ['esports', { contrast: 1.12, gamma: 1.22, shadows: 0.45, vibrance: 85 }, [[0, 0, 0], [142, 142, 142], [255, 255, 255]]],
    ['daylight', { bright: 0.06, contrast: 1.04, gamma: 1.08, temp: 0.12 }, [[10, 10, 10], [113, 116, 118], [255, 255, 255]]],
    ['deep', { contrast: 1.2, gamma: 0.9, vibrance: 60 }, [[0, 0, 0], [78, 78, 78], [255, 255, 255]]],
    ['cool', { gamma: 1.12, shadows: 0.3, temp: 0.35 }, [[0, 0, 0], [111, 121, 124], [228, 248, 255]]],
    ['soft', { bright: -0.05, contrast: 0.92, gamma: 1.02, temp: -0.3 }, [[0, 0, 0], [87, 84, 76], [232, 224, 203]]],
    ['pop', { contrast: 1.1, gamma: 1.02, vibrance: 100 }, [[0, 0, 0], [95, 95, 95], [255, 255, 255]]],
  ];
  for (const [name, p, want] of cases) {
    const t = XD.lut(p);
    const got = [0, 96, 255].map((i) => [t[0][i], t[1][i], t[2][i]]);
    assert.deepEqual(got, want, name);
  }
  const id = XD.lut({});
  for (let i = 0; i < 256; i++) assert.ok(id[0][i] === i && id[1][i] === i && id[2][i] === i, 'neutral at ' + i);
});

test('shade: tables, then vibrance that moves dull colours more than strong ones; grey stays grey', () => {
  const px = () => new Uint8ClampedArray([100, 150, 200, 255, 120, 120, 120, 7, 255, 0, 0, 255]);
  assert.deepEqual(Array.from(XD.shade(px(), {})), Array.from(px()), 'neutral and vibrance off change nothing');
  assert.deepEqual(Array.from(XD.shade(px(), { vibrance: 50 })), Array.from(px()), 'vibrance 50 is neutral');
  // vibrance 100: v = 1; for (100,150,200): m = 150, k = 1 + 0.9 x (1 - 100/255) = 1.547.
  assert.deepEqual(Array.from(XD.shade(px(), { vibrance: 100 })), [73, 150, 227, 255, 120, 120, 120, 7, 255, 0, 0, 255]);
});
