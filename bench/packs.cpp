// The Elgato app import: copying two icon packs of 3000 pictures each into
// the pack store (goal: under 1 s), and converting a 20-page XL profile whose
// 32 keys each have a picture (goal: under 200 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/store.h"
#include "deck/elgato.h"
#include "deck/packs.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are made first, so callers can write files in any order; the temporary
// stream closes at the end of its statement, so the bytes are written out before the return.
void put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// APPDATA with the Elgato folder, made once.
fs::path elgato() {
  // The initialiser runs on the first call only, so both benchmarks share one tree and its cost
  // stays outside their timed loops.
  static fs::path root = [] {
    fs::path app = fs::temp_directory_path() / ("ombrel-bench-packs-" + std::to_string(::getpid()));
    // A process id can come round again, so a tree left under the same name is cleared first.
    fs::remove_all(app);
    ::setenv("APPDATA", app.c_str(), 1);
    om::loadConfig();
    fs::path el = app / "Elgato" / "StreamDeck";
    std::string picture(2000, 'p');
    for (const char* pack : {"One", "Two"}) {
      fs::path dir = el / "IconPacks" / (std::string(pack) + ".sdIconPack");
      put(dir / "manifest.json", std::string(R"({"Name":")") + pack + R"("})");
      std::string icons = "[";
      for (int i = 0; i < 3000; i++) {
        std::string name = "i" + std::to_string(i) + ".png";
        put(dir / "icons" / name, picture);
        // The comma goes before every entry but the first; i = 1 adds
        // ,{"Path":"i1.png","Name":"Icon 1"}.
        icons += std::string(i ? "," : "") + R"({"Path":")" + name + R"(","Name":"Icon )" + std::to_string(i) + R"("})";
      }
      put(dir / "icons.json", icons + "]");
    }
    fs::path prof = el / "ProfilesV2" / "XL.sdProfile";
    std::string ids;
    for (int p = 0; p < 20; p++) {
      std::string id = "PAGE" + std::to_string(p), actions;
      ids += std::string(p ? "," : "") + "\"" + id + "\"";
      for (int k = 0; k < 32; k++) {
        // Column then row on an 8 by 4 grid: k = 13 gives "5,1" and the last key, 31, gives "7,3".
        std::string pos = std::to_string(k % 8) + "," + std::to_string(k / 8);
        actions += std::string(k ? "," : "") + "\"" + pos + R"(":{"UUID":"com.elgato.streamdeck.system.website",)" +
                   R"("Settings":{"path":"example.com"},"States":[{"Image":"Images/k)" + std::to_string(k) +
                   R"(.png","Title":"Key"}],"State":0})";
        // Each page has its own copies, 20 x 32 = 640 files of 20,000 bytes, about 12.8 MB in all.
        put(prof / "Profiles" / id / "Images" / ("k" + std::to_string(k) + ".png"), std::string(20000, 'k'));
      }
      put(prof / "Profiles" / id / "manifest.json", R"({"Name":"P","Actions":{)" + actions + "}}");
    }
    // The ids listed here must match the folder names under Profiles.
    put(prof / "manifest.json", R"({"Name":"XL","Device":{"Model":"20GAT"},"Pages":{"Pages":[)" + ids + "]}}");
    return el;
  }();
  return root;
}

void BM_ImportElgatoPacks(benchmark::State& st) {
  elgato();
  for (auto _ : st) {
    st.PauseTiming();
    // Emptying the store, untimed, makes every iteration start without the packs the last one
    // copied.
    fs::remove_all(om::packsDir());
    st.ResumeTiming();
    om::PacksBrought b = om::importElgatoPacks();
    // Two packs of 3000 icons each.
    if (b.icons != 6000) st.SkipWithError("not every icon was copied");
  }
}
BENCHMARK(BM_ImportElgatoPacks)->Unit(benchmark::kMillisecond);

void BM_ElgatoProfileXL(benchmark::State& st) {
  elgato();
  // The tree holds a single profile; at() throws if the list comes back empty.
  std::string id = om::elgatoProfiles().at(0).id;
  for (auto _ : st) {
    auto pages = om::elgatoProfile(id);
    if (!pages || pages->size() != 20) st.SkipWithError("pages missing");
    benchmark::DoNotOptimize(pages);
  }
}
BENCHMARK(BM_ElgatoProfileXL)->Unit(benchmark::kMillisecond);

}  // namespace
