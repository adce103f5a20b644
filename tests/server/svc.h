// The local stand-in for the maker's service (tests/fakesvc/fakesvc.py),
// started once per test binary on 127.0.0.1, with the settings store in a
// fresh temporary data folder whose `site` points at it.
#pragma once

#include <string>

#include "core/json.h"

namespace svc {

// The service's base address ("http://127.0.0.1:PORT").
const std::string& base();
// Back to the start state with an empty log, and `site` pointing at it again.
void reset();
// Merges JSON into the service's state.
void set(const std::string& json);
// The requests it received so far (each: method, path, body, auth, ua, ctype).
om::Json log();
// Makes `bytes` the download /files/<name>.
void putFile(const std::string& name, const std::string& bytes);
// Offers file <name> as version on /latest, signed with the test key (or with
// the seed given in hex); extra query text is appended (e.g. "&url=...").
om::Json release(const std::string& version, const std::string& name, const std::string& extra = "");
// The test key's public half.
std::string testPubHex();
// A temporary folder for this test binary.
const std::string& tmpDir();

}  // namespace svc
