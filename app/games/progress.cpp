/*
 * Turns the play tracker's records into the JSON the panel shows, for every program at once or for
 * one game in detail. playInfo works on a copy of the program's record, derives the daily bars,
 * streak and awards from it, then adds achievements: Steam's own for a Steam game, else the list
 * siteAchievements fetches. Those fetched lists sit in a mutex-guarded map, so opening the same
 * game again seldom needs the network.
 */
#include "games/progress.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/store.h"
#include "games/library.h"
#include "games/play.h"
#include "server/site.h"
#include "base/weburl.h"

namespace om {

namespace {

constexpr int64_t kAchLife = 21600;  // 6 hours

// The lock covers only the map, not the request that fills it. An old entry stays until a newer
// answer overwrites it or resetSiteAchievements clears the map.
struct AchCache {
  std::mutex mu;
  std::map<std::string, std::pair<int64_t, std::vector<SteamAch>>> byKey;  // name|appid -> (fetched, list)
} gAch;

Json achJson(const SteamAch& a) {
  Json j = Json::object();
  j["name"] = a.Name;
  j["desc"] = a.Desc;
  j["hidden"] = a.Hidden;
  j["got"] = a.Got;
  j["at"] = a.At;
  // A share of 0 is left out, so the panel cannot tell it from an unknown one.
  if (a.Pct != 0) j["pct"] = a.Pct;
  return j;
}

// The service's {"list": [{"name","desc","pct"}, ...]}; false when the body is not that.
bool decodeAchList(const std::string& body, std::vector<SteamAch>& out) {
  Json j;
  if (!parseJson(body, j) || !j.is_object()) return false;
  auto it = j.find("list");
  // An object without a list, or with null, is a valid empty answer and gets cached; a list of
  // another type is a failure and does not.
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  for (const Json& e : *it) {
    if (!e.is_object()) continue;
    SteamAch a;
    if (auto n = e.find("name"); n != e.end() && n->is_string()) a.Name = n->get<std::string>();
    if (auto d = e.find("desc"); d != e.end() && d->is_string()) a.Desc = d->get<std::string>();
    if (auto p = e.find("pct"); p != e.end() && p->is_number()) {
      double v = p->get<double>();
      a.Pct = std::isfinite(v) ? v : 0;
    }
    out.push_back(std::move(a));
  }
  return true;
}

}  // namespace

std::vector<SteamAch> siteAchievements(const std::string& name, const std::string& appid) {
  if (name.empty() && appid.empty()) return {};
  // Name "Abc" with id "12" gives "Abc|12", without an id "Abc|", so the two are cached apart.
  const std::string key = name + "|" + appid;
  int64_t now = gPlayNow();
  {
    std::lock_guard<std::mutex> l(gAch.mu);
    auto it = gAch.byKey.find(key);
    // A list fetched at 1000 serves until 22599 and is asked for again at 22600. An entry from the
    // future, after the clock was set back, is not used either.
    if (it != gAch.byKey.end() && now - it->second.first < kAchLife && now >= it->second.first) return it->second.second;
  }
  SiteReply rep = siteDo("GET", "/api/app/ach?name=" + queryEscape(name) + "&appid=" + queryEscape(appid));
  std::vector<SteamAch> list;
  // A 404 is kept as an empty list; other failures are not stored, so the next call tries again.
  bool keep = rep.status == 404;
  if (rep.status == 200) keep = decodeAchList(rep.body, list);  // a reply that does not decode is asked again
  if (rep.status == 200 && !keep) list.clear();
  if (keep) {
    std::lock_guard<std::mutex> l(gAch.mu);
    gAch.byKey[key] = {now, list};
  }
  return list;
}

void resetSiteAchievements() {
  std::lock_guard<std::mutex> l(gAch.mu);
  gAch.byKey.clear();
}

Json playSummary() {
  Json out = Json::object();
  for (const auto& [exe, t] : playTotals()) out[exe] = Json{{"total", t.first}, {"got", t.second}};
  return out;
}

Json playInfo(const std::string& exe, const std::string& lib) {
  Snapshot cfg = snapshot();
  const PlayStat st = playStatOf(exe);
  const int64_t now = gPlayNow();
  Json days = Json::array();
  // Counting down puts the oldest day first and today last; a day without play still takes its
  // place as 0.
  for (int d = 13; d >= 0; d--) {
    auto it = st.Days.find(localDateKey(now, d));
    days.push_back(it == st.Days.end() ? 0 : it->second);
  }
  Json achievements = Json::array();
  for (const Award& a : awards) {
    auto got = st.Got.find(a.id);
    // "have" is capped at the goal: 130 of 100 is sent as 100.
    achievements.push_back(Json{{"id", a.id},
                                {"name", a.name},
                                {"desc", a.desc},
                                {"need", a.goal},
                                {"have", std::min(awardProgress(a, exe, st, *cfg), a.goal)},
                                {"at", got == st.Got.end() ? 0 : got->second}});
  }
  Json out = Json::object();
  out["total"] = st.Total;
  out["sessions"] = st.Sessions;
  out["longest"] = st.Longest;
  out["first"] = st.First;
  out["last"] = st.Last;
  out["days"] = std::move(days);
  out["streak"] = streak(st.Days);
  out["clips"] = st.Clips;
  out["achievements"] = std::move(achievements);

  std::string appid;
  std::vector<SteamAch> ach;
  bool steam = lib.rfind("steam:", 0) == 0;
  if (steam) {
    appid = lib.substr(6);
    out["steamMin"] = steamMinutes(appid);
    ach = steamAchievements(appid);
  }
  bool fromList = false;
  // Reached by games outside Steam too, whose appid is still empty. If the library does not know
  // the game either, both arguments are empty and no request is made.
  if (ach.empty()) {
    GamePtr g = libGame(lib);
    ach = siteAchievements(g ? g->Name : "", appid);
    fromList = !ach.empty();
  }
  if (!ach.empty()) {
    Json list = Json::array();
    for (const SteamAch& a : ach) list.push_back(achJson(a));
    out["steamAch"] = std::move(list);
    if (fromList) out["achFrom"] = "list";
  }
  return out;
}

}  // namespace om
