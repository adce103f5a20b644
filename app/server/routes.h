// The panel server's routes: the request and reply records every handler
// sees, the table each subsystem adds its routes to, and the reply helpers.
//
// A subsystem adds its routes from its own file, in its add...Routes()
// function (declared below, called once by startPanel before the first
// request is served):
//
//   void addPlayRoutes() {
//     addRoute({"/api/library", kAnyMethod, 0, [](const Request& r) { return jsonOut(200, listOf(r)); }});
//     addRoute({"/api/art/set", kPostOnly, 9u << 20, artSet});
//     addRoute({"/api/mods/", kPostOnly | kPrefix, 4000, modsGroup});  // answers every path under it
//   }
//
// Before a handler runs, the server has already checked the Host, the key and
// the POST rule (a POST carries the key in X-Key), and has read the body
// through the route's byte limit: `body` holds at most `bodyLimit` bytes, and
// a longer body is cut (`bodyCut`) and the connection closed after the reply.
// Routes are matched on the decoded path, exactly (or by prefix for kPrefix),
// case-sensitively; the query never takes part. A kPostOnly route does not
// match other methods, and such a request goes on down the table. Where one
// path could match two routes, the fixed order in routes.cpp decides.
// Handlers run on the connection's own thread and may block for long.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace om::http {

struct Request {
  std::string method;  // as sent, e.g. "GET", "POST"
  std::string path;    // percent-decoded path, e.g. "/api/state"
  std::string query;   // raw text after "?", "" when none
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;    // at most the route's bodyLimit bytes
  bool bodyCut = false;  // the body went on past the limit

  // The first value of a query parameter ("" when absent), decoded.
  std::string param(std::string_view name) const;
  // Whether the query names the parameter at all.
  bool hasParam(std::string_view name) const;
  // The first value of a header (name compared regardless of case), "" when absent.
  std::string header(std::string_view name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
  std::string body;
  // Bytes that live for the whole process (the embedded files); sent instead
  // of `body` when not empty.
  std::string_view fixedBody;
  bool close = false;  // close the connection after this reply
  // A file served instead of the body, with the standard file-serving
  // behaviour (fileserve.h): byte ranges, Last-Modified, sent in pieces.
  std::string file;
};

enum : unsigned {
  kAnyMethod = 0,
  kPostOnly = 1,  // matches only POST
  kPrefix = 2,    // answers every path that begins with `path`
};

using Handler = std::function<Reply(const Request&)>;

struct Route {
  std::string path;
  unsigned flags = kAnyMethod;
  size_t bodyLimit = 0;  // bytes of body read at most; 0 ignores the body
  Handler handler;
};

// Adds a route. Call only from an add...Routes() function (before serving
// starts). A path already in the table is replaced.
void addRoute(Route r);

// The route that answers a method and decoded path, or null.
const Route* findRoute(std::string_view method, std::string_view path);

// ---- replies ---------------------------------------------------------------

// A JSON reply: Content-Type "application/json", Cache-Control "no-store",
// the value as compact JSON with < > & escaped, and one line break. Keys come
// out in the value's own order: put the keys of a dictionary in sorted order
// (as nlohmann::json, or an ordered Json filled in sorted order).
Reply jsonOut(int status, const Json& value);
Reply jsonOut(int status, const nlohmann::json& value);
// The same for a record with a field table (its declared key order).
template <class T>
Reply jsonRecord(int status, const T& rec);
// {"ok":true}
Reply jsonOk();
// status with {"error": sentence}
Reply jsonError(int status, std::string_view sentence);
// A plain-text reply: the text and a line break, with nosniff.
Reply textReply(int status, std::string_view text);
// The plain-text "404 page not found".
Reply notFound();
// Finishes a JSON reply from a writer that holds one complete value.
Reply jsonFromWriter(int status, JsonWriter& w);

// Decodes a request body as one JSON value into a record: keys regardless of
// case, unknown keys ignored, anything after the first value ignored. False
// (and `out` reset to T{}) when the body is not JSON, was cut inside the
// value, or a value had the wrong type.
template <class T>
bool decodeBody(const Request& r, T& out);

// ---- each subsystem's routes ------------------------------------------------

void addCoreRoutes();       // status poll and application routes (this folder)
void addLinkRoutes();       // account link
void addServiceRoutes();    // backup, support, site proxy
void addPlayRoutes();       // display, games and play
void addPerfReplayRoutes(); // performance switches and replay clips (called by addPlayRoutes)
void addDisplayRoutes();    // display colour
void addVoiceRoutes();      // voice changer
void addSoundRoutes();      // soundboard and equaliser
void addDeckRoutes();       // deck
void addModRoutes();        // mods and trainers
void addMinecraftRoutes();  // Minecraft

// ---- template bodies -----------------------------------------------------

template <class T>
Reply jsonRecord(int status, const T& rec) {
  JsonWriter w(JsonStyle{0, true});
  writeJson(w, rec);
  return jsonFromWriter(status, w);
}

template <class T>
bool decodeBody(const Request& r, T& out) {
  out = T{};
  Json j;
  if (!parseFirstJson(r.body, j)) return false;
  JsonReadErr err;
  takeJson(j, out, err);
  if (err.ok()) return true;
  out = T{};
  return false;
}

}  // namespace om::http
