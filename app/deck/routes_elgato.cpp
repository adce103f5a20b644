// "/api/deck/elgato": the Elgato app's profiles and icon packs, one profile's
// pages, and the copy of its packs into the pack store.
#include "deck/elgato.h"
#include "deck/later.h"
#include "os/files.h"

namespace om::http {

Reply deckElgatoRoute(const Request& r) {
  if (r.method == "POST") {
    if (r.param("do") != "packs") return notFound();
    PacksBrought b = importElgatoPacks();
    return jsonOut(200, Json{{"icons", b.icons}, {"packs", b.packs}});
  }
  std::string id = r.param("profile");
  if (!id.empty()) {
    auto pages = elgatoProfile(id);
    if (!pages) return jsonError(404, "That profile is gone.");
    JsonWriter w(JsonStyle{0, true});
    w.beginObject();
    w.key("pages");
    writeJson(w, *pages);
    w.endObject();
    return jsonFromWriter(200, w);
  }
  std::string dir = elgatoDir();
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("found");
  w.boolean(!dir.empty() && os::isDir(dir));
  w.key("profiles");
  writeJson(w, elgatoProfiles());
  w.key("packs");
  writeJson(w, elgatoPacks());
  w.endObject();
  return jsonFromWriter(200, w);
}

}  // namespace om::http
