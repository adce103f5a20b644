'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../../web/hudpane.js');

test('the map: corners at their anchors, free panels at x and y, an unknown corner at the top right', () => {
  const cases = [
    ['info', { corner: 'tl' }, { left: 0, top: 0 }],
    ['info', { corner: 'br' }, { left: 0.7, top: 0.91 }],
    ['keys', { corner: 'bc' }, { left: 0.415, top: 0.83 }],
    ['notes', { corner: 'tc' }, { left: 0.4, top: 0 }],
    ['info', { corner: 'nowhere' }, { left: 0.7, top: 0 }],
    ['info', {}, { left: 0.7, top: 0 }],
    ['notes', { corner: 'free', x: 0.5, y: 1 }, { left: 0.4, top: 0.85 }],
    ['keys', { corner: 'free', x: 7, y: -1 }, { left: 0.83, top: 0 }],
  ];
  for (const [name, p, want] of cases) {
    const b = H.boxOf(name, p);
    assert.ok(Math.abs(b.left - want.left) < 1e-9 && Math.abs(b.top - want.top) < 1e-9, name + ' ' + JSON.stringify(p) + ' ' + JSON.stringify(b));
  }
  assert.deepEqual(H.PANELS.map((p) => p.slice(1)), [['Clock, timer & ping', 0.3, 0.09], ['Keys & mouse', 0.17, 0.17], ['Notes', 0.2, 0.15]]);
});

test('a drop: the place in the free room, to 0.001, held to 0..1', () => {
  assert.deepEqual(H.dropAt('info', 0.35, 0.455), { x: 0.5, y: 0.5 });
  assert.deepEqual(H.dropAt('keys', 0.1, 0.2), { x: 0.12, y: 0.241 });
  assert.deepEqual(H.dropAt('notes', -0.2, 0.9), { x: 0, y: 1 });
  // A drop and the map's box of its result land in the same place.
  const at = H.dropAt('keys', 0.3137, 0.6);
  const b = H.boxOf('keys', Object.assign({ corner: 'free' }, at));
  assert.ok(Math.abs(b.left - 0.3137) < 0.001 && Math.abs(b.top - 0.6) < 0.001, JSON.stringify(b));
});

test('quick styles set the look, switch the info panel on and keep every place', () => {
  const hud = { info: { on: false, corner: 'free', x: 0.2, y: 0.3 }, keys: { on: false, corner: 'bl', x: 0, y: 0 }, scale: 1.4,
    accent: '#123456', bar: false };
  H.applyStyle(hud, 'Esports');
  assert.deepEqual(hud, { info: { on: true, corner: 'free', x: 0.2, y: 0.3 }, keys: { on: false, corner: 'bl', x: 0, y: 0 }, scale: 1.4,
    accent: '#ff2e4d', bar: true, value: '#ffffff', bgCol: '#0b0f1a', corners: 'square', bg: 0.9 });
  H.applyStyle(hud, 'Clean');
  assert.deepEqual([hud.accent, hud.value, hud.bgCol, hud.corners, hud.bar, hud.bg], ['', '', '', '', false, 0.8]);
  H.applyStyle(hud, 'No such style');
  assert.equal(hud.bg, 0.8);
  assert.deepEqual(H.STYLES.map((s) => s[0]), ['Clean', 'Neon', 'Esports', 'Toxic', 'Vapor', 'Gold', 'Ghost']);
});

test('notes keep at most 2000 bytes of UTF-8, never half a character; the ping host falls back', () => {
  const cases = [['a'.repeat(2500), 2000], ['é'.repeat(1500), 1000], ['x' + '€'.repeat(700), 1 + 666], ['😀'.repeat(600), 500 * 2],
    ['short', 5], ['', 0]];
  for (const [text, len] of cases) {
    const t = H.cutBytes(text, 2000);
    assert.equal(t.length, len, text.slice(0, 3));
    assert.ok(Buffer.byteLength(t) <= 2000 && text.startsWith(t));
  }
  assert.equal(H.pingHostOf('   '), '1.1.1.1');
  assert.equal(H.pingHostOf(''), '1.1.1.1');
  assert.equal(H.pingHostOf(' 8.8.8.8 '), '8.8.8.8');
});

test('the preview lists the chosen items in their order with sample values', () => {
  const at = new Date(2026, 11, 17, 18, 5);
  const all = { game: true, clock: true, h24: true, date: true, timer: true, ping: true, cpu: true, gpu: true, ram: true, net: true, battery: true };
  assert.deepEqual(H.infoRows(all, at), [['APEX RIFT', '1:12:40'], ['TIME', '18:05'], ['DATE', 'Thu, Dec 17'], ['SESSION', '42:10'],
    ['PING', '23 ms'], ['CPU', '31%'], ['GPU', '88%'], ['RAM', '54%'], ['↓ DOWN', '12.4 Mb/s'], ['↑ UP', '840 kb/s'], ['BATTERY', '76%']]);
  assert.deepEqual(H.infoRows({ clock: true }, at), [['TIME', '6:05 PM']]);
  assert.deepEqual(H.infoRows({ h24: true }, at), []);
});
