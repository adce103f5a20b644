/*
 * Rebuilds a crosshair document field by field from loosely shaped JSON, so a missing or mistyped
 * value falls back to a default and a number out of range moves to the nearest bound. decodeCode
 * strips a share code down to bytes and passes them to cleanJSON, while encodeCode writes the
 * document as given and cleans nothing. The helpers share only constants, so calls need no order.
 */
#include "core/crosshair.h"

#include <cmath>

#include "base/base64.h"

namespace om {

namespace {

constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr size_t kMaxPicture = 140000;
// Counted after trimming, prefix included. A picture at its limit of 140000 characters grows to
// about 186,700 in the base64 of the whole document, which leaves roughly 13,000 for the other
// fields.
constexpr size_t kMaxCode = 200010;

const Json kEmptyObject = Json::object();

// Returns a reference into doc or to the shared empty object, so doc must outlive the result. With
// the empty object each lookup misses and the section gets its defaults.
const Json& section(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return (it != doc.end() && it->is_object()) ? *it : kEmptyObject;
}

// A JSON number clamped into [lo, hi]; the default for anything else.
double num(const Json& o, const char* key, double lo, double hi, double def) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return def;
  double v = it->get<double>();
  // NaN fails both comparisons below and would pass through the clamp unchanged.
  if (std::isnan(v)) return def;
  return v < lo ? lo : v > hi ? hi : v;
}

double whole(double v) { return std::round(v); }  // halves away from zero

bool flag(const Json& o, const char* key, bool def) {
  auto it = o.find(key);
  return (it != o.end() && it->is_boolean()) ? it->get<bool>() : def;
}

std::string colour(const Json& o, const char* key, const char* def) {
  auto it = o.find(key);
  if (it != o.end() && it->is_string() && isColour(it->get_ref<const std::string&>()))
    return lowerAscii(it->get_ref<const std::string&>());
  return def;
}

// The first allowed word doubles as the default, so the list must not be empty and its order
// matters. Matching is case-sensitive.
std::string choice(const Json& o, const char* key, std::initializer_list<const char*> allowed) {
  auto it = o.find(key);
  if (it != o.end() && it->is_string())
    for (const char* a : allowed)
      if (it->get_ref<const std::string&>() == a) return a;
  return *allowed.begin();
}

// ^data:image/png;base64,[A-Za-z0-9+/]+=*$ without a regular expression.
bool pictureForm(std::string_view s) {
  if (s.substr(0, kPngPrefix.size()) != kPngPrefix) return false;
  s.remove_prefix(kPngPrefix.size());
  size_t i = 0;
  auto b64char = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  };
  while (i < s.size() && b64char(s[i])) i++;
  if (i == 0) return false;
  while (i < s.size() && s[i] == '=') i++;
  return i == s.size();
}

}  // namespace

bool isColour(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return false;
  // The cast matters because isxdigit is undefined for a negative char.
  for (size_t i = 1; i < 7; i++)
    if (!std::isxdigit((unsigned char)s[i])) return false;
  return true;
}

std::string lowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

// Skips the prefix by length without comparing it; cleanJSON runs pictureForm first for that.
bool pngSizeOK(std::string_view text) {
  if (text.size() < kPngPrefix.size()) return false;
  auto bytes = b64decode(text.substr(kPngPrefix.size()));
  // The signature takes 8 bytes, the first chunk's length and type another 8, then width and
  // height 4 each: 24 in all.
  if (!bytes || bytes->size() < 24) return false;
  static const unsigned char sig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
  for (int i = 0; i < 8; i++)
    if (p[i] != sig[i]) return false;
  // PNG stores numbers high byte first: 00 00 01 00 reads as 256, the largest side accepted.
  auto be32 = [&](int at) { return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3]; };
  uint32_t w = be32(16), h = be32(20);
  return w >= 1 && w <= 256 && h >= 1 && h <= 256;
}

XCfg cleanJSON(std::string_view bytes) {
  Json doc;
  if (!parseJson(bytes, doc) || !doc.is_object()) doc = Json::object();
  XCfg x;
  x.v = 1;
  x.color = colour(doc, "color", "#00ff66");
  x.a = num(doc, "a", 0.05, 1, 1);
  x.sc = num(doc, "sc", 0.25, 4, 1);
  x.rot = num(doc, "rot", -180, 180, 0);

  const Json& ol = section(doc, "ol");
  x.ol = {flag(ol, "on", true), num(ol, "w", 0.5, 4, 1), colour(ol, "color", "#000000"), num(ol, "a", 0, 1, 0.85)};
  const Json& gl = section(doc, "glow");
  x.glow = {flag(gl, "on", false), num(gl, "r", 1, 12, 4), num(gl, "a", 0, 1, 0.6)};
  const Json& dot = section(doc, "dot");
  x.dot = {flag(dot, "on", false), num(dot, "s", 1, 16, 2), choice(dot, "shape", {"sq", "ci", "dia"})};
  const Json& ar = section(doc, "arms");
  // Rounding follows the clamp, and since the bounds are whole numbers the result stays inside
  // them: 4.5 arms become 5.
  x.arms = {flag(ar, "on", true),    whole(num(ar, "n", 2, 8, 4)), num(ar, "len", 1, 40, 6),
            num(ar, "th", 0.5, 10, 2), num(ar, "gap", 0, 40, 4),    flag(ar, "t", false),
            choice(ar, "tip", {"flat", "point"})};
  const Json& ri = section(doc, "ring");
  x.ring = {flag(ri, "on", false), num(ri, "r", 2, 60, 12), num(ri, "th", 0.5, 8, 1.5), whole(num(ri, "dash", 0, 12, 0))};
  const Json& ch = section(doc, "chev");
  x.chev = {flag(ch, "on", false), num(ch, "s", 2, 20, 6), num(ch, "th", 0.5, 6, 2), num(ch, "y", 0, 40, 9)};
  const Json& br = section(doc, "brk");
  x.brk = {flag(br, "on", false), num(br, "s", 4, 50, 13), num(br, "len", 2, 30, 5), num(br, "th", 0.5, 6, 2)};
  const Json& fi = section(doc, "fire");
  // An empty colour here means the document gave no valid one.
  x.fire = {flag(fi, "on", true), num(fi, "gap", 0, 20, 4), whole(num(fi, "ms", 40, 600, 140)), colour(fi, "col", "")};

  const Json& im = section(doc, "img");
  x.img = {false, "", 32, 1};
  auto src = im.find("src");
  if (src != im.end() && src->is_string()) {
    const std::string& s = src->get_ref<const std::string&>();
    // The length and form tests come first, so an oversized or malformed text is never decoded.
    if (s.size() <= kMaxPicture && pictureForm(s) && pngSizeOK(s))
      x.img = {flag(im, "on", true), s, num(im, "s", 4, 256, 32), num(im, "a", 0.05, 1, 1)};
  }
  return x;
}

static std::string_view trimSpace(std::string_view s) {
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

// True means only that the prefix, length and base64 were right: "TMX1:aGk=" holds "hi", which is
// not JSON, and still yields the default document with true.
std::pair<XCfg, bool> decodeCode(std::string_view text) {
  text = trimSpace(text);
  if (text.size() > kMaxCode || text.substr(0, 5) != "TMX1:") return {XCfg{}, false};
  auto bytes = b64decode(text.substr(5));
  if (!bytes) return {XCfg{}, false};
  return {cleanJSON(*bytes), true};
}

// If the document can't be written, the code carries "{}", which decodes to the defaults.
std::string encodeCode(const XCfg& x) { return "TMX1:" + b64encode(toJson(x).value_or("{}")); }

}  // namespace om
