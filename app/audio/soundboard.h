// The soundboard: a recorder that keeps the last 15 seconds of what the PC
// plays (or of the microphone) in memory while someone keeps it alive, clips
// cut from it as 16-bit WAV files in the "sounds" folder with their records in
// "clips.json", and a player that the voice engine mixes into its output.
//
// Guarantees: "clips.json" and trimmed WAV files are replaced whole (written
// under a temporary name, then renamed), so a failed write leaves the old
// file; a "clips.json" that cannot be read is kept aside as "clips.json.bad"
// before anything new is written. Clip ids are unique within the folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace om {

inline constexpr int kSfxRate = 48000;
inline constexpr size_t kSfxRing = 720000;  // 15 s

// One clip's record, as stored in "clips.json" and sent to the panel.
struct SfxClip {
  std::string id, name;
  double sec = 0;
  int64_t at = 0;
  std::vector<std::string> sets;
  std::string img;
};

using SfxClock = std::chrono::steady_clock;

// The live state (`sfxLive`), all under `mu`. It may be taken while the voice
// engine's lock is held, never the reverse.
struct SfxLive {
  std::mutex mu;
  std::string src;  // "mic" or "out"; "" before the first keep-alive
  SfxClock::time_point deadline{};
  bool running = false;
  std::vector<float> ring;  // kSfxRing samples once made
  size_t at = 0;            // where the next sample goes
  size_t kept = 0;          // newest samples that belong to the current source
  std::string err;
  // The player.
  std::vector<float> clip;
  bool loaded = false;
  size_t pos = 0;
  bool loop = false;
  std::string playing;
  int64_t lastIdMs = 0;  // the last clip id handed out, as milliseconds
};
SfxLive& sfxLive();

// Unix time in milliseconds; tests replace it.
extern std::function<int64_t()> sfxNowMs;

// The soundboard folder (made, owner-only, when missing).
std::string sfxDir();
// An id from outside: 1..19 characters of a-z and 0-9.
bool sfxValidID(std::string_view id);
// The id of a moment: milliseconds in base 36.
std::string sfxIDOf(int64_t ms);
// Appends captured samples to the ring (the recorder's step).
void sfxPush(const float* s, size_t n);
// {"listening","src","have","err","playing","loop"}.
Json sfxState();

// The clip file: 44 header bytes, then 16-bit samples.
std::string wavOf(const std::vector<float>& samples);
// A clip's samples from its file, or nothing.
std::optional<std::vector<float>> wavRead(const std::string& id);

// Clips the last seconds: the record, or the error sentence.
struct SfxClipOut {
  SfxClip clip;
  std::string err;
};
SfxClipOut sfxClipRecord(double sec);

// ---- the library ("clips.json") and the player -----------------------------

std::mutex& sfxMetaMu();
// The records (empty when the file is missing or unreadable; an unreadable
// file is moved aside first). Callers hold sfxMetaMu.
std::map<std::string, SfxClip> sfxMeta();
// Writes the records (callers hold sfxMetaMu); false when it failed.
bool sfxMetaSave(const std::map<std::string, SfxClip>& recs);
void sfxMetaSet(const SfxClip& c);
// The records whose file exists, newest first.
std::vector<SfxClip> sfxListAll();
// Changes boards and/or picture (nothing = leave alone); "" or the error.
std::string sfxEdit(const std::string& id, const std::optional<std::vector<std::string>>& sets,
                    const std::optional<std::string>& img);
// Cuts a clip to start..end seconds (end 0 = its end) and renames it.
SfxClipOut sfxTrim(const std::string& id, const std::string& name, double start, double end);
void sfxDelete(const std::string& id);

}  // namespace om

OM_FIELDS(om::SfxClip, OM_F(id), OM_F(name), OM_F(sec), OM_F(at), OM_F(sets, om::kOmitEmpty),
          OM_F(img, om::kOmitEmpty))
