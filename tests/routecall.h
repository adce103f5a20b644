// Calls a feature route the way the server does (its body cut at the route's
// limit), registering the feature's routes the first time.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "server/routes.h"

namespace om::test {

inline http::Reply callRoute(void (*addRoutes)(), const std::string& method, const std::string& path,
                             const std::string& query = "", const std::string& body = "") {
  static std::mutex mu;
  static std::set<void (*)()> added;
  {
    std::lock_guard<std::mutex> l(mu);
    if (added.insert(addRoutes).second) addRoutes();
  }
  const http::Route* r = http::findRoute(method, path);
  if (!r) return http::notFound();
  http::Request q;
  q.method = method;
  q.path = path;
  q.query = query;
  q.body = body.substr(0, r->bodyLimit);
  return r->handler(q);
}

}  // namespace om::test
