// The status poll and the settings document as the page receives it.
#pragma once

#include "core/config.h"
#include "server/routes.h"

namespace om::http {

// The settings document without the account token.
void writeConfigForPage(JsonWriter& w, const Config& c);

// "/api/state": query `tab` (the page's open tab) and `v` (its settings version).
Reply statusReply(const Request& r);

}  // namespace om::http
