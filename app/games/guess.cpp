/*
 * Guesses which program in an install folder is the game by taking the largest .exe, weighted by
 * hints in its name. guessExe starts walk at the folder, and the recursion shares one Guess that
 * carries the best path, its score and the number of entries seen. Programs whose names contain a
 * helper word are left out.
 */
#include <string_view>

#include "base/lower.h"
#include "games/library.h"
#include "os/files.h"

namespace om {

namespace {

// Matched anywhere in the lower-case name, so "setup" also rules out "gamesetup.exe". Entries must
// be lower case.
const std::string_view kHelperWords[] = {
    "unins",      "setup",         "install",    "crash",          "report",    "redist",     "vcredist",
    "dxsetup",    "directx",       "prereq",     "dotnet",         "helper",    "cefprocess", "webhelper",
    "easyanticheat", "eac_",       "battleye",   "beservice",      "update",    "patch",      "config",
    "settings",   "launcherpatcher", "uploader", "benchmark",      "server",    "editor",     "touchup",
    "cleanup",    "repair",        "vc_",        "oalinst",        "physx",     "ue4prereq",  "ue5prereq",
    "socialclub", "overlay",       "bugsplat",   "sentry",         "qtwebengine", "python",   "java",
    "node",       "7z",            "activation", "register",       "cmd"};

struct Guess {
  std::string best;
  // Below zero, so even an empty file, with score 0, beats having found nothing.
  int64_t score = -1;
  int count = 0;
};

void walk(const std::string& folder, int depth, Guess& g) {
  // The start folder is depth 0, so five levels are read. The count is tested only on entry: a
  // folder once begun is read to its end.
  if (depth > 4 || g.count > 3000) return;
  std::vector<os::DirEntry> entries;
  if (!os::listDir(folder, entries)) return;
  for (const os::DirEntry& e : entries) {
    g.count++;
    if (e.dir) {
      if (e.reparse || e.name.empty() || e.name[0] == '.') continue;  // never leave the folder through a link
      std::string low = lowerText(e.name);
      if (low == "redist" || low == "_commonredist" || low == "directx" || low == "support") continue;
      // An engine folder directly under the start folder is still walked; deeper ones are skipped.
      if (low == "engine" && depth >= 1) continue;
      walk(os::joinPath(folder, e.name), depth + 1, g);
      continue;
    }
    std::string low = lowerText(e.name);
    if (low.size() < 4 || low.compare(low.size() - 4, 4, ".exe") != 0 || helperExeName(low) || !e.sizeOK) continue;
    // Sizes are clamped so the multiplier below cannot overflow.
    int64_t score = int64_t(e.size > (uint64_t(1) << 60) ? (uint64_t(1) << 60) : e.size);
    // For example, a 100 MB launcher counts as 25 MB and loses to a 10 MB shipping build, which
    // counts as 40.
    if (low.find("shipping") != std::string::npos || low.find("win64") != std::string::npos) score *= 4;
    if (low.find("launcher") != std::string::npos) score /= 4;
    if (score > g.score) {
      g.score = score;
      g.best = os::joinPath(folder, e.name);
    }
  }
}

}  // namespace

bool helperExeName(std::string_view name) {
  std::string low = lowerText(name);
  for (std::string_view w : kHelperWords)
    if (low.find(w) != std::string::npos) return true;
  return false;
}

std::string guessExe(const std::string& folder) {
  if (folder.empty()) return "";
  Guess g;
  walk(folder, 0, g);
  return g.best;
}

}  // namespace om
