/*
 * Looks up embedded files by exact name in a generated table, after a check of the name's form.
 * The scan is linear, and the pointers returned point into the table itself, so nobody frees them.
 */
#include "server/webfiles.h"

// Generated: the table of embedded files and their count.
extern const om::WebFile kOmWebFiles[];
extern const size_t kOmWebFileCount;

namespace om {

namespace {

bool cleanName(std::string_view name) {
  if (name.empty() || name.back() == '/') return false;
  size_t start = 0;
  // Runs one step past the last character so that the final segment is checked too: "web/.." fails
  // at i == 6.
  for (size_t i = 0; i <= name.size(); i++) {
    if (i == name.size() || name[i] == '/') {
      std::string_view seg = name.substr(start, i - start);
      if (seg.empty() || seg == "." || seg == "..") return false;
      start = i + 1;
      continue;
    }
    unsigned char c = name[i];
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

const WebFile* findWebFile(std::string_view name) {
  if (!cleanName(name)) return nullptr;
  for (size_t i = 0; i < kOmWebFileCount; i++)
    if (kOmWebFiles[i].name == name) return &kOmWebFiles[i];
  return nullptr;
}

const WebFile* webFilesBegin() { return kOmWebFiles; }
const WebFile* webFilesEnd() { return kOmWebFiles + kOmWebFileCount; }

}  // namespace om
