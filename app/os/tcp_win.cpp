/*
 * Tests whether a TCP address can be reached by opening a connection and closing it at once,
 * without sending data. Winsock is loaded and started on first use, and its functions are kept in
 * a table shared by later calls. tcpConnect splits the text, resolves the host, then starts a
 * non-blocking connect so that select can limit the wait for it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <string>

#include "os/procs_win.h"
#include "os/tcp.h"
#include "os/wide_win.h"

namespace om::os {

namespace {

// Winsock functions found at run time. ok is set only when every one was found and startup
// succeeded, so the pointers need no checks of their own after it.
struct Ws {
  decltype(&::WSAStartup) startup = nullptr;
  decltype(&::getaddrinfo) resolve = nullptr;
  decltype(&::freeaddrinfo) freeInfo = nullptr;
  decltype(&::socket) open = nullptr;
  decltype(&::ioctlsocket) ioctl = nullptr;
  decltype(&::connect) dial = nullptr;
  decltype(&::select) wait = nullptr;
  decltype(&::getsockopt) opt = nullptr;
  decltype(&::closesocket) close = nullptr;
  bool ok = false;
};

const Ws& ws() {
  static Ws w;
  // Threads arriving together wait for one loading. A failure is kept as well: ok stays false and
  // loading is not tried again.
  static std::once_flag once;
  std::call_once(once, [] {
    auto p = [](const char* n) { return win::systemProc(L"ws2_32.dll", n); };
    w.startup = reinterpret_cast<decltype(w.startup)>(p("WSAStartup"));
    w.resolve = reinterpret_cast<decltype(w.resolve)>(p("getaddrinfo"));
    w.freeInfo = reinterpret_cast<decltype(w.freeInfo)>(p("freeaddrinfo"));
    w.open = reinterpret_cast<decltype(w.open)>(p("socket"));
    w.ioctl = reinterpret_cast<decltype(w.ioctl)>(p("ioctlsocket"));
    w.dial = reinterpret_cast<decltype(w.dial)>(p("connect"));
    w.wait = reinterpret_cast<decltype(w.wait)>(p("select"));
    w.opt = reinterpret_cast<decltype(w.opt)>(p("getsockopt"));
    w.close = reinterpret_cast<decltype(w.close)>(p("closesocket"));
    WSADATA d{};
    w.ok = w.startup && w.resolve && w.freeInfo && w.open && w.ioctl && w.dial && w.wait && w.opt && w.close &&
           w.startup(MAKEWORD(2, 2), &d) == 0;
  });
  return w;
}

// "host:port" or "[v6]:port" -> host and port texts.
bool split(const std::string& hp, std::string& host, std::string& port) {
  if (!hp.empty() && hp[0] == '[') {
    // In "[::1]:443" the bracket is at 4, so the host is the 3 characters from 1, "::1", and the
    // port starts at 6. The brackets keep the address's own colons apart from the port's.
    size_t e = hp.find("]:");
    if (e == std::string::npos) return false;
    host = hp.substr(1, e - 1), port = hp.substr(e + 2);
  } else {
    size_t c = hp.rfind(':');
    if (c == std::string::npos) return false;
    host = hp.substr(0, c), port = hp.substr(c + 1);
  }
  return !host.empty() && !port.empty() && !win::hasZero(hp);
}

}  // namespace

bool tcpConnect(const std::string& hostPort, int timeoutMs) {
  const Ws& w = ws();
  std::string host, port;
  if (!w.ok || !split(hostPort, host, port)) return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  if (w.resolve(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) return false;
  bool ok = false;
  SOCKET s = w.open(list->ai_family, list->ai_socktype, list->ai_protocol);
  if (s != INVALID_SOCKET) {
    u_long nb = 1;
    // A blocking connect would wait for as long as the system likes; now it returns at once,
    // normally with an error meaning "in progress", and the wait below decides.
    w.ioctl(s, FIONBIO, &nb);
    if (w.dial(s, list->ai_addr, int(list->ai_addrlen)) == 0) {
      ok = true;
    } else {
      // Winsock reports a finished connect in the write set and a failed one in the exception set.
      // Watching both lets a refusal end the wait early.
      fd_set wr, ex;
      FD_ZERO(&wr);
      FD_ZERO(&ex);
      FD_SET(s, &wr);
      FD_SET(s, &ex);
      // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
      timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
      // Winsock ignores the first argument. After the call the sets hold only ready sockets, so a
      // count in wr means this one became writable.
      if (w.wait(0, nullptr, &wr, &ex, &tv) > 0 && wr.fd_count > 0) {
        // Confirms the outcome by reading the socket's pending error, where 0 means connected.
        int err = 0, len = sizeof err;
        ok = w.opt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
      }
    }
    w.close(s);
  }
  // Freed only now because the connect reads its address from this list.
  w.freeInfo(list);
  return ok;
}

}  // namespace om::os
