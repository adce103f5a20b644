// The loopback listener and the connections: the only file that speaks HTTP
// on a socket (Boost.Beast), kept in one translation unit so the rest of the
// server builds quickly. Every connection runs on a thread of its own, so a
// handler that blocks (a file dialog, a download) holds up no one else.
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "core/services.h"
#include "core/store.h"
#include "os/files.h"
#include "os/shell.h"
#include "server/panel.h"

namespace om {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bh = boost::beast::http;
using tcp = asio::ip::tcp;

constexpr auto kHeaderTime = std::chrono::seconds(10);
constexpr size_t kHeaderLimit = 64 * 1024;
constexpr size_t kReadChunk = 256 * 1024;

std::atomic<bool> gReused{false};

// Reads the request's body through its limit; false when the connection broke.
bool readBody(beast::tcp_stream& stream, beast::flat_buffer& buf, bh::request_parser<bh::buffer_body>& p,
              size_t limit, std::string& body) {
  std::string_view lenText = p.get()[bh::field::content_length];
  uint64_t len = 0;
  if (std::from_chars(lenText.data(), lenText.data() + lenText.size(), len).ec == std::errc())
    body.reserve(size_t(std::min<uint64_t>(len, limit)));
  while (!p.is_done() && body.size() < limit) {
    size_t have = body.size();
    size_t want = std::min(kReadChunk, limit - have);
    body.resize(have + want);
    p.get().body().data = body.data() + have;
    p.get().body().size = want;
    beast::error_code ec;
    bh::read(stream, buf, p, ec);
    body.resize(have + want - p.get().body().size);
    if (ec == bh::error::need_buffer) ec = {};
    if (ec) return false;
  }
  return true;
}

void writeReply(beast::tcp_stream& stream, unsigned version, bool keepAlive, const http::Reply& rep,
                beast::error_code& ec) {
  bh::response<bh::span_body<const char>> res;
  res.version(version);
  res.result(unsigned(rep.status));
  for (const auto& [k, v] : rep.headers) res.insert(k, v);
  std::string_view body = rep.fixedBody.empty() ? std::string_view(rep.body) : rep.fixedBody;
  res.body() = boost::span<const char>(body.data(), body.size());
  res.prepare_payload();
  res.keep_alive(keepAlive);
  bh::write(stream, res, ec);
}

void session(std::shared_ptr<asio::io_context> ioc, tcp::socket sock) {
  beast::tcp_stream stream(std::move(sock));
  beast::flat_buffer buf;
  for (;;) {
    bh::request_parser<bh::buffer_body> p;
    p.header_limit(kHeaderLimit);
    p.body_limit(std::numeric_limits<std::uint64_t>::max());  // bodies are cut by each route's own limit
    beast::error_code ec;
    stream.expires_after(kHeaderTime);
    bh::async_read_header(stream, buf, p, [&](beast::error_code e, size_t) { ec = e; });
    ioc->run();
    ioc->restart();
    if (ec) break;
    stream.expires_never();

    auto& msg = p.get();
    http::Request req;
    req.method.assign(msg.method_string());
    http::setTarget(req, msg.target());
    for (const auto& f : msg) req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    unsigned version = msg.version();
    bool keepAlive = msg.keep_alive();

    size_t limit = http::bodyLimitFor(req);
    if (limit > 0 && !p.is_done()) {
      if (beast::iequals(msg[bh::field::expect], "100-continue")) {
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        asio::write(stream.socket(), asio::buffer(kContinue, sizeof kContinue - 1), ec);
        if (ec) break;
      }
      if (!readBody(stream, buf, p, limit, req.body)) break;
    }
    // A body left unread (cut at the limit, or one the route ignores) ends
    // the connection after the reply: the next request cannot be found.
    bool whole = p.is_done();
    req.bodyCut = !whole && limit > 0;

    http::Reply rep = http::serve(req);
    bool keep = keepAlive && whole && !rep.close;
    writeReply(stream, version, keep, rep, ec);
    if (ec || !keep) break;
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.socket().close(ignored);
}

bool listenOn(tcp::acceptor& acc, unsigned short port, beast::error_code& ec) {
  if (acc.is_open()) acc.close(ec);
  tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), port);
  acc.open(ep.protocol(), ec);
  if (ec) return false;
#ifdef _WIN32
  // No other socket may bind the port while we hold it (SO_EXCLUSIVEADDRUSE).
  acc.set_option(asio::detail::socket_option::boolean<BOOST_ASIO_OS_DEF(SOL_SOCKET), ~4>(true), ec);
#else
  acc.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  ec = {};
  acc.bind(ep, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code ignored;
    acc.close(ignored);
    return false;
  }
  return true;
}

void acceptLoop(tcp::acceptor* acc) {
  for (;;) {
    auto ioc = std::make_shared<asio::io_context>(1);
    beast::error_code ec;
    tcp::socket sock = acc->accept(*ioc, ec);
    if (ec) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    try {
      std::thread(session, ioc, std::move(sock)).detach();
    } catch (const std::exception&) {
      // No thread for it: the socket closes with this scope.
    }
  }
}

[[noreturn]] void cannotStart(const std::string& why) {
  os::messageBox("Couldn't start the settings window: " + why, "TALMERIC Ombrel");
  std::exit(1);
}

}  // namespace

std::string startPanel() {
  http::addAllRoutes();
  // The acceptor and its context live for the rest of the process.
  static auto* ioc = new asio::io_context(1);
  auto* acc = new tcp::acceptor(*ioc);
  std::string key;
  beast::error_code ec;
  bool bound = false;
  int port = 0;
  std::string prevKey;
  if (http::reusablePanelURL(readPanelURL(), port, prevKey)) {
    for (int i = 0; i < 20 && !bound; i++) {
      bound = listenOn(*acc, (unsigned short)port, ec);
      if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (bound) {
      key = prevKey;
      gReused = true;
    }
  }
  if (!bound) {
    key = http::newPanelKey();
    if (key.empty()) cannotStart("no random numbers from the system.");
    if (!listenOn(*acc, 0, ec)) cannotStart(ec.message());
  }
  std::string host = "127.0.0.1:" + std::to_string(acc->local_endpoint(ec).port());
  http::setPanelIdentity(key, host);
  std::string addr = "http://" + host + "/?k=" + key;
  os::writeFile(os::joinPath(dataDir(), "panel.url"), addr, true);
  std::thread(acceptLoop, acc).detach();
  return addr;
}

bool panelReused() { return gReused.load(); }

}  // namespace om
