// Ed25519 signature verification (the signing half lives only in the
// release tool): the program trusts a downloaded update only when its
// signature checks against a public key built into the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace om {

// True when sig (64 bytes) is a valid Ed25519 signature of msg by the public
// key pub (32 bytes). Refuses non-canonical S and public keys that do not
// decode to a curve point.
bool ed25519Verify(const uint8_t pub[32], std::string_view msg, const uint8_t sig[64]);

}  // namespace om
