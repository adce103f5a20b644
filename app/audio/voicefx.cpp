/*
 * Repairs voice settings in place: texts are cut, out-of-range amounts replaced and unusable
 * pictures removed. fixVoice handles the whole settings section and calls fixVoiceFx for each own
 * voice it keeps; the amounts run through the fxRanges table, which pairs each field with its
 * limits.
 */
#include "audio/voicefx.h"

#include <cmath>
#include <set>
#include <string_view>

#include "core/repair.h"

namespace om {

// ringHz, echoMs and tremHz need a fallback other than 0, since 0 lies outside their ranges.
const std::vector<FxRange> fxRanges = {
    {"pitch", &VoiceFx::pitch, -12, 12, 0},       {"target", &VoiceFx::target, 0, 600, 0},
    {"formant", &VoiceFx::formant, -8, 8, 0},     {"tune", &VoiceFx::tune, 0, 1, 0},
    {"mono", &VoiceFx::mono, 0, 800, 0},          {"ring", &VoiceFx::ring, 0, 1, 0},
    {"ringHz", &VoiceFx::ringHz, 20, 800, 60},    {"drive", &VoiceFx::drive, 0, 1, 0},
    {"crush", &VoiceFx::crush, 0, 1, 0},          {"lowCut", &VoiceFx::lowCut, 0, 4000, 0},
    {"highCut", &VoiceFx::highCut, 0, 20000, 0},  {"echo", &VoiceFx::echo, 0, 1, 0},
    {"echoMs", &VoiceFx::echoMs, 40, 800, 220},   {"reverb", &VoiceFx::reverb, 0, 1, 0},
    {"trem", &VoiceFx::trem, 0, 1, 0},            {"tremHz", &VoiceFx::tremHz, 1, 20, 6},
    {"chorus", &VoiceFx::chorus, 0, 1, 0},        {"whisper", &VoiceFx::whisper, 0, 1, 0},
    {"noise", &VoiceFx::noise, 0, 1, 0},          {"wobble", &VoiceFx::wobble, 0, 1, 0},
    {"gain", &VoiceFx::gain, -12, 12, 0},
};

namespace {

// Cuts to at most max bytes without splitting a UTF-8 sequence, so a cut name
// never ends in half a character.
void cutUtf8(std::string& s, size_t max) {
  if (s.size() <= max) return;
  // s[n] is the first byte cut off; while it is a continuation byte the cut moves back. "aé" (3
  // bytes) cut to 2 gives "a".
  size_t n = max;
  while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
  s.resize(n);
}

// Checks characters only; "=" passes anywhere, so an accepted picture need not decode.
bool isB64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

// A picture the page can put into markup and addresses as it is: a base64 data
// URL of one of three kinds, or an avatar name (lower-case letters and digits,
// "e:" first for an emoji avatar).
bool okImg(std::string_view s) {
  if (s.empty()) return true;
  if (s.size() > kMaxImg) return false;
  if (s.substr(0, 5) == "data:") return imgDataURL(s);
  if (s.size() > kMaxImgName) return false;
  if (s.substr(0, 2) == "e:") s.remove_prefix(2);
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

bool imgDataURL(std::string_view s) {
  for (std::string_view p : {"data:image/webp;base64,", "data:image/png;base64,", "data:image/jpeg;base64,"}) {
    if (s.substr(0, p.size()) == p) {
      if (s.size() == p.size()) return false;
      for (char c : s.substr(p.size()))
        if (!isB64(c)) return false;
      return true;
    }
  }
  return false;
}

VoiceFx& fixVoiceFx(VoiceFx& v) {
  cutUtf8(v.name, 40);
  cutUtf8(v.cat, 20);
  if (!okImg(v.img)) v.img.clear();
  for (const auto& r : fxRanges) {
    double& x = v.*r.ptr;
    if (!(x >= r.lo && x <= r.hi)) x = r.fallback;  // NaN fails both tests
  }
  // The table admits 0 to 600, but only 0 and 50 upward remain: 30 becomes 0.
  if (v.target != 0 && !(v.target >= 50)) v.target = 0;
  return v;
}

void fixVoice(VoiceCfg& v) {
  // The negated tests also catch NaN, for which each comparison is false.
  if (!(v.hearVol > 0 && v.hearVol <= 1.5)) v.hearVol = 0.8;
  if (!(v.micGain >= -12 && v.micGain <= 18)) v.micGain = 0;
  if (!(v.gate >= 0 && v.gate <= 1)) v.gate = 0.2;
  if (!(v.sens >= -80 && v.sens <= 0)) v.sens = -80;
  if (v.ns < 0 || v.ns > 3) v.ns = 0;
  if (!(v.calib >= 60 && v.calib <= 500)) v.calib = 0;
  for (std::string* s : {&v.mic, &v.out, &v.hearOn})
    if (s->size() > 300) s->clear();
  if (v.preset.empty()) v.preset = "autotoon";
  if (v.favs.size() > kMaxFavs) v.favs.resize(kMaxFavs);

  if (v.mine.size() > kMaxOwnVoices) v.mine.resize(kMaxOwnVoices);
  std::set<std::string> seen;
  size_t total = 0;
  std::vector<VoiceFx> kept;
  kept.reserve(v.mine.size());
  for (auto& fx : v.mine) {
    // insert comes last, so a refused id is not recorded; of voices sharing an id the first stays.
    if (fx.id.empty() || fx.id.size() > 40 || !seen.insert(fx.id).second) continue;
    fixVoiceFx(fx);
    // Counted after the repair, so a picture it removed costs nothing. total never shrinks: once
    // it passes the limit, later pictures go too, however small.
    total += fx.img.size();
    if (total > kMaxImgTotal) fx.img.clear();
    kept.push_back(std::move(fx));
  }
  v.mine = std::move(kept);
}

}  // namespace om
