#include "app/core/results/AggregateSummary.h"

#include <cctype>
#include <cmath>

#include "app/core/results/ExpandedVariables.h"

namespace tq::app {

namespace {

double Round2(float v) { return std::nearbyint(static_cast<double>(v) * 100.0) / 100.0; }

void AddVector(std::vector<double>& into, const std::vector<double>& from, double factor) {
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
        return x >= 1 && static_cast<std::size_t>(x) <= values.size() ? values[static_cast<std::size_t>(x - 1)] : 0.0f;
    };
    const int e = vars.emissionTypes, a = vars.asTypes, last = vars.lastEmissionVar;
    for (int pass = 0; pass < 2; ++pass) {
        SummaryQuantities& q = sections[pass == 0 ? kMixed : (onPeak ? kOnPeak : kOffPeak)];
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
        for (int i = 0; i < e && static_cast<std::size_t>(i) < q.emissionAmount.size(); ++i) {
            q.emissionAmount[static_cast<std::size_t>(i)] += val(24 + i);
            q.emissionCost[static_cast<std::size_t>(i)] += val(24 + e + i);
        }
        for (int i = 0; i < a && static_cast<std::size_t>(i) < q.asRequirement.size(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            q.asRequirement[k] += val(last + 1 + i);
            q.asServed[k] += val(last + 1 + a + i);
            q.asPrice[k] += val(last + 1 + 2 * a + i);
            q.asRevenue[k] += static_cast<double>(v(last + 1 + a + i)) * static_cast<double>(v(last + 1 + 2 * a + i));
        }
    }
}

void AggregateMonthRecord::Close(long hours, long onPeakHours, AggregateSummaryRecord& year) {
    const double h[3] = {static_cast<double>(hours), onPeakHours + 0.000001,
                         static_cast<double>(hours - onPeakHours) + 0.000001};
    for (int s = 0; s < 3; ++s) {
        SummaryQuantities& q = sections[s];
        DivideVector(q.emissionAmount, 2000);
        DivideVector(q.emissionCost, 1000);
        DivideVector(q.asRequirement, h[s]);
        DivideVector(q.asServed, h[s]);
        DivideVector(q.asPrice, h[s]);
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
            DivideVector(q.asRequirement, months);
            DivideVector(q.asServed, months);
            DivideVector(q.asPrice, months);
        }
    }
}

void AggregateSummaryRecord::CloseStudy(int years) {
    if (years > 0)
        for (auto& s : sections) s.DivideAverages(years);
}

void AggregateSummaryRecord::Add(const AggregateSummaryRecord& other) {
    for (int s = 0; s < 3; ++s) sections[s].Add(other.sections[s]);
}

void AggregateSummaryRecord::DivideAverages(double trials) {
    if (trials > 0)
        for (auto& s : sections) s.DivideAverages(trials);
}

std::string YearFileName(const std::string& chosen, int year) {
    const std::string y = std::to_string(year);
    const std::size_t n = chosen.size();
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const bool csv = n >= 4 && lower(chosen.substr(n - 4)) == ".csv";
    if (csv && n >= 8) {
        bool digits = true;
        for (std::size_t i = n - 8; i < n - 4; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(chosen[i]));
        if (digits) return chosen.substr(0, n - 8) + y + chosen.substr(n - 4);
    }
    return csv ? chosen.substr(0, n - 4) + "_" + y + chosen.substr(n - 4) : chosen + "_" + y;
}

}  // namespace tq::app
