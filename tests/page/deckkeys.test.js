'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const K = require('../../web/deckkeys.js');
const { fakeCtx, named, sets } = require('./fakectx.js');

test('a look takes the default of every missing field; a stored look that does not read is none', () => {
  const D = { hr: 2, bg: 'grad', c1: '#0b1220', c2: '#1f2937', ic: '#00e5ff', im: 'flat', is: 0.56, iy: 0, icon: null,
    label: '', lp: 'bottom', ls: 18, lc: '#ffffff', rad: 18, glow: true, border: true };
  for (const [look, want] of [
    [{}, D], [null, D], ['', D], ['{bad', D], [[1, 2], D], ['{"bg":"hex"}', Object.assign({}, D, { bg: 'hex' })],
    [{ rad: 0, glow: false, icon: 'x' }, Object.assign({}, D, { rad: 0, glow: false })],
    [{ icon: { set: 'brands', name: 'discord' }, pending: 'url' }, Object.assign({}, D, { icon: { set: 'brands', name: 'discord' }, pending: 'url' })],
  ]) assert.deepEqual(K.lookOf(look), want, JSON.stringify(look));
});

test('fifteen backgrounds and six icon styles by their names', () => {
  assert.deepEqual(K.BGS.map((b) => b[0]), ['solid', 'grad', 'glass', 'carbon', 'neon', 'tech', 'black', 'chrome', 'bevel',
    'corners', 'frame', 'dots', 'stripes', 'hex', 'camo']);
  assert.deepEqual(K.BGS.find((b) => b[0] === 'bevel'), ['bevel', '3D']);
  assert.deepEqual(K.ICON_STYLES.map((b) => b.join(':')), ['flat:Flat', 'brand:Brand colors', 'chrome:Chrome', 'd3:3D',
    'outline:Outline', 'duo:Two-tone']);
});

test('each background draws its base and overlay', () => {
  const base = (bg) => {
    const g = fakeCtx();
    K.drawBackground(g, K.lookOf({ bg, c1: '#112233', c2: '#445566' }));
    return g;
  };
  for (const [bg, check] of [
    ['black', (g) => assert.equal(sets(g, 'fillStyle')[0], '#000')],
    ['solid', (g) => assert.equal(sets(g, 'fillStyle')[0], '#112233')],
    ['grad', (g) => assert.deepEqual(sets(g, 'fillStyle')[0].stops, [[0, '#112233'], [1, '#445566']])],
    ['carbon', (g) => assert.equal(named(g, 'fillRect').length, 1 + 24 * 12)],
    ['neon', (g) => assert.deepEqual([sets(g, 'shadowBlur')[0], sets(g, 'lineWidth')[0]], [32, 3])],
    ['dots', (g) => assert.deepEqual(named(g, 'arc').slice(0, 2).map((a) => a.slice(1, 4)), [[12, 8, 2], [24, 8, 2]])],
    ['frame', (g) => assert.deepEqual(named(g, 'strokeRect').map((r) => r.slice(1)), [[14, 14, 116, 116], [18, 18, 108, 108]])],
    ['chrome', (g) => assert.equal(sets(g, 'fillStyle')[2], 'rgba(17,34,51,0.3333333333333333)')],
    ['camo', (g) => assert.equal(named(g, 'ellipse').length, 27)],
  ]) check(base(bg));
  // The frame's second outline is red while c2 is the default.
  const g = fakeCtx();
  K.drawBackground(g, K.lookOf({ bg: 'frame' }));
  assert.ok(sets(g, 'strokeStyle').includes('rgba(255,46,77,0.7)'));
});

test('camouflage follows the seeded generator: 7 for keys, each r the next value', () => {
  const r = K.seeded(7);
  let s = 7n;
  for (let i = 0; i < 50; i++) {
    s = (s * 16807n) % 2147483647n;
    assert.equal(r(), Number(s) / 2147483647);
  }
  const g = fakeCtx();
  K.drawBackground(g, K.lookOf({ bg: 'camo' }));
  const e = named(g, 'ellipse')[0];
  const q = K.seeded(7);
  const [x, y, a, b, rot] = [q(), q(), q(), q(), q()];
  assert.deepEqual(e.slice(1, 6), [x * 144, y * 144, 10 + 22 * a, 6 + 14 * b, 3 * rot]);
});

test('brand colours: 90 names, matched with everything but a-z and 0-9 removed', () => {
  assert.equal(Object.keys(K.BRAND).length, 90);
  for (const [name, c] of [['discord', '#5865f2'], ['Discord', '#5865f2'], ['Battle-Dot-Net', '#148eff'], ['battle.net', ''], ['itch-dot-io', '#fa5c5c'],
    ['itchdotio', '#fa5c5c'], ['ko-fi', '#ff5e5b'], ['x', '#ffffff'], ['nothing', ''], [null, '']]) {
    assert.equal(K.brandColor(name), c, String(name));
  }
});

test('labels are cut one character at a time and end in "…"', () => {
  const m = (s) => s.length * 10;
  for (const [t, want] of [['Short', 'Short'], ['0123456789012', '0123456789012'], ['01234567890123', '012345678901…'],
    ['A much longer label', 'A much longe…'], ['', '']]) {
    assert.equal(K.fitLabel(t, 130, m), want, t);
  }
});

test('icon place: centre by label place, plus the shift', () => {
  for (const [look, cy] of [[{}, 72], [{ label: 'x' }, 0.43 * 144], [{ label: 'x', lp: 'top' }, 0.58 * 144],
    [{ label: 'x', lp: 'center' }, 72], [{ label: 'x', lp: 'none' }, 72], [{ label: 'x', iy: 0.1 }, 0.43 * 144 + 14.4]]) {
    assert.ok(Math.abs(K.iconBox(K.lookOf(look)).cy - cy) < 1e-9, JSON.stringify(look));
  }
  assert.equal(K.iconBox(K.lookOf({ is: 0.5 })).s, 72);
});

test('icon sets: names to path and view box; a missing name or bad box is none', () => {
  const one = K.prepSet({ n: ['a', 'b'], d: ['M0 0h24', 'M1 1'], vb: '0 0 24 24' });
  const per = K.prepSet({ n: ['x', 'y'], d: ['M0', 'M1'], vb: ['0 0 448 512', '0 0 0 5'] });
  assert.deepEqual(K.iconOf(one, 'b'), { name: 'b', d: 'M1 1', vb: [0, 0, 24, 24] });
  assert.deepEqual(K.iconOf(per, 'x').vb, [0, 0, 448, 512]);
  assert.equal(K.iconOf(per, 'y'), null);
  assert.equal(K.iconOf(one, 'c'), null);
  assert.equal(K.iconOf(null, 'a'), null);
  assert.equal(K.prepSet({ n: 'a' }), null);
  assert.equal(K.svgOf(one, 'a'), '<svg viewBox="0 0 24 24" aria-hidden="true" focusable="false"><path fill="currentColor" d="M0 0h24"/></svg>');
  assert.match(K.svgOf(one, 'a', '#5865f2"><script>'), /fill="#5865f2&quot;&gt;&lt;script&gt;"/);
});

test('pictures are scaled down, never up', () => {
  for (const [w, h, max, want] of [[4000, 2000, 288, [288, 144]], [100, 50, 288, [100, 50]], [2000, 4000, 1200, [600, 1200]],
    [1201, 1, 1200, [1200, 1]], [288, 288, 288, [288, 288]]]) {
    const z = K.fitSize(w, h, max);
    assert.deepEqual([z.w, z.h], want, w + 'x' + h);
  }
});
