// A small Elgato Stream Deck app folder made by the tests under APPDATA:
// profiles (Mini, XL, an unknown model, 25 pages, an old single-page one, a
// broken one), pictures in every place a key may keep one, a path that climbs
// out, links, and icon packs.
#pragma once

#include <string>

namespace elfix {

struct Tree {
  std::string appdata;  // APPDATA
  std::string root;     // APPDATA/Elgato/StreamDeck
  std::string outside;  // a picture outside the Elgato folder that must never be read
};

// Writes the whole tree into the current APPDATA.
Tree make();
// A manifest's text for one page with these "col,row" -> action JSON members.
std::string page(const std::string& name, const std::string& actions);
// An action JSON object with one state.
std::string action(const std::string& uuid, const std::string& settings, const std::string& image = "",
                   const std::string& title = "");

}  // namespace elfix
