/*
 * Runs save backups and restores against a fake PC whose clock and time zone are fixed, so archive
 * names can be compared exactly. Saves are written into the game's folder, backed up, changed and
 * restored, and the archives are then read back through the zip reader. A restore first makes a
 * safety backup of the current saves, so it adds to the list and can trigger pruning as well. The
 * last test drives the zip writer alone, past the entry count of the classic format.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>

#include "core/store.h"
#include "mods/backups.h"
#include "mods/fixture.h"
#include "mods/zip.h"
#include "mods/zipwrite.h"
#include "routecall.h"

using namespace om;
using modfix::get;
using modfix::put;
namespace fs = std::filesystem;

namespace {

// Backup names are made from this time, so it reappears below as "2025-03-07 21-05-09.zip".
constexpr int64_t kT = 1741381509;  // 2025-03-07 21:05:09 UTC

// Local time is UTC here, and the backup clock is the test's.
struct Pc : modfix::Pc {
  // Tests move this field to step the backup clock; two backups at the same value compete for one
  // name.
  int64_t now = kT;
  // Read before the constructor body sets TZ. An unset variable is kept as an empty string, which
  // the destructor turns back into unset.
  std::string oldTz = getenv("TZ") ? getenv("TZ") : "";
  Pc() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The clock holds a pointer to this object, so the destructor has to replace it before the
    // object goes away.
    gBackupClock = [this] { return now; };
  }
  ~Pc() {
    gBackupClock = [] { return int64_t(::time(nullptr)); };
    if (oldTz.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", oldTz.c_str(), 1);
    ::tzset();
  }
};

// The separator also follows the last name, so an empty list gives an empty string.
std::string names(const std::vector<Backup>& v) {
  std::string s;
  for (const auto& b : v) s += b.name + "|";
  return s;
}

// Every entry of an archive as "name=bytes", checked by the reader.
std::string contents(const std::string& path) {
  // Failures come back as text, so a comparison in a test fails and shows the cause. Each entry
  // must be deflated (method 8) and must not be a folder.
  Zip z;
  if (!zipOpenFile(path, z).empty()) return "unreadable";
  std::string s;
  for (const auto& e : z.entries) {
    std::string data;
    if (!zipReadAll(z, e, data).empty() || e.method != 8 || e.dir) return "bad entry " + e.name;
    s += e.name + "=" + data + " ";
  }
  return s;
}

}  // namespace

TEST(Backups, MakeListAndPrune) {
  Pc pc;
  const ModGame& row = *modGame("stardew");
  auto [b0, err0] = backupSaves(row);
  EXPECT_EQ(err0, "No saves found yet for Stardew Valley on this PC.");
  // Only the start is compared, because the message for this game goes on after its name.
  EXPECT_EQ(backupSaves(*modGame("peak")).second.rfind("No saves found yet for PEAK", 0), 0u);

  std::string saves = pc.appdata + "/StardewValley/Saves";
  put(saves + "/Farm_1/Farm_1", "farm");
  // Three MiB of one repeated letter deflate to a few kilobytes. The expected size of 0 MB below
  // therefore measures the archive, not the saves.
  put(saves + "/Farm_1/SaveGameInfo", std::string(3 << 20, 'i'));
  put(saves + "/top.txt", "");
  // An empty folder leaves no entry in the archive, while the empty file top.txt does.
  fs::create_directories(saves + "/empty");
  auto [b, err] = backupSaves(row);
  ASSERT_EQ(err, "");
  EXPECT_EQ(b.name, "2025-03-07 21-05-09.zip");
  EXPECT_EQ(b.at, kT);
  EXPECT_EQ(b.mb, 0);
  std::string dir = dataDir() + "/save-backups/stardew";
  EXPECT_EQ(contents(dir + "/" + b.name),
            "Farm_1/Farm_1=farm Farm_1/SaveGameInfo=" + std::string(3 << 20, 'i') + " top.txt= ");
  // Only the owner may read, write or enter the backup folder.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);

  // Sixteen backups keep the newest fifteen.
  for (int i = 1; i < 16; i++) {
    // One minute apart gives each backup its own name: i = 1 is 21-06-09 and i = 15 is 21-20-09.
    // With the first one that makes sixteen, so 21-05-09 is dropped.
    pc.now = kT + i * 60;
    ASSERT_EQ(backupSaves(row).second, "");
  }
  auto list = backupList(row);
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.front().name, "2025-03-07 21-20-09.zip");
  EXPECT_EQ(list.back().name, "2025-03-07 21-06-09.zip");
  EXPECT_FALSE(fs::exists(dir + "/2025-03-07 21-05-09.zip"));
  // Nothing half-written stays behind.
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().extension(), ".zip");
}

// A restore in the same second as its backup: the safety backup takes
// another name and the chosen one is neither replaced nor pruned.
TEST(Backups, RestoreSameSecond) {
  Pc pc;
  const ModGame& row = *modGame("stardew");
  std::string saves = pc.appdata + "/StardewValley/Saves";
  put(saves + "/Farm_1/Farm_1", "old farm");
  put(saves + "/Farm_1/info", "old info");
  auto [b, err] = backupSaves(row);
  ASSERT_EQ(err, "");
  std::string dir = dataDir() + "/save-backups/stardew";
  // The archive's bytes are kept to show later that neither restore rewrote it.
  std::string chosen = get(dir + "/" + b.name);
  // The new text is longer than the old, so a restore that failed to cut the file would leave a
  // tail behind. Farm_2 is not in the backup and must survive, since a restore deletes nothing.
  put(saves + "/Farm_1/Farm_1", "new farm, longer than before");
  put(saves + "/Farm_2/Farm_2", "a new save");
  ASSERT_EQ(restoreSaves(row, b.name), "");
  EXPECT_EQ(get(saves + "/Farm_1/Farm_1"), "old farm");
  EXPECT_EQ(get(saves + "/Farm_1/info"), "old info");
  EXPECT_EQ(get(saves + "/Farm_2/Farm_2"), "a new save");
  EXPECT_EQ(get(dir + "/" + b.name), chosen);
  EXPECT_EQ(names(backupList(row)), "2025-03-07 21-05-09 (2).zip|2025-03-07 21-05-09.zip|");
  // The safety backup holds the saves as they were just before the restore, Farm_2 included.
  EXPECT_EQ(contents(dir + "/2025-03-07 21-05-09 (2).zip"),
            "Farm_1/Farm_1=new farm, longer than before Farm_1/info=old info Farm_2/Farm_2=a new save ");

  // With fifteen backups, the safety backup of restoring the oldest prunes
  // another one, never the one being restored.
  for (int i = 1; i <= 13; i++) {
    // Two backups exist already, so thirteen more reach the limit of fifteen.
    pc.now = kT + i;
    ASSERT_EQ(backupSaves(row).second, "");
  }
  // An hour's step back makes the chosen backup clearly the oldest, the one that pruning by age
  // would take first.
  fs::last_write_time(dir + "/" + b.name, fs::last_write_time(dir + "/" + b.name) - std::chrono::hours(1));
  ASSERT_EQ(backupList(row).back().name, b.name);
  pc.now = kT + 100;
  ASSERT_EQ(restoreSaves(row, b.name), "");
  auto list = backupList(row);
  EXPECT_EQ(list.size(), 15u);
  // 100 s after 21:05:09 is 21:06:49, the safety backup of this second restore.
  EXPECT_EQ(list.front().name, "2025-03-07 21-06-49.zip");
  EXPECT_EQ(list.back().name, b.name);
  EXPECT_EQ(get(dir + "/" + b.name), chosen);
}

// Inscryption keeps one save file in the game folder.
TEST(Backups, SingleSaveFile) {
  Pc pc;
  // The game must be installed first, because its save file is looked up inside the game folder.
  std::string game = pc.addSteamGame("1092790", "Inscryption");
  const ModGame& row = *modGame("inscryption");
  put(game + "/SaveFile.gwsave", "cards");
  auto [b, err] = backupSaves(row);
  ASSERT_EQ(err, "");
  EXPECT_EQ(contents(dataDir() + "/save-backups/inscryption/" + b.name), "SaveFile.gwsave=cards ");
  // With the save gone there is nothing to put in a safety backup, and the restore must still
  // succeed.
  fs::remove(game + "/SaveFile.gwsave");
  pc.now++;
  ASSERT_EQ(restoreSaves(row, b.name), "");
  EXPECT_EQ(get(game + "/SaveFile.gwsave"), "cards");
}

TEST(Backups, Refusals) {
  Pc pc;
  const ModGame& row = *modGame("stardew");
  std::string saves = pc.appdata + "/StardewValley/Saves";
  put(saves + "/a", "a");
  // Names with a path separator, a drive colon, a control character or another ending are refused
  // as "not found". Only a well-formed name gets as far as the answer that the backup is gone.
  struct Case {
    const char* name;
    const char* err;
  } cases[] = {{"..\\x.zip", "not found"},  {"../x.zip", "not found"}, {"C:x.zip", "not found"},
               {"x.ZIP", "not found"},      {"x.txt", "not found"},    {"a\nb.zip", "not found"},
               {"missing.zip", "That backup is gone."}};
  for (const auto& c : cases) EXPECT_EQ(restoreSaves(row, c.name), c.err) << c.name;
  // A refused restore leaves no safety backup either.
  EXPECT_TRUE(backupList(row).empty());
  EXPECT_EQ(restoreSaves(*modGame("peak"), "x.zip"), "That backup is gone.");
  EXPECT_EQ(get(saves + "/a"), "a");

  // Over 2 GiB of saves: refused before anything is read, no file left.
  std::string big = saves + "/big.sav";
  { std::ofstream(big, std::ios::binary); }
  // This file alone is exactly 2 GiB; the one byte in "a" takes the total over the limit.
  fs::resize_file(big, 2147483648ull);
  EXPECT_EQ(backupSaves(row).second, "Those saves are bigger than 2 GB; Ombrel only backs up smaller ones.");
  EXPECT_TRUE(fs::is_empty(dataDir() + "/save-backups/stardew"));

  // Through the route.
  http::Reply r = test::callRoute(http::addModRoutes, "POST", "/api/mods/restore", "",
                                  R"({"g":"stardew","name":"..\\x.zip"})");
  // The raw string keeps both backslashes and JSON reads them as one, so the route sees the same
  // name as the first case above.
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "{\"error\":\"not found\"}\n");
}

// More than 65,535 entries take the Zip64 end records; the archive reads back.
TEST(Backups, ZipWriterZip64) {
  std::string dir = modfix::tempDir("zw");
  std::string path = dir + "/many.zip";
  ZipWriter* z = zipWriterOpen(path, dosTimeOf(2025, 3, 7, 21, 5, 9));
  ASSERT_NE(z, nullptr);
  // The entry count in the classic end record has 16 bits and cannot hold 70000.
  for (int i = 0; i < 70000; i++) ASSERT_EQ(zipWriterAdd(z, "d/" + std::to_string(i), std::to_string(i)), "");
  // The end records can only be written once all entries are in, so the archive is opened after
  // this call.
  ASSERT_TRUE(zipWriterFinish(z));
  Zip r;
  ASSERT_EQ(zipOpenFile(path, r), "");
  ASSERT_EQ(r.entries.size(), 70000u);
  std::string data;
  ASSERT_EQ(zipReadAll(r, r.entries[69999], data), "");
  EXPECT_EQ(data, "69999");
  // Python's zipfile serves as a second, independent reader: it checks the checksums, the count
  // and one entry. The test needs python3 on the path.
  int rc = std::system(("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                        "sys.exit(0 if z.testzip() is None and len(z.namelist())==70000 and z.read('d/5')==b'5' else 1)\" '" +
                        path + "'")
                           .c_str());
  EXPECT_EQ(rc, 0);
}
