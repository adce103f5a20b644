// Discord presence over the Discord client's local pipe
// ("\\.\pipe\discord-ipc-0" to 9). discordTick and discordStatus are declared
// in core/services.h.
//
// A frame is an 8-byte header (opcode, payload length; both unsigned 32-bit
// little-endian) and one JSON object. Steps run one at a time under their own
// lock; the status the panel reads sits behind a lock of its own that is
// never held across pipe I/O, so the status poll never waits for a step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "core/config.h"
#include "os/pipe.h"

namespace om {

struct RpcIn {
  uint32_t op = 0;
  nlohmann::json obj = nlohmann::json::object();
  std::string err;  // "" when a whole frame came
};

// Writes one frame with a single write; "" on success, else what failed.
std::string rpcFrame(os::Pipe* p, uint32_t op, const nlohmann::json& payload);
// Reads one frame within gRpcWaitMs; a payload over 1 MiB is an error, one
// that is not a JSON object reads as an empty object.
RpcIn rpcRead(os::Pipe* p);

// One presence step with the Discord application id.
void discordStep(const std::string& clientId, const std::string& game, const std::string& phrase, const Config& cfg);

// How long a reply may take (ms), and the clock of the resend guard and
// start time (Unix seconds); tests shorten and drive them.
extern int gRpcWaitMs;
extern std::function<int64_t()> gPresenceNow;

}  // namespace om
