'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const A = require('../../web/aim.js');

test('aim scores: no shots score 0, accuracy squares in, reaction lower wins', () => {
  for (const [hits, shots, acc, score] of [[0, 0, 0, 0], [40, 50, 80, 2560], [30, 30, 100, 3000], [1, 3, 33, 11]]) {
    assert.deepEqual(A.shotScore(hits, shots), { acc, score }, hits + '/' + shots);
  }
  assert.equal(A.better('react', 240, 250), true);
  assert.equal(A.better('react', 260, 250), false);
  assert.equal(A.better('react', 250, 250), false);
  assert.equal(A.better('grid', 2600, 2560), true);
  assert.equal(A.better('grid', 100, undefined), true, 'no best yet');
});

test('damaged bests give no bests', () => {
  for (const bad of [null, '', 'not json', '[1,2]', '5', '"x"', 'null']) assert.deepEqual(A.parseBests(bad), {}, String(bad));
  assert.deepEqual(A.parseBests('{"grid":2560,"react":"fast","flick":null,"other":5}'), { grid: 2560 });
});

test('targets land inside the canvas, clear of the others and far from the last hit', () => {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const W = 960, H = 600, s = 1;
  for (const mode of ['grid', 'flick', 'micro']) {
    const targets = [];
    let last = { x: 480, y: 300 };
    for (let i = 0; i < 200; i++) {
      const t = A.place(mode, W, H, s, targets.slice(-2), last, rnd);
      assert.equal(t.r, A.radius(mode, s));
      if (mode === 'micro') assert.ok(Math.abs(t.x - W / 2) <= 0.18 * W && Math.abs(t.y - H / 2) <= 0.2 * H, mode);
      else assert.ok(t.x >= t.r + 20 && t.x <= W - t.r - 20 && t.y >= t.r + 20 && t.y <= H - t.r - 20, mode + ' inside');
      if (mode === 'flick') assert.ok(Math.hypot(t.x - last.x, t.y - last.y) >= 0.35 * 600, 'flick goes far');
      targets.push(t);
      last = t;
    }
  }
});
