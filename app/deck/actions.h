// Deck key actions: what one key of a deck page does when it is pressed,
// whoever pressed it (the panel, the pop-out window or a Stream Deck).
// deckPress itself is declared in core/services.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/services.h"
#include "os/input.h"

namespace om {

// The keyboard records of one key chord: Ctrl, Shift, Alt (as set) and the
// key pressed in that order, then released in reverse order.
std::vector<os::KbInput> chordRecords(const Key& k);
// The keyboard records that type a text as Unicode key events, in runs of at
// most 200 records (100 UTF-16 code units); bad UTF-8 types U+FFFD.
std::vector<std::vector<os::KbInput>> textRuns(const std::string& s);

// Presses and releases one key chord (one SendInput call).
void sendKeys(const Key& k);
// Types a text (one SendInput call per run).
void typeText(const std::string& s);

// The toast after a sound "clip" key: the recorder's error in orange, or
// "Clipped 4.2 s · it's on your Soundboard" in cyan; text and 0xRRGGBB.
std::pair<std::string, uint32_t> clipToast(const SfxClipResult& r);

// The page instruction of a "page" key's value: "page:next", "page:prev" or
// "page:" and the value read as a signed integer (0 when it does not read).
std::string pageAnswer(const std::string& value);

}  // namespace om
