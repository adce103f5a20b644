// libFuzzer target for the mods feature's readers of outside files: zip
// archives (open, then read every entry with the declared-size and CRC
// checks) and BepInEx settings files. With ZIP_SEEDS set to a folder, the
// crafted archives of the unit tests are written there first as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "mods/bepcfg.h"
#include "mods/zip.h"
#include "../mods/zipmake.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("ZIP_SEEDS");
  if (!dir) return 0;
  zipmake::Item bomb{"bomb.bin", std::string(1 << 16, '\0')};
  bomb.fakeUsize = 100;
  zipmake::Item crc{"a.txt", "text"};
  crc.crcXor = 1;
  zipmake::Item m12{"a.txt", "text"};
  m12.method = 12;
  zipmake::Item past{"a.txt", "text"};
  past.fakeLocal = 1 << 20;
  std::vector<std::string> seeds = {
      zipmake::make({{"plugins/A.dll", "AAAA"}, {"config/a.cfg", "[A]\nx = 1\n"}, {"dir/", "", false}}),
      zipmake::make({{"plugins/A.dll", "AAAA"}, {"b", "stored", false}}, true),
      zipmake::make({bomb}), zipmake::make({crc}), zipmake::make({m12}), zipmake::make({past}),
      zipmake::make({{"..\\..\\evil.dll", "x"}, {"C:/evil.dll", "y"}}),
  };
  for (size_t i = 0; i < seeds.size(); i++)
    std::ofstream(std::string(dir) + "/seed-zip-" + std::to_string(i), std::ios::binary) << seeds[i];
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  om::Zip z;
  if (om::zipOpen(s, z).empty()) {
    size_t n = 0;
    for (const auto& e : z.entries) {
      if (n++ > 64) break;
      uint64_t seen = 0;
      om::zipRead(z, e, [&](const char*, size_t k) {
        seen += k;
        if (seen > e.usize) abort();  // never past the declared size
        return seen < (64u << 20);
      });
    }
  }
  om::parseCfg(s);
  double lo, hi;
  om::cfgRangeRe(s, lo, hi);
  return 0;
}
