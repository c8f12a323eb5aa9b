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
    const char* stored;  // "Table.Column"
    bool rounded = false;  // the reader rounds it to a whole number itself
    bool negativeRejected = false;  // the reader rejects a record with a negative value itself
};

struct KindFields {
    const char* kind;
    std::vector<StoredField> fields;
};

const std::vector<KindFields>& StoredFields() {
    static const std::vector<KindFields> table = {
        // clang-format off
        // The curve's own blocks: a record with a negative value is rejected by the reader.
        {"IOCurveCsv", {
            {2, "IOCurve.IOCurveTemplateID"}, {3, "IOCurve.NumBlock", false, true},
            {4, "Generator.PSSEMaxCap", false, true}, {5, "IOCurve.MinCap", false, true},
            {6, "IOCurve.MinInput", false, true}, {7, "IOCurve.IncCap2", false, true},
            {8, "IOCurve.IncHR2", false, true}, {9, "IOCurve.IncCap3", false, true},
            {10, "IOCurve.IncHR3", false, true}, {11, "IOCurve.IncCap4", false, true},
            {12, "IOCurve.IncHR4", false, true}, {13, "IOCurve.IncCap5", false, true},
            {14, "IOCurve.IncHR5", false, true}, {15, "IOCurve.IncCap6", false, true},
            {16, "IOCurve.IncHR6", false, true}, {17, "IOCurve.IncCap7", false, true},
            {18, "IOCurve.IncHR7", false, true},
            {20, "IOCurve.SummerCapMultiplier"}, {21, "IOCurve.CommitmentType"}, {22, "IOCurve.Estimated CF"},
            {24, "IOCurve.STCAP"}, {25, "IOCurve.RampRate"}, {26, "IOCurve.SpinMW"},
            {29, "FuelSwitch.CAP_Multiplier"}, {30, "FuelSwitch.HR_Multiplier"}, {31, "FuelSwitch.FSW_TOL"},
            {32, "FuelAssignment.PctPrim_MinCap"}, {33, "FuelAssignment.PctSecd_MinCap"},
            {34, "FuelAssignment.PctPrim_IncCap2"}, {35, "FuelAssignment.PctSecd_IncCap2"},
            {36, "FuelAssignment.PctPrim_IncCap3"}, {37, "FuelAssignment.PctSecd_IncCap3"},
            {38, "FuelAssignment.PctPrim_IncCap4"}, {39, "FuelAssignment.PctSecd_IncCap4"},
            {40, "FuelAssignment.PctPrim_IncCap5"}, {41, "FuelAssignment.PctSecd_IncCap5"},
            {42, "FuelAssignment.PctPrim_IncCap6"}, {43, "FuelAssignment.PctSecd_IncCap6"},
            {44, "FuelAssignment.PctPrim_IncCap7"}, {45, "FuelAssignment.PctSecd_IncCap7"},
            {46, "IOCurve.RampDownRate"}, {48, "IOCurve.ReserveTypeProvided"}}},
        // clang-format on
    };
    return table;
}

const schema::ColumnDef* DeclaredColumn(std::string_view table, std::string_view column) {
    const schema::TableDef* def = schema::FindCaseTable(table);
    if (def == nullptr) return nullptr;
    const auto it = std::find_if(def->columns.begin(), def->columns.end(),
                                 [&](const schema::ColumnDef& c) { return EqualsNoCase(c.name, column); });
    return it == def->columns.end() ? nullptr : &*it;
}

}  // namespace

FieldRule StoredColumnRule(int column, std::string_view stored, bool rounded) {
    const std::size_t dot = stored.find('.');
    const std::string_view table = stored.substr(0, dot);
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
            if (value_ranges::ReadAsWhole(table, name)) {
                rule.check = FieldCheck::Whole;
                rule.low = -largestWhole;
                rule.high = largestWhole;
            }
            break;
        default: throw std::logic_error(std::string(stored) + " holds no numbers");
    }
    if (rounded) rule.check = FieldCheck::Number;
    const value_ranges::Family family = value_ranges::FamilyOf(table, name);
    if (family != value_ranges::Family::None) {
        rule.low = std::max(rule.low, value_ranges::FamilyLowest(family));
        rule.high = std::min(rule.high, value_ranges::FamilyHighest(family));
        rule.outside = value_ranges::OutsideText(family);
    }
    return rule;
}

void RegisterStoredColumns() {
    for (const KindFields& kind : StoredFields()) {
        std::vector<FieldRule> rules;
        for (const StoredField& field : kind.fields) {
            FieldRule rule = StoredColumnRule(field.column, field.stored, field.rounded);
            if (field.negativeRejected) rule.low = std::min(rule.low, -kNumberLimit);
            rules.push_back(std::move(rule));
        }
        AddFieldRules(kind.kind, std::move(rules));
    }
}

}  // namespace tq::csvx
