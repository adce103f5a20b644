// The web files built into the program ("web/panel.html", "web/panel.js", ...).
// The table and the bytes are generated at build time from the web folder.
#pragma once

#include <cstddef>
#include <string_view>

namespace om {

struct WebFile {
  std::string_view name;  // "web/..." with forward slashes
  std::string_view data;
};

// The file of that name, or null. Names with empty, "." or ".." segments,
// backslashes or control characters are refused without a lookup.
const WebFile* findWebFile(std::string_view name);

// Every embedded file (for tests and listings).
const WebFile* webFilesBegin();
const WebFile* webFilesEnd();

}  // namespace om
