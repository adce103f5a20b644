// The button studio (what a deck key does and how it looks, saved as the user
// goes) and "Restyle page" (one of twelve ready looks for every key of a page).
// Entry points for the deck pane:
//   DeckStudio.open(el, page, i, hooks)  the studio for key i of page, inside el
//       hooks (all optional; by default the deck pane's window.QDeck): redraw(i)
//       shows key i's new picture in the grid, close() clears the selection after
//       "Done" or "Clear key", press(page, i) presses the key ("▶ Try it"),
//       focus: true puts the cursor in the value control
//   DeckStudio.close()                   closes it (a pending change is saved first)
//   DeckStudio.isOpen()
//   DeckStudio.restyle(page, hooks)      the "Restyle page" dialog; hooks.redraw() after
// Loaded as a plain script (sets window.DeckStudio, also reached as window.QStudio);
// under node a module of the
// pure helpers.
(function (root) {
  'use strict';
  const K = root.DeckKeys || (typeof require === 'function' ? require('./deckkeys.js') : null);

  const TYPES = [['', 'Nothing'], ['launch', 'Start a game'], ['url', 'Open a website'], ['keys', 'Press keys'],
    ['text', 'Type text'], ['media', 'Media'], ['ombrel', 'Ombrel'], ['page', 'Go to page'],
    ['app', 'Open an app or file'], ['sys', 'Windows'], ['voice', 'Voice changer'], ['sfx', 'Soundboard clip']];
  const VALUES = {
    media: [['play', 'Play / pause'], ['next', 'Next track'], ['prev', 'Previous track'], ['stop', 'Stop'],
      ['volup', 'Volume up'], ['voldown', 'Volume down'], ['mute', 'Mute']],
    ombrel: [['xhair', 'Crosshair on / off'], ['zoom', 'Zoom on / off'], ['display', 'Display profile on / off'],
      ['clip', 'Save a clip'], ['mic', 'Mute my mic'], ['cursor', 'Cursor on / off'], ['next', 'Next crosshair'],
      ['keep', 'Keep game running'], ['bright', 'Brightness boost'], ['panic', 'Hide everything']],
    sys: [['lock', 'Lock the PC'], ['sleep', 'Sleep'], ['snip', 'Snip part of the screen'],
      ['screenshot', 'Screenshot (saved)'], ['desktop', 'Show the desktop'], ['taskmgr', 'Task Manager'],
      ['explorer', 'File Explorer'], ['calc', 'Calculator'], ['settings', 'Windows settings'],
      ['gamebar', 'Xbox Game Bar'], ['volmix', 'Volume mixer']],
  };
  const RESET = { media: 'play', ombrel: 'xhair', page: '1', sys: 'lock', voice: 'toggle', sfx: 'clip' };
  const SWATCHES = ['#0b1220', '#111111', '#1f2937', '#00e5ff', '#00ff66', '#b6ff00', '#ffe600', '#ff8a00', '#ff2e4d',
    '#ff4fd8', '#a66bff', '#3d7bff', '#00ffc8', '#ffffff', '#9146ff', '#5865f2', '#1db954', '#107c10', '#171a21',
    '#e4000f'];
  const ICON_SWATCHES = SWATCHES.slice(3);
  const SOURCES = [['brands', 'Brands'], ['fabrands', 'More brands'], ['material', 'Icons'], ['packs', 'My packs'],
    ['games', 'Games'], ['picture', 'Picture']];
  const RESTYLES = [
    ['Neon frame', 'frame', '#05070b', '#ff2e4d', '#00e5ff', 'brand', 6, true, false],
    ['Corner marks', 'corners', '#0b0f16', '#1f2937', '#00e5ff', 'flat', 18, true, true],
    ['Chrome', 'chrome', '#1f2937', '#0b1220', '#ffffff', 'chrome', 20, false, true],
    ['3D color', 'bevel', '#1e3a8a', '#0b1220', '#ffffff', 'd3', 22, false, false],
    ['Brand colors', 'grad', '#111827', '#030712', '#e5e7eb', 'brand', 18, true, true],
    ['Glass', 'glass', '#0e7490', '#1e1b4b', '#ffffff', 'flat', 24, true, true],
    ['Carbon', 'carbon', '#111111', '#262626', '#ff2e4d', 'flat', 12, true, true],
    ['Hex tech', 'hex', '#06141b', '#0b1220', '#00ffc8', 'duo', 16, true, true],
    ['Camo', 'camo', '#3f4f2a', '#1d2614', '#e6f0c8', 'flat', 14, false, true],
    ['Vapor', 'stripes', '#3b0764', '#0c4a6e', '#ff4fd8', 'duo', 26, true, true],
    ['Gold', 'bevel', '#3a2a05', '#1a1203', '#ffc400', 'd3', 16, true, false],
    ['Plain black', 'black', '#000000', '#000000', '#ffffff', 'brand', 14, false, true],
  ].map(([name, bg, c1, c2, ic, im, rad, glow, border]) => ({ name, look: { bg, c1, c2, ic, im, rad, glow, border } }));
  const SAMPLE = { label: 'Discord', lp: 'bottom', icon: { set: 'brands', name: 'discord' } };

  const FIRST = 120, MORE = 240, LIST_MAX = 200;
  const COMMIT_MS = 220, TRY_MS = 350, SEARCH_MS = 160;
  const PIC_MAX = 3000000, PIC_SIDE = 288;
  const LOOK_MAX = 8000;  // the settings keep no longer look
  const EXAMPLE_URL = 'twitch.tv/yourname';
  const MSG = {
    big: 'That picture is too big.',
    bad: 'That picture didn’t open.',
    noPacks: 'No packs yet. Import a Stream Deck icon pack (.streamDeckIconPack) with “Icon packs” on the Deck page.',
    notApp: 'That file can’t be opened by a key: pick the program or the file itself, not a shortcut.',
  };

  // A website as typed: "https://" in front of a bare host name (with an
  // optional path); anything else as typed.
  function completeURL(v) {
    const t = String(v == null ? '' : v).trim();
    if (/^https?:\/\//i.test(t)) return t;
    if (/^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+(\/\S*)?$/.test(t)) return 'https://' + t;
    return t;
  }
  const URL_OK = /^https?:\/\/[^\s.]+\.\S+$/;
  // Whether an action has all it needs.
  function isComplete(type, value, key) {
    if (type === 'app' || type === 'launch' || type === 'text') return String(value == null ? '' : value) !== '';
    if (type === 'url') return URL_OK.test(completeURL(value));
    if (type === 'keys') return !!(key && Number(key.vk));
    return true;
  }
  // The action stored for a complete one.
  function actionOf(type, value, key) {
    if (type === 'keys') return { type, value: '', key: Object.assign({}, key) };
    if (type === 'url') return { type, value: completeURL(value) };
    return { type, value: value == null ? '' : String(value) };
  }
  function statusLine(type, value, key) {
    if (isComplete(type, value, key)) return type === 'url' ? 'Saved: opens ' + completeURL(value) : 'Saved.';
    if (type === 'url') return 'Type the website (like ' + EXAMPLE_URL + ') to finish.';
    if (type === 'keys') return 'Click the button and press the keys to finish.';
    if (type === 'launch') return 'Pick a game to finish.';
    return 'Type the text to finish.';
  }
  const resetValue = (type) => RESET[type] || '';

  const words = (q) => String(q == null ? '' : q).toLowerCase().split(/\s+/).filter(Boolean);
  const hasAll = (name, w) => {
    const n = String(name).toLowerCase();
    return w.every((x) => n.includes(x));
  };
  // Icon names matching a search: exact matches first, then names beginning
  // with the first word, then the rest; shorter names first in each group.
  function rankIcons(names, q) {
    const w = words(q);
    if (!w.length) return names.slice();
    const joined = w.join('');
    const hit = names.filter((n) => hasAll(n, w));
    const group = (n) => (n === joined ? 0 : n.startsWith(w[0]) ? 1 : 2);
    return hit.map((n, i) => [group(n), n.length, i, n]).sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2])
      .map((x) => x[3]);
  }

  // The look a key opens with: its own, or for a key that holds only a
  // picture, that picture filling a plain key (so a change keeps it).
  function startLook(btn) {
    const b = btn || {};
    let raw = b.look;
    if (typeof raw === 'string') {
      try {
        raw = raw ? JSON.parse(raw) : null;
      } catch (e) {
        raw = null;
      }
    }
    if (raw && typeof raw === 'object' && !Array.isArray(raw)) return K.lookOf(raw);
    if (b.img) return K.lookOf({ bg: 'black', icon: { img: b.img, full: true }, lp: 'none', glow: false, border: false });
    return K.lookOf({});
  }
  // The look as the settings keep it: none when too long to keep (a picture
  // icon); the key then reopens from its drawn picture.
  const lookToStore = (look) => (JSON.stringify(look).length <= LOOK_MAX ? look : null);

  const isFullPicture = (look) => !!(look && look.icon && look.icon.img && look.icon.full);
  // A restyle laid over a key's look; null for keys that keep theirs (no
  // look, or a picture filling the key).
  function restyleLook(look, style) {
    if (!look || typeof look !== 'object' || Array.isArray(look) || isFullPicture(look)) return null;
    return Object.assign({}, look, style);
  }
  const restyleToast = (n) => (n ? 'Restyled ' + n + ' keys.' :
    'No keys made in Ombrel on this page yet (pictures and imported keys keep their look).');

  const pctLabel = (v) => Math.round(Number(v) * 100) + '%';
  const baseName = (p) => String(p || '').split(/[\\/]/).pop();

  if (typeof module === 'object' && module.exports && !root.document) {
    module.exports = { TYPES, VALUES, SWATCHES, ICON_SWATCHES, SOURCES, RESTYLES, SAMPLE, FIRST, MORE, LIST_MAX,
      COMMIT_MS, TRY_MS, PIC_MAX, PIC_SIDE, LOOK_MAX, MSG, completeURL, isComplete, actionOf, statusLine, resetValue,
      words, hasAll, rankIcons, startLook, lookToStore, restyleLook, restyleToast, pctLabel, baseName };
    return;
  }

  // ---- the page side ----

  const O = root.Ombrel;
  const doc = root.document;
  const esc = (s) => O.esc(s);
  const mk = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  };
  const pagesOf = () => (O.C && O.C.deck && Array.isArray(O.C.deck.pages) ? O.C.deck.pages : []);
  const voicesOf = () => {
    const v = root.QVoice;
    const list = Array.isArray(v) ? v : v && (v.all || v.voices || v.list);
    return Array.isArray(list) ? list.filter((x) => x && x.id) : [];
  };

  const packs = { list: null, one: new Map() };
  async function packList() {
    if (!packs.list) {
      try {
        const r = await O.api('/api/deck/packs');
        packs.list = Array.isArray(r.packs) ? r.packs : [];
      } catch (e) {
        return [];
      }
    }
    return packs.list;
  }
  function packOf(id) {
    if (!packs.one.has(id)) {
      packs.one.set(id, O.api('/api/deck/packs?id=' + encodeURIComponent(id)).catch(() => {
        packs.one.delete(id);
        return null;
      }));
    }
    return packs.one.get(id);
  }
  if (O && O.HOOK) O.HOOK['deck:packsChanged'] = () => { packs.list = null; packs.one.clear(); };

  let S = null;  // the open studio

  // What the studio asks of the deck pane, by default through window.QDeck.
  function hooksOf(h) {
    const D = () => root.QDeck || null;
    return Object.assign({
      redraw: () => { if (D() && D().grid) D().grid(); },
      close: () => { if (D() && D().done) D().done(); },
      press: (page, i) => {
        if (D() && D().press && D().page === page) D().press(i);
        else O.api('/api/deck/press?page=' + page + '&i=' + i, {}).catch((e) => O.toast(e.message));
      },
    }, h || {});
  }

  function open(el, page, i, hooks) {
    if (S) close();
    const pg = pagesOf()[page];
    if (!el || !pg || !pg.buttons || i < 0 || i >= pg.buttons.length) return;
    const b = pg.buttons[i] || {};
    const look = startLook(b);
    const a = b.act || {};
    const type = a.type || (look.pending && ['url', 'keys', 'text'].includes(look.pending) ? look.pending : '');
    S = {
      el, page, i, hooks: hooksOf(hooks), look, type, value: a.type ? a.value || '' : '',
      key: a.key ? Object.assign({}, a.key) : null, src: 'brands', q: '', shown: FIRST, rec: false,
      full: !!(look.icon && look.icon.full), commitT: 0, searchT: 0, games: [], gen: 0, draw: 0, gridN: 0,
    };
    build(S);
    if (hooks && hooks.focus) {
      const f = el.querySelector('.ks-val input, .ks-val select, .ks-val button');
      if (f) f.focus();
    }
    O.library ? O.library().then((g) => { if (S) { S.games = g || []; valueCtl(); } }) :
      O.api('/api/library').then((r) => { if (S) { S.games = r.games || []; valueCtl(); } }).catch(() => {});
  }

  function close() {
    if (!S) return;
    const s = S;
    if (s.commitT) {
      clearTimeout(s.commitT);
      commit(s);
    }
    clearTimeout(s.searchT);
    stopRec(s);
    S = null;
    s.el.textContent = '';
  }

  function build(s) {
    const lp = K.LABEL_PLACES, is = K.ICON_STYLES;
    const sw = (list, attr) => list.map((c) => '<button type="button" class="ks-sw" data-' + attr + '="' + c +
      '" style="background:' + c + '" title="' + c + '"></button>').join('');
    s.el.innerHTML =
      '<div class="ks">' +
      '<div class="ks-l">' +
      '<div class="ks-head"><canvas class="ks-pv" width="288" height="288"></canvas>' +
      '<div><h3 class="ks-title"></h3><p class="mut ks-st">Changes save by themselves.</p></div></div>' +
      '<label class="fld">When pressed<select class="ks-type">' +
      TYPES.map(([v, n]) => '<option value="' + v + '">' + esc(n) + '</option>').join('') + '</select></label>' +
      '<div class="ks-val"></div>' +
      '<label class="fld">Label<input type="text" class="ks-label" maxlength="24"></label>' +
      '<div class="seg ks-lp" role="group" aria-label="Label place">' +
      lp.map(([v, n]) => '<button type="button" data-lp="' + v + '">' + n + '</button>').join('') + '</div>' +
      '<div class="slrow"><label>Text size</label><input type="range" class="ks-ls" min="11" max="30" step="1"><output class="ks-ls-v"></output></div>' +
      '<label class="fld">Background<select class="ks-bg">' +
      K.BGS.map(([v, n]) => '<option value="' + v + '">' + esc(n) + '</option>').join('') + '</select></label>' +
      '<div class="ks-lab">Colors</div><div class="ks-sws">' + sw(SWATCHES, 'c') +
      '<input type="color" class="ks-c1" aria-label="First color"><input type="color" class="ks-c2" aria-label="Second color"></div>' +
      '<label class="fld">Icon style<select class="ks-im">' +
      is.map(([v, n]) => '<option value="' + v + '">' + esc(n) + '</option>').join('') + '</select></label>' +
      '<div class="ks-lab">Icon</div><div class="ks-sws">' + sw(ICON_SWATCHES, 'ic') +
      '<input type="color" class="ks-icp" aria-label="Icon color"></div>' +
      '<div class="slrow"><label>Icon size</label><input type="range" class="ks-is" min="0.2" max="0.95" step="0.01"><output class="ks-is-v"></output></div>' +
      '<div class="slrow"><label>Corners</label><input type="range" class="ks-rad" min="0" max="40" step="1"><output class="ks-rad-v"></output></div>' +
      '<label class="chk"><input type="checkbox" class="ks-glow"> <span>Glow</span></label>' +
      '<div class="row"><button type="button" class="btn sm primary ks-try">▶ Try it</button>' +
      '<button type="button" class="btn sm danger ks-clear">Clear key</button>' +
      '<button type="button" class="btn sm ks-done">Done</button></div>' +
      '</div>' +
      '<div class="ks-r">' +
      '<div class="seg ks-src" role="group" aria-label="Icons">' +
      SOURCES.map(([v, n]) => '<button type="button" data-src="' + v + '">' + esc(n) + '</button>').join('') + '</div>' +
      '<input type="search" class="ks-q" placeholder="Search 11,000+ icons (steam, discord, mic, music…)" aria-label="Search icons">' +
      '<div class="ks-pic" hidden><label class="btn sm">Upload a picture<input type="file" class="ks-file" accept="image/*" hidden></label>' +
      '<p class="mut">PNG, JPG or SVG. Fills the button or sits as an icon (use Icon size).</p>' +
      '<label class="chk"><input type="checkbox" class="ks-full"> <span>Fill the whole button</span></label></div>' +
      '<div class="ks-grid"></div>' +
      '<button type="button" class="btn sm ks-more" hidden>Show more</button>' +
      '</div></div>';
    const q = (c) => s.el.querySelector(c);
    q('.ks-title').textContent = 'Key ' + (s.i + 1);
    const L = s.look;
    const change = () => {
      readouts();
      preview();
      schedule();
    };
    q('.ks-type').value = s.type;
    q('.ks-type').onchange = (e) => {
      s.type = e.target.value;
      s.value = resetValue(s.type);
      s.key = null;
      stopRec(s);
      valueCtl();
      schedule();
    };
    q('.ks-label').value = L.label;
    q('.ks-label').oninput = (e) => { L.label = e.target.value.slice(0, 24); change(); };
    s.el.querySelectorAll('[data-lp]').forEach((bt) => (bt.onclick = () => { L.lp = bt.dataset.lp; change(); }));
    q('.ks-ls').oninput = (e) => { L.ls = Number(e.target.value); change(); };
    q('.ks-bg').onchange = (e) => { L.bg = e.target.value; change(); };
    s.el.querySelectorAll('[data-c]').forEach((bt) => (bt.onclick = (e) => {
      if (e.shiftKey) L.c2 = bt.dataset.c;
      else L.c1 = bt.dataset.c;
      change();
    }));
    q('.ks-c1').oninput = (e) => { L.c1 = e.target.value; change(); };
    q('.ks-c2').oninput = (e) => { L.c2 = e.target.value; change(); };
    q('.ks-im').onchange = (e) => { L.im = e.target.value; change(); grid(); };
    s.el.querySelectorAll('[data-ic]').forEach((bt) => (bt.onclick = () => { L.ic = bt.dataset.ic; change(); }));
    q('.ks-icp').oninput = (e) => { L.ic = e.target.value; change(); };
    q('.ks-is').oninput = (e) => { L.is = Number(e.target.value); change(); };
    q('.ks-rad').oninput = (e) => { L.rad = Number(e.target.value); change(); };
    q('.ks-glow').onchange = (e) => { L.glow = e.target.checked; change(); };
    q('.ks-try').onclick = tryIt;
    q('.ks-clear').onclick = clearKey;
    q('.ks-done').onclick = done;
    s.el.querySelectorAll('[data-src]').forEach((bt) => (bt.onclick = () => {
      s.src = bt.dataset.src;
      s.shown = FIRST;
      grid();
    }));
    q('.ks-q').oninput = (e) => {
      clearTimeout(s.searchT);
      s.searchT = setTimeout(() => {
        s.q = e.target.value;
        s.shown = FIRST;
        grid();
      }, SEARCH_MS);
    };
    q('.ks-more').onclick = () => {
      s.shown += MORE;
      grid();
    };
    q('.ks-full').onchange = (e) => {
      s.full = e.target.checked;
      if (L.icon && (L.icon.img || L.icon.game != null)) {
        L.icon = Object.assign({}, L.icon, { full: s.full });
        change();
      }
    };
    q('.ks-file').onchange = (e) => {
      const f = e.target.files && e.target.files[0];
      e.target.value = '';
      upload(f);
    };
    s.change = change;
    valueCtl();
    readouts();
    preview();
    grid();
  }

  const q = (c) => (S ? S.el.querySelector(c) : null);

  function readouts() {
    const s = S, L = s.look;
    q('.ks-ls').value = L.ls;
    q('.ks-ls-v').textContent = L.ls + ' px';
    q('.ks-bg').value = L.bg;
    q('.ks-c1').value = /^#[0-9a-f]{6}$/i.test(L.c1) ? L.c1 : '#000000';
    q('.ks-c2').value = /^#[0-9a-f]{6}$/i.test(L.c2) ? L.c2 : '#000000';
    q('.ks-im').value = L.im;
    q('.ks-icp').value = /^#[0-9a-f]{6}$/i.test(L.ic) ? L.ic : '#000000';
    q('.ks-is').value = L.is;
    q('.ks-is-v').textContent = pctLabel(L.is);
    q('.ks-rad').value = L.rad;
    q('.ks-rad-v').textContent = L.rad + ' px';
    q('.ks-glow').checked = !!L.glow;
    q('.ks-full').checked = s.full;
    s.el.querySelectorAll('[data-lp]').forEach((b) => b.classList.toggle('on', b.dataset.lp === L.lp));
    s.el.querySelectorAll('[data-c]').forEach((b) => b.classList.toggle('on', b.dataset.c === L.c1));
    s.el.querySelectorAll('[data-ic]').forEach((b) => b.classList.toggle('on', b.dataset.ic === L.ic));
  }

  async function preview() {
    const s = S;
    const n = ++s.draw;
    const cv = doc.createElement('canvas');
    await K.drawKey(cv, s.look);
    if (S !== s || n !== s.draw) return;
    const pv = q('.ks-pv');
    const g = pv.getContext('2d');
    g.clearRect(0, 0, pv.width, pv.height);
    g.drawImage(cv, 0, 0);
  }

  // ---- the action's value control ----

  function valueCtl() {
    const s = S;
    if (!s) return;
    const box = q('.ks-val');
    box.textContent = '';
    const select = (opts, cur) => {
      const sel = mk('select');
      for (const [v, n] of opts) {
        const o = mk('option', '', n);
        o.value = v;
        sel.appendChild(o);
      }
      sel.value = cur;
      sel.onchange = () => {
        s.value = sel.value;
        schedule();
      };
      box.appendChild(sel);
      return sel;
    };
    const text = (ph, max) => {
      const t = mk('input');
      t.type = 'text';
      t.placeholder = ph;
      if (max) t.maxLength = max;
      t.value = s.value;
      t.oninput = () => {
        s.value = t.value;
        schedule();
      };
      box.appendChild(t);
      return t;
    };
    switch (s.type) {
      case 'launch':
        select([['', 'Pick a game…']].concat((s.games || []).map((g) => [String(g.id), String(g.name || g.id)])), s.value);
        break;
      case 'url':
        text('Like ' + EXAMPLE_URL);
        break;
      case 'text':
        text('Text to type', 500);
        break;
      case 'media':
      case 'ombrel':
      case 'sys':
        select(VALUES[s.type], s.value);
        break;
      case 'page':
        select([['next', 'Next page'], ['prev', 'Previous page']].concat(pagesOf().map((p, n) =>
          [String(n + 1), String(p.name || 'Page ' + (n + 1))])), s.value);
        break;
      case 'app': {
        const bt = mk('button', 'btn sm', s.value ? '📂 ' + baseName(s.value) : 'Pick an app or file…');
        bt.type = 'button';
        bt.onclick = pickApp;
        box.appendChild(bt);
        break;
      }
      case 'voice':
        select([['toggle', 'On / off'], ['next', 'Next favorite']].concat(voicesOf().map((v) =>
          [String(v.id), String(v.name || v.id)])), s.value);
        break;
      case 'sfx':
        if (s.value && s.value !== 'clip' && s.value !== 'stop') box.appendChild(mk('p', 'mut', 'A clip from the Soundboard'));
        else select([['clip', 'Clip the last 10 s'], ['stop', 'Stop sounds']], s.value || 'clip');
        break;
      case 'keys': {
        const bt = mk('button', 'btn sm ks-rec');
        bt.type = 'button';
        bt.textContent = s.rec ? 'Press keys…' : s.key && s.key.vk ? O.keyLabel(s.key) : 'Click, then press keys';
        bt.onclick = () => startRec(s);
        box.appendChild(bt);
        break;
      }
      default:
        break;
    }
  }

  async function pickApp() {
    const s = S;
    let r;
    try {
      r = await O.api('/api/deck/pickfile', {});
    } catch (e) {
      O.toast(e.message);
      return;
    }
    if (S !== s || !r || !r.path) return;
    if (r.ok === false) {
      O.toast(MSG.notApp);
      return;
    }
    s.value = r.path;
    valueCtl();
    schedule();
    O.toast('Done: this key opens ' + baseName(r.path));
  }

  function onRecKey(e) {
    const s = S;
    if (!s || !s.rec) return;
    e.preventDefault();
    e.stopPropagation();
    if ([16, 17, 18, 91].includes(e.keyCode)) return;
    s.key = { vk: e.keyCode, ctrl: !!e.ctrlKey, shift: !!e.shiftKey, alt: !!e.altKey, label: '' };
    stopRec(s);
    valueCtl();
    schedule();
  }
  function startRec(s) {
    if (s.rec) return;
    s.rec = true;
    root.addEventListener('keydown', onRecKey, true);
    valueCtl();
  }
  function stopRec(s) {
    if (!s.rec) return;
    s.rec = false;
    root.removeEventListener('keydown', onRecKey, true);
  }

  // ---- saving as the user goes ----

  function schedule() {
    const s = S;
    if (!s) return;
    clearTimeout(s.commitT);
    s.commitT = setTimeout(() => {
      s.commitT = 0;
      if (S === s) commit(s);
    }, COMMIT_MS);
  }

  function slot(s) {
    const pg = pagesOf()[s.page];
    return pg && pg.buttons && s.i < pg.buttons.length ? pg : null;
  }

  async function commit(s, now) {
    const pg = slot(s);
    if (!pg) return;
    const L = s.look;
    const ok = isComplete(s.type, s.value, s.key);
    const look = Object.assign({}, L);
    const prev = pg.buttons[s.i] || {};
    let act = prev.act || { type: '', value: '' };
    if (ok) {
      act = actionOf(s.type, s.value, s.key);
      delete look.pending;
      delete L.pending;
    } else if (['url', 'keys', 'text'].includes(s.type)) {
      look.pending = L.pending = s.type;
    }
    const gen = ++s.gen;
    const img = await K.keyPNG(look);
    if (gen !== s.gen) return;  // a later commit of this key is on its way
    const cur = slot(s);
    if (!cur) return;
    const stored = lookToStore(look);
    cur.buttons[s.i] = { look: stored, img, act };
    O.save(!!now);
    s.hooks.redraw(s.i);
    if (S === s) q('.ks-st').textContent = statusLine(s.type, s.value, s.key);
  }

  function tryIt() {
    const s = S;
    if (!isComplete(s.type, s.value, s.key)) {
      O.toast('Finish the action first.');
      return;
    }
    clearTimeout(s.commitT);
    s.commitT = 0;
    const pg = slot(s);
    if (!pg) return;
    const b = pg.buttons[s.i] || { look: null, img: '' };
    pg.buttons[s.i] = Object.assign({}, b, { act: actionOf(s.type, s.value, s.key) });
    O.save(true);
    commit(s, true);
    setTimeout(() => {
      s.hooks.press(s.page, s.i);
    }, TRY_MS);
  }

  function clearKey() {
    const s = S;
    clearTimeout(s.commitT);
    s.commitT = 0;
    s.gen++;
    const pg = slot(s);
    if (pg) pg.buttons[s.i] = { look: null, img: '', act: { type: '', value: '' } };
    O.save(true);
    s.hooks.redraw(s.i);
    close();
    s.hooks.close();
  }

  function done() {
    const s = S;
    close();
    s.hooks.close();
  }

  function setIcon(icon) {
    const s = S;
    s.look.icon = icon;
    s.change();
  }

  async function upload(f) {
    const s = S;
    if (!f) return;
    if (f.size > PIC_MAX) {
      O.toast(MSG.big);
      return;
    }
    const im = await K.openPicture(f);
    if (S !== s) return;
    if (!im) {
      O.toast(MSG.bad);
      return;
    }
    setIcon({ img: K.scaledCanvas(im, PIC_SIDE).toDataURL('image/png'), full: s.full });
  }

  // ---- the icon grid ----

  async function grid() {
    const s = S;
    if (!s) return;
    const n = ++s.gridN;
    const box = q('.ks-grid'), more = q('.ks-more');
    s.el.querySelectorAll('[data-src]').forEach((b) => b.classList.toggle('on', b.dataset.src === s.src));
    q('.ks-pic').hidden = s.src !== 'picture';
    q('.ks-q').hidden = s.src === 'picture';
    more.hidden = true;
    box.textContent = '';
    const none = (t) => box.appendChild(mk('p', 'mut ks-none', t));
    const w = words(s.q);
    if (s.src === 'picture') return;
    if (s.src === 'games') {
      const list = (s.games || []).filter((g) => hasAll(g.name || '', w)).slice(0, LIST_MAX);
      if (!list.length) return none('No games found.');
      for (const g of list) {
        const bt = mk('button', 'ks-game');
        bt.type = 'button';
        bt.title = String(g.name || '');
        const im = mk('img');
        im.loading = 'lazy';
        im.alt = String(g.name || '');
        im.src = K.artURL(g.id, true);
        bt.appendChild(im);
        bt.onclick = () => {
          if (!s.type) {
            s.type = 'launch';
            s.value = String(g.id);
            q('.ks-type').value = 'launch';
            valueCtl();
          }
          setIcon({ game: g.id, full: true });
        };
        box.appendChild(bt);
      }
      return;
    }
    if (s.src === 'packs') {
      const list = await packList();
      if (S !== s || n !== s.gridN) return;
      if (!list.length) return none(MSG.noPacks);
      let any = 0;
      for (const p of list) {
        const pk = await packOf(p.id);
        if (S !== s || n !== s.gridN) return;
        const icons = ((pk && pk.icons) || []).filter((ic) => ic && ic.d && hasAll(ic.n || '', w)).slice(0, LIST_MAX);
        if (!icons.length) continue;
        any++;
        box.appendChild(mk('h4', 'ks-pack', String((pk && pk.name) || p.name || '')));
        for (const ic of icons) {
          const bt = mk('button', 'ks-ic');
          bt.type = 'button';
          bt.title = String(ic.n || '');
          const im = mk('img');
          im.alt = String(ic.n || '');
          im.src = ic.d;
          bt.appendChild(im);
          bt.onclick = () => setIcon({ img: ic.d });
          box.appendChild(bt);
        }
      }
      if (!any) none('No icons match.');
      return;
    }
    const key = s.src;
    let set = K.setNow(key);
    if (!set) {
      none('Loading icons…');
      set = await K.loadSet(key);
      if (S !== s || n !== s.gridN) return;
      box.textContent = '';
      if (!set) return none('No icons match.');
    }
    const names = rankIcons(set.n, s.q);
    if (!names.length) return none('No icons match.');
    const brand = K.isBrandSet(key);
    const frag = doc.createDocumentFragment();
    for (const name of names.slice(0, s.shown)) {
      const bt = mk('button', 'ks-ic');
      bt.type = 'button';
      bt.title = name;
      bt.innerHTML = K.svgOf(set, name, (brand && K.brandColor(name)) || '');
      bt.onclick = () => setIcon({ set: key, name });
      frag.appendChild(bt);
    }
    box.appendChild(frag);
    more.hidden = names.length <= s.shown;
  }

  // ---- restyle ----

  function restyle(page, hooks) {
    const pg0 = pagesOf()[page];
    if (!pg0) return;
    const html = '<h2></h2><p class="mut">Every key on this page gets the new look. Icons, labels and actions stay. ' +
      'Keys made from pictures keep their picture.</p><div class="rs-tiles">' +
      RESTYLES.map((r, n) => '<button type="button" class="rs-tile" data-rs="' + n + '"><canvas width="288" height="288"></canvas><span>' +
        esc(r.name) + '</span></button>').join('') + '</div>';
    O.dialog(html, (dlg) => {
      dlg.classList.add('wide');
      dlg.querySelector('h2').textContent = 'Restyle “' + String(pg0.name || '') + '”';
      dlg.querySelectorAll('[data-rs]').forEach((bt) => {
        const r = RESTYLES[Number(bt.dataset.rs)];
        K.drawKey(bt.querySelector('canvas'), Object.assign({}, r.look, SAMPLE));
        bt.onclick = async () => {
          const pg = pagesOf()[page];  // the page copy may have been replaced since the dialog opened
          if (!pg) return;
          const todo = [];
          (pg.buttons || []).forEach((b, i) => {
            if (!b) return;
            let raw = b.look;
            if (typeof raw === 'string') {
              try {
                raw = JSON.parse(raw);
              } catch (e) {
                raw = null;
              }
            }
            const nl = restyleLook(raw, r.look);
            if (nl) todo.push([i, nl]);
          });
          for (const [i, nl] of todo) pg.buttons[i] = Object.assign({}, pg.buttons[i], { look: nl, img: await K.keyPNG(nl) });
          O.save(true);
          dlg.close();
          O.toast(restyleToast(todo.length));
          hooksOf(hooks).redraw();
        };
      });
    });
  }

  const look = () => (S ? JSON.parse(JSON.stringify(S.look)) : null);
  root.DeckStudio = root.QStudio = { open, close, isOpen: () => !!S, look, restyle, RESTYLES, completeURL, isComplete, rankIcons };
})(this);
