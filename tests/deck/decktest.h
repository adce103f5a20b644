// Deck test helpers: fresh settings in a temporary data folder, deck pages
// made from actions, and what the fake platform recorded.
#pragma once

#include <string>
#include <vector>

#include "core/config.h"
#include "os/input.h"

namespace decktest {

// A fresh data folder (APPDATA) with default settings loaded; the fake
// platform, keyboard, action queue and toast cleared.
void fresh();
// A key with an action (and for "keys" the chord).
om::DeckBtn btn(const std::string& type, const std::string& value = "", const std::string& img = "");
// Replaces the deck's pages; each page is cols x rows, padded with empty keys.
void setPages(const std::vector<std::vector<om::DeckBtn>>& pages, int cols = 8, int rows = 6);
// What the platform was asked to do since fresh(), one line per effect:
// "start PATH ARGS...", "open TARGET", "kb VK^..." (keybd_event, ^ = up),
// "media VK", "queue ACTION", "toast TEXT #RRGGBB".
std::vector<std::string> effects();
// The SendInput calls so far.
std::vector<std::vector<om::os::KbInput>> sends();

}  // namespace decktest
