/*
 * Talks to the service through siteDo for the panel's routes. Upload, tickets and the proxy hand
 * the service's status and body straight back, while reading a backup turns the answer into
 * replies of its own. A restore is parsed and migrated in a separate Config before it replaces the
 * live one, and only then are the cursor flag and the startup setting dealt with.
 */
#include "server/backup.h"

#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/ui.h"
#include "os/registry.h"
#include "base/weburl.h"

namespace om {
namespace supportwire {
struct Ticket {
  std::string kind, subject, message;
  bool info = false;
};
}  // namespace supportwire
}  // namespace om

OM_FIELDS(om::supportwire::Ticket, OM_F(kind), OM_F(subject), OM_F(message), OM_F(info))

namespace om {

namespace {

constexpr const char* kNoBackup = R"({"error":"No backup on your account yet."})";

RouteOut relay(SiteReply r) { return {r.status, std::move(r.body)}; }

}  // namespace

RouteOut backupUpload() {
  // Works on a copy, so clearing the account fields leaves the live settings alone.
  Config copy = *snapshot().cfg;
  copy.username.clear();
  copy.tokenEnc.clear();
  JsonWriter w;
  w.beginObject();
  w.key("cfg");
  writeJson(w, copy);
  w.endObject();
  if (w.failed()) return {500, R"({"error":"Your settings couldn't be read."})"};
  return relay(siteDo("POST", "/api/app/backup", w.text()));
}

RouteOut backupRead(bool apply, bool keyHeaderOk) {
  if (apply && !keyHeaderOk) return {403, R"({"error":"blocked"})"};
  SiteReply r = siteDo("GET", "/api/app/backup");
  Json j;
  if (r.status != 200 || !parseJson(r.body, j) || !j.is_object()) return {404, kNoBackup};
  Json at = 0, cfg;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (keyFoldEq(it.key(), "at") && it->is_number_integer()) at = *it;
    else if (keyFoldEq(it.key(), "cfg")) cfg = *it;
  }
  std::string cfgText = dumpJson(cfg);
  // A missing or null cfg dumps as "null", four characters, so it counts as no backup, as does an
  // empty object.
  if (cfgText.size() <= 4) return {404, kNoBackup};
  if (apply) {
    Config restored = defaultConfig();
    // A backup that carries no v reaches migrate as 0 instead of with the number defaultConfig
    // gave.
    restored.v = 0;
    // A text that fails to parse returns before update, with the live settings untouched.
    if (!cfg.is_object() || !fromJson(cfgText, restored)) return {400, R"({"error":"That backup couldn’t be read."})"};
    bool startup = false;
    update([&](Config& live) {
      // The account and the service address stay this machine's own: a
      // backup never moves the token or the updates to another address.
      restored.username = live.username;
      restored.tokenEnc = live.tokenEnc;
      restored.site = live.site;
      // Migration has to come before the move, or readers of the live settings could meet an
      // unmigrated backup.
      migrate(restored);
      live = std::move(restored);
    });
    startup = snapshot()->startup;
    {
      std::lock_guard<std::mutex> l(uiState().mu);
      uiState().cursorReapply = true;
    }
    // The restored settings are already in force here; a failure is reported but undoes nothing.
    if (!setStartup(startup, selfExe()))
      return {500, R"({"error":"Restored, but starting with Windows couldn't be changed."})"};
  }
  Json out = Json::object();
  out["at"] = at;
  out["ok"] = true;
  return {200, dumpJson(out)};
}

std::string winVersion() {
  const std::string key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string name = os::regGetString(os::Hive::LocalMachine, key, "ProductName").value_or("");
  std::string build = os::regGetString(os::Hive::LocalMachine, key, "CurrentBuild").value_or("");
  if (build.empty()) return name;
  long long n = 0;
  for (char c : build) {
    if (c < '0' || c > '9') break;
    // Further digits are skipped once n reaches 1000000000, so an overlong text cannot overflow
    // it.
    if (n < 1000000000) n = n * 10 + (c - '0');
  }
  // Windows 11 still has "Windows 10" in ProductName, so the build decides: "22631" is above 21999
  // and turns "Windows 10 Pro" into "Windows 11 Pro".
  if (n > 21999) {
    size_t p = name.find("Windows 10");
    if (p != std::string::npos) name.replace(p, 10, "Windows 11");
  }
  return name + " (build " + build + ")";
}

RouteOut supportRoute(std::string_view body) {
  supportwire::Ticket t;
  fromJson(body.substr(0, kSupportBodyMax), t);
  if (siteToken().empty()) return {400, R"({"error":"Link your account first (bottom left), so staff can answer you."})"};
  if (t.info) t.message += std::string("\n\n— TALMERIC Ombrel ") + appVersion + " on " + winVersion();
  Json j = Json::object();
  j["kind"] = t.kind;
  j["subject"] = t.subject;
  j["message"] = t.message;
  return relay(siteDo("POST", "/api/app/ticket", dumpJson(j)));
}

// Builds the target from fixed prefixes; a request that matches neither gets the 404 without a
// call to the service.
RouteOut siteProxy(const std::string& method, std::string_view path, std::string_view rawQuery,
                   std::string_view body) {
  const RouteOut notFound{404, R"({"error":"not found"})"};
  constexpr std::string_view kXhair = "/api/site/xhair";
  std::string target;
  if (method == "POST" && path == "/api/site/sfx") {
    target = "/api/app/sfx";
  } else if (path.substr(0, kXhair.size()) == kXhair) {
    // The path arrives decoded; each segment is encoded again, so a "?", "#"
    // or "%" in it stays inside its segment, and a dot segment cannot climb
    // out of "/api/app/xhair" on the way to the service.
    target = "/api/app/xhair";
    // For "/api/site/xhair/a?b" the rest is "/a?b": the first segment is empty and adds nothing,
    // the second adds "/" and the escaped "a?b".
    std::string_view rest = path.substr(kXhair.size());
    bool first = true;
    while (true) {
      size_t slash = rest.find('/');
      std::string_view seg = rest.substr(0, slash);
      if (!first && (seg == "." || seg == "..")) return notFound;
      if (!first) target += '/';
      target += pathEscape(seg);
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
      first = false;
    }
  } else {
    return notFound;
  }
  std::optional<std::string> fwd;
  // Only a POST carries a body, cut at the limit; other methods pass an empty optional.
  if (method == "POST") fwd = std::string(body.substr(0, kProxyBodyMax));
  return relay(siteDo(method, target + qs(rawQuery), fwd));
}

}  // namespace om
