// The BepInEx loader in a game folder: its state for the listing, the loader
// switch (the `enabled` line of "doorstop_config.ini") and the per-mod switch
// (a mod's libraries renamed to ".dll.off" and back). Nothing is deleted.
#pragma once

#include <string>
#include <vector>

namespace om {

struct BepState {
  bool installed = false, on = false;
  std::vector<std::string> mods;  // plugin and patcher folder names, byte order
};

BepState bepState(const std::string& gameDir);
// "" or the sentence.
std::string bepToggle(const std::string& gameDir, bool on);
bool modOff(const std::string& gameDir, const std::string& name);
std::string modSet(const std::string& gameDir, const std::string& name, bool on);

// The game folder's "BepInEx" folder joined with a sub-folder ("plugins").
std::string bepDir(const std::string& gameDir, const char* sub);
// Calls f(full path, name) for every file under a folder, at every depth;
// reparse points are never walked into.
template <class F>
void walkFiles(const std::string& dir, F&& f, int depth = 0);

// True when a name names nothing outside its folder: not empty, no "/", "\"
// or ":", not "." or "..".
bool plainName(const std::string& name);
// True when text ends with the suffix, ASCII letters compared ignoring case.
bool endsWithNoCase(const std::string& text, const char* suffix);

}  // namespace om

#include "os/files.h"

template <class F>
void om::walkFiles(const std::string& dir, F&& f, int depth) {
  if (depth > 64) return;
  std::vector<os::DirEntry> list;
  if (!os::listDir(dir, list)) return;
  for (const auto& e : list) {
    if (e.reparse) continue;
    std::string p = os::joinPath(dir, e.name);
    if (e.dir) walkFiles(p, f, depth + 1);
    else f(p, e.name);
  }
}
