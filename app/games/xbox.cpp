/*
 * Finds Xbox games by looking for an XboxGames folder on the drives C to Z and reading the
 * MicrosoftGame.config in each game's Content folder. Name, pictures and program all come from
 * that file. The launch target joins the package identity, a publisher id computed here by
 * hashing, and the id of the first program. A game without a usable program id is still offered,
 * but with no launch set.
 */
#include "base/sha2.h"
#include "base/lower.h"
#include "core/paths.h"
#include "base/utf8.h"
#include "games/scanners.h"
#include "os/files.h"

namespace om {

namespace {

constexpr size_t kConfigMax = 1 << 20;

// UTF-8 to UTF-16 code units; invalid bytes count as U+FFFD.
std::u16string utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0xFFFD;
    size_t n = decodeUtf8(s, i, c);
    // A result of 0 still moves on one byte, so bad input cannot stall the loop.
    i += n ? n : 1;
    if (c >= 0x10000) {
      // Splits the character into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

bool endsWithCI(const std::string& low, std::string_view suffix) {
  return low.size() >= suffix.size() && low.compare(low.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A picture named in the file: the path itself, else its last scaled variant
// in name order ("Logo.png" finds "Logo.scale-400.png").
std::string findPicture(const std::string& content, const std::string& rel) {
  if (rel.empty()) return "";
  std::string p = safeJoin(content, rel);
  if (p.empty()) return "";
  if (fileOK(p)) return p;
  std::string dir = dirName(p), base = baseName(p), ext = extOf(base);
  // The dot belongs to the prefix, so "Logo.png" finds "Logo.scale-200.png" but not
  // "LogoWide.png".
  std::string prefix = lowerText(base.substr(0, base.size() - ext.size()) + ".");
  std::string suffix = lowerText(ext);
  std::vector<os::DirEntry> entries;
  if (!os::listDir(dir, entries)) return "";
  std::string last;
  for (const os::DirEntry& e : entries) {
    std::string low = lowerText(e.name);
    if (low.size() >= prefix.size() + suffix.size() && low.compare(0, prefix.size(), prefix) == 0 &&
        endsWithCI(low, suffix))
      last = os::joinPath(dir, e.name);
  }
  return last;
}

}  // namespace

bool packageToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  return true;
}

std::string publisherID(std::string_view publisher) {
  std::u16string w = utf16(publisher);
  std::string bytes;
  bytes.reserve(w.size() * 2);
  for (char16_t c : w) {
    // The hash is taken over UTF-16 with the low byte first; another byte order would give a
    // different id.
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  auto d = sha256(bytes);
  uint64_t v = 0;
  // Only the first 8 bytes of the hash count, the first one highest.
  for (int i = 0; i < 8; i++) v = (v << 8) | d[i];
  static const char* kAlpha = "0123456789abcdefghjkmnpqrstvwxyz";
  std::string out;
  // 64 bits and one 0 bit make 65: thirteen groups of five from the top.
  for (int g = 0; g < 13; g++) {
    int shift = 64 - 5 * (g + 1) + 1;  // bit position of the group's lowest bit in the 65-bit number
    // Group 0 has shift 60 and takes the top five bits, v >> 59. Group 12 has shift 0 and takes
    // the lowest four bits with the added 0 behind them.
    uint64_t idx = shift >= 1 ? (v >> (shift - 1)) & 31 : (v << 1) & 31;
    out += kAlpha[idx];
  }
  return out;
}

void scanXbox(LibBuilder& lib) {
  for (char letter = 'C'; letter <= 'Z'; letter++) {
    std::string root = os::driveRoot(letter);
    if (root.empty()) continue;
    std::string games = os::joinPath(root, "XboxGames");
    std::vector<os::DirEntry> folders;
    if (!os::listDir(games, folders)) continue;
    for (const os::DirEntry& f : folders) {
      if (lib.full()) return;
      if (!f.dir) continue;
      std::string content = os::joinPath(os::joinPath(games, f.name), "Content");
      std::string text;
      if (!os::readFile(os::joinPath(content, "MicrosoftGame.config"), text, kConfigMax)) continue;
      MsGameCfg cfg;
      // The identity names the game and reaches explorer's command line.
      if (!readMsGameCfg(text, cfg) || !packageToken(cfg.identity)) continue;
      Game g;
      g.ID = "xbox:" + cfg.identity;
      g.Name = cfg.displayName;
      // A name starting with "ms-resource:" refers to a text stored elsewhere, so the folder name
      // is shown instead.
      if (g.Name.empty() || g.Name.rfind("ms-resource:", 0) == 0) g.Name = f.name;
      g.Src = "xbox";
      g.dir = content;
      // The first of the three that leads to an existing picture wins.
      for (const std::string* p : {&cfg.logo480, &cfg.logo150, &cfg.storeLogo}) {
        g.logo = findPicture(content, *p);
        if (!g.logo.empty()) break;
      }
      g.hero = findPicture(content, cfg.splash);
      if (!cfg.exes.empty()) {
        const MsExe& e = cfg.exes.front();
        g.exePth = safeJoin(content, e.name);
        g.Exe = lowerText(baseName(e.name));
        // The program id goes into explorer's argument too, so it must pass the same character
        // test as the identity.
        if (packageToken(e.id))
          g.run = Launch{false, os::joinPath(os::windowsDir(), "explorer.exe"),
                         "shell:AppsFolder\\" + cfg.identity + "_" + publisherID(cfg.publisher) + "!" + e.id, ""};
      }
      lib.add(std::move(g));
    }
  }
}

}  // namespace om
