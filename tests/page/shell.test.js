'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const P = require('../../web/panel.js');
const H = require('../../web/panel2.js');

test('key labels', () => {
  const k = (vk, m = '') => ({ vk, ctrl: m.includes('c'), shift: m.includes('s'), alt: m.includes('a'), label: '' });
  for (const [key, want] of [[null, 'Not set'], [k(0, 'cs'), 'Not set'], [k(75, 'cs'), 'Ctrl + Shift + K'],
    [k(4), 'Middle click'], [k(2, 'a'), 'Alt + Right click'], [k(112), 'F1'], [k(135), 'F24'], [k(96), 'Num 0'],
    [k(105), 'Num 9'], [k(48), '0'], [k(192), '`'], [k(37), '←'], [k(255), 'Key 255'], [k(20, 'csa'), 'Ctrl + Shift + Alt + Caps Lock']]) {
    assert.equal(P.keyLabel(key), want, JSON.stringify(key));
  }
  assert.equal(P.chipLabel({ vk: 75, label: 'My key' }), 'My key');
  assert.equal(P.chipLabel({ vk: 75, label: '' }), 'K');
  assert.equal(P.chipLabel({ vk: 0, label: 'stale' }), 'not set');
});

test('recording keys: modifiers alone wait, Escape clears, mouse buttons map to their codes', () => {
  assert.equal(P.keyFromPress({ key: 'Control', keyCode: 17, ctrlKey: true }), null);
  assert.equal(P.keyFromPress({ key: 'Shift', keyCode: 16, shiftKey: true }), null);
  assert.deepEqual(P.keyFromPress({ key: 'K', keyCode: 75, ctrlKey: true, shiftKey: true }),
    { vk: 75, ctrl: true, shift: true, alt: false, label: '' });
  assert.deepEqual(P.keyFromPress({ key: 'Escape', keyCode: 27, ctrlKey: true }), { vk: 0, ctrl: false, shift: false, alt: false, label: '' });
  for (const [button, vk] of [[1, 4], [2, 2], [3, 5], [4, 6], [7, 4]]) assert.equal(P.keyFromMouse({ button }).vk, vk, 'button ' + button);
});

test('offline notices: the third failure in a row, back on success, final after 20 s', () => {
  const n = P.netState();
  assert.equal(P.netFail(n), '');
  assert.equal(P.netFail(n), '');
  assert.equal(P.netOK(n), '', 'a success before the third failure changes nothing');
  assert.equal(P.netFail(n), '');
  assert.equal(P.netFail(n), '');
  assert.equal(P.netFail(n), 'offline');
  assert.equal(P.netFail(n), '', 'already offline');
  assert.equal(P.netTick(n, 1000), '', 'the first check notes the time');
  assert.equal(P.netTick(n, 21000), '', 'exactly 20 s is not yet more than 20 s');
  assert.equal(P.netTick(n, 21001), 'gone');
  assert.equal(P.netOK(n), 'online');
  assert.equal(P.netTick(n, 22000), '');
  assert.equal(n.since, 0, 'online clears the noted time');
});

test('poll address: no version while a save is less than 2 s old or nothing is held', () => {
  assert.equal(P.pollURL('home', true, 7, 0, 10000), '/api/state?tab=home&v=7');
  assert.equal(P.pollURL('home', true, 7, 9000, 10000), '/api/state?tab=home');
  assert.equal(P.pollURL('home', true, 7, 8000, 10000), '/api/state?tab=home&v=7');
  assert.equal(P.pollURL('a b&c', false, 7, 0, 10000), '/api/state?tab=a%20b%26c');
  assert.equal(P.pollURL('set', true, null, 0, 10000), '/api/state?tab=set');
});

test('settings files: export drops the account, import checks the shape and keeps the account', () => {
  const cur = { list: [1], username: 'me', tokenEnc: 'secret', show: true };
  const out = P.exportText(cur);
  assert.ok(!out.includes('tokenEnc') && !out.includes('username') && !out.includes('secret'));
  assert.equal(out, '{\n "list": [\n  1\n ],\n "show": true\n}');
  for (const bad of ['nope', '[]', 'null', '{"show":true}', '{"list":{}}']) assert.equal(P.importMerge(cur, bad), null, bad);
  const n = P.importMerge(cur, '{"list":[2],"username":"other","tokenEnc":"x","scopeOn":true}');
  assert.deepEqual(n, { list: [2], username: 'me', show: true, scopeOn: true });
  assert.equal(P.MAX_IMPORT, 30000000);
});

test('escaping, numbers and status lines', () => {
  assert.equal(P.esc('<img src=x onerror="a">&\''), '&lt;img src=x onerror=&quot;a&quot;&gt;&amp;&#39;');
  assert.equal(P.esc(null), '');
  assert.equal(P.esc(undefined), '');
  assert.equal(P.fmt(1234567), '1,234,567');
  assert.equal(P.fmt(undefined), '0');
  for (const [st, want] of [['off', ''], ['idle', 'Connected. It shows while you play a game.'],
    ['on:Apex <b>', '✓ Showing on Discord as Apex <b>'], ['no-id', 'Discord isn’t set up on the website yet.'], ['weird', 'weird']]) {
    assert.equal(P.discordLine(st), want);
  }
  assert.deepEqual(P.screenNames([]), ['Main screen']);
  assert.deepEqual(P.screenNames([{ W: 1920, H: 1080, Primary: true }, { W: 1280, H: 1024, Primary: false }]),
    ['Screen 1 (main) · 1920×1080', 'Screen 2 · 1280×1024']);
  assert.equal(P.updateLine({ status: 'current', current: '1.8.3' }), 'Version 1.8.3 · up to date');
  assert.equal(P.updateLine({ status: 'ready', current: '1.8.3', message: 'Version 1.9 is ready.' }), 'Version 1.9 is ready.');
  assert.equal(P.updateLine({ status: 'error', current: '1.8.3' }), 'Version 1.8.3');
});

test('home: display preview tables and the now-playing line', () => {
  const id = H.dispTables({ bright: 0, contrast: 1, gamma: 1, shadows: 0, temp: 0, vibrance: 50 });
  assert.equal(id.sat, 1);
  for (let i = 0; i < 256; i += 17) for (let c = 0; c < 3; c++) assert.equal(id.t[c][i], i);
  assert.ok(Math.abs(H.dispTables({ vibrance: 0 }).sat - 1.27) < 1e-9, 'vibrance 0 counts as 0.3');
  const warm = H.dispTables({ contrast: 1, gamma: 1, temp: 1, vibrance: 50 });
  assert.deepEqual([warm.t[0][255], warm.t[1][255], warm.t[2][255]], [179, 235, 255]);
  const lifted = H.dispTables({ contrast: 1, gamma: 1, shadows: 1, vibrance: 50 });
  assert.ok(lifted.t[0][64] > 64, 'shadows lift the dark end');
  const px = new Uint8ClampedArray([100, 150, 200, 255]);
  H.dispApply(px, { t: id.t, sat: 2 });
  assert.deepEqual(Array.from(px), [50, 150, 250, 255]);
  const C = { games: { 'game.exe': { name: 'My Game' }, 'x.exe': {} } };
  assert.equal(H.nowLine(C, { fg: 'game.exe' }, 9), 'Playing My Game · its own settings are on');
  assert.equal(H.nowLine(C, { fg: 'x.exe' }, 9), 'Playing x.exe · its own settings are on');
  assert.equal(H.nowLine(C, { fg: 'other.exe' }, 9), '2 games set up · 9 on this PC');
  assert.equal(H.nowLine({}, null, 0), '0 games set up · 0 on this PC');
});
