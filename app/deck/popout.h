// The pop-out deck window: a layered window of its own thread that shows the
// deck page chosen for it and presses keys with the mouse. It is made on first
// use and lives for the rest of the process; closing it only hides it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "os/window.h"

namespace om {

// Shows the window (or makes it); with force off a shown window is hidden
// instead. A second call while one runs returns at once. When the window
// cannot be made within 4 s the panel's deck page opens instead.
void deckShow(bool force);
void openDeck();  // deckShow(true)
// Opens the panel's press-only deck page in a small app window.
void deckFallback();
// Raises the window, keeping it topmost only when `popTop` is on.
void deckFront(os::Window w);
// Places the window at its saved spot (kept only when it lies 40 pixels
// within some monitor) or the default one, and clears the paint hash.
void popPlace();
// Repaints the window when what it shows changed (any thread).
void popPaint();
// Presses key i of the shown page.
void popPress(int i);
// Changes the shown page: "next", "prev" or a page number from 1.
void popGo(const std::string& to);
// Key index, page-bar page, or whether on the resize grip, at window pixel (x, y).
int popKeyAt(int x, int y);
int popDotAt(int x, int y);
bool popGripAt(int x, int y);
// Changes page `page`'s grid keeping every key at its row and column.
void resizePage(int page, int cols, int rows);
// The window procedure (no exception leaves it) and the context menu.
intptr_t popProc(os::Window w, unsigned msg, uintptr_t wp, intptr_t lp);
void popMenu(os::Window w);

// Runs work on a task of its own; tests run it in place.
extern void (*popRunTask)(std::function<void()> work);
// The clock of key presses; tests move it.
extern std::chrono::steady_clock::time_point (*popNow)();

// What tests look at: the window, its position and the last paint's layout.
struct PopView {
  os::Window win = nullptr;
  int x = 0, y = 0, cols = 0, rows = 0, k = 0, page = 0;
  int paints = 0;
};
PopView popView();
// Forgets the window (tests: the fake desktop was emptied).
void popForget();

}  // namespace om
