/*
 * Runs one exchange on a libcurl easy handle that is made and released inside the call. httpDo
 * sets the options, then curl_easy_perform drives the callbacks: onSend pulls upload pieces,
 * onHeader picks up the redirect target, and onBody puts the status to onStatus before it fills
 * the sink or the reply body. The callbacks share a Ctx on httpDo's stack, valid only until the
 * call returns. Afterwards curl's result code, the status and the cut flag together decide how the
 * reply is marked.
 */
#include <curl/curl.h>

#include <mutex>

#include "os/fake_host.h"
#include "os/http.h"

namespace om::os {

namespace {

struct Ctx {
  const HttpRequest* req;
  HttpReply* rep;
  CURL* h;
  // Body bytes passed on so far; never above maxBody, so the subtraction in onBody cannot wrap.
  size_t got = 0;
  // Set by the first body piece; still false after the transfer when no body came.
  bool asked = false;
};

size_t onSend(char* p, size_t size, size_t n, void* user) {
  auto* req = static_cast<const HttpRequest*>(user);
  size_t got = req->bodySource(p, size * n);
  // A plain 0 would tell curl that the upload ended normally, so it is turned into an abort.
  return got ? got : CURL_READFUNC_ABORT;
}

size_t onBody(char* p, size_t, size_t n, void* user) {
  auto* c = static_cast<Ctx*>(user);
  if (!c->asked) {
    c->asked = true;
    long status = 0;
    curl_easy_getinfo(c->h, CURLINFO_RESPONSE_CODE, &status);
    if (c->req->onStatus && !c->req->onStatus(int(status))) {
      c->rep->cut = true;
      return 0;
    }
  }
  // With maxBody 10 and got 8, a 5-byte piece leaves room for 2: those are kept, cut is set and
  // the transfer stops. A body of exactly 10 bytes is not cut.
  size_t room = c->req->maxBody - c->got;
  size_t take = n < room ? n : room;
  if (take) {
    if (c->req->sink) {
      if (!c->req->sink(p, take)) {
        c->rep->cut = true;
        return 0;
      }
    } else {
      c->rep->body.append(p, take);
    }
    c->got += take;
  }
  if (take < n) {
    c->rep->cut = true;
    return 0;  // stops the transfer
  }
  return n;
}

size_t onHeader(char* p, size_t, size_t n, void* user) {
  auto* c = static_cast<Ctx*>(user);
  std::string line(p, n);
  if (line.size() > 9 && (line.compare(0, 9, "Location:") == 0 || line.compare(0, 9, "location:") == 0)) {
    size_t a = 9, b = line.size();
    while (a < b && (line[a] == ' ' || line[a] == '\t')) a++;
    while (b > a && (line[b - 1] == '\r' || line[b - 1] == '\n' || line[b - 1] == ' ')) b--;
    c->rep->location = line.substr(a, b - a);
  } else if (line.rfind("HTTP/", 0) == 0) {
    // A new status line begins another header block, as after a 100 reply, so a Location from the
    // block before must not survive.
    c->rep->location.clear();
  }
  return n;
}

}  // namespace

HttpReply httpDo(const HttpRequest& req) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpReply rep;
  if (fakeos::failing("httpDo")) return rep;
  if (req.url.rfind("http://", 0) != 0 && req.url.rfind("https://", 0) != 0) {
    rep.badRequest = true;
    return rep;
  }
  CURL* h = curl_easy_init();
  if (!h) {
    rep.badRequest = true;
    return rep;
  }
  Ctx ctx{&req, &rep, h};
  curl_slist* hdrs = nullptr;
  for (const auto& [k, v] : req.headers) hdrs = curl_slist_append(hdrs, (k + ": " + v).c_str());
  // Let the caller's headers stand alone: no "Expect: 100-continue" pause.
  hdrs = curl_slist_append(hdrs, "Expect:");
  curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(req.timeoutMs));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ctx);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ctx);
  if (req.method == "GET" && !req.hasBody) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    if (req.bodySource) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.bodySize));
      curl_easy_setopt(h, CURLOPT_READFUNCTION, onSend);
      curl_easy_setopt(h, CURLOPT_READDATA, &req);
    } else if (req.hasBody || req.method == "POST" || req.method == "PUT") {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body.size()));
      // curl keeps this pointer without copying, so req.body must stay unchanged until the
      // transfer ends.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body.data());
    }
    // Replaces only the method word; the options above still decide how the body is sent.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  }
  CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(hdrs);
  curl_easy_cleanup(h);
  if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) {
    rep.badRequest = true;
    return rep;
  }
  if (status <= 0) {
    rep.body.clear();
    return rep;
  }
  rep.replied = true;
  rep.status = int(status);
  if (!ctx.asked && req.onStatus) req.onStatus(rep.status);  // a reply without a body
  // A callback that stops the transfer also makes rc an error; cut tells that apart from a real
  // failure.
  if (rc != CURLE_OK && !rep.cut) rep.broken = true;
  return rep;
}

}  // namespace om::os
