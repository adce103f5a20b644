// The display pane: the colour profiles of the settings, a split preview on
// a scene photo, the switch that shows a profile on the real screen, and the
// profiles members share. The program applies saved profiles itself; the
// pane asks for a test only to switch a profile on or off. The pure rules
// load under node too.
(function (root) {
  'use strict';
  const XD = typeof module === 'object' && module.exports ? require('./xdisplay.js') : root.XDisplay;

  const GAME_PROFILE = 'a game’s profile';
  // The line under the header: what is on the screen and what Windows did with it.
  function statusLine(on, profiles, info) {
    if (!on) return 'Normal colors on your screen';
    const p = (profiles || []).find((x) => x.id === on);
    let s = 'On your screen now: ' + (p ? p.name || 'Profile' : GAME_PROFILE);
    const i = info || {};
    const partial = Number(i.partial) || 0;
    if (i.failed && partial > 0) s += ' · shadows at ' + Math.round(partial * 100) + '% (Windows limit)';
    if (i.ignored) s += ' · your screen ignores shadow / gamma changes (often HDR is on); colors, contrast and warmth still work';
    return s;
  }
  // The "Allow full range" note: Windows limited the ramp and the range is not allowed yet.
  const limitNote = (on, info) => !!on && !!(info && info.failed) && !(info && info.fullRange);

  // What each slider shows beside it.
  const pct = (v) => Math.round(v * 100) + '%';
  const SHOW = {
    shadows: (v) => (v === 0 ? 'Off' : pct(v)),
    gamma: (v) => v.toFixed(2),
    bright: (v) => (v > 0 ? '+' : '') + pct(v),
    contrast: pct,
    temp: (v) => (v < -0.02 ? 'Warmer' : v > 0.02 ? 'Cooler' : 'Neutral'),
    vibrance: (v) => String(v === 0 ? 50 : v),
  };
  const SLIDERS = [['shadows', 'Shadows', 0, 1, 0.05], ['gamma', 'Gamma', 0.6, 2.2, 0.05], ['bright', 'Brightness', -0.3, 0.3, 0.01],
    ['contrast', 'Contrast', 0.6, 1.5, 0.01], ['temp', 'Warm ↔ Cool', -1, 1, 0.05], ['vibrance', 'Vibrance', 50, 100, 1]];

  // A new profile id from the clock, never one the list already holds.
  function newId(profiles, now) {
    const taken = new Set((profiles || []).map((p) => p.id));
    let t = now;
    while (taken.has('p' + t.toString(36))) t++;
    return 'p' + t.toString(36);
  }
  // A settings profile from a name and (cleaned) values, in the program's key order.
  function profileOf(id, name, values) {
    const c = XD.clean(values);
    return { id, name: String(name == null ? '' : name).slice(0, 40), bright: c.bright, contrast: c.contrast, gamma: c.gamma,
      shadows: c.shadows, temp: c.temp, vibrance: c.vibrance };
  }
  const selectedOf = (sel, profiles) => ((profiles || []).some((p) => p.id === sel) ? sel : (profiles && profiles[0] ? profiles[0].id : ''));
  // The toast after a profile was sent to the screen; null when all went as asked.
  function shownToast(r, limited) {
    const info = (r && r.info) || {};
    if (info.failed || (r && r.failed)) return limited;
    if (r && r.ok === false) return 'Windows didn\'t change the colors.';
    return null;
  }
  const swatchGrey = (p) => XD.lut(p)[1][96];

  const pure = { statusLine, limitNote, SHOW, SLIDERS, newId, profileOf, selectedOf, shownToast, swatchGrey, GAME_PROFILE };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O || !XD) return;
  const { $, $$, api, toast, HOOK } = O;
  const doc = document;
  const el = O.el;
  const ds = { sel: '', shared: [], sig: '', stage: null, frame: 0, busy: 0 };
  const profiles = () => (O.C && O.C.display && Array.isArray(O.C.display.profiles) ? O.C.display.profiles : []);
  const onNow = () => String((O.S && O.S.display) || '');
  const info = () => (O.S && O.S.dispInfo) || {};
  const selected = () => {
    ds.sel = selectedOf(ds.sel, profiles());
    return profiles().find((p) => p.id === ds.sel) || null;
  };
  const later = () => setTimeout(() => O.refresh(), 250);
  function copy(text, msg) {
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(() => toast(msg), () => toast('Copy failed.'));
    else toast('Copy failed.');
  }

  // ---- the screen ----

  async function show(p, limited, good) {
    try {
      const r = await api('/api/display/test', p);
      toast(shownToast(r, limited) || good);
    } catch (e) {
      toast(e.message);
    }
    later();
  }
  async function off(msg) {
    try {
      await api('/api/display/test?off=1', {});
      toast(msg);
    } catch (e) {
      toast(e.message);
    }
    later();
  }
  function switchOn(p) {
    ds.sel = p.id;
    paint();
    return show(p, 'On. Windows limited the shadows: see the note.', p.name + ' is on.');
  }

  // ---- the preview ----

  function drawNow(scene) {
    const cv = $('#dp-cv');
    if (!cv || !cv.isConnected) return;
    O.fit(cv);
    const g = cv.getContext('2d', { willReadFrequently: true }), W = cv.width, H = cv.height;
    const drawn = O.SC ? O.SC.draw(g, W, H, scene, { again: draw }) : false;
    if (!drawn) O.plain(g, W, H, 1);
    const p = selected();
    const half = Math.floor(W / 2);
    if (p && W - half > 0) {
      const d = g.getImageData(half, 0, W - half, H);
      XD.shade(d.data, p);
      g.putImageData(d, half, 0);
    }
    const px = Math.max(1, W / (cv.clientWidth || W));
    g.fillStyle = 'rgba(255,255,255,0.8)';
    g.fillRect(half - Math.round(px), 0, Math.round(2 * px), H);
  }
  // At most one drawing per animation frame.
  function draw() {
    if (ds.frame) return;
    ds.frame = requestAnimationFrame(() => {
      ds.frame = 0;
      drawNow(ds.stage ? ds.stage.key() : 'coastroad');
    });
  }

  // ---- shared profiles ----

  async function loadShared() {
    const grid = $('#dp-shared');
    if (!grid) return;
    const mine = ++ds.busy;
    grid.textContent = '';
    grid.appendChild(el('div', 'empty', 'Loading…'));
    let items;
    try {
      const q = new URLSearchParams({ kind: 'display', src: 'all', sort: 'popular', per: '60' });
      const r = await api('/api/site/xhair?' + q.toString());
      items = Array.isArray(r.items) ? r.items : [];
    } catch (e) {
      if (mine !== ds.busy) return;
      grid.textContent = '';
      grid.appendChild(el('div', 'empty', e.message));
      return;
    }
    if (mine !== ds.busy) return;
    ds.shared = items.map((it) => ({ id: String(it.id == null ? '' : it.id), name: String(it.name == null ? '' : it.name),
      by: String(it.by == null ? '' : it.by), official: !!it.official, likes: Number(it.likes) || 0, liked: !!it.liked, cfg: XD.clean(it.cfg) }));
    sharedCards();
  }
  function sharedCards() {
    const grid = $('#dp-shared');
    grid.textContent = '';
    if (!ds.shared.length) grid.appendChild(el('div', 'empty', 'Nothing shared yet. Make one and press Share.'));
    for (const it of ds.shared) {
      const card = el('div', 'dp-item');
      const sw = el('i', 'dp-sw');
      const gr = swatchGrey(it.cfg);
      sw.style.background = 'rgb(' + gr + ',' + gr + ',' + gr + ')';
      const by = el('span', 'mut', it.official ? 'TALMERIC' : '@' + it.by);
      if (it.likes > 0) by.textContent += ' · ♥ ' + it.likes;
      const txt = el('div', 'dp-it');
      txt.append(el('b', '', it.name), by);
      const row = el('div', 'row');
      const use = el('button', 'btn sm primary', 'Use');
      use.addEventListener('click', () => {
        const p = profileOf(newId(profiles(), Date.now()), it.name, it.cfg);
        profiles().push(p);
        O.save(true);
        switchOn(p);
        if (it.id) api('/api/site/xhair/' + encodeURIComponent(it.id) + '/use', {}).catch(() => {});
      });
      const tryIt = el('button', 'btn sm', 'Try');
      tryIt.addEventListener('click', () => show(profileOf('try', it.name, it.cfg),
        'On. Windows limited the shadows: see the note.', 'Trying “' + it.name + '”. Back to normal undoes it.'));
      row.append(use, tryIt);
      if (!it.official && it.id) {
        row.appendChild(O.likeButton(it));
      }
      card.append(sw, txt, row);
      grid.appendChild(card);
    }
  }

  async function paste() {
    const v = await O.readCode(XD.dec, 'Paste a display code (starts with TMD1:)');
    if (!v) return;
    const p = profileOf(newId(profiles(), Date.now()), 'Pasted profile', v);
    profiles().push(p);
    ds.sel = p.id;
    O.save(true);
    paint();
    toast('Added. Press the switch to turn it on.');
  }

  // ---- the pane ----

  function build(box) {
    box.innerHTML = '<div class="grid2 dp">' +
      '<div class="card span2"><div class="ch"><h3>Display profile</h3><span class="row">' +
      '<b id="dp-onl"></b><label class="sw big"><input type="checkbox" id="dp-on" aria-label="Display profile on"><i></i></label>' +
      '<select id="dp-pick" aria-label="Profile"></select><button class="btn sm muted" id="dp-reset">↺ Back to normal</button></span></div>' +
      '<p class="mut" id="dp-st"></p>' +
      '<div class="note warn" id="dp-lim" hidden><p>Windows only lets shadows and gamma move a little unless you allow it, so Ombrel used the strongest it would take.</p>' +
      '<div class="row"><button class="btn sm primary" id="dp-allow">Allow full range</button>' +
      '<span class="mut">(asks for your OK once, then restart your PC). Colors, contrast and warmth already work fully.</span></div>' +
      '<p class="ok" id="dp-allowed" hidden></p></div></div>' +
      '<div class="card top"><div class="stage dp-stage"><canvas id="dp-cv" width="640" height="360"></canvas>' +
      '<span class="dp-lab l">Normal</span><span class="dp-lab r">Profile</span></div>' +
      '<div class="srow dp-key"><span>Display key</span><button class="kbtn" data-key="display"></button><span>turns on</span>' +
      '<select id="dp-hot" aria-label="Profile of the display key"></select><span>and back off</span></div></div>' +
      '<div class="card"><div class="ch"><h3>Edit</h3><button class="btn sm danger" id="dp-del">Delete</button></div>' +
      '<label class="fld">Name<input type="text" id="dp-name" maxlength="40"></label><div id="dp-sl"></div>' +
      '<label class="chk"><input type="checkbox" id="dp-vib"> <span>Change vibrance (color strength)</span></label>' +
      '<p class="mut" id="dp-nv"></p>' +
      '<div class="row"><button class="btn primary" id="dp-try"></button></div>' +
      '<div class="row"><button class="btn sm" id="dp-share">⬆ Share</button><button class="btn sm" id="dp-code">📋 Code</button>' +
      '<button class="btn sm" id="dp-paste">📥 Paste code</button></div></div>' +
      '<div class="card span2"><div class="ch"><h3>My profiles</h3><button class="btn sm" id="dp-new">＋ New</button></div>' +
      '<div class="dp-list" id="dp-list"></div></div>' +
      '<div class="card span2"><div class="ch"><h3>Shared profiles</h3><button class="btn sm" id="dp-reload" title="Load again" aria-label="Load again">↻</button></div>' +
      '<div class="dp-grid" id="dp-shared"></div></div></div>';
    ds.stage = O.Stage($('.dp-stage', box), draw, 9000, 6);
    const sl = $('#dp-sl', box);
    for (const [k, label, lo, hi, step] of SLIDERS) {
      sl.appendChild(O.rangeRow('dp-' + k, k, label, lo, hi, step, (v) => {
        const p = selected();
        if (!p) return;
        p[k] = v;
        O.save(true);
        paint();
      }));
    }
    $('#dp-vib', box).addEventListener('change', (e) => {
      const p = selected();
      if (!p) return;
      p.vibrance = e.target.checked ? 75 : 0;
      O.save(true);
      paint();
    });
    $('#dp-name', box).addEventListener('input', (e) => {
      const p = selected();
      if (!p) return;
      p.name = e.target.value.slice(0, 40).trim() ? e.target.value.slice(0, 40) : 'Profile';
      O.save();
      listCards();
    });
    $('#dp-name', box).addEventListener('change', () => paint());
    $('#dp-hot', box).addEventListener('change', (e) => {
      O.C.display.hotkey = e.target.value;
      O.save();
    });
    $('#dp-on', box).addEventListener('change', (e) => {
      const p = selected();
      if (e.target.checked && p) switchOn(p);
      else if (!e.target.checked) off('Display profile off.');
    });
    $('#dp-pick', box).addEventListener('change', (e) => {
      const p = profiles().find((x) => x.id === e.target.value);
      if (!p) return;
      if (onNow()) switchOn(p);
      else {
        ds.sel = p.id;
        paint();
      }
    });
    $('#dp-reset', box).addEventListener('click', async () => {
      try {
        await api('/api/display/reset', {});
        toast('Back to normal: colors, gamma and vibrance put back.');
      } catch (e) {
        toast(e.message);
      }
      later();
    });
    $('#dp-allow', box).addEventListener('click', async (e) => {
      const b = e.currentTarget;
      b.disabled = true;
      try {
        await api('/api/display/allow', {});
        const msg = 'Allowed. Restart your PC, then try again.';
        $('#dp-allowed').textContent = msg;
        $('#dp-allowed').hidden = false;
        toast(msg);
      } catch (err) {
        toast(err.message);
      } finally {
        b.disabled = false;
      }
    });
    $('#dp-try', box).addEventListener('click', () => {
      const p = selected();
      if (!p) return;
      if (onNow() === p.id) return off('Normal colors are back.');
      show(p, 'On. Windows limited the shadows: see the note below.', 'On your screen now.');
    });
    $('#dp-new', box).addEventListener('click', () => {
      const p = { id: newId(profiles(), Date.now()), name: 'My profile', bright: 0, contrast: 1, gamma: 1.1, shadows: 0.2, temp: 0, vibrance: 0 };
      profiles().push(p);
      ds.sel = p.id;
      O.save(true);
      paint();
    });
    $('#dp-del', box).addEventListener('click', () => {
      const L = profiles(), p = selected();
      if (!p) return;
      if (L.length <= 1) return toast('Keep at least one.');
      if (!confirm('Delete this profile?')) return;
      L.splice(L.indexOf(p), 1);
      ds.sel = L[0].id;
      O.save(true);
      paint();
    });
    $('#dp-share', box).addEventListener('click', async () => {
      if (!O.C.username) return toast('Link your account first (bottom left).');
      const p = selected();
      if (!p) return;
      try {
        await api('/api/site/xhair', { name: p.name, kind: 'display', cfg: XD.clean(p) });
        toast('Shared! Members can use it now.');
        loadShared();
      } catch (e) {
        toast(e.message);
      }
    });
    $('#dp-code', box).addEventListener('click', () => { const p = selected(); if (p) copy(XD.enc(p), 'Code copied.'); });
    $('#dp-paste', box).addEventListener('click', paste);
    $('#dp-reload', box).addEventListener('click', loadShared);
  }

  function options(sel, list, chosen) {
    const want = list.map((p) => p.id + '\n' + p.name).join('\n');
    if (sel.dataset.have !== want) {
      sel.textContent = '';
      for (const p of list) {
        const o = el('option', '', p.name || p.id);
        o.value = p.id;
        sel.appendChild(o);
      }
      sel.dataset.have = want;
    }
    if (doc.activeElement !== sel) sel.value = chosen;
  }

  function listCards() {
    const box = $('#dp-list');
    if (!box) return;
    box.textContent = '';
    const on = onNow();
    for (const p of profiles()) {
      const b = el('button', 'dp-prof' + (p.id === ds.sel ? ' on' : ''));
      b.dataset.id = p.id;
      const sw = el('i', 'dp-sw');
      const gr = swatchGrey(p);
      sw.style.background = 'rgb(' + gr + ',' + gr + ',' + gr + ')';
      b.append(sw, el('span', '', p.name || 'Profile'));
      if (p.id === on) b.appendChild(el('span', 'badge on', 'on now'));
      b.addEventListener('click', () => {
        ds.sel = p.id;
        paint();
      });
      box.appendChild(b);
    }
  }

  function status() {
    const on = onNow(), i = info();
    $('#dp-on').checked = !!on;
    $('#dp-onl').textContent = on ? 'On' : 'Off';
    $('#dp-st').textContent = statusLine(on, profiles(), i);
    $('#dp-lim').hidden = !limitNote(on, i);
    const p = selected();
    $('#dp-try').textContent = p && on === p.id ? 'Turn it off' : 'Show it on my screen';
    options($('#dp-pick'), profiles(), profiles().some((x) => x.id === on) ? on : ds.sel);
    $('#dp-nv').textContent = O.S && O.S.vibrance ? 'Uses your NVIDIA card’s own digital vibrance.' : 'Works on any graphics card (Windows’ color filter).';
    ds.sig = JSON.stringify([on, i, !!(O.S && O.S.vibrance)]);
  }

  function paint() {
    const box = $('#pane-display');
    if (!box || !O.C || !O.C.display) return;
    if (!$('#dp-list', box)) build(box);
    const p = selected();
    status();
    listCards();
    options($('#dp-hot'), profiles(), String(O.C.display.hotkey || ''));
    const name = $('#dp-name');
    if (doc.activeElement !== name) name.value = p ? p.name : '';
    for (const inp of $$('#dp-sl input', box)) {
      const k = inp.dataset.k;
      const v = p ? Number(p[k]) || 0 : 0;
      if (doc.activeElement !== inp) inp.value = String(k === 'vibrance' && v === 0 ? 50 : v);
      inp.nextElementSibling.textContent = SHOW[k](v);
      if (k === 'vibrance') inp.disabled = !p || !p.vibrance;
    }
    $('#dp-vib').checked = !!(p && p.vibrance);
    $('#dp-del').disabled = !p;
    draw();
  }

  function tick() {
    if (!$('#dp-list')) return;
    const sig = JSON.stringify([onNow(), info(), !!(O.S && O.S.vibrance)]);
    if (sig === ds.sig) return;
    status();
    listCards();
  }

  const chain = (name, f) => { const prev = HOOK[name]; HOOK[name] = () => { if (prev) prev(); f(); }; };
  chain('display', paint);
  chain('display:tick', tick);
  chain('display:open', () => { paint(); loadShared(); });
  O.XDisplayPane = { stage: () => ds.stage, draw: drawNow, selected };
})(this);
