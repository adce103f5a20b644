// The panel's shell: requests and offline notices, the status poll, the
// debounced save of the whole settings document, tabs and their hooks, the
// account box, settings files, and the settings pane with the sound meters.
// Every other script reaches the shell through window.Ombrel.
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  const MSG_OFFLINE = 'Couldn’t reach Ombrel just now. Try again in a moment.';
  const MSG_RESTARTING = 'Ombrel is restarting… this reconnects by itself.';
  const MSG_RESTARTED = 'Ombrel restarted. Close this window and open Ombrel again from the tray icon (or Ctrl + Shift + O).';
  const MSG_BADFILE = 'That isn’t a Ombrel settings file.';
  const MAX_IMPORT = 30000000;

  const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const esc = (s) => (s == null ? '' : String(s).replace(/[&<>"']/g, (c) => ESC[c]));
  const fmt = (n) => (Number(n) || 0).toLocaleString('en-US');

  const KEY_NAMES = { 1: 'Left click', 2: 'Right click', 4: 'Middle click', 5: 'Mouse 4', 6: 'Mouse 5', 8: 'Backspace',
    9: 'Tab', 13: 'Enter', 20: 'Caps Lock', 32: 'Space', 33: 'Page Up', 34: 'Page Down', 35: 'End', 36: 'Home',
    37: '←', 38: '↑', 39: '→', 40: '↓', 45: 'Insert', 46: 'Delete', 192: '`' };
  function keyName(vk) {
    if (KEY_NAMES[vk]) return KEY_NAMES[vk];
    if (vk >= 112 && vk <= 135) return 'F' + (vk - 111);
    if (vk >= 96 && vk <= 105) return 'Num ' + (vk - 96);
    if (vk >= 48 && vk <= 90) return String.fromCharCode(vk);
    return 'Key ' + vk;
  }
  function keyLabel(k) {
    if (!k || !k.vk) return 'Not set';
    const p = [];
    if (k.ctrl) p.push('Ctrl');
    if (k.shift) p.push('Shift');
    if (k.alt) p.push('Alt');
    p.push(keyName(k.vk));
    return p.join(' + ');
  }
  // What a hotkey chip shows: the stored label when there is one.
  const chipLabel = (k) => (!k || !k.vk ? 'not set' : k.label || keyLabel(k));

  // The key a recording stores for a key press; null while only a modifier is held.
  function keyFromPress(e) {
    if (e.key === 'Escape' || e.keyCode === 27) return { vk: 0, ctrl: false, shift: false, alt: false, label: '' };
    if ([16, 17, 18, 91, 92, 93].includes(e.keyCode)) return null;
    return { vk: e.keyCode, ctrl: !!e.ctrlKey, shift: !!e.shiftKey, alt: !!e.altKey, label: '' };
  }
  const MOUSE_VK = { 1: 4, 2: 2, 3: 5, 4: 6 };
  const keyFromMouse = (e) => ({ vk: MOUSE_VK[e.button] || 4, ctrl: !!e.ctrlKey, shift: !!e.shiftKey, alt: !!e.altKey, label: '' });

  // Offline bookkeeping: the third failure in a row goes offline, a success
  // comes back; after 20 s offline the page can no longer follow the program.
  function netState() {
    return { offline: false, fails: 0, since: 0 };
  }
  function netFail(n) {
    n.fails++;
    if (n.fails >= 3 && !n.offline) {
      n.offline = true;
      return 'offline';
    }
    return '';
  }
  function netOK(n) {
    n.fails = 0;
    if (n.offline) {
      n.offline = false;
      return 'online';
    }
    return '';
  }
  function netTick(n, now) {
    if (!n.offline) {
      n.since = 0;
      return '';
    }
    if (!n.since) n.since = now;
    else if (now - n.since > 20000) return 'gone';
    return '';
  }

  // The status poll's address: the page sends the version it holds unless it
  // saved in the last 2 s, so that its own save always comes back.
  function pollURL(tab, haveCfg, ver, lastEdit, now) {
    let u = '/api/state?tab=' + encodeURIComponent(tab);
    if (haveCfg && ver != null && now - lastEdit >= 2000) u += '&v=' + ver;
    return u;
  }

  // A settings file as the page writes it: never the account token or name.
  function exportText(cfg) {
    const c = Object.assign({}, cfg);
    delete c.tokenEnc;
    delete c.username;
    return JSON.stringify(c, null, 1);
  }
  // A loaded file laid over the page copy; null when it is not a settings file.
  function importMerge(cur, text) {
    let j;
    try {
      j = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (!j || typeof j !== 'object' || Array.isArray(j) || !Array.isArray(j.list)) return null;
    const n = Object.assign({}, cur, j);
    delete n.tokenEnc;
    n.username = cur ? cur.username : '';
    if (n.username === undefined) delete n.username;
    return n;
  }

  function discordLine(st) {
    st = st == null ? '' : String(st);
    if (st === 'off') return '';
    if (st === 'not-open') return 'Open the Discord app on this PC (and turn on Settings → Activity Privacy → “Share your activity”).';
    if (st === 'no-id') return 'Discord isn’t set up on the website yet.';
    if (st === 'idle') return 'Connected. It shows while you play a game.';
    if (st.startsWith('on:')) return '✓ Showing on Discord as ' + st.slice(3);
    return st;
  }
  function screenNames(mons) {
    if (!Array.isArray(mons) || !mons.length) return ['Main screen'];
    return mons.map((m, i) => 'Screen ' + (i + 1) + (m.Primary ? ' (main)' : '') + ' · ' + m.W + '×' + m.H);
  }
  function updateLine(u) {
    u = u || {};
    if (u.status === 'current') return 'Version ' + u.current + ' · up to date';
    return u.message || 'Version ' + (u.current || '');
  }

  const pure = { MSG_OFFLINE, MSG_RESTARTING, MSG_RESTARTED, MSG_BADFILE, MAX_IMPORT, esc, fmt, keyName, keyLabel,
    chipLabel, keyFromPress, keyFromMouse, netState, netFail, netOK, netTick, pollURL, exportText, importMerge,
    discordLine, screenNames, updateLine };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---- the page ----

  const doc = document, body = doc.body;
  const PK = body.dataset.pk || '', VER = body.dataset.ver || '';
  const $ = (s, r) => (r || doc).querySelector(s);
  const $$ = (s, r) => Array.from((r || doc).querySelectorAll(s));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // A new element with a class and text (text always as text, never markup).
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  };
  // A labelled range slider row (label, input, output), its input named by id
  // and key k; onValue gets the new number as the slider moves.
  const rangeRow = (id, k, label, lo, hi, step, onValue) => {
    const r = el('div', 'slrow');
    const lab = el('label', '', label);
    lab.htmlFor = id;
    const inp = el('input');
    inp.type = 'range';
    inp.id = id;
    inp.min = String(lo);
    inp.max = String(hi);
    inp.step = String(step);
    inp.dataset.k = k;
    inp.addEventListener('input', () => onValue(Number(inp.value)));
    r.append(lab, inp, el('output'));
    return r;
  };
  // A share code from the clipboard, else typed into a prompt showing ask;
  // dec reads it. null when asked off, or (said in a toast) when it isn't one.
  const readCode = async (dec, ask) => {
    let text = '';
    try {
      text = navigator.clipboard && navigator.clipboard.readText ? await navigator.clipboard.readText() : '';
    } catch (e) { text = ''; }
    let v = dec(text);
    if (v) return v;
    const asked = prompt(ask, '');
    if (asked === null) return null;
    v = dec(asked);
    if (!v) toast('That code isn’t right.');
    return v || null;
  };
  // The ♡/♥ button of a shared item from the site: a click likes or unlikes
  // it there and shows what the site answered.
  const likeButton = (it) => {
    const h = el('button', 'btn sm', it.liked ? '♥' : '♡');
    h.title = 'Like';
    h.setAttribute('aria-label', 'Like');
    h.addEventListener('click', async (e) => {
      e.stopPropagation();
      try {
        const r = await api('/api/site/xhair/' + encodeURIComponent(it.id) + '/like', {});
        it.liked = !!r.liked;
        h.textContent = it.liked ? '♥' : '♡';
      } catch (err) {
        toast(err.message);
      }
    });
    return h;
  };
  const RM = !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);
  const main = $('#main');
  const HOOK = {};

  let C = null, S = null, cfgVer = null, tab = 'home', lastEdit = 0;
  let closed = false;
  const net = netState();

  if (root.XScenes) root.XScenes.v = VER;

  function notice(text) {
    const n = $('#notice');
    if (!n) return;
    n.textContent = text;
    n.hidden = !text;
  }
  function applyNet(ev) {
    if (ev === 'offline') notice(MSG_RESTARTING);
    if (ev === 'online') {
      const n = $('#notice');
      if (n && n.textContent.startsWith('Ombrel is restarting')) notice('');
    }
    if (ev === 'gone') notice(MSG_RESTARTED);
  }
  setInterval(() => applyNet(netTick(net, Date.now())), 2000);

  async function api(u, b) {
    const post = b !== undefined && b !== null;
    const opt = { method: post ? 'POST' : 'GET', headers: { 'X-Key': PK }, cache: 'no-store' };
    if (post) {
      opt.body = JSON.stringify(b);
      opt.headers['Content-Type'] = 'application/json';
    }
    let r = null;
    try {
      r = await fetch(u, opt);
    } catch (e) {
      if (!post) {
        await sleep(500);
        try {
          r = await fetch(u, opt);
        } catch (e2) {
          r = null;
        }
      }
    }
    if (!r) {
      applyNet(netFail(net));
      throw new Error(MSG_OFFLINE);
    }
    applyNet(netOK(net));
    let j = {};
    try {
      j = JSON.parse(await r.text());
    } catch (e) {
      j = {};
    }
    if (!j || typeof j !== 'object') j = {};
    if (!r.ok) throw new Error(typeof j.error === 'string' && j.error ? j.error : 'Something went wrong.');
    return j;
  }

  let toastT = 0;
  function toast(t) {
    const el = $('#toast');
    if (!el) return;
    el.textContent = t;
    el.hidden = false;
    clearTimeout(toastT);
    toastT = setTimeout(() => (el.hidden = true), 2800);
  }

  function dialog(html, init) {
    const d = $('#dlg');
    d.classList.remove('wide');
    $('#dlg-b').innerHTML = html;
    if (!d.open) d.showModal();
    if (init) init(d);
    return d;
  }

  function runHook(name) {
    const f = HOOK[name];
    if (typeof f !== 'function') return;
    try {
      f();
    } catch (e) {
      console.error('Ombrel hook ' + name + ':', e);
    }
  }

  // ---- save and poll ----

  // Saves go one at a time, so the program always ends with the newest copy:
  // two on their way at once may reach it in either order.
  let saveT = 0, saving = 0, waiting = false, saveChain = Promise.resolve();
  function save(now) {
    lastEdit = Date.now();
    clearTimeout(saveT);
    saveT = 0;
    if (now) doSave();
    else saveT = setTimeout(doSave, 250);
  }
  function doSave() {
    saveT = 0;
    if (waiting) return;  // the save waiting its turn sends the newest copy
    waiting = true;
    saving++;
    saveChain = saveChain.then(async () => {
      waiting = false;
      const sent = Date.now();
      try {
        const r = await api('/api/config', C);
        // An edit made while this save was on its way has its own save coming;
        // taking this reply would throw that edit away.
        if (r && r.cfg && lastEdit <= sent && !saveT && saving === 1) C = r.cfg;
      } catch (e) {
        toast(e.message);
      } finally {
        saving--;
      }
    });
  }

  let polling = false;
  async function refresh() {
    if (polling || closed) return;
    polling = true;
    try {
      let s;
      // The program's copy in a reply is taken only when no edit or save was
      // pending as it was asked for and none came since: a slow reply would
      // otherwise bring back a copy older than the page's.
      const asked = Date.now(), settled = !saving && !saveT;
      try {
        s = await api(pollURL(tab, !!C, cfgVer, lastEdit, asked));
      } catch (e) {
        return;
      }
      if (s.version !== VER) {
        closed = true;
        location.reload();
        return;
      }
      if (!s.cfg) s.cfg = (S && S.cfg) || C;
      S = s;
      const fresh = s.cfgVer !== cfgVer;
      cfgVer = s.cfgVer;
      const quiet = Date.now() - lastEdit >= 2000 && settled && lastEdit < asked && !saving && !saveT;
      if (s.cfg && quiet && (!C || (fresh && JSON.stringify(s.cfg) !== JSON.stringify(C)))) {
        C = s.cfg;
        render();
      } else {
        setLive();
        runHook(tab + ':tick');
      }
      if (s.notice) notice(s.notice);
    } finally {
      polling = false;
    }
  }

  function render() {
    if (!C || closed) return;
    acctBox();
    setLive();
    if (tab === 'sound') meterStart();
    runHook(tab);
    if (tab !== 'studio') runHook('studio:end');
  }

  function goTab(t) {
    if (!t || !$('section[data-pane="' + CSS.escape(t) + '"]')) t = 'home';
    tab = t;
    $$('[data-tab]').forEach((b) => b.classList.toggle('on', b.dataset.tab === t));
    $$('section[data-pane]').forEach((p) => p.classList.toggle('on', p.dataset.pane === t));
    render();
    runHook(t + ':open');
    main.scrollTop = 0;
    try {
      localStorage.setItem('qtab', t);
    } catch (e) { /* storage may be off */ }
  }

  // ---- account box and link dialog ----

  function acctBox() {
    const a = $('#acct');
    if (!a) return;
    a.textContent = '';
    const add = (tag, text, cls) => {
      const el = doc.createElement(tag);
      el.textContent = text;
      if (cls) el.className = cls;
      a.appendChild(el);
      return el;
    };
    if (C.username) {
      add('span', 'Linked to', 'mut');
      add('b', '@' + C.username);
      const b = add('button', 'Unlink', 'btn sm');
      b.style.marginTop = '8px';
      b.addEventListener('click', async () => {
        if (!confirm('Unlink your account from Ombrel?')) return;
        try {
          await api('/api/unlink', {});
        } catch (e) {
          toast(e.message);
        }
        refresh();
      });
    } else {
      add('b', 'Not linked');
      add('p', 'Link your account to share, back up and keep your likes.');
      add('button', 'Link account', 'btn sm primary').addEventListener('click', linkStart);
    }
  }

  let linkRun = 0;
  async function linkStart() {
    let r;
    try {
      r = await api('/api/link/start', {});
    } catch (e) {
      toast(e.message);
      return;
    }
    const where = String(r.url || '').split('?')[0].replace(/^https?:\/\//, '');
    const run = ++linkRun;
    const d = dialog('<h2>Link your account</h2><p>On the website, logged in, go to <b class="lw"></b> and type:</p>' +
      '<div class="lcode"></div><div class="row"><button class="btn primary" data-open="link">Open the website</button></div>' +
      '<p class="mut lst">Waiting… this closes by itself when it’s done.</p>');
    $('.lw', d).textContent = where;
    $('.lcode', d).textContent = r.code == null ? '' : String(r.code);
    const stop = () => { if (linkRun === run) linkRun++; };
    d.addEventListener('close', stop, { once: true });
    while (linkRun === run && d.open) {
      await sleep(1500);
      if (linkRun !== run || !d.open) break;
      let st = {};
      try {
        st = await api('/api/link/status');
      } catch (e) {
        st = {};
      }
      if (linkRun !== run || !d.open) break;
      if (st.user) {
        stop();
        d.close();
        toast('Linked to @' + st.user + '!');
        refresh();
        break;
      }
      if (st.error) {
        $('.lst', d).textContent = String(st.error);
        stop();
        break;
      }
    }
  }

  // ---- settings as a file ----

  function exportFile() {
    if (!C) return;
    const blob = new Blob([exportText(C)], { type: 'application/json' });
    const a = doc.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = 'ombrel-settings.json';
    doc.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 5000);
    toast('Saved ombrel-settings.json (your Downloads).');
  }
  async function importFile(f) {
    // Size first: a huge file is refused without being read.
    if (!f || f.size > MAX_IMPORT) return toast(MSG_BADFILE);
    let text;
    try {
      text = await f.text();
    } catch (e) {
      return toast(MSG_BADFILE);
    }
    const n = importMerge(C || {}, text);
    if (!n) return toast(MSG_BADFILE);
    lastEdit = Date.now();
    clearTimeout(saveT);
    saveT = 0;
    try {
      const r = await api('/api/config', n);
      C = r.cfg || n;
    } catch (e) {
      return toast(MSG_BADFILE);
    }
    render();
    toast('Settings loaded.');
  }

  // ---- settings pane ----

  const KEY_ROWS = [['toggle', 'Show / hide crosshair'], ['next', 'Next crosshair'], ['scope', 'Zoom'],
    ['keep', 'Keep the game in front running'], ['display', 'Display color profile on / off'],
    ['clip', 'Save a clip (instant replay)'], ['deck', 'Open the deck'], ['voice', 'Voice changer on / off'],
    ['vnext', 'Next favorite voice'], ['sclip', 'Soundboard: clip the last 10 s'], ['sstop', 'Soundboard: stop sounds'],
    ['bright', 'Brightness boost'], ['mic', 'Mute / unmute mic'], ['panic', 'Hide everything (panic)'],
    ['panel', 'Open Ombrel']];

  function buildKeyRows() {
    const box = $('#set-keys');
    if (!box || box.childElementCount) return;
    for (const [k, text] of KEY_ROWS) {
      const row = doc.createElement('div');
      row.className = 'srow';
      const sp = doc.createElement('span');
      sp.textContent = text;
      const b = doc.createElement('button');
      b.className = 'kbtn';
      b.dataset.key = k;
      row.append(sp, b);
      box.appendChild(row);
    }
  }

  let rec = null;
  const keyOf = (name) => (C && C.keys ? C.keys[name] : null);
  function drawKeys() {
    $$('[data-key]').forEach((b) => {
      const on = rec === b.dataset.key;
      b.classList.toggle('rec', on);
      b.textContent = on ? 'Press keys…' : keyLabel(keyOf(b.dataset.key));
    });
  }
  function drawChips() {
    if (!C) return;
    $$('.kchip[data-k]').forEach((c) => (c.textContent = chipLabel(keyOf(c.dataset.k))));
  }
  setInterval(drawChips, 2000);

  let eatMenu = 0;
  function storeKey(k) {
    const name = rec;
    rec = null;
    if (!C) return;
    if (!C.keys || typeof C.keys !== 'object') C.keys = {};
    C.keys[name] = k;
    save();
    render();
  }
  doc.addEventListener('click', (e) => {
    const b = e.target.closest && e.target.closest('[data-key]');
    if (!b || !C) return;
    e.preventDefault();
    rec = b.dataset.key;
    drawKeys();
  });
  root.addEventListener('keydown', (e) => {
    if (!rec) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    const k = keyFromPress(e);
    if (k) storeKey(k);
  }, true);
  root.addEventListener('mousedown', (e) => {
    if (!rec || e.button === 0 || (e.target.closest && e.target.closest('[data-key]'))) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.button === 2) eatMenu = Date.now();
    storeKey(keyFromMouse(e));
  }, true);
  root.addEventListener('auxclick', (e) => { if (rec) e.preventDefault(); }, true);
  root.addEventListener('contextmenu', (e) => {
    if (rec || Date.now() - eatMenu < 1000) {
      e.preventDefault();
      eatMenu = 0;
    }
  }, true);

  function setLive() {
    if (!C) return;
    buildKeyRows();
    drawKeys();
    const st = S || {};
    const mon = $('#o-mon');
    if (mon) {
      const names = screenNames(st.monitors);
      const have = Array.from(mon.options).map((o) => o.textContent);
      if (have.join('\n') !== names.join('\n')) {
        mon.textContent = '';
        names.forEach((n, i) => {
          const o = doc.createElement('option');
          o.value = String(i);
          o.textContent = n;
          mon.appendChild(o);
        });
      }
      if (doc.activeElement !== mon) mon.value = String(C.monitor || 0);
    }
    const br = $('#o-bright');
    if (br) {
      if (doc.activeElement !== br) br.value = String(C.bright);
      $('#o-bright-v').textContent = (Number(C.bright) || 0).toFixed(1);
      $('#o-bright-btn').textContent = st.bright ? 'Turn it off' : 'Turn it on';
      $('#o-bright-st').textContent = st.bright ? 'On now.' : '';
    }
    const setChk = (id, v) => { const el = $(id); if (el) el.checked = !!v; };
    setChk('#o-discord', C.discord);
    setChk('#o-dgame', !C.discordHideGame);
    setChk('#o-didle', C.discordIdle);
    const dst = $('#o-dst');
    if (dst) {
      const line = C.discord ? discordLine(st.discord) : '';
      dst.textContent = line;
      dst.hidden = !line;
    }
    setChk('#o-startup', C.startup);
    setChk('#o-autoupd', C.autoUpdate);
    setChk('#o-micsign', C.micSign);
    const site = $('#o-site');
    if (site && doc.activeElement !== site) site.value = C.site || '';
    if (st.update) {
      $('#o-upd').textContent = updateLine(st.update);
      $('#o-updinst').hidden = st.update.status !== 'ready';
    }
    const pb = $('#panicbar');
    if (pb) pb.hidden = !st.panic;
    const cf = $('#clipfail');
    if (cf) {
      cf.textContent = st.clipFail ? '⚠ ' + st.clipFail : '';
      cf.hidden = !st.clipFail;
    }
  }

  function bindSettings() {
    const on = (id, ev, f) => { const el = $(id); if (el) el.addEventListener(ev, f); };
    on('#o-mon', 'change', (e) => { C.monitor = Number(e.target.value) || 0; save(); });
    on('#o-bright', 'input', (e) => {
      C.bright = Number(e.target.value);
      $('#o-bright-v').textContent = C.bright.toFixed(1);
      save();
    });
    on('#o-bright-btn', 'click', async () => {
      try {
        const r = await api('/api/brightness', {});
        toast(r.on ? 'Brightness boost on.' : 'Brightness boost off.');
      } catch (e) {
        toast(e.message);
      }
      setTimeout(refresh, 200);
    });
    on('#o-dreset', 'click', async () => {
      try {
        await api('/api/display/reset', {});
        toast('Back to normal: colors, gamma and vibrance put back.');
      } catch (e) {
        toast(e.message);
      }
      setTimeout(refresh, 200);
    });
    on('#o-discord', 'change', (e) => { C.discord = e.target.checked; save(true); setLive(); });
    on('#o-dgame', 'change', (e) => { C.discordHideGame = !e.target.checked; save(true); });
    on('#o-didle', 'change', (e) => { C.discordIdle = e.target.checked; save(true); });
    on('#o-startup', 'change', (e) => { C.startup = e.target.checked; save(); });
    on('#o-autoupd', 'change', (e) => { C.autoUpdate = e.target.checked; save(); });
    on('#o-micsign', 'change', (e) => { C.micSign = e.target.checked; save(); });
    on('#o-site', 'change', (e) => { C.site = e.target.value.trim(); save(); });
    on('#o-updcheck', 'click', async (e) => {
      e.target.disabled = true;
      try {
        const u = await api('/api/update/check', {});
        if (S) S.update = u;
      } catch (err) { /* the old status stays */ }
      e.target.disabled = false;
      setLive();
    });
    on('#o-updinst', 'click', async () => {
      try {
        await api('/api/update/install', {});
        toast('Installing… Ombrel will restart.');
      } catch (e) {
        toast(e.message);
      }
    });
    on('#o-quit', 'click', async () => {
      if (!confirm('Quit TALMERIC Ombrel? The crosshair goes away until you open it again.')) return;
      try {
        await api('/api/quit', {});
      } catch (e) {
        return toast(e.message);
      }
      closed = true;
      body.textContent = '';
      const d = doc.createElement('div');
      d.className = 'closed';
      d.textContent = 'TALMERIC Ombrel is closed. You can close this window.';
      body.appendChild(d);
    });
    on('#o-bk', 'click', async () => {
      if (!C.username) return toast('Link your account first (bottom left).');
      try {
        await api('/api/backup', {});
        $('#o-bkst').textContent = 'Backed up just now.';
        toast('Backed up to your account.');
      } catch (e) {
        toast(e.message);
      }
    });
    on('#o-rs', 'click', async () => {
      if (!C.username) return toast('Link your account first (bottom left).');
      if (!confirm('Replace your settings here with the backup on your account?')) return;
      try {
        // Every request carries the key header, which the server asks of a restore.
        await api('/api/backup?apply=1');
      } catch (e) {
        return toast(e.message);
      }
      toast('Restored.');
      lastEdit = 0;
      C = null;
      refresh();
    });
    on('#o-exp', 'click', exportFile);
    on('#o-imp', 'click', () => { const f = $('#o-impf'); f.value = ''; f.click(); });
    on('#o-impf', 'change', (e) => importFile(e.target.files && e.target.files[0]));
    const pb = $('#panicbar .btn');
    if (pb) pb.addEventListener('click', () => {
      toast('Press your panic key (' + chipLabel(keyOf('panic')).replace('not set', 'Not set') + ') to show everything again.');
    });
  }

  // ---- sound meters ----

  const hist = [];
  let meterOn = false;
  async function meterStart() {
    if (meterOn) return;
    meterOn = true;
    try {
      while (tab === 'sound' && !closed) {
        try {
          const m = await api('/api/meter');
          meterShow(m);
        } catch (e) { /* next sample */ }
        if (tab !== 'sound') break;
        await sleep(50);
      }
    } finally {
      meterOn = false;
    }
  }
  function meterShow(m) {
    const out = Math.max(0, Math.min(1, Number(m.out) || 0)), mic = Math.max(0, Math.min(1, Number(m.mic) || 0));
    hist.push([out, mic]);
    while (hist.length > 120) hist.shift();
    $('#m-out').style.width = Math.round(Math.sqrt(out) * 100) + '%';
    $('#m-mic').style.width = Math.round(Math.sqrt(mic) * 100) + '%';
    $('#m-st').hidden = m.ok !== false;
    $('#m-mute').textContent = m.muted ? '🔇 Mic is muted · unmute' : '🎙 Mic is on · mute';
    const cv = $('#m-cv');
    const W = cv.width, H = cv.height, g = cv.getContext('2d');
    g.clearRect(0, 0, W, H);
    const cw = W / 120;
    hist.forEach(([o, mi], i) => {
      const x = i * cw;
      const h = Math.sqrt(o) * 0.9 * H, y = (H - h) / 2;
      if (h > 0) {
        const gr = g.createLinearGradient(0, y + h, 0, y);
        gr.addColorStop(0, 'rgba(0,229,255,0.25)');
        gr.addColorStop(1, '#00e5ff');
        g.fillStyle = gr;
        g.fillRect(x, y, Math.max(1, cw - 1), h);
      }
      const mh = Math.sqrt(mi) * 0.45 * H;
      g.fillStyle = 'rgba(166,107,255,0.55)';
      g.fillRect(x + cw / 3, (H - mh) / 2, cw / 3, mh);
    });
  }
  function bindSound() {
    const mute = $('#m-mute');
    if (mute) mute.addEventListener('click', () => api('/api/mic', {}).catch((e) => toast(e.message)));
    $$('[data-vol]').forEach((b) => b.addEventListener('click', () =>
      api('/api/volume?d=' + encodeURIComponent(b.dataset.vol), {}).catch((e) => toast(e.message))));
    const cv = $('#m-cv');
    if (cv) {
      const size = () => {
        const px = Math.min(2, root.devicePixelRatio || 1);
        const w = Math.round((cv.clientWidth || 480) * px), h = Math.round((cv.clientHeight || 120) * px);
        if (w > 0 && (cv.width !== w || cv.height !== h)) { cv.width = w; cv.height = h; }
      };
      root.addEventListener('resize', size);
      HOOK['sound:open'] = ((prev) => () => { if (prev) prev(); size(); })(HOOK['sound:open']);
    }
  }

  // ---- clicks, images, menu, start ----

  doc.addEventListener('click', (e) => {
    const t = e.target.closest && e.target.closest('[data-go],[data-open],[data-tab]');
    if (!t) return;
    if (t.dataset.tab) return goTab(t.dataset.tab);
    if (t.dataset.go) {
      e.preventDefault();
      return goTab(t.dataset.go);
    }
    e.preventDefault();
    api('/api/open?what=' + encodeURIComponent(t.dataset.open), {}).catch((err) => toast(err.message));
  });

  // Image fallbacks live here because the page allows no inline handlers.
  function imgFailed(im) {
    const fb = im.dataset.fb;
    if (fb === 'rm') im.remove();
    else if (fb === 'card' && im.parentElement) im.parentElement.classList.add('noimg');
    else if (fb === 'cv') { const c = im.closest('.cv'); if (c) c.classList.add('noimg'); }
  }
  doc.addEventListener('error', (e) => {
    const im = e.target;
    if (im && im.tagName === 'IMG' && im.dataset.fb) imgFailed(im);
  }, true);
  // Pictures of the page itself may have failed before this script ran.
  $$('img[data-fb]').forEach((im) => { if (im.complete && !im.naturalWidth) imgFailed(im); });
  doc.addEventListener('load', (e) => {
    const im = e.target;
    if (!im || im.tagName !== 'IMG' || im.dataset.fb !== 'cv' || !im.naturalHeight) return;
    const c = im.closest('.cv');
    if (!c) return;
    const r = im.naturalWidth / im.naturalHeight;
    if (r > 0.85 && r < 1.18) c.classList.add('icon');
    else if (r >= 1.18) {
      c.classList.add('wide');
      if (!im.previousElementSibling && !im.classList.contains('cv-bg')) {
        const bg = im.cloneNode(false);
        bg.classList.add('cv-bg');
        bg.removeAttribute('data-fb');
        im.parentNode.insertBefore(bg, im);
      }
    }
  }, true);

  function setMini(on) {
    body.classList.toggle('mini', on);
    const b = $('#sidetog');
    const t = on ? 'Show the menu' : 'Collapse the menu';
    b.title = t;
    b.setAttribute('aria-label', t);
  }
  $('#sidetog').addEventListener('click', () => {
    const on = !body.classList.contains('mini');
    setMini(on);
    try {
      localStorage.setItem('qmini', on ? '1' : '');
    } catch (e) { /* storage may be off */ }
    setTimeout(() => root.dispatchEvent(new Event('resize')), 320);
  });
  $$('.tb[data-tab]').forEach((b) => (b.dataset.tip = $('.tl', b).textContent));

  let resizeT = 0;
  root.addEventListener('resize', () => {
    clearTimeout(resizeT);
    resizeT = setTimeout(render, 150);
  });
  root.addEventListener('pagehide', () => runHook('studio:end'));

  const O = {
    api, $, $$, el, rangeRow, readCode, likeButton, esc, toast, fmt, dialog, save, goTab, keyLabel, HOOK, RM, refresh,
    X: root.XHair || null, XC: root.XCursor || null, SC: root.XScenes || null,
    get C() { return C; },
    get S() { return S; },
    get tab() { return tab; },
  };
  root.Ombrel = O;

  bindSettings();
  bindSound();
  setInterval(refresh, 1500);

  (async function start() {
    let mini = '';
    try {
      mini = localStorage.getItem('qmini') || '';
    } catch (e) { /* storage may be off */ }
    setMini(!!mini);
    await refresh();
    runHook('studio:fill');
    let t = 'home';
    try {
      t = localStorage.getItem('qtab') || 'home';
    } catch (e) { /* storage may be off */ }
    if (new URLSearchParams(location.search).get('deck')) {
      body.classList.add('deckwin');
      t = 'deck';
    }
    goTab(t);
  })();
})(this);
