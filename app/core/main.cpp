/*
 * Hands the command-line arguments to runMain, then returns 0.
 */
#include "core/startup.h"
#include "os/process.h"

int main(int argc, char** argv) {
  om::runMain(om::os::commandArgs(argc, argv));
  return 0;
}
