// A small zip writer for tests and benchmarks: entries stored or deflated,
// with switches that make the archive lie (sizes, CRC, method, offsets) and
// an optional Zip64 layout.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipmake {

// Tests fill this by position, so a new field belongs at the end.
struct Item {
  std::string name, data;
  bool deflate = true;
  // Lies told in the central directory (0 = the truth).
  uint64_t fakeUsize = 0, fakeCsize = 0, fakeLocal = 0;
  // Flips bits of the true checksum, in the local header as well as the directory; any value but 0
  // makes it wrong.
  uint32_t crcXor = 0;
  // Only 8 deflates the data; with another number, such as 12, the bytes are written as they are
  // under that label.
  uint16_t method = 0xFFFF;  // 0xFFFF: from `deflate`
  uint16_t flags = 0;
  bool dir = false;
};

// Low byte first, as zip wants it: put32 of 0x04034b50 writes 50 4B 03 04, the "PK\3\4" at the
// start of an archive.
inline void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
inline void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }
inline void put64(std::string& s, uint64_t v) { put32(s, uint32_t(v)), put32(s, uint32_t(v >> 32)); }

inline std::string deflateRaw(const std::string& in, int level = 6) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream; zip entries carry no zlib header or trailer.
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for the whole result, so a single Z_FINISH call is enough.
  std::string out(deflateBound(&zs, uLong(in.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = uInt(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// The archive; zip64 writes every size and offset through the Zip64 records.
inline std::string make(const std::vector<Item>& items, bool zip64 = false, int level = 6) {
  // Local headers and bodies go to `out` while the directory grows in `cd`, which is appended once
  // all offsets are known.
  std::string out, cd;
  for (const Item& it : items) {
    uint16_t method = it.method != 0xFFFF ? it.method : (it.deflate && !it.dir ? 8 : 0);
    std::string body = method == 8 ? deflateRaw(it.data, level) : it.data;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), uInt(it.data.size()))) ^ it.crcXor;
    uint64_t local = out.size();
    put32(out, 0x04034b50);
    put16(out, zip64 ? 45 : 20);
    put16(out, it.flags);
    put16(out, method);
    put32(out, 0);
    put32(out, crc);
    // The local header keeps the true sizes, even with zip64; false sizes and offsets go to the
    // directory only.
    put32(out, uint32_t(body.size()));
    put32(out, uint32_t(it.data.size()));
    put16(out, uint16_t(it.name.size()));
    put16(out, 0);
    out += it.name;
    out += body;
    uint64_t us = it.fakeUsize ? it.fakeUsize : it.data.size(), cs = it.fakeCsize ? it.fakeCsize : body.size();
    uint64_t lo = it.fakeLocal ? it.fakeLocal : local;
    put32(cd, 0x02014b50);
    // The 3 names Unix as the host, which makes the upper half of the attributes below a file
    // mode.
    put16(cd, (3 << 8) | 45);
    put16(cd, zip64 ? 45 : 20);
    put16(cd, it.flags);
    put16(cd, method);
    put32(cd, 0);
    put32(cd, crc);
    // All ones send the reader to the Zip64 extra field.
    put32(cd, zip64 ? 0xFFFFFFFF : uint32_t(cs));
    put32(cd, zip64 ? 0xFFFFFFFF : uint32_t(us));
    put16(cd, uint16_t(it.name.size()));
    // 4 bytes of tag and length plus three 8-byte values.
    put16(cd, zip64 ? 28 : 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, it.dir ? (040755u << 16) | 0x10 : (0100644u << 16));
    put32(cd, zip64 ? 0xFFFFFFFF : uint32_t(lo));
    cd += it.name;
    if (zip64) {
      put16(cd, 1);
      put16(cd, 24);
      put64(cd, us);
      put64(cd, cs);
      put64(cd, lo);
    }
  }
  uint64_t cdOff = out.size();
  out += cd;
  if (zip64) {
    uint64_t recAt = out.size();
    put32(out, 0x06064b50);
    // The record's length after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, items.size());
    put64(out, items.size());
    put64(out, cd.size());
    put64(out, cdOff);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, recAt);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xFFFF : uint16_t(items.size()));
  put16(out, zip64 ? 0xFFFF : uint16_t(items.size()));
  put32(out, zip64 ? 0xFFFFFFFF : uint32_t(cd.size()));
  put32(out, zip64 ? 0xFFFFFFFF : uint32_t(cdOff));
  put16(out, 0);
  return out;
}

}  // namespace zipmake
