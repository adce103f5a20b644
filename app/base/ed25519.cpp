// Field arithmetic mod 2^255-19 in sixteen 16-bit limbs held in int64_t, and
// points in extended coordinates. Verification handles public data only, so
// it need not run in constant time.
#include "base/ed25519.h"

#include <cstring>

#include "base/sha2.h"

namespace om {

namespace {

// The value is the sum of v[i] * 2^(16i). Between carries a limb may be negative or wider than 16
// bits.
struct Fe {
  int64_t v[16] = {};
};

// Adding 2^16 first, and taking 1 off the carry, lets negative limbs borrow: -1 becomes 65535 and
// the next limb loses 1. What leaves limb 15 weighs 2^256, which is 38 mod p, so it returns to
// limb 0; that limb can overflow again, hence the repeated calls.
void carry(Fe& o) {
  for (int i = 0; i < 16; i++) {
    o.v[i] += int64_t(1) << 16;
    int64_t c = o.v[i] >> 16;
    if (i < 15) o.v[i + 1] += c - 1;
    else o.v[0] += 38 * (c - 1);
    o.v[i] -= c << 16;
  }
}

Fe add(const Fe& a, const Fe& b) {
  Fe o;
  for (int i = 0; i < 16; i++) o.v[i] = a.v[i] + b.v[i];
  return o;
}

Fe sub(const Fe& a, const Fe& b) {
  Fe o;
  for (int i = 0; i < 16; i++) o.v[i] = a.v[i] - b.v[i];
  return o;
}

Fe mul(const Fe& a, const Fe& b) {
  int64_t t[31] = {};
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++) t[i + j] += a.v[i] * b.v[j];
  // Limb i + 16 weighs 2^256 times limb i, so it folds down with the factor 38.
  for (int i = 0; i < 15; i++) t[i] += 38 * t[i + 16];
  Fe o;
  for (int i = 0; i < 16; i++) o.v[i] = t[i];
  carry(o);
  carry(o);
  return o;
}

Fe sq(const Fe& a) { return mul(a, a); }

Fe small(int64_t x) {
  Fe o;
  o.v[0] = x;
  return o;
}

// The canonical 32-byte little-endian form.
void pack(uint8_t out[32], const Fe& n) {
  Fe t = n;
  carry(t);
  carry(t);
  carry(t);
  // After the carries the value is below 2^256 = 2p + 38, so p may have to be taken off twice.
  for (int pass = 0; pass < 2; pass++) {
    Fe m;
    m.v[0] = t.v[0] - 0xffed;
    for (int i = 1; i < 15; i++) {
      m.v[i] = t.v[i] - 0xffff - ((m.v[i - 1] >> 16) & 1);
      // The borrow is bit 16 of the previous limb, so that limb is masked only after it was read.
      m.v[i - 1] &= 0xffff;
    }
    m.v[15] = t.v[15] - 0x7fff - ((m.v[14] >> 16) & 1);
    int64_t borrow = (m.v[15] >> 16) & 1;
    m.v[14] &= 0xffff;
    if (!borrow) t = m;  // t >= p: take t - p
  }
  for (int i = 0; i < 16; i++) {
    out[2 * i] = uint8_t(t.v[i] & 0xff);
    out[2 * i + 1] = uint8_t(t.v[i] >> 8);
  }
}

Fe unpack(const uint8_t in[32]) {
  Fe o;
  for (int i = 0; i < 16; i++) o.v[i] = in[2 * i] + (int64_t(in[2 * i + 1]) << 8);
  o.v[15] &= 0x7fff;
  return o;
}

bool feEq(const Fe& a, const Fe& b) {
  uint8_t x[32], y[32];
  pack(x, a);
  pack(y, b);
  return std::memcmp(x, y, 32) == 0;
}

int parity(const Fe& a) {
  uint8_t x[32];
  pack(x, a);
  return x[0] & 1;
}

// a^e for a little-endian 256-bit exponent.
Fe power(const Fe& a, const uint8_t e[32]) {
  // Reads the exponent from the top bit: for 5 (binary 101) r becomes a, a^2, then a^5.
  Fe r = small(1);
  for (int i = 255; i >= 0; i--) {
    r = sq(r);
    if ((e[i / 8] >> (i % 8)) & 1) r = mul(r, a);
  }
  return r;
}

// p - 2, (p - 5) / 8 and (p - 1) / 4 as exponents.
struct Exps {
  uint8_t inv[32], half[32], quarter[32];
  Exps() {
    std::memset(inv, 0xff, 32), std::memset(half, 0xff, 32), std::memset(quarter, 0xff, 32);
    inv[0] = 0xeb, inv[31] = 0x7f;          // 2^255 - 21
    half[0] = 0xfd, half[31] = 0x0f;        // 2^252 - 3
    quarter[0] = 0xfb, quarter[31] = 0x1f;  // 2^253 - 5
  }
};
const Exps& exps() {
  static const Exps e;
  return e;
}

// By Fermat's little theorem a^(p-2) is 1/a; 0 gives 0.
Fe inv(const Fe& a) { return power(a, exps().inv); }

// Stands for the point (x/z, y/z), with t = xy/z.
struct Pt {
  Fe x, y, z, t;
};

struct Consts {
  Fe d, d2, sqrtm1;
  Pt base;
};
const Consts& consts();

// The formula also holds for p equal to q and for the neutral point, so ptMul doubles with it and
// starts from ptZero.
Pt ptAdd(const Pt& p, const Pt& q) {
  const Consts& k = consts();
  Fe a = mul(sub(p.y, p.x), sub(q.y, q.x));
  Fe b = mul(add(p.y, p.x), add(q.y, q.x));
  Fe c = mul(mul(p.t, q.t), k.d2);
  Fe d = mul(p.z, q.z);
  d = add(d, d);
  Fe e = sub(b, a), f = sub(d, c), g = add(d, c), h = add(b, a);
  return {mul(e, f), mul(h, g), mul(g, f), mul(e, h)};
}

Pt ptZero() { return {small(0), small(1), small(1), small(0)}; }

Pt ptMul(const Pt& q, const uint8_t s[32]) {
  Pt p = ptZero();
  for (int i = 255; i >= 0; i--) {
    p = ptAdd(p, p);
    if ((s[i / 8] >> (i % 8)) & 1) p = ptAdd(p, q);
  }
  return p;
}

void ptPack(uint8_t out[32], const Pt& p) {
  Fe zi = inv(p.z);
  Fe x = mul(p.x, zi), y = mul(p.y, zi);
  pack(out, y);
  // y is below 2^255, so the top bit is free for the parity of x.
  out[31] ^= uint8_t(parity(x) << 7);
}

// Decodes a point; false when the bytes name no point (y >= p, no square root,
// or x = 0 with the sign bit set).
bool ptUnpack(Pt& p, const uint8_t in[32], const Consts* k) {
  uint8_t ybytes[32];
  std::memcpy(ybytes, in, 32);
  ybytes[31] &= 0x7f;
  Fe y = unpack(ybytes);
  uint8_t canon[32];
  pack(canon, y);
  if (std::memcmp(canon, ybytes, 32) != 0) return false;
  Fe one = small(1);
  Fe y2 = sq(y);
  Fe u = sub(y2, one);
  Fe v = add(mul(y2, k->d), one);
  Fe v3 = mul(sq(v), v);
  // Candidate for sqrt(u/v), found without a division. Its square times v is u, or -u, which the
  // factor sqrt(-1) mends; any other result means there is no root.
  Fe x = mul(mul(u, v3), power(mul(mul(u, v3), mul(v3, v)), exps().half));
  Fe vx2 = mul(v, sq(x));
  if (!feEq(vx2, u)) {
    if (!feEq(vx2, sub(small(0), u))) return false;
    x = mul(x, k->sqrtm1);
  }
  int sign = in[31] >> 7;
  if (feEq(x, small(0)) && sign) return false;
  if (parity(x) != sign) x = sub(small(0), x);
  p = {x, y, one, mul(x, y)};
  return true;
}

const Consts& consts() {
  static const Consts k = [] {
    Consts c;
    c.d = mul(sub(small(0), small(121665)), inv(small(121666)));
    c.d2 = add(c.d, c.d);
    c.sqrtm1 = power(small(2), exps().quarter);
    // The base point: y = 4/5, x even.
    uint8_t b[32];
    pack(b, mul(small(4), inv(small(5))));
    // Passes c directly, after d and sqrtm1 are set: calling consts() here would re-enter its own
    // initialisation.
    ptUnpack(c.base, b, &c);
    return c;
  }();
  return k;
}

// The group order L, little-endian.
const uint8_t kL[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

// x (64 limbs of one byte each, values may exceed a byte) reduced mod L.
void modL(uint8_t r[32], int64_t x[64]) {
  // Clears the high bytes from the top: 2^256 is 16 * 2^252, so subtracting 16 * x[i] * L, shifted
  // by i - 32 bytes, cancels x[i]. Adding 128 rounds the carry, which keeps the reduced limbs
  // between -128 and 127.
  for (int i = 63; i >= 32; --i) {
    int64_t c = 0;
    int j;
    for (j = i - 32; j < i - 12; ++j) {
      x[j] += c - 16 * x[i] * kL[j - (i - 32)];
      c = (x[j] + 128) >> 8;
      x[j] -= c * 256;
    }
    x[j] += c;
    x[i] = 0;
  }
  int64_t c = 0;
  for (int j = 0; j < 32; j++) {
    x[j] += c - (x[31] >> 4) * kL[j];
    c = x[j] >> 8;
    x[j] &= 255;
  }
  // The quotient guess above can be one too high; then c is -1 and this adds L back.
  for (int j = 0; j < 32; j++) x[j] -= c * kL[j];
  for (int i = 0; i < 32; i++) {
    x[i + 1] += x[i] >> 8;
    r[i] = uint8_t(x[i] & 255);
  }
}

// L itself answers false, so s has just one accepted encoding.
bool belowL(const uint8_t s[32]) {
  for (int i = 31; i >= 0; i--) {
    if (s[i] < kL[i]) return true;
    if (s[i] > kL[i]) return false;
  }
  return false;
}

}  // namespace

bool ed25519Verify(const uint8_t pub[32], std::string_view msg, const uint8_t sig[64]) {
  const uint8_t* s = sig + 32;
  if (!belowL(s)) return false;
  const Consts& k = consts();
  Pt a;
  if (!ptUnpack(a, pub, &k)) return false;
  Sha512 h;
  h.add(sig, 32);
  h.add(pub, 32);
  h.add(msg);
  auto digest = h.finish();
  int64_t wide[64];
  for (int i = 0; i < 64; i++) wide[i] = digest[i];
  uint8_t hk[32];
  modL(hk, wide);
  Pt negA = {sub(small(0), a.x), a.y, a.z, sub(small(0), a.t)};
  // A valid signature has sB = R + hA, so sB - hA must pack to the first 32 bytes of sig.
  Pt r = ptAdd(ptMul(k.base, s), ptMul(negA, hk));
  uint8_t got[32];
  ptPack(got, r);
  return std::memcmp(got, sig, 32) == 0;
}

}  // namespace om
