// libFuzzer target for what the deck reads from other programs and the page:
// the Elgato app's profile and page manifests, key positions and actions, an
// icon pack's icons.json, and the pack store's body check. The input is
// written into a small Elgato folder under a temporary APPDATA as the file
// that its first byte picks; seeds: the fixture files (ELGATO_SEEDS=folder
// writes them there and stops).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/json.h"
#include "deck/elgato.h"
#include "deck/packs.h"
#include "server/routes.h"

namespace {

namespace fs = std::filesystem;

// Opening the stream truncates an existing file, so each call replaces the whole content.
void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A page with keys at 0,0 and 4,1; the first key's picture is the Images/a.png that root() writes
// beside the manifest.
const std::string kPage =
    R"({"Name":"P","Actions":{"0,0":{"UUID":"com.elgato.streamdeck.system.website","Settings":{"path":"x.example"},)"
    R"("States":[{"Image":"Images/a.png","Title":"T"}],"State":0},"4,1":{"UUID":"x.system.hotkey","Settings":)"
    R"({"Hotkeys":[{"VKeyCode":65}]},"States":[{"Image":"star.png"}]}},"Controllers":[{"Type":"Keypad"}]})";
// The page id A has to match the folder under Profiles where root() puts the page.
const std::string kProfile = R"({"Name":"F","Device":{"Model":"20GAI"},"Pages":{"Default":"A","Pages":["A"]}})";
const std::string kIcons = R"([{"Path":"icons/star.png","Name":"Star"}])";

// Builds the folder once per process, on the first input; the process id in its name keeps
// parallel runs apart. APPDATA is set here, before the input reaches the deck code.
fs::path root() {
  static fs::path r = [] {
    fs::path app = fs::temp_directory_path() / ("ombrel-deckfuzz-" + std::to_string(::getpid()));
    ::setenv("APPDATA", app.c_str(), 1);
    fs::path el = app / "Elgato" / "StreamDeck";
    put(el / "ProfilesV2" / "F.sdProfile" / "manifest.json", kProfile);
    put(el / "ProfilesV2" / "F.sdProfile" / "Profiles" / "A" / "manifest.json", kPage);
    put(el / "ProfilesV2" / "F.sdProfile" / "Profiles" / "A" / "Images" / "a.png", "PNG");
    put(el / "IconPacks" / "S.sdIconPack" / "icons.json", kIcons);
    put(el / "IconPacks" / "S.sdIconPack" / "icons" / "star.png", "PNG");
    return el;
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("ELGATO_SEEDS")) {
    // 'p' is 112 and 112 % 4 = 0, so this seed lands in the page case.
    put(fs::path(dir) / "page", "p" + kPage);
    put(fs::path(dir) / "profile", "m" + kProfile);
    put(fs::path(dir) / "icons", "i" + kIcons);
    // 's' is 115, which leaves 3, so this seed goes to the pack store.
    put(fs::path(dir) / "pack", R"(s{"name":"n","icons":[{"n":"a","d":"data:image/png;base64,AAAA"}]})");
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is nothing to pick the file by, and size - 1 would wrap around.
  if (size == 0) return 0;
  std::string_view s(reinterpret_cast<const char*>(data) + 1, size - 1);
  fs::path el = root();
  fs::path prof = el / "ProfilesV2" / "F.sdProfile";
  // Puts back all three valid files, since the previous input may have replaced one. Each input
  // then meets the same folder, and a crash can be repeated from its input alone.
  put(prof / "manifest.json", kProfile);
  put(prof / "Profiles" / "A" / "manifest.json", kPage);
  put(el / "IconPacks" / "S.sdIconPack" / "icons.json", kIcons);
  switch (data[0] % 4) {
    case 0: put(prof / "Profiles" / "A" / "manifest.json", s); break;
    case 1: put(prof / "manifest.json", s); break;
    case 2: put(el / "IconPacks" / "S.sdIconPack" / "icons.json", s); break;
    default: {
      om::http::Request r;
      r.method = "POST";
      r.path = "/api/deck/packs";
      r.body = std::string(s);
      // The static makes the routes register once per process, not once per input.
      static bool added = (om::http::addDeckRoutes(), true);
      (void)added;
      if (const om::http::Route* route = om::http::findRoute("POST", "/api/deck/packs")) {
        // The handler is called directly, so the body is cut to the route's own limit first.
        r.body.resize(std::min(r.body.size(), route->bodyLimit));
        route->handler(r);
      }
      // A pack stored by this input must not be there for the next one.
      fs::remove_all(om::packsDir());
      break;
    }
  }
  om::Json j;
  // Whichever file was picked, the same bytes also serve as a set of keys: member names go in as
  // positions, members with a text UUID as actions.
  if (om::parseJson(s, j) && j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) {
      om::elPos(it.key());
      if (const om::Json* uuid = om::jsonKey(*it, "UUID"); uuid && uuid->is_string()) {
        const om::Json* settings = om::jsonKey(*it, "Settings");
        om::elAct(uuid->get<std::string>(), settings ? *settings : om::Json(), nullptr, nullptr);
      }
    }
  for (const om::ElProfile& p : om::elgatoProfiles()) om::elgatoProfile(p.id);
  om::elgatoPacks();
  // The raw bytes double as an icon name, capped at 200.
  om::elPackIcon(std::string(s.substr(0, 200)));
  return 0;
}
