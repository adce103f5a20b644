/*
 * Pins down how the JSON layer behaves, using two sample structs whose fields are registered
 * through OM_FIELDS. Text enters through fromJson, which fills an object passed in and returns
 * false when something did not fit, and leaves through toJson, which returns an optional string.
 * The registrations drive both directions, so the exact strings expected here depend on their
 * order and flags. Number spelling is tested separately, because it follows JavaScript's rules
 * rather than those of printf.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/json.h"

using namespace om;

namespace {
struct Inner {
  int n = 0;
  std::string s;
};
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
// Registration order is output order. The flags decide how an empty value looks: kOmitEmpty drops
// the key, kNullEmpty writes null, and an unflagged empty vector such as list is written as [].
OM_FIELDS(Inner, OM_F(n), OM_F(s))
OM_FIELDS(Outer, OM_F(b), OM_F(d), OM_F(list), OM_F(table), OM_F(opt, om::kOmitEmpty), OM_F(nulled, om::kNullEmpty),
          OM_F(raw), OM_F(skip, om::kOmitEmpty))

TEST(Json, NumbersAsJavaScriptWritesThem) {
  // The rows straddle the points where exponents begin: 1e20 is still spelled out while 1e21 is
  // not, and 1e-6 is still a plain decimal while 1e-7 is not. Negative zero loses its sign.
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
  o.table = {{"k", {5, "old"}}, {"z", {9, "keep"}}};
  std::string why;
  // The input omits n from both the list element and the table entry, so the old values 1 and 5
  // reveal which of them is merged and which is replaced.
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
  EXPECT_EQ(o.d, 2);
  // A fraction is refused for an int field instead of being truncated to 2.
  EXPECT_FALSE(fromJson(R"({"list":[{"n":2.5}]})", o));
  EXPECT_FALSE(fromJson("{", o));
  EXPECT_TRUE(fromJson(R"({"b":null,"list":null})", o));
  EXPECT_TRUE(o.list.empty());
}

TEST(Json, WritesDeclaredOrderSortedTablesAndIndent) {
  Outer o;
  o.table = {{"b", {}}, {"a", {1, "<&>"}}};
  EXPECT_EQ(*toJson(o), R"({"b":false,"d":0,"list":[],"table":{"a":{"n":1,"s":"<&>"},"b":{"n":0,"s":""}},"nulled":null,"raw":null})");
  Outer small;
  small.list = {{1, "x"}};
  // The first style value is the indent width; the second turns on the escaping of <, > and & that
  // the plain call above leaves out.
  EXPECT_EQ(*toJson(small, JsonStyle{2, true}),
            "{\n  \"b\": false,\n  \"d\": 0,\n  \"list\": [\n    {\n      \"n\": 1,\n      \"s\": \"x\"\n    }\n  ],\n"
            "  \"table\": {},\n  \"nulled\": null,\n  \"raw\": null\n}");
  small.list[0].s = "<a&b>\u2028\x01";
  EXPECT_NE(toJson(small, JsonStyle{0, true})->find(R"("\u003ca\u0026b\u003e\u2028\u0001")"), std::string::npos);
  small.d = NAN;
  EXPECT_FALSE(toJson(small).has_value());  // a document that cannot be written is not written
}
