/*
 * Reads processor times, memory, power and performance counters through Windows calls looked up at
 * run time. The three status functions return their defaults with ok false when the call is
 * missing or fails. Counters take three steps: pdhOpen builds the query, pdhCollect takes a round
 * of values, and pdhSum adds up one counter from the latest round. Rate counters need two rounds
 * before they have a value.
 */
#include <windows.h>
#include <pdh.h>

#include <algorithm>
#include <vector>

#include "os/procs_win.h"
#include "os/sysinfo.h"
#include "os/wide_win.h"

namespace om::os {

namespace {
// Joins the two 32-bit halves; the cast comes before the shift, which would otherwise overflow.
// High 1 and low 5 give 4294967301.
uint64_t ticks(const FILETIME& f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
constexpr DWORD kPdhCap = 0x400000;  // 4 MiB: a larger counter array is not read
constexpr DWORD kValidData = 0, kNewData = 1;  // the counter statuses that carry a value
}  // namespace

CpuTimes cpuTimes() {
  CpuTimes t;
  FILETIME idle{}, kernel{}, user{};
  auto get = WINPROC(GetSystemTimes);
  if (!get || !get(&idle, &kernel, &user)) return t;
  t.idle = ticks(idle), t.kernel = ticks(kernel), t.user = ticks(user), t.ok = true;
  return t;
}

MemStatus memStatus() {
  MemStatus m;
  MEMORYSTATUSEX s{};
  // Windows checks this size and refuses the call if it is not set beforehand.
  s.dwLength = sizeof s;  // 64 bytes
  auto get = WINPROC(GlobalMemoryStatusEx);
  if (!get || !get(&s)) return m;
  m.load = int(s.dwMemoryLoad), m.total = s.ullTotalPhys, m.ok = true;
  return m;
}

PowerStatus powerStatus() {
  PowerStatus p;
  SYSTEM_POWER_STATUS s{};
  auto get = WINPROC(GetSystemPowerStatus);
  if (!get || !get(&s)) return p;
  p.acLine = s.ACLineStatus, p.batteryFlag = s.BatteryFlag, p.lifePercent = s.BatteryLifePercent, p.ok = true;
  return p;
}

PdhQuery pdhOpen(const std::vector<std::string>& paths) {
  PdhQuery q;
  auto open = WINPROC(PdhOpenQueryW);
  auto add = WINPROC(PdhAddEnglishCounterW);
  PDH_HQUERY h = nullptr;
  if (!open || !add || open(nullptr, 0, &h) != ERROR_SUCCESS) return q;
  q.handle = h;
  for (const std::string& p : paths) {
    PDH_HCOUNTER c = nullptr;
    // A failed counter keeps its place as null, so index i still means paths[i]: if the second of
    // three fails, the third stays at index 2.
    if (add(h, win::u16(p).c_str(), 0, &c) != ERROR_SUCCESS) c = nullptr;
    q.counters.push_back(c);
  }
  return q;
}

bool pdhCollect(PdhQuery& q) {
  auto collect = WINPROC(PdhCollectQueryData);
  return q.handle && collect && collect(PDH_HQUERY(q.handle)) == ERROR_SUCCESS;
}

double pdhSum(const PdhQuery& q, size_t i) {
  auto get = WINPROC(PdhGetFormattedCounterArrayW);
  if (!q.handle || i >= q.counters.size() || !q.counters[i] || !get) return 0;
  PDH_HCOUNTER c = PDH_HCOUNTER(q.counters[i]);
  // The array is fetched in two calls. The first has no buffer and only reports the bytes needed,
  // so its "more data" status is expected and the size is tested instead.
  DWORD size = 0, count = 0;
  get(c, PDH_FMT_DOUBLE, &size, &count, nullptr);
  if (size == 0 || size > kPdhCap) return 0;
  std::vector<uint8_t> buf(size);
  auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buf.data());
  if (get(c, PDH_FMT_DOUBLE, &size, &count, items) != ERROR_SUCCESS) return 0;
  // The array and the instance names after it share the buffer.
  count = std::min<DWORD>(count, DWORD(buf.size() / sizeof(PDH_FMT_COUNTERVALUE_ITEM_W)));
  double sum = 0;
  for (DWORD k = 0; k < count; k++) {
    // Each instance has its own status, and one without a value is skipped rather than spoiling
    // the total: 10, an invalid one and 5 give 15.
    DWORD st = items[k].FmtValue.CStatus;
    if (st == kValidData || st == kNewData) sum += items[k].FmtValue.doubleValue;
  }
  return sum;
}

}  // namespace om::os
