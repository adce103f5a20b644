// The mods page's own mods, save backups and Bethesda plugins, as the mods
// routes see them. Until those land, services_pending.cpp answers the empty
// form: null lists, no script extender, and no action taken.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "mods/catalog.h"
#include "server/routes.h"

namespace om {

// The request record of the POST routes under "/api/mods/".
struct ModsBody {
  std::string g, full, name, file, sec, key, val;
  bool on = false;
};

// The listing's `mine` and `backups` of a row (null when there is none).
Json modsMineOf(const ModGame& row);
Json modsBackupsOf(const ModGame& row);
// The listing's `ext` of a Bethesda row.
bool modsScriptExt(const ModGame& row);
// Answers an action of those parts; nothing when the action is not theirs.
std::optional<http::Reply> modsLaterAction(const std::string& action, const ModGame& row, const ModsBody& b);

}  // namespace om

OM_FIELDS(om::ModsBody, OM_F(g), OM_F(full), OM_F(name), OM_F(file), OM_F(sec), OM_F(key), OM_F(val), OM_F(on))
