#include "core/repair.h"

namespace om {

void fixConfig(Config& c) { fixVoice(c.voice); }

}  // namespace om
