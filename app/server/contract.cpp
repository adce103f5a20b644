// Every request passes here first: refuse (Host, key, POST rule), then the
// page, the embedded files and the route table. Static paths resolve against
// the embedded table only, never against the file system.
#include <mutex>

#include "core/startup.h"
#include "os/random.h"
#include "server/panel.h"
#include "server/urlparts.h"
#include "server/webfiles.h"

namespace om {

namespace {
// Set before the first request is served and only read afterwards. Never
// destroyed, so a request still running while the process exits finds them.
std::string& keyRef() {
  static auto* s = new std::string;
  return *s;
}
std::string& hostRef() {
  static auto* s = new std::string;
  return *s;
}
}  // namespace

const std::string& panelKey() { return keyRef(); }
const std::string& panelHost() { return hostRef(); }

}  // namespace om

namespace om::http {

namespace {

constexpr const char* kRefused = "Open this from the TALMERIC Ombrel app.";
// Scripts may come only from the panel's own origin, so an inline script in the page would not
// run; inline styles do.
constexpr const char* kCsp =
    "default-src 'self'; img-src 'self' data: blob:; media-src 'self'; style-src 'self' 'unsafe-inline'; "
    "script-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'";

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// An extension not listed here goes out as text/plain, and with the nosniff header from serve a
// browser refuses to run that as a script. A new kind of asset needs its own line.
std::string_view contentTypeOf(std::string_view path) {
  if (endsWith(path, ".js")) return "text/javascript";
  if (endsWith(path, ".css")) return "text/css";
  if (endsWith(path, ".svg")) return "image/svg+xml";
  if (endsWith(path, ".png")) return "image/png";
  if (endsWith(path, ".webp")) return "image/webp";
  if (endsWith(path, ".jpg")) return "image/jpeg";
  return "text/plain";
}

Reply page() {
  const WebFile* f = findWebFile("web/panel.html");
  if (!f) return notFound();
  std::string html(f->data);
  size_t at = html.find("{{KEY}}");
  // Only the first key placeholder is filled in, while the version is replaced wherever it occurs.
  if (at != std::string::npos) html.replace(at, 7, panelKey());
  std::string_view ver = appVersion;
  // The search goes on behind the inserted text, so the loop ends even if the version itself held
  // the placeholder.
  for (size_t p = html.find("{{VER}}"); p != std::string::npos; p = html.find("{{VER}}", p + ver.size()))
    html.replace(p, 7, ver);
  Reply r;
  // The cookie lets the page's later requests pass authed without the key in their address. The
  // page text can hold the key too, hence no-store.
  r.headers = {{"Set-Cookie", "tmx=" + panelKey() + "; Path=/; SameSite=Strict"},
               {"Content-Type", "text/html; charset=utf-8"},
               {"Cache-Control", "no-store"}};
  r.body = std::move(html);
  return r;
}

Reply webFile(std::string_view path) {
  // Embedded names have no leading slash: "/web/app.js" is looked up as "web/app.js".
  const WebFile* f = findWebFile(path.substr(1));
  if (!f) return notFound();
  Reply r;
  // The stored bytes are already compressed and go out as they are; the encoding header makes the
  // browser unpack them.
  if (endsWith(path, ".json.gz")) {
    r.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}};
  } else {
    r.headers = {{"Content-Type", std::string(contentTypeOf(path))}};
  }
  r.headers.push_back({"Cache-Control", "no-cache"});
  r.fixedBody = f->data;
  return r;
}

// A target that setTarget could not decode arrives with an empty path, matches no branch and ends
// as a 404.
Reply dispatch(const Request& r) {
  const std::string& path = r.path;
  if (path == "/") return page();
  if (path.starts_with("/web/")) return webFile(path);
  if (!path.starts_with("/api/")) return notFound();
  if (const Route* route = findRoute(r.method, path)) return route->handler(r);
  return notFound();
}

}  // namespace

// Writes both strings without a lock, so it must finish before the listener accepts; startPanel
// calls it ahead of acceptNext.
void setPanelIdentity(const std::string& key, const std::string& host) {
  keyRef() = key;
  hostRef() = host;
}

void addAllRoutes() {
  static std::once_flag once;
  std::call_once(once, [] {
    addCoreRoutes();
    addLinkRoutes();
    addServiceRoutes();
    addPlayRoutes();
    addDisplayRoutes();
    addVoiceRoutes();
    addSoundRoutes();
    addDeckRoutes();
    addModRoutes();
    addMinecraftRoutes();
  });
}

void setTarget(Request& r, std::string_view target) {
  size_t q = target.find('?');
  std::string_view rawPath = target.substr(0, q);
  r.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
  r.path.clear();
  // The path is cleared again on failure because decodePath may have written part of it.
  if (rawPath.empty() || rawPath[0] != '/' || !decodePath(rawPath, r.path)) r.path.clear();
}

bool authed(const Request& r) {
  // Exactly one Host header, byte for byte the bound address.
  int hosts = 0;
  std::string_view host;
  for (const auto& [k, v] : r.headers)
    if (keyFoldEq(k, "Host")) {
      hosts++;
      host = v;
    }
  // An empty panel host refuses everything, so nothing is served before setPanelIdentity has run.
  if (hosts != 1 || panelHost().empty() || host != panelHost()) return false;
  // The first non-empty key found decides, in the order query, cookie, header: a wrong "k" is
  // refused even if the cookie is right.
  std::string offered = r.param("k");
  if (offered.empty()) {
    for (const auto& [k, v] : r.headers)
      if (keyFoldEq(k, "Cookie")) {
        offered = cookieValue(v, "tmx");
        if (!offered.empty()) break;
      }
  }
  if (offered.empty()) offered = r.header("X-Key");
  // An unset panel key must match nothing, not even an empty offer.
  return !panelKey().empty() && sameSecret(offered, panelKey());
}

// A browser attaches the cookie by itself, but another site's page cannot add X-Key without the
// panel's consent through CORS. A POST therefore needs the header even when the cookie or query
// already passed authed.
static bool postAllowed(const Request& r) { return r.method != "POST" || sameSecret(r.header("X-Key"), panelKey()); }

// Asked before the body is read: 0 means none of it is taken in, so a refused or unknown request
// costs no memory for its body. serve repeats both checks to choose the reply.
size_t bodyLimitFor(const Request& r) {
  if (!authed(r) || !postAllowed(r)) return 0;
  if (!r.path.starts_with("/api/")) return 0;
  const Route* route = findRoute(r.method, r.path);
  return route ? route->bodyLimit : 0;
}

Reply serve(const Request& r) {
  if (!authed(r)) return textReply(403, kRefused);
  if (!postAllowed(r)) return jsonError(403, "blocked");
  Reply rep;
  try {
    rep = dispatch(r);
  } catch (...) {
    // A handler that fails loses only its own request: the server keeps serving.
    rep = jsonError(500, "Something went wrong with that request; please try again.");
  }
  rep.headers.push_back({"Content-Security-Policy", kCsp});
  // A handler may have set this header itself; it must not appear twice.
  bool sniff = false;
  for (const auto& [k, v] : rep.headers) sniff = sniff || keyFoldEq(k, "X-Content-Type-Options");
  if (!sniff) rep.headers.push_back({"X-Content-Type-Options", "nosniff"});
  rep.headers.push_back({"Referrer-Policy", "no-referrer"});
  rep.headers.push_back({"X-Frame-Options", "DENY"});
  return rep;
}

// Writes port and key only when the whole address fits, so a failed call leaves the caller's
// values as they were.
bool reusablePanelURL(std::string_view url, int& port, std::string& key) {
  constexpr std::string_view head = "http://127.0.0.1:";
  constexpr std::string_view mark = "/?k=";
  if (url.size() <= 16 || !url.starts_with(head)) return false;
  size_t p = url.find(mark, head.size());
  // Exactly 48 characters must follow the mark, the length newPanelKey produces; changing one
  // means changing the other.
  if (p == std::string_view::npos || url.size() - p != mark.size() + 48) return false;
  std::string_view portText = url.substr(head.size(), p - head.size());
  std::string_view keyText = url.substr(p + mark.size());
  // Five digits at most keep n below 100000, so it cannot overflow; "70000" gets this far and
  // fails the range check below.
  if (portText.empty() || portText.size() > 5 || !allHex(keyText)) return false;
  int n = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 65535) return false;
  port = n;
  key.assign(keyText);
  return true;
}

// Turns 24 random bytes into 48 lowercase hex digits, high half first, so 0xa7 gives "a7". An
// empty result means the system gave no randomness, and startPanel stops on it.
std::string newPanelKey() {
  unsigned char raw[24];
  if (!os::randomBytes(raw, sizeof raw)) return {};
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : raw) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

}  // namespace om::http
