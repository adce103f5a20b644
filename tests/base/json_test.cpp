/*
 * Tests the JSON layer from both sides: binding structs to documents, and the hand-written reader
 * and string writer underneath. Inner and Outer are sample structs whose field list drives
 * fromJson and toJson. The reader is judged by nlohmann's parser, not by listed results:
 * expectReadAsNlohmann feeds the same text to both and demands the same verdict and the same
 * value. String escaping is compared with a slow byte-by-byte version in the same way. The nesting
 * tests stand apart and check acceptance only.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/json.h"
#include "json_same.h"

using namespace om;

namespace {
struct Inner {
  int n = 0;
  std::string s;
};
// Has one field for each kind of binding: plain values, a list, a table, an optional and raw JSON,
// plus the flags for empty fields. With kOmitEmpty an empty opt or a zero skip is left out; with
// kNullEmpty an empty list is written as null, where a plain one gives [].
struct Outer {
  bool b = false;
  double d = 0;
  std::vector<Inner> list;
  std::map<std::string, Inner> table;
  std::optional<Inner> opt;
  std::vector<std::string> nulled;
  Json raw;
  double skip = 0;
};
}  // namespace
OM_FIELDS(Inner, OM_F(n), OM_F(s))
OM_FIELDS(Outer, OM_F(b), OM_F(d), OM_F(list), OM_F(table), OM_F(opt, om::kOmitEmpty), OM_F(nulled, om::kNullEmpty),
          OM_F(raw), OM_F(skip, om::kOmitEmpty))

TEST(Json, NumbersAsJavaScriptWritesThem) {
  // Covers both places where the notation changes: 1e20 is written out in full but 1e21 is not,
  // and 0.000001 is plain while 1e-7 is not. Minus zero loses its sign, and 0.1 + 0.2 needs 17
  // digits to read back as the same double.
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {1, "1"},       {0.85, "0.85"},       {-0.0, "0"},         {1.5, "1.5"},         {100, "100"},
      {1e21, "1e+21"}, {1.5e21, "1.5e+21"}, {1e20, "100000000000000000000"},       {1e-6, "0.000001"},
      {1e-7, "1e-7"}, {0.1 + 0.2, "0.30000000000000004"}, {-12.25, "-12.25"}, {123456789.125, "123456789.125"},
      {2.5e-8, "2.5e-8"},
  };
  for (const auto& c : cases) {
    std::string s;
    appendJsNumber(s, c.v);
    EXPECT_EQ(s, c.want) << c.v;
  }
}

TEST(Json, ReadOverExistingFollowsTheDocumentRules) {
  Outer o;
  o.list = {{1, "a"}, {2, "b"}};
  // The input gives k only a new s, so n tells the two behaviours apart: 5 would mean the old
  // entry was read over, 0 that it was replaced.
  o.table = {{"k", {5, "old"}}, {"z", {9, "keep"}}};
  std::string why;
  ASSERT_TRUE(fromJson(R"({"B":true,"list":[{"s":"x"}],"table":{"k":{"s":"new"}},"opt":{"n":3},"raw":{"q":[1,2.5]}})",
                       o, &why))
      << why;
  EXPECT_TRUE(o.b);                     // keys match regardless of case
  ASSERT_EQ(o.list.size(), 1u);         // the list takes the input's length...
  EXPECT_EQ(o.list[0].n, 1);            // ...each element read over the one already there
  EXPECT_EQ(o.list[0].s, "x");
  EXPECT_EQ(o.table["k"].n, 0);         // a table entry is replaced as a whole
  EXPECT_EQ(o.table["z"].s, "keep");    // other entries stay
  ASSERT_TRUE(o.opt);
  EXPECT_EQ(o.opt->n, 3);
  EXPECT_EQ(dumpJson(o.raw), R"({"q":[1,2.5]})");
}

TEST(Json, WrongTypesAreReportedButTheRestIsRead) {
  Outer o;
  std::string why;
  EXPECT_FALSE(fromJson(R"({"b":"yes","d":2})", o, &why));
  EXPECT_FALSE(why.empty());
  // The bad b does not stop the reading: d comes after it and still arrives.
  EXPECT_EQ(o.d, 2);
  // A fraction in an int field is an error and is not rounded.
  EXPECT_FALSE(fromJson(R"({"list":[{"n":2.5}]})", o));
  EXPECT_FALSE(fromJson("{", o));
  // null is accepted for both a plain value and a list, and it leaves the list empty.
  EXPECT_TRUE(fromJson(R"({"b":null,"list":null})", o));
  EXPECT_TRUE(o.list.empty());
}

TEST(Json, WritesDeclaredOrderSortedTablesAndIndent) {
  Outer o;
  // Inserted as b, then a, to show that the output is sorted by key. The default style also leaves
  // <, & and > as they are.
  o.table = {{"b", {}}, {"a", {1, "<&>"}}};
  EXPECT_EQ(*toJson(o), R"({"b":false,"d":0,"list":[],"table":{"a":{"n":1,"s":"<&>"},"b":{"n":0,"s":""}},"nulled":null,"raw":null})");
  Outer small;
  small.list = {{1, "x"}};
  EXPECT_EQ(*toJson(small, JsonStyle{2, true}),
            "{\n  \"b\": false,\n  \"d\": 0,\n  \"list\": [\n    {\n      \"n\": 1,\n      \"s\": \"x\"\n    }\n  ],\n"
            "  \"table\": {},\n  \"nulled\": null,\n  \"raw\": null\n}");
  small.list[0].s = "<a&b>\u2028\x01";
  // The second member of JsonStyle turns on the escaping of <, > and &. U+2028 and the control
  // character are escaped along with them.
  EXPECT_NE(toJson(small, JsonStyle{0, true})->find(R"("\u003ca\u0026b\u003e\u2028\u0001")"), std::string::npos);
  small.d = NAN;
  EXPECT_FALSE(toJson(small).has_value());  // a document that cannot be written is not written
}

namespace {

// Our reader against nlohmann's own, on a whole text and on its first value.
void expectReadAsNlohmann(const std::string& text) {
  Json mine;
  bool ok = parseJson(text, mine);
  // The last argument turns exceptions off, so a bad text comes back as a discarded value.
  Json ref = Json::parse(text.begin(), text.end(), nullptr, false);
  // A failed assertion returns from this helper only. The first-value check is skipped for this
  // text, and the caller carries on with its next one.
  ASSERT_EQ(ok, !ref.is_discarded()) << "whole: " << testing::PrintToString(text);
  if (ok) {
    EXPECT_TRUE(sameValue(mine, ref)) << testing::PrintToString(text) << " -> " << mine.dump();
  } else {
    // A refused text must leave null behind, not the part that was read before the error.
    EXPECT_TRUE(mine.is_null());
  }

  Json first;
  bool firstOk = parseFirstJson(text, first);
  Json refFirst;
  nlohmann::detail::json_sax_dom_parser<Json> sax(refFirst, false);
  // The last argument turns strict mode off, so nlohmann stops after one value and ignores what
  // follows: "1 2" is refused as a whole text but gives 1 here. The parser class comes from the
  // library's detail namespace, which is not public interface, so a library update may need a
  // change here.
  bool refOk = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, false) && !sax.is_errored();
  ASSERT_EQ(firstOk, refOk) << "first: " << testing::PrintToString(text);
  if (firstOk) {
    EXPECT_TRUE(sameValue(first, refFirst)) << testing::PrintToString(text);
  }
}

}  // namespace

TEST(Json, ReadsExactlyWhatNlohmannReads) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes inside a text; a plain literal would end at the first one.
  const std::string cases[] = {
      // text, white space, byte-order mark, the NUL that ends a text
      "", " ", "\n\r\t 1 \n", "\f1", "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF\xBB\xBF", " \xEF\xBB\xBF{}",
      "[1]\0x"s, "\0"s, " 1 \0 2"s, "[1\0]"s, "\"a\0\""s,
      // structure
      "{}", "[]", " [ 1 , 2 ] ", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "{\"a\":1 \"b\":2}",
      "{\"a\":1,\"b\":{\"c\":[]},\"a\":{\"x\":true}}", "[[[[]]],{}]", "[{\"a\":[{}]}]", "{\"\":null}", "[1] ]", "{} x",
      "1 2", "[", "{", "{\"a\"", "{\"a\":", "]",
      // literals
      "nul", "null", "true ", "truex", "[true false]", "True", "[nulll]",
      // numbers
      "0", "-0", "01", "-", "-a", "1.", "1.5", ".5", "1e5", "1E+5", "1e-5", "1e-400", "1e400", "-1e400", "1e", "1e+",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "123456789012345678901234567890", "1.0", "-2.5e-3", "0.1", "--1", "+1", "0x10", "[1.5e3,-0.0,7]", "1.5.3",
      // strings: escapes, surrogates, UTF-8
      "\"abc", "\"a\\u00e9\\ud83d\\ude00\\u0000\"", "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\ude00\"",
      "\"\\u12G4\"", "\"\\u12\"", "\"\\x\"", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"\t\"", "\"\x1f\"", "\"\x7f\"",
      "\"\xC3\xA9\"", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xED\xA0\x80\"", "\"\xED\x9F\xBF\"", "\"\xF4\x90\x80\x80\"",
      "\"\xF4\x8F\xBF\xBF\"", "\"\xE0\x9F\xBF\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xE2\x82\"", "\"\xE2\x82\xAC\"", "\"\xF5\x80\x80\x80\"",
      "\"\x80\"", "{\"k\xFF\":1}",
  };
  for (const auto& c : cases) expectReadAsNlohmann(c);

  // Every special byte at every place around the 8-byte steps of a long string.
  const std::string specials[] = {"\\\"", "\\\\", "\\n", "\\u00e9", "\xC3\xA9", "\xE2\x80\xA8", "\xF0\x9F\x98\x80", "\x01",
                                  "\xC3", "\"", "\x7f", "<&>"};
  // Positions 0 to 17 cover two full 8-byte steps and the start of a third. Some of the specials
  // make the text invalid, such as a lone \xC3 or a bare quote, so refusals are compared as well
  // as values.
  for (const auto& sp : specials)
    for (size_t at = 0; at < 18; at++) {
      std::string body(24, 'x');
      body.insert(at, sp);
      expectReadAsNlohmann("[\"" + body + "\",\"" + body + body + "\"]");
    }

  // Deep nesting is read without recursion.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  Json j;
  EXPECT_TRUE(parseJson(deep, j));
  // With one opening bracket fewer, the last closing bracket is left over after a complete value.
  EXPECT_FALSE(parseJson(deep.substr(1), j));
}

TEST(Json, ManyKeysAndRepeatsReadAsNlohmannDoes) {
  // Objects around and past the size where keys are found through an index,
  // with repeats near and far from the first, and objects nested between
  // them: each repeat keeps its first place and takes the last value.
  for (size_t n : {15, 16, 17, 40, 3000}) {
    std::string t = "{";
    for (size_t i = 0; i < n; i++) {
      if (i) t += ',';
      // Key numbers wrap at n / 3 + 1. For n = 15 that is 6, so k0 to k5 come round again after
      // six members; for n = 3000 a repeat lies 1,001 members back.
      t += "\"k" + std::to_string(i % (n / 3 + 1)) + "\":";
      // The nested object reuses key names of the outer one and repeats k0 within itself, so keys
      // of different levels must not be mixed up.
      if (i % 7 == 3) t += "{\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",\"k0\":{\"k0\":1,\"k0\":2}}";
      else t += std::to_string(i);
    }
    t += ",\"k0\":\"last\"}";
    expectReadAsNlohmann(t);
    // Two copies side by side: the second object must not find keys remembered from the first.
    expectReadAsNlohmann("[" + t + "," + t + "]");
  }
}

TEST(Json, FiveMillionLevelsAreReadAndRefused) {
  // A posted document may nest as deep as its bytes allow.
  const size_t levels = 5000000;
  std::string deep = std::string(levels, '[') + std::string(levels, ']');
  Json j;
  EXPECT_TRUE(parseJson(deep, j));
  deep.pop_back();
  EXPECT_FALSE(parseJson(deep, j));
  // Objects nest through a key and a value, a different path from the arrays above. The text is
  // refused while its braces are open and accepted once all 200,000 are closed.
  std::string objects;
  for (size_t i = 0; i < 200000; i++) objects += "{\"a\":";
  EXPECT_FALSE(parseJson(objects + "1", j));
  objects += "1" + std::string(200000, '}');
  EXPECT_TRUE(parseJson(objects, j));
}

TEST(Json, ReadsDamagedDocumentsAsNlohmannDoes) {
  // Seeded damage to small documents: every accept, reject and value must agree.
  const std::string seeds[] = {
      R"({"a":[1,-2,3.5e1,true,false,null],"b":{"c":"d\u00e9\n","e":[]},"f":"x\"y\\z","g":-0.25,"h":1e2})",
      "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",{\"k\":{\"k\":[[\"\\ud83d\\ude00\"]]}},18446744073709551615]",
  };
  const char alphabet[] = "{}[]:,\"\\u0123456789-+.eEtrfalsn \n\t\x01\x80\xBF\xC3\xE2\xED\xF0\xF4\xFF";
  // A fixed seed gives the same damaged texts on each run, so a failure can be repeated. The
  // unsigned arithmetic wraps at 32 bits, which the generator relies on.
  uint32_t rng = 12345;
  auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
  for (const auto& seed : seeds)
    for (int round = 0; round < 1500; round++) {
      std::string t = seed;
      // The top two bits give 0 to 3, so a text gets one to four edits.
      for (int edits = 1 + int(next() >> 30); edits > 0; edits--) {
        // The low bits of such a generator repeat after short periods, so they are shifted out.
        // The + 1 allows a place just past the end, which only the insertion can use, and avoids a
        // division by zero when the text is empty.
        size_t at = (next() >> 8) % (t.size() + 1);
        // The - 1 leaves out the NUL that ends the array.
        char ch = alphabet[(next() >> 8) % (sizeof alphabet - 1)];
        switch ((next() >> 8) % 3) {
          case 0: if (at < t.size()) t[at] = ch; break;
          case 1: t.insert(t.begin() + long(at), ch); break;
          default: if (at < t.size()) t.erase(at, 1); break;
        }
      }
      expectReadAsNlohmann(t);
    }
}

TEST(Json, StringsAreEscapedByteForByteAroundTheFastRuns) {
  // The escaping rules spelt out one byte at a time; the writer copies plain runs
  // in bulk, so every special must come out the same at every place.
  auto oneByOne = [](std::string_view s, bool html) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); i++) {
      unsigned char c = s[i];
      // Must come before the test for high bytes, which would otherwise replace the three bytes
      // one by one.
      if (s.substr(i, 3) == "\xE2\x80\xA8" || s.substr(i, 3) == "\xE2\x80\xA9") {
        out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        i += 2;
      } else if (c == 0xC3 && i + 1 < s.size() && s[i + 1] == '\xA9') {
        out += "\xC3\xA9";
        i++;
      } else if (c >= 0x80) {
        // Any high byte not matched above counts as broken UTF-8. This is no general decoder: a
        // new multi-byte character among the specials needs a branch of its own.
        out += "\\ufffd";
      } else if (c == '"' || c == '\\') {
        out += '\\';
        out += char(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || (html && (c == '<' || c == '>' || c == '&'))) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += char(c);
      }
    }
    return out + "\"";
  };
  const std::string specials[] = {"\"", "\\", "\n", "\r", "\t", "\x01", "\x1f", "<", ">", "&", "\xC3\xA9", "\xE2\x80\xA8",
                                  "\xE2\x80\xA9", "\xC3", "\xFF", "\x7f"};
  for (bool html : {false, true})
    for (const auto& sp : specials)
      for (size_t at = 0; at < 18; at++) {
        std::string s(21, 'a');
        s.insert(at, sp);
        // appendJsonString adds to what is there, so each case starts with an empty string.
        std::string got;
        appendJsonString(got, s, html);
        EXPECT_EQ(got, oneByOne(s, html)) << testing::PrintToString(s) << " html=" << html;
      }
}
