/*
 * Builds the fake PC on disk and in the fake platform's state. make() copies the fixture tree into
 * a fresh folder, writes that folder's path into the text files, then resets the fake platform and
 * fills its registry and drives. freshSettings() is separate, so a test can have clean settings
 * without a PC. Both change environment variables of the whole process, so the last call wins.
 */
#include "fakepc.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/png.h"
#include "core/store.h"
#include "tempfiles.h"
#include "fakeos.h"

namespace fs = std::filesystem;

namespace fakepc {

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a `to` that contains `from` can't loop forever.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The text of a .reg string value: \\ and \" escapes.
std::string unquote(const std::string& v) {
  std::string r;
  // Starts at 1 and stops before the last character to drop the quotes: "C:\\a" becomes C:\a.
  for (size_t i = 1; i + 1 < v.size(); i++) {
    if (v[i] == '\\' && i + 2 < v.size()) i++;
    r += v[i];
  }
  return r;
}

}  // namespace

std::string tempDir(const std::string& tag) { return testfs::tempDir(tag); }
void put(const std::string& path, const std::string& bytes) { testfs::put(path, bytes); }

std::string png(int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 200);
  return om::encodeRGBA(rgba, w, h);
}

void loadReg(const std::string& file, const std::string& root) {
  std::istringstream in(replaceAll(readAll(file), "@ROOT@", root));
  std::string line, key;
  auto& s = om::fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  while (std::getline(in, line)) {
    // Lines with CRLF endings keep the \r after getline, which would hide the closing bracket or
    // quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line[0] == '[') {
      key = line.substr(1, line.size() - 2);
      // The fake registry is keyed by the short root names.
      key = replaceAll(key, "HKEY_CURRENT_USER\\", "HKCU\\");
      key = replaceAll(key, "HKEY_LOCAL_MACHINE\\", "HKLM\\");
      continue;
    }
    size_t eq = line.find("\"=");
    // Skips what isn't a named value, such as the file's heading and blank lines.
    if (line.empty() || line[0] != '"' || eq == std::string::npos) continue;
    std::string name = line.substr(1, eq - 1), v = line.substr(eq + 2);
    // A dword is hex in the file but stored in decimal: dword:0000000a becomes "dword:10".
    s.reg[key + "\\" + name] =
        v.rfind("dword:", 0) == 0 ? "dword:" + std::to_string(std::stoul(v.substr(6), nullptr, 16)) : unquote(v);
  }
}

std::string make() {
  std::string root = tempDir("pc");
  fs::path src = fs::path(OMBREL_FIXTURES) / "games" / "pc";
  for (auto& e : fs::recursive_directory_iterator(src)) {
    fs::path to = fs::path(root) / fs::relative(e.path(), src);
    if (e.is_directory()) {
      fs::create_directories(to);
      continue;
    }
    std::string ext = e.path().extension().string();
    std::string bytes = readAll(e.path());
    // Other files are copied byte for byte, so binary fixtures stay intact; registry.reg gets its
    // replacement in loadReg().
    if (ext == ".vdf" || ext == ".acf" || ext == ".item" || ext == ".config") bytes = replaceAll(bytes, "@ROOT@", root);
    put(to.string(), bytes);
  }
  // Too large to keep in the tree: a manifest just over 1 MiB.
  std::string big = "\"AppState\"\n{\n\t\"appid\"\t\t\"55\"\n\t\"name\"\t\t\"Huge Manifest\"\n}\n";
  // The padding is spaces, so the size is the only unusual thing about it.
  big.resize((1 << 20) + 1, ' ');
  put(root + "/Steam/steamapps/appmanifest_55.acf", big);
  // Has to come before the registry and drives are filled, as it clears both.
  om::fakeos::reset();
  loadReg(root + "/registry.reg", root);
  {
    auto& s = om::fakeos::state();
    // Taken only after loadReg() has returned, because that locks the same non-recursive mutex.
    std::lock_guard<std::mutex> l(s.mu);
    s.drives['D'] = root + "/D";
    s.drives['E'] = root + "/E";
  }
  ::setenv("ProgramData", (root + "/ProgramData").c_str(), 1);
  return root;
}

void freshSettings() {
  std::string d = tempDir("appdata");
  ::setenv("APPDATA", d.c_str(), 1);
  // Must follow the change of APPDATA, or the settings of the previous folder would be loaded.
  om::loadConfig();
}

}  // namespace fakepc
