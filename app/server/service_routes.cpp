// The routes of the account link and of the service-backed features.
#include "server/backup.h"
#include "server/panel.h"
#include "server/routes.h"
#include "server/site.h"
#include "server/urlparts.h"

namespace om::http {

namespace {

// A reply of our own (link, errors decided here): the usual JSON reply.
Reply own(const RouteOut& o) {
  Json j;
  parseJson(o.body, j);
  return jsonOut(o.status, j);
}

// A reply of the service: its status and body as they came.
Reply relayed(RouteOut o) {
  Reply r;
  r.status = o.status;
  r.headers.push_back({"Content-Type", "application/json"});
  r.body = std::move(o.body);
  return r;
}

}  // namespace

void addLinkRoutes() {
  addRoute({"/api/link/start", kPostOnly, 0, [](const Request&) { return own(linkStart()); }});
  addRoute({"/api/link/status", kAnyMethod, 0, [](const Request&) { return own(linkStatus()); }});
  addRoute({"/api/unlink", kPostOnly, 0, [](const Request&) { return own(unlinkRoute()); }});
}

void addServiceRoutes() {
  addRoute({"/api/backup", kAnyMethod, 0, [](const Request& r) {
              if (r.method == "POST") return relayed(backupUpload());
              // A restore replaces the settings, so it needs what a POST needs:
              // the key in the X-Key header, which another page cannot send.
              bool apply = r.param("apply") == "1";
              return own(backupRead(apply, sameSecret(r.header("X-Key"), panelKey())));
            }});
  addRoute({"/api/support", kPostOnly, kSupportBodyMax,
            [](const Request& r) { return relayed(supportRoute(r.body)); }});
  addRoute({"/api/site/", kPrefix, kProxyBodyMax,
            [](const Request& r) { return relayed(siteProxy(r.method, r.path, r.query, r.body)); }});
}

}  // namespace om::http
