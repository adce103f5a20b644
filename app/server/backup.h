// The routes backed by the maker's service: settings backup and restore,
// support tickets and the community proxy.
#pragma once

#include <string>
#include <string_view>

#include "server/site.h"

namespace om {

// POST "/api/backup": uploads the settings without the account fields.
RouteOut backupUpload();
// "/api/backup" by any other method: tells whether a backup exists; with
// apply restores it. A restore changes the settings, so the caller passes
// whether the request carried the panel key header, as a POST must.
RouteOut backupRead(bool apply, bool keyHeaderOk);
// POST "/api/support" with its body (at most 32 KiB).
RouteOut supportRoute(std::string_view body);
// Every path under "/api/site/": path is the request's decoded path (the
// server refuses an escaped "/"), rawQuery the query as sent, without "?".
RouteOut siteProxy(const std::string& method, std::string_view path, std::string_view rawQuery,
                   std::string_view body);
// The longest body the proxy forwards.
inline constexpr size_t kProxyBodyMax = 409600;
inline constexpr size_t kSupportBodyMax = 32768;

// "Windows 11 Pro (build 22631)" from the registry.
std::string winVersion();

}  // namespace om
