// The mods page's own mods, save backups and Bethesda plugins, as the mods
// routes see them (routes_mine.cpp).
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
// Opens a folder in Explorer, started by its full path.
void exploreFolder(const std::string& dir);
// The picture type of leading bytes ("image/png"...), "" for anything else.
std::string pictureType(std::string_view bytes);
// A project icon: address u (at most 300 bytes, beginning with prefix) from
// the cache file cachePrefix + gid(u) + ".img" in the art folder, else from
// the service path + u escaped. Pictures only; anything else is the plain 404.
http::Reply cachedIcon(const std::string& u, std::string_view prefix, const std::string& cachePrefix,
                       const std::string& servicePath);

}  // namespace om

OM_FIELDS(om::ModsBody, OM_F(g), OM_F(full), OM_F(name), OM_F(file), OM_F(sec), OM_F(key), OM_F(val), OM_F(on))
