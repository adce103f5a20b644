// The panel's look: accent, background, cards, corners, text size and font,
// kept in this window's local storage. Exposes nothing to the page.
(function (root) {
  'use strict';

  const DEF = { acc: '#7fd4ff', bg: 'photo', fit: 'cover', dark: 0.35, card: 'glass', rad: 20, fs: 14, font: 'seg', calm: false };
  const PRESETS = [
    ['TALMERIC', { acc: '#00e5ff', bg: 'hex', dark: 0.5, card: 'soft', rad: 16 }],
    ['Photo', {}],
    ['Toxic', { acc: '#b6ff00', bg: 'grid', card: 'outline', rad: 6 }],
    ['Vapor', { acc: '#ff4fd8', bg: 'glow', card: 'glass', rad: 24 }],
    ['Blood', { acc: '#ff2e4d', bg: 'plain', card: 'solid', rad: 4, dark: 0.8 }],
    ['Arctic', { acc: '#7fd4ff', bg: 'photo', card: 'glass', rad: 20, dark: 0.35 }],
    ['Gold', { acc: '#ffc400', bg: 'hex', card: 'solid', rad: 10, dark: 0.7 }],
    ['Terminal', { acc: '#00ff66', bg: 'grid', card: 'outline', rad: 0, font: 'mono', dark: 0.9 }],
  ];
  const SWATCHES = ['#00e5ff', '#00ff66', '#b6ff00', '#ffe600', '#ff8a00', '#ff2e4d', '#ff4fd8', '#a66bff', '#3d7bff',
    '#00ffc8', '#ffffff'];
  const FONTS = {
    seg: '"Segoe UI Variable", "Segoe UI", system-ui, sans-serif',
    mono: 'ui-monospace, "Cascadia Code", Consolas, monospace',
    round: '"Segoe UI Variable Display", Nunito, "Segoe UI", system-ui, sans-serif',
  };
  const PHOTO_MAX = 15000000;

  // The stored record over the defaults; anything unreadable gives the defaults.
  function readTheme(text) {
    let j = null;
    try {
      j = text ? JSON.parse(text) : null;
    } catch (e) {
      j = null;
    }
    return Object.assign({}, DEF, j && typeof j === 'object' && !Array.isArray(j) ? j : {});
  }
  const presetTheme = (name) => {
    const p = PRESETS.find((x) => x[0] === name);
    return Object.assign({}, DEF, p ? p[1] : {});
  };
  function bgOf(dark) {
    const d = 0.2 + 0.8 * (Number(dark) || 0);
    return 'rgb(' + Math.round(12 * (1 - d)) + ', ' + Math.round(20 * (1 - d)) + ', ' + Math.round(30 * (1 - d)) + ')';
  }
  const dimOf = (dark) => (0.55 + 0.4 * (Number(dark) || 0)).toFixed(2);
  function glowOf(acc) {
    const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(acc));
    if (!m) return 'rgba(0, 229, 255, 0.12)';
    return 'rgba(' + parseInt(m[1], 16) + ', ' + parseInt(m[2], 16) + ', ' + parseInt(m[3], 16) + ', 0.12)';
  }
  const fontOf = (f) => FONTS[f] || FONTS.seg;
  // Own photo size: the longer side at most 1600, never enlarged.
  function photoSize(w, h) {
    const k = Math.min(1, 1600 / Math.max(w, h, 1));
    return [Math.max(1, Math.round(w * k)), Math.max(1, Math.round(h * k))];
  }
  // The JPEG qualities tried while the picture is still too long.
  function photoQualities(lengthAt) {
    let q = 0.82;
    const tried = [q];
    while (lengthAt(q) > 900000 && q > 0.4) {
      q = Math.round((q - 0.1) * 100) / 100;
      tried.push(q);
    }
    return tried;
  }

  const pure = { DEF, PRESETS, SWATCHES, readTheme, presetTheme, bgOf, dimOf, glowOf, fontOf, photoSize, photoQualities, PHOTO_MAX };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  const doc = document, body = doc.body, rootEl = doc.documentElement;
  const toast = (t) => (O ? O.toast(t) : null);
  const SC = (O && O.SC) || root.XScenes;
  let th = DEF;
  try {
    th = readTheme(localStorage.getItem('qtheme'));
  } catch (e) {
    th = readTheme(null);
  }
  const ownPhoto = () => {
    try {
      return localStorage.getItem('qthemeimg') || '';
    } catch (e) {
      return '';
    }
  };
  const cssURL = (u) => 'url("' + String(u).replace(/["\\\n\r]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '")';

  function apply() {
    const st = rootEl.style;
    st.setProperty('--acc', th.acc);
    st.setProperty('--rad', Number(th.rad) + 'px');
    st.setProperty('--f', fontOf(th.font));
    body.style.fontSize = Number(th.fs) + 'px';
    body.dataset.thbg = th.bg;
    body.dataset.thcard = th.card;
    body.classList.toggle('calm', !!th.calm);
    st.setProperty('--bg', bgOf(th.dark));
    st.setProperty('--glow', glowOf(th.acc));
    if (th.bg === 'photo') {
      const own = ownPhoto();
      st.setProperty('--photo', cssURL(own || (SC ? SC.url(SC.keyAt(3), false) : '')));
    }
    let layer = doc.getElementById('thbg');
    if (!layer) {
      layer = doc.createElement('div');
      layer.id = 'thbg';
      body.insertBefore(layer, body.firstChild);
    }
    layer.hidden = th.bg !== 'photo';
    layer.dataset.fit = th.fit;
    layer.style.setProperty('--dim', dimOf(th.dark));
  }

  function change(part) {
    th = Object.assign({}, th, part);
    store();
  }
  function store() {
    try {
      localStorage.setItem('qtheme', JSON.stringify(th));
    } catch (e) { /* the look still applies for this visit */ }
    apply();
    controls();
  }

  // ---- controls in the settings pane ----

  const el = (tag, cls, text) => {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  };
  function seg(key, opts) {
    const s = el('div', 'seg');
    s.dataset.th = key;
    for (const [v, label] of opts) {
      const b = el('button', null, label);
      b.dataset.v = String(v);
      b.addEventListener('click', () => change({ [key]: typeof DEF[key] === 'number' ? Number(v) : v }));
      s.appendChild(b);
    }
    return s;
  }
  function slider(key, min, max, step, unit) {
    const r = el('div', 'slrow');
    const i = el('input');
    i.type = 'range';
    i.min = min;
    i.max = max;
    i.step = step;
    i.dataset.th = key;
    const o = el('output');
    i.addEventListener('input', () => {
      o.textContent = i.value + unit;
      change({ [key]: Number(i.value) });
    });
    r.append(i, o);
    return r;
  }
  let built = false;
  function build() {
    const box = doc.getElementById('theme-b');
    if (!box || built) return;
    built = true;
    const g = el('div', 'th-grid');
    const row = (label, node, cls) => {
      const l = el('span', null, label);
      if (cls) { l.classList.add(cls); node.classList.add(cls); }
      g.append(l, node);
    };
    const pre = el('div', 'presets');
    for (const [name, p] of PRESETS) {
      const b = el('button', 'chip');
      const dot = el('i');
      dot.style.background = p.acc || DEF.acc;
      b.append(dot, doc.createTextNode(name));
      b.addEventListener('click', () => { th = presetTheme(name); store(); });
      pre.appendChild(b);
    }
    const def = el('button', 'chip', '↺ Default');
    def.addEventListener('click', () => { th = Object.assign({}, DEF); store(); });
    pre.appendChild(def);
    row('Presets', pre);
    const sw = el('div', 'swatches');
    for (const c of SWATCHES) {
      const b = el('button', 'swatch');
      b.style.background = c;
      b.dataset.c = c;
      b.title = c;
      b.setAttribute('aria-label', 'Accent ' + c);
      b.addEventListener('click', () => change({ acc: c }));
      sw.appendChild(b);
    }
    const pick = el('label', 'pick');
    pick.title = 'Your own colour';
    const pi = el('input');
    pi.type = 'color';
    pi.setAttribute('aria-label', 'Your own accent colour');
    pi.addEventListener('input', () => change({ acc: pi.value }));
    pick.appendChild(pi);
    sw.appendChild(pick);
    row('Accent', sw);
    row('Background', seg('bg', [['hex', 'Hex'], ['grid', 'Grid'], ['glow', 'Glow'], ['photo', 'Uploadable photo'], ['plain', 'Plain']]));
    const ph = el('div', 'row');
    ph.style.margin = '0';
    const up = el('button', 'btn sm', '🖼 Upload a photo');
    const file = el('input');
    file.type = 'file';
    file.accept = 'image/*';
    file.hidden = true;
    up.addEventListener('click', () => { file.value = ''; file.click(); });
    file.addEventListener('change', () => upload(file.files && file.files[0]));
    const back = el('button', 'btn sm muted', '↺ Back to the game photo');
    back.dataset.th = 'back';
    back.addEventListener('click', () => {
      try {
        localStorage.removeItem('qthemeimg');
      } catch (e) { /* nothing stored */ }
      apply();
      controls();
    });
    ph.append(up, back, file);
    row('Your photo', ph, 'thphoto');
    row('Photo', seg('fit', [['cover', 'Fill'], ['contain', 'Fit'], ['center', 'Center'], ['tile', 'Tile'], ['blur', 'Blur']]), 'thphoto');
    row('Darkness', slider('dark', 0, 1, 0.05, ''));
    row('Cards', seg('card', [['soft', 'Soft'], ['glass', 'Glass'], ['solid', 'Solid'], ['outline', 'Outline']]));
    row('Corners', slider('rad', 0, 28, 1, ' px'));
    row('Text size', seg('fs', [[13, 'Small'], [14, 'Normal'], [15.5, 'Large']]));
    row('Font', seg('font', [['seg', 'Segoe'], ['mono', 'Mono'], ['round', 'Rounded']]));
    const calm = el('label', 'chk');
    const ci = el('input');
    ci.type = 'checkbox';
    ci.dataset.th = 'calm';
    ci.addEventListener('change', () => change({ calm: ci.checked }));
    calm.append(ci, el('span', null, 'Less motion (no animations)'));
    row('Motion', calm);
    box.appendChild(g);
  }
  function controls() {
    build();
    const box = doc.getElementById('theme-b');
    if (!box) return;
    box.querySelectorAll('.seg[data-th]').forEach((s) => {
      const v = String(th[s.dataset.th]);
      s.querySelectorAll('button').forEach((b) => b.classList.toggle('on', b.dataset.v === v));
    });
    box.querySelectorAll('input[type=range][data-th]').forEach((i) => {
      i.value = String(th[i.dataset.th]);
      i.nextElementSibling.textContent = i.value + (i.dataset.th === 'rad' ? ' px' : '');
    });
    const acc = String(th.acc).toLowerCase();
    let known = false;
    box.querySelectorAll('.swatch').forEach((b) => {
      const on = b.dataset.c === acc;
      known = known || on;
      b.classList.toggle('on', on);
    });
    const pick = box.querySelector('.pick');
    pick.classList.toggle('on', !known);
    if (/^#[0-9a-f]{6}$/.test(acc)) pick.querySelector('input').value = acc;
    box.querySelectorAll('.thphoto').forEach((n) => (n.hidden = th.bg !== 'photo'));
    box.querySelector('[data-th=back]').hidden = !ownPhoto();
    box.querySelector('input[data-th=calm]').checked = !!th.calm;
  }

  function upload(f) {
    if (!f) return;
    if (f.size > PHOTO_MAX) return toast('That picture is too big (15 MB at most).');
    const url = URL.createObjectURL(f);
    const im = new Image();
    im.onload = () => {
      URL.revokeObjectURL(url);
      const [w, h] = photoSize(im.naturalWidth, im.naturalHeight);
      const cv = doc.createElement('canvas');
      cv.width = w;
      cv.height = h;
      const g = cv.getContext('2d');
      g.imageSmoothingQuality = 'high';
      g.drawImage(im, 0, 0, w, h);
      const made = {};
      const at = (q) => (made[q] = made[q] || cv.toDataURL('image/jpeg', q)).length;
      const qs = photoQualities(at);
      const data = made[qs[qs.length - 1]];
      try {
        localStorage.setItem('qthemeimg', data);
      } catch (e) {
        return toast('Couldn’t keep that picture. Try a smaller one.');
      }
      change({ bg: 'photo' });
      toast('Your photo is the background now.');
    };
    im.onerror = () => {
      URL.revokeObjectURL(url);
      toast('That picture didn’t open.');
    };
    im.src = url;
  }

  apply();
  if (O && O.HOOK) {
    const prev = O.HOOK['set:open'];
    O.HOOK['set:open'] = () => {
      if (prev) prev();
      controls();
    };
  }
  controls();
})(this);
