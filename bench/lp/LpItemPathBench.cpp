// The item path of kept pass models: what a pass costs from its first item to
// the end of the sync of the solver model, without the simplex itself.
// A synthetic dispatch of 2,000 unit columns (cost, upper bound, a balance
// term and two flow-row terms each) and 150 dense violation rows (a term per
// unit block, a bound and a penalised slack), sent by two pass kinds in turn
// for 240 passes; every fifth pass drops ten rows in the middle of its items
// and every seventh adds five new ones there, as a security loop does. Every
// pass then reads every unit column back. Prints nanoseconds per item for
// buffering (AppendItem), for the transfer (XARCCM) and for the sync (the
// solve call less its dual simplex time), and per column read (XAACTC).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/lp/XA.h"
#include "engine/lp/XASolverContext.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kUnits = 2000, kRows = 150, kPasses = 240;

struct Item {
  std::string row, column;
  double value;
};

std::vector<Item> PassItems(int pass, int kind, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Item> items;
  double load = 0;
  for (int g = 0; g < kUnits; ++g) {
    const std::string col = (kind == 0 ? "C" : "D") + std::to_string(g);
    const double size = 0.5 + 0.01 * (g % 50);
    load += 0.6 * size;
    items.push_back({"OBJ", col, 10.0 + 0.01 * g + 0.001 * (pass % 3)});
    items.push_back({"MAX", col, size});
    items.push_back({"EBA", col, 1.0});
    items.push_back({"F" + std::to_string(g % 40), col, 0.01 * (g % 7) - 0.03});
    items.push_back({"F" + std::to_string(40 + g % 25), col, 0.02 * (g % 5) - 0.04});
  }
  for (int f = 0; f < 65; ++f) items.push_back({"F" + std::to_string(f), "MAX", 1e4});
  // Violation rows: the ones a day has found so far, replayed in order.
  int first = 0, count = kRows;
  if (pass % 5 == 0) count -= 10;
  const auto middle = items.size() / 2;
  std::vector<Item> rows;
  for (int r = first; r < first + count; ++r) {
    const int id = (pass % 5 == 0 && r >= kRows / 2) ? r + 10 : r;
    const std::string row = "V" + std::to_string(id);
    for (int g = id % 4; g < kUnits; g += 4) {
      rows.push_back({row, (kind == 0 ? "C" : "D") + std::to_string(g), 0.001 * (1 + (g + id) % 97)});
    }
    rows.push_back({row, "MAX", 1e3 + u(rng)});
    rows.push_back({row, "S" + std::to_string(id), -1.0});
    rows.push_back({"OBJ", "S" + std::to_string(id), 5000.0});
  }
  if (pass % 7 == 0) {
    for (int k = 0; k < 5; ++k) {
      const std::string row = "N" + std::to_string(pass) + "_" + std::to_string(k);
      for (int g = k; g < kUnits; g += 8) rows.push_back({row, (kind == 0 ? "C" : "D") + std::to_string(g), 0.002});
      rows.push_back({row, "MAX", 1e3});
    }
  }
  items.insert(items.begin() + std::ptrdiff_t(middle), rows.begin(), rows.end());
  items.push_back({"EBA", "DUMP", -1.0});
  items.push_back({"OBJ", "DUMP", 2000.0});
  items.push_back({"EBA", "FIX", load * (0.9 + 0.1 * u(rng))});
  return items;
}

} // namespace

int main() {
  XALP lp;
  lp.MaxNumItemToAdd = 10000;
  lp.AllocateColNameList();
  lp.AllocateRowNameList();
  lp.AllocateCoeffList();
  if (XAINIT(lp, 50000) != 0 || XACLP(lp, XACommand::Mute(true)) != 0 || XACLP(lp, XACommand::Scale(false)) != 0) {
    std::fprintf(stderr, "XA start failed\n");
    return 1;
  }
  std::mt19937 rng(7);
  std::vector<std::vector<Item>> passes;
  for (int p = 0; p < kPasses; ++p) passes.push_back(PassItems(p / 2, p % 2, rng));

  double buffering = 0, transfer = 0, sync = 0, reads = 0;
  long long items = 0, readCount = 0;
  for (int p = 0; p < kPasses; ++p) {
    const auto& pass = passes[std::size_t(p)];
    const auto t0 = Clock::now();
    if (XARCCIPass(lp, p % 2, 1000, 5000, 1 << 20) != 0) {
      std::fprintf(stderr, "XARCCIPass failed: %s\n", XALastMessage(lp).c_str());
      return 1;
    }
    lp.NumItems = 0;
    lp.TotNumItems = 0;
    double sent = 0;
    for (const Item& it : pass) {
      if (lp.NumItems == lp.MaxNumItemToAdd) {
        const auto s0 = Clock::now();
        if (XARCCM(lp, lp.NumItems) != 0) return 1;
        sent += Seconds(s0, Clock::now());
        lp.NumItems = 0;
      }
      lp.AppendItem(it.row, it.column, it.value);
    }
    const auto s0 = Clock::now();
    if (XARCCM(lp, lp.NumItems) != 0) return 1;
    lp.NumItems = 0;
    const auto t1 = Clock::now();
    sent += Seconds(s0, t1);
    const XASolveTimes before = GetXASolveTimes();
    short modelStatus = 0, solutionStatus = 0;
    if (XASOLV(lp, &modelStatus, &solutionStatus) != 0 || modelStatus != kXAModelOptimal) {
      std::fprintf(stderr, "pass %d did not solve (%d): %s\n", p, modelStatus, XALastMessage(lp).c_str());
      return 1;
    }
    const auto t2 = Clock::now();
    const XASolveTimes after = GetXASolveTimes();
    const double dual = (after.coldSeconds - before.coldSeconds) + (after.warmSeconds - before.warmSeconds);
    double v = 0;
    const auto r0 = Clock::now();
    for (int g = 0; g < kUnits; ++g) {
      if (XAACTC(lp, (p % 2 == 0 ? "C" : "D") + std::to_string(g), &v) != 0) return 1;
    }
    const auto r1 = Clock::now();
    if (p >= 2) { // the first pass of each kind builds its model
      buffering += Seconds(t0, t1) - sent;
      transfer += sent;
      sync += Seconds(t1, t2) - dual;
      reads += Seconds(r0, r1);
      items += (long long)pass.size();
      readCount += kUnits;
    }
  }
  std::printf("Item path of kept pass models: %d passes of about %lld items (%d columns, %d dense rows)\n",
              kPasses - 2, items / (kPasses - 2), kUnits, kRows);
  std::printf("buffering      %7.2f ns per item (AppendItem, names and values into the buffers)\n",
              1e9 * buffering / double(items));
  std::printf("transfer       %7.2f ns per item (XARCCM: check and place every item)\n", 1e9 * transfer / double(items));
  std::printf("sync           %7.2f ns per item (the solve call less its dual simplex)\n", 1e9 * sync / double(items));
  std::printf("item path      %7.2f ns per item\n", 1e9 * (buffering + transfer + sync) / double(items));
  std::printf("column reads   %7.2f ns per read (XAACTC; the string names included)\n",
              1e9 * reads / double(readCount));
  return 0;
}
