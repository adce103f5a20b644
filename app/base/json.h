// JSON for the program's records.
//
// Reading uses nlohmann's DOM (ordered, so raw sections keep the page's key
// order). Writing is our own, because the page's JavaScript is the other side
// of every document: whole numbers carry no ".0", decimals are the shortest
// text that reads back the same, keys keep their declared order and tables are
// written with sorted keys.
//
// Records declare their fields once with OM_FIELDS; reading, writing, key order
// and the omit-when-empty rule all come from that one table:
//
//   struct Corner { bool on = false; std::string corner; double x = 0, y = 0; };
//   OM_FIELDS(Corner, OM_F(on), OM_F(corner), OM_F(x, kOmitEmpty), OM_F(y, kOmitEmpty))
//
// Reading follows the document rules of the settings file: unknown keys are
// ignored, keys match regardless of case (an exact match wins), a record is read
// over what it already holds, a list takes the input's length with each element
// read over the element already at that position, a table entry is read into a
// fresh zero value and replaces the old one, and JSON null leaves a scalar as it
// is but empties a list, table or optional. A value of the wrong type is skipped
// and the first such problem is reported, while the rest is still read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace om {

using Json = nlohmann::ordered_json;

// Parses text; false (and a null value) when it is not JSON. Never throws
// (but for running out of memory).
bool parseJson(std::string_view text, Json& out);
// The same for the first JSON value of a text, whatever follows it.
bool parseFirstJson(std::string_view text, Json& out);

// ---- writing -------------------------------------------------------------

struct JsonStyle {
  int indent = 0;     // spaces per level; 0 writes compact text
  bool html = false;  // write < > & as \u003c \u003e \u0026
};

class JsonWriter {
 public:
  explicit JsonWriter(JsonStyle style = {}) : st_(style) {}
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view k);
  void null();
  void boolean(bool b);
  void integer(long long v);
  void number(double v);  // JavaScript's shortest form; non-finite marks the writer failed
  void string(std::string_view s);
  void json(const Json& j);
  bool failed() const { return failed_; }
  std::string& text() { return out_; }

 private:
  void before();
  void open(char c);
  void close(char c);
  std::string out_;
  JsonStyle st_;
  std::vector<bool> empty_;  // per open container: nothing written into it yet
  bool afterKey_ = false;
  bool failed_ = false;
};

// Appends a number as JavaScript's String(number) writes it (finite numbers only).
void appendJsNumber(std::string& out, double v);
// Appends a quoted JSON string (invalid UTF-8 becomes U+FFFD).
void appendJsonString(std::string& out, std::string_view s, bool html);
// Writes a DOM value as compact JSON in the same style.
std::string dumpJson(const Json& j, JsonStyle style = {});

// ---- the field tables ----------------------------------------------------

enum : unsigned {
  kOmitEmpty = 1,  // left out when false, zero, empty or absent
  kNullEmpty = 2,  // a list or table written as null when it is empty
};

template <class C, class M>
struct Field {
  std::string_view key;
  M C::*ptr;
  unsigned flags;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*ptr, unsigned flags = 0) {
  return {key, ptr, flags};
}

template <class T>
struct JsonFields;  // specialised by OM_FIELDS

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(JsonFields<T>::fields)>> : std::true_type {};

#define OM_FIELDS(T, ...)                                              \
  template <>                                                          \
  struct om::JsonFields<T> {                                           \
    using Rec = T;                                                     \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__);       \
  };
// OM_F(name) or OM_F(name, flags) inside OM_FIELDS: the JSON key is the member name.
#define OM_F(name, ...) ::om::field(#name, &Rec::name __VA_OPT__(, ) __VA_ARGS__)
// OM_FK("key", member, flags...) when the key differs from the member name.
#define OM_FK(key, name, ...) ::om::field(key, &Rec::name __VA_OPT__(, ) __VA_ARGS__)

struct JsonReadErr {
  std::string first;  // the first problem met, empty when none
  void fail(std::string_view what) {
    if (first.empty()) first = what;
  }
  bool ok() const { return first.empty(); }
};

bool keyFoldEq(std::string_view a, std::string_view b);

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class T> struct IsMap<std::map<std::string, T>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// Reads `j` over `out`. J is `const Json`, which copies, or `Json`, which
// moves texts and raw values out of `j` (a document of megabytes of pictures
// is then never held twice) and leaves it unspecified.
template <class J, class T>
void readJsonFrom(J& j, T& out, JsonReadErr& err);

template <class T>
void readJson(const Json& j, T& out, JsonReadErr& err) {
  readJsonFrom<const Json>(j, out, err);
}

// The same, moving what it reads out of `j`.
template <class T>
void takeJson(Json& j, T& out, JsonReadErr& err) {
  readJsonFrom<Json>(j, out, err);
}

template <class J, class T>
void readRecord(J& j, T& out, JsonReadErr& err) {
  if (j.is_null()) return;
  if (!j.is_object()) {
    err.fail("an object was expected");
    return;
  }
  constexpr auto& fields = JsonFields<T>::fields;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    bool done = false;
    std::apply([&](const auto&... f) { ((!done && f.key == k ? (readJsonFrom<J>(*it, out.*(f.ptr), err), done = true) : false), ...); },
               fields);
    if (done) continue;
    std::apply([&](const auto&... f) { ((!done && keyFoldEq(f.key, k) ? (readJsonFrom<J>(*it, out.*(f.ptr), err), done = true) : false), ...); },
               fields);
  }
}

template <class J, class T>
void readJsonFrom(J& j, T& out, JsonReadErr& err) {
  constexpr bool take = !std::is_const_v<J>;
  if constexpr (std::is_same_v<T, bool>) {
    if (j.is_boolean()) out = j.template get<bool>();
    else if (!j.is_null()) err.fail("a boolean was expected");
  } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long> || std::is_same_v<T, int64_t>) {
    if (j.is_number_unsigned()) {
      auto v = j.template get<unsigned long long>();
      out = v > (unsigned long long)std::numeric_limits<T>::max() ? std::numeric_limits<T>::max() : (T)v;
    } else if (j.is_number_integer()) {
      long long v = j.template get<long long>();
      if (v > (long long)std::numeric_limits<T>::max()) v = std::numeric_limits<T>::max();
      if (v < (long long)std::numeric_limits<T>::min()) v = std::numeric_limits<T>::min();
      out = (T)v;
    } else if (!j.is_null()) {
      err.fail("a whole number was expected");
    }
  } else if constexpr (std::is_same_v<T, double>) {
    if (j.is_number()) out = j.template get<double>();
    else if (!j.is_null()) err.fail("a number was expected");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) {
      if (!j.is_null()) err.fail("a text was expected");
    } else if constexpr (take) {
      out = std::move(j.template get_ref<std::string&>());
    } else {
      out = j.template get_ref<const std::string&>();
    }
  } else if constexpr (std::is_same_v<T, Json>) {
    if constexpr (take) out = std::move(j);
    else out = j;
  } else if constexpr (IsVector<T>::value) {
    if (j.is_null()) {
      out.clear();
    } else if (!j.is_array()) {
      err.fail("a list was expected");
    } else {
      out.resize(j.size());
      for (size_t i = 0; i < j.size(); i++) readJsonFrom<J>(j[i], out[i], err);
    }
  } else if constexpr (IsMap<T>::value) {
    if (j.is_null()) {
      out.clear();
    } else if (!j.is_object()) {
      err.fail("an object was expected");
    } else {
      for (auto it = j.begin(); it != j.end(); ++it) {
        typename T::mapped_type v{};
        readJsonFrom<J>(*it, v, err);
        out[it.key()] = std::move(v);
      }
    }
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      if (!out) out.emplace();
      readJsonFrom<J>(j, *out, err);
    }
  } else {
    static_assert(IsRecord<T>::value, "type has no JSON field table");
    readRecord<J>(j, out, err);
  }
}

template <class T>
bool isEmptyValue(const T& v) {
  if constexpr (std::is_same_v<T, bool>) return !v;
  else if constexpr (std::is_arithmetic_v<T>) return v == 0;
  else if constexpr (std::is_same_v<T, std::string>) return v.empty();
  else if constexpr (std::is_same_v<T, Json>) return v.is_null();
  else if constexpr (IsVector<T>::value || IsMap<T>::value) return v.empty();
  else if constexpr (IsOptional<T>::value) return !v.has_value();
  else return false;  // records are never empty
}

template <class T>
void writeJson(JsonWriter& w, const T& v, unsigned flags = 0) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.integer((long long)v);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.number((double)v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, Json>) {
    w.json(v);
  } else if constexpr (IsVector<T>::value) {
    if (v.empty() && (flags & kNullEmpty)) return w.null();
    w.beginArray();
    for (const auto& e : v) writeJson(w, e);
    w.endArray();
  } else if constexpr (IsMap<T>::value) {
    if (v.empty() && (flags & kNullEmpty)) return w.null();
    w.beginObject();
    for (const auto& [k, e] : v) {
      w.key(k);
      writeJson(w, e);
    }
    w.endObject();
  } else if constexpr (IsOptional<T>::value) {
    if (!v) return w.null();
    writeJson(w, *v);
  } else {
    static_assert(IsRecord<T>::value, "type has no JSON field table");
    w.beginObject();
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                const auto& m = v.*(f.ptr);
                if ((f.flags & kOmitEmpty) && isEmptyValue(m)) return;
                w.key(f.key);
                writeJson(w, m, f.flags);
              }(),
              ...);
        },
        JsonFields<T>::fields);
    w.endObject();
  }
}

// A record as JSON text; nullopt when it cannot be written (a number that is
// not finite).
template <class T>
std::optional<std::string> toJson(const T& v, JsonStyle style = {}) {
  JsonWriter w(style);
  writeJson(w, v);
  if (w.failed()) return std::nullopt;
  return std::move(w.text());
}

// Reads text over `out`; false when the text is not JSON or a value had the
// wrong type (what could be read has been read).
template <class T>
bool fromJson(std::string_view text, T& out, std::string* why = nullptr) {
  Json j;
  if (!parseJson(text, j)) {
    if (why) *why = "not JSON";
    return false;
  }
  JsonReadErr err;
  takeJson(j, out, err);
  if (why) *why = err.first;
  return err.ok();
}

// Gives `into` the value `from` holds for every field that the object `j`
// does not name (keys matched as reading matches them). A named field, even
// one set to null, is left as read.
template <class T>
void keepAbsentFields(const Json& j, T& into, const T& from) {
  if (!j.is_object()) return;
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              for (auto it = j.begin(); it != j.end(); ++it)
                if (keyFoldEq(f.key, it.key())) return;
              into.*(f.ptr) = from.*(f.ptr);
            }(),
            ...);
      },
      JsonFields<T>::fields);
}

}  // namespace om
