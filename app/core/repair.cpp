#include "core/repair.h"

namespace om {

void fixConfig(Config& c) { fixVoice(c.voice); }

void fixVoice(VoiceCfg& v) {
  if (v.hearVol <= 0 || v.hearVol > 1.5) v.hearVol = 0.8;
  if (v.preset.empty()) v.preset = "autotoon";
}

}  // namespace om
