/*
 * Checks the SHA-2 and Ed25519 code against published values and against itself. The hash tests
 * compare whole messages with known digests, then the same bytes fed in pieces. The signature
 * tests first show that the published vectors verify, then alter one input at a time and expect a
 * refusal; without the first step, a verifier that refused everything would pass the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ed25519.h"
#include "base/sha2.h"

namespace {

// Turns each pair of digits into one byte, so "af82" gives 0xaf 0x82. An odd last digit is
// dropped, and empty text gives an empty string, which the first vector needs for its message.
std::string unhex(const std::string& h) {
  std::string r;
  for (size_t i = 0; i + 1 < h.size(); i += 2) r += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return r;
}

TEST(Sha2, KnownDigests) {
  EXPECT_EQ(om::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(om::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(om::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  om::Sha512 s;
  s.add("abc");
  EXPECT_EQ(om::hexLower(s.finish()),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(Sha2, PiecesEqualWhole) {
  // A download is hashed in pieces of any size; every split must give the
  // digest of the whole (block edges at 55, 56, 64, 111, 112, 128 bytes).
  std::string data;
  // The step of 7 makes the bytes repeat only after 256, so neighbouring blocks differ and a block
  // that is skipped or hashed twice changes the digest.
  for (int i = 0; i < 1000; i++) data += char(i * 7 + 3);
  for (size_t len : {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000}) {
    std::string part = data.substr(0, len);
    for (size_t cut : {size_t(1), size_t(3), size_t(64), size_t(100)}) {
      om::Sha256 a;
      om::Sha512 b, whole512;
      // For length 0 this loop never runs, so finish is also tried on hashers that were given
      // nothing. A cut of 64 fills a SHA-256 block exactly but only half of a SHA-512 one; 3 and
      // 100 straddle the block edges.
      for (size_t i = 0; i < part.size(); i += cut) {
        a.add(part.substr(i, cut));
        b.add(part.substr(i, cut));
      }
      whole512.add(part);
      EXPECT_EQ(om::hexLower(a.finish()), om::sha256Hex(part)) << len << "/" << cut;
      EXPECT_EQ(om::hexLower(b.finish()), om::hexLower(whole512.finish())) << len << "/" << cut;
    }
  }
  // The loop above compares the code with itself; this long input has a published digest. A
  // million bytes is exactly 15625 blocks of 64, so the padding needs a block of its own.
  om::Sha256 m;
  std::string mil(1000000, 'a');
  m.add(mil);
  EXPECT_EQ(om::hexLower(m.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// All three are hexadecimal text: 64 digits of key, a message of any even length, and 128 digits
// of signature.
struct Vec {
  const char* pub;
  const char* msg;
  const char* sig;
};

// The Ed25519 test vectors of RFC 8032, section 7.1 (tests 1 to 3 and SHA(abc)).
const Vec kVectors[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2"
     "4655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302ae"
     "eb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28"
     "dc027beceea1ec40a"},
    {"ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e"
     "2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17a"
     "d9bef1177331a704"},
};

TEST(Ed25519, Rfc8032VectorsVerify) {
  for (const auto& v : kVectors) {
    std::string pub = unhex(v.pub), msg = unhex(v.msg), sig = unhex(v.sig);
    // Key and signature are passed as bare pointers without a length, so the strings must hold 32
    // and 64 bytes.
    EXPECT_TRUE(om::ed25519Verify((const uint8_t*)pub.data(), msg, (const uint8_t*)sig.data())) << v.pub;
  }
}

TEST(Ed25519, AnyChangeIsRefused) {
  // This vector has a two-byte message, so there is a first byte to change; the first vector's
  // message is empty.
  const auto& v = kVectors[2];
  std::string pub = unhex(v.pub), msg = unhex(v.msg), sig = unhex(v.sig);
  auto ok = [&](const std::string& p, const std::string& m, const std::string& s) {
    return om::ed25519Verify((const uint8_t*)p.data(), m, (const uint8_t*)s.data());
  };
  std::string m2 = msg;
  m2[0] ^= 1;
  EXPECT_FALSE(ok(pub, m2, sig)) << "changed message";
  EXPECT_FALSE(ok(pub, msg + "x", sig)) << "longer message";
  // These are the first and last bytes of the signature's two halves: R in bytes 0 to 31, S in 32
  // to 63.
  for (int i : {0, 31, 32, 63}) {
    std::string s2 = sig;
    s2[i] ^= 0x10;
    EXPECT_FALSE(ok(pub, msg, s2)) << "signature byte " << i;
  }
  EXPECT_FALSE(ok(unhex(kVectors[1].pub), msg, sig)) << "another key";
  // S + L (same value mod L) must be refused as non-canonical.
  std::string big = sig;
  const uint8_t L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde,
                         0x14, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0x10};
  // Adds L to S as little-endian numbers, byte by byte. The first sum is 0x18 + 0xed = 0x105,
  // which stores 0x05 and carries 1. The top bytes give 0x0a + 0x10 = 0x1a, so the result still
  // fits in 32 bytes and nothing is lost.
  int carry = 0;
  for (int i = 0; i < 32; i++) {
    int t = uint8_t(big[32 + i]) + L[i] + carry;
    big[32 + i] = char(t & 255);
    carry = t >> 8;
  }
  EXPECT_FALSE(ok(pub, msg, big)) << "S + L";
  // A public key that is no curve point, and all-0xff bytes (y >= p).
  std::string notPoint = pub;
  notPoint[0] ^= 0x01;
  bool anyAccepted = ok(notPoint, msg, sig);
  EXPECT_FALSE(anyAccepted);
  EXPECT_FALSE(ok(std::string(32, '\xff'), msg, sig));
}

}  // namespace
