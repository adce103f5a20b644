// HID devices: listing the present interfaces, their attributes and report
// lengths, and reports in and out. A handle is 0 when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

using HidHandle = uintptr_t;

// The device paths of all present HID interfaces (nothing on failure).
std::vector<std::string> hidPaths();

struct HidAttr {
  uint16_t vendor = 0, product = 0;
};
// Opens the path for query only, reads its vendor and product and closes it;
// false when it cannot be opened.
bool hidAttributes(const std::string& path, HidAttr& out);

// Opens the path for reading (overlapped, so that hidCancel can end a read)
// or for writing; 0 when it fails.
HidHandle hidOpen(const std::string& path, bool forWrite);
// The input and output report lengths; false (both 0) when they cannot be read.
bool hidLengths(HidHandle rd, int& inLen, int& outLen);
// Writes one output report; true when all of it was written.
bool hidWrite(HidHandle wr, const uint8_t* data, size_t n);
// Sends one feature report; true when it was accepted.
bool hidFeature(HidHandle h, const uint8_t* data, size_t n);
// Reads one input report, waiting for it; the bytes read, or -1 when the
// read failed or was cancelled.
int hidRead(HidHandle rd, uint8_t* buf, size_t n);
// Ends a read waiting on the handle (and any read started before the next
// hidClose fails at once) without closing the handle.
void hidCancel(HidHandle rd);
void hidClose(HidHandle h);

}  // namespace om::os
