/*
 * Parses text into a Json tree and writes JSON out again, with numbers laid out as JavaScript
 * prints them. The writer appends to one string and keeps a stack with one flag per open
 * container, true while that container is still empty. Keys and values first pass through
 * before(), which uses the stack to place commas, line breaks and indents. dumpJson drives these
 * calls from a finished tree. Callers must pair each begin with its end and put a key before each
 * value in an object.
 */
#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/utf8.h"

namespace om {

bool parseJson(std::string_view text, Json& out) {
  // With exceptions off, bad input yields a discarded value; it is replaced by null below.
  out = Json::parse(text.begin(), text.end(), nullptr, false);
  if (out.is_discarded()) {
    out = nullptr;
    return false;
  }
  return true;
}

// Folds ASCII letters only; other bytes, UTF-8 sequences included, must match exactly.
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

// Needs a finite v, which number() ensures: the parsing below relies on an exponent being present.
// to_chars gives the shortest digits that read back as the same double.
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
  // from_chars takes a minus but rejects a plus, so a plus is skipped.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int k = int(digits.size());
  int n = exp + 1;  // the decimal point sits after n digits
  // 1500 has digits "15" and n = 4, so two zeros follow; 1e21 has n = 22 and takes the exponent
  // form.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(size_t(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, size_t(n));
    out += '.';
    out.append(digits, size_t(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    // 0.00015 has digits "15" and n = -3: three zeros, then the digits.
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

void appendJsonString(std::string& out, std::string_view s, bool html) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c >= 0x80) {
      char32_t cp = 0;
      size_t n = decodeUtf8(s, i, cp);
      if (n == 0) {
        // Only one byte is skipped, so decoding resumes at the very next one.
        out += "\\ufffd";
        i++;
        continue;
      }
      // U+2028 and U+2029 end lines in JavaScript source: escape them.
      if (cp == 0x2028 || cp == 0x2029) {
        out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      } else {
        out.append(s, i, n);
      }
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || (html && (c == '<' || c == '>' || c == '&'))) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
    i++;
  }
  out += '"';
}

void JsonWriter::before() {
  // The key has already placed the separator for its value.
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
  // Must precede the push: the separator belongs to the enclosing container.
  before();
  out_ += c;
  empty_.push_back(true);
}

void JsonWriter::close(char c) {
  // Read before the pop; an empty container stays "{}" or "[]" on one line.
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
  // JSON has no NaN or infinity: null keeps the text well formed, and failed_ records the loss.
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
      // Bypasses integer(), whose signed parameter cannot hold values above 2^63-1.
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
