/*
 * Turns the hourly generator records of a simulation into monthly, yearly and study summaries per
 * unit, and writes them out as comma-separated report text. SummarizeGeneratorYear reads the
 * trials hour by hour, gathers each hour into a working month, folds that month into the year's
 * record and into the months' means, and relies on the unit data and position table built by the
 * two lookup functions above it. AddGeneratorYearToStudy then accumulates closed years, and
 * CloseGeneratorStudy must follow once after the last of them. Months come out as means over the
 * trials, while year and study records still hold sums over the trials, which
 * GeneratorSummaryReport divides just before printing. Units are matched by index throughout, so
 * the unit list must keep its order from the lookup to the report.
 */
#include "app/core/results/GeneratorSummary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Added to divisors that can be zero, such as a month's on-peak hours or a unit's energy, so that
// an empty case gives 0 instead of a division by zero. It is small enough not to show in the
// printed averages.
constexpr double kEps = 0.000001;

// Halves to even; whole numbers (the common case of the hourly counts) at once.
long RoundEven(double x) {
    // The cast cuts off the fraction; if nothing was lost, x was whole already and the slower call
    // is skipped. Otherwise nearbyint rounds in the current rounding mode, which by default takes
    // 2.5 to 2 and 3.5 to 4. The value must fit in a long.
    const long whole = static_cast<long>(x);
    if (static_cast<double>(whole) == x) return whole;
    return static_cast<long>(std::nearbyint(x));
}

// Adds `b` to `a` quantity by quantity (the extremes by comparison).
void AddBlock(GeneratorSummaryBlock& a, const GeneratorSummaryBlock& b, bool withUplift = true) {
    // The hourly sums sumLmp, sumCongestion and sumLoss and the day sums are not added here;
    // callers that need the former add them themselves. Averages are added like quantities, so a
    // caller must either divide them afterwards or zero them in `b` beforehand.
    a.lmpWeighted += b.lmpWeighted;
    a.congestionWeighted += b.congestionWeighted;
    a.lossWeighted += b.lossWeighted;
    a.capacity += b.capacity;
    a.capFactor += b.capFactor;
    a.summerCap += b.summerCap;
    a.winterCap += b.winterCap;
    a.summerCapHours += b.summerCapHours;
    a.winterCapHours += b.winterCapHours;
    a.generation += b.generation;
    a.pumping += b.pumping;
    a.pumpingCost += b.pumpingCost;
    a.cost += b.cost;
    a.revenue += b.revenue;
    a.netRevenue += b.netRevenue;
    a.maintenance += b.maintenance;
    a.outage += b.outage;
    a.reused += b.reused;
    a.bank += b.bank;
    a.committed += b.committed;
    a.spinning += b.spinning;
    a.nonSpinning += b.nonSpinning;
    a.vom += b.vom;
    a.fuelCost += b.fuelCost;
    a.spillage += b.spillage;
    a.simpleLmp += b.simpleLmp;
    a.simpleCongestion += b.simpleCongestion;
    a.simpleLoss += b.simpleLoss;
    a.sumSquares += b.sumSquares;
    a.stdLmp += b.stdLmp;
    if (b.maxLmp > a.maxLmp) a.maxLmp = b.maxLmp;
    if (b.minLmp < a.minLmp) a.minLmp = b.minLmp;
    a.fuel1 += b.fuel1;
    a.fuel2 += b.fuel2;
    a.fuelGen1 += b.fuelGen1;
    a.fuelGen2 += b.fuelGen2;
    // Adds over the shorter of the two lengths. A target whose lists were never sized by Clear
    // therefore takes nothing and reports no error, which is why records are cleared to the right
    // sizes before they are summed into.
    const auto add = [](std::vector<double>& x, const std::vector<double>& y) {
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) x[i] += y[i];
    };
    add(a.emissionAmount, b.emissionAmount);
    add(a.emissionCost, b.emissionCost);
    add(a.asServed, b.asServed);
    add(a.asPrice, b.asPrice);
    add(a.asRevenue, b.asRevenue);
    a.margin += b.margin;
    a.starts += b.starts;
    if (withUplift) a.uplift += b.uplift;
}

// Divides the summed quantities (and, with `averages`, the averages) by n;
// counts to the nearest whole number, halves to even.
void DivideSums(GeneratorSummaryBlock& a, double n) {
    // Weighted and simple LMP averages, capacities, capacity factor and extremes are left alone.
    // The year's records have those averages finished already, and the monthly code divides its
    // own separately.
    for (double* v : {&a.generation, &a.pumping, &a.pumpingCost, &a.cost, &a.revenue, &a.netRevenue, &a.reused,
                      &a.bank, &a.vom, &a.fuelCost, &a.spillage, &a.fuel1, &a.fuel2, &a.fuelGen1, &a.fuelGen2,
                      &a.uplift})
        *v /= n;
    // Counts stay whole after the division: 5 starts over 2 trials give 2.5, which becomes 2, and
    // 7 starts give 3.5, which becomes 4.
    for (long* c : {&a.maintenance, &a.outage, &a.committed, &a.spinning, &a.nonSpinning, &a.margin, &a.starts})
        *c = RoundEven(static_cast<double>(*c) / n);
    for (auto* list : {&a.emissionAmount, &a.emissionCost, &a.asServed, &a.asPrice, &a.asRevenue})
        for (double& v : *list) v /= n;
    // Positive and negative hours can leave a tiny remainder where the sum should cancel; it is
    // set to 0 so that the report does not show it.
    if (std::fabs(a.spillage) < 1e-10) a.spillage = 0;
}

// Sample standard deviation from running sums, so the hourly values need not be kept. For 10, 20
// and 30 the squares sum to 1400, the average is 20, and (1400 - 3 * 400) / 2 = 100 gives 10.
// Rounding can push s2 slightly below zero when the values are nearly equal, hence the cut at 0
// before the root.
double Std(double sumSquares, double n, double average) {
    if (n <= 1) return 0;
    const double s2 = (sumSquares - n * average * average) / (n - 1);
    return s2 < 0 ? 0 : std::sqrt(s2);
}

}  // namespace

// Resets the block to its default values first and sizes the lists afterwards, because the
// assignment also empties them. `e` is the number of emission types and `a` the number of AS
// types; both must match the blocks this one will be added to.
void GeneratorSummaryBlock::Clear(int e, int a) {
    *this = GeneratorSummaryBlock{};
    emissionAmount.assign(static_cast<std::size_t>(e), 0.0);
    emissionCost.assign(static_cast<std::size_t>(e), 0.0);
    asServed.assign(static_cast<std::size_t>(a), 0.0);
    asPrice.assign(static_cast<std::size_t>(a), 0.0);
    asRevenue.assign(static_cast<std::size_t>(a), 0.0);
}

void GeneratorMonthSummary::Clear(int e, int a) {
    for (auto& b : blocks) b.Clear(e, a);
}

void GeneratorYearSummary::Clear(int e, int a) {
    for (auto& b : blocks) b.Clear(e, a);
}

// Codes outside 1 to 5 give an empty text, which leaves the report's column blank.
std::string GeneratorUnitTypeText(long code) {
    switch (code) {
        case 1: return "Thermal";
        case 2: return "Hydro";
        case 3: return "Pumped Storage";
        case 4: return "Hourly Resource";
        case 5: return "Energy Storage";
        default: return {};
    }
}

std::vector<GeneratorSummaryUnit> ReadGeneratorSummaryUnits(db::Connection& db, const std::vector<std::string>& names,
                                                            int sy, int sm, int sd, int ey, int em, int ed,
                                                            const std::function<void(std::int64_t, std::int64_t)>& progress) {
    // One entry per requested name, in the same order, so callers can go on using the index. A
    // name that is not found, or a closed database, leaves its entry at the defaults instead of
    // shortening the list.
    std::vector<GeneratorSummaryUnit> out(names.size());
    if (!db.IsOpen()) return out;
    const OleDateTime studyStart(sy, sm, sd), studyEnd(ey, em, ed);
    struct Found {
        GeneratorUnitInfo info;
        long key = 0;
    };
    std::unordered_map<std::string, Found> byName;  // the first unit of each name in service
    {
        db::Statement st = db.Prepare(
            "SELECT Generator.GeneratorName, Generator.GeneratorKey, Generator.SubType, Generator.PSSEMaxCap, "
            "Generator.PSSEMinCap, LoadArea.LoadAreaName, Region.RegionName, Generator.State, "
            "Generator.GeneratorType, Fuel.FuelName, Generator.CommissionDate, Generator.RetirementDate "
            "FROM ((LoadArea INNER JOIN Region ON LoadArea.RegionID = Region.RegionID) INNER JOIN Generator ON "
            "Generator.LoadAreaID = LoadArea.LoadAreaID) LEFT JOIN Fuel ON Generator.FuelID = Fuel.FuelID "
            "ORDER BY Generator.GeneratorKey");
        while (st.Step()) {
            const OleDateTime commission = st.GetDate(10), retirement = st.GetDate(11);
            // A unit is kept when its service life overlaps the study at all: commissioned no
            // later than the last day and retired no earlier than the first. A missing date sets
            // no limit on that side.
            if (commission.IsValid() && commission > studyEnd) continue;
            if (retirement.IsValid() && retirement < studyStart) continue;
            const std::string name = TrimCopy(st.GetText(0));
            // Rows arrive in key order, so among units sharing a trimmed name the lowest key in
            // service wins. Units out of service were skipped before this test and cannot take the
            // name.
            if (byName.count(name)) continue;
            Found f;
            f.key = static_cast<long>(st.GetInt64(1));
            f.info.name = name;
            f.info.subType = st.GetText(2);
            f.info.maxCap = st.IsNull(3) ? 0 : st.GetDouble(3);
            f.info.minCap = st.IsNull(4) ? 0 : st.GetDouble(4);
            f.info.loadArea = st.GetText(5);
            f.info.region = st.GetText(6);
            f.info.state = st.GetText(7);
            f.info.unitType = GeneratorUnitTypeText(static_cast<long>(st.GetInt64(8)));
            f.info.fuelName = st.IsNull(9) ? std::string() : st.GetText(9);
            f.info.installation = commission.IsValid() ? FormatShortDate(commission) : std::string();
            f.info.retirement = retirement.IsValid() ? FormatShortDate(retirement) : std::string();
            byName.emplace(name, std::move(f));
        }
    }
    // Descending order puts the latest year not after the study's last year first, and the rows
    // for year 0 last as the fallback. With rows for 0, 2015 and 2020 and a study ending in 2018,
    // the first row is that of 2015.
    db::Statement vom = db.Prepare(
        "SELECT V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12 FROM MonthlyVariableSchedule WHERE GeneratorKey = "
        "? AND DataTypeID = 1 AND (Year <= ? OR Year = 0) ORDER BY Year DESC");
    const auto total = static_cast<std::int64_t>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (progress) progress(static_cast<std::int64_t>(i) + 1, total);
        // The map's keys were trimmed when stored, so the requested name is trimmed too. The
        // comparison still depends on upper and lower case, unlike the matching in
        // MatchSummaryPositions.
        const auto f = byName.find(TrimCopy(names[i]));
        if (f == byName.end()) continue;
        out[i].info = f->second.info;
        // One prepared statement serves all the names, so it is reset before the new key is bound.
        // Only its first row is read; without a row the unit keeps its default rates, and a null
        // month counts as 0.
        vom.Reset();
        vom.BindInt64(1, static_cast<std::int64_t>(f->second.key));
        vom.BindInt64(2, static_cast<std::int64_t>(ey));
        if (vom.Step())
            for (int m = 0; m < 12; ++m)
                out[i].vom[static_cast<std::size_t>(m)] = vom.IsNull(m) ? 0.0f : static_cast<float>(vom.GetDouble(m));
    }
    return out;
}

std::vector<int> MatchSummaryPositions(const std::vector<results::GeneratorDirectoryEntry>& units,
                                       const std::vector<GeneratorSelectedRow>& rows, bool savedKeys,
                                       const std::function<void(std::int64_t, std::int64_t)>& progress) {
    // Parallel to the file's directory: entry k holds the index of the row chosen for unit k, or
    // -1 if none fits. SummarizeGeneratorYear takes such a table as unitOfPosition and passes over
    // the -1 entries.
    std::vector<int> out(units.size(), -1);
    std::size_t matched = 0;
    const auto total = static_cast<std::int64_t>(units.size());
    for (std::size_t k = 0; k < units.size() && matched < rows.size(); ++k) {
        if (progress) progress(static_cast<std::int64_t>(k) + 1, total);
        const auto& u = units[k];
        const std::string name = ToUpperAscii(u.name), id = ToUpperAscii(u.id);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            bool ok = false;
            if (savedKeys) {
                // With saved keys the directory's keyOrBus is compared with the row's key; in the
                // other branch the same field is compared with the row's bus number.
                ok = row.key == u.keyOrBus;
            } else {
                const std::string rn = ToUpperAscii(row.name), ri = ToUpperAscii(row.unitId);
                // The row's name and id need only be the beginning of the directory's, ignoring
                // case: a row "Alta" fits a unit "ALTA 1" on the same bus. An empty id in the row
                // fits any id. The bus number must be equal, which keeps similar names on other
                // buses apart.
                ok = name.compare(0, rn.size(), rn) == 0 && rn.size() <= name.size() &&
                     id.compare(0, ri.size(), ri) == 0 && ri.size() <= id.size() && row.busId == u.keyOrBus;
            }
            if (ok) {
                out[k] = static_cast<int>(r);
                ++matched;
                break;
            }
        }
    }
    return out;
}

bool SummarizeGeneratorYear(const GeneratorFile& file, const std::vector<int>& unitOfPosition,
                            const std::vector<GeneratorSummaryUnit>& units, int firstTrial, int lastTrial,
                            const SummerSeason& summer, const TimeOfUse& tou, GeneratorYearResult& out,
                            std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const ExpandedVariables& vars = file.Variables();
    // With the emission option off, `e` is 0, so the emission lists stay empty and their loops do
    // nothing.
    const int e = vars.emissionOption > 0 ? vars.emissionTypes : 0, a = vars.asTypes;
    const auto& h = file.Header();
    const int y = h.startYear;
    const std::size_t n = units.size();
    const int trials = lastTrial - firstTrial + 1;
    out.firstMonth = h.startMonth;
    out.lastMonth = h.endMonth;
    // Months are counted within one calendar year, taken from the header's start year, so the end
    // month must not come before the start month.
    const int monthCount = out.lastMonth - out.firstMonth + 1;
    // The results are rebuilt from scratch on each call. If a record cannot be read later on, the
    // function returns false and `out` is left partly filled, so it must not be used then.
    out.months.assign(n, std::vector<GeneratorMonthSummary>(static_cast<std::size_t>(monthCount)));
    out.year.assign(n, {});
    for (auto& u : out.months)
        for (auto& m : u) m.Clear(e, a);
    for (auto& r : out.year) r.Clear(e, a);
    // Sums over all trials of the hourly LMP and its square, per unit and month.
    std::vector<std::vector<double>> allSum(n, std::vector<double>(static_cast<std::size_t>(monthCount))),
        allSquares = allSum;
    // Both ends of the summer season become days of the year, so that a day is classed by two
    // comparisons. The first and the last day belong to summer.
    const int s0 = GetDayOfYear(summer.startMonth, summer.startDay, y);
    const int s1 = GetDayOfYear(summer.endMonth, summer.endDay, y);
    long summerDays = 0, winterDays = 0, summerOn = 0, winterOn = 0;
    const std::int64_t fileHours =
        static_cast<std::int64_t>(GetDayOfYear(h.endMonth, h.endDay, h.endYear) -
                                  GetDayOfYear(h.startMonth, h.startDay, h.startYear) + 1) *
        24;
    // A position is a unit's place in the file's records, while `n` counts the summarized units;
    // unitOfPosition leads from the former to the latter.
    const std::int64_t positions = static_cast<std::int64_t>(unitOfPosition.size());

    std::vector<GeneratorMonthSummary> trialMonth(n);
    // The previous hour's commitment value of each directory position.
    std::vector<long> previousCommit(unitOfPosition.size());
    std::vector<std::vector<float>> dayRecords(24);
    float price = 0;
    // Each expanded variable's place in a unit's values (-1: not recorded),
    // and one unit's values of the hour as doubles, v[x].
    const int count = vars.Count();
    std::vector<int> place(static_cast<std::size_t>(count) + 1, -1);
    // Variables are numbered from 1, so slot 0 is unused here and in `values`. Looking the places
    // up once keeps the search out of the hourly loop.
    for (int x = 1; x <= count; ++x) place[static_cast<std::size_t>(x)] = vars.Position(x) - 1;
    // Sized for at least variables 1 to 21, which the loop reads by number, even when the file
    // knows fewer. Those beyond `count` simply stay 0.
    std::vector<double> values(static_cast<std::size_t>(std::max(count, 21)) + 1, 0.0);
    const std::int64_t perUnit = vars.values;
    // Two values per emission type (amount, cost) and three per AS type (served, price, revenue).
    // With e = 2 and a = 3 a section takes 13 values, and a unit 39.
    const std::size_t perType = static_cast<std::size_t>(2 * e + 3 * a);
    std::vector<double> typeSums(n * 3 * perType, 0.0);  // [unit][section][type value]
    std::vector<char> hydro(n);
    for (std::size_t u = 0; u < n; ++u) hydro[u] = units[u].Hydro() ? 1 : 0;
    std::int64_t readThisYear = 0;
    for (int t = firstTrial; t <= lastTrial; ++t) {
        // Each trial starts with all units off, so the last hour of one trial cannot hide a start
        // in the first hours of the next.
        std::fill(previousCommit.begin(), previousCommit.end(), 0);
        // Trials are numbered from 1 and lie one after another in the file, each fileHours long.
        // For a file of 744 hours, trial 3 begins at record 1488.
        std::int64_t hour = static_cast<std::int64_t>(t - 1) * fileHours;
        int d = GetDayOfYear(h.startMonth, h.startDay, h.startYear);
        for (int m = out.firstMonth; m <= out.lastMonth; ++m) {
            const std::size_t mi = static_cast<std::size_t>(m - out.firstMonth);
            int days = GetDaysInMonth(m, y);
            // Only the days the file covers are read. For a run from 3/10 to 5/20, March has 31 -
            // 10 + 1 = 22 days, April its full 30 and May 20. These counts must add up to
            // fileHours / 24, or the records would drift away from their dates.
            if (h.startMonth == h.endMonth) days = h.endDay - h.startDay + 1;
            else if (m == h.startMonth) days = days - h.startDay + 1;
            else if (m == h.endMonth) days = h.endDay;
            const long hm = 24L * days;
            // On-peak hours of this month in this trial; the off-peak hours follow as hm - c. The
            // summer and winter counters next to it run on over all months and trials instead.
            long c = 0;
            for (auto& tm : trialMonth) tm.Clear(e, a);
            // A day at a time: the day's records first, then each unit
            // through the day's hours, so that its records stay at hand.
            for (long day = 0; day < days; ++day) {
                const bool summerDay = d >= s0 && d <= s1;
                bool onPeakOf[24];
                for (int hd = 0; hd < 24; ++hd) {
                    // The time-of-use test is given hours 1 to 24, while the arrays of the day are
                    // indexed from 0.
                    onPeakOf[hd] = tou.IsOnPeakHour(m, d, y, hd + 1);
                    if (onPeakOf[hd]) {
                        ++c;
                        (summerDay ? summerOn : winterOn) += 1;
                    }
                    // Hours are read strictly in file order, so `hour` must advance by one for
                    // each hour of the calendar loops.
                    if (!file.ReadRecord(hour++, price, dayRecords[static_cast<std::size_t>(hd)], error)) return false;
                    // The hours of the year over all trials, on the scale of one trial.
                    ++readThisYear;
                    // With 2 trials, 48 records read are reported as 24, so the progress ends at
                    // fileHours whatever the number of trials. The max guards the division.
                    if (progress) progress(readThisYear / std::max(trials, 1), fileHours);
                }
                for (std::int64_t p = 0; p < positions; ++p) {
                    const int ui = unitOfPosition[static_cast<std::size_t>(p)];
                    // Positions without a selected unit are passed over. Several positions may
                    // lead to the same unit; their values then add up in its blocks.
                    if (ui < 0 || static_cast<std::size_t>(ui) >= n) continue;
                    const auto u = static_cast<std::size_t>(ui);
                    for (int hd = 0; hd < 24; ++hd) {
                        // Hour of the month counted from 1, used below to recognize the first hour
                        // of January.
                        const long k = day * 24 + hd + 1;
                        const bool onPeak = onPeakOf[hd];
                        const std::vector<float>& record = dayRecords[static_cast<std::size_t>(hd)];
                        // A record holds the units' values one after another in directory order,
                        // perUnit floats for each, so position p begins at p * perUnit.
                        const float* unitValues = record.data() + p * perUnit;
                        for (int x = 1; x <= count; ++x) {
                            const int at = place[static_cast<std::size_t>(x)];
                            values[static_cast<std::size_t>(x)] = at >= 0 ? static_cast<double>(unitValues[at]) : 0.0;
                        }
                        const auto v = [&values](int x) { return values[static_cast<std::size_t>(x)]; };
                        const double g = v(5), ag = std::fabs(g);
                        // Each hour is booked twice: into the block of all hours and into either
                        // the on-peak or the off-peak block.
                        const int sections[2] = {kGenAllHours, onPeak ? kGenOnPeak : kGenOffPeak};
                        for (int s : sections) {
                            GeneratorSummaryBlock& b = trialMonth[u].blocks[s];
                            // 1. weighted by the absolute generation
                            const double w = b.generation + b.pumping, d = w + ag + kEps;
                            // A running mean, so `w` must be the energy before this hour is added
                            // further down. With 100 MWh so far at 20 and an hour of 50 MWh at 35,
                            // it becomes (2000 + 1750) / 150 = 25. Pumping weighs as much as
                            // generation. The `d` here hides the day of the year of the outer
                            // loop.
                            b.lmpWeighted = (w * b.lmpWeighted + ag * v(1)) / d;
                            b.congestionWeighted = (w * b.congestionWeighted + ag * v(2)) / d;
                            b.lossWeighted = (w * b.lossWeighted + ag * v(3)) / d;
                            // 2. simple sums
                            b.sumLmp += v(1);
                            b.sumCongestion += v(2);
                            b.sumLoss += v(3);
                            // 4. seasonal capacity of the year (kept in the month
                            // record until the month goes into the year)
                            const bool counted = static_cast<float>(v(4)) > 0.0001f;
                            if (summerDay) {
                                // Summed over all hours of the season, while the hour counter
                                // beside it takes only hours with noticeable capacity. The year
                                // end divides one by the other, so hours without capacity do not
                                // lower the average.
                                b.summerCap += v(4);
                                b.summerCapHours += counted ? 1 : 0;
                            } else {
                                b.winterCap += v(4);
                                b.winterCapHours += counted ? 1 : 0;
                            }
                            // 5.-7.
                            b.capacity += v(4);
                            // Negative generation is pumping and is stored as a positive amount,
                            // bought at the hour's LMP. An hour of -50 MWh at 20 $/MWh adds 50 to
                            // the pumping and 1000 to its cost, and leaves the generation as it
                            // was.
                            if (g >= 0) {
                                b.generation += g;
                            } else {
                                b.pumping += -g;
                                b.pumpingCost += -g * v(1);
                            }
                            b.cost += v(6);
                            b.revenue += v(7);
                            b.netRevenue += v(8);
                            // The day sums run beside the month's sums because uplift is settled
                            // day by day; they are emptied at each day's end.
                            b.dayCost += static_cast<float>(v(6));
                            b.dayRevenue += static_cast<float>(v(7));
                            // 8. maintenance and outage, or reused and bank energy
                            if (!hydro[u]) {
                                // Variables 9 and 10 mean different things by unit type. For units
                                // other than hydro, a 9 of 1 adds nothing and a 0 adds a
                                // maintenance hour, and any positive 10 counts as one outage hour.
                                // For hydro units both are energies and are summed as they are.
                                b.maintenance = RoundEven(static_cast<double>(b.maintenance) + 1 - v(9));
                                b.outage += v(10) > 0 ? 1 : 0;
                            } else {
                                b.reused += v(9);
                                b.bank += v(10);
                            }
                            // 9.-10. commitment and starts
                            if (g > 0) ++b.committed;
                            else if (v(11) == 112) ++b.spinning;
                            else if (v(11) == 111) ++b.nonSpinning;
                            // A start is a nonzero commitment after an hour of zero, tracked per
                            // position. The first hour of January is left out, since no earlier
                            // hour is known to compare with. The start is booked in the section of
                            // the hour in which it happens.
                            if (v(11) != 0 && previousCommit[static_cast<std::size_t>(p)] == 0 && !(m == 1 && k == 1))
                                ++b.starts;
                            // 11.-15.
                            b.vom += static_cast<double>(units[u].vom[static_cast<std::size_t>(m - 1)]) * g;
                            b.fuelCost += v(14);
                            b.spillage += v(15);
                            b.fuel1 += v(17);
                            b.fuel2 += v(18);
                            b.fuelGen1 += v(19);
                            b.fuelGen2 += v(20);
                            b.margin = RoundEven(static_cast<double>(b.margin) + v(21));
                            // 14.-15. by type, in the unit's working sums: emission
                            // amounts and costs, then AS served amounts, prices and
                            // revenues.
                            if (perType > 0) {
                                // Plain pointer steps through the section's slice replace the
                                // blocks' five separate lists in this innermost loop. The order
                                // written here must be the order in which the month end reads the
                                // slice back.
                                double* sums = typeSums.data() + (u * 3 + static_cast<std::size_t>(s)) * perType;
                                for (int i = 1; i <= 2 * e; ++i) *sums++ += v(vars.baseVars + i);
                                const int l = vars.lastEmissionVar;
                                // The AS values follow the last emission variable in three runs of
                                // `a`: served amounts, prices, revenues. With a = 3 the revenues
                                // are l + 7 to l + 9, and the next loop adds exactly those to the
                                // day's revenue, so that AS income reduces the uplift.
                                for (int i = 1; i <= 3 * a; ++i) *sums++ += v(l + i);
                                for (int i = 1; i <= a; ++i)
                                    b.dayRevenue += static_cast<float>(v(l + 2 * a + i));
                            }
                        }
                        // 3. the statistics of all hours
                        GeneratorSummaryBlock& x = trialMonth[u].blocks[kGenAllHours];
                        // Extremes and squares are gathered for the block of all hours alone; the
                        // report leaves these columns blank in the on-peak and off-peak sections.
                        if (v(1) > x.maxLmp) x.maxLmp = v(1);
                        if (v(1) < x.minLmp) x.minLmp = v(1);
                        x.sumSquares += v(1) * v(1);
                        // These sums outlive the trial, unlike trialMonth, because the months'
                        // final standard deviation is taken over the hours of all trials together.
                        allSum[u][mi] += v(1);
                        allSquares[u][mi] += v(1) * v(1);
                        // Set after both sections have been booked. Inside the section loop it
                        // would already show this hour's state to the second section, and that one
                        // would miss the start.
                        previousCommit[static_cast<std::size_t>(p)] = RoundEven(v(11));
                
                    }
                }
                // Day end: the uplift of thermal units, then fresh day sums.
                for (std::size_t u = 0; u < n; ++u)
                    for (auto& b : trialMonth[u].blocks) {
                        // Each section compares its own cost and revenue, so on-peak and off-peak
                        // uplift need not add up to that of all hours. With on-peak cost 100 and
                        // revenue 150, and off-peak 80 and 20, the whole day falls short by 10,
                        // but the off-peak section by 60.
                        if (units[u].thermal && b.dayCost > b.dayRevenue) b.uplift += b.dayCost - b.dayRevenue;
                        b.dayCost = b.dayRevenue = 0.0f;
                    }
                (summerDay ? summerDays : winterDays) += 1;
                ++d;
            }
            // The month's sums by type into its records.
            for (std::size_t u = 0; u < n && perType > 0; ++u)
                for (int sec = 0; sec < 3; ++sec) {
                    // Takes the slice back in the order it was filled and zeroes each value on the
                    // way, so that the next month starts from empty sums.
                    double* sums = typeSums.data() + (u * 3 + static_cast<std::size_t>(sec)) * perType;
                    GeneratorSummaryBlock& b = trialMonth[u].blocks[sec];
                    for (auto* list : {&b.emissionAmount, &b.emissionCost, &b.asServed, &b.asPrice, &b.asRevenue})
                        for (double& q : *list) {
                            q += *sums;
                            *sums++ = 0.0;
                        }
                }
            // Month end, month to year, then into the all-trials months.
            const double hours[3] = {static_cast<double>(hm), c + kEps, hm - c + kEps};
            // The true hour counts, beside the padded divisors of the line above. They turn a
            // month's average back into its sum for the year, and give exactly 0 for a section
            // that has no hours.
            const double exact[3] = {static_cast<double>(hm), static_cast<double>(c), static_cast<double>(hm - c)};
            for (std::size_t u = 0; u < n; ++u) {
                for (int s = 0; s < 3; ++s) {
                    GeneratorSummaryBlock& b = trialMonth[u].blocks[s];
                    // Dollars become thousands here, before the month goes into the year; the year
                    // end divides once more. A cost of 2,500,000 is shown as 2500 k$ in the month
                    // and 2.5 M$ in the year.
                    for (double* q : {&b.cost, &b.revenue, &b.netRevenue, &b.pumpingCost, &b.vom, &b.fuelCost,
                                      &b.uplift, &b.fuel1, &b.fuel2})
                        *q /= 1000.0;
                    b.simpleLmp = b.sumLmp / hours[s];
                    b.simpleCongestion = b.sumCongestion / hours[s];
                    b.simpleLoss = b.sumLoss / hours[s];
                    for (double& q : b.emissionAmount) q /= 2000.0;
                    for (double& q : b.emissionCost) q /= 1000.0;
                    for (double& q : b.asPrice) q /= hours[s];
                    // A unit that neither generated nor pumped has no weighted average, so the
                    // simple one is shown instead. This does not disturb the year's weighted mean,
                    // where such a month has weight 0.
                    if (b.lmpWeighted == 0) b.lmpWeighted = b.simpleLmp;
                    if (b.congestionWeighted == 0) b.congestionWeighted = b.simpleCongestion;
                    if (b.lossWeighted == 0) b.lossWeighted = b.simpleLoss;
                    if (std::fabs(b.spillage) < 1e-10) b.spillage = 0;
                    if (s == kGenOnPeak && std::fabs(b.reused) < 1e-10) b.reused = 0;
                    if (s == kGenAllHours) b.stdLmp = Std(b.sumSquares, static_cast<double>(hm), b.simpleLmp);
                    // Month to year.
                    GeneratorSummaryBlock& yb = out.year[u].blocks[s];
                    // The energies must be read before AddBlock below adds this month to the year.
                    // With 300 MWh so far at 30 and a month of 100 MWh at 50, the year's mean
                    // becomes (9000 + 5000) / 400 = 35.
                    const double wy = yb.generation + yb.pumping, wm = b.generation + b.pumping;
                    yb.lmpWeighted = (wy * yb.lmpWeighted + wm * b.lmpWeighted) / (wy + wm + kEps);
                    yb.congestionWeighted =
                        (wy * yb.congestionWeighted + wm * b.congestionWeighted) / (wy + wm + kEps);
                    yb.lossWeighted = (wy * yb.lossWeighted + wm * b.lossWeighted) / (wy + wm + kEps);
                    yb.sumLmp += b.simpleLmp * exact[s];
                    yb.sumCongestion += b.simpleCongestion * exact[s];
                    yb.sumLoss += b.simpleLoss * exact[s];
                    yb.sumSquares += b.sumSquares;
                    if (b.maxLmp > yb.maxLmp) yb.maxLmp = b.maxLmp;
                    if (b.minLmp < yb.minLmp) yb.minLmp = b.minLmp;
                    GeneratorSummaryBlock sums = b;
                    // The copy drops the averages, squares and extremes, which were merged just
                    // above or are formed at the year end. Left in place, AddBlock would add
                    // averages as if they were sums and count the squares twice.
                    sums.lmpWeighted = sums.congestionWeighted = sums.lossWeighted = 0;
                    sums.simpleLmp = sums.simpleCongestion = sums.simpleLoss = 0;
                    sums.capacity = sums.capFactor = sums.sumSquares = sums.stdLmp = 0;
                    sums.maxLmp = 0;
                    sums.minLmp = 9999;
                    AddBlock(yb, sums);
                    // Capacity is still the sum of the hourly values here, so the factor must be
                    // taken before the next line turns it into an average. 7200 MWh against 720
                    // hours of 20 MW gives 7200 / 14400 = 0.5.
                    b.capFactor = b.generation / (b.capacity + kEps);
                    b.capacity /= hours[s];
                    // Into the months over all trials.
                    AddBlock(out.months[u][mi].blocks[s], b);
                }
            }
        }
    }
    // The months' means over the trials; the standard deviation over all
    // trials' hours.
    for (std::size_t u = 0; u < n; ++u)
        for (std::size_t mi = 0; mi < out.months[u].size(); ++mi) {
            for (int s = 0; s < 3; ++s) {
                GeneratorSummaryBlock& b = out.months[u][mi].blocks[s];
                if (trials > 1) {
                    DivideSums(b, trials);
                    // These averages were summed over the trials as well, but DivideSums does not
                    // touch them. With a single trial there is nothing to divide.
                    for (double* q : {&b.lmpWeighted, &b.congestionWeighted, &b.lossWeighted, &b.capacity,
                                      &b.capFactor, &b.simpleLmp, &b.simpleCongestion, &b.simpleLoss})
                        *q /= trials;
                }
            }
            const int m = out.firstMonth + static_cast<int>(mi);
            int days = GetDaysInMonth(m, y);
            if (h.startMonth == h.endMonth) days = h.endDay - h.startDay + 1;
            else if (m == h.startMonth) days = days - h.startDay + 1;
            else if (m == h.endMonth) days = h.endDay;
            const double count = 24.0 * days * trials;
            GeneratorSummaryBlock& x = out.months[u][mi].blocks[kGenAllHours];
            // Replaces the sum of the trials' deviations left by AddBlock. The spread is taken
            // around the mean of all trials' hours, so differences between trials count too.
            x.stdLmp = Std(allSquares[u][mi], count, allSum[u][mi] / count);
        }
    // Year end (all counters cover every trial).
    out.hours = 24 * (summerDays + winterDays);
    const long hy = out.hours, p = summerOn + winterOn;
    const long summerOff = 24 * summerDays - summerOn, winterOff = 24 * winterDays - winterOn;
    const double hours[3] = {static_cast<double>(hy), p + kEps, hy - p + kEps};
    // The first entry of each holds days, not hours. That is enough, because the values are only
    // tested for being above 0.
    const long summerHours[3] = {summerDays, summerOn, summerOff}, winterHours[3] = {winterDays, winterOn, winterOff};
    for (std::size_t u = 0; u < n; ++u)
        for (int s = 0; s < 3; ++s) {
            GeneratorSummaryBlock& b = out.year[u].blocks[s];
            // Must come before the two capacities are divided below, as it needs their sums over
            // the hours.
            b.capFactor = b.generation / (b.summerCap + b.winterCap + kEps);
            // The mean capacity over the season's hours in which there was any. Without such hours
            // the sum stays as it is.
            if (summerHours[s] > 0 && b.summerCapHours > 0) b.summerCap /= static_cast<double>(b.summerCapHours);
            if (winterHours[s] > 0 && b.winterCapHours > 0) b.winterCap /= static_cast<double>(b.winterCapHours);
            // The second division by 1000, from k$ to M$ and likewise for the fuel amounts.
            // Emission costs are not in the list and stay in k$.
            for (double* q : {&b.cost, &b.revenue, &b.netRevenue, &b.pumpingCost, &b.vom, &b.fuelCost, &b.uplift,
                              &b.fuel1, &b.fuel2})
                *q /= 1000.0;
            b.simpleLmp = b.sumLmp / hours[s];
            b.simpleCongestion = b.sumCongestion / hours[s];
            b.simpleLoss = b.sumLoss / hours[s];
            if (s == kGenAllHours) b.stdLmp = Std(b.sumSquares, static_cast<double>(hy), b.simpleLmp);
            if (b.lmpWeighted == 0) b.lmpWeighted = b.simpleLmp;
            if (b.congestionWeighted == 0) b.congestionWeighted = b.simpleCongestion;
            if (b.lossWeighted == 0) b.lossWeighted = b.simpleLoss;
            // The year holds the sum of the monthly mean prices, so each month counts equally
            // whatever its length. The sum over the trials remains and is divided in the summary
            // report.
            for (double& q : b.asPrice) q /= monthCount;
        }
    return true;
}

void AddGeneratorYearToStudy(const std::vector<GeneratorYearSummary>& year, std::vector<GeneratorYearSummary>& study) {
    // The study grows to the year's number of units. Records are added by index, so each year must
    // list the units in the same order.
    if (study.size() < year.size()) study.resize(year.size());
    for (std::size_t u = 0; u < year.size(); ++u)
        for (int s = 0; s < 3; ++s) {
            GeneratorSummaryBlock& st = study[u].blocks[s];
            const GeneratorSummaryBlock& yb = year[u].blocks[s];
            // A record just created has empty lists, and AddBlock would drop the year's emissions
            // and AS values without a word. Clear sizes them, but also discards whatever the block
            // held, so the number of types must stay the same over the years.
            if (st.emissionAmount.size() != yb.emissionAmount.size() || st.asServed.size() != yb.asServed.size()) {
                st.Clear(static_cast<int>(yb.emissionAmount.size()), static_cast<int>(yb.asServed.size()));
            }
            GeneratorSummaryBlock add = yb;
            if (s == kGenAllHours) {
                // All hours: the year's sums behind the averages, not the averages.
                add.simpleLmp = add.simpleCongestion = add.simpleLoss = 0;
                // The hourly sums are carried separately because AddBlock leaves them out. Years
                // of different length thus weigh by their hours in the section of all hours, while
                // the other two sections average the yearly averages.
                st.sumLmp += yb.sumLmp;
                st.sumCongestion += yb.sumCongestion;
                st.sumLoss += yb.sumLoss;
            }
            // Deviations cannot be added. The study's is computed at the close from the squares,
            // which AddBlock does sum. The last argument keeps the uplift out, which the study
            // report does not show.
            add.stdLmp = 0;
            AddBlock(st, add, false);
        }
}

// To be called once after the last year, since a second call would divide the averages again.
// `hours` must cover the same years and trials as the sums in the records. Energies, costs and
// revenues remain totals over the years.
void CloseGeneratorStudy(std::vector<GeneratorYearSummary>& study, int years, long hours) {
    // No years count as one, so that an empty study passes through without a division by zero.
    const double y = years > 0 ? years : 1;
    for (auto& r : study)
        for (int s = 0; s < 3; ++s) {
            GeneratorSummaryBlock& b = r.blocks[s];
            for (double* q : {&b.lmpWeighted, &b.congestionWeighted, &b.lossWeighted, &b.capFactor, &b.summerCap,
                              &b.winterCap})
                *q /= y;
            b.summerCapHours = RoundEven(static_cast<double>(b.summerCapHours) / y);
            b.winterCapHours = RoundEven(static_cast<double>(b.winterCapHours) / y);
            for (double& q : b.asPrice) q /= y;
            if (s == kGenAllHours) {
                const double hs = static_cast<double>(hours);
                b.simpleLmp = hs > 0 ? b.sumLmp / hs : 0;
                b.simpleCongestion = hs > 0 ? b.sumCongestion / hs : 0;
                b.simpleLoss = hs > 0 ? b.sumLoss / hs : 0;
                // A study of one hour or none gets a deviation of 0 from Std.
                b.stdLmp = Std(b.sumSquares, hs, b.simpleLmp);
            } else {
                b.simpleLmp /= y;
                b.simpleCongestion /= y;
                b.simpleLoss /= y;
            }
        }
}

// ---- The report files ----

namespace {

// Chooses the headings, units and columns. Header and Row both branch on it and must agree, as
// nothing else ties a value to its column title.
enum class FileKind { Monthly, Yearly, Study };

std::string Banner(const GeneratorReportContext& c, FileKind kind) {
    std::string s = "\r\n===============================\r\n";
    // With one trial the number shown is that of the draw that was read; with several it is how
    // many there are.
    if (c.trials <= 1)
        s += "Monte Carlo Simulation Draw #" + std::to_string(c.trialRead);
    else
        s += "Monte Carlo Simulation " + std::to_string(c.trials) + (kind == FileKind::Study ? "Trials" : " Trials");
    return s + "\r\n===============================\r\n";
}

// The titles must keep the order in which Row pushes its fields. Their spacing differs between the
// three kinds, so the texts are not interchangeable. c.vars must be set, as it is read without a
// test.
std::string Header(const GeneratorReportContext& c, FileKind kind) {
    const bool monthly = kind == FileKind::Monthly, study = kind == FileKind::Study;
    std::string h =
        "Unit Name,Load Area,Region,State,Unit Type,SubType,MaxCap (MW), MinCap(MW),Fuel Name,Installation "
        "Date,Retirement Date,";
    if (monthly)
        h += "Avg LMP Weighted by Generation ($/MWh),Avg LMP Congestion Weighted by Generation, Avg LMP Loss Weighted "
             "by Generation,Avg Inst Cap (MW),Total Gen (MWh),";
    else if (study)
        h += "Avg LMP Weighted by Generation($/MWh),Avg LMP Congestion Weighted by Generation, Avg LMP Loss Weighted "
             "by Generation,Summer Cap (MW),Winter Cap (MW),Total Gen (MWh),";
    else
        h += "Avg LMP Weighted by Generation($/MWh),Avg LMP Congestion Weighted by Generation, Avg LMP Loss Weighted "
             "by Generation, Summer Cap (MW),Winter Cap (MW),Total Gen (MWh),";
    h += monthly ? "Pumping(MWh),Pumping Cost (K$),Cap Factor,Cost (k$),Revenue (k$),Net Revenue (k$),"
                 : "Pumping(MWh), Pumping Cost (M$),Cap Factor,Cost (M$),Revenue (M$),Net Revenue (M$),";
    h += "Maint Hours/Hydro Reused Energy(MWh),Outage Hours/Hydro Bank Energy(MWh),Hours Committed For Energy,Hours "
         "Committed for Spinning Reserve, ";
    h += monthly ? "Hours Needed for Non-Spinning Reserve, Variable O&M Cost (k$),Fuel Cost (k$), Spillage (MWh), "
                 : "Hours Needed for Non-Spinning Reserve, Variable O&M Cost (M$),Fuel Cost (M$),Spillage (MWh), ";
    h += kind == FileKind::Yearly
             ? "Simple Avg LMP ($/MWh),Simple Avg LMP Congestion, Simple Avg LMP Loss, min of LMP, max of LMP, std of "
               "LMP, "
             : "Simple Avg LMP ($/MWh),Simple Avg LMP Congestion, Simple Avg LMP Loss,min of LMP, max of LMP, std of "
               "LMP, ";
    const char* unit = monthly ? "KMBTU" : study ? "MMBTU" : "Million MBTU";
    h += std::string("Primary Fuel Consumption (") + unit + "),Secondary Fuel Consumption (" + unit +
         "),Primary Fuel Generation (MWh),Secondary Fuel Generation (MWh), ";
    // One title per name, whereas Row writes one value per entry of the block's lists. Both counts
    // must be equal, or the columns after them shift.
    for (const auto& n : c.emissionNames) h += n + " Amt (Short Ton),";
    for (const auto& n : c.emissionNames) h += n + (study ? " Cost (M$)," : " Cost (k$),");
    const auto& as = c.vars->asTypeNames;
    for (const auto& n : as) h += n + " Served Amount (MW),";
    for (const auto& n : as) h += n + " Price ($/MWh),";
    for (const auto& n : as) h += n + " Revenue ($),";
    h += study ? " Hours On Margin, Number of Starts" : " Hours On Margin, Number of Starts, Uplift Cost (M$)";
    // The total exists only when there are AS types; Row makes the same choice by testing whether
    // asRevenue is empty.
    if (!as.empty()) h += monthly ? ", Total Revenue (k$)" : ", Total Revenue (M$)";
    return h + "\r\n";
}

std::string Row(const GeneratorReportContext& c, FileKind kind, const GeneratorSummaryUnit& unit,
                const GeneratorSummaryBlock& b, int section) {
    const ExpandedVariables& vars = *c.vars;
    // Tells a value that the file did not record from a true 0: a variable without a place is
    // shown as "NA", although the sums hold 0 for it.
    const auto rec = [&](int x, double value) {
        return vars.Position(x) < 0 ? std::string("NA") : GeneralDouble(value);
    };
    const bool monthly = kind == FileKind::Monthly, study = kind == FileKind::Study;
    const GeneratorUnitInfo& i = unit.info;
    std::vector<std::string> f = {i.name,     i.loadArea,        i.region,          i.state,    i.unitType,
                                  i.subType,  GeneralDouble(i.maxCap), GeneralDouble(i.minCap), i.fuelName,
                                  i.installation, i.retirement};
    f.push_back(rec(1, b.lmpWeighted));
    f.push_back(rec(2, b.congestionWeighted));
    f.push_back(rec(3, b.lossWeighted));
    if (monthly) {
        f.push_back(rec(4, b.capacity));
    } else {
        // One field carries two columns, since the comma inside it separates them like the others.
        // The monthly report has a single capacity column at this place.
        f.push_back(rec(4, b.summerCap) + ", " + rec(4, b.winterCap));
    }
    f.push_back(rec(5, b.generation));
    f.push_back(rec(5, b.pumping));
    f.push_back(rec(5, b.pumpingCost));
    f.push_back(rec(5, b.capFactor));
    f.push_back(rec(6, b.cost));
    f.push_back(rec(7, b.revenue));
    f.push_back(rec(8, b.netRevenue));
    const bool hydro = unit.Hydro();
    // Hydro units and the rest share these two columns, which is why their titles name both
    // meanings.
    f.push_back(hydro ? rec(9, b.reused) : rec(9, static_cast<double>(b.maintenance)));
    f.push_back(hydro ? rec(10, b.bank) : rec(10, static_cast<double>(b.outage)));
    f.push_back(rec(11, static_cast<double>(b.committed)));
    f.push_back(rec(11, static_cast<double>(b.spinning)));
    f.push_back(rec(11, static_cast<double>(b.nonSpinning)));
    // Computed from the generation and the monthly rates: "NA" without
    // variable 13, and without the generation it is made from.
    f.push_back(vars.Position(5) < 0 ? std::string("NA") : rec(13, b.vom));
    f.push_back(rec(14, b.fuelCost));
    f.push_back(rec(15, b.spillage));
    f.push_back(rec(1, b.simpleLmp));
    f.push_back(rec(2, b.simpleCongestion));
    f.push_back(rec(3, b.simpleLoss));
    if (section == kGenAllHours) {
        // The extremes and the spread go with the loss component's column;
        // without the LMP itself they are not known either.
        const auto spread = [&](double value) { return vars.Position(1) < 0 ? std::string("NA") : rec(3, value); };
        f.push_back(spread(b.minLmp));
        f.push_back(spread(b.maxLmp));
        f.push_back(spread(b.stdLmp));
    } else {
        // Three empty fields keep the fuel columns below their titles in the on-peak and off-peak
        // sections.
        f.insert(f.end(), {"", "", ""});
    }
    f.push_back(rec(17, b.fuel1));
    f.push_back(rec(18, b.fuel2));
    f.push_back(rec(19, b.fuelGen1));
    f.push_back(rec(20, b.fuelGen2));
    const int e = static_cast<int>(b.emissionAmount.size());
    for (int k = 1; k <= e; ++k) f.push_back(rec(vars.baseVars + k, b.emissionAmount[static_cast<std::size_t>(k - 1)]));
    for (int k = 1; k <= e; ++k) {
        // The study's emission costs in M$ as its header says.
        const double cost = b.emissionCost[static_cast<std::size_t>(k - 1)] / (study ? 1000.0 : 1.0);
        f.push_back(rec(vars.baseVars + e + k, cost));
    }
    for (double v : b.asServed) f.push_back(GeneralDouble(v));
    for (double v : b.asPrice) f.push_back(GeneralDouble(v));
    for (double v : b.asRevenue) f.push_back(GeneralDouble(v));
    f.push_back(rec(21, static_cast<double>(b.margin)));
    f.push_back(std::to_string(b.starts));
    // The column is in M$ in both kinds that have it. A month's uplift is held in k$ and needs the
    // division; the year's has had it already.
    if (!study) f.push_back(GeneralDouble(monthly ? b.uplift / 1000.0 : b.uplift));
    if (!b.asRevenue.empty()) {
        double as = 0;
        for (double v : b.asRevenue) as += v;
        // AS revenue is kept in dollars, so it is brought to the unit of the energy revenue before
        // the two are added. In a month, 5000 $ of AS revenue and 12 k$ of energy revenue give 17.
        f.push_back(GeneralSingle(static_cast<float>(as / (monthly ? 1000.0 : 1000000.0) + b.revenue)));
    }
    std::string line;
    for (std::size_t k = 0; k < f.size(); ++k) line += (k ? "," : "") + f[k];
    return line + "\r\n";
}

// Indexed by section number, so the order must agree with the blocks: all hours, on-peak,
// off-peak.
const char* kSectionTitles[3] = {"================On-Peak and Off-Peak mixed===================",
                                 "================On-Peak only===================",
                                 "================Off-Peak only==================="};

std::string DatesLine(const GeneratorReportContext& c) {
    return "(From " + std::to_string(c.startMonth) + "/" + std::to_string(c.startDay) + "/" +
           std::to_string(c.startYear) + " to " + std::to_string(c.endMonth) + "/" + std::to_string(c.endDay) + "/" +
           std::to_string(c.endYear) + ")\r\n";
}

}  // namespace

// Lists the months within each section and repeats the header for each month. The values go out
// undivided, because the monthly records are already means over the trials.
std::string GeneratorMonthlyReport(const GeneratorReportContext& c, int year, const GeneratorYearResult& result,
                                   const std::vector<GeneratorSummaryUnit>& units,
                                   const std::vector<std::string>& monthNames) {
    std::string s = Banner(c, FileKind::Monthly);
    s += "Generator Monthly summary for " + std::to_string(year) + "\r\n" + DatesLine(c) + "\r\n\r\n";
    const std::string header = Header(c, FileKind::Monthly);
    for (int section = 0; section < 3; ++section) {
        if (section > 0) s += "\r\n\r\n";
        s += std::string(kSectionTitles[section]) + "\r\n";
        for (int m = result.firstMonth; m <= result.lastMonth; ++m) {
            const auto mi = static_cast<std::size_t>(m - result.firstMonth);
            // A month without an entry in the list of names is shown by its number.
            s += "Month:," + (m >= 1 && static_cast<std::size_t>(m) <= monthNames.size()
                                  ? monthNames[static_cast<std::size_t>(m - 1)]
                                  : std::to_string(m)) +
                 "\r\n" + header;
            for (std::size_t u = 0; u < units.size() && u < result.months.size(); ++u)
                s += Row(c, FileKind::Monthly, units[u], result.months[u][mi].blocks[section], section);
            s += "\r\n";
        }
    }
    return s;
}

std::string GeneratorSummaryReport(const GeneratorReportContext& c, int year,
                                   const std::vector<GeneratorYearSummary>& records,
                                   const std::vector<GeneratorSummaryUnit>& units, bool study) {
    const FileKind kind = study ? FileKind::Study : FileKind::Yearly;
    std::string s = Banner(c, kind);
    s += study ? std::string("Generator Summary\r\n") : "Generator Year " + std::to_string(year) + " Summary\r\n";
    s += DatesLine(c) + "\r\n";
    const std::string header = Header(c, kind);
    for (int section = 0; section < 3; ++section) {
        if (section > 0) s += "\r\n";
        s += std::string(kSectionTitles[section]) + "\r\n" + header;
        for (std::size_t u = 0; u < units.size() && u < records.size(); ++u) {
            // A copy, because the division changes the block and the caller's record must keep its
            // sums over the trials. The averages are finished by now, and DivideSums leaves them
            // as they are.
            GeneratorSummaryBlock b = records[u].blocks[section];
            if (c.trials > 1) DivideSums(b, c.trials);
            s += Row(c, kind, units[u], b, section);
        }
    }
    return s;
}

}  // namespace tq::app
