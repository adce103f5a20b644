'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const P = require('../../web/playpanes.js');

test('clip sizes and names', () => {
  for (const [b, want] of [[150000000, '143 MB'], [5242880, '5.0 MB'], [100000000, '95.4 MB'], [100000001, '95 MB'], [0, '0.0 MB'], [undefined, '0.0 MB']]) {
    assert.equal(P.clipSize(b), want, String(b));
  }
  assert.equal(P.clipTitle('Halo 2026-12-01.MP4'), 'Halo 2026-12-01');
  assert.equal(P.clipTitle('a.mp4.mp4'), 'a.mp4');
});

test('the three steps of "How it works"', () => {
  const steps = (state, C) => P.replaySteps(state, C).map(([, line, done]) => line + (done ? ' ✓' : '')).join(' | ');
  assert.equal(steps(null, {}), 'Off: turning Replay on switches it on | Not set | Link your account to upload');
  assert.equal(steps({ enabled: true }, { username: 'ace', replay: { upload: true }, keys: { clip: { vk: 120, label: 'F9' } } }),
    'On ✓ | F9 ✓ | New clips upload by themselves ✓');
  assert.equal(steps({ enabled: false }, { username: 'ace', replay: { upload: false }, keys: { clip: { vk: 0 } } }),
    'Off: turning Replay on switches it on | Not set | Press Upload on a clip ✓');
});

test('clean-up toasts and the live meters', () => {
  assert.equal(P.cleanedText({ cleaned: 42, files: 7 }), 'Cleared 42 MB (7 old files).');
  assert.equal(P.cleanedText({ cleaned: 0, files: 0 }), 'Nothing old to clear. All clean.');
  assert.deepEqual(P.meterTexts({ cpu: 12, gpu: 40, sysOK: false, mem: 61, memGB: 15.94 }),
    { cpu: '…', gpu: '…', mem: '61%', memLine: '61% of 15.9 GB memory in use' });
  assert.deepEqual(P.meterTexts({ cpu: 12, gpu: 40, sysOK: true, mem: 5, memGB: 8 }),
    { cpu: '12%', gpu: '40%', mem: '5%', memLine: '5% of 8.0 GB memory in use' });
});
