/*
 * Picks for each CRR the sources that pay best and writes what the CRR is worth with them.
 * RunSellingOption scores a source by its hourly gain on one trial; RunCrrOptimization scores it,
 * trial by trial, by the sink's accumulated congestion less the source's. Both hand the scores to
 * AllocateSellingSources, which fills the best sources first and may lower the CRR's megawatts,
 * and then value the CRR with the chosen sources. The order is fixed: definitions, prices, scores,
 * allocation, rows. With run.allTrials set, a table gathers scores and megawatts per trial and
 * ends as a summary file.
 */
#include "app/core/reports/CrrSelling.h"

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/CalendarDate.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Linear() counts in days, and rounding keeps a tiny fraction from losing one. The first day is
// not counted: 1 to 31 January gives 30, so the day loops run from 0 up to and including this
// number.
int Days(const OleDateTime& from, const OleDateTime& to) {
    return static_cast<int>(std::lround(to.Linear() - from.Linear()));
}

bool IsWeekday(const TimeOfUse& tou, const OleDateTime& d) {
    return DayOfWeek(d.GetYear(), d.GetMonth(), d.GetDay()) < tou.FirstWeekendDay();
}

// Average, on-peak and off-peak LMP, congestion sum, on-peak and off-peak
// congestion sums of one definition's day.
using Figures = std::array<float, 6>;

Figures DefinitionDay(const CrrDefinition& d, const CrrPrices& prices, std::int64_t base,
                      const std::array<bool, 25>& on) {
    // f[0] to f[2] are averages per hour, f[3] to f[5] sums over the day. `base` is the number of
    // hours before the day, so base + h runs from its first to its twenty-fourth hour.
    Figures f{};
    int n = 0;
    for (int h = 1; h <= 24; ++h) n += on[static_cast<std::size_t>(h)] ? 1 : 0;
    for (const auto& e : d.elements) {
        if (e.type < 1 || e.type > 3) continue;
        float G = 0, E = 0, F = 0, u = 0;
        for (int h = 1; h <= 24; ++h) {
            const float l = prices.Lmp(e.busIndex, base + h), c = prices.Congestion(e.busIndex, base + h);
            G += l;
            F += c;
            if (on[static_cast<std::size_t>(h)]) {
                E += l;
                u += c;
            }
        }
        f[0] += e.weight * G / 24.0f;
        // Without on-peak hours the on-peak average stays 0, which the period rows take as the
        // sign of a day to leave out of their on-peak average.
        if (n > 0) f[1] += e.weight * E / static_cast<float>(n);
        f[2] += e.weight * (G - E) / static_cast<float>(24 - n);
        f[3] += e.weight * F;
        f[4] += e.weight * u;
        f[5] += e.weight * (F - u);
    }
    // Turns the weighted sums into weighted means: weights 1 and 3 with averages 20 and 40 give
    // (20 + 120) / 4 = 35.
    for (float& v : f) v /= d.weightSum;
    return f;
}

// The six day figures of the imported prices of the node named `node`.
Figures ExternalFigures(const ExternalDayRows& rows, const std::string& node, const OleDateTime& date,
                        const TimeOfUse& tou) {
    const ExternalDayFigures f = ExternalDayPrices(rows, node, date, tou);
    return {f.average, f.onPeakAverage, f.offPeakAverage, f.congestion, f.onPeakCongestion, f.offPeakCongestion};
}

std::string G(float v) { return GeneralSingle(v); }

std::string GetFileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Fills greedily, largest gain first. With gains 5, 9 and -1, weights 30, 50 and 100, and 60 MW,
// the second source gets 50 and the first the remaining 10. The result is in index order, not in
// order of gain. A zero or negative `mw` places nothing and stays as it is.
std::vector<AllocatedSource> AllocateSellingSources(const std::vector<float>& gains, const std::vector<float>& weights,
                                                    std::int32_t& mw) {
    std::vector<bool> chosen(gains.size(), false);
    std::vector<float> placed(gains.size(), 0.0f);
    float remaining = static_cast<float>(mw);
    while (remaining > 0) {
        // Only a positive gain qualifies, and the strict comparison leaves a tie to the earlier
        // source.
        int best = -1;
        for (std::size_t i = 0; i < gains.size(); ++i)
            if (!chosen[i] && gains[i] > 0 && (best < 0 || gains[i] > gains[static_cast<std::size_t>(best)]))
                best = static_cast<int>(i);
        if (best < 0) {
            // No paying source is left, so the CRR shrinks to what was placed: 100 MW with 20
            // unplaced becomes 80. The caller sees the lowered figure through the reference.
            mw = static_cast<std::int32_t>(WholeMegawatts(static_cast<double>(static_cast<float>(mw) - remaining)));
            break;
        }
        const auto b = static_cast<std::size_t>(best);
        // Marking a source uses it up, so the search ends even when weights are 0. A source of
        // weight 0 is returned with 0 MW, which is why callers test a.mw before printing.
        chosen[b] = true;
        if (weights[b] > remaining) {
            placed[b] = remaining;
            remaining = 0;
        } else {
            placed[b] = weights[b];
            remaining -= weights[b];
        }
    }
    std::vector<AllocatedSource> out;
    for (std::size_t i = 0; i < gains.size(); ++i)
        if (chosen[i]) out.push_back({i, placed[i]});
    return out;
}

bool RunSellingOption(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                      std::vector<std::string>& log, const std::function<void(const std::string&)>& status) {
    CrrSelection sel = ReadCrrSelectionForReport(db, run, "OptimizeCRR");
    refusal = sel.refusal;
    log = sel.log;
    // Unlike in RunCrrValuation, log lines alone do not stop the run: a CRR that lacks a
    // definition is left out by valid() and the others are valued. `log` keeps the lines for the
    // caller.
    if (!refusal.empty()) return false;
    // A CRR is valid when every source and sink has its definition.
    auto valid = [&sel](const SelectedCrr& c) {
        // An empty side is refused as well, as the means below divide by the side's weight sum.
        // Later code dereferences sel.Source and sel.Sink without a test on the strength of this
        // check.
        if (c.sources.empty() || c.sinks.empty()) return false;
        for (const auto& s : c.sources)
            if (!sel.Source(s.id)) return false;
        for (const auto& s : c.sinks)
            if (!sel.Sink(s.id)) return false;
        return true;
    };
    std::map<std::int32_t, std::string> subtypes;
    for (db::Statement st = db.Prepare("SELECT ID, SubType FROM FTR_Source"); st.Step();)
        subtypes.emplace(st.GetInt(0), std::string(TrimWhitespace(st.GetText(1))));
    if (status) status("Retrieving Simulation Data ...");
    CrrPrices prices;
    const int trial = run.trials.empty() ? 0 : run.trials.front();
    // The bus prices rewrite the log; the lines naming the CRRs left out
    // stay ahead of the missing bus elements, for the question at the end.
    ReadCrrBuses(prices, sel, run, trial, sel.log);
    prices.ReadAreasZones(db, run.casePath, sel, run.reportStart, run.reportEnd, trial);
    prices.ReadGeneration(run.casePath, run.reportStart, run.reportEnd, trial);
    const std::array<bool, 25> weekdayWindow = DayTypeWindow(tou, true), weekendWindow = DayTypeWindow(tou, false);
    // The gains always come from the simulated hours; with "External
    // Imported" the valuation takes the imported figures of the nodes named
    // like the sources and sinks.
    const ExternalDayRows external = run.externalPrices ? ExternalPriceRows(run.casePath) : ExternalDayRows{};

    // Gains and allocation of every valid CRR first; the valuation follows.
    struct Sold {
        SelectedCrr crr;
        int days = 0;
        std::vector<AllocatedSource> chosen;
    };
    std::vector<Sold> sold;
    for (const SelectedCrr& crr : sel.crrs) {
        if (!valid(crr)) continue;
        // The reference is good until the next emplace_back, which may move the vector's items;
        // each pass takes a new one.
        Sold& entry = sold.emplace_back();
        entry.crr = crr;
        SelectedCrr& c = entry.crr;
        const int days = entry.days = Days(c.start, c.end);
        // Selling gains.
        std::vector<float> gains(c.sources.size(), 0.0f), weights;
        for (const auto& s : c.sources) weights.push_back(s.weight);
        for (int day = 0; day <= days; ++day) {
            if (status) status("Calculating congestion cost on # " + std::to_string(day + 1) + " day");
            const OleDateTime date = c.start.AddDays(day);
            const bool weekday = IsWeekday(tou, date);
            // Hours between the report start and this day: two days in gives 48, and hour 5 is
            // then index 53.
            const std::int64_t base = static_cast<std::int64_t>(Days(run.reportStart, date)) * 24;
            for (int h = 1; h <= 24; ++h) {
                // On-peak here means the weekday window alone, so pattern 3 takes weekend hours
                // along with weekday off-peak ones. Under a pattern other than 1 to 3 no hour
                // counts, the gains stay 0 and no source is chosen.
                const bool inWindow = weekday && weekdayWindow[static_cast<std::size_t>(h)];
                const bool counts = c.pattern == 1 || (c.pattern == 2 && inWindow) || (c.pattern == 3 && !inWindow);
                if (!counts) continue;
                const std::int64_t x = base + h;
                // Two nested means: each sink's elements by element weight, then the sinks by
                // their own weights. It is the same for every source, so it is taken once per
                // hour.
                float sink = 0;
                for (const auto& m : c.sinks) {
                    const CrrDefinition* d = sel.Sink(m.id);
                    float v = 0;
                    for (const auto& e : d->elements) v += e.weight * prices.Congestion(e.busIndex, x);
                    sink += v / d->weightSum * m.weight;
                }
                sink /= c.sinkWeightSum;
                for (std::size_t k = 0; k < c.sources.size(); ++k) {
                    const CrrDefinition* d = sel.Source(c.sources[k].id);
                    // The source's quantity is a single-precision sum,
                    // rounded after each bus is added.
                    float ck = 0, lk = 0, gen = 0;
                    for (const auto& e : d->elements) {
                        ck += e.weight * prices.Congestion(e.busIndex, x);
                        lk += e.weight * prices.Lmp(e.busIndex, x);
                        gen = static_cast<float>(gen + prices.Generation(e.busIndex, x));
                    }
                    ck /= d->weightSum;
                    lk /= d->weightSum;
                    const auto st = subtypes.find(c.sources[k].id);
                    const std::string subtype = st == subtypes.end() ? "" : st->second;
                    float p = 0, v = 0;
                    // Sets the quantity p and the unit cost v. With TH the cost equals the price,
                    // so the first term of the gain drops out; SP takes a fixed 50; the rest use
                    // the hour's generation instead of the source's weight.
                    if (subtype == "TH") {
                        p = c.sources[k].weight;
                        v = lk;
                    } else if (subtype == "SP") {
                        p = c.sources[k].weight;
                        v = 50;
                    } else {
                        p = gen;
                        v = 0;  // no hourly unit cost is recorded
                    }
                    // The margin on the quantity less the congestion from source to sink. For SP
                    // with p 10, lk 80, sink 5 and ck 2 the hour adds 10 * 30 - 10 * 3 = 270; for
                    // TH only the -30 remains.
                    gains[k] += p * (lk - v) - p * (sink - ck);
                }
            }
        }
        // Allocation.
        entry.chosen = AllocateSellingSources(gains, weights, c.mw);
    }

    OutputFile output(run.outputPath);
    std::ostream& out = output.Stream();
    out << kSellingHeader << "\r\n";
    // On from the valuation to the end of the run.
    const HourglassOn busy(run.hourglass);
    for (const Sold& entry : sold) {
        const SelectedCrr& c = entry.crr;
        const int days = entry.days;
        const std::vector<AllocatedSource>& chosen = entry.chosen;
        out << "\r\nOptimized Source List for CRR '" << c.name << "': \r\n";
        if (chosen.empty()) {
            out << "No source has been selected.\r\n";
            continue;
        }
        float mwSum = 0;
        for (const auto& a : chosen) {
            if (a.mw > 0) out << "[ " << c.sources[a.index].name << "]," << G(a.mw) << ", MW \r\n";
            mwSum += a.mw;
        }
        // Valuation. A CRR's period rows sum its own days only: days left
        // over after its last full period are not carried into the next CRR.
        std::array<float, 12> sums{};
        // Days of the current period on which both on-peak averages are 0; they are taken off the
        // divisor of the on-peak averages below.
        int noOnPeak = 0;
        const float mw = static_cast<float>(c.mw);
        for (int day = 0; day <= days; ++day) {
            const OleDateTime date = c.start.AddDays(day);
            if (status) status(CrrDayLabel(c.name, day + 1));
            // Left at zero for a day outside the report dates, the span for which prices were
            // read. Such a day still gives a daily row, or goes into the period's sums as zeros.
            Figures src{}, snk{};
            if (!(date < run.reportStart || date > run.reportEnd)) {
                const auto& on = IsWeekday(tou, date) ? weekdayWindow : weekendWindow;
                const std::int64_t base = static_cast<std::int64_t>(Days(run.reportStart, date)) * 24;
                for (const auto& a : chosen) {
                    const CrrSide& side = c.sources[a.index];
                    const Figures f = external ? ExternalFigures(external, side.name, date, tou)
                                               : DefinitionDay(*sel.Source(side.id), prices, base, on);
                    for (int i = 0; i < 6; ++i) src[static_cast<std::size_t>(i)] += f[static_cast<std::size_t>(i)] * a.mw;
                }
                // The allotted megawatts serve as weights: 50 MW at 30 and 10 MW at 60 give 2100 /
                // 60 = 35.
                for (float& v : src) v /= mwSum;
                for (const auto& m : c.sinks) {
                    const Figures f = external ? ExternalFigures(external, m.name, date, tou)
                                               : DefinitionDay(*sel.Sink(m.id), prices, base, on);
                    for (int i = 0; i < 6; ++i) snk[static_cast<std::size_t>(i)] += f[static_cast<std::size_t>(i)] * m.weight;
                }
                for (float& v : snk) v /= c.sinkWeightSum;
            }
            // On-peak averages come in as text, since a period divides them by its own number of
            // days or shows 0. The value is the sink's congestion sum less the source's, times the
            // CRR's megawatts: 48 less 24 at 10 MW gives 240.
            auto row = [&](const std::string& label, const Figures& s, const Figures& k, const std::string& onSrc,
                           const std::string& onSnk) {
                const std::string all = G(s[0]) + "," + G(k[0]) + "," + G((k[3] - s[3]) * mw);
                const std::string onp = onSrc + "," + onSnk + "," + G((k[4] - s[4]) * mw);
                const std::string off = G(s[2]) + "," + G(k[2]) + "," + G((k[5] - s[5]) * mw);
                // The pattern decides which groups of three columns are zeroed: 1 keeps all of
                // them, 2 keeps on-peak and 3 keeps off-peak. The number of columns stays the
                // same, so the rows fit one heading.
                out << c.id << ',' << c.name << ',' << label << ',' << c.mw << ','
                    << (c.pattern == 1 ? all : "0,0,0") << ',' << (c.pattern == 3 ? "0,0,0" : onp) << ','
                    << (c.pattern == 2 ? "0,0,0" : off) << "\r\n";
            };
            if (run.period == CrrPeriod::Daily) {
                row(FormatDateMDY(date), src, snk, G(src[1]), G(snk[1]));
                continue;
            }
            // Source figures fill places 0 to 5 and sink figures 6 to 11, so sums[7] further down
            // is the sink's on-peak average.
            for (int i = 0; i < 6; ++i) {
                sums[static_cast<std::size_t>(i)] += src[static_cast<std::size_t>(i)];
                sums[static_cast<std::size_t>(i + 6)] += snk[static_cast<std::size_t>(i)];
            }
            if (src[1] == 0 && snk[1] == 0) ++noOnPeak;
            // A period row falls due on the last day of a month, quarter or year, found by looking
            // at the day after. A CRR that ends on 15 May gets no monthly row for May.
            const OleDateTime next = date.AddDays(1);
            const int y = date.GetYear(), m = date.GetMonth();
            int n = 0;
            std::string label;
            if (run.period == CrrPeriod::Monthly && next.GetDay() == 1) {
                n = GetDaysInMonth(m, y);
                label = GetMonthName(m) + " " + std::to_string(y);
            } else if (run.period == CrrPeriod::Quarterly && next.GetDay() == 1 && (next.GetMonth() - 1) % 3 == 0) {
                // `m` is the quarter's last month. January and March give the 62, so the first
                // quarter has 90 days, or 91 in a leap year; the second has 91 and the other two
                // 92.
                n = m == 3 ? GetDaysInMonth(2, y) + 62 : m == 6 ? 91 : 92;
                label = std::to_string(y) + " -- " +
                        (m == 3 ? "1st Quarter" : m == 6 ? "2nd Quarter" : m == 9 ? "3rd Quarter" : "4th Quarter");
            } else if (run.period == CrrPeriod::Yearly && next.GetYear() != y) {
                n = GetDaysInYear(y);
                label = std::to_string(y);
            }
            if (n == 0) continue;
            Figures s{}, k{};
            for (int i = 0; i < 6; ++i) {
                const bool average = i < 3;
                s[static_cast<std::size_t>(i)] = sums[static_cast<std::size_t>(i)] / (average ? static_cast<float>(n) : 1.0f);
                k[static_cast<std::size_t>(i)] =
                    sums[static_cast<std::size_t>(i + 6)] / (average ? static_cast<float>(n) : 1.0f);
            }
            // A 31-day month with 9 days lacking on-peak prices divides by 22. With no day left
            // the text 0 takes the place of a division by zero.
            const int onDays = n - noOnPeak;
            const std::string onSrc = onDays == 0 ? "0" : G(sums[1] / static_cast<float>(onDays));
            const std::string onSnk = onDays == 0 ? "0" : G(sums[7] / static_cast<float>(onDays));
            row(label, s, k, onSrc, onSnk);
            sums = {};
            noOnPeak = 0;
        }
    }
    if (!out) throw std::runtime_error("Cannot write " + run.outputPath);
    output.Commit();
    // "Calculating was completed." is the caller's, after its question
    // about a partial result.
    return true;
}


// Keeps the output file's name but places the file in the case folder: Opt.csv with MC_Summary
// becomes Opt_MC_Summary.csv there. As in AddFileSuffix, four characters are cut from the name
// whatever they are.
std::string CrrOptimizationSideFile(const CrrValuationRun& run, const std::string& suffix) {
    const std::string name = GetFileNameOf(run.outputPath);
    const auto dot = run.outputPath.rfind('.');
    const std::string ext = dot == std::string::npos ? run.outputPath : run.outputPath.substr(dot + 1);
    return run.casePath + "/" + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "_" + suffix + "." + ext;
}

std::string OptimisedValuationHeader(bool ercot) {
    if (ercot)
        return "MC_Trial,CRR_ID,CRR_Name,Period,MW,SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),CRR_Value_Ave($),"
               "SR_LMP_PkWD($/MWh),SK_LMP_PkWD($/MWh),CRR_Value_PkWD($),SR_LMP_PkWE($/MWh),SK_LMP_PkWE($/MWh),"
               "CRR_Value_PkWE($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),CRR_Value_OffPk($)";
    return "MC_Trial,CRR_ID,CRR_Name,Period,MW,SR_LMP_Ave($/MWh),SK_LMP_Ave($/MWh),CRR_Value_Ave($),"
           "SR_LMP_OnPk($/MWh),SK_LMP_OnPk($/MWh),CRR_Value_OnPk($),SR_LMP_OffPk($/MWh),SK_LMP_OffPk($/MWh),"
           "CRR_Value_OffPk($)";
}

namespace {

// The accumulation of one definition over the CRR's days for a pattern.
float PatternAccumulation(const CrrDefinition& d, const SelectedCrr& c, const CrrPrices& prices, const TimeOfUse& tou,
                          const OleDateTime& reportStart) {
    float acc = 0;
    const int days = Days(c.start, c.end);
    for (int day = 0; day <= days; ++day) {
        const OleDateTime date = c.start.AddDays(day);
        const bool holiday = tou.IsHoliday(date);
        // A holiday counts as no weekday, so any on-peak hours it has go to K with those of the
        // weekend.
        const bool wd = !holiday && IsWeekday(tou, date);
        const int doy = DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay());
        bool on[25] = {};
        for (int h = 1; h <= 24; ++h) on[h] = tou.IsOnPeakHour(date.GetMonth(), doy, date.GetYear(), h);
        const std::int64_t base = static_cast<std::int64_t>(Days(reportStart, date)) * 24;
        float dayValue = 0;
        for (const auto& e : d.elements) {
            float A = 0, W = 0, K = 0;
            if (e.type >= 1 && e.type <= 3)
                for (int h = 1; h <= 24; ++h) {
                    const float y = prices.Congestion(e.busIndex, base + h);
                    A += y;
                    if (on[h]) (wd ? W : K) += y;
                }
            float v = 0;
            // W holds weekday on-peak congestion, K that of the other days, A all hours. With A
            // 100, W 60 and K 10, patterns 2 and 4 give 60, 3 gives 40 and 5 gives 10; pattern 3
            // therefore includes K.
            switch (c.pattern) {
                case 1: v = A; break;
                case 2:
                case 4: v = W; break;
                case 3: v = A - W; break;
                case 5: v = K; break;
                default: v = 0; break;
            }
            dayValue += v * e.weight;
        }
        // Each day is reduced to the definition's weighted mean before it is added; the days
        // themselves are summed, so the result grows with the length of the CRR.
        acc += dayValue / d.weightSum;
    }
    return acc;
}

// The same from imported prices: the node's daily congestion sums, unweighted;
// PeakWD and PeakWE add nothing.
float ExternalAccumulation(const ExternalDayRows& rows, const std::string& node, const SelectedCrr& c,
                           const TimeOfUse& tou) {
    float acc = 0;
    const int days = Days(c.start, c.end);
    for (int day = 0; day <= days; ++day) {
        // The pattern is the same on every day, so this ends the loop on its first pass and
        // returns 0.
        if (c.pattern < 1 || c.pattern > 3) break;
        const ExternalDayFigures f = ExternalDayPrices(rows, node, c.start.AddDays(day), tou);
        acc += c.pattern == 1 ? f.congestion : c.pattern == 2 ? f.onPeakCongestion : f.offPeakCongestion;
    }
    return acc;
}

long TouHours(const SelectedCrr& c, const TimeOfUse& tou) {
    const int days = Days(c.start, c.end) + 1;
    long s = 0;
    for (int day = 0; day < days; ++day) {
        const OleDateTime date = c.start.AddDays(day);
        // With EnableERCOTCRR set a holiday's on-peak hours count; otherwise the whole day is left
        // out of s, and its 24 hours fall to pattern 3.
        if (tou.IsHoliday(date) && !tou.EnableERCOTCRR()) continue;
        const int doy = DayOfYear(date.GetYear(), date.GetMonth(), date.GetDay());
        for (int h = 1; h <= 24; ++h) s += tou.IsOnPeakHour(date.GetMonth(), doy, date.GetYear(), h) ? 1 : 0;
    }
    // 31 days with 352 on-peak hours give 744 for pattern 1 and 392 for pattern 3. The result is
    // used as a divisor, and the writers print 0 when it is 0.
    switch (c.pattern) {
        case 1: return 24L * days;
        case 2:
        case 4:
        case 5: return s;
        case 3: return 24L * days - s;
        default: return 0;
    }
}

}  // namespace

namespace {

// One source of a CRR across the trials. Both vectors have a place per trial from the start, so a
// trial whose definitions fail, or that allots the source nothing, leaves a 0 there.
struct TableSource {
    std::string name;
    float capacity = 0;
    std::vector<float> mw, score;  // per trial
};
struct TableCrr {
    std::int32_t id = 0;
    std::string name;
    std::int32_t mw = 0;
    long touHours = 0;
    std::vector<TableSource> sources;
};

// Ranks of values: the largest gets 1.
std::vector<int> Ranks(std::vector<float> values) {
    std::vector<int> index(values.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(i);
    // Orders the values upwards and carries `index` along. Values 5, 9, 1 leave it at 2, 0, 1,
    // from which the loop below gives ranks 2, 1, 3. Equal values still get different ranks. The
    // test keeps an upper bound of -1 away from the sort.
    if (!values.empty()) QuickSort(values, index, 0, static_cast<int>(values.size()) - 1);
    std::vector<int> rank(values.size());
    for (std::size_t r = 0; r < index.size(); ++r)
        rank[static_cast<std::size_t>(index[r])] = static_cast<int>(index.size() - r);
    return rank;
}

void WriteMonteCarloSummary(const std::string& path, const std::vector<TableCrr>& table, int trials) {
    OutputFile output(path);
    std::ostream& out = output.Stream();
    const std::string stars = "******,******,******,******,******,******,******,******,******,******,";
    for (const TableCrr& c : table) {
        out << c.name << "\r\n\r\n, Accumulated LMP Congestion Difference Between Source and Sink\r\n($),";
        for (int t = 1; t <= trials; ++t) out << 'T' << t << ',';
        out << "AllTrialAvg,AllTrialAvg_TOU,\r\n";
        std::vector<float> means, sums;
        for (const TableSource& s : c.sources) {
            // Sum and mean are both kept: the mean is printed and ranked, the sum decides the
            // allocation at the end. The divisor is the number of trials run, failed ones
            // included.
            float sum = 0;
            for (float v : s.score) sum += v;
            const float mean = sum / static_cast<float>(trials);
            sums.push_back(sum);
            means.push_back(mean);
            out << s.name << ',';
            for (float v : s.score) out << G(v) << ',';
            out << G(mean) << ','
                << (c.touHours == 0 ? std::string("0") : GeneralDouble(static_cast<double>(mean) / c.touHours)) << ",\r\n";
        }
        // One list of ranks per trial and a last one for the means, each in the order of
        // c.sources, so a printed line reads r[k] across them.
        std::vector<std::vector<int>> ranks;
        for (int t = 0; t < trials; ++t) {
            std::vector<float> v;
            for (const TableSource& s : c.sources) v.push_back(s.score[static_cast<std::size_t>(t)]);
            ranks.push_back(Ranks(v));
        }
        ranks.push_back(Ranks(means));
        out << "\r\n, CRR Optimization - Congestion Ranking for All Sources\r\n(Order),";
        for (int t = 1; t <= trials; ++t) out << 'T' << t << ',';
        out << "AllTrialAvg,\r\n";
        for (std::size_t k = 0; k < c.sources.size(); ++k) {
            out << c.sources[k].name << ',';
            for (const auto& r : ranks) out << r[k] << ',';
            out << "\r\n";
        }
        out << "\r\n, CRR Optimization - MW Amount Selection for All Sources\r\n(MW),";
        for (int t = 1; t <= trials; ++t) out << 'T' << t << ',';
        out << "\r\n";
        for (const TableSource& s : c.sources) {
            out << s.name << ',';
            for (float v : s.mw) out << G(v) << ',';
            out << "\r\n";
        }
        std::vector<float> capacities;
        for (const TableSource& s : c.sources) capacities.push_back(s.capacity);
        std::int32_t mw = c.mw;
        // Allocates anew on the scores summed over the trials; it is not a blend of the trials'
        // own allocations. The local `mw` takes any lowering, as the table keeps the amount asked
        // for.
        const auto chosen = AllocateSellingSources(sums, capacities, mw);
        out << "\r\nOverall Optimized Source List for CRR '" << c.name << "': \r\n";
        for (const auto& a : chosen)
            if (a.mw > 0)
                out << c.sources[a.index].name << ',' << G(a.mw) << " [MW], " << G(sums[a.index])
                    << " [$] (Accumulated LMP Congestion) \r\n";
        out << "\r\n" << stars << "\r\n";
    }
    if (!out) throw std::runtime_error("Cannot write " + path);
    output.Commit();
}

}  // namespace

bool RunCrrOptimization(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                        std::vector<std::string>& log, const std::function<void(const std::string&)>& status) {
    // Both files are begun before any definition is read, so a run whose trials all fail on their
    // definitions still commits them with their headings.
    OutputFile output(run.outputPath);
    std::ostream& out = output.Stream();
    out << OptimisedValuationHeader(tou.EnableERCOTCRR()) << "\r\n";
    const std::string listPath = CrrOptimizationSideFile(run, "Full_Source_Congestion_List");
    OutputFile listOutput(listPath);
    std::ostream& list = listOutput.Stream();
    list << kSourceCongestionHeader << "\r\n\r\n";
    bool result = true;
    const int trialCount = static_cast<int>(run.trials.size());
    std::vector<TableCrr> table;
    if (run.allTrials)
        for (const CrrListEntry& e : run.entries) {
            TableCrr t;
            t.id = e.id;
            t.name = e.name;
            t.mw = CrrMegawatts(e.mw);
            // The trimmed name is the key by which each trial later finds its source in the table.
            // The left join keeps an element whose source has no definition.
            db::Statement st = db.Prepare(
                "SELECT FTR_Element.ElementWeight, FTR_Source.Name FROM FTR_Element LEFT JOIN FTR_Source ON "
                "FTR_Source.ID = FTR_Element.ElementID WHERE FTR_Element.ElementType = 'Source' AND "
                "FTR_Element.FTRID = ? ORDER BY FTR_Element.rowid");
            st.BindInt64(1, e.id);
            while (st.Step())
                t.sources.push_back({std::string(TrimWhitespace(st.GetText(1))), static_cast<float>(st.GetDouble(0)),
                                     std::vector<float>(static_cast<std::size_t>(trialCount)),
                                     std::vector<float>(static_cast<std::size_t>(trialCount))});
            table.push_back(std::move(t));
        }
    // Imported prices: one store for every trial; no option hours.
    const ExternalDayRows external = run.externalPrices ? ExternalPriceRows(run.casePath) : ExternalDayRows{};
    int trialIndex = -1;
    // On from the first trial's report block to the close of the files.
    std::optional<HourglassOn> busy;
    for (int trial : run.trials) {
        // Counted before the definitions can fail, so each trial keeps its own column in the
        // table.
        ++trialIndex;
        // Each trial reads the definitions anew into a new log, which its
        // bus prices then rewrite.
        CrrSelection sel = ReadCrrSelectionForReport(db, run, "OptimizeCRR");
        refusal = sel.refusal;
        log = sel.log;
        // The run's result is that of its last trial.
        result = refusal.empty() && log.empty();
        if (!result) {
            if (run.selectionFailed) run.selectionFailed(refusal, log);
            continue;
        }
        if (status) status("Retrieving Simulation Data ...");
        CrrPrices prices;
        if (!external) {
            // The returned lines are dropped, so `log` speaks of definitions alone and missing bus
            // elements do not make the result false.
            ReadCrrBuses(prices, sel, run, trial);
            prices.ReadAreasZones(db, run.casePath, sel, run.reportStart, run.reportEnd, trial);
            if (sel.hasOption) ComputeOptionHours(sel, prices, run.reportStart);
        }
        // Every CRR is scored and its sources chosen before the report
        // file gets any CRR's block.
        std::vector<std::vector<AllocatedSource>> chosenOf(sel.crrs.size());
        std::vector<std::vector<float>> scoresOf(sel.crrs.size());
        for (std::size_t i = 0; i < sel.crrs.size(); ++i) {
            SelectedCrr& c = sel.crrs[i];
            const auto accumulation = [&](const CrrSide& side, const CrrDefinition* d) {
                if (external) return ExternalAccumulation(external, side.name, c, tou);
                return d ? PatternAccumulation(*d, c, prices, tou, run.reportStart) : 0.0f;
            };
            // The first sink stands for the whole CRR; the score takes in no other.
            const float sinkAcc =
                c.sinks.empty() ? 0.0f : accumulation(c.sinks.front(), sel.Sink(c.sinks.front().id));
            std::vector<float>& scores = scoresOf[i];
            std::vector<float> capacities;
            for (const auto& s : c.sources) {
                // Congestion at the sink less that at the source over the CRR's days: 120 less 45
                // scores 75. A source that equals or exceeds the sink gets no megawatts, as only
                // positive scores are allotted.
                scores.push_back(sinkAcc - accumulation(s, sel.Source(s.id)));
                capacities.push_back(s.weight);
            }
            const long tou_ = TouHours(c, tou);
            if (!table.empty()) {
                TableCrr& row = table[i];  // the table has the selected list's order
                row.touHours = tou_;
                for (std::size_t k = 0; k < c.sources.size(); ++k)
                    for (auto& ts : row.sources)
                        if (ts.name == c.sources[k].name) ts.score[static_cast<std::size_t>(trialIndex)] = scores[k];
            }
            list << c.name << "\r\n";
            for (std::size_t k = 0; k < c.sources.size(); ++k)
                list << trial << ',' << c.sources[k].name << ',' << G(capacities[k]) << ',' << G(scores[k]) << ','
                     << (tou_ == 0 ? std::string("0") : GeneralDouble(static_cast<double>(scores[k]) / tou_)) << "\r\n";
            list << "\r\n";
        }
        for (std::size_t i = 0; i < sel.crrs.size(); ++i) {
            std::vector<float> capacities;
            for (const auto& s : sel.crrs[i].sources) capacities.push_back(s.weight);
            chosenOf[i] = AllocateSellingSources(scoresOf[i], capacities, sel.crrs[i].mw);
        }
        if (!busy) busy.emplace(run.hourglass);
        for (std::size_t i = 0; i < sel.crrs.size(); ++i) {
            const SelectedCrr& c = sel.crrs[i];
            const std::vector<AllocatedSource>& chosen = chosenOf[i];
            const std::vector<float>& scores = scoresOf[i];
            TableCrr* row = table.empty() ? nullptr : &table[i];
            out << "\r\nOptimized Source List for CRR '" << c.name << "': \r\n";
            if (chosen.empty()) {
                out << "No source has been selected.\r\n";
                continue;
            }
            // A copy that keeps the chosen sources alone, each weighted by its allotted megawatts,
            // and takes over the possibly lowered `mw`. `c` must stay whole, because a.index
            // counts in its full source list.
            SelectedCrr optimised = c;
            optimised.sources.clear();
            optimised.sourceWeightSum = 0;
            for (const auto& a : chosen) {
                CrrSide side = c.sources[a.index];
                if (a.mw > 0) {
                    out << side.name << ',' << G(a.mw) << ", [MW], " << G(scores[a.index])
                        << ", [$] (Accumulated LMP Congestion Diff) \r\n";
                    if (row)
                        for (auto& ts : row->sources)
                            if (ts.name == side.name) ts.mw[static_cast<std::size_t>(trialIndex)] = a.mw;
                }
                side.weight = a.mw;
                optimised.sourceWeightSum += a.mw;
                optimised.sources.push_back(side);
            }
            // Copied whole to carry the definitions along, then cut down to this one CRR.
            CrrSelection one = sel;
            one.crrs = {optimised};
            CrrReportOptions options{run.period, run.reportStart, run.reportEnd, run.monteCarlo, true, false, nullptr, {}};
            if (external) options.external = &external;
            options.status = status;
            WriteCrrValuation(out, trial, one, prices, tou, options);
        }
    }
    if (!out || !list) throw std::runtime_error("Cannot write " + run.outputPath);
    output.Finish();
    listOutput.Finish();
    output.Commit();
    listOutput.Commit();
    // Written after the two reports are in place, so a failure here leaves them standing.
    if (run.allTrials) WriteMonteCarloSummary(CrrOptimizationSideFile(run, "MC_Summary"), table, trialCount);
    busy.reset();
    // The caller tells the end, after its question about a partial result.
    return result;
}

}  // namespace tq::app
