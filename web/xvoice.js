// The panel's voice share code: "TMV1" (no colon) + base64 of the UTF-8 JSON
// of a cleaned voice, which carries its 21 effect amounts and its picture but
// no id, name or category. RANGES is the program's own table of the amounts
// (app/audio/voicefx.cpp); the page clamps into it where the program's repair
// replaces by the fallback. Loaded as a plain script after xhair.js (sets
// window.XVoice); under node it is a module.
(function (root) {
  'use strict';
  const XH = typeof module === 'object' && module.exports ? require('./xhair.js') : root.XHair;

  // key: [low, high, fallback], in the order of the code's keys.
  const RANGES = {
    pitch: [-12, 12, 0], target: [0, 600, 0], formant: [-8, 8, 0], tune: [0, 1, 0], mono: [0, 800, 0],
    ring: [0, 1, 0], ringHz: [20, 800, 60], drive: [0, 1, 0], crush: [0, 1, 0], lowCut: [0, 4000, 0],
    highCut: [0, 20000, 0], echo: [0, 1, 0], echoMs: [40, 800, 220], reverb: [0, 1, 0], trem: [0, 1, 0],
    tremHz: [1, 20, 6], chorus: [0, 1, 0], whisper: [0, 1, 0], noise: [0, 1, 0], wobble: [0, 1, 0], gain: [-12, 12, 0],
  };
  const MAX_IMG = 40000;
  const MAX_CODE = 80000;
  const IMG_RE = /^data:image\/(webp|png|jpeg);base64,[A-Za-z0-9+/=]+$/;

  const isObj = (o) => o !== null && typeof o === 'object' && !Array.isArray(o);
  // Hundredths, halves towards positive; + 0 turns -0 into 0.
  const hundredths = (n) => Math.round(n * 100) / 100 + 0;

  function clean(d) {
    const src = isObj(d) ? d : {};
    const out = { v: 1, kind: 'voice' };
    for (const [k, [lo, hi, def]] of Object.entries(RANGES)) {
      const n = typeof src[k] === 'number' || typeof src[k] === 'string' ? Number(src[k]) : NaN;
      out[k] = hundredths(Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : def);
    }
    if (out.target !== 0 && out.target < 50) out.target = 0;
    const img = typeof src.img === 'string' ? src.img : '';
    out.img = img.length <= MAX_IMG && IMG_RE.test(img) ? img : '';
    return out;
  }

  function enc(d) { return 'TMV1' + XH.bytesB64(XH.utf8(JSON.stringify(clean(d)))); }
  function dec(code) {
    if (typeof code !== 'string') return null;
    code = code.trim();
    if (!code.startsWith('TMV1')) return null;
    const p = code.slice(4);
    if (!p || p.length > MAX_CODE || !/^[A-Za-z0-9+/=]+$/.test(p)) return null;
    try {
      const b = XH.b64bytes(p);
      if (!b) return null;
      const j = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(b));
      return isObj(j) ? clean(j) : null;
    } catch (e) {
      return null;
    }
  }
  const presets = () => [];

  const V = { RANGES, MAX_IMG, clean, enc, dec, presets };
  if (typeof module === 'object' && module.exports) module.exports = V;
  else root.XVoice = V;
})(this);
