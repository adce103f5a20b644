// Deck key pictures: the look record of a key and its drawing into a
// 288 x 288 canvas (a 144-pixel key drawn at double size), the three built-in
// icon sets (loaded once per page), pictures cached by address, the brand
// colours, and QMI, which fills every [data-mi] element with that Material
// icon. Loaded as a plain script (sets window.DeckKeys and window.QMI); under
// node it is a module of the pure helpers.
(function (root) {
  'use strict';

  const N = 144;      // the key's logical size
  const SCALE = 2;    // the canvas is drawn at double size
  const SIZE = N * SCALE;

  // Every field a look may hold, with the value a missing field takes.
  const LOOK = {
    hr: 2, bg: 'grad', c1: '#0b1220', c2: '#1f2937', ic: '#00e5ff', im: 'flat', is: 0.56, iy: 0,
    icon: null, label: '', lp: 'bottom', ls: 18, lc: '#ffffff', rad: 18, glow: true, border: true,
  };
  const C2_DEFAULT = LOOK.c2;

  // Backgrounds and icon styles: value and the name the studio shows.
  const BGS = [['solid', 'Solid'], ['grad', 'Gradient'], ['glass', 'Glass'], ['carbon', 'Carbon'],
    ['neon', 'Neon edge'], ['tech', 'Tech grid'], ['black', 'Black'], ['chrome', 'Chrome'], ['bevel', '3D'],
    ['corners', 'Corner marks'], ['frame', 'Frame'], ['dots', 'Dots'], ['stripes', 'Stripes'], ['hex', 'Hex'],
    ['camo', 'Camo']];
  const ICON_STYLES = [['flat', 'Flat'], ['brand', 'Brand colors'], ['chrome', 'Chrome'], ['d3', '3D'],
    ['outline', 'Outline'], ['duo', 'Two-tone']];
  const SETS = [['brands', 'Brands'], ['fabrands', 'More brands'], ['material', 'Icons']];
  const LABEL_PLACES = [['bottom', 'Bottom'], ['top', 'Top'], ['center', 'Middle'], ['none', 'Hide']];

  const BRAND = {
    xbox: '#107c10', playstation: '#0070d1', steam: '#66c0f4', discord: '#5865f2', twitch: '#9146ff',
    youtube: '#ff0000', spotify: '#1db954', epicgames: '#ffffff', battledotnet: '#148eff', riotgames: '#eb0029',
    ubisoft: '#0070ff', ea: '#ff4747', nvidia: '#76b900', amd: '#ed1c24', intel: '#0071c5',
    googlechrome: '#4285f4', firefox: '#ff7139', firefoxbrowser: '#ff7139', microsoftedge: '#0078d7',
    obsstudio: '#ffffff', reddit: '#ff4500', x: '#ffffff', instagram: '#e4405f', tiktok: '#ff0050', kick: '#53fc18',
    facebook: '#0866ff', whatsapp: '#25d366', telegram: '#26a5e4', snapchat: '#fffc00', netflix: '#e50914',
    amazonprime: '#00a8e1', github: '#ffffff', gmail: '#ea4335', google: '#4285f4', apple: '#ffffff',
    applemusic: '#fa243c', soundcloud: '#ff5500', valorant: '#fa4454', roblox: '#ffffff', minecraft: '#62b47a',
    nintendoswitch: '#e60012', gog: '#86328a', gogdotcom: '#86328a', origin: '#f56c2d', rockstargames: '#fcaf17',
    blizzardentertainment: '#148eff', streamlabs: '#80f5d2', elgato: '#1d1d1d', razer: '#00ff00',
    logitech: '#00b8fc', corsair: '#ffffff', steelseries: '#ff5200', vlcmediaplayer: '#ff8800', zoom: '#0b5cff',
    slack: '#e01e5a', notion: '#ffffff', figma: '#f24e1e', adobephotoshop: '#31a8ff', adobepremierepro: '#9999ff',
    adobeaftereffects: '#9999ff', canva: '#00c4cc', paypal: '#00457c', patreon: '#ff424d', kofi: '#ff5e5b',
    windows: '#0078d4', windows11: '#0078d4', linux: '#fcc624', ubuntu: '#e95420', pinterest: '#bd081c',
    linkedin: '#0a66c2', tumblr: '#36465d', vimeo: '#1ab7ea', deezer: '#a238ff', tidal: '#ffffff',
    applepodcasts: '#9933cc', speedtest: '#141526', cloudflare: '#f38020', teamspeak: '#4b69b6', guilded: '#f5c400',
    itchdotio: '#fa5c5c', humblebundle: '#cc2929', fortinet: '#ee3124', ankama: '#ffffff', counterstrike: '#f4a51c',
    dota2: '#bf2e1a', leagueoflegends: '#c28f2c', pubg: '#f2a900', overwatch: '#f99e1a', bandcamp: '#408294',
    tiktokshop: '#ff0050',
  };
  // The brand colour of an icon name ('' when it has none).
  const brandColor = (name) => BRAND[String(name == null ? '' : name).toLowerCase().replace(/[^a-z0-9]/g, '')] || '';
  const isBrandSet = (set) => set === 'brands' || set === 'fabrands';

  const isObj = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  // A key's full look: the defaults overlaid with what it holds (a stored look
  // may be the JSON text itself; one that does not read counts as none).
  function lookOf(look) {
    if (typeof look === 'string') {
      try {
        look = look ? JSON.parse(look) : {};
      } catch (e) {
        look = {};
      }
    }
    const L = Object.assign({}, LOOK, isObj(look) ? look : {});
    if (L.icon !== null && !isObj(L.icon)) L.icon = null;
    return L;
  }

  // The seeded generator of the camouflage patterns: s = s x 16807 mod 2^31-1.
  function seeded(seed) {
    let s = seed;
    return () => {
      s = (s * 16807) % 2147483647;
      return s / 2147483647;
    };
  }

  // A label cut to the width: one character at a time while too wide, the last
  // remaining character then made "…".
  function fitLabel(text, max, measure) {
    let t = String(text == null ? '' : text);
    if (measure(t) <= max) return t;
    while (t.length > 1 && measure(t) > max) t = t.slice(0, -1);
    return t.slice(0, -1) + '…';
  }

  // "#rrggbb" with an alpha, for canvas fills; other texts are passed on.
  function rgba(hex, a) {
    const m = /^#([0-9a-f]{6})$/i.exec(String(hex || ''));
    if (!m) return hex || '#000000';
    const v = parseInt(m[1], 16);
    return 'rgba(' + (v >> 16) + ',' + ((v >> 8) & 255) + ',' + (v & 255) + ',' + a + ')';
  }

  // The icon centre and size of a look, in key pixels.
  function iconBox(L) {
    const lab = L.label !== '' && L.label != null && L.lp !== 'none';
    const cy = !lab || L.lp === 'center' ? N / 2 : L.lp === 'top' ? 0.58 * N : 0.43 * N;
    return { s: N * L.is, cx: N / 2, cy: cy + (Number(L.iy) || 0) * N, lab };
  }

  // A picture's size scaled down (never up) so its longer side is at most max.
  function fitSize(w, h, max) {
    const k = Math.min(1, max / Math.max(w, h, 1));
    return { w: Math.max(1, Math.round(w * k)), h: Math.max(1, Math.round(h * k)) };
  }

  // ---- icon sets ----

  // A set as loaded: { n, d, vb } plus an index from name to position.
  function prepSet(j) {
    if (!isObj(j) || !Array.isArray(j.n) || !Array.isArray(j.d)) return null;
    const at = new Map();
    j.n.forEach((n, i) => at.set(n, i));
    j.at = at;
    return j;
  }
  function iconOf(set, name) {
    if (!set || !set.at || name == null) return null;
    const i = set.at.get(String(name));
    if (i === undefined) return null;
    const vbt = Array.isArray(set.vb) ? set.vb[i] : set.vb;
    const vb = String(vbt || '0 0 24 24').trim().split(/[\s,]+/).map(Number);
    if (vb.length !== 4 || vb.some((v) => !isFinite(v)) || vb[2] <= 0 || vb[3] <= 0) return null;
    return { name: set.n[i], d: set.d[i], vb };
  }
  const XMLESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const xesc = (s) => String(s).replace(/[&<>"']/g, (c) => XMLESC[c]);
  // An icon as svg markup ('' when the set or name is missing).
  function svgOf(set, name, color) {
    const ic = iconOf(set, name);
    if (!ic) return '';
    return '<svg viewBox="' + ic.vb.join(' ') + '" aria-hidden="true" focusable="false"><path fill="' +
      xesc(color || 'currentColor') + '" d="' + xesc(ic.d) + '"/></svg>';
  }

  const sets = {};    // key -> Promise of the set (null when it cannot be loaded)
  const loaded = {};  // key -> the set, once it came
  const pageVer = () => (root.document && root.document.body && root.document.body.dataset.ver) || '';
  function loadSet(key) {
    if (!SETS.some((s) => s[0] === key)) return Promise.resolve(null);
    if (!sets[key]) {
      sets[key] = fetch('/web/icons/' + key + '.json.gz?v=' + encodeURIComponent(pageVer()))
        .then((r) => (r.ok ? r.json() : null))
        .then((j) => (loaded[key] = prepSet(j)))
        .catch(() => null);
    }
    return sets[key];
  }
  const setNow = (key) => loaded[key] || null;
  // The svg of an icon of a built-in set, once the set is there.
  async function iconSVG(key, name, color) {
    return svgOf(await loadSet(key), name, color);
  }

  // Pictures by address, loaded once and kept (a failed load counts as none).
  const pics = new Map();
  function picture(src) {
    if (!src) return Promise.resolve(null);
    if (!pics.has(src)) {
      pics.set(src, new Promise((res) => {
        const im = new root.Image();
        im.onload = () => res(im.naturalWidth > 0 ? im : null);
        im.onerror = () => res(null);
        im.src = src;
      }));
    }
    return pics.get(src);
  }
  // A chosen file as a picture (null when it does not open as one).
  function openPicture(file) {
    return new Promise((res) => {
      const u = root.URL.createObjectURL(file);
      const im = new root.Image();
      im.onload = () => res(im.naturalWidth > 0 ? im : null);
      im.onerror = () => res(null);
      im.src = u;
    });
  }
  // A picture drawn into a canvas whose longer side is at most max pixels.
  function scaledCanvas(im, max) {
    const w = im.naturalWidth || im.width, h = im.naturalHeight || im.height;
    const z = fitSize(w, h, max);
    const cv = root.document.createElement('canvas');
    cv.width = z.w;
    cv.height = z.h;
    cv.getContext('2d').drawImage(im, 0, 0, z.w, z.h);
    return cv;
  }
  const artURL = (id, full) => '/api/art?id=' + encodeURIComponent(id) + '&t=' + (full ? 'cover' : 'icon');

  // ---- drawing ----

  function rrect(g, x, y, w, h, r) {
    r = Math.max(0, Math.min(r, w / 2, h / 2));
    g.beginPath();
    g.moveTo(x + r, y);
    g.lineTo(x + w - r, y);
    if (r) g.arc(x + w - r, y + r, r, -Math.PI / 2, 0);
    g.lineTo(x + w, y + h - r);
    if (r) g.arc(x + w - r, y + h - r, r, 0, Math.PI / 2);
    g.lineTo(x + r, y + h);
    if (r) g.arc(x + r, y + h - r, r, Math.PI / 2, Math.PI);
    g.lineTo(x, y + r);
    if (r) g.arc(x + r, y + r, r, Math.PI, Math.PI * 1.5);
    g.closePath();
  }
  function glow(g, color, px) {
    g.shadowColor = color;
    g.shadowBlur = px * SCALE;  // the shadow ignores the transform
    g.shadowOffsetX = 0;
    g.shadowOffsetY = 0;
  }
  function noGlow(g) {
    g.shadowColor = 'rgba(0,0,0,0)';
    g.shadowBlur = 0;
  }
  function vgrad(g, y0, y1, stops) {
    const gr = g.createLinearGradient(0, y0, 0, y1);
    for (const [at, c] of stops) gr.addColorStop(at, c);
    return gr;
  }

  // A honeycomb of radius r, rows dy apart, over w x h.
  function hexGrid(g, w, h, r, dy) {
    const dx = r * Math.sqrt(3);
    g.beginPath();
    for (let row = -1; row * dy <= h + r; row++) {
      const off = row & 1 ? dx / 2 : 0;
      for (let x = off - dx; x <= w + dx; x += dx) {
        const y = row * dy;
        for (let k = 0; k <= 6; k++) {
          const a = (30 + 60 * k) * Math.PI / 180;
          const px = x + r * Math.cos(a), py = y + r * Math.sin(a);
          if (k) g.lineTo(px, py);
          else g.moveTo(px, py);
        }
      }
    }
    g.stroke();
  }
  // Camouflage blots: for each fill, n ellipses placed by the seeded generator.
  function camo(g, w, h, seed, n, fills, rx, ry) {
    const r = seeded(seed);
    for (const f of fills) {
      g.fillStyle = f;
      for (let i = 0; i < n; i++) {
        const x = r() * w, y = r() * h, a = rx[0] + rx[1] * r(), b = ry[0] + ry[1] * r(), rot = 3 * r();
        g.beginPath();
        g.ellipse(x, y, a, b, rot, 0, Math.PI * 2);
        g.fill();
      }
    }
  }

  function drawBackground(g, L) {
    const ic = L.ic, rad = Number(L.rad) || 0;
    if (L.bg === 'black') g.fillStyle = '#000';
    else if (L.bg === 'solid') g.fillStyle = L.c1;
    else {
      const gr = g.createLinearGradient(0, 0, N, N);
      gr.addColorStop(0, L.c1);
      gr.addColorStop(1, L.c2);
      g.fillStyle = gr;
    }
    g.fillRect(0, 0, N, N);
    g.save();
    switch (L.bg) {
      case 'glass':
        g.fillStyle = vgrad(g, 0, 0.55 * N, [[0, 'rgba(255,255,255,0.28)'], [1, 'rgba(255,255,255,0)']]);
        g.fillRect(0, 0, N, 0.55 * N);
        break;
      case 'carbon':
        g.fillStyle = 'rgba(255,255,255,0.18)';
        for (let row = 0; row * 6 < N; row++)
          for (let x = row & 1 ? 6 : 0; x < N; x += 12) g.fillRect(x, row * 6, 6, 3);
        break;
      case 'neon':
        glow(g, ic, 16);
        g.strokeStyle = ic;
        g.lineWidth = 3;
        rrect(g, 5, 5, N - 10, N - 10, Math.max(4, rad - 4));
        g.stroke();
        break;
      case 'tech':
        g.strokeStyle = rgba(ic, 0x33 / 255);
        g.lineWidth = 1;
        g.beginPath();
        for (let v = 12; v < N; v += 16) {
          g.moveTo(v, 0);
          g.lineTo(v, N);
          g.moveTo(0, v);
          g.lineTo(N, v);
        }
        g.stroke();
        g.strokeStyle = rgba(ic, 0x88 / 255);
        g.lineWidth = 2;
        g.beginPath();
        g.moveTo(8, 26);
        g.lineTo(8, 8);
        g.lineTo(26, 8);
        g.moveTo(N - 8, N - 26);
        g.lineTo(N - 8, N - 8);
        g.lineTo(N - 26, N - 8);
        g.stroke();
        break;
      case 'chrome':
        g.fillStyle = vgrad(g, 0, N, [[0, '#f4f7fb'], [0.22, '#9aa4b2'], [0.48, '#3a4250'], [0.52, '#1c222c'],
          [0.78, '#6b7584'], [1, '#d5dce6']]);
        g.fillRect(0, 0, N, N);
        g.fillStyle = rgba(L.c1, 0x55 / 255);
        g.fillRect(0, 0, N, N);
        break;
      case 'bevel':
        g.fillStyle = vgrad(g, 0, N, [[0, 'rgba(255,255,255,0.35)'], [0.12, 'rgba(255,255,255,0.05)'],
          [0.88, 'rgba(0,0,0,0.1)'], [1, 'rgba(0,0,0,0.5)']]);
        g.fillRect(0, 0, N, N);
        g.strokeStyle = 'rgba(255,255,255,0.25)';
        g.lineWidth = 3;
        rrect(g, 5, 5, N - 10, N - 10, Math.max(4, rad - 4));
        g.stroke();
        break;
      case 'corners':
        g.fillStyle = '#0b0f16';
        g.fillRect(0, 0, N, N);
        glow(g, ic, 8);
        g.strokeStyle = ic;
        g.lineWidth = 3;
        g.lineCap = 'round';
        g.beginPath();
        g.moveTo(N - 30, N - 10);
        g.quadraticCurveTo(N - 10, N - 10, N - 10, N - 30);
        g.moveTo(10, 30);
        g.quadraticCurveTo(10, 10, 30, 10);
        g.stroke();
        break;
      case 'frame':
        g.fillStyle = '#05070b';
        g.fillRect(0, 0, N, N);
        g.strokeStyle = rgba(ic, 0xaa / 255);
        g.lineWidth = 2;
        g.strokeRect(14, 14, N - 28, N - 28);
        g.fillStyle = '#ffffff';
        for (const [x, y] of [[14, 14], [N - 14, 14], [14, N - 14], [N - 14, N - 14]]) {
          g.beginPath();
          g.arc(x, y, 3, 0, Math.PI * 2);
          g.fill();
        }
        g.strokeStyle = rgba(L.c2 === C2_DEFAULT ? '#ff2e4d' : L.c2, 0.7);
        g.strokeRect(18, 18, N - 36, N - 36);
        break;
      case 'dots':
        g.fillStyle = rgba(ic, 0x30 / 255);
        for (let row = 0, y = 8; y < N + 2; row++, y += 12) {
          for (let x = row & 1 ? 18 : 12; x < N + 2; x += 12) {
            g.beginPath();
            g.arc(x, y, 2, 0, Math.PI * 2);
            g.fill();
          }
        }
        break;
      case 'stripes':
        g.strokeStyle = 'rgba(255,255,255,0.07)';
        g.lineWidth = 8;
        g.beginPath();
        for (let x = -N; x <= N; x += 22) {
          g.moveTo(x, 0);
          g.lineTo(x + N, N);
        }
        g.stroke();
        break;
      case 'hex':
        g.strokeStyle = rgba(ic, 0x30 / 255);
        g.lineWidth = 1.2;
        hexGrid(g, N, N, 11, 16.5);
        break;
      case 'camo':
        camo(g, N, N, 7, 9, ['rgba(0,0,0,0.28)', 'rgba(255,255,255,0.08)', 'rgba(0,0,0,0.18)'], [10, 22], [6, 14]);
        break;
      default:
        break;
    }
    g.restore();
  }

  function drawSetIcon(g, L, set, box) {
    const ic = iconOf(setNow(set), L.icon.name);
    if (!ic) return;
    const [x, y, w, h] = ic.vb;
    const k = box.s / Math.max(w, h);
    const p = new root.Path2D(ic.d);
    const color = (L.im === 'brand' && isBrandSet(set) && brandColor(ic.name)) || L.ic;
    g.save();
    g.translate(box.cx - (w * k) / 2 - x * k, box.cy - (h * k) / 2 - y * k);
    g.scale(k, k);
    if (L.im === 'chrome') {
      g.fillStyle = vgrad(g, y, y + h, [[0, '#ffffff'], [0.45, '#a7b1bf'], [0.5, '#4b5563'], [0.75, '#d1d9e4'],
        [1, '#8a94a3']]);
      g.fill(p);
    } else if (L.im === 'd3') {
      noGlow(g);
      g.fillStyle = 'rgba(0,0,0,0.55)';
      for (const d of [4, 3, 2, 1]) {
        g.save();
        g.translate((d * w) / 90, (d * h) / 90);
        g.fill(p);
        g.restore();
      }
      g.fillStyle = color;
      g.fill(p);
      g.fillStyle = vgrad(g, y, y + h / 2, [[0, 'rgba(255,255,255,0.4)'], [1, 'rgba(255,255,255,0)']]);
      g.fill(p);
    } else if (L.im === 'outline') {
      g.strokeStyle = color;
      g.lineWidth = Math.max(w, h) / 40;
      g.stroke(p);
    } else if (L.im === 'duo') {
      const gr = g.createLinearGradient(x, y, x + w, y + h);
      gr.addColorStop(0, color);
      gr.addColorStop(1, L.c2 === C2_DEFAULT ? '#a66bff' : L.c2);
      g.fillStyle = gr;
      g.fill(p);
    } else {
      g.fillStyle = color;
      g.fill(p);
    }
    g.restore();
  }

  function drawPicture(g, im, full, box) {
    const w = im.naturalWidth || im.width, h = im.naturalHeight || im.height;
    if (!w || !h) return;
    if (full) {
      const k = Math.max(N / w, N / h);
      noGlow(g);
      g.drawImage(im, (N - w * k) / 2, (N - h * k) / 2, w * k, h * k);
    } else {
      const k = Math.min(box.s / w, box.s / h);
      g.drawImage(im, box.cx - (w * k) / 2, box.cy - (h * k) / 2, w * k, h * k);
    }
  }

  // What a look's icon needs loaded before drawing: the set or the picture.
  async function iconReady(L) {
    const ic = L.icon;
    if (!ic) return null;
    if (ic.set) {
      await loadSet(ic.set);
      return null;
    }
    if (ic.game != null && ic.game !== '') return picture(artURL(ic.game, ic.full));
    if (ic.img) return picture(ic.img);
    return null;
  }

  function drawLabel(g, L, fullPic) {
    const ls = Number(L.ls) || LOOK.ls;
    const y = L.lp === 'top' ? 0.95 * ls : L.lp === 'center' ? N / 2 : N - 0.95 * ls;
    if (fullPic && L.lp !== 'center') {
      const top = L.lp === 'top';
      g.fillStyle = vgrad(g, top ? 2.4 * ls : N - 2.4 * ls, top ? 0 : N,
        [[0, 'rgba(0,0,0,0)'], [1, 'rgba(0,0,0,0.75)']]);
      g.fillRect(0, 0, N, N);
    }
    g.font = '700 ' + ls + 'px "Segoe UI", system-ui, sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    const t = fitLabel(L.label, N - 14, (s) => g.measureText(s).width);
    g.lineJoin = 'round';
    g.lineWidth = 4;
    g.strokeStyle = 'rgba(0,0,0,0.65)';
    g.strokeText(t, N / 2, y);
    g.fillStyle = L.lc;
    g.fillText(t, N / 2, y);
  }

  // Draws a key's look into a canvas (made 288 x 288); resolves when done.
  async function drawKey(cv, look) {
    const L = lookOf(look);
    const pic = await iconReady(L);
    if (cv.width !== SIZE) cv.width = SIZE;
    if (cv.height !== SIZE) cv.height = SIZE;
    const g = cv.getContext('2d');
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, SIZE, SIZE);
    g.save();
    g.scale(SCALE, SCALE);
    const rad = Math.max(0, Number(L.rad) || 0);
    rrect(g, 0, 0, N, N, rad);
    g.clip();
    drawBackground(g, L);
    const box = iconBox(L);
    const fullPic = !!(pic && L.icon && L.icon.full);
    if (L.icon) {
      g.save();
      if (L.glow) glow(g, L.ic, 14);
      if (L.icon.set) drawSetIcon(g, L, L.icon.set, box);
      else if (pic) drawPicture(g, pic, !!L.icon.full, box);
      g.restore();
    }
    if (box.lab) {
      g.save();
      drawLabel(g, L, fullPic);
      g.restore();
    }
    g.restore();
    g.save();
    g.scale(SCALE, SCALE);
    if (L.border && L.bg !== 'neon') {
      g.strokeStyle = 'rgba(255,255,255,0.14)';
      g.lineWidth = 2;
      rrect(g, 1, 1, N - 2, N - 2, rad);
      g.stroke();
    }
    g.restore();
    return cv;
  }

  // A look drawn into a fresh canvas, as the PNG data URL a key stores.
  async function keyPNG(look) {
    const cv = root.document.createElement('canvas');
    await drawKey(cv, look);
    return cv.toDataURL('image/png');
  }

  // Fills every [data-mi] element under el (the whole page by default) once
  // with its Material icon; nothing happens while the set cannot be loaded.
  async function QMI(el) {
    const base = el || root.document;
    const todo = Array.from(base.querySelectorAll('[data-mi]:not([data-mid])'));
    if (!todo.length) return;
    const set = await loadSet('material');
    if (!set) return;
    for (const e of todo) {
      if (e.dataset.mid) continue;
      e.dataset.mid = '1';
      const svg = svgOf(set, e.dataset.mi);
      if (svg) e.innerHTML = svg;
    }
  }

  const K = {
    N, SIZE, LOOK, BGS, ICON_STYLES, SETS, LABEL_PLACES, BRAND, brandColor, isBrandSet, lookOf, seeded, fitLabel,
    rgba, iconBox, fitSize, openPicture, scaledCanvas, prepSet, iconOf, svgOf, loadSet, setNow, iconSVG, picture, artURL, rrect, hexGrid, camo,
    drawBackground,
    drawKey, keyPNG, QMI,
  };
  if (typeof module === 'object' && module.exports) module.exports = K;
  else {
    root.DeckKeys = K;
    root.QMI = QMI;
  }
})(this);
