// The catalog rows, in the order the page lists them.
#include "mods/catalog.h"

namespace om {

namespace {

// The same folder that bepDir builds for "plugins" and modSet searches, so the two must change
// together. modPath replaces the token with the install folder.
constexpr const char* kBep = "%GAME%/BepInEx/plugins";
// Given to each row made by oneClick, and passed by hand for schedule1, which is made by row. One
// constant keeps the group text identical in both.
constexpr const char* kOneClick = "One-click mods";
// The group of a row made by row() that names no other.
constexpr const char* kFav = "Modding favorites";

// The argument is the community's name within the site's address, such as "lethal-company", and
// not the catalog id, which is "lethal" for that row.
ModLink ts(const std::string& community) { return {"Thunderstore", "https://thunderstore.io/c/" + community + "/"}; }
// Takes the site's own name for the game, which can differ from the row's id: "cp2077" passes
// "cyberpunk2077".
ModLink nexus(const std::string& domain) { return {"Nexus Mods", "https://www.nexusmods.com/" + domain + "/mods/"}; }
// A steam: address is opened by the Steam client and not by a web page. The number may belong to
// another app than the row's own, as in the terraria row.
ModLink workshop(const std::string& app) { return {"Workshop", "steam://url/SteamWorkshopPage/" + app}; }

// Builds a row whose mods go into the BepInEx plugins folder. `online` and `note` keep their
// defaults. The first four parameters are all strings, so two swapped arguments would still
// compile.
ModGame oneClick(std::string id, std::string name, std::string steam, std::string community, bool trainer,
                 std::string loader, std::string saves) {
  ModGame g;
  g.id = std::move(id);
  g.name = std::move(name);
  g.steam = std::move(steam);
  g.ts = std::move(community);
  g.trainer = trainer;
  g.loader = std::move(loader);
  g.Folder = kBep;
  g.Saves = std::move(saves);
  g.kind = kOneClick;
  // Reads g.ts because `community` was moved from above and no longer holds the name.
  g.links = {ts(g.ts)};
  return g;
}

// Builds a row with its own mods folder and links. It never fills `ts`, even when a Thunderstore
// link is among the links, and `online` and `note` have to be set on the row afterwards.
ModGame row(std::string id, std::string name, std::string steam, bool trainer, std::string loader, std::string folder,
            std::string saves, std::vector<ModLink> links, const char* kind = kFav) {
  ModGame g;
  g.id = std::move(id);
  g.name = std::move(name);
  g.steam = std::move(steam);
  g.trainer = trainer;
  g.loader = std::move(loader);
  g.Folder = std::move(folder);
  g.Saves = std::move(saves);
  g.links = std::move(links);
  g.kind = kind;
  return g;
}

// The push order is the order of the catalog. Lines that use v.back() change the row pushed just
// before them, so they have to move together with it.
std::vector<ModGame> build() {
  std::vector<ModGame> v;
  // With a user profile of C:\Users\me, this save template leads to AppData\LocalLow\LandCrab\PEAK
  // below it.
  v.push_back(oneClick("peak", "PEAK", "3527290", "peak", true, "BepInEx + HarmonyX", "%LOCALLOW%/LandCrab/PEAK"));
  // Added behind the link that oneClick already set, so this row ends up with three.
  v.back().links.push_back({"PEAK modding wiki", "https://peakmodding.github.io/"});
  v.back().links.push_back({"PEAKLib", "https://github.com/PEAKModding/PEAKLib"});
  v.push_back(oneClick("lethal", "Lethal Company", "1966720", "lethal-company", true, "BepInEx + LethalLib",
                       "%LOCALLOW%/ZeekerssRBLX/Lethal Company"));
  v.push_back(oneClick("repo", "R.E.P.O.", "3241660", "repo", true, "BepInEx", "%LOCALLOW%/semiwork/Repo"));
  v.push_back(oneClick("valheim", "Valheim", "892970", "valheim", true, "BepInEx + Jotunn", "%LOCALLOW%/IronGate/Valheim"));
  v.back().links.push_back(nexus("valheim"));
  v.push_back(oneClick("ror2", "Risk of Rain 2", "632360", "riskofrain2", true, "BepInEx + R2API", ""));
  v.push_back(oneClick("cw", "Content Warning", "2881650", "content-warning", true, "BepInEx",
                       "%LOCALLOW%/Landfall Games/Content Warning"));
  // "%DOCS%" goes through docsDir, so the saves are also found when Documents exists only under
  // OneDrive.
  v.push_back(oneClick("dsp", "Dyson Sphere Program", "1366540", "dyson-sphere-program", true, "BepInEx",
                       "%DOCS%/Dyson Sphere Program/Save"));
  // This template names a single file and not a folder. backupSaves stores just that file, and
  // restoreSaves unpacks into the game folder; the dot in the name tells it so even when the file
  // is gone.
  v.push_back(oneClick("inscryption", "Inscryption", "1092790", "inscryption", true, "BepInEx", "%GAME%/SaveFile.gwsave"));
  v.push_back(oneClick("gtfo", "GTFO", "493520", "gtfo", false, "BepInEx (IL2CPP)", ""));
  v.push_back(oneClick("silksong", "Hollow Knight: Silksong", "1030300", "hollow-knight-silksong", true, "BepInEx",
                       "%LOCALLOW%/Team Cherry/Hollow Knight Silksong"));
  // Saves inside the install folder can be found only while the library knows the game; otherwise
  // modPath returns an empty string and backupSaves reports that there are no saves.
  v.push_back(oneClick("ultrakill", "ULTRAKILL", "1229490", "ultrakill", true, "BepInEx", "%GAME%/Saves"));
  v.push_back(oneClick("cotl", "Cult of the Lamb", "1313140", "cult-of-the-lamb", true, "BepInEx",
                       "%LOCALLOW%/Massive Monster/Cult Of The Lamb/saves"));
  {
    // Made by row because its mods folder is "Mods" and not the BepInEx one, while kOneClick still
    // puts it in the one-click group.
    ModGame g = row("schedule1", "Schedule I", "3164500", true, "MelonLoader", "%GAME%/Mods",
                    "%LOCALLOW%/TVGS/Schedule I/Saves", {ts("schedule-i"), nexus("schedule1")}, kOneClick);
    v.push_back(g);
  }
  v.push_back(oneClick("h3vr", "Hot Dogs, Horseshoes & Hand Grenades", "450540", "h3vr", true, "BepInEx", ""));
  v.push_back(oneClick("atlyss", "ATLYSS", "2768430", "atlyss", true, "BepInEx", "%GAME%/ATLYSS_Data/profileCollections"));
  v.push_back(oneClick("muck", "Muck", "1625450", "muck", true, "BepInEx", "%LOCALLOW%/Dani/Muck"));
  v.push_back(oneClick("rounds", "ROUNDS", "1557740", "rounds", false, "BepInEx", ""));
  v.push_back(oneClick("outward", "Outward", "794260", "outward", true, "BepInEx + SideLoader", "%GAME%/SaveGames"));
  // Only the Worlds folder is backed up and restored, not what lies beside it.
  v.push_back(oneClick("sunkenland", "Sunkenland", "2080690", "sunkenland", true, "BepInEx",
                       "%LOCALLOW%/Vector3 Studio/Sunkenland/Worlds"));
  v.push_back(oneClick("vrising", "V Rising", "1604030", "v-rising", false, "BepInEx (IL2CPP)", ""));
  v.push_back(oneClick("brc", "Bomb Rush Cyberfunk", "1353230", "bomb-rush-cyberfunk", true, "BepInEx",
                       "%LOCALLOW%/Team Reptile/Bomb Rush Cyberfunk"));
  v.push_back(oneClick("poy", "Peaks of Yore", "2236070", "peaks-of-yore", true, "BepInEx", ""));
  v.push_back(oneClick("stacklands", "Stacklands", "1948280", "stacklands", true, "BepInEx", "%LOCALLOW%/sokpop/Stacklands"));

  // The dot in ".minecraft" does no harm to a restore: restoreSaves looks at the last part only,
  // and "saves" has none, so a missing path is treated as a folder.
  v.push_back(row("mc", "Minecraft", "", false, "Fabric, Forge, NeoForge (and Paper for servers)", "%APPDATA%/.minecraft/mods",
                  "%APPDATA%/.minecraft/saves",
                  {{"Modrinth", "https://modrinth.com/mods"}, {"CurseForge", "https://www.curseforge.com/minecraft"},
                   {"Fabric", "https://fabricmc.net/use/installer/"}, {"NeoForge", "https://neoforged.net/"}}));
  // The save folder contains the mods folder, so a backup takes the installed mods along and they
  // count toward the 2 GiB limit. The links use 1281930, the app id of tModLoader, while the row
  // finds its game by 105600.
  v.push_back(row("terraria", "Terraria", "105600", true, "tModLoader (free on Steam)", "%DOCS%/My Games/Terraria/tModLoader/Mods",
                  "%DOCS%/My Games/Terraria",
                  {{"tModLoader on Steam", "steam://store/1281930"}, workshop("1281930")}));
  v.push_back(row("rimworld", "RimWorld", "294100", true, "Harmony + XML defs", "%GAME%/Mods",
                  "%LOCALLOW%/Ludeon Studios/RimWorld by Ludeon Studios/Saves",
                  {workshop("294100"), {"Harmony", "steam://url/CommunityFilePage/2009463077"}}));
  v.push_back(row("stardew", "Stardew Valley", "413150", true, "SMAPI + Content Patcher", "%GAME%/Mods",
                  "%APPDATA%/StardewValley/Saves", {{"SMAPI", "https://smapi.io/"}, nexus("stardewvalley")}));
  // Both folders hang on "%APPDATA%", so they expand even when the game is not in the library.
  v.push_back(row("factorio", "Factorio", "427520", true, "Built in (Lua)", "%APPDATA%/Factorio/mods", "%APPDATA%/Factorio/saves",
                  {{"Factorio mod portal", "https://mods.factorio.com/"}}));
  v.push_back(row("gmod", "Garry's Mod", "4000", false, "GLua (built in)", "%GAME%/garrysmod/addons", "", {workshop("4000")}));
  // row() has no parameter for this flag, so it is set on the row just added.
  v.back().online = true;
  v.push_back(row("skyrim", "The Elder Scrolls V: Skyrim Special Edition", "489830", true, "SKSE + Papyrus (use a mod manager)",
                  "%GAME%/Data", "%DOCS%/My Games/Skyrim Special Edition/Saves",
                  {nexus("skyrimspecialedition"), {"SKSE", "https://skse.silverlock.org/"},
                   {"Vortex", "https://www.nexusmods.com/about/vortex/"}}));
  // The name pass of modInstalledIn compares whole names, so this row does not match the Special
  // Edition, although that name starts the same.
  v.push_back(row("skyrimle", "The Elder Scrolls V: Skyrim", "72850", true, "SKSE + Papyrus", "%GAME%/Data",
                  "%DOCS%/My Games/Skyrim/Saves", {nexus("skyrim")}));
  v.push_back(row("fo4", "Fallout 4", "377160", true, "F4SE + Papyrus", "%GAME%/Data", "%DOCS%/My Games/Fallout4/Saves",
                  {nexus("fallout4"), {"F4SE", "https://f4se.silverlock.org/"}}));
  // Mods and PlayerProfiles are neighbours, so a save backup leaves the mods out.
  v.push_back(row("bg3", "Baldur's Gate 3", "1086940", true, "Built-in mod manager + Script Extender",
                  "%LOCAL%/Larian Studios/Baldur's Gate 3/Mods", "%LOCAL%/Larian Studios/Baldur's Gate 3/PlayerProfiles",
                  {nexus("baldursgate3"), {"mod.io", "https://mod.io/g/baldursgate3"}}));
  // The one row that starts from the user profile itself.
  v.push_back(row("cp2077", "Cyberpunk 2077", "1091500", true, "Cyber Engine Tweaks, Redscript, ArchiveXL", "%GAME%/archive/pc/mod",
                  "%HOME%/Saved Games/CD Projekt Red/Cyberpunk 2077", {nexus("cyberpunk2077")}));
  v.push_back(row("gta5", "Grand Theft Auto V", "271590", true, "ScriptHookV + .NET (story mode only)", "%GAME%/scripts", "",
                  {{"GTA5-Mods", "https://www.gta5-mods.com/"}}));
  // Set after the push for the same reason as `online`: row() takes no note.
  v.back().note = "Story mode only. Never take mods or trainers into GTA Online.";
  v.push_back(row("sims4", "The Sims 4", "1222670", true, "Script mods + tuning XML", "%DOCS%/Electronic Arts/The Sims 4/Mods",
                  "%DOCS%/Electronic Arts/The Sims 4/saves", {{"CurseForge", "https://www.curseforge.com/sims4"}}));
  // Shares the plugins folder with the one-click rows but stays in the favorites group, as it
  // passes no kind.
  v.push_back(row("subnautica", "Subnautica", "264710", true, "BepInEx + Nautilus", kBep, "%GAME%/SNAppData/SavedGames",
                  {nexus("subnautica")}));
  // Mods and saves both lie in the install folder, so both paths follow the game when it is moved
  // and the library has the new folder.
  v.push_back(row("ksp", "Kerbal Space Program", "220200", true, "Built in (C# PartModules)", "%GAME%/GameData", "%GAME%/saves",
                  {{"CKAN", "https://github.com/KSP-CKAN/CKAN"}, {"SpaceDock", "https://spacedock.info/"}}));
  v.push_back(row("cs1", "Cities: Skylines", "255710", true, "Built in (ICities)", "%LOCAL%/Colossal Order/Cities_Skylines/Addons/Mods",
                  "%LOCAL%/Colossal Order/Cities_Skylines/Saves", {workshop("255710")}));
  v.push_back(row("7dtd", "7 Days to Die", "251570", true, "Harmony + XPath XML", "%GAME%/Mods", "%APPDATA%/7DaysToDie/Saves",
                  {nexus("7daystodie")}));
  v.push_back(row("beatsaber", "Beat Saber", "620980", false, "BSIPA (use ModAssistant)", "%GAME%/Plugins", "",
                  {{"BSMG", "https://bsmg.wiki/"}, {"BeatSaver songs", "https://beatsaver.com/"}}));
  // Its save folder lies beside "Hollow Knight Silksong" under the same parent, so the backups of
  // the two games don't mix.
  v.push_back(row("hk", "Hollow Knight", "367520", true, "Modding API (use Scarab)", "%GAME%/hollow_knight_Data/Managed/Mods",
                  "%LOCALLOW%/Team Cherry/Hollow Knight", {{"Scarab", "https://github.com/fifty-six/Scarab"}}));
  // The id is a lookup key and also names the folder in which backupDir keeps this game's backups.
  // Changing it would leave existing backups unlisted under the old name.
  v.push_back(row("factorio2", "Satisfactory", "526870", true, "Satisfactory Mod Manager", "%GAME%/FactoryGame/Mods",
                  "%LOCAL%/FactoryGame/Saved/SaveGames", {{"ficsit.app", "https://ficsit.app/"}}));
  v.push_back(row("palworld", "Palworld", "1623730", true, "UE4SS (Lua)", "%GAME%/Pal/Binaries/Win64/Mods",
                  "%LOCAL%/Pal/Saved/SaveGames", {nexus("palworld"), {"UE4SS", "https://github.com/UE4SS-RE/RE-UE4SS"}}));
  v.push_back(row("arke", "ARK: Survival Evolved", "346110", false, "Steam Workshop", "%GAME%/ShooterGame/Content/Mods", "",
                  {workshop("346110")}));

  // The template is the token alone, so modPath returns the install folder itself.
  v.push_back(row("fh6", "Forza Horizon 6", "2483190", true, "Trainers and tools only (no official mods)", "%GAME%", "",
                  {{"Forza Luna (open source, build it yourself)", "https://github.com/Forza-Luna/Forza-Luna"},
                   {"Steam page", "steam://store/2483190"}},
                  "Racing"));
  v.back().note = "Forza bans for changing the game online. Use tools like Forza Luna only in solo / offline play.";
  v.push_back(row("acc", "Assetto Corsa", "244210", true, "Content Manager + Custom Shaders Patch", "%GAME%/content", "",
                  {{"Content Manager", "https://acstuff.club/app/"}, {"RaceDepartment", "https://www.racedepartment.com/"}},
                  "Racing"));
  v.push_back(row("beamng", "BeamNG.drive", "284160", true, "Built in (repository)", "%LOCAL%/BeamNG.drive", "",
                  {{"BeamNG repository", "https://www.beamng.com/resources/"}}, "Racing"));

  // In the four "Strategy" rows "mod" and "save games" are sibling folders, so a backup holds the
  // saves without the mods.
  v.push_back(row("hoi4", "Hearts of Iron IV", "394360", true, "Paradox script (built in)",
                  "%DOCS%/Paradox Interactive/Hearts of Iron IV/mod", "%DOCS%/Paradox Interactive/Hearts of Iron IV/save games",
                  {workshop("394360")}, "Strategy"));
  v.push_back(row("stellaris", "Stellaris", "281990", true, "Paradox script (built in)", "%DOCS%/Paradox Interactive/Stellaris/mod",
                  "%DOCS%/Paradox Interactive/Stellaris/save games", {workshop("281990")}, "Strategy"));
  v.push_back(row("ck3", "Crusader Kings III", "1158310", true, "Paradox script (built in)",
                  "%DOCS%/Paradox Interactive/Crusader Kings III/mod", "%DOCS%/Paradox Interactive/Crusader Kings III/save games",
                  {workshop("1158310")}, "Strategy"));
  v.push_back(row("eu4", "Europa Universalis IV", "236850", true, "Paradox script (built in)",
                  "%DOCS%/Paradox Interactive/Europa Universalis IV/mod",
                  "%DOCS%/Paradox Interactive/Europa Universalis IV/save games", {workshop("236850")}, "Strategy"));

  // Shared by the last four rows. row() copies the text into `kind`, so the pointer need not
  // outlive build().
  const char* src = "Source & classics";
  v.push_back(row("l4d2", "Left 4 Dead 2", "550", false, "VScript + addons", "%GAME%/left4dead2/addons", "", {workshop("550")}, src));
  v.push_back(row("tf2", "Team Fortress 2", "440", false, "Custom folder (looks only)", "%GAME%/tf/custom", "",
                  {{"GameBanana", "https://gamebanana.com/games/297"}}, src));
  // Belongs to the tf2 row pushed just above.
  v.back().online = true;
  v.push_back(row("hl2", "Half-Life 2", "220", true, "Source mods", "%GAME%/hl2", "",
                  {{"ModDB", "https://www.moddb.com/games/half-life-2/mods"}}, src));
  // Found by its id first; by name only if the library calls it exactly "DOOM + DOOM II", apart
  // from case and outer spaces.
  v.push_back(row("doom", "DOOM + DOOM II", "2280", true, "GZDoom (ZScript, DECORATE)", "%GAME%", "",
                  {{"GZDoom", "https://zdoom.org/downloads"}, {"ModDB", "https://www.moddb.com/games/doom-ii/mods"}}, src));
  return v;
}

}  // namespace

const std::vector<ModGame>& modGames() {
  // Built on the first call and then kept unchanged until the program ends, so references and
  // pointers to rows stay valid. C++ runs this initialization once, even with several threads
  // calling.
  static const std::vector<ModGame> rows = build();
  return rows;
}

const ModGame* modGame(const std::string& id) {
  // Compares ids exactly, case included, and returns the first match, so a second row with the
  // same id could never be reached. The pointer leads into the static list and must not be freed.
  for (const auto& g : modGames())
    if (g.id == id) return &g;
  return nullptr;
}

}  // namespace om
