// Requests made in memory and handed to the server's one handler.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/store.h"
#include "server/panel.h"

namespace om::testing {

inline const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef";
inline const std::string kHost = "127.0.0.1:41234";

// A data folder of its own, the settings loaded and the routes in place.
inline void serverSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  auto dir = std::filesystem::temp_directory_path() / ("ombrel-server-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("APPDATA", dir.c_str(), 1);
  loadConfig();
  http::setPanelIdentity(kKey, kHost);
  http::addAllRoutes();
}

inline http::Request req(const std::string& method, const std::string& target, std::string body = {},
                         bool withKey = true) {
  http::Request r;
  r.method = method;
  http::setTarget(r, target);
  r.headers.push_back({"Host", kHost});
  if (withKey) r.headers.push_back({"X-Key", kKey});
  r.body = std::move(body);
  return r;
}

inline std::string headerOf(const http::Reply& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (keyFoldEq(k, name)) return v;
  return {};
}

inline Json bodyJson(const http::Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

}  // namespace om::testing
