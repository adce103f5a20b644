/*
 * Walks a folder tree depth first by recursion, handing each entry to a callback; a false answer
 * ends only the folder being listed, and its parent's walk goes on.
 */
#include "games/walk.h"

#include <vector>

namespace om {

namespace {

void walkIn(const std::string& dir, int depth, int maxDepth,
            const std::function<bool(const std::string&, const os::DirEntry&, int)>& each) {
  std::vector<os::DirEntry> list;
  if (!os::listDir(dir, list)) return;
  const std::string base = os::joinPath(dir, "");
  std::string full;  // one buffer for the folder's entries
  for (const os::DirEntry& e : list) {
    // The next entry overwrites this path, so a callback must copy it to keep it.
    full.assign(base).append(e.name);
    if (!each(full, e, depth)) return;
    if (e.dir && !e.reparse && depth < maxDepth) walkIn(full, depth + 1, maxDepth, each);
  }
}

}  // namespace

void walkFiles(const std::string& root, int maxDepth,
               const std::function<bool(const std::string&, const os::DirEntry&, int)>& each) {
  if (!root.empty()) walkIn(root, 0, maxDepth, each);
}

}  // namespace om
