'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XC = require('../../web/xcursor.js');
const X = require('../../web/xhair.js');

const b64 = (s) => Buffer.from(s).toString('base64');

test('cleaning: numbers from text, clamps, colours, shapes and flags', () => {
  assert.deepEqual(XC.clean({}), XC.DEFAULT);
  for (const bad of [null, 7, 'x', [1], true]) assert.deepEqual(XC.clean(bad), XC.DEFAULT, JSON.stringify(bad));
  // [document, the field looked at, what cleaning gives]
  const cases = [
    [{ size: '50' }, 'size', 50], [{ size: 15 }, 'size', 16], [{ size: 97 }, 'size', 96], [{ size: 33.4 }, 'size', 33],
    [{ size: ' ' }, 'size', 32], [{ size: null }, 'size', 32], [{ size: 'big' }, 'size', 32], [{ size: Infinity }, 'size', 32],
    [{ size: true }, 'size', 32], [{ a: 0 }, 'a', 0.2], [{ a: '0.5' }, 'a', 0.5],
    [{ shape: 'triangle' }, 'shape', 'arrow'], [{ shape: 'rifle' }, 'shape', 'rifle'], [{ shape: 'constructor' }, 'shape', 'arrow'],
    [{ color: '#FF2E4D' }, 'color', '#ff2e4d'], [{ color: 'red' }, 'color', '#00e5ff'], [{ color: '#ff2e4' }, 'color', '#00e5ff'],
    [{ color2: '#ABCDEF' }, 'color2', '#abcdef'], [{ color2: 'white' }, 'color2', ''],
    [{ ol: { w: 9, on: 'no', color: '#FFFFFF' } }, 'ol', { on: true, w: 4, color: '#ffffff' }],
    [{ ol: 'thick' }, 'ol', XC.DEFAULT.ol], [{ glow: { on: true, r: '0', a: 2 } }, 'glow', { on: true, r: 1, a: 1 }],
    [{ v: 7, kind: 'crosshair' }, 'kind', 'cursor'], [{ v: 7 }, 'v', 1],
  ];
  for (const [doc, key, want] of cases) assert.deepEqual(XC.clean(doc)[key], want, JSON.stringify(doc));
});

test('share codes: round trip, 10 to 4000 characters, other kinds and broken codes refused', () => {
  const d = { shape: 'sword', size: '40', color: '#FFC400', color2: '#ffffff', glow: { on: true }, name: 'x' };
  assert.ok(XC.enc(d).startsWith('TMC1:'));
  assert.deepEqual(XC.dec(XC.enc(d)), XC.clean(d));
  assert.deepEqual(XC.dec(' \n' + XC.enc(d) + '  '), XC.clean(d), 'white space trimmed');
  assert.equal(XC.dec('TMC1:' + b64('{"shape":"dot"}')).shape, 'dot');
  const long = 'TMC1:' + b64(JSON.stringify({ shape: 'ring', pad: 'x'.repeat(2950) }));
  assert.ok(long.length - 5 <= 4000 && XC.dec(long).shape === 'ring', 'a payload just under 4000 characters');
  const bad = [
    'TMC1:' + 'A'.repeat(9), 'TMC1:', 'TMC1:' + b64('{"a":1'), 'TMC1:' + b64('not json!'),
    'TMC1:' + b64(JSON.stringify({ pad: 'x'.repeat(3000) })), 'TMC1:' + 'A'.repeat(5000),
    X.enc({ color: '#ff0000' }), 'TMX1:' + XC.enc(d).slice(5), 'TMC1:abc$defghijk', 'TMC1:AAAA=AAAAAAA',
    'TMC1:' + Buffer.from([0xff, 0xfe, 0x7b, 0x7d, 0x20, 0x20, 0x20, 0x20]).toString('base64'), 42, null, '',
  ];
  for (const code of bad) assert.equal(XC.dec(code), null, String(code).slice(0, 40));
});

test('ready-made cursors: 18 shapes x 3 styles x 16 colours in group, style, shape, colour order', () => {
  const P = XC.presets();
  assert.equal(P.length, 864);
  assert.equal(P, XC.presets(), 'built once');
  assert.deepEqual([P[0].id, P[0].name, P[0].style, P[0].color], ['q1', 'Arrow · Cyan', 'arrow', 'Cyan']);
  assert.deepEqual(P[0].cfg, XC.clean({ shape: 'arrow', color: '#00e5ff' }));
  assert.equal(P[16].name, 'Slim arrow · Cyan');
  assert.equal(P[192].name, 'Arrow · Cyan · Glow', 'the older group has 12 x 16 solid cursors first');
  assert.equal(P[576].name, 'Sword · Cyan', 'the newer group follows the older one');
  assert.equal(P[863].name, 'Rifle · Mint · Fade');
  assert.deepEqual(P.map((p) => p.id), P.map((p, i) => 'q' + (i + 1)));
  for (const p of P) {
    assert.deepEqual(p.cfg, XC.clean(p.cfg), p.name + ' is clean');
    const glow = p.name.endsWith(' · Glow'), fade = p.name.endsWith(' · Fade'), black = p.color === 'Black';
    assert.deepEqual([p.cfg.size, p.cfg.ol.w, p.cfg.glow.on], glow ? [44, 1.5, true] : [32, 2, false], p.name);
    assert.equal(p.cfg.ol.color, black && !glow ? '#ffffff' : '#000000', p.name);
    assert.equal(p.cfg.color2, fade ? (black ? '#555555' : '#ffffff') : '', p.name);
  }
  assert.equal(new Set(P.map((p) => p.style)).size, 18);
});

test('hot spots: shape tips, role table, the small cursor of busy-in-background and help', () => {
  // Unit hot spots of the shapes.
  assert.deepEqual(XC.geom('sword').hot, [0, 0], 'the sword\'s tip is the top-left corner of its box');
  for (const [k] of XC.SHAPES) {
    const g = XC.geom(k);
    const xs = g.cmds.filter((c) => c[0] === 'M' || c[0] === 'L').map((c) => c[1]);
    const ys = g.cmds.filter((c) => c[0] === 'M' || c[0] === 'L').map((c) => c[2]);
    if (xs.length) assert.ok(Math.min(...xs) > -1e-9 && Math.max(...xs) < 1 + 1e-9 && Math.min(...ys) > -1e-9 && Math.max(...ys) < 1 + 1e-9, k + ' fits its box');
    assert.ok(g.hot.every((v) => v >= -1e-9 && v <= 1 + 1e-9), k + ' hot spot in the box');
  }
  for (const k of ['sword', 'dagger', 'ornate', 'arrowhead', 'pistol', 'rifle']) {
    const xs = XC.geom(k).cmds.filter((c) => c[1] !== undefined).flatMap((c) => [c[1], c[2]]);
    assert.ok(Math.abs(Math.max(...xs) - 1) < 1e-9, k + ': the larger extent fills the box');
    assert.ok(XC.geom(k).hot[0] < 0.1 && XC.geom(k).hot[1] < 0.1, k + ' points up and to the left');
  }
  assert.deepEqual(XC.geom('diamond').hot, [0.5, 0.5]);
  assert.deepEqual(XC.geom('round').pts, [[0, 0], [0, 0.74]]);
  assert.equal(XC.geom('star').pts, null, 'no highlight on shapes that do not point');
  // Pixel hot spots: pad = ceil(2 + 1) = 3, S = 26 at size 32.
  const d = { shape: 'arrow', size: 32 };
  const want = { normal: [3, 3], hand: [12, 4], ibeam: [16, 16], up: [16, 3], pen: [4, 28], pin: [16, 28], person: [3, 3] };
  for (const [role, hot] of Object.entries(want)) assert.deepEqual(XC.hotOf(d, role), hot, role);
  // S2 = round(32 x 0.72) - 6 = 17; the dot's centre lands at 3 + 8.5.
  assert.deepEqual(XC.hotOf({ shape: 'dot', size: 32 }, 'help'), [12, 12]);
  assert.deepEqual(XC.hotOf({ shape: 'dot', size: 32 }, 'normal'), [16, 16]);
  assert.deepEqual(XC.hotOf({ shape: 'sword', size: 96, ol: { w: 4 }, glow: { on: true, r: 16 } }, 'normal'), [21, 21]);
  assert.equal(XC.ROLES.length, 17);
  assert.deepEqual(XC.ROLES.map((r) => r[2]).sort(), [32512, 32649, 32513, 32514, 32650, 32515, 32648, 32651, 32646, 32645,
    32644, 32642, 32643, 32516, 32631, 32671, 32672].sort());
});

test('a small cursor with a wide outline and glow keeps a shape of at least half its size', () => {
  for (const size of [16, 17, 32, 96]) {
    const m = XC.metrics(XC.clean({ size, ol: { w: 4 }, glow: { on: true, r: 16 } }));
    assert.ok(m.S >= size / 2 && m.pad >= 0 && m.S + 2 * m.pad === size, size + ': ' + JSON.stringify(m));
  }
  assert.deepEqual(XC.metrics(XC.clean({})), { pad: 3, S: 26 });
  assert.deepEqual(XC.metrics(XC.clean({ ol: { on: false } })), { pad: 1, S: 30 });
});
