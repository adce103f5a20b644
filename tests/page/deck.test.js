'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const D = require('../../web/deck.js');

// A page of cols x rows whose buttons carry their index as picture ('' for none).
function page(cols, rows, pics, extra) {
  const buttons = Array.from({ length: cols * rows }, (_, i) => {
    const b = D.emptyBtn();
    if (pics && pics.includes(i)) b.img = 'data:image/png;base64,' + i;
    b.tag = i;
    return b;
  });
  return Object.assign({ name: '', cols, rows, buttons }, extra || {});
}

test('page moves from a press answer', () => {
  for (const [go, pg, n, want] of [
    ['page:next', 0, 3, 1], ['page:next', 2, 3, 0], ['page:prev', 0, 3, 2], ['page:prev', 1, 3, 0],
    ['page:9', 0, 3, 2], ['page:1', 2, 3, 0], ['page:0', 1, 3, 0], ['page:-4', 1, 3, 0], ['page:2', 0, 3, 1],
    ['page:x', 2, 3, 0], ['page:next', 0, 1, 0], ['', 1, 3, -1], ['launch', 1, 3, -1], [undefined, 1, 3, -1],
  ]) assert.equal(D.pageMove(go, pg, n), want, go + ' from ' + pg + ' of ' + n);
});

test('swapping keys: the selection follows the key it was on', () => {
  for (const [a, b, sel, want] of [[1, 6, 1, 6], [1, 6, 6, 1], [1, 6, 3, 3], [1, 6, -1, -1], [2, 2, 2, 2], [1, 99, 1, 1]]) {
    const p = page(5, 3);
    assert.equal(D.swapKeys(p, a, b, sel), want, [a, b, sel].join(' '));
    if (a !== b && b < 15) assert.deepEqual([p.buttons[a].tag, p.buttons[b].tag], [b, a]);
  }
});

test('size rules: places kept, pictures outside counted, limits', () => {
  // 5 x 3 with pictures in the last column (4, 9) and at 0: one column fewer loses 2.
  const p = page(5, 3, [0, 4, 9]);
  let r = D.resizeButtons(p, 4, 3);
  assert.equal(r.lost, 2);
  assert.deepEqual(r.buttons.map((b) => b.tag), [0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13]);
  assert.equal(D.removesText(r.lost), 'That removes 2 buttons. Go ahead?');
  assert.equal(D.removesText(1), 'That removes 1 button. Go ahead?');
  // Growing keeps every button at its row and column; new places are empty.
  r = D.resizeButtons(page(2, 1, [1]), 3, 2);
  assert.equal(r.lost, 0);
  assert.deepEqual(r.buttons.map((b) => (b.tag === undefined ? '-' : b.tag)), [0, 1, '-', '-', '-', '-']);
  assert.equal(r.buttons[2].act.type, '');
  // Fewer rows: only buttons with pictures count.
  assert.equal(D.resizeButtons(page(5, 3, [10]), 5, 2).lost, 1);
  assert.equal(D.resizeButtons(page(5, 3), 5, 1).lost, 0);
  for (const [c, r2, what, d, want] of [[2, 1, 'cols', -1, null], [8, 1, 'cols', 1, null], [5, 1, 'rows', -1, null],
    [5, 6, 'rows', 1, null], [5, 3, 'cols', 1, { cols: 6, rows: 3 }], [5, 3, 'rows', -1, { cols: 5, rows: 2 }]]) {
    assert.deepEqual(D.sizeStep({ cols: c, rows: r2 }, what, d), want, [c, r2, what, d].join(' '));
  }
  for (const [args, want] of [[['  Games  ', '9', '0'], { name: 'Games', cols: 8, rows: 1 }],
    [['', '3', '4'], { name: 'Page', cols: 3, rows: 4 }], [['x'.repeat(40), 'a', '7'], { name: 'x'.repeat(30), cols: 2, rows: 6 }]]) {
    assert.deepEqual(D.pageSettings(...args), want);
  }
});

test('clean deck: empty pages and copies go, the first page stays when none would', () => {
  const act = (p, i, type, value) => { p.buttons[i].act = { type, value }; return p; };
  const a = page(5, 3, [0, 1]);
  const copyA = page(5, 3, [0, 1]);
  const empty = page(5, 3);
  const actOnly = act(page(5, 3), 2, 'media', 'play');
  const sameLooksOtherAct = act(page(5, 3, [0, 1]), 0, 'media', 'stop');
  for (const [pages, keep] of [
    [[a, copyA, empty, actOnly], [a, actOnly]],
    [[empty, a], [a]],
    [[empty, page(2, 1)], [empty]],
    [[a, sameLooksOtherAct], [a, sameLooksOtherAct]],
  ]) {
    const r = D.cleanPages(pages);
    assert.deepEqual(r.pages, keep);
    assert.equal(r.removed, pages.length - keep.length);
  }
  // A page with fewer places is not a copy even when its first keys match.
  assert.equal(D.cleanPages([a, page(4, 3, [0, 1])]).removed, 0);
  assert.equal(D.cleanText(0), 'Nothing to clean: every page has its own buttons.');
  assert.equal(D.cleanText(1), 'Removed 1 empty or copied page.');
  assert.equal(D.cleanText(3), 'Removed 3 empty or copied pages.');
});

test('dropping empty pages keeps the shown page and the pointers on their pages', () => {
  const full = (n) => page(5, 3, [0], { name: n });
  const none = (n) => page(5, 3, [], { name: n });
  for (const [names, shown, pop, hw, want] of [
    // [pages ('e' empty), shown, popPage, hwPage] -> [names left, shown, popPage, hwPage]
    [['A', 'e1', 'B', 'e2'], 3, 2, 1, [['A', 'B', 'e2'], 2, 1, 0]],
    [['e1', 'A'], 0, 1, 1, null], // the shown page stays even when empty
    [['A', 'B'], 1, 0, 1, null],
    [['e1'], 0, 0, 0, null],
    [['e1', 'e2', 'A'], 2, 0, 2, [['A'], 0, 0, 0]],
  ]) {
    const deck = { pages: names.map((n) => (n[0] === 'e' ? none(n) : full(n))), popPage: pop, hwPage: hw };
    const to = D.dropEmptyPages(deck, shown);
    if (!want) {
      assert.equal(to, -1, names.join());
      continue;
    }
    assert.deepEqual([deck.pages.map((p) => p.name), to, deck.popPage, deck.hwPage], want, names.join());
  }
});

test('the action list: groups, icons, search, labels and what an assignment stores', () => {
  const games = Array.from({ length: 305 }, (_, i) => ({ id: 'g' + i, name: i ? 'Game ' + i : '<b>Valheim</b>' }));
  const g = D.actionGroups(games, [{ name: 'Main' }, { name: '' }], [{ id: 'v1', name: 'Robot' }]);
  assert.deepEqual(g.map((x) => x.name + ' ' + x.items.length),
    ['Ombrel 10', 'Games 300', 'Media 7', 'System 15', 'Voice changer 3', 'Soundboard 2', 'Pages 4']);
  assert.equal(g[1].items[0].name, '<b>Valheim</b>'); // names stay text; the page sets them with textContent
  assert.deepEqual(g[6].items.slice(2).map((i) => [i.name, i.value]), [['Go to Main', '1'], ['Go to Page 2', '2']]);
  assert.equal(g[4].items[2].name, 'Voice: Robot');
  // Without voices the group holds its two fixed items.
  assert.equal(D.actionGroups([], [], undefined)[4].items.length, 2);
  for (const [a, icon] of [[{ type: 'sys', value: 'calc' }, 'calculator'], [{ type: 'media', value: 'next' }, 'skip-next'],
    [{ type: 'ombrel', value: 'next' }, 'skip-next'], [{ type: 'ombrel', value: 'keep' }, 'play-pause'],
    [{ type: 'page', value: 'prev' }, 'chevron-left'], [{ type: 'page', value: '3' }, 'numeric'],
    [{ type: 'voice', value: 'v1' }, 'account-voice'], [{ type: 'sfx', value: 'abc' }, 'music-box'],
    [{ type: 'launch', value: 'g1' }, 'gesture-tap'], [{ type: 'sys', value: 'constructor' }, 'gesture-tap'],
    [{ type: 'url', value: '' }, 'web']]) assert.equal(D.iconName(a), icon, JSON.stringify(a));
  const names = (q) => D.searchGroups(g, q).map((x) => x.name + ':' + x.items.map((i) => i.name).join('|'));
  assert.deepEqual(names('  ON   OFF  crosshair'), ['Ombrel:Crosshair on / off']);
  assert.deepEqual(names('nothing like this'), []);
  assert.equal(D.searchGroups(g, '   ').length, 7);
  for (const [item, label] of [[{ type: 'ombrel', value: 'xhair', name: 'Crosshair on / off' }, 'Crosshair'],
    [{ type: 'sys', value: 'screenshot', name: 'Screenshot (saved)' }, 'Screenshot'],
    [{ type: 'page', value: '2', name: 'Go to My very long page name' }, 'My very long p'],
    [{ type: 'url', value: '', name: 'Open a website' }, 'Website'], [{ type: 'keys', value: '', name: 'Press keys (hotkey)' }, 'Hotkey'],
    [{ type: 'text', value: '', name: 'Type text' }, 'Text'], [{ type: 'launch', value: 'g1', name: 'Valheim' }, '']]) {
    assert.equal(D.itemLabel(item), label, item.name);
  }
  assert.deepEqual(D.itemLook({ type: 'launch', value: 'g1', name: 'Valheim' }, { bg: 'grad' }),
    { bg: 'grad', label: '', lp: 'none', icon: { game: 'g1', full: true } });
  assert.deepEqual(D.itemLook({ type: 'sys', value: 'lock', name: 'Lock the PC' }, {}),
    { label: 'Lock the PC', lp: 'bottom', icon: { set: 'material', name: 'lock' } });
  for (const [item, plan] of [[{ type: 'url', value: '' }, { act: { type: '', value: '' }, pending: 'url' }],
    [{ type: 'keys', value: '' }, { act: { type: '', value: '' }, pending: 'keys' }],
    [{ type: 'app', value: '' }, { act: { type: 'app', value: '' }, pending: '' }],
    [{ type: 'page', value: '2' }, { act: { type: 'page', value: '2' }, pending: '' }]]) assert.deepEqual(D.assignPlan(item), plan);
  assert.equal(D.assignToast('url'), 'Type the website below (like youtube.com).');
  assert.equal(D.assignToast(''), 'Done. Double-click the key to try it.');
});

test('pressing a key without an action', () => {
  const pic = 'data:image/png;base64,x';
  for (const [b, win, want] of [
    [{ look: { pending: 'url' }, img: pic }, false, 'This key isn’t finished: add its website below.'],
    [{ look: { pending: 'keys' } }, true, 'This key isn’t finished: add its keys to press in the Deck tab.'],
    [{ look: { pending: 'text' } }, false, 'This key isn’t finished: add its text to type below.'],
    [{ look: { pending: 'odd' } }, false, 'This key isn’t finished: add its action below.'],
    [{ look: null, img: pic }, true, 'This key has no action yet. Set one in the Deck tab.'],
    [{ look: {}, img: pic }, false, 'This key has no action yet. Pick one below.'],
    [{ look: null, img: '' }, false, ''],
  ]) assert.equal(D.idleText(b, win), want, JSON.stringify(b));
});

test('the starter deck: 13 fixed keys, then the most played games with covers', () => {
  const games = [{ id: 'a', name: 'A', cover: true, played: 5 }, { id: 'b', name: 'B', cover: false, played: 99 },
    { id: 'c', name: 'C', cover: true, played: 50 }, { id: 'd', name: 'D', cover: true }];
  const k = D.starterKeys('https://talmeric.example/', games, 15, { bg: 'grad' });
  assert.equal(k.length, 15);
  assert.deepEqual(k.slice(0, 13).map((x) => x.look.label), ['Crosshair', 'Zoom', 'Clip', 'Mute mic', 'Display', 'Play', 'Next',
    'Vol +', 'Vol −', 'Mute', 'TALMERIC', 'Hide all', 'Cursor']);
  assert.deepEqual(k[10].act, { type: 'url', value: 'https://talmeric.example/feed' });
  assert.deepEqual(k[10].look.icon, { set: 'material', name: 'earth' });
  assert.deepEqual(k.slice(13).map((x) => [x.act.value, x.look.lp, x.look.icon.full]), [['c', 'none', true], ['a', 'none', true]]);
  assert.equal(k[0].look.bg, 'grad');
  assert.equal(D.starterKeys('', games, 8).length, 8);
  assert.equal(D.anyPicture([{ buttons: [{ img: '' }] }, { buttons: [] }]), false);
  assert.equal(D.anyPicture([{ buttons: [{ img: '' }] }, { buttons: [{ img: 'x' }] }]), true);
});

test('page tabs, the hardware note and device rows', () => {
  assert.equal(D.tabLabel({ name: 'A rather long page name' }, 0), 'A rather long pa');
  assert.equal(D.tabLabel({ name: '' }, 2), 'Page 3');
  const deck = { hw: true, hwPage: 1, pages: [{ name: 'Main' }, { name: '' }] };
  assert.deepEqual(D.hwNote(deck, 1, false), { text: 'On your Stream Deck now', here: true });
  assert.deepEqual(D.hwNote(deck, 0, false), { text: 'Your Stream Deck shows “page 2”', here: false });
  assert.equal(D.hwNote(deck, 0, true), null);
  assert.equal(D.hwNote(Object.assign({}, deck, { hw: false }), 0, false), null);
  assert.equal(D.deviceLine({ keys: 15, cols: 5, rows: 3 }), '15 keys · 5 × 3');
  assert.deepEqual([{ ok: true, err: 'x' }, { ok: false, err: 'Elgato’s app has it' }, { ok: false }].map(D.devicePill),
    ['Connected', 'Elgato’s app has it', 'Busy']);
});

test('the open steps run in order, each awaited, and one failing does not stop the rest', async () => {
  const log = [];
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  await D.runSteps([
    ['render', () => log.push('render')],
    ['library', async () => { await wait(20); log.push('library'); }],
    ['actions', () => log.push('actions')],
    ['starter', async () => { await wait(5); throw new Error('no drawing'); }],
    ['redraw', async () => { await wait(5); log.push('redraw'); }],
    ['drop', () => log.push('drop')],
    ['style', () => log.push('style')],
  ], (name, e) => log.push(name + ' failed: ' + e.message));
  assert.deepEqual(log, ['render', 'library', 'actions', 'starter failed: no drawing', 'redraw', 'drop', 'style']);
});
