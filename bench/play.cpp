// The play statistics and Steam's local data: an achievement list of 2,000
// achievements in 30 languages, the binary reader on 32 MiB of the tiniest
// entries (peak memory reported as a counter; the reader caps a file at
// kMaxKvNodes nodes), the play-time search on 20 MiB of localconfig.vdf, and
// a save of 1,500 records of 120 days, and the longest tick while such saves
// run on another thread.
//
// Release build without sanitizers, 8-core VM, quiet:
//   BM_SteamAchievements2000x30   12.7 ms
//   BM_ReadBinKVTiny32MiB         120 ms, peak 104 MiB (node cap)
//   BM_PlaytimeSearch20MiB        44.2 ms
//   BM_SavePlay1500x120           13.0 ms (8.9 ms CPU)
//   BM_TickDuringSaves            worst tick 0.87 ms
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include "core/config.h"
#include "core/store.h"
#include "games/play.h"
#include "games/steamlocal.h"
#include "os/fake_host.h"

namespace fs = std::filesystem;

namespace {

std::string obj(const std::string& k, const std::string& body) { return std::string(1, '\0') + k + '\0' + body + '\x08'; }
std::string text(const std::string& k, const std::string& v) { return "\x01" + k + '\0' + v + '\0'; }
std::string i32(const std::string& k, int32_t v) { return "\x02" + k + '\0' + std::string((const char*)&v, 4); }

void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string tmpRoot(const char* tag) {
  std::string r = (fs::temp_directory_path() / ("ombrel-bench-" + std::string(tag) + "-" + std::to_string(::getpid()))).string();
  fs::remove_all(r);
  return r;
}

void BM_SteamAchievements2000x30(benchmark::State& st) {
  std::string root = tmpRoot("ach");
  std::string blocks;
  // 63 blocks of 32 achievements (the last one shorter).
  for (int b = 0; b < 63; b++) {
    std::string inner;
    for (int i = b * 32; i < std::min(2000, b * 32 + 32); i++) {
      std::string names, descs;
      for (int l = 0; l < 30; l++) {
        names += text("lang" + std::to_string(l), "Achievement " + std::to_string(i) + " in language " + std::to_string(l));
        descs += text("lang" + std::to_string(l), "Do the thing number " + std::to_string(i));
      }
      inner += obj(std::to_string(i - b * 32), i32("bit", i - b * 32) +
                                                   obj("display", obj("name", names) + obj("desc", descs) + text("hidden", "0")));
    }
    blocks += obj(std::to_string(b), obj("bits", inner));
  }
  put(root + "/appcache/stats/UserGameStatsSchema_10.bin", obj("10", obj("stats", blocks)) + "\x08");
  std::string user;
  for (int b = 0; b < 63; b++) user += obj(std::to_string(b), i32("data", 0x5555) + obj("AchievementTimes", i32("0", 1700000000 + b)));
  put(root + "/appcache/stats/UserGameStats_1_10.bin", obj("cache", user) + "\x08");
  {
    std::lock_guard<std::mutex> l(om::fakeos::state().mu);
    om::fakeos::state().reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = root;
  }
  for (auto _ : st) benchmark::DoNotOptimize(om::steamAchievements("10"));
  st.counters["achievements"] = double(om::steamAchievements("10").size());
  fs::remove_all(root);
}
BENCHMARK(BM_SteamAchievements2000x30)->Unit(benchmark::kMillisecond);

void BM_ReadBinKVTiny32MiB(benchmark::State& st) {
  // Empty-keyed integers in nested objects of 100,000 entries: 6 bytes a node.
  std::string bytes;
  while (bytes.size() < (size_t(32) << 20)) {
    std::string body;
    for (int i = 0; i < 99999; i++) body += i32("", i);
    bytes += obj("", body);
  }
  for (auto _ : st) benchmark::DoNotOptimize(om::readBinKV(bytes).sub.size());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  st.counters["peakMiB"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_ReadBinKVTiny32MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlaytimeSearch20MiB(benchmark::State& st) {
  std::string t = "\"UserLocalConfigStore\"\n{\n\t\"apps\"\n\t{\n";
  for (int i = 0; t.size() < (size_t(20) << 20); i++)
    t += "\t\t\"" + std::to_string(i) + "\"\n\t\t{\n\t\t\t\"LastPlayed\"\t\t\"1700000000\"\n\t\t\t\"Playtime\"\t\t\"" +
         std::to_string(i % 5000) + "\"\n\t\t\t\"cloud\"\n\t\t\t{\n\t\t\t\t\"last_sync_state\"\t\t\"synchronized\"\n\t\t\t}\n\t\t}\n";
  for (auto _ : st) {
    std::vector<std::pair<std::string, int64_t>> found;
    om::scanPlaytime(t, found);
    benchmark::DoNotOptimize(found.size());
  }
}
BENCHMARK(BM_PlaytimeSearch20MiB)->Unit(benchmark::kMillisecond);

// 1,500 games with 120 days each.
void loadBigPlay(const std::string& root) {
  fs::create_directories(root);
  ::setenv("APPDATA", root.c_str(), 1);
  std::string days;
  for (int d = 0; d < 120; d++) days += (d ? "," : "") + ("\"" + om::localDateKey(1780000000, d) + "\":3600");
  std::string file = "{";
  for (int i = 0; i < 1500; i++)
    file += (i ? "," : "") + ("\"game" + std::to_string(i) + ".exe\":{\"total\":432000,\"days\":{" + days + "}}");
  put(om::playFile(), file + "}");
  om::loadPlay();
}

void BM_SavePlay1500x120(benchmark::State& st) {
  std::string root = tmpRoot("play");
  loadBigPlay(root);
  om::Config c = om::defaultConfig();
  c.games["game7.exe"].name = "Seven";
  int64_t t = 1780000000;
  for (auto _ : st) {
    om::playTick("game7.exe", t += 5, c);  // one change, so the save writes
    om::savePlay();
  }
  fs::remove_all(root);
}
BENCHMARK(BM_SavePlay1500x120)->Unit(benchmark::kMillisecond);

// What a save costs the tracker: the longest tick while saves run back to
// back on another thread (the save holds the statistics' lock only to copy
// its pointers).
void BM_TickDuringSaves(benchmark::State& st) {
  std::string root = tmpRoot("playlock");
  loadBigPlay(root);
  om::Config c = om::defaultConfig();
  c.games["game7.exe"].name = "Seven";
  std::atomic<bool> stop{false};
  std::atomic<int64_t> t{1780000000};
  std::thread saver([&] {
    while (!stop) {
      om::playTick("game8.exe", t += 5, c);
      om::savePlay();
    }
  });
  double worstMs = 0;
  for (auto _ : st) {
    auto a = std::chrono::steady_clock::now();
    om::playTick("game7.exe", t += 5, c);
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  stop = true;
  saver.join();
  st.counters["worstTickMs"] = worstMs;
  fs::remove_all(root);
}
BENCHMARK(BM_TickDuringSaves)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace
