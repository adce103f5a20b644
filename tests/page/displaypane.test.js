'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const D = require('../../web/displaypane.js');

const list = [{ id: 'night', name: 'Night vision' }, { id: 'vivid', name: 'Vivid' }];

test('the status line: normal, a profile, a game’s profile, the Windows limit and an HDR screen', () => {
  const cases = [
    ['', {}, 'Normal colors on your screen'],
    ['', { failed: true, partial: 0.5 }, 'Normal colors on your screen'],
    ['vivid', {}, 'On your screen now: Vivid'],
    ['g1', undefined, 'On your screen now: a game’s profile'],
    ['night', { failed: true, partial: 0.45 }, 'On your screen now: Night vision · shadows at 45% (Windows limit)'],
    ['night', { failed: true, partial: 0 }, 'On your screen now: Night vision'],
    ['night', { failed: false, partial: 0.45 }, 'On your screen now: Night vision'],
    ['night', { ignored: true }, 'On your screen now: Night vision · your screen ignores shadow / gamma changes (often HDR is on); colors, contrast and warmth still work'],
  ];
  for (const [on, info, want] of cases) assert.equal(D.statusLine(on, list, info), want, on + ' ' + JSON.stringify(info));
  assert.equal(D.limitNote('night', { failed: true, fullRange: false }), true);
  assert.equal(D.limitNote('night', { failed: true, fullRange: true }), false);
  assert.equal(D.limitNote('', { failed: true }), false);
  assert.equal(D.limitNote('night', undefined), false);
});

test('the sliders’ words', () => {
  const cases = [['shadows', 0, 'Off'], ['shadows', 0.55, '55%'], ['gamma', 1.35, '1.35'], ['gamma', 1, '1.00'], ['bright', 0.06, '+6%'],
    ['bright', -0.05, '-5%'], ['bright', 0, '0%'], ['contrast', 1.08, '108%'], ['temp', -0.55, 'Warmer'], ['temp', 0.02, 'Neutral'],
    ['temp', -0.02, 'Neutral'], ['temp', 0.05, 'Cooler'], ['vibrance', 0, '50'], ['vibrance', 85, '85']];
  for (const [k, v, want] of cases) assert.equal(D.SHOW[k](v), want, k + ' ' + v);
});

test('the toast after a switch: Windows limited, Windows changed nothing, or all went well', () => {
  const lim = 'On. Windows limited the shadows: see the note.';
  assert.equal(D.shownToast({ ok: false, failed: true, info: { failed: true } }, lim), lim);
  assert.equal(D.shownToast({ ok: false, failed: false, info: { failed: false } }, lim), 'Windows didn\'t change the colors.');
  assert.equal(D.shownToast({ ok: true, failed: false, info: {} }, lim), null);
});

test('new profiles: an id from the clock that no profile holds; names cut to 40; values cleaned in the program’s order', () => {
  assert.equal(D.newId([], 1700000000000), 'p' + (1700000000000).toString(36));
  const taken = [{ id: 'p' + (1700000000000).toString(36) }];
  assert.equal(D.newId(taken, 1700000000000), 'p' + (1700000000001).toString(36));
  const p = D.profileOf('p1', 'x'.repeat(60), { vibrance: 20, gamma: '3', kind: 'display' });
  assert.deepEqual(p, { id: 'p1', name: 'x'.repeat(40), bright: 0, contrast: 1, gamma: 2.2, shadows: 0, temp: 0, vibrance: 50 });
  assert.equal(D.selectedOf('gone', list), 'night');
  assert.equal(D.selectedOf('vivid', list), 'vivid');
  assert.equal(D.selectedOf('x', []), '');
  assert.equal(D.swatchGrey({ gamma: 1.35, shadows: 0.55 }), 154);
});
