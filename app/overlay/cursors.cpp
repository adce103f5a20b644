// System cursor replacement: cursors made from the panel's PNG pictures,
// installed for the arrow, the hand or every role of a set.
#include "overlay/cursors.h"

#include <atomic>

#include "base/base64.h"
#include "base/png.h"
#include "core/frame_hooks.h"
#include "core/services.h"
#include "core/ui.h"

namespace om {

namespace {

constexpr std::string_view kPrefix = "data:image/png;base64,";
constexpr int kMinSide = 8, kMaxSide = 256;

std::atomic<bool> applied{false};
bool gameNormal = false;  // UI thread only

// Makes a cursor from a picture and installs it for a system cursor id.
bool install(const std::string& png, int hotX, int hotY, int id) {
  os::Cursor c = cursorFromPNG(png, hotX, hotY);
  return c && os::setSystemCursor(c, id);
}

int roleId(const std::string& role) {
  for (const auto& r : cursorRoles)
    if (role == r.name) return r.id;
  return 0;
}

}  // namespace

os::Cursor cursorFromPNG(std::string_view png, int hotX, int hotY) {
  if (png.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  std::optional<std::string> bytes = b64decode(png.substr(kPrefix.size()));
  if (!bytes || bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return nullptr;
  // The header's size is checked before anything is decoded: a small file
  // can claim a huge picture.
  int w = 0, h = 0;
  if (!imageSize(*bytes, w, h) || w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide) return nullptr;
  Image img;
  if (!decodeImage(*bytes, kMaxSide, img) || img.w < kMinSide || img.h < kMinSide) return nullptr;
  return os::makeCursor(img.rgba, img.w, img.h, hotX, hotY);
}

bool applyCursor(const CursorCfg& c) {
  if (!c.on || c.png.empty()) return false;
  os::resetSystemCursors();  // roles not replaced below are the user's own
  bool ok = install(c.png, c.hotX, c.hotY, 32512);
  if (c.only) {
    if (c.hand) ok = install(c.png, c.hotX, c.hotY, 32649) || ok;
  } else {
    for (const auto& [role, img] : c.set) {
      int id = roleId(role);
      if (role == "normal" || !id) continue;
      ok = install(img.png, img.hotX, img.hotY, id) || ok;
    }
  }
  applied = ok;
  return ok;
}

bool cursorApplied() { return applied; }

void resetCursors() {
  os::resetSystemCursors();
  applied = false;
}

bool gameCursorNormal() { return gameNormal; }
void setGameCursorNormal(bool on) { gameNormal = on; }

void cursorReapplyStep(Frame& f) {
  {
    UiState& ui = uiState();
    std::lock_guard<std::mutex> l(ui.mu);
    if (!ui.cursorReapply) return;
    ui.cursorReapply = false;
  }
  if (f.cfg->cursor.on) {
    if (!gameNormal) applyCursor(f.cfg->cursor);
  } else if (applied) {
    resetCursors();
  }
}

}  // namespace om
