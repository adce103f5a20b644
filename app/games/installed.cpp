/*
 * Finds installed games in the registry. scanGOG reads GOG's own keys, while scanInstalled goes
 * through the Windows Uninstall lists, where an entry must have a known game publisher and a title
 * that is not a launcher or tool. How such a game starts comes from its uninstall command if
 * riotUninstall can parse it, otherwise from the program named as its icon. An entry with neither
 * a way to start nor a folder is dropped.
 */
#include "base/lower.h"
#include "core/paths.h"
#include "games/scanners.h"
#include "os/registry.h"

namespace om {

namespace {

constexpr size_t kMaxSubkeys = 5000;

// compare clamps the length to what s has, so an s shorter than p is simply unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

// A missing value reads as "", so callers need only test for empty.
std::string value(os::Hive h, const std::string& key, const char* name) {
  return os::regGetText(h, key, name).value_or("");
}

bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Matches at s[i]: white space, the option, a word; the word goes to `word`.
bool option(std::string_view low, std::string_view s, size_t& i, std::string_view opt, std::string& word) {
  size_t j = i;
  while (j < s.size() && isSpace(s[j])) j++;
  // At least one white space is required. The option name is compared in the lower-case copy,
  // while the word is cut from s and keeps its case; both views must therefore share the same
  // indexes.
  if (j == i || low.compare(j, opt.size(), opt) != 0) return false;
  j += opt.size();
  size_t w = j;
  while (j < s.size() && isWord(s[j])) j++;
  if (j == w) return false;
  word = std::string(s.substr(w, j - w));
  // Moved only on a full match, so a failed try leaves the caller's position alone.
  i = j;
  return true;
}

}  // namespace

// Compares beginnings, so "Electronic Arts, Inc." passes through "electronic arts". The entries
// must be lower case, and an empty publisher matches none.
bool gamePublisher(std::string_view publisher) {
  static const std::string_view kStarts[] = {
      "riot games", "blizzard entertainment", "electronic arts", "ea",        "ubisoft",      "rockstar games",
      "activision", "bethesda softworks",     "mojang",          "bungie",    "respawn",      "cd projekt red",
      "wargaming",  "garena",                 "square enix",     "bandai namco", "sega",      "capcom",
      "2k",         "take-two",               "krafton",         "nexon",     "hoyoverse",    "cognosphere",
      "embark studios"};
  std::string low = lowerText(publisher);
  for (std::string_view p : kStarts)
    if (startsWith(low, p)) return true;
  return false;
}

// Launchers and runtimes can carry the same publisher as the games, so gamePublisher alone would
// let them in. A word counts anywhere in the title.
bool nonGameTitle(std::string_view name) {
  static const std::string_view kWords[] = {
      "launcher", "battle.net",   "ea app",  "ubisoft connect", "riot client", "social club", "origin",
      "uplay",    "redistributable", "anticheat", "anti-cheat", "vanguard",  "vcredist",    "directx",
      "runtime",  "helper",       "update"};
  std::string low = lowerText(name);
  for (std::string_view w : kWords)
    if (low.find(w) != std::string::npos) return true;
  return false;
}

// Here "ea" must be the whole name, while gamePublisher takes it as a beginning. A publisher
// without a tag of its own gets "other".
std::string publisherTag(std::string_view publisher) {
  std::string low = lowerText(publisher);
  if (startsWith(low, "riot")) return "riot";
  if (startsWith(low, "blizzard") || startsWith(low, "activision")) return "battlenet";
  if (startsWith(low, "electronic arts") || low == "ea") return "ea";
  if (startsWith(low, "ubisoft")) return "ubisoft";
  if (startsWith(low, "rockstar")) return "rockstar";
  return "other";
}

// Drops the icon index and the quotes: "C:\G\a.exe",0 becomes C:\G\a.exe. Without a comma the
// whole text is kept, since find then returns npos.
std::string iconProgram(std::string_view icon) {
  std::string_view p = icon.substr(0, icon.find(','));
  size_t a = 0, b = p.size();
  while (a < b && (p[a] == '"' || p[a] == ' ')) a++;
  while (b > a && (p[b - 1] == '"' || p[b - 1] == ' ')) b--;
  return std::string(p.substr(a, b - a));
}

// Splits an uninstall command into path, product and patchline. "C:\R\RiotClientServices.exe"
// --uninstall-product=valorant --uninstall-patchline=live gives C:\R\RiotClientServices.exe,
// valorant and live. The options must follow the program in that order, and out is untouched when
// the result is false.
bool riotUninstall(std::string_view s, RiotUninstall& out) {
  static constexpr std::string_view kExe = "riotclientservices.exe";
  std::string low(s);  // ASCII lower case keeps every index in place
  for (char& c : low) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // Each place the program name ends is a candidate. The path runs from the
  // last quote before it (or the start); among candidates sharing a start the
  // longest path is tried first.
  std::vector<std::pair<size_t, size_t>> cands;  // start, end
  for (size_t at = low.find(kExe); at != std::string::npos; at = low.find(kExe, at + 1)) {
    // At index 0 nothing can precede the name, and at - 1 would wrap to the largest size_t and
    // make rfind search the whole text.
    size_t q = at == 0 ? std::string::npos : low.rfind('"', at - 1);
    cands.emplace_back(q == std::string::npos ? 0 : q + 1, at + kExe.size());
  }
  for (size_t k = 0; k < cands.size();) {
    // Starts never decrease as the search moves right, so candidates with the same start are
    // neighbours and form one group.
    size_t last = k;
    while (last + 1 < cands.size() && cands[last + 1].first == cands[k].first) last++;
    // Runs from last down to k; comparing before the decrement keeps the unsigned counter from
    // wrapping when k is 0.
    for (size_t g = last + 1; g-- > k;) {
      auto [start, end] = cands[g];
      size_t i = end;
      // Steps over the quote that closes the path, since option expects white space next.
      if (i < s.size() && s[i] == '"') i++;
      std::string product, patchline;
      if (option(low, s, i, "--uninstall-product=", product) &&
          option(low, s, i, "--uninstall-patchline=", patchline)) {
        out = {std::string(s.substr(start, end - start)), product, patchline};
        return true;
      }
    }
    k = last + 1;
  }
  return false;
}

void scanGOG(LibBuilder& lib) {
  const std::string key = "SOFTWARE\\WOW6432Node\\GOG.com\\Games";
  for (const std::string& sub : os::regSubkeys(os::Hive::LocalMachine, key, kMaxSubkeys)) {
    if (lib.full()) return;
    std::string k = key + "\\" + sub;
    std::string name = value(os::Hive::LocalMachine, k, "gameName");
    std::string exe = value(os::Hive::LocalMachine, k, "exe");
    std::string path = value(os::Hive::LocalMachine, k, "path");
    // Both are needed: the title to show and the program to launch, which is started directly and
    // not through a client.
    if (name.empty() || exe.empty()) continue;
    Game g;
    g.ID = "gog:" + sub;
    g.Name = name;
    g.Src = "gog";
    g.dir = path;
    g.exePth = exe;
    g.run = Launch{false, exe, "", path};
    lib.add(std::move(g));
  }
}

void scanInstalled(LibBuilder& lib) {
  // On 64-bit Windows the WOW6432Node list holds the 32-bit programs; installs made for one user
  // are under CurrentUser.
  const std::pair<os::Hive, const char*> keys[] = {
      {os::Hive::LocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {os::Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {os::Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}};
  for (const auto& [hive, key] : keys) {
    for (const std::string& sub : os::regSubkeys(hive, key, kMaxSubkeys)) {
      if (lib.full()) return;
      std::string k = std::string(key) + "\\" + sub;
      std::string name = value(hive, k, "DisplayName");
      std::string publisher = value(hive, k, "Publisher");
      if (name.empty() || !gamePublisher(publisher) || nonGameTitle(name)) continue;
      std::string location = value(hive, k, "InstallLocation");
      std::string program = iconProgram(value(hive, k, "DisplayIcon"));
      // DisplayIcon may name an .ico or a file that is gone; only an existing, non-empty .exe can
      // serve as the program.
      if (lowerText(extOf(program)) != ".exe" || !fileOK(program)) program.clear();
      Game g;
      // Built from subkey and title but not from the hive, so the same entry in two lists gets one
      // id and add refuses the second.
      g.ID = "reg:" + gid(sub + name);
      g.Name = name;
      g.Src = publisherTag(publisher);
      g.dir = location;
      g.exePth = program;
      RiotUninstall riot;
      if (riotUninstall(value(hive, k, "UninstallString"), riot)) {
        // The client is started with the product and patchline taken from the uninstall command,
        // even when the icon named a program.
        g.run = Launch{false, riot.path, "--launch-product=" + riot.product + " --launch-patchline=" + riot.patchline, ""};
        std::string product = lowerText(riot.product);
        // Set here because buildLibrary fills an empty Exe from exePth, which for these entries is
        // the icon's program.
        if (product == "valorant") g.Exe = "valorant-win64-shipping.exe";
        else if (product == "league_of_legends") g.Exe = "league of legends.exe";
      } else if (!program.empty()) {
        g.run = Launch{false, program, "", dirName(program)};
      }
      // A folder alone is enough to stay listed: buildLibrary can look for a program in it and
      // learnRunning can match a running one to it.
      if (!g.run.set() && location.empty()) continue;
      lib.add(std::move(g));
    }
  }
}

}  // namespace om
