/*
 * Gives overlapped pipe calls a time limit. pipeWrite makes one transfer and pipeRead as many as
 * it needs before a common deadline, both through transfer, which waits on the pipe's single
 * event. Because that event is shared, a Pipe carries one transfer at a time.
 */
#include <windows.h>

#include <chrono>

#include "os/pipe.h"
#include "os/wide_win.h"

namespace om::os {

struct Pipe {
  HANDLE h = INVALID_HANDLE_VALUE;
  HANDLE ev = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;

// One overlapped transfer waited for at most `ms`; on time-out it is cancelled
// and its end awaited, so no transfer outlives the call.
bool transfer(Pipe* p, bool write, char* buf, DWORD n, int ms, DWORD& done) {
  OVERLAPPED ov{};
  ov.hEvent = p->ev;
  ResetEvent(p->ev);
  done = 0;
  BOOL ok = write ? WriteFile(p->h, buf, n, nullptr, &ov) : ReadFile(p->h, buf, n, nullptr, &ov);
  if (!ok) {
    DWORD e = GetLastError();
    // More data means a message longer than the buffer: the part that fitted counts as success,
    // and the rest stays for the next read.
    if (e == ERROR_MORE_DATA) return GetOverlappedResult(p->h, &ov, &done, TRUE) || GetLastError() == ERROR_MORE_DATA;
    if (e != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(p->ev, DWORD(ms < 0 ? 0 : ms)) != WAIT_OBJECT_0) {
      CancelIoEx(p->h, &ov);
      // The system may still write to ov and buf until the cancelled transfer has ended, so this
      // wait must come before the return.
      GetOverlappedResult(p->h, &ov, &done, TRUE);
      return false;
    }
  }
  if (!GetOverlappedResult(p->h, &ov, &done, TRUE)) return GetLastError() == ERROR_MORE_DATA;
  return true;
}

int leftMs(Clock::time_point end) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
}

}  // namespace

Pipe* pipeOpen(const std::string& name) {
  std::wstring w = win::u16(name);
  if (w.empty()) return nullptr;
  HANDLE h = CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ev) {
    CloseHandle(h);
    return nullptr;
  }
  return new Pipe{h, ev};
}

bool pipeWrite(Pipe* p, std::string_view data, int timeoutMs) {
  if (!p || data.size() > 0x7fffffff) return false;
  DWORD done = 0;
  // transfer takes a non-const buffer because it serves reads as well.
  std::string copy(data);
  return transfer(p, true, copy.data(), DWORD(copy.size()), timeoutMs, done) && done == copy.size();
}

bool pipeRead(Pipe* p, char* out, size_t n, int timeoutMs) {
  if (!p) return false;
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t have = 0;
  while (have < n) {
    DWORD done = 0;
    // Reads at most 1 MiB at a time: 2.5 MiB takes at least three transfers.
    DWORD want = DWORD(std::min<size_t>(n - have, 1u << 20));
    // Zero bytes counts as failure, or the loop might never end. Bytes read before a failure are
    // gone from the pipe.
    if (!transfer(p, false, out + have, want, leftMs(end), done) || done == 0) return false;
    have += done;
  }
  return true;
}

void pipeClose(Pipe* p) {
  if (!p) return;
  CancelIoEx(p->h, nullptr);
  CloseHandle(p->h);
  CloseHandle(p->ev);
  delete p;
}

}  // namespace om::os
