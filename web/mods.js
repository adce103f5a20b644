// The mods page (catalog grid, game dialog, trainers) and the Minecraft pane.
// Every name that comes from the service, the game folders or the settings
// reaches the page as text. The pure rules load under node too.
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  // Download counts: 1.5M, 12K, 999.
  function fmtDl(n) {
    n = Number(n) || 0;
    if (n >= 1e6) return (n / 1e6).toFixed(1) + 'M';
    if (n >= 1e3) return Math.round(n / 1e3) + 'K';
    return String(n);
  }
  // Sizes given in KiB.
  function fmtSize(kb) {
    kb = Number(kb) || 0;
    return kb < 1024 ? kb + ' KB' : (kb / 1024).toFixed(1) + ' MB';
  }
  const words = (q) => String(q || '').toLowerCase().split(/\s+/).filter(Boolean);
  const hasAll = (text, ws) => {
    const t = String(text).toLowerCase();
    return ws.every((w) => t.includes(w));
  };

  const LIB_CATS = /librar|api|core|bepinex|modpack|dependency|utility/i;
  const LIB_NAME = /lib\b|api\b|^core|loader|config ?manager/i;
  function isLib(p) {
    const name = String((p && p.name) || '');
    const cats = Array.isArray(p && p.cats) ? p.cats.join(' ') : '';
    return LIB_CATS.test(cats + ' ' + name) || LIB_NAME.test(name);
  }
  const isLoaderPack = (p) => String((p && p.name) || '').replace(/\s+/g, '').startsWith('BepInExPack');

  // The folder the installer gives a package: every "/" of its key made "-".
  const pkgFolder = (full) => String(full || '').split('/').join('-');
  const pkgInstalled = (g, full) => !!g && Array.isArray(g.mods) && (g.mods.includes(pkgFolder(full)) || g.mods.includes(full));

  const FEATURES = [
    ['arrow-up-bold-outline', 'Super jump', /jump/],
    ['run-fast', 'Run faster', /\bspeed|sprint|run faster|movement/],
    ['lightning-bolt-outline', 'More stamina', /stamina/],
    ['account-group-outline', 'More players', /more ?players|player (cap|limit|count)|lobby|morecompany|unlimited/],
    ['flashlight', 'Better flashlight', /flashlight|lantern/],
    ['map-outline', 'Map', /\bmap\b|minimap/],
    ['bag-personal-outline', 'More inventory', /inventory|slots|backpack/],
    ['human-handsup', 'Emotes', /emote|dance/],
    ['tshirt-crew-outline', 'Cosmetics', /cosmetic|suits?\b|skins?\b|hats?\b/],
    ['camera-outline', 'Camera & FOV', /\bfov\b|camera|third.?person/],
    ['microphone-outline', 'Voice chat', /voice|proximity|\bmic\b/],
    ['heart-pulse', 'Revive', /reviv|respawn/],
    ['image-filter-hdr', 'Climbing', /climb|grab/],
    ['music-note', 'Music', /music|boombox|radio|song/],
    ['tools', 'In-game menu', /\bmenu\b|cheat|unityexplorer|imgui/],
    ['clock-outline', 'More time', /\btime\b|deadline|longer day/],
  ];
  // Each feature takes the first free, non-library package that matches it.
  function quickPicks(items) {
    const taken = new Set(), out = [];
    const list = (Array.isArray(items) ? items : []).filter((p) => p && !isLib(p) && !isLoaderPack(p));
    for (const [icon, name, re] of FEATURES) {
      const p = list.find((x) => !taken.has(x.full) && re.test((String(x.name || '') + ' ' + String(x.desc || '')).toLowerCase()));
      if (!p) continue;
      taken.add(p.full);
      out.push({ icon, name, pkg: p });
    }
    return out;
  }

  // The community list as shown: no loader pack, libraries only when asked,
  // every search word in name, owner and description; 120 at most.
  function communityList(items, q, showLibs) {
    const ws = words(q);
    return (Array.isArray(items) ? items : []).filter((p) => p && !isLoaderPack(p) && (showLibs || !isLib(p)) &&
      hasAll([p.name, p.owner, p.desc].map((x) => String(x || '')).join(' '), ws)).slice(0, 120);
  }

  // The catalog grid: kind, search words over name and loader, installed first.
  function gridFilter(games, kind, q) {
    const ws = words(q);
    const shown = (Array.isArray(games) ? games : []).filter((g) => (kind === 'All' || !kind ? true : kind === 'Installed' ? g.installed : g.kind === kind) &&
      hasAll(String(g.name || '') + ' ' + String(g.loader || ''), ws));
    return shown.filter((g) => g.installed).concat(shown.filter((g) => !g.installed));
  }
  function kindList(games) {
    const out = ['All', 'Installed'];
    for (const g of Array.isArray(games) ? games : []) if (g.kind && !out.includes(g.kind)) out.push(g.kind);
    return out;
  }

  // A mod folder "Owner-Some_Mod" shown as "Some Mod" by "Owner".
  function modLabel(folder) {
    const f = String(folder || ''), i = f.indexOf('-');
    return { name: (i < 0 ? f : f.slice(i + 1)).replace(/_/g, ' '), owner: i < 0 ? '' : f.slice(0, i) };
  }

  // A slider for a number setting: its own range, else one around the value.
  function sliderOf(item) {
    const v = Number(item.val) || 0, int = item.type === 'int';
    let min, max;
    if (item.min != null && item.max != null) {
      min = Number(item.min);
      max = Number(item.max);
    } else {
      const base = Math.abs(Number(item.def) || 0) || Math.abs(v) || 1;
      min = Math.min(0, v);
      max = Math.max(v, 5 * base, 10);
    }
    return { min, max, step: int ? 1 : (max - min) / 100 };
  }
  const squash = (s) => String(s || '').toLowerCase().replace(/[^a-z0-9]/g, '');
  // The settings file of a package: names squashed to letters and digits contain one another.
  function cfgFileOf(files, pkgName) {
    const p = squash(pkgName);
    if (!p) return null;
    return (Array.isArray(files) ? files : []).find((f) => [f.name, f.file].some((n) => {
      const s = squash(n);
      return s && (s.includes(p) || p.includes(s));
    })) || null;
  }

  // Library games for the trainer grid: search words in the name, games with
  // a trainer first, then by name.
  function trainerGames(lib, trainers, q, cmp) {
    const ws = words(q), t = trainers || {};
    cmp = cmp || ((a, b) => a.localeCompare(b));
    return (Array.isArray(lib) ? lib : []).filter((g) => hasAll(g.name || '', ws))
      .sort((a, b) => (t[b.id] ? 1 : 0) - (t[a.id] ? 1 : 0) || cmp(String(a.name || ''), String(b.name || '')));
  }

  // The Minecraft selection: the remembered one, else the first (newest)
  // loader profile, else the first listed version, else 1.21.1.
  function mcSelection(stored, profiles, versions) {
    let s = {};
    try {
      s = JSON.parse(stored || '{}') || {};
    } catch (e) {
      s = {};
    }
    const loader = typeof s.loader === 'string' && s.loader ? s.loader : 'fabric';
    if (typeof s.ver === 'string' && s.ver) return { ver: s.ver, loader };
    const p = Array.isArray(profiles) && profiles[0];
    if (p && p.mc) return { ver: p.mc, loader: p.loader || loader };
    const v = Array.isArray(versions) && versions[0];
    if (v) return { ver: typeof v === 'string' ? v : String(v.id || ''), loader };
    return { ver: '1.21.1', loader };
  }
  const verList = (j) => ((j && (j.versions || j.items)) || []).map((v) => (typeof v === 'string' ? v : String((v && v.id) || ''))).filter(Boolean);

  const MC_QUICK = [['Better FPS', 'sodium'], ['Shaders', 'iris'], ['Minimap', 'xaeros-minimap'], ['Zoom', 'zoomify'],
    ['Recipes', 'emi'], ['Mouse tweaks', 'mouse-tweaks'], ['Food info', 'appleskin'], ['What am I looking at', 'jade'],
    ['Dynamic lights', 'lambdynamiclights'], ['Connected glass', 'continuity'], ['Faster loading', 'modernfix'],
    ['Entity culling', 'entityculling'], ['Mod menu', 'modmenu'], ['World map', 'xaeros-world-map']];

  const installedLine = (n) => 'Installed' + (n > 1 ? ' (with ' + (n - 1) + ' it needs)' : '');

  const pure = { fmtDl, fmtSize, isLib, isLoaderPack, pkgFolder, pkgInstalled, FEATURES, quickPicks, communityList,
    gridFilter, kindList, modLabel, sliderOf, cfgFileOf, trainerGames, mcSelection, verList, MC_QUICK, installedLine };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---- the page ----

  const O = root.Ombrel;
  if (!O) return;
  const { api, $, $$, toast, HOOK } = O;
  const doc = document;
  const enc = encodeURIComponent;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  function el(tag, cls, text) {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = String(text);
    return e;
  }
  function btn(text, cls, fn) {
    const b = el('button', 'btn sm' + (cls ? ' ' + cls : ''), text);
    b.type = 'button';
    if (fn) b.addEventListener('click', () => fn(b));
    return b;
  }
  // A switch; `fn(on)` returns a promise and a failure puts it back.
  function sw(on, label, fn) {
    const l = el('label', 'sw');
    const i = el('input');
    i.type = 'checkbox';
    i.checked = !!on;
    if (label) i.setAttribute('aria-label', label);
    l.append(i, el('i'));
    i.addEventListener('change', async () => {
      const now = i.checked;
      i.disabled = true;
      try {
        await fn(now);
      } catch (e) {
        i.checked = !now;
        toast(e.message);
      } finally {
        i.disabled = !!l.dataset.off;
      }
    });
    return l;
  }
  const offSw = (l) => {
    l.dataset.off = '1';
    l.querySelector('input').disabled = true;
    return l;
  };
  function pic(src, name, cls) {
    const box = el('div', cls || 'md-cv');
    const im = el('img');
    im.alt = '';
    im.loading = 'lazy';
    im.addEventListener('error', () => {
      im.remove();
      box.classList.add('noimg');
      box.appendChild(el('b', 'md-nm', name));
    });
    im.src = src;
    box.appendChild(im);
    return box;
  }
  const coverOf = (g, t) => (g.installed && g.lib ? '/api/art?id=' + enc(g.lib) + '&t=' + t : '/api/art/name?n=' + enc(g.name) + '&t=' + t);
  const fail = (e) => toast(e.message);

  // ---- mods page ----

  let games = null, kind = 'All', gq = '', sub = 'mods', lib = null, tq = '';
  try {
    sub = localStorage.getItem('mdtab') === 'trainers' ? 'trainers' : 'mods';
  } catch (e) { /* storage may be off */ }

  async function loadList() {
    try {
      const j = await api('/api/mods');
      games = Array.isArray(j.games) ? j.games : [];
    } catch (e) {
      fail(e);
    }
    if (O.tab === 'mods') render();
  }
  const gameOf = (id) => (games || []).find((g) => g.id === id);

  function render() {
    if (O.tab !== 'mods' || !$('#md-tabs')) return;
    $$('#md-tabs [data-mt]').forEach((b) => b.classList.toggle('on', b.dataset.mt === sub));
    $('#md-mods').hidden = sub !== 'mods';
    $('#md-trainers').hidden = sub !== 'trainers';
    if (sub === 'mods') drawGrid();
    else drawTrainers();
  }

  function drawGrid() {
    const kb = $('#md-kinds');
    kb.textContent = '';
    for (const k of kindList(games)) {
      const b = el('button', k === kind ? 'on' : '', k);
      b.type = 'button';
      b.dataset.k = k;
      kb.appendChild(b);
    }
    const grid = $('#md-grid');
    grid.textContent = '';
    const shown = gridFilter(games, kind, gq);
    if (!shown.length) return grid.appendChild(el('div', 'empty', 'No games match.'));
    for (const g of shown) {
      const c = el('div', 'md-card');
      c.dataset.g = g.id;
      c.tabIndex = 0;
      c.appendChild(pic(coverOf(g, 'cover'), g.name));
      const t = el('div', 'md-t');
      t.append(el('b', '', g.name), el('span', 'mut', g.loader));
      const bs = el('div', 'md-bs');
      if (g.installed) bs.appendChild(el('span', 'badge on', 'Installed'));
      if (g.ts) bs.appendChild(el('span', 'badge', '1-click mods'));
      if (g.bep && Array.isArray(g.mods) && g.mods.length) bs.appendChild(el('span', 'badge', g.mods.length + (g.mods.length === 1 ? ' mod' : ' mods')));
      t.appendChild(bs);
      c.appendChild(t);
      grid.appendChild(c);
    }
  }

  // ---- the game dialog ----

  let dlgRun = 0;
  function openGame(id) {
    const g = gameOf(id);
    if (!g) return;
    if (g.id === 'mc') return O.goTab('mc');
    const run = ++dlgRun;
    const d = O.dialog('');
    d.classList.add('wide');
    const b = $('#dlg-b');
    b.className = 'md-dlg';
    const ctx = { g, run, b, cfg: null, items: null };
    buildDialog(ctx);
  }
  async function rebuild(ctx) {
    await loadList();
    const g = gameOf(ctx.g.id);
    if (!g || ctx.run !== dlgRun || !$('#dlg').open) return;
    ctx.b.textContent = '';
    buildDialog({ g, run: ctx.run, b: ctx.b, cfg: null, items: null });
  }
  function block(ctx, title, cls) {
    const s = el('div', 'md-blk' + (cls ? ' ' + cls : ''));
    if (title) s.appendChild(el('h3', '', title));
    ctx.b.appendChild(s);
    return s;
  }
  function section(parent, title, load) {
    const det = el('details', 'md-sec');
    det.appendChild(el('summary', '', title));
    const body = el('div', 'md-secb');
    det.appendChild(body);
    let done = false;
    det.addEventListener('toggle', () => {
      if (!det.open || done) return;
      done = true;
      load(body);
    });
    parent.appendChild(det);
    return det;
  }

  function buildDialog(ctx) {
    const g = ctx.g, id = g.id;
    // 1. header
    const h = el('div', 'md-head');
    h.appendChild(pic(coverOf(g, 'hero'), g.name, 'md-hero'));
    const ht = el('div', 'md-ht');
    ht.append(el('span', 'md-kind', g.kind), el('h2', '', g.name));
    const run = el('p', 'mut', 'Mods run on: ' + (g.loader || ''));
    if (g.installed) {
      run.append(' · ');
      run.appendChild(el('span', 'ok', 'installed'));
    } else if (g.steam) run.append(' · not installed (Steam)');
    ht.appendChild(run);
    h.appendChild(ht);
    ctx.b.appendChild(h);
    // 2. note
    if (g.note) ctx.b.appendChild(el('p', 'note warn', g.note));
    // 3. links
    const lr = el('div', 'row');
    for (const l of Array.isArray(g.links) ? g.links : []) {
      lr.appendChild(btn(String(l[0]) + ' ↗', '', () => api('/api/mods/link', { g: id, name: l[1] }).catch(() => {})));
    }
    lr.appendChild(btn('Open the mods folder', '', () => api('/api/mods/folder', { g: id }).catch(fail)));
    ctx.b.appendChild(lr);
    // 4. BepInEx
    if (g.bep) bepBlock(ctx);
    // 5. own mods
    if (g.installed && !g.ts) mineBlock(ctx);
    // 6. load order
    if (g.beth && g.installed) pluginBlock(ctx);
    // 7. picks
    if (Array.isArray(g.picks) && g.picks.length) {
      const s = block(ctx, 'Popular mods for ' + g.name);
      s.appendChild(el('p', 'mut', g.picks.length + ' well-known mods'));
      for (const p of g.picks) {
        const r = el('div', 'md-line');
        const t = el('div', 'md-lt');
        t.append(el('b', '', p[0]), el('span', 'mut', p[1]));
        r.append(t, btn('Get ↗', '', () => api('/api/mods/link', { g: id, name: p[2] }).catch(() => {})));
        s.appendChild(r);
      }
    }
    // 8. saves
    if (g.saves) savesBlock(ctx);
    // 9. one-click mods
    if (g.ts) communityBlock(ctx);
    else {
      const s = block(ctx, '');
      const manager = /manager|Scarab|ModAssistant|CKAN/.test(String(g.loader || ''));
      s.appendChild(el('p', 'mut', 'Get mods from the sites above and drop them in the mods folder' +
        (manager ? ' (or use the mod manager named above).' : '.')));
    }
  }

  function bepBlock(ctx) {
    const g = ctx.g, id = g.id;
    const s = block(ctx, '');
    const top = el('div', 'srow');
    const lab = el('b', '', 'Mods ' + (g.bepOn ? 'on' : 'off'));
    top.append(lab, sw(g.bepOn, 'Mods on', async (on) => {
      await api('/api/mods/toggle', { g: id, on });
      lab.textContent = 'Mods ' + (on ? 'on' : 'off');
      loadList();
    }));
    s.append(top, el('p', 'mut', 'Off starts the game without any mods (nothing is removed).'));
    const mods = Array.isArray(g.mods) ? g.mods : [], off = Array.isArray(g.off) ? g.off : [];
    const h = el('h3', '', 'Your mods (' + mods.length + ')');
    s.appendChild(h);
    if (!mods.length) s.appendChild(el('p', 'mut', 'No mods yet.'));
    for (const m of mods) {
      const r = el('div', 'md-line');
      const { name, owner } = modLabel(m);
      const t = el('div', 'md-lt');
      t.append(el('b', '', name), el('span', 'mut', owner));
      r.append(sw(!off.includes(m), name, async (on) => {
        await api('/api/mods/onoff', { g: id, name: m, on });
        loadList();
      }), t, btn('Remove', 'danger', () => {
        api('/api/mods/remove', { g: id, name: m }).catch(() => {});
        r.remove();
        toast('Removed.');
        loadList();
      }));
      s.appendChild(r);
    }
    section(s, 'Mod settings', (body) => loadCfg(ctx, body));
  }

  async function cfgFiles(ctx) {
    if (!ctx.cfg) {
      const j = await api('/api/mods/cfg', { g: ctx.g.id });
      ctx.cfg = Array.isArray(j.files) ? j.files : [];
    }
    return ctx.cfg;
  }
  function cfgControl(ctx, f, sec, it) {
    const send = (val) => api('/api/mods/cfgset', { g: ctx.g.id, file: f.file, sec: sec.name, key: it.key, val });
    const r = el('div', 'md-set');
    r.title = it.desc || '';
    const t = el('div', 'md-lt');
    t.appendChild(el('b', '', it.key));
    if (it.desc) t.appendChild(el('span', 'mut', String(it.desc).slice(0, 110)));
    r.appendChild(t);
    const num = it.type === 'int' || it.type === 'float';
    if (it.type === 'bool') {
      r.appendChild(sw(String(it.val).toLowerCase() === 'true', it.key, (on) => send(on ? 'true' : 'false')));
    } else if (num && it.min != null && it.max != null) {
      r.appendChild(slider(it, send));
    } else if (it.type === 'enum' && Array.isArray(it.opts)) {
      const s = el('select');
      s.setAttribute('aria-label', it.key);
      for (const o of it.opts) {
        const op = el('option', '', o);
        op.value = o;
        s.appendChild(op);
      }
      s.value = it.val;
      let prev = s.value;
      s.addEventListener('change', async () => {
        try {
          await send(s.value);
          prev = s.value;
        } catch (e) {
          s.value = prev;
          fail(e);
        }
      });
      r.appendChild(s);
    } else {
      const i = el('input');
      i.type = 'text';
      i.value = it.val == null ? '' : String(it.val);
      i.setAttribute('aria-label', it.key);
      if (num) i.inputMode = 'decimal';
      let prev = i.value;
      i.addEventListener('change', async () => {
        try {
          await send(i.value);
          prev = i.value;
        } catch (e) {
          i.value = prev;
          fail(e);
        }
      });
      r.appendChild(i);
    }
    return r;
  }
  function slider(it, send) {
    const w = el('div', 'md-sl');
    const { min, max, step } = sliderOf(it);
    const i = el('input');
    i.type = 'range';
    i.min = min;
    i.max = max;
    i.step = step;
    i.value = Number(it.val) || 0;
    i.setAttribute('aria-label', it.key);
    const o = el('output', '', it.val);
    let prev = i.value;
    i.addEventListener('input', () => (o.textContent = String(Math.round(Number(i.value) * 100) / 100)));
    i.addEventListener('change', async () => {
      const v = String(Math.round(Number(i.value) * 100) / 100);
      try {
        await send(v);
        prev = i.value;
      } catch (e) {
        i.value = prev;
        o.textContent = String(Math.round(Number(prev) * 100) / 100);
        fail(e);
      }
    });
    w.append(i, o);
    return w;
  }
  async function loadCfg(ctx, body) {
    body.appendChild(el('p', 'mut', 'Loading…'));
    let files;
    try {
      files = await cfgFiles(ctx);
    } catch (e) {
      body.textContent = '';
      body.appendChild(el('p', 'mut', e.message));
      return;
    }
    body.textContent = '';
    if (!files.length) return body.appendChild(el('p', 'mut', 'Your mods haven’t made their settings yet: start the game once with them, then come back.'));
    for (const f of files) {
      const det = el('details', 'md-sec');
      det.appendChild(el('summary', '', f.name + ' · ' + (f.count || 0) + ' settings'));
      for (const sec of Array.isArray(f.secs) ? f.secs : []) {
        det.appendChild(el('h4', '', sec.name));
        for (const it of Array.isArray(sec.items) ? sec.items : []) det.appendChild(cfgControl(ctx, f, sec, it));
      }
      body.appendChild(det);
    }
  }

  function mineBlock(ctx) {
    const g = ctx.g, id = g.id;
    const s = block(ctx, 'Install a mod you downloaded');
    s.appendChild(btn('＋ Add a mod file', 'primary', async (b) => {
      b.disabled = true;
      b.textContent = 'Installing…';
      try {
        const r = await api('/api/mods/addfile', { g: id });
        if (r.ok && r.mod) {
          toast('Installed ' + r.mod.name + ' (' + (Array.isArray(r.mod.files) ? r.mod.files.length : 0) + ' files).');
          return rebuild(ctx);
        }
      } catch (e) {
        fail(e);
      }
      b.disabled = false;
      b.textContent = '＋ Add a mod file';
    }));
    s.appendChild(el('p', 'mut', 'Pick the .zip, .7z or .rar: Ombrel puts its files in the right place' +
      (g.beth ? ' and switches its plugins on.' : '.')));
    const mine = Array.isArray(g.mine) ? g.mine : [];
    s.appendChild(el('h3', '', 'Your added mods (' + mine.length + ')'));
    for (const m of mine) {
      const r = el('div', 'md-line');
      r.append(sw(m.on, m.name, async (on) => {
        await api('/api/mods/mine', { g: id, name: m.name, on });
        toast(on ? 'Mod on.' : 'Mod off (its files are kept safe).');
      }), el('b', 'md-lt', m.name), btn('Remove', 'danger', () => {
        api('/api/mods/mine', { g: id, name: m.name, key: 'remove' }).catch(() => {});
        r.remove();
        toast('Removed.');
        loadList();
      }));
      s.appendChild(r);
    }
  }

  function pluginBlock(ctx) {
    const g = ctx.g, id = g.id;
    const s = block(ctx, '');
    section(s, 'Plugins and load order', (body) => {
      const draw = (j) => {
        body.textContent = '';
        const list = Array.isArray(j.plugins) ? j.plugins : [];
        if (!list.length) return body.appendChild(el('p', 'mut', 'No mod plugins yet.'));
        list.forEach((p, i) => {
          const r = el('div', 'md-line md-plug');
          const go = (b) => api('/api/mods/plugin', b).then(draw);
          r.append(el('span', 'md-n', i + 1), sw(p.on, p.name, (on) => go({ g: id, name: p.name, on })), el('b', 'md-lt', p.name),
            btn('↑', '', () => go({ g: id, name: p.name, key: 'up' }).catch(fail)),
            btn('↓', '', () => go({ g: id, name: p.name, key: 'down' }).catch(fail)));
          r.lastChild.previousSibling.title = 'Load earlier';
          r.lastChild.title = 'Load later';
          body.appendChild(r);
        });
      };
      api('/api/mods/plugins', { g: id }).then(draw, (e) => body.appendChild(el('p', 'mut', e.message)));
    });
    if (g.ext) {
      const name = id === 'fo4' ? 'F4SE' : 'SKSE';
      s.appendChild(btn('▶ Play with ' + name, 'primary', () => api('/api/mods/playext', { g: id }).catch(fail)));
    } else {
      s.appendChild(el('p', 'mut', 'Most big mods need the script extender (' + (id === 'fo4' ? 'F4SE' : 'SKSE') + '): get it from the links above.'));
    }
  }

  function savesBlock(ctx) {
    const g = ctx.g, id = g.id;
    const s = block(ctx, 'Save backups');
    const l = el('label', 'chk');
    const c = el('input');
    c.type = 'checkbox';
    c.checked = !!(O.C && O.C.autoBackup && O.C.autoBackup[id]);
    l.append(c, el('span', '', 'Back them up by itself when I start the game'));
    c.addEventListener('change', () => {
      const C = O.C;
      if (!C) return;
      if (!C.autoBackup || typeof C.autoBackup !== 'object') C.autoBackup = {};
      if (c.checked) C.autoBackup[id] = true;
      else delete C.autoBackup[id];
      O.save(true);
      toast(c.checked ? 'Saves get backed up when you start the game.' : 'Auto backup off.');
    });
    s.appendChild(l);
    s.appendChild(el('div', 'row'));
    s.lastChild.append(btn('Back up now', 'primary', async (b) => {
      b.disabled = true;
      try {
        const r = await api('/api/mods/backup', { g: id });
        toast('Backed up (' + (r.mb || 0) + ' MB).');
        return rebuild(ctx);
      } catch (e) {
        fail(e);
      }
      b.disabled = false;
    }), btn('Backups', '', () => api('/api/mods/backups', { g: id }).catch(() => {})));
    const list = (Array.isArray(g.backups) ? g.backups : []).slice(0, 6);
    if (!list.length) s.appendChild(el('p', 'mut', 'No backups yet.'));
    for (const k of list) {
      const r = el('div', 'md-line');
      r.append(el('b', 'md-lt', String(k.name).replace(/\.zip$/i, '')), el('span', 'mut', (k.mb || 0) + ' MB'),
        btn('Restore', '', () => api('/api/mods/restore', { g: id, name: k.name })
          .then(() => toast('Restored. (Your saves from before are backed up too.)'), fail)));
      s.appendChild(r);
    }
  }

  // ---- one-click mods ----

  async function installPkg(ctx, p, b) {
    const g = ctx.g;
    if (!g.installed) return toast('Install the game on Steam first.');
    b.disabled = true;
    b.textContent = 'Installing…';
    let done = false;
    const poll = setInterval(async () => {
      try {
        const j = await api('/api/mods');
        if (!done && j.msg) b.textContent = String(j.msg).slice(0, 28);
      } catch (e) { /* the install itself reports */ }
    }, 800);
    try {
      const r = await api('/api/mods/install', { g: g.id, full: p.full });
      done = true;
      b.textContent = 'Installed ✓';
      toast(installedLine(Number(r.n) || 0) + '. Start the game to use it.');
      await loadList();
      const fresh = gameOf(g.id);
      if (fresh) ctx.g = fresh;
      if (ctx.qs && ctx.run === dlgRun) drawQuick(ctx, ctx.qs);
      return true;
    } catch (e) {
      done = true;
      b.disabled = false;
      b.textContent = 'Install';
      fail(e);
      return false;
    } finally {
      clearInterval(poll);
    }
  }
  function pkgRow(ctx, p) {
    const r = el('div', 'md-pkg');
    if (p.icon) {
      const im = el('img', 'md-ic');
      im.alt = '';
      im.loading = 'lazy';
      im.addEventListener('error', () => (im.style.visibility = 'hidden'));
      im.src = '/api/mods/icon?u=' + enc(p.icon);
      r.appendChild(im);
    }
    const t = el('div', 'md-lt');
    t.append(el('b', '', p.name), el('span', 'mut', 'by ' + p.owner + ' · v' + p.ver + ' · ' + fmtDl(p.dl) + ' downloads'),
      el('span', 'md-desc', p.desc));
    r.appendChild(t);
    const have = pkgInstalled(ctx.g, p.full);
    const b = btn(have ? 'Installed' : 'Install', have ? '' : 'primary', (x) => installPkg(ctx, p, x));
    b.disabled = have || !ctx.g.installed;
    b.dataset.full = p.full;
    r.appendChild(b);
    return r;
  }

  function communityBlock(ctx) {
    const g = ctx.g;
    const qs = block(ctx, 'Quick switches', 'md-qs');
    ctx.qs = qs;
    const rec = block(ctx, 'Recommended for ' + g.name);
    const all = block(ctx, 'All mods');
    qs.appendChild(el('p', 'mut', 'Loading…'));
    api('/api/mods/list?g=' + enc(g.id)).then((j) => {
      ctx.items = Array.isArray(j.items) ? j.items : [];
      drawQuick(ctx, qs);
      drawRec(ctx, rec);
      drawAll(ctx, all);
    }, (e) => {
      qs.lastChild.remove();
      all.appendChild(el('p', 'note warn', e.message + ' You can still get mods on Thunderstore (button above).'));
    });
  }

  async function drawQuick(ctx, s) {
    const g = ctx.g, id = g.id;
    s.textContent = '';
    s.appendChild(el('h3', '', 'Quick switches'));
    const picks = quickPicks(ctx.items);
    if (!picks.length) return s.appendChild(el('p', 'mut', 'No quick switches for this game yet.'));
    const grid = el('div', 'md-qgrid');
    s.appendChild(grid);
    const offs = Array.isArray(g.off) ? g.off : [];
    for (const q of picks) {
      const folder = pkgFolder(q.pkg.full);
      const on = pkgInstalled(g, q.pkg.full) && !offs.includes(folder);
      const c = el('div', 'md-q');
      c.dataset.icon = q.icon;
      const top = el('div', 'srow');
      const t = el('div', 'md-lt');
      t.append(el('b', '', q.name), el('span', 'mut', q.pkg.name));
      const sl = el('div', 'md-qsl');
      const s1 = sw(on, q.name, async (now) => {
        const cur = gameOf(id) || g;
        if (now && !pkgInstalled(cur, q.pkg.full)) {
          await api('/api/mods/install', { g: id, full: q.pkg.full });
        } else {
          await api('/api/mods/onoff', { g: id, name: folder, on: now });
        }
        toast(q.name + (now ? ' on. Start the game to use it.' : ' off.'));
        await loadList();
        ctx.g = gameOf(id) || ctx.g;
        sl.textContent = '';
        if (now) qsSliders(ctx, q, sl);
      });
      if (!g.installed) offSw(s1);
      top.append(t, s1);
      c.append(top, sl);
      grid.appendChild(c);
      if (on && g.bep) qsSliders(ctx, q, sl);
    }
  }
  async function qsSliders(ctx, q, box) {
    let files;
    try {
      files = await cfgFiles(ctx);
    } catch (e) {
      return;
    }
    const f = cfgFileOf(files, q.pkg.name);
    if (!f) return;
    let n = 0;
    for (const sec of Array.isArray(f.secs) ? f.secs : []) {
      for (const it of Array.isArray(sec.items) ? sec.items : []) {
        if (n >= 3 || (it.type !== 'int' && it.type !== 'float')) continue;
        n++;
        const r = el('div', 'md-set');
        r.title = it.desc || '';
        r.append(el('span', 'mut', it.key), slider(it, (val) => api('/api/mods/cfgset', { g: ctx.g.id, file: f.file, sec: sec.name, key: it.key, val })));
        box.appendChild(r);
      }
    }
  }

  function drawRec(ctx, s) {
    const g = ctx.g;
    s.textContent = '';
    s.appendChild(el('h3', '', 'Recommended for ' + g.name));
    if (!g.installed) s.appendChild(el('p', 'note warn', 'Install the game on Steam first; then mods go in with one click.'));
    const list = ctx.items.filter((p) => !isLib(p) && !isLoaderPack(p)).slice(0, 8);
    if (!list.length) return s.appendChild(el('p', 'mut', 'Nothing to recommend yet.'));
    const box = el('div', 'md-pkgs');
    for (const p of list) box.appendChild(pkgRow(ctx, p));
    const allBtn = btn('Install all recommended', 'primary', async (b) => {
      b.disabled = true;
      for (const x of $$('button[data-full]', box)) {
        if (x.disabled) continue;
        x.click();
        await sleep(400);
        while (/^(Installing…|Downloading|Starting)/.test(x.textContent)) await sleep(400);
      }
      if (!$$('button[data-full]', box).some((x) => !x.disabled)) b.textContent = 'You have them all.';
      else b.disabled = false;
    });
    allBtn.disabled = !g.installed;
    if (g.installed && !$$('button[data-full]', box).some((x) => !x.disabled)) {
      allBtn.disabled = true;
      allBtn.textContent = 'You have them all.';
    }
    s.append(allBtn, box);
  }

  function drawAll(ctx, s) {
    s.textContent = '';
    s.appendChild(el('h3', '', 'All mods'));
    const bar = el('div', 'row');
    const q = el('input');
    q.type = 'search';
    q.placeholder = 'Search mods';
    q.className = 'md-aq';
    const l = el('label', 'chk');
    const c = el('input');
    c.type = 'checkbox';
    l.append(c, el('span', '', 'Show libraries'));
    bar.append(q, l);
    const box = el('div', 'md-pkgs');
    const draw = () => {
      box.textContent = '';
      const list = communityList(ctx.items, q.value, c.checked);
      if (!list.length) box.appendChild(el('p', 'mut', 'No mods match.'));
      for (const p of list) box.appendChild(pkgRow(ctx, p));
    };
    q.addEventListener('input', draw);
    c.addEventListener('change', draw);
    s.append(bar, box);
    draw();
  }

  // ---- trainers ----

  async function drawTrainers() {
    const grid = $('#tr-grid');
    if (!lib) {
      try {
        const j = await api('/api/library');
        lib = Array.isArray(j.games) ? j.games : Array.isArray(j) ? j : [];
      } catch (e) {
        fail(e);
        lib = [];
      }
      if (O.tab !== 'mods' || sub !== 'trainers') return;
    }
    const T = (O.C && O.C.trainers) || {};
    const coll = new Intl.Collator(undefined, { sensitivity: 'base' });
    const list = trainerGames(lib, T, tq, coll.compare);
    grid.textContent = '';
    if (!list.length) return grid.appendChild(el('div', 'empty', 'Ombrel hasn’t found your games yet. Open the Games tab once.'));
    for (const g of list) {
      const c = el('div', 'md-card tr-card');
      c.dataset.id = g.id;
      c.appendChild(pic('/api/art?id=' + enc(g.id) + '&t=cover', g.name));
      const t = el('div', 'md-t');
      t.appendChild(el('b', '', g.name));
      const tr = T[g.id];
      const row = el('div', 'row');
      if (tr) {
        const f = el('span', 'mut tr-file', String(tr.path || '').split(/[\\/]/).pop());
        f.title = tr.path || '';
        t.appendChild(f);
        row.append(btn('▶ Play + trainer', 'primary', () => api('/api/trainer/run', { id: g.id, game: true })
          .then(() => toast('Starting ' + g.name + '; the trainer follows in 20 seconds.'), fail)),
        btn('Trainer only', '', () => api('/api/trainer/run', { id: g.id }).then(() => toast('Trainer started.'), fail)),
        btn('Change', '', () => pickTrainer(g)),
        btn('✕', 'danger', () => {
          if (!O.C || !O.C.trainers) return;
          delete O.C.trainers[g.id];
          O.save(true);
          drawTrainers();
        }));
        row.lastChild.title = 'Forget this trainer (the file stays)';
        t.appendChild(row);
        const l = el('label', 'chk');
        const cb = el('input');
        cb.type = 'checkbox';
        cb.checked = !!tr.auto;
        cb.addEventListener('change', () => {
          tr.auto = cb.checked;
          O.save(true);
        });
        l.append(cb, el('span', '', 'Start it when I start the game'));
        t.appendChild(l);
      } else {
        row.append(btn('Add a trainer', 'primary', () => pickTrainer(g)),
          btn('Find one', '', () => api('/api/openweb', { u: 'https://flingtrainer.com/?s=' + enc(g.name) })
            .then(() => toast('Opened the search in your browser. Download it, then “Add a trainer”.'), fail)));
        if (/forza horizon 6/i.test(g.name)) {
          row.appendChild(btn('Forza Luna ↗', '', () => api('/api/openweb', { u: 'https://github.com/Forza-Luna/Forza-Luna' })
            .then(() => toast('Opened Forza Luna. Build it with its Build.ps1, then “Add a trainer” and pick the .exe it makes.'), fail)));
        }
        t.appendChild(row);
      }
      c.appendChild(t);
      grid.appendChild(c);
    }
  }
  async function pickTrainer(g) {
    try {
      const r = await api('/api/trainer/pick', { id: g.id });
      if (!r.ok) return;
      await O.refresh();
      toast('Trainer added for ' + g.name + '.');
      if (O.tab === 'mods') drawTrainers();
    } catch (e) {
      fail(e);
    }
  }

  if ($('#md-tabs')) {
    HOOK.mods = render;
    HOOK['mods:open'] = () => {
      lib = null;
      loadList();
    };
    $('#md-tabs').addEventListener('click', (e) => {
      const b = e.target.closest('[data-mt]');
      if (!b) return;
      sub = b.dataset.mt === 'trainers' ? 'trainers' : 'mods';
      try {
        localStorage.setItem('mdtab', sub);
      } catch (err) { /* storage may be off */ }
      if (sub === 'trainers') lib = null;
      render();
    });
    $('#md-kinds').addEventListener('click', (e) => {
      const b = e.target.closest('[data-k]');
      if (!b) return;
      kind = b.dataset.k;
      drawGrid();
    });
    $('#md-q').addEventListener('input', (e) => {
      gq = e.target.value;
      drawGrid();
    });
    $('#tr-q').addEventListener('input', (e) => {
      tq = e.target.value;
      drawTrainers();
    });
    const grid = $('#md-grid');
    grid.addEventListener('click', (e) => {
      const c = e.target.closest('.md-card');
      if (c) openGame(c.dataset.g);
    });
    grid.addEventListener('keydown', (e) => {
      const c = e.target.closest('.md-card');
      if (c && (e.key === 'Enter' || e.key === ' ')) {
        e.preventDefault();
        openGame(c.dataset.g);
      }
    });
  }

  // ---- Minecraft pane ----

  const pane = $('section[data-pane="mc"]');
  const host = $('#mc-host');
  if (!pane || !host) return;
  let st = null, vers = null, mtab = 'mods', sel = null, searchT = 0, lastQ = '';
  const MC_TABS = [['mods', 'Mods'], ['resourcepack', 'Resource packs'], ['shader', 'Shaders'], ['sets', 'Mod sets']];
  const LOADERS = [['fabric', 'Fabric'], ['neoforge', 'NeoForge'], ['forge', 'Forge'], ['quilt', 'Quilt']];
  function storedSel() {
    try {
      return localStorage.getItem('mcsel');
    } catch (e) {
      return null;
    }
  }
  function keepSel() {
    try {
      localStorage.setItem('mcsel', JSON.stringify(sel));
    } catch (e) { /* storage may be off */ }
  }
  const kindOfTab = () => (mtab === 'mods' || mtab === 'sets' ? 'mod' : mtab);

  async function mcOpen() {
    try {
      st = await api('/api/mc');
    } catch (e) {
      host.textContent = '';
      host.appendChild(el('p', 'note warn', e.message));
      return;
    }
    if (!vers) {
      try {
        vers = verList(await api('/api/mc/versions'));
      } catch (e) {
        vers = [];
      }
    }
    sel = mcSelection(storedSel(), st.profiles, vers);
    mcDraw();
  }
  async function mcReload() {
    try {
      st = await api('/api/mc');
    } catch (e) {
      return fail(e);
    }
    mcDraw();
  }

  function mcDraw() {
    if (!st) return;
    const keepQ = $('#mc-q') ? $('#mc-q').value : lastQ;
    host.textContent = '';
    const mods = Array.isArray(st.mods) ? st.mods : [], packs = Array.isArray(st.packs) ? st.packs : [];
    const shaders = Array.isArray(st.shaders) ? st.shaders : [], profiles = Array.isArray(st.profiles) ? st.profiles : [];
    // header
    const h = el('div', 'md-head mc-head');
    h.appendChild(pic('/api/art/name?n=Minecraft&t=hero', 'Minecraft', 'md-hero'));
    const ht = el('div', 'md-ht');
    ht.append(el('span', 'md-kind', 'Mod manager'), el('h2', '', 'Minecraft'),
      el('p', st.installed ? 'ok' : 'mut', st.installed ? 'Found your .minecraft folder' : 'Install Minecraft: Java Edition first'),
      el('p', 'mut', mods.length + ' mods · ' + packs.length + ' resource packs · ' + shaders.length + ' shaders'));
    const hr = el('div', 'row');
    hr.append(btn('▶ Open the Minecraft launcher', 'primary', () => api('/api/mc/launcher', {}).catch(fail)),
      btn('Open folder', '', () => api('/api/mc/folder', { kind: kindOfTab() }).catch(fail)));
    ht.appendChild(hr);
    h.appendChild(ht);
    host.appendChild(h);
    // selection
    const sr = el('div', 'row mc-sel');
    const mine = el('select');
    mine.id = 'mc-prof';
    mine.setAttribute('aria-label', 'Your Minecraft');
    const other = el('option', '', 'Another version…');
    other.value = '';
    profiles.forEach((p, i) => {
      const o = el('option', '', p.mc + ' · ' + p.loader + ' (installed)');
      o.value = String(i);
      mine.appendChild(o);
    });
    mine.appendChild(other);
    const at = profiles.findIndex((p) => p.mc === sel.ver && p.loader === sel.loader);
    mine.value = at < 0 ? '' : String(at);
    const ver = el('select');
    ver.id = 'mc-ver';
    ver.setAttribute('aria-label', 'Version');
    const vs = vers.includes(sel.ver) ? vers : [sel.ver].concat(vers);
    for (const v of vs) {
      const o = el('option', '', v);
      o.value = v;
      ver.appendChild(o);
    }
    ver.value = sel.ver;
    const ld = el('select');
    ld.id = 'mc-loader';
    ld.setAttribute('aria-label', 'Loader');
    for (const [v, n] of LOADERS) {
      const o = el('option', '', n);
      o.value = v;
      ld.appendChild(o);
    }
    ld.value = sel.loader;
    const lab = (t, s) => {
      const l = el('label', 'fld', t);
      l.appendChild(s);
      return l;
    };
    sr.append(lab('Your Minecraft', mine), lab('Version', ver), lab('Loader', ld));
    host.appendChild(sr);
    mine.addEventListener('change', () => {
      const p = profiles[Number(mine.value)];
      if (!mine.value || !p) return;
      sel = { ver: p.mc, loader: p.loader };
      keepSel();
      mcDraw();
    });
    ver.addEventListener('change', () => {
      sel = { ver: ver.value, loader: sel.loader };
      keepSel();
      mcDraw();
    });
    ld.addEventListener('change', () => {
      sel = { ver: sel.ver, loader: ld.value };
      keepSel();
      mcDraw();
    });
    if (!profiles.length) {
      const w = el('div', 'note warn');
      w.appendChild(el('p', '', 'Mods need a loader. Get Fabric, run it once and pick your version, then press Play on “fabric-loader” in the Minecraft launcher.'));
      const r = el('div', 'row');
      r.append(btn('Get Fabric ↗', '', () => api('/api/openweb', { u: 'https://fabricmc.net/use/installer/' }).catch(fail)),
        btn('NeoForge ↗', '', () => api('/api/openweb', { u: 'https://neoforged.net/' }).catch(fail)));
      w.appendChild(r);
      host.appendChild(w);
    }
    // tabs
    const tabs = el('div', 'seg mc-tabs');
    for (const [k, n] of MC_TABS) {
      const b = el('button', k === mtab ? 'on' : '', n);
      b.type = 'button';
      b.addEventListener('click', () => {
        mtab = k;
        mcDraw();
      });
      tabs.appendChild(b);
    }
    host.appendChild(tabs);
    const body = el('div', 'mc-body');
    host.appendChild(body);
    if (mtab === 'mods') mcMods(body, mods);
    else if (mtab === 'sets') mcSets(body);
    else mcPacks(body, mtab === 'shader' ? shaders : packs);
    if (mtab !== 'sets') mcSearchBox(body, keepQ);
  }

  const projIds = () => (Array.isArray(st.mods) ? st.mods : []).map((m) => m.id).filter(Boolean);

  function mcMods(body, mods) {
    const qs = el('div', 'md-qgrid mc-quick');
    for (const [name, slug] of MC_QUICK) {
      const m = mods.find((x) => x.id === slug);
      const c = el('div', 'md-q');
      const top = el('div', 'srow');
      top.appendChild(el('b', '', name));
      const s = sw(!!(m && m.on), name, async (on) => {
        if (on && !m) {
          await mcInstallRun(slug, 'mod', null);
          return;
        }
        if (!m) return;
        await api('/api/mc/onoff', { file: m.file, on });
        toast(on ? 'On.' : 'Off.');
        mcReload();
      });
      s.dataset.slug = slug;
      if (!st.installed) offSw(s);
      top.appendChild(s);
      c.appendChild(top);
      qs.appendChild(c);
    }
    body.appendChild(qs);
    const hd = el('div', 'row');
    hd.append(el('h3', '', 'Your mods (' + mods.length + ')'));
    const ub = btn('Check for updates', '', async () => {
      ub.disabled = true;
      ub.textContent = 'Checking…';
      upd.textContent = '';
      try {
        const j = await api('/api/mc/updates', { ver: sel.ver, loader: sel.loader });
        const items = Array.isArray(j.items) ? j.items : [];
        if (!items.length) upd.appendChild(el('p', 'mut', 'Everything is up to date.'));
        for (const u of items) {
          const r = el('div', 'md-line');
          r.append(el('span', 'md-lt', u.file + ' → ' + u.new), btn('Update', 'primary', async (b) => {
            b.disabled = true;
            b.textContent = 'Updating…';
            try {
              await api('/api/mc/remove', { file: u.file, kind: 'update', id: u.id, ver: sel.ver, loader: sel.loader });
              toast('Updated.');
              r.remove();
              mcReload();
            } catch (e) {
              b.disabled = false;
              b.textContent = 'Update';
              fail(e);
            }
          }));
          upd.appendChild(r);
        }
      } catch (e) {
        fail(e);
      }
      ub.disabled = false;
      ub.textContent = 'Check for updates';
    });
    hd.appendChild(ub);
    body.appendChild(hd);
    const upd = el('div', 'mc-upd');
    body.appendChild(upd);
    if (!mods.length) body.appendChild(el('p', 'mut', 'No mods yet.'));
    for (const m of mods) {
      const r = el('div', 'md-line');
      r.dataset.file = m.file;
      r.append(sw(m.on, m.file, async (on) => {
        await api('/api/mc/onoff', { file: m.file, on });
        toast(on ? 'Mod on.' : 'Mod off.');
        mcReload();
      }), el('b', 'md-lt', String(m.file).replace(/\.jar$/i, '')), el('span', 'mut', fmtSize(m.kb)),
      btn('Remove', 'danger', () => api('/api/mc/remove', { file: m.file, kind: '' }).then(() => {
        toast('Removed.');
        mcReload();
      }, fail)));
      body.appendChild(r);
    }
  }

  function mcSets(body) {
    const r = el('div', 'row');
    const n = el('input');
    n.type = 'text';
    n.maxLength = 40;
    n.placeholder = 'Name of the set';
    n.id = 'mc-setname';
    r.append(n, btn('Save the mods that are on now', 'primary', async () => {
      const name = n.value.trim().slice(0, 40);
      if (!name) return toast('Give the set a name.');
      try {
        await api('/api/mc/set', { kind: 'save', name });
        toast('Set saved.');
        mcReload();
      } catch (e) {
        fail(e);
      }
    }));
    body.appendChild(r);
    const sets = st.sets && typeof st.sets === 'object' ? Object.keys(st.sets) : [];
    if (!sets.length) body.appendChild(el('p', 'mut', 'No sets yet.'));
    for (const name of sets) {
      const list = Array.isArray(st.sets[name]) ? st.sets[name] : [];
      const line = el('div', 'md-line');
      line.append(el('b', 'md-lt', name), el('span', 'mut', list.length + (list.length === 1 ? ' mod' : ' mods')),
        btn('Use', 'primary', () => api('/api/mc/set', { kind: 'use', name }).then(() => {
          toast('Now using “' + name + '”.');
          mcReload();
        }, fail)),
        btn('Delete', 'danger', () => api('/api/mc/set', { kind: 'del', name }).then(mcReload, fail)));
      body.appendChild(line);
    }
  }

  function mcPacks(body, list) {
    if (!list.length) {
      body.appendChild(el('p', 'mut', 'None yet.'));
      body.appendChild(el('p', 'mut', mtab === 'shader' ? 'Shaders need the Iris quick switch on the Mods tab.'
        : 'Switch resource packs on in Minecraft’s options (Resource Packs).'));
    }
    for (const p of list) {
      const r = el('div', 'md-line');
      r.append(el('b', 'md-lt', p.file), el('span', 'mut', fmtSize(p.kb)),
        btn('Remove', 'danger', () => api('/api/mc/remove', { file: p.file, kind: mtab }).then(() => {
          toast('Removed.');
          mcReload();
        }, fail)));
      body.appendChild(r);
    }
  }

  function mcSearchBox(body, q0) {
    const q = el('input');
    q.type = 'search';
    q.id = 'mc-q';
    q.placeholder = mtab === 'mods' ? 'Search mods' : mtab === 'shader' ? 'Search shaders' : 'Search resource packs';
    q.value = q0 || '';
    const res = el('div', 'md-pkgs');
    res.id = 'mc-res';
    body.append(el('h3', '', 'Find more'), q, res);
    q.addEventListener('input', () => {
      clearTimeout(searchT);
      lastQ = q.value;
      searchT = setTimeout(() => mcSearch(q.value, res), 350);
    });
    if (q.value) mcSearch(q.value, res);
  }
  async function mcSearch(text, res) {
    const type = mtab === 'mods' ? 'mod' : mtab;
    let j;
    try {
      j = await api('/api/mc/search?q=' + enc(text) + '&ver=' + enc(sel.ver) + '&loader=' + enc(sel.loader) + '&type=' + enc(type));
    } catch (e) {
      res.textContent = '';
      res.appendChild(el('p', 'note warn', e.message));
      return;
    }
    if (!res.isConnected) return;
    res.textContent = '';
    const items = Array.isArray(j.items) ? j.items : Array.isArray(j.hits) ? j.hits : [];
    if (!items.length) return res.appendChild(el('p', 'mut', 'Nothing for this version matches.'));
    const ids = projIds();
    for (const p of items) {
      const r = el('div', 'md-pkg');
      if (p.icon) {
        const im = el('img', 'md-ic');
        im.alt = '';
        im.loading = 'lazy';
        im.addEventListener('error', () => (im.style.visibility = 'hidden'));
        im.src = '/api/mc/icon?u=' + enc(p.icon);
        r.appendChild(im);
      }
      const t = el('div', 'md-lt');
      t.append(el('b', '', p.name), el('span', 'mut', 'by ' + p.by + ' · ' + fmtDl(p.dl) + ' downloads'), el('span', 'md-desc', p.desc));
      const have = ids.includes(p.id) || ids.includes(p.slug);
      const b = btn(have ? 'Installed' : 'Install', have ? '' : 'primary', (x) => mcInstallRun(p.slug || p.id, type, x).catch(fail));
      b.disabled = have;
      r.append(t, b);
      res.appendChild(r);
    }
  }

  // Installs a project; the button (when there is one) shows the progress.
  async function mcInstallRun(slug, kind, b) {
    const label = b ? b.textContent : '';
    if (b) {
      b.disabled = true;
      b.textContent = 'Installing…';
    }
    let done = false;
    const poll = setInterval(async () => {
      try {
        const j = await api('/api/mc');
        if (!done && b && j.msg) b.textContent = String(j.msg).slice(0, 26);
      } catch (e) { /* the install itself reports */ }
    }, 800);
    try {
      const r = await api('/api/mc/install', { id: slug, ver: sel.ver, loader: sel.loader, kind });
      done = true;
      const n = Number(r.n) || 0;
      toast(n ? installedLine(n) + '.' : 'Already there.');
      await mcReload();
    } catch (e) {
      done = true;
      if (b) {
        b.disabled = false;
        b.textContent = label;
      }
      throw e;
    } finally {
      clearInterval(poll);
    }
  }

  HOOK['mc:open'] = mcOpen;
  HOOK.mc = () => {};
})(this);
