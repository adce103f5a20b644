// The panel server over loopback, in this process (host build):
//   State      the status poll's latency while 50 other connections are held
//              open with their requests blocked inside a handler
//   Config/MB  the settings replacement's round trip with a document of 1, 5
//              and 30 MB (decode, repair, save, reply)
// p50 and p99 of each request are reported as counters (microseconds).
//
// Measured on this machine (8 cores, optimised host build), 2026-12-17, the
// two builds run back to back with --benchmark_min_time=2; p50 / p99:
//                                   before               after
//   State, version held             144 / 501 us         158 / 584 us
//   State, whole document           222 / 642 us         210 / 799 us
//   Config 1 MB                     46.0 / 83.4 ms       10.8 / 15.0 ms
//   Config 5 MB                     186 / 393 ms         44.5 / 66.0 ms
//   Config 30 MB                    541 / 769 ms         423 / 468 ms
// (State is unchanged within noise. An earlier run of the old build while the
// machine was loaded, load average 35, gave State 4.0 / 12.1 ms and 3.9 /
// 22.2 ms, and Config 78 ms, 552 ms and 1.27 s.) What the settings round trip
// lost: the text went through the parser one byte at a time, every object's
// member list copied its values (pictures and all) each time it grew, the
// body buffer was moved once more near its end, the pictures were copied out
// of the parsed value instead of moved, and strings were escaped one byte at a
// time. The 30 MB document is mostly page faults on fresh memory and the
// socket: its pictures are over the deck's size limits and are dropped.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/store.h"
#include "server/panel.h"

using namespace om;

namespace {

std::mutex gHoldMu;
std::condition_variable gHoldCv;
bool gRelease = false;
int gPort = 0;

struct Conn {
  int fd = -1;
  Conn() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(gPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  }
  ~Conn() { ::close(fd); }
  void send(const std::string& s) {
    for (size_t off = 0; off < s.size();) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) std::abort();
      off += size_t(n);
    }
  }
  // Reads one reply; returns its body.
  std::string reply() {
    std::string data;
    char buf[65536];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) std::abort();
      data.append(buf, size_t(n));
    }
    size_t cl = data.find("Content-Length: ");
    size_t len = std::strtoul(data.c_str() + cl + 16, nullptr, 10);
    std::string body = data.substr(end + 4);
    while (body.size() < len) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) std::abort();
      body.append(buf, size_t(n));
    }
    return body;
  }
};

std::string request(const std::string& method, const std::string& target, const std::string& body = {}) {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: " + panelHost() + "\r\nX-Key: " + panelKey() + "\r\n";
  if (!body.empty()) r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

void startServer() {
  static bool done = false;
  if (done) return;
  done = true;
  auto dir = std::filesystem::temp_directory_path() / ("ombrel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("APPDATA", dir.c_str(), 1);
  loadConfig();
  http::addRoute({"/api/bench/hold", http::kAnyMethod, 0, [](const http::Request&) {
                    std::unique_lock<std::mutex> l(gHoldMu);
                    gHoldCv.wait(l, [] { return gRelease; });
                    return http::jsonOk();
                  }});
  std::string addr = startPanel();
  gPort = std::atoi(panelHost().c_str() + panelHost().find(':') + 1);
}

void percentiles(benchmark::State& st, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  st.counters["p50_us"] = us[us.size() / 2];
  st.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void State(benchmark::State& st) {
  startServer();
  {
    std::lock_guard<std::mutex> l(gHoldMu);
    gRelease = false;
  }
  std::vector<std::unique_ptr<Conn>> held;
  for (int i = 0; i < 50; i++) {
    held.push_back(std::make_unique<Conn>());
    held.back()->send(request("GET", "/api/bench/hold"));
  }
  Conn c;
  std::string target = "/api/state?tab=home&v=" + std::to_string(snapshot().ver);
  if (st.range(0) == 0) target = "/api/state?tab=home";  // the whole document too
  std::vector<double> us;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    c.send(request("GET", target));
    benchmark::DoNotOptimize(c.reply());
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  percentiles(st, us);
  {
    std::lock_guard<std::mutex> l(gHoldMu);
    gRelease = true;
  }
  gHoldCv.notify_all();
  for (auto& h : held) h->reply();
}
BENCHMARK(State)->Arg(1)->Arg(0)->ArgName("version_held")->UseRealTime();

// A settings document of about `mb` megabytes: deck keys with large pictures.
std::string documentOf(size_t mb) {
  Config c = *snapshot();
  DeckPage p;
  p.name = "Big";
  p.cols = 8;
  p.rows = 4;
  size_t per = (mb << 20) / 32;
  for (int i = 0; i < 32; i++) {
    DeckBtn b;
    b.img = "data:image/png;base64," + std::string(per, char('A' + i % 26));
    p.buttons.push_back(std::move(b));
  }
  c.deck.pages = {std::move(p)};
  return *toJson(c);
}

void ConfigRoundTrip(benchmark::State& st) {
  startServer();
  std::string doc = documentOf(size_t(st.range(0)));
  Conn c;
  std::vector<double> us;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    c.send(request("POST", "/api/config", doc));
    std::string body = c.reply();
    if (body.compare(0, 7, "{\"cfg\":") != 0) st.SkipWithError("the route refused the document");
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(doc.size()));
  percentiles(st, us);
}
BENCHMARK(ConfigRoundTrip)->Arg(1)->Arg(5)->Arg(30)->ArgName("MB")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
