// The deck pane: the virtual deck editor (pages, grid, size, action list), the
// Stream Deck hardware tab, and the press-only deck window ("&deck=…"). Keys
// are drawn by the key drawing script and edited in the button studio; this
// file places them, assigns actions and presses them. Every name that comes
// from the library, the voices or the settings reaches the page as text.
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  const MAX_PAGES = 20;
  const ROWS = [1, 6], COLS = [2, 8];
  const EXAMPLE_SITE = 'youtube.com';

  const emptyBtn = () => ({ look: null, img: '', act: { type: '', value: '' } });
  const hasType = (b) => !!(b && b.act && b.act.type && b.act.type !== 'none');
  const hasImg = (b) => !!(b && b.img);
  const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
  const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');

  // The page a press answer moves to, or -1 when the answer is not a page move.
  function pageMove(go, page, n) {
    go = String(go || '');
    if (!go.startsWith('page:') || n < 1) return -1;
    const v = go.slice(5);
    if (v === 'next') return (page + 1) % n;
    if (v === 'prev') return (page - 1 + n) % n;
    const k = Math.trunc(Number(v));
    return clamp(Number.isFinite(k) ? k - 1 : 0, 0, n - 1);
  }

  // Swaps two buttons of a page; the answer is the selection after the swap.
  function swapKeys(page, a, b, sel) {
    const bs = page.buttons;
    if (a === b || !bs[a] || !bs[b]) return sel;
    [bs[a], bs[b]] = [bs[b], bs[a]];
    return sel === a ? b : sel === b ? a : sel;
  }

  // The buttons of a page laid out again at cols x rows: every button keeps
  // its row and column, new places are empty. `lost` counts the buttons with
  // a picture that fall outside.
  function resizeButtons(page, cols, rows) {
    const oc = page.cols, or = page.rows, old = page.buttons || [];
    const out = [];
    let lost = 0;
    for (let r = 0; r < rows; r++)
      for (let c = 0; c < cols; c++) out.push(r < or && c < oc && old[r * oc + c] ? old[r * oc + c] : emptyBtn());
    for (let r = 0; r < or; r++)
      for (let c = 0; c < oc; c++) if ((r >= rows || c >= cols) && hasImg(old[r * oc + c])) lost++;
    return { buttons: out, lost };
  }
  const removesText = (n) => 'That removes ' + plural(n, 'button') + '. Go ahead?';
  // The size bar's step, or null when it goes past the limits.
  function sizeStep(page, what, d) {
    const cols = page.cols + (what === 'cols' ? d : 0), rows = page.rows + (what === 'rows' ? d : 0);
    if (cols < COLS[0] || cols > COLS[1] || rows < ROWS[0] || rows > ROWS[1]) return null;
    return { cols, rows };
  }
  // The page settings dialog's values made safe: name trimmed and cut, sizes within limits.
  function pageSettings(name, cols, rows) {
    const n = String(name || '').trim().slice(0, 30);
    const num = (v, lim) => clamp(Math.round(Number(v)) || lim[0], lim[0], lim[1]);
    return { name: n || 'Page', cols: num(cols, COLS), rows: num(rows, ROWS) };
  }

  const pageName = (p, i) => (p && p.name) || 'Page ' + (i + 1);
  const tabLabel = (p, i) => pageName(p, i).slice(0, 16);

  // Keeps the page pointers on the same pages after some were removed
  // (`kept` lists the old indexes that stay, in order); a pointer whose page
  // went becomes 0.
  function remap(i, kept) {
    const k = kept.indexOf(i);
    return k < 0 ? 0 : k;
  }

  // With two pages or more, drops every page other than the shown one whose
  // keys have neither a picture nor an action type. Returns the new shown index
  // (deck changed in place), or -1 when nothing changed.
  function dropEmptyPages(deck, shown) {
    const ps = deck.pages;
    if (ps.length < 2) return -1;
    const kept = [];
    ps.forEach((p, i) => {
      if (i === shown || (p.buttons || []).some((b) => hasImg(b) || hasType(b))) kept.push(i);
    });
    if (kept.length === ps.length) return -1;
    deck.pages = kept.map((i) => ps[i]);
    deck.popPage = remap(deck.popPage | 0, kept);
    deck.hwPage = remap(deck.hwPage | 0, kept);
    return remap(shown, kept);
  }

  // "Clean deck": the pages that stay, with the count removed. A page goes
  // when no key has a picture or action type, or when its keys repeat an
  // earlier kept page's key by key; the first page stays when none would.
  function cleanPages(pages) {
    const sig = (b) => {
      const img = (b && b.img) || '', a = (b && b.act) || {};
      return img.length + '|' + img.slice(-40) + '|' + (a.type || '') + '|' + (a.value || '');
    };
    const kept = [], seen = new Set();
    pages.forEach((p, i) => {
      const bs = p.buttons || [];
      if (!bs.some((b) => hasImg(b) || hasType(b))) return;
      const s = bs.length + '#' + bs.map(sig).join('\n');
      if (seen.has(s)) return;
      seen.add(s);
      kept.push(i);
    });
    if (!kept.length) kept.push(0);
    return { pages: kept.map((i) => pages[i]), removed: pages.length - kept.length };
  }
  const cleanText = (n) => (n ? 'Removed ' + plural(n, 'empty or copied page') + '.' : 'Nothing to clean: every page has its own buttons.');

  // ---- actions ----

  const OMBREL = [['xhair', 'Crosshair on / off'], ['zoom', 'Zoom on / off'], ['display', 'Display profile on / off'],
    ['clip', 'Save a clip'], ['mic', 'Mute my mic'], ['cursor', 'Cursor on / off'], ['next', 'Next crosshair'],
    ['keep', 'Keep game running'], ['bright', 'Brightness boost'], ['panic', 'Hide everything']];
  const MEDIA = [['play', 'Play / pause'], ['next', 'Next track'], ['prev', 'Previous track'], ['stop', 'Stop'],
    ['volup', 'Volume up'], ['voldown', 'Volume down'], ['mute', 'Mute']];
  const SYS = [['lock', 'Lock the PC'], ['sleep', 'Sleep'], ['snip', 'Snip part of the screen'],
    ['screenshot', 'Screenshot (saved)'], ['desktop', 'Show the desktop'], ['taskmgr', 'Task Manager'],
    ['explorer', 'File Explorer'], ['calc', 'Calculator'], ['settings', 'Windows settings'], ['gamebar', 'Xbox Game Bar'],
    ['volmix', 'Volume mixer']];
  const FREE = [['url', 'Open a website'], ['app', 'Open an app or file'], ['keys', 'Press keys (hotkey)'], ['text', 'Type text']];
  const OPEN_GROUPS = ['Ombrel', 'Games', 'Media', 'System'];

  const ICONS = { app: 'application-outline', sfxclip: 'content-cut', sfxstop: 'stop-circle-outline', s_lock: 'lock',
    s_sleep: 'power-sleep', s_snip: 'content-cut', s_screenshot: 'monitor-screenshot', s_desktop: 'monitor',
    s_taskmgr: 'chart-box-outline', s_explorer: 'folder', s_calc: 'calculator', s_settings: 'cog',
    s_gamebar: 'microsoft-xbox', s_volmix: 'tune-vertical', sfx: 'music-box', voice: 'account-voice',
    vtoggle: 'microphone-settings', vnext: 'account-switch', xhair: 'crosshairs-gps', zoom: 'magnify-plus-outline',
    display: 'theme-light-dark', clip: 'record-rec', mic: 'microphone-off', cursor: 'cursor-default-outline',
    next: 'skip-next', keep: 'play-pause', bright: 'brightness-6', panic: 'eye-off', play: 'play-pause',
    mnext: 'skip-next', prev: 'skip-previous', stop: 'stop', volup: 'volume-plus', voldown: 'volume-minus',
    mute: 'volume-off', url: 'web', keys: 'keyboard-outline', text: 'form-textbox', page: 'numeric',
    pnext: 'chevron-right', pprev: 'chevron-left' };
  function iconKey(a) {
    const t = a.type, v = a.value;
    if (t === 'app') return 'app';
    if (t === 'sfx') return v === 'clip' ? 'sfxclip' : v === 'stop' ? 'sfxstop' : 'sfx';
    if (t === 'sys') return 's_' + v;
    if (t === 'voice') return v === 'toggle' ? 'vtoggle' : v === 'next' ? 'vnext' : 'voice';
    if (t === 'ombrel') return v;
    if (t === 'media') return v === 'next' ? 'mnext' : v;
    if (t === 'page') return v === 'next' ? 'pnext' : v === 'prev' ? 'pprev' : 'page';
    return t;
  }
  const iconName = (a) => (Object.prototype.hasOwnProperty.call(ICONS, iconKey(a)) ? ICONS[iconKey(a)] : 'gesture-tap');

  // The action list: [{name, items: [{type, value, name, game?, voice?}]}].
  function actionGroups(games, pages, voices) {
    const it = (type) => ([value, name]) => ({ type, value, name });
    const gs = (Array.isArray(games) ? games : []).slice(0, 300)
      .map((g) => ({ type: 'launch', value: String(g.id), name: String(g.name || ''), game: String(g.id) }));
    const vs = (Array.isArray(voices) ? voices : []).filter((v) => v && v.id != null)
      .map((v) => ({ type: 'voice', value: String(v.id), name: 'Voice: ' + String(v.name || ''), voice: v }));
    return [
      { name: 'Ombrel', items: OMBREL.map(it('ombrel')) },
      { name: 'Games', items: gs },
      { name: 'Media', items: MEDIA.map(it('media')) },
      { name: 'System', items: FREE.map(([t, n]) => ({ type: t, value: '', name: n })).concat(SYS.map(it('sys'))) },
      { name: 'Voice changer', items: [{ type: 'voice', value: 'toggle', name: 'Voice changer on / off' },
        { type: 'voice', value: 'next', name: 'Next favorite voice' }].concat(vs) },
      { name: 'Soundboard', items: [{ type: 'sfx', value: 'clip', name: 'Clip the last 10 s' }, { type: 'sfx', value: 'stop', name: 'Stop sounds' }] },
      { name: 'Pages', items: [{ type: 'page', value: 'next', name: 'Next page' }, { type: 'page', value: 'prev', name: 'Previous page' }]
        .concat((pages || []).map((p, i) => ({ type: 'page', value: String(i + 1), name: 'Go to ' + pageName(p, i) }))) },
    ];
  }
  const words = (q) => String(q || '').toLowerCase().split(/\s+/).filter(Boolean);
  function matches(item, ws) {
    const n = item.name.toLowerCase();
    return ws.every((w) => n.includes(w));
  }
  // The groups filtered by a search text (groups without matches left out).
  function searchGroups(groups, q) {
    const ws = words(q);
    if (!ws.length) return groups;
    return groups.map((g) => ({ name: g.name, items: g.items.filter((i) => matches(i, ws)) })).filter((g) => g.items.length);
  }

  const PENDING = ['url', 'keys', 'text'];
  const PENDING_NOUN = { url: 'website', keys: 'keys to press', text: 'text to type' };
  const PENDING_LABEL = { url: 'Website', keys: 'Hotkey', text: 'Text' };
  // The label a new key gets from an action list item ('' for games).
  function itemLabel(item) {
    if (item.type === 'launch') return '';
    if (PENDING.includes(item.type) && !item.value) return PENDING_LABEL[item.type];
    return item.name.replace(/ \([^)]*\)/g, '').replace(' on / off', '').replace(/^Go to /, '').slice(0, 14);
  }
  // The look a key without a picture gets for an item, over the default look.
  function itemLook(item, base) {
    const label = itemLabel(item);
    const l = Object.assign({}, base || {}, { label, lp: label ? 'bottom' : 'none' });
    l.icon = item.type === 'launch' ? { game: item.value, full: true } : { set: 'material', name: iconName(item) };
    return l;
  }
  // What assigning an item stores: the action, and the pending type ('' when none).
  function assignPlan(item) {
    const pending = PENDING.includes(item.type) && !item.value ? item.type : '';
    const act = pending ? { type: '', value: '' } : { type: item.type, value: item.type === 'keys' ? '' : String(item.value) };
    return { act, pending };
  }
  const assignToast = (pending) => (pending === 'url' ? 'Type the website below (like ' + EXAMPLE_SITE + ').'
    : pending === 'keys' ? 'Now press the keys it should press.' : pending === 'text' ? 'Type the text below.'
      : 'Done. Double-click the key to try it.');

  // The toast for pressing a key that has no action ('' when it stays quiet).
  function idleText(b, win) {
    const p = b && b.look && b.look.pending;
    if (p) return 'This key isn’t finished: add its ' + (PENDING_NOUN[p] || 'action') + (win ? ' in the Deck tab' : ' below') + '.';
    if (hasImg(b)) return win ? 'This key has no action yet. Set one in the Deck tab.' : 'This key has no action yet. Pick one below.';
    return '';
  }

  // The starter deck's fixed keys: [type, value, label, icon].
  const STARTER = [['ombrel', 'xhair', 'Crosshair', 'crosshairs-gps'], ['ombrel', 'zoom', 'Zoom', 'magnify-plus-outline'],
    ['ombrel', 'clip', 'Clip', 'record-rec'], ['ombrel', 'mic', 'Mute mic', 'microphone-off'],
    ['ombrel', 'display', 'Display', 'theme-light-dark'], ['media', 'play', 'Play', 'play-pause'],
    ['media', 'next', 'Next', 'skip-next'], ['media', 'volup', 'Vol +', 'volume-plus'],
    ['media', 'voldown', 'Vol −', 'volume-minus'], ['media', 'mute', 'Mute', 'volume-off'],
    ['url', '/feed', 'TALMERIC', 'earth'], ['ombrel', 'panic', 'Hide all', 'eye-off'],
    ['ombrel', 'cursor', 'Cursor', 'cursor-default-outline']];
  // The starter keys for `places` places: [{act, look}] (looks over `base`).
  function starterKeys(site, games, places, base) {
    const out = STARTER.map(([type, value, label, icon]) => ({
      act: { type, value: type === 'url' ? String(site || '').replace(/\/+$/, '') + value : value },
      look: Object.assign({}, base || {}, { label, lp: 'bottom', icon: { set: 'material', name: icon } }),
    }));
    const gs = (Array.isArray(games) ? games : []).filter((g) => g && g.cover)
      .slice().sort((a, b) => (Number(b.played) || 0) - (Number(a.played) || 0));
    for (const g of gs) {
      if (out.length >= places) break;
      out.push({ act: { type: 'launch', value: String(g.id) },
        look: Object.assign({}, base || {}, { label: '', lp: 'none', icon: { game: String(g.id), full: true } }) });
    }
    return out.slice(0, places);
  }
  const anyPicture = (pages) => (pages || []).some((p) => (p.buttons || []).some(hasImg));

  // The hardware note: '' when hidden, else {text, here}.
  function hwNote(deck, shown, win) {
    if (!deck.hw || win) return null;
    const hp = deck.hwPage | 0;
    if (hp === shown) return { text: 'On your Stream Deck now', here: true };
    const p = deck.pages[hp];
    return { text: 'Your Stream Deck shows “' + ((p && p.name) || 'page ' + (hp + 1)) + '”', here: false };
  }
  const deviceLine = (r) => (Number(r.keys) || 0) + ' keys · ' + (Number(r.cols) || 0) + ' × ' + (Number(r.rows) || 0);
  const devicePill = (r) => (r.ok ? 'Connected' : String(r.err || 'Busy'));

  // Runs the open steps in order, each awaited; a failing step does not stop the rest.
  async function runSteps(steps, log) {
    for (const [name, f] of steps) {
      try {
        await f();
      } catch (e) {
        if (log) log(name, e);
      }
    }
  }

  const pure = { MAX_PAGES, emptyBtn, pageMove, swapKeys, resizeButtons, removesText, sizeStep, pageSettings, tabLabel,
    pageName, dropEmptyPages, cleanPages, cleanText, ICONS, iconKey, iconName, actionGroups, searchGroups, itemLabel,
    itemLook, assignPlan, assignToast, idleText, starterKeys, anyPicture, hwNote, deviceLine, devicePill, runSteps,
    OPEN_GROUPS };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---- the page ----

  const O = root.Ombrel;
  if (!O) return;
  const { $, $$, api, toast, HOOK } = O;
  const doc = document, body = doc.body;
  const WIN = !!new URLSearchParams(location.search).get('deck');

  // The key drawing, studio and deck style scripts, when they are loaded.
  const KD = () => root.DeckKeys || null;
  const defLook = () => (KD() ? Object.assign({}, KD().LOOK) : {});
  const drawImg = async (look) => (KD() ? KD().keyPNG(look) : '');
  const qmi = (el) => { if (typeof root.QMI === 'function') root.QMI(el); };
  const studio = () => root.QStudio || null;
  const deckStyle = () => root.QDeckStyle || null;

  const st = { shown: 0, sel: -1, mode: 'virt', hwedit: false, drag: null, lastClick: { t: 0, i: -1 }, games: [],
    q: '', qT: 0, open: Object.fromEntries(OPEN_GROUPS.map((g) => [g, true])), hwRows: '' };

  const D = () => O.C.deck;
  const pages = () => D().pages;
  const cur = () => pages()[st.shown];
  const saveNow = () => O.save(true);

  function el(tag, cls, text) {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function btn(text, cls, title) {
    const b = el('button', cls || 'btn sm', text);
    b.type = 'button';
    if (title) b.title = title;
    return b;
  }

  // ---- layout, built once ----

  let built = false;
  function build() {
    if (built) return;
    const host = $('#pane-deck');
    if (!host) return;
    built = true;
    const sec = host.closest('section');
    const ph = $('.ph', sec);
    if (ph) {
      $('p', ph).textContent = 'Buttons that start games, open sites, press keys, play music or control Ombrel: on screen, or on a real Stream Deck.';
      const hb = el('div', 'row dk-hbtn');
      const imp = btn('Bring over from Stream Deck');
      imp.id = 'dk-elgato';
      const packs = btn('Icon packs');
      packs.id = 'dk-packs';
      hb.append(imp, packs);
      ph.appendChild(hb);
    }
    host.innerHTML =
      '<div class="seg dk-modes" role="group" aria-label="Deck"><button type="button" data-dm="virt">🖥️ Virtual deck</button>' +
      '<button type="button" data-dm="hw">🎛️ Stream Deck hardware</button></div>' +
      '<div class="dk-virt" id="dk-virt"><div class="dk-left">' +
      '<div class="dk-head"><button type="button" class="btn sm" id="dk-back">← Stream Deck hardware</button>' +
      '<h3 id="dk-name"></h3><span class="dk-note" id="dk-note"><span></span> <button type="button" class="btn sm" id="dk-there">Show this page there</button></span>' +
      '<button type="button" class="btn sm" id="dk-pop">⧉ Pop out</button></div>' +
      '<div class="dk-deck" id="dk-deck"></div>' +
      '<div class="dk-ptabs" id="dk-ptabs"></div>' +
      '<div class="row dk-size" id="dk-size"><span class="dk-sz">Rows <button type="button" class="btn sm" data-sz="rows" data-d="-1" aria-label="Fewer rows">−</button>' +
      '<b id="dk-rows"></b><button type="button" class="btn sm" data-sz="rows" data-d="1" aria-label="More rows">＋</button></span>' +
      '<span class="dk-sz">Columns <button type="button" class="btn sm" data-sz="cols" data-d="-1" aria-label="Fewer columns">−</button>' +
      '<b id="dk-cols"></b><button type="button" class="btn sm" data-sz="cols" data-d="1" aria-label="More columns">＋</button></span>' +
      '<button type="button" class="btn sm" id="dk-restyle">🎨 Restyle page</button>' +
      '<button type="button" class="btn sm" id="dk-style">🖼 Deck style</button>' +
      '<button type="button" class="btn sm" id="dk-clean" title="Remove empty pages and copies">🧹 Clean deck</button></div>' +
      '<div class="dk-insp card" id="dk-insp"></div></div>' +
      '<div class="dk-side card"><input type="search" id="dk-q" placeholder="Search actions" aria-label="Search actions">' +
      '<div class="dk-acts" id="dk-acts"></div></div></div>' +
      '<div class="dk-hw" id="dk-hw" hidden></div>' +
      '<p class="mut dk-tip">Key <button class="kbtn" data-key="deck"></button> opens the deck in its own small window.</p>';
    bind();
  }

  // ---- rendering ----

  function fixShown() {
    if (st.shown < 0 || st.shown >= pages().length) st.shown = 0;
    if (!cur() || st.sel >= (cur().buttons || []).length) st.sel = -1;
  }

  function paint() {
    if (!O.C || !O.C.deck || !Array.isArray(D().pages) || !D().pages.length) return;
    build();
    if (!built) return;
    fixShown();
    body.classList.toggle('hwedit', st.hwedit);
    $$('[data-dm]').forEach((b) => b.classList.toggle('on', b.dataset.dm === st.mode));
    $('#dk-virt').hidden = st.mode !== 'virt';
    $('#dk-hw').hidden = st.mode !== 'hw';
    if (st.mode === 'hw') paintHw();
    else paintVirt();
  }

  function paintVirt() {
    const p = cur(), d = D();
    $('#dk-back').hidden = !st.hwedit;
    $('#dk-name').textContent = (st.hwedit ? '🎛 Your Stream Deck · ' : '') + pageName(p, st.shown);
    const note = st.hwedit ? null : hwNote(d, st.shown, WIN);
    const nb = $('#dk-note');
    nb.hidden = !note;
    if (note) {
      $('span', nb).textContent = note.text;
      $('#dk-there').hidden = note.here;
    }
    $('#dk-pop').hidden = st.hwedit || WIN;
    paintGrid();
    paintTabs();
    $('#dk-size').hidden = WIN;
    $('#dk-rows').textContent = String(p.rows);
    $('#dk-cols').textContent = String(p.cols);
    $$('[data-sz]').forEach((b) => (b.disabled = !sizeStep(p, b.dataset.sz, Number(b.dataset.d))));
    paintInsp();
  }

  function paintGrid() {
    const p = cur(), g = $('#dk-deck');
    g.style.setProperty('--cols', String(p.cols));
    g.style.setProperty('--rows', String(p.rows));
    const n = p.cols * p.rows;
    while (g.children.length > n) g.lastChild.remove();
    while (g.children.length < n) {
      const k = el('button', 'dk-key');
      k.type = 'button';
      k.dataset.i = String(g.children.length);
      k.appendChild(el('img'));
      $('img', k).alt = '';
      g.appendChild(k);
    }
    Array.from(g.children).forEach((k, i) => {
      const b = p.buttons[i] || emptyBtn();
      const im = $('img', k);
      if (b.img) {
        if (im.getAttribute('src') !== b.img) im.src = b.img;
        im.hidden = false;
      } else {
        im.removeAttribute('src');
        im.hidden = true;
      }
      k.classList.toggle('has', !!b.img);
      k.classList.toggle('sel', !WIN && i === st.sel);
      k.draggable = !WIN;
      const label = (b.look && b.look.label) || '';
      k.setAttribute('aria-label', 'Key ' + (i + 1) + (label ? ': ' + label : ''));
    });
  }

  function paintTabs() {
    const t = $('#dk-ptabs'), d = D(), n = pages().length;
    // The tabs are kept while their number stays, so a click never meets a replaced button.
    if ($$('[data-pg]', t).length !== n || !!$('#dk-add', t) === WIN) {
      t.textContent = '';
      for (let i = 0; i < n; i++) {
        const b = btn('', 'chip');
        b.dataset.pg = String(i);
        t.appendChild(b);
      }
      if (!WIN) {
        const add = btn('＋', 'chip', 'New page');
        add.id = 'dk-add';
        const set = btn('⚙', 'chip', 'Page settings');
        set.id = 'dk-pset';
        t.append(add, set);
      }
    }
    $$('[data-pg]', t).forEach((b, i) => {
      const on = d.hw && (d.hwPage | 0) === i;
      b.textContent = (on ? '🎛 ' : '') + tabLabel(pages()[i], i);
      b.classList.toggle('on', i === st.shown);
      if (on) b.title = 'Page ' + (i + 1) + ' · on your Stream Deck';
      else b.removeAttribute('title');
    });
  }

  function paintInsp() {
    const box = $('#dk-insp');
    if (st.sel >= 0 && studio() && box.dataset.open === '1') return;
    if (st.sel >= 0 && studio()) return openStudio(st.sel);
    box.dataset.open = '';
    box.textContent = '';
    box.append(el('p', 'dk-hint', 'Select a key to set it up.'),
      el('p', 'mut', 'Or drag an action from the list onto a key. Double-click a key to try it.'));
  }
  function openStudio(i, opt) {
    const s = studio(), box = $('#dk-insp');
    if (!s || !s.open) return;
    box.dataset.open = '1';
    s.open(box, st.shown, i, opt || {});
  }
  function closeStudio() {
    const s = studio();
    if (s && s.close) s.close();
    st.sel = -1;
    $('#dk-insp').dataset.open = '';
    paint();
  }

  // ---- the action list ----

  let groups = [];
  function buildActions() {
    const v = root.QVoice && Array.isArray(root.QVoice.all) ? root.QVoice.all : [];
    groups = actionGroups(st.games, pages(), v);
    paintActions();
  }
  function itemIcon(it) {
    const s = el('span', 'dk-ai');
    s.setAttribute('aria-hidden', 'true');
    const av = root.QVoice && root.QVoice.avHTML;
    if (it.voice && typeof av === 'function') {
      s.innerHTML = av(it.voice);
    } else if (it.game) {
      const im = el('img');
      im.alt = '';
      im.loading = 'lazy';
      im.dataset.fb = 'rm';
      im.src = '/api/art?id=' + encodeURIComponent(it.game) + '&t=icon';
      s.appendChild(im);
    } else {
      s.dataset.mi = iconName(it);
    }
    return s;
  }
  function paintActions() {
    const box = $('#dk-acts');
    if (!box) return;
    box.textContent = '';
    const shown = searchGroups(groups, st.q);
    if (!shown.length) {
      box.appendChild(el('p', 'mut dk-none', 'Nothing matches.'));
      return;
    }
    shown.forEach((g) => {
      const gi = groups.indexOf(groups.find((x) => x.name === g.name));
      const open = !!st.q || !!st.open[g.name];
      const h = btn('', 'dk-gh' + (open ? ' open' : ''));
      h.dataset.grp = g.name;
      h.setAttribute('aria-expanded', String(open));
      h.append(el('span', '', g.name), el('span', 'dk-n', String(g.items.length)));
      box.appendChild(h);
      if (!open) return;
      const list = el('div', 'dk-items');
      g.items.forEach((it) => {
        const b = btn('', 'dk-item');
        b.draggable = true;
        b.dataset.g = String(gi);
        b.dataset.j = String(groups[gi].items.indexOf(it));
        b.append(itemIcon(it), el('span', '', it.name));
        list.appendChild(b);
      });
      box.appendChild(list);
    });
    qmi(box);
  }
  const itemOf = (g, j) => (groups[g] && groups[g].items[j]) || null;

  // ---- editing ----

  // The settings document may be replaced by the program's copy while a
  // picture is drawn, so pictures are drawn first and stored afterwards.
  async function assign(i, item) {
    const shown = st.shown;
    if (!item || !cur() || !cur().buttons[i]) return;
    const plan = assignPlan(item);
    let look = null, img = '';
    if (!cur().buttons[i].img) {
      look = itemLook(item, defLook());
      if (plan.pending) look.pending = plan.pending;
      img = await drawImg(look);
    }
    const b = pages()[shown] && pages()[shown].buttons[i];
    if (!b) return;
    b.act = plan.act;
    if (look && !b.img) {
      b.look = look;
      b.img = img;
    } else if (b.look && typeof b.look === 'object') {
      if (plan.pending) b.look.pending = plan.pending;
      else delete b.look.pending;
    }
    saveNow();
    select(i, { focus: plan.pending });
    toast(assignToast(plan.pending));
  }

  function select(i, opt) {
    st.sel = i;
    const box = $('#dk-insp');
    box.dataset.open = '';
    paintGrid();
    if (studio()) openStudio(i, opt);
    else paintInsp();
  }

  const flashing = new Set();
  function flash(i) {
    const k = $('#dk-deck').children[i];
    if (!k) return;
    k.classList.add('flash');
    flashing.add(k);
    setTimeout(() => { k.classList.remove('flash'); flashing.delete(k); }, 180);
  }

  async function press(i) {
    const p = cur(), b = p && p.buttons[i];
    if (!b) return;
    if (!hasType(b)) {
      const t = idleText(b, WIN);
      if (t) toast(t);
      return;
    }
    flash(i);
    const from = st.shown;
    let r;
    try {
      r = await api('/api/deck/press?page=' + from + '&i=' + i, {});
    } catch (e) {
      return toast(e.message);
    }
    const to = pageMove(r && r.go, from, pages().length);
    if (to >= 0) {
      showPage(to);
    }
  }

  function showPage(i) {
    st.shown = i;
    st.sel = -1;
    const s = studio();
    if (s && s.close) s.close();
    $('#dk-insp').dataset.open = '';
    paint();
  }

  function clickKey(i) {
    if (WIN) return press(i);
    const now = Date.now(), last = st.lastClick;
    st.lastClick = { t: now, i };
    if (last.i === i && now - last.t < 400) {
      st.lastClick = { t: 0, i: -1 };
      return press(i);
    }
    if (st.sel !== i || $('#dk-insp').dataset.open !== '1') select(i);
  }

  function resize(what, d) {
    const p = cur(), to = sizeStep(p, what, d);
    if (!to) return;
    const r = resizeButtons(p, to.cols, to.rows);
    if (r.lost && !confirm(removesText(r.lost))) return;
    p.cols = to.cols;
    p.rows = to.rows;
    p.buttons = r.buttons;
    if (st.sel >= p.buttons.length) st.sel = -1;
    saveNow();
    paint();
  }

  function addPage() {
    const ps = pages();
    if (ps.length >= MAX_PAGES) return toast('20 pages at most.');
    const p = cur();
    ps.push({ name: 'Page ' + (ps.length + 1), cols: p.cols, rows: p.rows, buttons: Array.from({ length: p.cols * p.rows }, emptyBtn) });
    saveNow();
    buildActions();
    showPage(ps.length - 1);
  }

  // A toast with an Undo button for 6 s.
  let undoT = 0;
  function undoToast(text, undo) {
    let u = $('#dk-undo');
    if (!u) {
      u = el('div', 'toast dk-undo');
      u.id = 'dk-undo';
      body.appendChild(u);
    }
    u.textContent = '';
    const b = btn('Undo', 'btn sm');
    u.append(el('span', '', text), b);
    u.hidden = false;
    clearTimeout(undoT);
    const done = () => { clearTimeout(undoT); u.hidden = true; };
    undoT = setTimeout(done, 6000);
    b.addEventListener('click', () => { done(); undo(); });
  }

  function pageDialog() {
    const p = cur(), idx = st.shown;
    const d = O.dialog('<h2>Page settings</h2><label class="fld">Name<input type="text" id="dk-pn" maxlength="30"></label>' +
      '<div class="row"><label class="fld">Columns<input type="number" id="dk-pc" min="2" max="8" step="1"></label>' +
      '<label class="fld">Rows<input type="number" id="dk-pr" min="1" max="6" step="1"></label></div>' +
      '<p class="mut">A real Stream Deck MK.2 is 5 × 3, XL is 8 × 4, Neo and Plus are 4 × 2.</p>' +
      '<div class="row"><button type="button" class="btn primary" id="dk-psave">Save</button>' +
      '<button type="button" class="btn danger" id="dk-pdel">Delete page</button></div>');
    $('#dk-pn', d).value = p.name || '';
    $('#dk-pc', d).value = String(p.cols);
    $('#dk-pr', d).value = String(p.rows);
    $('#dk-pdel', d).hidden = pages().length < 2;
    $('#dk-psave', d).addEventListener('click', () => {
      const v = pageSettings($('#dk-pn', d).value, $('#dk-pc', d).value, $('#dk-pr', d).value);
      const r = resizeButtons(p, v.cols, v.rows);
      if (r.lost && !confirm(removesText(r.lost))) return;
      Object.assign(p, { name: v.name, cols: v.cols, rows: v.rows, buttons: r.buttons });
      d.close();
      saveNow();
      buildActions();
      showPage(idx);
    });
    $('#dk-pdel', d).addEventListener('click', () => {
      d.close();
      deletePage(idx);
    });
  }
  function deletePage(idx) {
    const ps = pages(), dk = D();
    if (ps.length < 2) return toast('Keep at least one page.');
    const was = { page: ps[idx], pop: dk.popPage | 0, hw: dk.hwPage | 0 };
    ps.splice(idx, 1);
    const kept = ps.map((_, k) => (k < idx ? k : k + 1));
    dk.popPage = remap(was.pop, kept);
    dk.hwPage = remap(was.hw, kept);
    saveNow();
    buildActions();
    showPage(Math.max(0, idx - 1));
    undoToast('Deleted “' + (was.page.name || 'page') + '”.', () => {
      const now = pages();
      if (now.length >= MAX_PAGES) return toast('20 pages at most.');
      now.splice(Math.min(idx, now.length), 0, was.page);
      D().popPage = was.pop;
      D().hwPage = was.hw;
      saveNow();
      buildActions();
      showPage(idx);
    });
  }

  function cleanDeck() {
    const dk = D(), before = { pages: dk.pages.slice(), pop: dk.popPage | 0, hw: dk.hwPage | 0 };
    const r = cleanPages(dk.pages);
    if (!r.removed) return toast(cleanText(0));
    dk.pages = r.pages;
    dk.popPage = 0;
    dk.hwPage = 0;
    saveNow();
    buildActions();
    showPage(0);
    undoToast(cleanText(r.removed), () => {
      Object.assign(D(), { pages: before.pages, popPage: before.pop, hwPage: before.hw });
      saveNow();
      buildActions();
      showPage(0);
    });
  }

  // ---- the hardware tab ----

  function paintHw() {
    const box = $('#dk-hw'), d = D();
    if (!box.childElementCount) {
      box.innerHTML = '<div class="card dk-use"><div class="ch"><h3>Use my Stream Deck</h3>' +
        '<label class="sw"><input type="checkbox" id="dk-hwon" aria-label="Use my Stream Deck"><i></i></label></div>' +
        '<p class="mut">Puts your Ombrel deck on a real Elgato Stream Deck (MK.2, XL, Neo, Plus, original v2), without Elgato’s software. ' +
        'While Elgato’s app is open, Ombrel never touches your deck, so your own Stream Deck setup stays safe. ' +
        'Turn this off and open Elgato’s app to get your own pages back.</p>' +
        '<div class="dk-devs" id="dk-devs"></div>' +
        '<div class="slrow"><label for="dk-bright">Brightness</label><input type="range" id="dk-bright" min="5" max="100" step="5"><output id="dk-bright-v"></output></div>' +
        '<div class="srow"><span>Shows page</span><select id="dk-hwpage" aria-label="Shows page"></select></div></div>' +
        '<div class="card"><h3>Already set up in Elgato’s app?</h3>' +
        '<p class="mut">Bring your profiles and icon packs over in one go: your buttons keep their pictures and places.</p>' +
        '<button type="button" class="btn" id="dk-elgato2">Bring over from Stream Deck</button></div>';
    }
    $('#dk-hwon').checked = !!d.hw;
    const br = d.hwBright >= 5 && d.hwBright <= 100 ? d.hwBright : 70;
    if (doc.activeElement !== $('#dk-bright')) $('#dk-bright').value = String(br);
    $('#dk-bright-v').textContent = br + '%';
    const sel = $('#dk-hwpage');
    sel.textContent = '';
    pages().forEach((p, i) => {
      const o = el('option', '', pageName(p, i));
      o.value = String(i);
      sel.appendChild(o);
    });
    sel.value = String(d.hwPage | 0);
    paintDevs();
  }

  function paintDevs() {
    const box = $('#dk-devs'), d = D();
    if (!box) return;
    const rows = O.S && Array.isArray(O.S.hw) ? O.S.hw : [];
    st.hwRows = JSON.stringify(rows);
    box.textContent = '';
    if (rows.length) {
      rows.forEach((r) => {
        const row = el('div', 'dk-dev');
        const t = el('div', 'dk-devt');
        t.append(el('b', '', String(r.name || '')), el('span', 'mut', deviceLine(r)));
        const pill = el('span', 'dk-pill' + (r.ok ? ' ok' : ''), devicePill(r));
        const ed = btn('✏ Edit its keys');
        ed.dataset.hwedit = '1';
        row.append(t, pill, ed);
        box.appendChild(row);
      });
      return;
    }
    const wrap = el('div', 'dk-nodev');
    const dev = btn('', 'dk-dev53');
    dev.dataset.hwedit = '1';
    dev.setAttribute('aria-label', '✏ Edit these keys');
    const hp = pages()[d.hwPage | 0] || pages()[0];
    for (let r = 0; r < 3; r++)
      for (let c = 0; c < 5; c++) {
        const k = el('span', 'dk-dk');
        const b = r < hp.rows && c < hp.cols ? hp.buttons[r * hp.cols + c] : null;
        if (b && b.img) {
          const im = el('img');
          im.alt = '';
          im.src = b.img;
          k.appendChild(im);
        }
        dev.appendChild(k);
      }
    const txt = el('div', 'dk-nodevt');
    if (d.hw) txt.append(el('h3', '', 'No Stream Deck plugged in'), el('p', 'mut', 'Plug one in and it shows up here by itself, with your buttons on its keys like this.'));
    else txt.append(el('h3', '', 'No Stream Deck? No problem.'), el('p', 'mut', 'Your Virtual deck does everything on screen, and it can pop out into its own small window. If you get a Stream Deck later, your buttons go straight onto it.'));
    const row = el('div', 'row');
    const ed = btn('✏ Edit these keys', 'btn sm primary');
    ed.dataset.hwedit = '1';
    const vd = btn('Virtual deck');
    vd.dataset.dm = 'virt';
    row.append(ed, vd);
    txt.appendChild(row);
    wrap.append(dev, txt);
    box.appendChild(wrap);
  }

  function setMode(m) {
    st.mode = m;
    st.hwedit = false;
    paint();
  }
  function enterHwEdit() {
    st.mode = 'virt';
    st.hwedit = true;
    st.sel = -1;
    st.shown = D().hwPage | 0;
    $('#dk-insp').dataset.open = '';
    paint();
  }

  // ---- events ----

  function bind() {
    const host = $('#pane-deck');
    host.addEventListener('click', (e) => {
      const t = e.target.closest('button,[data-hwedit]');
      if (!t || !O.C) return;
      if (t.dataset.dm) return setMode(t.dataset.dm);
      if (t.dataset.hwedit) return enterHwEdit();
      if (t.classList.contains('dk-key')) return clickKey(Number(t.dataset.i));
      if (t.dataset.pg !== undefined) {
        const i = Number(t.dataset.pg);
        if (st.hwedit) {
          D().hwPage = i;
          saveNow();
        }
        return showPage(i);
      }
      if (t.dataset.sz) return resize(t.dataset.sz, Number(t.dataset.d));
      if (t.dataset.grp) {
        st.open[t.dataset.grp] = !st.open[t.dataset.grp];
        return paintActions();
      }
      if (t.classList.contains('dk-item')) {
        if (st.sel < 0) return toast('Select a key first (or drag the action onto one).');
        return assign(st.sel, itemOf(Number(t.dataset.g), Number(t.dataset.j)));
      }
      switch (t.id) {
        case 'dk-back': return setMode('hw');
        case 'dk-there':
          D().hwPage = st.shown;
          saveNow();
          paint();
          return toast('Your Stream Deck shows this page now.');
        case 'dk-pop': return api('/api/deck/open', {}).catch((err) => toast(err.message));
        case 'dk-add': return addPage();
        case 'dk-pset': return pageDialog();
        case 'dk-clean': return cleanDeck();
        case 'dk-restyle': { const s = studio(); if (s && s.restyle) s.restyle(st.shown); return; }
        case 'dk-style': { const s = deckStyle(); if (s && s.open) s.open(st.shown); return; }
      }
    });
    host.addEventListener('input', (e) => {
      if (e.target.id === 'dk-q') {
        clearTimeout(st.qT);
        const v = e.target.value;
        st.qT = setTimeout(() => { st.q = v; paintActions(); }, 150);
      } else if (e.target.id === 'dk-bright') {
        D().hwBright = Number(e.target.value);
        $('#dk-bright-v').textContent = D().hwBright + '%';
        O.save();
      }
    });
    host.addEventListener('change', (e) => {
      if (e.target.id === 'dk-hwon') {
        const on = e.target.checked;
        if (on && !confirm('Let Ombrel drive your Stream Deck?\n\nOmbrel will show your Ombrel deck buttons on its keys. ' +
          'Elgato’s Stream Deck app has to be closed: while it’s open, Ombrel leaves your deck alone. ' +
          'Turning this off gives the deck back (open Elgato’s app to see your own pages again).')) {
          e.target.checked = false;
          return;
        }
        D().hw = on;
        O.save();
        paint();
      } else if (e.target.id === 'dk-hwpage') {
        D().hwPage = Number(e.target.value) || 0;
        O.save();
      }
    });
    // Dragging: a key onto a key swaps them, an action onto a key assigns it.
    host.addEventListener('dragstart', (e) => {
      const k = e.target.closest && e.target.closest('.dk-key,.dk-item');
      if (!k || WIN) return;
      st.drag = k.classList.contains('dk-key') ? { key: Number(k.dataset.i) } : { g: Number(k.dataset.g), j: Number(k.dataset.j) };
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', 'deck');
    });
    host.addEventListener('dragover', (e) => {
      const k = e.target.closest && e.target.closest('.dk-key');
      if (!k || !st.drag) return;
      e.preventDefault();
      $$('.dk-key.over', host).forEach((x) => x !== k && x.classList.remove('over'));
      k.classList.add('over');
    });
    host.addEventListener('dragleave', (e) => {
      const k = e.target.closest && e.target.closest('.dk-key');
      if (k) k.classList.remove('over');
    });
    host.addEventListener('drop', (e) => {
      const k = e.target.closest && e.target.closest('.dk-key');
      const dr = st.drag;
      st.drag = null;
      $$('.dk-key.over', host).forEach((x) => x.classList.remove('over'));
      if (!k || !dr) return;
      e.preventDefault();
      const to = Number(k.dataset.i);
      if (dr.key !== undefined) {
        if (dr.key === to) return;
        const before = st.sel;
        st.sel = swapKeys(cur(), dr.key, to, st.sel);
        saveNow();
        paintGrid();
        if (st.sel >= 0 && st.sel !== before) select(st.sel);
      } else {
        assign(to, itemOf(dr.g, dr.j));
      }
    });
    host.addEventListener('dragend', () => { st.drag = null; });
  }

  // ---- opening ----

  async function loadLibrary() {
    try {
      const r = await api('/api/library');
      st.games = Array.isArray(r.games) ? r.games : [];
    } catch (e) {
      st.games = [];
    }
  }

  async function seedStarter() {
    let seeded = '';
    try {
      seeded = localStorage.getItem('deckSeeded') || '';
    } catch (e) { /* storage may be off */ }
    if (seeded || anyPicture(pages())) return;
    const p0 = pages()[0];
    const keys = starterKeys(O.C.site, st.games, p0.cols * p0.rows, defLook());
    const imgs = [];
    for (const k of keys) imgs.push(await drawImg(k.look));
    const p = pages()[0];
    if (anyPicture(pages())) return;
    keys.forEach((k, i) => { if (i < p.buttons.length) p.buttons[i] = { look: k.look, img: imgs[i], act: k.act }; });
    try {
      localStorage.setItem('deckSeeded', '1');
    } catch (e) { /* storage may be off */ }
    saveNow();
    toast('Here’s a starter deck. Click any key to change it.');
  }

  async function redrawOld() {
    if (!KD()) return;
    const todo = [];
    pages().forEach((p, pi) => (p.buttons || []).forEach((b, i) => {
      if (b.img && b.look && typeof b.look === 'object' && !Array.isArray(b.look) && !b.look.hr) todo.push([pi, i, b.img, b.look]);
    }));
    if (!todo.length) return;
    const done = [];
    for (const [pi, i, old, look] of todo) done.push([pi, i, old, Object.assign({}, look, { hr: 2 }), await drawImg(Object.assign({}, look, { hr: 2 }))]);
    let n = 0;
    for (const [pi, i, old, look, img] of done) {
      const b = pages()[pi] && pages()[pi].buttons[i];
      if (!b || b.img !== old || !img) continue;
      b.look = look;
      b.img = img;
      n++;
    }
    if (n) saveNow();
  }

  function dropEmpty() {
    const to = dropEmptyPages(D(), st.shown);
    if (to < 0) return;
    st.shown = to;
    st.sel = -1;
    saveNow();
  }

  function applyStyle() {
    const s = deckStyle(), g = $('#dk-deck');
    if (s && s.apply && g && O.C) s.apply(g);
  }

  let opening = false;
  async function open() {
    if (WIN) doc.title = 'Deck · TALMERIC Ombrel';
    if (opening || !O.C) return;
    opening = true;
    try {
      await runSteps([
        ['render', paint],
        ['library', loadLibrary],
        ['actions', buildActions],
        ['starter', seedStarter],
        ['redraw', redrawOld],
        ['drop empty pages', dropEmpty],
        ['render again', paint],
        ['deck style', applyStyle],
      ], (name, e) => console.error('Deck ' + name + ':', e));
    } finally {
      opening = false;
    }
  }

  function tick() {
    if (st.mode !== 'hw' || !O.S) return;
    if (JSON.stringify(Array.isArray(O.S.hw) ? O.S.hw : []) !== st.hwRows) paintDevs();
  }

  if (WIN) body.classList.add('deckwin');
  HOOK.deck = paint;
  HOOK['deck:open'] = open;
  HOOK['deck:tick'] = tick;
  setTimeout(applyStyle, 1500);

  // What the studio, restyle, deck style and import scripts reach.
  root.QDeck = {
    get page() { return st.shown; },
    get sel() { return st.sel; },
    get win() { return WIN; },
    press: (i) => press(i),
    paint: () => paint(),
    grid: () => paintGrid(),
    done: () => closeStudio(),
    actions: () => buildActions(),
    applyStyle: () => applyStyle(),
    show: (i) => showPage(i),
  };
})(this);
