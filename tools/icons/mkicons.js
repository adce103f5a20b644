// Builds the deck's three icon sets from the icon packages in node_modules:
//   node mkicons.js OUTDIR
// writes OUTDIR/brands.json.gz (brand logos, CC0), OUTDIR/fabrands.json.gz
// (Font Awesome Free brand icons, CC BY 4.0) and OUTDIR/material.json.gz
// (Material Design Icons, Apache 2.0). Each is gzip of {n: names, d: SVG path
// data in the same order, vb: one view box for all or one per icon}. Every icon
// name the panel itself uses must be there, else the build fails.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// Icons the panel names: the deck editor's action icons and starter deck, its
// fallback icon, and the studio's sample key.
const NEEDED = {
  material: ['gesture-tap', 'earth', 'application-outline', 'content-cut', 'stop-circle-outline', 'lock',
    'power-sleep', 'monitor-screenshot', 'monitor', 'chart-box-outline', 'folder', 'calculator', 'cog',
    'microsoft-xbox', 'tune-vertical', 'music-box', 'account-voice', 'microphone-settings', 'account-switch',
    'crosshairs-gps', 'magnify-plus-outline', 'theme-light-dark', 'record-rec', 'microphone-off',
    'cursor-default-outline', 'skip-next', 'play-pause', 'brightness-6', 'eye-off', 'skip-previous', 'stop',
    'volume-plus', 'volume-minus', 'volume-off', 'web', 'keyboard-outline', 'form-textbox', 'numeric',
    'chevron-right', 'chevron-left'],
  brands: ['discord', 'steam', 'twitch', 'youtube', 'spotify'],
  fabrands: ['discord'],
};

function need(mod) {
  try {
    return require(mod);
  } catch (e) {
    console.error('mkicons: ' + mod + ' is missing; run npm ci in tools/icons (tools/setup.sh does).');
    process.exit(1);
  }
}

// "mdiCrosshairsGps" -> "crosshairs-gps", "mdiNumeric1Box" -> "numeric-1-box".
function mdiName(key) {
  return key.slice(3).replace(/([a-z0-9])([A-Z])/g, '$1-$2').replace(/([a-zA-Z])([0-9])/g, '$1-$2').toLowerCase();
}

function brands() {
  const si = need('simple-icons');
  const by = new Map();
  for (const k of Object.keys(si)) {
    const ic = si[k];
    if (!ic || typeof ic !== 'object' || !ic.slug || !ic.path) continue;
    by.set(ic.slug, ic.path);
  }
  const n = [...by.keys()].sort();
  return { n, d: n.map((x) => by.get(x)), vb: '0 0 24 24' };
}

function fabrands() {
  const fa = need('@fortawesome/free-brands-svg-icons');
  const by = new Map();
  for (const ic of Object.values(fa.fab || {})) {
    if (!ic || !Array.isArray(ic.icon) || by.has(ic.iconName)) continue;
    const [w, h, , , d] = ic.icon;
    by.set(ic.iconName, { d: Array.isArray(d) ? d.join(' ') : d, vb: '0 0 ' + w + ' ' + h });
  }
  const n = [...by.keys()].sort();
  return { n, d: n.map((x) => by.get(x).d), vb: n.map((x) => by.get(x).vb) };
}

function material() {
  const m = need('@mdi/js');
  const by = new Map();
  for (const k of Object.keys(m)) if (k.startsWith('mdi') && typeof m[k] === 'string') by.set(mdiName(k), m[k]);
  const n = [...by.keys()].sort();
  return { n, d: n.map((x) => by.get(x)), vb: '0 0 24 24' };
}

const out = process.argv[2];
if (!out) {
  console.error('usage: node mkicons.js OUTDIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
let bad = 0;
for (const [key, make] of [['brands', brands], ['fabrands', fabrands], ['material', material]]) {
  const set = make();
  const have = new Set(set.n);
  for (const name of NEEDED[key]) {
    if (!have.has(name)) {
      console.error('mkicons: the ' + key + ' set has no icon "' + name + '", which the panel uses.');
      bad++;
    }
  }
  fs.writeFileSync(path.join(out, key + '.json.gz'), zlib.gzipSync(JSON.stringify(set), { level: 9 }));
  console.log('mkicons: ' + key + ' ' + set.n.length + ' icons');
}
process.exit(bad ? 1 : 0);
