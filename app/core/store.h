// The settings store: the one live settings document of the process.
//
// Guarantees: every reader gets a consistent, read-only document through
// snapshot(); every change goes through update(), which repairs the whole
// document and saves it before it returns. The file is replaced atomically
// (written to "settings.json.tmp", flushed, renamed over "settings.json"), and
// saves never overlap, so the file always holds one complete document.
// Not guaranteed: that a save reached the disk when the write or the rename
// failed (the document stays valid in memory and the old file stays in place).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/config.h"

namespace om {

// The data folder (created with owner-only rights on every call; the folder of
// older versions is moved to it first when only that one exists).
std::string dataDir();
bool dirExists(const std::string& path);

// Moves an unusable data file out of the way of the next save, under the first
// free name of path + ".bad", ".bad.1", ... (a copy of `text` when it cannot be
// renamed and was readable). Gives the kept file's name, or "" when none was kept.
std::string keepAside(const std::string& path, const std::string& text, bool readable);

// Loads, migrates and repairs the settings and publishes them. Called once at
// start before any other thread exists. Never fails: a file that cannot be
// decoded is kept aside as "settings.json.bad" (or, when that name is taken,
// "settings.json.bad.1", ".2", ...: an earlier one is never overwritten) and
// the defaults take over.
void loadConfig();

// Upgrades a document of an older version to the current one, in place.
void migrate(Config& c);

struct Snapshot {
  std::shared_ptr<const Config> cfg;  // shared by every reader of this version
  uint64_t ver = 0;
  const Config* operator->() const { return cfg.get(); }
  const Config& operator*() const { return *cfg; }
};

// The current document (one shared immutable copy per version) and its version.
Snapshot snapshot();

// Runs `change` on the live document under the settings lock, repairs the
// whole document, bumps the version and saves. `change` must not call
// snapshot() or update().
void update(const std::function<void(Config&)>& change);

// Writes the live document to "settings.json".
void saveConfig();

// The settings lock, for the two places that change one value in place.
std::mutex& cfgMutex();
// The live document; only with cfgMutex() held.
Config& liveConfigLocked();
// The version; only with cfgMutex() held.
uint64_t& cfgVerLocked();

// False only while loadConfig runs the repair.
bool configLoaded();

// A text kept for the start-up to tell the user once (empty when none), e.g.
// that an unreadable settings file was kept aside.
std::string takeLoadNotice();

// The settings file's text as saved: indented by two spaces, table keys
// sorted, < > & escaped. Nothing when the document cannot be serialised.
std::optional<std::string> configText(const Config& c);

}  // namespace om
