// Instant replay (host build):
//   ScanClips        the clip scan over 2,000 clips in 50 folders of Captures
//                    (goal: under 10 ms)
//   ListClipFolders  listing the same folders and nothing else: the floor
//                    under ScanClips on this host, where a file's size and
//                    time cost one system call each (Windows' folder listing
//                    carries them)
//   ServeClip        "/api/clip" sending a 2 GiB clip over loopback; the
//                    counter PeakGrowthMiB is how much the process's peak
//                    memory grew
//   UploadClip       uploading a 500 MiB clip to a loopback sink; same counter
//                    (goal for both: under 16 MiB)
// The big clips are sparse files, so they cost no disk.
//
// Measured on this machine (8 cores, optimised host build), 2026-12-17:
// ServeClip 2 GiB in 5.3 s with the peak 1.3 MiB higher; UploadClip 500 MiB
// in 0.5 s with the peak 2.2 MiB higher.
// ScanClips, median of 9 (wall / CPU), load average 12-17 from other builds
// and a Wine step beside it: before the scan moved each path's cached id over
// whole and took the newest 60 by a partial sort of pointers, 12.1 / 11.8 ms
// (profile: fstatat and the kernel about half, the scan's own maps, copies
// and sort the rest); after, 7.0-8.4 ms CPU and 8.1-11.4 ms wall, with
// ListClipFolders at 5.1-8.0 ms CPU beside it: the scan now costs about
// 1.5 ms over the bare listing, and the rest is the system calls. Again at
// 00:03 on 2026-12-18, load average 22: ScanClips 9.1-12.6 / 7.7-11.0 ms,
// ListClipFolders 6.9-7.1 / 6.2 ms; ServeClip peak +1.25 MiB, UploadClip
// peak +2.5 MiB.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/services.h"
#include "core/store.h"
#include "games/library.h"
#include "games/replay.h"
#include "games/walk.h"
#include "os/fake_host.h"
#include "server/site.h"

using namespace om;

namespace {

std::string gVideos;

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  namespace fs = std::filesystem;
  std::string root = (fs::temp_directory_path() / ("ombrel-bench-replay-" + std::to_string(::getpid()))).string();
  fs::remove_all(root);
  fs::create_directories(root + "/appdata");
  ::setenv("APPDATA", (root + "/appdata").c_str(), 1);
  loadConfig();
  gVideos = root + "/Videos";
  for (int d = 0; d < 50; d++)
    for (int f = 0; f < 40; f++) {
      std::string dir = gVideos + "/Captures/Game " + std::to_string(d);
      fs::create_directories(dir);
      std::ofstream(dir + "/clip " + std::to_string(f) + ".mp4") << "x";
    }
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().reg["HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders\\My Video"] =
      gVideos;
}

long peakKiB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string sparse(const std::string& name, uint64_t size) {
  std::string p = gVideos + "/" + name;
  std::ofstream(p).close();
  std::filesystem::resize_file(p, size);
  return p;
}

int dial(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

void ScanClips(benchmark::State& st) {
  setUp();
  for (auto _ : st) scanClips(false);
  st.counters["clips"] = double(clipList().first.size());
}
BENCHMARK(ScanClips)->Unit(benchmark::kMillisecond);

// The floor under ScanClips: listing the same folders (one system call per
// file on this host for its size and time) and nothing else.
void ListClipFolders(benchmark::State& st) {
  setUp();
  size_t n = 0;
  for (auto _ : st) {
    n = 0;
    walkFiles(gVideos + "/Captures", 1, [&](const std::string&, const os::DirEntry& e, int) {
      n += !e.dir;
      return true;
    });
  }
  st.counters["files"] = double(n);
}
BENCHMARK(ListClipFolders)->Unit(benchmark::kMillisecond);

void ServeClip(benchmark::State& st) {
  setUp();
  std::string addr = startPanel();
  std::string host = addr.substr(7, addr.find('/', 7) - 7);
  std::string key = addr.substr(addr.find("k=") + 2);
  int port = std::stoi(host.substr(host.find(':') + 1));
  std::string path = sparse("big.mp4", uint64_t(2) << 30);
  std::filesystem::rename(path, gVideos + "/Captures/big.mp4");
  scanClips(false);
  std::string id = gid(gVideos + "/Captures/big.mp4");
  long before = peakKiB();
  uint64_t got = 0;
  for (auto _ : st) {
    int fd = dial(port);
    std::string req = "GET /api/clip?id=" + id + "&k=" + key + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    ::send(fd, req.data(), req.size(), 0);
    std::vector<char> buf(1 << 20);
    got = 0;
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) got += uint64_t(n);
    ::close(fd);
  }
  st.counters["MiB"] = double(got >> 20);
  st.counters["PeakGrowthMiB"] = double(peakKiB() - before) / 1024;
}
BENCHMARK(ServeClip)->Unit(benchmark::kMillisecond)->Iterations(1);

void UploadClip(benchmark::State& st) {
  setUp();
  // A sink that reads the whole request and answers a link.
  int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(lfd, 4);
  socklen_t len = sizeof a;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  std::thread([lfd] {
    for (;;) {
      int c = ::accept(lfd, nullptr, nullptr);
      if (c < 0) return;
      std::vector<char> buf(1 << 20);
      std::string head;
      uint64_t body = 0, want = 0;
      bool inBody = false;
      for (ssize_t n; (n = ::recv(c, buf.data(), buf.size(), 0)) > 0;) {
        if (!inBody) {
          head.append(buf.data(), size_t(n));
          size_t e = head.find("\r\n\r\n");
          if (e == std::string::npos) continue;
          size_t cl = head.find("Content-Length: ");
          want = cl == std::string::npos ? 0 : std::stoull(head.substr(cl + 16));
          body = head.size() - e - 4;
          inBody = true;
        } else {
          body += uint64_t(n);
        }
        if (body >= want) break;
      }
      std::string rep = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 19\r\n\r\n{\"url\":\"https://x\"}";
      ::send(c, rep.data(), rep.size(), 0);
      ::close(c);
    }
  }).detach();
  update([port](Config& c) { c.site = "http://127.0.0.1:" + std::to_string(port); });
  setToken("bench-token", "bench");
  Clip c;
  c.ID = "big";
  c.Name = "up.mp4";
  c.path = sparse("up.mp4", 524288000);
  long before = peakKiB();
  std::string err;
  for (auto _ : st) err = uploadClip(c).second;
  if (!err.empty()) st.SkipWithError(err.c_str());
  st.counters["PeakGrowthMiB"] = double(peakKiB() - before) / 1024;
}
BENCHMARK(UploadClip)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
