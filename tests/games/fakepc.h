// A whole fake PC for the library tests: the fixture folders copied to a
// fresh folder (with "@ROOT@" in text files replaced by that folder), the
// registry map loaded into the fake registry, drives D and E and ProgramData
// pointing into it.
#pragma once

#include <string>

namespace fakepc {

// Builds the fake PC and returns its root folder.
std::string make();
// A fresh empty folder under the system's temporary folder.
std::string tempDir(const std::string& tag);
// Loads a .reg file into the fake registry, replacing "@ROOT@" first.
void loadReg(const std::string& file, const std::string& root);
// Writes a file, creating its folders.
void put(const std::string& path, const std::string& bytes);
// A small PNG of the given size.
std::string png(int w, int h);
// Points the data folder at a fresh folder and loads default settings.
void freshSettings();

}  // namespace fakepc
