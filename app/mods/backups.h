// Save backups: a game's save folder (or single save file) zipped into the
// data folder under its local date and time, the newest 15 kept per game,
// listed for the page, and restored over the save location after a safety
// backup of the current saves.
//
// A backup is written under a temporary name and renamed when complete, and
// never replaces an existing backup (a second one in the same second gets
// " (2)"). The safety backup of a restore never replaces or prunes the backup
// being restored. The setting `autoBackup` is only kept for the page: no
// backup starts by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "mods/catalog.h"

namespace om {

struct Backup {
  std::string name;
  int64_t at = 0;
  int64_t mb = 0;
};

// The clock of backup names and times, in Unix seconds (tests replace it).
extern std::function<int64_t()> gBackupClock;

std::string backupDir(const ModGame& row);
std::vector<Backup> backupList(const ModGame& row);
// `keep` names a backup that this backup must neither replace nor prune.
std::pair<Backup, std::string> backupSaves(const ModGame& row, const std::string& keep = "");
std::string restoreSaves(const ModGame& row, const std::string& name);

}  // namespace om

OM_FIELDS(om::Backup, OM_F(name), OM_F(at), OM_F(mb))
