/*
 * Reports and switches the mod loader of a game folder and its single mods. The loader switch
 * lives in the text of an ini file, which bepState reads and bepToggle rewrites, both finding the
 * line through enabledValueAt. A mod's switch lives in its file names: modSet renames the
 * libraries and modOff derives the state from them, so no separate record can get out of step.
 */
#include "mods/bepinex.h"

#include <algorithm>
#include <cctype>

#include "core/paths.h"

namespace om {

namespace {

constexpr const char* kNotInstalled = "BepInEx isn't installed in this game yet.";

// Line ends are not included, so a scan for the value never runs past its own line.
bool isWs(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The length of a line start "  enabled = " (ignoring case), 0 when the line
// does not begin so; `value` then gets where the value starts.
size_t enabledValueAt(std::string_view line) {
  // For "enabled = true" the result is 10, the index of the "t". A match is at least 8 long, so 0
  // can only mean no match. A line commented out with "#" or ";" does not match.
  size_t i = 0;
  while (i < line.size() && isWs(line[i])) i++;
  static const std::string_view kWord = "enabled";
  if (line.size() - i < kWord.size()) return 0;
  for (size_t k = 0; k < kWord.size(); k++)
    if (std::tolower(uint8_t(line[i + k])) != kWord[k]) return 0;
  i += kWord.size();
  while (i < line.size() && isWs(line[i])) i++;
  if (i >= line.size() || line[i] != '=') return 0;
  i++;
  while (i < line.size() && isWs(line[i])) i++;
  return i;
}

// Only `s` is folded, so `word` must be given in lower case; the same holds for the suffix of
// endsWithNoCase.
bool startsNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t k = 0; k < word.size(); k++)
    if (std::tolower(uint8_t(s[k])) != word[k]) return false;
  return true;
}

std::string iniPath(const std::string& gameDir) { return os::joinPath(gameDir, "doorstop_config.ini"); }

}  // namespace

bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

bool endsWithNoCase(const std::string& text, const char* suffix) {
  std::string_view s(suffix);
  if (text.size() < s.size()) return false;
  return startsNoCase(std::string_view(text).substr(text.size() - s.size()), s);
}

std::string bepDir(const std::string& gameDir, const char* sub) {
  std::string b = os::joinPath(gameDir, "BepInEx");
  return *sub ? os::joinPath(b, sub) : b;
}

BepState bepState(const std::string& gameDir) {
  BepState st;
  if (gameDir.empty() || !os::isDir(bepDir(gameDir, ""))) return st;
  st.installed = true;
  // On unless the ini says otherwise: a file that can't be read, or one without an `enabled` line,
  // leaves it on.
  st.on = true;
  std::string ini;
  if (os::readFile(iniPath(gameDir), ini, 1 << 20)) {
    size_t at = 0;
    while (at <= ini.size()) {
      size_t nl = ini.find('\n', at);
      std::string_view line = std::string_view(ini).substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      size_t v = enabledValueAt(line);
      // One line with "false" is enough, and a later "true" does not undo it.
      if (v && startsNoCase(line.substr(v), "false")) st.on = false;
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  }
  for (const char* sub : {"plugins", "patchers"}) {
    std::vector<os::DirEntry> list;
    if (!os::listDir(bepDir(gameDir, sub), list)) continue;
    for (const auto& e : list)
      if (e.dir && !e.reparse) st.mods.push_back(e.name);
  }
  std::sort(st.mods.begin(), st.mods.end());
  // A mod may have a folder under both plugins and patchers. unique removes only neighbours, hence
  // the sort before it.
  st.mods.erase(std::unique(st.mods.begin(), st.mods.end()), st.mods.end());
  return st;
}

std::string bepToggle(const std::string& gameDir, bool on) {
  std::string ini;
  if (gameDir.empty() || !os::readFile(iniPath(gameDir), ini, 1 << 20)) return kNotInstalled;
  std::string out;
  out.reserve(ini.size() + 8);
  size_t at = 0;
  while (at < ini.size()) {
    size_t nl = ini.find('\n', at);
    // The line keeps its "\n" here, so copying it keeps the file's line ends.
    size_t end = nl == std::string::npos ? ini.size() : nl + 1;
    std::string_view line = std::string_view(ini).substr(at, end - at);
    size_t v = enabledValueAt(line);
    std::string_view val = v ? line.substr(v) : std::string_view();
    // The length of the old word, 0 for any other value, which is then left alone. "enabled =
    // false\r\n" has v = 10 and wlen = 5: the first 10 bytes, "true" and "\r\n" are joined.
    size_t wlen = startsNoCase(val, "true") ? 4 : startsNoCase(val, "false") ? 5 : 0;
    if (v && wlen) {
      out.append(line.substr(0, v));
      out.append(on ? "true" : "false");
      out.append(val.substr(wlen));
    } else {
      out.append(line);
    }
    at = end;
  }
  // Nothing to change, so the file is not written.
  if (out == ini) return "";
  if (!os::writeFile(iniPath(gameDir), out, false)) return "Windows wouldn't let Ombrel change doorstop_config.ini (close the game first).";
  return "";
}

bool modOff(const std::string& gameDir, const std::string& name) {
  if (gameDir.empty()) return false;
  std::string dir = safeJoin(bepDir(gameDir, "plugins"), name);
  if (dir.empty() || !os::isDir(dir)) return false;
  int on = 0, off = 0;
  walkFiles(dir, [&](const std::string&, const std::string& file) {
    if (endsWithNoCase(file, ".dll")) on++;
    else if (endsWithNoCase(file, ".dll.off")) off++;
  });
  // A mod without any library counts as on, and so does one that is only partly switched off.
  return on == 0 && off > 0;
}

std::string modSet(const std::string& gameDir, const std::string& name, bool on) {
  if (!plainName(name)) return "not found";
  std::string dir = gameDir.empty() ? "" : safeJoin(bepDir(gameDir, "plugins"), name);
  if (dir.empty() || !os::isDir(dir)) return "That mod isn't there.";
  bool failed = false;
  walkFiles(dir, [&](const std::string& path, const std::string& file) {
    // "|=" has no short circuit: a file that can't be renamed is noted and the rest are still
    // tried. walkFiles lists a folder before it calls back, so the renames don't disturb the walk.
    if (on && endsWithNoCase(file, ".dll.off")) failed |= !os::renameNew(path, path.substr(0, path.size() - 4));
    else if (!on && endsWithNoCase(file, ".dll")) failed |= !os::renameNew(path, path + ".off");
  });
  return failed ? "Close the game first, then switch it." : "";
}

}  // namespace om
