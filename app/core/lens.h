// The zoom lens on the UI thread: whether its key wants it and it shows,
// easing, the lowered mouse speed while it shows, its bitmap and the dim
// layer, and their window order. The pictures are drawn by overlay/lens.h.
#pragma once

#include "core/frame.h"

namespace om {

// The lens settings in effect: the game's own when it is in front with zoom
// "own" and a scope record, else the settings' scope section.
const ScopeCfg& lensInEffect(const Config& c, const GameCfg* game);

// How far the lens is open `ms` whole milliseconds after it appeared (cubic ease-out).
double lensEase(const ScopeCfg& s, double ms);
// The magnification `ms` milliseconds after the lens appeared.
double lensZoomAt(const ScopeCfg& s, double ms);
// The mouse speed while the lens shows: speed x sens, rounded, within 1..20.
int lensSpeed(int speed, double sens);

// Draws and presents the lens and the dim layer while the lens shows, and
// hides them when it stops (called by the composition after the crosshair).
void composeLens(Frame& f, const std::string& crossColour);
// Starts the lens afresh (a new UI loop; tests).
void resetLens();

}  // namespace om
