// The mods feature: unpacking a 100 MB mod-like archive (tsExtract) against
// `unzip -qo` on the same file in the same run (goal: within 1.5x), and the
// "/api/mods" listing with 5 installed games of 100 mods each (goal: under 100 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "../tests/mods/zipmake.h"
#include "core/store.h"
#include "games/library.h"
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

}  // namespace
