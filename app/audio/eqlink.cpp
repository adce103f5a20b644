/*
 * Turns a sound preset or ten band gains into an Equalizer APO include file and keeps "config.txt"
 * ending in the block that loads it. A write finds the configuration folder, replaces and reads
 * back the include file, then relinks "config.txt" only if the block is not already last. Writers
 * share one mutex. The status query runs the same text builders without writing, so it judges the
 * files by the rules the writer follows.
 */
#include "audio/eqlink.h"

#include <algorithm>
#include <mutex>

#include "base/numfmt.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/wholefile.h"
#include "os/files.h"
#include "os/shell.h"

namespace om {

namespace {

constexpr const char* kInclude = "talmeric-ombrel.txt";
// eqLink finds its old marker by comparing whole trimmed lines with this text, so after a change
// of wording markers already written would stay behind as ordinary comments.
constexpr const char* kMarker = "# TALMERIC Ombrel (keep last)";
constexpr const char* kHeader =
    "# Made by TALMERIC Ombrel. Changes here are replaced when you pick a preset in Ombrel.\n";
// "Device: all" and "Channel: all" lift any selection made earlier in the file, which would
// otherwise limit the include too. The file name here must match kInclude.
constexpr const char* kTail = "Device: all\nChannel: all\nInclude: talmeric-ombrel.txt\n";

constexpr const char* kNotInstalled =
    "Equalizer APO isn\u2019t installed. Get it free from its website, choose your headphones in its Device "
    "Selector, then try again.";
constexpr const char* kNeedsOK = "Windows needs your OK to change the sound settings.";
constexpr const char* kNotKept =
    "Windows didn\u2019t keep the new preset (something blocked the file). Try again, or run Ombrel as admin once.";

std::mutex gWriteMu;  // one write of the equaliser files at a time

std::string trimWs(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n\f\v") - a + 1);
}

bool endsWith(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// "config.txt" of a folder: false only when it exists and cannot be read.
bool readConfig(const std::string& dir, std::string& text) {
  text.clear();
  std::string path = os::joinPath(dir, "config.txt");
  // A missing file counts as an empty configuration, so the caller can create it.
  if (!os::isFile(path) && !os::isDir(path)) return true;
  return os::readFile(path, text, 16u << 20);
}

}  // namespace

const std::map<std::string, std::string>& eqPresets() {
  static const std::map<std::string, std::string> p = {
      {"off", ""},
      {"footsteps",
       "Preamp: -7 dB\nFilter: ON LSC Fc 120 Hz Gain -4 dB Q 0.7\nFilter: ON PK Fc 2200 Hz Gain 4 dB Q 1.0\n"
       "Filter: ON PK Fc 4200 Hz Gain 5 dB Q 1.2\nFilter: ON PK Fc 8000 Hz Gain 2 dB Q 1.0\n"},
      {"bass", "Preamp: -6 dB\nFilter: ON LSC Fc 105 Hz Gain 6 dB Q 0.7\n"},
      {"voice",
       "Preamp: -4 dB\nFilter: ON HP Fc 100 Hz\nFilter: ON PK Fc 1500 Hz Gain 3 dB Q 1.0\n"
       "Filter: ON PK Fc 3500 Hz Gain 3 dB Q 1.2\n"},
      {"night", "Preamp: -3 dB\nFilter: ON LSC Fc 150 Hz Gain -6 dB Q 0.7\nFilter: ON HSC Fc 9000 Hz Gain -3 dB Q 0.7\n"},
      {"clarity", "Preamp: -4 dB\nFilter: ON HSC Fc 6000 Hz Gain 4 dB Q 0.7\nFilter: ON PK Fc 300 Hz Gain -2 dB Q 1.0\n"},
  };
  return p;
}

// A name that is not in the table gives an empty text, the same as "off".
std::string eqText(const std::string& preset, const std::vector<double>& bands) {
  if (preset != "custom") {
    auto it = eqPresets().find(preset);
    return it == eqPresets().end() ? "" : it->second;
  }
  // The preamp cuts by the largest boost, so gains of 3, 6 and -2 give a cut of 6 and the highest
  // band ends at 0 dB. Starting from 0 means a curve of cuts alone gets no preamp change.
  double m = 0;
  std::string parts;
  for (size_t i = 0; i < 10; i++) {
    double b = i < bands.size() ? bands[i] : 0;
    if (b > m) m = b;
    if (i) parts += "; ";
    parts += std::to_string(eqFreqs[i]) + " " + ftoa1(b);
  }
  return "Preamp: -" + ftoa1(m) + " dB\nGraphicEQ: " + parts + "\n";
}

std::pair<std::string, bool> eqLink(const std::string& config) {
  std::string t = config;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ')) t.pop_back();
  // Trailing blanks are ignored here, and the text goes back untouched. kTail has bare line feeds,
  // so a block with CRLF endings does not match and is rewritten below.
  if (endsWith(t + "\n", kTail)) return {config, false};

  std::string unix;
  for (size_t i = 0; i < config.size(); i++)
    if (!(config[i] == '\r' && i + 1 < config.size() && config[i + 1] == '\n')) unix.push_back(config[i]);
  std::string kept;
  size_t at = 0;
  // Reaching at == size handles a last line without a newline, and the empty line this adds
  // otherwise is trimmed afterwards.
  while (at <= unix.size()) {
    size_t nl = unix.find('\n', at);
    if (nl == std::string::npos) nl = unix.size();
    std::string line = unix.substr(at, nl - at);
    std::string tl = trimWs(line);
    // Any line that mentions the include file is dropped, wherever it stands, so the block is
    // moved to the end and not loaded twice.
    if (tl.find(kInclude) == std::string::npos && tl != kMarker) kept += line + "\n";
    at = nl + 1;
  }
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == ' ')) kept.pop_back();
  if (!kept.empty()) kept += "\n";
  return {kept + kMarker + "\n" + kTail, true};
}

std::string eqDir() {
  // The fixed path is the fallback when the variable is unset or its folder lacks the program.
  for (std::string base : {os::envVar("ProgramFiles"), std::string("C:\\Program Files")}) {
    if (base.empty()) continue;
    std::string d = os::joinPath(os::joinPath(base, "EqualizerAPO"), "config");
    if (os::isDir(d)) return d;
  }
  return "";
}

EqWriteResult eqWrite(const std::string& preset, const std::vector<double>& bands) {
  std::lock_guard<std::mutex> l(gWriteMu);
  std::string dir = eqDir();
  if (dir.empty()) return {kNotInstalled, false};
  std::string inc = os::joinPath(dir, kInclude);
  std::string body = std::string(kHeader) + eqText(preset, bands);
  // The include file goes first, so "config.txt" is never linked to a file that failed to be
  // written.
  if (!replaceFile(inc, body, false)) return {kNeedsOK, true};
  std::string back;
  if (!os::readFile(inc, back, 16u << 20) || back != body) return {kNotKept, true};
  std::string config;
  // A "config.txt" that is there but cannot be read holds the user's set-up:
  // it is left alone, and the elevated copy may read it.
  if (!readConfig(dir, config)) return {kNeedsOK, true};
  auto [text, changed] = eqLink(config);
  if (changed && !replaceFile(os::joinPath(dir, "config.txt"), text, false)) return {kNeedsOK, true};
  return {"", false};
}

void eqWriteAdmin() { os::shellRunAs(selfExe(), "--eq"); }

Json eqInfo() {
  std::string dir = eqDir();
  bool installed = !dir.empty();
  bool linked = false, found = false;
  if (installed) {
    std::string config;
    // eqLink serves as a test here: no change needed means the block is already last.
    linked = readConfig(dir, config) && !eqLink(config).second;
    Snapshot s = snapshot();
    std::string inc;
    found = os::readFile(os::joinPath(dir, kInclude), inc, 16u << 20) &&
            inc.find(trimWs(eqText(s->sound.preset, s->sound.bands))) != std::string::npos;
  }
  // Without the link "current" is true whatever the include file holds, so a mismatch is reported
  // only for a linked set-up.
  return Json{{"installed", installed}, {"linked", linked}, {"current", found || !linked}};
}

}  // namespace om
