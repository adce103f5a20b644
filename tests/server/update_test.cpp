// The self-updater against the local fake service: checks, the signed
// install with its file swap, and every way an install can be refused.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "games/play.h"
#include "core/store.h"
#include "fakeos.h"
#include "os/files.h"
#include "server/update.h"
#include "svc.h"

using om::Json;

namespace {

// A file's text, or its size when it is too big to show in a failure.
std::string readAll(const std::string& p) {
  std::string t;
  // "<missing>" differs from the "" of an empty file, so a file that should exist fails a
  // comparison with text that shows it is gone.
  if (!om::os::readFile(p, t)) return "<missing>";
  return t.size() > 1024 ? "<" + std::to_string(t.size()) + " bytes>" : t;
}

class Update : public ::testing::Test {
 protected:
  std::string exe;
  // Set by the gUpdateExit hook in place of ending the process. True means the updater got as far
  // as handing over to the new copy.
  bool exited = false;

  void SetUp() override {
    om::fakeos::reset();
    svc::reset();
    // SetUp runs before each test, but the key is registered once for the whole process.
    static bool keyed = false;
    if (!keyed) {
      std::string hex = svc::testPubHex();
      uint8_t pub[32];
      // Two hex digits make one byte: i = 1 reads characters 2 and 3, so "1f" there gives 31.
      for (int i = 0; i < 32; i++) pub[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
      om::trustUpdateKeyForTests(pub);
      keyed = true;
    }
    std::string dir = om::os::joinPath(svc::tmpDir(), "prog");
    om::os::makeDirs(dir, false);
    exe = om::os::joinPath(dir, "ombrel.exe");
    om::os::writeFile(exe, "old program", false);
    // A finished install leaves files beside the program, and expectUntouched counts either of
    // them as a trace, so both must be gone before a test starts.
    om::os::removeFile(exe + ".new");
    om::os::removeFile(exe + ".old");
    om::gUpdateExe = exe;
    // The hooks are globals and outlive a test. FailedSwapsNeverLoseTheProgramFile leaves one that
    // refers to its own local counter, so the real rename has to be put back here before another
    // install runs.
    om::gUpdateRename = om::os::renamePath;
    // The lambda holds this fixture's address, so each test must install its own.
    om::gUpdateExit = [this] { exited = true; };
    om::gUpdateRestartMs = 0;
    om::gCleanRetryMs = 1;
    // With this off, a checkUpdate(false) that finds a newer version stops at "ready" and
    // downloads nothing.
    om::update([](om::Config& c) { c.autoUpdate = true; });
    svc::putFile("new", "new program");
  }
  std::string status() { return om::updatePublic()["status"]; }
  std::string message() { return om::updatePublic()["message"]; }
  bool downloaded() {
    // Searches the service's request log. rfind with position 0 matches only at the start, so it
    // is a prefix test for "/files/".
    for (const auto& e : svc::log())
      if (e["path"].get<std::string>().rfind("/files/", 0) == 0) return true;
    return false;
  }
  // Asserts that a refused update left no trace: the old bytes are in place, no side files remain,
  // the exit hook did not run and no program was started. The label names the case in a failure.
  void expectUntouched(const char* why) {
    EXPECT_EQ(readAll(exe), "old program") << why;
    EXPECT_FALSE(om::os::isFile(exe + ".new")) << why;
    EXPECT_FALSE(om::os::isFile(exe + ".old")) << why;
    EXPECT_FALSE(exited) << why;
    // The list of started programs is shared state of the fake system, so it is read under that
    // state's mutex.
    std::lock_guard<std::mutex> l(om::fakeos::state().mu);
    EXPECT_TRUE(om::fakeos::state().started.empty()) << why;
  }
};

TEST(VerNum, NumericPartByPart) {
  using om::verNum;
  EXPECT_LT(verNum("1.8.3"), verNum("2.0"));
  // Compared as text, "1.10" would sort before "1.9"; as numbers, 10 is greater than 9.
  EXPECT_LT(verNum("1.9"), verNum("1.10"));
  EXPECT_LT(verNum("1.8.3"), verNum("1.8.10"));
  // Missing parts count as 0, so versions of different length can be equal.
  EXPECT_EQ(verNum("1.8"), verNum("1.8.0"));
  // A part that is not a number also counts as 0 and does not end the comparison.
  EXPECT_EQ(verNum("1.x.3"), verNum("1.0.3"));
  EXPECT_LT(verNum(""), verNum("0.0.1"));
  // Twenty nines do not fit in 64 bits, so the part has to be limited to 999999999 and cannot wrap
  // round to a small number.
  EXPECT_EQ(verNum("99999999999999999999.1"), verNum("999999999.1")) << "huge parts are capped";
}

// Follows a whole install: play time saved, the old file moved to ".old", the new one put in its
// place, the new copy started, then the exit hook called.
TEST_F(Update, GoodUpdateSwapsRestartsAndCleansUp) {
  svc::release("9.0", "new");
  om::Config game = om::defaultConfig();
  game.games["a.exe"].name = "Alpha";
  om::playTick("a.exe", 1000, game);  // play time not saved yet
  // With the file removed after the tick, finding it later proves that the update itself wrote it.
  om::os::removeFile(om::playFile());
  om::checkUpdate(true);
  EXPECT_TRUE(om::os::isFile(om::playFile())) << "the play time is saved before the new copy starts";
  EXPECT_EQ(status(), "restarting");
  EXPECT_EQ(message(), "Installed. Restarting…");
  EXPECT_EQ(readAll(exe), "new program");
  EXPECT_EQ(readAll(exe + ".old"), "old program");
  EXPECT_FALSE(om::os::isFile(exe + ".new"));
  EXPECT_TRUE(exited);
  {
    std::lock_guard<std::mutex> l(om::fakeos::state().mu);
    // ASSERT stops the test here when nothing was started, so the reads of started[0] below never
    // touch an empty list.
    ASSERT_EQ(om::fakeos::state().started.size(), 1u);
    EXPECT_EQ(om::fakeos::state().started[0].path, exe);
    EXPECT_EQ(om::fakeos::state().started[0].args, (std::vector<std::string>{"--updated", "--tray"}));
  }
  // The new bytes found in the program file already prove that a download took place, so this loop
  // only has to look at how it was requested.
  for (const auto& e : svc::log()) {
    if (e["path"] == "/files/new") {
      EXPECT_EQ(e["auth"], "") << "the download carries no token";
    }
  }
  EXPECT_EQ(om::discordID(), "123456789012345678");
  // The old program stays beside the new one after the swap until this call deletes it.
  om::cleanOldExe();
  EXPECT_FALSE(om::os::isFile(exe + ".old"));
  om::cleanOldExe();  // nothing left: returns at once
}

// The steps build on each other: the first stores the id "111", and the later ones show that a
// malformed id does not overwrite it.
TEST_F(Update, CheckOutcomes) {
  svc::set(R"({"latest": {"version": "0.0.1", "discord": "111"}})");
  om::checkUpdate(false);
  EXPECT_EQ(status(), "current");
  EXPECT_EQ(message(), "You have the newest version.");
  EXPECT_EQ(om::discordID(), "111");
  // Offers exactly the version that is built in: an equal version is "current" too, not only an
  // older one.
  svc::set(std::string(R"({"latest": {"version": ")") + OMBREL_VERSION + R"(", "discord": "1234567890123456789012345"}})");
  om::checkUpdate(false);
  EXPECT_EQ(status(), "current");
  EXPECT_EQ(om::discordID(), "111") << "25 digits keep the stored id";
  svc::set(R"({"latest": {"version": "0.0.1", "discord": "12a"}})");
  om::checkUpdate(false);
  EXPECT_EQ(om::discordID(), "111") << "a letter keeps the stored id";
  // An answer without a usable offer must end as an error and not pass for "You have the newest
  // version."
  svc::set(R"({"latest": null})");
  om::checkUpdate(false);
  EXPECT_EQ(status(), "error");
  EXPECT_EQ(message(), "Couldn't check for updates right now.");
  svc::set(R"({"latest": {"notes": "no version"}})");
  om::checkUpdate(false);
  EXPECT_EQ(status(), "error");
  expectUntouched("checks only");
}

// The offer is only announced. The "ready" state is also where installUpdate can pick it up, as
// SecondInstallReturnsAtOnce does.
TEST_F(Update, WorkerCheckWithoutAutoUpdateStopsAtReady) {
  om::update([](om::Config& c) { c.autoUpdate = false; });
  svc::release("9.0", "new");
  om::checkUpdate(false);
  EXPECT_EQ(status(), "ready");
  EXPECT_EQ(message(), "Version 9.0 is ready.");
  EXPECT_FALSE(downloaded());
  expectUntouched("not wanted yet");
}

TEST_F(Update, ForgedOrForeignUpdatesAreNeverWritten) {
  // The text after the last colon is the port, so a base ending in ":8123" gives "8123". The
  // "another host" case then differs from the service in its host name alone.
  std::string port = svc::base().substr(svc::base().rfind(':') + 1);
  // An offer whose signature does not verify is a failed check; a signed
  // offer with an address or digest that cannot be installed stays "ready".
  struct Case {
    const char* why;
    std::function<void()> offer;
    // Chooses the expected end: true means the offer passes the signature check and stays "ready",
    // false means the check ends in "error". Neither may lead to a download.
    bool verifies = false;
  } cases[] = {
      {"signed by another key", [] { svc::release("9.0", "new", "&seed=" + std::string(64, '7')); }},
      {"no signature",
       [] {
         // svc::release publishes the signed offer and also returns it, so the case can alter the
         // copy and publish that in its place.
         Json r = svc::release("9.0", "new");
         r.erase("sig");
         svc::set(Json{{"latest", r}}.dump());
       }},
      {"signature for another version (replayed)",
       [] {
         Json r = svc::release("9.0", "new");
         // The signature was made for 9.0. Changing only the version shows that the version is
         // part of what is signed.
         r["version"] = "9.1";
         svc::set(Json{{"latest", r}}.dump());
       }},
      {"digest of 63 characters",
       [] {
         Json r = svc::release("9.0", "new");
         r["sha256"] = r["sha256"].get<std::string>().substr(1);
         svc::set(Json{{"latest", r}}.dump());
       }},
      {"download on another host", [&] { svc::release("9.0", "new", "&url=http://localhost:" + port + "/files/new"); },
       true},
      {"download outside the service's address",
       [&] { svc::release("9.0", "new", "&url=" + svc::base() + "evil.example/files/new"); }, true},
  };
  // In the last case the base is followed directly by "evil.example", as in ":8123evil.example".
  // That address starts with the base's text without lying under it, so a plain prefix comparison
  // would let it through.
  for (const auto& c : cases) {
    // Starts each case with an empty request log, or a download in one case would count against
    // the next. The file has to be put back after it.
    svc::reset();
    svc::putFile("new", "new program");
    c.offer();
    om::checkUpdate(true);
    EXPECT_EQ(status(), c.verifies ? "ready" : "error") << c.why;
    EXPECT_EQ(message(), c.verifies ? "Version 9.0 is ready." : "The update couldn't be verified, so it wasn't installed.")
        << c.why;
    EXPECT_FALSE(downloaded()) << c.why;
    expectUntouched(c.why);
  }
}

TEST_F(Update, SiteFromAnImportCannotServeUpdates) {
  // A `site` that is neither the built-in service nor a bare loopback
  // address (here the same fake service under another base address, as an
  // imported settings file could set it) may offer versions but never installs.
  std::string alias = svc::base() + "/alias";
  om::update([&](om::Config& c) { c.site = alias; });
  // The download address lies under the alias as well, so it agrees with the configured site and
  // the refusal must come from the site itself.
  svc::release("9.0", "new", "&url=" + alias + "/files/new");
  om::checkUpdate(true);
  EXPECT_EQ(status(), "ready");
  EXPECT_FALSE(downloaded());
  expectUntouched("untrusted site");
}

TEST_F(Update, DamagedOrFailedDownloads) {
  // Signed for one file, served another.
  svc::release("9.0", "new");
  // The order matters: the release is signed for "new program" first, and the bytes are swapped
  // afterwards, so the signature holds but the digest does not.
  svc::putFile("new", "tampered program");
  om::checkUpdate(true);
  EXPECT_EQ(status(), "error");
  EXPECT_EQ(message(), "The download was damaged, so it wasn't installed. It'll try again later.");
  expectUntouched("damaged");

  // No file named "gone" was put on the service, so a validly signed offer leads to a 404.
  svc::release("9.0", "new", "&url=" + svc::base() + "/files/gone");
  om::checkUpdate(true);
  EXPECT_EQ(message(), "The download didn't work. It'll try again later.");
  expectUntouched("404");

  // Signs the bytes served now, "tampered program", so the digest matches and only the forced file
  // errors below can stop the install.
  svc::release("9.0", "new");
  om::fakeos::failCall("fileOutCreate");
  om::checkUpdate(true);
  EXPECT_EQ(message(), "Couldn't save the update next to the app. Move the app to a folder you own (like Documents).");
  om::fakeos::failCall("fileOutCreate", false);
  expectUntouched("cannot create");

  // A failed write ends with the same message as a wrong digest, and the partly written file must
  // be gone as well.
  om::fakeos::failCall("fileOutWrite");
  om::checkUpdate(true);
  EXPECT_EQ(message(), "The download was damaged, so it wasn't installed. It'll try again later.");
  om::fakeos::failCall("fileOutWrite", false);
  expectUntouched("cannot write");
}

TEST_F(Update, DownloadsOver150MiBAreRefused) {
  // 150 shifted left by 20 bits is 157,286,400 bytes.
  const size_t kCap = size_t(150) << 20;
  // Signed for the whole longer file, or for just its first 150 MiB: both refused.
  const std::string overUrl = "&url=" + svc::base() + "/files/over";
  // In the first case the digest matches all 157,286,401 bytes, so only the size limit can refuse
  // it. In the second the digest fits the first 150 MiB of the longer file, which would fool a
  // reader that stops at the limit and hashes what it has.
  for (const auto& [signedFile, extra] : {std::pair<std::string, std::string>{"over", ""}, {"cap", overUrl}}) {
    svc::reset();
    svc::putStream("cap", kCap);
    svc::putStream("over", kCap + 1);
    svc::release("9.0", signedFile, extra);
    om::checkUpdate(true);
    // The refusal comes from the transfer, not from the offer: the file really was requested.
    EXPECT_TRUE(downloaded()) << signedFile;
    EXPECT_EQ(status(), "error") << signedFile;
    EXPECT_EQ(message(), "The download was damaged, so it wasn't installed. It'll try again later.") << signedFile;
    expectUntouched(signedFile.c_str());
  }
  // Exactly 150 MiB is still a whole file.
  svc::release("9.0", "cap");
  om::checkUpdate(true);
  EXPECT_EQ(status(), "restarting");
  EXPECT_EQ(om::os::fileSize(exe).value_or(0), kCap);
  EXPECT_TRUE(exited);
}

TEST_F(Update, RunningFileAlreadyNewGivesCurrent) {
  // Serves the very bytes that the program file holds. The digest settles this case: although 9.0
  // is newer, nothing is fetched or swapped.
  svc::putFile("same", "old program");
  svc::release("9.0", "same");
  om::checkUpdate(true);
  EXPECT_EQ(status(), "current");
  EXPECT_FALSE(downloaded());
  expectUntouched("same file");
}

TEST_F(Update, FailedSwapsNeverLoseTheProgramFile) {
  svc::release("9.0", "new");
  // The running file cannot be moved aside.
  om::gUpdateRename = [](const std::string&, const std::string&) { return false; };
  om::checkUpdate(true);
  EXPECT_EQ(message(), "Couldn't replace the app file.");
  expectUntouched("first rename");

  // The new file cannot take its place: the old one goes back.
  om::gUpdateRename = [](const std::string& from, const std::string& to) {
    // Refuses only the move of the new file, so moving the program aside and moving it back both
    // still work.
    if (from.ends_with(".new")) return false;
    return om::os::renamePath(from, to);
  };
  om::checkUpdate(true);
  EXPECT_EQ(message(), "Couldn't replace the app file.");
  EXPECT_EQ(readAll(exe), "old program");

  // Neither the new file nor the old one can be renamed back: a copy keeps the program.
  om::os::removeFile(exe + ".new");
  // Lets the first rename through, which moves the program to ".old", and fails each later one, so
  // no rename can bring it back.
  int renames = 0;
  om::gUpdateRename = [&](const std::string& from, const std::string& to) {
    if (renames++ == 0) return om::os::renamePath(from, to);
    return false;
  };
  om::checkUpdate(true);
  EXPECT_EQ(status(), "error");
  EXPECT_EQ(readAll(exe), "old program");
  EXPECT_FALSE(exited);
}

TEST_F(Update, SecondInstallReturnsAtOnce) {
  svc::release("9.0", "new");
  // With this off the check stops at "ready", which lets the test start the install by hand on two
  // threads.
  om::update([](om::Config& c) { c.autoUpdate = false; });
  om::checkUpdate(false);
  ASSERT_EQ(status(), "ready");
  // Set after the check, so the delay holds up the download and keeps the first install in
  // "downloading" long enough for a second call.
  svc::set(R"({"delay_ms": 600})");
  std::thread first([] { om::installUpdate(); });
  // Waits at most 200 times 5 ms, about one second, for the first install to reach its download.
  for (int i = 0; i < 200 && status() != "downloading"; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(status(), "downloading");
  auto t0 = std::chrono::steady_clock::now();
  om::installUpdate();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // Half of the 600 ms delay: a second call that waited for the first download would take longer
  // than this.
  EXPECT_LT(ms, 300);
  EXPECT_EQ(status(), "downloading");
  first.join();
  EXPECT_EQ(status(), "restarting");
}

// The swap is already done when the start fails, and it is not undone. The running copy must not
// exit then, or no copy would be left running.
TEST_F(Update, RestartThatCannotStartKeepsTheNewFile) {
  svc::release("9.0", "new");
  om::fakeos::failCall("startProgram");
  om::checkUpdate(true);
  EXPECT_EQ(status(), "restarting");
  EXPECT_EQ(readAll(exe), "new program");
  EXPECT_FALSE(exited);
}

}  // namespace
