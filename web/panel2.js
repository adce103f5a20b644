// The home pane (landing page with live previews, quick switches and keys),
// then the support pane. Works only through window.Ombrel.
(function (root) {
  'use strict';

  // The display preview's approximation of a profile: one table per channel.
  function dispTables(p) {
    p = p || {};
    const num = (v, d) => (Number.isFinite(Number(v)) ? Number(v) : d);
    const shadows = num(p.shadows, 0), gamma = num(p.gamma, 1) || 1, contrast = num(p.contrast, 1);
    const bright = num(p.bright, 0), temp = num(p.temp, 0);
    const f = temp < 0 ? [1, 1 + 0.12 * temp, 1 + 0.42 * temp] : [1 - 0.3 * temp, 1 - 0.08 * temp, 1];
    const t = [new Uint8Array(256), new Uint8Array(256), new Uint8Array(256)];
    for (let i = 0; i < 256; i++) {
      let x = i / 255;
      if (shadows > 0) x += (1 - (1 - x) * (1 - x) - x) * shadows;
      x = Math.pow(Math.max(0, x), 1 / gamma);
      x = (x - 0.5) * contrast + 0.5 + bright;
      for (let c = 0; c < 3; c++) t[c][i] = Math.max(0, Math.min(255, Math.round(x * f[c] * 255)));
    }
    const vib = num(p.vibrance, 0);
    return { t, sat: 1 + 0.9 * (vib === 0 ? 0.3 : (vib - 50) / 50) };
  }
  function dispApply(data, tb) {
    const [r, g, b] = tb.t;
    for (let i = 0; i < data.length; i += 4) {
      const R = r[data[i]], G = g[data[i + 1]], B = b[data[i + 2]];
      const m = (R + G + B) / 3;
      data[i] = Math.max(0, Math.min(255, m + (R - m) * tb.sat));
      data[i + 1] = Math.max(0, Math.min(255, m + (G - m) * tb.sat));
      data[i + 2] = Math.max(0, Math.min(255, m + (B - m) * tb.sat));
    }
  }
  // "Playing …" or the counts under the heading.
  function nowLine(C, S, libCount) {
    const games = (C && C.games) || {};
    const fg = S && S.fg;
    if (fg && Object.prototype.hasOwnProperty.call(games, fg)) {
      return 'Playing ' + ((games[fg] && games[fg].name) || fg) + ' · its own settings are on';
    }
    return Object.keys(games).length + ' games set up · ' + libCount + ' on this PC';
  }
  const plural = (n, one, many) => n + ' ' + (n === 1 ? one : many);

  if (typeof module === 'object' && module.exports) {
    module.exports = { dispTables, dispApply, nowLine, plural };
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, $$, api, toast, HOOK } = O;
  const doc = document;
  const SC = root.XScenes;
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  };

  // ---- library list shared with the games pane ----

  const lib = { list: [], at: 0, busy: null, scanning: false };
  let libT = 0;
  async function library(force) {
    if (lib.busy) return lib.list;
    if (!force && lib.list.length && Date.now() - lib.at < 20000) return lib.list;
    lib.busy = (async () => {
      try {
        const r = await api('/api/library' + (force ? '?rescan=1' : ''));
        lib.list = Array.isArray(r.games) ? r.games : [];
        lib.at = Date.now();
        lib.scanning = !!r.scanning;
        clearTimeout(libT);
        if (lib.scanning) {
          libT = setTimeout(() => {
            if (O.tab !== 'games' && O.tab !== 'home') return;
            library(true).then(() => { const f = HOOK[O.tab]; if (f) f(); });
          }, 2500);
        }
      } catch (e) { /* the list stays as it was */ }
      return lib.list;
    })();
    try {
      return await lib.busy;
    } finally {
      lib.busy = null;
    }
  }
  O.library = library;

  // ---- drawing helpers ----

  function sizeCv(cv) {
    const px = Math.min(2, Math.max(1, root.devicePixelRatio || 1));
    const w = Math.round(cv.clientWidth * px), h = Math.round(cv.clientHeight * px);
    if (w && h && (cv.width !== w || cv.height !== h)) {
      cv.width = w;
      cv.height = h;
    }
    return px;
  }
  function vign(g, W, H) {
    const r = g.createRadialGradient(W / 2, H / 2, 0.2 * Math.min(W, H), W / 2, H / 2, 0.7 * Math.max(W, H));
    r.addColorStop(0, 'rgba(0,0,0,0)');
    r.addColorStop(1, 'rgba(0,0,0,0.45)');
    g.fillStyle = r;
    g.fillRect(0, 0, W, H);
  }
  function label(g, text, x, y, px, o) {
    o = o || {};
    g.save();
    g.font = (o.bold ? '600 ' : '') + Math.round((o.size || 13) * px) + 'px "Segoe UI Variable", "Segoe UI", system-ui, sans-serif';
    const w = g.measureText(text).width, pad = 8 * px, h = (o.size || 13) * px + 10 * px;
    const bx = o.right ? x - w - pad * 2 : o.center ? x - w / 2 - pad : x;
    g.fillStyle = o.bg || 'rgba(3,6,12,0.72)';
    g.beginPath();
    if (g.roundRect) g.roundRect(bx, y, w + pad * 2, h, h / 2);
    else g.rect(bx, y, w + pad * 2, h);
    g.fill();
    g.fillStyle = o.color || '#e8f1ff';
    g.textBaseline = 'middle';
    g.fillText(text, bx + pad, y + h / 2 + px);
    g.restore();
  }
  const accent = () => getComputedStyle(doc.body).getPropertyValue('--acc').trim() || '#00e5ff';
  const again = () => drawAll(false);

  function activeCode() {
    const C = O.C;
    if (!C || !Array.isArray(C.list) || !C.list.length) return null;
    return C.list[C.active] || C.list[0];
  }
  function crosshairOf(code) {
    if (O.cfgOf) return O.cfgOf(code);
    if (O.X && O.X.dec) return O.X.dec(code) || (O.X.clean ? O.X.clean({}) : null);
    try {
      return JSON.parse(atob(String(code).slice(5)));
    } catch (e) {
      return null;
    }
  }
  // A plain cross in the crosshair's colour, for when the crosshair library is absent.
  function simpleCross(g, cx, cy, px, color) {
    g.save();
    g.strokeStyle = 'rgba(0,0,0,0.85)';
    g.lineWidth = 4 * px;
    const a = 6 * px, gap = 4 * px;
    const seg = () => {
      g.beginPath();
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        g.moveTo(cx + dx * gap, cy + dy * gap);
        g.lineTo(cx + dx * (gap + a * 2), cy + dy * (gap + a * 2));
      }
      g.stroke();
    };
    seg();
    g.strokeStyle = /^#[0-9a-f]{6}$/i.test(color) ? color : '#00ff66';
    g.lineWidth = 2 * px;
    seg();
    g.restore();
  }

  const P = {};
  P.xhair = (cv, g, W, H, px) => {
    SC.draw(g, W, H, 'trenches', { again });
    vign(g, W, H);
    const s = activeCode();
    const cfg = s ? crosshairOf(s.code) : null;
    if (O.X && O.X.draw && cfg) {
      const c2 = doc.createElement('canvas');
      c2.width = W;
      c2.height = H;
      O.X.draw(c2, cfg, { zoom: 3 * px });
      g.drawImage(c2, 0, 0);
    } else simpleCross(g, W / 2, H / 2, px * 2, cfg && cfg.color);
    label(g, s ? s.name : 'Crosshair', 12 * px, H - 38 * px, px);
  };
  P.zoom = (cv, g, W, H, px) => {
    const C = O.C, sc = (C && C.scope) || {};
    const dim = Math.max(0.3, Number(sc.dim) || 0);
    SC.draw(g, W, H, 'ruins', { again, dim });
    const im = SC.img('ruins', false);
    const r = 0.36 * H, z = Math.max(1, Number(sc.zoom) || 2);
    g.save();
    g.beginPath();
    g.arc(W / 2, H / 2, r, 0, Math.PI * 2);
    g.clip();
    if (im.complete && im.naturalWidth) {
      const base = Math.max(W / im.naturalWidth, H / im.naturalHeight) * z;
      const dw = im.naturalWidth * base, dh = im.naturalHeight * base;
      g.imageSmoothingQuality = 'high';
      g.drawImage(im, W / 2 - dw / 2, H / 2 - dh / 2, dw, dh);
    }
    g.restore();
    g.strokeStyle = /^#[0-9a-f]{6}$/i.test(sc.ringColor) ? sc.ringColor : '#ffffff';
    g.lineWidth = Math.max(1, (Number(sc.ringW) || 2) * px);
    g.beginPath();
    g.arc(W / 2, H / 2, r, 0, Math.PI * 2);
    g.stroke();
    const k = C && C.keys && C.keys.scope;
    label(g, (Math.round(z * 10) / 10) + '× · hold ' + (k && k.vk ? O.keyLabel(k) : 'your key'), 12 * px, H - 38 * px, px);
  };
  let dispCache = null;
  P.display = (cv, g, W, H, px) => {
    const ok = SC.draw(g, W, H, 'coastroad', { again });
    const C = O.C, list = (C && C.display && C.display.profiles) || [];
    const prof = list.find((p) => p.id === 'vivid') || list[0] || null;
    if (ok && prof) {
      const key = JSON.stringify(prof) + W + 'x' + H;
      if (!dispCache || dispCache.key !== key) {
        const half = Math.floor(W / 2);
        const d = g.getImageData(half, 0, W - half, H);
        dispApply(d.data, dispTables(prof));
        dispCache = { key, d, half };
      }
      g.putImageData(dispCache.d, dispCache.half, 0);
    }
    g.fillStyle = 'rgba(255,255,255,0.8)';
    g.fillRect(Math.floor(W / 2) - px, 0, 2 * px, H);
    label(g, 'Normal', 12 * px, 12 * px, px);
    label(g, prof ? String(prof.name || prof.id) : 'Profile', W - 12 * px, 12 * px, px, { right: true });
  };
  const ROLES = ['Normal', 'Help', 'Working', 'Busy', 'Precision', 'Text', 'Pen', 'No', 'Resize', 'Move', 'Link', 'Pin'];
  P.cursor = (cv, g, W, H, px) => {
    const pg = g.createRadialGradient(W / 2, 0.35 * H, 0, W / 2, 0.35 * H, 0.75 * Math.max(W, H));
    pg.addColorStop(0, '#132235');
    pg.addColorStop(1, '#05090f');
    g.fillStyle = pg;
    g.fillRect(0, 0, W, H);
    const cw = W / 6, ch = H / 2, acc = accent();
    ROLES.forEach((name, i) => {
      const x = (i % 6) * cw + cw / 2, y = Math.floor(i / 6) * ch + ch * 0.42;
      const s = Math.min(cw, ch) * 0.32;
      g.save();
      g.translate(x - s / 3, y - s / 2);
      g.beginPath();
      g.moveTo(0, 0);
      g.lineTo(0, s);
      g.lineTo(s * 0.28, s * 0.76);
      g.lineTo(s * 0.48, s * 1.1);
      g.lineTo(s * 0.62, s * 1.02);
      g.lineTo(s * 0.44, s * 0.7);
      g.lineTo(s * 0.78, s * 0.7);
      g.closePath();
      g.fillStyle = i % 3 === 1 ? acc : '#ffffff';
      g.strokeStyle = '#05090f';
      g.lineWidth = 2 * px;
      g.fill();
      g.stroke();
      g.restore();
      g.fillStyle = '#8fa3b8';
      g.font = Math.round(11 * px) + 'px "Segoe UI", system-ui, sans-serif';
      g.textAlign = 'center';
      g.fillText(name, x, y + s * 1.05);
      g.textAlign = 'start';
    });
  };
  P.replay = (cv, g, W, H, px, t) => {
    SC.draw(g, W, H, 'circuit', { again, dim: 0.35 });
    const p = (t % 4000) / 4000;
    const x0 = 24 * px, x1 = W - 24 * px, y = H - 46 * px, bh = 10 * px;
    g.fillStyle = 'rgba(255,255,255,0.15)';
    g.fillRect(x0, y, x1 - x0, bh);
    g.fillStyle = accent();
    g.fillRect(x0, y, (x1 - x0) * Math.min(1, p / 0.8), bh);
    label(g, 'Last 30 seconds', x0, y - 34 * px, px);
    if (p >= 0.8) label(g, '✓ Clip saved · uploading', x1, y - 34 * px, px, { right: true, color: '#5cf29a' });
    g.fillStyle = '#ff2e4d';
    g.beginPath();
    g.arc(x0 + 8 * px, 20 * px, 6 * px, 0, Math.PI * 2);
    g.fill();
  };
  P.sound = (cv, g, W, H, px, t) => {
    SC.draw(g, W, H, 'inferno', { again, dim: 0.45 });
    const n = 24, bw = (W - 40 * px) / n, acc = accent();
    for (let i = 0; i < n; i++) {
      const base = 0.35 + 0.3 * Math.sin(i / 3.2) + (i > 10 && i < 17 ? 0.25 : 0);
      const v = Math.max(0.08, Math.min(1, base + 0.12 * Math.sin(t / 300 + i * 0.9)));
      const h = v * (H - 90 * px);
      g.fillStyle = acc;
      g.globalAlpha = 0.85;
      g.fillRect(20 * px + i * bw + bw * 0.15, H - 26 * px - h, bw * 0.7, h);
    }
    g.globalAlpha = 1;
    label(g, 'Preset: Footsteps', 12 * px, 12 * px, px);
  };
  const VOICES = ['Robot', 'Deep', 'Chipmunk', 'Radio', 'Alien', 'Giant', 'Ghost'];
  P.voice = (cv, g, W, H, px, t) => {
    const pg = g.createLinearGradient(0, 0, W, H);
    pg.addColorStop(0, '#1a1033');
    pg.addColorStop(1, '#06121c');
    g.fillStyle = pg;
    g.fillRect(0, 0, W, H);
    const acc = accent(), on = Math.floor(t / 900) % 7, r = Math.min(W / 18, H / 7);
    g.strokeStyle = acc;
    g.lineWidth = 2 * px;
    g.globalAlpha = 0.7;
    g.beginPath();
    for (let x = 0; x <= W; x += 3 * px) {
      const y = H * 0.72 + Math.sin(x / (18 * px) + t / 120) * Math.sin(x / (70 * px) + t / 500) * 22 * px;
      x ? g.lineTo(x, y) : g.moveTo(x, y);
    }
    g.stroke();
    g.globalAlpha = 1;
    VOICES.forEach((name, i) => {
      const x = W / 2 + (i - 3) * r * 2.5, y = H * 0.36;
      g.beginPath();
      g.arc(x, y, r, 0, Math.PI * 2);
      g.fillStyle = i === on ? acc : 'rgba(255,255,255,0.12)';
      g.fill();
      g.fillStyle = i === on ? '#04101a' : '#c9d6e6';
      g.font = '600 ' + Math.round(r * 0.9) + 'px "Segoe UI", system-ui, sans-serif';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(name[0], x, y + px);
      g.textAlign = 'start';
      g.textBaseline = 'alphabetic';
    });
    label(g, 'Voice: ' + VOICES[on], W / 2, H - 40 * px, px, { center: true });
  };
  P.board = (cv, g, W, H, px, t) => {
    g.fillStyle = '#0b1220';
    g.fillRect(0, 0, W, H);
    const acc = accent(), mid = H * 0.32, x0 = 20 * px, x1 = W - 20 * px;
    const a = 0.25 + 0.05 * Math.sin(t / 900), b = 0.72 + 0.05 * Math.cos(t / 1100);
    for (let x = x0; x < x1; x += 3 * px) {
      const u = (x - x0) / (x1 - x0);
      const h = (0.2 + 0.8 * Math.abs(Math.sin(u * 37) * Math.sin(u * 5.3))) * H * 0.22;
      g.fillStyle = u >= a && u <= b ? acc : 'rgba(255,255,255,0.18)';
      g.fillRect(x, mid - h / 2, 2 * px, h);
    }
    g.fillStyle = '#ffffff';
    for (const u of [a, b]) g.fillRect(x0 + u * (x1 - x0) - px, mid - H * 0.16, 2 * px, H * 0.32);
    const lit = Math.floor(t / 700) % 4, pw = (x1 - x0 - 30 * px) / 4;
    ['Airhorn', 'Laugh', 'Drum', 'Wow'].forEach((n, i) => {
      const x = x0 + i * (pw + 10 * px), y = H * 0.58;
      g.fillStyle = i === lit ? acc : 'rgba(255,255,255,0.08)';
      g.beginPath();
      if (g.roundRect) g.roundRect(x, y, pw, H * 0.3, 10 * px);
      else g.rect(x, y, pw, H * 0.3);
      g.fill();
      g.fillStyle = i === lit ? '#04101a' : '#c9d6e6';
      g.font = '600 ' + Math.round(13 * px) + 'px "Segoe UI", system-ui, sans-serif';
      g.textAlign = 'center';
      g.fillText(n, x + pw / 2, y + H * 0.17);
      g.textAlign = 'start';
    });
  };
  P.aim = (cv, g, W, H, px) => {
    g.fillStyle = '#070c14';
    g.fillRect(0, 0, W, H);
    g.strokeStyle = 'rgba(0,229,255,0.08)';
    g.lineWidth = px;
    for (let x = 0; x < W; x += 22 * px) { g.beginPath(); g.moveTo(x, 0); g.lineTo(x, H); g.stroke(); }
    for (let y = 0; y < H; y += 22 * px) { g.beginPath(); g.moveTo(0, y); g.lineTo(W, y); g.stroke(); }
    for (const [fx, fy] of [[0.3, 0.4], [0.62, 0.3], [0.72, 0.62]]) {
      const x = W * fx, y = H * fy, r = H * 0.07;
      for (const [k, c] of [[1, '#ff2e4d'], [0.66, '#ffffff'], [0.33, '#ff2e4d']]) {
        g.beginPath();
        g.arc(x, y, r * k, 0, Math.PI * 2);
        g.fillStyle = c;
        g.fill();
      }
    }
    const s = activeCode(), cfg = s ? crosshairOf(s.code) : null;
    simpleCross(g, W * 0.5, H * 0.5, px * 1.6, cfg && cfg.color);
    label(g, 'Gridshot · 42 hits · 94%', 12 * px, H - 38 * px, px);
  };
  P.hud = (cv, g, W, H, px) => {
    SC.draw(g, W, H, 'greenway', { again });
    vign(g, W, H);
    const x = 14 * px, y = 14 * px, rows = [['TIME', new Date().toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit' })], ['SESSION', '1:24:07'], ['PING', '18 ms']];
    g.fillStyle = 'rgba(3,6,12,0.7)';
    g.beginPath();
    if (g.roundRect) g.roundRect(x, y, 150 * px, 84 * px, 10 * px);
    else g.rect(x, y, 150 * px, 84 * px);
    g.fill();
    g.font = Math.round(12 * px) + 'px "Segoe UI", system-ui, sans-serif';
    rows.forEach(([k, v], i) => {
      g.fillStyle = '#8fa3b8';
      g.fillText(k, x + 12 * px, y + 24 * px + i * 22 * px);
      g.fillStyle = '#e8f1ff';
      g.textAlign = 'right';
      g.fillText(v, x + 138 * px, y + 24 * px + i * 22 * px);
      g.textAlign = 'start';
    });
    const k = 26 * px, bx = W - 3 * k - 30 * px, by = H - 2 * k - 24 * px;
    [['W', 1, 0], ['A', 0, 1], ['S', 1, 1], ['D', 2, 1]].forEach(([c, cx, cy]) => {
      g.fillStyle = c === 'W' ? accent() : 'rgba(3,6,12,0.7)';
      g.fillRect(bx + cx * (k + 4 * px), by + cy * (k + 4 * px), k, k);
      g.fillStyle = c === 'W' ? '#04101a' : '#e8f1ff';
      g.textAlign = 'center';
      g.fillText(c, bx + cx * (k + 4 * px) + k / 2, by + cy * (k + 4 * px) + k * 0.65);
      g.textAlign = 'start';
    });
  };
  const MOVING = new Set(['replay', 'sound', 'voice', 'board']);

  // ---- cards ----

  const keyOf = (n) => (O.C && O.C.keys ? O.C.keys[n] : null);
  const deckPics = () => {
    const out = [];
    const pages = (O.C && O.C.deck && O.C.deck.pages) || [];
    for (const pg of pages) for (const b of pg.buttons || []) if (b && b.img) out.push(b.img);
    return out;
  };
  const presetCount = () => {
    try {
      return O.X && O.X.presets ? O.X.presets().length : 0;
    } catch (e) {
      return 0;
    }
  };
  function cardDefs() {
    const C = O.C || {}, S = O.S || {};
    const games = Object.keys(C.games || {}).length;
    const pics = deckPics().length;
    const profs = ((C.display && C.display.profiles) || []).slice(0, 3).map((p) => p.name || p.id);
    const hud = C.hud || {};
    const pk = keyOf('panic');
    const n = presetCount();
    return [
      { id: 'xhair', tab: 'xhair', cap: 'Aim', title: 'A crosshair over any game', on: !!C.show, key: 'toggle', pic: 'canvas',
        text: 'A sharp crosshair drawn on top of every game, in exactly the spot you want it.',
        pts: [n ? O.fmt(n) + ' ready-made crosshairs, or make your own' : 'Ready-made crosshairs, or make your own', 'Hides while you aim down sights', 'Its own crosshair per game'] },
      { id: 'zoom', tab: 'scope', cap: 'Aim', title: 'A real zoom, on any key', on: !!C.scopeOn, key: 'scope', pic: 'canvas',
        text: 'Hold a key and a lens magnifies the middle of your screen — smooth, sharp and with your own reticle.',
        pts: ['1.5× to 8× magnification', 'Round or square lens with a ring', 'Hold or toggle'] },
      { id: 'games', tab: 'games', cap: 'Play', title: 'Every game on your PC', on: games > 0, pic: 'covers',
        text: 'Steam, Epic, Xbox, GOG and the rest in one library, with play time and streaks.',
        pts: [lib.at ? plural(lib.list.length, 'game found', 'games found') : '…', plural(games, 'game set up', 'games set up'), 'Launch in one click'] },
      { id: 'display', tab: 'display', cap: 'Look', title: 'Night vision and better colors', on: !!S.display, key: 'display', pic: 'canvas',
        text: 'Brighter shadows and richer colours per game, switched on by a key.',
        pts: [profs.length ? profs.join(', ') : 'Ready-made profiles', 'Gamma, contrast and vibrance', 'Back to normal on quit'] },
      { id: 'deck', tab: 'deck', cap: 'Play', title: 'Your own stream-deck', on: pics > 0, key: 'deck', pic: 'deck',
        text: 'Buttons for keys, apps, sounds and your own switches — here, in a pop-out window or on a Stream Deck.',
        pts: [plural(pics, 'button made', 'buttons made'), 'Thousands of icons', 'Works with Elgato hardware'] },
      { id: 'cursor', tab: 'cursor', cap: 'Look', title: 'A whole cursor set, your style', on: !!S.cursorOn, pic: 'canvas',
        text: 'Replace every Windows cursor with a matching set, from the library or made by you.',
        pts: ['All 17 cursor roles', 'Only in games, if you like', 'Put back with one click'] },
      { id: 'replay', tab: 'replay', cap: 'Play', title: 'Instant replay', on: !!(C.replay && C.replay.on), key: 'clip', pic: 'canvas',
        text: 'Press a key to keep the last moments of your game as a clip.',
        pts: ['Uses Windows’ own recording', 'Clips sorted by game', 'Share a link'] },
      { id: 'sound', tab: 'sound', cap: 'Audio', title: 'Hear footsteps first', on: !!(C.sound && C.sound.preset && C.sound.preset !== 'off'), key: 'mic', pic: 'canvas',
        text: 'A system-wide equaliser tuned for games, plus live meters for what you hear and your mic.',
        pts: ['Footsteps, voices and bass presets', 'Your own curve', 'Mute your mic from anywhere'] },
      { id: 'voice', tab: 'voice', cap: 'Audio', title: 'Sound like anyone', on: !!(C.voice && C.voice.on), key: 'voice', pic: 'canvas',
        text: 'Change your voice live in any voice chat, with dozens of ready-made voices.',
        pts: ['Robots, monsters, radio and more', 'Make your own voice', 'Noise cleaning for your mic'] },
      { id: 'board', tab: 'board', cap: 'Audio', title: 'A soundboard, into your mic', on: false, pic: 'canvas',
        text: 'Clip the last seconds of any sound and play it into your mic for your friends.',
        pts: ['Clip what you just heard', 'Trim and name sounds', 'Play from a key or the deck'] },
      { id: 'aim', tab: 'aim', cap: 'Aim', title: 'Warm up your aim', on: false, pic: 'canvas',
        text: 'Short drills with your own crosshair before you play.',
        pts: ['Gridshot, tracking and flicks', 'Scores over time', 'Your sensitivity'] },
      { id: 'hud', tab: 'hud', cap: 'Look', title: 'A clean HUD', on: !!((hud.info && hud.info.on) || (hud.keys && hud.keys.on) || (hud.notes && hud.notes.on)), pic: 'canvas',
        text: 'Time, session, ping, CPU and GPU in a small panel over your game.',
        pts: ['Pick what it shows', 'Any corner of the screen', 'Panic: ' + (pk && pk.vk ? O.keyLabel(pk) : 'not set')] },
      { id: 'perf', tab: 'perf', cap: 'Play', title: 'Performance, without the guesswork', on: !!(C.perf && (C.perf.plan || C.perf.timer)), pic: 'pc',
        text: 'The Windows switches that matter for games, checked and set in one place.',
        pts: ['Power plan while playing', 'Timer resolution', 'Keep a game running in the background'] },
    ];
  }

  const tabLabel = (t) => {
    const b = $('.tb[data-tab="' + t + '"] .tl');
    return b ? b.textContent : t;
  };
  let cardSig = '';
  const canvases = new Map();
  const visible = new Set();
  const io = 'IntersectionObserver' in root ? new IntersectionObserver((es) => {
    for (const e of es) {
      const id = e.target.dataset.pv;
      if (e.isIntersecting) {
        visible.add(id);
        drawOne(id);
      } else visible.delete(id);
    }
  }, { rootMargin: '100px' }) : null;

  function drawOne(id) {
    const cv = canvases.get(id);
    if (!cv || !P[id] || !cv.isConnected) return;
    const px = sizeCv(cv);
    const g = cv.getContext('2d', { willReadFrequently: id === 'display' });
    try {
      P[id](cv, g, cv.width, cv.height, px, performance.now());
    } catch (e) {
      console.error('home preview ' + id + ':', e);
    }
  }
  function drawAll() {
    for (const id of visible) drawOne(id);
  }

  function drawCards(force) {
    const C = O.C, S = O.S || {};
    if (!C) return;
    const sig = JSON.stringify([C.show, C.scopeOn, C.replay && C.replay.on, C.sound && C.sound.preset, S.display, S.cursorOn,
      lib.list.length, Object.keys(C.games || {}).length, C.active, C.hud]);
    if (!force && sig === cardSig) return;
    cardSig = sig;
    const box = $('#home-cards');
    if (io) for (const cv of canvases.values()) io.unobserve(cv);
    canvases.clear();
    visible.clear();
    box.textContent = '';
    cardDefs().forEach((d, i) => {
      const card = el('div', 'card fcard' + (i % 2 ? ' flip' : ''));
      card.id = 'fc-' + d.id;
      const txt = el('div', 'ftxt');
      txt.append(el('div', 'cap', d.cap), el('h2', null, d.title), el('p', null, d.text));
      const ul = el('ul');
      d.pts.forEach((p) => ul.appendChild(el('li', null, p)));
      txt.appendChild(ul);
      const fm = el('div', 'fm');
      const go = el('button', 'btn primary sm', 'Open ' + tabLabel(d.tab));
      go.dataset.go = d.tab;
      fm.appendChild(go);
      if (d.id !== 'board' && d.id !== 'aim') fm.appendChild(el('span', 'badge' + (d.on ? ' on' : ''), d.on ? 'On' : 'Off'));
      if (d.key) {
        const k = keyOf(d.key);
        fm.append(el('span', 'mut', 'Key'), el('span', 'kbd', O.keyLabel(k)));
      }
      txt.appendChild(fm);
      const pic = el('div', 'fpic');
      if (d.pic === 'canvas') {
        const cv = el('canvas');
        cv.dataset.pv = d.id;
        pic.appendChild(cv);
        canvases.set(d.id, cv);
        if (io) io.observe(cv);
      } else if (d.pic === 'covers') pic.appendChild(coversBox());
      else if (d.pic === 'deck') pic.appendChild(deckBox());
      else if (d.pic === 'pc') pic.appendChild(pcBox());
      card.append(txt, pic);
      box.appendChild(card);
    });
    if (!io) for (const id of canvases.keys()) { visible.add(id); drawOne(id); }
  }

  function coversBox() {
    const games = lib.list.slice().sort((a, b) => (Number(b.played) || 0) - (Number(a.played) || 0)).slice(0, 7);
    const box = el('div', 'covers' + (games.length ? '' : ' ex'));
    if (games.length) {
      for (const gm of games) {
        const b = el('button', 'cover');
        const im = el('img');
        im.alt = '';
        im.loading = 'lazy';
        im.dataset.fb = 'card';
        im.src = '/api/art?id=' + encodeURIComponent(gm.id) + '&t=cover';
        b.append(im, el('span', null, gm.name || ''));
        b.addEventListener('click', () => (O.openGame ? O.openGame(gm.id) : O.goTab('games')));
        box.appendChild(b);
      }
    } else {
      ['forest', 'snowline', 'inferno', 'sunset', 'ruins'].forEach((k, i) => {
        const b = el('button', 'cover');
        b.dataset.go = 'games';
        const im = el('img');
        im.alt = '';
        im.dataset.fb = 'card';
        im.src = SC.url(k, true);
        b.append(im, el('span', null, i === 2 ? 'Your games go here' : 'Example'));
        box.appendChild(b);
      });
    }
    return box;
  }

  const BRANDS = [['steam', '#171a21'], ['discord', '#5865f2'], ['twitch', '#9146ff'], ['spotify', '#1db954'],
    ['youtube', '#ff0000'], ['obsstudio', '#302e31'], ['playstation', '#003791'], ['epicgames', '#313131'],
    ['xbox', '#107c10'], ['battledotnet', '#148eff'], ['riotgames', '#d32936'], ['ubisoft', '#0070ff'],
    ['nvidia', '#76b900'], ['reddit', '#ff4500'], ['kick', '#1b1b1b']];
  const iconSets = {};
  function iconSet(key) {
    if (!iconSets[key]) {
      iconSets[key] = fetch('/web/icons/' + key + '.json.gz?v=' + encodeURIComponent(doc.body.dataset.ver || ''))
        .then((r) => (r.ok ? r.json() : null)).catch(() => null);
    }
    return iconSets[key];
  }
  function svgOf(set, name) {
    if (!set || !Array.isArray(set.n)) return null;
    const i = set.n.indexOf(name);
    if (i < 0) return null;
    const ns = 'http://www.w3.org/2000/svg';
    const svg = doc.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', String(Array.isArray(set.vb) ? set.vb[i] : set.vb || '0 0 24 24'));
    const p = doc.createElementNS(ns, 'path');
    p.setAttribute('d', String(set.d[i] || ''));
    svg.appendChild(p);
    return svg;
  }
  function deckBox() {
    const box = el('div', 'dtiles');
    const pics = deckPics().slice(0, 15);
    for (let i = 0; i < 15; i++) {
      const t = el('div', 'dtile');
      if (pics[i] && /^data:image\/(png|jpeg|webp);base64,/.test(pics[i])) {
        const im = el('img');
        im.alt = '';
        im.dataset.fb = 'rm';
        im.src = pics[i];
        t.appendChild(im);
      }
      box.appendChild(t);
    }
    if (!pics.length) {
      Promise.all([iconSet('brands'), iconSet('fabrands')]).then(([a, b]) => {
        if (!a && !b) return;
        const tiles = $$('.dtile', box);
        BRANDS.forEach(([name, col], i) => {
          const svg = svgOf(a, name) || svgOf(b, name);
          if (!svg || !tiles[i]) return;
          tiles[i].style.background = col;
          tiles[i].appendChild(svg);
        });
      });
    }
    return box;
  }

  let perfT = 0;
  function pcBox() {
    const box = el('div', 'pcp');
    box.appendChild(el('div', 'mut', 'Checking your PC…'));
    api('/api/perf').then((r) => {
      box.textContent = '';
      const row = (k, v, good) => {
        const d = el('div', 'pr');
        d.append(el('span', null, k), el('b', good ? 'good' : 'meh', v));
        box.appendChild(d);
      };
      row('Power plan', String(r.planName || r.plan || '—'), r.plan && r.plan !== 'balanced');
      row('Game Mode', r.gameMode ? 'On' : 'Off', !!r.gameMode);
      row('Mouse acceleration', r.accel ? 'On' : 'Off', !r.accel);
      row('GPU scheduling', r.hags ? 'On' : 'Off', !!r.hags);
      for (const [k, id] of [['CPU', 'cpu'], ['GPU', 'gpu'], ['Memory', 'mem']]) {
        const d = el('div', 'pb');
        d.dataset.k = id;
        const bar = el('div', 'bar');
        bar.appendChild(el('i'));
        d.append(el('span', 'mut', k), bar, el('span', null, '…'));
        box.appendChild(d);
      }
      perfBars(box, r);
    }).catch(() => { /* keeps "Checking your PC…" */ });
    return box;
  }
  function perfBars(box, r) {
    for (const d of $$('.pb', box)) {
      const k = d.dataset.k;
      const known = k === 'mem' || r.sysOK;
      const v = Math.max(0, Math.min(100, Math.round(Number(r[k]) || 0)));
      d.querySelector('i').style.width = known ? v + '%' : '0%';
      d.lastChild.textContent = known ? v + '%' : '…';
    }
  }
  setInterval(async () => {
    if (O.tab !== 'home' || doc.hidden) return;
    const box = $('#fc-perf .pcp');
    if (!box || !$('.pb', box)) return;
    try {
      perfBars(box, await api('/api/perf/live'));
    } catch (e) { /* next time */ }
  }, 2000);

  // ---- top: rows, now playing, switches, keys ----

  function buildRows() {
    const rows = $$('#home-rows .hrow');
    if (!rows.length || rows[0].childElementCount || !SC) return;
    const keys = SC.LIST.concat(SC.DRIVE).map((s) => s[0]);
    const per = [[], [], []];
    keys.forEach((k, i) => per[i % 3].push(k));
    per.forEach((list, r) => {
      for (const k of list.concat(list)) {
        const im = el('img');
        im.alt = '';
        im.dataset.fb = 'rm';
        im.src = SC.url(k, true);
        rows[r].appendChild(im);
      }
    });
  }

  function switches() {
    const C = O.C, S = O.S || {};
    const box = $('#home-sw');
    if (!C || !box) return;
    const disp = (C.display && C.display.profiles) || [];
    const defs = [
      ['Crosshair', !!C.show, 'toggle', () => { C.show = !C.show; O.save(true); }],
      ['Zoom', !!C.scopeOn, 'scope', () => { C.scopeOn = !C.scopeOn; O.save(true); }],
      ['Cursor', !!S.cursorOn, null, () => {
        if (!S.cursorOn) return O.goTab('cursor');
        const cu = C.cursor || {};
        api('/api/cursor', { on: false, only: !!cu.only, keep: !!cu.keep }).catch((e) => toast(e.message));
        setTimeout(O.refresh, 300);
      }],
      ['Display', !!S.dispManual, 'display', () => {
        const prof = disp.find((p) => p.id === (C.display && C.display.hotkey));
        const req = S.dispManual || !prof ? api('/api/display/test?off=1', {}) : api('/api/display/test', prof);
        req.catch((e) => toast(e.message));
        setTimeout(O.refresh, 300);
      }],
      ['Replay', !!(C.replay && C.replay.on), 'clip', () => {
        if (!C.replay) C.replay = {};
        C.replay.on = !C.replay.on;
        O.save(true);
        if (C.replay.on) api('/api/replay?do=enable&v=1', {}).catch((e) => toast(e.message));
      }],
      ['Discord', !!C.discord, null, () => { C.discord = !C.discord; O.save(true); }],
    ];
    box.textContent = '';
    for (const [name, on, key, act] of defs) {
      const b = el('button', 'qs' + (on ? ' on' : ''));
      b.append(el('i', 'dot'), el('span', null, name), el('span', 'st', on ? 'On' : 'Off'));
      const k = key ? keyOf(key) : null;
      if (k && k.vk) b.appendChild(el('span', 'kchip', O.keyLabel(k)));
      b.addEventListener('click', () => {
        act();
        setTimeout(() => { switches(); drawCards(); }, 120);
      });
      box.appendChild(b);
    }
  }

  const HOME_KEYS = [['toggle', 'Crosshair on / off'], ['scope', 'Zoom'], ['keep', 'Keep a game running'],
    ['display', 'Display profile'], ['clip', 'Save a clip'], ['deck', 'Open the deck'], ['mic', 'Mute mic'],
    ['panic', 'Hide everything']];
  function homeKeys() {
    const box = $('#home-keys');
    if (!box) return;
    box.textContent = '';
    for (const [k, text] of HOME_KEYS) {
      const r = el('div', 'srow');
      r.append(el('span', null, text), el('span', 'kbd', O.keyLabel(keyOf(k))));
      box.appendChild(r);
    }
  }

  function home() {
    if (!O.C) return;
    buildRows();
    $('#home-now').textContent = nowLine(O.C, O.S, lib.list.length);
    switches();
    homeKeys();
    drawCards(false);
  }
  HOOK.home = home;
  HOOK['home:tick'] = home;
  HOOK['home:open'] = async () => {
    await library(false);
    if (O.tab !== 'home') return;
    home();
    drawCards(true);
  };
  $('#home-more').addEventListener('click', () => {
    const c = $('#home-cards');
    if (c) c.scrollIntoView({ behavior: O.RM ? 'auto' : 'smooth', block: 'start' });
  });
  setInterval(() => {
    if (O.tab !== 'home' || O.RM || doc.hidden || doc.body.classList.contains('calm')) return;
    for (const id of visible) if (MOVING.has(id)) drawOne(id);
  }, 50);
  root.addEventListener('resize', () => { dispCache = null; drawAll(); });

  // ---- support ----

  let kind = 'bug';
  $$('#sp-kind button').forEach((b) => b.addEventListener('click', () => {
    kind = b.dataset.v;
    $$('#sp-kind button').forEach((x) => x.classList.toggle('on', x === b));
  }));
  $('#sp-send').addEventListener('click', async (e) => {
    const subject = $('#sp-subj').value.trim(), message = $('#sp-msg').value.trim();
    if (subject.length < 3) return toast('Add a short subject.');
    if (message.length < 10) return toast('Tell us a bit more.');
    const btn = e.currentTarget;
    btn.disabled = true;
    try {
      await api('/api/support', { kind, subject, message, info: $('#sp-info').checked });
      $('#sp-subj').value = '';
      $('#sp-msg').value = '';
      $('#sp-st').textContent = 'Sent. You’ll see the answer on the website under Contact → your tickets.';
      toast('Sent to the TALMERIC team.');
    } catch (err) {
      toast(err.message);
    } finally {
      btn.disabled = false;
    }
  });
})(this);
