// The "Mouse cursors" pane: the maker with its preview, the status line and
// the buttons that put a cursor in use, the full set of roles, the saved
// cursors and the library. Drawing and codes come from XCursor; the stage,
// paste dialog and copy helpers from the crosshair panes.
(function (root) {
  'use strict';
  const O = root.Ombrel, XC = root.XCursor;
  if (!O || !XC) return;
  const { $, $$, api, toast, el, HOOK } = O;
  const PER = 60;
  const MSG_USED = 'That’s your mouse now. “Back to normal” undoes it.';
  const MSG_NORMAL = 'Windows’ normal cursor is back.';

  // The maker's cursor, the last cursor this page put in use, the library's state.
  const cs = { doc: XC.clean({}), used: null };
  const lib = { src: 'pre', shape: '', color: '', page: 1, pages: 1, items: [], busy: false, seq: 0 };

  const cursorCfg = () => {
    const C = O.C;
    if (!C.cursor || typeof C.cursor !== 'object') C.cursor = { on: false, only: true, keep: false, list: [] };
    return C.cursor;
  };
  const fullSet = () => !cursorCfg().only;
  const pngOf = (r) => ({ png: r.canvas.toDataURL('image/png'), hotX: r.hotX, hotY: r.hotY });

  // Puts a cursor in use: the arrow alone, or with the full-set box every role.
  async function useCursor(d, name) {
    const c = XC.clean(d), cu = cursorCfg(), full = fullSet();
    const set = {};
    if (full) for (const [role, r] of Object.entries(XC.scheme(c))) set[role] = pngOf(r);
    const body = Object.assign({ on: true, name: name || 'My cursor' }, pngOf(XC.render(c)),
      { only: !full, set, hand: full, keep: !!cu.keep });
    try {
      await api('/api/cursor', body);
      // The program now holds this cursor; the page's copy follows so that the
      // next settings save does not put the old pictures back.
      O.C.cursor = Object.assign(body, { list: cu.list || [] });
      cs.used = c;
      toast(MSG_USED);
      setTimeout(O.refresh, 400);
      return true;
    } catch (e) {
      toast(e.message);
      return false;
    }
  }
  O.useCursor = useCursor;

  async function backToNormal() {
    const cu = cursorCfg();
    const body = { on: false, only: !fullSet(), keep: !!cu.keep };
    try {
      await api('/api/cursor', body);
      O.C.cursor = Object.assign({ name: '', png: '', hotX: 0, hotY: 0, hand: false, set: {} }, body, { list: cu.list || [] });
      cs.used = null;
      toast(MSG_NORMAL);
      setTimeout(O.refresh, 400);
    } catch (e) {
      toast(e.message);
    }
  }

  // The cursor in use: the one this page sent, else the saved or ready-made
  // cursor of the name the program holds, else the maker's.
  function inUse() {
    if (cs.used) return cs.used;
    const name = cursorCfg().name;
    const saved = (cursorCfg().list || []).find((e) => e && e.name === name && XC.dec(e.code));
    if (saved) return XC.dec(saved.code);
    const pre = XC.presets().find((p) => p.name === name);
    return pre ? pre.cfg : cs.doc;
  }

  const take = (d, name) => {
    cs.doc = XC.clean(d);
    redraw();
    useCursor(cs.doc, name);
  };

  // ---- drawing ----

  function drawSet() {
    const box = $('#cu-set');
    if (!box) return;
    const roles = fullSet() ? XC.ROLES : XC.ROLES.slice(0, 1);
    if (box.childElementCount !== roles.length) {
      box.textContent = '';
      for (const [key, label] of roles) {
        const f = el('figure', 'cu-fig');
        const cv = el('canvas');
        cv.width = cv.height = 96;
        cv.dataset.role = key;
        f.append(cv, el('figcaption', '', label));
        box.appendChild(f);
      }
    }
    const sch = XC.scheme(Object.assign({}, cs.doc, { size: 48 }));
    $$('canvas', box).forEach((cv) => {
      const px = O.fit(cv), g = cv.getContext('2d'), W = cv.width, H = cv.height;
      O.plain(g, W, H, px);
      const s = 48 * W / 64;
      g.imageSmoothingEnabled = true;
      g.drawImage(sch[cv.dataset.role].canvas, (W - s) / 2, (H - s) / 2, s, s);
    });
  }
  function drawShapes() {
    const look = Object.assign({}, cs.doc, { size: 32, glow: { on: false } });
    $$('#cu-shapes button').forEach((b) => {
      b.classList.toggle('on', b.dataset.v === cs.doc.shape);
      const cv = $('canvas', b), g = cv.getContext('2d');
      g.clearRect(0, 0, cv.width, cv.height);
      XC.drawTo(g, Object.assign({}, look, { shape: b.dataset.v }), 6, 6);
    });
  }
  function syncMaker() {
    const c = cs.doc;
    $$('#cu-sw .swatch').forEach((b) => b.classList.toggle('on', b.dataset.v === c.color));
    $('#cu-col').value = c.color;
    $('#cu-colv').textContent = c.color.toUpperCase();
    $('#cu-fade').checked = !!c.color2;
    $('#cu-col2').value = c.color2 || '#ffffff';
    $('#cu-col2').disabled = !c.color2;
    $('#cu-size').value = String(c.size);
    $('#cu-size-v').textContent = String(c.size);
    $('#cu-ol').checked = c.ol.on;
    $('#cu-olc').value = c.ol.color;
    $('#cu-glow').checked = c.glow.on;
  }
  function redraw() {
    syncMaker();
    drawShapes();
    O.drawCur($('#cu-cv'), cs.doc, 2.6);
    drawSet();
  }
  // Every change of the maker: cleaned, then the maker, preview and set redrawn.
  function change(fn) {
    fn(cs.doc);
    cs.doc = XC.clean(cs.doc);
    redraw();
  }

  // ---- status, saved cursors ----

  function status() {
    const S = O.S || {}, cu = cursorCfg();
    const now = $('#cu-now');
    if (!now) return;
    now.textContent = S.cursorOn ? 'In use: ' + (cu.name || 'custom') : 'Windows’ normal cursor';
    now.classList.toggle('ok', !!S.cursorOn);
    $('#cu-all').checked = !cu.only;
    $('#cu-keep').checked = !!cu.keep;
  }

  function tile(d, name, onRemove) {
    const t = el('div', 'tile');
    const cv = el('canvas');
    cv.width = 200;
    cv.height = 120;
    t.appendChild(cv);
    if (onRemove) {
      const tools = el('div', 'tools');
      const b = el('button', 'btn sm', '✕');
      b.title = 'Remove';
      b.setAttribute('aria-label', 'Remove');
      b.addEventListener('click', (ev) => { ev.stopPropagation(); onRemove(); });
      tools.appendChild(b);
      t.appendChild(tools);
    }
    const cap = el('div', 'cap');
    cap.appendChild(el('b', '', name));
    t.appendChild(cap);
    t.addEventListener('click', () => take(d, name));
    return { t, draw: () => O.drawCur(cv, d, 1.4) };
  }

  function mine() {
    const box = $('#cu-mine');
    if (!box) return;
    box.textContent = '';
    const list = cursorCfg().list || [];
    const shown = list.map((e) => [e, e && XC.dec(e.code)]).filter(([, d]) => d);
    if (!shown.length) box.appendChild(el('div', 'empty', 'Make one with the maker, then press Save.'));
    for (const [e, d] of shown) {
      const { t, draw } = tile(d, String(e.name || ''), () => {
        // A save's reply may have brought a fresh copy of the list since the
        // cards were made, so the entry is found by what it holds.
        const L = cursorCfg().list || [];
        const i = L.findIndex((x) => x === e || (x && x.id === e.id && x.name === e.name && x.code === e.code));
        if (i >= 0) L.splice(i, 1);
        O.save();
        mine();
      });
      box.appendChild(t);
      draw();
    }
  }

  // ---- library ----

  // Loads a page of the library. A change of source or filter starts again
  // at once and the answer of an older load is dropped; "Show more" waits
  // for the load on its way.
  async function libLoad(page) {
    if (page > 1 && lib.busy) return;
    const mine = ++lib.seq;
    lib.busy = true;
    const grid = $('#cu-grid'), more = $('#cu-more');
    try {
      let got, pages;
      if (lib.src === 'pre') {
        const L = XC.presets().filter((p) => (!lib.shape || p.style === lib.shape) && (!lib.color || p.color === lib.color));
        pages = Math.max(1, Math.ceil(L.length / PER));
        got = L.slice((page - 1) * PER, page * PER).map((p) => ({ name: p.name, cfg: p.cfg }));
      } else {
        const q = new URLSearchParams({ kind: 'cursor', src: 'community', style: lib.shape, color: lib.color,
          page: String(page), per: String(PER) });
        const r = await api('/api/site/xhair?' + q.toString());
        const items = Array.isArray(r.items) ? r.items : [];
        pages = Number(r.pages) || 1;
        got = items.map((it) => ({ name: String((it && it.name) || ''), cfg: XC.clean(it && it.cfg) }));
      }
      if (mine !== lib.seq) return;
      lib.items = page === 1 ? got : lib.items.concat(got);
      lib.page = page;
      lib.pages = pages;
      grid.textContent = '';
      if (!lib.items.length) grid.appendChild(el('div', 'empty', 'Nothing here yet.'));
      for (const it of lib.items) {
        const { t, draw } = tile(it.cfg, it.name);
        grid.appendChild(t);
        draw();
      }
      more.hidden = lib.page >= lib.pages;
    } catch (e) {
      if (mine !== lib.seq) return;
      grid.textContent = '';
      grid.appendChild(el('div', 'empty', e.message));
      more.hidden = true;
    } finally {
      if (mine === lib.seq) lib.busy = false;
    }
  }

  // ---- the pane ----

  function build(box) {
    box.innerHTML = '<div class="grid2">' +
      '<div class="card span2 top"><div class="cu-mk">' +
      '<div class="stage cu-stage"><canvas id="cu-cv" width="560" height="300"></canvas></div>' +
      '<div class="cu-ctl"><h3>Shape</h3><div class="cu-shapes" id="cu-shapes"></div>' +
      '<h3 class="mt">Colour</h3><div class="swatches" id="cu-sw"></div>' +
      '<div class="row cu-pick"><input type="color" id="cu-col" aria-label="Colour"><code id="cu-colv"></code>' +
      '<label class="chk"><input type="checkbox" id="cu-fade"> <span>Fade to</span></label><input type="color" id="cu-col2" aria-label="Fade colour"></div>' +
      '<div class="slrow"><label for="cu-size">Size</label><input type="range" id="cu-size" min="16" max="96" step="2"><output id="cu-size-v"></output></div>' +
      '<div class="row cu-pick"><label class="chk"><input type="checkbox" id="cu-ol"> <span>Outline</span></label><input type="color" id="cu-olc" aria-label="Outline colour">' +
      '<label class="chk"><input type="checkbox" id="cu-glow"> <span>Glow</span></label></div></div></div>' +
      '<p class="cu-now" id="cu-now"></p>' +
      '<label class="chk"><input type="checkbox" id="cu-all"> <span>Change every cursor (link hand, text, busy, resize…) to match</span></label>' +
      '<label class="chk"><input type="checkbox" id="cu-keep"> <span>Keep it after Ombrel closes</span></label>' +
      '<div class="row"><button class="btn primary" id="cu-use">🖱️ Use as my mouse</button><button class="btn" id="cu-off">↺ Back to normal</button>' +
      '<button class="btn sm" id="cu-save">💾 Save</button><button class="btn sm" id="cu-code">📋 Code</button>' +
      '<button class="btn sm" id="cu-share">⬆ Share</button><button class="btn sm" id="cu-paste">📥 Paste code</button></div></div>' +
      '<div class="card span2"><h3>The full set</h3><div class="cu-set" id="cu-set"></div></div>' +
      '<div class="card span2"><h3>My cursors</h3><div class="tiles cu-tiles" id="cu-mine"></div></div>' +
      '<div class="card span2"><h3>Library</h3><div class="row"><div class="seg" id="cu-src"><button data-v="pre">Ready-made</button>' +
      '<button data-v="site">Member made</button></div></div><div class="row chips" id="cu-shape"></div><div class="row chips" id="cu-color"></div>' +
      '<div class="tiles cu-tiles" id="cu-grid"></div><div class="row"><button class="btn" id="cu-more" hidden>Show more</button></div></div></div>';

    for (const [key, name] of XC.SHAPES) {
      const b = el('button', 'cu-shape');
      b.dataset.v = key;
      b.title = name;
      b.setAttribute('aria-label', name);
      const cv = el('canvas');
      cv.width = cv.height = 44;
      b.appendChild(cv);
      b.addEventListener('click', () => change((c) => { c.shape = key; }));
      $('#cu-shapes', box).appendChild(b);
    }
    for (const [name, hex] of XC.COLORS) {
      const b = el('button', 'swatch');
      b.dataset.v = hex;
      b.title = name;
      b.setAttribute('aria-label', name);
      b.style.background = hex;
      b.addEventListener('click', () => change((c) => { c.color = hex; }));
      $('#cu-sw', box).appendChild(b);
    }
    const on = (id, ev, fn) => $(id, box).addEventListener(ev, (e) => change((c) => fn(c, e.target)));
    on('#cu-col', 'input', (c, t) => { c.color = t.value; });
    on('#cu-fade', 'change', (c, t) => { c.color2 = t.checked ? '#ffffff' : ''; });
    on('#cu-col2', 'input', (c, t) => { c.color2 = t.value; });
    on('#cu-size', 'input', (c, t) => { c.size = t.value; });
    on('#cu-ol', 'change', (c, t) => { c.ol.on = t.checked; });
    on('#cu-olc', 'input', (c, t) => { c.ol.color = t.value; });
    on('#cu-glow', 'change', (c, t) => { c.glow.on = t.checked; });

    $('#cu-use', box).addEventListener('click', () => useCursor(cs.doc, 'My cursor'));
    $('#cu-off', box).addEventListener('click', backToNormal);
    $('#cu-all', box).addEventListener('change', (e) => {
      cursorCfg().only = !e.target.checked;
      drawSet();
      if (O.S && O.S.cursorOn) useCursor(inUse(), cursorCfg().name);
      else O.save();
    });
    $('#cu-keep', box).addEventListener('change', (e) => { cursorCfg().keep = e.target.checked; O.save(); });
    $('#cu-save', box).addEventListener('click', () => {
      const n = prompt('Name your cursor', 'My cursor');
      const name = n == null ? '' : Array.from(n.trim()).slice(0, 40).join('');
      if (!name) return;
      const cu = cursorCfg();
      if (!Array.isArray(cu.list)) cu.list = [];
      cu.list.push({ id: '', name, code: XC.enc(cs.doc) });
      O.save();
      toast('Saved.');
      mine();
    });
    $('#cu-code', box).addEventListener('click', () => O.copy(XC.enc(cs.doc), 'Code copied.'));
    $('#cu-share', box).addEventListener('click', async () => {
      if (!O.C.username) return toast('Link your account first (bottom left).');
      const n = prompt('Name it for the library', 'My cursor');
      const name = n == null ? '' : n.trim();
      if (name.length < 2) return;
      try {
        await api('/api/site/xhair', { name, kind: 'cursor', cfg: XC.clean(cs.doc) });
        toast('Shared to the library!');
      } catch (err) {
        toast(err.message);
      }
    });
    $('#cu-paste', box).addEventListener('click', () => O.pasteDialog({
      title: 'Paste a cursor code', hint: 'Cursor codes start with TMC1:.', dec: XC.dec,
      add: (d) => { cs.doc = d; redraw(); },
    }));

    const chip = (txt, v, sw) => {
      const b = el('button', 'chip', txt);
      b.dataset.v = v;
      if (sw) {
        b.classList.add('dotc');
        b.style.setProperty('--c', sw);
      }
      return b;
    };
    $('#cu-shape', box).appendChild(chip('All', ''));
    for (const [k, n] of XC.SHAPES) $('#cu-shape', box).appendChild(chip(n, k));
    $('#cu-color', box).appendChild(chip('Any', ''));
    for (const [n, hex] of XC.COLORS) {
      const b = chip('', n, hex);
      b.title = n;
      b.setAttribute('aria-label', n);
      $('#cu-color', box).appendChild(b);
    }
    const mark = () => {
      $$('#cu-src button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === lib.src));
      $$('#cu-shape .chip', box).forEach((b) => b.classList.toggle('on', b.dataset.v === lib.shape));
      $$('#cu-color .chip', box).forEach((b) => b.classList.toggle('on', b.dataset.v === lib.color));
    };
    for (const [sel, key] of [['#cu-src button', 'src'], ['#cu-shape .chip', 'shape'], ['#cu-color .chip', 'color']]) {
      $$(sel, box).forEach((b) => b.addEventListener('click', () => {
        lib[key] = b.dataset.v;
        mark();
        libLoad(1);
      }));
    }
    $('#cu-more', box).addEventListener('click', () => libLoad(lib.page + 1));
    mark();
  }

  function cursorPane() {
    const box = $('#pane-cursor');
    if (!box || !O.C) return;
    if (!box.childElementCount) build(box);
    status();
    redraw();
    mine();
  }
  HOOK.cursor = cursorPane;
  HOOK['cursor:tick'] = status;
  HOOK['cursor:open'] = () => { cursorPane(); libLoad(1); };
})(this);
