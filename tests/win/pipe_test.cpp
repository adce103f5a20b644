// The pipe client and the presence's frame reader against a pipe server on a
// thread of the test.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <string>
#include <thread>

#include "games/discord.h"
#include "os/pipe.h"

namespace {

// Runs the pipe client against a server thread in the same process, both sides meeting at this one
// name. Each test starts the server with the exact number of connections it will make, then opens,
// sends one frame, reads and closes. The server thread ends only after that many clients have
// closed, so a test closes its pipes before it joins.
const wchar_t kName[] = L"\\\\.\\pipe\\ombrel-test-rpc";

int threadCount() {
  HANDLE s = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 te{};
  te.dwSize = sizeof te;
  int n = 0;
  // The snapshot holds the threads of the whole system, so only those owned by this process are
  // counted.
  for (BOOL ok = Thread32First(s, &te); ok; ok = Thread32Next(s, &te))
    n += te.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(s);
  return n;
}

// Serves `clients` connections: each gets `reply` after its first frame (or
// nothing when empty) and is read until the client closes.
std::thread server(int clients, std::string reply, std::atomic<int>& closed) {
  // Made before the thread starts, so the name already exists when the caller first opens it.
  HANDLE first = CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                  4096, 4096, 0, nullptr);
  return std::thread([=, &closed] {
    HANDLE h = first;
    for (int i = 0; i < clients; i++) {
      if (i) h = CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                  4096, 4096, 0, nullptr);
      ConnectNamedPipe(h, nullptr);
      char buf[512];
      DWORD got = 0;
      bool answered = false;
      while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) {
        if (!answered && !reply.empty()) {
          DWORD w = 0;
          WriteFile(h, reply.data(), DWORD(reply.size()), &w, nullptr);
        }
        // Set even when nothing was sent, so later frames on this connection get no second reply.
        answered = true;
      }
      closed++;
      DisconnectNamedPipe(h);
      CloseHandle(h);
    }
  });
}

}  // namespace

TEST(PipeClient, OversizedReplyFailsTheRead) {
  std::atomic<int> closed{0};
  // The explicit 8 keeps the zero bytes. The length is little-endian: 00 00 20 00 is 0x200000. No
  // body follows, so the reader must refuse on the header alone.
  std::string huge("\x01\0\0\0\0\0\x20\0", 8);  // opcode 1, length 2 MiB
  std::thread t = server(1, huge, closed);
  om::gRpcWaitMs = 2000;
  om::os::Pipe* p = om::os::pipeOpen("\\\\.\\pipe\\ombrel-test-rpc");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(om::rpcFrame(p, 0, {{"v", 1}}), "");
  om::RpcIn r = om::rpcRead(p);
  EXPECT_EQ(r.err, "reply too long");
  om::os::pipeClose(p);
  t.join();
  EXPECT_EQ(closed.load(), 1);
}

TEST(PipeClient, SilentPeerCostsTheWaitAndLeavesNoThread) {
  std::atomic<int> closed{0};
  std::thread t = server(20, "", closed);
  Sleep(100);
  int before = threadCount();
  om::gRpcWaitMs = 100;
  for (int i = 0; i < 20; i++) {
    om::os::Pipe* p = nullptr;
    // The server makes its next instance only after finishing with the last client, so an open can
    // fail in between.
    for (int k = 0; k < 50 && !p; k++) {
      p = om::os::pipeOpen("\\\\.\\pipe\\ombrel-test-rpc");
      if (!p) Sleep(20);
    }
    ASSERT_NE(p, nullptr) << i;
    ASSERT_EQ(om::rpcFrame(p, 0, {{"v", 1}}), "");
    ULONGLONG at = GetTickCount64();
    EXPECT_EQ(om::rpcRead(p).err, "no reply");
    EXPECT_LT(GetTickCount64() - at, 1000u);
    om::os::pipeClose(p);
  }
  t.join();
  EXPECT_EQ(closed.load(), 20);
  // The earlier count included the server thread, which has ended by now, so the number may be
  // lower.
  EXPECT_LE(threadCount(), before);
}
