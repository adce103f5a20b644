/*
 * Turns a zip archive into a list of entries and inflates single entries on demand. Both open
 * functions wrap their input in a ZipSource and hand it to parse, which finds the end record and
 * loads the central directory without touching entry data. zipRead later goes back to the same
 * source, so the Zip shares ownership of it. The listed sizes and CRCs are claims until zipRead
 * has run through the entry.
 */
#include "mods/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "os/filein.h"

namespace om {

// Bytes come from `file` when it is set, otherwise from `mem`. The source owns the open file and
// closes it when the last Zip sharing it goes.
struct ZipSource {
  std::string_view mem;
  os::FileIn* file = nullptr;
  uint64_t size = 0;
  ~ZipSource() { os::fileInClose(file); }
  bool read(uint64_t off, size_t n, char* out) const {
    // Compared by subtraction so that off + n can't wrap: with size 100, offset 90 and n 20, 20 is
    // more than the 10 left and the read is refused.
    if (off > size || n > size - off) return false;
    if (file) return os::fileInRead(file, off, out, n);
    std::memcpy(out, mem.data() + off, n);
    return true;
  }
};

namespace {

constexpr uint32_t kEOCD = 0x06054b50, kEOCD64 = 0x06064b50, kLoc64 = 0x07064b50, kCentral = 0x02014b50,
                   kLocal = 0x04034b50;
// The directory is loaded whole, so its size is capped before the buffer is allocated.
constexpr uint64_t kMaxCentral = 256ull << 20;

// The step through uint8_t matters where char is signed: a byte such as 0x80 would otherwise
// spread its sign over the upper bits.
uint16_t le16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
uint32_t le32(const char* p) { return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16; }
uint64_t le64(const char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// Reads the Zip64 extra field of a central record into the fields that hold
// their all-ones marker. False when the field is missing or short.
bool zip64Extra(std::string_view extra, ZipEntry& e, bool needU, bool needC, bool needOff) {
  while (extra.size() >= 4) {
    uint16_t id = le16(extra.data()), len = le16(extra.data() + 2);
    if (size_t(len) + 4 > extra.size()) return false;
    if (id == 1) {
      std::string_view d = extra.substr(4, len);
      auto take = [&](uint64_t& v) {
        if (d.size() < 8) return false;
        v = le64(d.data());
        d.remove_prefix(8);
        return true;
      };
      // The field holds values only for the markers that are set, in this fixed order. If only the
      // offset is needed, its first 8 bytes are the offset.
      if (needU && !take(e.usize)) return false;
      if (needC && !take(e.csize)) return false;
      if (needOff && !take(e.local)) return false;
      return true;
    }
    extra.remove_prefix(size_t(len) + 4);
  }
  // Having no Zip64 field is fine as long as no value was waiting for one.
  return !needU && !needC && !needOff;
}

std::string parse(std::shared_ptr<ZipSource> src, Zip& z) {
  z = Zip{};
  const uint64_t size = src->size;
  if (size < 22) return kZipBroken;
  // The end record lies in the last 64 KiB + 22 bytes.
  size_t tail = size_t(std::min<uint64_t>(size, 65535 + 22));
  std::string t(tail, '\0');
  if (!src->read(size - tail, tail, t.data())) return kZipBroken;
  size_t at = std::string::npos;
  // Searches backwards, so the last signature wins. The first position tried is tail - 22, the
  // last where a whole end record fits; a 22-byte archive has only position 0.
  for (size_t i = tail - 22 + 1; i-- > 0;)
    if (le32(t.data() + i) == kEOCD) {
      at = i;
      break;
    }
  if (at == std::string::npos) return kZipBroken;
  const uint64_t eocdAt = size - tail + at;
  const char* e = t.data() + at;
  uint64_t count = le16(e + 10), cdSize = le32(e + 12), cdOff = le32(e + 16);
  uint64_t cdEnd = eocdAt;
  // An all-ones value in any of the three means that the real numbers are in the Zip64 end record.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOff == 0xFFFFFFFF) {
    char loc[20], rec[56];
    // The Zip64 locator is the 20 bytes right before the end record and holds the offset of the
    // Zip64 record.
    if (eocdAt < 20 || !src->read(eocdAt - 20, 20, loc) || le32(loc) != kLoc64) return kZipBroken;
    uint64_t recAt = le64(loc + 8);
    // The 56-byte record must lie wholly before the locator, again checked without a sum that
    // could wrap.
    if (recAt > eocdAt - 20 || eocdAt - 20 - recAt < 56 || !src->read(recAt, 56, rec) || le32(rec) != kEOCD64)
      return kZipBroken;
    count = le64(rec + 32);
    cdSize = le64(rec + 40);
    cdOff = le64(rec + 48);
    cdEnd = recAt;
  }
  if (count > kZipMaxEntries) return kZipBroken;
  // A central record takes at least 46 bytes, so a count the directory can't hold is refused
  // before space is reserved for it. The count limit above keeps the product from overflowing.
  if (cdOff > cdEnd || cdSize > cdEnd - cdOff || cdSize > kMaxCentral || cdSize < count * 46) return kZipBroken;
  std::string cd(size_t(cdSize), '\0');
  if (!src->read(cdOff, cd.size(), cd.data())) return kZipBroken;
  z.entries.reserve(size_t(count));
  size_t p = 0;
  for (uint64_t i = 0; i < count; i++) {
    if (cd.size() - p < 46) return kZipBroken;
    const char* r = cd.data() + p;
    if (le32(r) != kCentral) return kZipBroken;
    ZipEntry en;
    uint16_t madeBy = le16(r + 4);
    en.flags = le16(r + 8);
    en.method = le16(r + 10);
    en.crc = le32(r + 16);
    en.csize = le32(r + 20);
    en.usize = le32(r + 24);
    size_t nameLen = le16(r + 28), extraLen = le16(r + 30), commentLen = le16(r + 32);
    uint32_t attr = le32(r + 38);
    en.local = le32(r + 42);
    if (cd.size() - p - 46 < nameLen + extraLen + commentLen) return kZipBroken;
    en.name.assign(r + 46, nameLen);
    // Noted before zip64Extra replaces the marker values.
    bool needU = en.usize == 0xFFFFFFFF, needC = en.csize == 0xFFFFFFFF, needOff = en.local == 0xFFFFFFFF;
    if (!zip64Extra(std::string_view(r + 46 + nameLen, extraLen), en, needU, needC, needOff)) return kZipBroken;
    uint8_t host = uint8_t(madeBy >> 8);
    // The upper byte of `madeBy` tells how to read the attributes: DOS-like hosts flag a folder
    // with bit 0x10, Unix keeps the file mode in the upper 16 bits.
    bool dosDir = (host == 0 || host == 10 || host == 14) && (attr & 0x10);
    bool unixDir = host == 3 && ((attr >> 16) & 0170000) == 0040000;
    en.dir = dosDir || unixDir || (!en.name.empty() && (en.name.back() == '/' || en.name.back() == '\\'));
    // The entry's local header and data must lie before the central directory.
    if (en.local > cdOff || 30 > cdOff - en.local || en.csize > cdOff - en.local - 30) return kZipBroken;
    z.entries.push_back(std::move(en));
    p += 46 + nameLen + extraLen + commentLen;
  }
  // Set only once every record has passed. After a failed open `src` is null and zipRead refuses,
  // even if some entries were already listed.
  z.src = std::move(src);
  return "";
}

}  // namespace

std::string zipOpen(std::string_view bytes, Zip& z) {
  auto src = std::make_shared<ZipSource>();
  src->mem = bytes;
  src->size = bytes.size();
  return parse(std::move(src), z);
}

std::string zipOpenFile(const std::string& path, Zip& z) {
  // parse resets the Zip too, but isn't reached when the file can't be opened.
  z = Zip{};
  os::FileIn* f = os::fileInOpen(path);
  if (!f) return kZipBroken;
  auto src = std::make_shared<ZipSource>();
  src->file = f;
  src->size = os::fileInSize(f);
  return parse(std::move(src), z);
}

uint64_t zipTotal(const Zip& z) {
  uint64_t t = 0;
  for (const auto& e : z.entries)
    if (!e.dir) t += e.usize;
  return t;
}

// The sink gets bytes before the CRC is known, so the caller must throw away what it received when
// the answer isn't "".
std::string zipRead(const Zip& z, const ZipEntry& e, const std::function<bool(const char*, size_t)>& sink) {
  if (!z.src) return kZipBroken;
  if (e.flags & 1) return kZipLocked;
  if (e.method != 0 && e.method != 8) return kZipMethod;
  if (e.method == 0 && e.csize != e.usize) return kZipBroken;
  const ZipSource& src = *z.src;
  char lh[30];
  if (!src.read(e.local, 30, lh) || le32(lh) != kLocal) return kZipBroken;
  // Only the name and extra lengths are taken from the local header, as they may differ from the
  // central ones. Sizes and CRC come from the central record, because a local header may leave
  // them zero.
  uint64_t data = e.local + 30 + le16(lh + 26) + le16(lh + 28);
  if (data > src.size || e.csize > src.size - data) return kZipBroken;

  constexpr size_t kChunk = 256 << 10;
  // Small entries get a small buffer; an empty one still gets one byte.
  std::string in(size_t(std::min<uint64_t>(kChunk, std::max<uint64_t>(e.csize, 1))), '\0');
  uint64_t left = e.csize, produced = 0;
  uint32_t crc = uint32_t(crc32(0, nullptr, 0));
  auto emit = [&](const char* p, size_t n) {
    if (n == 0) return true;
    // `produced` never exceeds the declared size, so this subtraction can't wrap.
    if (n > e.usize - produced) return false;  // never past the declared size
    produced += n;
    crc = uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(p), n));
    return sink(p, n);
  };

  if (e.method == 0) {
    while (left) {
      size_t n = size_t(std::min<uint64_t>(left, in.size()));
      if (!src.read(data, n, in.data()) || !emit(in.data(), n)) return kZipBroken;
      data += n, left -= n;
    }
  } else {
    z_stream zs{};
    // Negative window bits select raw deflate: zip entries have no zlib header or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return kZipBroken;
    std::string out(kChunk, '\0');
    int rc = Z_OK;
    bool ok = true;
    while (ok && rc != Z_STREAM_END) {
      // Refilled only once inflate has used all of `in`, since the read overwrites it.
      if (zs.avail_in == 0 && left) {
        size_t n = size_t(std::min<uint64_t>(left, in.size()));
        if (!src.read(data, n, in.data())) {
          ok = false;
          break;
        }
        data += n, left -= n;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(n);
      }
      // One byte more than the declared rest shows an entry that lies about its size.
      uint64_t room = std::min<uint64_t>(out.size(), e.usize - produced + 1);
      // With all 10 of 10 declared bytes out, room is 1 and not 0, so inflate can still reach its
      // end marker; an actual extra byte is refused by emit.
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = uInt(room);
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) ok = false;
      size_t got = size_t(room - zs.avail_out);
      if (ok && !emit(out.data(), got)) ok = false;
      if (ok && rc == Z_OK && got == 0 && zs.avail_in == 0 && left == 0) ok = false;  // cut short
    }
    // The loop has no return inside, so the zlib state is freed on failures too.
    inflateEnd(&zs);
    if (!ok) return kZipBroken;
  }
  // Catches entries that end early, which emit can't see.
  if (produced != e.usize || crc != e.crc) return kZipBroken;
  return "";
}

// After a failure `out` may hold the first part of the entry, so use it only when the answer is
// "".
std::string zipReadAll(const Zip& z, const ZipEntry& e, std::string& out) {
  out.clear();
  return zipRead(z, e, [&](const char* p, size_t n) {
    out.append(p, n);
    return true;
  });
}

}  // namespace om
