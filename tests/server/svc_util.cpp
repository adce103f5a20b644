/*
 * Runs the fake service as a child process for the life of the test binary and wraps its /_test/
 * paths in small helpers. The global environment calls start before the first test, which sets
 * gBase and gTmp. The helpers depend on both, so they can't be used earlier, for example in a
 * static initializer. At the end the child is stopped and the temporary folder removed.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/store.h"
#include "os/http.h"
#include "svc.h"


namespace svc {

namespace {

pid_t gPid = 0;
std::string gBase, gTmp;

// Throws on any failure, so a broken helper call ends the test instead of leaving it with wrong
// state.
om::os::HttpReply call(const std::string& method, const std::string& path, const std::string& body = "") {
  om::os::HttpRequest r;
  r.method = method;
  r.url = gBase + path;
  r.body = body;
  r.hasBody = method == "POST";
  r.timeoutMs = 10000;
  auto rep = om::os::httpDo(r);
  if (!rep.replied || rep.status != 200) throw std::runtime_error("fake service call failed: " + path);
  return rep;
}

void start() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombrel-svc-XXXXXX").string();
  gTmp = mkdtemp(tmpl.data());
  // Must precede loadConfig below, so the settings come from the temporary folder and not a real
  // one.
  setenv("APPDATA", gTmp.c_str(), 1);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  gPid = fork();
  if (gPid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::string here = __FILE__;
    std::string script = here.substr(0, here.rfind('/')) + "/../fakesvc/fakesvc.py";
    execlp("python3", "python3", script.c_str(), (char*)nullptr);
    // Reached only if exec fails; _exit keeps the child from running the parent's exit handlers.
    _exit(127);
  }
  // With this copy open, fgets would never see the end of the pipe if the child died without
  // printing its port.
  close(fds[1]);
  FILE* f = fdopen(fds[0], "r");
  char line[64] = {};
  if (!fgets(line, sizeof line, f)) throw std::runtime_error("fake service did not start");
  int port = 0;
  sscanf(line, "PORT %d", &port);
  gBase = "http://127.0.0.1:" + std::to_string(port);
  om::loadConfig();
}

struct Env : ::testing::Environment {
  void SetUp() override { start(); }
  void TearDown() override {
    if (gPid > 0) {
      kill(gPid, SIGTERM);
      waitpid(gPid, nullptr, 0);
    }
    // Each test process makes its own settings folder: leave none behind in /tmp.
    std::error_code ec;
    if (!gTmp.empty()) std::filesystem::remove_all(gTmp, ec);
  }
};
[[maybe_unused]] auto* gEnv = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace

const std::string& base() { return gBase; }
const std::string& tmpDir() { return gTmp; }

void reset() {
  call("POST", "/_test/reset");
  om::update([](om::Config& c) {
    c.site = gBase;
    c.tokenEnc.clear();
    c.username.clear();
  });
}

void set(const std::string& json) { call("POST", "/_test/set", json); }

om::Json log() {
  om::Json j;
  om::parseJson(call("GET", "/_test/log").body, j);
  return j;
}

void putFile(const std::string& name, const std::string& bytes) { call("POST", "/_test/file?name=" + name, bytes); }

// The service generates the bytes itself, so large files need no upload.
std::string putStream(const std::string& name, size_t size) {
  om::Json j;
  om::parseJson(call("POST", "/_test/file?name=" + name + "&gen=" + std::to_string(size)).body, j);
  return j["sha256"].get<std::string>();
}

om::Json release(const std::string& version, const std::string& name, const std::string& extra) {
  om::Json j;
  om::parseJson(call("POST", "/_test/release?version=" + version + "&file=" + name + extra).body, j);
  return j;
}

std::string testPubHex() {
  om::Json j;
  om::parseJson(call("GET", "/_test/pubkey").body, j);
  return j["pub"].get<std::string>();
}

}  // namespace svc
