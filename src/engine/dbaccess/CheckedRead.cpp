#include "engine/dbaccess/CheckedRead.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/TextCase.h"
#include "common/db/Statement.h"
#include "engine/core/CaseValueError.h"

using tq::db::Value;
using tq::db::ValueType;

namespace checked_read {

namespace {

constexpr const char* kNotANumber = "which is not a number";
constexpr const char* kNotFinite = "which is not a finite number";
constexpr const char* kTooLarge = "which is not below 1e30 in magnitude";
constexpr const char* kNotWhole = "which is not a whole number";
constexpr const char* kWholeRange = "which is not a whole number from -2147483647 to 2147483647";

// The number a value holds; nullptr, or the reason it holds none.
const char* ToDouble(const Value& value, double& out) {
    switch (value.Type()) {
        case ValueType::Null: out = 0.0; return nullptr;
        case ValueType::Integer: out = static_cast<double>(value.Integer()); return nullptr;
        case ValueType::Real: out = value.Real(); break;
        case ValueType::Text:
            try {
                out = value.AsDouble();
            } catch (const std::invalid_argument&) {
                return kNotANumber;
            }
            break;
    }
    return std::isfinite(out) ? nullptr : kNotFinite;
}

// A column's value as a text for the error line.
std::string ShownText(const Value& value) {
    if (value.Type() == ValueType::Real && std::isnan(value.Real())) return "NaN";
    return value.AsText();
}

std::string RecordOf(const std::string& name, const Value& value) {
    if (value.Type() == ValueType::Text) return name + " '" + value.Text() + "'";
    return name + " " + value.AsText();
}

// The first table named after FROM in a statement, for columns that are
// expressions.
std::string FirstTable(const std::string& sql) {
    const std::string upper = ToUpperAscii(sql);
    std::size_t at = upper.find(" FROM ");
    if (at == std::string::npos) return "?";
    at += 6;
    while (at < sql.size() && (sql[at] == '(' || sql[at] == ' ' || sql[at] == '[')) ++at;
    std::size_t end = at;
    while (end < sql.size() && sql[end] != ' ' && sql[end] != ']' && sql[end] != ')' && sql[end] != ',') ++end;
    return sql.substr(at, end - at);
}

std::string TableOf(const tq::db::Statement& statement, int column) {
    const char* table = sqlite3_column_table_name(statement.Handle(), column);
    return table ? std::string(table) : FirstTable(statement.Sql());
}

std::string ColumnOf(const tq::db::Statement& statement, int column, std::string_view boundName) {
    const char* origin = sqlite3_column_origin_name(statement.Handle(), column);
    if (origin) return origin;
    return boundName.empty() ? statement.ColumnName(column) : std::string(boundName);
}

// ---- column families ----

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

const FamilyRange* RangeOf(Family family) {
    for (const FamilyRange& range : kFamilyRanges)
        if (range.family == family) return &range;
    return nullptr;
}

// The reasons, built once from the ranges: "which is outside -1e+07 to
// 1e+07, the range a capacity in MW may take".
const std::vector<std::string>& FamilyReasons() {
    static const std::vector<std::string> reasons = [] {
        std::vector<std::string> out;
        for (const FamilyRange& range : kFamilyRanges) {
            char text[160];
            std::snprintf(text, sizeof text, "which is outside %g to %g, the range %s may take", range.lowest,
                          range.highest, range.what);
            out.emplace_back(text);
        }
        return out;
    }();
    return reasons;
}

// The columns of each family by table. A column name ending in '*' stands
// for that name followed by a number (IncCap2 ... IncCap7).
struct ColumnFamily {
    const char* table;
    const char* column;
    Family family;
};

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

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// Whether `column` is the listed name, or for "Name*" the name and a number.
bool ColumnMatches(std::string_view listed, std::string_view column) {
    if (listed.empty() || listed.back() != '*') return SameName(listed, column);
    const std::string_view stem = listed.substr(0, listed.size() - 1);
    if (column.size() <= stem.size() || !SameName(stem, column.substr(0, stem.size()))) return false;
    const std::string_view number = column.substr(stem.size());
    return std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

Family FamilyOf(std::string_view table, std::string_view column) {
    for (const ColumnFamily& entry : kColumnFamilies)
        if (SameName(entry.table, table) && ColumnMatches(entry.column, column)) return entry.family;
    return Family::None;
}

double FamilyLowest(Family family) {
    const FamilyRange* range = RangeOf(family);
    return range ? range->lowest : -kLargestMagnitude;
}

double FamilyHighest(Family family) {
    const FamilyRange* range = RangeOf(family);
    return range ? range->highest : kLargestMagnitude;
}

const char* CheckFamily(Family family, double value) {
    if (family == Family::None) return nullptr;
    const FamilyRange* range = RangeOf(family);
    if (range == nullptr || (value >= range->lowest && value <= range->highest)) return nullptr;
    return FamilyReasons()[static_cast<std::size_t>(range - kFamilyRanges)].c_str();
}

const char* ToLong(const Value& value, std::int32_t& out) {
    std::int64_t whole = 0;
    if (value.Type() == ValueType::Integer) {
        whole = value.Integer();
    } else {
        double number = 0.0;
        if (const char* why = ToDouble(value, number)) return why;
        if (number != std::floor(number)) return kNotWhole;
        if (std::fabs(number) > static_cast<double>(kLargestWhole)) return kWholeRange;
        whole = static_cast<std::int64_t>(number);
    }
    if (whole < -kLargestWhole || whole > kLargestWhole) return kWholeRange;
    out = static_cast<std::int32_t>(whole);
    return nullptr;
}

const char* ToTruncatedLong(const Value& value, std::int32_t& out) {
    double number = 0.0;
    if (const char* why = ToDouble(value, number)) return why;
    if (std::fabs(number) >= static_cast<double>(kLargestWhole) + 1.0) return kWholeRange;
    out = static_cast<std::int32_t>(number);
    return nullptr;
}

const char* ToByte(const Value& value, std::uint8_t& out) {
    std::int32_t whole = 0;
    if (ToLong(value, whole) != nullptr || whole < 0 || whole > 255)
        return "which is not a whole number from 0 to 255";
    out = static_cast<std::uint8_t>(whole);
    return nullptr;
}

const char* ToNumber(const Value& value, double& out) {
    double number = 0.0;
    if (const char* why = ToDouble(value, number)) return why;
    if (std::fabs(number) >= kLargestMagnitude) return kTooLarge;
    out = number;
    return nullptr;
}

const char* ToSingle(const Value& value, float& out) {
    double number = 0.0;
    if (const char* why = ToNumber(value, number)) return why;
    out = static_cast<float>(number);
    return nullptr;
}

const char* ToYesNo(const Value& value, bool& out) {
    if (value.Type() == ValueType::Real && !std::isfinite(value.Real())) return kNotFinite;
    try {
        out = value.AsBool();
    } catch (const std::invalid_argument&) {
        return "which is neither Yes nor No";
    }
    return nullptr;
}

const char* ToDate(const Value& value, OleDateTime& out) {
    if (value.Type() == ValueType::Text && TrimWhitespace(value.Text()).empty()) {
        out = OleDateTime::Null();
        return nullptr;
    }
    OleDateTime date = value.AsDate();
    if (!date.IsNull() && (!date.IsValid() || !std::isfinite(date.Value()) || date.Value() < -657434.0 ||
                           date.Value() > 2958466.0))
        return "which is not a date";
    out = date;
    return nullptr;
}

std::string ValueLine(std::string_view table, std::string_view column, std::string_view record,
                      std::string_view valueText, std::string_view why) {
    constexpr std::size_t kShown = 40;
    std::string shown(valueText.substr(0, kShown));
    if (valueText.size() > kShown) shown += "... (" + std::to_string(valueText.size()) + " characters)";
    std::string line;
    line.reserve(table.size() + column.size() + record.size() + shown.size() + why.size() + 32);
    line.append(table).append(".").append(column).append(" of ").append(record);
    line.append(" has the value '").append(shown).append("', ").append(why);
    return line;
}

void Refuse(std::string_view table, std::string_view column, std::string_view record, std::string_view valueText,
            std::string_view why) {
    throw CaseValueError(ValueLine(table, column, record, valueText, why));
}

void RefuseColumn(const tq::db::Statement& row, int column, std::string_view boundName, const Value& value,
                  const char* why) {
    const int columns = row.ColumnCount();
    std::string record = "its row";
    const int named = column == 0 ? 1 : 0;
    if (named < columns) record = RecordOf(ColumnOf(row, named, {}), row.GetValue(named));
    Refuse(TableOf(row, column), ColumnOf(row, column, boundName), record, ShownText(value), why);
}

void RefuseKeptColumn(const tq::db::Statement& statement, const std::vector<std::string>& names,
                      const std::vector<Value>& values, int column, const char* why) {
    std::string record = "its row";
    const std::size_t named = column == 0 ? 1 : 0;
    if (named < values.size() && named < names.size()) record = RecordOf(names[named], values[named]);
    Refuse(TableOf(statement, column), ColumnOf(statement, column, names[static_cast<std::size_t>(column)]), record,
           ShownText(values[static_cast<std::size_t>(column)]), why);
}

namespace {

[[noreturn]] void RefuseKey(std::string_view table, std::string_view keyColumn, int key) {
    const std::string text = std::to_string(key);
    Refuse(table, keyColumn, std::string(keyColumn) + " " + text, text,
           "which lies more than " + std::to_string(kLargestKeySpan) + " from the table's other keys");
}

}  // namespace

void CheckKeyRange(std::string_view table, std::string_view keyColumn, int minKey, int maxKey) {
    const long long span = static_cast<long long>(maxKey) - minKey;
    if (span >= 0 && span < kLargestKeySpan) return;
    RefuseKey(table, keyColumn, std::llabs(minKey) > std::llabs(maxKey) ? minKey : maxKey);
}

void CheckKeySpan(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys) {
    if (keys.empty()) return;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    if (static_cast<long long>(*high) - *low < kLargestKeySpan) return;
    std::vector<int> sorted(keys);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const long long middle = sorted[sorted.size() / 2];
    RefuseKey(table, keyColumn, middle - *low > static_cast<long long>(*high) - middle ? *low : *high);
}

}  // namespace checked_read
