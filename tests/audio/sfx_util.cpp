/*
 * Brings the shared soundboard back to a known idle state and plants synthetic clips as a WAV plus
 * a record, so tests need no recorder.
 */
#include "sfx_util.h"

#include <cmath>
#include <cstdlib>

#include "core/services.h"
#include "os/files.h"
#include "tempfiles.h"

namespace sfxtest {

using namespace om;

std::string fresh() {
  std::string dir = testfs::tempDir("sfx");
  ::setenv("APPDATA", dir.c_str(), 1);
  sfxPlay("", false);
  // An earlier test may have left a fixed clock behind.
  sfxNowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  SfxLive& L = sfxLive();
  std::lock_guard<std::mutex> l(L.mu);
  // Zero counts are enough to empty the ring; the samples themselves stay.
  L.kept = 0;
  L.at = 0;
  L.src.clear();
  L.err.clear();
  L.loop = false;
  // Lets a test with a fixed clock predict the clip id exactly.
  L.lastIdMs = 0;
  return dir;
}

std::string putClip(const std::string& id, const std::vector<float>& samples, int64_t at, const std::string& name) {
  os::writeFile(os::joinPath(sfxDir(), id + ".wav"), wavOf(samples), true);
  SfxClip c;
  c.id = id;
  c.name = name;
  // Rounded to tenths of a second: 4800 samples give 0.1, 300 give 0.
  c.sec = std::round(samples.size() / 4800.0) / 10;
  c.at = at;
  sfxMetaSet(c);
  return id;
}

std::vector<float> tone(size_t n, float a) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; i++) v[i] = a * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
  return v;
}

}  // namespace sfxtest
