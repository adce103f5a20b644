// One HTTP(S) exchange with the system's transport (WinHTTP on Windows,
// libcurl in the host build): the system's certificate store for https, no
// cookies, redirects never followed (the caller sees the 3xx and its
// Location and decides), a limit for the whole exchange and a cap on the
// reply body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace om::os {

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http:// or https:// only
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool hasBody = false;
  // When set, the body (bodySize bytes) is read from here in pieces instead of
  // `body`, so a large upload is never held in memory: it fills at most the
  // given room and answers how much it put (0 = cannot go on; the exchange fails).
  std::function<size_t(char*, size_t)> bodySource;
  uint64_t bodySize = 0;
  int timeoutMs = 20000;  // connecting, sending and reading the reply together
  size_t maxBody = SIZE_MAX;
  // When set, the reply body goes here (in pieces) instead of into
  // HttpReply::body; answering false stops the read.
  std::function<bool(const char*, size_t)> sink;
  // When set, called once with the status before any of the body is read;
  // answering false leaves the body unread.
  std::function<bool(int)> onStatus;
};

struct HttpReply {
  bool badRequest = false;  // the request could not be made (an address that does not parse)
  bool replied = false;     // a status line came back
  int status = 0;
  std::string body;         // at most maxBody bytes
  std::string location;     // the Location header, for redirects
  bool cut = false;         // the body went over maxBody (or the sink stopped it)
  bool broken = false;      // the body read failed part-way (what was read is kept)
};

HttpReply httpDo(const HttpRequest& req);

}  // namespace om::os
