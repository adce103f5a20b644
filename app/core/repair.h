// The settings repair: out-of-range or unrecognised values fall back to their
// defaults, are cut to their limits or are emptied. Never rejects a document.
#pragma once

#include "core/config.h"

namespace om {

void fixConfig(Config& c);
// The voice section's repair (the voice format owns its rules).
void fixVoice(VoiceCfg& v);

}  // namespace om
