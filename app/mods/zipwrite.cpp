/*
 * Writes a zip archive in one forward pass: each entry is deflated as it is read, its CRC and
 * sizes follow its data, and the central directory comes last. Open a writer, add entries, then
 * call either zipWriterFinish or zipWriterAbandon once; both free it. The writer's `ok` flag stays
 * false after the first failed write or broken entry, so later adds are refused and the finish
 * answers false. Zip64 is used for offsets, counts and the directory, while a single entry must
 * stay below 4 GiB.
 */
#include "mods/zipwrite.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "os/filein.h"
#include "os/fileout.h"

namespace om {

namespace {

constexpr size_t kChunk = 256 << 10;
constexpr uint16_t kFlags = 0x0808;  // data descriptor, UTF-8 names

// Low byte first whatever the machine's byte order: put32 of 0x04034b50 writes 50 4b 03 04.
void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }
void put64(std::string& s, uint64_t v) { put32(s, uint32_t(v)), put32(s, uint32_t(v >> 32)); }

// What the central directory needs to know of an entry, kept until the finish.
struct Written {
  std::string name;
  uint32_t crc = 0;
  uint64_t csize = 0, usize = 0, local = 0;
};

}  // namespace

struct ZipWriter {
  os::FileOut* out = nullptr;
  // Counts the bytes handed to write. Nothing seeks back, so it is also the offset of the next
  // byte.
  uint64_t at = 0;
  uint32_t dos = 0;
  int level = 6;
  bool ok = true;
  std::vector<Written> done;
  std::string in, buf;
  z_stream zs{};
  bool zsReady = false;

  bool write(const char* p, size_t n) {
    // Once `ok` is false the file is no longer written to.
    ok = ok && os::fileOutWrite(out, p, n);
    at += n;
    return ok;
  }
  bool write(const std::string& s) { return write(s.data(), s.size()); }
};

uint32_t dosTimeOf(int year, int month, int day, int hour, int minute, int second) {
  // The format can't hold years before 1980, so they become 1 January 1980, 00:00.
  if (year < 1980) return (1u << 21) | (1u << 16);
  // Seven bits of year, four of month, five of day: 5 March 2024 gives 44 << 9 | 3 << 5 | 5 =
  // 22629. Seconds are halved, so 31 comes back as 30. The fields aren't checked and must be in
  // range.
  uint32_t date = uint32_t((year - 1980) << 9 | month << 5 | day);
  uint32_t time = uint32_t(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

ZipWriter* zipWriterOpen(const std::string& path, uint32_t dosTime, int level) {
  os::FileOut* f = os::fileOutCreate(path);
  if (!f) return nullptr;
  auto* z = new ZipWriter;
  z->out = f;
  z->dos = dosTime;
  z->level = level;
  z->in.resize(kChunk);
  z->buf.resize(kChunk);
  // Raw deflate, as zip entries need. The state is set up once and reused by all entries.
  if (deflateInit2(&z->zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    os::fileOutClose(f);
    delete z;
    return nullptr;
  }
  z->zsReady = true;
  return z;
}

namespace {

// Writes one entry whose bytes come from `next` (answers the byte count put
// into z->in, 0 at the end, -1 on a read failure).
template <class Next>
std::string addEntry(ZipWriter* z, std::string_view name, Next&& next) {
  if (!z->ok) return "Couldn't write the backup.";
  // The header stores the name's length in 16 bits.
  if (name.size() > 0xFFFF) return "A save file's name is too long.";
  Written w;
  w.name = std::string(name);
  w.local = z->at;
  std::string h;
  put32(h, 0x04034b50);
  put16(h, 20);
  put16(h, kFlags);
  put16(h, 8);
  put32(h, z->dos);
  put32(h, 0), put32(h, 0), put32(h, 0);  // CRC and sizes follow the data
  put16(h, uint16_t(name.size()));
  put16(h, 0);
  h += name;
  if (!z->write(h)) return "Couldn't write the backup.";
  // Makes each entry a stream of its own, without history from the one before, and keeps the
  // allocated state.
  deflateReset(&z->zs);
  uLong crc = crc32(0, nullptr, 0);
  int flush = Z_NO_FLUSH;
  do {
    long n = next();
    if (n < 0) return "Couldn't read a save file.";
    crc = crc32(crc, reinterpret_cast<const Bytef*>(z->in.data()), uInt(n));
    w.usize += uint64_t(n);
    // The end shows only as an empty read: a 300 KiB file comes as 256, 44 and 0 KiB, and the last
    // call finishes the stream.
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z->zs.next_in = reinterpret_cast<Bytef*>(z->in.data());
    z->zs.avail_in = uInt(n);
    int rc;
    // Repeats while the output buffer comes back full, since deflate may still hold input that the
    // next read would overwrite. When finishing, it goes on until the end of the stream is
    // written.
    do {
      z->zs.next_out = reinterpret_cast<Bytef*>(z->buf.data());
      z->zs.avail_out = uInt(z->buf.size());
      rc = deflate(&z->zs, flush);
      size_t have = z->buf.size() - z->zs.avail_out;
      w.csize += have;
      if (have && !z->write(z->buf.data(), have)) return "Couldn't write the backup.";
    } while (z->zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  } while (flush != Z_FINISH);
  // 0xFFFFFFFF is the Zip64 marker, so the largest plain size is one less. The size is known only
  // after the data is written, so this error spoils the archive.
  if (w.usize > 0xFFFFFFFEull || w.csize > 0xFFFFFFFEull) return "A save file is too big.";
  w.crc = uint32_t(crc);
  std::string d;
  put32(d, 0x08074b50);
  put32(d, w.crc);
  put32(d, uint32_t(w.csize));
  put32(d, uint32_t(w.usize));
  if (!z->write(d)) return "Couldn't write the backup.";
  // Listed only after its descriptor is written, so the directory names complete entries only.
  z->done.push_back(std::move(w));
  return "";
}

}  // namespace

std::string zipWriterAddFile(ZipWriter* z, std::string_view name, const std::string& file) {
  os::FileIn* f = os::fileInOpen(file);
  // Nothing has been written yet and `ok` stays true, so the caller can leave this file out and go
  // on.
  if (!f) return kZipSourceGone;
  // The size is fixed here; bytes added to the file later are not picked up.
  uint64_t size = os::fileInSize(f), pos = 0;
  std::string err = addEntry(z, name, [&]() -> long {
    size_t n = size_t(std::min<uint64_t>(kChunk, size - pos));
    if (n && !os::fileInRead(f, pos, z->in.data(), n)) return -1;
    pos += n;
    return long(n);
  });
  os::fileInClose(f);
  // The archive may now end in half an entry, so no more may be added.
  if (!err.empty()) z->ok = false;
  return err;
}

std::string zipWriterAdd(ZipWriter* z, std::string_view name, std::string_view bytes) {
  size_t pos = 0;
  std::string err = addEntry(z, name, [&]() -> long {
    size_t n = std::min(kChunk, bytes.size() - pos);
    std::copy_n(bytes.data() + pos, n, z->in.data());
    pos += n;
    return long(n);
  });
  if (!err.empty()) z->ok = false;
  return err;
}

bool zipWriterFinish(ZipWriter* z) {
  uint64_t cdStart = z->at;
  for (const auto& w : z->done) {
    // An offset equal to the marker 0xFFFFFFFF would be misread, so it also goes into the extra
    // field.
    bool big = w.local >= 0xFFFFFFFFull;
    std::string c;
    put32(c, 0x02014b50);
    put16(c, big ? 45 : 20);
    put16(c, big ? 45 : 20);
    put16(c, kFlags);
    put16(c, 8);
    put32(c, z->dos);
    put32(c, w.crc);
    put32(c, uint32_t(w.csize));
    put32(c, uint32_t(w.usize));
    put16(c, uint16_t(w.name.size()));
    // Two bytes of id, two of length and eight of offset.
    put16(c, big ? 12 : 0);
    put16(c, 0), put16(c, 0), put16(c, 0);
    put32(c, 0);
    put32(c, big ? 0xFFFFFFFFu : uint32_t(w.local));
    c += w.name;
    if (big) {
      put16(c, 1);
      put16(c, 8);
      put64(c, w.local);
    }
    if (!z->write(c)) break;
  }
  // Taken before the end records are written, which don't count as part of the directory.
  uint64_t cdSize = z->at - cdStart, count = z->done.size();
  std::string e;
  // 65534 entries still fit the plain record; 65535 is the marker itself and needs Zip64.
  bool z64 = count > 0xFFFE || cdStart >= 0xFFFFFFFFull || cdSize >= 0xFFFFFFFFull;
  if (z64) {
    uint64_t recAt = z->at;
    put32(e, 0x06064b50);
    // The record's length without its signature and this field: 56 - 12.
    put64(e, 44);
    put16(e, 45), put16(e, 45);
    put32(e, 0), put32(e, 0);
    put64(e, count), put64(e, count);
    put64(e, cdSize), put64(e, cdStart);
    put32(e, 0x07064b50);
    put32(e, 0);
    // The locator points back to the Zip64 record and must sit right before the plain end record,
    // where readers look for it.
    put64(e, recAt);
    put32(e, 1);
  }
  put32(e, 0x06054b50);
  put16(e, 0), put16(e, 0);
  put16(e, z64 ? 0xFFFF : uint32_t(count));
  put16(e, z64 ? 0xFFFF : uint32_t(count));
  put32(e, z64 ? 0xFFFFFFFFu : uint32_t(cdSize));
  put32(e, z64 ? 0xFFFFFFFFu : uint32_t(cdStart));
  put16(e, 0);
  z->write(e);
  bool ok = z->ok;
  deflateEnd(&z->zs);
  // The close comes first in the expression so that it runs even after a failure; its own failure
  // counts too.
  ok = os::fileOutClose(z->out) && ok;
  delete z;
  return ok;
}

// For a backup that is given up: closes the file without a central directory and doesn't delete
// it.
void zipWriterAbandon(ZipWriter* z) {
  if (!z) return;
  deflateEnd(&z->zs);
  os::fileOutClose(z->out);
  delete z;
}

}  // namespace om
