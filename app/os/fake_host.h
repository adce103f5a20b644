// State of the host build's fake platform, shared by the *_host.cpp files.
// Tests reach it through tests/fakeos.h.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace om::fakeos {

struct Started {
  std::string path;
  std::vector<std::string> args;
  bool hidden = false;
};

struct State {
  std::mutex mu;
  std::map<std::string, std::string> reg;  // "hive\\key\\name" -> value ("dword:" prefix for numbers)
  std::vector<Started> started;
  std::vector<std::string> opened;    // shellOpen targets (with args after a tab)
  std::vector<std::string> messages;  // message box texts
  std::set<std::string> failing;      // names of calls that fail on purpose
  std::set<std::string> mutexes;      // named mutexes that exist
  std::set<std::string> existingFiles;  // programs that "exist" for startProgram
  std::map<char, std::string> drives;   // drive letter -> folder standing in for its root
  std::map<unsigned, std::string> processPaths;  // process id -> full program path
  std::vector<unsigned> raised;                  // process ids set to high priority
  std::map<std::string, std::vector<uint8_t>> icons;  // program path -> 256 x 256 premultiplied BGRA
  std::string pickAnswer;               // what the Open dialog answers ("" = cancelled)
  std::vector<std::string> picks;       // filter + "|" + title of each dialog shown
  std::vector<std::string> processes;   // what runningExes answers
};

State& state();
// True (and the failure kept) when a test made this call fail.
bool failing(const char* call);

}  // namespace om::fakeos
