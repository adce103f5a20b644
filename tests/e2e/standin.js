// A small stand-in of the program's panel server for page work when no host
// build is at hand: serves the page and web files with the same key rules
// and answers the routes the shell and the settings pane call.
//   node standin.js PORT WEBDIR GENDIR   (prints the panel address)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [port = '0', webDir = 'web', genDir = 'build/host/gen'] = process.argv.slice(2);
const KEY = process.env.PANEL_KEY || crypto.randomBytes(24).toString('hex');
const VER = process.env.PANEL_VER || '0.1.0';
const CSP = "default-src 'self'; img-src 'self' data: blob:; media-src 'self'; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'";
const TYPES = { '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml' };

let ver = 1;
let cfg = {
  v: 5, site: 'https://api.talmeric.com', list: [{ id: '', name: 'Classic Green', code: 'TMX1:eyJ2IjoxfQ==' }], active: 0,
  show: true, monitor: 0, scopeOn: false, keys: { toggle: { vk: 117, ctrl: false, shift: false, alt: false, label: '' } },
  bright: 1.6, games: {}, display: { profiles: [], hotkey: 'night' }, replay: { on: false }, discord: false,
  discordHideGame: false, discordIdle: false, sound: { preset: 'off', bands: [] }, cursor: { list: [] }, hud: {},
  autoUpdate: true, startup: false, username: '', tokenEnc: '',
};

function file(name) {
  const rel = name.slice('web/'.length);
  if (!/^[A-Za-z0-9._/-]+$/.test(rel) || rel.includes('..')) return null;
  for (const base of [path.join(genDir, 'web'), webDir]) {
    const p = path.join(base, rel);
    if (fs.existsSync(p) && fs.statSync(p).isFile()) return p;
  }
  if (rel === 'icon.png' && fs.existsSync(path.join(genDir, 'icon.png'))) return path.join(genDir, 'icon.png');
  return null;
}
const json = (res, st, v) => {
  res.writeHead(st, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store', 'Content-Security-Policy': CSP });
  res.end(JSON.stringify(v) + '\n');
};

const srv = http.createServer((req, res) => {
  const u = new URL(req.url, 'http://x');
  const cookieKey = (/(?:^|; )tmx=([^;]*)/.exec(req.headers.cookie || '') || [])[1];
  const k = u.searchParams.get('k') || cookieKey || req.headers['x-key'];
  if (req.headers.host !== '127.0.0.1:' + srv.address().port || k !== KEY) {
    res.writeHead(403, { 'Content-Type': 'text/plain' });
    return res.end('Open this from the TALMERIC Ombrel app.');
  }
  if (req.method === 'POST' && req.headers['x-key'] !== KEY) return json(res, 403, { error: 'blocked' });
  let body = '';
  req.on('data', (d) => (body += d));
  req.on('end', () => {
    if (u.pathname === '/') {
      const html = fs.readFileSync(path.join(webDir, 'panel.html'), 'utf8').replace('{{KEY}}', KEY).replaceAll('{{VER}}', VER);
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store',
        'Set-Cookie': 'tmx=' + KEY + '; Path=/; SameSite=Strict', 'Content-Security-Policy': CSP });
      return res.end(html);
    }
    if (u.pathname.startsWith('/web/')) {
      const p = file(u.pathname.slice(1));
      if (!p) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        return res.end('404 page not found');
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(p)] || 'text/plain', 'Cache-Control': 'no-cache', 'Content-Security-Policy': CSP });
      return res.end(fs.readFileSync(p));
    }
    if (u.pathname === '/api/state') {
      const out = { cfgVer: ver, version: VER, linked: !!cfg.username, fg: '', bright: false, notice: '',
        update: { status: 'current', current: VER, message: '' }, monitors: [{ X: 0, Y: 0, W: 1920, H: 1080, Primary: true }],
        panic: false, cursorOn: false, display: '', dispManual: '', discord: 'off', clipFail: '' };
      if (u.searchParams.get('v') !== String(ver)) out.cfg = Object.assign({}, cfg, { tokenEnc: undefined });
      return json(res, 200, out);
    }
    if (u.pathname === '/api/config' && req.method === 'POST') {
      let j;
      try {
        j = JSON.parse(body);
      } catch (e) {
        return json(res, 400, { error: 'Bad settings.' });
      }
      cfg = Object.assign({}, j, { username: cfg.username, tokenEnc: cfg.tokenEnc });
      ver++;
      return json(res, 200, { ok: true, cfg });
    }
    if (u.pathname === '/api/meter') return json(res, 200, { out: Math.random() * 0.5, mic: Math.random() * 0.2, muted: false, ok: true });
    if (u.pathname === '/api/library') return json(res, 200, { games: [], scanning: false });
    if (u.pathname.startsWith('/api/')) return json(res, 200, { ok: true });
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('404 page not found');
  });
});
srv.listen(Number(port), '127.0.0.1', () => {
  console.log('http://127.0.0.1:' + srv.address().port + '/?k=' + KEY);
});
