#include <cstdint>

// The build sets the key (the OMBREL_RELEASE_KEY cache variable), so the
// release machine builds with its own key and none is ever edited in here.
#ifndef OMBREL_RELEASE_KEY_BYTES
#error "OMBREL_RELEASE_KEY_BYTES comes from the build (app/server/build.cmake)"
#endif

namespace om {

// The public half of the release signing key. Its private half never leaves
// the release machine; updates signed by anything else are refused.
extern const uint8_t kReleaseKey[32];
const uint8_t kReleaseKey[32] = {OMBREL_RELEASE_KEY_BYTES};

}  // namespace om
