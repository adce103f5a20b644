/*
 * Keeps one Discord presence current over a local pipe. Each discordTick runs one discordStep,
 * which holds the presence lock while it connects if needed, picks the text, sends it as a frame
 * and reads one reply. The pipe, its client id and the last text sent live in a single Presence,
 * so a failed write or read closes the pipe and the next step starts again with a handshake. What
 * came of the step is left in a short status text that discordStatus copies out.
 */
#include "games/discord.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "core/services.h"
#include "core/startup.h"
#include "os/foreground.h"
#include "server/update.h"

namespace om {

int gRpcWaitMs = 3000;
std::function<int64_t()> gPresenceNow = [] {
  return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count());
};

namespace {

// Checked before the body is allocated; the length field alone could ask for almost 4 GiB.
constexpr uint32_t kMaxPayload = 1u << 20;

struct Presence {
  std::mutex mu;  // held for a whole step
  os::Pipe* pipe = nullptr;
  std::string clientId;
  bool sent = false;  // a text was sent on this pipe
  std::string lastText;
  // Time of the last send that drew no error; the 60-second guard in discordStep counts from it.
  int64_t lastAt = 0;
  // Survives rpcClose, but sent is false by then, so the next non-empty text sets it anew.
  int64_t start = 0;
  std::string user;
};
Presence& pres() {
  static Presence p;
  return p;
}

std::mutex gStatusMu;  // leaf: the status text only
std::string gStatus = "off";

void setStatus(const std::string& s) {
  std::lock_guard<std::mutex> l(gStatusMu);
  gStatus = s;
}

// Lowest byte first: 300 (0x12C) goes out as 2C 01 00 00.
void putLE(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out += char((v >> (8 * i)) & 0xFF);
}

uint32_t getLE(const char* p) {
  uint32_t v = 0;
  // The step through uint8_t matters: where char is signed, a byte of 0x80 or more would spread
  // its sign into the higher bytes.
  for (int i = 0; i < 4; i++) v |= uint32_t(uint8_t(p[i])) << (8 * i);
  return v;
}

// The clock in base 36. Remainders come lowest digit first, hence the insert at the front: 71
// gives 'z', then '1', so "1z".
std::string nonce() {
  uint64_t n = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
  std::string r;
  do {
    r.insert(r.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
    n /= 36;
  } while (n);
  return r;
}

// A missing key and a value that is not a string both read as "", so replies can be probed without
// exceptions.
std::string textAt(const nlohmann::json& o, const char* k) {
  auto it = o.find(k);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// Closes the pipe and forgets what was sent on it and who it belongs to.
void rpcClose(Presence& p) {
  if (p.pipe) os::pipeClose(p.pipe);
  p.pipe = nullptr;
  p.clientId.clear();
  p.sent = false;
  p.lastText.clear();
  p.user.clear();
}

// With an empty text the args carry the pid and no activity; discordStep sends that form when
// there is nothing to show.
nlohmann::json activityFrame(const std::string& text, int64_t start, const Config& cfg) {
  nlohmann::json args;
  args["pid"] = os::ownPid();
  if (!text.empty()) {
    nlohmann::json a;
    a["assets"] = {{"large_image", cfg.site + "/img/ombrel-icon.png"},
                   {"large_text", std::string("TALMERIC Ombrel ") + appVersion}};
    a["buttons"] = nlohmann::json::array({{{"label", "Get TALMERIC Ombrel"}, {"url", cfg.site + "/ombrel"}}});
    a["details"] = text;
    a["state"] = "with TALMERIC Ombrel";
    a["timestamps"] = {{"start", start}};
    args["activity"] = a;
  }
  return {{"args", args}, {"cmd", "SET_ACTIVITY"}, {"nonce", nonce()}};
}

// Tries the ten pipe names; keeps the first that accepts the handshake.
void connect(Presence& p, const std::string& id) {
  for (int i = 0; i < 10; i++) {
    os::Pipe* c = os::pipeOpen("\\\\.\\pipe\\discord-ipc-" + std::to_string(i));
    if (!c) continue;
    // rpcFrame returns "" on success, so a non-empty result means the handshake was not written.
    if (!rpcFrame(c, 0, {{"client_id", id}, {"v", 1}}).empty()) {
      os::pipeClose(c);
      continue;
    }
    RpcIn r = rpcRead(c);
    // Opcode 2 is the protocol's close: the client answered but turned the handshake down.
    if (!r.err.empty() || r.op == 2) {
      os::pipeClose(c);
      std::string msg = textAt(r.obj, "message");
      // A refusal that gives a reason ends the search, and discordStep keeps this text instead of
      // writing "not-open" over it.
      if (!msg.empty()) {
        setStatus("Discord said: " + msg);
        return;
      }
      continue;
    }
    p.pipe = c;
    p.clientId = id;
    auto d = r.obj.find("data");
    if (d != r.obj.end() && d->is_object()) {
      auto u = d->find("user");
      if (u != d->end() && u->is_object()) {
        p.user = textAt(*u, "global_name");
        if (p.user.empty()) p.user = textAt(*u, "username");
      }
    }
    return;
  }
}

void shownStatus(const Presence& p, const std::string& text) {
  setStatus(text.empty() ? "idle" : "on:" + (p.user.empty() ? std::string("your account") : p.user));
}

}  // namespace

std::string rpcFrame(os::Pipe* p, uint32_t op, const nlohmann::json& payload) {
  // With the replace handler, invalid UTF-8 in a game name becomes a replacement character; the
  // default handler would throw.
  std::string body = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string f;
  putLE(f, op);
  putLE(f, uint32_t(body.size()));
  f += body;
  return os::pipeWrite(p, f, gRpcWaitMs) ? "" : "write failed";
}

RpcIn rpcRead(os::Pipe* p) {
  RpcIn r;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(gRpcWaitMs);
  // Header and body share one deadline, so a slow header leaves less time for the body. The clamp
  // keeps the wait from going negative.
  auto left = [&] {
    return int(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count()));
  };
  char head[8];
  if (!os::pipeRead(p, head, 8, left())) {
    r.err = "no reply";
    return r;
  }
  r.op = getLE(head);
  uint32_t len = getLE(head + 4);
  if (len > kMaxPayload) {
    r.err = "reply too long";
    return r;
  }
  std::string body(len, '\0');
  if (len && !os::pipeRead(p, body.data(), len, left())) {
    r.err = "reply cut short";
    return r;
  }
  // Parsing without exceptions: bad or empty text gives a discarded value, which is no object, so
  // r.obj stays the empty one.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_object()) r.obj = std::move(j);
  return r;
}

void discordStep(const std::string& id, const std::string& game, const std::string& phrase, const Config& cfg) {
  Presence& p = pres();
  std::lock_guard<std::mutex> l(p.mu);
  if (!cfg.discord) {
    // Clears the presence before the pipe goes; the reply is not read because the pipe is closed
    // next.
    if (p.pipe) rpcFrame(p.pipe, 1, activityFrame("", 0, cfg));
    rpcClose(p);
    setStatus("off");
    return;
  }
  if (id.empty()) {
    setStatus("no-id");
    return;
  }
  // The handshake ties a pipe to one client id, so another id needs a new connection.
  if (!p.pipe || p.clientId != id) {
    rpcClose(p);
    connect(p, id);
    if (!p.pipe) {
      std::lock_guard<std::mutex> s(gStatusMu);
      if (gStatus.rfind("Discord said:", 0) != 0) gStatus = "not-open";
      return;
    }
  }
  std::string text;
  if (!game.empty()) text = cfg.discordHideGame ? "In a game" : "Playing " + game;
  else if (cfg.discordIdle) text = phrase.empty() ? "Getting ready to play" : phrase;

  int64_t now = gPresenceNow();
  // An unchanged text is sent again only after a minute: skipped at 59 seconds, sent at 60.
  if (p.sent && text == p.lastText && now - p.lastAt < 60) {
    shownStatus(p, text);
    return;
  }
  // The timer restarts on the first text of a pipe, or when the text changes and a game is on
  // either side of the change. Going from one idle phrase to another keeps the old start.
  if (!text.empty() && (!p.sent || (text != p.lastText && (!game.empty() || p.lastText.rfind("Playing", 0) == 0 ||
                                                          p.lastText == "In a game"))))
    p.start = now;
  bool ok = rpcFrame(p.pipe, 1, activityFrame(text, p.start, cfg)).empty();
  RpcIn r;
  if (ok) r = rpcRead(p.pipe);
  if (!ok || !r.err.empty()) {
    rpcClose(p);
    setStatus("not-open");
    return;
  }
  auto d = r.obj.find("data");
  // On an error reply the pipe stays open and the last-sent fields stay as they were, so this text
  // does not count as sent.
  if (textAt(r.obj, "evt") == "ERROR" && d != r.obj.end() && d->is_object()) {
    setStatus("Discord said: " + textAt(*d, "message"));
    return;
  }
  p.sent = true;
  p.lastText = text;
  p.lastAt = now;
  shownStatus(p, text);
}

void discordTick(const std::string& game, const std::string& phrase, const Config& cfg) {
  discordStep(cfg.discord ? discordID() : std::string(), game, phrase, cfg);
}

std::string discordStatus() {
  std::lock_guard<std::mutex> l(gStatusMu);
  return gStatus;
}

}  // namespace om
