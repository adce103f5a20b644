/*
 * Carries out one exchange with blocking WinHTTP calls, all measured against a single deadline
 * taken at entry. httpDo splits the address, opens a connection and a request on the shared
 * session, sends the body whole or in pieces, then reads status, Location and body in that order.
 * A failure before the status is known returns with replied false; after that point, failures and
 * stops only mark the reply as broken or cut and keep what was read.
 */
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "os/http.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

namespace {

// One session for the process, so WinHTTP can keep connections for reuse.
HINTERNET session() {
  static HINTERNET s = [] {
    HINTERNET h = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    return h;
  }();
  return s;
}

// Closes its handle on every return path. It must not be copied, or the same handle would be
// closed twice.
struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

void setTimeouts(HINTERNET h, int ms) {
  // WinHTTP takes 0 as no limit at all, so a spent deadline becomes 1 ms instead.
  if (ms < 1) ms = 1;
  WinHttpSetTimeouts(h, ms, ms, ms, ms);
}

}  // namespace

HttpReply httpDo(const HttpRequest& req) {
  HttpReply rep;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(req.timeoutMs);
  // Milliseconds until the deadline; zero or negative once it has passed.
  auto left = [&] {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  };

  std::wstring wurl = u16(req.url);
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof(uc);
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into wurl instead of copying,
  // so wurl must outlive the uses of uc.
  uc.dwHostNameLength = DWORD(-1);
  uc.dwUrlPathLength = DWORD(-1);
  uc.dwExtraInfoLength = DWORD(-1);
  uc.dwSchemeLength = DWORD(-1);
  if (!WinHttpCrackUrl(wurl.c_str(), DWORD(wurl.size()), 0, &uc) ||
      (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS) || uc.dwHostNameLength == 0) {
    rep.badRequest = true;
    return rep;
  }
  std::wstring host(uc.lpszHostName, uc.dwHostNameLength);
  std::wstring path(uc.lpszUrlPath ? uc.lpszUrlPath : L"", uc.dwUrlPathLength);
  // The extra info holds the query, which belongs to the request target: "/a" and "?b=1" become
  // "/a?b=1".
  if (uc.lpszExtraInfo) path.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  HINTERNET s = session();
  if (!s) return rep;
  // Destroyed in reverse order, so the request is closed before its connection.
  Handle con, r;
  con.h = WinHttpConnect(s, host.c_str(), uc.nPort, 0);
  if (!con.h) return rep;
  // Path and query go out as the caller escaped them; a second escaping would turn "%20" into
  // "%2520".
  DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  if (uc.nScheme == INTERNET_SCHEME_HTTPS) flags |= WINHTTP_FLAG_SECURE;
  r.h = WinHttpOpenRequest(con.h, u16(req.method).c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!r.h) {
    rep.badRequest = true;
    return rep;
  }
  DWORD off = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(r.h, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof(off));
  setTimeouts(r.h, left());

  std::wstring hdrs;
  for (const auto& [k, v] : req.headers) hdrs += u16(k) + L": " + u16(v) + L"\r\n";
  BOOL ok;
  if (req.bodySource) {
    // The body goes out in pieces: WinHttpSendRequest announces its length.
    ok = req.bodySize <= 0xFFFFFFFFu &&
         WinHttpSendRequest(r.h, hdrs.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : hdrs.c_str(),
                            hdrs.empty() ? 0 : DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, DWORD(req.bodySize), 0);
    std::vector<char> piece(256 * 1024);
    for (uint64_t sent = 0; ok && sent < req.bodySize;) {
      // Never asks for more than is still owed: a bodySize of 300000 goes out as 262144 and then
      // 37856 bytes, if the source fills each piece.
      size_t want = size_t(std::min<uint64_t>(piece.size(), req.bodySize - sent));
      size_t got = req.bodySource(piece.data(), want);
      DWORD wrote = 0;
      // An answer above want would read past the piece or exceed the announced length, and 0 would
      // loop forever; both end the exchange.
      ok = got > 0 && got <= want && left() > 0 && WinHttpWriteData(r.h, piece.data(), DWORD(got), &wrote) &&
           wrote == got;
      sent += got;
    }
  } else {
    ok = WinHttpSendRequest(r.h, hdrs.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : hdrs.c_str(),
                            hdrs.empty() ? 0 : DWORD(-1L),
                            req.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(req.body.data()),
                            DWORD(req.body.size()), DWORD(req.body.size()), 0);
  }
  if (!ok || left() <= 0) return rep;
  setTimeouts(r.h, left());
  if (!WinHttpReceiveResponse(r.h, nullptr) || left() <= 0) return rep;

  DWORD status = 0, len = sizeof(status);
  if (!WinHttpQueryHeaders(r.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &len, WINHTTP_NO_HEADER_INDEX))
    return rep;
  rep.replied = true;
  rep.status = int(status);
  DWORD locLen = 0;
  // This first call is meant to fail and only yields the size needed in bytes; locLen stays 0
  // without a Location header.
  WinHttpQueryHeaders(r.h, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &locLen,
                      WINHTTP_NO_HEADER_INDEX);
  if (locLen > 0 && locLen < 65536) {
    std::wstring loc(locLen / sizeof(wchar_t) + 1, L'\0');
    if (WinHttpQueryHeaders(r.h, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, loc.data(), &locLen,
                            WINHTTP_NO_HEADER_INDEX)) {
      // The second call reports the length without the terminator: a 20-character address needs 42
      // bytes at first, then reports 40, which gives 20 characters.
      loc.resize(locLen / sizeof(wchar_t));
      rep.location = u8(loc);
    }
  }

  // Asked before the first read, so a refusal leaves the body untouched; replies without a body
  // pass here too.
  if (req.onStatus && !req.onStatus(rep.status)) {
    rep.cut = true;
    return rep;
  }
  size_t got = 0;
  std::string buf(65536, '\0');
  for (;;) {
    // Each read gets only the time still left, so a peer that trickles bytes cannot renew its
    // allowance.
    int ms = left();
    if (ms <= 0) {
      rep.broken = true;
      break;
    }
    WinHttpSetOption(r.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof(ms));
    DWORD n = 0;
    if (!WinHttpReadData(r.h, buf.data(), DWORD(buf.size()), &n)) {
      rep.broken = true;
      break;
    }
    if (n == 0) break;
    // got never exceeds maxBody, so this cannot wrap. With maxBody 100000 and 65536 taken, room is
    // 34464; a block of 40000 is trimmed to that and marks the reply as cut.
    size_t room = req.maxBody - got;
    size_t take = n < room ? n : room;
    if (take) {
      if (req.sink) {
        if (!req.sink(buf.data(), take)) {
          rep.cut = true;
          break;
        }
      } else {
        rep.body.append(buf.data(), take);
      }
      got += take;
    }
    if (take < n) {
      rep.cut = true;
      break;
    }
  }
  return rep;
}

}  // namespace om::os
