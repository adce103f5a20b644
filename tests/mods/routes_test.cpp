/*
 * Sends requests to the handlers that addModRoutes registers and compares status and reply text,
 * often byte for byte, with what happened on the fake PC. Games come into being through
 * addSteamGame, and files put into their folders decide what the listing reports. Programs started
 * and addresses opened are read back from the fake system, while mod lists and icons come from the
 * fake service. Some state outlives a request, namely the list kept from the service and the
 * install slot, so tests call tsForget before new answers and free the slot after taking it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fakeos.h"
#include "core/store.h"
#include "games/art.h"
#include "games/library.h"
#include "mods/fixture.h"
#include "mods/thunder.h"
#include "routecall.h"
#include "server/routes.h"
#include "server/svc.h"

using namespace om;
using namespace om::http;
using modfix::put;

namespace {

Reply call(const std::string& method, const std::string& path, const std::string& query = "",
           const std::string& body = "") {
  return test::callRoute(addModRoutes, method, path, query, body);
}

Json body(const Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// Hands back a copy made under the lock, so a test can compare it without blocking the code under
// test.
std::vector<std::string> opened() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().opened;
}

std::vector<fakeos::Started> started() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().started;
}

}  // namespace

TEST(ModRoutes, Listing) {
  modfix::Pc pc;
  std::string game = pc.addSteamGame("892970", "Valheim");
  // The ".off" ending marks a switched-off mod. It still belongs in "mods" and appears in "off" as
  // well.
  put(game + "/BepInEx/plugins/owner-cool/Cool.dll.off", "c");
  put(game + "/BepInEx/plugins/owner-lib/Lib.dll", "l");
  // BepInEx is present but disabled here, which is why bep is true and bepOn false below.
  put(game + "/doorstop_config.ini", "enabled = false\n");
  Reply r = call("GET", "/api/mods");
  ASSERT_EQ(r.status, 200);
  Json j = body(r);
  // The count and the positions 0, 3 and 29 used below follow the order of the game table, so
  // adding or moving a row means changing them.
  ASSERT_EQ(j["games"].size(), 56u);
  EXPECT_EQ(j["busy"], false);
  EXPECT_EQ(j["msg"], "");
  // The full form of a game that is not installed: "mods" and "off" are empty arrays, "mine",
  // "picks" and "backups" are null, and there is no "lib" key, which Valheim below does have.
  EXPECT_EQ(j["games"][0].dump(),
            R"({"id":"peak","name":"PEAK","steam":"3527290","loader":"BepInEx + HarmonyX","ts":"peak","links":[["Thunderstore","https://thunderstore.io/c/peak/"],["PEAK modding wiki","https://peakmodding.github.io/"],["PEAKLib","https://github.com/PEAKModding/PEAKLib"]],"trainer":true,"kind":"One-click mods","installed":false,"bep":false,"bepOn":false,"mods":[],"off":[],"mine":null,"picks":null,"beth":false,"ext":false,"saves":true,"backups":null})");
  const Json& v = j["games"][3];
  EXPECT_EQ(v["id"], "valheim");
  EXPECT_EQ(v["installed"], true);
  EXPECT_EQ(v["lib"], "steam:892970");
  EXPECT_EQ(v["bep"], true);
  EXPECT_EQ(v["bepOn"], false);
  EXPECT_EQ(v["mods"].dump(), R"(["owner-cool","owner-lib"])");
  EXPECT_EQ(v["off"].dump(), R"(["owner-cool"])");
  const Json& sky = j["games"][29];
  EXPECT_EQ(sky["id"], "skyrim");
  EXPECT_EQ(sky["beth"], true);
  EXPECT_EQ(sky["picks"].size(), 30u);
  EXPECT_EQ(sky["picks"][0][0], "SKSE64");
}

TEST(ModRoutes, Actions) {
  modfix::Pc pc;
  std::string game = pc.addSteamGame("892970", "Valheim");
  auto post = [](const std::string& action, const std::string& b) { return call("POST", "/api/mods/" + action, "", b); };
  EXPECT_EQ(post("cfg", R"({"g":"nope"})").body, "{\"error\":\"Which game?\"}\n");
  EXPECT_EQ(post("cfg", "not json").status, 404);
  // PEAK is a known game but not installed, so the status is the same as for an unknown id and
  // only the sentence differs.
  Reply r = post("cfg", R"({"g":"peak"})");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(body(r)["error"], "Game not found.");
  EXPECT_EQ(post("whatever", R"({"g":"valheim"})").body, "404 page not found\n");
  // Icons are served to GET only; posted as an action, the word is as unknown as "whatever".
  EXPECT_EQ(post("icon", R"({"g":"valheim"})").body, "404 page not found\n");

  // The "Setting type" comment in the config is what gives the entry its type "bool", and with it
  // the rule that refuses "yes" but takes "false".
  put(game + "/BepInEx/config/cool.cfg", "[A]\n# Setting type: Boolean\nOn = true\n");
  put(game + "/BepInEx/plugins/owner-cool/Cool.dll", "c");
  r = post("cfg", R"({"g":"valheim"})");
  EXPECT_EQ(body(r)["files"][0]["secs"][0]["items"][0].dump(),
            R"({"key":"On","val":"true","type":"bool","def":"","desc":""})");
  r = post("cfgset", R"({"g":"valheim","file":"cool.cfg","sec":"A","key":"On","val":"yes"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(body(r)["error"], "On or off only.");
  EXPECT_EQ(post("cfgset", R"({"g":"valheim","file":"cool.cfg","sec":"A","key":"On","val":"false"})").status, 200);
  EXPECT_EQ(post("onoff", R"({"g":"valheim","name":"owner-cool","on":false})").status, 200);
  EXPECT_TRUE(std::filesystem::exists(game + "/BepInEx/plugins/owner-cool/Cool.dll.off"));
  // The plugins folder alone does not count as BepInEx being installed; unlike in Listing, no
  // doorstop_config.ini was put here.
  EXPECT_EQ(body(post("toggle", R"({"g":"valheim","on":false})"))["error"], "BepInEx isn't installed in this game yet.");
  EXPECT_EQ(post("remove", R"({"g":"valheim","name":".."})").body, "{\"ok\":false}\n");
  EXPECT_EQ(post("remove", R"({"g":"valheim","name":"owner-cool"})").body, "{\"ok\":true}\n");

  // Links: only the row's own addresses, once.
  EXPECT_EQ(post("link", R"({"g":"valheim","name":"https://thunderstore.io/c/valheim/"})").body, "{\"ok\":true}\n");
  // This address belongs to PEAK's row, not Valheim's, so it must be missing from the opened list
  // checked below.
  post("link", R"({"g":"valheim","name":"https://thunderstore.io/c/peak/"})");
  post("link", R"({"g":"skyrim","name":"https://skse.silverlock.org/"})");  // a link and a pick at once
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://thunderstore.io/c/valheim/", "https://skse.silverlock.org/"}));

  // The install rule: a second install while one runs gets 409.
  {
    // The slot is taken by hand, and the lock is released before the request because the route
    // looks at the same slot.
    std::lock_guard<std::mutex> l(installBusy().mu);
    installBusy().busy = true;
  }
  r = post("install", R"({"g":"valheim","full":"owner-cool"})");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(body(r)["error"], "Another mod is installing. One moment.");
  {
    std::lock_guard<std::mutex> l(installBusy().mu);
    installBusy().busy = false;
  }
  svc::reset();
  tsForget();
  r = post("install", R"({"g":"valheim","full":"owner-cool"})");
  EXPECT_EQ(body(r)["error"], "Couldn't find owner-cool (a mod it needs).");
  // The failed install must have given the slot back and left no message, or the next install
  // would get 409.
  Json list = body(call("GET", "/api/mods"));
  EXPECT_EQ(list["busy"], false);
  EXPECT_EQ(list["msg"], "");
}

TEST(ModRoutes, FolderAction) {
  modfix::Pc pc;
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().existingFiles.insert("/fake/windows/explorer.exe");
  }
  auto post = [](const std::string& b) { return call("POST", "/api/mods/folder", "", b); };
  // Asked before the game exists on the fake PC, so the first reply is the refusal; the same
  // request succeeds once the game is added.
  Reply r = post(R"({"g":"valheim"})");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(body(r)["error"], "Install the game first (Ombrel finds it in Steam).");
  std::string game = pc.addSteamGame("892970", "Valheim");
  r = post(R"({"g":"valheim"})");
  EXPECT_EQ(body(r)["path"], game + "/BepInEx/plugins");
  EXPECT_FALSE(std::filesystem::exists(game + "/BepInEx"));  // never made here
  r = post(R"({"g":"mc"})");
  EXPECT_EQ(body(r)["path"], pc.appdata + "/.minecraft/mods");
  EXPECT_TRUE(std::filesystem::is_directory(pc.appdata + "/.minecraft/mods"));
  auto s = started();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].path, "/fake/windows/explorer.exe");
  // The reply names the plugins folder, but as that does not exist yet, Explorer is given the game
  // folder. For Minecraft the mods folder is created and opened itself.
  EXPECT_EQ(s[0].args, (std::vector<std::string>{game}));
  EXPECT_EQ(s[1].args, (std::vector<std::string>{pc.appdata + "/.minecraft/mods"}));
}

TEST(ModRoutes, OneClickListIconsAndWeb) {
  modfix::Pc pc;
  svc::reset();
  tsForget();
  EXPECT_EQ(body(call("GET", "/api/mods/list", "g=skyrim"))["error"], "No one-click mods for this game.");
  // Owner, description, icon, version and address are left out on purpose: the reply must fill
  // each with an empty string.
  svc::set(R"({"mods": {"valheim": [{"full":"a-b","name":"b","deps":[],"dl":1,"size":2,"cats":["x"]}]}})");
  Reply r = call("GET", "/api/mods/list", "g=valheim");
  EXPECT_EQ(r.body,
            R"({"items":[{"full":"a-b","name":"b","owner":"","desc":"","icon":"","ver":"","url":"","deps":[],"dl":1,"size":2,"cats":["x"]}]})"
            "\n");
  // Drops the list fetched above so that the next request has to ask the service, whose 503
  // reaches the caller as 502.
  tsForget();
  svc::set(R"({"mods_status": 503})");
  EXPECT_EQ(call("GET", "/api/mods/list", "g=valheim").status, 502);

  // Icons: only https addresses up to 300 bytes, only pictures.
  size_t before = svc::log().size();
  EXPECT_EQ(call("GET", "/api/mods/icon", "u=http%3A%2F%2Fx%2Fa.png").body, "404 page not found\n");
  EXPECT_EQ(call("GET", "/api/mods/icon", "u=https%3A%2F%2F" + std::string(293, 'a')).body, "404 page not found\n");
  EXPECT_EQ(svc::log().size(), before);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(60, '\1');
  svc::putFile("i.png", png);
  svc::putFile("i.html", "<html><script>alert(1)</script>" + std::string(60, ' ') + "</html>");
  svc::set(R"({"icons": {"https://x/i.png": "i.png", "https://x/i.html": "i.html"}})");
  EXPECT_EQ(call("GET", "/api/mods/icon", "u=https%3A%2F%2Fx%2Fi.html").body, "404 page not found\n");
  r = call("GET", "/api/mods/icon", "u=https%3A%2F%2Fx%2Fi.png");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, png);
  EXPECT_EQ(r.headers[0].second, "image/png");
  // The service no longer knows the icon, so the same bytes can only come from the stored copy.
  svc::set(R"({"icons": {}})");
  EXPECT_EQ(call("GET", "/api/mods/icon", "u=https%3A%2F%2Fx%2Fi.png").body, png);  // from the cache

  // Every address gets the same ok reply, so only the opened list tells them apart. A page below a
  // Thunderstore community passes, while neoforged.net passes as the exact address but not with
  // "x" added.
  for (const char* u : {"https://thunderstore.io/c/valheim/p/a/b/", "https://evil.example/", "https://neoforged.net/x",
                        "https://flingtrainer.com/?s=elden ring", "https://neoforged.net/"})
    EXPECT_EQ(call("POST", "/api/openweb", "", Json{{"u", u}}.dump()).body, "{\"ok\":true}\n");
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://thunderstore.io/c/valheim/p/a/b/", "https://neoforged.net/"}));
}

TEST(ModRoutes, Trainers) {
  modfix::Pc pc;
  Reply r = call("POST", "/api/trainer/pick", "", Json{{"id", std::string(201, 'a')}}.dump());
  EXPECT_EQ(body(r)["error"], "Which game?");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // The overlong id has to be refused before a file dialog is shown.
    EXPECT_TRUE(fakeos::state().picks.empty());
  }
  // With "game" set the reply is ok although nothing was started or opened; without it, the
  // missing trainer is reported.
  EXPECT_EQ(call("POST", "/api/trainer/run", "", R"({"id":"steam:1","game":true})").body, "{\"ok\":true}\n");
  EXPECT_TRUE(started().empty() && opened().empty());
  EXPECT_EQ(body(call("POST", "/api/trainer/run", "", R"({"id":"steam:1"})"))["error"], "Pick the trainer first.");

  // Sets what the fake file dialog will return, then lets go of the lock before the route asks for
  // it.
  auto pick = [](const std::string& answer) {
    {
      std::lock_guard<std::mutex> l(fakeos::state().mu);
      fakeos::state().pickAnswer = answer;
    }
    return call("POST", "/api/trainer/pick", "", R"({"id":"steam:1"})");
  };
  EXPECT_EQ(body(pick("C:\\T\\notes.txt"))["error"], "Pick a trainer .exe.");
  EXPECT_EQ(body(pick("C:\\T\\Game Trainer.exe"))["path"], "C:\\T\\Game Trainer.exe");
  // The picked path is saved under the game's id. Its existence is tested only when it is run, so
  // picking a missing .exe works and running it gives the sentence below.
  EXPECT_EQ(snapshot()->trainers.at("steam:1").path, "C:\\T\\Game Trainer.exe");
  EXPECT_EQ(body(call("POST", "/api/trainer/run", "", R"({"id":"steam:1"})"))["error"],
            "That trainer file is gone. Pick it again.");
}
