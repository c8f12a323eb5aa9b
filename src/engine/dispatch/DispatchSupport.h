// Helpers shared by the dispatch LP's source files (not a public header).
#pragma once

#include <string>
#include <string_view>

class TQData;
struct Contingency;

// True when the contingency takes out at least one branch, unit or bus load:
// only such contingencies get check-line names.
bool ContingencyOutagesSomething(const Contingency& c);

// A debug line of the dispatch LP: log only; in a pipelined run prefixed by
// the data object's name.
void LogDispatchDebug(const TQData& data, const std::string& line);

// The MVA base of the data object.
float BaseMVA(const TQData& data);

// Item helpers addressing registered names by table position. A position of
// -1 (no name) adds nothing.
void AddColumnItem(TQData& data, std::string_view row, int column, double value);  // ("MAX", col, v) etc.
void AddRowItem(TQData& data, int row, std::string_view column, double value);     // (row, "FIX", v) etc.

// Number formatting of the engine's debug lines (like a stream's default).
std::string Num(double value);

// The pumped-storage unit's plant takes part through its adjustment columns
// (option 4 in the repeat pass of a day, plant schedule mode 4 or more).
bool PumpedStorageAdjusted(const TQData& data, int unit);

// The lower bound (per unit) of an energy-storage unit's output column: its
// minimum output when the hour's schedule lies above it, else the schedule
// itself (the column is fixed there).
double EnergyStorageLowerBound(const TQData& data, int unit);

// The thermal unit's emission cost adder ($/MWh) under the emission option:
// 1 the cost adders of its emission curves, 2 the group cost adder of the
// emission iteration, 3 the credit costs in force times its emission rates
// of block `block` (0: the unit as a whole); 0 without emissions. Always 0
// (the result) today; a non-zero result would end the caller's step.
int ThermalEmissionCost(const TQData& data, int unit, int block, double& cost);
// The same for the unit as a whole (block 0), as commitment orders take it.
inline int ThermalEmissionCost(const TQData& data, int unit, double& cost) {
    return ThermalEmissionCost(data, unit, 0, cost);
}
// The CAES unit's emission cost adder ($/MWh): emission options 2 and 3, the
// credit costs in force times the fuel-based rates of its fuel; else 0.
double CAESEmissionCost(const TQData& data, int caesUnit);

// The coefficients of a violation row: every LP column's shift factor on the
// shift-factor row `gsfRow` (with the contingency's outaged-unit and the
// interface's exemption adjustments).
// The same walk serves the interface-ramp, tariff and nomogram rows; what
// differs between the row kinds is an option.
struct InjectionWalk {
    bool virtualBids = true;         // virtual-bid columns take part
    bool distributionFactors = true; // a distributed unit uses its own shift factors (else its bus)
    bool skipTinyBusLoads = false;   // bus loads below 1e-6 pu this hour stay out
    bool swingInCommitment = true;   // commitment pass: thermal units and bids tested against the system swing bus
    // Shed columns of bus loads and load areas only where the day's solutions
    // have needed them (TakeShedColumnsTheSolutionNeeds): violation rows.
    bool shedWhereNeeded = false;
};
// Returns the number of coefficients sent.
int AddViolationCoefficients(TQData& data, const std::string& row, int gsfRow, const Contingency* contingency,
                             int checkLine, bool exempt, int kind, const InjectionWalk& walk = InjectionWalk());

// Adds the time of its scope to the flow or price step times.
class StepTimer {
public:
    explicit StepTimer(bool prices);
    ~StepTimer();
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    bool m_prices;
    long long m_start;
};
