// Bringing keys over from Elgato's Stream Deck app: its data folder under
// APPDATA is read (never written) for profiles, their pages and the app's
// installed icon packs.
//
// Everything there is outside input: every path taken from its files is
// cleaned and kept inside the Elgato folder, no junction or link is followed,
// sizes are checked before a file is read, and JSON values of the wrong type
// count as missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace om {

// A profile as listed to the panel; `dir` stays in the program.
struct ElProfile {
  std::string id, name, model;
  int pages = 0;
  std::string dir;
};

struct ElButton {
  std::string img, title;
  DeckAct act;
  std::string was;
};

// A converted page. `at` is its place among the profile's pages (from 1), so
// that the panel can point page keys at where that page landed.
struct ElPage {
  std::string name;
  int cols = 0, rows = 0;
  std::vector<ElButton> buttons;
  int at = 0;
};

// An icon pack installed in the Elgato app; `dir` stays in the program.
struct ElPack {
  std::string name;
  int n = 0;
  std::string dir;
};

// The Elgato app's folder (APPDATA\Elgato\StreamDeck); "" when APPDATA is
// unset or empty, so that a relative folder is never read.
std::string elgatoDir();
// base joined with a relative path from an Elgato file and cleaned; "" unless
// it lies inside the Elgato folder (compared without regard to case) with no
// reparse point on the way down from that folder.
std::string elgatoFile(std::string_view base, std::string_view rel);
// A picture file as a data URL (PNG, JPEG, SVG, GIF by extension); "" when it
// is missing, a folder, empty, larger than limit or of another type.
std::string dataURLOf(const std::string& path, size_t limit);
// The largest key picture taken from the Elgato app's profiles and icons.
constexpr size_t kPictureBytes = 1500000;

std::vector<ElProfile> elgatoProfiles();
// The page manifests of a profile folder, default page first, at most 20.
std::vector<std::string> elPageManifests(const std::string& profileDir);
// The pages of a listed profile; nothing when no listed profile has this id.
std::optional<std::vector<ElPage>> elgatoProfile(const std::string& id);

struct ElPos {
  int col = 0, row = 0;
  bool ok = false;
};
// "3,1" -> column 3, row 1.
ElPos elPos(std::string_view text);
// An Elgato action as a deck action; an empty type for none. settings,
// states and state are the action's JSON values as they came (any type).
DeckAct elAct(std::string_view uuid, const Json& settings, const Json& states, const Json& state);

// A picture of that name in the Elgato app's icon packs, "" when none.
std::string elPackIcon(std::string_view imagePath);
// The same over a listing of the packs' files made once (name lower-cased,
// full path; per pack in walk order), for many look-ups in a row.
using ElPackFiles = std::vector<std::vector<std::pair<std::string, std::string>>>;
ElPackFiles elPackFiles();
std::string elPackIcon(const ElPackFiles& files, std::string_view imagePath);
// The Elgato app's icon packs that hold at least one file.
std::vector<ElPack> elgatoPacks();

struct PacksBrought {
  int packs = 0, icons = 0;
};
// Copies every Elgato app pack whose name is not in the pack store yet.
PacksBrought importElgatoPacks();

// The value of an object's key matched without regard to case (an exact
// match first); null when absent or when `obj` is not an object.
const Json* jsonKey(const Json& obj, std::string_view key);

}  // namespace om

OM_FIELDS(om::ElProfile, OM_F(id), OM_F(name), OM_F(model), OM_F(pages))
OM_FIELDS(om::ElButton, OM_F(img), OM_F(title), OM_F(act), OM_F(was))
OM_FIELDS(om::ElPage, OM_F(name), OM_F(cols), OM_F(rows), OM_F(buttons), OM_F(at))
OM_FIELDS(om::ElPack, OM_F(name), OM_F(n))
