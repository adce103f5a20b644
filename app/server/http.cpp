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
#include <optional>
#include <vector>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "core/services.h"
#include "core/store.h"
#include "os/filein.h"
#include "os/files.h"
#include "os/shell.h"
#include "server/fileserve.h"
#include "server/panel.h"

namespace om {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bh = boost::beast::http;
using tcp = asio::ip::tcp;

constexpr auto kHeaderTime = std::chrono::seconds(10);
constexpr auto kDrainTime = std::chrono::milliseconds(500);
constexpr size_t kHeaderLimit = 64 * 1024;
constexpr size_t kReadChunk = 256 * 1024;

std::atomic<bool> gReused{false};

// Reads the request's body through its limit; false when the connection broke.
bool readBody(beast::tcp_stream& stream, beast::flat_buffer& buf, bh::request_parser<bh::buffer_body>& p,
              size_t limit, std::string& body) {
  std::string_view lenText = p.get()[bh::field::content_length];
  uint64_t len = 0;
  size_t expect = 0;  // the announced length within the limit: the room reserved
  if (std::from_chars(lenText.data(), lenText.data() + lenText.size(), len).ec == std::errc()) {
    expect = size_t(std::min<uint64_t>(len, limit));
    body.reserve(expect);
  }
  while (!p.is_done() && body.size() < limit) {
    size_t have = body.size();
    size_t want = std::min(kReadChunk, limit - have);
    // A chunk past the reserved room would move the whole body to a bigger one.
    if (have < expect) want = std::min(want, expect - have);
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

// A file reply (Reply::file): the planned status and headers, then the bytes
// read and sent in pieces. A file that cannot be opened is the plain 404.
void writeFileReply(beast::tcp_stream& stream, unsigned version, bool keepAlive, const http::Request& req,
                    const http::Reply& rep, beast::error_code& ec) {
  os::FileIn* f = os::fileInOpen(rep.file);
  auto mtime = os::fileMTime(rep.file);
  if (!f || !mtime) {
    if (f) os::fileInClose(f);
    return writeReply(stream, version, keepAlive, http::notFound(), ec);
  }
  http::FilePlan plan = http::planFile(req, os::fileInSize(f), *mtime);
  bh::response<bh::empty_body> res;
  res.version(version);
  res.result(unsigned(plan.status));
  for (const auto& [k, v] : rep.headers) res.insert(k, v);
  for (const auto& [k, v] : plan.headers) res.insert(k, v);
  if (plan.status != 304) res.content_length(plan.len);
  res.keep_alive(keepAlive);
  bh::response_serializer<bh::empty_body> sr{res};
  bh::write_header(stream, sr, ec);
  if (!ec && req.method != "HEAD") {
    std::vector<char> piece(size_t(256) * 1024);
    for (uint64_t at = 0; at < plan.len && !ec;) {
      size_t n = size_t(std::min<uint64_t>(piece.size(), plan.len - at));
      if (!os::fileInRead(f, plan.from + at, piece.data(), n)) {
        ec = asio::error::broken_pipe;  // the file changed under us: end the connection
        break;
      }
      asio::write(stream.socket(), asio::buffer(piece.data(), n), ec);
      at += n;
    }
  }
  os::fileInClose(f);
}

// The one I/O thread: accepting, waiting for request headers (with their
// deadline) and the short drain before a close. Never destroyed.
asio::io_context& io() {
  static auto* ctx = new asio::io_context(1);
  return *ctx;
}

struct Conn {
  explicit Conn(tcp::socket s) : stream(std::move(s)) {}
  beast::tcp_stream stream;
  beast::flat_buffer buf;
  std::optional<bh::request_parser<bh::buffer_body>> parser;
  std::vector<char> sink;
};

void closeConn(const std::shared_ptr<Conn>& c, bool drain);
void readHeader(const std::shared_ptr<Conn>& c);

// One request on a thread of its own: body, handler, reply. A handler may
// block for as long as it likes without holding up anyone else.
void handleRequest(const std::shared_ptr<Conn>& c) {
  auto& p = *c->parser;
  auto& msg = p.get();
  http::Request req;
  req.method.assign(msg.method_string());
  http::setTarget(req, msg.target());
  for (const auto& f : msg) req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  unsigned version = msg.version();
  bool keepAlive = msg.keep_alive();
  beast::error_code ec;

  size_t limit = http::bodyLimitFor(req);
  if (limit > 0 && !p.is_done()) {
    if (beast::iequals(msg[bh::field::expect], "100-continue")) {
      static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(c->stream.socket(), asio::buffer(kContinue, sizeof kContinue - 1), ec);
    }
    if (ec || !readBody(c->stream, c->buf, p, limit, req.body)) {
      asio::post(io(), [c] { closeConn(c, false); });
      return;
    }
  }
  // A body left unread (cut at the limit, or one the route ignores) ends
  // the connection after the reply: the next request cannot be found.
  bool whole = p.is_done();
  req.bodyCut = !whole && limit > 0;

  http::Reply rep = http::serve(req);
  bool keep = keepAlive && whole && !rep.close;
  if (rep.file.empty()) writeReply(c->stream, version, keep, rep, ec);
  else writeFileReply(c->stream, version, keep, req, rep, ec);
  if (!ec && keep) asio::post(io(), [c] { readHeader(c); });
  else asio::post(io(), [c, ec, whole] { closeConn(c, !ec && !whole); });
}

// A request that fails outside its handler (no memory for its body) ends
// its own connection and nothing else.
void runRequest(std::shared_ptr<Conn> c) {
  try {
    handleRequest(c);
  } catch (...) {
    asio::post(io(), [c] { closeConn(c, false); });
  }
}

void readHeader(const std::shared_ptr<Conn>& c) {
  c->parser.emplace();
  c->parser->header_limit(kHeaderLimit);
  c->parser->body_limit(std::numeric_limits<std::uint64_t>::max());  // each route cuts its own
  c->stream.expires_after(kHeaderTime);
  bh::async_read_header(c->stream, c->buf, *c->parser, [c](beast::error_code ec, size_t) {
    if (ec) return closeConn(c, false);
    c->stream.expires_never();
    try {
      std::thread(runRequest, c).detach();
    } catch (const std::exception&) {
      closeConn(c, false);
    }
  });
}

// Closing with unread bytes would reset the connection and could destroy the
// reply in flight: take what the client still sends for a moment first.
void drain(const std::shared_ptr<Conn>& c) {
  c->stream.async_read_some(asio::buffer(c->sink), [c](beast::error_code ec, size_t) {
    if (ec) {
      beast::error_code ignored;
      c->stream.socket().close(ignored);
      return;
    }
    drain(c);
  });
}

void closeConn(const std::shared_ptr<Conn>& c, bool unread) {
  beast::error_code ignored;
  c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  if (!unread) {
    c->stream.socket().close(ignored);
    return;
  }
  c->sink.resize(64 * 1024);
  c->stream.expires_after(kDrainTime);
  drain(c);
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

void acceptNext(tcp::acceptor* acc) {
  acc->async_accept([acc](beast::error_code ec, tcp::socket sock) {
    if (!ec) {
      readHeader(std::make_shared<Conn>(std::move(sock)));
      return acceptNext(acc);
    }
    // Out of sockets or memory: try again shortly rather than spin.
    auto t = std::make_shared<asio::steady_timer>(io(), std::chrono::milliseconds(50));
    t->async_wait([acc, t](beast::error_code) { acceptNext(acc); });
  });
}

void ioThread() {
  for (;;) {
    try {
      io().run();
      io().restart();
    } catch (const std::exception&) {
      // A handler threw (no memory for a connection): keep serving the rest.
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
  // The acceptor lives for the rest of the process.
  auto* acc = new tcp::acceptor(io());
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
  acceptNext(acc);
  std::thread(ioThread).detach();
  return addr;
}

bool panelReused() { return gReused.load(); }

}  // namespace om
