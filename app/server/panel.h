// The panel server's request contract: who may be served, the headers every
// answer carries, the page and the embedded files, and the dispatch to routes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/routes.h"

namespace om {

// The per-run key (48 hexadecimal digits) and the bound "127.0.0.1:port".
const std::string& panelKey();
const std::string& panelHost();

}  // namespace om

namespace om::http {

// Sets the key and host that requests are checked against (startPanel; tests).
void setPanelIdentity(const std::string& key, const std::string& host);

// Adds the routes of every subsystem once.
void addAllRoutes();

// Fills method-independent parts of a request from its target ("/path?query").
// A target whose path does not decode cleanly gets the empty path, which
// nothing answers.
void setTarget(Request& r, std::string_view target);

// Host equal to panelHost and a key from `k`, the `tmx` cookie or X-Key.
bool authed(const Request& r);

// How many body bytes the server reads for this request: the limit of the
// route that will answer it, 0 when it is refused or ignores bodies.
size_t bodyLimitFor(const Request& r);

// The one handler: authorisation, the POST rule, the security headers, the
// page, the embedded files and the routes.
Reply serve(const Request& r);

// The previous run's address when it can be taken over: port 1..65535 and a
// key of exactly 48 hexadecimal digits.
bool reusablePanelURL(std::string_view url, int& port, std::string& key);

// A fresh key: 24 random bytes as 48 lower-case hexadecimal digits ("" when
// the random source failed).
std::string newPanelKey();

}  // namespace om::http
