/*
 * Checks the zip reader on archives that zipmake builds in memory. Sound ones must give back their
 * exact bytes in the plain and the Zip64 layout; false or cut ones must fail either in zipOpen or
 * in zipRead, depending on where the fault shows. The last test covers the entry limit and the
 * declared total.
 */
#include <gtest/gtest.h>

#include "mods/zip.h"
#include "zipmake.h"

using namespace om;

TEST(Zip, ReadsStoredDeflatedAndZip64) {
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
  for (bool zip64 : {false, true}) {
    // In the folder's row the zeros keep sizes, offset, checksum and flags true, 0xFFFF leaves the
    // method to `deflate`, and the last value sets `dir`.
    std::string a = zipmake::make({{"plugins/A.dll", big},
                                   {"stored.txt", "hello", false},
                                   {"dir/", "", false, 0, 0, 0, 0, 0xFFFF, 0, true},
                                   {"empty.txt", ""}},
                                  zip64);
    Zip z;
    ASSERT_EQ(zipOpen(a, z), "") << zip64;
    ASSERT_EQ(z.entries.size(), 4u);
    EXPECT_EQ(z.entries[0].name, "plugins/A.dll");
    EXPECT_EQ(z.entries[0].method, 8);
    EXPECT_TRUE(z.entries[2].dir);
    // An empty file has no data either, so size alone must not make an entry a folder.
    EXPECT_FALSE(z.entries[3].dir);
    EXPECT_EQ(zipTotal(z), big.size() + 5);
    std::string out;
    EXPECT_EQ(zipReadAll(z, z.entries[0], out), "");
    EXPECT_EQ(out, big);
    EXPECT_EQ(zipReadAll(z, z.entries[1], out), "");
    EXPECT_EQ(out, "hello");
    // `out` still holds "hello" here: a read must replace the old contents even when the entry is
    // empty.
    EXPECT_EQ(zipReadAll(z, z.entries[3], out), "");
    EXPECT_EQ(out, "");
  }
}

// Archives that lie or are cut: each one fails with a sentence and never
// hands out more than the declared size.
TEST(Zip, HostileArchives) {
  std::string zeros(4 << 20, '\0');
  zipmake::Item bomb{"bomb.bin", zeros};
  bomb.fakeUsize = 1000;  // says 1000 bytes, inflates to 4 MiB
  zipmake::Item badCrc{"a.txt", "some text"};
  badCrc.crcXor = 1;
  zipmake::Item method12{"a.txt", "some text"};
  method12.method = 12;
  zipmake::Item locked{"a.txt", "some text", false};
  // Bit 0 of the flags marks an encrypted entry in the zip format.
  locked.flags = 1;
  zipmake::Item pastEnd{"a.txt", "some text"};
  pastEnd.fakeLocal = 1u << 30;
  zipmake::Item bigCsize{"a.txt", "some text"};
  bigCsize.fakeCsize = 1u << 30;
  zipmake::Item shortUsize{"a.txt", "some text here", false};
  // The body is 14 bytes; a stored entry must have equal sizes, and 14 is not 4.
  shortUsize.fakeUsize = 4;
  std::string good = zipmake::make({{"a.txt", "some text"}});

  // `opens` tells where the fault shows: bad offsets and records stop zipOpen, while a bad method,
  // checksum or size stops only the read of that entry. In the last case the Zip64 record is gone,
  // but its locator still points to byte 109 of an archive of 82.
  struct Case {
    const char* what;
    std::string archive;
    bool opens;
    std::string err;
  } cases[] = {
      {"bomb", zipmake::make({bomb}), true, kZipBroken},
      {"bad CRC", zipmake::make({badCrc}), true, kZipBroken},
      {"method 12", zipmake::make({method12}), true, kZipMethod},
      {"encrypted", zipmake::make({locked}), true, kZipLocked},
      {"stored size mismatch", zipmake::make({shortUsize}), true, kZipBroken},
      {"local header past the end", zipmake::make({pastEnd}), false, kZipBroken},
      {"data past the directory", zipmake::make({bigCsize}), false, kZipBroken},
      {"not a zip", "PK\3\4 hello", false, kZipBroken},
      {"empty", "", false, kZipBroken},
      {"cut in the middle", good.substr(0, good.size() / 2), false, kZipBroken},
      {"zip64 record cut", zipmake::make({{"a", "b"}}, true).substr(0, 40) +
                               zipmake::make({{"a", "b"}}, true).substr(zipmake::make({{"a", "b"}}, true).size() - 42),
       false, kZipBroken},
  };
  for (const auto& c : cases) {
    Zip z;
    std::string err = zipOpen(c.archive, z);
    if (!c.opens) {
      EXPECT_EQ(err, c.err) << c.what;
      continue;
    }
    ASSERT_EQ(err, "") << c.what;
    size_t seen = 0;
    err = zipRead(z, z.entries[0], [&](const char*, size_t n) {
      seen += n;
      return true;
    });
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_LE(seen, z.entries[0].usize) << c.what;
  }
}

TEST(Zip, EntryCountCapAndDeclaredTotal) {
  // 200000 is the last count accepted. It needs Zip64, as the plain end record has only 16 bits
  // for it.
  std::vector<zipmake::Item> many(200000, zipmake::Item{"f", "", false});
  Zip z;
  EXPECT_EQ(zipOpen(zipmake::make(many, true), z), "");
  EXPECT_EQ(z.entries.size(), 200000u);
  many.resize(200001, zipmake::Item{"f", "", false});
  EXPECT_EQ(zipOpen(zipmake::make(many, true), z), kZipBroken);

  zipmake::Item huge{"huge.bin", "x"};
  // Without Zip64 the size would be cut to 32 bits and read as 1 GiB.
  huge.fakeUsize = 5ull << 30;  // a Zip64 declaration of 5 GiB: the total shows it before any inflating
  ASSERT_EQ(zipOpen(zipmake::make({huge, {"b", "12"}}, true), z), "");
  EXPECT_EQ(zipTotal(z), (5ull << 30) + 2);
}
