// The program's entry: one-shot runs, the single instance, the start-up order
// of the first instance and its shut-down.
#pragma once

#include <string>
#include <vector>

namespace om {

// The program's version text, fixed at build time.
extern const char* const appVersion;

// The full path of the running program file, taken once.
const std::string& selfExe();

struct StartArgs {
  bool tray = false, updated = false, eq = false, gamma = false;
};
// Exact, case-sensitive switches anywhere among the arguments (the program
// name is not among them); unknown arguments are ignored.
StartArgs parseArgs(const std::vector<std::string>& args);

// What kind of process this run became.
enum class RunKind { OneShotEq, OneShotGamma, SecondInstance, FirstInstance };

// The whole program: returns when the process is to end (exit status 0).
RunKind runMain(const std::vector<std::string>& args);

// Opens a page in an Edge app window of "width,height" (else the default browser).
void openWin(const std::string& url, const std::string& size);

// Waits between the mutex retries after an update; tests shorten it.
extern int gMutexRetryMs;

}  // namespace om
