// The progress views of the play route: a summary of every tracked program
// for the games page, and the progress of one game for the game dialog
// (totals, the last 14 days, awards, and achievements from Steam's files or
// the maker's web service).
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "games/steamlocal.h"

namespace om {

// {exe: {"total": seconds, "got": awards reached}} of every tracked program.
Json playSummary();
// The progress view of a program ("lib:" + library id for a game without one)
// and its library id.
Json playInfo(const std::string& exe, const std::string& lib);
// The achievements the web service lists for a game (name, Steam app id or
// ""); answers of 200 and 404 are kept for 6 hours.
std::vector<SteamAch> siteAchievements(const std::string& name, const std::string& appid);
// Forgets the kept answers (tests).
void resetSiteAchievements();

}  // namespace om
