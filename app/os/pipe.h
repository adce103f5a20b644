// Named-pipe clients ("\\.\pipe\name"). Every read and write has a time
// limit: a peer that stays silent costs the caller that long and no more, and
// leaves nothing behind (the pending read is cancelled before the call
// returns, so closing never races a blocked read).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace om::os {

struct Pipe;
// Opens an existing pipe for reading and writing; null when none answers.
Pipe* pipeOpen(const std::string& name);
// Writes all of data with one write; false on failure or after timeoutMs.
bool pipeWrite(Pipe* p, std::string_view data, int timeoutMs);
// Reads exactly n bytes; false on failure, end of stream or after timeoutMs.
bool pipeRead(Pipe* p, char* out, size_t n, int timeoutMs);
void pipeClose(Pipe* p);

}  // namespace om::os
