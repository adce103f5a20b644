#!/usr/bin/env python3
"""Signs a program file for the updater.

The program installs an update only when the service's reply carries `sig`:
the Ed25519 signature, as 128 hexadecimal digits, of the text
"TALMERIC-Ombrel-update\n" + version + "\n" + sha256 + "\n" (sha256 of the
program file as 64 lower-case hexadecimal digits), made with the private key
whose public half is built into the program.

  updsign.py pub SEEDHEX               print the public key of a 32-byte seed
  updsign.py sign SEEDHEX VERSION FILE print sha256 and sig of FILE
"""
import hashlib
import sys

P = 2**255 - 19
L = 2**252 + 27742317777372353535851937790883648493
D = -121665 * pow(121666, P - 2, P) % P
SQRTM1 = pow(2, (P - 1) // 4, P)


def _recover_x(y, sign):
    x2 = (y * y - 1) * pow(D * y * y + 1, P - 2, P)
    x = pow(x2, (P + 3) // 8, P)
    if (x * x - x2) % P != 0:
        x = x * SQRTM1 % P
    if x & 1 != sign:
        x = P - x
    return x


_BY = 4 * pow(5, P - 2, P) % P
_B = (_recover_x(_BY, 0), _BY, 1, _recover_x(_BY, 0) * _BY % P)


def _add(p, q):
    a = (p[1] - p[0]) * (q[1] - q[0]) % P
    b = (p[1] + p[0]) * (q[1] + q[0]) % P
    c = 2 * p[3] * q[3] * D % P
    d = 2 * p[2] * q[2] % P
    e, f, g, h = b - a, d - c, d + c, b + a
    return (e * f % P, g * h % P, f * g % P, e * h % P)


def _mul(s, p):
    q = (0, 1, 1, 0)
    while s:
        if s & 1:
            q = _add(q, p)
        p = _add(p, p)
        s >>= 1
    return q


def _enc(p):
    zi = pow(p[2], P - 2, P)
    x, y = p[0] * zi % P, p[1] * zi % P
    return (y | ((x & 1) << 255)).to_bytes(32, "little")


def _h(*parts):
    return int.from_bytes(hashlib.sha512(b"".join(parts)).digest(), "little")


def _expand(seed):
    h = hashlib.sha512(seed).digest()
    a = int.from_bytes(h[:32], "little")
    a &= (1 << 254) - 8
    a |= 1 << 254
    return a, h[32:]


def public_key(seed):
    a, _ = _expand(seed)
    return _enc(_mul(a, _B))


def sign(seed, msg):
    a, prefix = _expand(seed)
    pub = _enc(_mul(a, _B))
    r = _h(prefix, msg) % L
    rb = _enc(_mul(r, _B))
    k = _h(rb, pub, msg) % L
    return rb + ((r + k * a) % L).to_bytes(32, "little")


def update_message(version, sha256hex):
    return ("TALMERIC-Ombrel-update\n" + version + "\n" + sha256hex + "\n").encode()


def sign_update(seed, version, data):
    digest = hashlib.sha256(data).hexdigest()
    return digest, sign(seed, update_message(version, digest)).hex()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "pub":
        print(public_key(bytes.fromhex(sys.argv[2])).hex())
    elif len(sys.argv) == 5 and sys.argv[1] == "sign":
        with open(sys.argv[4], "rb") as f:
            digest, sig = sign_update(bytes.fromhex(sys.argv[2]), sys.argv[3], f.read())
        print(digest)
        print(sig)
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
