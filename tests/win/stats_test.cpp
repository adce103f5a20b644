// Runs under Wine: the statistics readings, the ping's TCP connect against a
// loopback listener and a closed port, the screen copy and the mouse speed.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>

#include "os/procs_win.h"
#include "os/screencopy.h"
#include "os/sysinfo.h"
#include "os/tcp.h"
#include "os/window.h"

using namespace om;

namespace {

// Checks system readings, TCP connects and screen copying against the running system. The socket
// calls of the test itself are looked up by name in ws2_32.dll, with decltype giving each its
// declared type. A Listener uses them to open a loopback port, which the ping test then connects
// to.
template <class F>
F ws(const char* name) {
  return reinterpret_cast<F>(os::win::systemProc(L"ws2_32.dll", name));
}

// A listening socket on 127.0.0.1 at a port the system picks; 0 on failure.
struct Listener {
  SOCKET s = INVALID_SOCKET;
  int port = 0;
  Listener() {
    WSADATA d{};
    // Winsock must be started before the other socket calls.
    ws<decltype(&::WSAStartup)>("WSAStartup")(MAKEWORD(2, 2), &d);
    s = ws<decltype(&::socket)>("socket")(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ws<decltype(&::htonl)>("htonl")(INADDR_LOOPBACK);
    // The port in the address is still 0, which asks the system to pick a free one; getsockname
    // reads it back below.
    if (ws<decltype(&::bind)>("bind")(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    if (ws<decltype(&::listen)>("listen")(s, 4) != 0) return;
    int len = sizeof a;
    ws<decltype(&::getsockname)>("getsockname")(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ws<decltype(&::ntohs)>("ntohs")(a.sin_port);
  }
  ~Listener() { ws<decltype(&::closesocket)>("closesocket")(s); }
};

}  // namespace

TEST(Ping, ListenerAnswersClosedPortRefusesFast) {
  Listener l;
  ASSERT_GT(l.port, 0);
  EXPECT_TRUE(os::tcpConnect("127.0.0.1:" + std::to_string(l.port), 2000));
  EXPECT_TRUE(os::tcpConnect("localhost:" + std::to_string(l.port), 2000));
  int closed = l.port;
  {
    // Taking a port and releasing it at the end of the block gives a number nothing listens on.
    // The first listener is still open, so the two differ.
    Listener gone;
    closed = gone.port;
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(os::tcpConnect("127.0.0.1:" + std::to_string(closed), 2000));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2500));
  // Addresses that cannot be split into host and port must fail rather than connect: one has no
  // port, the other an unclosed bracket.
  EXPECT_FALSE(os::tcpConnect("no port here", 2000));
  EXPECT_FALSE(os::tcpConnect("[::1", 2000));
}

TEST(SysInfo, ReadingsWorkAndMissingCountersReadZero) {
  os::CpuTimes t = os::cpuTimes();
  EXPECT_TRUE(t.ok);
  // Windows counts idle time as part of kernel time.
  EXPECT_GE(t.kernel, t.idle);
  os::MemStatus m = os::memStatus();
  EXPECT_TRUE(m.ok);
  EXPECT_GT(m.total, 0u);
  EXPECT_TRUE(os::powerStatus().ok);
  os::PdhQuery q = os::pdhOpen({"\\GPU Engine(*engtype_3D)\\Utilization Percentage", "\\No Such(*)\\Counter"});
  os::pdhCollect(q);
  EXPECT_GE(os::pdhSum(q, 0), 0.0);
  EXPECT_EQ(os::pdhSum(q, 1), 0.0);
  // The query has two counters, 0 and 1, so index 7 is out of range and must read zero.
  EXPECT_EQ(os::pdhSum(q, 7), 0.0);
}

TEST(Lens, ScreenCopyAndMouseSpeed) {
  os::Dib d = os::newDIB(64, 64);
  ASSERT_NE(d.bits, nullptr);
  EXPECT_TRUE(os::copyScreen(d, 0, 0, 64, 100, 100, 32));
  EXPECT_FALSE(os::copyScreen(d, 0, 0, 0, 100, 100, 32));
  os::freeDIB(d);
  EXPECT_GE(os::mouseSpeed(), 0);  // read only: Wine stores 0 after a set
}
