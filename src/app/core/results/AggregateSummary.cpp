/*
 * Turns hourly variable values of aggregates into monthly, yearly and study figures and writes
 * them as CSV report text. SummarizeYear matches file elements to the wanted rows, then feeds each
 * hour record to AddHour. At month end Close passes the sums to the year record before converting
 * the month to report units; CloseYear later does the same conversion for the year. These closing
 * steps divide in place, so each must run once, after the last value has been added. SummaryHeader
 * and SummaryRow share one column order, on which both report functions rely.
 */
#include "app/core/results/AggregateSummary.h"

#include <cctype>
#include <cmath>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "common/TextCase.h"
#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/results/StudySummary.h"

namespace tq::app {

namespace {

// Relies on the default rounding mode, where halves go to the even neighbour: 0.125 becomes 12.5,
// then 12, then 0.12.
double Round2(float v) { return std::nearbyint(static_cast<double>(v) * 100.0) / 100.0; }

void AddVector(std::vector<double>& into, const std::vector<double>& from, double factor) {
    // Growing the target lets a record that was never sized take the sums; a shorter source leaves
    // the remaining entries unchanged.
    if (into.size() < from.size()) into.resize(from.size(), 0.0);
    for (std::size_t i = 0; i < from.size(); ++i) into[i] += from[i] * factor;
}

void DivideVector(std::vector<double>& v, double n) {
    for (double& x : v) x /= n;
}

// Prices / hours and money k$ -> M$ of one section.
void ToReportUnits(SummaryQuantities& q, double hours) {
    q.lmpGen /= hours;
    q.lmpLoad /= hours;
    q.lmpEnergy /= hours;
    q.lmpSimple /= hours;
    q.lossComponent /= hours;
    q.congestionComponent /= hours;
    q.genRevenue /= 1000;
    q.loadPayment /= 1000;
    q.unservedCost /= 1000;
    q.genCost /= 1000;
}

}  // namespace

void SummaryQuantities::Clear(int emissionTypes, int asTypes) {
    *this = SummaryQuantities{};
    emissionAmount.assign(static_cast<std::size_t>(std::max(emissionTypes, 0)), 0.0);
    emissionCost = emissionAmount;
    asRequirement.assign(static_cast<std::size_t>(std::max(asTypes, 0)), 0.0);
    asServed = asPrice = asRevenue = asRequirement;
}

// Sums averages as well as totals. After several records have been added, the averages mean
// something only once DivideAverages or a closing method has divided them.
void SummaryQuantities::Add(const SummaryQuantities& o, double f) {
    lmpGen += o.lmpGen * f;
    lmpLoad += o.lmpLoad * f;
    lmpEnergy += o.lmpEnergy * f;
    lmpSimple += o.lmpSimple * f;
    lossComponent += o.lossComponent * f;
    congestionComponent += o.congestionComponent * f;
    generation += o.generation * f;
    genRevenue += o.genRevenue * f;
    genCost += o.genCost * f;
    served += o.served * f;
    losses += o.losses * f;
    loadPayment += o.loadPayment * f;
    unserved += o.unserved * f;
    unservedCost += o.unservedCost * f;
    AddVector(emissionAmount, o.emissionAmount, f);
    AddVector(emissionCost, o.emissionCost, f);
    AddVector(asRequirement, o.asRequirement, f);
    AddVector(asServed, o.asServed, f);
    AddVector(asPrice, o.asPrice, f);
    AddVector(asRevenue, o.asRevenue, f);
}

// Leaves energy, money, emissions and asRevenue alone, since those are totals that stay summed.
void SummaryQuantities::DivideAverages(double n) {
    lmpGen /= n;
    lmpLoad /= n;
    lmpEnergy /= n;
    lmpSimple /= n;
    lossComponent /= n;
    congestionComponent /= n;
    DivideVector(asRequirement, n);
    DivideVector(asServed, n);
    DivideVector(asPrice, n);
}

void AggregateMonthRecord::Clear(int emissionTypes, int asTypes) {
    for (auto& s : sections) s.Clear(emissionTypes, asTypes);
}

void AggregateMonthRecord::AddHour(const ExpandedVariables& vars, const std::vector<float>& values, bool onPeak) {
    auto v = [&](int x) {
        // Variable numbers start at 1 while the vector starts at 0; a number outside the vector
        // reads as 0.
        return x >= 1 && static_cast<std::size_t>(x) <= values.size() ? values[static_cast<std::size_t>(x - 1)] : 0.0f;
    };
    const int e = vars.emissionTypes, a = vars.asTypes, last = vars.lastEmissionVar;
    // Each hour is counted twice: first in the all-hours section, then in the section of its own
    // class.
    for (int pass = 0; pass < 2; ++pass) {
        SummaryQuantities& q = sections[pass == 0 ? kAllHours : (onPeak ? kOnPeak : kOffPeak)];
        // Because only the first pass rounds, the all-hours section can differ slightly from
        // on-peak plus off-peak. An on-peak value of 1.126 adds 1.13 to the mixed section and
        // about 1.126 to the on-peak one.
        auto val = [&](int x) { return pass == 0 ? Round2(v(x)) : static_cast<double>(v(x)); };
        q.lmpGen += val(1);
        q.lmpLoad += val(2);
        q.lmpEnergy += val(3);
        q.lmpSimple += val(4);
        q.generation += val(5);
        q.genRevenue += val(6);
        q.served += val(7);
        q.loadPayment += val(8);
        q.unserved += val(9);
        q.unservedCost += val(10);
        q.genCost += val(12);
        q.lossComponent += val(17);
        q.congestionComponent += val(18);
        q.losses += val(23);
        // Amounts for all emission types come first, then the costs. With 2 types, amounts are
        // variables 24 and 25 and costs 26 and 27. The size test keeps the index inside vectors
        // that Clear has sized.
        for (int i = 0; i < e && static_cast<std::size_t>(i) < q.emissionAmount.size(); ++i) {
            q.emissionAmount[static_cast<std::size_t>(i)] += val(24 + i);
            q.emissionCost[static_cast<std::size_t>(i)] += val(24 + e + i);
        }
        // Three blocks of one entry per type follow the last emission variable. If that is 27 and
        // there are 3 types, requirements are 28 to 30, served amounts 31 to 33 and prices 34 to
        // 36.
        for (int i = 0; i < a && static_cast<std::size_t>(i) < q.asRequirement.size(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            q.asRequirement[k] += val(last + 1 + i);
            q.asServed[k] += val(last + 1 + a + i);
            q.asPrice[k] += val(last + 1 + 2 * a + i);
            // The product is taken hour by hour, because multiplying the averaged amount by the
            // averaged price would give a different revenue. It uses v, not val, so neither
            // section sees rounded factors.
            q.asRevenue[k] += static_cast<double>(v(last + 1 + a + i)) * static_cast<double>(v(last + 1 + 2 * a + i));
        }
    }
}

void AggregateMonthRecord::Close(long hours, long onPeakHours, AggregateSummaryRecord& year) {
    // Divisors in section order: all, on-peak, off-peak. The small addend turns 0 / 0 into 0 when
    // a month has no hours of a class, and barely moves other results: 800 / 16.000001 is just
    // under 50.
    const double h[3] = {static_cast<double>(hours), onPeakHours + 0.000001,
                         static_cast<double>(hours - onPeakHours) + 0.000001};
    for (int s = 0; s < 3; ++s) {
        SummaryQuantities& q = sections[s];
        // Emissions get their final units here, before being added to the year, so CloseYear does
        // not scale them again.
        DivideVector(q.emissionAmount, 2000);
        DivideVector(q.emissionCost, 1000);
        DivideVector(q.asRequirement, h[s]);
        DivideVector(q.asServed, h[s]);
        DivideVector(q.asPrice, h[s]);
        // Must come before ToReportUnits, so that the year receives plain price sums and can
        // weight by hours. Months of 744 and 672 hours with price sums 22320 and 13440 average 30
        // and 20, but the year gives 35760 / 1416, about 25.25, not 25.
        year.sections[s].Add(q);
        ToReportUnits(q, h[s]);
    }
}

void AggregateSummaryRecord::Clear(int emissionTypes, int asTypes) {
    for (auto& s : sections) s.Clear(emissionTypes, asTypes);
}

void AggregateSummaryRecord::CloseYear(long hours, long onPeakHours, int months) {
    const double h[3] = {static_cast<double>(hours), onPeakHours + 0.000001,
                         static_cast<double>(hours - onPeakHours) + 0.000001};
    for (int s = 0; s < 3; ++s) {
        SummaryQuantities& q = sections[s];
        ToReportUnits(q, h[s]);
        if (months > 0) {
            // Each month added its own average, so the sum is divided by the month count. Every
            // month weighs the same here, whatever its length, unlike the prices above.
            DivideVector(q.asRequirement, months);
            DivideVector(q.asServed, months);
            DivideVector(q.asPrice, months);
        }
    }
}

// Expects years that are already closed and added together. Each year then has equal weight in the
// averages, totals remain study sums, and a count of zero changes nothing.
void AggregateSummaryRecord::CloseStudy(int years) {
    if (years > 0)
        for (auto& s : sections) s.DivideAverages(years);
}

// Adds the sections one to one; the name of this record stays as it is.
void AggregateSummaryRecord::Add(const AggregateSummaryRecord& other) {
    for (int s = 0; s < 3; ++s) sections[s].Add(other.sections[s]);
}

void AggregateSummaryRecord::DivideAverages(double trials) {
    if (trials > 0)
        for (auto& s : sections) s.DivideAverages(trials);
}

// Reads the records trial by trial, in hour order, and accumulates into the output vectors, which
// are reset first. On false they may hold partial sums that were never closed.
bool SummarizeYear(const AggregateFile& file, const std::vector<SummaryElement>& rows, int firstTrial, int lastTrial,
                   const TimeOfUse& timeOfUse, std::vector<std::vector<AggregateMonthRecord>>& months,
                   std::vector<AggregateSummaryRecord>& year, std::string& error,
                   const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const ExpandedVariables& vars = file.Variables();
    const int e = vars.emissionTypes, a = vars.asTypes;
    // Element -> row by identifier and name.
    std::vector<int> rowOf;
    const auto elements = static_cast<std::int64_t>(file.Elements().size());
    for (const auto& el : file.Elements()) {
        // Elements that match no wanted row keep -1 and are skipped while reading. The search
        // stops at the first matching row.
        int found = -1;
        for (std::size_t j = 0; j < rows.size() && found < 0; ++j)
            if (rows[j].id == el.position && ToUpperAscii(TrimCopy(rows[j].name)) == ToUpperAscii(TrimCopy(el.name)))
                found = static_cast<int>(j);
        rowOf.push_back(found);
        if (progress) progress(static_cast<std::int64_t>(rowOf.size()), elements);
    }
    const results::DateHeader& h = file.Header();
    // The month loop counts from start month to end month under the start year alone, so the
    // file's period has to lie within one calendar year.
    const int firstMonth = h.startMonth, lastMonth = h.endMonth, y = h.startYear;
    const int monthCount = lastMonth - firstMonth + 1;
    year.assign(rows.size(), {});
    for (std::size_t j = 0; j < rows.size(); ++j) {
        year[j].Clear(e, a);
        year[j].name = rows[j].name;
    }
    // One record per month and row, collecting the closed months of all trials; a negative month
    // count gives no months.
    months.assign(static_cast<std::size_t>(std::max(monthCount, 0)), std::vector<AggregateMonthRecord>(rows.size()));
    for (auto& m : months)
        for (auto& r : m) r.Clear(e, a);
    const int trials = std::max(lastTrial - firstTrial + 1, 1);
    // Hours of one trial, used only as the total for progress: January 1 to January 31 gives (31 -
    // 1 + 1) * 24 = 744.
    const std::int64_t partHours = static_cast<std::int64_t>(GetDayOfYear(h.endMonth, h.endDay, h.endYear) -
                                                             GetDayOfYear(h.startMonth, h.startDay, y) + 1) *
                                   24;
    long yearHours = 0, yearOnPeak = 0;
    std::vector<float> record, values(static_cast<std::size_t>(vars.Count()));
    for (int t = firstTrial; t <= lastTrial; ++t) {
        // Only the position of the trial's first hour is looked up. The later hours are read as
        // consecutive records.
        auto first = HourRecordIndex(h, h.startMonth, h.startDay, y, 1, t);
        if (!first) {
            error = "The trial " + std::to_string(t) + " lies outside " + file.Path() + ".";
            return false;
        }
        std::int64_t at = *first;
        int dayOfYear = GetDayOfYear(h.startMonth, h.startDay, y);
        // Restarting for each trial leaves the hours of a single trial after the loop. CloseYear
        // then yields price averages summed over the trials, which DivideAverages turns into their
        // mean.
        yearHours = 0;
        yearOnPeak = 0;
        for (int m = firstMonth; m <= lastMonth; ++m) {
            // The first and last month may be partial: a start on January 15 leaves 17 days, or
            // 408 hours.
            const int fromDay = m == firstMonth ? h.startDay : 1;
            const int toDay = m == lastMonth ? h.endDay : GetDaysInMonth(m, y);
            const long hours = static_cast<long>(toDay - fromDay + 1) * 24;
            // A fresh record for each trial and month, because Close converts it in place and
            // later hours must not be added to converted figures.
            std::vector<AggregateMonthRecord> month(rows.size());
            for (auto& r : month) r.Clear(e, a);
            long onPeak = 0;
            for (long i = 0; i < hours; ++i) {
                // Hours of the day are passed as 1 to 24, while i counts from 0.
                const bool peak = timeOfUse.IsOnPeakHour(m, dayOfYear, y, static_cast<int>(i % 24) + 1);
                onPeak += peak ? 1 : 0;
                // One record serves all elements of the hour, so it is read once, outside the
                // element loop.
                if (!file.ReadRecord(at++, record, error)) return false;
                if (progress) progress(yearHours + i + 1, partHours);
                for (std::size_t el = 0; el < rowOf.size(); ++el) {
                    if (rowOf[el] < 0) continue;
                    for (int x = 1; x <= vars.Count(); ++x)
                        values[static_cast<std::size_t>(x - 1)] = file.Value(record, static_cast<std::int64_t>(el), x);
                    month[static_cast<std::size_t>(rowOf[el])].AddHour(vars, values, peak);
                }
                // Moves on only after hour 24 has been handled. The day number is not reset at a
                // month's start, as it counts through the year.
                if (i % 24 == 23) ++dayOfYear;
            }
            for (std::size_t j = 0; j < rows.size(); ++j) {
                // Close adds the unconverted sums to the year; the converted month is then added
                // to the all-trials record below.
                month[j].Close(hours, onPeak, year[j]);
                for (int s = 0; s < 3; ++s)
                    months[static_cast<std::size_t>(m - firstMonth)][j].sections[s].Add(month[j].sections[s]);
            }
            yearHours += hours;
            yearOnPeak += onPeak;
        }
    }
    for (auto& r : year) {
        // Runs once per row after all trials, since the year record has gathered the sums of every
        // trial.
        r.CloseYear(yearHours, yearOnPeak, monthCount);
        if (trials > 1) r.DivideAverages(trials);
    }
    // The month averages were added once per trial and become means here; energy, money and
    // emission totals stay summed over the trials.
    if (trials > 1)
        for (auto& m : months)
            for (auto& r : m)
                for (auto& s : r.sections) s.DivideAverages(trials);
    return true;
}

// The columns must stay in the order in which SummaryRow writes its figures, or values would
// appear under the wrong titles.
std::string SummaryHeader(const SummaryReportContext& c, bool study) {
    std::string h = c.kindName + ",Average LMP for Generators ($/MWh),Average LMP for Loads ($/MWh),Average LMP for "
                                 "Energy($/MWh),";
    // Only the title depends on the kind; SummaryRow writes lmpSimple in this column either way.
    h += c.kindCode == 2 ? "Weighted Average LMP ($/MWh)," : "Simple Average LMP ($/MWh),";
    // The two texts name the same columns in the same order and differ only in spacing, so a
    // change to one column has to be made in both.
    h += study ? "Loss Component for Loads($/MWh), Congestion Component for Loads($/MWh), Total Generation (MWh),"
                 "Generation Revenue (M$),Generation Cost (M$),Served Load Includes Losses (MWh),EstimatedLosses (MWh),"
                 "Load Payment (M$),Unserved Load (MWh),Unserved Load Cost (M$),"
               : "Loss Component for Loads($/MWh), Congestion Component for Loads($/MWh), Total Generation (MWh),"
                 "Generation Revenue (M$),Generation Cost (M$), Served Load Includes Losses (MWh),Estimated Losses "
                 "(MWh),Load Payment (M$),Unserved Load (MWh),Unserved Load Cost (M$), ";
    for (const auto& e : c.emissionNames) h += e + " Amt (Short Ton),";
    for (const auto& e : c.emissionNames) h += e + " Cost (K$),";
    for (const auto& a : c.asNames) h += a + " Total Requirement (MW),";
    for (const auto& a : c.asNames) h += a + " Total Served Amount (MW),";
    for (const auto& a : c.asNames) h += a + " Average Price ($/MWh),";
    // SummaryRow tests the same condition before adding the matching revenue and total columns.
    if (c.kindCode == 1 && !c.asNames.empty()) {
        for (const auto& a : c.asNames) h += a + " Total Revenue (M$),";
        h += " Total Generation Revenue (M$), Total Load Payment (M$)";
    }
    return h;
}

// Expects a closed section, with money already in M$, and adds no line end.
std::string SummaryRow(const SummaryReportContext& c, const std::string& name, const SummaryQuantities& q) {
    std::string r = name;
    for (double v : {q.lmpGen, q.lmpLoad, q.lmpEnergy, q.lmpSimple, q.lossComponent, q.congestionComponent,
                     q.generation, q.genRevenue, q.genCost, q.served, q.losses, q.loadPayment, q.unserved,
                     q.unservedCost})
        r += "," + FigureText(v);
    for (const auto* list : {&q.emissionAmount, &q.emissionCost, &q.asRequirement, &q.asServed, &q.asPrice})
        for (double v : *list) r += "," + FigureText(v);
    if (c.kindCode == 1 && !c.asNames.empty()) {
        double revenue = 0;
        for (double v : q.asRevenue) {
            r += "," + FigureText(v / 1000000);
            revenue += v;
        }
        // Ancillary revenue is added to both energy totals in single precision. With 2,500,000 of
        // it and a generation revenue of 10 M$, the first total is 2.5 + 10 = 12.5.
        const float as = static_cast<float>(revenue / 1000000);
        r += "," + mc::SingleText(as + static_cast<float>(q.genRevenue)) + "," +
             mc::SingleText(as + static_cast<float>(q.loadPayment));
    }
    return r;
}

namespace {

std::string Banner(int trials) {
    return "\r\n===============================\r\nMonte Carlo Simulation Draw " + std::to_string(trials) +
           " Trials\r\n===============================\r\n";
}

std::string DateLine(const SummaryReportContext& c) {
    return "(From " + std::to_string(c.startMonth) + "/" + std::to_string(c.startDay) + "/" +
           std::to_string(c.startYear) + " to " + std::to_string(c.endMonth) + "/" + std::to_string(c.endDay) + "/" +
           std::to_string(c.endYear) + ")\r\n";
}

}  // namespace

// Lists all months of one section before starting the next, repeating the header for every month.
std::string MonthlyReport(const SummaryReportContext& c, int year, int firstMonth,
                          const std::vector<std::vector<AggregateMonthRecord>>& months,
                          const std::vector<std::string>& names, const std::vector<std::string>& monthNames) {
    std::string out = c.trials > 1 ? Banner(c.trials) : "";
    out += c.kindName + " Monthly summary for " + std::to_string(year) + "\r\n" + DateLine(c) + "\r\n";
    const std::string header = SummaryHeader(c, false);
    const char* titles[3] = {"======================On-Peak and Off-Peak Mixed=======================",
                             "======================On-Peak Only=======================",
                             "======================Off-Peak Only======================="};
    for (int s = 0; s < 3; ++s) {
        if (s > 0) out += "\r\n";
        out += std::string(titles[s]) + "\r\n";
        for (std::size_t m = 0; m < months.size(); ++m) {
            // firstMonth counts from 1 and the names from 0: a part starting in April has index 3
            // for its first month. A month beyond the list gets a blank name.
            const std::size_t month = static_cast<std::size_t>(firstMonth - 1) + m;
            out += "Month:," + (month < monthNames.size() ? monthNames[month] : std::string()) + "\r\n" + header +
                   "\r\n";
            // Stops at the shorter of records and names, so neither is read past its end.
            for (std::size_t j = 0; j < months[m].size() && j < names.size(); ++j)
                out += SummaryRow(c, names[j], months[m][j].sections[s]) + "\r\n";
            out += "\r\n";
        }
    }
    return out;
}

std::string SummaryReport(const SummaryReportContext& c, int year, const std::vector<AggregateSummaryRecord>& rows,
                          bool study) {
    std::string out;
    // A study report always carries a banner: one trial is identified by its text, several by
    // their count. A yearly report has one only for several trials.
    if (study)
        out = c.trials < 2 ? "===============================\r\nMonte Carlo Simulation Draw #" + c.trialText +
                                 "\r\n===============================\r\n"
                           : "\r\n===============================\r\nMonte Carlo Simulation Total Draw #" +
                                 std::to_string(c.trials) + "\r\n===============================\r\n";
    else if (c.trials > 1)
        out = Banner(c.trials);
    out += study ? c.kindName + " Study Summary\r\n"
                 : c.kindName + " Year " + std::to_string(year) + " Summary\r\n";
    out += DateLine(c) + "\r\n";
    const std::string header = SummaryHeader(c, study);
    const char* titles[3] = {"=================On-Peak and Off-Peak Mixed=================",
                             "=================On-Peak Only=================",
                             "=================Off-Peak Only================="};
    for (int s = 0; s < 3; ++s) {
        if (s > 0) out += "\r\n";
        out += std::string(titles[s]) + "\r\n" + header + "\r\n";
        // Rows bring their own names here, unlike the monthly report, which takes them from a
        // separate list.
        for (const auto& r : rows) out += SummaryRow(c, r.name, r.sections[s]) + "\r\n";
    }
    return out;
}

std::string YearFileName(const std::string& chosen, int year) {
    const std::string y = std::to_string(year);
    const std::size_t n = chosen.size();
    auto lower = [](std::string s) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const bool csv = n >= 4 && lower(chosen.substr(n - 4)) == ".csv";
    // Eight characters are the four digits plus ".csv". For 2025, "Out_2024.csv" becomes
    // "Out_2025.csv", and the extension keeps its original case.
    if (csv && n >= 8) {
        bool digits = true;
        for (std::size_t i = n - 8; i < n - 4; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(chosen[i]));
        if (digits) return chosen.substr(0, n - 8) + y + chosen.substr(n - 4);
    }
    // Without a four-digit ending, "Out.csv" becomes "Out_2025.csv", while "Out.txt" becomes
    // "Out.txt_2025".
    return csv ? chosen.substr(0, n - 4) + "_" + y + chosen.substr(n - 4) : chosen + "_" + y;
}

}  // namespace tq::app
