// The program as the Wine update test runs it: it also trusts the test
// update key and writes its arguments beside itself, so the test can see the
// restart's switches.
#include <cstdint>
#include <string>

#include "core/startup.h"
#include "os/files.h"
#include "os/process.h"
#include "server/update.h"

int main(int argc, char** argv) {
  // Public half of the test key (tests/fakesvc/fakesvc.py, TEST_SEED).
  static const uint8_t kTestKey[32] = {0x01, 0x2e, 0xd7, 0xf7, 0x52, 0x45, 0x0f, 0x8c, 0xee, 0x79, 0x80,
                                       0xc8, 0x43, 0xbb, 0x16, 0x76, 0x98, 0x83, 0x40, 0xc1, 0x5e, 0xd3,
                                       0x33, 0xb0, 0x96, 0xde, 0x20, 0xe7, 0xf6, 0x10, 0xc1, 0xa5};
  om::trustUpdateKeyForTests(kTestKey);
  auto args = om::os::commandArgs(argc, argv);
  std::string line;
  for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
  om::os::writeFile(om::selfExe() + ".args", line, false);
  om::runMain(args);
  return 0;
}
