// The host build's temporary folder (tempdir_host.cpp): tests point it at a
// folder of their own.
#pragma once

#include <string>

namespace om::faketemp {
void setTempDir(const std::string& path);
}  // namespace om::faketemp
