// A stand-in Discord client for the system tests: serves one pipe
// "\\.\pipe\discord-ipc-N", logs every frame it gets and how long a client
// stayed after its last frame, and answers, refuses or stays silent.
//   fakediscord LOG MODE [N] [USER]
//     MODE answer: the handshake gets READY with USER, every command a reply
//     MODE refuse: the handshake gets opcode 2 with "Invalid Client ID"
//     MODE silent: nothing is ever answered
// Log lines: "frame OP PAYLOAD" and "closed MS" (ms since the client's last frame).
#include <windows.h>

#include <cstdio>
#include <string>

static FILE* gLog = nullptr;

static bool readAll(HANDLE h, char* p, DWORD n) {
  while (n) {
    DWORD got = 0;
    if (!ReadFile(h, p, n, &got, nullptr) || got == 0) return false;
    p += got;
    n -= got;
  }
  return true;
}

static void send(HANDLE h, unsigned op, const std::string& body) {
  std::string f(8, '\0');
  unsigned len = unsigned(body.size());
  for (int i = 0; i < 4; i++) {
    f[i] = char((op >> (8 * i)) & 0xFF);
    f[4 + i] = char((len >> (8 * i)) & 0xFF);
  }
  f += body;
  DWORD wrote = 0;
  WriteFile(h, f.data(), DWORD(f.size()), &wrote, nullptr);
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  gLog = _wfopen(argv[1], L"a");
  std::wstring mode = argv[2];
  std::wstring n = argc > 3 ? argv[3] : L"0";
  std::string user = "player";
  if (argc > 4) {
    char buf[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, argv[4], -1, buf, sizeof buf - 1, nullptr, nullptr);
    user = buf;
  }
  std::wstring name = L"\\\\.\\pipe\\discord-ipc-" + n;
  for (;;) {
    HANDLE h = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 1 << 16, 1 << 16, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    if (!ConnectNamedPipe(h, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      CloseHandle(h);
      continue;
    }
    ULONGLONG last = GetTickCount64();
    for (;;) {
      unsigned char head[8];
      if (!readAll(h, reinterpret_cast<char*>(head), 8)) break;
      unsigned op = head[0] | head[1] << 8 | head[2] << 16 | unsigned(head[3]) << 24;
      unsigned len = head[4] | head[5] << 8 | head[6] << 16 | unsigned(head[7]) << 24;
      if (len > (1u << 20)) break;
      std::string body(len, '\0');
      if (len && !readAll(h, body.data(), len)) break;
      last = GetTickCount64();
      std::fprintf(gLog, "frame %u %s\n", op, body.c_str());
      std::fflush(gLog);
      if (mode == L"refuse" && op == 0) send(h, 2, R"({"code":4000,"message":"Invalid Client ID"})");
      if (mode == L"answer" && op == 0)
        send(h, 1, R"({"cmd":"DISPATCH","data":{"user":{"username":")" + user + R"(","global_name":")" + user +
                       R"("}},"evt":"READY"})");
      if (mode == L"answer" && op == 1) send(h, 1, R"({"cmd":"SET_ACTIVITY","evt":null})");
    }
    std::fprintf(gLog, "closed %llu\n", static_cast<unsigned long long>(GetTickCount64() - last));
    std::fflush(gLog);
    DisconnectNamedPipe(h);
    CloseHandle(h);
  }
}
