// The Stream Deck driver service: one loop for the life of the process shows
// the hardware page on every connected Stream Deck while the deck's `hw`
// setting is on and the Elgato app is not running. hwDeckLoop and hwList are
// declared in core/services.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/config.h"
#include "deck/streamdeck.h"

namespace om {

// The driver's clock (the steady clock; tests set their own).
extern std::function<std::chrono::steady_clock::time_point()> hwNow;

// One pass of the loop; answers how long to sleep before the next.
std::chrono::milliseconds hwPass();
// Scans for new devices (at most every 3 s) and opens them.
void hwFind();
// Brings one device up to date with the settings (brightness, changed keys).
void hwPaint(SdDev& d, const Config& c);
// Runs the deck key under hardware key k of a device; called by its reader.
void hwPress(SdDev& d, int k);
// Closes and forgets every opened device.
void hwRelease();
// True while the Elgato Stream Deck app runs.
bool elgatoRunning();

// The driver back to its state at start, the unsupported ids forgotten (tests).
void hwRestart();

}  // namespace om
