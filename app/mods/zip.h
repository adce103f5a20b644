// A zip archive reader: Zip64, entries stored or deflated, read from memory
// or from a file in place. Every offset and size is checked against the
// archive; an entry's output never goes past its declared size, and its size
// and CRC-32 are checked at the end. Names come as stored (the caller joins
// them to a folder with safeJoin).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace om {

inline constexpr const char* kZipBroken = "That mod's file is broken.";
inline constexpr const char* kZipLocked = "That mod's file is locked with a password.";
inline constexpr const char* kZipMethod = "That mod's file is packed in a way Ombrel can't read.";

struct ZipEntry {
  std::string name;  // as stored
  uint64_t csize = 0, usize = 0;  // declared compressed and uncompressed sizes
  uint64_t local = 0;             // offset of the local header
  uint32_t crc = 0;
  uint16_t method = 0, flags = 0;
  bool dir = false;  // a folder entry (the folder mode bit, or a name ending in "/")
};

struct ZipSource;

struct Zip {
  std::vector<ZipEntry> entries;  // in archive order
  std::shared_ptr<ZipSource> src;
};

inline constexpr size_t kZipMaxEntries = 200000;

// Opens an archive held in memory (the bytes must outlive the Zip) or a file.
// "" on success, else one sentence.
std::string zipOpen(std::string_view bytes, Zip& z);
std::string zipOpenFile(const std::string& path, Zip& z);

// Sum of the declared uncompressed sizes of the file entries.
uint64_t zipTotal(const Zip& z);

// Reads one entry, handing its bytes to the sink piece by piece (the sink
// answers false to stop: that read then fails with kZipBroken). "" when the
// whole entry came out with the declared size and CRC-32.
std::string zipRead(const Zip& z, const ZipEntry& e, const std::function<bool(const char*, size_t)>& sink);
// The same into a string (for small entries).
std::string zipReadAll(const Zip& z, const ZipEntry& e, std::string& out);

}  // namespace om
