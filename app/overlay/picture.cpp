// Decoded crosshair pictures, kept by their data-URL text. The cache is small
// and emptied whole when full: a user switches between a handful of pictures.
#include <map>
#include <mutex>

#include "base/base64.h"
#include "overlay/xrender.h"

namespace om {

namespace {

constexpr size_t kPrefixLen = 22;  // "data:image/png;base64,"
constexpr int kMaxSide = 256;
constexpr size_t kMaxEntries = 50;

std::mutex gPicMu;
std::map<std::string, std::shared_ptr<const Image>>& picCache() {
  static std::map<std::string, std::shared_ptr<const Image>> m;
  return m;
}

}  // namespace

std::shared_ptr<const Image> decodePic(const std::string& url) {
  {
    std::lock_guard<std::mutex> l(gPicMu);
    auto it = picCache().find(url);
    if (it != picCache().end()) return it->second;
  }
  if (url.size() <= kPrefixLen) return nullptr;
  auto bytes = b64decode(std::string_view(url).substr(kPrefixLen));
  static const char sig[] = "\x89PNG\r\n\x1a\n";
  if (!bytes || bytes->compare(0, 8, sig, 8) != 0) return nullptr;
  auto im = std::make_shared<Image>();
  // decodeImage reads the size from the header and refuses before decoding.
  if (!decodeImage(*bytes, kMaxSide, *im)) return nullptr;
  std::lock_guard<std::mutex> l(gPicMu);
  auto& cache = picCache();
  if (cache.size() > kMaxEntries) cache.clear();
  cache[url] = im;
  return im;
}

}  // namespace om
