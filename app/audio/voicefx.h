// The voice record's repair, the repair of the settings section "voice" and
// the built-in voices.
#pragma once

#include <string_view>
#include <vector>

#include "core/config.h"

namespace om {

// One effect amount: its valid range and the value that replaces anything
// outside it (a repaired voice is never clamped).
struct FxRange {
  const char* key;
  double VoiceFx::*ptr;
  double lo, hi, fallback;
};
// The 21 amounts in the voice's field order.
extern const std::vector<FxRange> fxRanges;

// Repairs one voice in place and returns it.
VoiceFx& fixVoiceFx(VoiceFx& v);
// A picture as a whole base64 data URL of WebP, PNG or JPEG (the size is the caller's check).
bool imgDataURL(std::string_view s);

// The 47 built-in voices in their fixed order; the first is the fallback voice.
// Read-only: copy rows by value.
extern const std::vector<VoiceFx> voicePresets;

// Limits of the voice section.
inline constexpr size_t kMaxOwnVoices = 60;
inline constexpr size_t kMaxFavs = 24;
inline constexpr size_t kMaxImgTotal = 2097152;  // pictures of all own voices together
inline constexpr size_t kMaxImg = 60000;         // one picture (a data URL)
inline constexpr size_t kMaxImgName = 40;        // an avatar name

}  // namespace om
