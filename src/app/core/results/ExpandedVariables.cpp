/*
 * Maps result variables to their places in hourly records and computes the byte offsets of
 * generator and aggregate files. A string of '0' and '1' flags says which variables were recorded;
 * emission and ancillary service flags widen into one variable per type. Both ExpandVariables
 * overloads settle the type counts first and then let Number build the position tables that the
 * lookups read. Flags, variables and positions count from 1, while record numbers count from 0.
 */
#include "app/core/results/ExpandedVariables.h"

#include <algorithm>
#include <cstdlib>

#include "app/prompt/Prompt.h"
#include "app/schema/SimulationControlFile.h"

namespace tq::app {

namespace {

int CountOnes(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '1')); }

// A flag beyond the end of the text counts as off, so a short or empty flag string needs no check
// by the callers.
bool FlagOn(const std::string& flags, int flag) {
    return flag >= 1 && flag <= static_cast<int>(flags.size()) && flags[static_cast<std::size_t>(flag - 1)] == '1';
}

std::string TrimText(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

const char* const kASShortNames[] = {"RD", "FD", "RU", "SR", "NSR", "FU"};

}  // namespace

int ExpandedVariables::Position(int x) const {
    return x >= 1 && x <= Count() ? positions[static_cast<std::size_t>(x - 1)] : -1;
}

int ExpandedVariables::FlagPosition(int flag) const {
    return flag >= 1 && flag <= static_cast<int>(flagPositions.size()) ? flagPositions[static_cast<std::size_t>(flag - 1)]
                                                                        : -1;
}

// After the single variables come two flags as wide as the emission types and three as wide as the
// ancillary service types. A width of 0 means the flag has no variables at all.
int ExpandedVariables::WidthOfFlag(int flag) const {
    if (flag < 1 || flag > flagCount) return 0;
    if (flag <= baseVars) return 1;
    return flag <= baseVars + 2 ? emissionTypes : asTypes;
}

// Adds the widths of all flags before this one. For a generator with 2 emission and 3 ancillary
// service types, flag 24 starts at 1 + 21 + 2 + 2 = 26.
int ExpandedVariables::FirstOfFlag(int flag) const {
    int x = 1;
    for (int f = 1; f < flag && f <= flagCount; ++f) x += WidthOfFlag(f);
    return x;
}

namespace {

// Numbers the flags and the expanded list of `v` (kind, E and A set).
void Number(ExpandedVariables& v, const std::string& flags) {
    v.baseVars = v.kind == ExpandedKind::Generator ? 21 : 23;
    v.flagCount = v.baseVars + 5;
    // `running` numbers the flags that are on, `next` the values they expand to. They part as soon
    // as an on flag is not one wide: an on flag with 3 types takes one flag position but three
    // value positions.
    int running = 0;
    for (int f = 1; f <= v.flagCount; ++f) v.flagPositions.push_back(FlagOn(flags, f) ? ++running : -1);
    int next = 0;
    for (int f = 1; f <= v.flagCount; ++f) {
        const bool on = FlagOn(flags, f);
        for (int i = 0; i < v.WidthOfFlag(f); ++i) v.positions.push_back(on ? ++next : -1);
    }
    // The last position given is also the number of values stored per element, which the offset
    // functions use as their stride.
    v.values = next;
    v.lastEmissionVar = v.baseVars + 2 * v.emissionTypes;
}

}  // namespace

ExpandedVariables ExpandVariables(ExpandedKind kind, const std::string& flags, const std::string& emissionOption,
                                  const std::string& emissionIndices, const std::string& asIndices) {
    ExpandedVariables v;
    v.kind = kind;
    // atof gives 0 for empty or non-numeric text and the cast drops decimals, so such an option
    // reads as off.
    v.emissionOption = static_cast<int>(std::atof(TrimText(emissionOption).c_str()));
    v.emissionTypes = CountOnes(emissionIndices);
    // The two checks together keep option and type count both zero or both positive; either one
    // missing turns emissions off.
    if (v.emissionOption < 1) v.emissionTypes = 0;
    if (v.emissionTypes == 0) v.emissionOption = 0;
    // The index in this text picks the name, so leading blanks must go first. "101000" gives 2
    // types, named RD and RU. A '1' past the sixth place still counts but has an empty name.
    const std::string as = TrimText(asIndices);
    for (std::size_t i = 0; i < as.size(); ++i) {
        if (as[i] != '1') continue;
        ++v.asTypes;
        v.asTypeNames.push_back(i < 6 ? kASShortNames[i] : "");
    }
    Number(v, flags);
    return v;
}

// Used when only the counts are known: negative counts become 0, the names stay empty, and the
// option is just 1 or 0.
ExpandedVariables ExpandVariables(ExpandedKind kind, const std::string& flags, int emissionTypes, int asTypes) {
    ExpandedVariables v;
    v.kind = kind;
    v.emissionTypes = std::max(0, emissionTypes);
    v.emissionOption = v.emissionTypes > 0 ? 1 : 0;
    v.asTypes = std::max(0, asTypes);
    v.asTypeNames.assign(static_cast<std::size_t>(v.asTypes), "");
    Number(v, flags);
    return v;
}

int SelectedFlagPosition(const std::string& flags, int flag) {
    // An off flag gives 0 here, not the -1 of FlagPosition. The check also keeps begin() + flag
    // within the text. For "1011", flag 3 gives 2.
    if (!FlagOn(flags, flag)) return 0;
    return static_cast<int>(std::count(flags.begin(), flags.begin() + flag, '1'));
}

ExpandedVariables ReadExpandedVariables(const std::string& casePath, ExpandedKind kind) {
    const auto values = schema::ReadSimulationControlFile(casePath + "/" + schema::kSimulationControlFileName);
    // A missing entry becomes empty text, which reads as no flags, no option or no types, not as
    // an error.
    auto get = [&](const char* name) { return TrimText(schema::LookupSimulationControlValue(values, name).value_or("")); };
    return ExpandVariables(kind,
                           get(kind == ExpandedKind::Generator ? "Hour Var Selection Generator" : "Hour Var Selection ARZ"),
                           get("Emission Model Option"), get("Emission Group Type Indices"),
                           get("Ancillary Service Type Index"));
}

// Each record has one 4-byte value beyond those of the units: 10 units with 3 values take 4 * 31 =
// 124 bytes.
std::int64_t GeneratorRecordBytes(std::int64_t units, int values) { return 4 * (units * values + 1); }

std::int64_t GeneratorRecordOffset(std::int64_t units, int values, std::int64_t record) {
    return 28 + static_cast<std::int64_t>(results::kGeneratorEntryBytes) * units +
           GeneratorRecordBytes(units, values) * record;
}

// Trial, unit and value count from 1, with all units of a trial stored together. With 10 units,
// trial 2, unit 3, value 4 lies 10 + 2 blocks and 12 bytes after the entries.
std::int64_t GeneratorSummaryOffset(std::int64_t units, int trial, std::int64_t unit, int value) {
    const std::int64_t block = 4LL * results::kGeneratorSummaryValues;
    return 28 + static_cast<std::int64_t>(results::kGeneratorEntryBytes) * units +
           block * units * (trial - 1) + block * (unit - 1) + 4LL * (value - 1);
}

const std::vector<AggregateKind>& AggregateKinds() {
    using results::DirectoryKind;
    using results::ResultFile;
    // AggregateKindOf indexes this list by code - 1, so the rows must stay in code order without
    // gaps. The list is static, so pointers into it stay valid.
    static const std::vector<AggregateKind> kinds = {
        {1, "Area", "Area Summary", ResultFile::HourlyArea, DirectoryKind::Area,
         static_cast<int>(results::kAreaEntryBytes), 3},
        {2, "PricingZone", "Pricing Zone Summary", ResultFile::HourlyPricingZone, DirectoryKind::PricingZone,
         static_cast<int>(results::kPricingZoneEntryBytes), 2},
        {3, "Region", "Region Summary", ResultFile::HourlyRegion, DirectoryKind::Region,
         static_cast<int>(results::kRegionEntryBytes), 2},
        {4, "System", "System Summary", ResultFile::HourlySystem, DirectoryKind::System,
         static_cast<int>(results::kSystemEntryBytes), 2},
        {5, "Owner", "Owner Summary", ResultFile::HourlyOwner, DirectoryKind::Owner,
         static_cast<int>(results::kOwnerEntryBytes), 2},
        {6, "CombinedAreaRegion", "Combined Area/Region Summary", ResultFile::HourlyCombinedAreaRegion,
         DirectoryKind::CombinedAreaRegion, static_cast<int>(results::kCombinedEntryBytes), 2},
    };
    return kinds;
}

const AggregateKind* AggregateKindOf(int setType) {
    const auto& kinds = AggregateKinds();
    return setType >= 1 && setType <= static_cast<int>(kinds.size()) ? &kinds[static_cast<std::size_t>(setType - 1)]
                                                                      : nullptr;
}

bool SetAggregateType(int& code, int setType, Prompt& prompt) {
    // `code` changes only after the type is found valid; a refusal leaves the caller's earlier
    // choice in place.
    if (!AggregateKindOf(setType)) {
        prompt.MessageBox("Error Occured. Wrong Type for Plotting.");
        return false;
    }
    code = setType;
    return true;
}

std::string AggregateHourlyFileName(const AggregateKind& kind, int year, bool monteCarlo) {
    return results::ResultFileName(kind.hourly, year, monteCarlo);
}

std::int64_t AggregateRecordOffset(const AggregateKind& kind, std::int64_t elements, int values,
                                   std::int64_t record) {
    // Unlike generator records, these have no extra value: 5 elements with 4 values take 80 bytes,
    // so record 3 starts 240 bytes after the entries.
    return 28 + elements * kind.entryBytes + 4 * elements * values * record;
}

std::int64_t AggregateValueOffset(const AggregateKind& kind, const ExpandedVariables& vars, std::int64_t elements,
                                  std::int64_t record, std::int64_t element, int x) {
    // A variable that was not recorded or is out of range gives -1, which callers must test before
    // seeking. Otherwise, with 4 values per element, element 2 at position 3 lies 4 * (4 + 2) = 24
    // bytes into the record.
    const int p = vars.Position(x);
    if (p < 1) return -1;
    return AggregateRecordOffset(kind, elements, vars.values, record) + 4 * ((element - 1) * vars.values + p - 1);
}

}  // namespace tq::app
