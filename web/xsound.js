// The panel's sound share code and the library's equaliser curves: ten bands
// of -12..12 dB in steps of 0.5, written as "TMS1:" + base64 of their JSON.
// Loaded as a plain script (sets window.XSound); under node it is a module.
(function (root) {
  'use strict';
  const FREQ = ['31', '62', '125', '250', '500', '1k', '2k', '4k', '8k', '16k'];
  const MAX_PAYLOAD = 1000;

  function band(v) {
    const n = Number(v);
    if (!Number.isFinite(n)) return 0;
    return Math.round(Math.min(12, Math.max(-12, n)) * 2) / 2 + 0;  // + 0: no -0
  }
  function clean(d) {
    const src = d && Array.isArray(d.bands) ? d.bands : [];
    const bands = [];
    for (let i = 0; i < 10; i++) bands.push(band(src[i]));
    return { kind: 'sound', bands };
  }

  const b64 = (s) => (typeof btoa === 'function' ? btoa(s) : Buffer.from(s, 'latin1').toString('base64'));
  const unb64 = (s) => (typeof atob === 'function' ? atob(s) : Buffer.from(s, 'base64').toString('latin1'));

  function enc(d) { return 'TMS1:' + b64(JSON.stringify(clean(d))); }
  function dec(code) {
    if (typeof code !== 'string') return null;
    code = code.trim();
    if (!code.startsWith('TMS1:')) return null;
    const p = code.slice(5);
    if (p.length < 10 || p.length > MAX_PAYLOAD || !/^[A-Za-z0-9+/=]+$/.test(p)) return null;
    try {
      const v = JSON.parse(unb64(p));
      return v && typeof v === 'object' ? clean(v) : null;
    } catch (e) {
      return null;
    }
  }

  let PRESETS = null;
  function presets() {
    if (PRESETS) return PRESETS;
    const L = [
      ['Footsteps', [-4, -4, -2, 0, 0, 1, 4, 5, 2, 0]],
      ['Bass boost', [6, 6, 4, 1, 0, 0, 0, 0, 0, 0]],
      ['Clear voices', [-6, -4, -1, 0, 1, 3, 3, 2, 0, 0]],
      ['Night (soft booms)', [-6, -6, -4, -1, 0, 0, 0, 0, -2, -3]],
      ['Clarity', [0, 0, -1, -2, 0, 0, 1, 2, 4, 4]],
      ['Shooter pro', [-3, -2, 0, 0, 1, 2, 4, 5, 3, 1]],
      ['Racing rumble', [5, 4, 2, 0, 0, 0, 1, 1, 0, 0]],
      ['Music', [3, 2, 1, 0, -1, 0, 1, 2, 3, 3]],
    ];
    PRESETS = L.map(([name, bands], i) => ({ id: 's' + (i + 1), name, style: 'custom', color: '', cfg: clean({ bands }) }));
    return PRESETS;
  }

  // The curve of a card: 160 x 44 units, 0 dB in the middle, +-12 dB 4 units from the edges.
  function curve(bands) {
    const b = clean({ bands }).bands;
    return b.map((v, i) => [Math.round(i * 160 / 9 * 100) / 100, 22 - v * 18 / 12]);
  }

  const XS = { FREQ, clean, enc, dec, presets, curve };
  if (typeof module === 'object' && module.exports) module.exports = XS;
  else root.XSound = XS;
})(this);
