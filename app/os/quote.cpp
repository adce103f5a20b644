#include "os/process.h"

namespace om::os {

// The rules of CommandLineToArgvW: backslashes are literal unless they precede
// a quote; a quote inside is escaped; an argument with white space or quotes
// (or an empty one) is wrapped in quotes.
std::string quoteArg(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string r = "\"";
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      slashes++;
      continue;
    }
    r.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    r += c;
  }
  r.append(slashes * 2, '\\');
  r += '"';
  return r;
}

}  // namespace om::os
