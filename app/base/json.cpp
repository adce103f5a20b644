#include "base/json.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "base/utf8.h"

namespace om {


bool keyFoldEq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

void appendJsNumber(std::string& out, double v) {
  if (v == 0) {  // also -0, which JavaScript writes as 0
    out += '0';
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, size_t(r.ptr - buf));
  if (s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  // s is "d[.ddd]e[+-]xx": collect the digits and the exponent.
  size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int k = int(digits.size());
  int n = exp + 1;  // the decimal point sits after n digits
  if (k <= n && n <= 21) {
    out += digits;
    out.append(size_t(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, size_t(n));
    out += '.';
    out.append(digits, size_t(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(size_t(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += (n - 1 < 0) ? '-' : '+';
    out += std::to_string(std::abs(n - 1));
  }
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Non-zero when one of the eight bytes is zero (never misses one).
constexpr uint64_t zeroByte(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

// Non-zero when one of the eight bytes at p is a quote, a backslash, a
// control character or not ASCII: the bytes a string cannot copy as they are.
// May also flag a plain byte next to such a byte; never misses one.
inline bool stringStop(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return ((v & kHighs) | ((v - kOnes * 0x20) & ~v & kHighs) | zeroByte(v ^ (kOnes * '"')) |
          zeroByte(v ^ (kOnes * '\\'))) != 0;
}

// The same for the bytes HTML-safe text escapes as well: < > &.
inline bool htmlStop(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return (zeroByte(v ^ (kOnes * '<')) | zeroByte(v ^ (kOnes * '>')) | zeroByte(v ^ (kOnes * '&'))) != 0;
}

// Reads JSON text into a Json value, accepting exactly what nlohmann's parser
// accepts and building the same value (the tests hold the two side by side):
// a UTF-8 byte-order mark may open the text; strings are valid UTF-8 without
// raw control characters; a repeated key keeps its first place and takes the
// last value; a whole number is unsigned (signed when negative) while it fits
// and a double otherwise; a number beyond a double's range is an error; a NUL
// byte where a token would start ends the text. Settings documents carry
// megabytes of pictures in strings, so strings are copied in runs rather than
// byte by byte, and nesting is followed on a stack of its own rather than by
// recursion. An object with many keys gets an index of its keys' hashes, so a
// repeated key is found without a search through all the members before it.
class TextReader {
 public:
  explicit TextReader(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

  // The first value of the text; with `whole`, only white space may follow.
  bool read(Json& root, bool whole) {
    if (p_ < end_ && *p_ == 0xEF) {
      if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
      p_ += 3;
    }
    std::vector<Json*> open;  // the arrays and objects being filled, innermost last
    Json* slot = nullptr;     // the member of the innermost object that takes the next value
    auto put = [&](Json&& v) -> Json* {
      if (open.empty()) {
        root = std::move(v);
        return &root;
      }
      if (open.back()->is_array()) {
        auto& a = open.back()->get_ref<Json::array_t&>();
        a.emplace_back(std::move(v));
        return &a.back();
      }
      *slot = std::move(v);
      return slot;
    };
    for (;;) {
      // A value starts here.
      skipSpace();
      if (p_ == end_) return false;
      switch (*p_) {
        case '{': {
          ++p_;
          Json* obj = put(Json::object());
          skipSpace();
          if (p_ < end_ && *p_ == '}') {
            ++p_;
            break;
          }
          open.push_back(obj);
          if (!member(*obj, slot)) return false;
          continue;
        }
        case '[': {
          ++p_;
          Json* arr = put(Json::array());
          skipSpace();
          if (p_ < end_ && *p_ == ']') {
            ++p_;
            break;
          }
          open.push_back(arr);
          continue;
        }
        case '"': {
          std::string s;
          if (!string(s)) return false;
          put(Json(std::move(s)));
          break;
        }
        case 't':
          if (!literal("true")) return false;
          put(Json(true));
          break;
        case 'f':
          if (!literal("false")) return false;
          put(Json(false));
          break;
        case 'n':
          if (!literal("null")) return false;
          put(Json(nullptr));
          break;
        default: {
          Json n;
          if (!number(n)) return false;
          put(std::move(n));
          break;
        }
      }
      // A value has ended: close what ends with it, or go on to the next one.
      for (;;) {
        if (open.empty()) {
          if (!whole) return true;
          skipSpace();
          return p_ == end_ || *p_ == 0;
        }
        skipSpace();
        if (p_ == end_) return false;
        Json& top = *open.back();
        if (*p_ == ',') {
          ++p_;
          if (top.is_object() && !member(top, slot)) return false;
          break;
        }
        if (*p_ != (top.is_array() ? ']' : '}')) return false;
        ++p_;
        if (!indexes_.empty() && indexes_.back().obj == &top) indexes_.pop_back();
        open.pop_back();
      }
    }
  }

 private:
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool literal(std::string_view word) {
    if (size_t(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  // A key and its colon; `slot` becomes the member that takes the value.
  bool member(Json& obj, Json*& slot) {
    skipSpace();
    if (p_ == end_ || *p_ != '"') return false;
    std::string k;
    if (!string(k)) return false;
    skipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    auto& members = obj.get_ref<Json::object_t&>();
    if (Json* found = find(obj, members, k)) {
      slot = found;
      return true;
    }
    // The members' list would copy every value (pictures and all) when it
    // grows, since its keys are const: grow it here by moving the values.
    if (members.size() == members.capacity()) {
      Json::object_t bigger;
      bigger.reserve(std::max<size_t>(8, members.size() * 2));
      for (auto& m : members) bigger.emplace_back(m.first, std::move(m.second));
      members.swap(bigger);
    }
    if (!indexes_.empty() && indexes_.back().obj == &obj) indexes_.back().at.emplace(hashKey(k), members.size());
    members.emplace_back(std::move(k), Json());
    slot = &members.back().second;
    return true;
  }

  // Objects up to this many members are searched member by member.
  static constexpr size_t kIndexFrom = 16;

  // The hashes of an open object's keys, with each key's place among its members.
  struct KeyIndex {
    const Json* obj;
    std::unordered_multimap<size_t, size_t> at;
  };

  static size_t hashKey(std::string_view k) { return std::hash<std::string_view>()(k); }

  // The member of `obj` named `k`, if there is one. Only the innermost open
  // object takes members, so the indexes form a stack beside the open ones.
  Json* find(const Json& obj, Json::object_t& members, const std::string& k) {
    if (members.size() < kIndexFrom) {
      for (auto& m : members)
        if (m.first == k) return &m.second;
      return nullptr;
    }
    if (indexes_.empty() || indexes_.back().obj != &obj) {
      indexes_.push_back({&obj, {}});
      auto& at = indexes_.back().at;
      at.reserve(members.size() * 2);
      for (size_t i = 0; i < members.size(); i++) at.emplace(hashKey(members.data()[i].first), i);
    }
    auto range = indexes_.back().at.equal_range(hashKey(k));
    for (auto i = range.first; i != range.second; ++i)
      if (members.data()[i->second].first == k) return &members.data()[i->second].second;
    return nullptr;
  }

  bool string(std::string& out) {
    ++p_;  // the opening quote
    const unsigned char* run = p_;  // bytes not yet copied to `out`
    for (;;) {
      while (end_ - p_ >= 8 && !stringStop(p_)) p_ += 8;
      if (p_ == end_) return false;
      unsigned char c = *p_;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        ++p_;
        return true;
      }
      if (c == '\\') {
        out.append(reinterpret_cast<const char*>(run), size_t(p_ - run));
        ++p_;
        if (!escape(out)) return false;
        run = p_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++p_;
      } else {
        char32_t cp;
        size_t n = decodeUtf8(std::string_view(reinterpret_cast<const char*>(p_), size_t(end_ - p_)), 0, cp);
        if (n == 0) return false;
        p_ += n;
      }
    }
  }

  int hex4() {
    if (end_ - p_ < 4) return -1;
    int v = 0;
    for (int i = 0; i < 4; i++) {
      unsigned char c = *p_++;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else return -1;
      v = v * 16 + d;
    }
    return v;
  }

  bool escape(std::string& out) {
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    int cp = hex4();
    if (cp < 0) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
      p_ += 2;
      int low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    appendUtf8(out, char32_t(cp));
    return true;
  }

  static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

  bool number(Json& out) {
    const unsigned char* start = p_;
    bool neg = false, real = false;
    if (*p_ == '-') {
      neg = true;
      ++p_;
    }
    if (p_ == end_ || !digit(*p_)) return false;
    if (*p_ == '0') ++p_;
    else
      while (p_ < end_ && digit(*p_)) ++p_;
    if (p_ < end_ && *p_ == '.') {
      real = true;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      real = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    std::string token(reinterpret_cast<const char*>(start), size_t(p_ - start));
    char* stop = nullptr;
    errno = 0;
    if (!real && !neg) {
      unsigned long long v = std::strtoull(token.c_str(), &stop, 10);
      if (errno == 0) {
        out = Json::number_unsigned_t(v);
        return true;
      }
    } else if (!real) {
      long long v = std::strtoll(token.c_str(), &stop, 10);
      if (errno == 0) {
        out = Json::number_integer_t(v);
        return true;
      }
    }
    // strtod reads the decimal point of the C library's locale.
    size_t dot = token.find('.');
    if (dot != std::string::npos) {
      const std::lconv* lc = std::localeconv();
      if (lc && lc->decimal_point && *lc->decimal_point) token[dot] = *lc->decimal_point;
    }
    double d = std::strtod(token.c_str(), &stop);
    if (!std::isfinite(d)) return false;
    out = Json::number_float_t(d);
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<KeyIndex> indexes_;  // of the open objects that grew big, innermost last
};

}  // namespace

bool parseJson(std::string_view text, Json& out) {
  out = nullptr;
  if (TextReader(text).read(out, true)) return true;
  out = nullptr;
  return false;
}

bool parseFirstJson(std::string_view text, Json& out) {
  out = nullptr;
  if (TextReader(text).read(out, false)) return true;
  out = nullptr;
  return false;
}

void appendJsonString(std::string& out, std::string_view s, bool html) {
  static const char* hex = "0123456789abcdef";
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  size_t i = 0;
  size_t run = 0;  // s[run, i) goes out as it is
  auto flush = [&] { out.append(s.data() + run, i - run); };
  while (i < s.size()) {
    while (s.size() - i >= 8 && !stringStop(b + i) && !(html && htmlStop(b + i))) i += 8;
    if (i == s.size()) break;
    unsigned char c = b[i];
    if (c >= 0x80) {
      char32_t cp = 0;
      size_t n = decodeUtf8(s, i, cp);
      if (n == 0) {
        flush();
        out += "\\ufffd";
        run = ++i;
      } else if (cp == 0x2028 || cp == 0x2029) {
        // U+2028 and U+2029 end lines in JavaScript source: escape them.
        flush();
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
        run = i += 3;
      } else {
        i += n;
      }
      continue;
    }
    const char* esc = nullptr;
    switch (c) {
      case '"': esc = "\\\""; break;
      case '\\': esc = "\\\\"; break;
      case '\n': esc = "\\n"; break;
      case '\r': esc = "\\r"; break;
      case '\t': esc = "\\t"; break;
      default: break;
    }
    if (esc) {
      flush();
      out += esc;
      run = ++i;
    } else if (c < 0x20 || (html && (c == '<' || c == '>' || c == '&'))) {
      flush();
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      run = ++i;
    } else {
      ++i;
    }
  }
  flush();
  out += '"';
}

void JsonWriter::before() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  if (st_.indent) {
    out_ += '\n';
    out_.append(empty_.size() * size_t(st_.indent), ' ');
  }
}

void JsonWriter::open(char c) {
  before();
  out_ += c;
  empty_.push_back(true);
}

void JsonWriter::close(char c) {
  bool wasEmpty = empty_.back();
  empty_.pop_back();
  if (st_.indent && !wasEmpty) {
    out_ += '\n';
    out_.append(empty_.size() * size_t(st_.indent), ' ');
  }
  out_ += c;
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view k) {
  before();
  appendJsonString(out_, k, st_.html);
  out_ += st_.indent ? ": " : ":";
  afterKey_ = true;
}

void JsonWriter::null() {
  before();
  out_ += "null";
}

void JsonWriter::boolean(bool b) {
  before();
  out_ += b ? "true" : "false";
}

void JsonWriter::integer(long long v) {
  before();
  out_ += std::to_string(v);
}

void JsonWriter::number(double v) {
  before();
  if (!std::isfinite(v)) {
    failed_ = true;
    out_ += "null";
    return;
  }
  appendJsNumber(out_, v);
}

void JsonWriter::string(std::string_view s) {
  before();
  appendJsonString(out_, s, st_.html);
}

void JsonWriter::json(const Json& j) {
  switch (j.type()) {
    case Json::value_t::object:
      beginObject();
      for (auto it = j.begin(); it != j.end(); ++it) {
        key(it.key());
        json(*it);
      }
      endObject();
      break;
    case Json::value_t::array:
      beginArray();
      for (const auto& e : j) json(e);
      endArray();
      break;
    case Json::value_t::string: string(j.get_ref<const std::string&>()); break;
    case Json::value_t::boolean: boolean(j.get<bool>()); break;
    case Json::value_t::number_integer: integer(j.get<long long>()); break;
    case Json::value_t::number_unsigned:
      before();
      out_ += std::to_string(j.get<unsigned long long>());
      break;
    case Json::value_t::number_float: number(j.get<double>()); break;
    default: null(); break;
  }
}

std::string dumpJson(const Json& j, JsonStyle style) {
  JsonWriter w(style);
  w.json(j);
  return std::move(w.text());
}

}  // namespace om
