/*
 * Checks the path, file name and UTF-8 helpers as pure text functions, with tables of inputs and
 * exact results; no file is touched. cleanPath only normalises, while safeJoin also decides
 * whether a relative path may be used under a base and answers with an empty string when it may
 * not. safeName turns free text into a usable file name. The decoder test feeds each accepted
 * character back through appendUtf8, so reading and writing must agree byte for byte.
 */
#include <gtest/gtest.h>

#include "base/lower.h"
#include "core/paths.h"
#include "base/utf8.h"

using namespace om;

// The host build writes "/" between elements.
TEST(Paths, CleanPath) {
  // A ".." cancels the element before it but cannot climb above a root: "/x/../../y" gives "/y".
  // Without a root the surplus is kept, so "a/../.." leaves "..". A drive root keeps its slash.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"a//b/./c/", "a/b/c"},
      {"a\\b\\..\\c", "a/c"},
      {"/x/../../y", "/y"},
      {"../a", "../a"},
      {"a/../..", ".."},
      {"C:\\Games\\\\Foo\\", "C:/Games/Foo"},
      {"C:\\..\\x", "C:/x"},
      {"C:\\", "C:/"},
      {"\\\\server\\share\\dir\\..\\f", "//server/share/f"},
      {"/", "/"},
      {".", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPath(c.in), c.want) << c.in;
}

TEST(Paths, SafeJoinRefusesEscapes) {
  // A ".." inside the path is fine as long as the result stays below the base, but a path that
  // resolves to the base itself, such as "a/..", is refused. Names ending in a dot or space are
  // refused because Windows strips those characters, and a colon can mean a drive or a file
  // stream.
  struct Case {
    const char* rel;
    const char* want;  // "" when refused
  } cases[] = {
      {"Assets\\Logo.png", "/base/Assets/Logo.png"},
      {"a/./b/../c.exe", "/base/a/c.exe"},
      {"", ""},
      {"..", ""},
      {"..\\..\\Windows\\evil.exe", ""},
      {"a/../../x", ""},
      {"/etc/passwd", ""},
      {"\\Windows", ""},
      {"\\\\server\\share\\x", ""},
      {"C:\\x", ""},
      {"C:x", ""},
      {"file.txt:stream", ""},
      {"a\nb", ""},
      {"...\\x", ""},
      {"dir. \\x", ""},
      {"name.", ""},
      {".", ""},
      {"a/..", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(safeJoin("/base", c.rel), c.want) << c.rel;
  EXPECT_EQ(safeJoin("/base/", "x"), "/base/x");
  EXPECT_EQ(safeJoin("", "x"), "");
}

TEST(Paths, SafeName) {
  struct Case {
    // The limit is 80 bytes. 79 letters plus the two-byte "é" make 81, and cutting at 80 would
    // split the letter, so it goes entirely. Device names are matched without their extension and
    // regardless of case, yet "Console" passes because the whole stem must match.
    std::string in, want;
  } cases[] = {
      {"Half-Life: Alyx", "Half-Life_ Alyx"},
      {"  .hidden. ", "hidden"},
      {"a/b\\c*?\"<>|\x01", "a_b_c_______"},
      {"con", "_con"},
      {"LPT1.txt", "_LPT1.txt"},
      {"Console", "Console"},
      {"...", ""},
      {std::string(79, 'x') + "é", std::string(79, 'x')},  // never half a character
      {std::string(100, 'y'), std::string(80, 'y')},
  };
  for (const Case& c : cases) EXPECT_EQ(safeName(c.in), c.want) << c.in;
}

TEST(Paths, NamesAndLowerCase) {
  EXPECT_EQ(baseName("C:\\a\\b.exe"), "b.exe");
  EXPECT_EQ(dirName("C:\\a\\b.exe"), "C:\\a");
  EXPECT_EQ(dirName("C:\\b.exe"), "C:\\");
  EXPECT_EQ(dirName("/b"), "/");
  EXPECT_EQ(extOf("/x.y/Game.EXE"), ".EXE");
  EXPECT_EQ(extOf("/x.y/Game"), "");
  // Each character is mapped on its own: a capital sigma at the end of a word becomes σ, not the
  // final form ς, and İ becomes a plain i.
  EXPECT_EQ(lowerText("ÀÉÎ ΣΑΣ Привет İ ABC"), "àéî σασ привет i abc");
  EXPECT_EQ(lowerText("\xff\xfe A"), "\xff\xfe a");  // bytes that are not UTF-8 stay
  EXPECT_EQ(lowerText("\xf8\x80\x80 \xfb\x80\x80"), "\xf8\x80\x80 \xfb\x80\x80");
}

// One decoder serves the lower-casing, the JSON writer and the game readers:
// what it lets through is written out again as text.
TEST(Utf8, DecodesValidSequencesAndRefusesTheRest) {
  struct Case {
    const char* in;
    size_t len;  // 0: refused
    char32_t c;
  } cases[] = {
      {"A", 1, U'A'},
      {"\xc3\xa9", 2, 0xE9},
      {"\xe2\x80\xa8", 3, 0x2028},
      {"\xf0\x9f\x8e\xae", 4, 0x1F3AE},
      {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xc0\xaf", 0, 0},          // overlong "/"
      {"\xe0\x80\xaf", 0, 0},      // overlong "/"
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xf8\x80\x80\x80", 0, 0},  // no such lead byte
      {"\xfb\x80\x80", 0, 0},
      {"\xe2\x80", 0, 0},          // cut off
      {"\xc3" "A", 0, 0},           // not a continuation
  };
  for (const Case& c : cases) {
    char32_t got = 0;
    // The return value is the number of bytes used, and 0 means refused, in which case the decoded
    // character is not examined.
    size_t n = decodeUtf8(c.in, 0, got);
    EXPECT_EQ(n, c.len) << c.in;
    if (n) {
      EXPECT_EQ(got, c.c) << c.in;
      std::string back;
      appendUtf8(back, got);
      EXPECT_EQ(back, c.in);
    }
  }
}
