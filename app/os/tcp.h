// A plain TCP connect with a time-out (the HUD ping).
#pragma once

#include <string>

namespace om::os {

// Opens and closes one TCP connection to "host:port" ("[v6]:port" for an IPv6
// address); true when it connected within timeoutMs.
bool tcpConnect(const std::string& hostPort, int timeoutMs);

}  // namespace om::os
