// The games pane (every game as a cover card, filters, search, sorts, Play,
// Look again, Add a game, the kept list) and the game dialog (its own
// settings, picture, play progress and achievements). Works only through
// window.Ombrel; the library loader lives with the home pane.
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  const SRC = { steam: 'Steam', xbox: 'Xbox', epic: 'Epic', gog: 'GOG', riot: 'Riot', battlenet: 'Battle.net', ea: 'EA',
    ubisoft: 'Ubisoft', rockstar: 'Rockstar', mine: 'Added by you', other: 'PC', exe: 'Set up' };
  const srcName = (s) => (Object.prototype.hasOwnProperty.call(SRC, s) ? SRC[s] : 'PC');
  const own = (o, k) => !!o && Object.prototype.hasOwnProperty.call(o, k);

  // The library plus a card for each per-game entry whose exe no library game
  // has. An entry made for a library game that has no exe yet (its exe typed
  // in the dialog) gives that game its exe instead of a second card.
  function allGames(list, games) {
    list = Array.isArray(list) ? list : [];
    games = games && typeof games === 'object' ? games : {};
    const byId = new Map(), exes = new Set();
    for (const g of list) {
      byId.set(g.id, g);
      if (g.exe) exes.add(String(g.exe).toLowerCase());
    }
    const given = new Map();
    const extra = [];
    for (const exe of Object.keys(games)) {
      if (exes.has(exe)) continue;
      const e = games[exe] || {};
      const g = e.lib ? byId.get(e.lib) : null;
      if (g && !g.exe && !given.has(g.id)) {
        given.set(g.id, exe);
        continue;
      }
      extra.push({ id: g ? g.id : 'exe:' + exe, name: e.name || exe, src: 'exe', exe, cover: true, hero: false });
    }
    const out = list.map((g) => (given.has(g.id) ? Object.assign({}, g, { exe: given.get(g.id) }) : g));
    return out.concat(extra);
  }

  const words = (q) => String(q || '').toLowerCase().split(/\s+/).filter(Boolean);
  // The games a source button and the search leave.
  function filterGames(list, src, q, games) {
    const ws = words(q);
    return list.filter((g) => {
      if (src === 'setup' && !(g.exe && own(games, g.exe))) return false;
      if (src === 'other' && ['steam', 'xbox', 'epic'].includes(g.src)) return false;
      if (src !== 'all' && src !== 'setup' && src !== 'other' && g.src !== src) return false;
      if (!ws.length) return true;
      const hay = (String(g.name || '') + ' ' + String(g.exe || '')).toLowerCase();
      return ws.every((w) => hay.includes(w));
    });
  }
  function sortGames(list, sort, summary) {
    const l = list.slice();
    const tot = (g) => Number(g.exe && summary && summary[g.exe] && summary[g.exe].total) || 0;
    if (sort === 'recent') l.sort((a, b) => (Number(b.played) || 0) - (Number(a.played) || 0));
    else if (sort === 'most') l.sort((a, b) => tot(b) - tot(a));
    else {
      // One collator for the whole sort: the browser's locale order, as localeCompare gives it.
      const coll = new Intl.Collator();
      l.sort((a, b) => coll.compare(String(a.name || ''), String(b.name || '')));
    }
    return l;
  }
  function countLine(loading, n, setUp) {
    if (loading && !n) return 'Looking for your games…';
    return n + (n === 1 ? ' game' : ' games') + ' · ' + setUp + ' set up';
  }
  // Play time: whole minutes, hours with one decimal from 3600 s, and (when
  // `round`) whole hours from 36,000 s.
  function timeText(sec, round) {
    sec = Number(sec) || 0;
    if (sec >= 3600) return (round && sec >= 36000 ? String(Math.round(sec / 3600)) : (sec / 3600).toFixed(1)) + ' h';
    return Math.floor(sec / 60) + ' min';
  }
  // The small line under a card's name.
  function cardLine(g, fg, sum) {
    let t = srcName(g.src);
    if (g.exe && fg && g.exe === fg) t += ' · playing now';
    const s = (g.exe && sum && sum[g.exe]) || {};
    if ((Number(s.total) || 0) >= 60) t += ' · ' + timeText(s.total);
    if ((Number(s.got) || 0) > 0) t += ' · 🏆 ' + s.got;
    return t;
  }
  function cardTags(e) {
    if (!e) return [];
    const t = [e.off ? 'Paused' : 'Set up'];
    if (e.xhair === 'off') t.push('No crosshair');
    else if (e.xhair) t.push('Own crosshair');
    if (e.zoom === 'off') t.push('No zoom');
    else if (e.zoom === 'own') t.push('Own zoom');
    if (e.keep) t.push('Keeps running');
    return t;
  }
  // A typed program name: trimmed and lower-cased, 1 to 100 characters with
  // none of \ / : * ? " < > |, then ".exe"; '' when it is not one.
  function exeOK(text) {
    const s = String(text == null ? '' : text).trim().toLowerCase();
    if (!s.endsWith('.exe')) return '';
    const stem = s.slice(0, -4);
    if (stem.length < 1 || stem.length > 100 || /[\\/:*?"<>|]/.test(stem)) return '';
    return s;
  }
  const gProfileId = (exe) => 'g-' + String(exe || '').replace(/[^A-Za-z0-9]/g, '').slice(0, 30);
  const gProfileName = (name) => (String(name || '') + ' (game)').slice(0, 40);
  // The share of players who have an achievement.
  const pctText = (p) => ((Number(p) || 0) < 1 ? (Number(p) || 0).toFixed(1) : String(Math.round(Number(p))));
  const blankGame = (name, lib) => ({ name: name || '', lib: lib && !String(lib).startsWith('exe:') ? lib : '', xhair: '',
    zoom: '', display: '', cursor: '', ads: '', keep: false, boost: false, off: false });
  function noListText(src) {
    if (src === 'steam') return 'Couldn’t find this game’s achievements. It may have none, or open it in Steam once.';
    const store = { xbox: 'Xbox', epic: 'Epic', gog: 'GOG', riot: 'Riot', battlenet: 'Battle.net', ea: 'EA', ubisoft: 'Ubisoft',
      rockstar: 'Rockstar' }[src] || 'This game’s store';
    return store + ' doesn’t share this game’s achievements, and it isn’t on Steam either, so there’s no list to show (some games have none).';
  }
  // The "Color strength" slider: 50 or less is no change.
  const vibStore = (v) => (Number(v) <= 50 ? 0 : Math.round(Number(v)));
  const vibText = (v) => (Number(v) <= 50 ? 'Normal' : Math.round(Number(v)) + '%');

  const pure = { SRC, srcName, allGames, filterGames, sortGames, countLine, timeText, cardLine, cardTags, exeOK, gProfileId,
    gProfileName, pctText, blankGame, noListText, vibStore, vibText };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, api, toast, HOOK, el } = O;
  const doc = document;
  const enc = encodeURIComponent;

  const st = { src: 'all', q: '', sort: 'name', sum: {}, loading: false, sig: '', artV: 0, moreT: 0 };
  const artURL = (id, kind) => '/api/art?id=' + enc(id) + '&t=' + (kind || 'cover') + (st.artV ? '&r=' + st.artV : '');
  const gamesOf = () => (O.C && O.C.games) || {};
  const shown = () => allGames(O.libList ? O.libList() : [], gamesOf());

  // ---- the pane ----

  function build(box) {
    box.textContent = '';
    // The heading and its sentence are the section's own header.
    const head = el('div', 'gm-head');
    const hb = el('div', 'row');
    const again = el('button', 'btn', '↻ Look again');
    again.id = 'gm-again';
    const add = el('button', 'btn primary', '＋ Add a game');
    add.id = 'gm-add';
    again.addEventListener('click', lookAgain);
    add.addEventListener('click', addGame);
    hb.append(again, add);
    head.append(hb);

    const bar = el('div', 'row gm-bar');
    const seg = el('div', 'seg');
    seg.id = 'gm-src';
    for (const [k, t] of [['all', 'All'], ['setup', 'Set up'], ['steam', 'Steam'], ['xbox', 'Xbox'], ['epic', 'Epic'], ['other', 'Other']]) {
      const b = el('button', k === st.src ? 'on' : '', t);
      b.type = 'button';
      b.dataset.src = k;
      b.addEventListener('click', () => {
        st.src = k;
        seg.querySelectorAll('button').forEach((x) => x.classList.toggle('on', x === b));
        grid();
      });
      seg.appendChild(b);
    }
    const q = el('input');
    q.type = 'search';
    q.id = 'gm-q';
    q.placeholder = 'Search your games';
    q.setAttribute('aria-label', 'Search your games');
    q.value = st.q;
    let qT = 0;
    q.addEventListener('input', () => {
      clearTimeout(qT);
      qT = setTimeout(() => { st.q = q.value; grid(); }, 150);
    });
    const sort = el('select');
    sort.id = 'gm-sort';
    sort.setAttribute('aria-label', 'Sort');
    for (const [k, t] of [['name', 'A–Z'], ['recent', 'Recently played'], ['most', 'Most played']]) {
      const o = el('option', null, t);
      o.value = k;
      sort.appendChild(o);
    }
    sort.value = st.sort;
    sort.addEventListener('change', () => { st.sort = sort.value; grid(); });
    bar.append(seg, q, sort);

    const count = el('p', 'mut');
    count.id = 'gm-count';
    const g = el('div', 'gm-grid');
    g.id = 'gm-grid';

    const keep = el('div', 'card gm-keep');
    const kh = el('div', 'ch');
    const kb = el('button', 'kbtn', O.keyLabel(O.C.keys && O.C.keys.keep));
    kb.dataset.key = 'keep';
    kh.append(el('h3', null, 'Keep games running'), kb);
    const kp = el('p', 'mut', 'Click a game, press the key, and it stops pausing when you click another window. Works in many games (not all). To do it every time, open the game above and turn on ');
    kp.append(el('b', null, 'Keep running'), '.');
    const kl = el('div', 'gm-kept');
    kl.id = 'gm-kept';
    keep.append(kh, kp, kl);

    const tip = el('div', 'card');
    tip.append(el('h3', null, 'Full-screen games'),
      el('p', 'mut', 'If the crosshair or the HUD doesn’t show over a game, set the game to “Borderless” or “Windowed full screen” in its own video settings. If the taskbar shows over a game, hide it automatically.'));
    const tb = el('button', 'btn sm', 'Open taskbar settings');
    tb.dataset.open = 'taskbar';
    tip.appendChild(tb);
    const two = el('div', 'grid2 gm-foot');
    two.append(keep, tip);
    box.append(head, bar, count, g, two);
  }

  function card(gm, games, fg) {
    const e = gm.exe ? games[gm.exe] : null;
    const c = el('div', 'gcard' + (e ? ' setup' : '') + (gm.exe && gm.exe === fg ? ' now' : ''));
    c.tabIndex = 0;
    c.dataset.id = gm.id;
    const pic = el('div', 'gpic');
    const im = el('img');
    im.alt = '';
    im.loading = 'lazy';
    im.dataset.fb = 'card';
    im.src = artURL(gm.id);
    pic.append(im, el('span', 'gl', String(gm.name || '?').slice(0, 1).toUpperCase()));
    const tags = cardTags(e);
    if (tags.length) {
      const tg = el('div', 'gtags');
      for (const t of tags) tg.appendChild(el('span', 'badge' + (t === 'Paused' ? '' : ' on'), t));
      pic.appendChild(tg);
    }
    const info = el('div', 'ginfo');
    info.append(el('b', null, gm.name || ''), el('small', 'mut', cardLine(gm, fg, st.sum)));
    const row = el('div', 'row');
    if (gm.src !== 'exe') {
      const p = el('button', 'btn sm primary play', '▶ Play');
      p.addEventListener('click', (ev) => { ev.stopPropagation(); play(gm.id); });
      row.appendChild(p);
    }
    row.appendChild(el('button', 'btn sm', 'Edit'));
    info.appendChild(row);
    c.append(pic, info);
    c.addEventListener('click', () => openGame(gm.id));
    c.addEventListener('keydown', (ev) => { if (ev.key === 'Enter' && ev.target === c) openGame(gm.id); });
    return c;
  }

  function emptyBox(box) {
    const w = el('div', 'card gm-empty');
    w.append(el('h3', null, 'No games found on this PC yet'),
      el('p', 'mut', 'Ombrel looks in Steam, Xbox, Epic, GOG, Riot, Battle.net, EA, Ubisoft and Rockstar. Installed somewhere else? Add it by its .exe and it gets its art, Play button and its own settings.'));
    const r = el('div', 'row');
    const a = el('button', 'btn primary', '＋ Add a game');
    const l = el('button', 'btn', '↻ Look again');
    a.addEventListener('click', addGame);
    l.addEventListener('click', lookAgain);
    r.append(a, l);
    const ex = el('div', 'gm-grid ex');
    const SC = O.SC || root.XScenes;
    const keys = SC ? SC.LIST.slice(0, 5).map((x) => x[0]) : [];
    for (const k of keys) {
      const c = el('div', 'gcard ex');
      const pic = el('div', 'gpic');
      const im = el('img');
      im.alt = '';
      im.dataset.fb = 'card';
      im.src = SC.url(k, true);
      pic.appendChild(im);
      const info = el('div', 'ginfo');
      info.append(el('b', null, 'Your game here'), el('small', 'mut', 'Example'));
      c.append(pic, info);
      ex.appendChild(c);
    }
    w.append(r, ex);
    box.appendChild(w);
  }

  function grid() {
    const g = $('#gm-grid');
    if (!g || !O.C) return;
    const games = gamesOf(), fg = (O.S && O.S.fg) || '';
    const all = shown();
    const list = sortGames(filterGames(all, st.src, st.q, games), st.sort, st.sum);
    $('#gm-count').textContent = countLine(st.loading || (O.libBusy && O.libBusy()), all.length, Object.keys(games).length);
    clearTimeout(st.moreT);
    g.removeAttribute('aria-busy');
    g.textContent = '';
    g.classList.remove('none');
    if (!list.length) {
      g.classList.add('none');
      if ((st.loading || (O.libBusy && O.libBusy())) && !all.length) g.appendChild(el('div', 'empty', 'Looking for your games…'));
      else if (st.src !== 'all' || words(st.q).length) g.appendChild(el('div', 'empty', 'No games match that.'));
      else emptyBox(g);
    } else {
      addCards(g, list, 0, games, fg);
    }
    kept();
  }

  // A list of up to ALL_CARDS goes in at once. A longer one goes in a few
  // hundred cards at a time: the first screenful at once, the rest on the
  // following turns of the event loop, so that a long library shows and
  // scrolls without waiting for its last card. The grid says it is busy
  // until every card is in; a new draw drops what an earlier one had left to
  // add.
  const ALL_CARDS = 300, FIRST_CARDS = 120, MORE_CARDS = 400;
  function addCards(g, list, from, games, fg) {
    const to = from ? Math.min(list.length, from + MORE_CARDS) : list.length <= ALL_CARDS ? list.length : FIRST_CARDS;
    const frag = doc.createDocumentFragment();
    for (let i = from; i < to; i++) frag.appendChild(card(list[i], games, fg));
    g.appendChild(frag);
    if (to < list.length) {
      g.setAttribute('aria-busy', 'true');
      st.moreT = setTimeout(() => addCards(g, list, to, games, fg), 0);
    } else {
      g.removeAttribute('aria-busy');
    }
  }

  function kept() {
    const box = $('#gm-kept');
    if (!box) return;
    const ks = (O.S && Array.isArray(O.S.keeps)) ? O.S.keeps : [];
    box.textContent = '';
    if (!ks.length) {
      box.appendChild(el('p', 'mut', 'Nothing kept running right now.'));
      return;
    }
    for (const k of ks) {
      const r = el('div', 'srow');
      const t = el('span');
      t.append(el('b', null, '▶ ' + String(k.exe || '')), ' ', el('span', 'mut', 'kept running now'));
      const b = el('button', 'btn sm', 'Stop');
      b.addEventListener('click', async () => {
        try {
          await api('/api/keep/remove?exe=' + enc(k.exe || ''), {});
        } catch (e) {
          toast(e.message);
        }
        setTimeout(O.refresh, 200);
      });
      r.append(t, b);
      box.appendChild(r);
    }
  }

  async function play(id) {
    try {
      await api('/api/launch?id=' + enc(id), {});
      toast('Starting…');
    } catch (e) {
      toast(e.message);
    }
  }

  async function lookAgain() {
    st.loading = true;
    $('#gm-count').textContent = 'Looking for your games…';
    const l = await O.library('rescan');
    st.loading = false;
    grid();
    toast('Found ' + l.length + ' games.');
  }

  async function addGame() {
    let r;
    try {
      r = await api('/api/games/pick', {});
    } catch (e) {
      return toast(e.message);
    }
    if (!r || !r.ok) return;
    const exe = String(r.exe || '').toLowerCase();
    const C = O.C;
    if (!C.games || typeof C.games !== 'object') C.games = {};
    if (exe && !own(C.games, exe)) C.games[exe] = blankGame(r.name, r.id);
    O.save(true);
    await O.library('rescan');
    grid();
    openGame(String(r.id || (exe ? 'exe:' + exe : '')));
  }

  async function loadSummary() {
    try {
      const r = await api('/api/play');
      st.sum = r && r.games && typeof r.games === 'object' ? r.games : {};
    } catch (e) { /* no times on the cards */ }
  }

  function pane() {
    const box = $('#pane-games');
    if (!box || !O.C) return;
    if (!$('#gm-grid', box)) build(box);
    grid();
    st.sig = sigOf();
  }
  const sigOf = () => JSON.stringify([(O.S && O.S.fg) || '', (O.S && O.S.keeps) || []]);
  HOOK.games = pane;
  HOOK['games:open'] = async () => {
    st.loading = true;
    pane();
    await Promise.all([loadSummary(), O.library()]);
    st.loading = false;
    pane();
  };
  HOOK['games:tick'] = () => {
    const s = sigOf();
    if (s !== st.sig) pane();
  };

  // ---- the game dialog ----

  const dl = { id: '', exe: '', gm: null, prog: null, progFor: '' };

  function entryOf() {
    return dl.exe ? gamesOf()[dl.exe] : null;
  }
  // Every setting change: the entry is made when missing and resumed.
  function change(fn) {
    if (!dl.exe) return;
    const C = O.C;
    if (!C.games || typeof C.games !== 'object') C.games = {};
    if (!own(C.games, dl.exe)) C.games[dl.exe] = blankGame(dl.gm.name, dl.gm.id);
    const e = C.games[dl.exe];
    fn(e, C);
    e.off = false;
    O.save();
    drawDialog();
    grid();
  }

  function openGame(id) {
    const gm = shown().find((g) => g.id === id) || (O.libList ? O.libList().find((g) => g.id === id) : null);
    if (!gm) return;
    if (dl.id !== id) {
      dl.prog = null;
      dl.progFor = '';
    }
    dl.id = id;
    dl.gm = gm;
    dl.exe = gm.exe ? String(gm.exe).toLowerCase() : '';
    const d = O.dialog('');
    d.classList.add('wide', 'gdlg');
    drawDialog();
  }
  O.openGame = openGame;

  async function loadProgress() {
    const key = dl.exe + '|' + dl.id;
    if (dl.progFor === key) return;
    dl.progFor = key;
    dl.prog = null;
    try {
      const p = await api('/api/play?exe=' + enc(dl.exe) + '&lib=' + enc(dl.id));
      if (dl.progFor !== key) return;
      dl.prog = p;
    } catch (e) {
      if (dl.progFor !== key) return;
      dl.prog = { error: e.message };
    }
    const d = $('#dlg');
    if (d && d.open && d.classList.contains('gdlg')) drawDialog();
  }

  function drawDialog() {
    const d = $('#dlg');
    const b = $('#dlg-b');
    if (!d || !b || !d.open || !dl.gm) return;
    const gm = dl.gm, e = entryOf();
    const keepY = b.scrollTop;
    b.textContent = '';

    // 1. top
    const top = el('div', 'gtop');
    const hero = el('img', 'ghero');
    hero.alt = '';
    hero.dataset.fb = 'rm';
    hero.src = artURL(gm.id, gm.hero ? 'hero' : 'cover');
    const cov = el('div', 'gpic gcov');
    const ci = el('img');
    ci.alt = '';
    ci.dataset.fb = 'card';
    ci.src = artURL(gm.id);
    cov.append(ci, el('span', 'gl', String(gm.name || '?').slice(0, 1).toUpperCase()));
    const tt = el('div', 'gtt');
    tt.append(el('h2', null, gm.name || ''), el('p', 'mut', srcName(gm.src) + (dl.exe ? ' · ' + dl.exe : '')));
    if (gm.src !== 'exe') {
      const p = el('button', 'btn primary', '▶ Play');
      p.addEventListener('click', () => play(gm.id));
      tt.appendChild(p);
    }
    top.append(hero, cov, tt);
    b.appendChild(top);

    // 2. no exe yet
    if (!dl.exe) {
      const n = el('div', 'note warn gexe');
      n.appendChild(el('p', null, 'Ombrel doesn’t know this game’s .exe yet. Start the game once (Ombrel learns it), or type it:'));
      const r = el('div', 'row');
      const f = el('input');
      f.type = 'text';
      f.id = 'g-exe';
      f.placeholder = 'game.exe';
      const u = el('button', 'btn sm primary', 'Use');
      u.id = 'g-use';
      const use = () => {
        const x = exeOK(f.value);
        if (!x) return toast('Type the .exe name, like game.exe');
        dl.exe = x;
        const C = O.C;
        if (!C.games || typeof C.games !== 'object') C.games = {};
        if (!own(C.games, x)) C.games[x] = blankGame(gm.name, gm.id);
        C.games[x].off = false;
        O.save(true);
        drawDialog();
        grid();
      };
      u.addEventListener('click', use);
      f.addEventListener('keydown', (ev) => { if (ev.key === 'Enter') use(); });
      r.append(f, u);
      n.appendChild(r);
      b.appendChild(n);
    }

    const cols = el('div', 'gcols' + (dl.exe ? '' : ' one'));
    const left = el('div', 'gleft'), right = el('div', 'gright');
    cols.append(left, right);
    b.appendChild(cols);

    // 3 and 4. progress and achievements
    if (dl.exe) {
      progress(left);
      loadProgress();
    }

    // 5. settings
    settings(right, e);

    // 6. picture, 7. remove
    const pr = el('div', 'row gpicrow');
    const up = el('button', 'btn sm', '🖼️ Use my own picture');
    const fi = el('input');
    fi.type = 'file';
    fi.accept = 'image/png,image/jpeg';
    fi.hidden = true;
    fi.id = 'g-pic';
    up.addEventListener('click', () => { fi.value = ''; fi.click(); });
    fi.addEventListener('change', () => picture(fi.files && fi.files[0]));
    const orig = el('button', 'btn sm', 'Original picture');
    orig.addEventListener('click', async () => {
      try {
        await api('/api/art/set', { id: gm.id, data: '' });
      } catch (err) { /* the old picture stays */ }
      toast('Back to the original picture.');
      artChanged(600);
    });
    pr.append(up, fi, orig);
    if (e) {
      const rm = el('button', 'btn sm danger', 'Remove its settings');
      rm.addEventListener('click', () => {
        if (!confirm('Remove this game’s settings?')) return;
        delete O.C.games[dl.exe];
        O.save(true);
        drawDialog();
        grid();
      });
      pr.appendChild(rm);
    }
    right.appendChild(pr);
    b.scrollTop = keepY;
  }

  function artChanged(ms) {
    if (O.libDrop) O.libDrop();
    setTimeout(async () => {
      st.artV = Date.now();
      await O.library();
      grid();
      drawDialog();
    }, ms);
  }

  function picture(f) {
    if (!f) return;
    if (f.size > 6000000) return toast('That picture is too big (6 MB at most).');
    const rd = new FileReader();
    rd.onload = async () => {
      try {
        await api('/api/art/set', { id: dl.gm.id, data: String(rd.result || '') });
      } catch (e) {
        return toast(e.message);
      }
      toast('Picture saved.');
      artChanged(700);
    };
    rd.onerror = () => toast('That picture couldn’t be read.');
    rd.readAsDataURL(f);
  }

  function tile(box, v, t) {
    const d = el('div', 'gtile');
    d.append(el('b', null, v), el('span', 'mut', t));
    box.appendChild(d);
  }

  function progress(box) {
    const p = dl.prog;
    const sec = el('div', 'gprog');
    box.appendChild(sec);
    if (!p) {
      sec.appendChild(el('p', 'mut', 'Loading progress…'));
      return;
    }
    if (p.error) {
      sec.appendChild(el('p', 'mut', p.error));
      return;
    }
    const tiles = el('div', 'gtiles');
    tile(tiles, timeText(p.total, true), 'with Ombrel');
    if (p.steamMin != null) tile(tiles, timeText((Number(p.steamMin) || 0) * 60, true), 'on Steam (all time)');
    tile(tiles, String(Number(p.sessions) || 0), 'sessions');
    tile(tiles, timeText(p.longest, true), 'longest session');
    tile(tiles, String(Number(p.streak) || 0), 'days in a row (best)');
    tile(tiles, Number(p.last) > 0 ? new Date(Number(p.last) * 1000).toLocaleDateString() : '—', 'last played');
    sec.appendChild(tiles);
    const days = Array.isArray(p.days) ? p.days.slice(-14) : [];
    const max = Math.max(1, ...days.map((x) => Number(x) || 0));
    const bars = el('div', 'gdays');
    const today = new Date();
    days.forEach((s, i) => {
      const dt = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (days.length - 1 - i));
      const c = el('div', 'gday');
      c.title = timeText(s, true);
      const bi = el('i');
      bi.style.height = Math.round(((Number(s) || 0) / max) * 100) + '%';
      const bw = el('div', 'gbar');
      bw.appendChild(bi);
      c.append(bw, el('span', null, dt.toLocaleDateString(undefined, { weekday: 'narrow' })));
      bars.appendChild(c);
    });
    sec.appendChild(bars);

    const ach = el('div', 'gach');
    if (Array.isArray(p.steamAch)) {
      const list = p.steamAch.slice().sort((a, b) => (b.got ? 1 : 0) - (a.got ? 1 : 0));
      const got = list.filter((a) => a.got).length, pc = list.length ? Math.round((got / list.length) * 100) : 0;
      const det = el('details');
      det.open = true;
      const sm = el('summary');
      sm.append(el('b', null, 'Achievements'), ' ',
        el('span', 'mut', got + ' of ' + list.length + ' earned' + (p.achFrom === 'list' ? ' · your progress shows for Steam games' : ' · ' + pc + '%')));
      det.appendChild(sm);
      if (p.achFrom !== 'list') {
        const bar = el('div', 'bar');
        const bi = el('i');
        bi.style.width = pc + '%';
        bar.appendChild(bi);
        det.appendChild(bar);
      }
      const ul = el('div', 'galist');
      for (const a of list) {
        const secret = a.hidden && !a.got;
        const r = el('div', 'gai' + (a.got ? ' got' : ''));
        const tx = el('div');
        tx.append(el('b', null, secret ? 'Hidden achievement' : String(a.name || '')),
          el('small', 'mut', secret ? 'Keep playing to find out.' : String(a.desc || '')));
        const meta = [];
        if (a.got && Number(a.at) > 0) meta.push('Unlocked ' + new Date(Number(a.at) * 1000).toLocaleDateString());
        if (a.pct != null && a.pct !== '') meta.push(pctText(a.pct) + '% of players have it');
        if (meta.length) tx.appendChild(el('small', 'mut gmeta', meta.join(' · ')));
        r.append(el('span', 'gai-i', a.got ? '🏆' : '🔒'), tx);
        ul.appendChild(r);
      }
      det.appendChild(ul);
      ach.appendChild(det);
    } else {
      ach.append(el('h3', null, '🏆 Achievements'), el('p', 'mut', noListText(dl.gm.src)));
    }
    ach.appendChild(el('p', 'mut small', 'Ombrel counts the time this game is in front while Ombrel runs. Steam time and achievements come from Steam on this PC.'));
    box.appendChild(ach);
  }

  function choice(box, title, sub, opts, cur, on) {
    const f = el('div', 'gset');
    const h = el('div');
    h.appendChild(el('b', null, title));
    if (sub) h.appendChild(el('small', 'mut', sub));
    const seg = el('div', 'seg');
    for (const [v, t] of opts) {
      const b = el('button', v === cur ? 'on' : '', t);
      b.type = 'button';
      b.dataset.v = v;
      b.addEventListener('click', () => on(v));
      seg.appendChild(b);
    }
    f.append(h, seg);
    box.appendChild(f);
    return f;
  }
  function swRow(box, title, sub, on, fn) {
    const f = el('label', 'gset');
    const h = el('div');
    h.appendChild(el('b', null, title));
    if (sub) h.appendChild(el('small', 'mut', sub));
    const s = el('span', 'sw');
    const i = el('input');
    i.type = 'checkbox';
    i.checked = !!on;
    i.addEventListener('change', () => fn(i.checked));
    s.append(i, el('i'));
    f.append(h, s);
    box.appendChild(f);
    return i;
  }

  function settings(box, e) {
    const wrap = el('div', 'gsets' + (dl.exe ? '' : ' off'));
    box.appendChild(wrap);
    const use = swRow(wrap, 'Use these settings for this game',
      !e ? 'Not set up yet: it uses your everywhere settings.' : e.off ? 'Paused: the game uses your everywhere settings.' : 'On whenever this game is in front.',
      e && !e.off, (v) => {
        if (!dl.exe) return;
        const cur = entryOf();
        if (v) change(() => {});
        else if (cur) {
          cur.off = true;
          O.save();
          drawDialog();
          grid();
        }
      });
    use.id = 'g-use-set';
    const x = (e && e.xhair) || '';
    choice(wrap, 'Crosshair', '', [['', 'My main one'], ['off', 'None in this game'], ['own', 'Its own']],
      x === '' ? '' : x === 'off' ? 'off' : 'own', (v) => change((en, C) => {
        if (v === 'own') {
          if (!en.xhair || en.xhair === 'off') {
            const a = Array.isArray(C.list) && C.list.length ? C.list[C.active] || C.list[0] : null;
            en.xhair = (a && a.code) || 'off';
          }
        } else en.xhair = v;
      }));
    if (x && x !== 'off') xhGrid(wrap, x);
    const z = (e && e.zoom) || '';
    const zf = choice(wrap, 'Zoom', '', [['', 'My main zoom'], ['off', 'No zoom here'], ['own', 'Its own zoom']], z, (v) => change((en, C) => {
      en.zoom = v;
      if (v === 'own' && !en.scope) en.scope = JSON.parse(JSON.stringify(C.scope || {}));
      if (v !== 'own') delete en.scope;
    }));
    if (z === 'own') {
      const zb = el('button', 'btn sm', 'Edit this game’s zoom');
      zb.addEventListener('click', () => {
        $('#dlg').close();
        if (O.scope) O.scope(dl.exe);
        else O.goTab('scope');
      });
      zf.appendChild(zb);
    }
    display(wrap, e);
    choice(wrap, 'Hide crosshair while aiming', 'Holding right-click', [['', 'Same as everywhere'], ['on', 'Yes'], ['off', 'No']],
      (e && e.ads) || '', (v) => change((en) => { en.ads = v; }));
    choice(wrap, 'Mouse cursor', 'While this game is in front', [['', 'My cursor'], ['normal', 'Windows’ normal']],
      (e && e.cursor) || '', (v) => change((en) => { en.cursor = v; }));
    swRow(wrap, 'Keep running', 'Doesn’t pause when you click away', e && e.keep, (v) => change((en) => { en.keep = v; }));
    swRow(wrap, 'High priority', 'Windows gives it the CPU first', e && e.boost, (v) => change((en) => { en.boost = v; }));
    if (!dl.exe) wrap.querySelectorAll('button, input').forEach((i) => { i.disabled = true; });
  }

  function xhGrid(box, code) {
    const C = O.C, SC = O.SC || root.XScenes;
    const list = Array.isArray(C.list) ? C.list : [];
    const g = el('div', 'gxh');
    list.forEach((s) => {
      const b = el('button', 'gxi' + (s.code === code ? ' on' : ''));
      b.type = 'button';
      b.title = String(s.name || '');
      const cv = el('canvas');
      cv.width = 120;
      cv.height = 80;
      b.appendChild(cv);
      b.addEventListener('click', () => change((en) => { en.xhair = s.code; }));
      g.appendChild(b);
      requestAnimationFrame(() => {
        const cx = cv.getContext('2d');
        if (SC && SC.draw) SC.draw(cx, cv.width, cv.height, 'trenches', {});
        const cfg = O.X && O.X.dec ? O.X.dec(s.code) : null;
        if (!O.X || !O.X.draw || !cfg) return;
        const top = el('canvas');
        top.width = cv.width;
        top.height = cv.height;
        O.X.draw(top, cfg, { zoom: 1 });
        cx.drawImage(top, 0, 0);
      });
    });
    box.appendChild(g);
  }

  const SLIDERS = [['shadows', 'Shadows', 0, 1, 0.05], ['gamma', 'Gamma', 0.6, 2.2, 0.05], ['bright', 'Brightness', -0.3, 0.3, 0.01],
    ['contrast', 'Contrast', 0.6, 1.5, 0.01], ['temp', 'Warm ↔ Cool', -1, 1, 0.05], ['vibrance', 'Color strength', 50, 100, 1]];

  function display(box, e) {
    const C = O.C;
    if (!C.display || typeof C.display !== 'object') C.display = {};
    const profs = Array.isArray(C.display.profiles) ? C.display.profiles : [];
    const cur = (e && e.display) || '';
    const gid = dl.exe ? gProfileId(dl.exe) : '';
    const opts = [['', 'Normal'], ['__own', 'Its own (made for this game)']].concat(
      profs.filter((p) => !String(p.id || '').startsWith('g-')).map((p) => [String(p.id), String(p.name || p.id)]));
    const f = choice(box, 'Display colors', '', opts, cur && cur === gid ? '__own' : cur, (v) => change((en, C) => {
      if (v !== '__own') {
        en.display = v;
        return;
      }
      if (!C.display || typeof C.display !== 'object') C.display = {};
      const now = Array.isArray(C.display.profiles) ? C.display.profiles : [];
      if (!now.some((p) => p.id === gid)) {
        const base = now.find((p) => p.id === 'comp') || { gamma: 1.1, shadows: 0.3, contrast: 1.05, bright: 0, temp: 0, vibrance: 0 };
        const p = { id: gid, name: gProfileName(dl.gm.name) };
        for (const [k] of SLIDERS) p[k] = Number(base[k]) || 0;
        if (!Array.isArray(C.display.profiles)) C.display.profiles = [];
        C.display.profiles.push(p);
      }
      en.display = gid;
    }));
    const p = cur && cur === gid ? profs.find((x) => x.id === gid) : null;
    if (!p) return;
    const sl = el('div', 'gsl');
    for (const [k, t, lo, hi, step] of SLIDERS) {
      const r = el('div', 'slrow');
      const lb = el('label', null, t);
      const i = el('input');
      i.type = 'range';
      i.min = lo;
      i.max = hi;
      i.step = step;
      i.value = k === 'vibrance' ? Math.max(50, Number(p[k]) || 0) : Number(p[k]) || 0;
      i.dataset.k = k;
      const out = el('output');
      const show = () => { out.textContent = k === 'vibrance' ? vibText(p[k]) : (Math.round((Number(p[k]) || 0) * 100) / 100).toString(); };
      show();
      i.addEventListener('input', () => {
        // The profile as it is now: a save's reply replaces the whole document.
        const live = ((O.C.display && O.C.display.profiles) || []).find((x) => x.id === gid);
        if (!live) return;
        live[k] = k === 'vibrance' ? vibStore(i.value) : Number(i.value);
        p[k] = live[k];
        show();
        O.save();
      });
      r.append(lb, i, out);
      sl.appendChild(r);
    }
    sl.appendChild(el('p', 'mut small', 'Shows on your screen whenever ' + (dl.gm.name || '') + ' is in front.'));
    f.appendChild(sl);
  }
})(this);
