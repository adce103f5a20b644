'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const V = require('../../web/xvoice.js');

const KEYS = ['pitch', 'target', 'formant', 'tune', 'mono', 'ring', 'ringHz', 'drive', 'crush', 'lowCut', 'highCut',
  'echo', 'echoMs', 'reverb', 'trem', 'tremHz', 'chorus', 'whisper', 'noise', 'wobble', 'gain'];
const B64 = (o) => Buffer.from(typeof o === 'string' ? o : JSON.stringify(o)).toString('base64');

test('RANGES is the program\'s own table of the amounts, in its order', () => {
  const src = fs.readFileSync(path.join(__dirname, '../../app/audio/voicefx.cpp'), 'utf8');
  const table = src.slice(src.indexOf('fxRanges = {'), src.indexOf('};', src.indexOf('fxRanges = {')));
  const rows = [...table.matchAll(/\{"(\w+)", &VoiceFx::\w+, (-?[\d.]+), (-?[\d.]+), (-?[\d.]+)\}/g)]
    .map((m) => [m[1], [Number(m[2]), Number(m[3]), Number(m[4])]]);
  assert.equal(rows.length, 21);
  assert.deepEqual(Object.entries(V.RANGES), rows);
  assert.deepEqual(Object.keys(V.RANGES), KEYS);
  assert.equal(V.MAX_IMG, 40000);
  assert.deepEqual(V.presets(), []);
});

test('clean: clamps into the range, hundredths with halves up, fallback for what is not a number', () => {
  const pic = (n) => 'data:image/webp;base64,' + 'A'.repeat(n - 'data:image/webp;base64,'.length);
  const cases = [
    // input, the amounts and picture that differ from the fallbacks
    [{ pitch: 13 }, { pitch: 12 }],
    [{ pitch: -99, gain: 12.5 }, { pitch: -12, gain: 12 }],
    [{ target: 30 }, {}],
    [{ target: 50 }, { target: 50 }],
    [{ target: 49.996 }, { target: 50 }],
    [{ target: 700 }, { target: 600 }],
    [{ ringHz: 0, echoMs: NaN, tremHz: Infinity }, { ringHz: 20 }],
    [{ ringHz: 'x', echoMs: null, tremHz: {} }, {}],
    [{ tune: 0.125, drive: -0.005, reverb: 0.333 }, { tune: 0.13, reverb: 0.33 }],
    [{ formant: '2.5' }, { formant: 2.5 }],
    [{ img: pic(40000) }, { img: pic(40000) }],
    [{ img: pic(40001) }, {}],
    [{ img: 'data:image/png;base64,iVBO' }, { img: 'data:image/png;base64,iVBO' }],
    [{ img: 'data:image/gif;base64,R0lG' }, {}],
    [{ img: 'data:image/png;base64,' }, {}],
    [{ img: 'data:image/png;base64,a"b' }, {}],
    [{ img: 'headset' }, {}],
    [{ img: 42 }, {}],
    [null, {}],
    ['text', {}],
    [[1, 2], {}],
  ];
  const base = { v: 1, kind: 'voice' };
  for (const k of KEYS) base[k] = V.RANGES[k][2];
  base.img = '';
  for (const [input, diff] of cases) {
    const got = V.clean(input);
    assert.deepEqual(got, Object.assign({}, base, diff), JSON.stringify(input).slice(0, 60));
    assert.deepEqual(Object.keys(got), ['v', 'kind', ...KEYS, 'img']);
  }
  assert.ok(Object.is(V.clean({ gain: -0.001 }).gain, 0), 'no -0');
});

test('share code: TMV1 and base64 of the cleaned JSON; round trip; bad codes give null', () => {
  const voice = { id: 'm1', name: 'Mine', cat: 'Mine', target: 160, formant: 0.5, reverb: 0.1,
    img: 'data:image/jpeg;base64,/9j/4A==' };
  const code = V.enc(voice);
  assert.ok(code.startsWith('TMV1ey'));
  const back = V.dec(code);
  assert.deepEqual(back, V.clean(voice));
  assert.equal(back.id, undefined);
  assert.equal(back.name, undefined);
  assert.equal(V.enc(back), code);
  assert.deepEqual(V.dec(' \n\t' + code + '  \r\n'), back);
  assert.deepEqual(V.dec('TMV1' + B64({ pitch: 13, target: 30 })), V.clean({ pitch: 12 }));
  assert.deepEqual(V.dec('TMV1' + B64({ name: 'Ünïcode ✓', chorus: 1 })).chorus, 1);
  for (const bad of ['', 'TMV1', 'TMV1:' + code.slice(4), 'TMX1:' + code.slice(4), code.slice(4), 'tmv1' + code.slice(4),
    'TMV1 ' + code.slice(4), 'TMV1!!!!', 'TMV1abc', 'TMV1' + B64('not json'), 'TMV1' + B64('5'), 'TMV1' + B64('[1]'),
    'TMV1' + B64('"voice"'), 'TMV1' + Buffer.from([0x7b, 0xff, 0x7d]).toString('base64'),
    'TMV1' + 'A'.repeat(80004), code.slice(0, -3), null, undefined, 42, {}])
    assert.equal(V.dec(bad), null, String(bad).slice(0, 30));
});
