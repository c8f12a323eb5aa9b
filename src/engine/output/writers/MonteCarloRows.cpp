// The Monte Carlo report rows of an hour: the load-shedding summary row and
// the random-outage listing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// The general form with 7 significant digits; an integral value keeps its
// decimal point ("12.").
std::string General7(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7g", value);
    std::string s = text;
    if (s.find('.') == std::string::npos && s.find("inf") == std::string::npos && s.find("nan") == std::string::npos) {
        const std::size_t e = s.find('e');
        if (e == std::string::npos) s += '.';
        else s.insert(e, ".");
    }
    return s;
}

// The stream's default form (six significant digits).
template <typename T>
std::string Default(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Joins the two bus names and the circuit with underscores, as in "A_B_1". An invalid branch gives
// an empty string; an invalid bus leaves just its own name empty and the separators stay.
std::string BranchName(const TQData& d, int branchIndex) {
    if (branchIndex < 0 || branchIndex >= static_cast<int>(d.BranchV.size())) return "";
    const Branch& b = d.BranchV[static_cast<std::size_t>(branchIndex)];
    const auto name = [&](int bus) {
        return bus >= 0 && bus < static_cast<int>(d.BusV.size()) ? d.BusV[static_cast<std::size_t>(bus)].Name : std::string();
    };
    return name(b.m_fromBusIndex) + "_" + name(b.m_toBusIndex) + "_" + b.CKT;
}

// At most 11 entries of the largest absolute shadow prices, from the largest
// down (among equal values the later one first), none below 0.001.
std::string Largest(std::vector<std::pair<float, std::string>>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    int listed = 0;
    for (auto it = entries.rbegin(); it != entries.rend() && listed < 11; ++it, ++listed) {
        // The walk goes downwards, so the first entry below the threshold ends the list.
        if (it->first < 0.001f) break;
        out += "[" + it->second + ": " + General7(it->first) + "]";
    }
    return out;
}

}  // namespace

// Adds up to two report entries for the hour: a summary row when load was shed, and an outage
// listing when load was shed or the caller reports a transmission outage. A generator outage alone
// writes neither.
void TQOutputAccumulator::AppendMonteCarloRows(bool transOutageThisHour) {
    TQData& d = *m_owner;
    if (!d.TQControl.m_monteCarlo || d.m_runFiles == nullptr) return;
    const float mva = d.TQControl.m_baseMVA;
    const bool genOutages = d.TQControl.m_mcVariables[0];
    const bool transOutages = d.TQControl.m_mcVariables[1];
    const std::string date = std::to_string(d.m_year) + "-" + std::to_string(d.m_month) + "-" + std::to_string(d.m_day);
    const std::vector<UnitHour>& thermal = m_units[kUnitThermal];
    // A unit without an hour record counts as available, which also keeps the index within the
    // vector.
    const auto onOutage = [&](std::size_t i) { return i < thermal.size() && !thermal[i].m_mcAvailable; };
    const auto groupOut = [](const TransOutageEvent& e) { return e.m_state == 0; };

    if (m_loadShedThisHour) {
        double amount = 0.0;
        std::string areas;
        for (const LoadArea& area : d.LoadAreaV) {
            const float mw = area.m_hourlyResult.m_unservedLoad * mva;
            // Areas with 1 MW or less unserved are left out of both the list and the total, so the
            // total can be smaller than the sum over the areas.
            if (mw <= 1.0f) continue;
            amount += mw;
            areas += "[" + area.m_loadAreaName + ": " + General7(mw) + "]";
        }
        float genCount = 0.0f, outageCapacity = 0.0f;
        std::string gens;
        // When outages of this kind are not simulated, the count stays 0 and the list empty, but
        // their columns are still written.
        if (genOutages) {
            for (std::size_t i = 0; i < d.TGenV.size(); ++i) {
                if (!onOutage(i)) continue;
                genCount += 1.0f;
                // Summed without the base, unlike the loads and exports in the row.
                outageCapacity += thermal[i].m_ratedCapacity;
                gens += "[" + d.TGenV[i].GeneratorName + "]";
            }
        }
        float transCount = 0.0f;
        std::string groups;
        if (transOutages) {
            for (const TransOutageEvent& e : d.TransOutageEventV) {
                if (!groupOut(e)) continue;
                transCount += 1.0f;
                groups += "[" + e.m_name + "]";
            }
        }
        std::vector<std::pair<float, std::string>> lines;
        const GSFLayout& layout = d.m_network.m_layout;
        // The hour results and the layout are paired by position: the result gives the price, the
        // layout the branch. The loop stops at the shorter of the two.
        for (std::size_t l = 0; l < m_monitoredLines.size() && l < layout.m_monitoredLines.size(); ++l) {
            // The absolute value is taken because the sign of a shadow price depends on the
            // binding direction, and the ranking is by size.
            lines.emplace_back(std::fabs(m_monitoredLines[l].m_shadowPrice), BranchName(d, layout.m_monitoredLines[l].m_branchIndex));
        }
        std::vector<std::pair<float, std::string>> interfaces;
        for (std::size_t i = 0; i < m_interfaces.size() && i < d.InterfaceV.size(); ++i) {
            interfaces.emplace_back(std::fabs(m_interfaces[i].m_shadowPrice), d.InterfaceV[i].m_interfaceName);
        }
        std::string checks;
        for (std::size_t c = 0; c < m_checkLines.size() && c < d.ContingencyV.size(); ++c) {
            const Contingency& contingency = d.ContingencyV[c];
            for (std::size_t k = 0; k < m_checkLines[c].size() && k < contingency.m_checkLines.size(); ++k) {
                const float shadow = std::fabs(m_checkLines[c][k].m_shadowPrice);
                // Unlike lines and interfaces, the check lines are neither ranked nor cut to 11;
                // each selected one with a nonzero price is listed in contingency order. The
                // negated comparison also skips NaN.
                if (contingency.m_checkLines[k].m_selected == 0 || !(shadow > 0.0f)) continue;
                checks += "[" + contingency.Name + "_" + BranchName(d, contingency.m_checkLines[k].m_elementIndex) + ": " +
                          General7(shadow) + "]";
            }
        }
        const HourlyResultBlock& sys = m_systemHourlyResults;
        // The bracketed lists contain no separating commas of their own, so each list fills one
        // column. The hour is written from 0, so hour 1 appears as 0.
        std::string row = std::to_string(d.m_trial) + "," + date + "," + std::to_string(d.m_hour - 1) + "," +
                          Default(amount) + "," + areas + "," + Default(genCount) + "," + gens + "," +
                          Default(transCount) + "," + groups + "," + Largest(lines) + "," + Largest(interfaces) + "," +
                          checks + "," + Default(sys.m_committedCapacity) + "," + Default(sys.m_load * mva) + "," +
                          Default(sys.m_fixedNetExport * mva) + "," + Default(outageCapacity) + "\n";
        d.m_runFiles->AppendReport(RunFiles::LoadSheddingSummaryMC, row);
    }

    if (transOutageThisHour || m_loadShedThisHour) {
        // The empty first field, date and hour put the label "BUS:" in the fourth column; the
        // later lines start with three commas to line up with it.
        std::string text = "," + date + "," + std::to_string(d.m_hour - 1) + ",";
        text += "BUS:,";
        for (std::size_t b = 0; b < d.BusV.size() && b < m_buses.size(); ++b) {
            const double mw = static_cast<double>(m_buses[b].m_unservedLoad) * mva;
            // The limit here is 0.01 MW against 1 MW in the summary, so an area with 0.5 MW
            // unserved is listed here but not there. Entries end with a comma and so take a column
            // each.
            if (mw > 0.01) text += "[" + std::to_string(d.BusV[b].BusID) + "_" + d.BusV[b].Name + ": " + Default(mw) + "],";
        }
        text += "\n,,,LOADAREA:,";
        for (const LoadArea& area : d.LoadAreaV) {
            const double mw = static_cast<double>(area.m_hourlyResult.m_unservedLoad) * mva;
            if (mw > 0.01) text += "[" + area.m_loadAreaName + ": " + Default(mw) + "],";
        }
        text += "\n";
        // Without simulated outages of this kind the whole line is left out, label included; the
        // same holds for the generators below.
        if (transOutages) {
            text += ",,,TRANS OUTAGE:,";
            for (const TransOutageEvent& e : d.TransOutageEventV)
                if (groupOut(e)) text += "[" + e.m_name + "],";
            text += "\n";
        }
        if (genOutages) {
            text += ",,,GEN OUTAGE:,";
            for (std::size_t i = 0; i < d.TGenV.size(); ++i)
                if (onOutage(i)) text += "[" + std::to_string(d.TGenV[i].BusID) + "_" + d.TGenV[i].GeneratorID + "],";
            text += "\n";
        }
        d.m_runFiles->AppendReport(RunFiles::RandomOutageSummaryMC, text);
    }
}
