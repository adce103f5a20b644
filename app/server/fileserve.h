// Serving a file the standard way: one byte range (206, or 416 when it lies
// past the end), Last-Modified and If-Modified-Since (304), and the body sent
// in pieces so a large video never sits in memory. The planning is here; the
// connection code (http.cpp) sends what it plans.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/routes.h"

namespace om::http {

struct FilePlan {
  int status = 200;
  uint64_t from = 0, len = 0;  // the bytes of the file to send
  std::vector<std::pair<std::string, std::string>> headers;  // added to the reply's own
};

// Plans the reply for a file of `size` bytes modified at `mtime` (Unix seconds).
FilePlan planFile(const Request& req, uint64_t size, int64_t mtime);

// "Sun, 06 Nov 1994 08:49:37 GMT" of a Unix time, and back (nothing for
// anything else).
std::string httpDate(int64_t t);
bool parseHttpDate(const std::string& s, int64_t& out);

}  // namespace om::http
