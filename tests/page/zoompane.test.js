'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Z = require('../../web/zoompane.js');

const lens = (o) => Object.assign({}, Z.DEFAULT, o);

test('controls show their values in the pane’s words', () => {
  const cases = [['zoom', 2.5, '2.5×'], ['size', 900, '900 px'], ['ringW', 1.5, '1.5 px'], ['ringA', 0.95, '95%'],
    ['feather', 0, '0 px'], ['shadow', 0, 'Off'], ['shadow', 0.45, '45%'], ['dim', 0.85, '85%'], ['ease', 0, 'Instant'],
    ['ease', 90, '90 ms'], ['delay', 0, 'None'], ['delay', 500, '500 ms'], ['sens', 1, 'Same'], ['sens', 0.99, 'Same'],
    ['sens', 0.95, '95%'], ['sens', 0.2, '20%']];
  for (const [k, v, want] of cases) assert.equal(Z.shown(k, v), want, k + ' ' + v);
  assert.deepEqual(Z.RETICLES.map((r) => r[0]), ['none', 'duplex', 'mildot', 'chevron', 'reddot', 'circle', 'german', 'fine', 'bdc',
    'horseshoe', 'holo', 'tri']);
  assert.equal(Z.helpLine(lens({ toggle: true }), 'Mouse 5'), 'Press Mouse 5 to turn the zoom on, and again to turn it off.');
  assert.equal(Z.helpLine(lens({}), 'F4'), 'Hold F4 to zoom the middle of your screen. Let go to stop.');
});

test('the lens side: size over 1080 lines at 1.6 times, at most 0.9 of the height', () => {
  assert.equal(Z.lensSide(320, 360), 320 / 1080 * 360 * 1.6);
  assert.equal(Z.lensSide(800, 360), 0.9 * 360);
  assert.equal(Z.lensSide(undefined, 1080), 320 * 1.6);
});

test('the game list: every game first, then by name with the marks; the button’s three labels', () => {
  const C = { scope: lens({}), games: {
    'zeta.exe': { name: 'Zeta', zoom: 'own', scope: lens({ zoom: 4 }) },
    'alpha.exe': { name: 'alpha', zoom: 'off' },
    'mid.exe': { name: '', zoom: '' },
    'owned.exe': { name: 'Beta', zoom: 'own' },
  } };
  assert.deepEqual(Z.gameEntries(C.games).map((e) => e.key + '|' + e.label), ['|These settings: every game',
    'alpha.exe|alpha (zoom off)', 'owned.exe|Beta', 'mid.exe|mid.exe (uses every-game settings)', 'zeta.exe|Zeta']);
  assert.deepEqual(Z.gameEntries(undefined).length, 1);
  assert.equal(Z.buttonLabel(C, ''), 'Save for the game in front');
  assert.equal(Z.buttonLabel(C, 'zeta.exe'), 'Use every-game settings');
  assert.equal(Z.buttonLabel(C, 'alpha.exe'), 'Give this game its own');
  // "own" without a lens of its own edits the every-game lens.
  assert.equal(Z.lensOf(C, 'owned.exe'), C.scope);
  assert.equal(Z.lensOf(C, 'zeta.exe'), C.games['zeta.exe'].scope);
  assert.equal(Z.lensOf(C, 'gone.exe'), C.scope);
});

test('the game in front gets its own lens, a copy; pressed again it goes; this panel in front changes nothing', () => {
  const C = { scope: lens({ zoom: 3 }), games: {} };
  for (const fg of ['', undefined, 'ombrel.exe', 'Ombrel_host', 'msedge.exe']) {
    assert.deepEqual(Z.toggleOwn(C, '', fg), { game: '', toast: 'Open your game first, then come back and press this.' }, String(fg));
    assert.deepEqual(C.games, {});
  }
  let r = Z.toggleOwn(C, '', 'game.exe');
  assert.deepEqual(r, { game: 'game.exe', toast: 'game.exe has its own zoom now. Changes here apply to it.' });
  const g = C.games['game.exe'];
  assert.deepEqual(Object.keys(g), ['name', 'xhair', 'zoom', 'display', 'cursor', 'ads', 'keep', 'boost', 'off', 'scope']);
  assert.deepEqual([g.name, g.zoom, g.keep, g.off], ['game.exe', 'own', false, false]);
  Z.lensOf(C, 'game.exe').zoom = 6;
  assert.equal(C.scope.zoom, 3, 'editing the game’s lens leaves the every-game lens');
  r = Z.toggleOwn(C, 'game.exe', 'ombrel.exe');
  assert.deepEqual(r, { game: 'game.exe', toast: 'game.exe now uses the every-game zoom.' });
  assert.ok(g.zoom === '' && !('scope' in g));
  // A known game keeps its name and other settings.
  C.games['b.exe'] = { name: 'Bee', xhair: 'off', zoom: 'off', keep: true };
  Z.toggleOwn(C, '', 'b.exe');
  assert.deepEqual([C.games['b.exe'].name, C.games['b.exe'].xhair, C.games['b.exe'].keep, C.games['b.exe'].zoom], ['Bee', 'off', true, 'own']);
});

test('reticles draw on any canvas context without throwing, and "none" draws nothing', () => {
  const calls = [];
  const g = new Proxy({}, { get: (t, k) => (k in t ? t[k] : (...a) => calls.push(k)), set: (t, k, v) => { t[k] = v; return true; } });
  for (const [k] of Z.RETICLES) Z.reticle(g, k, 96, 0.8, '#ff2e4d');
  calls.length = 0;
  Z.reticle(g, 'none', 96, 1, '#fff');
  assert.deepEqual(calls, ['save', 'restore']);
});
