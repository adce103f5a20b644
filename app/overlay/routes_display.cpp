// The panel's display routes: test a profile, back to normal, and allow the
// full gamma range.
#include "core/repair.h"
#include "core/services.h"
#include "core/store.h"
#include "core/ui.h"
#include "overlay/display.h"
#include "server/routes.h"

namespace om::http {

namespace {

constexpr size_t kTestLimit = 8192;

Reply displayTest(const Request& r) {
  DispProf posted;
  decodeBody(r, posted);  // a body that does not decode leaves no profile
  // The posted profile is wrapped in a section of its own so that fixDisplay can work on it. The
  // profile is read back from that section, and an empty one counts as off.
  DisplayCfg section;
  section.profiles.push_back(std::move(posted));
  fixDisplay(section);
  const bool on = !section.profiles.empty() && r.param("off") != "1";
  const DispProf* p = on ? &section.profiles[0] : nullptr;
  const bool took = setDisplay(p);

  Snapshot s = snapshot();
  bool saved = false;
  // A profile with a saved id is remembered by that id alone. Any other is also copied into
  // dispPreview, because p points into the local section, which ends with this request.
  if (on)
    for (const auto& q : s->display.profiles) saved = saved || q.id == p->id;
  {
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    ui.dispManual.clear();
    ui.dispPreview.reset();
    if (on) {
      ui.dispManual = p->id;
      if (!saved) ui.dispPreview = std::make_shared<const DispProf>(*p);
    }
  }
  // Read after setDisplay so that it reports on this change; failed is copied out before info is
  // moved into the reply.
  Json info = displayStatus();
  const bool failed = info["failed"].get<bool>();
  return jsonOut(200, Json{{"failed", failed}, {"info", std::move(info)}, {"ok", took && !failed}});
}

Reply displayReset(const Request&) {
  {
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    ui.dispManual.clear();
    ui.dispPreview.reset();
    ui.bright = false;
  }
  // Called once the block above has released ui.mu, with the manual choice and preview already
  // cleared.
  displayRestore();
  return jsonOk();
}

Reply displayAllow(const Request&) {
  std::string err = allowFullGamma();
  return err.empty() ? jsonOk() : jsonError(400, err);
}

}  // namespace

void addDisplayRoutes() {
  addRoute({"/api/display/test", kPostOnly, kTestLimit, displayTest});
  addRoute({"/api/display/reset", kPostOnly, 0, displayReset});
  addRoute({"/api/display/allow", kPostOnly, 0, displayAllow});
}

}  // namespace om::http
