// Scene photos drawn behind the previews and used as the default background.
// Loaded as a plain script (sets window.XScenes); under node it is a module.
(function (root) {
  'use strict';
  const LIST = [['forest', 'Forest'], ['jungle', 'Jungle'], ['snowline', 'Snowline'], ['trenches', 'Trenches'],
    ['marsh', 'Marsh'], ['inferno', 'Inferno'], ['assault', 'Assault'], ['helicopter', 'Helicopter'],
    ['overpass', 'Overpass'], ['warehouse', 'Warehouse'], ['ruins', 'Ruins'], ['dust', 'Dust'], ['market', 'Market'],
    ['alley', 'Alley'], ['factory', 'Factory'], ['street', 'Street'], ['courtyard', 'Courtyard'], ['atrium', 'Atrium']];
  const DRIVE = [['sunset', 'Sunset'], ['greenway', 'Greenway'], ['coastroad', 'Coast road'], ['circuit', 'Circuit'],
    ['autumn', 'Autumn']];
  // Styles whose crosshairs read better on their own close-up photos.
  const STYLE = { wide: ['courtyard', 'atrium'] };
  const cache = new Map();
  const waiting = new Map();

  const mod = (i, n) => ((Math.trunc(i) % n) + n) % n;

  const S = {
    base: '/web/scenes/',
    LIST, DRIVE, STYLE,
    v: '',
    url(key, small) {
      return S.base + key + (small ? '-s' : '') + '.jpg' + (S.v ? '?v=' + encodeURIComponent(S.v) : '');
    },
    img(key, small) {
      const file = key + (small ? '-s' : '');
      let im = cache.get(file);
      if (!im) {
        im = new Image();
        im.decoding = 'async';
        im.addEventListener('load', () => {
          const fn = waiting.get(file);
          waiting.delete(file);
          if (fn) fn();
        });
        im.addEventListener('error', () => waiting.delete(file));
        im.src = S.url(key, small);
        cache.set(file, im);
      }
      return im;
    },
    keyAt(i) { return LIST[mod(i, LIST.length)][0]; },
    sceneFor(style, i) {
      const own = STYLE[style];
      return own ? own[mod(i, own.length)] : S.keyAt(i);
    },
    zoomK(key) { return key === 'courtyard' || key === 'atrium' ? 0.7 : 1; },
    // Cover-fits the photo; until it has loaded, fills the area and asks to be
    // called again once (one pending call per picture).
    draw(ctx, w, h, key, o) {
      o = o || {};
      const im = S.img(key, o.small);
      if (!im.complete || !im.naturalWidth) {
        ctx.fillStyle = '#0b1220';
        ctx.fillRect(0, 0, w, h);
        const file = key + (o.small ? '-s' : '');
        if (o.again && !waiting.has(file)) waiting.set(file, o.again);
        return false;
      }
      const sc = Math.max(w / im.naturalWidth, h / im.naturalHeight);
      const dw = im.naturalWidth * sc, dh = im.naturalHeight * sc;
      ctx.save();
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'high';
      ctx.drawImage(im, (w - dw) / 2, (h - dh) / 2, dw, dh);
      if (o.dim) {
        ctx.fillStyle = 'rgba(0,0,0,' + o.dim + ')';
        ctx.fillRect(0, 0, w, h);
      }
      ctx.restore();
      return true;
    },
  };
  if (typeof module === 'object' && module.exports) module.exports = S;
  else root.XScenes = S;
})(this);
