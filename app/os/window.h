// Overlay windows: off-screen bitmaps, layered click-through windows with
// per-pixel alpha, their topmost order, and the UI thread's message pump and
// frame wait. Handles are opaque; an absent handle (nullptr) makes every call
// on it do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <utility>

namespace om::os {

using Window = void*;

// A 32-bit top-down bitmap: blue, green, red, alpha bytes, alpha
// premultiplied. `bits` is null when its memory could not be made; callers
// draw nothing into such a bitmap.
struct Dib {
  void* dc = nullptr;
  void* bmp = nullptr;
  void* old = nullptr;
  uint8_t* bits = nullptr;
  int w = 0, h = 0;
};

Dib newDIB(int w, int h);
// Frees the bitmap and its context and empties the record; nothing on an empty one.
void freeDIB(Dib& d);

// A layered, click-through, topmost tool window that never takes focus and is
// kept out of screen capture, registered under its own class name. nullptr
// when it could not be made.
Window newOverlayWindow(const std::string& className);
// Puts the bitmap on the window at screen position (x, y) with its own size.
void present(Window w, const Dib& d, int x, int y);
// Shows without activating, or hides.
void show(Window w, bool on);
// Places the window at the top of the topmost band without moving, sizing or
// activating it.
void raiseTopmost(Window w);
// True when these windows are the top of the z-order, in this order from the
// top, with nothing between them. False when unknown.
bool onTopInOrder(const std::vector<Window>& topDown);

// The primary screen's size in pixels.
std::pair<int, int> screenSize();

// Dispatches every message waiting for the calling thread.
void pumpMessages();

// The UI thread's frame timer: a high-resolution waitable timer, or where the
// system has none an ordinary one, with the system's timer period lowered to
// 1 ms from opening until closing. An empty record (none could be made) waits
// by sleeping.
struct FrameTimer {
  void* handle = nullptr;
  bool period = false;  // the 1 ms period is in force and owed its end
};
FrameTimer openFrameTimer();
// Ends the timer and the period it began; nothing on an empty or closed record.
void closeFrameTimer(FrameTimer& t);
// Waits about ms milliseconds on the timer (no busy wait), dispatching the
// calling thread's messages that wait or arrive meanwhile (pumpMessages).
void frameWait(FrameTimer& t, int ms);

}  // namespace om::os
