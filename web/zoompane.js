// The zoom pane: the lens settings for every game or for one game, and a
// live preview of the lens over a scene photo drawn the way the program
// draws it over a game (reticle, ring, soft edge, shadow, dimming and the
// crosshair). The lens itself runs in the program; this pane only writes
// settings. The pure rules load under node too.
(function (root) {
  'use strict';
  const RETICLES = [['none', 'None'], ['duplex', 'Duplex'], ['mildot', 'Mil-dot'], ['chevron', 'Chevron'], ['reddot', 'Red dot'],
    ['circle', 'Circle'], ['german', 'Posts'], ['fine', 'Fine cross'], ['bdc', 'Bullet drop'], ['horseshoe', 'Horseshoe'],
    ['holo', 'Holographic'], ['tri', 'Triangle']];
  const DEFAULT = { zoom: 2.5, size: 320, shape: 'circle', toggle: false, border: true, cross: true, ringW: 2, ringColor: '',
    ringA: 0.9, feather: 2, dim: 0, reticle: 'none', retColor: '#ff2e4d', ease: 90, delay: 0, sens: 1, shadow: 0.45 };
  const RING_START = '#f0f6ff';
  const CHIPS = [1.5, 2, 3, 4, 6];

  const pct = (v) => Math.round(v * 100) + '%';
  // key, label, low, high, step, what the value shows as
  const SLIDERS = [
    ['zoom', 'Zoom', 1.25, 8, 0.25, (v) => v + '×'],
    ['size', 'Size', 160, 800, 10, (v) => v + ' px'],
    ['ringW', 'Thickness', 1, 8, 0.5, (v) => v + ' px'],
    ['ringA', 'Opacity', 0.1, 1, 0.05, pct],
    ['feather', 'Soft edge', 0, 40, 1, (v) => v + ' px'],
    ['shadow', 'Shadow', 0, 1, 0.05, (v) => (v === 0 ? 'Off' : pct(v))],
    ['dim', 'Dim around it', 0, 0.85, 0.05, pct],
    ['ease', 'Zoom-in time', 0, 400, 10, (v) => (v === 0 ? 'Instant' : v + ' ms')],
    ['delay', 'Hold delay', 0, 500, 10, (v) => (v === 0 ? 'None' : v + ' ms')],
    ['sens', 'Mouse speed', 0.2, 1, 0.05, (v) => (v >= 0.99 ? 'Same' : pct(v))],
  ];
  const shown = (k, v) => SLIDERS.find((s) => s[0] === k)[5](Number(v) || 0);

  const HINT = 'Open your game first, then come back and press this.';
  const ownLens = (g) => !!g && g.zoom === 'own' && !!g.scope && typeof g.scope === 'object';
  // The lens the controls edit: the chosen game's own, else the every-game one.
  function lensOf(C, game) {
    const g = game && C.games ? C.games[game] : null;
    return ownLens(g) ? g.scope : C.scope;
  }
  // The game list: every game, then each game by name (or key) with its mark.
  function gameEntries(games) {
    const L = Object.keys(games || {}).map((k) => {
      const g = games[k] || {};
      const mark = g.zoom === 'off' ? ' (zoom off)' : g.zoom !== 'own' ? ' (uses every-game settings)' : '';
      return { key: k, name: String(g.name || k), label: String(g.name || k) + mark };
    });
    L.sort((a, b) => a.name.localeCompare(b.name, 'en', { sensitivity: 'base' }) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
    return [{ key: '', label: 'These settings: every game' }].concat(L);
  }
  function buttonLabel(C, game) {
    if (!game) return 'Save for the game in front';
    return ownLens(C.games && C.games[game]) ? 'Use every-game settings' : 'Give this game its own';
  }
  // The program in front can take a lens of its own unless it is this panel.
  const noGame = (fg) => {
    const f = String(fg || '').toLowerCase();
    return !f || f.includes('ombrel') || f.includes('msedge');
  };
  // Gives a game its own lens or takes it away; answers the game and the toast.
  function toggleOwn(C, game, fg) {
    const key = game || String(fg || '');
    if (!game && noGame(fg)) return { game: '', toast: HINT };
    if (!C.games || typeof C.games !== 'object') C.games = {};
    if (!C.games[key]) C.games[key] = { name: key, xhair: '', zoom: '', display: '', cursor: '', ads: '', keep: false, boost: false, off: false };
    const g = C.games[key];
    const name = g.name || key;
    if (ownLens(g)) {
      g.zoom = '';
      delete g.scope;
      return { game: key, toast: name + ' now uses the every-game zoom.' };
    }
    g.zoom = 'own';
    g.scope = JSON.parse(JSON.stringify(C.scope));
    return { game: key, toast: name + ' has its own zoom now. Changes here apply to it.' };
  }
  function helpLine(lens, key) {
    return lens.toggle ? 'Press ' + key + ' to turn the zoom on, and again to turn it off.'
      : 'Hold ' + key + ' to zoom the middle of your screen. Let go to stop.';
  }
  // The lens side on a preview H pixels high.
  const lensSide = (size, H) => Math.min(0.9 * H, (Number(size) || DEFAULT.size) / 1080 * H * 1.6);

  // Draws a reticle centred at (c, c) of a picture n wide, at scale k.
  function reticle(g, kind, n, k, col) {
    const R = n / 2, c = n / 2, black = 'rgba(0,0,0,0.92)';
    const line = (x1, y1, x2, y2, w, style) => {
      g.strokeStyle = style;
      g.lineWidth = w;
      g.beginPath();
      g.moveTo(x1, y1);
      g.lineTo(x2, y2);
      g.stroke();
    };
    const cross = (w, reach) => {
      line(c - reach, c, c + reach, c, w, black);
      line(c, c - reach, c, c + reach, w, black);
    };
    const dot = (r, style, a = 1) => {
      g.globalAlpha = a;
      g.fillStyle = style;
      g.beginPath();
      g.arc(c, c, r, 0, Math.PI * 2);
      g.fill();
      g.globalAlpha = 1;
    };
    const ring = (r, w, a = 1) => {
      g.globalAlpha = a;
      g.strokeStyle = col;
      g.lineWidth = w;
      g.beginPath();
      g.arc(c, c, r, 0, Math.PI * 2);
      g.stroke();
      g.globalAlpha = 1;
    };
    const tri = (w, h) => {
      g.fillStyle = col;
      g.beginPath();
      g.moveTo(c, c);
      g.lineTo(c - w / 2, c + h);
      g.lineTo(c + w / 2, c + h);
      g.closePath();
      g.fill();
    };
    g.save();
    g.lineCap = 'butt';
    switch (kind) {
      case 'duplex':
        cross(1.2 * k, 0.9 * R);
        line(0, c, c - 0.9 * R, c, 4 * k, black);
        line(c + 0.9 * R, c, n, c, 4 * k, black);
        line(c, 0, c, c - 0.9 * R, 4 * k, black);
        line(c, c + 0.9 * R, c, n, 4 * k, black);
        dot(1.6 * k, col);
        break;
      case 'mildot':
        cross(1.2 * k, R);
        g.fillStyle = black;
        for (const f of [0.2, 0.4, 0.6, 0.8]) {
          for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            g.beginPath();
            g.arc(c + dx * f * R, c + dy * f * R, 2.2 * k, 0, Math.PI * 2);
            g.fill();
          }
        }
        break;
      case 'chevron':
        g.globalAlpha = 0.8;
        line(c, c + 18 * k, c, n, 1.6 * k, black);
        g.globalAlpha = 1;
        g.strokeStyle = col;
        g.lineWidth = 2.8 * k;
        g.lineCap = 'round';
        g.lineJoin = 'round';
        g.beginPath();
        g.moveTo(c - 14.4 * k, c + 18 * k);
        g.lineTo(c, c);
        g.lineTo(c + 14.4 * k, c + 18 * k);
        g.stroke();
        break;
      case 'reddot':
        dot(6 * k, col, 0.25);
        dot(3.2 * k, col);
        break;
      case 'circle':
        ring(0.18 * R, 1.6 * k);
        dot(1.8 * k, col);
        break;
      case 'fine':
        cross(0.8 * k, R);
        dot(1.2 * k, col);
        break;
      case 'bdc':
        cross(1.1 * k, R);
        for (let i = 1; i <= 4; i++) {
          const hw = R * (0.2 - 0.03 * i), y = c + 0.12 * R * i;
          line(c - hw, y, c + hw, y, 1.1 * k, black);
        }
        dot(1.8 * k, col);
        break;
      case 'horseshoe':
        g.strokeStyle = col;
        g.lineWidth = 2.6 * k;
        g.beginPath();
        g.arc(c, c, 0.14 * R, 0.7 * Math.PI, 2.3 * Math.PI);
        g.stroke();
        dot(2 * k, col);
        break;
      case 'holo':
        ring(0.3 * R, 1.4 * k, 0.9);
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) line(c + dx * 0.3 * R, c + dy * 0.3 * R, c + dx * 0.36 * R, c + dy * 0.36 * R, 2 * k, col);
        dot(2 * k, col);
        break;
      case 'tri':
        line(c, c + 0.07 * R, c, n, 2.4 * k, black);
        tri(0.084 * R, 0.07 * R);
        break;
      case 'german':
        line(c, c + 0.08 * R, c, n, 4 * k, black);
        line(0, c, c - 0.12 * R, c, 4 * k, black);
        line(c + 0.12 * R, c, n, c, 4 * k, black);
        tri(0.06 * R, 0.08 * R);
        break;
      default:
        break;
    }
    g.restore();
  }

  const pure = { RETICLES, DEFAULT, RING_START, SLIDERS, shown, HINT, lensOf, gameEntries, buttonLabel, noGame, toggleOwn,
    helpLine, lensSide, reticle };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, $$, toast, HOOK } = O;
  const doc = document;
  const el = O.el;
  const zs = { game: '', target: false, stage: null, frame: 0 };
  const keyText = () => O.keyLabel(O.C && O.C.keys ? O.C.keys.scope : null);
  const lens = () => lensOf(O.C, chosen());
  // The chosen game, while it is still in the list.
  const chosen = () => (zs.game && O.C.games && O.C.games[zs.game] ? zs.game : (zs.game = ''));
  const crossCfg = () => { const a = O.active(); return O.cfgOf(a && a.code); };
  const crossColour = () => { const c = crossCfg(); return c && c.color ? c.color : '#00ff66'; };
  const edit = (fn) => {
    fn(lens());
    O.save();
    paint();
  };

  // ---- the preview ----

  function lensPath(g, cx, cy, L, shape, inset) {
    g.beginPath();
    if (shape === 'square') g.rect(cx - L / 2 + inset, cy - L / 2 + inset, L - 2 * inset, L - 2 * inset);
    else g.arc(cx, cy, Math.max(0, L / 2 - inset), 0, Math.PI * 2);
  }
  function drawNow(scene) {
    const cv = $('#zm-cv');
    if (!cv || !cv.isConnected || !O.C) return;
    const px = O.fit(cv), W = cv.width, H = cv.height, g = cv.getContext('2d');
    const s = lens();
    // The scene (and test target) alone, which the lens magnifies.
    const base = doc.createElement('canvas');
    base.width = W;
    base.height = H;
    const b = base.getContext('2d');
    if (!O.SC || !O.SC.draw(b, W, H, scene, { again: draw })) O.plain(b, W, H, px);
    if (zs.target) {
      b.strokeStyle = 'rgba(255,60,60,0.9)';
      b.lineWidth = 2 * px;
      for (const r of [8, 18, 30]) {
        b.beginPath();
        b.arc(W / 2, H / 2, r * px, 0, Math.PI * 2);
        b.stroke();
      }
    }
    g.clearRect(0, 0, W, H);
    g.drawImage(base, 0, 0);
    const L = lensSide(s.size, H), cx = W / 2, cy = H / 2, shape = s.shape === 'square' ? 'square' : 'circle';
    if (s.dim > 0) {
      g.save();
      g.beginPath();
      g.rect(0, 0, W, H);
      if (shape === 'square') g.rect(cx - L / 2, cy - L / 2, L, L);
      else g.arc(cx, cy, L / 2, 0, Math.PI * 2);
      g.fillStyle = 'rgba(0,0,0,' + s.dim + ')';
      g.fill('evenodd');
      g.restore();
    }
    // The lens picture: the scene scaled about the centre, the reticle, the soft mask.
    const n = Math.max(1, Math.round(L));
    const pic = doc.createElement('canvas');
    pic.width = pic.height = n;
    const p = pic.getContext('2d');
    const z = Number(s.zoom) || DEFAULT.zoom;
    p.imageSmoothingQuality = 'high';
    p.drawImage(base, cx - n / 2 / z, cy - n / 2 / z, n / z, n / z, 0, 0, n, n);
    reticle(p, s.reticle, n, Math.max(1, L / 320), /^#[0-9a-f]{6}$/i.test(s.retColor) ? s.retColor : DEFAULT.retColor);
    const inset = (Number(s.feather) || 0) * px * 0.5;
    const mask = doc.createElement('canvas');
    mask.width = mask.height = n;
    const m = mask.getContext('2d');
    if (inset > 0) m.filter = 'blur(' + inset + 'px)';
    m.fillStyle = '#000';
    lensPath(m, n / 2, n / 2, n, shape, inset);
    m.fill();
    p.globalCompositeOperation = 'destination-in';
    p.drawImage(mask, 0, 0);
    p.globalCompositeOperation = 'source-over';
    if (s.shadow > 0) {
      g.save();
      g.shadowColor = 'rgba(0,0,0,' + Math.min(1, 1.3 * s.shadow) + ')';
      g.shadowBlur = Math.max(10, 0.07 * L);
      g.fillStyle = '#000';
      lensPath(g, cx, cy, L, shape, 1);
      g.fill();
      g.restore();
    }
    g.drawImage(pic, cx - n / 2, cy - n / 2);
    if (s.border && s.ringW > 0) {
      const w = s.ringW * px;
      g.save();
      g.globalAlpha = Number(s.ringA) || 0;
      g.strokeStyle = /^#[0-9a-f]{6}$/i.test(s.ringColor) ? s.ringColor : crossColour();
      g.lineWidth = w;
      lensPath(g, cx, cy, L, shape, w / 2);
      g.stroke();
      g.restore();
    }
    if (s.cross && O.X) O.X.draw(cv, crossCfg(), { zoom: 2 * px, keep: true });
  }
  function draw() {
    if (zs.frame) return;
    zs.frame = requestAnimationFrame(() => {
      zs.frame = 0;
      drawNow(zs.stage ? zs.stage.key() : O.SC ? O.SC.keyAt(4) : '');
    });
  }

  // ---- the pane ----

  function build(box) {
    box.innerHTML = '<div class="grid2 zm">' +
      '<div class="card span2"><div class="ch"><h3>Zoom lens</h3><span class="row"><b id="zm-onl"></b>' +
      '<label class="sw big"><input type="checkbox" id="zm-on" aria-label="Zoom on"><i></i></label></span></div>' +
      '<p class="mut" id="zm-help"></p></div>' +
      '<div class="card top"><div class="stage zm-stage"><canvas id="zm-cv" width="640" height="360"></canvas></div>' +
      '<label class="chk"><input type="checkbox" id="zm-target"> <span>Show a test target</span></label>' +
      '<div class="srow"><span>Zoom key</span><button class="kbtn" data-key="scope"></button></div>' +
      '<div class="row"><select id="zm-game" aria-label="Which game"></select></div>' +
      '<div class="row"><button class="btn sm" id="zm-own"></button><button class="btn sm muted" id="zm-def">↺ Defaults</button></div></div>' +
      '<div class="card" id="zm-ctl"><p class="note" id="zm-offnote" hidden>Zoom is off. Turn it on (top right) and hold your zoom key in a game. ' +
      'Games can turn it off for themselves in the Games tab.</p>' +
      '<div class="seg" id="zm-toggle"><button data-v="0">Hold to zoom</button><button data-v="1">Press on / off</button></div>' +
      '<div data-sl="zoom"></div><div class="row chips" id="zm-chips"></div><div data-sl="size"></div>' +
      '<div class="seg" id="zm-shape"><button data-v="circle">◯ Round</button><button data-v="square">▢ Square</button></div>' +
      '<label class="chk"><input type="checkbox" id="zm-border"> <span>Ring around it</span></label>' +
      '<div id="zm-ring"><div data-sl="ringW"></div><div class="row"><label class="chk"><input type="checkbox" id="zm-match"> ' +
      '<span>Match my crosshair color</span></label><input type="color" id="zm-ringc" aria-label="Ring color"></div><div data-sl="ringA"></div></div>' +
      '<div data-sl="feather"></div><div data-sl="shadow"></div><div data-sl="dim"></div><div data-sl="ease"></div>' +
      '<div data-sl="delay"></div><div data-sl="sens"></div>' +
      '<label class="chk"><input type="checkbox" id="zm-cross"> <span>Keep my crosshair on top while zoomed</span></label>' +
      '<h3 class="mt">Reticle</h3><div class="zm-rets" id="zm-rets"></div>' +
      '<div class="srow"><span>Reticle color</span><span class="row"><output id="zm-retv"></output><input type="color" id="zm-retc" aria-label="Reticle color"></span></div>' +
      '</div></div>';
    zs.stage = O.Stage($('.zm-stage', box), draw, 8000, 4);
    const mkSlider = ([k, label, lo, hi, step]) =>
      O.rangeRow('zm-' + k, k, label, lo, hi, step, (v) => edit((s) => { s[k] = v; }));
    for (const row of SLIDERS) $('[data-sl="' + row[0] + '"]', box).replaceWith(mkSlider(row));
    const pick = $('#zm-ringc', box);
    for (const z of CHIPS) {
      const b = el('button', 'chip', z + '×');
      b.dataset.z = String(z);
      b.addEventListener('click', () => edit((s) => { s.zoom = z; }));
      $('#zm-chips', box).appendChild(b);
    }
    for (const [k, label] of RETICLES) {
      const b = el('button', 'zm-ret');
      b.dataset.r = k;
      b.title = label;
      if (k === 'none') b.appendChild(el('span', 'zm-dash', '—'));
      else {
        const c = el('canvas');
        c.width = c.height = 96;
        const g = c.getContext('2d');
        g.fillStyle = '#9fb3c8';
        g.beginPath();
        g.arc(48, 48, 46, 0, Math.PI * 2);
        g.fill();
        reticle(g, k, 96, 0.8, '#ff2e4d');
        b.appendChild(c);
      }
      b.appendChild(el('span', '', label));
      b.addEventListener('click', () => edit((s) => { s.reticle = k; }));
      $('#zm-rets', box).appendChild(b);
    }
    $('#zm-on', box).addEventListener('change', (e) => {
      O.C.scopeOn = e.target.checked;
      O.save();
      toast(O.C.scopeOn ? 'Zoom is on. Hold ' + keyText() + ' in a game.' : 'Zoom is off.');
      paint();
    });
    $('#zm-target', box).addEventListener('change', (e) => { zs.target = e.target.checked; draw(); });
    $$('#zm-toggle button', box).forEach((b) => b.addEventListener('click', () => edit((s) => { s.toggle = b.dataset.v === '1'; })));
    $$('#zm-shape button', box).forEach((b) => b.addEventListener('click', () => edit((s) => { s.shape = b.dataset.v; })));
    $('#zm-border', box).addEventListener('change', (e) => edit((s) => { s.border = e.target.checked; }));
    $('#zm-cross', box).addEventListener('change', (e) => edit((s) => { s.cross = e.target.checked; }));
    $('#zm-match', box).addEventListener('change', (e) => edit((s) => { s.ringColor = e.target.checked ? '' : RING_START; }));
    pick.addEventListener('input', () => edit((s) => { s.ringColor = pick.value; }));
    $('#zm-retc', box).addEventListener('input', (e) => edit((s) => { s.retColor = e.target.value; }));
    $('#zm-game', box).addEventListener('change', (e) => { zs.game = e.target.value; paint(); });
    $('#zm-own', box).addEventListener('click', () => {
      const r = toggleOwn(O.C, chosen(), O.S && O.S.fg);
      toast(r.toast);
      if (!r.game) return;
      zs.game = r.game;
      O.save();
      paint();
    });
    $('#zm-def', box).addEventListener('click', () => {
      if (!confirm('Put the scope back to the defaults?')) return;
      edit((s) => Object.assign(s, JSON.parse(JSON.stringify(DEFAULT))));
    });
  }

  function paint() {
    const box = $('#pane-scope');
    const C = O.C;
    if (!box || !C || !C.scope) return;
    if (!$('#zm-cv', box)) build(box);
    const s = lens();
    $('#zm-on').checked = !!C.scopeOn;
    $('#zm-onl').textContent = C.scopeOn ? 'On' : 'Off';
    $('#zm-ctl').classList.toggle('zm-dim', !C.scopeOn);
    $('#zm-offnote').hidden = !!C.scopeOn;
    $('#zm-help').textContent = helpLine(s, keyText());
    const list = gameEntries(C.games);
    const sel = $('#zm-game');
    const want = list.map((e) => e.key + '\n' + e.label).join('\n');
    if (sel.dataset.have !== want) {
      sel.textContent = '';
      for (const e of list) {
        const o = el('option', '', e.label);
        o.value = e.key;
        sel.appendChild(o);
      }
      sel.dataset.have = want;
    }
    sel.value = chosen();
    $('#zm-own').textContent = buttonLabel(C, chosen());
    for (const inp of $$('#zm-ctl input[type=range]')) {
      const k = inp.dataset.k;
      // A value beyond the slider (set elsewhere) shows the slider at its end and stays until moved.
      if (doc.activeElement !== inp) inp.value = String(s[k]);
      inp.nextElementSibling.textContent = shown(k, s[k]);
    }
    $$('#zm-chips .chip').forEach((b) => b.classList.toggle('on', Number(b.dataset.z) === Number(s.zoom)));
    $$('#zm-toggle button').forEach((b) => b.classList.toggle('on', (b.dataset.v === '1') === !!s.toggle));
    $$('#zm-shape button').forEach((b) => b.classList.toggle('on', b.dataset.v === (s.shape === 'square' ? 'square' : 'circle')));
    $('#zm-border').checked = !!s.border;
    $('#zm-ring').classList.toggle('zm-faint', !s.border);
    $('#zm-cross').checked = !!s.cross;
    const match = !s.ringColor;
    $('#zm-match').checked = match;
    const pick = $('#zm-ringc');
    pick.disabled = match;
    if (doc.activeElement !== pick) pick.value = match ? crossColour().toLowerCase() : s.ringColor.toLowerCase();
    $$('#zm-rets .zm-ret').forEach((b) => b.classList.toggle('on', b.dataset.r === s.reticle));
    const rc = /^#[0-9a-f]{6}$/i.test(s.retColor) ? s.retColor : DEFAULT.retColor;
    if (doc.activeElement !== $('#zm-retc')) $('#zm-retc').value = rc.toLowerCase();
    $('#zm-retv').textContent = rc.toUpperCase();
    draw();
  }

  const chain = (name, f) => { const prev = HOOK[name]; HOOK[name] = () => { if (prev) prev(); f(); }; };
  chain('scope', paint);
  chain('scope:open', paint);
  // Opens the zoom tab on one game's lens.
  O.scope = (exe) => {
    zs.game = exe && O.C && O.C.games && O.C.games[exe] ? exe : '';
    O.goTab('scope');
  };
  O.XZoomPane = { stage: () => zs.stage, draw: drawNow };
})(this);
