// The instant replay pane (the switch, how it works, the clip key, recent
// clips with upload) and the performance pane (power plan, Windows switches,
// temporary files, live meters). Works only through window.Ombrel.
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  // A clip's size: MB with one decimal, whole MB above 100,000,000 bytes.
  function clipSize(bytes) {
    const b = Number(bytes) || 0, mb = b / 1048576;
    return (b > 100000000 ? String(Math.round(mb)) : mb.toFixed(1)) + ' MB';
  }
  const clipTitle = (name) => String(name || '').replace(/\.mp4$/i, '');
  // The three steps of "How it works": [title, line, done].
  function replaySteps(state, C) {
    C = C || {};
    const rp = C.replay || {}, key = C.keys && C.keys.clip;
    const haveKey = !!(key && key.vk);
    const linked = !!C.username;
    return [
      ['Windows background recording', state && state.enabled ? 'On' : 'Off: turning Replay on switches it on', !!(state && state.enabled)],
      ['Your clip key', haveKey ? key.label || keyText(key) : 'Not set', haveKey],
      ['Upload to TALMERIC', !linked ? 'Link your account to upload' : rp.upload ? 'New clips upload by themselves' : 'Press Upload on a clip', linked],
    ];
  }
  let keyText = (k) => (k && k.vk ? 'Key ' + k.vk : 'Not set');
  function cleanedText(r) {
    const files = Number(r && r.files) || 0;
    return files > 0 ? 'Cleared ' + (Number(r.cleaned) || 0) + ' MB (' + files + ' old files).' : 'Nothing old to clear. All clean.';
  }
  // The live meters' texts: CPU and GPU wait for the sampler.
  function meterTexts(s) {
    s = s || {};
    const ok = !!s.sysOK;
    return {
      cpu: ok ? (Number(s.cpu) || 0) + '%' : '…',
      gpu: ok ? (Number(s.gpu) || 0) + '%' : '…',
      mem: (Number(s.mem) || 0) + '%',
      memLine: (Number(s.mem) || 0) + '% of ' + (Number(s.memGB) || 0).toFixed(1) + ' GB memory in use',
    };
  }

  const pure = { clipSize, clipTitle, replaySteps, cleanedText, meterTexts };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  const O = root.Ombrel;
  if (!O) return;
  const { $, api, toast, HOOK, el } = O;
  keyText = O.keyLabel;
  const doc = document;
  const enc = encodeURIComponent;
  const sec = (C, name) => {
    if (!C[name] || typeof C[name] !== 'object') C[name] = {};
    return C[name];
  };
  // A section of the settings as they are now: a save's reply replaces the
  // whole document, so handlers never keep the one of the last draw.
  const liveSec = (name) => sec(O.C, name);
  // Asks a pane's route: its answer becomes the pane's state and the pane is
  // drawn; a failure toasts the route's text and keeps the last state (null).
  async function ask(st, url, post, draw) {
    let ok = true;
    try {
      st.state = await api(url, post ? {} : undefined);
    } catch (e) {
      toast(e.message);
      ok = false;
    }
    draw();
    return ok ? st.state : null;
  }
  function swLabel(id, on, big) {
    const s = el('label', 'sw' + (big ? ' big' : ''));
    const i = el('input');
    i.type = 'checkbox';
    i.id = id;
    i.checked = !!on;
    s.append(i, el('i'));
    return [s, i];
  }
  function chk(id, text, on, fn) {
    const l = el('label', 'chk');
    const i = el('input');
    i.type = 'checkbox';
    i.id = id;
    i.checked = !!on;
    i.addEventListener('change', () => fn(i.checked, i));
    l.append(i, el('span', null, text));
    return l;
  }

  // ---- instant replay ----

  const rs = { state: null };
  const replayLoad = () => ask(rs, '/api/replay', false, replayDraw);
  const replayPost = (q) => ask(rs, '/api/replay?' + q, true, replayDraw);

  function replayDraw() {
    const box = $('#pane-replay');
    const C = O.C;
    if (!box || !C) return;
    const rp = sec(C, 'replay'), s = rs.state || {};
    box.textContent = '';

    // The heading and its sentence are the section's own header.
    const head = el('div', 'rp-head');
    const [sw, si] = swLabel('rp-on', rp.on, true);
    const sl = el('div', 'row rp-sw');
    sl.append(el('b', null, rp.on ? 'On' : 'Off'), sw);
    si.addEventListener('change', () => {
      liveSec('replay').on = si.checked;
      O.save(true);
      if (si.checked) replayPost('do=enable&v=1');
      else replayDraw();
    });
    head.append(sl);
    box.appendChild(head);

    const two = el('div', 'grid2');
    const how = el('div', 'card');
    how.appendChild(el('h3', null, 'How it works'));
    const ol = el('ol', 'eqsteps rp-steps');
    ol.id = 'rp-steps';
    for (const [t, line, done] of replaySteps(s, C)) {
      const li = el('li', done ? 'done' : '');
      const sp = el('span');
      sp.append(el('b', null, t), el('small', 'mut', line));
      li.appendChild(sp);
      ol.appendChild(li);
    }
    const rec = el('button', 'btn sm', 'Recording settings');
    rec.addEventListener('click', () => replayPost('do=settings'));
    how.append(ol, el('p', 'mut small', 'Ombrel uses Windows’ own background recording (part of Game Bar), so nothing extra is installed and it barely touches your frame rate. How many seconds it keeps is set in Windows.'), rec);

    const kc = el('div', 'card');
    const kh = el('div', 'ch');
    const kb = el('button', 'kbtn');
    kb.dataset.key = 'clip';
    kb.textContent = O.keyLabel(C.keys && C.keys.clip);
    kh.append(el('h3', null, 'Your clip key'), kb);
    kc.appendChild(kh);
    kc.appendChild(chk('rp-up', 'Upload new clips to my TALMERIC uploads (folder “Ombrel clips”)', rp.upload, (v, i) => {
      if (v && !O.C.username) {
        i.checked = false;
        return toast('Link your account first (bottom left).');
      }
      liveSec('replay').upload = v;
      O.save();
      replayDraw();
    }));
    kc.appendChild(chk('rp-watch', 'Also show clips from other recorders in my Videos folder', rp.watch, (v) => {
      liveSec('replay').watch = v;
      O.save(true);
      setTimeout(replayLoad, 300);
    }));
    const r = el('div', 'row');
    const save = el('button', 'btn primary', 'Save a clip now');
    save.id = 'rp-clip';
    save.addEventListener('click', () => {
      if (!liveSec('replay').on) return toast('Turn Replay on first (top right).');
      toast('Saving the last moments… (works while a game or app is in front)');
      replayPost('do=clip');
      setTimeout(replayLoad, 6000);
    });
    const fold = el('button', 'btn', 'Open the clips folder');
    fold.addEventListener('click', () => replayPost('do=folder'));
    r.append(save, fold);
    const cf = el('p', 'note warn');
    cf.id = 'clipfail';
    const fail = (O.S && O.S.clipFail) || '';
    cf.textContent = fail ? '⚠ ' + fail : '';
    cf.hidden = !fail;
    kc.append(r, cf);
    two.append(how, kc);
    box.appendChild(two);

    const rc = el('div', 'card');
    const clips = Array.isArray(s.clips) ? s.clips : [];
    const rh = el('div', 'ch');
    rh.append(el('h3', null, 'Recent clips'), el('span', 'mut', clips.length ? clips.length + ' in the last 30 days' : ''));
    rc.appendChild(rh);
    if (!clips.length) rc.appendChild(el('p', 'empty', rs.state ? 'No clips yet. Play a game and press your clip key.' : 'Loading…'));
    const grid = el('div', 'rp-clips');
    grid.id = 'rp-clips';
    for (const c of clips) grid.appendChild(clipTile(c, s.busy));
    rc.appendChild(grid);
    box.appendChild(rc);
  }

  function clipTile(c, busy) {
    const t = el('div', 'rp-clip');
    const v = el('video');
    v.muted = true;
    v.preload = 'metadata';
    v.playsInline = true;
    v.loop = true;
    v.src = '/api/clip?id=' + enc(c.id || '');
    t.addEventListener('mouseenter', () => { const p = v.play(); if (p && p.catch) p.catch(() => {}); });
    t.addEventListener('mouseleave', () => v.pause());
    const name = el('b', null, clipTitle(c.name));
    name.title = String(c.name || '');
    const when = Number(c.at) > 0 ? new Date(Number(c.at) * 1000) : null;
    const meta = el('small', 'mut', (when ? when.toLocaleDateString() + ' ' + when.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) + ' · ' : '') + clipSize(c.size));
    const row = el('div', 'row');
    if (c.up) {
      const b = el('button', 'btn sm', '📋 Copy link');
      b.addEventListener('click', async () => {
        try {
          await navigator.clipboard.writeText(String(c.up));
        } catch (e) { /* the toast still says what was meant */ }
        toast('Link copied.');
      });
      row.appendChild(b);
    } else {
      const mine = busy && busy === c.id;
      const b = el('button', 'btn sm', mine ? 'Uploading…' : '⬆ Upload');
      b.disabled = !!mine;
      b.addEventListener('click', () => upload(c, b));
      row.appendChild(b);
    }
    const info = el('div', 'rp-info');
    info.append(name, meta, row);
    t.append(v, info);
    return t;
  }

  async function upload(c, b) {
    if (!O.C.username) return toast('Link your account first (bottom left).');
    b.disabled = true;
    b.textContent = 'Uploading…';
    try {
      const r = await api('/api/clip/upload?id=' + enc(c.id || ''), {});
      try {
        await navigator.clipboard.writeText(String(r.url || ''));
      } catch (e) { /* copying is a bonus */ }
      toast('Uploaded. Link copied.');
    } catch (e) {
      toast(e.message);
    }
    replayLoad();
  }

  HOOK.replay = replayDraw;
  HOOK['replay:open'] = replayLoad;

  // ---- performance ----

  const ps = { state: null };
  const PLANS = [['balanced', 'Balanced'], ['high', 'High'], ['ultimate', 'Ultimate']];

  const perfLoad = () => ask(ps, '/api/perf', false, perfDraw);
  const perfPost = (q) => ask(ps, '/api/perf?' + q, true, perfDraw);

  function row(box, title, sub, ctl) {
    const r = el('div', 'srow pf-row');
    const t = el('div');
    t.appendChild(el('b', null, title));
    if (sub) t.appendChild(el('small', 'mut', sub));
    r.append(t, ctl);
    box.appendChild(r);
    return r;
  }

  function perfDraw() {
    const box = $('#pane-perf');
    const C = O.C;
    if (!box || !C) return;
    const pf = sec(C, 'perf'), s = ps.state;
    box.textContent = '';
    const head = el('div', 'pf-head');
    const re = el('button', 'btn sm', '↻');
    re.title = 'Check again';
    re.setAttribute('aria-label', 'Check again');
    re.addEventListener('click', perfLoad);
    head.append(re);
    box.appendChild(head);

    const two = el('div', 'grid2');
    const pw = el('div', 'card');
    pw.append(el('h3', null, 'Power plan'), el('p', 'mut', 'Keeps your CPU from slowing down mid-fight. Laptops: plug in.'));
    const seg = el('div', 'seg');
    seg.id = 'pf-plans';
    for (const [k, t] of PLANS) {
      const b = el('button', s && s.plan === k ? 'on' : '', t);
      b.type = 'button';
      b.dataset.plan = k;
      b.addEventListener('click', () => {
        const pf = liveSec('perf');
        pf.plan = k;
        O.save();
        if (pf.planPlay) toast('Switches when you play a game you set up.');
        else perfPost('do=plan&v=' + enc(k));
      });
      seg.appendChild(b);
    }
    const now = el('p', 'mut');
    now.id = 'pf-now';
    now.textContent = s ? 'Now: ' + (s.planName || s.plan || '') : 'Checking…';
    pw.append(seg, now, chk('pf-play', 'Only while a game I set up is in front (back to normal after)', pf.planPlay, (v) => {
      const pf = liveSec('perf');
      pf.planPlay = v;
      if (v && !pf.plan) pf.plan = 'high';
      O.save();
    }));

    const sw = el('div', 'card');
    sw.appendChild(el('h3', null, 'Windows switches'));
    const [gmL, gmI] = swLabel('pf-gm', s && s.gameMode);
    gmI.addEventListener('change', () => perfPost('do=gamemode&v=' + (gmI.checked ? 1 : 0)));
    row(sw, 'Game Mode', 'Windows puts your game first and holds back updates and background work while you play.', gmL);
    const [acL, acI] = swLabel('pf-accel', s && s.accel);
    acI.addEventListener('change', () => perfPost('do=accel&v=' + (acI.checked ? 1 : 0)));
    row(sw, 'Mouse acceleration', '“Enhance pointer precision.” Off means the same hand movement always moves the same distance: better aim. Most players keep it off.', acL);
    const [tmL, tmI] = swLabel('pf-timer', pf.timer);
    tmI.addEventListener('change', () => { liveSec('perf').timer = tmI.checked; O.save(); });
    row(sw, 'Smoother timing', 'Asks Windows for a 1 ms timer while a game you set up is in front. Can make frame pacing steadier in older games.', tmL);
    const gr = el('div', 'row');
    const gb = el('button', 'btn sm', 'Open graphics settings');
    gb.addEventListener('click', () => perfPost('do=graphics'));
    gr.append(el('span', 'badge' + (s && s.hags ? ' on' : ''), s ? (s.hags ? 'On' : 'Off') : '…'), gb);
    row(sw, 'Graphics scheduling', '', gr);
    const tr = el('div', 'row');
    const cb = el('button', 'btn sm', '🧹 Clean up');
    cb.id = 'pf-clean';
    cb.addEventListener('click', async () => {
      cb.disabled = true;
      const r = await perfPost('do=temp');
      cb.disabled = false;
      if (r) toast(cleanedText(r));
    });
    tr.append(el('span', 'badge', s ? (Number(s.temp) || 0) + ' MB' : '…'), cb);
    row(sw, 'Temp files', '', tr);

    const live = el('div', 'card span2');
    live.appendChild(el('h3', null, 'Right now'));
    const m = el('div', 'pf-meters');
    m.id = 'pf-meters';
    live.appendChild(m);
    const note = el('p', 'mut small', 'High priority for a game: open it in the Games tab and turn on ');
    note.append(el('b', null, 'High priority'), '.');
    live.appendChild(note);
    two.append(pw, sw, live);
    box.appendChild(two);
    meters();
  }

  function meters() {
    const m = $('#pf-meters');
    if (!m) return;
    const s = ps.state || {}, t = meterTexts(s);
    m.textContent = '';
    for (const [k, name, v] of [['cpu', 'CPU', s.cpu], ['gpu', 'GPU', s.gpu], ['mem', 'Memory', s.mem]]) {
      const r = el('div', 'lvl pf-m');
      r.dataset.m = k;
      const bar = el('div', 'bar');
      const i = el('i');
      i.style.width = Math.max(0, Math.min(100, Number(v) || 0)) + '%';
      bar.appendChild(i);
      r.append(el('span', null, name), bar, el('b', null, t[k]));
      m.appendChild(r);
    }
    m.appendChild(el('p', 'mut small', t.memLine));
  }

  HOOK.perf = perfDraw;
  HOOK['perf:open'] = perfLoad;
  HOOK['perf:tick'] = async () => {
    if (!ps.state || doc.hidden) return;
    try {
      const l = await api('/api/perf/live');
      ps.state = Object.assign({}, ps.state, l);
      if (O.tab === 'perf') meters();
    } catch (e) { /* the last values stay */ }
  };
})(this);
