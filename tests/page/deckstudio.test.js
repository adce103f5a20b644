'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const D = require('../../web/deckstudio.js');
const K = require('../../web/deckkeys.js');

test('web address completion', () => {
  for (const [v, want] of [
    ['twitch.tv', 'https://twitch.tv'], ['  twitch.tv/some/path?x=1  ', 'https://twitch.tv/some/path?x=1'],
    ['HTTP://a.b', 'HTTP://a.b'], ['https://x', 'https://x'], ['example', 'example'], ['a.b c', 'a.b c'],
    ['my_site-1.co.uk', 'https://my_site-1.co.uk'], ['a..b', 'a..b'], ['.com', '.com'], ['a.b/ x', 'a.b/ x'], ['', ''],
    ['javascript:alert(1)', 'javascript:alert(1)'],
  ]) assert.equal(D.completeURL(v), want, v);
});

test('when an action is complete, and the status line', () => {
  for (const [type, value, key, ok, line] of [
    ['url', 'twitch.tv/x', null, true, 'Saved: opens https://twitch.tv/x'],
    ['url', 'example', null, false, 'Type the website (like twitch.tv/yourname) to finish.'],
    ['url', 'https://localhost', null, false, 'Type the website (like twitch.tv/yourname) to finish.'],
    ['url', 'javascript:alert(1)', null, false, 'Type the website (like twitch.tv/yourname) to finish.'],
    ['keys', '', { vk: 116, ctrl: true }, true, 'Saved.'],
    ['keys', '', { vk: 0 }, false, 'Click the button and press the keys to finish.'],
    ['keys', '', null, false, 'Click the button and press the keys to finish.'],
    ['launch', '', null, false, 'Pick a game to finish.'], ['launch', 'steam:730', null, true, 'Saved.'],
    ['text', '', null, false, 'Type the text to finish.'], ['app', 'C:\\x.exe', null, true, 'Saved.'],
    ['', '', null, true, 'Saved.'], ['media', 'play', null, true, 'Saved.'],
  ]) {
    assert.equal(D.isComplete(type, value, key), ok, type + ' ' + value);
    assert.equal(D.statusLine(type, value, key), line, type + ' ' + value);
  }
  assert.deepEqual(D.actionOf('keys', 'x', { vk: 116, ctrl: true, shift: true, alt: false, label: '' }),
    { type: 'keys', value: '', key: { vk: 116, ctrl: true, shift: true, alt: false, label: '' } });
  assert.deepEqual(D.actionOf('url', ' a.b ', null), { type: 'url', value: 'https://a.b' });
  assert.deepEqual(D.actionOf('page', 3, null), { type: 'page', value: '3' });
  assert.deepEqual(['media', 'ombrel', 'page', 'sys', 'voice', 'sfx', 'url', 'launch', ''].map(D.resetValue),
    ['play', 'xhair', '1', 'lock', 'toggle', 'clip', '', '', '']);
});

test('icon ranking: exact, then the first word at the start, then the rest; shorter first', () => {
  const names = ['adiscord', 'discordjs', 'discord', 'mic', 'microphone', 'music', 'microphone-off', 'comic', 'micro-sd', 'steam'];
  for (const [q, want] of [
    ['discord', ['discord', 'discordjs', 'adiscord']],
    ['MIC', ['mic', 'micro-sd', 'microphone', 'microphone-off', 'comic']],
    ['micro off', ['microphone-off']], ['micro  phone', ['microphone', 'microphone-off']],
    ['zzz', []], ['', names], ['   ', names],
  ]) assert.deepEqual(D.rankIcons(names, q), want, q);
});

test('the look a key opens with; a look too long to keep is not stored', () => {
  assert.deepEqual(D.startLook({}), K.lookOf({}));
  assert.equal(D.startLook({ look: { bg: 'hex' }, img: 'data:x' }).bg, 'hex');
  assert.equal(D.startLook({ look: '{"bg":"carbon"}' }).bg, 'carbon');
  const pic = D.startLook({ look: null, img: 'data:image/png;base64,AAAA' });
  assert.deepEqual([pic.bg, pic.icon, pic.lp, pic.glow, pic.border],
    ['black', { img: 'data:image/png;base64,AAAA', full: true }, 'none', false, false]);
  const small = K.lookOf({ label: 'x' });
  assert.equal(D.lookToStore(small), small);
  assert.equal(D.lookToStore(K.lookOf({ icon: { img: 'data:image/png;base64,' + 'A'.repeat(8000) } })), null);
});

test('restyles: twelve looks; keys without a look or with a full-key picture keep theirs', () => {
  assert.equal(D.RESTYLES.length, 12);
  assert.deepEqual(D.RESTYLES[0], { name: 'Neon frame', look: { bg: 'frame', c1: '#05070b', c2: '#ff2e4d', ic: '#00e5ff', im: 'brand', rad: 6, glow: true, border: false } });
  assert.deepEqual(D.RESTYLES[11].look, { bg: 'black', c1: '#000000', c2: '#000000', ic: '#ffffff', im: 'brand', rad: 14, glow: false, border: true });
  const st = D.RESTYLES[3].look;
  for (const [look, want] of [
    [null, null], [undefined, null], [[1], null], [{ icon: { img: 'data:x', full: true } }, null],
    [{ label: 'A', icon: { set: 'brands', name: 'discord' }, bg: 'grad' }, Object.assign({ label: 'A', icon: { set: 'brands', name: 'discord' } }, st)],
    [{ icon: { img: 'data:x' } }, Object.assign({ icon: { img: 'data:x' } }, st)],
    [{ icon: { game: 'steam:1', full: true } }, Object.assign({ icon: { game: 'steam:1', full: true } }, st)],
  ]) assert.deepEqual(D.restyleLook(look, st), want, JSON.stringify(look));
  assert.equal(D.restyleToast(2), 'Restyled 2 keys.');
  assert.equal(D.restyleToast(0), 'No keys made in Ombrel on this page yet (pictures and imported keys keep their look).');
});

test('tables: swatches, sources, limits', () => {
  assert.equal(D.SWATCHES.length, 20);
  assert.deepEqual(D.ICON_SWATCHES, D.SWATCHES.slice(3));
  assert.deepEqual(D.SOURCES.map((s) => s[1]), ['Brands', 'More brands', 'Icons', 'My packs', 'Games', 'Picture']);
  assert.deepEqual([D.FIRST, D.MORE, D.LIST_MAX, D.COMMIT_MS, D.TRY_MS, D.PIC_MAX, D.PIC_SIDE, D.LOOK_MAX],
    [120, 240, 200, 220, 350, 3000000, 288, 8000]);
  assert.equal(D.TYPES.length, 12);
  assert.deepEqual(D.baseName('C:\\Games\\x\\run.exe'), 'run.exe');
});
