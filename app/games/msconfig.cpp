// A small XML reader for the fields of an Xbox game's MicrosoftGame.config.
// It checks that the document is well-formed (one root, matching tags, quoted
// attributes, known entities) and refuses a document type, so nothing in the
// file can expand or nest past the limits below.
#include <string>
#include <vector>

#include "base/utf8.h"
#include "games/scanners.h"

namespace om {

namespace {

// Counts open elements only. A start tag is refused when 64 are already open, but a self-closing
// tag never goes on the stack and so passes at that depth.
constexpr size_t kMaxDepth = 64;
constexpr size_t kMaxAttrs = 64;

struct Attr {
  std::string name, value;
};

struct Reader {
  std::string_view s;
  size_t i = 0;

  bool end() const { return i >= s.size(); }
  // i may equal s.size(), which compares unequal, but must not pass it, because
  // string_view::compare throws past the end.
  bool at(std::string_view t) const { return s.compare(i, t.size(), t) == 0; }
  static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  void skipSpace() {
    while (!end() && space(s[i])) i++;
  }
  static bool nameStart(unsigned char c) {
    // Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool nameChar(unsigned char c) {
    return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  bool name(std::string_view& out) {
    size_t b = i;
    if (end() || !nameStart(uint8_t(s[i]))) return false;
    while (!end() && nameChar(uint8_t(s[i]))) i++;
    // The name is a view into the document text and is valid only as long as that text.
    out = s.substr(b, i - b);
    return true;
  }
  // Skips up to and past `close`; false when it never comes.
  bool skipPast(std::string_view close) {
    size_t at = s.find(close, i);
    if (at == std::string_view::npos) return false;
    i = at + close.size();
    return true;
  }
  // Comments, processing instructions and white space between markup.
  bool misc() {
    for (;;) {
      skipSpace();
      if (at("<!--")) {
        i += 4;
        size_t e = s.find("--", i);
        // The first "--" after the opening must already be the end mark, since XML forbids a
        // double hyphen inside a comment.
        if (e == std::string_view::npos || s.compare(e, 3, "-->") != 0) return false;
        i = e + 3;
      } else if (at("<?")) {
        if (!skipPast("?>")) return false;
      } else {
        return true;
      }
    }
  }
};

// Decodes the entity at t[i] ("&...;"), appending it; false when unknown.
bool entity(std::string_view t, size_t& i, std::string* out) {
  size_t semi = t.find(';', i);
  // The end mark must come within 12 characters of the ampersand, so a stray ampersand does not
  // swallow the text after it.
  if (semi == std::string_view::npos || semi - i > 12) return false;
  std::string_view e = t.substr(i + 1, semi - i - 1);
  std::string tmp;
  if (e == "lt") tmp = "<";
  else if (e == "gt") tmp = ">";
  else if (e == "amp") tmp = "&";
  else if (e == "quot") tmp = "\"";
  else if (e == "apos") tmp = "'";
  else if (e.size() >= 2 && e[0] == '#') {
    bool hex = e[1] == 'x';
    std::string_view digits = e.substr(hex ? 2 : 1);
    // Eight digits at most keep v within 32 bits: eight hex digits fill it exactly.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
      int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      // For "#x41" v goes from 4 to 4 * 16 + 1 = 65, the letter A.
      v = v * (hex ? 16 : 10) + uint32_t(d);
    }
    // Zero, values past the end of Unicode and the surrogate range are not characters XML allows.
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    appendUtf8(tmp, v);
  } else {
    return false;
  }
  // With a null out the entity is only checked. The index moves past the semicolon in both cases.
  if (out) *out += tmp;
  i = semi + 1;
  return true;
}

// Checks character data (entities must be known); appends the decoded text.
bool text(std::string_view t, std::string* out) {
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '&') {
      if (!entity(t, i, out)) return false;
    } else {
      // This matters for attribute values; character data is cut before the next "<" by the
      // caller.
      if (t[i] == '<') return false;
      if (out) *out += t[i];
      i++;
    }
  }
  return true;
}

const std::string* attr(const std::vector<Attr>& attrs, std::string_view name) {
  for (const Attr& a : attrs)
    if (a.name == name) return &a.value;
  return nullptr;
}

// A missing attribute leaves the field as it was, so absence is not an error.
void take(const std::vector<Attr>& attrs, std::string_view name, std::string& field) {
  if (const std::string* v = attr(attrs, name)) field = *v;
}

}  // namespace

bool readMsGameCfg(std::string_view xml, MsGameCfg& out) {
  // Fields are filled while reading, so after a false return out may hold part of a document. Use
  // it only when the answer is true.
  out = MsGameCfg{};
  Reader r{xml};
  if (r.at("\xEF\xBB\xBF")) r.i = 3;
  if (!r.misc()) return false;
  if (r.at("<!")) return false;  // a document type or stray section
  std::vector<std::string> stack;
  bool rootDone = false, sawIdentity = false, sawVisuals = false;
  while (!r.end()) {
    if (rootDone) {
      if (!r.misc()) return false;
      if (!r.end()) return false;  // something after the root element
      break;
    }
    if (r.s[r.i] != '<') {
      if (stack.empty()) return false;
      size_t lt = r.s.find('<', r.i);
      // Text can stand only inside an open element, so a closing tag must still follow it.
      if (lt == std::string_view::npos) return false;
      if (!text(r.s.substr(r.i, lt - r.i), nullptr)) return false;
      r.i = lt;
      continue;
    }
    if (r.at("<!--") || r.at("<?")) {
      if (!r.misc()) return false;
      continue;
    }
    // The content is skipped without decoding, as no field is taken from element text.
    if (r.at("<![CDATA[")) {
      if (stack.empty() || !r.skipPast("]]>")) return false;
      continue;
    }
    if (r.at("<!")) return false;
    if (r.at("</")) {
      r.i += 2;
      std::string_view n;
      // Tags must close in reverse order of opening. The empty test comes first because back()
      // needs an element.
      if (!r.name(n) || stack.empty() || stack.back() != n) return false;
      r.skipSpace();
      if (r.end() || r.s[r.i] != '>') return false;
      r.i++;
      stack.pop_back();
      if (stack.empty()) rootDone = true;
      continue;
    }
    r.i++;
    std::string_view n;
    if (!r.name(n)) return false;
    std::vector<Attr> attrs;
    bool selfClose = false;
    for (;;) {
      // If skipSpace does not move, the next attribute touches what came before it, as in
      // a="1"b="2", and the document is refused.
      size_t before = r.i;
      r.skipSpace();
      if (r.end()) return false;
      if (r.s[r.i] == '>') {
        r.i++;
        break;
      }
      if (r.at("/>")) {
        r.i += 2;
        selfClose = true;
        break;
      }
      if (r.i == before) return false;  // attributes are separated by white space
      std::string_view an;
      if (!r.name(an)) return false;
      r.skipSpace();
      if (r.end() || r.s[r.i] != '=') return false;
      r.i++;
      r.skipSpace();
      if (r.end() || (r.s[r.i] != '"' && r.s[r.i] != '\'')) return false;
      char q = r.s[r.i++];
      // Only the same quote character closes the value, so the other kind may appear inside it.
      size_t close = r.s.find(q, r.i);
      if (close == std::string_view::npos) return false;
      Attr a{std::string(an), {}};
      if (!text(r.s.substr(r.i, close - r.i), &a.value)) return false;
      r.i = close + 1;
      // A repeated name is refused, as XML demands, and so is a 65th attribute.
      if (attr(attrs, a.name) || attrs.size() >= kMaxAttrs) return false;
      attrs.push_back(std::move(a));
    }
    // The element is not on the stack yet, so this counts its ancestors, and 1 means a direct
    // child of the root. The root's own name is not checked.
    size_t depth = stack.size();  // 0 for the root
    if (depth == 1 && n == "Identity" && !sawIdentity) {
      // Only the first such element counts; later ones are parsed but do not overwrite the fields.
      sawIdentity = true;
      take(attrs, "Name", out.identity);
      take(attrs, "Publisher", out.publisher);
    } else if (depth == 1 && n == "ShellVisuals" && !sawVisuals) {
      sawVisuals = true;
      take(attrs, "DefaultDisplayName", out.displayName);
      take(attrs, "Square150x150Logo", out.logo150);
      take(attrs, "Square480x480Logo", out.logo480);
      take(attrs, "StoreLogo", out.storeLogo);
      take(attrs, "SplashScreenImage", out.splash);
    } else if (n == "Executable" && depth >= 1 && stack.back() == "ExecutableList" && out.exes.size() < 64) {
      // The parent must be ExecutableList, at whatever depth. Entries after the 64th are passed
      // over without failing the document.
      MsExe e;
      take(attrs, "Name", e.name);
      take(attrs, "Id", e.id);
      out.exes.push_back(std::move(e));
    }
    if (selfClose) {
      // A root such as <Game/> is complete at once, with no closing tag to wait for.
      if (stack.empty()) rootDone = true;
      continue;
    }
    if (stack.size() >= kMaxDepth) return false;
    stack.emplace_back(n);
  }
  // False for empty input and for a document that ends with elements still open.
  return rootDone;
}

}  // namespace om
