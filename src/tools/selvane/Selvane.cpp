/*
 * Plans hydro, thermal and inter-area energy over T periods as one linear program, and separately
 * merges thermal units into cost blocks. Run checks the arguments and picks one of the two jobs.
 * SolveSchedule first parses the input into plain structs, then adds columns and rows to an Lp,
 * solves it with Clp and formats the result. Column indices tie these stages together: each Col
 * call returns the index that later rows and the output use, so columns must exist before the rows
 * that mention them. Bad input and solver failure travel as exceptions up to Run.
 */
#include "tools/selvane/Selvane.h"

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/OpenForReading.h"

#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

namespace tq::selvane {

namespace hy = tq::app::hydro;

namespace {

// Clp reads bounds of this size as unlimited. The same value marks a storage maximum that was not
// given, so that no row is made for it.
constexpr double kInf = std::numeric_limits<double>::max();  // COIN_DBL_MAX
// Both penalties are meant to exceed real costs, so the solver uses the deviation columns only as
// a last resort. This one is multiplied by the energy scale when used; the water penalty is not,
// as volumes stay in kaf.
constexpr double kEnergyPenalty = 10000.0;   // $/MWh unserved or surplus
constexpr double kWaterPenalty = 100000.0;   // $/kaf storage or end-volume deviation
// One kcfs held for an hour is 3.6 million cubic feet and one kaf is 43.56 million, which gives
// about 0.0826 kaf.
constexpr double kKafPerKcfsHour = 3.6 / 43.56;
constexpr double kMWPerKcfsFoot = 0.0847;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The numbered lines of one input file.
struct InputFile {
    std::string name;
    std::vector<std::string> lines;

    [[noreturn]] void Fail(size_t index, const std::string& why) const {
        throw InputError(name + ", line " + std::to_string(index + 1) + ": " + why);
    }
    // The whole trimmed field must be a finite number: "12x", an empty field, "inf" and "nan" all
    // fail. Testing t.empty() first also keeps the null end pointer from being read.
    double Number(size_t index, const std::string& field) const {
        std::string t = Trim(field);
        char* end = nullptr;
        double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
        if (t.empty() || *end != '\0' || !std::isfinite(v))
            Fail(index, "\"" + field + "\" is no number");
        return v;
    }
    // The fields of a line without the empty field a trailing comma leaves.
    std::vector<std::string> Fields(size_t index) const {
        auto f = hy::SplitFields(lines[index]);
        // A field that stands alone is kept even when blank, so callers may read element 0. Only
        // one trailing empty field is dropped.
        if (f.size() > 1 && Trim(f.back()).empty()) f.pop_back();
        return f;
    }
    // Reads count numbers starting at field from. Too few fields is an error, while further fields
    // are ignored.
    std::vector<double> Numbers(size_t index, size_t from, size_t count) const {
        auto f = Fields(index);
        if (f.size() < from + count)
            Fail(index, std::to_string(f.size()) + " fields where " + std::to_string(from + count) +
                            " are needed");
        std::vector<double> v(count);
        for (size_t i = 0; i < count; ++i) v[i] = Number(index, f[from + i]);
        return v;
    }
};

bool Exists(const std::string& folder, const std::string& name) {
    return std::filesystem::exists(folder + name);
}

InputFile Load(const std::string& folder, const std::string& name) {
    FileReader in(folder + name);
    if (!in) throw InputError(name + ": cannot be opened");
    std::ostringstream o;
    o << in.rdbuf();
    return {name, hy::SplitLines(o.str())};
}

std::string Num(double v) {
    // Turns solver noise and negative zero into a plain 0.
    if (std::fabs(v) < 1e-9) v = 0;
    return tq::app::GeneralDouble(v);
}

struct Plant {
    long id = 0;
    // maxCap and minCap bound the outflow in kcfs, not the power. A ramp of zero or less means no
    // ramp limit.
    double maxCap = 0, minCap = 0, startVol = 0, endVol = 0, eff = 0, ramp = 0;
    long area = 0;
    // One series of T values for each data type, indexed by what HydroTypeIndex returns;
    // SolveSchedule fills in the defaults and shows the order.
    std::array<std::vector<double>, hy::kNumHydroTypes> data;
};

struct Block {
    long id = 0, area = 0;
    double cost = 0;
    // Energy available in each period, already in the control file's unit, so it bounds the
    // generation column without a factor for hours.
    std::vector<double> cap;
};

struct Exchange {
    long from = 0, to = 0;
    // The limit is a power that cf scales down or up; hours and the energy scale turn it into
    // energy per period.
    double wheeling = 0, upper = 0, cf = 1;
};

struct Upstream {
    size_t plant = 0;  // index of the upstream plant
    // Share of the upstream plant's outflow and spillage that reaches this plant.
    double ratio = 0;
    int delay = 0;     // periods
};

// A column-wise model under construction.
struct Lp {
    // Parallel vectors: collb, colub and obj share the column index, rowlb and rowub the row
    // index. Add to them only through Col and Row, or the returned indices stop matching.
    std::vector<double> collb, colub, obj, rowlb, rowub;
    // Matrix entries as triplets of row, column and value, in the order they were added.
    std::vector<int> ri, ci;
    std::vector<double> el;
    int Col(double lo, double hi, double cost) {
        collb.push_back(lo);
        colub.push_back(hi);
        obj.push_back(cost);
        return static_cast<int>(obj.size()) - 1;
    }
    int Row(double lo, double hi) {
        rowlb.push_back(lo);
        rowub.push_back(hi);
        return static_cast<int>(rowlb.size()) - 1;
    }
    void Add(int row, int col, double v) {
        // Zero coefficients, such as those of a plant without head, are left out, so a column can
        // end up with no entry at all.
        if (v == 0) return;
        ri.push_back(row);
        ci.push_back(col);
        el.push_back(v);
    }
};

}  // namespace

std::vector<FormedBlock> FormBlocks(const std::vector<ThermalUnit>& units, int maxBlocks) {
    // Sorts indices rather than units, so the caller's list stays unchanged.
    std::vector<size_t> order(units.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return units[a].Cost < units[b].Cost; });
    const size_t n = order.size();
    if (n == 0 || maxBlocks < 1) return {};
    // With at least one unit per group there can be no more groups than units. The loop below
    // yields exactly this many blocks.
    const size_t groups = std::min(n, static_cast<size_t>(maxBlocks));
    std::vector<double> derated(n);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        derated[i] = units[order[i]].Capacity * units[order[i]].CF / 100.0;
        total += derated[i];
    }
    // Groups close when the running total cum passes a multiple of this target, so an oversized
    // group does not shift the later limits. Derated units of 100, 100 and 200 MW costing 10, 20
    // and 30 in two groups give a target of 200: the first two close at 200 MW with cost 15, the
    // third forms 200 MW at 30.
    const double target = total / static_cast<double>(groups);
    std::vector<FormedBlock> out;
    double cap = 0, weighted = 0, costSum = 0, cum = 0;
    size_t members = 0;
    for (size_t i = 0; i < n; ++i) {
        cap += derated[i];
        weighted += derated[i] * units[order[i]].Cost;
        costSum += units[order[i]].Cost;
        cum += derated[i];
        ++members;
        // Cannot wrap below zero: once only the last group remains, nothing but the last unit
        // closes it.
        size_t groupsLeft = groups - out.size() - 1;  // after the one being filled
        size_t unitsLeft = n - i - 1;
        // The tolerance absorbs rounding in cum. The test unitsLeft == groupsLeft saves one unit
        // for each remaining group: units of 10, 20 and 300 MW in three groups have a target of
        // 110, yet the first closes at 10 because two units must fill two groups.
        bool close = i + 1 == n ||
                     (groupsLeft > 0 && (cum >= target * static_cast<double>(out.size() + 1) - 1e-9 ||
                                         unitsLeft == groupsLeft));
        if (close) {
            // A group without capacity takes the plain mean cost, which avoids dividing by zero.
            out.push_back({cap, cap > 0 ? weighted / cap : costSum / static_cast<double>(members)});
            cap = weighted = costSum = 0;
            members = 0;
        }
    }
    return out;
}

ScheduleResult SolveSchedule(const std::string& folder) {
    // Control file.
    InputFile control = Load(folder, "Selvane_SimuControl.txt");
    // These values hold when the control file lacks the key. If a key is repeated, its last line
    // wins.
    std::string period = "LT", unit = "GWh";
    bool ramping = false, delay = false;
    for (size_t i = 0; i < control.lines.size(); ++i) {
        auto f = hy::SplitFields(control.lines[i]);
        if (f.size() < 2) continue;
        std::string key = Trim(f[0]), value = Trim(f[1]);
        if (key == "Schedule Period") period = value;
        else if (key == "Unit of Thermal") unit = value;
        else if (key == "Ramping Rate") ramping = control.Number(i, value) != 0;
        else if (key == "Cascading Delay") delay = control.Number(i, value) != 0;
    }
    if (period != "LT" && period != "MT" && period != "ST")
        throw InputError(control.name + ": unknown schedule period \"" + period + "\"");
    const bool gwh = unit == "GWh";
    // Any unit text other than "GWh" selects MWh. Costs per MWh are multiplied by this scale, and
    // energies in MWh are divided by it.
    const double scale = gwh ? 1000.0 : 1.0;  // MWh per energy unit
    const bool shortTerm = period == "ST";

    // Periods.
    InputFile duration = Load(folder, "Selvane_StageDuration.csv");
    // Only the first line is read, and its non-blank fields set T. The load, stage and thermal
    // rows must then carry at least T values.
    std::vector<double> hours;
    if (!duration.lines.empty()) {
        auto f = duration.Fields(0);
        for (const auto& x : f)
            if (!Trim(x).empty()) hours.push_back(duration.Number(0, x));
    }
    const size_t T = hours.size();
    if (T == 0) throw InputError(duration.name + ": no period");

    // Areas (system information), plants, blocks.
    InputFile sys = Load(folder, "Selvane_SysInfoPara.csv");
    std::vector<long> areas;
    for (size_t i = 0; i < sys.lines.size(); ++i) {
        auto f = sys.Fields(i);
        if (Trim(f[0]) != "NumLoadArea") continue;
        if (f.size() < 2) sys.Fail(i, "the number of areas is missing");
        size_t count = static_cast<size_t>(sys.Number(i, f[1]));
        // The area numbers stand in the first field of the lines right after the count; other
        // sections of the file are passed over.
        for (size_t k = 1; k <= count; ++k) {
            if (i + k >= sys.lines.size()) sys.Fail(i + k - 1, "the area list ends early");
            areas.push_back(static_cast<long>(sys.Number(i + k, sys.Fields(i + k)[0])));
        }
        break;
    }

    InputFile loadFile = Load(folder, "Selvane_AreaLoad.csv");
    std::map<long, std::vector<double>> load;
    for (size_t i = 1; i < loadFile.lines.size(); ++i) {
        if (Trim(loadFile.lines[i]).empty()) continue;
        auto v = loadFile.Numbers(i, 0, 1 + T);
        long id = static_cast<long>(v[0]);
        load[id].assign(v.begin() + 1, v.end());
        // An area that appears only in the load file still needs balance rows, or its demand would
        // drop out of the model.
        if (std::find(areas.begin(), areas.end(), id) == areas.end()) areas.push_back(id);
    }

    InputFile plantFile = Load(folder, "Selvane_HydroPlant.csv");
    std::vector<Plant> plants;
    std::map<long, size_t> plantIndex;
    for (size_t i = 1; i < plantFile.lines.size(); ++i) {
        if (Trim(plantFile.lines[i]).empty()) continue;
        // This count includes the empty field after a trailing comma, so nine values followed by a
        // comma are rejected.
        auto f = hy::SplitFields(plantFile.lines[i]);
        if (f.size() != 9)
            plantFile.Fail(i, std::to_string(f.size()) + " fields where 9 are needed");
        auto v = plantFile.Numbers(i, 0, 9);
        Plant p;
        p.id = static_cast<long>(v[0]);
        p.maxCap = v[1];
        p.minCap = v[2];
        p.startVol = v[3];
        p.endVol = v[4];
        p.eff = v[5];
        p.area = static_cast<long>(v[6]);
        p.ramp = v[7];
        // Defaults for series the stage file does not give: no inflow, no head and no effective
        // limits.
        p.data[0].assign(T, 0.0);                   // inflow
        p.data[1].assign(T, 0.0);                   // head
        p.data[2].assign(T, kInf);                  // maximum storage
        p.data[3].assign(T, 0.0);                   // minimum storage
        p.data[4].assign(T, kInf);                  // maximum spillage
        p.data[5].assign(T, 0.0);                   // minimum spillage
        plantIndex[p.id] = plants.size();
        plants.push_back(std::move(p));
    }

    InputFile stage = Load(folder, "Selvane_StageData.csv");
    for (size_t i = 0; i < stage.lines.size(); ++i) {
        auto f = hy::SplitFields(stage.lines[i]);
        int type = hy::HydroTypeIndex(f[0]);
        // Lines whose first field is no known type, such as headings, are skipped.
        if (type < 0) continue;
        // Field 2 is the plant and the values follow it: with two periods, fields 3 and 4 are
        // used. Rows for unknown plants are ignored.
        auto v = stage.Numbers(i, 2, 1 + T);
        auto it = plantIndex.find(static_cast<long>(v[0]));
        if (it == plantIndex.end()) continue;
        plants[it->second].data[type].assign(v.begin() + 1, v.end());
    }

    InputFile thermal = Load(folder, "Selvane_Thermal.csv");
    std::vector<Block> blocks;
    for (size_t i = 1; i < thermal.lines.size(); ++i) {
        if (Trim(thermal.lines[i]).empty()) continue;
        auto v = thermal.Numbers(i, 0, 3 + T);
        blocks.push_back({static_cast<long>(v[0]), static_cast<long>(v[1]), v[2],
                          std::vector<double>(v.begin() + 3, v.end())});
    }

    // Cascade and exchange files are optional.
    std::vector<std::vector<Upstream>> upstream(plants.size());
    if (Exists(folder, hy::kCascadeFile)) {
        InputFile cas = Load(folder, hy::kCascadeFile);
        for (size_t i = 2; i < cas.lines.size(); ++i) {
            if (Trim(cas.lines[i]).empty()) continue;
            auto f = hy::SplitFields(cas.lines[i]);
            if (f.size() < 6) cas.Fail(i, std::to_string(f.size()) + " fields where 6 are needed");
            long present = static_cast<long>(cas.Number(i, f[1]));
            long up = static_cast<long>(cas.Number(i, f[3]));
            double ratio = cas.Number(i, f[4]);
            double hoursDelay = cas.Number(i, f[5]);
            auto p = plantIndex.find(present), u = plantIndex.find(up);
            // A link counts only between two different known plants; others are dropped without an
            // error.
            if (p == plantIndex.end() || u == plantIndex.end() || p == u) continue;
            int lag = 0;
            // The delay applies only to short-term runs that switch it on; otherwise water arrives
            // in the period of its release. The first period's length stands for all: 5 hours at
            // 2-hour periods is 2.5, rounded to 3 periods.
            if (shortTerm && delay && hours[0] > 0)
                lag = static_cast<int>(std::lround(hoursDelay / hours[0]));
            upstream[p->second].push_back({u->second, ratio, std::max(lag, 0)});
        }
    }
    std::vector<Exchange> exchanges;
    if (Exists(folder, hy::kExchangeFile)) {
        InputFile ex = Load(folder, hy::kExchangeFile);
        for (size_t i = 2; i < ex.lines.size(); ++i) {
            if (Trim(ex.lines[i]).empty()) continue;
            auto f = hy::SplitFields(ex.lines[i]);
            if (f.size() < 9) ex.Fail(i, std::to_string(f.size()) + " fields where 9 are needed");
            Exchange e;
            e.from = static_cast<long>(ex.Number(i, f[1]));
            e.to = static_cast<long>(ex.Number(i, f[3]));
            e.wheeling = ex.Number(i, f[4]);
            e.upper = ex.Number(i, f[5]);
            e.cf = ex.Number(i, f[period == "LT" ? 6 : period == "MT" ? 7 : 8]);
            exchanges.push_back(e);
        }
    }

    // Columns.
    Lp lp;
    std::vector<std::vector<int>> g(blocks.size(), std::vector<int>(T));
    for (size_t b = 0; b < blocks.size(); ++b)
        for (size_t t = 0; t < T; ++t)
            g[b][t] = lp.Col(0, std::max(0.0, blocks[b].cap[t]), blocks[b].cost * scale);
    std::vector<std::vector<int>> q(plants.size(), std::vector<int>(T)), s = q, v = q;
    std::vector<std::vector<int>> under = q, over = q;
    std::vector<int> endLow(plants.size()), endHigh(plants.size());
    for (size_t p = 0; p < plants.size(); ++p) {
        for (size_t t = 0; t < T; ++t) {
            // Taking the larger bound keeps the column feasible when the maximum is below the
            // minimum: 5 and 3 fix the outflow at 5.
            q[p][t] = lp.Col(plants[p].minCap, std::max(plants[p].minCap, plants[p].maxCap), 0);
            double smin = plants[p].data[5][t], smax = plants[p].data[4][t];
            s[p][t] = lp.Col(smin, std::max(smin, smax), 0);
            // Storage at the end of the period is a free column. Its limits are rows with paid
            // deviations, so a dry or wet case still has a solution.
            v[p][t] = lp.Col(-kInf, kInf, 0);
            under[p][t] = lp.Col(0, kInf, kWaterPenalty);
            over[p][t] = lp.Col(0, kInf, kWaterPenalty);
        }
        endLow[p] = lp.Col(0, kInf, kWaterPenalty);
        endHigh[p] = lp.Col(0, kInf, kWaterPenalty);
    }
    std::vector<std::vector<int>> x(exchanges.size(), std::vector<int>(T));
    for (size_t e = 0; e < exchanges.size(); ++e)
        for (size_t t = 0; t < T; ++t)
            x[e][t] = lp.Col(0, std::max(0.0, exchanges[e].upper * hours[t] * exchanges[e].cf / scale),
                             exchanges[e].wheeling * scale);
    std::vector<std::vector<int>> unserved(areas.size(), std::vector<int>(T)), surplus = unserved;
    for (size_t a = 0; a < areas.size(); ++a)
        for (size_t t = 0; t < T; ++t) {
            // Paying for unserved or surplus energy lets every balance row be met whatever the
            // load is.
            unserved[a][t] = lp.Col(0, kInf, kEnergyPenalty * scale);
            surplus[a][t] = lp.Col(0, kInf, kEnergyPenalty * scale);
        }

    // Water continuity, soft storage limits, end volume, ramping.
    for (size_t p = 0; p < plants.size(); ++p) {
        const Plant& pl = plants[p];
        for (size_t t = 0; t < T; ++t) {
            double k = hours[t] * kKafPerKcfsHour;
            // Each row states that storage, less the previous storage, plus releases, less
            // arrivals from upstream, equals inflow. Period 0 has no previous column, so the start
            // volume moves to the right side: inflow 10 kcfs over 24 hours is 19.83 kaf, and a
            // start of 100 gives 119.83.
            double rhs = pl.data[0][t] * k - (t == 0 ? -pl.startVol : 0.0);
            int r = lp.Row(rhs, rhs);
            lp.Add(r, v[p][t], 1.0);
            if (t > 0) lp.Add(r, v[p][t - 1], -1.0);
            lp.Add(r, q[p][t], k);
            lp.Add(r, s[p][t], k);
            for (const auto& u : upstream[p]) {
                // Water released before the first period is not modelled: with a delay of 3,
                // periods 0 to 2 receive nothing over this link. The test must come before the
                // unsigned subtraction, which would wrap.
                if (static_cast<int>(t) - u.delay < 0) continue;
                size_t tu = t - static_cast<size_t>(u.delay);
                lp.Add(r, q[u.plant][tu], -u.ratio * k);
                lp.Add(r, s[u.plant][tu], -u.ratio * k);
            }
            // The shortfall column makes up what storage lacks: 45 kaf against a minimum of 50
            // needs 5 in under, costing 500000.
            int lo = lp.Row(pl.data[3][t], kInf);
            lp.Add(lo, v[p][t], 1.0);
            lp.Add(lo, under[p][t], 1.0);
            if (pl.data[2][t] < kInf) {
                int hi = lp.Row(-kInf, pl.data[2][t]);
                lp.Add(hi, v[p][t], 1.0);
                lp.Add(hi, over[p][t], -1.0);
            }
            // The allowed change between neighbouring periods grows with the hours of the later
            // one: a ramp of 2 over 6 hours permits 12 kcfs either way. Period 0 has nothing to
            // compare with.
            if (ramping && pl.ramp > 0 && t > 0) {
                int rr = lp.Row(-pl.ramp * hours[t], pl.ramp * hours[t]);
                lp.Add(rr, q[p][t], 1.0);
                lp.Add(rr, q[p][t - 1], -1.0);
            }
        }
        // Both directions count as a deviation from the end target: ending at 90 with a target of
        // 100 puts 10 in endLow.
        int re = lp.Row(pl.endVol, pl.endVol);
        lp.Add(re, v[p][T - 1], 1.0);
        lp.Add(re, endLow[p], 1.0);
        lp.Add(re, endHigh[p], -1.0);
    }

    // Energy balance of each area.
    for (size_t a = 0; a < areas.size(); ++a)
        for (size_t t = 0; t < T; ++t) {
            auto it = load.find(areas[a]);
            // An area without a load row has zero demand but may still generate and pass energy
            // on.
            double demand = it == load.end() ? 0.0 : it->second[t];
            int r = lp.Row(demand, demand);
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].area == areas[a]) lp.Add(r, g[b][t], 1.0);
            for (size_t p = 0; p < plants.size(); ++p)
                if (plants[p].area == areas[a])
                    lp.Add(r, q[p][t],
                           kMWPerKcfsFoot * plants[p].data[1][t] * plants[p].eff * hours[t] / scale);
            for (size_t e = 0; e < exchanges.size(); ++e) {
                // Transfers arrive without loss, and their cost lies in the wheeling charge. Each
                // exchange runs one way, since its column cannot be negative.
                if (exchanges[e].to == areas[a]) lp.Add(r, x[e][t], 1.0);
                if (exchanges[e].from == areas[a]) lp.Add(r, x[e][t], -1.0);
            }
            lp.Add(r, unserved[a][t], 1.0);
            lp.Add(r, surplus[a][t], -1.0);
        }

    CoinPackedMatrix matrix(true, lp.ri.data(), lp.ci.data(), lp.el.data(),
                            static_cast<CoinBigIndex>(lp.el.size()));
    // Built from triplets, the matrix reaches only as far as the largest index it has seen.
    // Stating the full size keeps columns without entries, so the dimensions agree with the bound
    // and cost arrays.
    matrix.setDimensions(static_cast<int>(lp.rowlb.size()), static_cast<int>(lp.obj.size()));
    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(matrix, lp.collb.data(), lp.colub.data(), lp.obj.data(), lp.rowlb.data(),
                      lp.rowub.data());
    model.dual();
    // Status 0 means optimal. Anything else stops here, before any value is read from the
    // solution.
    if (model.status() != 0)
        throw std::runtime_error("the scheduling LP ended with status " +
                                 std::to_string(model.status()) + " (no optimal solution)");
    // Points into model's own storage, so model must outlive every use of sol.
    const double* sol = model.getColSolution();

    std::ostringstream o;
    auto row = [&](const std::string& head, const std::vector<int>& cols) {
        o << head;
        for (int c : cols) o << ',' << Num(sol[c]);
        o << "\r\n";
    };
    o << "Thermal Generation\r\n";
    for (size_t b = 0; b < blocks.size(); ++b) row(std::to_string(blocks[b].id), g[b]);
    o << "Hydro Outflow\r\n";
    for (size_t p = 0; p < plants.size(); ++p) row(std::to_string(plants[p].id), q[p]);
    o << "Hydro Spillage\r\n";
    for (size_t p = 0; p < plants.size(); ++p) row(std::to_string(plants[p].id), s[p]);
    o << "Hydro Storage\r\n";
    for (size_t p = 0; p < plants.size(); ++p) row(std::to_string(plants[p].id), v[p]);
    o << "Energy Transfer\r\n";
    for (size_t e = 0; e < exchanges.size(); ++e) {
        std::string from = std::to_string(exchanges[e].from), to = std::to_string(exchanges[e].to);
        // Transfer rows begin with three cells, for instance "1_2,1,2", before the period values.
        row(from + "_" + to + "," + from + "," + to, x[e]);
    }
    // Total deviations as quantities, not costs: kaf for water, the chosen energy unit for the
    // balance. Above zero, a storage limit, an end target or a load was missed.
    double water = 0, energy = 0;
    for (size_t p = 0; p < plants.size(); ++p) {
        for (size_t t = 0; t < T; ++t) water += sol[under[p][t]] + sol[over[p][t]];
        water += sol[endLow[p]] + sol[endHigh[p]];
    }
    for (size_t a = 0; a < areas.size(); ++a)
        for (size_t t = 0; t < T; ++t) energy += sol[unserved[a][t]] + sol[surplus[a][t]];
    o << "Water Continuity Epsilon," << Num(water) << "\r\n";
    o << "Energy Balance Epsilon," << Num(energy) << "\r\n";
    // The objective includes the penalties, so it exceeds the operating cost whenever a deviation
    // is used.
    return {model.objectiveValue(), o.str()};
}

namespace {

void FormBlocksOfFolder(const std::string& folder, int maxBlocks) {
    InputFile in = Load(folder, "AggragThermal_HYLT.DAT");
    std::vector<ThermalUnit> units;
    for (size_t i = 0; i < in.lines.size(); ++i) {
        if (Trim(in.lines[i]).empty()) continue;
        // The file has no heading line; each row gives capacity, capacity factor and cost, in the
        // order of ThermalUnit's members.
        auto v = in.Numbers(i, 0, 3);
        units.push_back({v[0], v[1], v[2]});
    }
    std::ostringstream o;
    for (const auto& b : FormBlocks(units, maxBlocks))
        o << Num(b.Capacity) << ',' << Num(b.Cost) << "\r\n";
    hy::WriteCaseFile(folder + "AggrgedTH_HYST.DAT", o.str());
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.size() < 3)
            throw InputError("usage: Selvane <case folder> <mode> <blocks> [<flag>]");
        std::string folder = args[0];
        if (folder.empty() || !std::filesystem::is_directory(folder))
            throw InputError("case folder \"" + folder + "\" cannot be found");
        // File names are appended to the folder by plain concatenation, so the slash is required.
        if (folder.back() != '/') folder += '/';
        char* end = nullptr;
        long mode = std::strtol(args[1].c_str(), &end, 10);
        // The end pointer must reach the end of the text, so "1x" is refused rather than read as
        // 1.
        if (args[1].empty() || *end != '\0' || (mode != 0 && mode != 1))
            throw InputError("mode \"" + args[1] + "\" is neither 0 nor 1");
        // Checked before the mode is acted on, so a schedule run needs a valid block count as
        // well.
        long blocks = std::strtol(args[2].c_str(), &end, 10);
        if (args[2].empty() || *end != '\0' || blocks < 1)
            throw InputError("number of blocks \"" + args[2] + "\" is no whole number from 1");
        if (mode == 1) {
            FormBlocksOfFolder(folder, static_cast<int>(blocks));
            out << "Thermal blocks formed." << std::endl;
            return 0;
        }
        ScheduleResult r = SolveSchedule(folder);
        // Comes after the solve, so a run that fails on input or in the solver does not reach this
        // write.
        hy::WriteCaseFile(folder + hy::kSolutionFile, r.SolutionText);
        out << "Objective: " << Num(r.Objective) << std::endl;
        return 0;
    } catch (const std::exception& e) {
        err << "Selvane: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace tq::selvane
