// Stand-ins for subsystems that have not landed yet. Each one answers the
// empty form of its call; a subsystem that lands deletes its lines here and
// defines the function in its own files.

// the Elgato import
#include "deck/later.h"

namespace om::http {
Reply deckElgatoRoute(const Request& r) {
  if (r.method == "POST" && r.param("do") == "packs") return jsonOut(200, Json{{"packs", 0}, {"icons", 0}});
  if (!r.param("profile").empty()) return jsonError(404, "That profile isn't there anymore.");
  return jsonOut(200, Json{{"found", false}, {"profiles", Json::array()}, {"packs", Json::array()}});
}
}  // namespace om::http
