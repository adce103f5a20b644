#include <gtest/gtest.h>

#include <thread>

#include "core/config.h"
#include "core/services.h"
#include "games/discord.h"
#include "os/pipe_host.h"

using namespace om;

namespace {

std::string frame(uint32_t op, const std::string& body) {
  std::string f;
  for (uint32_t v : {op, uint32_t(body.size())})
    for (int i = 0; i < 4; i++) f += char((v >> (8 * i)) & 0xFF);
  return f + body;
}

// The payload of a written frame.
nlohmann::json payload(const std::string& f) { return nlohmann::json::parse(f.substr(8)); }

const std::string kReady = R"({"cmd":"DISPATCH","data":{"user":{"username":"ace","global_name":"Ace"}},"evt":"READY"})";

// A Discord client: accepts the handshake, answers every command with `reply`.
std::shared_ptr<fakepipe::Peer> discord(int n, std::string* reply) {
  return fakepipe::listen("\\\\.\\pipe\\discord-ipc-" + std::to_string(n), [reply](const std::string& w) {
    uint32_t op = uint8_t(w[0]);
    return op == 0 ? frame(1, kReady) : frame(1, *reply);
  });
}

struct Presence : ::testing::Test {
  int64_t now = 1000;
  Config cfg;
  void SetUp() override {
    fakepipe::reset();
    gRpcWaitMs = 100;
    gPresenceNow = [this] { return now; };
    cfg.discord = true;
    cfg.site = "https://api.talmeric.com";
    discordStep("", "", "", Config{});  // off: closes whatever an earlier test left
  }
};

}  // namespace

TEST_F(Presence, HandshakeActivityResendGuardAndClearing) {
  std::string ok = R"({"cmd":"SET_ACTIVITY","evt":null})";
  discordStep("", "Counter-Strike", "", cfg);
  EXPECT_EQ(discordStatus(), "no-id");
  discordStep("42", "", "", cfg);
  EXPECT_EQ(discordStatus(), "not-open");  // no client: the ten names tried again each step

  auto peer = discord(3, &ok);
  discordStep("42", "Counter-Strike", "", cfg);
  EXPECT_EQ(discordStatus(), "on:Ace");
  ASSERT_EQ(peer->written.size(), 2u);
  EXPECT_EQ(payload(peer->written[0]), (nlohmann::json{{"client_id", "42"}, {"v", 1}}));
  auto act = payload(peer->written[1]);
  EXPECT_EQ(act["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(act["args"]["activity"]["details"], "Playing Counter-Strike");
  EXPECT_EQ(act["args"]["activity"]["timestamps"]["start"], 1000);
  EXPECT_EQ(act["args"]["activity"]["buttons"][0]["url"], "https://api.talmeric.com/ombrel");

  now = 1059;  // the same text within 60 s: nothing sent
  discordStep("42", "Counter-Strike", "", cfg);
  EXPECT_EQ(peer->written.size(), 2u);
  now = 1061;  // after 60 s: sent again, same start time
  discordStep("42", "Counter-Strike", "", cfg);
  ASSERT_EQ(peer->written.size(), 3u);
  EXPECT_EQ(payload(peer->written[2])["args"]["activity"]["timestamps"]["start"], 1000);

  // Another game restarts the time.
  now = 1080;
  discordStep("42", "Halo", "", cfg);
  EXPECT_EQ(payload(peer->written.back())["args"]["activity"]["timestamps"]["start"], 1080);

  // Idle phrases keep the running time only between themselves.
  cfg.discordIdle = true;
  now = 1100;
  discordStep("42", "", "Tuning the crosshair", cfg);
  EXPECT_EQ(payload(peer->written.back())["args"]["activity"]["timestamps"]["start"], 1100);
  now = 1200;
  discordStep("42", "", "Trying out voices", cfg);
  EXPECT_EQ(payload(peer->written.back())["args"]["activity"]["timestamps"]["start"], 1100);

  // Idle display off, no game: only "pid", status "idle".
  cfg.discordIdle = false;
  discordStep("42", "", "", cfg);
  EXPECT_FALSE(payload(peer->written.back())["args"].contains("activity"));
  EXPECT_EQ(discordStatus(), "idle");

  // Switching off sends the clearing frame and closes the pipe.
  size_t n = peer->written.size();
  Config off = cfg;
  off.discord = false;
  discordStep("42", "Counter-Strike", "", off);
  ASSERT_EQ(peer->written.size(), n + 1);
  EXPECT_EQ(payload(peer->written.back())["args"].size(), 1u);
  EXPECT_EQ(peer->closes, 1);
  EXPECT_FALSE(peer->open);
  EXPECT_EQ(discordStatus(), "off");
}

TEST_F(Presence, RefusalsSilenceAndOversizedReplies) {
  // A refused handshake with a message: shown, no further pipe tried.
  auto refuse = fakepipe::listen("\\\\.\\pipe\\discord-ipc-0", [](const std::string&) {
    return frame(2, R"({"code":4000,"message":"Invalid Client ID"})");
  });
  std::string ok = "{}";
  auto later = discord(1, &ok);
  discordStep("42", "Counter-Strike", "", cfg);
  EXPECT_EQ(discordStatus(), "Discord said: Invalid Client ID");
  EXPECT_EQ(later->opens, 0);
  EXPECT_FALSE(refuse->open);

  // A silent client: the read gives up, the pipe is closed, "not-open". The
  // status is read meanwhile without waiting for the step.
  fakepipe::reset();
  auto silent = fakepipe::listen("\\\\.\\pipe\\discord-ipc-0", [](const std::string&) { return std::string(); });
  gRpcWaitMs = 3000;
  std::thread step([&] { discordStep("42", "Counter-Strike", "", cfg); });
  for (bool asked = false; !asked; std::this_thread::yield()) {
    std::lock_guard<std::mutex> l(fakepipe::state().mu);
    asked = !silent->written.empty();
  }
  EXPECT_EQ(discordStatus(), "Discord said: Invalid Client ID");  // the refusal stays until something else happens
  {
    // The step closes the pipe before it ends: still open, so the status did not wait.
    std::lock_guard<std::mutex> l(fakepipe::state().mu);
    EXPECT_EQ(silent->closes, 0) << "the status waited for the step";
  }
  step.join();
  gRpcWaitMs = 100;
  EXPECT_EQ(silent->closes, 1);

  // A command refused by Discord.
  fakepipe::reset();
  std::string err = R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR"})";
  auto picky = discord(0, &err);
  discordStep("42", "Counter-Strike", "", cfg);
  EXPECT_EQ(discordStatus(), "Discord said: child \"activity\" fails");
  discordStep("42", "Counter-Strike", "", cfg);  // not recorded: sent again
  EXPECT_EQ(picky->written.size(), 3u);

  // A reply longer than 1 MiB fails the read and closes the pipe.
  discordStep("", "", "", Config{});
  fakepipe::reset();
  auto huge = fakepipe::listen("\\\\.\\pipe\\discord-ipc-0", [](const std::string& w) {
    if (w[0] == 0) return frame(1, kReady);
    std::string f = frame(1, "");
    f[7] = 0x01;  // length 16 MiB
    return f;
  });
  discordStep("42", "Counter-Strike", "", cfg);
  EXPECT_EQ(discordStatus(), "not-open");
  EXPECT_EQ(huge->closes, 1);
}
