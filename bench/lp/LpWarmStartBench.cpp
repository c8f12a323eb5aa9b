// Warm starts of the XA layer on a synthetic hourly dispatch: 1,000 units of
// 3 blocks in 200 zones, zone balance rows, one system balance row "EBA" and
// 2,000 flow rows on the zone injections with shift-factor-like coefficients.
// It solves hour 1 cold, then 24 consecutive hours with changed loads and unit
// limits, each with one added violated-limit row, in two ways:
//   kept model   the model stays open; only the changed items are sent
//   reopened     every hour opens a new model and sends every item again
//                (the basis is carried over by name)
// and prints solves per second, the warm/cold time ratio and items per second.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/lp/XA.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Holds the synthetic case and turns it into named items. The constructor draws everything from
// one generator with a fixed seed, so each run builds the same data; adding or reordering a draw
// changes all the data drawn after it.
struct Model {
  static constexpr int kUnits = 1000, kBlocks = 3, kZones = 200, kLines = 2000, kZonesPerLine = 50;
  std::vector<int> unitZone;
  std::vector<double> cost, size;   // per block
  std::vector<std::vector<std::pair<int, double>>> lineSf; // zone, factor
  std::vector<double> lineLimit, zoneLoad;
  std::mt19937 rng{12345};

  Model() {
    std::uniform_real_distribution<double> u(0, 1);
    for (int g = 0; g < kUnits; ++g) {
      // The modulo keeps the index in range should the draw round up to 1.0, where the product
      // would be 200.
      unitZone.push_back(int(u(rng) * kZones) % kZones);
      double c = 15 + 60 * u(rng);
      // Each block costs 2 to 10 more than the one before it. With a start of 15 to 75, the third
      // block stays below 95, far under the 2000 charged for SHED.
      for (int b = 0; b < kBlocks; ++b) {
        cost.push_back(c);
        size.push_back((20 + 80 * u(rng)) / 100.0);
        c += 2 + 8 * u(rng);
      }
    }
    double capacity = 0;
    for (double s : size) capacity += s;
    // The factor 0.5 to 1.5 averages 1, so the zone loads add up to about 60 % of the block
    // capacity before the hourly factor is applied.
    for (int z = 0; z < kZones; ++z) zoneLoad.push_back(0.6 * capacity / kZones * (0.5 + u(rng)));
    for (int l = 0; l < kLines; ++l) {
      std::vector<std::pair<int, double>> sf;
      const int first = int(u(rng) * kZones);
      for (int k = 0; k < kZonesPerLine; ++k) {
        // Steps of 3 reach at most 147 past the start, less than the 200 zones, so the 50 zones of
        // a line are distinct. A start of 190 gives 190, 193, 196, 199, 2, 5 and so on.
        const int z = (first + k * 3) % kZones;
        sf.emplace_back(z, std::round((u(rng) - 0.5) * 1e4) / 1e4);
      }
      lineSf.push_back(std::move(sf));
      lineLimit.push_back(5 + 10 * u(rng));
    }
  }

  static std::string N(const char* p, int a) { return p + std::to_string(a); }
  static std::string N(const char* p, int a, int b) { return p + std::to_string(a) + "_" + std::to_string(b); }

  // A daily sine: 0.8 at hour 0, 1.0 at hour 6, 0.6 at hour 18 and back to about 0.8 at hour 24.
  double LoadFactor(int hour) const { return 0.8 + 0.2 * std::sin(hour * 3.14159 / 12.0); }

  // Every item of an hour.
  void AllItems(XALP& lp, int hour, std::vector<int>& derated) {
    // A full hour is 12,000 unit items, 600 zone items, 5 for the system balance and 104,000 for
    // the flow rows, 116,605 in all, against about 500 from ChangedItems.
    double total = 0;
    for (int g = 0; g < kUnits; ++g) {
      const double derate = std::find(derated.begin(), derated.end(), g) != derated.end() ? 0.5 : 1.0;
      for (int b = 0; b < kBlocks; ++b) {
        const std::string col = N("G", g, b);
        const std::size_t k = std::size_t(g * kBlocks + b);
        lp.AppendItem("OBJ", col, cost[k]);
        lp.AppendItem("MAX", col, size[k] * derate);
        lp.AppendItem("EBA", col, 1);
        lp.AppendItem(N("Z", unitZone[std::size_t(g)]), col, 1);
      }
    }
    for (int z = 0; z < kZones; ++z) {
      const double load = zoneLoad[std::size_t(z)] * LoadFactor(hour);
      total += load;
      // With -1 on NI and the load as the fixed side, the zone row reads generation minus NI
      // equals load, so NI is the net injection that the flow rows refer to.
      lp.AppendItem(N("Z", z), N("NI", z), -1);
      lp.AppendItem(N("Z", z), "FIX", load);
      // A zone that generates less than its load has a negative injection, so the column needs an
      // open lower bound.
      lp.AppendItem("MIN", N("NI", z), -1e30);
    }
    // SHED adds to the supply side of the balance and DUMP takes from it, so the row can be met
    // when the units give too little or too much. Shedding costs 2000 a unit, dumping 1.
    lp.AppendItem("EBA", "SHED", 1);
    lp.AppendItem("OBJ", "SHED", 2000);
    lp.AppendItem("EBA", "DUMP", -1);
    lp.AppendItem("OBJ", "DUMP", 1);
    lp.AppendItem("EBA", "FIX", total);
    for (int l = 0; l < kLines; ++l) {
      const std::string row = N("F", l);
      for (const auto& [z, f] : lineSf[std::size_t(l)]) lp.AppendItem(row, N("NI", z), f);
      lp.AppendItem(row, "MIN", -lineLimit[std::size_t(l)]);
      lp.AppendItem(row, "MAX", lineLimit[std::size_t(l)]);
    }
  }

  // The items that change from one hour to the next: loads and unit limits.
  void ChangedItems(XALP& lp, int hour, const std::vector<int>& oldDerated, const std::vector<int>& derated) {
    double total = 0;
    for (int z = 0; z < kZones; ++z) {
      const double load = zoneLoad[std::size_t(z)] * LoadFactor(hour);
      total += load;
      lp.AppendItem(N("Z", z), "FIX", load);
    }
    lp.AppendItem("EBA", "FIX", total);
    // Full sizes go out before the halved ones because a unit can be in both lists. For a block of
    // 0.8 in both, 0.8 is sent first and 0.4 last; the other order would end on the full limit.
    for (int g : oldDerated) {
      for (int b = 0; b < kBlocks; ++b) lp.AppendItem("MAX", N("G", g, b), size[std::size_t(g * kBlocks + b)]);
    }
    for (int g : derated) {
      for (int b = 0; b < kBlocks; ++b) lp.AppendItem("MAX", N("G", g, b), 0.5 * size[std::size_t(g * kBlocks + b)]);
    }
  }

  // Makes 50 picks with replacement, so a unit can appear twice. That is harmless, as both senders
  // set the limit to half the size and do not halve it again.
  std::vector<int> Derated() {
    std::vector<int> d;
    std::uniform_int_distribution<int> pick(0, kUnits - 1);
    for (int i = 0; i < kUnits / 20; ++i) d.push_back(pick(rng));
    return d;
  }
};

// A monitored-line row on the zone injections that the current solution
// violates: its limit is 90 % of the solved flow.
struct ViolationRow {
  std::string name;
  std::vector<std::pair<int, double>> sf;
  double limit = 0;
};

// Reads the zone injections of the last solve, so it must follow a successful SolveOk on the same
// context, before new items change the model.
ViolationRow MakeViolation(XALP& lp, int hour, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  ViolationRow v;
  v.name = "MP" + std::to_string(hour);
  double flow = 0;
  for (int k = 0; k < 60; ++k) {
    const int z = int(u(rng) * Model::kZones) % Model::kZones;
    // Both draws come before the duplicate test, so a skipped zone still uses up two numbers. A
    // row has at most 60 zones, usually fewer.
    const double f = std::round((u(rng) - 0.3) * 1e4) / 1e4;
    if (std::any_of(v.sf.begin(), v.sf.end(), [&](const auto& p) { return p.first == z; })) continue;
    double ni = 0;
    XAACTC(lp, "NI" + std::to_string(z), &ni);
    flow += f * ni;
    v.sf.emplace_back(z, f);
  }
  v.limit = 0.9 * std::fabs(flow);
  // The row gets only an upper limit, so a negative flow is turned round. A flow of -8 gives limit
  // 7.2 and negated factors, and the same solution then shows 8 against 7.2.
  if (flow < 0) {
    for (auto& p : v.sf) p.second = -p.second;
  }
  return v;
}

void SendViolation(XALP& lp, const ViolationRow& v) {
  for (const auto& [z, f] : v.sf) lp.AppendItem(v.name, "NI" + std::to_string(z), f);
  lp.AppendItem(v.name, "MAX", v.limit);
}

bool Start(XALP& lp) {
  lp.MaxNumItemToAdd = 10000;
  lp.AllocateColNameList();
  lp.AllocateRowNameList();
  lp.AllocateCoeffList();
  if (XAINIT(lp, 200000) != 0) return false;
  // The dispatch context's settings.
  const XACommand settings[] = {XACommand::Visible(false),   XACommand::MaxCpu(1),
                                XACommand::Mute(true),       XACommand::Eliminate(false),
                                XACommand::Markowitz(1),     XACommand::Scale(false),
                                XACommand::FeasDuals(true),  XACommand::IterationLimit(10000),
                                XACommand::PrimalTolerance(1e-10), XACommand::DualTolerance(1e-9)};
  for (const auto& c : settings) {
    if (XACLP(lp, c) != 0) return false;
  }
  return true;
}

// Sends the queued items and empties the queue even after a failure. TotNumItems is left alone, so
// callers can read the item count afterwards.
bool Flush(XALP& lp) {
  const bool ok = XARCCM(lp, lp.NumItems) == 0;
  lp.NumItems = 0;
  return ok;
}

// Times only the solver call. A return code of 0 is not enough: the model status must also be
// optimal. The objective is written only on success, the time in both cases.
bool SolveOk(XALP& lp, double* ms, double* objective) {
  short ms1 = 0, ss = 0;
  const auto t0 = Clock::now();
  const short rc = XASOLV(lp, &ms1, &ss);
  *ms = Ms(t0, Clock::now());
  if (rc != 0 || ms1 != kXAModelOptimal) {
    std::printf("solve failed: call %d, model status %d, solution status %d: %s\n", rc, ms1, ss,
                XALastMessage(lp).c_str());
    return false;
  }
  XAACTC(lp, "OBJ", objective);
  return true;
}

} // namespace

int main() {
  constexpr int kHours = 24;
  Model model;
  // Entry 0 belongs to the cold hour and 1 to 24 to the warm ones. The lists are drawn once, so
  // both ways solve the same hours.
  std::vector<std::vector<int>> derated(kHours + 1);
  for (auto& d : derated) d = model.Derated();

  // Cold: a fresh context, every item, one solve.
  XALP cold;
  if (!Start(cold)) return 1;
  XARCCI(cold, 0, 3000, 6000, 200000);
  cold.NumItems = cold.TotNumItems = 0;
  auto t0 = Clock::now();
  model.AllItems(cold, 0, derated[0]);
  if (!Flush(cold)) return 1;
  // Includes building the names and items, not just the transfer.
  const double sendMs = Ms(t0, Clock::now());
  const long long items = cold.TotNumItems;
  double coldMs = 0, coldObjective = 0;
  if (!SolveOk(cold, &coldMs, &coldObjective)) return 1;
  const int coldIterations = XALastIterationCount(cold);
  const XAModelSize size = XAGetModelSize(cold);
  std::printf("model: %d rows, %d columns, %lld non-zeros, %lld items\n", size.rows, size.columns, size.nonZeros,
              items);
  std::printf("cold solve: %.1f ms, %d iterations, objective %.6f\n", coldMs, coldIterations, coldObjective);
  std::printf("items sent: %.0f items/s (%.1f ms for the model)\n", items / (sendMs / 1000.0), sendMs);

  // Kept model: changed items only, plus one violated row per hour.
  std::mt19937 rng(99);
  double keptMs = 0;
  int keptSolves = 0;
  double keptLast = 0;
  std::vector<ViolationRow> violations;
  // Goes on with the cold context, which still holds hour 0. The added rows are never removed, so
  // hour h is solved with the rows of hours 1 to h.
  for (int h = 1; h <= kHours; ++h) {
    model.ChangedItems(cold, h, derated[std::size_t(h - 1)], derated[std::size_t(h)]);
    if (!Flush(cold)) return 1;
    double ms = 0;
    if (!SolveOk(cold, &ms, &keptLast)) return 1;
    keptMs += ms;
    ++keptSolves;
    violations.push_back(MakeViolation(cold, h, rng));
    SendViolation(cold, violations.back());
    if (!Flush(cold)) return 1;
    if (!SolveOk(cold, &ms, &keptLast)) return 1;
    keptMs += ms;
    ++keptSolves;
  }

  // Reopened: every hour a new model with every item and the day's violations.
  XALP reopened;
  if (!Start(reopened)) return 1;
  double reopenMs = 0, reopenSendMs = 0;
  long long reopenItems = 0;
  int reopenSolves = 0;
  double reopenLast = 0, first = 0, firstMs = 0;
  XARCCI(reopened, 0, 3000, 6000, 200000);
  model.AllItems(reopened, 0, derated[0]);
  // Solves hour 0 first so that hour 1 has a basis to start from; this time is not part of the
  // warm average.
  if (!Flush(reopened) || !SolveOk(reopened, &firstMs, &first)) return 1;
  for (int h = 1; h <= kHours; ++h) {
    t0 = Clock::now();
    XARCCI(reopened, 0, 3000, 6000, 200000);
    reopened.NumItems = reopened.TotNumItems = 0;
    model.AllItems(reopened, h, derated[std::size_t(h)]);
    // Sends the rows of earlier hours only: none at hour 1, MP1 and MP2 at hour 3. The hour's own
    // row follows after the first solve, as in the kept model, so both ways make 48 comparable
    // solves.
    for (int k = 0; k + 1 < h; ++k) SendViolation(reopened, violations[std::size_t(k)]);
    if (!Flush(reopened)) return 1;
    reopenSendMs += Ms(t0, Clock::now());
    // Read before the hour's own row is queued, so the count matches the work timed in
    // reopenSendMs.
    reopenItems += reopened.TotNumItems;
    double ms = 0;
    if (!SolveOk(reopened, &ms, &reopenLast)) return 1;
    reopenMs += ms;
    ++reopenSolves;
    SendViolation(reopened, violations[std::size_t(h - 1)]);
    if (!Flush(reopened)) return 1;
    if (!SolveOk(reopened, &ms, &reopenLast)) return 1;
    reopenMs += ms;
    ++reopenSolves;
  }

  // The last hour solved cold, to check the warm answers.
  XALP check;
  if (!Start(check)) return 1;
  XARCCI(check, 0, 3000, 6000, 200000);
  // Hour 24 with all 24 violation rows is the model that both warm runs end on, so the three
  // objectives must agree.
  model.AllItems(check, kHours, derated[kHours]);
  for (const auto& v : violations) SendViolation(check, v);
  double checkMs = 0, checkObjective = 0;
  if (!Flush(check) || !SolveOk(check, &checkMs, &checkObjective)) return 1;

  const double keptAvg = keptMs / keptSolves;
  const double reopenAvg = reopenMs / reopenSolves;
  std::printf("kept model:  %d warm solves, %.2f ms each, %.0f solves/s, warm/cold %.3f\n", keptSolves, keptAvg,
              1000.0 / keptAvg, keptAvg / coldMs);
  std::printf("reopened:    %d warm solves, %.2f ms each, %.0f solves/s, warm/cold %.3f; "
              "resend %.1f ms/hour (%.0f items/s)\n",
              reopenSolves, reopenAvg, 1000.0 / reopenAvg, reopenAvg / coldMs, reopenSendMs / kHours,
              reopenItems / (reopenSendMs / 1000.0));
  std::printf("hour %d cold check: %.1f ms; objective kept %.6f, reopened %.6f, cold %.6f\n", kHours, checkMs,
              keptLast, reopenLast, checkObjective);
  // The tolerance is relative, with 1 added so that it does not vanish near zero: an objective of
  // 50,000 may differ by about 0.05.
  const bool same = std::fabs(keptLast - checkObjective) <= 1e-6 * (1 + std::fabs(checkObjective)) &&
                    std::fabs(reopenLast - checkObjective) <= 1e-6 * (1 + std::fabs(checkObjective));
  std::printf("warm answers %s the cold one\n", same ? "match" : "DIFFER FROM");
  return same ? 0 : 1;
}
