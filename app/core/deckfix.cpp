#include "core/deckfix.h"

#include <cstring>

#include "core/crosshair.h"
#include "core/repair.h"

namespace om {

const WordSet deckActTypes = {"",     "none",  "launch", "url",   "keys", "text", "media",
                              "ombrel", "page", "voice",  "sfx",   "sys",  "app"};
const WordSet deckSysValues = {"calc",     "lock",    "snip",     "sleep",    "volmix",    "desktop",
                               "gamebar",  "taskmgr", "explorer", "settings", "screenshot"};
const WordSet deckMediaValues = {"play", "prev", "stop", "mute", "next", "volup", "voldown"};
const WordSet deckOmbrelValues = {"mic",  "next",   "clip",   "zoom",   "keep",
                                  "panic", "xhair", "bright", "cursor", "display"};

namespace {

// Kinds the shell runs as code or follows elsewhere when it opens them:
// scripts, installers and packages, shortcuts and shell command files, and
// containers that run what they hold.
const WordSet kRefusedExts = {
    // scripts and their hosts
    "bat", "cmd", "com", "js", "jse", "vb", "vbe", "vbs", "ws", "wsc", "wsf", "wsh", "sct", "hta", "ps1", "ps1xml",
    "ps2", "ps2xml", "psc1", "psc2", "psd1", "psm1", "pssc", "cdxml", "msh", "msh1", "msh2", "mshxml", "msh1xml",
    "msh2xml", "py", "pyw", "pyz", "pyzw", "pyc", "pyo", "pl", "rb", "rbw", "jar", "jnlp",
    // installers, packages, settings
    "msi", "msp", "mst", "msu", "msix", "msixbundle", "appx", "appxbundle", "appinstaller", "application",
    "appref-ms", "inf", "ins", "isp", "reg", "cpl", "msc", "job", "gadget", "xbap", "xll", "ade", "adp", "diagcab",
    // shortcuts and shell command files
    "lnk", "url", "website", "pif", "scf", "shb", "shs", "settingcontent-ms", "library-ms", "search-ms",
    "searchconnector-ms", "appcontent-ms",
    // screen savers and help files that run code
    "scr", "chm", "hlp"};

constexpr std::string_view kPngURL = "data:image/png;base64,";
constexpr std::string_view kJpegURL = "data:image/jpeg;base64,";

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool isSep(char c) { return c == '\\' || c == '/'; }

// The last path element, trailing separators left out.
std::string_view lastElement(std::string_view p) {
  while (!p.empty() && isSep(p.back())) p.remove_suffix(1);
  size_t cut = p.find_last_of("\\/");
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

// Lower-case extension of the last element without its dot ("" when none).
std::string extOf(std::string_view path) {
  std::string_view last = lastElement(path);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : lowerAscii(last.substr(dot + 1));
}

// The length of a raw JSON member as it is saved, or nothing when it cannot be
// written (a number that is not finite).
std::optional<size_t> rawSize(const Json& j) {
  if (j.is_null()) return size_t(0);
  JsonWriter w(JsonStyle{0, true});
  w.json(j);
  if (w.failed()) return std::nullopt;
  return w.text().size();
}

bool onlyChars(std::string_view s, size_t lo, size_t hi, const char* extra) {
  if (s.size() < lo || s.size() > hi) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c && std::strchr(extra, c)))) return false;
  return true;
}

bool okURL(std::string_view v) {
  if (!startsWith(v, "https://") && !startsWith(v, "http://")) return false;
  return v.find_first_of(" \"<>`\r\n") == std::string_view::npos;
}

bool okValue(const DeckAct& a) {
  const std::string& t = a.type;
  const std::string& v = a.value;
  if (t == "sys") return deckSysValues.count(v) > 0;
  if (t == "media") return deckMediaValues.count(v) > 0;
  if (t == "ombrel") return deckOmbrelValues.count(v) > 0;
  if (t == "url") return okURL(v);
  if (t == "app") return okAppPath(v);
  if (t == "sfx") return onlyChars(v, 1, 19, "");
  if (t == "voice") return onlyChars(v, 1, 40, "-_");
  if (t == "keys") return a.key && a.key->vk >= 1 && a.key->vk <= 254;
  return true;
}

void fixButton(DeckBtn& b, size_t& total) {
  std::optional<size_t> lookSize = rawSize(b.look);
  total += b.img.size() + lookSize.value_or(0);
  if (!lookSize || *lookSize > 8000 || total > kDeckPictureBudget) b.look = nullptr;
  if (!b.img.empty() && (b.img.size() > 500000 || !startsWith(b.img, kPngURL) || total > kDeckPictureBudget))
    b.img.clear();
  DeckAct& a = b.act;
  if (!deckActTypes.count(a.type)) a = DeckAct{};
  cutText(a.value, 500);
  if (!okValue(a)) a = DeckAct{};
  if (a.type != "keys") a.key.reset();
}

}  // namespace

bool okAppPath(std::string_view p) {
  if (p.size() < 4 || p.size() > 400) return false;
  for (unsigned char c : p)
    if (c < 0x20 || c == 0x7F || std::strchr("\"<>|*?", c)) return false;
  // A full path on a drive letter; network and device paths ("\\server",
  // "\\?\") are refused, a second colon would name a file's hidden stream.
  char d = p[0];
  if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) || p[1] != ':' || !isSep(p[2])) return false;
  if (p.find(':', 2) != std::string_view::npos) return false;
  // Windows drops dots and spaces at the end of a name ("run.bat." opens
  // "run.bat"), and "." or ".." as the last element names another file.
  std::string_view last = lastElement(p);
  if (!last.empty() && (last.back() == '.' || last.back() == ' ')) return false;
  return !kRefusedExts.count(extOf(p));
}

bool okTrainer(std::string_view path) { return okAppPath(path) && extOf(path) == "exe"; }

void fixDeck(DeckCfg& d) {
  if (d.pages.empty()) d = defaultDeck();
  if (d.pages.size() > 20) d.pages.resize(20);
  if (d.hwBright < 5 || d.hwBright > 100) d.hwBright = 70;
  int last = int(d.pages.size()) - 1;
  if (d.hwPage < 0 || d.hwPage > last) d.hwPage = 0;
  if (d.popPage < 0 || d.popPage > last) d.popPage = 0;
  if (d.popKey == 0) d.popTop = true;
  if (d.popKey < 40 || d.popKey > 200) d.popKey = 64;
  if (!d.skin.empty() &&
      !(d.skin.size() <= 900000 && (startsWith(d.skin, kJpegURL) || startsWith(d.skin, kPngURL))))
    d.skin.clear();
  std::optional<size_t> skinLook = rawSize(d.skinLook);
  if (!skinLook || *skinLook > 4000) d.skinLook = nullptr;
  if (!d.frame.empty() && !isColour(d.frame)) d.frame.clear();
  if (d.frameW < 0 || d.frameW > 14) d.frameW = 0;
  if (d.round < 0 || d.round > 40) d.round = 0;
  if (d.empty != "hide" && d.empty != "glass") d.empty.clear();
  if (d.popX < -20000 || d.popX > 20000) d.popX = 0;
  if (d.popY < -20000 || d.popY > 20000) d.popY = 0;
  size_t total = 0;
  for (DeckPage& p : d.pages) {
    cutText(p.name, 30);
    if (p.from.size() > 40) p.from.clear();
    if (p.cols < 2 || p.cols > 8) p.cols = 5;
    if (p.rows < 1 || p.rows > 6) p.rows = 3;
    p.buttons.resize(size_t(p.cols) * size_t(p.rows));
    for (DeckBtn& b : p.buttons) fixButton(b, total);
  }
}

}  // namespace om
