'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const M = require('../../web/mods.js');

test('download counts and sizes', () => {
  for (const [n, s] of [[0, '0'], [999, '999'], [1000, '1K'], [1500, '2K'], [999999, '1000K'], [1000000, '1.0M'],
    [12345678, '12.3M'], ['x', '0'], [null, '0']]) assert.equal(M.fmtDl(n), s, String(n));
  for (const [kb, s] of [[0, '0 KB'], [1023, '1023 KB'], [1024, '1.0 MB'], [1536, '1.5 MB'], [204800, '200.0 MB'], [undefined, '0 KB']]) {
    assert.equal(M.fmtSize(kb), s, String(kb));
  }
});

test('libraries and the loader pack', () => {
  const cases = [
    [{ name: 'LethalLib', cats: ['Mods'] }, true],
    [{ name: 'HookGenPatcher', cats: ['Libraries'] }, true],
    [{ name: 'CoreMod' }, true],
    [{ name: 'MyCore' }, true], // the name joins the category test
    [{ name: 'BetterSprint', cats: ['Mods'] }, false],
    [{ name: 'LC_API', cats: [] }, true],
    [{ name: 'ModLoader' }, true],
    [{ name: 'Config Manager' }, true],
    [{ name: 'ConfigManager' }, true],
    [{ name: 'Libertine' }, false],
    [{ name: 'Sprint', cats: ['Utility'] }, true],
    [{ name: 'Sprint', cats: 'not a list' }, false],
    [{ name: 'Capital' }, true],
    [{ name: 'Capybara' }, false],
  ];
  for (const [p, lib] of cases) assert.equal(M.isLib(p), lib, JSON.stringify(p));
  for (const [name, pack] of [['BepInExPack', true], ['BepInExPack_Valheim', true], ['BepInEx Pack', true], ['MoreBepInExPack', false]]) {
    assert.equal(M.isLoaderPack({ name }), pack, name);
  }
});

test('quick switches: the first free non-library package per feature, in the service order', () => {
  const items = [
    { full: 'a/JumpLib-1', name: 'JumpLib', desc: 'jump helpers', cats: ['Libraries'] },
    { full: 'b/SuperJump-1', name: 'SuperJump', desc: 'jump higher and sprint' },
    { full: 'c/Sprint-1', name: 'Sprint', desc: 'sprint forever' },
    { full: 'd/Stamina-1', name: 'Stamina', desc: 'more stamina, jump too' },
    { full: 'e/BepInExPack-5', name: 'BepInExPack', desc: 'the loader: jump' },
    { full: 'f/Minimap-1', name: 'Minimap', desc: 'a small map' },
    { full: 'g/Mapper-1', name: 'Mapper', desc: 'roadmap of things' },
  ];
  const got = M.quickPicks(items).map((q) => q.name + '=' + q.pkg.name);
  assert.deepEqual(got, ['Super jump=SuperJump', 'Run faster=Sprint', 'More stamina=Stamina', 'Map=Minimap']);
  assert.deepEqual(M.quickPicks(null), []);
  assert.equal(M.FEATURES.length, 16);
  const fov = M.quickPicks([{ full: 'x/ThirdPerson', name: 'Third Person', desc: '' }, { full: 'y/Suits', name: 'MoreSuits', desc: 'suits' }]);
  assert.deepEqual(fov.map((q) => q.name), ['Cosmetics', 'Camera & FOV']);
});

test('the community list: search words, libraries on request, 120 at most', () => {
  const items = [{ name: 'BepInExPack', owner: 'denik', desc: 'loader' }, { name: 'LethalLib', owner: 'Evaisa', desc: 'a library' },
    { name: 'MoreCompany', owner: 'notnotnotswipez', desc: 'More players in a lobby' }, { name: 'Flashlight', owner: 'x', desc: 'Better light' }];
  const names = (l) => l.map((p) => p.name);
  assert.deepEqual(names(M.communityList(items, '', false)), ['MoreCompany', 'Flashlight']);
  assert.deepEqual(names(M.communityList(items, '', true)), ['LethalLib', 'MoreCompany', 'Flashlight']);
  assert.deepEqual(names(M.communityList(items, 'LOBBY swipez', false)), ['MoreCompany']);
  assert.deepEqual(names(M.communityList(items, 'lobby light', false)), []);
  const many = Array.from({ length: 300 }, (_, i) => ({ name: 'Mod' + i, owner: 'o', desc: '' }));
  assert.equal(M.communityList(many, '', false).length, 120);
});

test('installed packages: every "/" of the key turned, or the key itself', () => {
  const g = { mods: ['Owner-Pack-With-Slash-1.0', 'plain'] };
  assert.equal(M.pkgFolder('Owner/Pack/With/Slash-1.0'), 'Owner-Pack-With-Slash-1.0');
  assert.equal(M.pkgInstalled(g, 'Owner/Pack/With/Slash-1.0'), true);
  assert.equal(M.pkgInstalled(g, 'plain'), true);
  assert.equal(M.pkgInstalled(g, 'Owner/Other'), false);
  assert.equal(M.pkgInstalled({ mods: null }, 'plain'), false);
});

test('the catalog grid: kind, every word in name and loader, installed first, kinds in catalog order', () => {
  const games = [
    { id: 'a', name: 'Alpha', loader: 'BepInEx', kind: 'Survival', installed: false },
    { id: 'b', name: 'Beta', loader: 'Nexus manager', kind: 'RPG', installed: true },
    { id: 'c', name: 'Gamma Beta', loader: 'BepInEx', kind: 'Survival', installed: true },
    { id: 'd', name: 'Delta', loader: 'Fabric', kind: 'Sandbox', installed: false },
  ];
  const ids = (k, q) => M.gridFilter(games, k, q).map((g) => g.id).join('');
  for (const [k, q, want] of [['All', '', 'bcad'], ['Installed', '', 'bc'], ['Survival', '', 'ca'], ['All', 'beta', 'bc'],
    ['All', 'BETA bepinex', 'c'], ['All', '  bep  ', 'ca'], ['RPG', 'manager', 'b'], ['All', 'nothing', ''], ['Sandbox', 'alpha', '']]) {
    assert.equal(ids(k, q), want, k + ' / ' + q);
  }
  assert.deepEqual(M.gridFilter(null, 'All', ''), []);
  assert.deepEqual(M.kindList(games), ['All', 'Installed', 'Survival', 'RPG', 'Sandbox']);
  assert.deepEqual(M.kindList(null), ['All', 'Installed']);
});

test('mod names, slider ranges and the settings file of a package', () => {
  assert.deepEqual(M.modLabel('RandyKnapp-Equipment_And_Quickslots'), { name: 'Equipment And Quickslots', owner: 'RandyKnapp' });
  assert.deepEqual(M.modLabel('Owner-A-B'), { name: 'A-B', owner: 'Owner' });
  assert.deepEqual(M.modLabel('loose_mod'), { name: 'loose mod', owner: '' });
  for (const [it, want] of [
    [{ type: 'int', val: '3', min: 1, max: 9 }, { min: 1, max: 9, step: 1 }],
    [{ type: 'float', val: '0.5', min: 0, max: 2 }, { min: 0, max: 2, step: 0.02 }],
    [{ type: 'float', val: '4', def: '4' }, { min: 0, max: 20, step: 0.2 }],
    [{ type: 'int', val: '-5', def: '0' }, { min: -5, max: 25, step: 1 }],
    [{ type: 'int', val: '0', def: '0' }, { min: 0, max: 10, step: 1 }],
    [{ type: 'int', val: '50', def: '2' }, { min: 0, max: 50, step: 1 }],
  ]) assert.deepEqual(M.sliderOf(it), want, JSON.stringify(it));
  const files = [{ file: 'com.a.morestamina.cfg', name: 'More Stamina' }, { file: 'x.cfg', name: 'Sprint Plus Extra' }];
  assert.equal(M.cfgFileOf(files, 'MoreStamina').file, 'com.a.morestamina.cfg');
  assert.equal(M.cfgFileOf(files, 'Sprint_Plus_Extra_Mod').file, 'x.cfg', 'the file name is inside the package name');
  assert.equal(M.cfgFileOf(files, 'Flashlight'), null);
  assert.equal(M.cfgFileOf(files, '***'), null, 'nothing left to compare');
});

test('trainer grid: words in the name, trainers first, then by name', () => {
  const lib = [{ id: '1', name: 'zeta' }, { id: '2', name: 'Alpha Two' }, { id: '3', name: 'beta' }, { id: '4', name: 'Alpha' }];
  const ids = (q, t) => M.trainerGames(lib, t, q, (a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' })).map((g) => g.id).join('');
  assert.equal(ids('', {}), '4231');
  assert.equal(ids('', { 1: { path: 'x' } }), '1423');
  assert.equal(ids('alpha', {}), '42');
  assert.equal(ids('two alpha', null), '2');
});

test('the Minecraft selection falls back from the stored one to the first profile, the first version and 1.21.1', () => {
  const prof = [{ mc: '1.21.4', loader: 'fabric' }, { mc: '1.20.1', loader: 'forge' }];
  for (const [stored, profiles, versions, want] of [
    ['{"ver":"1.19.2","loader":"quilt"}', prof, ['1.21.1'], { ver: '1.19.2', loader: 'quilt' }],
    ['{"loader":"quilt"}', prof, [], { ver: '1.21.4', loader: 'fabric' }],
    [null, [], ['1.21.5', '1.21.4'], { ver: '1.21.5', loader: 'fabric' }],
    [null, [], [{ id: '1.20.6' }], { ver: '1.20.6', loader: 'fabric' }],
    ['{"loader":"neoforge"}', [], [], { ver: '1.21.1', loader: 'neoforge' }],
    ['not json', null, null, { ver: '1.21.1', loader: 'fabric' }],
    ['{"ver":5,"loader":[]}', [], [], { ver: '1.21.1', loader: 'fabric' }],
  ]) assert.deepEqual(M.mcSelection(stored, profiles, versions), want, String(stored));
  assert.deepEqual(M.verList({ versions: ['1.21.1'] }), ['1.21.1']);
  assert.deepEqual(M.verList({ items: [{ id: '1.21.1' }, { id: '' }, null] }), ['1.21.1']);
  assert.deepEqual(M.verList(null), []);
  assert.equal(M.MC_QUICK.length, 14);
  assert.equal(new Set(M.MC_QUICK.map((q) => q[1])).size, 14);
  for (const [n, s] of [[0, 'Installed'], [1, 'Installed'], [3, 'Installed (with 2 it needs)']]) assert.equal(M.installedLine(n), s);
});
