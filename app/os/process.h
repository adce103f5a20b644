// Processes: starting programs, the single-instance mutex, sleeping.
#pragma once

#include <string>
#include <vector>

namespace om::os {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> commandArgs(int argc, char** argv);

// Starts a program by its full path with the given arguments (quoted by the
// Windows rules), without waiting for it. `hiddenStart` asks for a hidden
// initial window. True when the program was started; false when the path or
// an argument holds a zero byte.
bool startProgram(const std::string& path, const std::vector<std::string>& args, bool hiddenStart);

// Quotes one argument by the rules of CommandLineToArgvW.
std::string quoteArg(const std::string& arg);

enum class MutexResult { Created, AlreadyExists, Failed };
// Creates (or opens) the named mutex, not initially owned. The handle stays
// open until closeInstanceMutex.
MutexResult createInstanceMutex(const std::string& name);
void closeInstanceMutex();

// Per-monitor DPI awareness (version 2; the older system-wide call where that fails).
void setDpiAwareness();

// The full image path of a running process, "" on any failure.
std::string processImagePath(unsigned pid);
// The process id of the foreground window, 0 when there is none.
unsigned foregroundPid();
// Raises a process to high priority; false when it could not be opened or set.
bool raisePriority(unsigned pid);

// Locks the calling thread to its operating-system thread (a no-op where
// threads are always native).
void lockThread();

}  // namespace om::os
