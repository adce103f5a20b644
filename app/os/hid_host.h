// The host build's fake HID devices (hid_host.cpp): devices by path with
// their vendor, product and report lengths; every output and feature report
// and every close recorded; key-state reports queued for the readers; opens
// and writes that fail on demand; paths un-plugged and plugged back in.
// Tests reach it through this header.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace om::fakehid {

struct Device {
  uint16_t vendor = 0, product = 0;
  int inLen = 512, outLen = 1024;  // 0 and 0: the lengths cannot be read
  bool plugged = true;
  bool busy = false;       // read and write opens fail (another program holds it)
  bool failWrite = false;  // output reports fail
  int writeMs = 0;         // each output report takes this long
  std::deque<std::vector<uint8_t>> input;     // reports the next reads take
  std::vector<std::vector<uint8_t>> reports;  // output reports written, in order
  std::vector<std::vector<uint8_t>> features; // feature reports sent, in order
  int opens = 0, closes = 0;                  // read and write handles
  int generation = 0;                         // bumped by each un-plug
};

struct Hid {
  std::mutex mu;
  std::condition_variable cv;  // signalled on every change a reader waits for
  std::map<std::string, Device> devs;  // listed in path order while plugged
  bool listFails = false;
  int reads = 0;  // reads that returned a report
};

Hid& hid();
// No devices.
void reset();
// Runs a change under the fake's lock and wakes the readers.
template <class F>
inline void with(F&& change) {
  {
    std::lock_guard<std::mutex> l(hid().mu);
    change(hid());
  }
  hid().cv.notify_all();
}
// Queues one key-state report: 0x01 0x00, two bytes, then one byte per key.
void press(const std::string& path, const std::vector<uint8_t>& keys);
// Un-plugs a path: its open handles fail from now on and it is not listed.
void unplug(const std::string& path);
// Plugs it back in (a fresh device for new handles).
void plug(const std::string& path);
// A copy of one device's state.
Device device(const std::string& path);

}  // namespace om::fakehid
