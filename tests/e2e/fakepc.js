// The fake PC the host build runs on in the browser tests: a Steam library
// with Valheim, Skyrim SE, Stardew Valley and Inscryption, a ".minecraft"
// folder with two loader profiles and some jars, the registry map and the
// Open dialog's answer (read by the host platform from OMBREL_FAKE_PC), and
// the fake of the maker's web service with a mod list, its archives and
// hostile names.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const ROOT = path.resolve(__dirname, '../..');
const HOSTILE = '<img src=x onerror=window.pwned=1>';

function put(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

// A stored (or deflated) zip of { name: text }.
function zip(files) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (b) => {
    let c = 0xffffffff;
    for (const x of b) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const locals = [], centrals = [];
  let off = 0;
  for (const [name, text] of Object.entries(files)) {
    const data = Buffer.from(text), packed = zlib.deflateRawSync(data), nm = Buffer.from(name);
    const h = Buffer.alloc(30);
    h.writeUInt32LE(0x04034b50, 0);
    h.writeUInt16LE(20, 4);
    h.writeUInt16LE(8, 8);
    h.writeUInt32LE(crc(data), 14);
    h.writeUInt32LE(packed.length, 18);
    h.writeUInt32LE(data.length, 22);
    h.writeUInt16LE(nm.length, 26);
    const c = Buffer.alloc(46);
    c.writeUInt32LE(0x02014b50, 0);
    c.writeUInt16LE(20, 4);
    c.writeUInt16LE(20, 6);
    c.writeUInt16LE(8, 10);
    c.writeUInt32LE(crc(data), 16);
    c.writeUInt32LE(packed.length, 20);
    c.writeUInt32LE(data.length, 24);
    c.writeUInt16LE(nm.length, 28);
    c.writeUInt32LE(off, 42);
    locals.push(h, nm, packed);
    centrals.push(c, nm);
    off += 30 + nm.length + packed.length;
  }
  const cd = Buffer.concat(centrals), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(cd.length, 12);
  end.writeUInt32LE(off, 16);
  return Buffer.concat(locals.concat([cd, end]));
}

const GAMES = [['892970', 'Valheim', 'Valheim'], ['489830', 'The Elder Scrolls V: Skyrim Special Edition', 'Skyrim Special Edition'],
  ['413150', 'Stardew Valley', 'Stardew Valley'], ['1092790', 'Inscryption', 'Inscryption']];

// Lays the PC out under `dir`; returns its folders and the env of the program.
function makePC(dir, appdata) {
  const steam = path.join(dir, 'Steam'), apps = path.join(steam, 'steamapps');
  const home = path.join(dir, 'home'), local = path.join(home, 'AppData', 'Local');
  for (const [id, name, inst] of GAMES) {
    put(path.join(apps, 'appmanifest_' + id + '.acf'), '"AppState"\n{\n\t"appid"\t\t"' + id + '"\n\t"name"\t\t"' + name +
      '"\n\t"installdir"\t\t"' + inst + '"\n}\n');
    fs.mkdirSync(path.join(apps, 'common', inst), { recursive: true });
  }
  const sky = path.join(apps, 'common', 'Skyrim Special Edition');
  for (const p of ['Skyrim.esm', 'Alpha.esp', 'Beta.esp', 'Gamma.esp']) put(path.join(sky, 'Data', p), 'TES4');
  put(path.join(local, 'Skyrim Special Edition', 'plugins.txt'), '*Alpha.esp\r\n*Beta.esp\r\nGamma.esp\r\n');
  put(path.join(appdata, 'StardewValley', 'Saves', 'Farm_1', 'Farm_1'), 'a farm');
  const mc = path.join(appdata, '.minecraft');
  for (const [v, of] of [['fabric-loader-0.16.9-1.21.1', '1.21.1'], ['fabric-loader-0.15.0-1.20.4', '1.20.4']]) {
    put(path.join(mc, 'versions', v, v + '.json'), JSON.stringify({ id: v, inheritsFrom: of }));
  }
  put(path.join(mc, 'mods', 'sodium-fabric-0.6.0.jar.disabled'), 'PK\x03\x04sodium');
  put(path.join(mc, 'mods', 'old-thing-1.0.jar'), 'PK\x03\x04' + 'x'.repeat(3000));
  put(path.join(mc, 'mods', HOSTILE.replace(/[<>/]/g, '_') + '.jar'), 'PK\x03\x04');
  put(path.join(mc, 'mods', '.talmeric-ombrel.json'), JSON.stringify({ 'sodium-fabric-0.6.0.jar': 'sodium', 'old-thing-1.0.jar': 'oldthing' }));
  put(path.join(mc, 'resourcepacks', 'Faithful 32x.zip'), 'PK\x03\x04');
  // Trainers are kept by their Windows path; this one is not on the disk.
  const trainer = 'C:\\Trainers\\Valheim Trainer.exe';
  const ownMod = path.join(dir, 'Downloads', 'Tractor Mod.zip');
  put(ownMod, zip({ 'TractorMod/manifest.json': '{"Name":"Tractor Mod"}', 'TractorMod/TractorMod.dll': 'dll' }));
  const map = path.join(dir, 'fakepc.txt');
  const writeMap = (pick) => put(map, 'HKCU\\Software\\Valve\\Steam\\SteamPath=' + steam + '\npick=' + pick + '\n');
  writeMap(ownMod);
  return { map, writeMap, trainer, ownMod, mc, sky, local, env: { OMBREL_FAKE_PC: map, USERPROFILE: home, LOCALAPPDATA: local, OMBREL_FAKE_AUDIO: 'voice' } };
}

// The service's mod list for Valheim: the loader pack, a library, a mod that
// needs both, quick-switch mods and a hostile one.
const PACKS = [
  { full: 'owner-cool', name: 'CoolJump', owner: 'owner', desc: 'Jump higher than before', ver: '1.0.0', dl: 1500000,
    url: 'https://cdn.example/owner-cool.zip', deps: ['owner-lib-1.0.0', 'denikson-BepInExPack_Valheim-5.4.2202'], cats: ['Mods'] },
  { full: 'owner-lib', name: 'CoolLib', owner: 'owner', desc: 'Shared code', ver: '1.0.0', dl: 999999,
    url: 'https://cdn.example/owner-lib.zip', deps: ['denikson-BepInExPack_Valheim-5.4.2202'], cats: ['Libraries'] },
  { full: 'denikson-BepInExPack_Valheim', name: 'BepInExPack_Valheim', owner: 'denikson', desc: 'The loader', ver: '5.4.2202',
    dl: 9000000, url: 'https://cdn.example/pack.zip', deps: [], cats: ['Libraries'] },
  { full: 'fast-sprint', name: 'FastSprint', owner: 'fast', desc: 'Sprint forever', ver: '2.0.0', dl: 1000,
    url: 'https://cdn.example/fast-sprint.zip', deps: ['denikson-BepInExPack_Valheim-5.4.2202'], cats: ['Mods'] },
  { full: 'evil-x', name: HOSTILE, owner: '<b id=pwn2>x</b>', desc: HOSTILE + ' map', ver: '1', dl: 999,
    url: 'https://cdn.example/evil-x.zip', deps: [], cats: ['Mods'] },
];

async function startSvc() {
  const svc = spawn('python3', [path.join(ROOT, 'tests', 'fakesvc', 'fakesvc.py')], { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((res, rej) => {
    let out = '';
    svc.stdout.on('data', (d) => {
      out += d;
      const m = /PORT (\d+)/.exec(out);
      if (m) res(m[1]);
    });
    svc.once('exit', () => rej(new Error('the fake service stopped')));
  });
  const site = 'http://127.0.0.1:' + port;
  const post = (p, body) => fetch(site + p, { method: 'POST', body });
  const files = {
    'pack.zip': { 'BepInExPack_Valheim/winhttp.dll': 'proxy', 'BepInExPack_Valheim/doorstop_config.ini': '[General]\r\nenabled = true\r\n',
      'BepInExPack_Valheim/BepInEx/core/BepInEx.dll': 'core' },
    'owner-lib.zip': { 'plugins/Lib.dll': 'lib', 'config/lib.cfg': '[A]\nx = 1\n' },
    'owner-cool.zip': { 'plugins/Cool.dll': 'cool', 'config/owner.cooljump.cfg': '[General]\r\n# Setting type: Single\r\n# Default value: 2\r\nJumpHeight = 2\r\n' },
    'fast-sprint.zip': { 'plugins/Sprint.dll': 'sprint' },
  };
  for (const [n, f] of Object.entries(files)) await post('/_test/file?name=' + n, zip(f));
  await post('/_test/set', JSON.stringify({ mods: { valheim: PACKS },
    mc: { sodium: { url: 'https://cdn.example/sodium-0.6.1.jar', file: 'sodium-0.6.1.jar', ver: '0.6.1' },
      oldthing: { url: 'https://cdn.example/old-thing-2.0.jar', file: 'old-thing-2.0.jar', ver: '2.0' },
      zoomify: { url: 'https://cdn.example/zoomify-2.14.jar', file: 'zoomify-2.14.jar', ver: '2.14', deps: ['yacl'] },
      yacl: { url: 'https://cdn.example/yacl-3.6.jar', file: 'yacl-3.6.jar', ver: '3.6' } },
    mc_versions: { items: [{ id: '1.21.4' }, { id: '1.21.1' }, { id: '1.20.4' }] } }));
  return { svc, site, post, stop: () => svc.kill('SIGKILL') };
}

// The library fixture PC (tests/fixtures/games/pc) copied under `dir` as the
// unit tests use it: "@ROOT@" replaced in the store files, its registry file
// turned into the map the host platform reads, drives D and E inside it, one
// game renamed to hostile markup, a "My Video" folder, and canned power-plan
// answers. Returns the folders and the env of the program.
function makeFixturePC(dir) {
  const src = path.join(ROOT, 'tests', 'fixtures', 'games', 'pc');
  fs.cpSync(src, dir, { recursive: true });
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const f = path.join(d, e.name);
      if (e.isDirectory()) walk(f);
      else if (/\.(vdf|acf|item|config)$/.test(e.name)) fs.writeFileSync(f, fs.readFileSync(f, 'utf8').split('@ROOT@').join(dir));
    }
  };
  walk(dir);
  const m31 = path.join(dir, 'Steam', 'steamapps', 'appmanifest_31.acf');
  fs.writeFileSync(m31, fs.readFileSync(m31, 'utf8').replace('"Gosdk Racing"', '"' + HOSTILE + '"'));
  const lines = [];
  let key = '';
  for (const raw of fs.readFileSync(path.join(src, 'registry.reg'), 'utf8').split(/\r?\n/)) {
    const line = raw.split('@ROOT@').join(dir);
    if (line.startsWith('[') && line.endsWith(']')) {
      key = line.slice(1, -1).replace('HKEY_CURRENT_USER\\', 'HKCU\\').replace('HKEY_LOCAL_MACHINE\\', 'HKLM\\');
      continue;
    }
    const eq = line.indexOf('"=');
    if (!line.startsWith('"') || eq < 0) continue;
    const v = line.slice(eq + 2);
    const val = v.startsWith('dword:') ? 'dword:' + parseInt(v.slice(6), 16) : v.slice(1, -1).replace(/\\(.)/g, '$1');
    lines.push(key + '\\' + line.slice(1, eq) + '=' + val);
  }
  const videos = path.join(dir, 'My Videos');
  fs.mkdirSync(path.join(videos, 'Captures'), { recursive: true });
  lines.push('HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\My Video=' + videos);
  lines.push('drive:D=' + path.join(dir, 'D'), 'drive:E=' + path.join(dir, 'E'));
  const plans = { '/getactivescheme': 'Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\r\n',
    '/list': 'Existing Power Schemes (* Active)\r\n-----------------------------------\r\n' +
      'Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced) *\r\n' +
      'Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (High performance)\r\n' +
      'Power Scheme GUID: e9a42b02-d5df-448d-aa00-03f14749eb61  (Ultimate Performance)\r\n' };
  for (const [arg, text] of Object.entries(plans)) {
    const f = path.join(dir, 'powercfg' + arg.replace('/', '-') + '.txt');
    fs.writeFileSync(f, text);
    lines.push('tool:powercfg.exe ' + arg + '=' + f);
  }
  // The temporary folder: three files older than a day (3 MiB in all) and a new one.
  const home = path.join(dir, 'home'), temp = path.join(home, 'AppData', 'Local', 'Temp');
  const old = new Date(Date.now() - 3 * 86400000);
  for (const [n, size] of [['a.tmp', 1 << 20], ['sub/b.log', 2 << 20], ['c.tmp', 10], ['new.tmp', 5]]) {
    put(path.join(temp, n), Buffer.alloc(size));
    if (n !== 'new.tmp') fs.utimesSync(path.join(temp, n), old, old);
  }
  lines.push('temp=' + temp);
  const map = path.join(dir, 'fakepc.txt');
  fs.writeFileSync(map, lines.join('\n') + '\n');
  return { root: dir, videos, captures: path.join(videos, 'Captures'),
    env: { OMBREL_FAKE_PC: map, ProgramData: path.join(dir, 'ProgramData'), USERPROFILE: home, LOCALAPPDATA: path.join(home, 'AppData', 'Local') } };
}

module.exports = { makePC, makeFixturePC, startSvc, HOSTILE };
