'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const T = require('../../web/theme.js');
const SC = require('../../web/scenes.js');

test('first start: the defaults and the colours they give', () => {
  const th = T.readTheme(null);
  assert.deepEqual(
    { acc: th.acc, card: th.card, rad: th.rad, bg: th.bg, dark: th.dark, fit: th.fit, fs: th.fs, font: th.font, calm: th.calm },
    { acc: '#7fd4ff', card: 'glass', rad: 20, bg: 'photo', dark: 0.35, fit: 'cover', fs: 14, font: 'seg', calm: false });
  assert.equal(T.bgOf(th.dark), 'rgb(6, 10, 16)');
  assert.equal(T.dimOf(th.dark), '0.69');
  assert.equal(SC.keyAt(3), 'trenches', 'the default photo');
});

test('background and dim at the ends of the darkness range', () => {
  for (const [dark, bg, dim] of [[0, 'rgb(10, 16, 24)', '0.55'], [1, 'rgb(0, 0, 0)', '0.95'], [0.5, 'rgb(5, 8, 12)', '0.75'],
    [0.9, 'rgb(1, 2, 2)', '0.91']]) {
    assert.equal(T.bgOf(dark), bg, 'bg at ' + dark);
    assert.equal(T.dimOf(dark), dim, 'dim at ' + dark);
  }
  assert.equal(T.glowOf('#ff2e4d'), 'rgba(255, 46, 77, 0.12)');
});

test('stored records: laid over the defaults, unreadable ones give the defaults', () => {
  for (const bad of ['{', 'null', '[1,2]', '42', '"x"', '']) assert.deepEqual(T.readTheme(bad), T.DEF, JSON.stringify(bad));
  const th = T.readTheme('{"acc":"#ff0000","rad":3}');
  assert.equal(th.acc, '#ff0000');
  assert.equal(th.rad, 3);
  assert.equal(th.card, 'glass', 'fields not stored keep their defaults');
});

test('presets replace the whole record; "Photo" returns every field to the defaults', () => {
  const term = T.presetTheme('Terminal');
  assert.equal(T.fontOf(term.font), 'ui-monospace, "Cascadia Code", Consolas, monospace');
  assert.deepEqual([term.card, term.rad, term.bg, term.dark, term.acc], ['outline', 0, 'grid', 0.9, '#00ff66']);
  assert.deepEqual(T.presetTheme('Photo'), T.DEF);
  assert.equal(T.presetTheme('Blood').fit, 'cover', 'fields a preset leaves out are the defaults');
  assert.equal(T.PRESETS.length, 8);
  assert.equal(T.SWATCHES.length, 11);
});

test('own photo: scaled to 1600 on the longer side, never enlarged, quality steps down', () => {
  assert.deepEqual(T.photoSize(4000, 3000), [1600, 1200]);
  assert.deepEqual(T.photoSize(3000, 4000), [1200, 1600]);
  assert.deepEqual(T.photoSize(800, 600), [800, 600]);
  assert.deepEqual(T.photoSize(5000, 1), [1600, 1]);
  assert.deepEqual(T.photoQualities(() => 100), [0.82]);
  assert.deepEqual(T.photoQualities(() => 2e6), [0.82, 0.72, 0.62, 0.52, 0.42, 0.32]);
  assert.deepEqual(T.photoQualities((q) => (q > 0.6 ? 1e6 : 1000)), [0.82, 0.72, 0.62, 0.52]);
  assert.equal(T.PHOTO_MAX, 15000000);
});

test('scenes: keys, style scenes and zoom factors', () => {
  assert.equal(SC.LIST.length + SC.DRIVE.length, 23);
  for (const [got, want] of [[SC.keyAt(-1), 'atrium'], [SC.keyAt(0), 'forest'], [SC.keyAt(18), 'forest'],
    [SC.keyAt(-19), 'atrium'], [SC.sceneFor('wide', 3), 'atrium'], [SC.sceneFor('wide', 0), 'courtyard'],
    [SC.sceneFor('classic', 0), 'forest'], [SC.sceneFor('classic', 4), 'marsh']]) assert.equal(got, want);
  assert.equal(SC.zoomK('courtyard'), 0.7);
  assert.equal(SC.zoomK('atrium'), 0.7);
  assert.equal(SC.zoomK('forest'), 1);
  SC.v = '';
  assert.equal(SC.url('ruins', true), '/web/scenes/ruins-s.jpg');
  SC.v = '1.2.3';
  assert.equal(SC.url('ruins', false), '/web/scenes/ruins.jpg?v=1.2.3');
});
