// Minecraft installs and update checks through the maker's web service.
#include <set>

#include "base/weburl.h"
#include "core/store.h"
#include "mods/minecraft.h"
#include "mods/thunder.h"
#include "os/files.h"
#include "os/http.h"
#include "server/site.h"

namespace om {

// The service's answer for one project. `deps` holds the ids to install along with it, and `error`
// the text shown to the user when the status is not 200.
struct MCFile {
  std::string url, file, ver, error;
  std::vector<std::string> deps;
};

}  // namespace om

OM_FIELDS(om::MCFile, OM_F(url), OM_F(file), OM_F(ver), OM_F(error), OM_F(deps))

namespace om {

namespace {

constexpr int kMaxDepth = 8;

std::string filePath(const std::string& id, const std::string& ver, const std::string& loader) {
  return "/api/app/mc/file?id=" + queryEscape(id) + "&ver=" + queryEscape(ver) + "&loader=" + queryEscape(loader);
}

// State of one install run, shared by all its recursive `fetch` calls. `recorded` starts as the
// ids in the meta file, `fetched` holds the ids already visited in this run, and `written` counts
// each file renamed into place, needed projects included.
struct Install {
  std::string ver, loader, kind, dir;
  bool mods = false, replace = false;
  std::set<std::string> recorded, fetched;
  int written = 0;
  std::string topFile;

  std::string fetch(const std::string& id, int depth) {
    // The id is marked before its needs are walked, so a circle ends: A needs B, B needs A, and
    // the second visit to A returns at once. The chosen project has depth 0, so depth 8 is still
    // fetched and depth 9 is skipped without an error.
    if (fetched.count(id) || depth > kMaxDepth) return "";
    fetched.insert(id);
    SiteReply r = siteDo("GET", filePath(id, ver, loader) + "&type=" + queryEscape(kind));
    MCFile f;
    fromJson(r.body, f);
    if (r.status != 200) return f.error.empty() ? "Couldn't find that mod." : f.error;
    for (const auto& d : f.deps) {
      std::string err = fetch(d, depth + 1);
      // Only the chosen project's own needs are required; deeper ones are best effort.
      if (!err.empty() && depth == 0) return err;
    }
    // Tested only after the needs, so a project that is already recorded still gets those it
    // lacks. `replace` reaches depth 0 only: an update downloads the chosen mod again but leaves
    // its recorded needs as they are.
    if (mods && recorded.count(id) && !(replace && depth == 0)) return "";
    // The name comes from the service and is joined to the folder below, so one with a path
    // separator must stop here.
    if (!okJar(f.file)) return "That mod's file looks wrong.";
    std::string shown = f.file;
    if (shown.size() > 4 && shown.compare(shown.size() - 4, 4, ".jar") == 0) shown.resize(shown.size() - 4);
    installProgress("Downloading " + shown + "\u2026");
    auto [bytes, err] = siteBig("/api/app/mc/dl?u=" + queryEscape(f.url));
    if (!err.empty()) return err;
    std::string path = os::joinPath(dir, f.file), part = path + ".part";
    // Written whole under a temporary name, then renamed into place.
    if (!os::writeFile(part, bytes, false) || !os::renamePath(part, path)) {
      os::removeFile(part);
      return "Close Minecraft first, then install.";
    }
    // Only the mods folder has a meta file. The lock spans read, change and save, so an entry
    // added by another thread in between is not lost.
    if (mods) {
      std::lock_guard<std::mutex> l(mcMetaMu());
      auto meta = mcMeta();
      meta[f.file] = id;
      mcMetaSave(meta);
      recorded.insert(id);
    }
    if (depth == 0) topFile = f.file;
    written++;
    return "";
  }
};

}  // namespace

std::pair<std::string, std::string> siteBig(const std::string& path) {
  os::HttpRequest req;
  req.url = snapshot()->site + path;
  req.timeoutMs = gDownloadTimeoutMs;
  req.maxBody = kTsMaxDownload;
  os::HttpReply rep = os::httpDo(req);
  // Jars are zip archives and begin with "PK", so an error page sent with status 200 is refused
  // below.
  if (rep.badRequest || !rep.replied) return {"", "Couldn't reach the site. Check your internet."};
  // A body over the limit is refused, never installed cut.
  if (rep.status != 200 || rep.cut || rep.broken || rep.body.size() < 4 || rep.body.compare(0, 2, "PK") != 0)
    return {"", "Couldn't download that mod."};
  return {std::move(rep.body), ""};
}

// The count is returned beside an error too, since needed mods may be in place before the chosen
// one fails. `topFile` then receives an empty name.
std::pair<int, std::string> mcInstall(const std::string& id, const std::string& ver, const std::string& loader,
                                      const std::string& kind, bool replace, std::string* topFile) {
  if (mcDir().empty() || !os::isDir(mcDir())) return {0, "Minecraft isn't installed on this PC (no .minecraft folder)."};
  Install in;
  in.ver = ver, in.loader = loader, in.kind = kind, in.replace = replace;
  in.dir = mcKindDir(kind);
  // Compares folders instead of kinds, because `mcKindDir` sends every kind it doesn't know to
  // "mods".
  in.mods = in.dir == mcKindDir("mod");
  os::makeDirs(in.dir, false);
  for (const auto& [file, pid] : mcMeta()) in.recorded.insert(pid);
  std::string err = in.fetch(id, 0);
  if (topFile) *topFile = in.topFile;
  return {in.written, err};
}

// An update is a file name that differs from the installed one; versions are not compared. Mods
// without a recorded project are passed over, and a failed request skips just that mod.
std::vector<MCUpdate> mcUpdates(const std::string& ver, const std::string& loader) {
  std::vector<MCUpdate> out;
  for (const auto& m : mcMods()) {
    if (m.id.empty()) continue;
    SiteReply r = siteDo("GET", filePath(m.id, ver, loader));
    MCFile f;
    if (r.status != 200 || !fromJson(r.body, f) || f.file.empty() || f.file == m.file) continue;
    out.push_back({m.file, m.id, f.file, f.ver});
  }
  return out;
}

}  // namespace om
