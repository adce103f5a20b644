/*
 * Runs tables of input through the address parser, the redirect resolver, the escaping functions
 * and the query parser, and compares each result with a written-out value. Addresses are compared
 * as origin plus path, with "none" for a refusal, so one table covers both normalising and
 * rejecting. A directly parsed address keeps its dot segments, while a redirect target has them
 * folded away.
 */
#include <gtest/gtest.h>

#include "base/weburl.h"

using namespace om;

namespace {

std::string shown(const std::optional<WebUrl>& u) { return u ? u->origin() + u->path : "none"; }

}  // namespace

// Accepted addresses get a lower-case scheme and host, "/" for a missing path, no fragment and no
// port 80 under http. A bad port, user info, a percent sign in the host, a space, a backslash or a
// control byte refuses the whole address instead of being repaired.
TEST(WebUrl, ParsesOnlyAbsoluteWebAddresses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://Api.Example.COM", "https://api.example.com/"},
      {"HTTP://h:8080?x=1#frag", "http://h:8080/?x=1"},
      {"http://h:80/a/../b", "http://h/a/../b"},  // the first request goes as written
      {"https://[::1]:8443/p", "https://[::1]:8443/p"},
      {"http://127.0.0.1:1", "http://127.0.0.1:1/"},
      {"http://127.0.0.1.nip.io/", "none"},  // not cut after the address
      {"http://127.0.0.1:80evil.example/", "none"},
      {"http://u:p@h/", "none"},
      {"http://h:0", "none"},
      {"http://h:65536", "none"},
      {"http://h:", "none"},
      {"http://h:000080", "none"},
      {"http://", "none"},
      {"http://ex%41mple.com", "none"},
      {"http://a b", "none"},
      {"http://h/a\\b", "none"},
      {"http://h/\x01", "none"},
      {"ftp://h", "none"},
      {"http:h", "none"},
      {"/relative", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(parseWebUrl(c.in)), c.out) << c.in;
}

TEST(WebUrl, RedirectsResolveAsABrowserDoes) {
  // The last segment, "list", gives way to a relative path, so "next" lands in mods/.
  // "../../../../x" climbs four levels from a base with three directories, and the extra step is
  // absorbed at the root.
  const WebUrl base = *parseWebUrl("https://svc.example/api/app/mods/list?page=2");
  struct Case {
    const char* location;
    const char* out;
  } cases[] = {
      {"next", "https://svc.example/api/app/mods/next"},
      {"../latest", "https://svc.example/api/app/latest"},
      {"../../../../x", "https://svc.example/x"},  // never above the root
      {"./a/./b/../c?q=1", "https://svc.example/api/app/mods/a/c?q=1"},
      {"/files/../files/f.zip", "https://svc.example/files/f.zip"},
      {"?page=3", "https://svc.example/api/app/mods/list?page=3"},
      {"#top", "https://svc.example/api/app/mods/list?page=2"},
      {"//cdn.example/a/../f", "https://cdn.example/f"},
      {"http://other.example:8080/a/./b/../c", "http://other.example:8080/a/c"},
      {"..", "https://svc.example/api/app/"},
      {"", "none"},
      {"ftp://h/f", "none"},
      {"http://u@h/", "none"},
      {"a b", "none"},
      {"http://h:99999/", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(resolveLocation(base, c.location)), c.out) << c.location;
}

TEST(WebUrl, PercentDecodingAndQueries) {
  struct Case {
    const char* in;
    bool plus;
    std::optional<std::string> out;
  } cases[] = {
      {"a%20b+c", true, "a b c"},
      {"a%20b+c", false, "a b+c"},
      {"%41%62%7e%7E", false, "Ab~~"},
      {"%2B", true, "+"},  // an escaped plus stays a plus
      {"%00", false, std::string(1, '\0')},
      {"%C3%A9", false, "\xC3\xA9"},
      {"100%", false, std::nullopt},
      {"%4", false, std::nullopt},
      {"%4G", false, std::nullopt},
      {"%%41", false, std::nullopt},
      {"", false, ""},
  };
  // One bad escape makes the whole result nullopt, which differs from the valid empty string that
  // empty input gives.
  for (const auto& c : cases) EXPECT_EQ(unescape(c.in, c.plus), c.out) << c.in;

  EXPECT_EQ(queryEscape("a b&c=d/é~"), "a+b%26c%3Dd%2F%C3%A9~");
  EXPECT_EQ(pathEscape("a b+/.."), "a%20b%2B%2F..");

  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Empty parts are skipped, and pairs with a bad escape or a semicolon are dropped alone.
  // Repeated names stay in order, and "e==" splits at its first equals sign.
  EXPECT_EQ(parseQuery("a=1&&b&c=x+y%21&bad=%zz&d=1;2&a=2&e=="),
            (Pairs{{"a", "1"}, {"b", ""}, {"c", "x y!"}, {"a", "2"}, {"e", "="}}));
  EXPECT_EQ(parseQuery(""), Pairs{});
}
