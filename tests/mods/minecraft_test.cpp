/*
 * Exercises the Minecraft mod functions both by direct calls such as mcInstall and through the
 * HTTP routes, so replies, files on disk and the record of installed mods are checked against each
 * other. Each test first builds a Pc, whose .minecraft folder all later paths start from, then
 * puts files there and tells the fake service what to answer. The state of the mods folder is
 * compared as one line of text from modsOf. The service answers, the fake system and the install
 * slot live outside the Pc, so a test that changes them has to set them up or put them back
 * itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/store.h"
#include "fakeos.h"
#include "mods/fixture.h"
#include "mods/minecraft.h"
#include "mods/thunder.h"
#include "routecall.h"
#include "server/svc.h"

using namespace om;
using modfix::get;
using modfix::put;
namespace fs = std::filesystem;

namespace {

// The base part is built first, so appdata is ready when mc is worked out from it. Creating the
// folder matters: without .minecraft the listing says not installed and installs are refused,
// which two tests bring about by deleting it again.
struct Pc : modfix::Pc {
  std::string mc = appdata + "/.minecraft";
  Pc() {
    fs::create_directories(mc);
    svc::reset();
  }
};

http::Reply call(const std::string& method, const std::string& path, const std::string& query = "",
                 const std::string& body = "") {
  return test::callRoute(http::addMinecraftRoutes, method, path, query, body);
}
// The action is the last part of the path, so post("onoff", b) sends b to /api/mc/onoff with an
// empty query.
http::Reply post(const std::string& action, const std::string& body) { return call("POST", "/api/mc/" + action, "", body); }

// Returned by value, so a test can index the answer of a call directly, as in
// body(post(...))["error"].
Json body(const http::Reply& r) {
  Json j;
  parseJson(r.body, j);
  return j;
}

// Writes each mod as its file name, "(off)" if it is switched off, "@" and the project id if one
// is recorded, and a space. A switched-off Sodium.jar with a record gives
// "Sodium.jar(off)@AANobbMI ". The order is the one mcMods returns, so a comparison checks sorting
// as well.
std::string modsOf() {
  std::string s;
  for (const auto& m : mcMods()) s += m.file + (m.on ? "" : "(off)") + (m.id.empty() ? "" : "@" + m.id) + " ";
  return s;
}

// Service projects: id -> file, with dependencies.
void projects(const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& list) {
  Json mc = Json::object();
  for (const auto& [id, file, deps] : list)
    mc[id] = {{"url", "https://cdn.modrinth.com/data/" + id + "/" + file}, {"file", file}, {"ver", "1.0"}, {"deps", deps}};
  svc::set(Json{{"mc", mc}}.dump());
}

}  // namespace

TEST(Minecraft, Listing) {
  Pc pc;
  // The loader name may stand at the start of the folder name or after the game version. The plain
  // 1.21.1 folder has no loader and the last one has unreadable JSON, so neither may appear in the
  // result.
  struct Prof {
    const char* folder;
    const char* json;
  } profs[] = {
      {"fabric-loader-0.16.9-1.21.1", R"({"inheritsFrom":"1.21.1"})"},
      {"1.21.1-neoforge-21.1.77", R"({"inheritsFrom":"1.21.1"})"},
      {"quilt-loader-0.26-1.9", R"({"inheritsFrom":"1.9"})"},
      {"forge-1.20.4", R"({"inheritsFrom":"1.20.4"})"},
      {"1.21.1", R"({"id":"1.21.1"})"},
      {"fabric-broken", "not json"},
  };
  for (const auto& p : profs) put(pc.mc + "/versions/" + p.folder + "/" + p.folder + ".json", p.json);
  std::string got;
  // The two 1.21.1 profiles tie, so either order of them is accepted. 1.20.4 must come before 1.9
  // because 20 is greater than 9, although comparing the text would put 1.9 first.
  for (const auto& p : mcProfiles()) got += p.loader + ":" + p.mc + " ";
  // Newest game version first, number by number.
  EXPECT_TRUE(got == "fabric:1.21.1 neoforge:1.21.1 forge:1.20.4 quilt:1.9 " ||
              got == "neoforge:1.21.1 fabric:1.21.1 forge:1.20.4 quilt:1.9 ")
      << got;

  put(pc.mc + "/mods/Sodium.jar.disabled", std::string(3000, 's'));
  put(pc.mc + "/mods/iris.jar", "i");
  // Only the lower-case ending is cut from the reported name: this file counts as off but keeps
  // its full name, while Sodium.jar.disabled is reported as Sodium.jar.
  put(pc.mc + "/mods/Odd.jar.DISABLED", "o");
  put(pc.mc + "/mods/notes.txt", "n");
  // The record is keyed by the name without ".disabled", so Sodium.jar finds its id while switched
  // off. The expected order below ignores case; by plain byte order Odd and Sodium would come
  // before iris.
  put(pc.mc + "/mods/.talmeric-ombrel.json", R"({"Sodium.jar":"AANobbMI","iris.jar":"YL57xq9U"})");
  EXPECT_EQ(modsOf(), "iris.jar@YL57xq9U Odd.jar.DISABLED(off) Sodium.jar(off)@AANobbMI ");
  // Sodium sorts last and holds 3000 bytes. 3000 / 1024 is about 2.9, and the size is cut down to
  // 2, not rounded up.
  EXPECT_EQ(mcMods().back().kb, 2);
  put(pc.mc + "/resourcepacks/Faithful.zip", "z");
  // A folder counts as a resource pack just as a zip does, while the text file next to it is left
  // out.
  fs::create_directories(pc.mc + "/resourcepacks/Folder Pack");
  put(pc.mc + "/resourcepacks/readme.txt", "r");
  http::Reply r = call("GET", "/api/mc");
  Json j = body(r);
  EXPECT_EQ(j["installed"], true);
  EXPECT_EQ(j["packs"].dump(), R"([{"file":"Faithful.zip","on":true,"kb":0},{"file":"Folder Pack","on":true,"kb":0}])");
  // No shaderpacks folder was made, and that has to give an empty array, not null or an error.
  EXPECT_EQ(j["shaders"].dump(), "[]");
  EXPECT_EQ(j["profiles"][0]["mc"], "1.21.1");
  EXPECT_EQ(j["busy"], false);
  fs::remove_all(pc.mc);
  EXPECT_EQ(body(call("GET", "/api/mc"))["installed"], false);
}

TEST(Minecraft, SwitchRemoveAndSets) {
  Pc pc;
  put(pc.mc + "/mods/a.jar", "a");
  put(pc.mc + "/mods/b.jar", "b");
  put(pc.mc + "/mods/c.jar.disabled", "c");
  put(pc.mc + "/mods/.hidden.jar", "h");
  // Both directions take the name without ".disabled"; an empty string means the switch worked.
  ASSERT_EQ(mcOnOff("a.jar", false), "");
  ASSERT_EQ(mcOnOff("c.jar", true), "");
  EXPECT_EQ(modsOf(), ".hidden.jar a.jar(off) b.jar c.jar ");
  // Names that fail the check, or a rename that would replace a file, switch nothing.
  put(pc.mc + "/mods/b.jar.disabled", "older b");
  // b.jar is the one acceptable name here, refused because b.jar.disabled is already taken. In the
  // raw string "..\\a.jar" is a JSON escape, so the name that arrives has a single backslash.
  for (auto b : {R"({"file":".hidden.jar","on":false})", R"({"file":"b.jar","on":false})",
                 R"({"file":"..\\a.jar","on":true})", R"({"file":"x.txt","on":true})"}) {
    http::Reply r = post("onoff", b);
    EXPECT_EQ(r.status, 400) << b;
    EXPECT_EQ(body(r)["error"], "Close Minecraft first, then switch it.") << b;
  }
  EXPECT_EQ(get(pc.mc + "/mods/b.jar"), "b");
  EXPECT_EQ(get(pc.mc + "/mods/b.jar.disabled"), "older b");
  EXPECT_EQ(get(pc.mc + "/mods/.hidden.jar"), "h");
  // Frees the name again, otherwise switching b.jar off below would be refused.
  fs::remove(pc.mc + "/mods/b.jar.disabled");

  // Sets: using one switches on exactly its mods.
  ASSERT_EQ(body(post("set", R"({"kind":"save","name":"Only b and c"})")), Json({{"ok", true}}));
  // Turns the saved state round, with b off and a on, so using the set has to switch one mod on
  // and another off to pass.
  ASSERT_EQ(mcOnOff("b.jar", false), "");
  ASSERT_EQ(mcOnOff("a.jar", true), "");
  ASSERT_EQ(post("set", R"({"kind":"use","name":"Only b and c"})").status, 200);
  EXPECT_EQ(modsOf(), ".hidden.jar a.jar(off) b.jar c.jar ");
  post("set", R"({"kind":"del","name":"Only b and c"})");
  http::Reply r = post("set", R"({"kind":"use","name":"Only b and c"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(body(r)["error"], "That set is gone.");
  // A name made only of spaces and dots counts as no name.
  EXPECT_EQ(body(post("set", R"({"kind":"save","name":" . "})"))["error"], "Give it a name.");
  // Starts from the present count so that it ends at exactly 40 sets. At that limit saving under a
  // name already in use is refused too, as "set 5" shows.
  for (int i = (int)mcSets().size(); i < 40; i++) ASSERT_EQ(mcSetSave("set " + std::to_string(i)), "");
  EXPECT_EQ(mcSetSave("new one"), "That's a lot of sets. Delete one first.");
  EXPECT_EQ(mcSetSave("set 5"), "That's a lot of sets. Delete one first.");
  EXPECT_EQ(mcSets().size(), 40u);
  // The mask keeps only the read, write and execute bits, which must leave the file to its owner
  // alone.
  EXPECT_EQ(fs::status(mcSetsFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Removal: both forms of a mod and its meta entry; a pack folder whole.
  put(pc.mc + "/mods/.talmeric-ombrel.json", R"({"a.jar":"A","b.jar":"B"})");
  // The set left a.jar.disabled behind, so both forms of the mod now exist and one removal has to
  // take both.
  put(pc.mc + "/mods/a.jar", "a again");
  post("remove", R"({"file":"a.jar","kind":"mod"})");
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/a.jar"));
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/a.jar.disabled"));
  EXPECT_EQ(get(pc.mc + "/mods/.talmeric-ombrel.json"), R"({"b.jar":"B"})");
  put(pc.mc + "/resourcepacks/Pack/pack.mcmeta", "{}");
  // The reply is ok even though nothing was removed, so only the look at the disk shows that ".."
  // was passed over.
  EXPECT_EQ(post("remove", R"({"file":"..","kind":"resourcepack"})").body, "{\"ok\":true}\n");
  EXPECT_TRUE(fs::exists(pc.mc + "/resourcepacks/Pack"));
  post("remove", R"({"file":"Pack","kind":"resourcepack"})");
  EXPECT_FALSE(fs::exists(pc.mc + "/resourcepacks/Pack"));
}

TEST(Minecraft, Install) {
  Pc pc;
  projects({{"iris", "iris-1.8.jar", {"sodium"}}, {"sodium", "sodium-0.6.jar", {}}});
  http::Reply r = post("install", R"({"id":"iris","ver":"1.21.1","loader":"fabric","kind":"mod"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(body(r)["n"], 2);
  // The hex escape ends before the "i" because that is not a hex digit. A file name starting with
  // a to f would be swallowed by the escape, and the literal would need splitting there.
  EXPECT_EQ(get(pc.mc + "/mods/iris-1.8.jar"), "PK\x03\x04iris-1.8.jar");
  EXPECT_EQ(modsOf(), "iris-1.8.jar@iris sodium-0.6.jar@sodium ");
  Json log = svc::log();
  std::vector<std::string> paths;
  for (const auto& e : log) {
    paths.push_back(e["path"]);
    // The rfind with position 0 tests for a prefix. Download requests must carry neither a user
    // agent nor the sign-in value.
    if (e["path"].get<std::string>().rfind("/api/app/mc/dl", 0) == 0) {
      EXPECT_EQ(e["ua"], "");
      EXPECT_EQ(e["auth"], "");
    }
  }
  // Two requests for each of two mods. The third one already downloads sodium, so a dependency is
  // fetched before the mod that needs it, and iris itself comes last.
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0], "/api/app/mc/file?id=iris&ver=1.21.1&loader=fabric&type=mod");
  EXPECT_EQ(paths[2], "/api/app/mc/dl?u=https%3A%2F%2Fcdn.modrinth.com%2Fdata%2Fsodium%2Fsodium-0.6.jar");

  // A recorded dependency is not downloaded again.
  mcRemove("iris-1.8.jar", "mod");
  projects({{"iris", "iris-1.8.jar", {"sodium"}}, {"sodium", "sodium-0.7.jar", {}}});
  // The service now offers sodium-0.7.jar, but sodium is still recorded by its id, so only iris is
  // counted and written.
  EXPECT_EQ(mcInstall("iris", "1.21.1", "fabric", "mod"), std::make_pair(1, std::string()));
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/sodium-0.7.jar"));

  // A chain of ten stops at depth 8; deeper failures are ignored, a direct one is not.
  std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> chain;
  for (int i = 0; i < 10; i++)
    chain.push_back({"c" + std::to_string(i), "c" + std::to_string(i) + ".jar", {"c" + std::to_string(i + 1)}});
  projects(chain);
  // c0 is depth 0 and c8 is depth 8, which makes nine files; c9 would be depth 9.
  EXPECT_EQ(mcInstall("c0", "1.21.1", "fabric", "mod"), std::make_pair(9, std::string()));
  EXPECT_TRUE(fs::exists(pc.mc + "/mods/c8.jar"));
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/c9.jar"));
  // For top, the missing project is two levels down, so top and mid still install. For lone it is
  // a direct dependency, and since dependencies go first, lone is not written either and the count
  // is 0.
  projects({{"top", "top.jar", {"mid"}}, {"mid", "mid.jar", {"gone"}}, {"lone", "lone.jar", {"gone"}}});
  EXPECT_EQ(mcInstall("top", "1.21.1", "fabric", "mod"), std::make_pair(2, std::string()));
  EXPECT_EQ(mcInstall("lone", "1.21.1", "fabric", "mod"), std::make_pair(0, std::string("Couldn't find that mod.")));
  // An error text from the service is handed on word for word, while a file name that climbs out
  // of the folder gets a sentence of its own.
  svc::set(R"({"mc":{"x":{"status":404,"error":"No version for 1.2."},"bad":{"file":"../bad.jar","url":"u"}}})");
  EXPECT_EQ(mcInstall("x", "1.2", "fabric", "mod").second, "No version for 1.2.");
  EXPECT_EQ(mcInstall("bad", "1.2", "fabric", "mod").second, "That mod's file looks wrong.");

  // Downloads that are not whole zips write nothing.
  svc::set(R"({"mc":{"big":{"file":"big.jar","url":"https://cdn.modrinth.com/big.jar"},
                     "page":{"file":"page.jar","url":"https://cdn.modrinth.com/page.jar"}},
              "mc_dl_gen":{"big.jar":94371841},"mc_dl_raw":{"page.jar":"<html>error</html>"}})");
  EXPECT_EQ(mcInstall("big", "1.2", "fabric", "mod").second, "Couldn't download that mod.");
  EXPECT_EQ(mcInstall("page", "1.2", "fabric", "mod").second, "Couldn't download that mod.");
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/big.jar"));
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/big.jar.part"));
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/page.jar"));

  // A resource pack is written again on every install and never recorded.
  svc::set(R"({"mc":{"fp":{"file":"Faithful.zip","url":"https://cdn.modrinth.com/Faithful.zip"}}})");
  // The second round must count 1 again; a recorded pack would be skipped like sodium above.
  for (int i = 0; i < 2; i++) EXPECT_EQ(mcInstall("fp", "1.21.1", "", "resourcepack"), std::make_pair(1, std::string()));
  EXPECT_TRUE(fs::exists(pc.mc + "/resourcepacks/Faithful.zip"));
  EXPECT_EQ(mcMeta().count("Faithful.zip"), 0u);

  fs::remove_all(pc.mc);
  EXPECT_EQ(body(post("install", R"({"id":"fp"})"))["error"], "Minecraft isn't installed on this PC (no .minecraft folder).");
}

TEST(Minecraft, UpdatesAndUpdateRoute) {
  Pc pc;
  put(pc.mc + "/mods/iris-1.7.jar", "old iris");
  put(pc.mc + "/mods/iris-1.6.jar.disabled", "older iris");
  put(pc.mc + "/mods/same-1.0.jar", "s");
  put(pc.mc + "/mods/mine.jar", "m");
  put(pc.mc + "/mods/.talmeric-ombrel.json", R"({"iris-1.6.jar":"iris","iris-1.7.jar":"iris","same-1.0.jar":"same"})");
  projects({{"iris", "iris-1.8.jar", {}}, {"same", "same-1.0.jar", {}}});
  // same is already at the offered file and mine.jar has no recorded project, so neither is
  // listed. Both iris files are, including the switched-off one.
  Json items = body(post("updates", R"({"ver":"1.21.1","loader":"fabric"})"))["items"];
  EXPECT_EQ(items.dump(),
            R"([{"file":"iris-1.6.jar","id":"iris","new":"iris-1.8.jar","ver":"1.0"},{"file":"iris-1.7.jar","id":"iris","new":"iris-1.8.jar","ver":"1.0"}])");

  // A failed update leaves the old file and its entries as they were.
  svc::set(R"({"mc":{"iris":{"file":"iris-1.8.jar","url":"https://cdn.modrinth.com/iris-1.8.jar"}},
              "mc_dl_raw":{"iris-1.8.jar":"nope"}})");
  // An update goes through the remove route with kind "update". The new file has to arrive whole
  // before the old one is touched.
  http::Reply r = post("remove", R"({"file":"iris-1.7.jar","kind":"update","id":"iris","ver":"1.21.1","loader":"fabric"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(body(r)["error"], "Couldn't download that mod.");
  EXPECT_EQ(get(pc.mc + "/mods/iris-1.7.jar"), "old iris");
  EXPECT_EQ(mcMeta().size(), 3u);

  // Only the download answers are cleared; the iris project set above still holds, since the
  // update now finds iris-1.8.jar.
  svc::set(R"({"mc_dl_raw":{}})");
  r = post("remove", R"({"file":"iris-1.7.jar","kind":"update","id":"iris","ver":"1.21.1","loader":"fabric"})");
  ASSERT_EQ(r.status, 200) << r.body;
  // iris-1.6.jar stays on disk but loses its "@iris": the update drops every older entry for the
  // project and leaves one for the new file.
  EXPECT_EQ(modsOf(), "iris-1.6.jar(off) iris-1.8.jar@iris mine.jar same-1.0.jar@same ");
  EXPECT_FALSE(fs::exists(pc.mc + "/mods/iris-1.7.jar"));
  EXPECT_EQ(get(pc.mc + "/mods/.talmeric-ombrel.json"), R"({"iris-1.8.jar":"iris","same-1.0.jar":"same"})");

  // The install slot is shared with the one-click installs.
  {
    // Marks the slot as taken by hand instead of running a real install. The braces release the
    // lock before the requests, which look at the same slot.
    std::lock_guard<std::mutex> l(installBusy().mu);
    installBusy().busy = true;
  }
  for (auto b : {R"({"id":"iris"})", R"({"kind":"update","id":"iris","file":"iris-1.8.jar"})"}) {
    r = post(std::string(b).find("update") != std::string::npos ? "remove" : "install", b);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(body(r)["error"], "Another mod is installing. One moment.");
  }
  Json st = body(call("GET", "/api/mc"));
  EXPECT_EQ(st["busy"], true);
  EXPECT_EQ(st["msg"], "");
  {
    std::lock_guard<std::mutex> l(installBusy().mu);
    // The slot outlives this test, so leaving it busy would make later installs in the same
    // process answer 409.
    installBusy().busy = false;
  }
  EXPECT_TRUE(fs::exists(pc.mc + "/mods/iris-1.8.jar"));
}

TEST(Minecraft, OtherRoutes) {
  Pc pc;
  // The pass-through forwards the query without the panel key.
  http::Reply r = call("GET", "/api/mc/search", "k=SECRET&q=sodium&ver=1.21.1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(body(r)["query"], "q=sodium&ver=1.21.1");
  r = call("GET", "/api/mc/search", "");
  EXPECT_EQ(body(r)["query"], "");
  // The question mark is sent even when there is no query.
  EXPECT_EQ(svc::log().back()["path"], "/api/app/mc/search?");
  EXPECT_EQ(body(call("GET", "/api/mc/versions", "k=x"))["items"][0]["id"], "1.21.1");

  // Icons: the mod site's file server only, pictures only.
  EXPECT_EQ(call("GET", "/api/mc/icon", "u=https%3A%2F%2Fevil.example%2Fa.png").body, "404 page not found\n");
  // The host is right this time; what differs is the length, 325 bytes once decoded.
  EXPECT_EQ(call("GET", "/api/mc/icon", "u=https%3A%2F%2Fcdn.modrinth.com%2F" + std::string(300, 'a')).status, 404);
  r = call("GET", "/api/mc/icon", "u=https%3A%2F%2Fcdn.modrinth.com%2Fdata%2Fx%2Ficon.png");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers[0].second, "image/png");

  // Folders: unknown kinds open the mods folder, made when missing.
  {
    // The fake system has to know explorer.exe before a folder can be opened with it.
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().existingFiles.insert("/fake/windows/explorer.exe");
  }
  EXPECT_EQ(post("folder", R"({"kind":"sets"})").status, 200);
  EXPECT_TRUE(fs::is_directory(pc.mc + "/mods"));
  post("folder", R"({"kind":"shader"})");
  std::vector<fakeos::Started> st;
  {
    // Copied under the lock, so the checks below run without holding it.
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    st = fakeos::state().started;
  }
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].args[0], pc.mc + "/mods");
  EXPECT_EQ(st[1].args[0], pc.mc + "/shaderpacks");
  post("launcher", "");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    EXPECT_EQ(fakeos::state().opened.back(), "minecraft://");
  }
  EXPECT_EQ(post("nothing", "{}").body, "404 page not found\n");
}
