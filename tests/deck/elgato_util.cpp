/*
 * Writes a Stream Deck data folder under APPDATA for tests to read: profiles, page manifests, key
 * pictures and icon packs, good ones mixed with damaged ones. Two small helpers return JSON text,
 * and make() joins their output by hand and puts it on disk. Files planted outside the root carry
 * texts of their own, so a reader that strays there through a path or a link gives itself away.
 */
#include <cstdlib>
#include <filesystem>

#include "deck/elfixture.h"
#include "tempfiles.h"

namespace elfix {

namespace fs = std::filesystem;
using testfs::put;

// Plain joining with no escaping: settings goes in raw and must be a whole JSON value, while uuid,
// image and title land between quotes and must not hold a bare quote. The result has a single
// state, so a key with two is written out in make().
std::string action(const std::string& uuid, const std::string& settings, const std::string& image,
                   const std::string& title) {
  return R"({"UUID":")" + uuid + R"(","Settings":)" + settings + R"(,"States":[{"Image":")" + image +
         R"(","Title":")" + title + R"("}],"State":0})";
}

// actions is the inside of the object, position and action pairs with commas between them; an
// empty string gives a page without keys.
std::string page(const std::string& name, const std::string& actions) {
  return R"({"Name":")" + name + R"(","Actions":{)" + actions + "}}";
}

Tree make() {
  Tree t;
  // APPDATA must be set before the call: getenv answers null otherwise, and a std::string cannot
  // be built from null.
  t.appdata = std::getenv("APPDATA");
  t.root = t.appdata + "/Elgato/StreamDeck";
  t.outside = t.appdata + "/Elgato/other.png";
  put(t.outside, "SECRET-PICTURE");
  put(t.appdata + "/outside/Away.sdProfile/manifest.json", page("Away", R"("0,0":)" + action("a.system.text", R"({"pastedText":"x"})")));
  put(t.appdata + "/outside/Away.sdIconPack/icons/x.png", "AWAY");
  const std::string v2 = t.root + "/ProfilesV2/", v3 = t.root + "/ProfilesV3/";

  // Mini: the default page first, a page id listed in lower case, a page
  // folder nobody lists.
  std::string mini = v2 + "Mini.sdProfile";
  put(mini + "/manifest.json", R"({"Name":"Mini keys","Device":{"Model":"20GAI9901"},"Pages":{"Default":"bbbb","Pages":["aaaa","bbbb"]}})");
  put(mini + "/Profiles/AAAA/manifest.json",
      page("Second", R"("2,1":)" + action("com.elgato.streamdeck.system.text", R"({"pastedText":"hi"})") + R"(,"3,1":)" +
                         action("com.elgato.streamdeck.system.website", R"({"path":"example.com"})")));
  put(mini + "/Profiles/BBBB/manifest.json", page("", R"("2,1":)" + action("com.obs.scene", "{}", "", "Obs")));
  put(mini + "/Profiles/CCCC/manifest.json", page("Stray", R"("0,0":)" + action("a.system.text", R"({"pastedText":"x"})")));

  // XL: pictures in every place, the keypad controller winning, a picture
  // path that climbs out, a linked picture, an oversized page, an empty page.
  std::string xl = v3 + "XL.sdProfile", x1 = xl + "/Profiles/X1";
  put(xl + "/manifest.json", R"({"Name":"Big XL","Device":{"Model":"20GAT"},"Pages":{"Default":"X1","Pages":["X1","X2","X3"]}})");
  // The path of "3,0" hits t.outside exactly when taken from the page folder: five steps up from
  // X1 lead to Elgato, where other.png lies. The two steps of "6,0" end in XL.sdProfile, which has
  // no such file. The last entries have malformed positions or, at "0,1", a number in place of an
  // object.
  std::string keys =
      R"("0,0":)" + action("com.elgato.streamdeck.system.website", R"({"path":"https://a.example"})", "Images/key.png", "  Web  ") +
      R"(,"1,0":{"UUID":"com.elgato.streamdeck.system.text","Settings":{"pastedText":"t"},"State":1,"States":[{"Image":"","Title":"one"},{"Image":"","Title":"A second state title that runs long"}]})" +
      R"(,"2,0":)" + action("com.elgato.streamdeck.system.hotkey", R"({"Hotkeys":[{"VKeyCode":65,"KeyOption":true}]})", "C:/Users/x/Images/hk.png") +
      R"(,"3,0":)" + action("com.elgato.streamdeck.system.multimedia", R"({"actionIdx":3})", "../../../../../other.png") +
      R"(,"4,0":)" + action("com.elgato.streamdeck.page.goto", R"({"PageIndex":2})", "neon.png") +
      R"(,"5,0":)" + action("com.elgato.streamdeck.system.open", R"({"path":"\"C:\\Tools\\run.exe\""})", "Images/link.png") +
      R"(,"6,0":)" + action("com.elgato.streamdeck.system.website", R"({"path":5})", "../../other.png") +
      R"(,"7,3":)" + action("com.obs.record", "{}", "", "Rec") + R"(,"x,1":{},"-1,0":{},"1,2,3":{},"0,1":7)";
  // Position "0,0" is filled twice, so a reader that took the top-level Actions would show the
  // UUID "gone".
  put(x1 + "/manifest.json", R"({"Name":"Main","Actions":{"0,0":{"UUID":"gone"}},"Controllers":[{"Type":"Keypad","Actions":{)" +
                                 keys + R"(}},{"Type":"Encoder","Actions":{}}]})");
  put(x1 + "/Images/key.png", "PNG-key");
  // Both states of "1,0" have an empty Image, so only this file, numbered like the key's State,
  // can supply its picture.
  put(x1 + "/1,0/CustomImages/state1.png", "PNG-state1");
  put(xl + "/Images/hk.png", "PNG-hotkey");
  // This overload throws if the link already exists, so make() needs a fresh folder each time.
  fs::create_symlink(t.outside, x1 + "/Images/link.png");
  // Trailing spaces keep the JSON valid, so only its size, just over 8 MiB, sets this page apart.
  put(xl + "/Profiles/X2/manifest.json", page("Huge", R"("0,0":)" + action("a.system.text", R"({"pastedText":"x"})")) +
                                             std::string(8388608, ' '));
  put(xl + "/Profiles/X3/manifest.json", page("Empty", ""));

  // An unknown model, an old single-page profile, 25 pages, broken ones.
  put(v2 + "Odd.SDPROFILE/manifest.json", R"({"Name":"Odd one","Device":{"Model":"ABCDE77"}})");
  // The manifest above names no pages, so P can be found only by looking in the folder.
  put(v2 + "Odd.SDPROFILE/Profiles/P/manifest.json", page("", R"("0,0":)" + action("a.system.text", R"({"pastedText":"x"})")));
  put(t.root + "/Profiles/Old.sdProfile/manifest.json",
      R"({"Name":"Aged","Device":{"Model":"20G"},"Actions":{"0,0":)" + action("a.system.text", R"({"pastedText":"old"})") + "}}");
  std::string many = v2 + "Many.sdProfile", ids;
  // Ids run from P101 to P125; equal lengths make their text order the same as their number order.
  for (int i = 1; i <= 25; i++) {
    std::string id = "P" + std::to_string(100 + i);
    ids += (i > 1 ? "," : "") + ("\"" + id + "\"");
    put(many + "/Profiles/" + id + "/manifest.json", page("Page " + std::to_string(i), R"("0,0":)" + action("x", "{}", "", "k")));
  }
  put(many + "/manifest.json", R"({"Name":"Many pages","Device":{"Model":"20GBA"},"Pages":{"Pages":[)" + ids + "]}}");
  put(v2 + "Broken.sdProfile/manifest.json", "{not json");
  put(v2 + "Huge.sdProfile/manifest.json", std::string(4194305, ' '));
  put(v2 + "Huge.sdProfile/Profiles/P/manifest.json", page("P", ""));
  put(v2 + "Types.sdProfile/manifest.json", R"({"Name":5,"Device":"x","Pages":{"Pages":"nope","Default":7}})");
  put(v2 + "Types.sdProfile/Profiles/Z/manifest.json", R"({"Actions":[1,2],"Controllers":{"a":1}})");
  fs::create_directories(v2);
  fs::create_directory_symlink(t.appdata + "/outside/Away.sdProfile", v2 + "Linked.sdProfile");

  // Icon packs.
  std::string packs = t.root + "/IconPacks/";
  put(packs + "Neon.sdIconPack/manifest.json", R"({"Name":"Neon Set"})");
  // Only the first entry is well formed, and the other files in icons are not listed here at all.
  put(packs + "Neon.sdIconPack/icons.json", R"([{"Path":"icons/a.png","Name":"Alpha"},{"Path":5,"Name":"x"},"junk"])");
  put(packs + "Neon.sdIconPack/icons/a.png", "PNG-a");
  put(packs + "Neon.sdIconPack/icons/big.png", std::string(280001, 'b'));
  put(packs + "Neon.sdIconPack/icons/notes.txt", "text");
  put(packs + "Neon.sdIconPack/icons/sub/Neon.svg", "<svg/>");
  put(packs + "Neon.sdIconPack/icons/z.gif", "GIF8");
  fs::create_symlink(t.outside, packs + "Neon.sdIconPack/icons/leak.png");
  put(packs + "Plain.SDICONPACK/icons/x.jpg", "JPEG");
  fs::create_directories(packs + "Empty.sdIconPack/icons");
  fs::create_directory_symlink(t.appdata + "/outside/Away.sdIconPack", packs + "Linked.sdIconPack");
  return t;
}

}  // namespace elfix
