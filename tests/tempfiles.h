// Files for tests: a fresh folder under the system's temporary folder, and
// whole files written and read as bytes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testfs {

// A new empty folder "ombrel-TAG-PID-N" in the temporary folder.
inline std::string tempDir(const std::string& tag) {
  static std::atomic<int> seq{0};
  namespace fs = std::filesystem;
  fs::path p = fs::temp_directory_path() / ("ombrel-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(seq++));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// Writes bytes as the whole file, making its folders.
inline void put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file's bytes ("" when it cannot be read).
inline std::string get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace testfs
