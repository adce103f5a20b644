/*
 * Checks how a file request is answered before any byte is read: planFile takes the request, a
 * size and a modification time, and returns the status, the span to send and the headers. No file
 * on disk is involved. The date functions behind the conditional replies are tested on their own
 * at the end.
 */
#include <gtest/gtest.h>

#include "server/fileserve.h"

using namespace om::http;

namespace {

// Empty text leaves the header out altogether, so an empty table cell means that it was not sent.
Request req(const std::string& range, const std::string& since = "", const std::string& method = "GET") {
  Request r;
  r.method = method;
  if (!range.empty()) r.headers.push_back({"Range", range});
  if (!since.empty()) r.headers.push_back({"If-Modified-Since", since});
  return r;
}

// Returns "" for a missing header, so an empty contentRange in the table also demands that there
// is none.
std::string header(const FilePlan& p, const std::string& name) {
  for (const auto& [k, v] : p.headers)
    if (k == name) return v;
  return "";
}

}  // namespace

TEST(FileServe, RangesAndConditions) {
  const int64_t mtime = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  // The span is cut to the 1000 bytes there are: 990-5000 ends at 999 and gives 10 bytes, and -10
  // starts at 1000 - 10 = 990.
  struct {
    std::string range, since;
    int status;
    uint64_t from, len;
    const char* contentRange;
  } cases[] = {
      {"", "", 200, 0, 1000, ""},
      {"bytes=0-99", "", 206, 0, 100, "bytes 0-99/1000"},
      {"bytes=900-", "", 206, 900, 100, "bytes 900-999/1000"},
      {"bytes=990-5000", "", 206, 990, 10, "bytes 990-999/1000"},
      {"bytes=-10", "", 206, 990, 10, "bytes 990-999/1000"},
      {"bytes=-5000", "", 206, 0, 1000, "bytes 0-999/1000"},
      {"bytes=1000-", "", 416, 0, 0, "bytes */1000"},
      {"bytes=-0", "", 416, 0, 0, "bytes */1000"},
      {"bytes=5-2", "", 200, 0, 1000, ""},              // malformed: the whole file
      {"bytes=0-1,5-6", "", 200, 0, 1000, ""},          // several ranges: the whole file
      {"items=0-1", "", 200, 0, 1000, ""},
      {"bytes=99999999999999999999-", "", 200, 0, 1000, ""},
      {"", "Sun, 06 Nov 1994 08:49:37 GMT", 304, 0, 0, ""},
      {"", "Sun, 06 Nov 1994 08:49:36 GMT", 200, 0, 1000, ""},
      {"", "yesterday", 200, 0, 1000, ""},
  };
  for (const auto& c : cases) {
    FilePlan p = planFile(req(c.range, c.since), 1000, mtime);
    std::string what = c.range + "|" + c.since;
    EXPECT_EQ(p.status, c.status) << what;
    EXPECT_EQ(p.from, c.from) << what;
    EXPECT_EQ(p.len, c.len) << what;
    EXPECT_EQ(header(p, "Content-Range"), c.contentRange) << what;
    // Expected on the 304 and 416 replies too.
    EXPECT_EQ(header(p, "Last-Modified"), "Sun, 06 Nov 1994 08:49:37 GMT") << what;
  }
  EXPECT_EQ(planFile(req("bytes=0-0"), 0, mtime).status, 416);  // an empty file has no bytes to give
}

TEST(FileServe, HttpDatesBothWays) {
  for (int64_t t : {int64_t(0), int64_t(951782400) /* 2000-02-29 */, int64_t(4102444799)}) {
    // Starts at -1, so a parser that returned true without setting the result would fail.
    int64_t back = -1;
    ASSERT_TRUE(parseHttpDate(httpDate(t), back)) << httpDate(t);
    EXPECT_EQ(back, t);
  }
  EXPECT_EQ(httpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  int64_t x;
  EXPECT_FALSE(parseHttpDate("Tue, 29 Feb 2000 00:00:00 UTC", x));
  EXPECT_FALSE(parseHttpDate("", x));
}
