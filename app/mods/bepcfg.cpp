/*
 * Reads settings files into sections and typed items, and writes one value back. parseCfg gathers
 * the comment lines above a key into a pending item and completes it at the key line; bepConfigs
 * runs it over the config folder to build the list. setCfg parses the file afresh to check the new
 * value against that metadata, then walks the raw bytes a second time to swap the line. Both walks
 * must recognize headers and keys by the same rules, or a value could be checked against one line
 * and written to another.
 */
#include "mods/bepcfg.h"

#include <algorithm>
#include <cctype>

#include "base/json.h"
#include "base/lower.h"
#include "mods/bepinex.h"
#include "os/files.h"

namespace om {

namespace {

// The item limit is per section and the option limit per setting; files are counted once they are
// accepted, and each may be at most 2 MiB.
constexpr size_t kMaxItems = 400, kMaxOpts = 60, kMaxFiles = 120, kMaxFileBytes = 2 << 20;

bool isWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns a view into the caller's bytes, so the result lives only as long as they do.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isWs(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWs(s.back())) s.remove_suffix(1);
  return s;
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Matches `word` ignoring ASCII case at s[i]; advances i.
bool word(std::string_view s, size_t& i, std::string_view w) {
  // Needs i <= s.size(), because the subtraction is unsigned. On a mismatch i stays where it was.
  if (s.size() - i < w.size()) return false;
  for (size_t k = 0; k < w.size(); k++)
    if (std::tolower(uint8_t(s[i + k])) != std::tolower(uint8_t(w[k]))) return false;
  i += w.size();
  return true;
}

void spaces(std::string_view s, size_t& i) {
  while (i < s.size() && isWs(s[i])) i++;
}

// An optional "-" then one or more digits and dots.
bool number(std::string_view s, size_t& i, std::string_view& out) {
  // Checks the shape only: "1.2.3" passes as well, and jsonNumber decides the value. Without a
  // digit or dot, i goes back to before the "-".
  size_t b = i;
  if (i < s.size() && s[i] == '-') i++;
  size_t d = i;
  while (i < s.size() && (std::isdigit(uint8_t(s[i])) || s[i] == '.')) i++;
  if (i == d) {
    i = b;
    return false;
  }
  out = s.substr(b, i - b);
  return true;
}

double jsonNumber(std::string_view s) {
  Json j;
  if (parseJson(s, j) && j.is_number()) return j.get<double>();
  // Text that is not a JSON number counts as 0.
  return 0;
}

std::string editorType(std::string_view t) {
  std::string s = lowerText(trim(t));
  if (s == "boolean") return "bool";
  if (s == "byte" || s == "int16" || s == "int32" || s == "int64" || s == "uint32") return "int";
  if (s == "single" || s == "double" || s == "decimal") return "float";
  if (s == "string") return "text";
  if (s == "keycode" || s == "keyboardshortcut") return "key";
  // Any other type name is taken for an enumeration; parseCfg turns it into text when the file
  // lists no choices.
  return "enum";
}

std::string configDir(const std::string& gameDir) { return bepDir(gameDir, "config"); }

}  // namespace

bool cfgRangeRe(std::string_view line, double& lo, double& hi) {
  static const std::string_view kHead = "acceptable value range:";
  // Tries every start position, and a mismatch at any later step moves on to the next one. For "#
  // Acceptable value range: From 0 to 100" starts 0 and 1 fail and start 2 gives lo = 0, hi = 100.
  // lo and hi are written only on a full match.
  for (size_t start = 0; start + kHead.size() <= line.size(); start++) {
    size_t i = start;
    if (!word(line, i, kHead)) continue;
    spaces(line, i);
    if (!word(line, i, "from")) continue;
    spaces(line, i);
    std::string_view a, b;
    if (!number(line, i, a)) continue;
    spaces(line, i);
    if (!word(line, i, "to")) continue;
    spaces(line, i);
    if (!number(line, i, b)) continue;
    lo = jsonNumber(a);
    hi = jsonNumber(b);
    return true;
  }
  return false;
}

std::vector<CfgSec> parseCfg(std::string_view bytes) {
  std::vector<CfgSec> secs;
  // Metadata seen since the last key or header; it belongs to the next key line.
  CfgItem pending;
  bool typed = false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t nl = bytes.find('\n', at);
    // Trimming also removes the "\r" of Windows line ends.
    std::string_view line = trim(bytes.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
    at = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      secs.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      // Comments left over from the previous section must not stick to the first key of this one.
      pending = {};
      typed = false;
    } else if (starts(line, "##")) {
      // Must be tested before the plain "#" case below. Several description lines are joined with
      // one space.
      std::string_view d = trim(line.substr(2));
      if (!pending.desc.empty()) pending.desc += ' ';
      pending.desc += d;
    } else if (starts(line, "# Setting type:")) {
      pending.type = editorType(line.substr(15));
      typed = true;
    } else if (starts(line, "# Default value:")) {
      pending.def = trim(line.substr(16));
    } else if (starts(line, "# Acceptable values:")) {
      std::string_view rest = line.substr(20);
      // Splits at commas and drops empty parts: "A, , B" gives "A" and "B".
      while (true) {
        size_t c = rest.find(',');
        std::string_view part = trim(rest.substr(0, c));
        if (!part.empty() && pending.opts.size() < kMaxOpts) pending.opts.emplace_back(part);
        if (c == std::string_view::npos) break;
        rest.remove_prefix(c + 1);
      }
    } else if (line.front() == '#') {
      double lo, hi;
      if (cfgRangeRe(line, lo, hi)) pending.min = lo, pending.max = hi;
    } else {
      // The search starts at 1 so a key has at least one character, and the first "=" splits:
      // "Mode = a=b" gives key "Mode" and value "a=b". Keys before the first header are dropped.
      size_t eq = line.find('=', 1);
      if (eq != std::string_view::npos && !secs.empty()) {
        CfgItem it = std::move(pending);
        it.key = trim(line.substr(0, eq));
        it.val = trim(line.substr(eq + 1));
        if (!typed) it.type = "text";
        // Without a list of choices there is nothing to pick from, so the setting is edited as
        // text.
        if (it.type == "enum" && it.opts.empty()) it.type = "text";
        if (secs.back().items.size() < kMaxItems) secs.back().items.push_back(std::move(it));
      }
      // Resets the moved-from item, and also discards metadata above a line that was no setting.
      pending = {};
      typed = false;
    }
  }
  return secs;
}

std::vector<CfgFile> bepConfigs(const std::string& gameDir) {
  std::vector<CfgFile> out;
  std::vector<os::DirEntry> list;
  if (gameDir.empty() || !os::listDir(configDir(gameDir), list)) return out;
  for (const auto& e : list) {
    if (out.size() >= kMaxFiles) break;
    // The loader's own settings file is left out of the list.
    if (e.dir || !endsWithNoCase(e.name, ".cfg") || lowerText(e.name) == "bepinex.cfg") continue;
    std::string bytes;
    if (!os::readFile(os::joinPath(configDir(gameDir), e.name), bytes, kMaxFileBytes)) continue;
    CfgFile f;
    f.file = e.name;
    f.secs = parseCfg(bytes);
    for (const auto& s : f.secs) f.count += int(s.items.size());
    if (f.count == 0) continue;
    std::string name = e.name.substr(0, e.name.size() - 4);
    size_t dot = name.rfind('.');
    // Shows the last dotted part: "com.someone.FastWalk.cfg" becomes "FastWalk". A name that ends
    // in a dot stays whole, as nothing would be left.
    if (dot != std::string::npos && dot + 1 < name.size()) name = name.substr(dot + 1);
    f.name = name;
    out.push_back(std::move(f));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CfgFile& a, const CfgFile& b) { return lowerText(a.name) < lowerText(b.name); });
  return out;
}

std::string setCfg(const std::string& gameDir, const std::string& file, const std::string& sec, const std::string& key,
                   const std::string& value) {
  // The file name must stay inside the config folder and be more than the bare suffix. A line
  // break in the value would add lines of its own to the file.
  if (file.find_first_of("/\\:") != std::string::npos || !endsWithNoCase(file, ".cfg") || file.size() <= 4 ||
      value.find_first_of("\r\n") != std::string::npos || value.size() > 500)
    return "Not allowed.";
  std::string path = os::joinPath(configDir(gameDir), file);
  std::string bytes;
  if (gameDir.empty() || !os::readFile(path, bytes, kMaxFileBytes)) return "That settings file is gone.";
  for (const auto& s : parseCfg(bytes)) {
    if (s.name != sec) continue;
    for (const auto& it : s.items) {
      if (it.key != key) continue;
      if (it.type == "bool" && value != "true" && value != "false") return "On or off only.";
      if (it.type == "enum" && std::find(it.opts.begin(), it.opts.end(), value) == it.opts.end())
        return "Pick one of the choices.";
      if (it.type == "int" || it.type == "float") {
        Json j;
        if (!parseJson(value, j) || !j.is_number()) return "That needs a number.";
        double v = j.get<double>();
        // Whole values pass however they are written: "3.0" is accepted for an int, while "3.5" is
        // cut to 3, differs and is refused.
        if (it.type == "int" && v != double(int64_t(v))) return "That needs a number.";
        // Both bounds are inclusive, and a missing bound is not checked.
        if ((it.min && v < *it.min) || (it.max && v > *it.max)) return "Out of range.";
      }
    }
  }
  // Rewrite the one line; every other byte stays.
  std::string out;
  out.reserve(bytes.size() + value.size());
  std::string current;
  bool done = false;
  size_t at = 0;
  // Runs once more for the piece after the last "\n", even an empty one, so a file keeps its
  // ending with or without a final newline.
  while (true) {
    size_t nl = bytes.find('\n', at);
    std::string_view raw = std::string_view(bytes).substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    // Remembered because the replaced line is built anew and needs its "\r" back.
    bool cr = !raw.empty() && raw.back() == '\r';
    std::string_view line = trim(cr ? raw.substr(0, raw.size() - 1) : raw);
    bool replace = false;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
    } else if (!done && current == sec && !line.empty() && line.front() != '#') {
      size_t eq = line.find('=', 1);
      replace = eq != std::string_view::npos && trim(line.substr(0, eq)) == key;
    }
    if (replace) {
      // With the value 5, "Speed=1\r\n" becomes "Speed = 5\r\n"; the spacing of the old line is
      // not kept.
      out += key + " = " + value;
      if (cr) out += '\r';
      done = true;
    } else {
      out += raw;
    }
    if (nl == std::string::npos) break;
    out += '\n';
    at = nl + 1;
  }
  if (!done) return "That setting isn't there any more.";
  if (!os::writeFile(path, out, false)) return "Windows wouldn't let Ombrel change that settings file (close the game first).";
  return "";
}

}  // namespace om
