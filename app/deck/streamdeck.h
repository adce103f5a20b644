// Stream Deck keypads over USB HID: the supported models, opening a device,
// the three reports (key image, brightness, key states), a key picture as
// the JPEG a device shows, and the reader that turns key states into presses.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os/hid.h"

namespace om {

inline constexpr uint16_t kElgatoVendor = 0x0FD9;

struct SdModel {
  std::string name;
  int cols = 0, rows = 0;
  int px = 0;         // side of a key image
  bool flip = false;  // the image is turned 180 degrees before it is sent
  int keys() const { return cols * rows; }
};

// The supported model of an Elgato product id, null when unsupported.
const SdModel* sdModel(uint16_t product);
// The name of an unsupported Elgato product ("Elgato device (id 1234)" when unknown).
std::string sdUnsupportedName(uint16_t product);

// One opened device.
struct SdDev {
  std::string path;
  SdModel model;
  os::HidHandle rd = 0, wr = 0;
  int inLen = 0, outLen = 0;
  std::vector<uint64_t> sig;  // per key: signature of the picture last sent, 0 = nothing
  int bright = -1;            // the last brightness sent
  std::atomic<bool> alive{false};
  std::mutex mu;    // guards err (and the change of alive with it)
  std::string err;  // "" while healthy
  std::atomic<bool> stopping{false};
  std::thread reader;

  SdDev() = default;
  SdDev(const SdDev&) = delete;
  SdDev& operator=(const SdDev&) = delete;
  ~SdDev();
  // Marks the device dead with a status text.
  void fail(const std::string& why);
  // The status text.
  std::string status();
};
using SdDevPtr = std::shared_ptr<SdDev>;

// Opens a supported device: read and write handles, report lengths, and its
// reader (which calls hwPress for each key that goes down). A device that
// cannot be opened comes back dead, "Busy: close Elgato's Stream Deck app".
SdDevPtr sdOpen(const std::string& path, const SdModel& m);
// Ends the reader (cancelling its read and waiting for it), then closes both
// handles. Afterwards no press of this device runs any more.
void sdClose(SdDev& d);

// The output reports of one key image: reports of L bytes (outLen, or 1024
// when it is below 64), each carrying up to L - 8 bytes of the JPEG.
std::vector<std::vector<uint8_t>> keyReports(int key, std::string_view jpeg, int outLen);
// Sends one key image; false at the first failed write.
bool setKey(SdDev& d, int key, std::string_view jpeg);
// The brightness feature report (percent).
std::array<uint8_t, 32> brightnessReport(int percent);
// The key states of an input report: false when it is not a key-state
// report; else down[i] for each key the report holds (at most `keys`).
bool keyStates(const uint8_t* r, int n, int keys, std::vector<bool>& down);

// A key picture (a PNG data URL) as the baseline JPEG of a px x px key:
// box-averaged, drawn on black, turned 180 degrees when flip is set. A picture
// that does not decode gives a black key.
std::string keyJPEG(std::string_view picture, int px, bool flip);
// The picture's signature: 64-bit FNV-1a with the lowest bit set (never 0).
uint64_t pictureSig(std::string_view picture);
// premul()[a * 256 + c]: component c premultiplied by alpha a in 16 bits and
// shifted down to 8, as key pictures are averaged.
const std::vector<uint8_t>& premul();

}  // namespace om
