// The soundboard's library ("clips.json": names, boards, pictures, trims,
// deletes) and its player, which the voice engine mixes into each block.
#include <algorithm>
#include <cmath>

#include "audio/soundboard.h"
#include "audio/voicefx.h"
#include "core/services.h"
#include "core/store.h"
#include "core/wholefile.h"
#include "os/files.h"

namespace om {

namespace {

constexpr size_t kMaxBoards = 20, kMaxBoard = 30, kMaxName = 40;

double round1(double x) { return std::round(x * 10) / 10; }

std::string metaPath() { return os::joinPath(sfxDir(), "clips.json"); }

// False when "clips.json" holds something that could not be read and could
// not be moved aside either: writing then would lose it.
bool gMetaBlocked = false;

// Text of nothing but white space becomes "", which sfxEdit skips and sfxTrim takes as "keep the
// name".
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(a, b - a + 1);
}

// Cuts to at most max bytes without splitting a character: with max 40, 39 ASCII letters and a
// two-byte letter, s[40] is a continuation byte, so n steps back to 39 and that letter goes whole.
void cutUtf8(std::string& s, size_t max) {
  if (s.size() <= max) return;
  size_t n = max;
  while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
  s.resize(n);
}

// Seconds from outside as a sample count, held to what a clip can be.
long samplesOf(double sec) {
  if (!std::isfinite(sec) || sec <= 0) return 0;
  // The cap of one hour comes before the cast: 3600 s is 172,800,000 samples, which still fits a
  // 32-bit long.
  return long(std::min(sec, 3600.0) * kSfxRate);
}

int64_t nowSec() { return sfxNowMs() / 1000; }

}  // namespace

std::mutex& sfxMetaMu() {
  static std::mutex mu;
  return mu;
}

// Reads the file afresh on each call and resets gMetaBlocked, so saving works again once the file
// can be read or moved aside.
std::map<std::string, SfxClip> sfxMeta() {
  std::map<std::string, SfxClip> recs;
  gMetaBlocked = false;
  std::string path = metaPath();
  if (!os::isFile(path)) return recs;
  std::string text;
  bool readable = os::readFile(path, text, 256u << 20);
  if (readable && fromJson(text, recs)) return recs;
  recs.clear();
  // Kept aside for the user, so that the next save does not drop every name.
  if (keepAside(path, text, readable).empty()) gMetaBlocked = true;
  return recs;
}

bool sfxMetaSave(const std::map<std::string, SfxClip>& recs) {
  if (gMetaBlocked) return false;
  std::optional<std::string> text = toJson(recs);
  return text && replaceFile(metaPath(), *text, true);
}

// Reads, changes and writes under one lock, so that no other edit falls in between and gets lost.
// sfxMeta and sfxMetaSave take no lock themselves, as the mutex is not recursive.
void sfxMetaSet(const SfxClip& c) {
  std::lock_guard<std::mutex> l(sfxMetaMu());
  auto recs = sfxMeta();
  recs[c.id] = c;
  sfxMetaSave(recs);
}

std::vector<SfxClip> sfxListAll() {
  std::vector<SfxClip> out;
  {
    std::lock_guard<std::mutex> l(sfxMetaMu());
    for (auto& [id, c] : sfxMeta()) {
      out.push_back(c);
      // The map's key wins over the id stored inside the record.
      out.back().id = id;
    }
  }
  std::string dir = sfxDir();
  std::vector<os::DirEntry> files;
  os::listDir(dir, files);
  // The binary search needs the entries in ascending order of name.
  auto has = [&](const std::string& id) {
    std::string name = id + ".wav";
    auto it = std::lower_bound(files.begin(), files.end(), name,
                               [](const os::DirEntry& e, const std::string& n) { return e.name < n; });
    return it != files.end() && it->name == name && !it->dir;
  };
  out.erase(std::remove_if(out.begin(), out.end(), [&](const SfxClip& c) { return !sfxValidID(c.id) || !has(c.id); }),
            out.end());
  // Clips made in the same second keep the map's order, by id.
  std::stable_sort(out.begin(), out.end(), [](const SfxClip& a, const SfxClip& b) { return a.at > b.at; });
  return out;
}

// An absent option leaves its field alone, while an empty list or an empty picture clears it.
// Board names over the limit are skipped, not cut.
std::string sfxEdit(const std::string& id, const std::optional<std::vector<std::string>>& sets,
                    const std::optional<std::string>& img) {
  if (!sfxValidID(id)) return "not found";
  std::lock_guard<std::mutex> l(sfxMetaMu());
  auto recs = sfxMeta();
  auto it = recs.find(id);
  if (it == recs.end()) return "That clip is gone.";
  if (sets) {
    std::vector<std::string> boards;
    for (const std::string& s : *sets) {
      std::string t = trimmed(s);
      if (t.empty() || t.size() > kMaxBoard) continue;
      boards.push_back(t);
      if (boards.size() == kMaxBoards) break;
    }
    it->second.sets = boards;
  }
  if (img && img->size() <= kMaxImg && (img->empty() || imgDataURL(*img))) it->second.img = *img;
  if (!sfxMetaSave(recs)) return "Ombrel couldn't save the clip list.";
  return "";
}

// For a 2 s clip (96,000 samples), start 0.5 and end 1.5 give a = 24,000 and len = 72,000, so
// 48,000 samples stay. An end past the clip counts as its own end.
SfxClipOut sfxTrim(const std::string& id, const std::string& name, double start, double end) {
  if (!sfxValidID(id)) return {{}, "not found"};
  std::optional<std::vector<float>> snd = wavRead(id);
  if (!snd) return {{}, "That clip is gone."};
  long a = samplesOf(start), b = samplesOf(end), len = long(snd->size());
  if (b > 0 && b <= len) len = b;
  // Also turns away an end before the start and a file without samples, so the iterators below
  // stay in range and more than 2400 samples (0.05 s) remain.
  if (a >= len - 2400) return {{}, "Keep at least a moment of it."};
  std::vector<float> kept(snd->begin() + a, snd->begin() + len);
  size_t n = kept.size(), fade = std::min<size_t>(240, n);
  // Fades 5 ms in and out, down to zero at both edges, so the cut makes no click.
  for (size_t i = 0; i < fade; i++) {
    float g = float(i) / 240.0f;
    kept[i] *= g;
    kept[n - 1 - i] *= g;
  }
  if (!replaceFile(os::joinPath(sfxDir(), id + ".wav"), wavOf(kept), true))
    return {{}, "Windows couldn't save the clip."};
  std::lock_guard<std::mutex> l(sfxMetaMu());
  auto recs = sfxMeta();
  // Makes a record when the clip had none; it gets the present time below.
  SfxClip& c = recs[id];
  c.id = id;
  c.sec = round1(double(n) / kSfxRate);
  std::string nm = trimmed(name);
  if (!nm.empty()) {
    cutUtf8(nm, kMaxName);
    c.name = nm;
  }
  if (c.at == 0) c.at = nowSec();
  sfxMetaSave(recs);
  return {c, ""};
}

// A clip being played goes on, since the player holds its samples in memory. If the save fails,
// sfxListAll hides the leftover record once the file is gone.
void sfxDelete(const std::string& id) {
  if (!sfxValidID(id)) return;
  os::removeFile(os::joinPath(sfxDir(), id + ".wav"));
  std::lock_guard<std::mutex> l(sfxMetaMu());
  auto recs = sfxMeta();
  if (recs.erase(id)) sfxMetaSave(recs);
}

// ---- the player ---------------------------------------------------------------

std::string sfxPlay(const std::string& id, bool loop) {
  SfxLive& L = sfxLive();
  if (id.empty()) {
    std::lock_guard<std::mutex> l(L.mu);
    L.clip.clear();
    L.loaded = false;
    L.pos = 0;
    L.playing.clear();
    return "";
  }
  if (!sfxValidID(id)) return "not found";
  // Read before the lock is taken, so the engine thread does not wait for the disk in sfxMix. A
  // failed read leaves the present sound playing.
  std::optional<std::vector<float>> snd = wavRead(id);
  if (!snd) return "That clip is gone.";
  std::lock_guard<std::mutex> l(L.mu);
  L.clip = std::move(*snd);
  L.loaded = true;
  L.pos = 0;
  L.loop = loop;
  L.playing = id;
  return "";
}

// Adds to what block already holds, at 0.9 of the clip's level. pos carries over between calls, so
// a clip spans blocks and a loop can restart in mid-block.
void sfxMix(float* block, int n) {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  if (!L.loaded) return;
  for (int i = 0; i < n; i++) {
    if (L.pos >= L.clip.size()) {
      // An empty clip ends even when looped, as it has no sample to read.
      if (L.loop && !L.clip.empty()) {
        L.pos = 0;
      } else {
        // Emptied in place: the engine thread never frees memory while it runs a block.
        L.loaded = false;
        L.pos = 0;
        L.playing.clear();
        return;
      }
    }
    block[i] += 0.9f * L.clip[L.pos++];
  }
}

bool sfxPlaying() {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  return L.loaded;
}

std::string sfxPlayingID() {
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  return L.playing;
}

}  // namespace om
