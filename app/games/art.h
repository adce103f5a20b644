// Game art: the pictures the games page shows for each game, from the user's
// own picture, the stores' files, the maker's web service (cached in the data
// folder) and the program's own icon.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace om {

struct Picture {
  std::string bytes;  // empty when there is none
  std::string type;   // "image/png" or "image/jpeg"
};

// The art folder in the data folder (created owner-only when missing).
std::string artDir();
// The user's own picture for a library id, "" when none.
std::string artCustom(const std::string& id);
// Stores (or, with empty bytes, removes) the user's own picture; "" on
// success, else the sentence for the user.
std::string setCustomArt(const std::string& id, const std::string& bytes);
// The program's icon at 256 x 256 as PNG, "" when none; cached per path.
std::string exeIconPNG(const std::string& path);
// Straight-alpha RGBA of an icon drawn as premultiplied BGRA; an icon drawn
// without any alpha is made opaque wherever it has colour.
std::vector<uint8_t> iconRGBA(const std::vector<uint8_t>& bgra);
// The cached web picture of a game name and kind ("cover", "hero"...), ""
// when the service has none (yet).
std::string siteArt(const std::string& name, const std::string& kind);
// One picture of one game: kind "cover", "hero", "logo" or "icon".
Picture gameArt(const std::string& id, const std::string& kind);
// The picture kinds a request may ask for: "cover", "hero", "logo", "icon".
bool isArtKind(std::string_view kind);
// Reads a picture file (at most 12 MiB, not empty) with its content type.
Picture readPicture(const std::string& path);

// What the web service answered a GET: status and body (status 0 when it
// could not be asked).
using ArtFetch = std::function<std::pair<int, std::string>(const std::string& path)>;
// Replaces how web art is fetched (tests, and the service client once it runs).
void setArtFetch(ArtFetch f);

}  // namespace om
