// User rules "IF <weighted sum> <op> <constant> THEN <limits or statuses>".
#include <cmath>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"

namespace {

// Applies the user rules to the current hour. For each named rule, ApplyConditionalConstraints
// adds up the IF and SUM rows through EvaluateConditionalTerm and tests the IF sums with
// ConditionHolds. If no test fails, ApplyConditionalTerm writes the THEN rows into interface
// limits, nomogram limits and thermal commit statuses. A SUM equation is not tested: its scaled
// sum is added to the limits instead. Rules share the same data, so a later rule sees statuses set
// by an earlier one and overwrites its limits. SizeDispatchRecords has to run first, because the
// records are indexed by unit without a size check of their own.
bool ConditionHolds(const std::string& op, double lhs, double v) {
    const double tolerance = double(1e-6f);
    if (op == "=") return std::fabs(lhs - v) < tolerance;
    if (op == "!=" || op == "<>") return std::fabs(lhs - v) > tolerance;
    if (op == ">") return lhs > v;
    if (op == ">=" || op == "=>") return lhs >= v;
    if (op == "<") return lhs < v;
    if (op == "<=" || op == "=<") return lhs <= v;
    // An operator that matches none of the above counts as met, so it does not block its rule.
    return true;
}

bool IsEquationRow(const ConditionalConstraintTerm& t) { return t.m_ifThen == "IF" || t.m_ifThen == "SUM"; }

} // namespace

// Returns the coefficient times the element's quantity. Unit outputs are per unit and are scaled
// by the base first: output 0.5, base 100 and coefficient 2 give 100. An unknown type or
// attribute, or an index past the end, gives 0, so the row drops out of the sum.
double EvaluateConditionalTerm(const ConditionalConstraintTerm& term, const TQData& data) {
    const std::string& type = term.m_elementType;
    const std::string& attribute = term.m_elementAttribute;
    const double base = data.TQControl.m_baseMVA;
    const std::size_t i = std::size_t(std::max(0, term.m_elementIndex));
    if (type == "GENERATOR" && attribute == "COMMITMENT STATUS") {
        if (term.m_unitType != kGenThermal || i >= data.TGenV.size()) return 0.0;
        const ThermalUnit& u = data.TGenV[i];
        const int status = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
        // All or nothing: a unit that is only a candidate counts as 0. With coefficients of 1 the
        // sum is therefore a number of committed units.
        return ((u.MustRun && u.m_standAlone == 0) || status > kCommitCandidate) ? term.m_coefficient : 0.0;
    }
    if (type == "GENERATOR" && attribute == "GENERATION") {
        switch (term.m_unitType) {
        case kGenThermal:
            return i < data.TGenV.size() ? data.TGenV[i].m_output * base * term.m_coefficient : 0.0;
        case kGenHydro:
            return i < data.HydroGenV.size() ? data.HydroGenV[i].m_output * base * term.m_coefficient : 0.0;
        case kGenHourlyResource:
            return i < data.HourlyResourceV.size() ? data.HourlyResourceV[i].m_output * base * term.m_coefficient : 0.0;
        case kGenPumpedStorage: {
            if (i >= data.PSGenV.size()) return 0.0;
            const auto& a = data.m_dispatchRecords.m_pumpedStorage[i].m_adjustResult;
            // Adjustments 0 and 3 raise the net output, 1 and 2 lower it: output 1.0 with
            // adjustments 0.2, 0, 0.1, 0 gives 1.1.
            const double total = double(data.PSGenV[i].m_output) + a[0] - a[1] - a[2] + a[3];
            return total * base * term.m_coefficient;
        }
        default:
            return 0.0;
        }
    }
    if (type == "BRANCH" && attribute == "STATUS") {
        return (i < data.BranchV.size() && data.BranchV[i].m_availableThisHour) ? term.m_coefficient : 0.0;
    }
    if (type == "AREA" && attribute == "LOAD") {
        return i < data.LoadAreaV.size() ? data.LoadAreaV[i].m_hourLoad * term.m_coefficient : 0.0;
    }
    if (type == "AREA" && attribute == "DAILY_PEAK_LOAD") {
        return i < data.LoadAreaV.size() ? data.LoadAreaV[i].m_dayPeakLoad * term.m_coefficient : 0.0;
    }
    if (type == "SIMULATION" && attribute == "HOUR_IN_DAY") return data.m_hour * term.m_coefficient;
    return 0.0;
}

// Limits are rebuilt from their stored base values, not from the current hour's limit, so applying
// a row twice does not compound it. A coefficient of 0 leaves the sum alone as the limit.
void ApplyConditionalTerm(const ConditionalConstraintTerm& term, TQData& data, bool hasSum, float sum) {
    const std::string& type = term.m_elementType;
    const std::string& attribute = term.m_elementAttribute;
    const std::size_t i = std::size_t(std::max(0, term.m_elementIndex));
    const double add = hasSum ? double(sum) : 0.0;
    if (type == "INTERFACE" && i < data.InterfaceV.size()) {
        const InterfaceBaseLimits& b = data.m_dispatchRecords.m_interfaces[i];
        if (attribute == "MAX LIMIT") data.InterfaceV[i].m_hourMaxLimit = float(b.m_baseMaxLimit * term.m_coefficient + add);
        else if (attribute == "MIN LIMIT") data.InterfaceV[i].m_hourMinLimit = float(b.m_baseMinLimit * term.m_coefficient + add);
    } else if (type == "NOMOGRAM" && i < data.NomogramV.size()) {
        Nomogram& n = data.NomogramV[i];
        if (attribute == "CMT LIMIT") n.m_cmtLimit = float(n.m_c * term.m_coefficient + add);
        else if (attribute == "DSP LIMIT") n.m_dspLimit = float(n.m_c2 * term.m_coefficient + add);
    } else if (type == "GENERATOR" && attribute == "AVAILABILITY" && term.m_unitType == kGenThermal &&
               i < data.TGenV.size()) {
        int& status = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
        // A coefficient of 100 only raises units below candidate status; other values replace the
        // status whatever it was.
        if (term.m_coefficient == 100.0 && status >= kCommitCandidate) return;
        status = int(term.m_coefficient);
    }
}

void ApplyConditionalConstraints(TQData& data) {
    SizeDispatchRecords(data);
    const double base = data.TQControl.m_baseMVA;
    for (const auto& [name, rows] : data.m_conditionalConstraints) {
        static const std::vector<std::string> kNone;
        auto eq = data.m_conditionalEquationIDs.find(name);
        const std::vector<std::string>& equations = eq == data.m_conditionalEquationIDs.end() ? kNone : eq->second;
        // Equations are joined by AND, and a rule without equations applies unconditionally.
        bool met = true, hasSum = false;
        float sum = 0.0f;
        for (const std::string& q : equations) {
            // Cleared for each equation, so a sum reaches the THEN rows only if its equation is
            // the last in the list.
            hasSum = false;
            double lhs = 0.0;
            for (const auto& r : rows) {
                if (IsEquationRow(r) && r.m_equationID == q && r.m_elementType != "RIGHT HAND SIDE") {
                    lhs += EvaluateConditionalTerm(r, data);
                }
            }
            const ConditionalConstraintTerm* rhs = nullptr;
            for (const auto& r : rows) {
                if (IsEquationRow(r) && r.m_equationID == q && r.m_elementType == "RIGHT HAND SIDE") {
                    rhs = &r;
                    break;
                }
            }
            // Without a right-hand side the equation neither blocks the rule nor supplies a sum.
            if (!rhs) continue;
            if (rhs->m_ifThen == "IF") {
                if (!ConditionHolds(rhs->m_elementAttribute, lhs, rhs->m_coefficient)) {
                    met = false;
                    break;
                }
            } else {
                hasSum = true;
                // Back to per unit, to match the limits: a sum of 250 with base 100 and
                // coefficient 0.8 gives 2.0.
                sum = float(lhs / base * rhs->m_coefficient);
            }
        }
        if (!met) continue;
        LogQuiet(name + ": condition meet");
        for (const auto& r : rows) {
            if (r.m_ifThen != "THEN") continue;
            // In THEN rows this field names the passes instead of an equation: a D admits the
            // dispatch pass, a C the commitment pass, and "CD" both.
            const std::string& a = r.m_equationID;
            bool apply = a == "N/A" || a == "NA";
            if (!apply) {
                const char letter = data.m_dispatchMode ? 'D' : 'C';
                apply = a.find(letter) != std::string::npos;
                if (!apply) {
                    LogQuiet(r.m_elementName + " is not applied to: " + (data.m_dispatchMode ? "ED" : "UC"));
                    continue;
                }
            }
            ApplyConditionalTerm(r, data, hasSum, sum);
        }
    }
}
