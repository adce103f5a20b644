// The frame's calls into the Parts that fill it. Each hook is one function
// with one obvious owner; until that code lands its stand-in lives in
// services_pending.cpp (doing nothing). They all run on the UI thread, in the
// order the frame calls them (frame.cpp), and never hold `uiState` while
// calling out.
#pragma once

#include <optional>
#include <string>

#include "core/frame.h"

namespace om {

// Game context (every 0.5 s): the foreground program, per-game settings, the
// performance switches, program-path learning; the presence step runs inside
// it when f.due(Step::Presence).
void gameContextStep(Frame& f);
// Keep running (every 0.3 s).
void keepRunningStep(Frame& f);
// The custom cursor re-apply request of uiState.
void cursorReapplyStep(Frame& f);
// The one queued action of this frame (if any), then the hotkeys in their
// fixed order; the soundboard keep-alive (f.due(Step::SfxKeepAlive), only
// while its key is bound) and the voice tick (f.due(Step::Voice)) run inside.
void actionsAndHotkeys(Frame& f, const std::optional<std::string>& action);
// The lens state from its key.
void lensStateStep(Frame& f);
// Composes the overlays on f.drawCfg: crosshair, lens and dim layer, badge,
// toast, HUD panels. Sets f.fast while the lens shows or the fire animation runs.
void composeOverlays(Frame& f);
// Remembers, for the next frame, the left mouse button and whether the lens showed.
void frameEnd(Frame& f);
// On the way out: puts back the mouse speed the lens lowered (when it did).
void lensRestoreMouseSpeed();

}  // namespace om
