// The home pane (landing page with live previews, quick switches and keys),
// then the support pane. Works only through window.Ombrel.
(function (root) {
  'use strict';

  // The display preview's approximation of a profile: the display pane's
  // colour tables and a saturation factor of the home preview's own.
  const XD = typeof module === 'object' && module.exports ? require('./xdisplay.js') : root.XDisplay;
  function dispTables(p) {
    p = p || {};
    const vib = Number.isFinite(Number(p.vibrance)) ? Number(p.vibrance) : 0;
    return { t: XD.lut(p), sat: 1 + 0.9 * (vib === 0 ? 0.3 : (vib - 50) / 50) };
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
  const el = O.el;

  // ---- library list shared with the games pane ----

  const lib = { list: [], at: 0, busy: null, scanning: false };
  let libT = 0;
  // The list, kept for 20 s; `how` "rescan" starts a new scan first, "fresh"
  // skips the kept list. While the program is still scanning the list is asked
  // for again every 2.5 s (a plain ask: the scan that runs is not restarted).
  async function library(how) {
    if (lib.busy) return lib.busy;
    if (!how && lib.list.length && Date.now() - lib.at < 20000) return lib.list;
    lib.busy = (async () => {
      try {
        const r = await api('/api/library' + (how === 'rescan' ? '?rescan=1' : ''));
        lib.list = Array.isArray(r.games) ? r.games : [];
        lib.at = Date.now();
        lib.scanning = !!r.scanning;
        clearTimeout(libT);
        if (lib.scanning) {
          libT = setTimeout(() => {
            if (O.tab !== 'games' && O.tab !== 'home') return;
            library('fresh').then(() => { const f = HOOK[O.tab]; if (f) f(); });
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
  O.libList = () => lib.list;
  O.libBusy = () => !!lib.busy || lib.scanning || !lib.at;
  O.libDrop = () => { lib.at = 0; };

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

  // ---- crosshair panes: shared drawing helpers, my crosshairs, library, studio ----

  const X = root.XHair;

  // Pixel size = shown width x device pixel ratio (1..3), keeping the designed aspect.
  function fit(cv) {
    const px = Math.min(3, Math.max(1, root.devicePixelRatio || 1));
    if (!cv._asp) cv._asp = cv.height / cv.width;
    const w = Math.round((cv.clientWidth || cv.width) * px), h = Math.round(w * cv._asp);
    if (w && h && (cv.width !== w || cv.height !== h)) {
      cv.width = w;
      cv.height = h;
    }
    return px;
  }
  function plain(g, W, H, px) {
    const r = g.createRadialGradient(W / 2, 0.35 * H, 0, W / 2, 0.35 * H, 0.75 * Math.max(W, H));
    r.addColorStop(0, '#132235');
    r.addColorStop(1, '#05090f');
    g.fillStyle = r;
    g.fillRect(0, 0, W, H);
    g.fillStyle = 'rgba(0,229,255,0.06)';
    const step = 22 * px;
    for (let x = 0; x < W; x += step) g.fillRect(Math.round(x), 0, 1, H);
    for (let y = 0; y < H; y += step) g.fillRect(0, Math.round(y), W, 1);
  }
  function drawX(cv, c, o) {
    o = o || {};
    const px = fit(cv), g = cv.getContext('2d'), W = cv.width, H = cv.height;
    const scene = o.scene || 'rain';
    if (SC) SC.draw(g, W, H, scene, { small: o.small, again: () => drawX(cv, c, o) });
    else plain(g, W, H, px);
    vign(g, W, H);
    if (X) X.draw(cv, c, { zoom: (o.zoom || 1) * px * (SC ? SC.zoomK(scene) : 1), fire: o.fire || 0, keep: true });
  }
  function drawCur(cv, cur, zoom = 2) {
    const px = fit(cv), g = cv.getContext('2d'), W = cv.width, H = cv.height;
    plain(g, W, H, px);
    const XC = root.XCursor;
    if (!XC || !XC.render) return;
    const r = XC.render(cur), n = r.canvas.width;
    const s = n * zoom * px;
    g.imageSmoothingEnabled = true;
    g.drawImage(r.canvas, W / 2 - s / 2, 0.42 * H - s / 2, s, s);
  }
  // The shot animation: f rises over the first quarter of fire.ms and falls back.
  function shoot(draw, c) {
    c = X.clean(c);
    if (!c.fire.on && !c.fire.col) return draw(0);
    const t0 = performance.now();
    const step = (now) => {
      const e = (now - t0) / c.fire.ms;
      if (e >= 1) return draw(0);
      draw(e < 0.25 ? e / 0.25 : 1 - (e - 0.25) / 0.75);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }
  const cfgOf = (code) => (X && X.dec(code)) || X.clean({});
  const active = () => {
    const C = O.C;
    return C && Array.isArray(C.list) && C.list.length ? C.list[C.active] || C.list[0] : null;
  };
  // A scene switcher: ‹ and › step and pause; ▶ / ❚❚ plays, every `every` ms while the box shows.
  function Stage(box, draw, every = 8000, start = 0) {
    const n = SC ? SC.LIST.length : 1;
    const st = { i: start, playing: !O.RM };
    const bar = el('div', 'stagebar');
    const prev = el('button', 'btn sm', '‹'), play = el('button', 'btn sm'), next = el('button', 'btn sm', '›');
    prev.setAttribute('aria-label', 'Previous scene');
    next.setAttribute('aria-label', 'Next scene');
    bar.append(prev, play, next);
    box.appendChild(bar);
    const key = () => (SC ? SC.keyAt(st.i) : 'rain');
    const show = () => {
      play.textContent = st.playing ? '❚❚' : '▶';
      draw(key());
    };
    const go = (d) => {
      st.i = (st.i + d + n) % n;
      st.playing = false;
      show();
    };
    prev.addEventListener('click', () => go(-1));
    next.addEventListener('click', () => go(1));
    play.addEventListener('click', () => {
      st.playing = !st.playing;
      show();
    });
    const tick = () => {
      if (!box.isConnected) return;
      const seen = box.offsetParent !== null && !doc.hidden;
      if (st.playing && seen) {
        st.i = (st.i + 1) % n;
        draw(key());
      }
      setTimeout(tick, seen ? every : 1500);
    };
    setTimeout(tick, every);
    show();
    st.key = key;
    st.redraw = () => draw(key());
    return st;
  }
  Object.assign(O, { fit, plain, vignette: vign, drawX, drawCur, shoot, cfgOf, Stage, active });

  const copy = (text, msg) => {
    const done = () => toast(msg);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, () => toast('Copy failed.'));
    else toast('Copy failed.');
  };
  const esc = O.esc;

  // Adds a crosshair to the saved list, or turns on an equal one already there.
  function addToList(name, code, id = '', use = true) {
    const C = O.C;
    let i = C.list.findIndex((e) => e.code === code);
    if (i < 0) {
      C.list.push({ id, name, code });
      i = C.list.length - 1;
    }
    if (use) C.active = i;
    O.save();
  }
  O.addToList = addToList;

  // The paste dialog of share codes. o: {title, hint, dec (code -> item or null), add (item)};
  // the crosshair's by default. A bad code keeps the dialog open with its error.
  const XHAIR_PASTE = {
    title: 'Paste a crosshair code', hint: 'Codes start with TMX1: and come from the website, the app or a friend.',
    dec: (t) => X.dec(t),
    add: (c) => {
      addToList('Pasted crosshair', X.enc(c));
      toast('Added and turned on.');
      if (HOOK.xhair) HOOK.xhair();
    },
  };
  function pasteDialog(o = XHAIR_PASTE) {
    const open = (text) => {
      const d = O.dialog('<h2>' + esc(o.title) + '</h2><p class="mut">' + esc(o.hint) + '</p>' +
        '<textarea id="px-code" rows="4" spellcheck="false"></textarea><p class="note warn" id="px-err" hidden></p>' +
        '<div class="row"><button class="btn primary" id="px-add">Add it</button></div>');
      const ta = $('#px-code', d);
      const t = (text || '').trim();
      if (t.startsWith('TMX1:') || t.startsWith('TMC1:')) ta.value = t;
      $('#px-add', d).addEventListener('click', () => {
        const c = o.dec(ta.value);
        if (!c) {
          const e = $('#px-err', d);
          e.textContent = 'That code isn’t right.';
          e.hidden = false;
          return;
        }
        d.close();
        o.add(c);
      });
      ta.focus();
    };
    // A refused clipboard read still opens the dialog, empty.
    let read = null;
    try {
      read = navigator.clipboard && navigator.clipboard.readText ? navigator.clipboard.readText() : null;
    } catch (e) { read = null; }
    if (read) read.then(open, () => open(''));
    else open('');
  }
  Object.assign(O, { copy, pasteDialog });

  // Crosshair pane.
  const xs = { fire: 0, stage: null };
  function xhairPane() {
    const box = $('#pane-xhair');
    const C = O.C;
    if (!box || !C || !X) return;
    if (!box.childElementCount) {
      box.innerHTML = '<div class="grid2">' +
        '<div class="card top"><div class="ch"><h3>Crosshair</h3><span class="row"><b id="x-onl"></b><label class="sw big"><input type="checkbox" id="x-on" aria-label="Crosshair on"><i></i></label></span></div>' +
        '<div class="stage"><canvas id="x-cv" width="640" height="360"></canvas></div><p class="mut" id="x-cap"></p></div>' +
        '<div class="card"><h3>When you shoot</h3><div class="seg" id="x-fire"><button data-v="1">Still</button><button data-v="0">Animated</button></div> ' +
        '<button class="btn sm" id="x-test">💥 Test shot</button>' +
        '<h3 class="mt">Move it</h3><div class="nudge"><span></span><button class="btn sm" data-mv="0,-1" aria-label="Up">↑</button><span></span>' +
        '<button class="btn sm" data-mv="-1,0" aria-label="Left">←</button><button class="btn sm" data-mv="c" aria-label="Center">•</button><button class="btn sm" data-mv="1,0" aria-label="Right">→</button>' +
        '<span></span><button class="btn sm" data-mv="0,1" aria-label="Down">↓</button><span></span></div><p class="mut" id="x-off"></p>' +
        '<label class="chk"><input type="checkbox" id="x-ads"> <span>Hide while aiming (holding right-click)</span></label>' +
        '<label class="chk"><input type="checkbox" id="x-only"> <span>Only in games I set up (Games tab)</span></label>' +
        '<div class="srow"><span>On / off key</span><button class="kbtn" data-key="toggle"></button></div>' +
        '<div class="srow"><span>Next crosshair key</span><button class="kbtn" data-key="next"></button></div>' +
        '<div class="row"><button class="btn sm" id="x-code">📋 Code</button><button class="btn sm" id="x-edit">✏️ Edit</button></div></div>' +
        '<div class="card span2"><div class="ch"><h3>My crosshairs</h3><button class="btn sm" id="x-paste">📥 Paste code</button></div><div class="tiles" id="x-list"></div></div></div>';
      const cv = $('#x-cv', box);
      xs.stage = Stage($('.stage', box), (scene) => {
        const a = active();
        drawX(cv, cfgOf(a && a.code), { scene, zoom: 4, fire: xs.fire });
      });
      $('#x-on', box).addEventListener('change', (e) => { O.C.show = e.target.checked; O.save(); xhairPane(); });
      $$('#x-fire button', box).forEach((b) => b.addEventListener('click', () => { O.C.noFire = b.dataset.v === '1'; O.save(); xhairPane(); }));
      $('#x-test', box).addEventListener('click', () => {
        if (O.C.noFire) return toast('Shots are set to Still.');
        const a = active();
        shoot((f) => { xs.fire = f; xs.stage.redraw(); }, cfgOf(a && a.code));
      });
      $$('[data-mv]', box).forEach((b) => b.addEventListener('click', () => {
        const C2 = O.C;
        if (b.dataset.mv === 'c') C2.offX = C2.offY = 0;
        else {
          const [dx, dy] = b.dataset.mv.split(',').map(Number);
          C2.offX = (C2.offX || 0) + dx;
          C2.offY = (C2.offY || 0) + dy;
        }
        O.save();
        xhairPane();
      }));
      $('#x-ads', box).addEventListener('change', (e) => { O.C.hideADS = e.target.checked; O.save(); });
      $('#x-only', box).addEventListener('change', (e) => { O.C.onlyGames = e.target.checked; O.save(); });
      $('#x-code', box).addEventListener('click', () => { const a = active(); if (a) copy(a.code, 'Code copied.'); });
      $('#x-edit', box).addEventListener('click', () => studioOpen(O.C.list.indexOf(active())));
      $('#x-paste', box).addEventListener('click', () => pasteDialog());
    }
    const a = active();
    $('#x-on', box).checked = !!C.show;
    $('#x-onl', box).textContent = C.show ? 'On' : 'Off';
    $$('#x-fire button', box).forEach((b) => b.classList.toggle('on', (b.dataset.v === '1') === !!C.noFire));
    const ox = C.offX || 0, oy = C.offY || 0;
    $('#x-off', box).textContent = ox || oy ? 'Moved ' + ox + ' right, ' + oy + ' down' : 'Centered';
    $('#x-ads', box).checked = !!C.hideADS;
    $('#x-only', box).checked = !!C.onlyGames;
    const prof = O.S && O.S.profile && O.S.profile.program;
    $('#x-cap', box).textContent = (a ? a.name : '') + (prof ? ' · ' + prof + ' profile' : '');
    xs.stage.redraw();
    const list = $('#x-list', box);
    list.textContent = '';
    C.list.forEach((e, i) => {
      const t = el('div', 'tile' + (e === a ? ' on' : ''));
      const cv = el('canvas');
      cv.width = 240;
      cv.height = 150;
      const tools = el('div', 'tools');
      const tool = (txt, tip, fn) => {
        const b = el('button', 'btn sm', txt);
        b.title = tip;
        b.setAttribute('aria-label', tip);
        b.addEventListener('click', (ev) => { ev.stopPropagation(); fn(); });
        tools.appendChild(b);
      };
      tool('✎', 'Rename', () => {
        const n = prompt('Name', e.name);
        const v = n == null ? '' : n.trim().slice(0, 40);
        if (!v) return;
        e.name = v;
        O.save();
        xhairPane();
      });
      tool('🎨', 'Edit', () => studioOpen(i));
      if (i > 0) tool('↑', 'Move up', () => {
        const L = O.C.list, on = L[O.C.active];
        [L[i - 1], L[i]] = [L[i], L[i - 1]];
        O.C.active = Math.max(0, L.indexOf(on));
        O.save();
        xhairPane();
      });
      tool('✕', 'Remove', () => {
        const C2 = O.C;
        if (C2.list.length <= 1) return toast('Keep at least one.');
        C2.list.splice(i, 1);
        if (C2.active > i || C2.active >= C2.list.length) C2.active = Math.max(0, C2.active - 1);
        O.save();
        xhairPane();
      });
      const cap = el('div', 'cap');
      if (e === a) cap.appendChild(el('span', 'badge on', 'ON'));
      cap.appendChild(el('b', '', ' ' + e.name));
      t.append(cv, tools, cap);
      t.addEventListener('click', () => { O.C.active = i; O.save(); xhairPane(); });
      list.appendChild(t);
      drawX(cv, cfgOf(e.code), { scene: SC ? SC.keyAt(3 * i + 1) : '', small: true, zoom: 2.4 });
    });
  }
  HOOK.xhair = xhairPane;

  // Library pane.
  const PER = 48;
  const ls = { src: 'pre', q: '', style: '', color: '', sort: 'popular', page: 1, items: [], total: 0, pages: 1, busy: false };
  // Ready-made order without a colour filter: neighbours differ in design and colour.
  function mixKey(n, NC, ND) {
    const d = Math.floor(n / NC), c = n % NC;
    return (((c - (d % NC)) + NC) % NC) * 1000 + (37 * d) % ND;
  }
  function readyMade() {
    const P = X.presets(), NC = X.COLORS.length, ND = P.length / NC;
    const words = ls.q.toLowerCase().split(/\s+/).filter(Boolean);
    let L = P.filter((p) => (!ls.style || p.style === ls.style) && (!ls.color || p.color === ls.color) &&
      words.every((w) => p.name.toLowerCase().includes(w)));
    if (!ls.color) {
      const num = (p) => Number(p.id.slice(1)) - 1;
      L = L.slice().sort((a, b) => mixKey(num(a), NC, ND) - mixKey(num(b), NC, ND));
    }
    return L;
  }
  async function libLoad(page) {
    if (ls.busy) return;
    ls.busy = true;
    const grid = $('#l-grid'), more = $('#l-more'), count = $('#l-count');
    try {
      if (page === 1) ls.items = [];
      if (ls.src === 'pre') {
        const L = readyMade();
        ls.total = L.length;
        ls.pages = Math.max(1, Math.ceil(L.length / PER));
        ls.items = ls.items.concat(L.slice((page - 1) * PER, page * PER).map((p) => ({ name: p.name, cfg: p.cfg, style: p.style, pid: p.id })));
      } else {
        if ((ls.src === 'liked' || ls.src === 'mine') && !O.C.username) {
          grid.textContent = '';
          grid.appendChild(el('div', 'empty', 'Link your account (bottom left) to see ' + (ls.src === 'liked' ? 'your likes' : 'what you shared')));
          count.textContent = '';
          more.hidden = true;
          return;
        }
        const q = new URLSearchParams({ src: ls.src === 'site' ? 'community' : ls.src, q: ls.q, style: ls.style, color: ls.color,
          sort: ls.sort, page: String(page), per: String(PER) });
        const r = await api('/api/site/xhair?' + q.toString());
        const items = Array.isArray(r.items) ? r.items : [];
        ls.total = Number(r.total) || 0;
        ls.pages = Number(r.pages) || 1;
        ls.items = ls.items.concat(items.map((it) => ({ id: String(it.id), name: String(it.name || ''), by: String(it.by || ''),
          likes: Number(it.likes) || 0, liked: !!it.liked, cfg: X.clean(it.cfg), style: String(it.style || 'custom') })));
      }
      ls.page = page;
      libCards();
    } catch (e) {
      grid.textContent = '';
      grid.appendChild(el('div', 'empty', e.message));
    } finally {
      ls.busy = false;
    }
  }
  let seen = null;
  function libCards() {
    const grid = $('#l-grid');
    grid.textContent = '';
    if (seen) seen.disconnect();
    seen = new IntersectionObserver((ents) => ents.forEach((en) => {
      if (!en.isIntersecting || !en.target._draw) return;
      en.target._draw();
      en.target._draw = null;
      seen.unobserve(en.target);
    }), { rootMargin: '300px' });
    $('#l-count').textContent = ls.items.length ? ls.total + ' crosshairs · click one to use it' : '';
    if (!ls.items.length) grid.appendChild(el('div', 'empty', 'Nothing here yet.'));
    ls.items.forEach((it, i) => {
      const t = el('div', 'tile');
      const cv = el('canvas');
      cv.width = 280;
      cv.height = 176;
      const tools = el('div', 'tools');
      const plus = el('button', 'btn sm', '＋');
      plus.title = 'Add to my crosshairs';
      plus.addEventListener('click', (e) => {
        e.stopPropagation();
        addToList(it.name, X.enc(it.cfg), it.id || it.pid || '', false);
        toast('Added to your crosshairs.');
        if (it.id) api('/api/site/xhair/' + encodeURIComponent(it.id) + '/use', {}).catch(() => {});
      });
      tools.appendChild(plus);
      if (it.id) {
        tools.appendChild(O.likeButton(it));
      }
      const cap = el('div', 'cap');
      cap.appendChild(el('b', '', it.name));
      cap.appendChild(el('span', 'mut', it.id ? '@' + it.by + ' · ♥ ' + it.likes : 'TALMERIC'));
      t.append(cv, tools, cap);
      t.addEventListener('click', () => {
        addToList(it.name, X.enc(it.cfg), it.id || it.pid || '', true);
        toast('Using “' + it.name + '”.');
        if (it.id) api('/api/site/xhair/' + encodeURIComponent(it.id) + '/use', {}).catch(() => {});
      });
      const scene = SC ? SC.sceneFor(it.style, i) : '';
      cv._draw = () => drawX(cv, it.cfg, { scene, small: true, zoom: it.style === 'wide' ? 1.5 : 2.6 });
      grid.appendChild(t);
      seen.observe(cv);
    });
    $('#l-more').hidden = ls.page >= ls.pages;
  }
  function libPane() {
    const box = $('#pane-lib');
    if (!box || !X || box.childElementCount) return;
    box.innerHTML = '<div class="card"><div class="row"><div class="seg" id="l-src"><button data-v="pre">Ready-made</button><button data-v="site">Member made</button>' +
      '<button data-v="liked">♥ Liked</button><button data-v="mine">My shared</button></div>' +
      '<input type="search" id="l-q" placeholder="Search" aria-label="Search"><div class="seg" id="l-sort"><button data-v="popular">Popular</button>' +
      '<button data-v="new">Newest</button><button data-v="liked">Most liked</button></div></div>' +
      '<div class="row chips" id="l-style"></div><div class="row chips" id="l-color"></div></div>' +
      '<p class="mut" id="l-count"></p><div class="tiles lib" id="l-grid"></div><div class="row"><button class="btn" id="l-more" hidden>Show more</button></div>';
    const chip = (txt, v, sw) => {
      const b = el('button', 'chip', txt);
      b.dataset.v = v;
      if (sw) b.style.setProperty('--c', sw);
      return b;
    };
    $('#l-style', box).appendChild(chip('All', ''));
    for (const [k, v] of Object.entries(X.STYLES)) if (k !== 'custom' && k !== 'picture') $('#l-style', box).appendChild(chip(v, k));
    $('#l-color', box).appendChild(chip('Any', ''));
    for (const [n, hex] of X.COLORS) {
      const b = chip('', n, hex);
      b.classList.add('dotc');
      b.title = n;
      b.setAttribute('aria-label', n);
      $('#l-color', box).appendChild(b);
    }
    const mark = () => {
      $$('#l-src button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === ls.src));
      $$('#l-sort button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === ls.sort));
      $$('#l-style .chip', box).forEach((b) => b.classList.toggle('on', b.dataset.v === ls.style));
      $$('#l-color .chip', box).forEach((b) => b.classList.toggle('on', b.dataset.v === ls.color));
    };
    const pick = (sel, key, reload = () => true) => $$(sel, box).forEach((b) => b.addEventListener('click', () => {
      ls[key] = b.dataset.v;
      mark();
      if (reload()) libLoad(1);
    }));
    pick('#l-src button', 'src');
    pick('#l-sort button', 'sort', () => ls.src !== 'pre');
    pick('#l-style .chip', 'style');
    pick('#l-color .chip', 'color');
    let qT = 0;
    $('#l-q', box).addEventListener('input', (e) => {
      clearTimeout(qT);
      qT = setTimeout(() => { ls.q = e.target.value; libLoad(1); }, 250);
    });
    $('#l-more', box).addEventListener('click', () => libLoad(ls.page + 1));
    mark();
  }
  HOOK.lib = libPane;
  HOOK['lib:open'] = () => { libPane(); libLoad(1); };

  // Studio pane.
  const SECS = [
    ['🎨 Color & size', '', [['color', 'color', 'Color'], ['range', 'a', 'Opacity', 0.05, 1, 0.05], ['range', 'sc', 'Size', 0.25, 4, 0.05],
      ['range', 'rot', 'Rotate', -180, 180, 1]]],
    ['➕ Lines', 'arms', [['range', 'arms.n', 'How many', 2, 8, 1], ['range', 'arms.len', 'Length', 1, 40, 0.5],
      ['range', 'arms.th', 'Thickness', 0.5, 10, 0.5], ['range', 'arms.gap', 'Center gap', 0, 40, 0.5],
      ['seg', 'arms.tip', 'Ends', [['flat', 'Flat'], ['point', 'Pointed']]], ['chk', 'arms.t', 'T-shape (no top line)']]],
    ['• Center dot', 'dot', [['range', 'dot.s', 'Size', 1, 16, 0.5], ['seg', 'dot.shape', 'Shape', [['sq', 'Square'], ['ci', 'Round'], ['dia', 'Diamond']]]]],
    ['◻ Outline', 'ol', [['range', 'ol.w', 'Width', 0.5, 4, 0.5], ['color', 'ol.color', 'Color'], ['range', 'ol.a', 'Opacity', 0, 1, 0.05]]],
    ['◯ Circle', 'ring', [['range', 'ring.r', 'Size', 2, 60, 0.5], ['range', 'ring.th', 'Thickness', 0.5, 8, 0.5], ['range', 'ring.dash', 'Dashes', 0, 12, 1]]],
    ['⌃ Chevron', 'chev', [['range', 'chev.s', 'Size', 2, 20, 0.5], ['range', 'chev.th', 'Thickness', 0.5, 6, 0.5], ['range', 'chev.y', 'Distance down', 0, 40, 0.5]]],
    ['⌜⌟ Brackets', 'brk', [['range', 'brk.s', 'Size', 4, 50, 0.5], ['range', 'brk.len', 'Length', 2, 30, 0.5], ['range', 'brk.th', 'Thickness', 0.5, 6, 0.5]]],
    ['✨ Glow', 'glow', [['range', 'glow.r', 'Size', 1, 12, 0.5], ['range', 'glow.a', 'Strength', 0, 1, 0.05]]],
    ['🖼️ Your picture', 'img', [['pic'], ['range', 'img.s', 'Size', 4, 256, 1], ['range', 'img.a', 'Opacity', 0.05, 1, 0.05]]],
    ['💥 When you shoot', '', [['fire'], ['range', 'fire.gap', 'Spread', 0, 20, 0.5], ['range', 'fire.ms', 'How long (ms)', 40, 600, 10], ['flash']]],
  ];
  const sd = { c: null, idx: -1, name: '', hist: [], lastCtl: 0, prev: null, live: true, pic: null, fire: 0, stage: null, liveT: 0, opened: false };
  const getK = (c, k) => k.split('.').reduce((o, p) => o[p], c);
  const setK = (c, k, v) => {
    const p = k.split('.');
    const o = p.length > 1 ? c[p[0]] : c;
    o[p[p.length - 1]] = v;
  };
  const shown = (v) => (typeof v === 'string' ? v.toUpperCase() : String(Math.round(v * 100) / 100));

  // Remembers the state before a change; section controls only 700 ms after the last one.
  function remember(control) {
    const now = Date.now();
    if (control && now - sd.lastCtl <= 700) {
      sd.lastCtl = now;
      return;
    }
    if (control) sd.lastCtl = now;
    sd.hist.push(JSON.stringify(sd.c));
    if (sd.hist.length > 60) sd.hist.shift();
  }
  function changed() {
    sd.c = X.clean(sd.c);
    studioSync();
    clearTimeout(sd.liveT);
    sd.liveT = setTimeout(liveWrite, 120);
  }
  function liveWrite() {
    const C = O.C;
    if (!sd.live || O.tab !== 'studio' || !C || !sd.c) return;
    const code = X.enc(sd.c);
    let i = C.list.findIndex((e) => e.id === '__studio');
    if (i < 0) {
      sd.prev = C.active;
      C.list.push({ id: '__studio', name: 'Studio (editing)', code });
      i = C.list.length - 1;
    } else C.list[i].code = code;
    C.active = i;
    O.save();
  }
  function liveEnd() {
    clearTimeout(sd.liveT);
    const C = O.C;
    if (!C || !Array.isArray(C.list)) return;
    const i = C.list.findIndex((e) => e.id === '__studio');
    if (i < 0) return;
    C.list.splice(i, 1);
    C.active = sd.prev == null ? 0 : Math.max(0, Math.min(sd.prev, C.list.length - 1));
    sd.prev = null;
    O.save(true);
  }
  HOOK['studio:end'] = liveEnd;

  function studioOpen(i) {
    const e = O.C.list[i];
    if (e && e.id !== '__studio') {
      sd.c = cfgOf(e.code);
      sd.idx = i;
      sd.name = e.name;
    }
    sd.hist = [];
    sd.pic = null;
    sd.opened = true;
    O.goTab('studio');
  }
  function studioFirst() {
    if (sd.opened) return;
    sd.opened = true;
    const a = active();
    sd.c = cfgOf(a && a.code);
    sd.idx = -1;
    sd.name = a ? (a.name + ' remix').slice(0, 40) : '';
  }

  // Picture upload: fitted into 128 x 128 (never enlarged), optionally with the
  // plain background (the top-left pixel's colour) made transparent.
  function picURL(im, noBg) {
    const k = Math.min(1, 128 / Math.max(im.naturalWidth, im.naturalHeight));
    const w = Math.max(1, Math.round(im.naturalWidth * k)), h = Math.max(1, Math.round(im.naturalHeight * k));
    const cv = doc.createElement('canvas');
    cv.width = w;
    cv.height = h;
    const g = cv.getContext('2d');
    g.imageSmoothingQuality = 'high';
    g.drawImage(im, 0, 0, w, h);
    if (noBg) {
      const d = g.getImageData(0, 0, w, h), p = d.data;
      const [r0, g0, b0] = [p[0], p[1], p[2]];
      for (let i = 0; i < p.length; i += 4) {
        const dd = Math.abs(p[i] - r0) + Math.abs(p[i + 1] - g0) + Math.abs(p[i + 2] - b0);
        if (dd < 30) p[i + 3] = 0;
        else if (dd <= 60) p[i + 3] = Math.min(p[i + 3], Math.round((dd - 30) / 30 * 255));
      }
      g.putImageData(d, 0, 0);
    }
    return { src: cv.toDataURL('image/png'), w, h };
  }
  function setPic() {
    if (!sd.pic) return;
    const r = picURL(sd.pic, $('#s-nobg') && $('#s-nobg').checked);
    if (r.src.length > 140000) return toast('That picture is too detailed. Try a simpler one.');
    remember(false);
    const had = sd.c.img.on;
    sd.c.img = { on: true, src: r.src, s: had ? sd.c.img.s : Math.min(64, Math.max(r.w, r.h) / 2), a: had ? sd.c.img.a : 1 };
    changed();
  }

  function studioPane() {
    const box = $('#pane-studio');
    const C = O.C;
    if (!box || !C || !X) return;
    studioFirst();
    if (!box.childElementCount) studioBuild(box);
    studioSync();
  }
  function studioBuild(box) {
    box.innerHTML = '<div class="studio"><div class="card sstage"><div class="stage"><canvas id="s-cv" width="640" height="400"></canvas></div>' +
      '<div class="slrow"><label for="s-zoom">Zoom</label><input type="range" id="s-zoom" min="1" max="8" step="0.5" value="4"><output id="s-zoom-v">4</output></div>' +
      '<label class="fld">Name<input type="text" id="s-name" maxlength="40"></label>' +
      '<label class="chk"><input type="checkbox" id="s-live"> <span>Show on screen while editing</span></label>' +
      '<div class="row"><button class="btn sm" id="s-test">💥 Test</button><button class="btn sm" id="s-undo">↶ Undo</button>' +
      '<button class="btn sm" id="s-rand">🎲 Random</button><button class="btn sm" id="s-new">↺ Start over</button></div>' +
      '<div class="row"><button class="btn primary" id="s-save">💾 Save to my crosshairs</button><button class="btn" id="s-share">⬆ Share</button>' +
      '<button class="btn" id="s-code">📋 Code</button></div></div><div class="sctl" id="s-ctl"></div></div>';
    const cv = $('#s-cv', box);
    sd.stage = Stage($('.stage', box), (scene) => drawX(cv, sd.c, { scene, zoom: Number($('#s-zoom').value), fire: sd.fire }));
    const test = () => shoot((f) => { sd.fire = f; sd.stage.redraw(); }, sd.c);
    $('#s-test', box).addEventListener('click', test);
    cv.addEventListener('mousedown', test);
    $('#s-zoom', box).addEventListener('input', (e) => { $('#s-zoom-v').textContent = e.target.value; sd.stage.redraw(); });
    $('#s-name', box).addEventListener('input', (e) => (sd.name = e.target.value));
    $('#s-live', box).addEventListener('change', (e) => {
      sd.live = e.target.checked;
      if (sd.live) liveWrite();
      else liveEnd();
    });
    $('#s-undo', box).addEventListener('click', () => {
      if (!sd.hist.length) return;
      sd.c = JSON.parse(sd.hist.pop());
      changed();
    });
    $('#s-rand', box).addEventListener('click', () => {
      const P = X.presets(), p = P[Math.floor(Math.random() * P.length)];
      remember(false);
      sd.c = JSON.parse(JSON.stringify(p.cfg));
      sd.idx = -1;
      sd.name = (p.name.split(' · ')[0] + ' remix').slice(0, 40);
      changed();
    });
    $('#s-new', box).addEventListener('click', () => {
      remember(false);
      sd.c = X.clean({});
      sd.idx = -1;
      sd.name = '';
      changed();
    });
    $('#s-save', box).addEventListener('click', () => {
      const name = sd.name.trim().slice(0, 40) || 'My crosshair';
      const code = X.enc(sd.c);
      liveEnd();
      const C = O.C, e = C.list[sd.idx];
      if (sd.idx >= 0 && e && confirm('Replace “' + e.name + '”? (Cancel saves it as a new one)')) {
        e.name = name;
        e.code = code;
        C.active = sd.idx;
        O.save(true);
      } else {
        addToList(name, code);
        sd.idx = O.C.active;
      }
      toast('Saved and turned on.');
      if (sd.live) liveWrite();
    });
    $('#s-share', box).addEventListener('click', async () => {
      if (!O.C.username) return toast('Link your account first (bottom left).');
      const name = sd.name.trim();
      if (name.length < 2) return toast('Give it a name first.');
      try {
        await api('/api/site/xhair', { name, cfg: sd.c });
        toast('Shared to the library!');
      } catch (err) {
        toast(err.message);
      }
    });
    $('#s-code', box).addEventListener('click', () => copy(X.enc(sd.c), 'Code copied.'));

    const ctl = $('#s-ctl', box);
    SECS.forEach(([title, on, rows], si) => {
      const sec = el('details', 'card ssec');
      if (si < 2) sec.open = true;
      const sum = el('summary', 'ch');
      sum.appendChild(el('h3', '', title));
      if (on) {
        const sw = el('label', 'sw');
        const inp = el('input');
        inp.type = 'checkbox';
        inp.dataset.k = on + '.on';
        inp.setAttribute('aria-label', title);
        sw.append(inp, el('i'));
        sw.addEventListener('click', (e) => e.stopPropagation());
        inp.addEventListener('change', () => {
          remember(true);
          setK(sd.c, on + '.on', inp.checked);
          if (inp.checked) sec.open = true;
          changed();
        });
        sum.appendChild(sw);
      }
      sec.appendChild(sum);
      for (const [kind, k, label, lo, hi, step] of rows) {
        if (kind === 'range') {
          const r = el('div', 'slrow');
          const id = 's-' + k.replace('.', '-');
          r.innerHTML = '<label for="' + id + '">' + esc(label) + '</label><input type="range" id="' + id + '" min="' + lo + '" max="' + hi +
            '" step="' + step + '"><output></output>';
          const inp = $('input', r);
          inp.dataset.k = k;
          inp.addEventListener('input', () => { remember(true); setK(sd.c, k, Number(inp.value)); changed(); });
          sec.appendChild(r);
        } else if (kind === 'color') {
          const r = el('div', 'slrow');
          r.appendChild(el('label', '', label));
          const sw = el('div', 'swatches');
          if (k === 'color') for (const [n, hex] of X.COLORS) {
            const b = el('button', 'swatch');
            b.style.background = hex;
            b.title = n;
            b.setAttribute('aria-label', n);
            b.addEventListener('click', () => { remember(false); sd.c.color = hex; changed(); });
            sw.appendChild(b);
          }
          const pick = el('input');
          pick.type = 'color';
          pick.dataset.k = k;
          pick.addEventListener('input', () => { remember(true); setK(sd.c, k, pick.value); changed(); });
          sw.appendChild(pick);
          r.append(sw, el('output'));
          sec.appendChild(r);
        } else if (kind === 'seg') {
          const r = el('div', 'slrow');
          r.appendChild(el('label', '', label));
          const sg = el('div', 'seg');
          sg.dataset.k = k;
          for (const [v, t] of lo) {
            const b = el('button', '', t);
            b.dataset.v = v;
            b.addEventListener('click', () => { remember(true); setK(sd.c, k, v); changed(); });
            sg.appendChild(b);
          }
          r.appendChild(sg);
          sec.appendChild(r);
        } else if (kind === 'chk') {
          const l = el('label', 'chk');
          const inp = el('input');
          inp.type = 'checkbox';
          inp.dataset.k = k;
          inp.addEventListener('change', () => { remember(true); setK(sd.c, k, inp.checked); changed(); });
          l.append(inp, el('span', '', label));
          sec.appendChild(l);
        } else if (kind === 'fire') {
          const sg = el('div', 'seg');
          sg.id = 's-fire';
          for (const [v, t] of [[false, 'Still'], [true, 'Animated']]) {
            const b = el('button', '', t);
            b.dataset.v = String(v);
            b.addEventListener('click', () => { remember(false); sd.c.fire.on = v; changed(); });
            sg.appendChild(b);
          }
          sec.appendChild(sg);
        } else if (kind === 'flash') {
          const l = el('label', 'chk');
          const inp = el('input');
          inp.type = 'checkbox';
          inp.id = 's-flash';
          inp.addEventListener('change', () => { remember(false); sd.c.fire.col = inp.checked ? '#ff2e4d' : ''; changed(); });
          l.append(inp, el('span', '', 'Flash a color when you shoot'));
          const sw = el('div', 'swatches');
          for (const [n, hex] of X.COLORS) {
            const b = el('button', 'swatch');
            b.style.background = hex;
            b.title = n;
            b.setAttribute('aria-label', n);
            b.addEventListener('click', () => { remember(false); sd.c.fire.col = hex; changed(); });
            sw.appendChild(b);
          }
          sec.append(l, sw);
        } else if (kind === 'pic') {
          const r = el('div', 'row picrow');
          r.innerHTML = '<canvas id="s-pic" width="64" height="64"></canvas><input type="file" id="s-picf" accept="image/*" hidden>' +
            '<button class="btn sm" id="s-up">Upload</button><button class="btn sm" id="s-rm">Remove</button>' +
            '<label class="chk"><input type="checkbox" id="s-nobg"> <span>Remove a plain background</span></label>';
          sec.appendChild(r);
          $('#s-up', r).addEventListener('click', () => $('#s-picf', r).click());
          $('#s-picf', r).addEventListener('change', (e) => {
            const f = e.target.files && e.target.files[0];
            if (!f) return;
            const im = new Image();
            const url = URL.createObjectURL(f);
            im.onload = () => { URL.revokeObjectURL(url); sd.pic = im; setPic(); };
            im.onerror = () => { URL.revokeObjectURL(url); toast('That picture didn’t open.'); };
            im.src = url;
            e.target.value = '';
          });
          $('#s-nobg', r).addEventListener('change', setPic);
          $('#s-rm', r).addEventListener('click', () => {
            remember(false);
            sd.c.img = { on: false, src: '', s: 32, a: 1 };
            sd.pic = null;
            changed();
          });
        }
      }
      ctl.appendChild(sec);
    });
  }
  function studioSync() {
    const box = $('#pane-studio');
    if (!box || !box.childElementCount || !sd.c) return;
    const c = sd.c;
    $$('input[data-k]', box).forEach((inp) => {
      const v = getK(c, inp.dataset.k);
      if (inp.type === 'checkbox') inp.checked = !!v;
      else inp.value = v;
      const out = inp.parentNode.querySelector('output') || (inp.parentNode.parentNode && inp.parentNode.parentNode.querySelector('output'));
      if (out && inp.type !== 'checkbox') out.textContent = shown(v);
    });
    $$('.seg[data-k] button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === getK(c, b.parentNode.dataset.k)));
    $$('#s-fire button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === String(c.fire.on)));
    $('#s-flash', box).checked = !!c.fire.col;
    $('#s-undo', box).disabled = !sd.hist.length;
    $('#s-live', box).checked = sd.live;
    if (doc.activeElement !== $('#s-name', box)) $('#s-name', box).value = sd.name;
    const pc = $('#s-pic', box), g = pc.getContext('2d');
    g.clearRect(0, 0, 64, 64);
    if (c.img.on) {
      const im = new Image();
      im.onload = () => {
        const k = 56 / Math.max(im.width, im.height);
        g.clearRect(0, 0, 64, 64);
        g.drawImage(im, 32 - im.width * k / 2, 32 - im.height * k / 2, im.width * k, im.height * k);
      };
      im.src = c.img.src;
    }
    sd.stage.redraw();
  }
  HOOK.studio = studioPane;
  HOOK['studio:open'] = () => { studioPane(); clearTimeout(sd.liveT); sd.liveT = setTimeout(liveWrite, 120); };
  O.studioOpen = studioOpen;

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
