// The mods feature: unpacking a 100 MB mod-like archive (tsExtract) against
// `unzip -qo` on the same file in the same run (goal: within 1.5x), the
// "/api/mods" listing with 5 installed games of 100 mods each (goal: under 100 ms),
// and backing up 300 MB of saves (backupSaves) against one zlib level-6 pass
// over the same files (goal: at least 80 % of its speed; the counter growMiB,
// how much the peak memory grew during the backups, stays under 16).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "../tests/mods/zipmake.h"
#include "core/store.h"
#include "games/library.h"
#include "mods/backups.h"
#include "mods/thunder.h"
#include "os/fake_host.h"
#include "server/routes.h"

namespace fs = std::filesystem;

namespace {

fs::path benchDir() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("ombrel-bench-mods-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// 100 MB in 200 files: libraries, pictures and texts, compressible like real mods.
const std::string& archive() {
  static std::string a = [] {
    std::mt19937 rnd(7);
    std::vector<zipmake::Item> items;
    for (int i = 0; i < 200; i++) {
      std::string data(500000, '\0');
      for (size_t k = 0; k < data.size(); k++) data[k] = char(k % 97 < 40 ? rnd() % 256 : 'a' + k % 13);
      items.push_back({"plugins/file" + std::to_string(i) + (i % 3 ? ".dll" : ".png"), std::move(data)});
    }
    std::string z = zipmake::make(items);
    std::ofstream(benchDir() / "mod.zip", std::ios::binary) << z;
    return z;
  }();
  return a;
}

void BM_ExtractMod(benchmark::State& st) {
  const std::string& a = archive();
  om::TSMod pkg;
  pkg.full = "owner-big";
  pkg.name = "big";
  std::string out = (benchDir() / "ours").string();
  for (auto _ : st) {
    std::string err = om::tsExtract(out, a, pkg);
    if (!err.empty()) st.SkipWithError(err.c_str());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * 100000000);
}
BENCHMARK(BM_ExtractMod)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipSameFile(benchmark::State& st) {
  archive();
  std::string cmd = "unzip -qo '" + (benchDir() / "mod.zip").string() + "' -d '" + (benchDir() / "unzip").string() + "'";
  for (auto _ : st)
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("unzip failed (is it installed?)");
  st.SetBytesProcessed(int64_t(st.iterations()) * 100000000);
}
BENCHMARK(BM_UnzipSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five one-click games in a Steam library, each with 100 plugin folders.
void setUpListing() {
  fs::path root = benchDir() / "pc";
  fs::path steam = root / "Steam";
  fs::create_directories(steam / "steamapps");
  const char* games[][2] = {{"892970", "Valheim"}, {"3527290", "PEAK"}, {"1966720", "Lethal Company"},
                            {"632360", "Risk of Rain 2"}, {"3241660", "REPO"}};
  for (auto& g : games) {
    std::ofstream(steam / "steamapps" / ("appmanifest_" + std::string(g[0]) + ".acf"))
        << "\"AppState\"\n{\n\t\"appid\"\t\t\"" << g[0] << "\"\n\t\"name\"\t\t\"" << g[1] << "\"\n\t\"installdir\"\t\t\""
        << g[1] << "\"\n}\n";
    fs::path dir = steam / "steamapps" / "common" / g[1];
    for (int i = 0; i < 100; i++) {
      fs::path mod = dir / "BepInEx" / "plugins" / ("owner-mod" + std::to_string(i));
      fs::create_directories(mod / "lib");
      std::ofstream(mod / (i % 4 ? "Mod.dll" : "Mod.dll.off")) << "x";
      std::ofstream(mod / "lib" / "Dep.dll") << "x";
    }
    std::ofstream(dir / "doorstop_config.ini") << "[General]\nenabled = true\n";
  }
  ::setenv("APPDATA", (root / "roaming").c_str(), 1);
  ::setenv("USERPROFILE", (root / "home").c_str(), 1);
  {
    auto& s = om::fakeos::state();
    std::lock_guard<std::mutex> l(s.mu);
    s.reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = steam.string();
  }
  om::loadConfig();
  om::rescanLibrary();
  om::http::addModRoutes();
}

void BM_ModsListing(benchmark::State& st) {
  static bool ready = (setUpListing(), true);
  (void)ready;
  const om::http::Route* r = om::http::findRoute("GET", "/api/mods");
  om::http::Request q;
  q.method = "GET";
  q.path = "/api/mods";
  for (auto _ : st) benchmark::DoNotOptimize(r->handler(q));
}
BENCHMARK(BM_ModsListing)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kSaveFiles = 60, kSaveFileBytes = 5000000;  // 300 MB

// Stardew Valley's save folder with 300 MB in 60 files, compressible like
// real saves (runs of text between random bytes), written piece by piece.
fs::path saves() {
  static fs::path dir = [] {
    fs::path root = benchDir() / "pc";
    ::setenv("APPDATA", (root / "roaming").c_str(), 1);
    fs::path d = root / "roaming" / "StardewValley" / "Saves";
    std::mt19937 rnd(11);
    std::string piece(1 << 20, '\0');
    for (size_t f = 0; f < kSaveFiles; f++) {
      fs::create_directories(d / ("Farm_" + std::to_string(f % 6)));
      std::ofstream out(d / ("Farm_" + std::to_string(f % 6)) / ("save" + std::to_string(f)), std::ios::binary);
      for (size_t left = kSaveFileBytes; left;) {
        for (size_t k = 0; k < piece.size(); k++) piece[k] = char(k % 89 < 30 ? rnd() % 256 : "<Farmer>"[k % 8]);
        size_t n = std::min(left, piece.size());
        out.write(piece.data(), std::streamsize(n));
        left -= n;
      }
    }
    return d;
  }();
  return dir;
}

long peakKiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

void BM_BackupSaves300MB(benchmark::State& st) {
  saves();
  const om::ModGame& row = *om::modGame("stardew");
  long before = peakKiB();
  for (auto _ : st) {
    auto [b, err] = om::backupSaves(row);
    if (!err.empty()) st.SkipWithError(err.c_str());
    fs::remove(fs::path(om::backupDir(row)) / b.name);
  }
  st.counters["growMiB"] = double(peakKiB() - before) / 1024;
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(kSaveFiles * kSaveFileBytes));
}
BENCHMARK(BM_BackupSaves300MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same files read and deflated once at level 6, output dropped.
void BM_ZlibPassSameSaves(benchmark::State& st) {
  fs::path d = saves();
  std::string in(256 << 10, '\0'), out(256 << 10, '\0');
  for (auto _ : st) {
    for (auto& e : fs::recursive_directory_iterator(d)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      z_stream zs{};
      deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      int flush = Z_NO_FLUSH;
      do {
        f.read(in.data(), std::streamsize(in.size()));
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(f.gcount());
        flush = f.gcount() == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
          zs.next_out = reinterpret_cast<Bytef*>(out.data());
          zs.avail_out = uInt(out.size());
          deflate(&zs, flush);
        } while (zs.avail_out == 0);
      } while (flush != Z_FINISH);
      deflateEnd(&zs);
    }
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(kSaveFiles * kSaveFileBytes));
}
BENCHMARK(BM_ZlibPassSameSaves)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
