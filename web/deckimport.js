// The deck pane's bridge to Elgato's Stream Deck app and to icon-pack files:
// the "Bring over from Stream Deck" dialog (profiles become deck pages, the
// app's icon packs are copied by the program), the "Icon packs" dialog, and
// the zip reading and writing of ".streamDeckIconPack" files, done here in
// the page. Every name from those files reaches the page as text.
// Entry points: DeckImport.elgato() and DeckImport.packs().
(function (root) {
  'use strict';

  // ---- pure helpers (also loaded by the node tests) ----

  const NOT_PACK = 'That isn’t a pack file.';
  const NO_ICONS = 'No icons in that file.';
  const PICTURE_MAX = 280000; // bytes of one icon, packed or unpacked
  const JSON_MAX = 2000000; // bytes of manifest.json or icons.json
  const ENTRIES_MAX = 8000;
  const ICONS_MAX = 3000;
  const END_WINDOW = 70000;
  const FILE_MAX = 60000000;
  const MAX_PAGES = 20;
  const LOOK_MAX = 8000; // a stored look's JSON; a larger one (a big picture) is not kept
  // The maker's reverse-domain prefix of exported pack folders.
  const PACK_PREFIX = 'com.talmeric';

  const u16 = (b, i) => b[i] | (b[i + 1] << 8);
  const u32 = (b, i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16)) + b[i + 3] * 0x1000000;
  const cut = (s, n) => Array.from(String(s)).slice(0, n).join('');
  const lastPart = (p) => String(p).split(/[\\/]/).pop();
  const stem = (n) => (n.lastIndexOf('.') > 0 ? n.slice(0, n.lastIndexOf('.')) : n);

  // The central directory of a zip archive: [{name, method, size, start}],
  // only entries whose data lies inside the file. Throws NOT_PACK without an
  // end record in the last 70,000 bytes.
  function zipEntries(b) {
    let end = -1;
    for (let i = b.length - 22; i >= 0 && i >= b.length - END_WINDOW; i--) {
      if (u32(b, i) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error(NOT_PACK);
    const count = u16(b, end + 10);
    let p = u32(b, end + 16);
    const out = [];
    const dec = new TextDecoder();
    for (let n = 0; n < count && n < ENTRIES_MAX; n++) {
      if (p + 46 > b.length || u32(b, p) !== 0x02014b50) break;
      const method = u16(b, p + 10), size = u32(b, p + 20), nl = u16(b, p + 28);
      const local = u32(b, p + 42);
      const name = dec.decode(b.subarray(p + 46, Math.min(b.length, p + 46 + nl)));
      p += 46 + nl + u16(b, p + 30) + u16(b, p + 32);
      if (local + 30 > b.length || u32(b, local) !== 0x04034b50) continue;
      const start = local + 30 + u16(b, local + 26) + u16(b, local + 28);
      if (start + size > b.length) continue;
      out.push({ name, method, size, start });
    }
    return out;
  }

  // Raw Deflate, given up once the output passes limit (null then, or on error).
  async function inflateRaw(data, limit) {
    try {
      const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
      const reader = stream.getReader();
      const parts = [];
      let total = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          return null;
        }
        parts.push(value);
      }
      const out = new Uint8Array(total);
      let at = 0;
      for (const v of parts) {
        out.set(v, at);
        at += v.length;
      }
      return out;
    } catch (e) {
      return null;
    }
  }

  // An entry's bytes: checked before anything is inflated; only methods 0
  // (stored) and 8 (Deflate); null when over limit or unreadable.
  async function entryBytes(b, e, limit) {
    if (e.size > limit) return null;
    const data = b.subarray(e.start, e.start + e.size);
    if (e.method === 0) return data;
    if (e.method === 8) return inflateRaw(data, limit);
    return null;
  }

  function b64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return typeof btoa === 'function' ? btoa(s) : Buffer.from(s, 'binary').toString('base64');
  }

  async function jsonOf(b, e) {
    const bytes = e && (await entryBytes(b, e, JSON_MAX));
    if (!bytes) return null;
    try {
      return JSON.parse(new TextDecoder().decode(bytes));
    } catch (err) {
      return null;
    }
  }

  const SKIP_DIRS = new Set(['preview', 'previews', '__macosx']);
  function iconEntry(name) {
    const low = name.toLowerCase();
    if (!/\.(png|jpe?g|svg)$/.test(low)) return false;
    const parts = low.split('/');
    if (parts.slice(0, -1).some((d) => SKIP_DIRS.has(d))) return false;
    const base = parts[parts.length - 1];
    if ((base === 'icon.png' || base === 'icon.svg') && !low.includes('icons/')) return false;
    return true;
  }

  // A pack file's bytes as {name, icons: [{n, d}]}; throws NOT_PACK or NO_ICONS.
  async function readPack(b, fileName) {
    const entries = zipEntries(b);
    let name = String(fileName || '').replace(/\.(streamDeckIconPack|sdIconPack|zip)$/i, '');
    const named = (n) => entries.find((e) => lastPart(e.name).toLowerCase() === n);
    const man = await jsonOf(b, named('manifest.json'));
    if (man && typeof man === 'object') {
      const n = typeof man.Name === 'string' && man.Name ? man.Name : typeof man.name === 'string' ? man.name : '';
      if (n) name = cut(n, 60);
    }
    const names = new Map();
    const list = await jsonOf(b, named('icons.json'));
    if (Array.isArray(list)) {
      for (const it of list) {
        if (!it || typeof it.path !== 'string') continue;
        names.set(lastPart(it.path), typeof it.name === 'string' && it.name ? it.name : it.path);
      }
    }
    const icons = [];
    for (const e of entries) {
      if (icons.length >= ICONS_MAX) break;
      if (!iconEntry(e.name)) continue;
      const bytes = await entryBytes(b, e, PICTURE_MAX);
      if (!bytes || !bytes.length) continue;
      const low = e.name.toLowerCase();
      const type = low.endsWith('.svg') ? 'image/svg+xml' : low.endsWith('.png') ? 'image/png' : 'image/jpeg';
      const file = lastPart(e.name);
      icons.push({ n: cut(names.get(file) || stem(file), 60), d: 'data:' + type + ';base64,' + b64(bytes) });
    }
    if (!icons.length) throw new Error(NO_ICONS);
    return { name: name || 'Pack', icons };
  }

  let crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // A zip archive of stored (uncompressed) files: [{name, data: Uint8Array}].
  function zipWrite(files) {
    const enc = new TextEncoder();
    const parts = [], central = [];
    let off = 0;
    for (const f of files) {
      const name = enc.encode(f.name), crc = crc32(f.data);
      const h = new DataView(new ArrayBuffer(30));
      h.setUint32(0, 0x04034b50, true);
      h.setUint16(4, 20, true);
      h.setUint32(14, crc, true);
      h.setUint32(18, f.data.length, true);
      h.setUint32(22, f.data.length, true);
      h.setUint16(26, name.length, true);
      const c = new DataView(new ArrayBuffer(46));
      c.setUint32(0, 0x02014b50, true);
      c.setUint16(4, 20, true);
      c.setUint16(6, 20, true);
      c.setUint32(16, crc, true);
      c.setUint32(20, f.data.length, true);
      c.setUint32(24, f.data.length, true);
      c.setUint16(28, name.length, true);
      c.setUint32(42, off, true);
      parts.push(new Uint8Array(h.buffer), name, f.data);
      central.push(new Uint8Array(c.buffer), name);
      off += 30 + name.length + f.data.length;
    }
    const cdSize = central.reduce((s, p) => s + p.length, 0);
    const e = new DataView(new ArrayBuffer(22));
    e.setUint32(0, 0x06054b50, true);
    e.setUint16(8, files.length, true);
    e.setUint16(10, files.length, true);
    e.setUint32(12, cdSize, true);
    e.setUint32(16, off, true);
    const all = parts.concat(central, [new Uint8Array(e.buffer)]);
    const out = new Uint8Array(all.reduce((s, p) => s + p.length, 0));
    let at = 0;
    for (const p of all) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function unb64(s) {
    if (typeof atob === 'function') return Uint8Array.from(atob(s), (ch) => ch.charCodeAt(0));
    return new Uint8Array(Buffer.from(s, 'base64'));
  }

  // Every key with a picture, over all pages in order: [{img, label}].
  function packKeys(cfg) {
    const out = [];
    const pages = (cfg && cfg.deck && Array.isArray(cfg.deck.pages) && cfg.deck.pages) || [];
    for (const p of pages) {
      for (const b of (Array.isArray(p.buttons) && p.buttons) || []) {
        if (!b || typeof b.img !== 'string' || !b.img.startsWith('data:image/png;base64,')) continue;
        const label = b.look && typeof b.look.label === 'string' ? b.look.label : '';
        out.push({ img: b.img, label });
      }
    }
    return out;
  }

  // "Make a pack": the archive's files and its download name.
  function packFiles(name, keys, cfg) {
    const enc = new TextEncoder();
    const folder = PACK_PREFIX + '.' + (String(name).toLowerCase().replace(/[^a-z0-9]+/g, '') || 'pack') + '.sdIconPack/';
    const num = (i) => String(i + 1).padStart(3, '0');
    const user = cfg && typeof cfg.username === 'string' ? cfg.username : '';
    const site = cfg && typeof cfg.site === 'string' ? cfg.site : '';
    const manifest = {
      Name: name, Version: '1.0', Description: 'Made with TALMERIC Ombrel', Author: user ? '@' + user : 'TALMERIC Ombrel',
      URL: site + '/ombrel', Icon: 'icons/icon001.png', License: 'Personal use', Tags: ['talmeric'],
    };
    const icons = keys.map((k, i) => ({ path: 'icon' + num(i) + '.png', name: k.label || 'Button ' + (i + 1), tags: ['talmeric'] }));
    const pics = keys.map((k) => unb64(k.img.slice(k.img.indexOf(',') + 1)));
    const files = [
      { name: folder + 'manifest.json', data: enc.encode(JSON.stringify(manifest, null, 2)) },
      { name: folder + 'icons.json', data: enc.encode(JSON.stringify(icons, null, 2)) },
      { name: folder + 'icon.png', data: pics[0] },
    ];
    pics.forEach((d, i) => files.push({ name: folder + 'icons/icon' + num(i) + '.png', data: d }));
    return { folder, files, download: String(name).replace(/[^\p{L}\p{N}_ \-]/gu, '') + '.streamDeckIconPack' };
  }

  const emptyBtn = () => ({ look: null, img: '', act: { type: '', value: '' } });
  const hasPic = (b) => !!(b && b.img);
  const sigOf = (p) => JSON.stringify((p.buttons || []).map((b) => [b.title || '', (b.img || '').length, (b.act && b.act.type) || '', (b.act && b.act.value) || '']));

  // "Add as deck pages": changes deck (the settings' deck section) in place.
  // pages: the program's converted pages; look(b): a button's look; draw(look)
  // -> the key picture. Page keys point at the deck page where their target
  // page landed (or the page it repeated); a target that was never added
  // leaves the key needing an action.
  async function addPages(deck, id, pages, look, draw) {
    const from = 'sd:' + id;
    const before = deck.pages.length;
    deck.pages = deck.pages.filter((p) => p.from !== from);
    const replaced = before - deck.pages.length > 0;
    if (!deck.pages.length) deck.pages.push({ name: 'Main', cols: 5, rows: 3, buttons: Array.from({ length: 15 }, emptyBtn) });
    if (deck.pages.length === 1 && !deck.pages[0].buttons.some((b) => hasPic(b) || (b && b.act && b.act.type))) deck.pages = [];
    const first = deck.pages.length;
    const kept = [], sameAs = new Map(), seen = new Map();
    let skipped = 0;
    for (const p of Array.isArray(pages) ? pages : []) {
      const bs = Array.isArray(p.buttons) ? p.buttons : [];
      if (!bs.some((b) => b && (b.img || b.title))) {
        skipped++;
        continue;
      }
      const sig = sigOf(p);
      if (seen.has(sig)) {
        sameAs.set(p.at, seen.get(sig));
        skipped++;
        continue;
      }
      seen.set(sig, p.at);
      kept.push(p);
    }
    const res = { first, replaced, count: kept.length, skipped, working: 0, needing: 0, cut: false };
    if (!kept.length) return res;
    const landed = new Map(), added = [], converted = new Set();
    for (const p of kept) {
      if (deck.pages.length >= MAX_PAGES) {
        res.cut = true;
        break;
      }
      const page = { name: cut(p.name || 'Stream Deck', 30), cols: p.cols, rows: p.rows, buttons: [], from };
      for (const b of p.buttons) {
        if (!b || (!b.img && !b.title)) {
          page.buttons.push(emptyBtn());
          continue;
        }
        const l = look(b);
        const act = b.act && b.act.type ? Object.assign({}, b.act) : { type: '', value: '' };
        const key = { look: JSON.stringify(l).length <= LOOK_MAX ? l : null, img: await draw(l), act };
        page.buttons.push(key);
        converted.add(key);
      }
      landed.set(p.at, deck.pages.length);
      deck.pages.push(page);
      added.push(page);
    }
    for (const [at, target] of sameAs) if (landed.has(target)) landed.set(at, landed.get(target));
    for (const page of added) {
      for (const b of page.buttons) {
        if (!converted.has(b)) continue;
        if (b.act.type === 'page' && /^-?\d+$/.test(b.act.value)) {
          const to = landed.get(Number(b.act.value));
          b.act = to === undefined ? { type: '', value: '' } : { type: 'page', value: String(to + 1) };
        }
        if (b.act.type) res.working++;
        else res.needing++;
      }
    }
    return res;
  }

  function addedToast(r) {
    let t = (r.replaced ? 'Updated' : 'Added') + ' ' + r.count + ' page' + (r.count === 1 ? '' : 's') + ': ' +
      r.working + ' buttons work as before';
    if (r.needing) t += ', ' + r.needing + ' need a new action (Edit)';
    if (r.skipped) t += ' · skipped ' + r.skipped + ' empty or copied page' + (r.skipped === 1 ? '' : 's');
    return t + '.';
  }

  const pure = { zipEntries, readPack, zipWrite, crc32, packKeys, packFiles, addPages, addedToast, NOT_PACK, NO_ICONS, PACK_PREFIX };
  if (typeof module === 'object' && module.exports) {
    module.exports = pure;
    return;
  }

  // ---- the page ----

  const O = root.Ombrel;
  if (!O) return;
  const { api, esc, toast, dialog, save, HOOK } = O;
  const call = (name, ...args) => (typeof HOOK[name] === 'function' ? HOOK[name](...args) : undefined);

  // The look of a converted key (the deck's default look, black, the picture
  // filling the key, the title under it) and its drawing, by the deck pane's
  // key drawing.
  function keyLook(b) {
    const K = root.DeckKeys;
    return Object.assign({}, K ? K.LOOK : {}, {
      bg: 'black', icon: b.img ? { img: b.img, full: true } : null, label: b.title || '', lp: b.title ? 'bottom' : 'none',
      glow: false, border: false, rad: 14,
    });
  }
  async function drawLook(l) {
    const K = root.DeckKeys;
    return K ? K.keyPNG(l) : '';
  }
  // The button studio keeps the pack list once loaded; it forgets it here.
  const packsChanged = () => call('deck:packsChanged');

  const ELGATO_NOTE = 'Buttons keep their picture and title. Websites, hotkeys, typed text, media keys, page buttons and games Ombrel knows keep working; anything else (plugins like OBS or Spotify) comes over as a picture you can give a new action in Edit.';

  async function elgato() {
    let j;
    try {
      j = await api('/api/deck/elgato');
    } catch (e) {
      toast(e.message);
      return;
    }
    if (!j.found) {
      dialog('<div class="di"><h2>Bring over from Stream Deck</h2><p class="di-lead">Elgato’s Stream Deck app isn’t on this PC (or hasn’t been opened yet). You can still import <b>.streamDeckIconPack</b> files with “Icon packs”.</p></div>');
      return;
    }
    const packs = Array.isArray(j.packs) ? j.packs : [], profiles = Array.isArray(j.profiles) ? j.profiles : [];
    let html = '<div class="di"><h2>Bring over from Stream Deck</h2><p class="di-lead">Ombrel reads your Stream Deck app’s own folder on this PC, so your buttons keep their pictures and places. Nothing is downloaded.</p>' +
      '<h3>Icon packs in the Stream Deck app</h3>';
    if (packs.length) {
      html += '<ul class="di-list">' + packs.map((p) => '<li><span class="di-name">' + esc(p.name) + '</span><span class="di-sub">' + (Number(p.n) || 0) + ' icons</span></li>').join('') + '</ul>' +
        '<button class="btn primary" id="di-bring">📥 Bring over all ' + packs.length + ' packs</button>';
    } else html += '<p class="di-none">No icon packs installed there.</p>';
    html += '<h3>Your profiles</h3>';
    if (profiles.length) {
      html += '<ul class="di-list">' + profiles.map((p, i) => '<li><span class="di-name">' + esc(p.name) + '</span><span class="di-sub">' + esc(p.model || 'Stream Deck') + ' · ' +
        (Number(p.pages) || 0) + ' page' + (Number(p.pages) === 1 ? '' : 's') + '</span><button class="btn sm" data-prof="' + i + '">Add as deck pages</button></li>').join('') + '</ul>';
    } else html += '<p class="di-none">No profiles found.</p>';
    html += '<p class="di-note">' + ELGATO_NOTE + '</p></div>';
    dialog(html, (d) => {
      const bring = d.querySelector('#di-bring');
      if (bring) bring.addEventListener('click', () => bringPacks(bring));
      d.querySelectorAll('[data-prof]').forEach((b) => b.addEventListener('click', () => addProfile(b, profiles[Number(b.dataset.prof)].id)));
    });
  }

  async function bringPacks(b) {
    const label = b.textContent;
    b.disabled = true;
    b.textContent = 'Bringing them over…';
    try {
      const r = await api('/api/deck/elgato?do=packs', {});
      packsChanged();
      toast(r.packs ? 'Brought over ' + r.packs + ' packs (' + r.icons + ' icons). They’re in the button studio under My packs.' : 'Those packs are already here.');
      b.textContent = 'Done ✓';
    } catch (e) {
      toast(e.message);
      b.disabled = false;
      b.textContent = label;
    }
  }

  async function addProfile(b, id) {
    b.disabled = true;
    b.textContent = 'Adding…';
    try {
      const j = await api('/api/deck/elgato?profile=' + encodeURIComponent(id));
      const C = O.C;
      const r = await addPages(C.deck, id, j.pages, keyLook, drawLook);
      if (!r.count) {
        b.textContent = 'No buttons on it';
        return;
      }
      if (r.cut) toast('20 pages at most: some pages were left out.');
      save(true);
      if (root.QDeck) root.QDeck.show(r.first);
      b.textContent = (r.replaced ? 'Updated' : 'Added') + ' ' + r.count + ' ✓';
      setTimeout(() => toast(addedToast(r)), r.cut ? 1500 : 0);
    } catch (e) {
      b.disabled = false;
      b.textContent = 'Couldn’t: ' + cut(e.message, 40);
    }
  }

  // ---- icon packs ----

  async function importPack(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const p = await readPack(bytes, file.name);
    await api('/api/deck/packs', { name: p.name, icons: p.icons });
    packsChanged();
    return p.icons.length;
  }

  function makePack(name) {
    const keys = packKeys(O.C);
    if (!keys.length) {
      toast('Make some buttons first.');
      return;
    }
    const { files, download } = packFiles(name, keys, O.C);
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([zipWrite(files)], { type: 'application/zip' }));
    a.download = download;
    document.body.appendChild(a);
    a.click();
    setTimeout(() => {
      URL.revokeObjectURL(a.href);
      a.remove();
    }, 1000);
    toast('Pack saved with ' + keys.length + ' buttons.');
  }

  async function packs() {
    let list = [];
    try {
      list = (await api('/api/deck/packs')).packs || [];
    } catch (e) {
      toast(e.message);
      return;
    }
    let html = '<div class="di"><h2>Icon packs</h2><p class="di-lead">Import Stream Deck icon packs (<b>.streamDeckIconPack</b> files, like the ones on Elgato’s Marketplace or from creators), then use them in the button studio.</p>' +
      '<label class="btn primary di-file">📥 Import a pack<input type="file" id="di-file" accept=".streamDeckIconPack,.sdIconPack,.zip" hidden></label>';
    if (list.length) {
      html += '<ul class="di-list">' + list.map((p, i) => '<li><span class="di-name">' + esc(p.name) + '</span><span class="di-sub">' + (Number(p.n) || 0) +
        ' icons</span><button class="btn sm danger" data-del="' + i + '">Remove</button></li>').join('') + '</ul>';
    } else html += '<p class="di-none">No packs yet.</p>';
    html += '<h3>Make a pack</h3><p class="di-lead">Turns every button you made into a pack file you can share, import on another PC, or use in Elgato’s own app.</p>' +
      '<div class="di-row"><input type="text" id="di-pname" maxlength="40" value="My TALMERIC pack" aria-label="Pack name"><button class="btn primary" id="di-make">⬇ Save pack</button></div></div>';
    dialog(html, (d) => {
      d.querySelector('#di-file').addEventListener('change', async (ev) => {
        const f = ev.target.files && ev.target.files[0];
        ev.target.value = '';
        if (!f) return;
        if (f.size > FILE_MAX) {
          toast('That pack is too big.');
          return;
        }
        toast('Importing…');
        try {
          const n = await importPack(f);
          toast('Imported ' + n + ' icons.');
          packs();
        } catch (e) {
          toast(e.message);
        }
      });
      d.querySelectorAll('[data-del]').forEach((b) => b.addEventListener('click', async () => {
        if (!confirm('Remove this pack?')) return;
        try {
          await api('/api/deck/packs?del=' + encodeURIComponent(list[Number(b.dataset.del)].id), {});
          packsChanged();
          packs();
        } catch (e) {
          toast(e.message);
        }
      }));
      d.querySelector('#di-make').addEventListener('click', () => makePack(d.querySelector('#di-pname').value.trim() || 'My TALMERIC pack'));
    });
  }

  // The deck pane's buttons: "dk-elgato" and "dk-elgato2" open the import,
  // "dk-packs" the icon packs.
  document.addEventListener('click', (ev) => {
    const b = ev.target && ev.target.closest && ev.target.closest('#dk-elgato, #dk-elgato2, #dk-packs');
    if (!b) return;
    if (b.id === 'dk-packs') packs();
    else elgato();
  });

  root.DeckImport = { elgato, packs, importPack, makePack };
})(this);
