// A zip archive written straight to its file: every entry deflated as it is
// read (never whole in memory), sizes and CRC-32 in a data descriptor after
// the data, UTF-8 names, Zip64 end records when there are more than 65,535
// entries or the directory lies past 4 GiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace om {

struct ZipWriter;

// Creates or truncates the archive file; null on failure. `dosTime` is the
// MS-DOS date (high 16 bits) and time stamped on every entry.
ZipWriter* zipWriterOpen(const std::string& path, uint32_t dosTime, int level = 6);
// Adds one entry with the bytes of a file. "" on success; kZipSourceGone when
// the file could not be opened (nothing was written for it); else a
// sentence, after which the archive is unusable.
inline constexpr const char* kZipSourceGone = "gone";
std::string zipWriterAddFile(ZipWriter* z, std::string_view name, const std::string& file);
// Adds one entry from memory.
std::string zipWriterAdd(ZipWriter* z, std::string_view name, std::string_view bytes);
// Writes the central directory and closes the file: false when anything
// failed. Abandon closes without finishing (the caller deletes the file).
bool zipWriterFinish(ZipWriter* z);
void zipWriterAbandon(ZipWriter* z);

// The MS-DOS date and time of a local calendar moment.
uint32_t dosTimeOf(int year, int month, int day, int hour, int minute, int second);

}  // namespace om
