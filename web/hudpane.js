// The HUD pane: which of the three HUD panels show, what the info panel
// lists, where each panel sits (corner buttons and a map to drag them on),
// their look, and a preview of the info panel over a scene photo. The panels
// themselves are drawn by the program. The pure rules load under node too.
(function (root) {
  'use strict';
  const PING_HOST = '1.1.1.1';
  const NOTES_BYTES = 2000;
  const DEFAULTS = { accent: '#8fa3b8', value: '#ffffff', bgCol: '#060c14' };
  const SWATCHES = {
    accent: ['', '#00e5ff', '#00ff66', '#b6ff00', '#ffe600', '#ff8a00', '#ff2e4d', '#ff4fd8', '#a66bff', '#3d7bff', '#ffffff'],
    value: ['', '#00e5ff', '#00ff66', '#ffe600', '#ff8a00', '#ff4fd8', '#a66bff', '#e8f1ff'],
    bgCol: ['', '#000000', '#0b0f1a', '#14061a', '#06140c', '#1a0b06', '#0a1a2a', '#20232a'],
  };
  // name: accent, value, bgCol, corners, bar, bg
  const STYLES = [
    ['Clean', '', '', '', '', false, 0.8],
    ['Neon', '#00e5ff', '#ffffff', '#000000', 'pill', false, 0.7],
    ['Esports', '#ff2e4d', '#ffffff', '#0b0f1a', 'square', true, 0.9],
    ['Toxic', '#b6ff00', '#b6ff00', '#06140c', '', true, 0.85],
    ['Vapor', '#ff4fd8', '#e8f1ff', '#14061a', 'pill', false, 0.8],
    ['Gold', '#ffc400', '#ffe600', '#1a0b06', 'square', true, 0.85],
    ['Ghost', '#ffffff', '#ffffff', '#000000', '', false, 0.25],
  ];
  // key, title, width and height as fractions of the screen
  const PANELS = [['info', 'Clock, timer & ping', 0.3, 0.09], ['keys', 'Keys & mouse', 0.17, 0.17], ['notes', 'Notes', 0.2, 0.15]];
  const ANCHOR = { tl: [0, 0], tc: [0.5, 0], tr: [1, 0], bl: [0, 1], bc: [0.5, 1], br: [1, 1] };
  const CORNERS = [['tl', '↖'], ['tc', '↑'], ['tr', '↗'], ['bl', '↙'], ['bc', '↓'], ['br', '↘']];
  // key, label; the ones marked true also switch the info panel on.
  const ITEMS = [['game', 'Game & playtime', true], ['clock', 'Clock', false], ['h24', '24-hour', true], ['date', 'Date', true],
    ['cpu', 'CPU', true], ['gpu', 'GPU', true], ['ram', 'Memory', true], ['battery', 'Battery (laptops)', true],
    ['net', 'Net speed', true], ['timer', 'Session timer', false], ['ping', 'Ping to', false]];

  const clamp01 = (v) => Math.min(1, Math.max(0, v));
  const panelOf = (name) => PANELS.find((p) => p[0] === name);
  // Where a panel sits, as fractions: a free one at its x and y, a cornered one
  // at its anchor (an unknown corner counts as top right).
  function placeOf(p) {
    p = p || {};
    if (p.corner === 'free') return [clamp01(Number(p.x) || 0), clamp01(Number(p.y) || 0)];
    return ANCHOR[p.corner] || ANCHOR.tr;
  }
  // A panel's box on the map, as fractions of the map.
  function boxOf(name, p) {
    const [, , w, h] = panelOf(name);
    const [x, y] = placeOf(p);
    return { left: x * (1 - w), top: y * (1 - h), w, h };
  }
  // A box dropped at (left, top) of the map: its place as a fraction of the free room.
  function dropAt(name, left, top) {
    const [, , w, h] = panelOf(name);
    const r = (v, room) => Math.round(clamp01(room > 0 ? v / room : 0) * 1000) / 1000;
    return { x: r(left, 1 - w), y: r(top, 1 - h) };
  }
  function applyStyle(hud, name) {
    const s = STYLES.find((x) => x[0] === name);
    if (!s) return;
    [, hud.accent, hud.value, hud.bgCol, hud.corners, hud.bar, hud.bg] = s;
    if (!hud.info || typeof hud.info !== 'object') hud.info = { on: false, corner: 'tr', x: 0, y: 0 };
    hud.info.on = true;
  }
  // The text cut to at most n bytes of UTF-8, never inside a character.
  function cutBytes(s, n) {
    s = String(s == null ? '' : s);
    let bytes = 0, out = '';
    for (const ch of s) {
      const c = ch.codePointAt(0);
      const len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (bytes + len > n) break;
      bytes += len;
      out += ch;
    }
    return out;
  }
  const pingHostOf = (text) => String(text == null ? '' : text).trim() || PING_HOST;
  // The preview's rows, with sample values.
  function infoRows(h, now) {
    const rows = [];
    if (h.game) rows.push(['APEX RIFT', '1:12:40']);
    if (h.clock) rows.push(['TIME', now.toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit', hour12: !h.h24 })]);
    if (h.date) rows.push(['DATE', now.toLocaleDateString('en-US', { weekday: 'short', month: 'short', day: 'numeric' })]);
    if (h.timer) rows.push(['SESSION', '42:10']);
    if (h.ping) rows.push(['PING', '23 ms']);
    if (h.cpu) rows.push(['CPU', '31%']);
    if (h.gpu) rows.push(['GPU', '88%']);
    if (h.ram) rows.push(['RAM', '54%']);
    if (h.net) rows.push(['↓ DOWN', '12.4 Mb/s'], ['↑ UP', '840 kb/s']);
    if (h.battery) rows.push(['BATTERY', '76%']);
    return rows;
  }

  const pure = { PING_HOST, NOTES_BYTES, DEFAULTS, SWATCHES, STYLES, PANELS, ITEMS, placeOf, boxOf, dropAt, applyStyle, cutBytes,
    pingHostOf, infoRows };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, $$, api, toast, HOOK } = O;
  const doc = document;
  const el = O.el;
  const hud = () => O.C.hud;
  const hs = { frame: 0, drag: null };
  const edit = (fn) => {
    fn(hud());
    O.save();
    paint();
  };
  const isColour = (c) => /^#[0-9a-f]{6}$/i.test(c || '');

  // ---- the preview ----

  function drawNow() {
    const cv = $('#hd-cv');
    if (!cv || !cv.isConnected || !O.C) return;
    const px = O.fit(cv), W = cv.width, H = cv.height, g = cv.getContext('2d');
    if (!O.SC || !O.SC.draw(g, W, H, 'greenway', { again: draw })) O.plain(g, W, H, px);
    O.vignette(g, W, H);
    const h = hud();
    const k = (Number(h.scale) || 1) * px;
    const rows = infoRows(h, new Date());
    const font = (size, bold) => (bold ? '600 ' : '') + Math.round(size * k) + 'px "Segoe UI Variable", "Segoe UI", system-ui, sans-serif';
    const pad = 10 * k, gap = 14 * k, lineH = 22 * k;
    const lab = (t) => { g.font = font(11); return g.measureText(t).width; };
    const val = (t) => { g.font = font(15, true); return g.measureText(t).width; };
    let pw, ph;
    if (!rows.length) {
      g.font = font(13);
      pw = g.measureText('Turn something on').width + 2 * pad;
      ph = lineH + 2 * pad - 6 * k;
    } else if (h.column) {
      pw = Math.max(...rows.map(([a, b]) => lab(a) + val(b))) + gap + 2 * pad;
      ph = rows.length * lineH + 2 * pad - 6 * k;
    } else {
      pw = rows.reduce((s, [a, b]) => s + Math.max(lab(a), val(b)), 0) + gap * (rows.length - 1) + 2 * pad;
      ph = 11 * k + 17 * k + 4 * k + 2 * pad;
    }
    pw = Math.min(pw, W - 8 * px);
    const [fx, fy] = placeOf(h.info);
    const m = 16 * px;
    const x = m + fx * Math.max(0, W - 2 * m - pw), y = m + fy * Math.max(0, H - 2 * m - ph);
    const rad = h.corners === 'square' ? 3 * k : h.corners === 'pill' ? ph / 2 : 10 * k;
    const labels = isColour(h.accent) ? h.accent : DEFAULTS.accent;
    const values = isColour(h.value) ? h.value : '#e8f1ff';
    g.save();
    g.beginPath();
    if (g.roundRect) g.roundRect(x, y, pw, ph, rad);
    else g.rect(x, y, pw, ph);
    g.globalAlpha = (Number(h.bg) || 0) * 0.92 + 0.04;
    g.fillStyle = isColour(h.bgCol) ? h.bgCol : DEFAULTS.bgCol;
    g.fill();
    g.globalAlpha = 1;
    g.clip();
    if (h.bar) {
      g.fillStyle = labels;
      g.fillRect(x, y, pw, 3 * k);
    }
    g.textBaseline = 'middle';
    if (!rows.length) {
      g.font = font(13);
      g.fillStyle = labels;
      g.fillText('Turn something on', x + pad, y + ph / 2);
    } else if (h.column) {
      rows.forEach(([a, b], i) => {
        const cy = y + pad + lineH * i + lineH / 2 - 3 * k;
        g.font = font(11);
        g.fillStyle = labels;
        g.textAlign = 'left';
        g.fillText(a, x + pad, cy);
        g.font = font(15, true);
        g.fillStyle = values;
        g.textAlign = 'right';
        g.fillText(b, x + pw - pad, cy);
      });
    } else {
      let cx = x + pad;
      for (const [a, b] of rows) {
        g.textAlign = 'left';
        g.font = font(11);
        g.fillStyle = labels;
        g.fillText(a, cx, y + pad + 6 * k);
        g.font = font(15, true);
        g.fillStyle = values;
        g.fillText(b, cx, y + pad + 11 * k + 4 * k + 9 * k);
        cx += Math.max(lab(a), val(b)) + gap;
      }
    }
    g.restore();
  }
  function draw() {
    if (hs.frame) return;
    hs.frame = requestAnimationFrame(() => {
      hs.frame = 0;
      drawNow();
    });
  }

  // ---- the map ----

  function mapBoxes() {
    const map = $('#hd-map');
    if (!map) return;
    for (const [name] of PANELS) {
      const b = $('.hd-box[data-p="' + name + '"]', map);
      if (hs.drag && hs.drag.name === name) continue;
      const p = hud()[name] || {};
      const r = boxOf(name, p);
      b.style.left = r.left * 100 + '%';
      b.style.top = r.top * 100 + '%';
      b.style.width = r.w * 100 + '%';
      b.style.height = r.h * 100 + '%';
      b.classList.toggle('off', !p.on);
    }
  }
  function bindMap(map) {
    for (const [name, title, w, h] of PANELS) {
      const b = el('div', 'hd-box', title);
      b.dataset.p = name;
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        const mr = map.getBoundingClientRect(), br = b.getBoundingClientRect();
        hs.drag = { name, dx: e.clientX - br.left, dy: e.clientY - br.top, left: (br.left - mr.left) / mr.width, top: (br.top - mr.top) / mr.height };
        b.setPointerCapture(e.pointerId);
        b.classList.add('drag');
      });
      b.addEventListener('pointermove', (e) => {
        const d = hs.drag;
        if (!d || d.name !== name) return;
        const mr = map.getBoundingClientRect();
        d.left = Math.min(1 - w, Math.max(0, (e.clientX - d.dx - mr.left) / mr.width));
        d.top = Math.min(1 - h, Math.max(0, (e.clientY - d.dy - mr.top) / mr.height));
        b.style.left = d.left * 100 + '%';
        b.style.top = d.top * 100 + '%';
      });
      const end = () => {
        const d = hs.drag;
        if (!d || d.name !== name) return;
        hs.drag = null;
        b.classList.remove('drag');
        const at = dropAt(name, d.left, d.top);
        edit((hd) => {
          if (!hd[name] || typeof hd[name] !== 'object') hd[name] = {};
          Object.assign(hd[name], { on: true, corner: 'free', x: at.x, y: at.y });
        });
      };
      b.addEventListener('pointerup', end);
      b.addEventListener('pointercancel', end);
      map.appendChild(b);
    }
  }

  // ---- the pane ----

  function swatchRow(key, label) {
    const row = el('div', 'slrow hd-sw');
    row.appendChild(el('label', '', label));
    const sw = el('div', 'swatches');
    sw.dataset.k = key;
    for (const c of SWATCHES[key]) {
      const b = el('button', 'swatch', c ? '' : 'A');
      b.dataset.c = c;
      b.style.background = c || DEFAULTS[key];
      const name = c ? c.toUpperCase() : 'Default';
      b.title = name;
      b.setAttribute('aria-label', label + ': ' + name);
      b.addEventListener('click', () => edit((h) => { h[key] = c; }));
      sw.appendChild(b);
    }
    const pk = el('label', 'pick');
    const inp = el('input');
    inp.type = 'color';
    inp.setAttribute('aria-label', label + ': your own');
    // The picker saves while it moves and redraws everything once it closes.
    inp.addEventListener('input', () => { hud()[key] = inp.value; O.save(); draw(); });
    inp.addEventListener('change', () => paint());
    pk.appendChild(inp);
    sw.appendChild(pk);
    row.appendChild(sw);
    return row;
  }
  function slider(k, label, lo, hi, step) {
    return O.rangeRow('hd-' + k, k, label, lo, hi, step, (v) => edit((h) => { h[k] = v; }));
  }

  function build(box) {
    box.innerHTML = '<div class="grid2 hd">' +
      '<div class="card top"><h3>Preview</h3><div class="stage"><canvas id="hd-cv" width="640" height="360"></canvas></div>' +
      '<h3 class="mt">Move them</h3><p class="mut">Drag a panel to where you want it on your screen.</p><div class="hd-map" id="hd-map"></div></div>' +
      '<div class="card"><h3>Panels</h3><div id="hd-pans"></div></div>' +
      '<div class="card span2"><h3>Look</h3><div class="hd-look" id="hd-look"></div></div></div>';
    bindMap($('#hd-map', box));
    const pans = $('#hd-pans', box);
    for (const [name, title] of PANELS) {
      const card = el('div', 'hd-pan');
      card.dataset.p = name;
      const head = el('div', 'ch');
      const sw = el('label', 'sw');
      const on = el('input');
      on.type = 'checkbox';
      on.dataset.on = name;
      on.setAttribute('aria-label', title);
      on.addEventListener('change', () => edit((h) => { h[name].on = on.checked; }));
      sw.append(on, el('i'));
      const cs = el('div', 'seg hd-corner');
      for (const [c, arrow] of CORNERS) {
        const b = el('button', '', arrow);
        b.dataset.c = c;
        b.title = 'Corner ' + c;
        b.setAttribute('aria-label', title + ': ' + c);
        b.addEventListener('click', () => edit((h) => { h[name].corner = c; }));
        cs.appendChild(b);
      }
      head.append(el('b', '', title), cs, sw);
      card.appendChild(head);
      if (name === 'info') {
        const items = el('div', 'hd-items');
        for (const [k, label, wakes] of ITEMS) {
          const l = el('label', 'chk');
          const c = el('input');
          c.type = 'checkbox';
          c.dataset.item = k;
          c.addEventListener('change', () => edit((h) => {
            h[k] = c.checked;
            if (c.checked && wakes) h.info.on = true;
          }));
          l.append(c, el('span', '', label));
          if (k !== 'timer' && k !== 'ping') {
            items.appendChild(l);
            continue;
          }
          // The session timer and the ping each take a row with their button or field.
          const row = el('div', 'hd-wide');
          row.appendChild(l);
          if (k === 'timer') {
            const rs = el('button', 'btn sm', '↺ Restart');
            rs.id = 'hd-restart';
            rs.addEventListener('click', async () => {
              try {
                await api('/api/timer/reset', {});
                toast('Timer restarted.');
              } catch (e) {
                toast(e.message);
              }
            });
            row.appendChild(rs);
          } else {
            const host = el('input');
            host.type = 'text';
            host.id = 'hd-host';
            host.spellcheck = false;
            host.maxLength = 100;
            host.setAttribute('aria-label', 'Ping to');
            host.addEventListener('change', () => edit((h) => { h.pingHost = pingHostOf(host.value); }));
            row.appendChild(host);
          }
          items.appendChild(row);
        }
        card.appendChild(items);
      }
      if (name === 'notes') {
        const ta = el('textarea');
        ta.id = 'hd-text';
        ta.rows = 4;
        ta.maxLength = NOTES_BYTES;
        ta.setAttribute('aria-label', 'Notes');
        ta.placeholder = 'Anything you want on screen';
        // The program keeps 2000 bytes, so the box keeps no more either.
        ta.addEventListener('input', () => {
          const t = cutBytes(ta.value, NOTES_BYTES);
          if (t !== ta.value) ta.value = t;
          hud().text = t;
          O.save();
        });
        card.appendChild(ta);
      }
      pans.appendChild(card);
    }
    const look = $('#hd-look', box);
    const left = el('div'), right = el('div');
    left.append(slider('scale', 'Size', 0.75, 2, 0.05), slider('bg', 'Background', 0, 1, 0.05));
    const lay = el('div', 'seg');
    lay.id = 'hd-col';
    for (const [v, t] of [['0', 'In a row'], ['1', 'Stacked']]) {
      const b = el('button', '', t);
      b.dataset.v = v;
      b.addEventListener('click', () => edit((h) => { h.column = v === '1'; }));
      lay.appendChild(b);
    }
    const bar = el('label', 'chk');
    bar.innerHTML = '<input type="checkbox" id="hd-bar"> <span>Line on top (label color)</span>';
    $('input', bar).addEventListener('change', (e) => edit((h) => { h.bar = e.target.checked; }));
    const cor = el('div', 'seg');
    cor.id = 'hd-corners';
    for (const [v, t] of [['', 'Round'], ['square', 'Square'], ['pill', 'Pill']]) {
      const b = el('button', '', t);
      b.dataset.v = v;
      b.addEventListener('click', () => edit((h) => { h.corners = v; }));
      cor.appendChild(b);
    }
    const corRow = el('div', 'row');
    corRow.append(el('span', 'mut', 'Corners'), cor);
    const layRow = el('div', 'row');
    layRow.appendChild(lay);
    left.append(layRow, bar, corRow);
    right.append(swatchRow('accent', 'Labels'), swatchRow('value', 'Numbers'), swatchRow('bgCol', 'Background'));
    const qs = el('div', 'row chips hd-styles');
    qs.appendChild(el('span', 'mut', 'Quick styles'));
    for (const [name] of STYLES) {
      const b = el('button', 'chip', name);
      b.dataset.s = name;
      b.addEventListener('click', () => edit((h) => applyStyle(h, name)));
      qs.appendChild(b);
    }
    right.appendChild(qs);
    look.append(left, right);
  }

  function paint() {
    const box = $('#pane-hud');
    if (!box || !O.C || !O.C.hud) return;
    if (!$('#hd-cv', box)) build(box);
    const h = hud();
    for (const [name] of PANELS) {
      const p = h[name] || {};
      $('[data-on="' + name + '"]', box).checked = !!p.on;
      const card = $('.hd-pan[data-p="' + name + '"]', box);
      card.classList.toggle('off', !p.on);
      $$('.hd-corner button', card).forEach((b) => b.classList.toggle('on', b.dataset.c === p.corner));
    }
    $$('[data-item]', box).forEach((c) => { c.checked = !!h[c.dataset.item]; });
    const host = $('#hd-host', box);
    if (doc.activeElement !== host) host.value = h.pingHost || PING_HOST;
    const ta = $('#hd-text', box);
    if (doc.activeElement !== ta) ta.value = h.text || '';
    for (const inp of $$('#hd-look input[type=range]', box)) {
      const v = Number(h[inp.dataset.k]) || 0;
      if (doc.activeElement !== inp) inp.value = String(v);
      inp.nextElementSibling.textContent = Math.round(v * 100) + '%';
    }
    $$('#hd-col button', box).forEach((b) => b.classList.toggle('on', (b.dataset.v === '1') === !!h.column));
    $('#hd-bar', box).checked = !!h.bar;
    $$('#hd-corners button', box).forEach((b) => b.classList.toggle('on', b.dataset.v === (h.corners || '')));
    for (const sw of $$('#hd-look .swatches', box)) {
      const k = sw.dataset.k, cur = (h[k] || '').toLowerCase();
      let known = false;
      $$('.swatch', sw).forEach((b) => {
        const on = b.dataset.c === cur;
        known = known || on;
        b.classList.toggle('on', on);
      });
      const pk = $('.pick', sw), inp = $('input', pk);
      pk.classList.toggle('on', !known);
      if (doc.activeElement !== inp) inp.value = isColour(cur) ? cur : DEFAULTS[k];
    }
    mapBoxes();
    draw();
  }

  const chain = (name, f) => { const prev = HOOK[name]; HOOK[name] = () => { if (prev) prev(); f(); }; };
  chain('hud', paint);
  chain('hud:open', paint);
  // The clock in the preview moves on with the status poll.
  chain('hud:tick', draw);
})(this);
