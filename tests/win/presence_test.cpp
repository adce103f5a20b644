// The Discord presence over real Windows pipes, against the stand-in Discord
// client (ombrel_fakediscord.exe beside this program).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/config.h"
#include "core/services.h"
#include "games/discord.h"
#include "win/beside.h"

namespace {

// Drives the presence step by step against a separate process that owns the Discord pipe.
// Constructing a Fake starts that process and waits for its pipe; the tests then call discordStep,
// check discordStatus, and read what the process logged. Destroying it kills the process, which is
// how a test breaks the connection. The presence keeps its state between steps, so the order of
// the steps matters.
struct Fake {
  PROCESS_INFORMATION pi{};
  std::wstring log;
  Fake(const wchar_t* mode, const wchar_t* tag) {
    log = beside((std::wstring(L"fakediscord-") + tag + L".log").c_str());
    DeleteFileW(log.c_str());
    // The quotes keep a path with spaces as one argument.
    std::wstring cmd = L"\"" + beside(L"ombrel_fakediscord.exe") + L"\" \"" + log + L"\" " + mode + L" 0 Templeton";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    // Until its pipe is up (starting it under Wine on a busy machine can take seconds).
    for (int i = 0; i < 200 && !WaitNamedPipeW(L"\\\\.\\pipe\\discord-ipc-0", 50); i++) Sleep(50);
  }
  ~Fake() { stop(); }
  void stop() {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 0);
    // TerminateProcess does not wait for the end. Waiting here keeps a following Fake from finding
    // the old pipe still there.
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Clearing the handles makes a second call, such as the destructor's after an explicit stop,
    // return at the top.
    pi = {};
  }
  std::string text() const {
    std::ifstream f(log.c_str());
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

om::Config on() {
  om::Config c;
  c.discord = true;
  c.site = "https://api.talmeric.com";
  return c;
}

}  // namespace

TEST(PresenceWin, ShowsTheGameComesBackAfterARestartAndClears) {
  om::gRpcWaitMs = 3000;
  om::Config cfg = on();
  {
    Fake d(L"answer", L"a");
    om::discordStep("112233445566", "Counter-Strike", "", cfg);
    EXPECT_EQ(om::discordStatus(), "on:Templeton");
    std::string log = d.text();
    EXPECT_NE(log.find(R"(frame 0 {"client_id":"112233445566","v":1})"), std::string::npos) << log;
    EXPECT_NE(log.find(R"("details":"Playing Counter-Strike")"), std::string::npos) << log;
  }
  Fake again(L"answer", L"b");
  // The first send after the restart finds the old pipe broken; the next step connects again.
  om::discordStep("112233445566", "Portal 2", "", cfg);
  EXPECT_EQ(om::discordStatus(), "not-open");
  om::discordStep("112233445566", "Portal 2", "", cfg);
  EXPECT_EQ(om::discordStatus(), "on:Templeton");
  om::Config off;
  om::discordStep("", "", "", off);
  EXPECT_EQ(om::discordStatus(), "off");
  // The other process writes its log on its own time, so it gets a moment to record the close.
  Sleep(300);
  std::string log = again.text();
  EXPECT_NE(log.find("frame 1 {\"args\":{\"pid\":" + std::to_string(GetCurrentProcessId()) + "},"), std::string::npos)
      << log;
  EXPECT_NE(log.find("closed"), std::string::npos) << log;
}

TEST(PresenceWin, RefusalAndSilence) {
  om::gRpcWaitMs = 3000;
  om::Config cfg = on();
  {
    Fake d(L"refuse", L"r");
    om::discordStep("1", "Counter-Strike", "", cfg);
    EXPECT_EQ(om::discordStatus(), "Discord said: Invalid Client ID");
  }
  // A step with default settings comes between the two cases, before the silent client is started.
  om::discordStep("", "", "", om::Config{});
  Fake s(L"silent", L"s");
  om::discordStep("1", "Counter-Strike", "", cfg);
  EXPECT_EQ(om::discordStatus(), "not-open");
  Sleep(300);
  std::string log = s.text();
  size_t at = log.find("closed ");
  ASSERT_NE(at, std::string::npos) << log;
  // "closed " is seven characters, so at + 7 is where the number begins; stoi stops at the first
  // character that is no digit.
  EXPECT_LE(std::stoi(log.substr(at + 7)), 4000) << log;
}
