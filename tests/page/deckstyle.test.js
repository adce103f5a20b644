'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const S = require('../../web/deckstyle.js');
const K = require('../../web/deckkeys.js');
const { fakeCtx, named, sets } = require('./fakectx.js');

test('the pad recipe takes its defaults; bad fields fall back', () => {
  const D = { pat: 'plain', col: '#121a26', acc: '#00e5ff', dim: 0.35, edge: false, img: '' };
  for (const [sl, want] of [[null, D], [undefined, D], ['', D], ['{x', D], [{ pat: 'hex' }, Object.assign({}, D, { pat: 'hex' })],
    [{ pat: 'tartan', col: 'red', acc: '#12345', dim: 3, edge: 1, img: 5 }, Object.assign({}, D, { dim: 0.85, edge: true })],
    ['{"pat":"photo","dim":0}', Object.assign({}, D, { pat: 'photo', dim: 0 })]]) {
    assert.deepEqual(S.padOf(sl), want, JSON.stringify(sl));
  }
  assert.deepEqual(S.PATTERNS.map((p) => p[0]), ['plain', 'carbon', 'hex', 'grid', 'stripes', 'dots', 'camo', 'glow', 'brushed', 'photo']);
  assert.equal(S.PATTERNS[9][1], 'My photo');
});

test('Save\'s quality steps: 0.85 down by 0.1 while over 850,000 and above 0.4; kept only up to 900,000', () => {
  const by = (sizes) => (q) => 'x'.repeat(sizes[q.toFixed(2)] || 0);
  for (const [sizes, tries, keep] of [
    [{ '0.85': 850000 }, [0.85], true],
    [{ '0.85': 850001, '0.75': 400000 }, [0.85, 0.75], true],
    [{ '0.85': 2e6, '0.75': 2e6, '0.65': 2e6, '0.55': 2e6, '0.45': 2e6, '0.35': 899999 }, [0.85, 0.75, 0.65, 0.55, 0.45, 0.35], true],
    [{ '0.85': 2e6, '0.75': 2e6, '0.65': 2e6, '0.55': 2e6, '0.45': 2e6, '0.35': 900001 }, [0.85, 0.75, 0.65, 0.55, 0.45, 0.35], false],
  ]) {
    const r = S.encodeSkin(by(sizes));
    assert.deepEqual(r.tries, tries);
    assert.equal(r.keep, keep, JSON.stringify(sizes));
  }
});

test('photo limits and the stored recipe', () => {
  assert.equal(S.PHOTO_MAX, 15000000);
  assert.equal(S.PHOTO_SIDE, 1200);
  assert.deepEqual([K.fitSize(4000, 3000, S.PHOTO_SIDE).w, K.fitSize(4000, 3000, S.PHOTO_SIDE).h], [1200, 900]);
  const small = 'data:image/jpeg;base64,' + 'a'.repeat(3000), big = 'data:image/jpeg;base64,' + 'a'.repeat(3500);
  assert.equal(S.storedRecipe({ pat: 'photo', img: small }).img, small);
  assert.equal(S.storedRecipe({ pat: 'photo', img: big }).img, '');
  assert.equal(S.storedRecipe({ pat: 'photo', img: big }).pat, 'photo');
});

test('readouts and the preview grid', () => {
  assert.deepEqual([0, 3, 14].map(S.thickLabel), ['thin', '3 px', '14 px']);
  assert.deepEqual([0, 22].map(S.roundLabel), ['usual', '22 px']);
  assert.deepEqual([0, 0.35, 0.85].map(S.pctLabel), ['0%', '35%', '85%']);
  const g = S.previewGrid(8, 2, 480, 300);
  assert.deepEqual([g.k, g.gap, g.x0, g.y0], [47, 8, (480 - 8 * 47 - 56) / 2, (300 - 2 * 47 - 8) / 2]);
  assert.equal(S.previewGrid(2, 6, 480, 300).k, 260 / 6 - 8);
});

test('pad patterns: camouflage from seed 5 (26 blots a shade), the edge, grid lines', () => {
  const draw = (p) => {
    const g = fakeCtx();
    S.drawPad(g, 960, 600, S.padOf(p), null);
    return g;
  };
  let g = draw({ pat: 'camo' });
  const e = named(g, 'ellipse');
  assert.equal(e.length, 78);
  const r = K.seeded(5);
  assert.deepEqual(e[0].slice(1, 6), [r() * 960, r() * 600, 30 + 70 * r(), 16 + 40 * r(), 3 * r()]);
  g = draw({ pat: 'plain', edge: true, acc: '#ff4fd8' });
  assert.deepEqual(named(g, 'strokeRect').map((x) => x.slice(1)), [[3, 3, 954, 594]]);
  assert.ok(sets(g, 'shadowBlur').includes(18));
  g = draw({ pat: 'grid' });
  assert.equal(named(g, 'moveTo').length, Math.floor(960 / 32) + 1 + Math.floor(600 / 32) + 1);
  g = draw({ pat: 'brushed' });
  assert.equal(named(g, 'fillRect').length, 2 + 600);
  assert.equal(sets(g, 'fillStyle')[0], '#121a26');
});
