// The HUD panels' content (info, keys, notes; hudInfo and the others are
// declared in core/services.h) and the ping worker that feeds the info panel.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/config.h"

namespace om {

// The last ping: whole milliseconds, whether the connect worked, and the host
// text as configured ("" before the first measurement).
struct PingNow {
  int ms = 0;
  bool ok = false;
  std::string host;
};
PingNow pingLive();
// The address the ping dials for a host text: as written when it names a port
// ("host:port", "[v6]:port"), else on port 443 ("[v6]:443" for a bare IPv6 address).
std::string pingAddress(const std::string& host);
// One measurement when the info panel and its ping are on.
void pingRound(const Config& c);
// Forgets the last result (tests).
void resetPing();

// The wall clock the info panel reads (tests put a fake one in).
extern std::function<std::chrono::system_clock::time_point()> gHudNow;

// The info panel's game label: upper case, cut to 15 characters and "…" past 16.
std::string gameLabel(const std::string& name);
// "mm:ss" under an hour, else "h:mm:ss".
std::string dur(int64_t seconds);
std::string pad2(int n);

}  // namespace om
