/*
 * Sorts database columns into families of quantities by table and column name, and tests numbers
 * against the bounds of their family. Two constant tables hold the rules: one gives the bounds and
 * wording of a family, the other says which columns belong to it. FamilyOf turns a pair of names
 * into a Family by scanning the second; the bounds, the test and the refusal text then start from
 * that Family and go through RangeOf. ReadAsWhole stands apart, with a small table of its own.
 * Nothing changes after the texts are built on first use, so the functions may be called in any
 * order.
 */
#include "common/ValueRanges.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/TextCase.h"

namespace value_ranges {

namespace {

// Both bounds belong to the range. The wording is placed in the middle of a sentence, so it
// carries its own article.
struct FamilyRange {
    Family family;
    double lowest, highest;
    const char* what;  // "a capacity in MW"
};

// The ranges hold every value of the real grids (RTS-GMLC, ACTIVSg) with
// room to spare; a value beyond them is a typing slip or a damaged cell.
constexpr FamilyRange kFamilyRanges[] = {
    {Family::Capacity, -1e7, 1e7, "a capacity in MW"},
    {Family::Energy, -1e9, 1e9, "an energy in MWh"},
    {Family::Scheduled, -1e9, 1e9, "a monthly schedule value"},
    {Family::Cost, -1e9, 1e9, "a cost in $"},
    {Family::Penalty, 0.0, 1e9, "a penalty in $/MWh (never negative)"},
    {Family::HeatRate, 0.0, 1e7, "a heat rate or fuel input"},
    {Family::Rate, -1e7, 1e7, "a ramp rate in MW"},
    {Family::Hours, -1e5, 1e5, "a duration in hours"},
    {Family::FuelShare, -100.0, 100.0, "a fuel share in percent"},
};

// Returns a pointer into kFamilyRanges itself, not to a copy, because OutsideText subtracts the
// start of the array from it to get the row's index. Null means the family has no row, which is
// the case for Family::None; a family added to the enum without a row here would likewise be
// treated as having no range.
const FamilyRange* RangeOf(Family family) {
    for (const FamilyRange& range : kFamilyRanges)
        if (range.family == family) return &range;
    return nullptr;
}

// What is wrong with a value outside a family's range, built once from the
// ranges: "outside -1e+07 to 1e+07, the range a capacity in MW may take".
const std::vector<std::string>& FamilyReasons() {
    // A static local is initialised once even when several threads arrive together. The strings
    // then stay unchanged until the program ends, which is what lets OutsideText hand out bare
    // pointers to them. The texts stand in the order of kFamilyRanges, one for each row.
    static const std::vector<std::string> reasons = [] {
        std::vector<std::string> out;
        for (const FamilyRange& range : kFamilyRanges) {
            // The longest text made from the present rows stays under 80 characters; snprintf
            // would cut a longer one short rather than overrun the buffer.
            char text[160];
            std::snprintf(text, sizeof text, "outside %g to %g, the range %s may take", range.lowest, range.highest,
                          range.what);
            out.emplace_back(text);
        }
        return out;
    }();
    return reasons;
}

// The columns of each family by table. A column name ending in '*' stands
// for that name followed by a number (IncCap2 ... IncCap7).
struct ColumnFamily {
    // The star has its meaning in the column name alone; the table name is compared as a whole.
    const char* table;
    const char* column;
    Family family;
};

// The first matching row decides, so a column listed twice would take the family of the earlier
// row. A starred name needs a number after it and does not cover the bare name: this is why
// NomogramList has separate rows for C and C2, where "C*" would match C2 but miss C.
constexpr ColumnFamily kColumnFamilies[] = {
    // capacities, ratings, loads and limits in MW
    {"Generator", "InitialDispatch", Family::Capacity},
    {"Generator", "PSSEMaxCap", Family::Capacity},
    {"Generator", "PSSEMinCap", Family::Capacity},
    {"IOCurve", "MinCap", Family::Capacity},
    {"IOCurve", "IncCap*", Family::Capacity},
    {"GenMaint", "DeratedCap", Family::Capacity},
    {"HourlyResource", "Capacity", Family::Capacity},
    {"HourlyResource", "CommitmentMultiplier", Family::Capacity},
    {"HourlyResource", "DispatchMultiplier", Family::Capacity},
    {"Hydro", "Capacity", Family::Capacity},
    {"PumpedStorage", "PCap", Family::Capacity},
    {"PumpedStorage", "GCap", Family::Capacity},
    {"PumpedStorage", "PCapMin", Family::Capacity},
    {"PumpedStorage", "GCapMin", Family::Capacity},
    {"EnergyStorage", "Gen_Max", Family::Capacity},
    {"EnergyStorage", "Gen_Min", Family::Capacity},
    {"EnergyStorage", "InMultiplier", Family::Capacity},
    {"EnergyStorage", "MaxToStorage", Family::Capacity},
    {"EnergyStorage", "MaxFromStorage", Family::Capacity},
    {"EnergyStorage", "MaxSpin", Family::Capacity},
    {"CAEStorage", "MaxGenCap", Family::Capacity},
    {"CAEStorage", "MinGenCap", Family::Capacity},
    {"CAEStorage", "MaxPumpCap", Family::Capacity},
    {"CAEStorage", "MinPumpCap", Family::Capacity},
    {"CAEStorage", "SpinReserve", Family::Capacity},
    {"ASBidInfo", "BidAmount", Family::Capacity},
    {"Branch", "RateA", Family::Capacity},
    {"Branch", "RateB", Family::Capacity},
    {"Branch", "RateC", Family::Capacity},
    {"Branch", "PhaseShiftMWUB", Family::Capacity},
    {"Branch", "PhaseShiftMWLB", Family::Capacity},
    {"Branch", "DCLineMWLevel", Family::Capacity},
    {"ContingencyCheckLines", "Rating", Family::Capacity},
    {"InterfaceLimitHourly", "Hour*", Family::Capacity},
    {"InterfaceLimitMonthly", "V*", Family::Capacity},
    {"NomogramList", "C", Family::Capacity},
    {"NomogramList", "C2", Family::Capacity},
    {"PSSELoad", "PL", Family::Capacity},
    {"PSSELoad", "QL", Family::Capacity},
    {"PSSELoad", "IP", Family::Capacity},
    {"PSSELoad", "IQ", Family::Capacity},
    {"PSSELoad", "YP", Family::Capacity},
    {"PSSELoad", "YQ", Family::Capacity},
    {"PSSELoad", "MWAdderNILA", Family::Capacity},
    {"LoadArea", "MWReserve", Family::Capacity},
    {"LoadArea", "BaseLoadMW", Family::Capacity},
    {"Region", "MWReserve", Family::Capacity},
    {"CombinedAreaRegion", "MWReserve", Family::Capacity},
    {"AreaRegionAS", "MWReserve", Family::Capacity},
    {"TransMultiControlArea", "AmountMin", Family::Capacity},
    {"TransMultiControlArea", "AmountMax", Family::Capacity},
    {"WheelingCharge", "ForwardMW*", Family::Capacity},
    {"WheelingCharge", "BackwardMW*", Family::Capacity},
    // energies in MWh
    {"PumpedStorage", "WeeklyEnergy", Family::Energy},
    {"PumpedStoragePlant", "MaxPondSize", Family::Energy},
    {"PumpedStoragePlant", "MinPondSize", Family::Energy},
    {"PumpedStoragePlant", "StartVolume", Family::Energy},
    {"PumpedStoragePlant", "EndVolume", Family::Energy},
    {"EnergyStorage", "StorageMAX", Family::Energy},
    {"EnergyStorage", "StorageMin", Family::Energy},
    {"EnergyStorage", "InitialStorage", Family::Energy},
    {"CAEStorage", "MaxStorage", Family::Energy},
    {"CAEStorage", "MinStorage", Family::Energy},
    {"CAEStorage", "InitialStorage", Family::Energy},
    {"MonthlyVariableSchedule", "V*", Family::Scheduled},
    // costs and prices
    {"Generator", "StartupCost", Family::Cost},
    {"GenStartupCost", "StartupCostFixed", Family::Cost},
    {"GenStartupCost", "ColdStartCost", Family::Cost},
    {"BidCurve", "MinInputBid", Family::Cost},
    {"BidCurve", "Bid*", Family::Cost},
    {"BidCurve", "MUTBid", Family::Cost},
    {"BidCurve", "MDTBid", Family::Cost},
    {"BidCurve", "StartupCostBid", Family::Cost},
    {"ASBidInfo", "BidPrice($/MWh)", Family::Cost},
    {"FuelCostSchedule", "V*", Family::Cost},
    {"FuelCostDaily", "Day*", Family::Cost},
    {"PumpedStorage", "PumpingPrice", Family::Cost},
    {"PumpedStorage", "GeneratingPrice", Family::Cost},
    {"EnergyStorage", "RedispatchPrice", Family::Cost},
    {"CAEStorage", "MaxPumpPrice", Family::Cost},
    {"CAEStorage", "StartupCost", Family::Cost},
    {"Branch", "TariffFrom", Family::Cost},
    {"Branch", "TariffTo", Family::Cost},
    {"Branch", "Penalty", Family::Penalty},
    {"Branch", "Cost", Family::Cost},
    {"Interface", "Penalty", Family::Penalty},
    {"InterfaceRampingRate", "RampUpPenalty", Family::Penalty},
    {"InterfaceRampingRate", "RampDownPenalty", Family::Penalty},
    {"NomogramList", "Penalty", Family::Penalty},
    {"NomogramList", "Penalty2", Family::Penalty},
    {"WheelingCharge", "ForwardTariff*", Family::Cost},
    {"WheelingCharge", "BackwardTariff*", Family::Cost},
    {"TransMultiControlArea", "ContractPrice", Family::Cost},
    {"TransMultiControlArea", "WheelingCharge", Family::Cost},
    {"LoadArea", "Cost_LB", Family::Penalty},
    {"LoadArea", "Cost_UB", Family::Penalty},
    {"EmissionAllowance", "CreditCost", Family::Cost},
    // heat rates and fuel input
    {"IOCurve", "MinInput", Family::HeatRate},
    {"IOCurve", "IncHR*", Family::HeatRate},
    {"CAEStorage", "HeatRate", Family::HeatRate},
    // ramp rates
    {"IOCurve", "RampRate", Family::Rate},
    {"IOCurve", "RampDownRate", Family::Rate},
    {"Hydro", "RampUpRate", Family::Rate},
    {"Hydro", "RampDownRate", Family::Rate},
    {"CAEStorage", "RampRate", Family::Rate},
    // durations in hours
    {"Generator", "MinimumUpTime", Family::Hours},
    {"Generator", "MinimumDownTime", Family::Hours},
    {"Generator", "OutageDuration", Family::Hours},
    {"GenStartupCost", "StartupTime", Family::Hours},
    // fuel shares
    {"FuelAssignment", "PctPrim_MinCap", Family::FuelShare},
    {"FuelAssignment", "PctPrim_IncCap*", Family::FuelShare},
    {"FuelAssignment", "PctSecd_MinCap", Family::FuelShare},
    {"FuelAssignment", "PctSecd_IncCap*", Family::FuelShare},
};

bool SameName(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

// Whether `column` is the listed name, or for "Name*" the name and a number.
bool ColumnMatches(std::string_view listed, std::string_view column) {
    // The test for an empty name comes first because back() may not be called on an empty view.
    if (listed.empty() || listed.back() != '*') return SameName(listed, column);
    const std::string_view stem = listed.substr(0, listed.size() - 1);
    // The column must be longer than the stem, so at least one character is left for the number.
    // Without this, "IncCap" would match "IncCap*", since all_of is true for an empty range.
    if (column.size() <= stem.size() || !SameName(stem, column.substr(0, stem.size()))) return false;
    const std::string_view number = column.substr(stem.size());
    // For "IncCap*" the stem has 6 characters, so "inccap12" leaves "12" and matches, while
    // "IncCapMax" leaves "Max" and does not. The size of the number is not checked.
    return std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The columns the engine reads as whole numbers that the case database
// declares as reals.
struct WholeColumn {
    // Both names are compared whole here; a star would have no special meaning.
    const char* table;
    const char* column;
};

// Neither column has a row in kColumnFamilies, so FamilyOf gives None for both and no family range
// narrows them.
constexpr WholeColumn kWholeColumns[] = {
    {"LoadArea", "Cost_Blocks"},
    {"HourlyResource", "DispatchShapeID"},
};

}  // namespace

// Scans the list from the top on each call, comparing the table name before the column name. A
// column that is not listed is no error: it gets None, and OutsideFamily then accepts its values.
Family FamilyOf(std::string_view table, std::string_view column) {
    for (const ColumnFamily& entry : kColumnFamilies)
        if (SameName(entry.table, table) && ColumnMatches(entry.column, column)) return entry.family;
    return Family::None;
}

double FamilyLowest(Family family) {
    const FamilyRange* range = RangeOf(family);
    // A family without a row falls back to the general limit, so the caller gets a usable number
    // in either case. FamilyHighest mirrors this.
    return range ? range->lowest : -kLargestMagnitude;
}

double FamilyHighest(Family family) {
    const FamilyRange* range = RangeOf(family);
    return range ? range->highest : kLargestMagnitude;
}

const char* OutsideText(Family family) {
    const FamilyRange* range = RangeOf(family);
    // The distance from the start of the table is the index of the text: Family::Cost is in the
    // fourth row, so its text is element 3. The pointer stays valid for the rest of the program
    // and must not be freed.
    return range ? FamilyReasons()[static_cast<std::size_t>(range - kFamilyRanges)].c_str() : "";
}

// Both bounds are allowed values: a Penalty of 0 passes, and -0.5 returns the text with the range
// 0 to 1e+09. The test is written as "inside both bounds", so a NaN, for which both comparisons
// are false, counts as outside a family's range.
const char* OutsideFamily(Family family, double value) {
    // None accepts any value here, even an infinity or a NaN; the general limit of 1e30 is not
    // tested by this function.
    if (family == Family::None) return nullptr;
    const FamilyRange* range = RangeOf(family);
    if (range == nullptr || (value >= range->lowest && value <= range->highest)) return nullptr;
    return OutsideText(family);
}

// False means that the column is not one of the listed exceptions, not that it holds reals: a
// column already declared as a whole number also gives false.
bool ReadAsWhole(std::string_view table, std::string_view column) {
    return std::any_of(std::begin(kWholeColumns), std::end(kWholeColumns), [&](const WholeColumn& entry) {
        return SameName(entry.table, table) && SameName(entry.column, column);
    });
}

}  // namespace value_ranges
