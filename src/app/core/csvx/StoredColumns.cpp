// The fields the exchange kinds store as they stand, by the case column they
// go to: the value reader bounds each as the engine bounds that column when it
// loads the case (its declared type and the case's range table), so that an
// import refuses, naming file, line and column, every value the engine would
// refuse. One table for every kind; the kinds' own rules stay with them.
#include "app/core/csvx/ExchangeProtocol.h"
#include "app/schema/CaseSchema.h"
#include "common/TextCase.h"
#include "common/ValueRanges.h"

#include <algorithm>
#include <stdexcept>

namespace tq::csvx {

namespace {

// A field of a kind's records (0-based column) and the case column it is
// stored in.
struct StoredField {
    int column;
    std::string stored;             // "Table.Column"
    // Set where a single field is rounded in a kind that does not round its whole columns in
    // general; roundsWhole covers the other kinds.
    bool rounded = false;           // the reader rounds it to a whole number itself
    // Lowers the rule's low bound in RegisterStoredColumns, so that a negative value gets past the
    // rule and the reader can reject the record.
    bool negativeRejected = false;  // the reader rejects a record with a negative value itself
};

struct KindFields {
    const char* kind;
    std::vector<StoredField> fields;
    // The reader stores what goes to an Integer or Long column rounded half
    // to even, as such a column takes a number: a fraction is taken there.
    bool roundsWhole = false;
};

// Fields first, first + 1, ... stored in the columns of `table` named.
std::vector<StoredField> Run(int first, const std::string& table, std::initializer_list<const char*> columns) {
    std::vector<StoredField> fields;
    // Run(20, "IOCurve", {"SummerCapMultiplier", "CommitmentType", "Estimated CF"}) gives fields
    // 20, 21 and 22 with the table's name put before each column. The two flags are left false, so
    // a field that needs one is spelled out in braces in the table.
    for (const char* column : columns) fields.push_back({first++, table + "." + column});
    return fields;
}

// Fields first, first + 1, ... stored in the columns stem + from, stem + from + 1, ... to.
std::vector<StoredField> Numbered(int first, const std::string& table, const std::string& stem, int from, int to) {
    std::vector<StoredField> fields;
    // The field number and the column's suffix advance together but may start apart: Numbered(2,
    // "BidCurve", "Bid", 2, 7) puts fields 2 to 7 in Bid2 to Bid7, while a first of 4 with "V", 1,
    // 12 puts fields 4 to 15 in V1 to V12. Both ends are included; from above to gives no fields.
    for (int n = from; n <= to; ++n) fields.push_back({first++, table + "." + stem + std::to_string(n)});
    return fields;
}

// Strings lists together for a kind whose stored fields are not contiguous. The parts are copied,
// as the elements of an initializer_list are const; this happens once, when the table is built.
std::vector<StoredField> Joined(std::initializer_list<std::vector<StoredField>> parts) {
    std::vector<StoredField> fields;
    for (const auto& part : parts) fields.insert(fields.end(), part.begin(), part.end());
    return fields;
}

// The positions are those of the readers' records, so a column moved in a reader must be moved
// here too. In the CSP kind, field 2 is the profile's name and has no entry, and Run(12, ...)
// starts at RedispatchPrice, the twelfth column after the name in UnitTables. A misspelled table
// or column compiles, but makes StoredColumnRule throw when the rules are registered.
const std::vector<KindFields>& StoredFields() {
    static const std::vector<KindFields> table = {
        // Units
        {"GeneratorListCsv", {{15, "Generator.OutageDuration", true}, {17, "Generator.InitialDispatch"},
                              {18, "Generator.PSSEMinCap"}, {19, "Generator.PSSEMaxCap"},
                              {21, "Generator.MinimumUpTime"}, {22, "Generator.MinimumDownTime"}}},
        {"GenDevDefinitionCsv", {{0, "GenDevStatus.ID"}}, true},
        {"GeneratorTransitionRateCsv", {{3, "GenTransitionRate.BlockKey", true}}},
        // The curve's own blocks: a record with a negative value is rejected by the reader.
        {"IOCurveCsv", Joined({{{2, "IOCurve.IOCurveTemplateID"}, {3, "IOCurve.NumBlock", false, true},
                                {4, "Generator.PSSEMaxCap", false, true}, {5, "IOCurve.MinCap", false, true},
                                {6, "IOCurve.MinInput", false, true}, {7, "IOCurve.IncCap2", false, true},
                                {8, "IOCurve.IncHR2", false, true}, {9, "IOCurve.IncCap3", false, true},
                                {10, "IOCurve.IncHR3", false, true}, {11, "IOCurve.IncCap4", false, true},
                                {12, "IOCurve.IncHR4", false, true}, {13, "IOCurve.IncCap5", false, true},
                                {14, "IOCurve.IncHR5", false, true}, {15, "IOCurve.IncCap6", false, true},
                                {16, "IOCurve.IncHR6", false, true}, {17, "IOCurve.IncCap7", false, true},
                                {18, "IOCurve.IncHR7", false, true}},
                               Run(20, "IOCurve", {"SummerCapMultiplier", "CommitmentType", "Estimated CF"}),
                               Run(24, "IOCurve", {"STCAP", "RampRate", "SpinMW"}),
                               Run(29, "FuelSwitch", {"CAP_Multiplier", "HR_Multiplier", "FSW_TOL"}),
                               Run(32, "FuelAssignment",
                                   {"PctPrim_MinCap", "PctSecd_MinCap", "PctPrim_IncCap2", "PctSecd_IncCap2",
                                    "PctPrim_IncCap3", "PctSecd_IncCap3", "PctPrim_IncCap4", "PctSecd_IncCap4",
                                    "PctPrim_IncCap5", "PctSecd_IncCap5", "PctPrim_IncCap6", "PctSecd_IncCap6",
                                    "PctPrim_IncCap7", "PctSecd_IncCap7"}),
                               {{46, "IOCurve.RampDownRate"}, {48, "IOCurve.ReserveTypeProvided"}}}), true},
        {"ThermalBidCurveCsv", Joined({Run(1, "BidCurve", {"MinInputBid"}), Numbered(2, "BidCurve", "Bid", 2, 7),
                                       Run(8, "BidCurve", {"StartupCostBid", "MUTBid", "MDTBid"})})},
        {"GeneratorMaintenanceCsv", {{10, "GenMaint.DeratedCap"}}},
        {"ThermalMonthlyVarScheduleCsv", Numbered(4, "MonthlyVariableSchedule", "V", 1, 12)},
        {"ThermalOperationalLimitationCsv", {{1, "ThermalOperationConstraint.DataType"}}, true},
        {"ThermalPlantAssignmentCsv", {{2, "ThermalPlantAssignment.StandAlone"}}, true},
        {"GeneratorStartupCostCsv", {{1, "GenStartupCost.StartupCostFixed"}, {2, "GenStartupCost.ColdStartCost"},
                                     {5, "GenStartupCost.StartupTime"}}},
        {"HydroGeneralCsv", {{2, "Hydro.ScheduleMode"}, {4, "Hydro.Capacity"}, {6, "Hydro.RampUpRate"},
                             {7, "Hydro.RampDownRate"}}, true},
        {"HydroMonthlyVarScheduleCsv", Numbered(4, "MonthlyVariableSchedule", "V", 1, 12)},
        {"HydroPlantInfoCsv", {{0, "HydroPlant.PlantID"}, {2, "HydroPlant.NumUnits"}}, true},
        {"PumpedStorageGeneralCsv",
         Joined({Run(3, "PumpedStorage", {"PCap", "GCap", "WeeklyEnergy", "PCapMin", "GCapMin", "PlantID"}),
                 Run(10, "PumpedStorage", {"PumpingPrice", "GeneratingPrice"})}), true},
        {"PumpedStoragePlantCsv", Joined({{{0, "PumpedStoragePlant.PlantID"}},
                                          Run(2, "PumpedStoragePlant",
                                              {"NumUnits", "MaxPondSize", "MinPondSize", "StartVolume"})}), true},
        {"PumpedStorageMonthlyModeCsv",
         Run(2, "PS Option2 Monthly Mode",
             {"Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec"}), true},
        {"PumpedStorageHourlyCapCsv", Numbered(2, "PS Option2 Hourly Cap", "Hour", 1, 24), true},
        {"PumpedStorageMonthlyScheduleCsv", Numbered(3, "MonthlyVariableSchedule", "V", 1, 12)},
        {"HourlyResourceGeneralCsv", Joined({Run(3, "HourlyResource", {"CommitmentShapeID"}),
                                             Run(5, "HourlyResource", {"CommitmentMultiplier", "DispatchShapeID"}),
                                             Run(8, "HourlyResource", {"DispatchMultiplier"}),
                                             Run(10, "HourlyResource", {"CommitmentPdf"}),
                                             Run(12, "HourlyResource", {"DispatchPdf", "Capacity"})}), true},
        {"HourlyResourceMonthlyScheduleCsv", Numbered(2, "MonthlyVariableSchedule", "V", 1, 12)},
        {"CSPStorageGeneralInfoCsv",
         Joined({Run(1, "EnergyStorage", {"InitialStorage"}),
                 Run(3, "EnergyStorage", {"InMultiplier", "StorageMAX", "StorageMin", "Gen_Max", "Gen_Min"}),
                 Run(12, "EnergyStorage", {"RedispatchPrice", "MaxToStorage", "MaxFromStorage", "MaxSpin"})})},
        {"DispatchableLoadPHEVGeneralInfoCsv", Run(5, "DispatchableLoad_PHEV", {"ChargingStartTime", "ChargingEndTime"}), true},
        {"CAESGeneralInfoCsv",
         Joined({Run(1, "CAEStorage", {"MaxStorage", "MinStorage", "InitialStorage", "MaxGenCap", "MinGenCap",
                                       "MaxPumpCap", "MinPumpCap", "MaxPumpPrice", "SpinReserve"}),
                 Run(11, "CAEStorage", {"HeatRate"}), Run(13, "CAEStorage", {"RampRate", "StartupCost"})})},
        // Fuels and emissions
        {"FuelCostMonthlyCsv", Numbered(2, "FuelCostSchedule", "V", 1, 12)},
        {"FuelCostDailyCsv", Numbered(3, "FuelCostDaily", "Day", 1, 31)},
        {"FuelEmissionRateCsv", {{2, "EmissionFuel.Year"}}, true},
        {"UnitEmissionRateCsv", {{3, "EmissionRateForSingleUnit.Year"}, {5, "EmissionRateForSingleUnit.NumBlock"}}, true},
        {"EmissionAllowanceCsv", {{8, "EmissionAllowance.CreditCost"}}},
        // Ancillary services, areas, regions and loads
        {"ASBidCsv", Run(5, "ASBidInfo", {"BidAmount", "BidPrice($/MWh)"})},
        {"ASRequirementCsv", {{6, "AreaRegionAS.MWReserve"}}},
        {"AreaGeneralCsv", Joined({{{9, "LoadArea.MWReserve"}},
                                   Run(13, "LoadArea", {"MCDistribution", "Cost_UB", "Cost_LB", "Cost_Blocks",
                                                        "BaseLoadMW"})}),
         true},
        {"RegionGeneralCsv", {{5, "Region.MWReserve"}}},
        {"CombinedAreaRegionGeneralCsv", {{8, "CombinedAreaRegion.MWReserve"}}},
        {"AreaLevelLoadCsv", {{3, "PSSELoad.MWAdderNILA"}}},
        {"BusLoadDistributionCsv", {{6, "PSSELoad.PL"}}},
        // Network and constraints
        {"BusGeneralCsv", {{3, "Bus.Type"}}, true},
        {"BranchXABCCsv", Joined({Run(9, "Branch", {"RateA", "RateB", "RateC"}),
                                  Run(18, "Branch", {"PhaseShiftMWUB", "PhaseShiftMWLB", "DCLineNumber",
                                                     "DCLineMWLevel", "TariffFrom", "TariffTo", "Penalty", "Cost"})}),
         true},
        {"BranchRatingCsv", Run(7, "Branch", {"RateA", "RateB", "RateC"})},
        {"InterfaceGeneralCsv", {{3, "Interface.Penalty"}}},
        {"InterfaceLimitMonthlyCsv", Numbered(3, "InterfaceLimitMonthly", "V", 1, 12)},
        {"InterfaceRampingCsv", {{5, "InterfaceRampingRate.RampUpPenalty"}, {7, "InterfaceRampingRate.RampDownPenalty"}}},
        {"NomogramGeneralCsv", Run(2, "NomogramList", {"C", "C2", "Penalty", "Penalty2"})},
        {"ContingencyMonitoredLinesCsv", {{10, "ContingencyCheckLines.Rating"}}},
        {"ContingencyMonitoredInterfacesCsv", {{3, "ContingencyCheckLines.Rating"}}},
        {"WheelingChargeGeneralCsv",
         Run(8, "WheelingCharge", {"ForwardMW2", "BackwardMW2", "ForwardTariff2", "BackwardTariff2", "ForwardMW3",
                                   "BackwardMW3", "ForwardTariff3", "BackwardTariff3"})},
    };
    return table;
}

// Null both for an unknown table and for an unknown column, which the two callers treat
// differently: StoredWhole answers false and StoredColumnRule throws. The column's name is
// compared without regard to case. The pointer leads into the schema's own definition, so the
// caller does not free it.
const schema::ColumnDef* DeclaredColumn(std::string_view table, std::string_view column) {
    const schema::TableDef* def = schema::FindCaseTable(table);
    if (def == nullptr) return nullptr;
    const auto it = std::find_if(def->columns.begin(), def->columns.end(),
                                 [&](const schema::ColumnDef& c) { return EqualsNoCase(c.name, column); });
    return it == def->columns.end() ? nullptr : &*it;
}

// True for a column of an Integer, Long or Byte type.
bool StoredWhole(std::string_view stored) {
    const std::size_t dot = stored.find('.');
    const schema::ColumnDef* declared = DeclaredColumn(stored.substr(0, dot), stored.substr(dot + 1));
    using schema::FieldType;
    // AutoNumber is not counted, though StoredColumnRule bounds it as a whole number, so
    // roundsWhole alone does not make such a column rounded. An undeclared column gives false here
    // and is refused when its rule is built.
    return declared != nullptr && (declared->type == FieldType::Integer || declared->type == FieldType::Long ||
                                   declared->type == FieldType::Byte);
}

}  // namespace

// Builds the rule in three steps whose order matters: the declared type picks the check and the
// widest bounds, rounding then replaces the check but keeps those bounds, and the column's range
// family narrows them last. Throws logic_error for a name the case does not declare or a column
// that holds no numbers, since both are mistakes in the caller's table and not in a file.
FieldRule StoredColumnRule(int column, std::string_view stored, bool rounded) {
    const std::size_t dot = stored.find('.');
    const std::string_view table = stored.substr(0, dot);
    // Without a dot the name is left empty, so the lookup below finds nothing; dot + 1 on npos
    // would wrap to 0 and take the whole text as the column.
    const std::string_view name = dot == std::string_view::npos ? std::string_view() : stored.substr(dot + 1);
    const schema::ColumnDef* declared = DeclaredColumn(table, name);
    if (declared == nullptr) throw std::logic_error("the case declares no column " + std::string(stored));
    using schema::FieldType;
    const double largestWhole = static_cast<double>(value_ranges::kLargestWhole);
    FieldRule rule{.column = column, .nullable = true, .stored = std::string(stored)};
    switch (declared->type) {
        case FieldType::Byte:
            rule.check = FieldCheck::Whole;
            rule.low = 0;
            rule.high = static_cast<double>(value_ranges::kLargestByte);
            break;
        case FieldType::Integer:
        case FieldType::Long:
        case FieldType::AutoNumber:
            rule.check = FieldCheck::Whole;
            rule.low = -largestWhole;
            rule.high = largestWhole;
            break;
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency:
            // A number column may still be read as whole, and it then gets the bounds of the whole
            // types. Otherwise the rule keeps its default check and bounds here, and just the
            // family can narrow them.
            if (value_ranges::ReadAsWhole(table, name)) {
                rule.check = FieldCheck::Whole;
                rule.low = -largestWhole;
                rule.high = largestWhole;
            }
            break;
        // Reached for a declared type not named above, so a listed column of such a type stops the
        // registration.
        default: throw std::logic_error(std::string(stored) + " holds no numbers");
    }
    // Comes after the switch, which would otherwise set the check back to Whole; a fraction such
    // as 2.5 would then be refused where the reader rounds it to 2.
    if (rounded) rule.check = FieldCheck::Rounded;
    const value_ranges::Family family = value_ranges::FamilyOf(table, name);
    if (family != value_ranges::Family::None) {
        // The bounds are intersected, so a family never widens what the type allows: a family
        // lowest of -5 leaves a Byte column's low at 0, while a lowest of 1 raises it to 1.
        rule.low = std::max(rule.low, value_ranges::FamilyLowest(family));
        rule.high = std::min(rule.high, value_ranges::FamilyHighest(family));
        rule.outside = value_ranges::OutsideText(family);
    }
    return rule;
}

// Turns the table into rules, one per listed field, and adds them kind by kind. Since each name is
// looked up in the schema on the way, a wrong entry shows as an exception from this call, not at
// the first import.
void RegisterStoredColumns() {
    for (const KindFields& kind : StoredFields()) {
        std::vector<FieldRule> rules;
        for (const StoredField& field : kind.fields) {
            // A kind's roundsWhole touches its Integer, Long and Byte columns alone; a fractional
            // column of the same kind is left as it is. The field's own flag applies whatever the
            // type.
            const bool rounded = field.rounded || (kind.roundsWhole && StoredWhole(field.stored));
            FieldRule rule = StoredColumnRule(field.column, field.stored, rounded);
            // Has to follow StoredColumnRule, whose low bound it replaces. With a low of 0, a
            // value of -3 would be stopped by the rule before the reader could reject the record.
            // The high bound stays, and min leaves a low that is already further down.
            if (field.negativeRejected) rule.low = std::min(rule.low, -kNumberLimit);
            rules.push_back(std::move(rule));
        }
        AddFieldRules(kind.kind, std::move(rules));
    }
}

}  // namespace tq::csvx
