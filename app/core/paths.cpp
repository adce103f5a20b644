/*
 * Works on path texts alone, without looking at the disk. cleanPath and safeJoin both split a path
 * into elements and keep a stack on which ".." removes the element before it; they differ when the
 * stack is empty, where cleanPath keeps or ignores the ".." and safeJoin refuses the whole path.
 * safeName turns free text into one file name, and the last functions cut a path at its final
 * separator or dot.
 */
#include "core/paths.h"

#include <vector>

#include "os/files.h"

namespace om {

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits the prefix that cleaning keeps ("C:", "C:\", "\", "\\server\share\")
// from the rest.
size_t prefixLen(std::string_view p, bool& rooted) {
  rooted = false;
  // "C:\a" gives 3 and is rooted; "C:a" gives 2 and is not, since it is relative to the current
  // folder of that drive.
  if (p.size() >= 2 && isAlpha(p[0]) && p[1] == ':') {
    if (p.size() >= 3 && isSep(p[2])) {
      rooted = true;
      return 3;
    }
    return 2;
  }
  if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
    // \\server\share: both elements belong to the root.
    size_t i = 2, parts = 0;
    // Each round passes one element and the separators after it: "\\srv\share\dir" ends at 12, the
    // index of "dir".
    while (i < p.size() && parts < 2) {
      while (i < p.size() && !isSep(p[i])) i++;
      parts++;
      while (i < p.size() && isSep(p[i])) i++;
    }
    rooted = true;
    return i;
  }
  if (!p.empty() && isSep(p[0])) {
    rooted = true;
    return 1;
  }
  return 0;
}

// The views point into the caller's text, which must outlive them. Runs of separators yield no
// empty elements, so callers may use back() on an element.
std::vector<std::string_view> elements(std::string_view p) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && isSep(p[i])) i++;
    size_t j = i;
    while (j < p.size() && !isSep(p[j])) j++;
    if (j > i) out.push_back(p.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::string nativeSeps(std::string_view p) {
  std::string r(p);
  char sep = os::pathSep();
  for (char& c : r)
    if (isSep(c)) c = sep;
  return r;
}

std::string cleanPath(std::string_view p) {
  if (p.empty()) return "";
  bool rooted;
  size_t pre = prefixLen(p, rooted);
  std::vector<std::string_view> kept;
  for (std::string_view e : elements(p.substr(pre))) {
    if (e == ".") continue;
    if (e == "..") {
      // A leading ".." stays in a relative path and vanishes at a root: "a/../../b" becomes
      // "../b", while "/../b" becomes "/b".
      if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (!rooted) kept.push_back(e);
      continue;
    }
    kept.push_back(e);
  }
  char sep = os::pathSep();
  std::string out = nativeSeps(p.substr(0, pre));
  for (size_t i = 0; i < kept.size(); i++) {
    if (i > 0) out += sep;
    out += kept[i];
  }
  // "\\server\share\" keeps no trailing separator; "C:\" and "/" do.
  if (kept.empty() && pre > 3 && out.back() == sep) out.pop_back();
  // A relative path that cancels itself out, such as "a/..", still has to name a folder.
  if (out.empty()) return ".";
  return out;
}

std::string safeJoin(std::string_view base, std::string_view rel) {
  if (rel.empty() || base.empty() || isSep(rel[0])) return "";
  for (unsigned char c : rel)
    if (c < 0x20 || c == 0x7F || c == ':') return "";
  std::vector<std::string_view> kept;
  for (std::string_view e : elements(rel)) {
    if (e == ".") continue;
    if (e == "..") {
      // "a/../b" is accepted as "b", but in "a/../../b" the second ".." finds nothing to remove
      // and would leave base.
      if (kept.empty()) return "";
      kept.pop_back();
      continue;
    }
    bool allDots = true;
    for (char c : e)
      if (c != '.' && c != ' ') allDots = false;
    // Windows drops trailing dots and spaces from names, so such an element could open a different
    // file than the one written here.
    if (allDots || e.back() == '.' || e.back() == ' ') return "";
    kept.push_back(e);
  }
  if (kept.empty()) return "";
  std::string out(base);
  while (out.size() > 1 && isSep(out.back()) && !(out.size() == 3 && out[1] == ':')) out.pop_back();
  for (std::string_view e : kept) out = os::joinPath(out, e);
  return out;
}

std::string safeName(std::string_view display) {
  std::string r;
  r.reserve(display.size());
  for (unsigned char c : display) {
    bool bad = c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
               c == '|' || c == '?' || c == '*';
    r += bad ? '_' : char(c);
  }
  if (r.size() > 80) {
    size_t cut = 80;
    while (cut > 0 && (uint8_t(r[cut]) & 0xC0) == 0x80) cut--;  // r[cut] begins the cut-off sequence
    r.resize(cut);
  }
  // Trimming comes after the cut, because shortening can leave a space or dot at the end.
  size_t a = 0, b = r.size();
  while (a < b && (r[a] == ' ' || r[a] == '.')) a++;
  while (b > a && (r[b - 1] == ' ' || r[b - 1] == '.')) b--;
  r = r.substr(a, b - a);
  // Windows reserves device names even with an extension, so only the part before the first dot is
  // compared: "con.txt" gives "CON" and the name becomes "_con.txt".
  std::string stem = r.substr(0, r.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  static const char* kReserved[] = {"CON", "PRN", "AUX", "NUL"};
  bool reserved = false;
  for (const char* n : kReserved)
    if (stem == n) reserved = true;
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' && stem[3] <= '9')
    reserved = true;
  if (reserved) r = "_" + r;
  return r;
}

std::string baseName(std::string_view p) {
  size_t i = p.find_last_of("/\\");
  return std::string(i == std::string_view::npos ? p : p.substr(i + 1));
}

std::string dirName(std::string_view p) {
  size_t i = p.find_last_of("/\\");
  if (i == std::string_view::npos) return "";
  // For "C:\a" the last separator is at 2, and the result is "C:\" rather than "C:", which would
  // mean the drive's current folder.
  if (i == 0 || (i == 2 && p[1] == ':')) return std::string(p.substr(0, i + 1));  // keep the root
  return std::string(p.substr(0, i));
}

// Searching the last element only keeps a dot in a folder name from counting: "a.b/c" has no
// extension.
std::string extOf(std::string_view p) {
  std::string b = baseName(p);
  size_t i = b.rfind('.');
  return i == std::string::npos ? "" : b.substr(i);
}

}  // namespace om
