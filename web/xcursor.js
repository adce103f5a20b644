// The panel's mouse cursors: the cursor document and its cleaning, the shapes,
// the drawing of a cursor and of the 17 Windows cursor roles, the "TMC1:"
// share code and the ready-made cursors. The program only receives finished
// PNG pictures with their hot spots. Loaded as a plain script after xhair.js
// (sets window.XCursor); under node it is a module.
(function (root) {
  'use strict';
  const XH = typeof module === 'object' && module.exports ? require('./xhair.js') : root.XHair;
  const DEFAULT = {
    v: 1, kind: 'cursor', shape: 'arrow', size: 32, color: '#00e5ff', color2: '',
    ol: { on: true, w: 2, color: '#000000' }, glow: { on: false, r: 6, a: 0.7 }, a: 1,
  };
  // Key and name; the first OLD form the older group of the ready-made list.
  const SHAPES = [['arrow', 'Arrow'], ['slim', 'Slim arrow'], ['round', 'Rounded arrow'], ['sharp', 'Sharp arrow'],
    ['tri', 'Triangle'], ['dart', 'Dart'], ['dot', 'Dot'], ['ring', 'Ring'], ['cross', 'Cross'], ['diamond', 'Diamond'],
    ['star', 'Star'], ['hex', 'Hexagon'], ['sword', 'Sword'], ['dagger', 'Dagger'], ['ornate', 'Ornate arrow'],
    ['arrowhead', 'Arrow shot'], ['pistol', 'Pistol'], ['rifle', 'Rifle']];
  const OLD = 12;
  const COLORS = [['Cyan', '#00e5ff'], ['Neon Green', '#00ff66'], ['Lime', '#b6ff00'], ['Yellow', '#ffe600'],
    ['Orange', '#ff8a00'], ['Red', '#ff2e4d'], ['Pink', '#ff4fd8'], ['Purple', '#a66bff'], ['Blue', '#3d7bff'],
    ['Teal', '#00ffc8'], ['White', '#ffffff'], ['Black', '#151515'], ['Gold', '#ffc400'], ['Magenta', '#ff00aa'],
    ['Sky', '#7fd4ff'], ['Mint', '#7dffb2']];
  // Key, label and the Windows system cursor id of each role.
  const ROLES = [['normal', 'Normal', 32512], ['hand', 'Link (hand)', 32649], ['ibeam', 'Text', 32513],
    ['wait', 'Busy', 32514], ['appstarting', 'Working in background', 32650], ['cross', 'Precision', 32515],
    ['no', 'Not allowed', 32648], ['help', 'Help', 32651], ['sizeall', 'Move', 32646], ['sizens', 'Resize up/down', 32645],
    ['sizewe', 'Resize left/right', 32644], ['sizenwse', 'Resize diagonal ↘', 32642], ['sizenesw', 'Resize diagonal ↙', 32643],
    ['up', 'Alternate', 32516], ['pen', 'Handwriting', 32631], ['pin', 'Location', 32671], ['person', 'Person', 32672]];
  const STYLES = ['Solid', 'Glow', 'Fade'];
  const MIN_CODE = 10, MAX_CODE = 4000;
  const TAU = Math.PI * 2;

  // ---- the document ----

  const isObj = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  const sec = (o, k) => (isObj(o[k]) ? o[k] : {});
  // Numbers may come as text ("50"); anything else that is not a finite number gives the default.
  const num = (o, k, lo, hi, def) => {
    const v = o[k];
    const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
    if (!Number.isFinite(n)) return def;
    return n < lo ? lo : n > hi ? hi : n;
  };
  const flag = (o, k, def) => (typeof o[k] === 'boolean' ? o[k] : def);
  const colour = (o, k, def) => (typeof o[k] === 'string' && /^#[0-9a-fA-F]{6}$/.test(o[k]) ? o[k].toLowerCase() : def);

  function clean(d) {
    const o = isObj(d) ? d : {}, ol = sec(o, 'ol'), gl = sec(o, 'glow');
    return {
      v: 1, kind: 'cursor', shape: SHAPES.some(([k]) => k === o.shape) ? o.shape : 'arrow',
      size: Math.round(num(o, 'size', 16, 96, 32)), color: colour(o, 'color', '#00e5ff'), color2: colour(o, 'color2', ''),
      ol: { on: flag(ol, 'on', true), w: num(ol, 'w', 0.5, 4, 2), color: colour(ol, 'color', '#000000') },
      glow: { on: flag(gl, 'on', false), r: num(gl, 'r', 1, 16, 6), a: num(gl, 'a', 0, 1, 0.7) },
      a: num(o, 'a', 0.2, 1, 1),
    };
  }

  // Room left for the outline and the glow, and the side S the shape is drawn
  // at. The room is kept to a quarter of the side so that a small cursor with a
  // wide outline and glow still has a shape (S of at least half the size).
  function metrics(c) {
    const want = Math.ceil((c.ol.on ? c.ol.w : 0) + (c.glow.on ? c.glow.r : 0) + 1);
    const pad = Math.min(want, Math.floor(c.size / 4));
    return { pad, S: c.size - 2 * pad };
  }

  // ---- outlines in a unit box: commands M/L/Q/Z, O (circle, cx cy r [anticlockwise]), A (arc) ----

  const poly = (pts) => [['M', pts[0][0], pts[0][1]], ...pts.slice(1).map(([x, y]) => ['L', x, y]), ['Z']];
  const around = (n, radii, start) => {
    const pts = [];
    for (let i = 0; i < n; i++) {
      const ang = start + i * TAU / n, r = radii[i % radii.length];
      pts.push([0.5 + r * Math.cos(ang), 0.5 + r * Math.sin(ang)]);
    }
    return pts;
  };
  const box = (x0, y0, x1, y1) => poly([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]);
  // Turns points about the box's centre by deg (clockwise on screen) and scales them by k.
  const turn = (pts, deg, k = 1) => {
    const a = deg * Math.PI / 180, co = Math.cos(a), si = Math.sin(a);
    return pts.map(([x, y]) => [0.5 + k * ((x - 0.5) * co - (y - 0.5) * si), 0.5 + k * ((x - 0.5) * si + (y - 0.5) * co)]);
  };

  const PLAIN = {
    arrow: [[0, 0], [0, 0.78], [0.2, 0.6], [0.34, 0.92], [0.46, 0.87], [0.33, 0.56], [0.6, 0.56]],
    slim: [[0, 0], [0, 0.86], [0.16, 0.7], [0.27, 0.96], [0.36, 0.92], [0.25, 0.66], [0.48, 0.66]],
    sharp: [[0, 0], [0, 0.9], [0.26, 0.64], [0.7, 0.64]],
    tri: [[0, 0], [0.18, 0.9], [0.38, 0.52], [0.86, 0.36]],
    dart: [[0, 0], [0.3, 0.85], [0.4, 0.42], [0.85, 0.3]],
    diamond: [[0.5, 0], [1, 0.5], [0.5, 1], [0, 0.5]],
  };
  // The long shapes along a line from their tip (u along, v across).
  const LONG = {
    sword: [[0, 0], [0.07, -0.055], [0.6, -0.055], [0.6, -0.19], [0.665, -0.19], [0.665, -0.045], [0.86, -0.045],
      [0.86, -0.08], [0.97, -0.08], [0.97, 0.08], [0.86, 0.08], [0.86, 0.045], [0.665, 0.045], [0.665, 0.19], [0.6, 0.19],
      [0.6, 0.055], [0.07, 0.055]],
    dagger: [[0, 0], [0.12, -0.09], [0.5, -0.07], [0.5, -0.17], [0.57, -0.17], [0.57, -0.05], [0.86, -0.06], [0.92, -0.1],
      [0.98, 0], [0.92, 0.1], [0.86, 0.06], [0.57, 0.05], [0.57, 0.17], [0.5, 0.17], [0.5, 0.07], [0.12, 0.09]],
    ornate: [[0, 0], [0.34, -0.2], [0.3, -0.09], [0.42, -0.13], [0.55, -0.04], [0.86, -0.1], [0.98, 0], [0.86, 0.1],
      [0.55, 0.04], [0.42, 0.13], [0.3, 0.09], [0.34, 0.2]],
    arrowhead: [[0, 0], [0.2, -0.1], [0.17, -0.02], [0.74, -0.02], [0.84, -0.1], [0.98, -0.1], [0.88, -0.02], [0.88, 0.02],
      [0.98, 0.1], [0.84, 0.1], [0.74, 0.02], [0.17, 0.02], [0.2, 0.1]],
    pistol: [[0, -0.08], [0.66, -0.08], [0.7, -0.05], [0.7, 0.1], [0.66, 0.1], [0.74, 0.46], [0.56, 0.5], [0.5, 0.2],
      [0.44, 0.2], [0.4, 0.32], [0.33, 0.32], [0.36, 0.1], [0, 0.1]],
    rifle: [[0, -0.025], [0.3, -0.025], [0.3, -0.065], [0.7, -0.065], [0.76, -0.04], [0.99, -0.07], [0.99, 0.14],
      [0.84, 0.1], [0.74, 0.06], [0.7, 0.19], [0.63, 0.19], [0.62, 0.06], [0.53, 0.06], [0.56, 0.24], [0.47, 0.25],
      [0.44, 0.06], [0.3, 0.06], [0.3, 0.025], [0, 0.025]],
  };
  // Turned 45 degrees so the tip points up and to the left, then moved and
  // scaled so the larger extent fills the box; the hot spot is the tip.
  function turned(pts) {
    const q = pts.map(([u, v]) => [(u - v) * 0.7071, (u + v) * 0.7071]);
    const xs = q.map((p) => p[0]), ys = q.map((p) => p[1]);
    const x0 = Math.min(...xs), y0 = Math.min(...ys);
    const k = 1 / Math.max(Math.max(...xs) - x0, Math.max(...ys) - y0);
    const f = ([x, y]) => [(x - x0) * k, (y - y0) * k];
    return { pts: q.map(f), hot: f([0, 0]) };
  }
  const NO_SHINE = new Set(['dot', 'ring', 'cross', 'star', 'hex', 'diamond']);
  const GEOM = {};
  // A shape's outline commands, the two points its highlight runs along (none
  // for shapes that do not point) and its hot spot, all in the unit box.
  function geom(key) {
    if (GEOM[key]) return GEOM[key];
    let cmds, pts = null, hot = [0.5, 0.5];
    if (PLAIN[key]) {
      pts = PLAIN[key];
      cmds = poly(pts);
      if (key === 'diamond') pts = null;
      else hot = [0, 0];
    } else if (LONG[key]) {
      const t = turned(LONG[key]);
      pts = t.pts;
      cmds = poly(pts);
      hot = t.hot;
    } else if (key === 'round') {
      cmds = [['M', 0, 0], ['L', 0, 0.74], ['Q', 0.05, 0.8, 0.14, 0.72], ['L', 0.28, 0.58], ['L', 0.56, 0.6],
        ['Q', 0.66, 0.58, 0.6, 0.5], ['Z']];
      pts = [[0, 0], [0, 0.74]];
      hot = [0, 0];
    } else if (key === 'dot') {
      cmds = [['O', 0.5, 0.5, 0.28]];
    } else if (key === 'ring') {
      cmds = [['O', 0.5, 0.5, 0.42], ['O', 0.5, 0.5, 0.26], ['O', 0.5, 0.5, 0.07]];
    } else if (key === 'cross') {
      const t = 0.11, h = 0.8 * t;
      cmds = [...box(0.5 - t, 0, 0.5 + t, 0.4), ...box(0.5 - t, 0.6, 0.5 + t, 1), ...box(0, 0.5 - t, 0.4, 0.5 + t),
        ...box(0.6, 0.5 - t, 1, 0.5 + t), ...box(0.5 - h, 0.5 - h, 0.5 + h, 0.5 + h)];
    } else if (key === 'star') {
      cmds = poly(around(10, [0.5, 0.2], -Math.PI / 2));
    } else if (key === 'hex') {
      cmds = poly(around(6, [0.46], Math.PI / 6));
    } else {
      return geom('arrow');
    }
    if (NO_SHINE.has(key)) pts = null;
    GEOM[key] = { cmds, pts: pts ? pts.slice(0, 2) : null, hot };
    return GEOM[key];
  }

  // ---- the roles ----

  const ROLE_HOT = { hand: [0.36, 0.02], ibeam: [0.5, 0.5], wait: [0.5, 0.5], cross: [0.5, 0.5], no: [0.5, 0.5],
    sizeall: [0.5, 0.5], sizens: [0.5, 0.5], sizewe: [0.5, 0.5], sizenwse: [0.5, 0.5], sizenesw: [0.5, 0.5],
    up: [0.5, 0], pen: [0.02, 0.98], pin: [0.5, 0.98], person: [0, 0] };
  const BADGED = new Set(['appstarting', 'help', 'person']);
  const small = (c) => Object.assign({}, c, { size: Math.round(c.size * 0.72) });

  const DOUBLE = [[0.02, 0.5], [0.3, 0.24], [0.3, 0.41], [0.7, 0.41], [0.7, 0.24], [0.98, 0.5], [0.7, 0.76], [0.7, 0.59],
    [0.3, 0.59], [0.3, 0.76]];
  function fourWay() {
    const w = 0.07, h = 0.2, l = 0.24;
    const arm = [[0.5 - w, 0.5 - w], [0.5 - w, l], [0.5 - h, l], [0.5, 0], [0.5 + h, l], [0.5 + w, l]];
    return [0, 90, 180, 270].flatMap((d) => turn(arm, d));
  }
  // The pen: a body from its tip at the bottom left, up to the right.
  function pen() {
    const tip = [0.02, 0.98], L = 1.25, d = [0.7071, -0.7071], n = [0.7071, 0.7071];
    const uv = [[0, 0], [0.2, -0.085], [0.78, -0.085], [0.8, -0.1], [0.96, -0.1], [1, -0.06], [1, 0.06], [0.96, 0.1],
      [0.8, 0.1], [0.78, 0.085], [0.2, 0.085]];
    return uv.map(([u, v]) => [tip[0] + L * (u * d[0] + v * n[0]), tip[1] + L * (u * d[1] + v * n[1])]);
  }
  function noBar() {
    const d = [0.7071, 0.7071], n = [-0.7071, 0.7071], L = 0.33, W = 0.07;
    const at = (a, b) => [0.5 + a * L * d[0] + b * W * n[0], 0.5 + a * L * d[1] + b * W * n[1]];
    return [at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)];
  }
  const ART = {
    ibeam: { cmds: poly([[0.3, 0.04], [0.7, 0.04], [0.7, 0.13], [0.56, 0.13], [0.56, 0.87], [0.7, 0.87], [0.7, 0.96],
      [0.3, 0.96], [0.3, 0.87], [0.44, 0.87], [0.44, 0.13], [0.3, 0.13]]) },
    wait: { cmds: [['O', 0.5, 0.5, 0.42], ['O', 0.5, 0.5, 0.28]] },
    cross: { cmds: [...box(0.46, 0, 0.54, 0.38), ...box(0.46, 0.62, 0.54, 1), ...box(0, 0.46, 0.38, 0.54), ...box(0.62, 0.46, 1, 0.54)] },
    // Ring and bar are filled by winding: the bar turns the same way as the outer circle.
    no: { cmds: [['O', 0.5, 0.5, 0.42], ['O', 0.5, 0.5, 0.29, true], ...poly(noBar())], rule: 'nonzero' },
    sizeall: { cmds: poly(fourWay()) },
    sizewe: { cmds: poly(DOUBLE) },
    sizens: { cmds: poly(turn(DOUBLE, 90)) },
    sizenwse: { cmds: poly(turn(DOUBLE, 45, 0.86)) },
    sizenesw: { cmds: poly(turn(DOUBLE, -45, 0.86)) },
    up: { cmds: poly([[0.5, 0], [0.92, 0.44], [0.64, 0.44], [0.64, 1], [0.36, 1], [0.36, 0.44], [0.08, 0.44]]) },
    pen: { cmds: poly(pen()) },
    pin: { cmds: [['M', 0.5, 0.98], ['A', 0.5, 0.36, 0.3, Math.PI - 0.5, 0.5], ['Z'], ['O', 0.5, 0.36, 0.12]] },
    hand: { cmds: [['M', 0.28, 0.08], ['A', 0.36, 0.08, 0.08, Math.PI, TAU], ['L', 0.44, 0.42], ['A', 0.52, 0.42, 0.08, Math.PI, TAU],
      ['A', 0.68, 0.46, 0.08, Math.PI, TAU], ['A', 0.83, 0.52, 0.07, Math.PI, TAU], ['L', 0.9, 0.76], ['Q', 0.9, 0.96, 0.7, 0.96],
      ['L', 0.46, 0.96], ['Q', 0.3, 0.96, 0.22, 0.82], ['L', 0.08, 0.6], ['Q', 0.04, 0.5, 0.14, 0.5], ['Q', 0.2, 0.5, 0.28, 0.6], ['Z']] },
  };

  const px = (m, u) => [Math.round(m.pad + u[0] * m.S), Math.round(m.pad + u[1] * m.S)];
  // A role's hot spot in pixels of its size x size picture.
  function hotOf(doc, role) {
    const c = clean(doc), h = geom(c.shape).hot;
    if (role === 'appstarting' || role === 'help') return px(metrics(small(c)), h);
    return px(metrics(c), ROLE_HOT[role] || h);
  }

  // ---- drawing (page only) ----

  function pathOf(cmds, S, ox, oy) {
    const p = new Path2D(), X = (v) => ox + v * S, Y = (v) => oy + v * S;
    for (const c of cmds) {
      if (c[0] === 'M') p.moveTo(X(c[1]), Y(c[2]));
      else if (c[0] === 'L') p.lineTo(X(c[1]), Y(c[2]));
      else if (c[0] === 'Q') p.quadraticCurveTo(X(c[1]), Y(c[2]), X(c[3]), Y(c[4]));
      else if (c[0] === 'A') p.arc(X(c[1]), Y(c[2]), c[3] * S, c[4], c[5]);
      else if (c[0] === 'O') {
        p.moveTo(X(c[1] + c[3]), Y(c[2]));
        p.arc(X(c[1]), Y(c[2]), c[3] * S, 0, TAU, !!c[4]);
        p.closePath();
      } else p.closePath();
    }
    return p;
  }
  // Glow, outline (half of it outside) and fill of a path in the cursor's look;
  // the fade runs across the box at (ox, oy) of side S.
  function paint(g, c, path, ox, oy, S, rule = 'evenodd') {
    g.save();
    g.lineJoin = 'round';
    g.lineCap = 'round';
    let fill = c.color;
    if (c.color2) {
      fill = g.createLinearGradient(ox, oy, ox + S, oy + S);
      fill.addColorStop(0, c.color);
      fill.addColorStop(1, c.color2);
    }
    if (c.glow.on) {
      g.save();
      g.globalAlpha = c.a * c.glow.a;
      g.shadowColor = c.color;
      g.shadowBlur = 2 * c.glow.r;
      g.fillStyle = c.color;
      g.fill(path, rule);
      g.restore();
    }
    g.globalAlpha = c.a;
    if (c.ol.on) {
      g.lineWidth = 2 * c.ol.w;
      g.strokeStyle = c.ol.color;
      g.stroke(path);
    }
    g.fillStyle = fill;
    g.fill(path, rule);
    g.restore();
  }

  // The cursor with its top-left corner at (x, y).
  function drawTo(g, doc, x, y) {
    const c = clean(doc), m = metrics(c), G = geom(c.shape), S = m.S, ox = x + m.pad, oy = y + m.pad;
    paint(g, c, pathOf(G.cmds, S, ox, oy), ox, oy, S);
    if (!G.pts) return;
    const [p0, p1] = G.pts;
    g.save();
    g.globalAlpha = c.a * 0.35;
    g.strokeStyle = '#ffffff';
    g.lineWidth = Math.max(1, S / 28);
    g.lineCap = 'round';
    g.beginPath();
    g.moveTo(ox + p0[0] * S + 0.05 * S, oy + p0[1] * S + 0.1 * S);
    g.lineTo(ox + p1[0] * S + 0.05 * S, oy + 0.7 * p1[1] * S);
    g.stroke();
    g.restore();
  }

  const darker = (hex) => '#' + [1, 3, 5].map((i) => Math.round(parseInt(hex.slice(i, i + 2), 16) * 0.55)
    .toString(16).padStart(2, '0')).join('');

  // The small disc of the background, help and person roles.
  function badge(g, c, role, cx, cy, r) {
    const disc = new Path2D();
    disc.arc(cx, cy, r, 0, TAU);
    paint(g, c, disc, cx - r, cy - r, 2 * r);
    const ink = c.ol.on ? c.ol.color : '#000000';
    g.save();
    g.globalAlpha = c.a;
    g.strokeStyle = ink;
    g.fillStyle = ink;
    if (role === 'appstarting') {
      g.lineWidth = Math.max(1.5, 0.28 * r);
      g.lineCap = 'round';
      g.beginPath();
      g.arc(cx, cy, 0.55 * r, -0.3, 4.2);
      g.stroke();
    } else if (role === 'help') {
      g.font = '800 ' + Math.round(1.5 * r) + 'px "Segoe UI", system-ui, sans-serif';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText('?', cx, cy + 0.06 * r);
    } else {
      g.clip(disc);
      g.beginPath();
      g.arc(cx, cy - 0.22 * r, 0.28 * r, 0, TAU);
      g.fill();
      g.beginPath();
      g.ellipse(cx, cy + 0.62 * r, 0.52 * r, 0.42 * r, 0, Math.PI, TAU);
      g.fill();
    }
    g.restore();
  }

  // One role of the full set in a size x size box at (x, y).
  function drawRole(g, doc, role, x, y) {
    const c = clean(doc), m = metrics(c), S = m.S, ox = x + m.pad, oy = y + m.pad;
    if (BADGED.has(role)) {
      drawTo(g, small(c), x, y);
      badge(g, c, role, ox + 0.74 * S, oy + 0.74 * S, 0.24 * S);
      return;
    }
    const art = ART[role];
    if (!art) return drawTo(g, c, x, y);
    paint(g, c, pathOf(art.cmds, S, ox, oy), ox, oy, S, art.rule);
    if (role === 'wait') {
      g.save();
      g.globalAlpha = c.a;
      g.strokeStyle = darker(c.color);
      g.lineWidth = 0.14 * S;
      g.beginPath();
      g.arc(ox + 0.5 * S, oy + 0.5 * S, 0.35 * S, -Math.PI / 2, 0);
      g.stroke();
      g.restore();
    }
  }

  function canvas(n) {
    const cv = document.createElement('canvas');
    cv.width = cv.height = n;
    return cv;
  }
  function render(doc) {
    const c = clean(doc), cv = canvas(c.size);
    drawTo(cv.getContext('2d'), c, 0, 0);
    const [hotX, hotY] = hotOf(c, 'normal');
    return { canvas: cv, hotX, hotY };
  }
  function scheme(doc) {
    const c = clean(doc), out = {};
    for (const [role] of ROLES) {
      const cv = canvas(c.size);
      drawRole(cv.getContext('2d'), c, role, 0, 0);
      const [hotX, hotY] = hotOf(c, role);
      out[role] = { canvas: cv, hotX, hotY };
    }
    return out;
  }

  // ---- share code and ready-made cursors ----

  function enc(d) { return 'TMC1:' + XH.bytesB64(XH.utf8(JSON.stringify(clean(d)))); }
  function dec(code) {
    if (typeof code !== 'string') return null;
    code = code.trim();
    if (!code.startsWith('TMC1:')) return null;
    const p = code.slice(5);
    if (p.length < MIN_CODE || p.length > MAX_CODE || !/^[A-Za-z0-9+/=]+$/.test(p)) return null;
    try {
      const b = XH.b64bytes(p);
      if (!b) return null;
      return clean(JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(b)));
    } catch (e) {
      return null;
    }
  }

  let PRESETS = null;
  function presets() {
    if (PRESETS) return PRESETS;
    PRESETS = [];
    for (const group of [SHAPES.slice(0, OLD), SHAPES.slice(OLD)]) {
      for (const style of STYLES) {
        for (const [key, sname] of group) {
          for (const [cname, hex] of COLORS) {
            const black = cname === 'Black', glow = style === 'Glow';
            const d = { shape: key, color: hex, size: glow ? 44 : 32,
              ol: { on: true, w: glow ? 1.5 : 2, color: black && !glow ? '#ffffff' : '#000000' } };
            if (glow) d.glow = { on: true, r: 5, a: 0.8 };
            if (style === 'Fade') d.color2 = black ? '#555555' : '#ffffff';
            PRESETS.push({ id: 'q' + (PRESETS.length + 1), name: sname + ' · ' + cname + (style === 'Solid' ? '' : ' · ' + style),
              style: key, color: cname, cfg: clean(d) });
          }
        }
      }
    }
    return PRESETS;
  }

  const XC = { DEFAULT: clean({}), SHAPES, COLORS, ROLES, clean, metrics, geom, hotOf, drawTo, drawRole, render, scheme,
    enc, dec, presets };
  if (typeof module === 'object' && module.exports) module.exports = XC;
  else root.XCursor = XC;
})(this);
