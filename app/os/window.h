// Overlay windows: off-screen bitmaps, layered click-through windows with
// per-pixel alpha, their topmost order, and the UI thread's message pump and
// frame wait. Handles are opaque; an absent handle (nullptr) makes every call
// on it do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <utility>
#include <vector>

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
  int every = 0;        // the interval (ms) the timer repeats at; 0 not started, -1 set at each wait
};
FrameTimer openFrameTimer();
// Ends the timer and the period it began; nothing on an empty or closed record.
void closeFrameTimer(FrameTimer& t);
// Waits for the next tick of the timer, which repeats every ms milliseconds
// (set again only when ms changes; no busy wait), dispatching the calling
// thread's messages that wait or arrive meanwhile (pumpMessages).
void frameWait(FrameTimer& t, int ms);

// ---- Popup windows with a procedure of their own ----
// A window procedure: the window, the message and its two parameters.
using WinProc = intptr_t (*)(Window w, unsigned msg, uintptr_t wp, intptr_t lp);
struct PopupSpec {
  std::string cls, title;
  uint32_t style = 0, exStyle = 0;
  WinProc proc = nullptr;
  void* icon = nullptr;  // large and small icon; may be null
};
// Registers the class (an already registered one is fine) and makes the
// window at (0, 0), 10 x 10, hidden; nullptr when it could not be made.
Window newPopupWindow(const PopupSpec& s);
// What the system does with a message the procedure leaves alone.
intptr_t defWindowProc(Window w, unsigned msg, uintptr_t wp, intptr_t lp);
bool isWindow(Window w);
bool isVisible(Window w);
// Moves and sizes the window and sets its z-order: after -1 = topmost,
// -2 = not topmost; flags as the system's (SWP_NOSIZE 1, SWP_NOMOVE 2,
// SWP_NOACTIVATE 16).
void setWindowPos(Window w, int after, int x, int y, int cx, int cy, unsigned flags);
// The window's rectangle on screen; false when there is no such window.
bool windowRect(Window w, int& x, int& y, int& cx, int& cy);
// Starts timer `id` of the window: a WM_TIMER message every ms milliseconds.
void setTimer(Window w, int id, int ms);
void setCapture(Window w);
void releaseCapture();
// Sets the cursor to a system cursor (IDC_HAND 32649, IDC_SIZENWSE 32642).
void setCursorShape(int idc);
// The cursor's screen position.
std::pair<int, int> cursorPos();
struct PopupMenuItem {
  int id = 0;  // 0 = a separator
  std::string text;
  bool checked = false;
};
// Shows a menu at the cursor, after bringing `owner` to the foreground; the
// chosen id, or 0 when dismissed.
int popupMenu(Window owner, const std::vector<PopupMenuItem>& items);
// Runs the calling thread's message loop until it ends (quit or failure).
void messageLoop();

}  // namespace om::os
