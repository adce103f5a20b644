// A whole library scan of a synthetic PC: one Steam library with 900 app
// manifests (each game folder with a program and a crash reporter, a cover in
// the picture cache for every third) and 200 uninstall entries of which half
// are games of known publishers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/config.h"
#include "base/png.h"
#include "games/library.h"
#include "os/fake_host.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so the file is written out and closed by the end of this statement.
  std::ofstream(p, std::ios::binary) << bytes;
}

// Builds the fake PC on disk and in the fake registry, and deletes its folder when destroyed. The
// registry entries hold paths below that folder, so the object must outlive the scans.
struct SyntheticPc {
  std::string root;
  SyntheticPc() {
    // The process id keeps two runs at the same time out of each other's folders; leftovers under
    // the same name are removed next.
    root = (fs::temp_directory_path() / ("ombrel-bench-pc-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    std::string steam = root + "/Steam";
    // Encoded once and written for each cover, as 60 x 90 pixels of four bytes each.
    std::string cover = om::encodeRGBA(std::vector<uint8_t>(60 * 90 * 4, 128), 60, 90);
    for (int i = 0; i < 900; i++) {
      std::string id = std::to_string(1000 + i), dir = "Game " + id;
      put(steam + "/steamapps/appmanifest_" + id + ".acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"Game " + id +
              "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
              "\"\n\t\"LastPlayed\"\t\t\"1700000000\"\n\t\"SizeOnDisk\"\t\t\"123456789\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"" +
              id + "1\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"1234567890\"\n\t\t}\n\t}\n}\n");
      put(steam + "/steamapps/common/" + dir + "/game.exe", std::string(4096, 'x'));
      // The crash reporter is twice the size of the game program, so choosing the largest file
      // would pick the wrong one.
      put(steam + "/steamapps/common/" + dir + "/bin/CrashReporter.exe", std::string(8192, 'x'));
      if (i % 3 == 0) put(steam + "/appcache/librarycache/" + id + "_library_600x900.jpg", cover);
    }
    auto& s = om::fakeos::state();
    // Held to the end of the constructor, as the registry map is filled below.
    std::lock_guard<std::mutex> l(s.mu);
    s.reg["HKCU\\Software\\Valve\\Steam\\SteamPath"] = steam;
    const std::string un = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    for (int i = 0; i < 200; i++) {
      std::string k = un + "{entry-" + std::to_string(i) + "}\\";
      s.reg[k + "DisplayName"] = "Title " + std::to_string(i);
      // Odd entries get the known publisher, which makes 100 of the 200.
      s.reg[k + "Publisher"] = i % 2 ? "Ubisoft Entertainment" : "Some Tools Ltd";
      s.reg[k + "InstallLocation"] = root + "/Other/" + std::to_string(i);
      // Follows the Windows form of a quoted program path, a comma and an icon index. These
      // program files are not created on disk.
      s.reg[k + "DisplayIcon"] = "\"" + root + "/Other/" + std::to_string(i) + "/title.exe\",0";
    }
  }
  ~SyntheticPc() { fs::remove_all(root); }
};

void BM_ScanSyntheticPc(benchmark::State& st) {
  // Static, because the library may call this function several times to settle on an iteration
  // count; the thousands of files are then written only once, outside the timed loop.
  static SyntheticPc pc;
  om::Config cfg = om::defaultConfig();
  size_t n = 0;
  for (auto _ : st) {
    auto games = om::buildLibrary(cfg);
    n = games.size();
    benchmark::DoNotOptimize(games.data());
  }
  // Reports how many games the last scan found, so a change in speed can be told from a change in
  // the result.
  st.counters["games"] = double(n);
}
BENCHMARK(BM_ScanSyntheticPc)->Unit(benchmark::kMillisecond);

}  // namespace
