'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const G = require('../../web/games.js');

const LIB = [
  { id: 'steam:10', name: 'Counter-Strike', src: 'steam', exe: 'hl.exe', played: 50 },
  { id: 'xbox:halo', name: 'Halo Infinite', src: 'xbox', exe: 'halo.exe', played: 900 },
  { id: 'epic:fn', name: 'Fortnite', src: 'epic', exe: '', played: 0 },
  { id: 'gog:w3', name: 'The Witcher 3', src: 'gog', exe: 'witcher3.exe' },
  { id: 'riot:val', name: 'VALORANT', src: 'riot', exe: 'valorant.exe', played: 10 },
];
const GAMES = {
  'hl.exe': { name: 'Counter-Strike', lib: 'steam:10', xhair: 'off', zoom: 'own', keep: true },
  'fortnitelauncher.exe': { name: 'Fortnite', lib: 'epic:fn' },
  'tool.exe': { name: '', lib: '' },
  'other.exe': { name: 'Other Game', lib: 'gone:1', off: true },
};

test('the displayed list: entries no game has become "Set up" cards, a typed exe joins its game', () => {
  const all = G.allGames(LIB, GAMES);
  assert.equal(all.length, 7);
  assert.equal(all.find((g) => g.id === 'epic:fn').exe, 'fortnitelauncher.exe', 'Fortnite takes the typed exe, no second card');
  const extra = all.filter((g) => g.src === 'exe').map((g) => [g.id, g.name, g.exe]);
  assert.deepEqual(extra, [['exe:tool.exe', 'tool.exe', 'tool.exe'], ['exe:other.exe', 'Other Game', 'other.exe']]);
  assert.equal(G.srcName('exe'), 'Set up');
  assert.deepEqual(G.allGames(null, null), []);
});

test('filters and search: sources, "Set up", "Other", every word in name and exe in any order and case', () => {
  const all = G.allGames(LIB, GAMES);
  const ids = (src, q) => G.filterGames(all, src, q, GAMES).map((g) => g.id).join(',');
  for (const [src, q, want] of [
    ['all', '', 'steam:10,xbox:halo,epic:fn,gog:w3,riot:val,exe:tool.exe,exe:other.exe'],
    ['setup', '', 'steam:10,epic:fn,exe:tool.exe,exe:other.exe'],
    ['steam', '', 'steam:10'],
    ['xbox', '', 'xbox:halo'],
    ['epic', '', 'epic:fn'],
    ['other', '', 'gog:w3,riot:val,exe:tool.exe,exe:other.exe'],
    ['all', 'WITCHER the', 'gog:w3'],
    ['all', '  3   witcher  ', 'gog:w3'],
    ['all', 'halo.exe', 'xbox:halo'],
    ['all', 'infinite halo', 'xbox:halo'],
    ['all', 'halo witcher', ''],
    ['steam', 'halo', ''],
  ]) assert.equal(ids(src, q), want, src + ' / ' + JSON.stringify(q));
});

test('sorts: A–Z by locale, recently played, most played from the summary', () => {
  const sum = { 'valorant.exe': { total: 9000 }, 'hl.exe': { total: 60 } };
  const order = (s) => G.sortGames(LIB, s, sum).map((g) => g.id).join(',');
  assert.equal(order('name'), 'steam:10,epic:fn,xbox:halo,gog:w3,riot:val');
  assert.equal(order('recent'), 'xbox:halo,steam:10,riot:val,epic:fn,gog:w3');
  assert.equal(order('most'), 'riot:val,steam:10,xbox:halo,epic:fn,gog:w3');
});

test('the count line', () => {
  for (const [loading, n, set, want] of [[true, 0, 0, 'Looking for your games…'], [true, 3, 1, '3 games · 1 set up'],
    [false, 0, 0, '0 games · 0 set up'], [false, 1, 2, '1 game · 2 set up']]) {
    assert.equal(G.countLine(loading, n, set), want);
  }
});

test('time texts: cards and the dialog', () => {
  for (const [s, card, dlg] of [[59, '0 min', '0 min'], [60, '1 min', '1 min'], [3599, '59 min', '59 min'], [3600, '1.0 h', '1.0 h'],
    [35999, '10.0 h', '10.0 h'], [36000, '10.0 h', '10 h'], [54000, '15.0 h', '15 h']]) {
    assert.equal(G.timeText(s), card, 'card ' + s);
    assert.equal(G.timeText(s, true), dlg, 'dialog ' + s);
  }
  const g = { src: 'steam', exe: 'hl.exe' };
  assert.equal(G.cardLine(g, '', { 'hl.exe': { total: 59, got: 0 } }), 'Steam', 'under a minute no time');
  assert.equal(G.cardLine(g, 'hl.exe', { 'hl.exe': { total: 7200, got: 3 } }), 'Steam · playing now · 2.0 h · 🏆 3');
  assert.equal(G.cardLine({ src: 'battlenet' }, 'x.exe', {}), 'Battle.net');
  assert.equal(G.cardLine({ src: 'weird' }, '', {}), 'PC');
});

test('card tags', () => {
  for (const [e, want] of [[null, ''], [{}, 'Set up'], [{ off: true }, 'Paused'],
    [{ xhair: 'off', zoom: 'off' }, 'Set up,No crosshair,No zoom'], [{ xhair: 'TMX1:abc', zoom: 'own', keep: true }, 'Set up,Own crosshair,Own zoom,Keeps running'],
    [{ zoom: 'weird', off: true, keep: false }, 'Paused']]) {
    assert.equal(G.cardTags(e).join(','), want, JSON.stringify(e));
  }
});

test('the typed exe check', () => {
  const long = 'a'.repeat(100);
  for (const [t, want] of [['Game.EXE', 'game.exe'], ['  my game.exe ', 'my game.exe'], [long + '.exe', long + '.exe'],
    ['game', ''], ['.exe', ''], ['a'.repeat(101) + '.exe', ''], ['game.exe.txt', ''], ['', ''], [null, ''],
    ['..\\evil.exe', ''], ['c:/x.exe', ''], ['c:x.exe', ''], ['a*.exe', ''], ['a?.exe', ''], ['"a".exe', ''], ['<a>.exe', ''], ['a|b.exe', '']]) {
    assert.equal(G.exeOK(t), want, JSON.stringify(t));
  }
});

test('the game\'s own display profile: "g-" id and name', () => {
  assert.equal(G.gProfileId('cs2.exe'), 'g-cs2exe');
  assert.equal(G.gProfileId('Ä-b_c d.exe'), 'g-bcdexe');
  assert.equal(G.gProfileId('x'.repeat(40) + '.exe'), 'g-' + 'x'.repeat(30));
  assert.equal(G.gProfileName('Halo'), 'Halo (game)');
  assert.equal(G.gProfileName('N'.repeat(50)), 'N'.repeat(40));
  assert.equal(G.gProfileName('N'.repeat(35)), 'N'.repeat(35) + ' (gam');
  for (const [v, stored, text] of [[50, 0, 'Normal'], [49, 0, 'Normal'], [51, 51, '51%'], [100, 100, '100%']]) {
    assert.equal(G.vibStore(v), stored);
    assert.equal(G.vibText(v), text);
  }
});

test('share of players, new entries and the no-list sentences', () => {
  for (const [p, want] of [[0.5, '0.5'], [0.04, '0.0'], [0.96, '1.0'], [1, '1'], [12.4, '12'], [99.6, '100']]) assert.equal(G.pctText(p), want);
  assert.deepEqual(G.blankGame('Halo', 'xbox:halo'), { name: 'Halo', lib: 'xbox:halo', xhair: '', zoom: '', display: '', cursor: '', ads: '',
    keep: false, boost: false, off: false });
  assert.equal(G.blankGame('T', 'exe:t.exe').lib, '');
  assert.equal(G.noListText('steam'), 'Couldn’t find this game’s achievements. It may have none, or open it in Steam once.');
  assert.equal(G.noListText('epic'), 'Epic doesn’t share this game’s achievements, and it isn’t on Steam either, so there’s no list to show (some games have none).');
  assert.ok(G.noListText('mine').startsWith('This game’s store doesn’t'));
});
