// The deck style: the pad behind the keys (a colour, a pattern or a photo),
// drawn by the page into one JPEG; the edge colour and width, the roundness
// and how empty keys look. The "🖼 Deck style" dialog edits it; apply() puts
// it on the deck pane's virtual deck. Entry points for the deck pane:
//   DeckStyle.open(pageIndex)  the dialog, previewing that page's keys
//   DeckStyle.apply(el)        the style on the virtual deck element (default #dk-deck)
// Loaded as a plain script (sets window.DeckStyle); under node a module of the
// pure helpers.
(function (root) {
  'use strict';
  const K = root.DeckKeys || (typeof require === 'function' ? require('./deckkeys.js') : null);

  const PAD = { pat: 'plain', col: '#121a26', acc: '#00e5ff', dim: 0.35, edge: false, img: '' };
  const PATTERNS = [['plain', 'Plain'], ['carbon', 'Carbon'], ['hex', 'Hex'], ['grid', 'Grid'], ['stripes', 'Stripes'],
    ['dots', 'Dots'], ['camo', 'Camo'], ['glow', 'Glow'], ['brushed', 'Brushed metal'], ['photo', 'My photo']];
  const COLORS = ['#121a26', '#000000', '#1a1a1a', '#0b1f33', '#1b0b2e', '#0b2416', '#2a1206', '#2b2f36', '#3a0a14',
    '#e8eef5'];
  const ACCENTS = ['#00e5ff', '#ff4fd8', '#00ff66', '#ffe600', '#ff8a00', '#ff2e4d', '#a66bff', '#ffffff'];
  const EDGES = ['', '#00e5ff', '#ff4fd8', '#00ff66', '#ffe600', '#ff8a00', '#ff2e4d', '#a66bff', '#ffffff', '#000000'];
  const EDGE_DEFAULT = '#34404f';
  const EMPTY = [['', 'Show slots'], ['glass', 'See-through'], ['hide', 'Hide']];

  const PHOTO_MAX = 15000000;  // bytes of an uploaded photo
  const PHOTO_SIDE = 1200;     // its longer side once kept
  const SKIN_SOFT = 850000;    // Save lowers the quality while the pad is longer
  const SKIN_MAX = 900000;     // the settings keep no longer pad
  const RECIPE_PHOTO = 3500;   // a longer photo is left out of the stored recipe
  const MSG_BIG = 'That picture is too big (15 MB at most).';
  const MSG_BAD = 'That picture didn’t open.';
  const MSG_DETAILED = 'That pad is too detailed to keep. Try a plainer photo.';

  const isObj = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  const hex6 = (c) => /^#[0-9a-f]{6}$/i.test(String(c || ''));
  // A stored recipe (object or JSON text) with the defaults filled in.
  function padOf(sl) {
    if (typeof sl === 'string') {
      try {
        sl = sl ? JSON.parse(sl) : null;
      } catch (e) {
        sl = null;
      }
    }
    const p = Object.assign({}, PAD, isObj(sl) ? sl : {});
    if (!PATTERNS.some((x) => x[0] === p.pat)) p.pat = 'plain';
    if (!hex6(p.col)) p.col = PAD.col;
    if (!hex6(p.acc)) p.acc = PAD.acc;
    p.dim = Math.min(0.85, Math.max(0, Number(p.dim)));
    if (!isFinite(p.dim)) p.dim = PAD.dim;
    p.edge = !!p.edge;
    if (typeof p.img !== 'string') p.img = '';
    return p;
  }

  // Save's encoding: quality 0.85, then 0.1 lower while the pad is longer than
  // SKIN_SOFT and the quality above 0.4. keep is false when even the last try
  // is longer than the settings keep.
  function encodeSkin(encode) {
    let q = 0.85;
    let url = encode(q);
    const tries = [q];
    while (url.length > SKIN_SOFT && q > 0.4) {
      q = Math.round((q - 0.1) * 100) / 100;
      url = encode(q);
      tries.push(q);
    }
    return { url, q, tries, keep: url.length <= SKIN_MAX };
  }
  // The recipe as stored: without a photo longer than RECIPE_PHOTO.
  const storedRecipe = (p) => Object.assign({}, p, { img: p.img && p.img.length > RECIPE_PHOTO ? '' : p.img });

  const thickLabel = (v) => (Number(v) ? v + ' px' : 'thin');
  const roundLabel = (v) => (Number(v) ? v + ' px' : 'usual');
  const pctLabel = (v) => Math.round(Number(v) * 100) + '%';

  // Key slots of the preview: size and first corner for cols x rows keys.
  function previewGrid(cols, rows, W, H) {
    const k = Math.min(440 / cols, 260 / rows) - 8;
    const gap = 8;
    const gw = cols * k + (cols - 1) * gap, gh = rows * k + (rows - 1) * gap;
    return { k, gap, x0: (W - gw) / 2, y0: (H - gh) / 2 };
  }

  // The pad of a recipe into a canvas context of W x H; photo is the loaded
  // picture of p.img (or null).
  function drawPad(g, W, H, p, photo) {
    const A = p.acc;
    g.save();
    g.fillStyle = p.col;
    g.fillRect(0, 0, W, H);
    if (p.pat === 'photo' && photo) {
      const w = photo.naturalWidth || photo.width, h = photo.naturalHeight || photo.height;
      const k = Math.max(W / w, H / h);
      g.drawImage(photo, (W - w * k) / 2, (H - h * k) / 2, w * k, h * k);
      g.fillStyle = 'rgba(0,0,0,' + p.dim + ')';
      g.fillRect(0, 0, W, H);
    }
    const sh = g.createLinearGradient(0, 0, 0, H);
    sh.addColorStop(0, 'rgba(255,255,255,0.07)');
    sh.addColorStop(1, 'rgba(0,0,0,0.25)');
    g.fillStyle = sh;
    g.fillRect(0, 0, W, H);
    switch (p.pat) {
      case 'carbon':
        g.fillStyle = 'rgba(255,255,255,0.14)';
        for (let row = 0; row * 10 < H; row++)
          for (let x = row & 1 ? 10 : 0; x < W; x += 20) g.fillRect(x, row * 10, 10, 5);
        break;
      case 'hex':
        g.strokeStyle = K.rgba(A, 0x35 / 255);
        g.lineWidth = 2;
        K.hexGrid(g, W, H, 26, 39);
        break;
      case 'grid':
        g.strokeStyle = K.rgba(A, 0x30 / 255);
        g.lineWidth = 1.5;
        g.beginPath();
        for (let x = 0; x <= W; x += 32) {
          g.moveTo(x, 0);
          g.lineTo(x, H);
        }
        for (let y = 0; y <= H; y += 32) {
          g.moveTo(0, y);
          g.lineTo(W, y);
        }
        g.stroke();
        break;
      case 'stripes':
        g.strokeStyle = K.rgba(A, 0x1c / 255);
        g.lineWidth = 18;
        g.beginPath();
        for (let x = -H; x <= W + H; x += 46) {
          g.moveTo(x, 0);
          g.lineTo(x + H, H);
        }
        g.stroke();
        break;
      case 'dots':
        g.fillStyle = K.rgba(A, 0x38 / 255);
        for (let row = 0, y = 14; y < H + 4; row++, y += 24) {
          for (let x = row & 1 ? 33 : 21; x < W + 4; x += 24) {
            g.beginPath();
            g.arc(x, y, 3.2, 0, Math.PI * 2);
            g.fill();
          }
        }
        break;
      case 'camo':
        K.camo(g, W, H, 5, 26, ['rgba(0,0,0,0.3)', 'rgba(255,255,255,0.07)', 'rgba(0,0,0,0.18)'], [30, 70], [16, 40]);
        break;
      case 'glow': {
        const gr = g.createRadialGradient(W / 2, 0.1 * H, 10, W / 2, H / 2, 0.7 * W);
        gr.addColorStop(0, K.rgba(A, 0x55 / 255));
        gr.addColorStop(1, K.rgba(A, 0));
        g.fillStyle = gr;
        g.fillRect(0, 0, W, H);
        break;
      }
      case 'brushed':
        for (let y = 0; y < H; y++) {
          const v = Math.sin(12.9898 * y) * 43758.5453;
          g.fillStyle = 'rgba(255,255,255,' + 0.06 * (v - Math.floor(v)) + ')';
          g.fillRect(0, y, W, 1);
        }
        break;
      default:
        break;
    }
    if (p.edge) {
      g.shadowColor = A;
      g.shadowBlur = 18;
      g.strokeStyle = A;
      g.lineWidth = 6;
      g.strokeRect(3, 3, W - 6, H - 6);
    }
    g.restore();
    return g;
  }

  if (typeof module === 'object' && module.exports && !root.document) {
    module.exports = { PAD, PATTERNS, COLORS, ACCENTS, EDGES, EMPTY, PHOTO_MAX, PHOTO_SIDE, SKIN_SOFT, SKIN_MAX,
      RECIPE_PHOTO, padOf, encodeSkin, storedRecipe, thickLabel, roundLabel, pctLabel, previewGrid, drawPad };
    return;
  }

  // ---- the page side ----

  const O = root.Ombrel;
  const doc = root.document;
  const esc = (s) => O.esc(s);
  const deckOf = () => (O.C && O.C.deck) || null;

  // The style on the pane's virtual deck: the pad as its background, the
  // class "skinned", data-empty, and the edge and corners as style variables.
  function apply(el) {
    el = el || doc.getElementById('dk-deck');
    const d = deckOf();
    if (!el || !d) return;
    const skin = d.skin || '';
    el.style.backgroundImage = skin ? 'url("' + skin.replace(/"/g, '%22') + '")' : 'none';
    el.classList.toggle('skinned', !!skin);
    el.dataset.empty = d.empty || '';
    el.style.setProperty('--dk-frame', hex6(d.frame) ? d.frame : '#1a2230');
    el.style.setProperty('--dk-frame-w', Math.max(1, Number(d.frameW) || 0) + 'px');
    el.style.setProperty('--dk-round', (Number(d.round) || 22) + 'px');
  }

  const jpeg = (cv, q) => cv.toDataURL('image/jpeg', q);

  function open(pageIndex) {
    const d = deckOf();
    if (!d) return;
    const pages = Array.isArray(d.pages) ? d.pages : [];
    const page = pages[Math.max(0, Math.min(pages.length - 1, Number(pageIndex) || 0))] || { cols: 5, rows: 3, buttons: [] };
    const st = {
      p: padOf(d.skinLook), empty: d.empty || '', frame: hex6(d.frame) ? d.frame : '',
      frameW: Number(d.frameW) || 0, round: Number(d.round) || 0,
    };
    const sw = (list, attr, cur) => list.map((c) => '<button type="button" class="ds-sw' + (c === cur ? ' on' : '') +
      '" data-' + attr + '="' + esc(c) + '" style="background:' + esc(c || EDGE_DEFAULT) + '"' +
      (c ? ' title="' + esc(c) + '"' : ' title="Default"') + '>' + (c ? '' : 'A') + '</button>').join('');
    const html =
      '<div class="ds">' +
      '<h2>Deck style</h2><p class="mut">How your deck itself looks (behind the keys): here and on the pop-out deck.</p>' +
      '<div class="ds-main"><div class="ds-left"><canvas id="ds-cv" width="480" height="300"></canvas>' +
      '<p class="note warn" id="ds-st" hidden></p></div>' +
      '<div class="ds-ctl">' +
      '<h3>Pattern</h3><div class="ds-pats" id="ds-pat">' +
      PATTERNS.map(([v, n]) => '<button type="button" class="btn sm" data-pat="' + v + '">' + esc(n) + '</button>').join('') + '</div>' +
      '<h3 class="mt">Color</h3><div class="ds-sws" id="ds-col">' + sw(COLORS, 'col') +
      '<input type="color" id="ds-colp" aria-label="Color"></div>' +
      '<h3 class="mt">Accent</h3><div class="ds-sws" id="ds-acc">' + sw(ACCENTS, 'acc') + '</div>' +
      '<label class="chk"><input type="checkbox" id="ds-edge"> <span>Glowing edge</span></label>' +
      '<div class="row"><button type="button" class="btn sm" id="ds-up">🖼 Upload a photo</button>' +
      '<input type="file" id="ds-file" accept="image/*" hidden></div>' +
      '<div class="slrow"><label for="ds-dim">Photo darkness</label><input type="range" id="ds-dim" min="0" max="0.85" step="0.05"><output id="ds-dim-v"></output></div>' +
      '<h3 class="mt">Outside</h3>' +
      '<div class="ds-lab">Edge</div><div class="ds-sws" id="ds-frame">' + sw(EDGES, 'frame') + '</div>' +
      '<div class="slrow"><label for="ds-fw">Edge thickness</label><input type="range" id="ds-fw" min="0" max="14" step="1"><output id="ds-fw-v"></output></div>' +
      '<div class="slrow"><label for="ds-rd">Roundness</label><input type="range" id="ds-rd" min="0" max="40" step="1"><output id="ds-rd-v"></output></div>' +
      '<h3 class="mt">Empty keys</h3><div class="seg" id="ds-empty" role="group" aria-label="Empty keys">' +
      EMPTY.map(([v, n]) => '<button type="button" data-empty="' + v + '">' + esc(n) + '</button>').join('') + '</div>' +
      '</div></div>' +
      '<div class="row ds-foot"><button type="button" class="btn primary" id="ds-save">Save</button>' +
      '<button type="button" class="btn" id="ds-plain">Plain dark (no style)</button></div></div>';

    O.dialog(html, (dlg) => {
      dlg.classList.add('wide');
      const $ = (s) => dlg.querySelector(s);
      const cv = $('#ds-cv');
      let photo = null, drawN = 0;
      const say = (t) => {
        $('#ds-st').textContent = t;
        $('#ds-st').hidden = !t;
      };

      async function preview() {
        const n = ++drawN;
        photo = st.p.img ? await K.picture(st.p.img) : null;
        const keys = await Promise.all((page.buttons || []).map((b) => (b && b.img ? K.picture(b.img) : null)));
        if (n !== drawN) return;
        const g = cv.getContext('2d');
        const W = cv.width, H = cv.height;
        const r = st.round || 18, ring = Math.max(1, st.frameW);
        g.clearRect(0, 0, W, H);
        g.save();
        K.rrect(g, 0, 0, W, H, r);
        g.clip();
        drawPad(g, W, H, st.p, photo);
        g.strokeStyle = st.frame || EDGE_DEFAULT;
        g.lineWidth = ring * 2;
        K.rrect(g, 0, 0, W, H, r);
        g.stroke();
        g.restore();
        const L = previewGrid(page.cols || 5, page.rows || 3, W, H);
        keys.forEach((im, i) => {
          const c = i % (page.cols || 5), rw = Math.floor(i / (page.cols || 5));
          const x = L.x0 + c * (L.k + L.gap), y = L.y0 + rw * (L.k + L.gap);
          if (im) g.drawImage(im, x, y, L.k, L.k);
          else if (st.empty !== 'hide') {
            K.rrect(g, x, y, L.k, L.k, 0.14 * L.k);
            g.fillStyle = st.empty === 'glass' ? 'rgba(255,255,255,0.04)' : 'rgba(0,0,0,0.35)';
            g.fill();
            g.strokeStyle = 'rgba(255,255,255,0.12)';
            g.lineWidth = 1;
            g.stroke();
          }
        });
      }

      function sync() {
        dlg.querySelectorAll('[data-pat]').forEach((b) => b.classList.toggle('on', b.dataset.pat === st.p.pat));
        dlg.querySelectorAll('[data-col]').forEach((b) => b.classList.toggle('on', b.dataset.col === st.p.col));
        dlg.querySelectorAll('[data-acc]').forEach((b) => b.classList.toggle('on', b.dataset.acc === st.p.acc));
        dlg.querySelectorAll('[data-frame]').forEach((b) => b.classList.toggle('on', b.dataset.frame === st.frame));
        dlg.querySelectorAll('[data-empty]').forEach((b) => b.classList.toggle('on', b.dataset.empty === st.empty));
        $('#ds-colp').value = st.p.col;
        $('#ds-edge').checked = st.p.edge;
        $('#ds-dim').value = st.p.dim;
        $('#ds-dim-v').textContent = pctLabel(st.p.dim);
        $('#ds-fw').value = st.frameW;
        $('#ds-fw-v').textContent = thickLabel(st.frameW);
        $('#ds-rd').value = st.round;
        $('#ds-rd-v').textContent = roundLabel(st.round);
        preview();
      }

      async function upload(f) {
        if (!f) return;
        if (f.size > PHOTO_MAX) {
          O.toast(MSG_BIG);
          return;
        }
        const im = await K.openPicture(f);
        if (!im) {
          O.toast(MSG_BAD);
          return;
        }
        st.p.img = jpeg(K.scaledCanvas(im, PHOTO_SIDE), 0.8);
        st.p.pat = 'photo';
        say('');
        sync();
      }

      dlg.querySelectorAll('[data-pat]').forEach((b) => (b.onclick = () => {
        st.p.pat = b.dataset.pat;
        if (st.p.pat === 'photo' && !st.p.img) $('#ds-file').click();
        sync();
      }));
      dlg.querySelectorAll('[data-col]').forEach((b) => (b.onclick = () => { st.p.col = b.dataset.col; sync(); }));
      dlg.querySelectorAll('[data-acc]').forEach((b) => (b.onclick = () => { st.p.acc = b.dataset.acc; sync(); }));
      dlg.querySelectorAll('[data-frame]').forEach((b) => (b.onclick = () => {
        st.frame = b.dataset.frame;
        if (st.frame && !st.frameW) st.frameW = 3;
        sync();
      }));
      dlg.querySelectorAll('[data-empty]').forEach((b) => (b.onclick = () => { st.empty = b.dataset.empty; sync(); }));
      $('#ds-colp').oninput = (e) => { st.p.col = e.target.value; sync(); };
      $('#ds-edge').onchange = (e) => { st.p.edge = e.target.checked; sync(); };
      $('#ds-dim').oninput = (e) => { st.p.dim = Number(e.target.value); sync(); };
      $('#ds-fw').oninput = (e) => { st.frameW = Number(e.target.value); sync(); };
      $('#ds-rd').oninput = (e) => { st.round = Number(e.target.value); sync(); };
      $('#ds-up').onclick = () => $('#ds-file').click();
      $('#ds-file').onchange = (e) => {
        const f = e.target.files && e.target.files[0];
        e.target.value = '';
        upload(f);
      };

      const keepOuter = (dd) => {
        dd.empty = st.empty;
        dd.frame = st.frame;
        dd.frameW = st.frameW;
        dd.round = st.round;
      };
      const done = (msg) => {
        O.save(true);
        dlg.close();
        apply();
        O.toast(msg);
      };
      $('#ds-save').onclick = async () => {
        const pad = doc.createElement('canvas');
        pad.width = 960;
        pad.height = 600;
        const im = st.p.pat === 'photo' && st.p.img ? await K.picture(st.p.img) : null;
        drawPad(pad.getContext('2d'), 960, 600, st.p, im);
        const r = encodeSkin((q) => S.jpeg(pad, q));
        if (!r.keep) {
          say(MSG_DETAILED);
          O.toast(MSG_DETAILED);
          return;
        }
        const dd = deckOf();
        if (!dd) return;
        dd.skin = r.url;
        dd.skinLook = storedRecipe(st.p);
        keepOuter(dd);
        done('Deck style saved. The pop-out deck has it too.');
      };
      $('#ds-plain').onclick = () => {
        const dd = deckOf();
        if (!dd) return;
        dd.skin = '';
        dd.skinLook = null;
        keepOuter(dd);
        done('Back to the plain dark deck.');
      };
      sync();
    });
  }

  const S = { PAD, PATTERNS, padOf, encodeSkin, storedRecipe, drawPad, apply, open, jpeg, MSG_DETAILED };
  root.DeckStyle = S;
  // The deck pane shows the style when it opens and 1.5 s after the page loads.
  const prev = O.HOOK['deck:open'];
  O.HOOK['deck:open'] = () => {
    if (prev) prev();
    apply();
  };
  setTimeout(() => apply(), 1500);
})(this);
