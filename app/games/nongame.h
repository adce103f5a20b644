// Programs that are never games (browsers, chat, office, stores, shells): the
// keep toggle refuses them and the full-screen game guess skips them.
#pragma once

#include <set>
#include <string>

namespace om {

// The fixed set of 42 lower-case program file names.
extern const std::set<std::string> nonGameExes;

}  // namespace om
