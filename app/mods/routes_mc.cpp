// The panel's routes of the Minecraft pane: the status of ".minecraft", the
// service's version list and search passed through, project icons, switching,
// removing, installing and updating mods, mod sets, folders and the launcher.
#include "mods/later.h"
#include "mods/minecraft.h"
#include "mods/thunder.h"
#include "os/files.h"
#include "os/shell.h"
#include "server/routes.h"
#include "server/site.h"

namespace om {

// One body serves every action, each using a few of the fields. The meaning of kind depends on the
// action: save, use or del for set, the sort of folder for folder, and update as a special case of
// remove.
struct MCBody {
  std::string id, ver, loader, file, kind, name;
  bool on = false;
};

}  // namespace om

OM_FIELDS(om::MCBody, OM_F(id), OM_F(ver), OM_F(loader), OM_F(file), OM_F(kind), OM_F(name), OM_F(on))

namespace om::http {

namespace {

Reply status(const Request&) {
  auto [busy, msg] = installNow();
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("installed"), w.boolean(!mcDir().empty() && os::isDir(mcDir()));
  w.key("profiles"), writeJson(w, mcProfiles());
  w.key("mods"), writeJson(w, mcMods());
  w.key("packs"), writeJson(w, mcPacks("resourcepack"));
  w.key("shaders"), writeJson(w, mcPacks("shader"));
  w.key("sets"), writeJson(w, mcSets());
  w.key("busy"), w.boolean(busy);
  w.key("msg"), w.string(msg);
  w.endObject();
  return jsonFromWriter(200, w);
}

// The service's answer as it stands; the panel key never goes along.
Reply passThrough(const Request& r, const char* what) {
  std::string q = qs(r.query);
  SiteReply s = siteDo("GET", std::string("/api/app/mc/") + what + (q.empty() ? "?" : q));
  Reply out;
  out.status = s.status;
  out.headers = {{"Content-Type", "application/json"}};
  out.body = std::move(s.body);
  return out;
}

// The mci- prefix keeps these pictures apart from the mi- ones of the mods page, which share the
// cache folder.
Reply icon(const Request& r) { return cachedIcon(r.param("u"), "https://cdn.modrinth.com/", "mci-", "/api/app/mc/icon?u="); }

Reply install(const MCBody& b) {
  if (!installClaim("")) return jsonError(409, "Another mod is installing. One moment.");
  std::pair<int, std::string> res;
  try {
    res = mcInstall(b.id, b.ver, b.loader, b.kind);
  } catch (...) {
    // Catching everything lets installRelease() run after a throw; otherwise the claim would stay
    // taken and later installs would be refused.
    res = {0, "Couldn't install that mod."};
  }
  installRelease();
  if (!res.second.empty()) return jsonError(400, res.second);
  return jsonOut(200, Json{{"ok", true}, {"n", res.first}});
}

// Replaces one mod by the file the service offers now: the new file first,
// and the old file and the project's other entries only once it is in.
Reply update(const MCBody& b) {
  if (!installClaim("")) return jsonError(409, "Another mod is installing. One moment.");
  std::string err, fresh;
  try {
    err = mcInstall(b.id, b.ver, b.loader, "mod", true, &fresh).second;
  } catch (...) {
    err = "Couldn't install that mod.";
  }
  // An empty name without an error means no new file came in, so the old one has to stay.
  if (err.empty() && fresh.empty()) err = "Couldn't find that mod.";
  if (err.empty()) {
    // When the new file has the old one's name it has taken its place, and removing that name
    // would delete the fresh download.
    if (fresh != b.file) mcRemove(b.file, "mod");
    // Held from load to save, so that a change made under the same lock in between isn't
    // overwritten.
    std::lock_guard<std::mutex> l(mcMetaMu());
    auto meta = mcMeta();
    // With X as the id and a-2.jar as the fresh file, an entry a-1.jar for X goes, a-2.jar stays,
    // and entries of other ids are untouched. erase() returns the next position, so the loop steps
    // on only when nothing was erased.
    for (auto it = meta.begin(); it != meta.end();)
      it = it->second == b.id && it->first != fresh ? meta.erase(it) : std::next(it);
    meta[fresh] = b.id;
    mcMetaSave(meta);
  }
  installRelease();
  return err.empty() ? jsonOk() : jsonError(400, err);
}

Reply action(const Request& r) {
  std::string act = r.path.substr(std::string_view("/api/mc/").size());
  MCBody b;
  decodeBody(r, b);
  if (act == "set") {
    std::string err;
    if (b.kind == "save") err = mcSetSave(b.name);
    else if (b.kind == "use") err = mcSetUse(b.name);
    else if (b.kind == "del") mcSetDel(b.name);
    return err.empty() ? jsonOk() : jsonError(400, err);
  }
  if (act == "onoff")
    return mcOnOff(b.file, b.on).empty() ? jsonOk() : jsonError(400, "Close Minecraft first, then switch it.");
  if (act == "folder") {
    std::string dir = mcKindDir(b.kind);
    if (dir.empty()) return jsonError(404, "Minecraft isn't installed on this PC (no .minecraft folder).");
    // Made first, so that Explorer can open a folder no pack or mod has used yet.
    os::makeDirs(dir, false);
    exploreFolder(dir);
    return jsonOk();
  }
  if (act == "remove") {
    // An update arrives as a remove with kind update, and must be caught before mcRemove() would
    // delete the old file with nothing to replace it.
    if (b.kind == "update") return update(b);
    mcRemove(b.file, b.kind);
    return jsonOk();
  }
  if (act == "install") return install(b);
  if (act == "updates") {
    JsonWriter w(JsonStyle{0, true});
    w.beginObject();
    w.key("items");
    w.beginArray();
    for (const auto& u : mcUpdates(b.ver, b.loader)) {
      w.beginObject();
      w.key("file"), w.string(u.file);
      w.key("id"), w.string(u.id);
      // The page's key is new, a reserved word in C++, hence the member's other spelling.
      w.key("new"), w.string(u.neu);
      w.key("ver"), w.string(u.ver);
      w.endObject();
    }
    w.endArray();
    w.endObject();
    return jsonFromWriter(200, w);
  }
  if (act == "launcher") {
    os::shellOpen("minecraft://");
    return jsonOk();
  }
  return notFound();
}

}  // namespace

void addMinecraftRoutes() {
  addRoute({"/api/mc", kAnyMethod, 0, status});
  addRoute({"/api/mc/versions", kAnyMethod, 0, [](const Request& r) { return passThrough(r, "versions"); }});
  addRoute({"/api/mc/search", kAnyMethod, 0, [](const Request& r) { return passThrough(r, "search"); }});
  addRoute({"/api/mc/icon", kAnyMethod, 0, icon});
  addRoute({"/api/mc/", kPostOnly | kPrefix, 2000, action});
}

}  // namespace om::http
