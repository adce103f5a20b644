/*
 * Returns the text of panel.url from the data folder, trimmed of white space at both ends, or an
 * empty string when it can't be read.
 */
#include "core/services.h"
#include "core/store.h"
#include "os/files.h"

namespace om {

std::string readPanelURL() {
  std::string text;
  if (!os::readFile(os::joinPath(dataDir(), "panel.url"), text, 4096)) return "";
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  size_t a = 0, b = text.size();
  while (a < b && sp(text[a])) a++;
  while (b > a && sp(text[b - 1])) b--;
  return text.substr(a, b - a);
}

}  // namespace om
