// The panel's copy of the crosshair rules: the document's defaults and
// cleaning, the shapes and the renderer, the share code and the ready-made
// crosshairs. The same rules as the program's renderer, so that a preview
// looks like the crosshair on screen. Loaded as a plain script (sets
// window.XHair); under node it is a module.
(function (root) {
  'use strict';
  const DEFAULT = {
    v: 1, color: '#00ff66', a: 1, sc: 1, rot: 0,
    ol: { on: true, w: 1, color: '#000000', a: 0.85 },
    glow: { on: false, r: 4, a: 0.6 },
    dot: { on: false, s: 2, shape: 'sq' },
    arms: { on: true, n: 4, len: 6, th: 2, gap: 4, t: false, tip: 'flat' },
    ring: { on: false, r: 12, th: 1.5, dash: 0 },
    chev: { on: false, s: 6, th: 2, y: 9 },
    brk: { on: false, s: 13, len: 5, th: 2 },
    fire: { on: true, gap: 4, ms: 140, col: '' },
    img: { on: false, src: '', s: 32, a: 1 },
  };
  const COLORS = [['Neon Green', '#00ff66'], ['Cyan', '#00e5ff'], ['Lime', '#b6ff00'], ['Yellow', '#ffe600'],
    ['Orange', '#ff8a00'], ['Red', '#ff2e4d'], ['Pink', '#ff4fd8'], ['Purple', '#a66bff'], ['Blue', '#3d7bff'],
    ['Teal', '#00ffc8'], ['White', '#ffffff'], ['Black', '#111111'], ['Gold', '#ffc400'], ['Magenta', '#ff00aa'],
    ['Sky', '#7fd4ff'], ['Mint', '#7dffb2']];
  const STYLES = { classic: 'Classic cross', dot: 'Dots', t: 'T-shape', circle: 'Circles', x: 'X cross',
    radial: 'Radials', chevron: 'Chevrons', bracket: 'Brackets', point: 'Arrow points', glow: 'Glow',
    wide: 'Wide rings', custom: 'Member made', picture: 'Pictures' };
  const MAX_PIC = 140000, MAX_PAYLOAD = 200000, PIC_CACHE = 300;
  const DEG = Math.PI / 180;

  const isObj = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  const sec = (o, k) => (isObj(o[k]) ? o[k] : {});
  const num = (o, k, lo, hi, def) => {
    const v = o[k];
    if (typeof v !== 'number' || !Number.isFinite(v)) return def;
    return v < lo ? lo : v > hi ? hi : v;
  };
  const flag = (o, k, def) => (typeof o[k] === 'boolean' ? o[k] : def);
  const isColour = (s) => typeof s === 'string' && /^#[0-9a-fA-F]{6}$/.test(s);
  const colour = (o, k, def) => (isColour(o[k]) ? o[k].toLowerCase() : def);
  const choice = (o, k, allowed) => (allowed.includes(o[k]) ? o[k] : allowed[0]);

  const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  function b64bytes(s) {  // standard base64 (padding optional) to bytes; null when not base64
    s = s.replace(/=+$/, '');
    if (s.length % 4 === 1 || !/^[A-Za-z0-9+/]*$/.test(s)) return null;
    const out = new Uint8Array(Math.floor(s.length * 3 / 4));
    let acc = 0, bits = 0, j = 0;
    for (let i = 0; i < s.length; i++) {
      acc = (acc << 6) | B64.indexOf(s[i]);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out[j++] = (acc >> bits) & 255;
      }
    }
    return out;
  }
  function bytesB64(b) {
    let s = '';
    for (let i = 0; i < b.length; i += 3) {
      const n = (b[i] << 16) | ((b[i + 1] || 0) << 8) | (b[i + 2] || 0);
      s += B64[(n >> 18) & 63] + B64[(n >> 12) & 63] + (i + 1 < b.length ? B64[(n >> 6) & 63] : '=') +
        (i + 2 < b.length ? B64[n & 63] : '=');
    }
    return s;
  }

  // The picture's width and height from its header; null when it is not a
  // PNG data URL of 1..256 x 1..256 pixels.
  function pngSize(s) {
    if (typeof s !== 'string' || s.length > MAX_PIC || !/^data:image\/png;base64,[A-Za-z0-9+/]+=*$/.test(s)) return null;
    const head = s.slice(22, 22 + 44);
    if (head.length < 44) return null;
    const b = b64bytes(head);
    if (!b || b.length < 33) return null;
    const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    for (let i = 0; i < 8; i++) if (b[i] !== sig[i]) return null;
    if (String.fromCharCode(b[12], b[13], b[14], b[15]) !== 'IHDR') return null;
    const be = (at) => ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];
    const w = be(16), h = be(20);
    return w >= 1 && w <= 256 && h >= 1 && h <= 256 ? { w, h } : null;
  }
  const pngOk = (s) => pngSize(s) !== null;

  function clean(d) {
    const o = isObj(d) ? d : {};
    const ol = sec(o, 'ol'), gl = sec(o, 'glow'), dot = sec(o, 'dot'), ar = sec(o, 'arms'), ri = sec(o, 'ring'),
      ch = sec(o, 'chev'), br = sec(o, 'brk'), fi = sec(o, 'fire'), im = sec(o, 'img');
    const x = {
      v: 1, color: colour(o, 'color', '#00ff66'), a: num(o, 'a', 0.05, 1, 1), sc: num(o, 'sc', 0.25, 4, 1),
      rot: num(o, 'rot', -180, 180, 0),
      ol: { on: flag(ol, 'on', true), w: num(ol, 'w', 0.5, 4, 1), color: colour(ol, 'color', '#000000'), a: num(ol, 'a', 0, 1, 0.85) },
      glow: { on: flag(gl, 'on', false), r: num(gl, 'r', 1, 12, 4), a: num(gl, 'a', 0, 1, 0.6) },
      dot: { on: flag(dot, 'on', false), s: num(dot, 's', 1, 16, 2), shape: choice(dot, 'shape', ['sq', 'ci', 'dia']) },
      arms: { on: flag(ar, 'on', true), n: Math.round(num(ar, 'n', 2, 8, 4)), len: num(ar, 'len', 1, 40, 6),
        th: num(ar, 'th', 0.5, 10, 2), gap: num(ar, 'gap', 0, 40, 4), t: flag(ar, 't', false), tip: choice(ar, 'tip', ['flat', 'point']) },
      ring: { on: flag(ri, 'on', false), r: num(ri, 'r', 2, 60, 12), th: num(ri, 'th', 0.5, 8, 1.5), dash: Math.round(num(ri, 'dash', 0, 12, 0)) },
      chev: { on: flag(ch, 'on', false), s: num(ch, 's', 2, 20, 6), th: num(ch, 'th', 0.5, 6, 2), y: num(ch, 'y', 0, 40, 9) },
      brk: { on: flag(br, 'on', false), s: num(br, 's', 4, 50, 13), len: num(br, 'len', 2, 30, 5), th: num(br, 'th', 0.5, 6, 2) },
      fire: { on: flag(fi, 'on', true), gap: num(fi, 'gap', 0, 20, 4), ms: Math.round(num(fi, 'ms', 40, 600, 140)), col: colour(fi, 'col', '') },
      img: { on: false, src: '', s: 32, a: 1 },
    };
    if (pngOk(im.src)) x.img = { on: flag(im, 'on', true), src: im.src, s: num(im, 's', 4, 256, 32), a: num(im, 'a', 0.05, 1, 1) };
    return x;
  }

  const rect = (x, y, hw, hh, a) => ({ k: 'rect', x, y, hw, hh, a });

  // The primitives at scale 1 with an extra gap g, in drawing order, rotated.
  function shapes(c, g = 0) {
    const out = [], s = c.sc;
    if (c.arms.on) {
      const n = c.arms.n, len = c.arms.len * s, th = c.arms.th * s / 2, gap = (c.arms.gap + g) * s;
      for (let i = 0; i < n; i++) {
        if (c.arms.t && n === 4 && i === 2) continue;
        const ang = (i * 360 / n + 90) * DEG, ux = Math.cos(ang), uy = Math.sin(ang);
        if (c.arms.tip === 'point') {
          const nx = -uy * 1.6 * th, ny = ux * 1.6 * th;
          out.push({ k: 'tri', p: [(gap + len) * ux, (gap + len) * uy, gap * ux + nx, gap * uy + ny, gap * ux - nx, gap * uy - ny] });
        } else {
          out.push(rect((gap + len / 2) * ux, (gap + len / 2) * uy, len / 2, th, ang));
        }
      }
    }
    if (c.dot.on) {
      const h = c.dot.s * s / 2;
      out.push(c.dot.shape === 'ci' ? { k: 'circ', x: 0, y: 0, r: h } : rect(0, 0, h, h, c.dot.shape === 'dia' ? 45 * DEG : 0));
    }
    if (c.ring.on) {
      const r = (c.ring.r + g) * s, t = c.ring.th * s / 2;
      out.push({ k: 'ann', x: 0, y: 0, r0: Math.max(0, r - t), r1: r + t, n: c.ring.dash, off: 0, gr: 0 });
    }
    if (c.chev.on) {
      const half = c.chev.s * s / 2, th = c.chev.th * s / 2, y = (c.chev.y + g) * s;
      for (const sign of [-1, 1]) out.push(rect(sign * half / 2, y + half / 2, Math.SQRT2 * half / 2 + th / 2, th, sign * -45 * DEG));
    }
    if (c.brk.on) {
      const sz = (c.brk.s + g) * s, l = c.brk.len * s, th = c.brk.th * s / 2;
      for (const [sx, sy] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) {
        out.push(rect(sx * (sz - l / 2 + th / 2), sy * sz, (l + th) / 2, th, 0));
        out.push(rect(sx * sz, sy * (sz - l / 2 + th / 2), th, (l + th) / 2, 0));
      }
    }
    if (c.rot !== 0) {
      const r = c.rot * DEG, cr = Math.cos(r), sr = Math.sin(r);
      const turn = (x, y) => [x * cr - y * sr, x * sr + y * cr];
      for (const sh of out) {
        if (sh.k === 'tri') {
          for (let i = 0; i < 6; i += 2) [sh.p[i], sh.p[i + 1]] = turn(sh.p[i], sh.p[i + 1]);
        } else {
          [sh.x, sh.y] = turn(sh.x, sh.y);
        }
        if (sh.k === 'rect') sh.a += r;
        if (sh.k === 'ann') sh.off += r;
      }
    }
    return out;
  }

  function grow(s, w) {
    const g = Object.assign({}, s);
    if (s.k === 'rect') g.hw += w, g.hh += w;
    else if (s.k === 'circ') g.r += w;
    else if (s.k === 'ann') g.r0 = Math.max(0, s.r0 - w), g.r1 += w, g.gr = w;
    else {
      const p = s.p, cx = (p[0] + p[2] + p[4]) / 3, cy = (p[1] + p[3] + p[5]) / 3;
      g.p = p.slice();
      for (let i = 0; i < 6; i += 2) {
        const dx = p[i] - cx, dy = p[i + 1] - cy;
        let d = Math.hypot(dx, dy);
        if (d === 0) d = 1;
        const f = (d + 2 * w) / d;
        g.p[i] = cx + dx * f, g.p[i + 1] = cy + dy * f;
      }
    }
    return g;
  }

  function inside(s, x, y) {
    if (s.k === 'rect') {
      const dx = x - s.x, dy = y - s.y, ca = Math.cos(s.a), sa = Math.sin(s.a);
      return Math.abs(dx * ca + dy * sa) <= s.hw && Math.abs(-dx * sa + dy * ca) <= s.hh;
    }
    if (s.k === 'circ') return (x - s.x) ** 2 + (y - s.y) ** 2 <= s.r * s.r;
    if (s.k === 'ann') {
      const dx = x - s.x, dy = y - s.y, d2 = dx * dx + dy * dy;
      if (d2 < s.r0 * s.r0 || d2 > s.r1 * s.r1) return false;
      if (s.n <= 0) return true;
      let t = (Math.atan2(dy, dx) - s.off + Math.PI / 2) % (2 * Math.PI);
      if (t < 0) t += 2 * Math.PI;
      const seg = 2 * Math.PI / s.n, pos = t % seg;
      const mid = (s.r0 + s.r1) / 2 || 1, slack = s.gr / mid;
      return pos >= 0.2 * seg - slack && pos <= 0.8 * seg + slack;
    }
    const p = s.p;
    const cross = (a, b) => (p[b] - p[a]) * (y - p[a + 1]) - (p[b + 1] - p[a + 1]) * (x - p[a]);
    const c0 = cross(0, 2), c1 = cross(2, 4), c2 = cross(4, 0);
    return (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
  }

  function bounds(s) {
    if (s.k === 'tri') {
      const xs = [s.p[0], s.p[2], s.p[4]], ys = [s.p[1], s.p[3], s.p[5]];
      return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
    }
    const e = s.k === 'rect' ? Math.hypot(s.hw, s.hh) : s.k === 'circ' ? s.r : s.r1;
    return [s.x - e, s.y - e, s.x + e, s.y + e];
  }

  const outlineW = (c, k) => c.ol.w * Math.max(1, 0.75 * c.sc) * k;
  // Halves away from zero, as the program rounds (the radius is never negative).
  const glowR = (c, k) => Math.max(1, Math.round(c.glow.r * c.sc * k / 2));

  // Half size in pixels at zoom k: the shapes at the widest fire gap, the
  // outline (twice its drawn width: a triangle's points move by 2w), the glow
  // (three box blurs carry it 3r further), the picture, and a margin.
  function extentAt(c, k) {
    const s = c.sc, fg = c.fire.gap;
    let e = 2;
    if (c.arms.on) e = Math.max(e, (c.arms.gap + fg + c.arms.len) * s + c.arms.th * s);
    if (c.dot.on) e = Math.max(e, c.dot.s * s);
    if (c.ring.on) e = Math.max(e, (c.ring.r + fg) * s + c.ring.th * s);
    if (c.chev.on) e = Math.max(e, (c.chev.y + fg + c.chev.s) * s + c.chev.th * s);
    if (c.brk.on) e = Math.max(e, (c.brk.s + fg) * s * 1.42 + c.brk.th * s);
    let drawn = e * k + (c.ol.on ? 2 * outlineW(c, k) : 0) + (c.glow.on ? 3 * glowR(c, k) : 0);
    if (c.img.on) {
      let pe = c.img.s * s * 0.72 * k;
      const im = pngSize(c.img.src);
      if (im) {
        const pk = s * c.img.s * k / Math.max(im.w, im.h);
        pe = Math.max(pe, pk * (Math.hypot(im.w, im.h) / 2 + 1) + 1);
      }
      drawn = Math.max(drawn, pe);
    }
    return drawn + 3 * Math.max(1, k);
  }
  const extent = (d) => Math.ceil(extentAt(clean(d), 1));

  function cover(list, N, SS, cov) {
    const half = N / 2;
    for (const s of list) {
      const [x0, y0, x1, y1] = bounds(s);
      const cx0 = Math.max(0, Math.floor(x0 + half) - 1), cx1 = Math.min(N - 1, Math.ceil(x1 + half) + 1);
      const cy0 = Math.max(0, Math.floor(y0 + half) - 1), cy1 = Math.min(N - 1, Math.ceil(y1 + half) + 1);
      for (let py = cy0; py <= cy1; py++) {
        for (let px = cx0; px <= cx1; px++) {
          let h = 0;
          for (let sy = 0; sy < SS; sy++) {
            const y = py - half + (sy + 0.5) / SS;
            for (let sx = 0; sx < SS; sx++) if (inside(s, px - half + (sx + 0.5) / SS, y)) h++;
          }
          if (h > 0) cov[py * N + px] = Math.min(1, cov[py * N + px] + h / (SS * SS));
        }
      }
    }
  }

  function blur3(src, N, r) {
    let a = Float32Array.from(src), b = new Float32Array(N * N);
    const W = 2 * r + 1;
    const pass = (from, to, stepOut, stepIn) => {
      for (let o = 0; o < N; o++) {
        let sum = 0;
        const at = (i) => (i >= 0 && i < N ? from[o * stepOut + i * stepIn] : 0);
        for (let i = -r; i <= r; i++) sum += at(i);
        for (let i = 0; i < N; i++) {
          to[o * stepOut + i * stepIn] = sum / W;
          sum += at(i + r + 1) - at(i - r);
        }
      }
    };
    for (let p = 0; p < 3; p++) {
      pass(a, b, N, 1);
      pass(b, a, 1, N);
    }
    return a;
  }

  function rgbOf(s) {
    const h = (i) => parseInt(s.slice(i, i + 2), 16) || 0;
    return [h(1), h(3), h(5)];
  }

  // Straight RGBA of the crosshair's shapes (the picture is drawn by `draw`).
  function render(d, fire = 0, size, k = 1) {
    k = typeof k === 'number' && !Number.isNaN(k) ? Math.min(16, Math.max(0.5, k)) : 1;
    const c = clean(d);
    const N = size || 2 * Math.ceil(extentAt(c, k));
    const half = N / 2;
    const g = c.fire.on ? c.fire.gap * fire : 0;
    const list = shapes(c, g).map((s) => {
      const t = Object.assign({}, s);
      for (const f of ['x', 'y', 'hw', 'hh', 'r', 'r0', 'r1']) if (f in t) t[f] *= k;
      if (t.p) t.p = t.p.map((v) => v * k);
      return t;
    });
    const SS = k >= 6 ? 2 : k >= 3 ? 3 : 4;
    const fill = new Float32Array(N * N);
    cover(list, N, SS, fill);
    let ol = null, glow = null;
    if (c.ol.on) {
      ol = new Float32Array(N * N);
      const w = outlineW(c, k);
      cover(list.map((s) => grow(s, w)), N, SS, ol);
    }
    if (c.glow.on) glow = blur3(fill, N, glowR(c, k));
    let col = rgbOf(c.color);
    if (c.fire.col && fire > 0) {
      const fc = rgbOf(c.fire.col), t = Math.min(1, fire);
      col = col.map((v, i) => v + (fc[i] - v) * t);
    }
    const olc = rgbOf(c.ol.color);
    const data = new Uint8ClampedArray(N * N * 4);
    for (let i = 0; i < N * N; i++) {
      let R = 0, G = 0, B = 0, A = 0;
      const over = (rgb, a) => {
        if (!(a > 0)) return;
        const na = a + A * (1 - a), keep = A * (1 - a);
        R = (rgb[0] * a + R * keep) / na, G = (rgb[1] * a + G * keep) / na, B = (rgb[2] * a + B * keep) / na;
        A = na;
      };
      if (glow) over(col, Math.min(1, glow[i] * 1.6) * c.glow.a * c.a);
      if (ol) over(olc, ol[i] * c.ol.a * c.a);
      over(col, fill[i] * c.a);
      if (A <= 0) continue;
      data[i * 4] = Math.round(R), data[i * 4 + 1] = Math.round(G), data[i * 4 + 2] = Math.round(B);
      data[i * 4 + 3] = Math.round(A * 255);
    }
    return { size: N, data };
  }

  // Decoded pictures by data URL, emptied when it grows past its limit.
  const pics = new Map();
  function picture(src) {
    let im = pics.get(src);
    if (!im) {
      if (pics.size > PIC_CACHE) pics.clear();
      im = new Image();
      im.decoding = 'async';
      im.src = src;
      pics.set(src, im);
    }
    return im;
  }

  // Draws a crosshair centred on a canvas: the picture (when it has loaded)
  // and then the shapes copied 1:1 at whole pixels, so they stay sharp. A
  // picture that loads later draws the whole crosshair again.
  function draw(cv, d, o) {
    o = o || {};
    const z = o.zoom || 1, c = clean(d);
    const ctx = cv.getContext('2d');
    if (!o.keep) ctx.clearRect(0, 0, cv.width, cv.height);
    cv._xwait = null;
    if (c.img.on) {
      const im = picture(c.img.src);
      if (im.complete && im.naturalWidth) {
        const sc = c.img.s * c.sc * z / Math.max(im.naturalWidth, im.naturalHeight);
        ctx.save();
        ctx.translate(cv.width / 2, cv.height / 2);
        ctx.rotate(c.rot * DEG);
        ctx.globalAlpha = c.img.a * c.a;
        ctx.imageSmoothingEnabled = true;
        ctx.imageSmoothingQuality = 'high';
        ctx.drawImage(im, -im.naturalWidth * sc / 2, -im.naturalHeight * sc / 2, im.naturalWidth * sc, im.naturalHeight * sc);
        ctx.restore();
      } else {
        cv._xwait = c.img.src;
        im.addEventListener('load', () => {
          if (cv._xwait === c.img.src) draw(cv, d, o);
        }, { once: true });
      }
    }
    const r = render(c, o.fire || 0, 0, z);
    if (!r.size) return;
    const tmp = document.createElement('canvas');
    tmp.width = tmp.height = r.size;
    tmp.getContext('2d').putImageData(new ImageData(r.data, r.size, r.size), 0, 0);
    ctx.drawImage(tmp, Math.round(cv.width / 2 - r.size / 2), Math.round(cv.height / 2 - r.size / 2));
  }

  function utf8(s) {
    return typeof TextEncoder !== 'undefined' ? new TextEncoder().encode(s) : Buffer.from(s, 'utf8');
  }
  function enc(d) { return 'TMX1:' + bytesB64(utf8(JSON.stringify(clean(d)))); }
  function dec(code) {
    if (typeof code !== 'string') return null;
    code = code.trim();
    if (!code.startsWith('TMX1:')) return null;
    const p = code.slice(5);
    if (p.length < 10 || p.length > MAX_PAYLOAD || !/^[A-Za-z0-9+/=]+$/.test(p)) return null;
    try {
      const b = b64bytes(p);
      if (!b) return null;
      const text = new TextDecoder('utf-8', { fatal: true }).decode(b);
      return clean(JSON.parse(text));
    } catch (e) {
      return null;
    }
  }

  // name, settings per variant: the ready-made designs in their fixed order.
  function designs() {
    const L = [];
    const add = (style, name, s) => L.push([style, name, s]);
    for (const len of [4, 6, 9]) for (const gap of [2, 4, 7]) for (const th of [1, 2])
      add('classic', 'Classic ' + len + '/' + gap + (th === 1 ? ' Thin' : ''), { arms: { len, gap, th } });
    for (const len of [4, 7]) for (const gap of [3, 5]) for (const ds of [2, 3])
      add('classic', 'Cross + Dot ' + len + '/' + gap + (ds === 3 ? ' Big' : ''), { arms: { len, gap, th: 2 }, dot: { on: true, s: ds } });
    const shapeName = { sq: 'Square', ci: 'Round', dia: 'Diamond' };
    for (const s of [2, 3, 4, 6]) for (const shape of ['sq', 'ci', 'dia'])
      add('dot', shapeName[shape] + ' Dot ' + s, { arms: { on: false }, dot: { on: true, s, shape } });
    for (const len of [5, 8]) for (const gap of [3, 6]) add('t', 'T-Shape ' + len + '/' + gap, { arms: { len, gap, th: 2, t: true } });
    add('t', 'T-Shape + Dot', { arms: { len: 6, gap: 4, th: 2, t: true }, dot: { on: true, s: 2 } });
    add('t', 'T-Shape Wide', { arms: { len: 10, gap: 5, th: 2, t: true } });
    for (const r of [6, 10, 15]) for (const th of [1, 2])
      add('circle', 'Circle ' + r + (th === 2 ? ' Bold' : ''), { arms: { on: false }, dot: { on: true, s: 2, shape: 'ci' }, ring: { on: true, r, th } });
    for (const r of [10, 16]) for (const len of [4, 7])
      add('circle', 'Circle Cross ' + r + '/' + len, { arms: { len, gap: r - len / 2 + 2, th: 2 }, ring: { on: true, r, th: 1.5 } });
    add('circle', 'Sniper Ring', { arms: { len: 14, gap: 3, th: 1 }, ring: { on: true, r: 22, th: 1.5 } });
    add('circle', 'Holo Ring', { arms: { on: false }, dot: { on: true, s: 3, shape: 'ci' }, ring: { on: true, r: 14, th: 2 }, glow: { on: true, r: 4, a: 0.7 } });
    for (const n of [4, 6, 8]) for (const r of [10, 16])
      add('circle', 'Dashed Ring ' + n + '×' + r, { arms: { on: false }, dot: { on: true, s: 2 }, ring: { on: true, r, th: 2, dash: n } });
    for (const len of [5, 8]) for (const gap of [3, 6]) add('x', 'X Cross ' + len + '/' + gap, { arms: { len, gap, th: 2 }, rot: 45 });
    add('x', 'X + Dot', { arms: { len: 6, gap: 4, th: 2 }, dot: { on: true, s: 2 }, rot: 45 });
    add('x', 'X Thin Long', { arms: { len: 12, gap: 4, th: 1 }, rot: 45 });
    for (const n of [3, 5, 6, 8]) for (const len of [5, 8]) add('radial', n + '-Arm Radial ' + len, { arms: { n, len, gap: 4, th: 2 } });
    add('radial', '3-Arm Tri + Dot', { arms: { n: 3, len: 6, gap: 4, th: 2 }, dot: { on: true, s: 2 } });
    add('radial', '6-Arm Star', { arms: { n: 6, len: 7, gap: 2, th: 2, tip: 'point' } });
    for (const y of [6, 10]) for (const s of [6, 9])
      add('chevron', 'Chevron ' + s + '/' + y, { arms: { on: false }, dot: { on: true, s: 2 }, chev: { on: true, s, y, th: 2 } });
    add('chevron', 'Chevron Cross', { arms: { len: 5, gap: 4, th: 2, t: true }, chev: { on: true, s: 7, y: 12, th: 2 } });
    for (const s of [10, 16]) for (const len of [4, 7])
      add('bracket', 'Brackets ' + s + '/' + len, { arms: { on: false }, dot: { on: true, s: 2 }, brk: { on: true, s, len, th: 2 } });
    add('bracket', 'Brackets + Cross', { arms: { len: 5, gap: 3, th: 1.5 }, brk: { on: true, s: 14, len: 5, th: 1.5 } });
    for (const len of [6, 9]) for (const gap of [2, 5])
      add('point', 'Arrow Points ' + len + '/' + gap, { arms: { len, gap, th: 2.5, tip: 'point' } });
    add('point', 'Arrow Points + Ring', { arms: { len: 6, gap: 3, th: 2.5, tip: 'point' }, ring: { on: true, r: 14, th: 1 } });
    add('glow', 'Glow Cross', { arms: { len: 6, gap: 4, th: 2 }, glow: { on: true, r: 5, a: 0.7 }, ol: { on: false } });
    add('glow', 'Glow Dot', { arms: { on: false }, dot: { on: true, s: 4, shape: 'ci' }, glow: { on: true, r: 6, a: 0.8 }, ol: { on: false } });
    add('glow', 'Glow Circle', { arms: { on: false }, ring: { on: true, r: 10, th: 2 }, glow: { on: true, r: 5, a: 0.7 }, ol: { on: false } });
    add('glow', 'Neon Plus', { arms: { len: 8, gap: 0, th: 2.5 }, glow: { on: true, r: 5, a: 0.75 }, ol: { on: false } });
    for (const r of [26, 34, 44]) for (const th of [1.5, 2.5])
      add('wide', 'Wide Ring ' + r + (th > 2 ? ' Bold' : ''), { arms: { on: false }, dot: { on: true, s: 2.5, shape: 'ci' }, ring: { on: true, r, th } });
    for (const r of [30, 40])
      add('wide', 'Wide Ring Ticks ' + r, { arms: { len: 7, gap: r - 3, th: 2 }, dot: { on: true, s: 2.5, shape: 'ci' }, ring: { on: true, r, th: 1.5 } });
    for (const [n, r] of [[8, 30], [10, 38], [12, 46]])
      add('wide', 'Segment Ring ' + n + '×' + r, { arms: { on: false }, dot: { on: true, s: 3, shape: 'ci' }, ring: { on: true, r, th: 3.5, dash: n } });
    add('wide', 'Heavy Ring', { arms: { on: false }, dot: { on: true, s: 3.5, shape: 'ci' }, ring: { on: true, r: 36, th: 5 } });
    return L;
  }

  let PRESETS = null;
  function presets() {
    if (PRESETS) return PRESETS;
    PRESETS = [];
    for (const [style, name, set] of designs()) {
      for (const [cname, hex] of COLORS) {
        const black = cname === 'Black';
        const ol = Object.assign({ on: true, w: 1, color: black ? '#ffffff' : '#000000', a: 0.85 }, set.ol || {});
        if (black && !ol.on) Object.assign(ol, { on: true, w: 1, color: '#ffffff', a: 0.85 });
        const cfg = clean(Object.assign({}, set, { color: hex, ol }));
        PRESETS.push({ id: 'p' + (PRESETS.length + 1), name: name + ' · ' + cname, style, color: cname, cfg });
      }
    }
    return PRESETS;
  }

  const X = { DEFAULT: clean({}), COLORS, STYLES, clean, pngOk, shapes, extent, render, draw, enc, dec, presets,
    pics, PIC_CACHE, b64bytes, bytesB64, utf8 };
  if (typeof module === 'object' && module.exports) module.exports = X;
  else root.XHair = X;
})(this);
