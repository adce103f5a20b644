'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const D = require('../../web/deckimport.js');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ombrel-deckimport-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// Archives made by python's zipfile in one run: each spec is a list of
// [name, text or byte count, method].
function pyZips(specs) {
  const out = path.join(tmp, 'zips');
  fs.mkdirSync(out, { recursive: true });
  const code = `
import sys, zipfile, json
for n, files in enumerate(json.loads(sys.argv[2])):
    with zipfile.ZipFile('%s/%d.zip' % (sys.argv[1], n), 'w') as z:
        for name, data, method in files:
            data = data.encode() if isinstance(data, str) else b'\\0' * data
            z.writestr(zipfile.ZipInfo(name), data, compress_type={'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED, 'bzip2': zipfile.ZIP_BZIP2}[method])`;
  execFileSync('python3', ['-c', code, out, JSON.stringify(specs)]);
  return specs.map((_, n) => new Uint8Array(fs.readFileSync(path.join(out, n + '.zip'))));
}

async function outcome(bytes, name = 'Some pack.streamDeckIconPack') {
  try {
    return await D.readPack(bytes, name);
  } catch (e) {
    return e.message;
  }
}

const u32at = (b, i, v) => new DataView(b.buffer, b.byteOffset).setUint32(i, v, true);
const central = (b) => {
  for (let i = b.length - 22; i >= 0; i--) if (b[i] === 0x50 && b[i + 1] === 0x4b && b[i + 2] === 5 && b[i + 3] === 6) return new DataView(b.buffer, b.byteOffset).getUint32(i + 16, true);
  return -1;
};

const good = [
  ['Neon.sdIconPack/manifest.json', '{"Name":"Neon <b>Set</b>"}', 'deflated'],
  ['Neon.sdIconPack/icons.json', '[{"path":"b.png","name":"Bee"},{"path":"c.svg","name":""},{"path":5}]', 'stored'],
  ['Neon.sdIconPack/icon.png', 'PNG-top', 'stored'],
  ['Neon.sdIconPack/previews/a.png', 'PNG-preview', 'deflated'],
  ['__MACOSX/Neon.sdIconPack/icons/._b.png', 'junk', 'stored'],
  ['Neon.sdIconPack/icons/b.png', 'PNG-b', 'deflated'],
  ['Neon.sdIconPack/icons/c.svg', '<svg/>', 'stored'],
  ['Neon.sdIconPack/icons/d.JPG', 'JPEG', 'deflated'],
  ['Neon.sdIconPack/icons/notes.txt', 'text', 'stored'],
];
const one = (m) => [['icons/a.png', 'PNG', m]];
const [goodZip, noManifest, stored, deflated, bzip, stored2, big, text] = pyZips([good, good.slice(1), one('stored'),
  one('deflated'), one('bzip2'), one('stored'), [['icons/big.png', 300000, 'deflated']], [['readme.txt', 'x', 'stored']]]);

test('the zip reader takes icons and leaves out previews, the top icon and __MACOSX', async () => {
  const p = await outcome(goodZip);
  assert.equal(p.name, 'Neon <b>Set</b>');
  assert.deepEqual(p.icons.map((i) => i.n), ['Bee', 'c.svg', 'd']);
  assert.equal(p.icons[0].d, 'data:image/png;base64,' + Buffer.from('PNG-b').toString('base64'));
  assert.ok(p.icons[1].d.startsWith('data:image/svg+xml;base64,'));
  assert.ok(p.icons[2].d.startsWith('data:image/jpeg;base64,'));
  // Without a manifest the file name names the pack.
  assert.equal((await outcome(noManifest, 'My Icons.ZIP')).name, 'My Icons');
});

test('broken and hostile archives end in the sentence, never in a picture past the caps', async () => {
  const comment = stored;
  const long = new Uint8Array(comment.length + 70001);
  long.set(comment);
  const lying = deflated;
  u32at(lying, central(lying) + 20, 300000);
  const outside = stored2;
  u32at(outside, central(outside) + 42, outside.length + 10);
  const past = stored.slice();
  u32at(past, central(past) + 20, 1000);
  const cases = [
    ['not a zip at all', new TextEncoder().encode('hello world, this is not a zip archive at all'), D.NOT_PACK],
    ['a 70,001-byte comment', long, D.NOT_PACK],
    ['method 12', bzip, D.NO_ICONS],
    ['a central size over 280,000', lying, D.NO_ICONS],
    ['a local header past the end', outside, D.NO_ICONS],
    ['data past the end', past, D.NO_ICONS],
    ['a picture that inflates past 280,000 bytes', big, D.NO_ICONS],
    ['only text', text, D.NO_ICONS],
  ];
  for (const [what, bytes, want] of cases) assert.equal(await outcome(bytes), want, what);

  // A few thousand corrupted copies: icons within the caps, or one of the sentences.
  const base = goodZip;
  let seed = 7;
  const rnd = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 4294967296;
  for (let n = 0; n < 2000; n++) {
    const b = base.slice(0, rnd() < 0.1 ? Math.floor(rnd() * base.length) : base.length);
    for (let k = 0; k < 1 + rnd() * 6; k++) b[Math.floor(rnd() * b.length)] = Math.floor(rnd() * 256);
    const r = await outcome(b);
    if (typeof r === 'string') assert.ok(r === D.NOT_PACK || r === D.NO_ICONS, r);
    else {
      assert.ok(r.icons.length >= 1 && r.icons.length <= 3000);
      for (const i of r.icons) assert.ok(i.d.length < 400000 && Array.from(i.n).length <= 60);
    }
  }
});

test('Make a pack writes a stored zip that python reads back', () => {
  const png = (s) => 'data:image/png;base64,' + Buffer.from(s).toString('base64');
  const cfg = {
    username: 'ana', site: 'https://talmeric.example',
    deck: { pages: [
      { buttons: [{ img: png('one'), look: { label: 'Mic' } }, { img: '' }, { img: png('two'), look: {} }] },
      { buttons: [{ img: png('three'), look: { label: 'Scene' } }, { img: 'data:image/svg+xml;base64,AAAA' }] },
    ] },
  };
  const keys = D.packKeys(cfg);
  assert.deepEqual(keys.map((k) => k.label), ['Mic', '', 'Scene']);
  const { folder, files, download } = D.packFiles('Pro Set #1', keys, cfg);
  assert.equal(folder, D.PACK_PREFIX + '.proset1.sdIconPack/');
  assert.match(D.PACK_PREFIX, /^[a-z]+\.[a-z]+$/);
  assert.equal(download, 'Pro Set 1.streamDeckIconPack');
  assert.equal(D.packFiles('!!!', keys, cfg).folder, D.PACK_PREFIX + '.pack.sdIconPack/');
  const out = path.join(tmp, download);
  fs.writeFileSync(out, D.zipWrite(files));
  const got = JSON.parse(execFileSync('python3', ['-c', `
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({"bad": z.testzip(), "names": z.namelist(), "methods": [i.compress_type for i in z.infolist()],
  "man": z.read(z.namelist()[0]).decode(), "icons": z.read(z.namelist()[1]).decode(),
  "top": z.read(z.namelist()[2]).decode(), "second": z.read(z.namelist()[4]).decode()}))`, out]).toString());
  assert.equal(got.bad, null);
  assert.deepEqual(got.names, ['manifest.json', 'icons.json', 'icon.png', 'icons/icon001.png', 'icons/icon002.png', 'icons/icon003.png'].map((n) => folder + n));
  assert.deepEqual(got.methods, [0, 0, 0, 0, 0, 0]);
  assert.equal(got.man, JSON.stringify({ Name: 'Pro Set #1', Version: '1.0', Description: 'Made with TALMERIC Ombrel', Author: '@ana',
    URL: 'https://talmeric.example/ombrel', Icon: 'icons/icon001.png', License: 'Personal use', Tags: ['talmeric'] }, null, 2));
  assert.deepEqual(JSON.parse(got.icons).map((i) => [i.path, i.name]), [['icon001.png', 'Mic'], ['icon002.png', 'Button 2'], ['icon003.png', 'Scene']]);
  assert.equal(got.top, 'one');
  assert.equal(got.second, 'two');
  assert.equal(D.crc32(new TextEncoder().encode('123456789')), 0xcbf43926);
});

const btn = (title, img, type = '', value = '') => ({ img, title, act: { type, value }, was: 'x' });
const page = (at, name, buttons) => ({ name, cols: 2, rows: 1, at, buttons });
const look = (b) => ({ label: b.title, icon: b.img ? { img: b.img, full: true } : null });
const draw = async (l) => 'data:image/png;base64,' + Buffer.from(JSON.stringify(l)).toString('base64');

test('Add as deck pages: page keys land where their page landed, twice replaces', async () => {
  const own = (n) => ({ name: 'Mine ' + n, cols: 1, rows: 1, buttons: [{ img: 'data:image/png;base64,AA', act: { type: 'url', value: 'https://x' } }] });
  const deck = { pages: [own(1), own(2), own(3)] };
  const answered = [
    page(1, 'One', [btn('Go 2', '', 'page', '2'), btn('Go 3', 'P', 'page', '3')]),
    page(2, '', [btn('', ''), btn('', '')]), // empty: skipped
    page(3, 'Three', [btn('Vol', 'V', 'media', 'volup'), btn('Obs', 'O')]),
    page(4, 'Three again', [btn('Vol', 'V', 'media', 'volup'), btn('Obs', 'O')]), // a copy of 3
    page(5, 'Five', [btn('To 4', '', 'page', '4'), btn('', '')]),
  ];
  const r = await D.addPages(deck, 'abc', answered, look, draw);
  assert.deepEqual([r.first, r.count, r.skipped, r.replaced, r.working, r.needing], [3, 3, 2, false, 3, 2]);
  assert.deepEqual(deck.pages.map((p) => p.name), ['Mine 1', 'Mine 2', 'Mine 3', 'One', 'Three', 'Five']);
  const [one, three, five] = deck.pages.slice(3);
  assert.equal(one.from, 'sd:abc');
  assert.deepEqual(one.buttons[0].act, { type: '', value: '' }); // page 2 was never added
  assert.deepEqual(one.buttons[1].act, { type: 'page', value: '5' });
  assert.deepEqual(five.buttons[0].act, { type: 'page', value: '5' }); // page 4 repeated page 3
  assert.deepEqual(five.buttons[1], { look: null, img: '', act: { type: '', value: '' } });
  assert.equal(three.buttons[1].look.label, 'Obs');
  assert.ok(three.buttons[1].img.startsWith('data:image/png;base64,'));
  assert.equal(D.addedToast(r), 'Added 3 pages: 3 buttons work as before, 2 need a new action (Edit) · skipped 2 empty or copied pages.');

  const again = await D.addPages(deck, 'abc', answered.slice(0, 1), look, draw);
  assert.equal(again.replaced, true);
  assert.deepEqual(deck.pages.map((p) => p.name), ['Mine 1', 'Mine 2', 'Mine 3', 'One']);
  assert.equal(D.addedToast(again), 'Updated 1 page: 0 buttons work as before, 2 need a new action (Edit).');
});

test('Add as deck pages: the starter page gives way, 20 pages at most, nothing on it', async () => {
  const starter = { pages: [{ name: 'Main', cols: 5, rows: 3, buttons: Array.from({ length: 15 }, () => ({ img: '', act: { type: '', value: '' } })) }] };
  const many = Array.from({ length: 25 }, (_, i) => page(i + 1, 'P' + (i + 1), [btn('k' + i, '', 'text', 't' + i), btn('', '')]));
  const r = await D.addPages(starter, 'm', many, look, draw);
  assert.deepEqual([r.first, r.count, r.cut, starter.pages.length], [0, 25, true, 20]);
  assert.equal(starter.pages[0].name, 'P1');
  const none = await D.addPages({ pages: [] }, 'e', [page(1, 'E', [btn('', '')])], look, draw);
  assert.equal(none.count, 0);
  // A key whose look is too big to store keeps its picture and counts as converted.
  const big = { pages: [] };
  const rb = await D.addPages(big, 'b', [page(1, 'B', [btn('t', 'P'.repeat(9000), 'text', 'x'), btn('', '')])], look, draw);
  assert.deepEqual([big.pages[0].buttons[0].look, rb.working, big.pages[0].buttons[0].act.value], [null, 1, 'x']);
  assert.ok(big.pages[0].buttons[0].img.startsWith('data:image/png;base64,'));
  const long = { pages: [] };
  await D.addPages(long, 'n', [page(1, 'x'.repeat(40), [btn('a', '')]), page(2, '', [btn('b', '')])], look, draw);
  assert.deepEqual(long.pages.map((p) => p.name), ['x'.repeat(30), 'Stream Deck']);
});
