// libFuzzer target for the readers of other programs' files: Valve's text
// key-values, MicrosoftGame.config, Epic's manifests, uninstall commands and
// icon values, Steam's binary key-values and play-time records, and the path
// helpers those values go through.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/lower.h"
#include "core/paths.h"
#include "games/scanners.h"
#include "games/steamlocal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  om::vdfVals(s);
  om::vdfPairs(s, 2000);
  om::MsGameCfg cfg;
  if (om::readMsGameCfg(s, cfg)) {
    om::packageToken(cfg.identity);
    om::publisherID(cfg.publisher);
  }
  om::EpicItem item;
  om::readEpicItem(s, item);
  om::RiotUninstall riot;
  om::riotUninstall(s, riot);
  om::iconProgram(s);
  om::cleanPath(s);
  om::safeJoin("/base", s);
  om::safeName(s);
  om::lowerText(s);
  om::urlq(s);
  om::kvNode root = om::readBinKV(s);
  if (!root.sub.empty()) (void)root.sub[0].child("stats");
  std::vector<std::pair<std::string, int64_t>> found;
  om::scanPlaytime(s, found);
  return 0;
}
