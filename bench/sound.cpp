// The soundboard's list as the panel asks for it every 2.5 s: "/api/sfx"
// with 500 clips (their records in "clips.json" and their files). Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/soundboard.h"
#include "os/files.h"
#include "server/routes.h"

namespace {

using namespace om;

void BM_SoundList500(benchmark::State& st) {
  namespace fs = std::filesystem;
  // The process id keeps two runs at once apart; clearing the folder first drops clips left by an
  // earlier run that had the same id.
  fs::path root = fs::temp_directory_path() / ("ombrel-bench-sfx-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  std::string wav = wavOf(std::vector<float>(48000, 0.25f));
  std::map<std::string, SfxClip> recs;
  for (int i = 0; i < 500; i++) {
    SfxClip c;
    // Ids step by 1000 ms, so each clip gets its own, and c.at below is the same moment in
    // seconds: clip 2 has 1700000002000 and 1700000002.
    c.id = sfxIDOf(1700000000000 + i * 1000);
    c.name = "Clip " + std::to_string(i);
    c.sec = 1;
    c.at = 1700000000 + i;
    if (i % 3 == 0) c.sets = {"Memes", "Loud"};
    os::writeFile(os::joinPath(sfxDir(), c.id + ".wav"), wav, true);
    recs[c.id] = c;
  }
  {
    // The lock is held across the save, and released before the timed handler calls.
    std::lock_guard<std::mutex> l(sfxMetaMu());
    sfxMetaSave(recs);
  }
  http::addSoundRoutes();
  const http::Route* r = http::findRoute("GET", "/api/sfx");
  http::Request q;
  q.method = "GET";
  q.path = "/api/sfx";
  // The handler is called directly, so no socket or request parsing is timed.
  for (auto _ : st) benchmark::DoNotOptimize(r->handler(q).body.size());
  fs::remove_all(root);
}
BENCHMARK(BM_SoundList500)->Unit(benchmark::kMillisecond);

}  // namespace
