// The aim trainer pane: five drills on a canvas with the user's crosshair as
// the aim point; bests kept in the browser's storage. The pure rules load
// under node too.
(function (root) {
  'use strict';
  const MODES = [
    ['grid', 'Gridshot', 'Three targets at once. Hit them fast: speed and accuracy.', 30],
    ['flick', 'Flick', 'One target far from the last. Snap to it.', 30],
    ['track', 'Tracking', 'Keep your crosshair on the moving target. Hold the mouse button.', 30],
    ['micro', 'Microshot', 'Tiny targets close together. Precision.', 30],
    ['react', 'Reaction', 'Wait for green, then click. Five rounds, your average.', 0],
  ];
  const lowerWins = (mode) => mode === 'react';
  const better = (mode, score, best) => typeof best !== 'number' || !Number.isFinite(best) || (lowerWins(mode) ? score < best : score > best);
  // Accuracy in whole percent (0 without shots) and the score of a timed shooting drill.
  function shotScore(hits, shots) {
    const acc = shots ? Math.round(hits / shots * 100) : 0;
    return { acc, score: Math.round(hits * 100 * (acc / 100) ** 2) };
  }
  // A damaged or missing store gives no bests; only numbers are kept.
  function parseBests(text) {
    let o;
    try {
      o = JSON.parse(text);
    } catch (e) {
      return {};
    }
    if (!o || typeof o !== 'object' || Array.isArray(o)) return {};
    const out = {};
    for (const [m] of MODES) if (typeof o[m] === 'number' && Number.isFinite(o[m])) out[m] = o[m];
    return out;
  }
  const radius = (mode, s) => (mode === 'micro' ? 9 : mode === 'flick' ? 22 : 26) * s;
  // A new target's place: away from the others and, for flick (and micro's
  // first), from the last hit; after 30 tries the last place is taken.
  function place(mode, W, H, s, targets, last, rnd = Math.random) {
    const r = radius(mode, s), m = r + 20 * s;
    let x = W / 2, y = H / 2;
    for (let i = 0; i < 30; i++) {
      if (mode === 'micro') x = W / 2 + (rnd() * 0.36 - 0.18) * W, y = H / 2 + (rnd() * 0.4 - 0.2) * H;
      else x = m + rnd() * Math.max(0, W - 2 * m), y = m + rnd() * Math.max(0, H - 2 * m);
      const near = targets.some((t) => Math.hypot(t.x - x, t.y - y) < 3 * r);
      const farRule = last && (mode === 'flick' || (mode === 'micro' && !targets.length));
      if (!near && !(farRule && Math.hypot(last.x - x, last.y - y) < 0.35 * Math.min(W, H))) break;
    }
    return { x, y, r };
  }
  const pure = { MODES, better, shotScore, parseBests, place, radius };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, toast, HOOK } = O;
  const doc = document;
  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  };
  const modeOf = (k) => MODES.find((m) => m[0] === k) || MODES[0];
  const unit = (k, v) => (k === 'react' ? v + ' ms' : k === 'track' ? v + '%' : Number(v).toLocaleString('en-US'));
  function bests() {
    try {
      return parseBests(localStorage.getItem('aimbest'));
    } catch (e) {
      return {};
    }
  }
  function keepBest(k, v) {
    try {
      const b = bests();
      b[k] = v;
      localStorage.setItem('aimbest', JSON.stringify(b));
    } catch (e) { /* storage off: no bests */ }
  }
  let actx = null;
  function beep(hz, ms = 50, vol = 0.05) {
    try {
      actx = actx || new (root.AudioContext || root.webkitAudioContext)();
      const o = actx.createOscillator(), g = actx.createGain(), t = actx.currentTime;
      o.frequency.value = hz;
      g.gain.setValueAtTime(vol, t);
      g.gain.exponentialRampToValueAtTime(0.0001, t + ms / 1000);
      o.connect(g).connect(actx.destination);
      o.start(t);
      o.stop(t + ms / 1000 + 0.02);
    } catch (e) { /* no sound */ }
  }

  const A = { mode: 'grid', run: null, cv: null, px: 1, s: 1, ptr: null, down: false, xh: null, xhKey: '' };
  const now = () => performance.now();
  function build() {
    const box = $('#pane-aim');
    if (!box || box.childElementCount) return box;
    box.innerHTML = '<div class="aim"><div class="aim-side" id="aim-modes"></div><div class="aim-stage">' +
      '<canvas id="aim-cv" tabindex="0" width="960" height="600"></canvas><div class="aim-over" id="aim-over"></div></div></div>';
    const cv = $('#aim-cv', box);
    A.cv = cv;
    cv.addEventListener('contextmenu', (e) => e.preventDefault());
    cv.addEventListener('pointermove', (e) => (A.ptr = { x: e.offsetX * A.px, y: e.offsetY * A.px }));
    cv.addEventListener('pointerleave', () => { A.ptr = null; A.down = false; });
    cv.addEventListener('pointerup', () => (A.down = false));
    root.addEventListener('blur', () => (A.down = false));
    cv.addEventListener('pointerdown', (e) => { A.ptr = { x: e.offsetX * A.px, y: e.offsetY * A.px }; press(); });
    doc.addEventListener('keydown', (e) => {
      if (O.tab !== 'aim') return;
      if (e.key === 'Escape' && A.run) { stop(); ready(); }
      else if ((e.key === ' ' || e.key === 'Enter') && !A.run && doc.activeElement === cv) { e.preventDefault(); start(); }
    });
    return box;
  }
  function side() {
    const L = $('#aim-modes');
    L.textContent = '';
    const b = bests();
    for (const [k, name, desc] of MODES) {
      const it = el('button', 'aim-mode' + (k === A.mode ? ' on' : ''));
      it.append(el('b', '', name), el('span', 'mut', desc), el('span', 'best', k in b ? 'Best ' + unit(k, b[k]) : 'No score yet'));
      it.addEventListener('click', () => { A.mode = k; stop(); side(); ready(); });
      L.appendChild(it);
    }
  }
  function over(parts) {
    const o = $('#aim-over');
    o.textContent = '';
    o.hidden = !parts;
    if (!parts) return;
    for (const [tag, cls, text] of parts) o.appendChild(el(tag, cls, text));
    const go = el('button', 'btn primary', parts.again ? '▶ Again' : '▶ Start');
    go.addEventListener('click', start);
    o.appendChild(go);
    if (!parts.again) o.appendChild(el('p', 'mut', 'Esc stops · your Ombrel crosshair is the aim point'));
  }
  function ready() {
    over([['h2', '', 'Ready?'], ['p', '', modeOf(A.mode)[2]]]);
    frame1();
  }
  function fitCv() {
    A.px = Math.min(2, root.devicePixelRatio || 1);
    const w = Math.round(A.cv.clientWidth * A.px), h = Math.round(A.cv.clientHeight * A.px);
    if (w && h && (A.cv.width !== w || A.cv.height !== h)) A.cv.width = w, A.cv.height = h;
    A.s = Math.min(A.cv.width, A.cv.height) / 600;
  }
  const waitGreen = (r) => { r.phase = 'wait'; r.green = now() + 1200 + Math.random() * 2000; };
  function start() {
    fitCv();
    const k = A.mode, W = A.cv.width, H = A.cv.height;
    const r = { mode: k, t0: now(), hits: 0, shots: 0, targets: [], fx: [], on: 0, total: 0, last: null, times: [] };
    if (k === 'grid') for (let i = 0; i < 3; i++) r.targets.push(Object.assign(place(k, W, H, A.s, r.targets, null), { born: now() }));
    else if (k === 'flick' || k === 'micro') r.targets.push(Object.assign(place(k, W, H, A.s, [], null), { born: now() }));
    else if (k === 'track') r.targets.push({ x: W / 2, y: H / 2, r: 30 * A.s, born: now(), vx: 0, vy: 0, held: false });
    else waitGreen(r);
    A.run = r;
    over(null);
    A.cv.focus();
    requestAnimationFrame(loop);
  }
  function stop() { A.run = null; }
  function press() {
    const r = A.run;
    if (!r) return;
    A.down = true;
    if (r.mode === 'react') {
      if (r.phase === 'go') {
        r.times.push(Math.round(now() - r.came));
        beep(990);
        if (r.times.length >= 5) return finish();
        waitGreen(r);
      } else if (r.phase === 'early') waitGreen(r);
      else { r.phase = 'early'; beep(180); }
      return;
    }
    if (r.mode === 'track' || !A.ptr) return;
    r.shots++;
    const i = r.targets.findIndex((t) => Math.hypot(t.x - A.ptr.x, t.y - A.ptr.y) <= t.r);
    if (i >= 0) {
      const t = r.targets.splice(i, 1)[0];
      r.hits++;
      r.last = { x: t.x, y: t.y };
      r.fx.push({ x: t.x, y: t.y, t: now(), hit: true });
      beep(1200 + Math.random() * 200);
      r.targets.push(Object.assign(place(r.mode, A.cv.width, A.cv.height, A.s, r.targets, r.last), { born: now() }));
    } else {
      r.fx.push({ x: A.ptr.x, y: A.ptr.y, t: now(), hit: false });
      beep(220);
    }
  }
  function finish() {
    const r = A.run, k = r.mode;
    A.run = null;
    let score, line;
    if (k === 'react') {
      score = Math.round(r.times.reduce((a, b) => a + b, 0) / r.times.length);
      line = score + ' ms average · ' + r.times.join(', ') + ' ms';
    } else if (k === 'track') {
      score = Math.round(r.total ? r.on / r.total * 100 : 0);
      line = score + '% on target';
    } else {
      const q = shotScore(r.hits, r.shots);
      score = q.score;
      line = r.hits + ' hits · ' + q.acc + '% accuracy · ' + (r.hits / 30).toFixed(1) + ' per second';
    }
    const old = bests()[k], isNew = better(k, score, old);
    if (isNew) keepBest(k, score);
    beep(isNew ? 880 : 520, 200);
    const parts = [['h2', '', modeOf(k)[1]], ['p', 'aim-score', unit(k, score)], ['p', '', line],
      ['p', 'mut', isNew ? '🏆 New best!' : 'Your best: ' + unit(k, old)]];
    parts.again = true;
    over(parts);
    side();
  }
  function aimPoint() {
    const a = O.active ? O.active() : null;
    const key = a ? a.code + '|' + A.px : '';
    if (key !== A.xhKey) {
      A.xhKey = key;
      A.xh = null;
      if (a && O.X && O.cfgOf) {
        const c = doc.createElement('canvas');
        c.width = c.height = Math.round(160 * A.px);
        O.X.draw(c, O.cfgOf(a.code), { zoom: A.px });
        A.xh = c;
      }
    }
    return A.xh;
  }
  function frame1() { if (A.cv) { fitCv(); paint(); } }
  function paint() {
    const g = A.cv.getContext('2d'), W = A.cv.width, H = A.cv.height, r = A.run, t = now();
    const bg = g.createLinearGradient(0, 0, 0, H);
    bg.addColorStop(0, '#0b1724');
    bg.addColorStop(1, '#04070c');
    g.fillStyle = bg;
    g.fillRect(0, 0, W, H);
    g.fillStyle = 'rgba(0,229,255,0.06)';
    for (let x = 0; x < W; x += 40) g.fillRect(x, 0, 1, H);
    for (let y = 0; y < H; y += 40) g.fillRect(0, y, W, 1);
    if (r && r.mode === 'react') {
      if (r.phase === 'wait' && t >= r.green) { r.phase = 'go'; r.came = t; }
      g.fillStyle = r.phase === 'go' ? '#0a3d1f' : r.phase === 'early' ? '#3d0a12' : '#1a1a24';
      g.fillRect(0, 0, W, H);
      g.fillStyle = '#e8f1ff';
      g.font = '800 ' + Math.round(34 * A.px) + 'px "Segoe UI", system-ui, sans-serif';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(r.phase === 'go' ? 'CLICK!' : r.phase === 'early' ? 'Too soon. Click to try again' : 'Wait for green… (' + (r.times.length + 1) + ' of 5)', W / 2, H / 2);
    }
    if (r && r.mode === 'track') {
      const tg = r.targets[0], sp = 260 * A.s / 60;
      if (Math.random() < 0.02 || (!tg.vx && !tg.vy)) {
        const a = Math.random() * 2 * Math.PI;
        tg.vx = Math.cos(a) * sp, tg.vy = Math.sin(a) * sp;
      }
      tg.x += tg.vx, tg.y += tg.vy;
      if (tg.x < tg.r || tg.x > W - tg.r) tg.vx = -tg.vx, tg.x = Math.min(W - tg.r, Math.max(tg.r, tg.x));
      if (tg.y < tg.r || tg.y > H - tg.r) tg.vy = -tg.vy, tg.y = Math.min(H - tg.r, Math.max(tg.r, tg.y));
      r.total++;
      tg.held = !!(A.down && A.ptr && Math.hypot(A.ptr.x - tg.x, A.ptr.y - tg.y) <= tg.r);
      if (tg.held) {
        r.on++;
        if (Math.random() < 0.08) beep(1400);
      }
    }
    if (r) for (const tg of r.targets) {
      const rr = tg.r * Math.min(1, 0.6 + 0.4 * (t - tg.born) / 120);
      const gr = g.createRadialGradient(tg.x - rr / 3, tg.y - rr / 3, 0, tg.x, tg.y, rr);
      gr.addColorStop(0, tg.held ? '#b6ffda' : '#9ff4ff');
      gr.addColorStop(0.6, tg.held ? '#00ff88' : '#00c8e8');
      gr.addColorStop(1, '#00576a');
      g.save();
      g.shadowColor = '#00e5ff';
      g.shadowBlur = 18;
      g.fillStyle = gr;
      g.beginPath();
      g.arc(tg.x, tg.y, rr, 0, 2 * Math.PI);
      g.fill();
      g.restore();
      g.strokeStyle = 'rgba(255,255,255,0.5)';
      g.lineWidth = 1.5;
      g.beginPath();
      g.arc(tg.x, tg.y, rr * 0.55, 0, 2 * Math.PI);
      g.stroke();
    }
    if (r) {
      r.fx = r.fx.filter((f) => t - f.t < 380);
      for (const f of r.fx) {
        const k = (t - f.t) / 380;
        g.strokeStyle = (f.hit ? 'rgba(0,255,136,' : 'rgba(255,46,77,') + (1 - k) + ')';
        g.lineWidth = 2;
        g.beginPath();
        g.arc(f.x, f.y, (f.hit ? 20 : 8) + 30 * k, 0, 2 * Math.PI);
        g.stroke();
      }
    }
    if (A.ptr) {
      const xh = aimPoint();
      if (xh) g.drawImage(xh, Math.round(A.ptr.x - xh.width / 2), Math.round(A.ptr.y - xh.height / 2));
      else {
        g.fillStyle = '#00ff66';
        g.fillRect(A.ptr.x - 8, A.ptr.y - 1, 16, 2);
        g.fillRect(A.ptr.x - 1, A.ptr.y - 8, 2, 16);
      }
    }
    if (r && r.mode !== 'react') {
      const left = Math.max(0, 30 - (t - r.t0) / 1000);
      g.fillStyle = 'rgba(0,0,0,0.45)';
      g.fillRect(0, 0, W, 40);
      g.fillStyle = '#e8f1ff';
      g.font = '600 ' + Math.round(15 * A.px) + 'px "Segoe UI", system-ui, sans-serif';
      g.textBaseline = 'middle';
      g.textAlign = 'left';
      const acc = r.shots ? Math.round(r.hits / r.shots * 100) : 100;
      g.fillText(r.mode === 'track' ? 'On target ' + Math.round(r.total ? r.on / r.total * 100 : 0) + '%' : 'Hits ' + r.hits + '   Accuracy ' + acc + '%', 14, 20);
      g.textAlign = 'right';
      g.fillText(left.toFixed(1) + ' s', W - 14, 20);
      g.fillStyle = '#00e5ff';
      g.fillRect(0, 38, W * left / 30, 2);
      if (left <= 0) finish();
    }
  }
  function loop() {
    if (!A.run || O.tab !== 'aim') { if (A.run && O.tab !== 'aim') stop(); return; }
    paint();
    if (A.run) requestAnimationFrame(loop);
  }
  HOOK['aim:open'] = () => {
    build();
    side();
    if (!A.run) ready();
  };
  HOOK.aim = () => { build(); side(); };
  void toast;
})(this);
