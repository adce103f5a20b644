// The settings repair: out-of-range or unrecognised values fall back to their
// defaults, are cut to their limits or are emptied. Never rejects a document
// and reports nothing. Afterwards every number of the document is finite, so
// the document can always be written as JSON.
#pragma once

#include <string>
#include <string_view>

#include "core/config.h"

namespace om {

// Repairs the whole document in place (under the settings lock).
void fixConfig(Config& c);
// One zoom lens: the global one or a game's own.
void fixScope(ScopeCfg& s);
// The display profiles and their hotkey.
void fixDisplay(DisplayCfg& d);
// The voice section's repair (the voice format owns its rules).
void fixVoice(VoiceCfg& v);

// True for an address the web-service client may use: a secure address with a
// host, or this computer's loopback (see isLoopbackURL).
bool okSite(std::string_view site);

// Cuts a text to at most n bytes without splitting a UTF-8 character.
void cutText(std::string& s, size_t n);

}  // namespace om
