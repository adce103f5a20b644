/*
 * Plays HID devices in memory, serving both the os/hid.h calls and the fakehid controls from one
 * Hid record guarded by its mutex. The controls change a device and wake the readers; hidRead
 * sleeps on the condition variable until a report, a cancel or an un-plug ends the wait. An open
 * handle holds a path and a generation number, not a pointer to the device, so its calls look the
 * device up afresh.
 */
#include "os/hid_host.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "os/hid.h"

namespace om::fakehid {

Hid& hid() {
  static Hid h;
  return h;
}

void reset() {
  with([](Hid& h) {
    h.devs.clear();
    h.listFails = false;
    h.reads = 0;
  });
}

void press(const std::string& path, const std::vector<uint8_t>& keys) {
  std::vector<uint8_t> r{0x01, 0x00, 0x00, 0x00};
  r.insert(r.end(), keys.begin(), keys.end());
  // Indexing creates a device with default values when the path is new, so a press on an unknown
  // path also plugs one in.
  with([&](Hid& h) { h.devs[path].input.push_back(r); });
}

void unplug(const std::string& path) {
  with([&](Hid& h) {
    Device& d = h.devs[path];
    d.plugged = false;
    // plug does not turn this back: a handle opened at generation 0 still fails after the path
    // returns, while one opened then holds 1 and works.
    d.generation++;
    d.input.clear();
  });
}

void plug(const std::string& path) {
  with([&](Hid& h) { h.devs[path].plugged = true; });
}

Device device(const std::string& path) {
  std::lock_guard<std::mutex> l(hid().mu);
  auto it = hid().devs.find(path);
  return it == hid().devs.end() ? Device{} : it->second;
}

}  // namespace om::fakehid

namespace om::os {

using fakehid::hid;

namespace {

// One open handle: its path and the device's generation when it was opened.
struct Handle {
  std::string path;
  int generation = 0;
  bool write = false;
  std::atomic<bool> cancelled{false};
};

Handle* handle(HidHandle h) { return reinterpret_cast<Handle*>(h); }

// The device behind a live handle, or null once it was un-plugged. Under hid().mu.
fakehid::Device* live(Handle* h) {
  auto it = hid().devs.find(h->path);
  if (it == hid().devs.end() || !it->second.plugged || it->second.generation != h->generation) return nullptr;
  return &it->second;
}

}  // namespace

std::vector<std::string> hidPaths() {
  std::lock_guard<std::mutex> l(hid().mu);
  std::vector<std::string> r;
  if (hid().listFails) return r;
  for (auto& [p, d] : hid().devs)
    if (d.plugged) r.push_back(p);
  return r;
}

bool hidAttributes(const std::string& path, HidAttr& out) {
  std::lock_guard<std::mutex> l(hid().mu);
  out = {};
  auto it = hid().devs.find(path);
  if (it == hid().devs.end() || !it->second.plugged) return false;
  out.vendor = it->second.vendor;
  out.product = it->second.product;
  return true;
}

HidHandle hidOpen(const std::string& path, bool forWrite) {
  std::lock_guard<std::mutex> l(hid().mu);
  auto it = hid().devs.find(path);
  if (it == hid().devs.end() || !it->second.plugged || it->second.busy) return 0;
  it->second.opens++;
  Handle* h = new Handle;
  h->path = path;
  h->generation = it->second.generation;
  h->write = forWrite;
  return reinterpret_cast<HidHandle>(h);
}

bool hidLengths(HidHandle rd, int& inLen, int& outLen) {
  std::lock_guard<std::mutex> l(hid().mu);
  inLen = outLen = 0;
  fakehid::Device* d = rd ? live(handle(rd)) : nullptr;
  if (!d || (d->inLen == 0 && d->outLen == 0)) return false;
  inLen = d->inLen;
  outLen = d->outLen;
  return true;
}

bool hidWrite(HidHandle wr, const uint8_t* data, size_t n) {
  int ms = 0;
  {
    std::lock_guard<std::mutex> l(hid().mu);
    fakehid::Device* d = wr ? live(handle(wr)) : nullptr;
    if (d) ms = d->writeMs;
  }
  // Sleeps without the lock, so other calls go on during a slow write. The device is looked up
  // again afterwards because it may have been un-plugged meanwhile.
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  std::lock_guard<std::mutex> l(hid().mu);
  fakehid::Device* d = wr ? live(handle(wr)) : nullptr;
  if (!d || d->failWrite) return false;
  d->reports.emplace_back(data, data + n);
  return true;
}

bool hidFeature(HidHandle h, const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> l(hid().mu);
  fakehid::Device* d = h ? live(handle(h)) : nullptr;
  if (!d) return false;
  d->features.emplace_back(data, data + n);
  return true;
}

int hidRead(HidHandle rd, uint8_t* buf, size_t n) {
  Handle* h = handle(rd);
  std::unique_lock<std::mutex> l(hid().mu);
  for (;;) {
    // Tested again after each wake, since notify_all also wakes readers of other devices.
    if (!h || h->cancelled) return -1;
    fakehid::Device* d = live(h);
    if (!d) return -1;
    if (!d->input.empty()) {
      std::vector<uint8_t> r = std::move(d->input.front());
      d->input.pop_front();
      // A report longer than the buffer loses its tail: 6 bytes read with n of 4 return 4, and the
      // other 2 are gone.
      size_t k = std::min(n, r.size());
      std::copy(r.begin(), r.begin() + long(k), buf);
      hid().reads++;
      return int(k);
    }
    hid().cv.wait(l);
  }
}

void hidCancel(HidHandle rd) {
  if (!rd) return;
  {
    std::lock_guard<std::mutex> l(hid().mu);
    // Set under the lock so that it cannot fall between a reader's test and its wait, where the
    // notify would be missed.
    handle(rd)->cancelled = true;
  }
  hid().cv.notify_all();
}

void hidClose(HidHandle h) {
  if (!h) return;
  {
    std::lock_guard<std::mutex> l(hid().mu);
    auto it = hid().devs.find(handle(h)->path);
    if (it != hid().devs.end()) it->second.closes++;
  }
  // No other thread may still be using the handle, so a cancelled reader must have returned before
  // this.
  delete handle(h);
}

}  // namespace om::os
