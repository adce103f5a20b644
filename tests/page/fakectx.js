// A canvas 2D context that records what is drawn, for the drawing helpers'
// tests under node: every call as [name, ...args], every property set as
// ['set', name, value], and gradients as objects with their stops.
'use strict';
function fakeCtx() {
  const calls = [];
  const grad = (kind, args) => {
    const g = { kind, args, stops: [] };
    g.addColorStop = (at, c) => g.stops.push([at, c]);
    return g;
  };
  const target = {
    calls,
    createLinearGradient: (...a) => grad('linear', a),
    createRadialGradient: (...a) => grad('radial', a),
    measureText: (s) => ({ width: String(s).length * 10 }),
  };
  return new Proxy(target, {
    get(t, k) {
      if (k in t) return t[k];
      return (...a) => calls.push([k].concat(a));
    },
    set(t, k, v) {
      calls.push(['set', k, v]);
      return true;
    },
  });
}
const named = (ctx, name) => ctx.calls.filter((c) => c[0] === name);
const sets = (ctx, prop) => ctx.calls.filter((c) => c[0] === 'set' && c[1] === prop).map((c) => c[2]);
module.exports = { fakeCtx, named, sets };
