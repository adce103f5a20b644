// Instant replay: Windows' background recording (Game DVR) switched through
// its registry values, a clip asked for with the Game Bar's "record that"
// chord, the clip files found in the Captures (and Videos) folder, the wait
// for a new clip after the chord, and uploads to the maker's service.
// scanClips, saveClip, afterClip, replayEnsure, replayEnabled and clipFail
// are declared in core/services.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

namespace om {

struct Clip {
  std::string ID;
  std::string Name;
  int64_t Size = 0;
  int64_t At = 0;
  std::string Up;
  std::string path;  // memory only
};

inline constexpr const char* kClipOffMsg =
    "No clip: Windows' background recording is off. Ombrel turned it back on; try again.";
inline constexpr const char* kClipNoneMsg =
    "No clip came out. Game Bar only records games (not the desktop), and needs background recording on.";

void setReplayEnabled(bool on);
std::string videosDir();
std::string capturesDir();
std::optional<Clip> clipByID(const std::string& id);
// The published list (newest first, at most 60) and the id being uploaded.
std::pair<std::vector<Clip>, std::string> clipList();
// (share link, error text): exactly one is empty.
std::pair<std::string, std::string> uploadClip(const Clip& c);

// The waits of afterClip (tests make them instant) and the clip scan's clock.
extern std::function<void(int ms)> gClipSleep;
extern std::function<int64_t()> gClipNow;
// The upload's whole-exchange limit in milliseconds.
extern int gUploadTimeoutMs;

}  // namespace om

OM_FIELDS(om::Clip, OM_FK("id", ID), OM_FK("name", Name), OM_FK("size", Size), OM_FK("at", At),
          OM_FK("up", Up, om::kOmitEmpty))
