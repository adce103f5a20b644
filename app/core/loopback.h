// Whether an address points at this computer's own loopback interface.
#pragma once

#include <string_view>

namespace om {

// True only for "http://127.0.0.1" or "http://localhost", written exactly so,
// optionally followed by ":port" (digits) and then nothing, "/", "?" or "#".
// A text that merely begins that way ("http://localhost.example.net",
// "http://localhost@host", "http://127.0.0.1.nip.io") is not loopback.
bool isLoopbackURL(std::string_view url);

}  // namespace om
