// The voice changer pane, the soundboard pane and the voice and sound decks:
// voices and their avatars, the effect chips and sliders, devices and the
// microphone cleaner, the live state, the picture cropper, the clip lists and
// the upload, and the key pictures of a deck page made from voices or clips.
// Publishes window.QVoice for the deck pane. Under node only the pure helpers
// load (module.exports).
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  const EMOJI = {
    dad: ['🧔', '#3a2a1a', '#8a5a2b'], pup: ['🐶', '#3b2a12', '#c58b3a'], guard: ['💂', '#4a0b12', '#c41e3a'],
    lab: ['🧪', '#0b3b2a', '#22c58b'], lizard: ['🦎', '#1d3b0b', '#7ac52a'], villain: ['🦹', '#2a0b3b', '#8a2be2'],
    ghost: ['👻', '#1b2233', '#9fb4d9'], giant: ['🗿', '#2b2b2b', '#777'], chip: ['🐿️', '#3b240b', '#d28a3a'],
    alien: ['👽', '#0b3b1d', '#39ff88'], helmet: ['🧑‍🚀', '#0b1d3b', '#3d7bff'], autolow: ['🎤', '#2b0b3b', '#ff4fd8'],
    autohigh: ['🎵', '#0b2b3b', '#00e5ff'], softtune: ['🎶', '#1b0b3b', '#a66bff'], choir: ['⛪', '#2b220b', '#ffc400'],
    radio: ['📻', '#3b1d0b', '#ff8a00'], static: ['📺', '#222', '#999'], cave: ['🦇', '#111', '#555'],
    stadium: ['🏟️', '#0b2b1b', '#22c55e'], water: ['🌊', '#0b1d3b', '#00a3ff'], mine: ['🎛️', '#0b2b33', '#00e5ff'],
  };
  const DATA_IMG = /^data:image\/(webp|png|jpeg);base64,[A-Za-z0-9+/=]+$/;
  // The share code's rules for a voice (its picture limit among them).
  const XV = typeof module === 'object' && module.exports ? require('./xvoice.js') : root.XVoice;

  // What an avatar shows: a data URL as itself, "e:" + a known key as that
  // emoji, a plain name of lower-case letters and digits as its picture file;
  // anything else (or nothing) as the "mine" emoji. Only these forms ever
  // reach markup or an address.
  function avatarOf(img) {
    const s = typeof img === 'string' ? img : '';
    if (s.startsWith('data:')) return DATA_IMG.test(s) ? { kind: 'data', src: s } : avatarOf('');
    const m = /^(e:)?([a-z0-9]+)$/.exec(s);
    if (m && s.length <= 40) {
      if (!m[1]) return { kind: 'file', src: '/web/voice/' + m[2] + '.webp' };
      if (EMOJI[m[2]]) return { kind: 'emoji', key: m[2], emoji: EMOJI[m[2]][0], inner: EMOJI[m[2]][1], outer: EMOJI[m[2]][2] };
    }
    const e = EMOJI.mine;
    return { kind: 'emoji', key: 'mine', emoji: e[0], inner: e[1], outer: e[2] };
  }

  // The picture an own voice keeps from a member's voice: a data URL the share
  // code allows, or an avatar's name as the card showed it; else none.
  function keptPic(img) {
    const a = avatarOf(img);
    if (a.kind === 'data') return img.length <= XV.MAX_IMG ? img : '';
    return a.kind === 'file' || a.key !== 'mine' || img === 'e:mine' ? img : '';
  }

  // key, label, min, max, step
  const SLIDERS = [
    ['pitch', 'Pitch', -12, 12, 0.5], ['formant', 'Voice size', -8, 8, 0.5], ['tune', 'Auto-tune', 0, 1, 0.05],
    ['mono', 'One note (robot)', 0, 400, 5], ['ring', 'Robot / metal', 0, 1, 0.05], ['ringHz', 'Robot tone', 20, 800, 10],
    ['echo', 'Echo', 0, 1, 0.05], ['echoMs', 'Echo delay', 40, 800, 10], ['reverb', 'Room / reverb', 0, 1, 0.05],
    ['drive', 'Distortion', 0, 1, 0.05], ['lowCut', 'Thin (cut lows)', 0, 2000, 20],
    ['highCut', 'Muffle (cut highs)', 0, 12000, 100], ['wobble', 'Wobble (dubstep)', 0, 1, 0.05],
    ['trem', 'Shaky', 0, 1, 0.05], ['chorus', 'Choir / thick', 0, 1, 0.05], ['whisper', 'Whisper', 0, 1, 0.05],
    ['crush', 'Lo-fi', 0, 1, 0.05], ['noise', 'Static', 0, 1, 0.05], ['gain', 'Volume', -12, 12, 1],
  ];
  // The chips and the amount each sets when first switched on; the rate
  // sliders without a chip show under the effect they belong to.
  const CHIPS = { pitch: 4, formant: 2, tune: 1, mono: 110, ring: 0.5, echo: 0.3, reverb: 0.4, drive: 0.3, lowCut: 300,
    highCut: 3500, wobble: 0.6, trem: 0.3, chorus: 0.5, whisper: 0.7, crush: 0.3, noise: 0.2, gain: 3 };
  const UNDER = { ringHz: 'ring', echoMs: 'echo' };
  const chipLabel = (label) => label.replace(/\s*\(.*\)\s*$/, '');

  const signed = (v) => (v > 0 ? '+' : '') + v;
  const pct = (v) => Math.round(v * 100) + '%';
  function shown(key, v) {
    v = Number(v) || 0;
    switch (key) {
      case 'pitch': return signed(v) + ' st';
      case 'formant': return v === 0 ? 'yours' : (v > 0 ? 'smaller ' : 'bigger ') + Math.abs(v);
      case 'tune': return v === 0 ? 'off' : pct(v);
      case 'mono': case 'lowCut': case 'highCut': return v === 0 ? 'off' : v + ' Hz';
      case 'ringHz': return v + ' Hz';
      case 'echoMs': return v + ' ms';
      case 'gain': return signed(v) + ' dB';
      default: return pct(v);
    }
  }

  // A chip is on when its amount is not 0 (Pitch also when the voice aims at a pitch).
  const chipOn = (v, k) => (Number(v[k]) || 0) !== 0 || (k === 'pitch' && (Number(v.target) || 0) > 0);

  function summary(v) {
    const n = (k) => Number(v[k]) || 0;
    const p = [];
    if (n('target')) p.push('voice at ~' + n('target') + ' Hz');
    else if (n('pitch')) p.push('pitch ' + signed(n('pitch')));
    if (n('formant') > 0) p.push('smaller head');
    if (n('formant') < 0) p.push('bigger body');
    if (n('tune')) p.push('auto-tune');
    if (n('mono')) p.push('one note');
    if (n('ring')) p.push('robot');
    if (n('echo')) p.push('echo');
    if (n('reverb') > 0.3) p.push('big room');
    if (n('whisper')) p.push('whisper');
    if (n('wobble')) p.push('wobble');
    if (n('trem')) p.push('shaky');
    if (n('highCut') && n('highCut') < 4000) p.push('radio');
    if (n('noise')) p.push('static');
    return p.length ? p.join(' · ') : 'your own voice, cleaned up';
  }

  const NS_NAMES = ['', 'low', 'medium', 'high'];
  function micSummary(vc) {
    const sens = vc.sens == null ? -80 : Number(vc.sens);
    let s = vc.sensAuto ? 'Sensitivity: auto' : sens <= -80 ? 'Always on' : 'Sensitivity ' + sens + ' dB';
    const on = [];
    if (vc.ns > 0) on.push('noise suppression ' + NS_NAMES[vc.ns]);
    if (vc.agc) on.push('auto volume');
    if (vc.rumble) on.push('no rumble');
    if (vc.clear) on.push('clearer');
    if (on.length) s += ' · ' + on.join(', ');
    return s;
  }

  function liveLine(st, vc) {
    st = st || {};
    if (st.calibrating) return '🎙 Listening… talk normally (count to five).';
    const status = st.status || 'off';
    if (status !== 'on' && status !== 'off') return '⚠ ' + status;
    if (status === 'on' && (vc.on || st.testing)) {
      let s = '● Live';
      if (st.cable) s += ' → ' + st.cable;
      if (st.hearOn) s += ' · hearing on ' + st.hearOn;
      if (st.f0 > 0) s += ' · your pitch ' + Math.round(st.f0) + ' Hz';
      return (st.testing ? '▶ Trying it: talk and you’ll hear the voice. ' : '') + s;
    }
    if (status === 'on') return '○ Clean voice going to the virtual mic';
    return vc.on ? 'Starting…' : 'Off · turn it on (top right), or press Try it.';
  }

  // The sensitivity meter: -80..0 dB as 0..100 %.
  const meterPct = (db) => {
    const n = Number(db);
    return Number.isFinite(n) ? Math.max(0, Math.min(100, (n + 80) / 80 * 100)) : 0;
  };
  function meterText(st, vc) {
    st = st || {};
    const sens = vc.sens == null ? -80 : Number(vc.sens);
    if (st.status !== 'on') return 'Press Try it (or turn the voice on) to see your mic level here.';
    if (!vc.sensAuto && sens <= -80) return 'Always on: everything goes through. Drag the bar to set where muting starts.';
    const th = vc.sensAuto ? Math.round(Number(st.th) || -80) : sens;
    return 'Below ' + th + ' dB is muted' + (vc.sensAuto ? ' (set by itself from your room’s noise)' : '') + '. ' +
      (st.open ? 'You’re coming through.' : 'Muted now.');
  }

  // Search: every word of the text in the name or the category.
  function matches(v, q) {
    const hay = (String(v.name || '') + ' ' + String(v.cat || '')).toLowerCase();
    return String(q || '').toLowerCase().split(/\s+/).filter(Boolean).every((w) => hay.includes(w));
  }

  const newId = (now) => 'm' + Math.floor(now).toString(36);
  // An own copy of a built-in voice: a voice aiming at a pitch gets the fixed
  // shift from the user's calibrated pitch (135 Hz when not calibrated).
  function ownCopy(v, calib, now) {
    const c = Object.assign({}, v, { id: newId(now), name: ('My ' + (v.name || '')).slice(0, 40), cat: 'Mine' });
    if ((Number(v.target) || 0) > 0) {
      c.pitch = Math.round(12 * Math.log2(v.target / (calib > 0 ? calib : 135)) * 2) / 2;
      c.target = 0;
    }
    return c;
  }

  // A chip switched: off remembers the amount (in mem) and sets 0, Pitch also
  // dropping the aimed pitch; on sets the remembered amount or the chip's own.
  function flipChip(v, k, wasOn, mem) {
    if (wasOn) {
      mem[k] = Number(v[k]) || mem[k];
      v[k] = 0;
      if (k === 'pitch') v.target = 0;
    } else {
      v[k] = mem[k] || CHIPS[k];
    }
    return v;
  }

  // A deck label cut to fit: two characters off the end while it is too wide
  // and longer than 3 characters, "…" when anything was cut.
  function cutLabel(text, width, max = 176) {
    let s = String(text || '');
    let cut = false;
    while (width(s + (cut ? '…' : '')) > max && s.length > 3) {
      s = s.slice(0, -2);
      cut = true;
    }
    return cut ? s + '…' : s;
  }
  const deckRows = (n) => Math.max(2, Math.min(6, Math.ceil(n / 5)));
  const emptyKey = () => ({ look: null, img: '', act: { type: '', value: '' } });
  // The page of a deck: 5 columns, the made keys first, empty keys after them.
  function deckPage(name, keys) {
    const rows = deckRows(keys.length);
    const buttons = keys.slice(0, 5 * rows).map((k) => ({ look: null, img: k.img, act: { type: k.type, value: k.value } }));
    while (buttons.length < 5 * rows) buttons.push(emptyKey());
    return { name, cols: 5, rows, buttons };
  }
  // Where a deck page goes: the index of the page with the same name, the end,
  // or -1 when 20 pages are there already.
  function deckSlot(pages, name) {
    const at = pages.findIndex((p) => p && p.name === name);
    if (at >= 0) return at;
    return pages.length >= 20 ? -1 : pages.length;
  }
  // The keys of the voice deck: the two switches, then the favourites (or the
  // first 13 built-in voices), at most 22; an unknown id shows the first voice.
  function voiceDeckKeys(favs, all, presets) {
    const keys = [{ av: 'e:mine', label: 'Voice on/off', type: 'voice', value: 'toggle' },
      { av: 'e:softtune', label: 'Next voice', type: 'voice', value: 'next' }];
    const ids = favs && favs.length ? favs.slice(0, 22) : presets.slice(0, 13).map((p) => p.id);
    for (const id of ids) {
      const v = all.find((x) => x.id === id) || presets[0];
      if (v) keys.push({ av: v.img, label: v.name, type: 'voice', value: v.id });
    }
    return keys;
  }
  function soundDeckKeys(clips) {
    const keys = [{ av: 'e:static', label: 'Stop', type: 'sfx', value: 'stop' }];
    for (const c of clips.slice(0, 29)) keys.push({ av: c.img || 'e:radio', label: c.name, type: 'sfx', value: c.id });
    return keys;
  }
  const soundDeckName = (board) => (board === 'All' ? 'Sounds' : 'Sounds · ' + board);

  // The waveform columns of a 16-bit mono WAV: the largest magnitude of each
  // of `cols` equal parts of the samples after the 44-byte header, over 32768.
  function waveColumns(bytes, cols = 300) {
    const n = Math.max(0, Math.floor((bytes.length - 44) / 2));
    const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const out = new Array(cols).fill(0);
    if (!n) return out;
    for (let c = 0; c < cols; c++) {
      const a = Math.floor(c * n / cols), b = Math.max(a + 1, Math.floor((c + 1) * n / cols));
      let m = 0;
      for (let i = a; i < b && i < n; i++) m = Math.max(m, Math.abs(dv.getInt16(44 + i * 2, true)));
      out[c] = m / 32768;
    }
    return out;
  }
  // Handles kept at least 0.05 s apart: the moved one is held back.
  function handles(start, end, sec, moved) {
    start = Math.max(0, Math.min(sec, start));
    end = Math.max(0, Math.min(sec, end));
    if (end - start < 0.05) {
      if (moved === 'start') start = Math.max(0, end - 0.05);
      else end = Math.min(sec, start + 0.05);
    }
    return [Math.round(start * 100) / 100, Math.round(end * 100) / 100];
  }
  const spansAll = (start, end, sec) => start <= 0.01 && end >= sec - 0.01;

  const pure = { EMOJI, SLIDERS, CHIPS, avatarOf, keptPic, shown, chipOn, summary, micSummary, liveLine, meterPct, meterText,
    matches, ownCopy, flipChip, cutLabel, deckRows, deckPage, deckSlot, voiceDeckKeys, soundDeckKeys, soundDeckName,
    waveColumns, handles, spansAll };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---- the page ----

  const O = root.Ombrel;
  if (!O || !XV) return;
  const { $, $$, api, esc, toast, HOOK } = O;
  const doc = document;
  const store = {
    get(k) { try { return localStorage.getItem(k) || ''; } catch (e) { return ''; } },
    set(k, v) { try { if (v) localStorage.setItem(k, v); else localStorage.removeItem(k); return true; } catch (e) { return false; } },
  };
  const on = (el, ev, f) => { if (el) el.addEventListener(ev, f); };
  const vc = () => O.C.voice;
  const visible = () => doc.visibilityState !== 'hidden';

  function copyText(text, ok, fail) {
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(() => toast(ok), () => toast(fail));
    else toast(fail);
  }

  // The avatar markup: a round frame with the picture, the emoji on its
  // gradient, or the picture file. Everything in it passes avatarOf.
  function avHTML(img, cls) {
    const a = avatarOf(img);
    const c = 'vav' + (cls ? ' ' + cls : '');
    if (a.kind === 'emoji')
      return '<span class="' + c + ' emo" style="background:radial-gradient(circle at 35% 30%,' + a.outer + ',' + a.inner +
        ')"><span>' + a.emoji + '</span></span>';
    return '<span class="' + c + '"><img alt="" src="' + esc(a.src) + '" data-fb="rm"></span>';
  }

  // ---- voice pane state ----
  const V = { presets: [], ins: [], outs: [], cable: false, live: null, cat: 'All', q: '', community: null,
    loaded: false, loading: null, amounts: {}, redrawT: 0, devOpened: false };

  const allVoices = () => (Array.isArray(vc().mine) ? vc().mine : []).concat(V.presets);
  const isOwn = (id) => (vc().mine || []).some((m) => m.id === id);
  const current = () => allVoices().find((v) => v.id === vc().preset) || V.presets[0] || { id: '', name: '', cat: '' };
  function publish() {
    root.QVoice = { all: allVoices(), avHTML };
  }

  async function loadVoice() {
    if (V.loading) return V.loading;
    V.loading = (async () => {
      try {
        const r = await api('/api/voice');
        V.presets = Array.isArray(r.presets) ? r.presets : [];
        V.ins = Array.isArray(r.ins) ? r.ins : [];
        V.outs = Array.isArray(r.outs) ? r.outs : [];
        V.cable = !!r.cable;
        if (r.state) V.live = r.state;
        V.loaded = true;
      } catch (e) {
        toast(e.message);
      } finally {
        V.loading = null;
      }
    })();
    return V.loading;
  }

  function putMine(v) {
    const mine = (vc().mine || []).filter((m) => m.id !== v.id);
    mine.unshift(v);
    vc().mine = mine.slice(0, 60);
    vc().preset = v.id;
  }
  // The voice being tweaked, made an own copy first when it is a built-in one.
  function editable() {
    const v = current();
    if (isOwn(v.id)) return (vc().mine || []).find((m) => m.id === v.id);
    const c = ownCopy(v, Number(vc().calib) || 0, Date.now());
    putMine(c);
    return c;
  }

  function pick(v) {
    vc().preset = v.id;
    vc().on = true;
    O.save(true);
    toast(v.name + ' on' + (V.cable ? '' : ' · hear it with “Hear myself”'));
    paintVoice();
  }

  // ---- voice pane markup ----
  function sw(id, label, checked, big) {
    return '<label class="vsw"><span class="sw' + (big ? ' big' : '') + '"><input type="checkbox" id="' + id + '"' +
      (checked ? ' checked' : '') + '><i></i></span><span>' + esc(label) + '</span></label>';
  }
  function select(id, opts, value) {
    return '<select id="' + id + '">' + opts.map(([v, t]) => '<option value="' + esc(v) + '"' + (v === value ? ' selected' : '') +
      '>' + esc(t) + '</option>').join('') + '</select>';
  }
  function slider(id, label, min, max, step, value, out, extra) {
    return '<div class="slrow vsl"><label for="' + id + '">' + esc(label) + '</label><input type="range" id="' + id + '" min="' + min +
      '" max="' + max + '" step="' + step + '" value="' + value + '"' + (extra || '') + '><output>' + esc(out) + '</output></div>';
  }

  function setupCard() {
    const x = vc();
    if (store.get('vsetupHide')) return '';
    const cables = V.outs.filter((o) => o.cable);
    const using = V.outs.find((o) => o.id === x.out && x.out) || cables[0];
    const close = '<button class="btn sm vx" id="v-hide" title="Hide">✕</button>';
    if (!V.cable && x.out !== 'none')
      return '<div class="card vsetup"><div class="ch"><h3>One-time setup: a virtual mic</h3>' + close + '</div>' +
        '<p class="mut">So Discord and games hear the changed voice, Ombrel sends it into a free virtual mic. Without it you can still hear yourself.</p>' +
        '<ol class="vsteps"><li>Install VB-CABLE <button class="btn sm primary" data-open="vbcable">Get VB-CABLE</button></li>' +
        '<li>Come back here <button class="btn sm" id="v-again">↻ Check again</button></li>' +
        '<li>In Discord or the game, pick “CABLE Output” as the input device.</li></ol></div>';
    if (using)
      return '<div class="card vsetup ok"><div class="ch"><span>✓ Sending to <b>' + esc(using.name) + '</b></span>' +
        '<span class="row"><button class="btn sm" data-open="soundset">Windows sound settings</button>' + close + '</span></div></div>';
    return '';
  }

  function tabsHTML() {
    const cats = ['All', 'Favorites'];
    for (const p of V.presets) if (p.cat && !cats.includes(p.cat)) cats.push(p.cat);
    cats.push('Mine', 'Community');
    return '<div class="seg vcats">' + cats.map((c) => '<button data-cat="' + esc(c) + '"' + (c === V.cat ? ' class="on"' : '') + '>' +
      esc(c) + '</button>').join('') + '</div>';
  }

  function gridHTML() {
    const x = vc(), favs = x.favs || [];
    let list = allVoices();
    if (V.cat === 'Favorites') list = favs.map((id) => list.find((v) => v.id === id)).filter(Boolean);
    else if (V.cat === 'Mine') list = x.mine || [];
    else if (V.cat !== 'All') list = V.presets.filter((p) => p.cat === V.cat);
    list = list.filter((v) => matches(v, V.q));
    let h = '<div class="vgrid" id="v-grid">';
    if (V.cat === 'Mine') h += '<button class="vcard vnew" id="v-new"><span class="vav emo plus">＋</span><b>New voice</b><span class="mut">Start from your own voice</span></button>';
    for (const v of list) {
      const sel = v.id === x.preset, own = isOwn(v.id);
      h += '<div class="vcard' + (sel ? ' sel' : '') + (sel && x.on ? ' live' : '') + '" data-v="' + esc(v.id) + '">' + avHTML(v.img) +
        '<b>' + esc(v.name) + '</b><span class="mut">' + esc(own ? 'Mine' : v.cat) + '</span>' +
        '<button class="vstar" data-star="' + esc(v.id) + '" title="Favorite">' + (favs.includes(v.id) ? '★' : '☆') + '</button>' +
        '<span class="sw vcsw"><input type="checkbox" data-sw="' + esc(v.id) + '"' + (sel && x.on ? ' checked' : '') + '><i></i></span></div>';
    }
    if (!list.length && V.cat !== 'Mine')
      h += '<div class="empty">' + (V.cat === 'Favorites' ? 'Tap ☆ on a voice to put it here (and on the voice deck).' : 'Nothing matches.') + '</div>';
    return h + '</div>';
  }

  function communityHTML() {
    let h = '<div class="row vcomm"><button class="btn sm" id="v-paste">📋 Paste code</button><span class="mut">Voices made by TALMERIC members. Tap Use to add one to your voices.</span></div><div class="vgrid" id="v-comm">';
    if (V.community === null) h += '<div class="empty">Loading…</div>';
    else if (!V.community.length) h += '<div class="empty">No member voices yet. Make one (Mine → New voice) and press Share.</div>';
    else V.community.forEach((it, i) => {
      h += '<div class="vcard">' + avHTML(it.cfg && it.cfg.img) + '<b>' + esc(it.name) + '</b><span class="mut">by @' + esc(it.by) +
        '</span><button class="btn sm primary" data-use="' + i + '">Use</button></div>';
    });
    return h + '</div>';
  }

  function effectsHTML(v) {
    const x = vc();
    let h = '<div class="chips vchips">';
    for (const [k, label] of SLIDERS) if (k in CHIPS) h += '<button class="chip' + (chipOn(v, k) ? ' on' : '') + '" data-chip="' + k + '">' + esc(chipLabel(label)) + '</button>';
    h += '</div>';
    const shownKeys = SLIDERS.filter(([k]) => (UNDER[k] ? chipOn(v, UNDER[k]) : chipOn(v, k)));
    if (!shownKeys.length) h += '<p class="mut">Tap an effect above to add it.</p>';
    for (const [k, label, min, max, step] of shownKeys) {
      const val = k === 'pitch' && !(Number(v.pitch) || 0) && v.target ? 0 : Number(v[k]) || (k === 'ringHz' ? 60 : k === 'echoMs' ? 220 : 0);
      h += slider('v-fx-' + k, label, min, max, step, val, shown(k, val), ' data-fx="' + k + '"');
    }
    if ((Number(v.target) || 0) > 0)
      h += '<p class="mut vaim">This voice aims for ~' + v.target + ' Hz' + (x.calib > 0 ? ' (you\'re ~' + x.calib + ' Hz)' : ' · calibrate below so it lands right for you') +
        '. Moving Pitch makes it your own copy with a fixed pitch.</p>';
    return h;
  }

  function devicesHTML() {
    const x = vc();
    const mics = [['', 'Windows\' default mic']].concat(V.ins.filter((d) => !d.cable).map((d) => [d.id, d.name]));
    const outs = [['', V.cable ? 'The virtual mic (found by itself)' : 'The virtual mic (none found yet)'], ['none', 'Nowhere (just hear myself)']]
      .concat(V.outs.map((d) => [d.id, d.name + (d.cable ? ' (virtual mic)' : '')]));
    const hears = [['', 'Windows\' default speakers / headphones']].concat(V.outs.filter((d) => !d.cable).map((d) => [d.id, d.name]));
    const cal = x.calib > 0;
    return '<details class="card vdev" id="v-dev"' + (V.devOpen ? ' open' : '') + '><summary><h3>Devices and calibration</h3><span class="mut" id="v-devsum">' +
      esc((cal ? 'Calibrated (~' + x.calib + ' Hz)' : 'Not calibrated') + ' · ' + (V.cable ? 'virtual mic ✓' : 'no virtual mic')) + '</span></summary>' +
      '<div class="grid2"><div>' +
      '<label class="fld">Microphone' + select('v-mic', mics, x.mic || '') + '</label>' +
      '<label class="fld">Send to (your virtual mic)' + select('v-out', outs, x.out || '') + '</label>' +
      '<label class="fld">Hear myself on' + select('v-hearon', hears, x.hearOn || '') + '</label>' +
      '<div class="row">' + sw('v-hear', 'Hear myself', x.hear) + sw('v-route', 'Send to the virtual mic', x.route) + '</div>' +
      slider('v-micgain', 'Mic volume', -12, 18, 1, x.micGain || 0, signed(x.micGain || 0) + ' dB') +
      slider('v-hearvol', 'Hear volume', 0, 1.5, 0.05, x.hearVol == null ? 0.8 : x.hearVol, pct(x.hearVol == null ? 0.8 : x.hearVol)) +
      '</div><div class="vcal"><h3 id="v-caltitle">' + esc(cal ? 'Calibrated · your voice is ~' + x.calib + ' Hz' : 'Not calibrated yet') + '</h3>' +
      '<p class="mut">Voices that aim for a pitch land right when Ombrel knows where your voice sits.</p>' +
      '<button class="btn" id="v-calib">🎙 Calibrate</button></div></div></details>';
  }

  function micHTML() {
    const x = vc(), sens = x.sens == null ? -80 : x.sens;
    return '<div class="card vmic"><div class="ch"><h3>Microphone cleaner</h3><span class="mut" id="v-micsum">' + esc(micSummary(x)) + '</span></div>' +
      slider('v-sens', 'Mic sensitivity', -80, 0, 1, sens, sens + ' dB', x.sensAuto ? ' disabled' : '') +
      '<div class="vmeter" id="v-meter"><i class="lvl"></i><b class="th"></b></div><p class="mut" id="v-metertext"></p>' +
      '<div class="row">' + sw('v-sensauto', 'Set it by itself', x.sensAuto) + '</div>' +
      '<div class="row"><span>Noise suppression</span><div class="seg" id="v-ns">' + ['Off', 'Low', 'Medium', 'High'].map((t, i) =>
        '<button data-ns="' + i + '"' + ((x.ns || 0) === i ? ' class="on"' : '') + '>' + t + '</button>').join('') + '</div></div>' +
      '<div class="row">' + sw('v-agc', 'Auto volume', x.agc) + sw('v-rumble', 'Remove rumble', x.rumble) + sw('v-clear', 'Clearer voice', x.clear) + '</div></div>';
  }

  function paintVoice() {
    const box = $('#pane-voice');
    if (!box || !O.C || !O.C.voice || O.tab !== 'voice') return;
    if (!V.loaded) {
      if (!box.childElementCount) box.innerHTML = '<div class="empty">Loading…</div>';
      loadVoice().then(() => { if (V.loaded) paintVoice(); });
      return;
    }
    publish();
    const x = vc(), v = current(), own = isOwn(v.id), favs = x.favs || [];
    if (!V.devOpened && !(x.calib > 0)) {
      V.devOpen = true;
      V.devOpened = true;
    }
    const keepQ = $('#v-q') && doc.activeElement === $('#v-q');
    const scroll = $('#main') ? $('#main').scrollTop : 0;
    box.innerHTML =
      '<div class="vtop">' + (store.get('vsetupHide') ? '<button class="btn sm" id="v-help">🔌 Virtual mic help</button>' : '') +
      '<span class="kchips">Voice key <span class="kchip" data-k="voice"></span> Next <span class="kchip" data-k="vnext"></span></span>' +
      '<button class="btn sm" id="v-deck">▦ Voice deck</button>' + sw('v-on', x.on ? 'Voice ON' : 'Voice off', x.on, true) + '</div>' +
      setupCard() +
      '<div class="grid2 vmain"><div class="card vcur"><div class="vcurhead">' + avHTML(v.img, 'big') + '<div><h2>' + esc(v.name) + '</h2>' +
      '<span class="mut">' + esc(own ? 'My voice' : v.cat) + '</span><p class="vsum">' + esc(summary(v)) + '</p></div></div>' +
      '<div class="row"><button class="btn sm" id="v-fav">' + (favs.includes(v.id) ? '★ Favorite' : '☆ Favorite') + '</button>' +
      '<button class="btn sm" id="v-save">💾 Save as my voice</button><button class="btn sm" id="v-code">📋 Code</button>' +
      (own ? '<button class="btn sm" id="v-pic">🖼 Picture</button><button class="btn sm" id="v-share">⬆ Share</button><button class="btn sm danger" id="v-del">🗑 Delete</button>' : '') +
      '</div><div class="vlive"><p id="v-live" class="vliveline"></p><div class="vbars"><span>In</span><div class="bar"><i id="v-in"></i></div><span>Out</span><div class="bar"><i id="v-outl"></i></div></div>' +
      '<button class="btn primary" id="v-try">▶ Try it (10 s)</button></div></div>' +
      '<div class="card vfx" id="v-fx"><h3>Effects</h3>' + effectsHTML(v) + '</div></div>' +
      '<div class="card vlist"><div class="ch">' + tabsHTML() + '<input type="search" id="v-q" placeholder="Search voices" value="' + esc(V.q) + '"></div>' +
      (V.cat === 'Community' ? communityHTML() : gridHTML()) + '</div>' +
      '<div class="grid2">' + devicesHTML() + micHTML() + '</div>';
    if ($('#main')) $('#main').scrollTop = scroll;
    if (keepQ) { const q = $('#v-q'); q.focus(); q.setSelectionRange(q.value.length, q.value.length); }
    $$('.kchip[data-k]', box).forEach((c) => {
      const k = O.C.keys && O.C.keys[c.dataset.k];
      c.textContent = !k || !k.vk ? 'not set' : k.label || O.keyLabel(k);
    });
    bindVoice(box);
    paintLive();
    if (V.cat === 'Community' && V.community === null) loadCommunity();
  }

  function redrawSoon() {
    clearTimeout(V.redrawT);
    V.redrawT = setTimeout(paintVoice, 600);
  }

  function bindVoice(box) {
    on($('#v-help', box), 'click', () => { store.set('vsetupHide', ''); paintVoice(); });
    on($('#v-hide', box), 'click', () => {
      store.set('vsetupHide', '1');
      toast('Hidden. “Virtual mic help” at the top brings it back.');
      paintVoice();
    });
    on($('#v-again', box), 'click', async () => { toast('Looking…'); await loadVoice(); paintVoice(); });
    on($('#v-on', box), 'change', (e) => { vc().on = e.target.checked; O.save(true); paintVoice(); });
    on($('#v-deck', box), 'click', () => lookDialog('Voices', () => voiceDeckKeys(vc().favs || [], allVoices(), V.presets)));
    $$('[data-cat]', box).forEach((b) => b.addEventListener('click', () => { V.cat = b.dataset.cat; paintVoice(); }));
    on($('#v-q', box), 'input', (e) => {
      V.q = e.target.value;
      const g = $('#v-grid');
      if (g) { g.outerHTML = gridHTML(); bindGrid($('#pane-voice')); }
    });
    bindGrid(box);
    on($('#v-new', box), 'click', () => {
      putMine({ id: newId(Date.now()), name: 'My voice ' + ((vc().mine || []).length + 1), cat: 'Mine', img: 'e:mine', pitch: 0, formant: 0 });
      O.save(true);
      paintVoice();
      const fx = $('#v-fx');
      if (fx && fx.scrollIntoView) fx.scrollIntoView({ block: 'nearest' });
    });
    on($('#v-fav', box), 'click', () => toggleFav(current().id));
    on($('#v-save', box), 'click', saveAsMine);
    on($('#v-code', box), 'click', () => {
      const v = current();
      copyText(XV.enc(Object.assign({}, v, { img: DATA_IMG.test(v.img || '') ? v.img : '' })),
        'Code copied. Friends paste it in Voice changer → Community → Paste code.', 'Couldn’t copy.');
    });
    on($('#v-del', box), 'click', () => {
      vc().mine = (vc().mine || []).filter((m) => m.id !== vc().preset);
      vc().preset = V.presets[0] ? V.presets[0].id : '';
      O.save(true);
      paintVoice();
    });
    on($('#v-pic', box), 'click', () => cropPicture((url) => {
      const m = (vc().mine || []).find((v) => v.id === vc().preset);
      if (!m) return;
      m.img = url;
      O.save(true);
      paintVoice();
    }));
    on($('#v-share', box), 'click', shareVoice);
    on($('#v-paste', box), 'click', pasteDialog);
    $$('[data-use]', box).forEach((b) => b.addEventListener('click', () => useCommunity(V.community[Number(b.dataset.use)])));
    on($('#v-try', box), 'click', async () => {
      try {
        await api('/api/voice/test', { sec: 10 });
        toast('Talk now: you’ll hear the voice for 10 seconds (use headphones).');
      } catch (e) {
        toast(e.message);
      }
    });
    on($('#v-calib', box), 'click', calibrate);
    // effects
    $$('[data-chip]', box).forEach((b) => b.addEventListener('click', () => chip(b.dataset.chip)));
    $$('[data-fx]', box).forEach((r) => r.addEventListener('input', () => {
      const k = r.dataset.fx, val = Number(r.value);
      const v = editable();
      v[k] = val;
      if (k === 'pitch') v.target = 0;
      r.nextElementSibling.textContent = shown(k, val);
      O.save();
      redrawSoon();
    }));
    // devices and cleaner
    const pickKey = (id, key) => on($(id, box), 'change', (e) => { vc()[key] = e.target.value; O.save(true); paintVoice(); });
    pickKey('#v-mic', 'mic');
    pickKey('#v-out', 'out');
    pickKey('#v-hearon', 'hearOn');
    on($('#v-hear', box), 'change', (e) => {
      vc().hear = e.target.checked;
      if (vc().hear) toast('Use headphones, or your speakers will feed back into the mic.');
      O.save(true);
    });
    const flag = (id, key) => on($(id, box), 'change', (e) => { vc()[key] = e.target.checked; O.save(true); paintVoice(); });
    flag('#v-route', 'route');
    flag('#v-sensauto', 'sensAuto');
    flag('#v-agc', 'agc');
    flag('#v-rumble', 'rumble');
    flag('#v-clear', 'clear');
    const num = (id, key, text) => on($(id, box), 'input', (e) => {
      vc()[key] = Number(e.target.value);
      e.target.nextElementSibling.textContent = text(vc()[key]);
      const ms = $('#v-micsum');
      if (ms) ms.textContent = micSummary(vc());
      paintLive();
      O.save();
    });
    num('#v-micgain', 'micGain', (n) => signed(n) + ' dB');
    num('#v-hearvol', 'hearVol', pct);
    num('#v-sens', 'sens', (n) => n + ' dB');
    $$('[data-ns]', box).forEach((b) => b.addEventListener('click', () => { vc().ns = Number(b.dataset.ns); O.save(true); paintVoice(); }));
    on($('#v-dev', box), 'toggle', (e) => { V.devOpen = e.target.open; });
  }

  function bindGrid(box) {
    $$('.vcard[data-v]', box).forEach((card) => card.addEventListener('click', (e) => {
      if (e.target.closest('[data-star],.vcsw')) return;
      const v = allVoices().find((y) => y.id === card.dataset.v);
      if (v) pick(v);
    }));
    $$('[data-star]', box).forEach((b) => b.addEventListener('click', () => toggleFav(b.dataset.star)));
    $$('[data-sw]', box).forEach((s) => s.addEventListener('change', () => {
      const v = allVoices().find((y) => y.id === s.dataset.sw);
      if (!v) return;
      if (vc().preset === v.id && vc().on) {
        vc().on = false;
        O.save(true);
        toast('Voice changer off');
        paintVoice();
      } else {
        vc().preset = v.id;
        vc().on = true;
        O.save(true);
        toast(v.name + ' on');
        paintVoice();
      }
    }));
  }

  function toggleFav(id) {
    const favs = (vc().favs || []).slice();
    const at = favs.indexOf(id);
    if (at >= 0) favs.splice(at, 1);
    else if (favs.length < 24) favs.push(id);
    vc().favs = favs;
    O.save(true);
    paintVoice();
  }

  function chip(k) {
    // On or off as the chip was shown: the copy of a voice aiming at the
    // user's own pitch has a fixed pitch of 0, yet its Pitch chip was on.
    const was = chipOn(current(), k);
    const v = editable();
    flipChip(v, k, was, V.amounts[v.id] || (V.amounts[v.id] = {}));
    if (!vc().on) vc().on = true;
    O.save(true);
    paintVoice();
  }

  function saveAsMine() {
    const v = editable();
    O.dialog('<h2>Save this voice</h2><label class="fld">Name<input type="text" id="v-name" maxlength="40" value="' + esc(v.name) + '"></label>' +
      '<div class="row"><button class="btn primary" id="v-nameok">Save</button><button class="btn" id="v-namex">Cancel</button></div>', (d) => {
      const done = (keep) => {
        const n = $('#v-name').value.trim().slice(0, 40);
        d.close();
        if (!keep) return;
        const mine = (vc().mine || []).find((m) => m.id === v.id);
        if (n && mine) mine.name = n;
        O.save(true);
        toast('Saved to your voices.');
        paintVoice();
      };
      $('#v-nameok').addEventListener('click', () => done(true));
      $('#v-namex').addEventListener('click', () => { d.close(); O.save(true); paintVoice(); });
      $('#v-name').focus();
    });
  }

  async function shareVoice() {
    if (!O.C.username) return toast('Link your account first (bottom left).');
    const v = current();
    try {
      await api('/api/site/xhair', { name: v.name, kind: 'voice', cfg: XV.clean(Object.assign({}, v, { img: DATA_IMG.test(v.img || '') ? v.img : '' })) });
      toast('Shared! Members can use it now.');
      V.community = null;
    } catch (e) {
      toast(e.message);
    }
  }

  async function loadCommunity() {
    V.community = [];
    try {
      const q = new URLSearchParams({ kind: 'voice', src: 'all', sort: 'popular', per: '60' });
      const r = await api('/api/site/xhair?' + q.toString());
      V.community = (Array.isArray(r.items) ? r.items : []).map((it) => ({ id: String(it.id || ''), name: String(it.name || ''),
        by: String(it.by || ''), cfg: it.cfg && typeof it.cfg === 'object' ? it.cfg : {} }));
    } catch (e) {
      toast(e.message);
    }
    if (V.cat === 'Community') paintVoice();
  }

  function addOwn(cfg, id, name, pic) {
    const c = XV.clean(cfg);
    delete c.v;
    delete c.kind;
    const v = Object.assign(c, { id, name: String(name).slice(0, 40), cat: 'Mine', img: pic || c.img || 'e:mine' });
    putMine(v);
    vc().on = true;
    V.cat = 'Mine';
    O.save(true);
    toast('Added “' + v.name + '” to your voices.');
    paintVoice();
  }
  function useCommunity(it) {
    if (!it) return;
    // The program drops an own voice whose id is empty or over 40 bytes.
    const id = it.id && new TextEncoder().encode(it.id).length <= 40 ? it.id : newId(Date.now());
    addOwn(it.cfg, id, it.name, keptPic(it.cfg.img));
  }
  function pasteDialog() {
    O.dialog('<h2>Paste a voice code</h2><textarea id="v-codein" rows="4" placeholder="TMV1…"></textarea>' +
      '<div class="row"><button class="btn primary" id="v-add">Add it</button><button class="btn" id="v-addx">Cancel</button></div>', (d) => {
      $('#v-addx').addEventListener('click', () => d.close());
      $('#v-add').addEventListener('click', () => {
        const v = XV.dec($('#v-codein').value);
        if (!v) return toast('That code isn’t right.');
        d.close();
        addOwn(v, newId(Date.now()), 'Pasted voice');
      });
      $('#v-codein').focus();
    });
  }

  async function calibrate() {
    try {
      await api('/api/voice/calib', {});
    } catch (e) {
      return toast(e.message);
    }
    toast('Talk normally for 3 seconds (count to five)…');
    await new Promise((r) => setTimeout(r, 1000));
    let res = null;
    for (let i = 0; i < 12; i++) {
      try {
        res = await api('/api/voice/calib');
      } catch (e) {
        res = null;
      }
      if (res && res.done) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    toast(res && res.hz > 0 ? 'Got it: your voice is ~' + Math.round(res.hz) + ' Hz. Every voice now fits you.'
      : 'Didn’t hear enough. Talk a bit louder, then calibrate again.');
    setTimeout(O.refresh, 300);
  }

  // ---- live state ----
  function paintLive() {
    const x = vc && O.C && O.C.voice ? vc() : null;
    if (!x) return;
    const st = V.live || {};
    const line = $('#v-live');
    if (!line) return;
    line.textContent = liveLine(st, x);
    $('#v-in').style.width = Math.min(100, 140 * (Number(st.in) || 0)) + '%';
    $('#v-outl').style.width = Math.min(100, 140 * (Number(st.out) || 0)) + '%';
    const m = $('#v-meter');
    const isOn = st.status === 'on';
    const lvl = $('.lvl', m), th = $('.th', m);
    lvl.style.width = (isOn ? meterPct(st.db) : 0) + '%';
    m.classList.toggle('open', isOn && !!st.open);
    const sens = x.sens == null ? -80 : Number(x.sens);
    const thr = x.sensAuto ? Number(st.th) || -80 : sens;
    th.hidden = thr <= -80;
    th.style.left = meterPct(thr) + '%';
    $('#v-metertext').textContent = meterText(st, x);
  }
  let livePoll = false;
  async function pollLive() {
    if (livePoll) return;
    livePoll = true;
    try {
      while (O.tab === 'voice') {
        if (visible() && V.loaded) {
          try {
            V.live = await api('/api/voice/state');
            paintLive();
          } catch (e) { /* the next one */ }
        }
        await new Promise((r) => setTimeout(r, 250));
      }
    } finally {
      livePoll = false;
    }
  }

  // ---- the picture cropper ----
  function cropPicture(done) {
    const f = doc.createElement('input');
    f.type = 'file';
    f.accept = 'image/png,image/jpeg,image/webp,image/gif';
    f.addEventListener('change', () => { if (f.files && f.files[0]) cropFile(f.files[0], done); });
    f.click();
  }
  function loadImage(file) {
    return new Promise((res, rej) => {
      const url = URL.createObjectURL(file);
      const im = new Image();
      im.onload = () => { URL.revokeObjectURL(url); res(im); };
      im.onerror = () => { URL.revokeObjectURL(url); rej(new Error('bad')); };
      im.src = url;
    });
  }
  // The 128 x 128 result: WebP from quality 0.82 down by 0.12 while over
  // 38,000 characters; PNG where WebP cannot be made; over 40,000 refused.
  function squeeze(cv) {
    let q = 0.82, url = cv.toDataURL('image/webp', q);
    if (!url.startsWith('data:image/webp')) url = cv.toDataURL('image/png');
    else while (url.length > 38000 && q > 0.3) {
      q -= 0.12;
      url = cv.toDataURL('image/webp', q);
    }
    return url.length > XV.MAX_IMG ? '' : url;
  }
  async function cropFile(file, done) {
    if (file.size > 8000000) return toast('That picture is too big (8 MB at most).');
    let im;
    try {
      im = await loadImage(file);
    } catch (e) {
      return toast('That isn’t a picture Ombrel can read.');
    }
    const st = { zoom: 1, x: 0, y: 0 };
    const base = Math.max(300 / im.naturalWidth, 300 / im.naturalHeight);
    const draw = (cv, size) => {
      const g = cv.getContext('2d'), k = size / 300;
      g.clearRect(0, 0, size, size);
      g.save();
      g.beginPath();
      g.arc(size / 2, size / 2, size / 2, 0, Math.PI * 2);
      g.clip();
      g.fillStyle = '#111';
      g.fillRect(0, 0, size, size);
      const s = base * st.zoom * k;
      const w = im.naturalWidth * s, h = im.naturalHeight * s;
      g.drawImage(im, size / 2 - w / 2 + st.x * k, size / 2 - h / 2 + st.y * k, w, h);
      g.restore();
    };
    O.dialog('<h2>Center the face</h2><p class="mut">Drag to move · scroll or the slider to zoom.</p>' +
      '<canvas id="crop-cv" class="cropcv" width="300" height="300"></canvas>' +
      '<input type="range" id="crop-z" min="1" max="5" step="0.01" value="1">' +
      '<div class="row"><button class="btn primary" id="crop-ok">Use it</button><button class="btn" id="crop-x">Cancel</button></div>', (d) => {
      const cv = $('#crop-cv'), z = $('#crop-z');
      const redraw = () => draw(cv, 300);
      redraw();
      z.addEventListener('input', () => { st.zoom = Number(z.value); redraw(); });
      cv.addEventListener('wheel', (e) => {
        e.preventDefault();
        st.zoom = Math.max(1, Math.min(5, st.zoom * (e.deltaY < 0 ? 1.08 : 1 / 1.08)));
        z.value = String(st.zoom);
        redraw();
      });
      let drag = null;
      cv.addEventListener('pointerdown', (e) => { drag = [e.clientX - st.x, e.clientY - st.y]; cv.setPointerCapture(e.pointerId); });
      cv.addEventListener('pointermove', (e) => { if (drag) { st.x = e.clientX - drag[0]; st.y = e.clientY - drag[1]; redraw(); } });
      cv.addEventListener('pointerup', () => { drag = null; });
      $('#crop-x').addEventListener('click', () => d.close());
      $('#crop-ok').addEventListener('click', () => {
        const out = doc.createElement('canvas');
        out.width = out.height = 128;
        draw(out, 128);
        const url = squeeze(out);
        if (!url) return toast('Couldn’t make it small enough. Try another picture.');
        d.close();
        done(url);
      });
    });
  }

  // ---- deck pages: the look dialog and the key pictures ----
  const STYLES = [['dark', 'Dark'], ['neon', 'Neon'], ['chrome', 'Chrome'], ['carbon', 'Carbon'], ['hex', 'Hex'], ['camo', 'Camo'],
    ['stripes', 'Stripes'], ['dots', 'Dots'], ['glass', 'Glass'], ['gold', 'Gold'], ['photo', 'My picture']];
  const ACCENTS = ['#00e5ff', '#ff4fd8', '#00ff66', '#ffe600', '#ff8a00', '#ff2e4d', '#a66bff', '#ffffff'];
  function getLook() {
    let l = {};
    try {
      l = JSON.parse(store.get('vdeck') || '{}') || {};
    } catch (e) {
      l = {};
    }
    return {
      st: STYLES.some(([k]) => k === l.st) ? l.st : 'dark',
      acc: ACCENTS.includes(l.acc) ? l.acc : '#00e5ff',
      bg: typeof l.bg === 'string' && /^data:image\/jpeg;base64,[A-Za-z0-9+/=]+$/.test(l.bg) ? l.bg : '',
    };
  }
  function putLook(l) {
    if (!store.set('vdeck', JSON.stringify(l))) store.set('vdeck', JSON.stringify(Object.assign({}, l, { bg: '' })));
  }
  const imgCache = new Map();
  function imgOf(src) {
    if (imgCache.has(src)) return imgCache.get(src);
    const p = new Promise((res) => {
      const im = new Image();
      im.onload = () => res(im);
      im.onerror = () => res(null);
      im.src = src;
    });
    imgCache.set(src, p);
    return p;
  }
  function rr(g, x, y, w, h, r) {
    g.beginPath();
    g.moveTo(x + r, y);
    g.arcTo(x + w, y, x + w, y + h, r);
    g.arcTo(x + w, y + h, x, y + h, r);
    g.arcTo(x, y + h, x, y, r);
    g.arcTo(x, y, x + w, y, r);
    g.closePath();
  }
  // One key picture, 192 x 192, as a PNG data URL.
  async function drawKey(av, label, look) {
    const cv = doc.createElement('canvas');
    cv.width = cv.height = 192;
    const g = cv.getContext('2d'), acc = look.acc, st = look.st;
    g.save();
    rr(g, 0, 0, 192, 192, 26);
    g.clip();
    const vgrad = (stops) => {
      const gr = g.createLinearGradient(0, 0, 0, 192);
      stops.forEach(([at, c]) => gr.addColorStop(at, c));
      g.fillStyle = gr;
      g.fillRect(0, 0, 192, 192);
    };
    const bg = st === 'photo' && look.bg ? await imgOf(look.bg) : null;
    if (st === 'chrome') vgrad([[0, '#eef2f7'], [0.25, '#8e98a7'], [0.5, '#2b323d'], [0.75, '#7a8494'], [1, '#cfd6e0']]);
    else if (st === 'gold') vgrad([[0, '#7a5a12'], [1, '#1f1503']]);
    else if (st === 'glass') {
      vgrad([[0, acc + '66'], [1, '#0b1220']]);
      const sh = g.createLinearGradient(0, 0, 0, 96);
      sh.addColorStop(0, 'rgba(255,255,255,0.3)');
      sh.addColorStop(1, 'rgba(255,255,255,0)');
      g.fillStyle = sh;
      g.fillRect(0, 0, 192, 96);
    } else if (bg) {
      const s = Math.max(192 / bg.naturalWidth, 192 / bg.naturalHeight);
      g.drawImage(bg, 96 - bg.naturalWidth * s / 2, 96 - bg.naturalHeight * s / 2, bg.naturalWidth * s, bg.naturalHeight * s);
      g.fillStyle = 'rgba(0,0,0,0.35)';
      g.fillRect(0, 0, 192, 192);
    } else vgrad([[0, '#10202e'], [1, '#060b12']]);
    if (st === 'carbon') {
      g.fillStyle = 'rgba(255,255,255,0.16)';
      for (let y = 0, r = 0; y < 192; y += 8, r++) for (let x = r % 2 ? 8 : 0; x < 192; x += 16) g.fillRect(x, y, 8, 4);
    } else if (st === 'hex') {
      g.strokeStyle = acc + '40';
      g.lineWidth = 1.4;
      const R = 14, w = Math.sqrt(3) * R;
      for (let row = 0, y = 0; y < 192 + R; row++, y += 1.5 * R)
        for (let x = row % 2 ? w / 2 : 0; x < 192 + w; x += w) {
          g.beginPath();
          for (let i = 0; i < 6; i++) {
            const a = Math.PI / 3 * i + Math.PI / 6;
            g[i ? 'lineTo' : 'moveTo'](x + R * Math.cos(a), y + R * Math.sin(a));
          }
          g.closePath();
          g.stroke();
        }
    } else if (st === 'camo') {
      g.fillStyle = '#3f4f2a';
      g.fillRect(0, 0, 192, 192);
      let seed = 11;
      const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
      for (const c of ['rgba(0,0,0,0.3)', 'rgba(200,220,150,.12)', 'rgba(0,0,0,0.2)']) {
        g.fillStyle = c;
        for (let i = 0; i < 10; i++) {
          g.beginPath();
          g.ellipse(rnd() * 192, rnd() * 192, 14 + rnd() * 30, 8 + rnd() * 18, rnd() * Math.PI, 0, Math.PI * 2);
          g.fill();
        }
      }
    } else if (st === 'stripes') {
      g.strokeStyle = acc + '22';
      g.lineWidth = 10;
      for (let x = -192; x < 384; x += 28) {
        g.beginPath();
        g.moveTo(x, 192);
        g.lineTo(x + 192, 0);
        g.stroke();
      }
    } else if (st === 'dots') {
      g.fillStyle = acc + '33';
      for (let y = 8, r = 0; y < 192; y += 16, r++) for (let x = r % 2 ? 16 : 8; x < 192; x += 16) {
        g.beginPath();
        g.arc(x, y, 2.5, 0, Math.PI * 2);
        g.fill();
      }
    } else if (st === 'neon') {
      g.fillStyle = '#05070b';
      g.fillRect(0, 0, 192, 192);
      g.save();
      g.strokeStyle = acc;
      g.lineWidth = 4;
      g.shadowColor = acc;
      g.shadowBlur = 16;
      rr(g, 7, 7, 178, 178, 20);
      g.stroke();
      g.restore();
    }
    // the avatar
    const a = avatarOf(av);
    g.save();
    g.beginPath();
    g.arc(96, 80, 58, 0, Math.PI * 2);
    g.clip();
    if (a.kind === 'emoji') {
      const gr = g.createRadialGradient(96 - 58 * 0.3, 80 - 58 * 0.4, 0, 96, 80, 58);
      gr.addColorStop(0, a.outer);
      gr.addColorStop(1, a.inner);
      g.fillStyle = gr;
      g.fillRect(38, 22, 116, 116);
      g.font = '64px "Segoe UI Emoji", "Noto Color Emoji", sans-serif';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(a.emoji, 96, 84);
    } else {
      const im = await imgOf(a.src);
      if (im) g.drawImage(im, 38, 22, 116, 116);
    }
    g.restore();
    g.strokeStyle = acc;
    g.lineWidth = 3;
    g.beginPath();
    g.arc(96, 80, 58, 0, Math.PI * 2);
    g.stroke();
    // the label
    g.font = '600 21px "Segoe UI", sans-serif';
    g.textAlign = 'center';
    g.textBaseline = 'alphabetic';
    const text = cutLabel(label, (s) => g.measureText(s).width);
    if (st === 'chrome') {
      g.fillStyle = '#0b0f16';
    } else {
      g.lineWidth = 4;
      g.strokeStyle = 'rgba(0,0,0,0.6)';
      g.lineJoin = 'round';
      g.strokeText(text, 96, 174);
      g.fillStyle = '#e8f1ff';
    }
    g.fillText(text, 96, 174);
    g.restore();
    return cv.toDataURL('image/png');
  }

  function lookDialog(name, keysOf) {
    const d = O.dialog('<h2>Style the “' + esc(name) + '” deck</h2><p class="mut">Pick a look for its keys, or put your own picture behind them.</p>' +
      '<div class="vstyles" id="vd-styles"></div><div class="swatches vacc" id="vd-acc"></div>' +
      '<div class="row"><button class="btn sm" id="vd-up">🖼 Upload a picture</button><span class="grow"></span>' +
      '<button class="btn primary" id="vd-go">▦ Pop it out</button></div>', (dl) => {
      dl.classList.add('wide');
      const sample = keysOf().find((k) => k.type === 'voice' && k.value !== 'toggle' && k.value !== 'next') || { av: 'e:mine' };
      const paint = async () => {
        const look = getLook();
        const box = $('#vd-styles');
        if (!box) return;
        box.textContent = '';
        for (const [k, label] of STYLES) {
          if (k === 'photo' && !look.bg) continue;
          const b = doc.createElement('button');
          b.className = 'vstyle' + (look.st === k ? ' on' : '');
          b.dataset.st = k;
          b.title = label;
          const im = doc.createElement('img');
          im.alt = label;
          b.appendChild(im);
          box.appendChild(b);
          b.addEventListener('click', () => { putLook(Object.assign(getLook(), { st: k })); paint(); });
          drawKey(sample.av, label, Object.assign({}, look, { st: k })).then((u) => (im.src = u));
        }
        const acc = $('#vd-acc');
        acc.textContent = '';
        for (const c of ACCENTS) {
          const b = doc.createElement('button');
          b.className = 'swatch' + (look.acc === c ? ' on' : '');
          b.style.background = c;
          b.dataset.acc = c;
          b.title = c;
          b.addEventListener('click', () => { putLook(Object.assign(getLook(), { acc: c })); paint(); });
          acc.appendChild(b);
        }
      };
      paint();
      $('#vd-up').addEventListener('click', () => {
        const f = doc.createElement('input');
        f.type = 'file';
        f.accept = 'image/*';
        f.addEventListener('change', async () => {
          const file = f.files && f.files[0];
          if (!file) return;
          if (file.size > 8000000) return toast('That picture is too big (8 MB at most).');
          let im;
          try {
            im = await loadImage(file);
          } catch (e) {
            return toast('That isn’t a picture Ombrel can read.');
          }
          const s = Math.min(1, 384 / Math.max(im.naturalWidth, im.naturalHeight));
          const cv = doc.createElement('canvas');
          cv.width = Math.max(1, Math.round(im.naturalWidth * s));
          cv.height = Math.max(1, Math.round(im.naturalHeight * s));
          cv.getContext('2d').drawImage(im, 0, 0, cv.width, cv.height);
          putLook(Object.assign(getLook(), { st: 'photo', bg: cv.toDataURL('image/jpeg', 0.8) }));
          paint();
        });
        f.click();
      });
      $('#vd-go').addEventListener('click', () => { dl.close(); makeDeck(name, keysOf()); });
    });
    return d;
  }

  async function makeDeck(name, keys) {
    toast('Making the deck…');
    const look = getLook();
    const made = [];
    for (const k of keys) made.push({ img: await drawKey(k.av, k.label, look), type: k.type, value: k.value });
    const C = O.C;
    if (!C.deck || typeof C.deck !== 'object') C.deck = {};
    if (!Array.isArray(C.deck.pages)) C.deck.pages = [];
    const at = deckSlot(C.deck.pages, name);
    if (at < 0) return toast('Your deck has 20 pages already. Remove one in the Deck tab.');
    C.deck.pages[at] = deckPage(name, made);
    C.deck.popPage = at;
    try {
      await api('/api/config', C);
    } catch (e) {
      return toast(e.message);
    }
    await O.refresh();
    try {
      await api('/api/deck/open', {});
    } catch (e) {
      return toast(e.message);
    }
    toast('The “' + name + '” deck is out. Edit it any time in the Deck tab.');
  }

  // ---- soundboard ----
  const B = { clips: [], state: {}, src: 'out', board: 'All', loaded: false, waves: new Map(), audio: null, previewId: '',
    repeat: {}, upload: null, pic: '' };
  if (!Array.isArray(root.__pendBoards)) root.__pendBoards = [];
  const boardsOf = () => {
    const s = new Set();
    for (const c of B.clips) for (const b of c.sets || []) s.add(b);
    for (const b of root.__pendBoards) s.add(b);
    return Array.from(s);
  };
  const onBoard = () => (B.board === 'All' ? B.clips : B.clips.filter((c) => (c.sets || []).includes(B.board)));
  const sbTab = () => (['board', 'clip', 'lib', 'up'].includes(store.get('sbt')) ? store.get('sbt') : 'board');

  async function loadClips() {
    try {
      const r = await api('/api/sfx');
      B.clips = Array.isArray(r.clips) ? r.clips : [];
      B.state = r.state || {};
      B.loaded = true;
      // a pending board that has a clip now is a real board
      root.__pendBoards = root.__pendBoards.filter((b) => !B.clips.some((c) => (c.sets || []).includes(b)));
    } catch (e) {
      toast(e.message);
    }
    paintBoard();
  }

  function stopPreview() {
    if (B.audio) B.audio.pause();
    B.previewId = '';
  }
  async function stopAll() {
    stopPreview();
    try {
      await api('/api/sfx/play', { id: '', loop: false });
    } catch (e) {
      toast(e.message);
    }
  }

  function boardChips(extraDeck) {
    let h = '<div class="chips sbchips">';
    for (const b of ['All'].concat(boardsOf())) h += '<button class="chip' + (b === B.board ? ' on' : '') + '" data-board="' + esc(b) + '">' + esc(b) + '</button>';
    h += '<button class="chip" id="sb-newb">＋ New board</button>';
    if (extraDeck) h += '<button class="chip" data-sdeck="list">▦ Sound deck</button>';
    return h + '</div>';
  }
  const clipPic = (c) => (DATA_IMG.test(c.img || '') ? '<img alt="" src="' + esc(c.img) + '">' : '<span>🔊</span>');

  function tilesHTML() {
    const list = onBoard();
    let h = boardChips(false) + '<div class="sbtiles">';
    for (const c of list) {
      const playing = B.state.playing === c.id;
      h += '<button class="sbtile' + (playing ? ' playing' : '') + '" data-tile="' + esc(c.id) + '"><span class="pic">' + clipPic(c) + '</span><b>' +
        esc(c.name) + '</b><span class="mut">' + esc(c.sec) + ' s</span>' + (playing ? '<span class="eqanim"><i></i><i></i><i></i></span>' : '') + '</button>';
    }
    h += '</div>';
    if (!list.length)
      h += '<div class="empty"><b>No sounds yet</b><p>Clip something in the <a href="#" data-sbt="clip">Clipper</a> or send one in <a href="#" data-sbt="up">Upload</a>.' +
        (B.board !== 'All' ? ' Or add clips to this board with “＋ Board” in Clipper.' : '') + '</p></div>';
    return h;
  }

  function clipperHTML() {
    const st = B.state || {};
    const line = st.err ? '⚠ ' + st.err : st.listening ? '● Listening to ' + (st.src === 'mic' ? 'your mic' : 'what you hear') + ' · ' + (st.have || 0) + ' s kept' : 'Starting…';
    let h = '<div class="card"><div class="ch"><h3>Sound clipper</h3><span class="mut" id="sb-status">' + esc(line) + '</span></div>' +
      '<div class="row"><span>Clip key</span><button class="kbtn" data-key="sclip"></button><span>Stop key</span><button class="kbtn" data-key="sstop"></button></div>' +
      '<div class="row"><div class="seg" id="sb-src"><button data-src="out"' + (B.src === 'out' ? ' class="on"' : '') + '>🔊 What I hear</button>' +
      '<button data-src="mic"' + (B.src === 'mic' ? ' class="on"' : '') + '>🎙 My mic</button></div></div>' +
      '<div class="row"><button class="btn primary" data-clip="5">✂ Clip last 5 s</button><button class="btn primary" data-clip="10">✂ Clip last 10 s</button>' +
      '<button class="btn" data-clip="15">Last 15 s</button><button class="btn" id="sb-stop2">■ Stop sounds</button></div></div>';
    h += '<div class="card">' + boardChips(true) + '<div class="sbrows">';
    const list = onBoard();
    for (const c of list) {
      const rep = !!B.repeat[c.id];
      h += '<div class="sbrow" data-row="' + esc(c.id) + '"><button class="pic" data-pic title="Picture">' + clipPic(c) + '</button>' +
        '<div class="sbmid"><div class="row"><input type="text" class="sbname" data-name maxlength="40" value="' + esc(c.name) + '"><span class="mut">' + esc(c.sec) + ' s</span>' +
        '<span class="mut sbsets">' + esc((c.sets || []).join(' · ')) + '</span></div>' +
        '<canvas class="wave" width="600" height="60"></canvas>' +
        '<div class="sbhand"><label>Start <input type="range" data-h="start" min="0" max="' + c.sec + '" step="0.05" value="0"></label>' +
        '<label>End <input type="range" data-h="end" min="0" max="' + c.sec + '" step="0.05" value="' + c.sec + '"></label></div>' +
        '<div class="row"><button class="btn sm" data-act="play">' + (B.previewId === c.id ? '❚❚ Pause' : '▶ Play') + '</button>' +
        '<button class="btn sm' + (rep ? ' on' : '') + '" data-act="rep">🔁 Repeat</button>' +
        '<button class="btn sm" data-act="mic">🎙 Into my mic</button><button class="btn sm" data-act="trim">✂ Shorten</button>' +
        '<button class="btn sm" data-act="boards">＋ Board</button><button class="btn sm" data-act="send">⬆ Send</button>' +
        '<button class="btn sm danger" data-act="del" title="Delete">🗑</button></div></div></div>';
    }
    if (!list.length) h += '<div class="empty">' + (B.board === 'All' ? 'No clips yet. Play something, then press “Clip last 10 s”.' : 'Nothing on this board yet. Use “＋ Board” on a clip.') + '</div>';
    return h + '</div></div>';
  }

  function libHTML() {
    return '<div class="card"><input type="search" id="sb-lq" placeholder="Search sounds" value="' + esc(B.lq || '') + '">' +
      '<div class="empty"><b>No sounds yet' + (B.lq ? ' for “' + esc(B.lq) + '”' : '') + '</b><p>Sounds members upload show here once staff have checked them. ' +
      'Why not <a href="#" data-sbt="up">upload one</a>?</p></div></div>';
  }

  function uploadHTML() {
    const u = B.upload;
    return '<div class="card sbup"><h3>Send a sound</h3><p class="mut">Short and funny works best · up to 10 seconds</p>' +
      '<div class="row"><button class="pic big" id="up-pic" title="Picture">' + (B.pic ? '<img alt="" src="' + esc(B.pic) + '">' : '<span>🖼</span>') + '</button>' +
      '<div class="grow"><label class="fld">Title (like “Airhorn”)<input type="text" id="up-title" maxlength="40" value="' + esc(B.title || '') + '"></label>' +
      '<label class="fld">Tags (meme, alert, game…)<input type="text" id="up-tags" maxlength="60" value="' + esc(B.tags || '') + '"></label></div></div>' +
      '<div class="row"><button class="btn" id="up-file">🎵 Pick a sound (.wav, .mp3, .ogg)</button><button class="btn" id="up-play"' + (u && u.url ? '' : ' disabled') + '>▶ Play</button>' +
      '<span class="mut" id="up-info">' + esc(u ? u.info : '') + '</span></div>' +
      '<div class="row"><button class="btn primary" id="up-send"' + (u && u.url ? '' : ' disabled') + '>Send it to TALMERIC</button></div>' +
      '<p class="mut">Ombrel shrinks it first (about 20 KB) · staff look at every sound before it goes in.</p></div>';
  }

  function paintBoard() {
    const box = $('#pane-board');
    if (!box || !O.C || O.tab !== 'board') return;
    const t = sbTab();
    const focus = doc.activeElement && box.contains(doc.activeElement) && doc.activeElement.matches('input[type=search],input[data-name],#up-title,#up-tags');
    if (focus) return;  // the user is typing; the next change redraws
    const tabs = [['board', '🔊 My sounds'], ['clip', '✂ Clipper'], ['lib', '🌐 Library'], ['up', '⬆ Upload']];
    box.innerHTML = '<div class="vtop"><label class="chk"><input type="checkbox" id="sb-rep"' + (B.rep ? ' checked' : '') + '> <span>🔁 Repeat</span></label>' +
      '<button class="btn sm" id="sb-stop">■ Stop</button><button class="btn sm" data-sdeck="head">▦ Sound deck</button></div>' +
      '<div class="seg sbtabs">' + tabs.map(([k, l]) => '<button data-tabsb="' + k + '"' + (k === t ? ' class="on"' : '') + '>' + l + '</button>').join('') + '</div>' +
      '<div class="sbbody">' + (t === 'board' ? tilesHTML() : t === 'clip' ? clipperHTML() : t === 'lib' ? libHTML() : uploadHTML()) + '</div>';
    $$('[data-key]', box).forEach((b) => (b.textContent = O.keyLabel(O.C.keys && O.C.keys[b.dataset.key])));
    bindBoard(box);
    if (t === 'clip') $$('.sbrow', box).forEach((row) => drawWave(row));
  }

  function bindBoard(box) {
    on($('#sb-rep', box), 'change', (e) => { B.rep = e.target.checked; });
    on($('#sb-stop', box), 'click', async () => { await stopAll(); loadClips(); });
    on($('#sb-stop2', box), 'click', stopAll);
    $$('[data-tabsb]', box).forEach((b) => b.addEventListener('click', () => { store.set('sbt', b.dataset.tabsb); paintBoard(); }));
    $$('[data-sbt]', box).forEach((a) => a.addEventListener('click', (e) => { e.preventDefault(); store.set('sbt', a.dataset.sbt); paintBoard(); }));
    $$('[data-board]', box).forEach((b) => b.addEventListener('click', () => { B.board = b.dataset.board; paintBoard(); }));
    on($('#sb-newb', box), 'click', newBoard);
    $$('[data-sdeck]', box).forEach((b) => b.addEventListener('click', () => {
      const list = onBoard();
      if (!list.length) return toast(b.dataset.sdeck === 'head' ? 'No sounds yet: clip or upload some first.' : 'No sounds on this board yet.');
      lookDialog(soundDeckName(B.board), () => soundDeckKeys(list));
    }));
    $$('[data-tile]', box).forEach((b) => b.addEventListener('click', async () => {
      const id = b.dataset.tile;
      try {
        if (B.state.playing === id) await api('/api/sfx/play', { id: '', loop: false });
        else await api('/api/sfx/play', { id, loop: !!B.rep });
      } catch (e) {
        toast(e.message);
      }
      loadClips();
    }));
    $$('[data-src]', box).forEach((b) => b.addEventListener('click', () => {
      B.src = b.dataset.src;
      api('/api/sfx/listen', { src: B.src }).catch(() => {});
      paintBoard();
    }));
    $$('[data-clip]', box).forEach((b) => b.addEventListener('click', async () => {
      try {
        const c = await api('/api/sfx/clip', { sec: Number(b.dataset.clip) });
        toast('Clipped ' + c.sec + ' s.');
        if (B.board !== 'All' && c.id) await api('/api/sfx/edit', { id: c.id, sets: [B.board] });
      } catch (e) {
        toast(e.message);
      }
      loadClips();
    }));
    on($('#sb-lq', box), 'input', (e) => {
      B.lq = e.target.value;
      const em = $('.empty b', box);
      if (em) em.textContent = 'No sounds yet' + (B.lq ? ' for “' + B.lq + '”' : '');
    });
    $$('.sbrow', box).forEach((row) => bindRow(row));
    bindUpload(box);
  }

  function newBoard() {
    O.dialog('<h2>New board</h2><p class="mut">A board is a set of sounds (for a game, a stream, tonight\'s session…).</p>' +
      '<label class="fld">Name<input type="text" id="nb-name" maxlength="30"></label><div class="row"><button class="btn primary" id="nb-ok">Make it</button>' +
      '<button class="btn" id="nb-x">Cancel</button></div>', (d) => {
      $('#nb-x').addEventListener('click', () => d.close());
      $('#nb-ok').addEventListener('click', () => {
        const n = $('#nb-name').value.trim().slice(0, 30);
        if (!n) return;
        d.close();
        if (!root.__pendBoards.includes(n)) root.__pendBoards.push(n);
        B.board = n;
        paintBoard();
        toast('Board “' + n + '” made. Add clips to it with “＋ Board”.');
      });
      $('#nb-name').focus();
    });
  }

  const clipOf = (id) => B.clips.find((c) => c.id === id);
  function handlesOf(row) {
    return [Number($('[data-h="start"]', row).value), Number($('[data-h="end"]', row).value)];
  }
  async function waveOf(id) {
    if (B.waves.has(id)) return B.waves.get(id);
    const p = (async () => {
      const r = await fetch('/api/sfx/file?id=' + encodeURIComponent(id), { headers: { 'X-Key': doc.body.dataset.pk || '' }, cache: 'no-store' });
      if (!r.ok) throw new Error('no file');
      return waveColumns(new Uint8Array(await r.arrayBuffer()));
    })();
    B.waves.set(id, p);
    p.catch(() => B.waves.delete(id));
    return p;
  }
  async function drawWave(row) {
    const c = clipOf(row.dataset.row), cv = $('canvas.wave', row);
    if (!c || !cv) return;
    let cols;
    try {
      cols = await waveOf(c.id);
    } catch (e) {
      return;
    }
    const [s, e] = handlesOf(row);
    const g = cv.getContext('2d'), W = cv.width, H = cv.height, cw = W / cols.length;
    g.clearRect(0, 0, W, H);
    cols.forEach((v, i) => {
      const t = (i + 0.5) / cols.length * c.sec;
      const h = Math.max(1, 0.95 * v * H);
      g.fillStyle = t >= s && t <= e ? '#00e5ff' : 'rgba(143,163,184,.35)';
      g.fillRect(i * cw, (H - h) / 2, Math.max(1, cw - 0.5), h);
    });
  }

  function preview(c, row) {
    if (!B.audio) {
      B.audio = new Audio();
      B.audio.addEventListener('ended', () => { B.previewId = ''; paintBoard(); });
    }
    const a = B.audio;
    if (B.previewId === c.id && !a.paused) {
      a.pause();
      B.previewId = '';
      return paintBoard();
    }
    a.src = '/api/sfx/file?id=' + encodeURIComponent(c.id) + '&k=' + encodeURIComponent(doc.body.dataset.pk || '');
    a.loop = !!B.repeat[c.id];
    const start = row ? handlesOf(row)[0] : 0;
    a.currentTime = 0;
    const go = () => { try { a.currentTime = start; } catch (e) { /* not seekable yet */ } };
    a.addEventListener('loadedmetadata', go, { once: true });
    B.previewId = c.id;
    a.play().catch(() => { B.previewId = ''; toast('Couldn’t play it.'); paintBoard(); });
    paintBoard();
  }

  function bindRow(row) {
    const c = clipOf(row.dataset.row);
    if (!c) return;
    on($('[data-pic]', row), 'click', () => cropPicture(async (url) => {
      try {
        await api('/api/sfx/edit', { id: c.id, img: url });
      } catch (e) {
        toast(e.message);
      }
      loadClips();
    }));
    on($('[data-name]', row), 'change', async (e) => {
      try {
        await api('/api/sfx/trim', { id: c.id, start: 0, end: 0, name: e.target.value.slice(0, 40) });
      } catch (err) {
        toast(err.message);
      }
      e.target.blur();
      loadClips();
    });
    $$('[data-h]', row).forEach((r) => r.addEventListener('input', () => {
      const [s, e] = handles(...handlesOf(row), c.sec, r.dataset.h);
      $('[data-h="start"]', row).value = String(s);
      $('[data-h="end"]', row).value = String(e);
      drawWave(row);
    }));
    row.addEventListener('click', async (ev) => {
      const b = ev.target.closest('[data-act]');
      if (!b) return;
      const act = b.dataset.act;
      if (act === 'play') return preview(c, row);
      if (act === 'rep') {
        B.repeat[c.id] = !B.repeat[c.id];
        if (B.repeat[c.id]) { if (B.previewId !== c.id || B.audio.paused) preview(c, row); else B.audio.loop = true; }
        else stopPreview();
        return paintBoard();
      }
      if (act === 'mic') {
        try {
          await api('/api/sfx/play', { id: c.id, loop: !!B.repeat[c.id] });
          toast('Playing into your mic' + (B.repeat[c.id] ? ' on repeat (Stop sounds ends it).' : '.'));
        } catch (e) {
          toast(e.message);
        }
        return;
      }
      if (act === 'trim') {
        const [s, e] = handlesOf(row);
        if (spansAll(s, e, c.sec)) return toast('Drag the two handles under the wave first, then Shorten.');
        try {
          await api('/api/sfx/trim', { id: c.id, start: s, end: e, name: c.name });
          B.waves.delete(c.id);
          toast('Shortened.');
        } catch (err) {
          toast(err.message);
        }
        return loadClips();
      }
      if (act === 'boards') return boardsDialog(c);
      if (act === 'send') return sendClip(c);
      if (act === 'del') {
        try {
          await api('/api/sfx/del', { id: c.id });
        } catch (e) {
          toast(e.message);
        }
        B.waves.delete(c.id);
        return loadClips();
      }
    });
  }

  function boardsDialog(c) {
    const known = boardsOf();
    O.dialog('<h2>Boards for “' + esc(c.name) + '”</h2><div class="vboards">' + (known.length ? known.map((b, i) =>
      '<label class="chk"><input type="checkbox" data-bi="' + i + '"' + ((c.sets || []).includes(b) ? ' checked' : '') + '> <span>' + esc(b) + '</span></label>').join('')
      : '<p class="mut">No boards yet.</p>') + '</div><label class="fld">Or a new board<input type="text" id="bd-new" maxlength="30"></label>' +
      '<div class="row"><button class="btn primary" id="bd-ok">Save</button><button class="btn" id="bd-x">Cancel</button></div>', (d) => {
      $('#bd-x').addEventListener('click', () => d.close());
      $('#bd-ok').addEventListener('click', async () => {
        const sets = $$('[data-bi]', d).filter((x) => x.checked).map((x) => known[Number(x.dataset.bi)]);
        const n = $('#bd-new').value.trim().slice(0, 30);
        if (n && !sets.includes(n)) sets.push(n);
        d.close();
        try {
          await api('/api/sfx/edit', { id: c.id, sets });
        } catch (e) {
          toast(e.message);
        }
        loadClips();
      });
    });
  }

  // ---- upload: shrink a sound to its first 10 s, mono 24 kHz, Opus at 24 kbit/s ----
  function acx() {
    const AC = root.AudioContext || root.webkitAudioContext;
    if (!B.ac) B.ac = new AC();
    return B.ac;
  }
  async function shrink(buf) {
    const ctx = acx();
    const audio = await ctx.decodeAudioData(buf.slice(0));
    const d = Math.min(10, audio.duration);
    const off = new OfflineAudioContext(1, Math.max(1, Math.round(d * 24000)), 24000);
    const src = off.createBufferSource();
    src.buffer = audio;
    src.connect(off.destination);
    src.start(0, 0, d);
    const mono = await off.startRendering();
    const type = root.MediaRecorder && MediaRecorder.isTypeSupported('audio/webm;codecs=opus') ? 'audio/webm;codecs=opus' : 'audio/webm';
    const dest = ctx.createMediaStreamDestination();
    const play = ctx.createBufferSource();
    play.buffer = mono;
    play.connect(dest);
    const rec = new MediaRecorder(dest.stream, { mimeType: type, audioBitsPerSecond: 24000 });
    const parts = [];
    rec.ondataavailable = (e) => { if (e.data && e.data.size) parts.push(e.data); };
    const stopped = new Promise((r) => (rec.onstop = r));
    if (ctx.state === 'suspended') await ctx.resume();
    rec.start();
    play.start();
    await new Promise((r) => (play.onended = r));
    await new Promise((r) => setTimeout(r, 150));
    rec.stop();
    await stopped;
    const blob = new Blob(parts, { type: 'audio/webm' });
    const url = await new Promise((res, rej) => {
      const fr = new FileReader();
      fr.onload = () => res(String(fr.result));
      fr.onerror = () => rej(new Error('Couldn’t read that sound.'));
      fr.readAsDataURL(blob);
    });
    return { url: url.replace(/^data:audio\/webm;codecs=opus;base64,/, 'data:audio/webm;base64,'), d, mono };
  }
  async function pickSound(file, name) {
    if (file.size > 20000000) return toast('That file is too big (20 MB at most).');
    if (!(B.title || '').trim()) B.title = String(name || file.name || '').replace(/\.[^.]*$/, '').slice(0, 40);
    B.upload = { info: 'Shrinking…', url: '' };
    paintBoard();
    try {
      const r = await shrink(await file.arrayBuffer());
      if (r.url.length > 250000) {
        B.upload = { info: 'Still too big after shrinking. Use a shorter sound.', url: '' };
      } else {
        B.upload = { info: r.d.toFixed(1) + ' s · ' + Math.round(r.url.length / 1024) + ' KB', url: r.url, mono: r.mono };
      }
    } catch (e) {
      B.upload = { info: (e && e.message) || 'Couldn’t read that sound.', url: '' };
    }
    paintBoard();
  }
  async function sendClip(c) {
    try {
      acx();
    } catch (e) { /* no Web Audio: shrinking says so */ }
    B.title = c.name;
    store.set('sbt', 'up');
    try {
      const r = await fetch('/api/sfx/file?id=' + encodeURIComponent(c.id), { headers: { 'X-Key': doc.body.dataset.pk || '' }, cache: 'no-store' });
      if (!r.ok) throw new Error('Couldn’t read that sound.');
      await pickSound(new File([await r.blob()], c.name + '.wav', { type: 'audio/wav' }), c.name);
    } catch (e) {
      toast(e.message);
    }
  }
  function bindUpload(box) {
    const title = $('#up-title', box);
    if (!title) return;
    on(title, 'input', (e) => { B.title = e.target.value; });
    on($('#up-tags', box), 'input', (e) => { B.tags = e.target.value; });
    on($('#up-pic', box), 'click', () => cropPicture((url) => { B.pic = url; paintBoard(); }));
    on($('#up-file', box), 'click', () => {
      try {
        acx();  // made inside the click, so the browser lets it play
      } catch (e) { /* no Web Audio: shrinking says so */ }
      const f = doc.createElement('input');
      f.type = 'file';
      f.accept = 'audio/*,.wav,.mp3,.ogg';
      f.id = 'up-input';
      f.hidden = true;
      f.addEventListener('change', () => { if (f.files && f.files[0]) pickSound(f.files[0]); f.remove(); });
      doc.body.appendChild(f);
      f.click();
    });
    // The page's policy lets media elements play only the program's own
    // addresses, so the shrunk sound plays through Web Audio.
    on($('#up-play', box), 'click', async () => {
      const u = B.upload;
      if (!u || !u.mono) return;
      try {
        const ctx = acx();
        if (ctx.state === 'suspended') await ctx.resume();
        const s = ctx.createBufferSource();
        s.buffer = u.mono;
        s.connect(ctx.destination);
        s.start();
      } catch (e) {
        toast('Couldn’t play it.');
      }
    });
    on($('#up-send', box), 'click', async (e) => {
      if (!O.C.username) return toast('Link your account first (bottom left).');
      const t = (B.title || '').trim();
      if (t.length < 2) return toast('Give it a title.');
      e.target.disabled = true;
      try {
        await api('/api/site/sfx', { title: t, tags: (B.tags || '').trim(), audio: B.upload.url, img: B.pic || '' });
        toast('Sent! Thanks. Staff will look at it for the soundboard.');
        B.upload = null;
        B.title = B.tags = B.pic = '';
        paintBoard();
      } catch (err) {
        toast(err.message);
        e.target.disabled = false;
      }
    });
  }

  // Keeps the recorder listening while the pane is shown and the page visible.
  let keepT = 0;
  async function keepAlive() {
    clearTimeout(keepT);
    if (O.tab !== 'board') return;
    if (visible()) {
      const was = B.state.playing, wasLine = JSON.stringify(B.state);
      try {
        await api('/api/sfx/listen', { src: B.src });
        const r = await api('/api/sfx');
        B.clips = Array.isArray(r.clips) ? r.clips : B.clips;
        B.state = r.state || {};
      } catch (e) { /* the next one */ }
      const st = $('#sb-status');
      if (B.state.playing !== was) paintBoard();
      else if (st && JSON.stringify(B.state) !== wasLine) {
        const s = B.state;
        st.textContent = s.err ? '⚠ ' + s.err : s.listening ? '● Listening to ' + (s.src === 'mic' ? 'your mic' : 'what you hear') + ' · ' + (s.have || 0) + ' s kept' : 'Starting…';
      }
    }
    keepT = setTimeout(keepAlive, 2500);
  }

  // ---- hooks ----
  const chain = (name, f) => { const prev = HOOK[name]; HOOK[name] = () => { if (prev) prev(); f(); }; };
  chain('voice', paintVoice);
  chain('voice:open', async () => {
    V.loaded = false;
    await loadVoice();
    paintVoice();
    pollLive();
  });
  chain('voice:tick', () => {});
  chain('board', () => { if (!B.loaded) loadClips(); else paintBoard(); });
  chain('board:open', async () => {
    api('/api/sfx/listen', { src: B.src }).catch(() => {});
    if (!V.loaded) loadVoice().then(publish);
    await loadClips();
    keepAlive();
  });
  doc.addEventListener('visibilitychange', () => { if (visible() && O.tab === 'voice') pollLive(); });
  O.XVoicePage = { drawKey, makeDeck, lookDialog, getLook };
})(this);
