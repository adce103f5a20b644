/*
 * Holds the lower-case names of common desktop programs, so that a program can be ruled out as a
 * game by a set lookup.
 */
#include "games/nongame.h"

namespace om {

// Lookup is exact and case-sensitive: new entries must be lower case, and callers must lower a
// name before asking.
const std::set<std::string> nonGameExes = {
    "explorer.exe", "discord.exe", "discordptb.exe", "discordcanary.exe", "chrome.exe", "msedge.exe",
    "firefox.exe", "opera.exe", "opera_gx.exe", "brave.exe", "vivaldi.exe", "arc.exe", "slack.exe", "teams.exe",
    "ms-teams.exe", "notepad.exe", "notepad++.exe", "code.exe", "winword.exe", "excel.exe", "powerpnt.exe",
    "outlook.exe", "olk.exe", "steamwebhelper.exe", "steam.exe", "epicgameslauncher.exe", "whatsapp.exe",
    "telegram.exe", "signal.exe", "obs64.exe", "streamlabs.exe", "spotify.exe", "windowsterminal.exe", "cmd.exe",
    "powershell.exe", "searchhost.exe", "startmenuexperiencehost.exe", "shellexperiencehost.exe",
    "applicationframehost.exe", "xboxpcapp.exe", "battle.net.exe", "riotclientux.exe"};

}  // namespace om
