/*
 * Keeps the table of routes and builds the common replies. addRoute sorts the table as routes come
 * in, so findRoute can walk it from the front and take the first match. The table has no lock: all
 * adding must be finished before connection threads search it. The JSON replies made from a value
 * go through jsonFromWriter, which sets their headers and ends the body with a line break.
 */
#include "server/routes.h"

#include <algorithm>
#include <climits>

#include "server/urlparts.h"

namespace om::http {

namespace {

// Where one path could be answered by two routes (a prefix group and an exact
// path under it), the earlier one here wins. The feature routes come first,
// then the core ones; a path not listed goes after all of them.
constexpr std::string_view kOrder[] = {
    "/api/state",
    // feature routes
    "/api/voice", "/api/sfx", "/api/sfx/file", "/api/sfx/", "/api/voice/state", "/api/voice/calib",
    "/api/voice/test", "/api/library", "/api/art", "/api/art/set", "/api/launch", "/api/mods", "/api/mods/list",
    "/api/mods/", "/api/trainer/pick", "/api/trainer/run", "/api/mc", "/api/mc/versions", "/api/mc/search",
    "/api/mc/icon", "/api/mc/", "/api/mods/icon", "/api/openweb", "/api/art/name", "/api/deck/pickfile",
    "/api/games/pick", "/api/display/test", "/api/display/reset", "/api/display/allow", "/api/perf/live",
    "/api/perf", "/api/replay", "/api/clip", "/api/clip/upload", "/api/deck/press", "/api/deck/elgato",
    "/api/deck/open", "/api/deck/packs", "/api/support", "/api/play", "/api/eq/setup",
    // core routes
    "/api/meter", "/api/config", "/api/keep/remove", "/api/cursor", "/api/eq", "/api/timer/reset", "/api/backup",
    "/api/mic", "/api/volume", "/api/open", "/api/brightness", "/api/games", "/api/link/start",
    "/api/link/status", "/api/unlink", "/api/site/", "/api/update/check", "/api/update/install", "/api/quit"};

// rank is the place in kOrder. seq, the table's size when the route was added, settles ties
// between unlisted paths.
struct Entry {
  Route route;
  int rank;
  int seq;
};

std::vector<Entry>& table() {
  static std::vector<Entry> t;
  return t;
}

int rankOf(std::string_view path) {
  for (size_t i = 0; i < std::size(kOrder); i++)
    if (kOrder[i] == path) return int(i);
  return INT_MAX;
}

}  // namespace

void addRoute(Route r) {
  auto& t = table();
  for (auto& e : t)
    if (e.route.path == r.path) {
      // The path is the same, so rank and seq still hold and no new sort is needed.
      e.route = std::move(r);
      return;
    }
  int rank = rankOf(r.path);
  int seq = int(t.size());
  t.push_back({std::move(r), rank, seq});
  std::stable_sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.seq < b.seq;
  });
}

// The pointer leads into the table and stays good only while no route is added. As "/api/sfx/file"
// stands before "/api/sfx/" in kOrder, an exact route on the first is tried before a prefix route
// on the second.
const Route* findRoute(std::string_view method, std::string_view path) {
  for (const auto& e : table()) {
    const Route& r = e.route;
    if ((r.flags & kPostOnly) && method != "POST") continue;
    // substr stops at the end of a shorter path, so "/api" tested against "/api/site/" is just
    // unequal.
    bool hit = (r.flags & kPrefix) ? path.substr(0, r.path.size()) == r.path : path == r.path;
    if (hit) return &r;
  }
  return nullptr;
}

// ---- requests ------------------------------------------------------------

std::string Request::param(std::string_view name) const {
  std::string v;
  queryParam(query, name, v);
  return v;
}

// param gives "" both for a missing parameter and for an empty one; this tells them apart.
bool Request::hasParam(std::string_view name) const {
  std::string v;
  return queryParam(query, name, v);
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (keyFoldEq(k, name)) return v;
  return {};
}

// ---- replies ---------------------------------------------------------------

Reply jsonFromWriter(int status, JsonWriter& w) {
  Reply r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
  // The text is moved out, so the writer can't serve for a second reply.
  r.body = std::move(w.text());
  r.body += '\n';
  return r;
}

Reply jsonOut(int status, const Json& value) {
  JsonWriter w(JsonStyle{0, true});
  w.json(value);
  return jsonFromWriter(status, w);
}

Reply jsonOut(int status, const nlohmann::json& value) { return jsonOut(status, Json(value)); }

Reply jsonOk() {
  Reply r;
  r.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
  r.body = "{\"ok\":true}\n";
  return r;
}

Reply jsonError(int status, std::string_view sentence) {
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("error");
  w.string(sentence);
  w.endObject();
  return jsonFromWriter(status, w);
}

Reply textReply(int status, std::string_view text) {
  Reply r;
  r.status = status;
  // nosniff keeps a browser from treating the text as another type, such as a script.
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
  r.body.assign(text);
  r.body += '\n';
  return r;
}

Reply notFound() { return textReply(404, "404 page not found"); }

}  // namespace om::http
