// The sound pane's equaliser cards: the presets, the ten-band editor, the
// Equalizer APO status and set-up steps, and the shared equaliser curves.
(function (root) {
  'use strict';
  const O = root.Ombrel, XS = root.XSound;
  if (!O || !XS) return;
  const { $, $$, api, toast, HOOK } = O;
  const doc = document;
  const DOWNLOAD = 'https://sourceforge.net/projects/equalizerapo/files/latest/download';
  const PRESETS = [['off', 'Off', 'Your normal sound'], ['footsteps', 'Footsteps', 'Steps and reloads pop out'],
    ['bass', 'Bass', 'More punch'], ['voice', 'Voice', 'Clear team chat'], ['night', 'Night', 'Softer booms'],
    ['clarity', 'Clarity', 'Crisper highs'], ['custom', 'My EQ', '10 bands, your way']];
  const STEPS = ['Install Equalizer APO', 'Tick your headphones / speakers', 'Restart your PC once', 'Press a preset above'];

  function el(tag, cls, text) {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  const snd = () => O.C.sound;
  const bands = () => XS.clean({ bands: snd().bands }).bands;
  const signed = (v) => (v > 0 ? '+' : '') + v;

  // The status line and the set-up steps from the status poll's eqInfo.
  function statusLine(info) {
    const i = info || {};
    if (i.linked && i.current === false) return '⚠ Your preset isn’t in effect: pick it again';
    if (i.linked) return 'Connected to Equalizer APO ✓';
    if (i.installed) return 'Equalizer APO found · finish setup below';
    return 'Needs Equalizer APO (free) · setup below';
  }

  async function apply() {
    try {
      const r = await api('/api/eq', snd());
      toast(r.message ? r.message : snd().preset === 'off' ? 'Sound back to normal.' : 'Preset on.');
    } catch (e) {
      toast(e.message);
    }
  }
  function useBands(b, msg) {
    snd().preset = 'custom';
    snd().bands = XS.clean({ bands: b }).bands;
    paint();
    apply().then(() => { if (msg) toast(msg); });
  }
  function copyText(text, msg) {
    const done = () => toast(msg);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, () => toast('Copy failed.'));
    else toast('Copy failed.');
  }

  async function share() {
    if (!O.C.username) return toast('Link your account first (bottom left).');
    const name = prompt('Name your EQ for the library', 'My EQ');
    if (name === null || name.trim().length < 2) return;
    try {
      await api('/api/site/xhair', { name: name.trim().slice(0, 40), kind: 'sound', cfg: XS.clean({ bands: bands() }) });
      toast('Shared! Members can use it now.');
      loadShared();
    } catch (e) {
      toast(e.message);
    }
  }
  async function paste() {
    const v = await O.readCode(XS.dec, 'Paste a sound code (starts with TMS1:)');
    if (!v) return;
    useBands(v.bands, 'That EQ is on.');
  }

  // ---- the shared curves ----
  function curveSVG(b) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = doc.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 160 44');
    svg.setAttribute('class', 'eqcurve');
    const mid = doc.createElementNS(ns, 'line');
    mid.setAttribute('x1', '0');
    mid.setAttribute('x2', '160');
    mid.setAttribute('y1', '22');
    mid.setAttribute('y2', '22');
    mid.setAttribute('class', 'zero');
    const line = doc.createElementNS(ns, 'polyline');
    line.setAttribute('points', XS.curve(b).map((p) => p.join(',')).join(' '));
    svg.append(mid, line);
    return svg;
  }
  let loading = 0;
  async function loadShared() {
    const grid = $('#eq-shared');
    if (!grid) return;
    const mine = ++loading;
    let items = [];
    try {
      const q = new URLSearchParams({ kind: 'sound', src: 'all', sort: 'popular', per: '60' });
      const r = await api('/api/site/xhair?' + q.toString());
      items = Array.isArray(r.items) ? r.items : [];
    } catch (e) {
      if (mine !== loading) return;
      grid.textContent = '';
      grid.appendChild(el('div', 'empty', e.message));
      return;
    }
    if (mine !== loading) return;
    grid.textContent = '';
    if (!items.length) grid.appendChild(el('div', 'empty', 'Nothing shared yet.'));
    for (const raw of items) {
      const it = { id: String(raw.id || ''), name: String(raw.name || ''), by: String(raw.by || ''), official: !!raw.official,
        likes: Number(raw.likes) || 0, liked: !!raw.liked, bands: XS.clean(raw.cfg).bands };
      const card = el('div', 'eqitem');
      card.appendChild(curveSVG(it.bands));
      card.appendChild(el('b', '', it.name));
      const by = el('span', 'mut', it.official ? 'TALMERIC' : '@' + it.by);
      if (it.likes > 0) by.textContent += ' · ♥ ' + it.likes;
      card.appendChild(by);
      const row = el('div', 'row');
      const use = el('button', 'btn sm primary', 'Use');
      use.addEventListener('click', () => {
        useBands(it.bands);
        if (it.id) api('/api/site/xhair/' + encodeURIComponent(it.id) + '/use', {}).catch(() => {});
      });
      row.appendChild(use);
      if (!it.official && it.id) {
        row.appendChild(O.likeButton(it));
      }
      card.appendChild(row);
      grid.appendChild(card);
    }
  }

  // ---- the cards ----
  function build(box) {
    box.insertAdjacentHTML('beforeend',
      '<div class="card eqcard"><div class="eqhead"><h3>Sound presets</h3><span class="mut" id="eq-st"></span></div>' +
      '<div class="eqpre" id="eq-pre"></div>' +
      '<div id="eq-ed" hidden><div class="eqbands" id="eq-bands"></div><div class="row">' +
      '<button class="btn sm" id="eq-flat">Flat</button><button class="btn sm primary" id="eq-apply">Apply my EQ</button>' +
      '<button class="btn sm" id="eq-share">⬆ Share</button><button class="btn sm" id="eq-code">📋 Code</button></div></div></div>' +
      '<div class="card"><h3>Set up Equalizer APO</h3><ol class="eqsteps" id="eq-steps"></ol></div>' +
      '<div class="card"><div class="eqhead"><h3>Shared EQs</h3><span class="row">' +
      '<button class="btn sm" id="eq-paste">📥 Paste code</button><button class="btn sm" id="eq-reload" title="Load again">↻</button>' +
      '</span></div><div class="eqlist" id="eq-shared"></div></div>');
    const pre = $('#eq-pre', box);
    for (const [id, name, line] of PRESETS) {
      const b = el('button', 'eqp');
      b.dataset.p = id;
      b.append(el('b', '', name), el('span', '', line));
      b.addEventListener('click', () => {
        snd().preset = id;
        paint();
        if (id === 'custom') O.save(true);
        else apply();
      });
      pre.appendChild(b);
    }
    const bx = $('#eq-bands', box);
    XS.FREQ.forEach((f, i) => {
      const col = el('label', 'eqband');
      const val = el('span', 'v');
      const r = el('input');
      r.type = 'range';
      r.min = '-12';
      r.max = '12';
      r.step = '0.5';
      r.dataset.i = String(i);
      r.setAttribute('aria-label', f + ' Hz');
      r.addEventListener('input', () => {
        const b = bands();
        b[i] = Number(r.value);
        snd().bands = b;
        val.textContent = signed(b[i]);
        O.save();
      });
      col.append(val, r, el('span', 'f', f));
      bx.appendChild(col);
    });
    $('#eq-flat', box).addEventListener('click', () => {
      snd().bands = new Array(10).fill(0);
      paint();
      O.save();
    });
    $('#eq-apply', box).addEventListener('click', apply);
    $('#eq-share', box).addEventListener('click', share);
    $('#eq-code', box).addEventListener('click', () => copyText(XS.enc({ bands: bands() }), 'Code copied.'));
    $('#eq-paste', box).addEventListener('click', paste);
    $('#eq-reload', box).addEventListener('click', loadShared);
    const steps = $('#eq-steps', box);
    STEPS.forEach((s, i) => {
      const li = el('li');
      li.appendChild(el('span', '', s));
      if (i === 0) {
        const a = el('a', 'btn sm', 'Download');
        a.href = DOWNLOAD;
        a.target = '_blank';
        a.rel = 'noopener';
        li.appendChild(a);
      }
      if (i === 1) {
        const b = el('button', 'btn sm', 'Open Configurator');
        b.id = 'eq-conf';
        b.addEventListener('click', async () => {
          const info = (O.S && O.S.eqInfo) || {};
          if (!info.installed) return toast('Install Equalizer APO first (step 1).');
          try {
            await api('/api/eq/setup?do=configurator', {});
          } catch (e) {
            toast(e.message);
          }
        });
        li.appendChild(b);
      }
      steps.appendChild(li);
    });
  }

  function status() {
    const info = (O.S && O.S.eqInfo) || {};
    const st = $('#eq-st');
    if (!st) return;
    st.textContent = statusLine(info);
    st.classList.toggle('ok', !!info.linked && info.current !== false);
    const li = $$('#eq-steps li');
    li.forEach((x, i) => x.classList.toggle('done', i === 0 ? !!info.installed : !!info.linked));
    $('#eq-steps').classList.toggle('done', !!info.linked);
  }

  function paint() {
    const box = $('#pane-sound');
    if (!box || !O.C || !O.C.sound) return;
    if (!$('#eq-pre', box)) build(box);
    const p = snd().preset;
    $$('#eq-pre .eqp').forEach((b) => b.classList.toggle('on', b.dataset.p === p));
    $('#eq-ed').hidden = p !== 'custom';
    const b = bands();
    $$('#eq-bands .eqband').forEach((col, i) => {
      const r = $('input', col);
      if (doc.activeElement !== r) r.value = String(b[i]);
      $('.v', col).textContent = signed(b[i]);
    });
    status();
  }

  const chain = (name, f) => { const prev = HOOK[name]; HOOK[name] = () => { if (prev) prev(); f(); }; };
  chain('sound', paint);
  chain('sound:tick', status);
  chain('sound:open', () => { paint(); loadShared(); });
  O.XSoundPane = { statusLine, loadShared };
})(this);
