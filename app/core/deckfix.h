// The deck section's repair and the checks for programs a button or a trainer
// may start. Action types and values come from fixed lists, so no stored
// button can start a script, open an unexpected address or send an arbitrary
// key.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/config.h"

namespace om {

using WordSet = std::set<std::string, std::less<>>;

// The accepted action types (the empty type included).
extern const WordSet deckActTypes;
// The accepted values of the "sys", "media" and "ombrel" actions.
extern const WordSet deckSysValues;
extern const WordSet deckMediaValues;
extern const WordSet deckOmbrelValues;

// The most bytes of pictures and looks the deck keeps in all.
constexpr size_t kDeckPictureBudget = 24u << 20;

// True when `path` may be started as a program: a full path on a drive
// letter, of a kind the shell does not run as a script, installer or
// shortcut. A path without an extension passes; since the shell may complete
// a missing file's name with a program extension, a caller starts such a
// path only when it names an existing file or folder.
bool okAppPath(std::string_view path);
// okAppPath, and the extension is ".exe" in any case.
bool okTrainer(std::string_view path);

// Repairs the deck section in place.
void fixDeck(DeckCfg& d);

}  // namespace om
