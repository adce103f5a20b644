// The panel's display profile rules: the profile document and its cleaning,
// the "TMD1:" share code, ten named profiles, and the preview's colour table
// and vibrance pass. Loaded as a plain script (sets window.XDisplay); under
// node it is a module.
(function (root) {
  'use strict';
  // key, low, high, default: the fields of a profile in their written order.
  const FIELDS = [['bright', -0.3, 0.3, 0], ['contrast', 0.6, 1.5, 1], ['gamma', 0.6, 2.2, 1], ['shadows', 0, 1, 0],
    ['temp', -1, 1, 0], ['vibrance', 0, 100, 0]];
  const MIN_PAYLOAD = 10, MAX_PAYLOAD = 2000;

  // A number, or a number written as text; anything else is no number.
  function toNum(v) {
    if (typeof v === 'number') return v;
    if (typeof v === 'string' && v.trim() !== '') return Number(v);
    return NaN;
  }
  function clean(d) {
    const o = d !== null && typeof d === 'object' && !Array.isArray(d) ? d : {};
    const out = { kind: 'display' };
    for (const [k, lo, hi, def] of FIELDS) {
      const n = toNum(o[k]);
      out[k] = Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : def;
    }
    // The program takes no vibrance between off and 50.
    out.vibrance = Math.round(out.vibrance);
    if (out.vibrance >= 1 && out.vibrance <= 49) out.vibrance = 50;
    return out;
  }

  function utf8(s) {
    return typeof TextEncoder !== 'undefined' ? new TextEncoder().encode(s) : Buffer.from(s, 'utf8');
  }
  function b64(bytes) {
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return typeof btoa === 'function' ? btoa(s) : Buffer.from(s, 'latin1').toString('base64');
  }
  function unb64(s) {
    const bin = typeof atob === 'function' ? atob(s) : Buffer.from(s, 'base64').toString('latin1');
    return Uint8Array.from(bin, (c) => c.charCodeAt(0));
  }
  function enc(d) { return 'TMD1:' + b64(utf8(JSON.stringify(clean(d)))); }
  // A display code's cleaned profile; null for anything else, including the
  // codes of crosshairs, cursors and sounds and JSON that holds no profile.
  function dec(code) {
    if (typeof code !== 'string') return null;
    code = code.trim();
    if (!code.startsWith('TMD1:')) return null;
    const p = code.slice(5);
    if (p.length < MIN_PAYLOAD || p.length > MAX_PAYLOAD || !/^[A-Za-z0-9+/=]+$/.test(p)) return null;
    try {
      const v = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(unb64(p)));
      if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
      if (v.kind !== undefined && v.kind !== 'display') return null;
      return clean(v);
    } catch (e) {
      return null;
    }
  }

  let PRESETS = null;
  function presets() {
    if (PRESETS) return PRESETS;
    const L = [
      ['Night vision', { gamma: 1.35, shadows: 0.55 }],
      ['Competitive', { gamma: 1.15, shadows: 0.35, contrast: 1.08, vibrance: 70 }],
      ['Vivid', { contrast: 1.06, vibrance: 80 }],
      ['Cinematic', { gamma: 0.92, contrast: 1.12, temp: -0.15 }],
      ['Warm evening', { temp: -0.55 }],
      ['Cool & crisp', { temp: 0.3, contrast: 1.05 }],
      ['Deep shadows', { gamma: 1.5, shadows: 0.8, bright: 0.04 }],
      ['Punchy', { contrast: 1.15, vibrance: 90 }],
      ['Soft', { contrast: 0.9, gamma: 1.05 }],
      ['Grayscale-ish', { vibrance: 50, contrast: 1.1 }],
    ];
    PRESETS = L.map(([name, cfg], i) => ({ id: 'd' + (i + 1), name, cfg: clean(cfg) }));
    return PRESETS;
  }

  // The preview's approximation of a profile: one 256-entry table per colour
  // channel (red, green, blue).
  function lut(p) {
    const c = clean(p);
    const f = c.temp < 0 ? [1, 1 + 0.12 * c.temp, 1 + 0.42 * c.temp] : [1 - 0.3 * c.temp, 1 - 0.08 * c.temp, 1];
    const t = [new Uint8Array(256), new Uint8Array(256), new Uint8Array(256)];
    for (let i = 0; i < 256; i++) {
      let x = i / 255;
      if (c.shadows > 0) x += (1 - (1 - x) * (1 - x) - x) * c.shadows;
      x = Math.pow(x, 1 / c.gamma);
      x = (x - 0.5) * c.contrast + 0.5 + c.bright;
      for (let k = 0; k < 3; k++) t[k][i] = Math.max(0, Math.min(255, Math.round(x * f[k] * 255)));
    }
    return t;
  }
  // Passes RGBA pixels through a profile's tables and then its vibrance,
  // which strengthens dull colours more than strong ones.
  function shade(data, p) {
    const c = clean(p), [r, g, b] = lut(c);
    const v = c.vibrance ? (c.vibrance - 50) / 50 : 0;
    for (let i = 0; i < data.length; i += 4) {
      let R = r[data[i]], G = g[data[i + 1]], B = b[data[i + 2]];
      if (v) {
        const m = (R + G + B) / 3;
        const k = 1 + 0.9 * v * (1 - (Math.max(R, G, B) - Math.min(R, G, B)) / 255);
        R = m + (R - m) * k;
        G = m + (G - m) * k;
        B = m + (B - m) * k;
      }
      data[i] = R;
      data[i + 1] = G;
      data[i + 2] = B;
    }
    return data;
  }

  const XD = { FIELDS, clean, enc, dec, presets, lut, shade };
  if (typeof module === 'object' && module.exports) module.exports = XD;
  else root.XDisplay = XD;
})(this);
