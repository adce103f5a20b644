// SHA-256 and SHA-512, portable and streaming, so a large download can be
// hashed while it is written to disk, and so the update signature check works
// the same in every build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace om {

class Sha256 {
 public:
  Sha256();
  void add(const void* data, size_t n);
  void add(std::string_view s) { add(s.data(), s.size()); }
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t used_ = 0;
  uint64_t total_ = 0;
};

class Sha512 {
 public:
  Sha512();
  void add(const void* data, size_t n);
  void add(std::string_view s) { add(s.data(), s.size()); }
  std::array<uint8_t, 64> finish();

 private:
  void block(const uint8_t* p);
  uint64_t h_[8];
  uint8_t buf_[128];
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// Lower-case hexadecimal digits of bytes.
std::string hexLower(const uint8_t* p, size_t n);
template <size_t N>
std::string hexLower(const std::array<uint8_t, N>& a) {
  return hexLower(a.data(), N);
}
// The SHA-256 digest of bytes.
std::array<uint8_t, 32> sha256(std::string_view bytes);
// The SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace om
