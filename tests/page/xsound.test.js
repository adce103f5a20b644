'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const XS = require('../../web/xsound.js');

test('clean: ten bands held to -12..12 in steps of 0.5, halves towards positive', () => {
  const cases = [
    [{ bands: [1.25, -1.25, 1.74, -0.26, 13, -99, '3', null, NaN, Infinity, 7] },
      [1.5, -1, 1.5, -0.5, 12, -12, 3, 0, 0, 0]],
    [{ bands: [1, 2] }, [1, 2, 0, 0, 0, 0, 0, 0, 0, 0]],
    [{}, new Array(10).fill(0)],
    [null, new Array(10).fill(0)],
    [{ bands: 'x' }, new Array(10).fill(0)],
    [{ bands: [-0.25, 0.25, -0.75, 'a', {}, [], true] }, [0, 0.5, -0.5, 0, 0, 0, 1, 0, 0, 0]],
  ];
  for (const [input, want] of cases) assert.deepEqual(XS.clean(input), { kind: 'sound', bands: want }, JSON.stringify(input));
  assert.deepEqual(XS.FREQ, ['31', '62', '125', '250', '500', '1k', '2k', '4k', '8k', '16k']);
});

test('share code: TMS1 and base64 of the JSON, keys in order; bad codes give null', () => {
  const code = XS.enc({ bands: [6, 6, 4, 1, 0, 0, 0, 0, 0, 0], extra: 1 });
  assert.equal(code, 'TMS1:' + Buffer.from('{"kind":"sound","bands":[6,6,4,1,0,0,0,0,0,0]}').toString('base64'));
  assert.deepEqual(XS.dec('  ' + code + '\n'), { kind: 'sound', bands: [6, 6, 4, 1, 0, 0, 0, 0, 0, 0] });
  const j = (o) => 'TMS1:' + Buffer.from(JSON.stringify(o)).toString('base64');
  assert.deepEqual(XS.dec(j({ bands: [99, -3.3] })).bands, [12, -3.5, 0, 0, 0, 0, 0, 0, 0, 0]);
  for (const bad of ['', 'TMX1:' + code.slice(5), 'TMS1:', 'TMS1:abc', 'TMS1:' + 'A'.repeat(1001), 'TMS1:!!!!!!!!!!!!',
    'TMS1:' + Buffer.from('not json at all').toString('base64'), j(5), j('text'), null, 42, {}])
    assert.equal(XS.dec(bad), null, String(bad).slice(0, 30));
});

test('library presets: eight curves s1..s8 made once', () => {
  const P = XS.presets();
  assert.equal(P, XS.presets());
  assert.deepEqual(P.map((p) => p.id), ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8']);
  assert.deepEqual(P.map((p) => p.name), ['Footsteps', 'Bass boost', 'Clear voices', 'Night (soft booms)', 'Clarity',
    'Shooter pro', 'Racing rumble', 'Music']);
  assert.ok(P.every((p) => p.style === 'custom' && p.color === '' && p.cfg.kind === 'sound' && p.cfg.bands.length === 10));
  assert.deepEqual(P[3].cfg.bands, [-6, -6, -4, -1, 0, 0, 0, 0, -2, -3]);
});

test('curve: 160 by 44 units, 0 dB in the middle, 12 dB four units from the edge', () => {
  const c = XS.curve([12, -12, 0, 0, 0, 0, 0, 0, 0, 6]);
  assert.deepEqual(c[0], [0, 4]);
  assert.deepEqual(c[1], [17.78, 40]);
  assert.deepEqual(c[2], [35.56, 22]);
  assert.deepEqual(c[9], [160, 13]);
});
