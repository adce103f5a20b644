'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const X = require('../../web/xhair.js');

const ROOT = path.resolve(__dirname, '../..');
const CASES = path.join(ROOT, 'tests/fixtures/xhair/cases.json');
const DUMP = path.join(ROOT, process.env.BUILD || 'build', 'host', 'xhair_dump');

test('ready-made crosshairs: 109 designs in 16 colours, numbered in order, Black always outlined white', () => {
  const P = X.presets();
  assert.equal(P.length, 1744);
  assert.equal(P, X.presets(), 'built once');
  assert.deepEqual(P.slice(0, 16).map((p) => p.name), X.COLORS.map(([n]) => 'Classic 4/2 Thin · ' + n));
  assert.deepEqual([P[0].id, P[15].id, P[16].id, P[1743].id], ['p1', 'p16', 'p17', 'p1744']);
  assert.equal(P[16].name, 'Classic 4/2 · Neon Green');
  assert.equal(P[1743].name, 'Heavy Ring · Mint');
  assert.equal(P[15].cfg.color, '#7dffb2');
  for (const p of P) {
    assert.deepEqual(p.cfg, X.clean(p.cfg), p.id + ' is clean');
    if (p.color === 'Black') assert.deepEqual([p.cfg.ol.on, p.cfg.ol.color], [true, '#ffffff'], p.name);
    else if (p.style !== 'glow') assert.equal(p.cfg.ol.color, '#000000', p.name);
  }
  const glow = P.filter((p) => p.name.startsWith('Glow Dot · '));
  assert.equal(glow.find((p) => p.color === 'Red').cfg.ol.on, false);
  assert.equal(new Set(P.map((p) => p.style)).size, 11, 'custom and picture are not designs');
});

test('cleaning: defaults, bounds, rounding, colours and pictures', () => {
  assert.deepEqual(X.clean({}), X.DEFAULT);
  for (const bad of [null, 5, 'x', [1]]) assert.deepEqual(X.clean(bad), X.DEFAULT);
  const c = X.clean({ color: '#00FF66', a: NaN, sc: Infinity, arms: { n: 5.6 }, ring: { dash: 2.5 }, fire: { ms: 99.5, col: 'red' }, v: 3 });
  assert.deepEqual([c.color, c.a, c.sc, c.arms.n, c.ring.dash, c.fire.ms, c.fire.col, c.v], ['#00ff66', 1, 1, 6, 3, 100, '', 1]);
  assert.equal(X.clean({ ol: { color: '#ABCDEF' } }).ol.color, '#abcdef');
  assert.deepEqual([X.clean({ rot: 999 }).rot, X.clean({ rot: -999 }).rot, X.clean({ arms: { n: 1 } }).arms.n], [180, -180, 2]);
});

// A PNG header: signature, then IHDR with the given size and chunk type.
function pngURL(w, h, type = 'IHDR', extra = 40) {
  const b = Buffer.alloc(33 + extra);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(b);
  b.writeUInt32BE(13, 8);
  b.write(type, 12, 'latin1');
  b.writeUInt32BE(w, 16);
  b.writeUInt32BE(h, 20);
  return 'data:image/png;base64,' + b.toString('base64');
}

test('pictures: PNG header with IHDR and a size of 1 to 256', () => {
  for (const [src, ok] of [[pngURL(1, 1), true], [pngURL(256, 256), true], [pngURL(257, 4), false], [pngURL(4, 0), false],
    [pngURL(4, 4, 'IDAT'), false], [pngURL(4, 4).replace('png', 'jpeg'), false], [pngURL(4, 4) + '!', false],
    [pngURL(4, 4, 'IHDR', 140000), false], ['data:image/png;base64,iVBORw0K', false], [42, false]]) {
    assert.equal(X.pngOk(src), ok, String(src).slice(0, 60));
  }
  const kept = X.clean({ img: { src: pngURL(8, 8), s: 999 } }).img;
  assert.deepEqual([kept.on, kept.s], [true, 256]);
  assert.deepEqual(X.clean({ img: { on: true, src: pngURL(300, 8) } }).img, { on: false, src: '', s: 32, a: 1 });
});

test('share codes: round trip, bounds of the payload, refusals', () => {
  const d = { color: '#FF0000', arms: { n: 6.2, tip: 'point' }, ring: { on: true }, name: 'x' };
  assert.deepEqual(X.dec(X.enc(d)), X.clean(d));
  assert.deepEqual(X.dec('  ' + X.enc(d) + '\n'), X.clean(d), 'white space trimmed');
  const b64 = (s) => Buffer.from(s).toString('base64');
  for (const bad of ['TMX1:' + 'A'.repeat(9), 'TMX1:' + b64('{"a":1'), 'TMX1:' + b64('not json at all'),
    'TMC1:' + X.enc(d).slice(5), 'TMX1:' + Buffer.from([0xff, 0xfe, 0x7b, 0x7d, 0x20, 0x20, 0x20, 0x20]).toString('base64'),
    'TMX1:' + 'A'.repeat(200001), 'TMX1:abc$defghijk', 42, '']) {
    assert.equal(X.dec(bad), null, String(bad).slice(0, 40));
  }
  assert.deepEqual(X.dec('TMX1:' + b64('{"color":"#123456"}')).color, '#123456');
  assert.deepEqual(X.dec('TMX1:' + b64('[1,2,3,4,5]')), X.DEFAULT, 'JSON that is not a crosshair gives the default');
});

test('shapes: the T leaves out the arm pointing up; render is repeatable and fits the outline and glow', () => {
  const t = X.shapes(X.clean({ arms: { t: true } }));
  assert.equal(t.length, 3);
  assert.ok(t.every((s) => s.k === 'rect' && s.y >= -1e-9), 'no arm above the centre');
  assert.equal(X.shapes(X.clean({ arms: { t: true, n: 5 } })).length, 5);
  assert.deepEqual(X.shapes(X.clean({ arms: { tip: 'point' }, dot: { on: true, shape: 'ci' }, ring: { on: true } })).map((s) => s.k),
    ['tri', 'tri', 'tri', 'tri', 'circ', 'ann']);
  const big = { glow: { on: true, r: 12 }, ol: { w: 4 }, sc: 2 };
  const a = X.render(big, 0), b = X.render(big, 0);
  assert.deepEqual(a, b);
  assert.equal(a.size % 2, 0);
  const N = a.size;
  for (let i = 0; i < N; i++) {
    for (const at of [i, (N - 1) * N + i, i * N, i * N + N - 1]) assert.equal(a.data[at * 4 + 3], 0, 'nothing drawn on the border');
  }
  assert.equal(X.render({}, 1).size, X.render({}, 0).size, 'the side does not change while shooting');
  assert.equal(X.render({}, 0, 100).size, 100);
});

// The program's side, when the host build is there.
const prog = fs.existsSync(DUMP) ? execFileSync(DUMP, [CASES], { maxBuffer: 1 << 30 }).toString().trim().split('\n').map((l) => JSON.parse(l)) : null;

test('the page and the program agree on cleaning, codes and pixels', { skip: !prog && 'no host build' }, () => {
  const cases = JSON.parse(fs.readFileSync(CASES, 'utf8'));
  assert.equal(prog.length, cases.length);
  for (let i = 0; i < cases.length; i++) {
    const c = cases[i], p = prog[i], name = c.name;
    assert.equal(JSON.stringify(X.clean(c.doc)), p.clean, name + ': cleaned');
    assert.equal(X.enc(c.doc), p.code, name + ': code');
    assert.deepEqual(X.dec(p.code), X.clean(c.doc), name + ': the page reads the program\'s code');
    const r = X.render(c.doc, c.fire, 0, c.zoom);
    assert.equal(r.size, p.side, name + ': side');
    if (c.doc.img) continue;  // the picture is drawn by the canvas, not by render
    const px = Buffer.from(p.px, 'base64');
    let worst = 0;
    for (let j = 0; j < r.size * r.size; j++) {
      const A = r.data[j * 4 + 3];
      const pre = [2, 1, 0].map((ch) => Math.round(r.data[j * 4 + ch] * A / 255));
      const diffs = [Math.abs(A - px[j * 4 + 3])];
      if (A >= 64) diffs.push(...pre.map((v, ch) => Math.abs(v - px[j * 4 + ch])));
      worst = Math.max(worst, ...diffs);
    }
    assert.ok(worst <= 2, name + ': pixels differ by ' + worst);
  }
});
