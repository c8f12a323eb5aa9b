/*
 * Describes the result files of a run: their names and kinds, the dates each yearly file covers,
 * and how many values are written per element for the variables selected. A fixed table indexed by
 * the file's enum value supplies the name and extension from which a yearly file name is built.
 * Selections arrive as texts of '1' characters, are turned into flag arrays, and the counting
 * functions then add up the flags that are set. Apart from the constant table there is no shared
 * state, so the functions can be called in any order.
 */
#include "common/results/ResultFileLayout.h"

#include <stdexcept>

#include "common/CalendarDate.h"

namespace tq::results {

namespace {

constexpr ResultFileKind H = ResultFileKind::Hourly;
constexpr ResultFileKind S = ResultFileKind::Summary;
constexpr ResultFileKind C = ResultFileKind::Csv;

// Row order must follow the numeric values of ResultFile, since ResultFileInfoOf casts the enum
// straight to an index. A row moved or inserted out of step would give other files the wrong name
// and directory kind. Extensions are held without the dot, which ResultFileName adds.
const ResultFileInfo kTable[kResultFileCount] = {
    {ResultFile::HourlyBus, "HourlyBus", H, "bin", DirectoryKind::Bus},
    {ResultFile::HourlyGenerator, "HourlyGenerator", H, "bin", DirectoryKind::Generator},
    {ResultFile::HourlyBranch, "HourlyBranch", H, "bin", DirectoryKind::Branch},
    {ResultFile::HourlyInterface, "HourlyInterface", H, "bin", DirectoryKind::Interface},
    {ResultFile::HourlyContingency, "HourlyContingency", H, "bin", DirectoryKind::Contingency},
    {ResultFile::HourlyNomogram, "HourlyNomogram", H, "bin", DirectoryKind::Nomogram},
    {ResultFile::SummaryBranch, "SummaryBranch", S, "bin", DirectoryKind::Branch},
    {ResultFile::SummaryInterface, "SummaryInterface", S, "bin", DirectoryKind::Interface},
    {ResultFile::SummaryContingency, "SummaryContingency", S, "bin", DirectoryKind::Contingency},
    {ResultFile::SummaryNomogram, "SummaryNomogram", S, "bin", DirectoryKind::Nomogram},
    {ResultFile::SummaryBus, "SummaryBus", S, "bin", DirectoryKind::Bus},
    {ResultFile::SummaryGenerator, "SummaryGenerator", S, "bin", DirectoryKind::Generator},
    {ResultFile::SummaryArea, "SummaryArea", S, "bin", DirectoryKind::Area},
    {ResultFile::SummaryRegion, "SummaryRegion", S, "bin", DirectoryKind::Region},
    {ResultFile::SummaryCombinedAreaRegion, "SummaryCombinedAreaRegion", S, "bin", DirectoryKind::None},
    {ResultFile::HourlyTransMultiMarket, "HourlyTransMultiMarket", C, "csv", DirectoryKind::None},
    {ResultFile::HourlyTransInternalP2P, "HourlyTransInternalP2P", H, "bin", DirectoryKind::TransInternalP2P},
    {ResultFile::HourlyArea, "HourlyArea", H, "bin", DirectoryKind::Area},
    {ResultFile::HourlyPricingZone, "HourlyPricingZone", H, "bin", DirectoryKind::PricingZone},
    {ResultFile::HourlyBidMarkup, "HourlyBidMarkup", C, "csv", DirectoryKind::None},
    {ResultFile::HourlyRegion, "HourlyRegion", H, "bin", DirectoryKind::Region},
    {ResultFile::HourlyCombinedAreaRegion, "HourlyCombinedAreaRegion", H, "bin", DirectoryKind::CombinedAreaRegion},
    {ResultFile::HourlySystem, "HourlySystem", H, "bin", DirectoryKind::System},
    {ResultFile::HourlyOwner, "HourlyOwner", H, "bin", DirectoryKind::Owner},
    {ResultFile::HourlyShifter, "HourlyShifter", H, "bin", DirectoryKind::Shifter},
    {ResultFile::HourlyDCLine, "HourlyDCLine", H, "bin", DirectoryKind::DCLine},
    {ResultFile::ThermalExtraCommit, "ThermalExtraCommit", C, "csv", DirectoryKind::None},
    {ResultFile::ThermalCommitRecord, "ThermalCommitRecord", C, "csv", DirectoryKind::None},
};

// A missing array, or a position past its end, counts as not selected, so callers may pass a
// shorter array than the variables they loop over.
bool Flag(const bool* flags, int flagCount, int position) {
    return flags != nullptr && position < flagCount && flags[position];
}

int CountSelected(const bool* flags, int flagCount, int used) {
    int n = 0;
    for (int i = 0; i < used; ++i) n += Flag(flags, flagCount, i) ? 1 : 0;
    return n;
}

}  // namespace

// The reference points into the static table and stays valid for the whole program.
const ResultFileInfo& ResultFileInfoAt(int index) {
    if (index < 0 || index >= kResultFileCount) throw std::out_of_range("result file index");
    return kTable[index];
}

const ResultFileInfo& ResultFileInfoOf(ResultFile file) { return ResultFileInfoAt(static_cast<int>(file)); }

// For example, HourlyBus for 2025 gives "HourlyBus_2025.bin", or "HourlyBus_2025_MonteCarlo.bin"
// with monteCarlo set.
std::string ResultFileName(ResultFile file, int year, bool monteCarlo) {
    const ResultFileInfo& info = ResultFileInfoOf(file);
    std::string name = info.name;
    name += '_';
    name += std::to_string(year);
    if (monteCarlo) name += "_MonteCarlo";
    name += '.';
    name += info.extension;
    return name;
}

// Cuts the run's range, start sy-sm-sd to end ey-em-ed, down to the part that falls in one year. A
// run from 2024-11-15 to 2026-02-10 gives 11-15 to 12-31 for 2024, the full year for 2025, and
// 01-01 to 02-10 for 2026. The year is expected to lie within the run; this is not checked.
DateHeader DateHeaderForYear(int year, int sy, int sm, int sd, int ey, int em, int ed) {
    DateHeader h{sy, sm, sd, ey, em, ed};
    // A run within one calendar year keeps its own dates, and year is not looked at.
    if (sy == ey) return h;
    if (year == sy) {
        h.endYear = year;
        h.endMonth = 12;
        h.endDay = 31;
        return h;
    }
    h.startYear = year;
    h.startMonth = 1;
    h.startDay = 1;
    // In the last year the end date copied from the run at the top already stands.
    if (year != ey) {
        h.endYear = year;
        h.endMonth = 12;
        h.endDay = 31;
    }
    return h;
}

// Counts both end days. From 2023-11-15 to 2024-02-10 the loop adds 365 for 2023, then 41 - 319 +
// 1 is added, giving 88. A month outside 1 to 12 or an end before the start gives 0.
int DaysCovered(const DateHeader& h) {
    if (h.startMonth < 1 || h.startMonth > 12 || h.endMonth < 1 || h.endMonth > 12) return 0;
    int days = 0;
    for (int y = h.startYear; y < h.endYear; ++y) days += DaysInYear(y);
    days += DayOfYear(h.endYear, h.endMonth, h.endDay) - DayOfYear(h.startYear, h.startMonth, h.startDay) + 1;
    return days > 0 ? days : 0;
}

// Looks at all flagCount entries, whereas the counting functions below stop at their own number of
// variables.
bool AnySelected(const bool* flags, int flagCount) {
    for (int i = 0; flags != nullptr && i < flagCount; ++i)
        if (flags[i]) return true;
    return false;
}

int BusValuesPerElement(const bool* flags, int flagCount) {
    return CountSelected(flags, flagCount, kBusVariables);
}

int BranchValuesPerElement(const bool* flags, int flagCount) {
    return CountSelected(flags, flagCount, kBranchVariables);
}

int ContingencyValuesPerElement(const bool* flags, int flagCount) {
    return CountSelected(flags, flagCount, kContingencyVariables);
}

// Emission variables take one value per emission type and the AS variables one per AS type; others
// take one. With 3 emission types and 5 AS types, selecting one plain variable, the emission
// amount and AS served gives 1 + 3 + 5 = 9.
int GeneratorValuesPerUnit(const bool* flags, int flagCount, int emissionTypes, int asTypes) {
    int n = 0;
    for (int v = 0; v < kGeneratorVariables; ++v) {
        if (!Flag(flags, flagCount, v)) continue;
        if (v == kGeneratorEmissionAmount || v == kGeneratorEmissionCost) n += emissionTypes;
        else if (v >= kGeneratorASServed && v <= kGeneratorASRevenue) n += asTypes;
        else n += 1;
    }
    return n;
}

// Works as GeneratorValuesPerUnit does, with the area constants. The AS test is a range, so each
// variable numbered from kAreaASRequirement to kAreaASPrice is multiplied by asTypes; renumbering
// the variables changes the count.
int AreaValuesPerEntity(const bool* flags, int flagCount, int emissionTypes, int asTypes) {
    int n = 0;
    for (int v = 0; v < kAreaRegionZoneVariables; ++v) {
        if (!Flag(flags, flagCount, v)) continue;
        if (v == kAreaEmissionAmount || v == kAreaEmissionCost) n += emissionTypes;
        else if (v >= kAreaASRequirement && v <= kAreaASPrice) n += asTypes;
        else n += 1;
    }
    return n;
}

namespace {

// Only the character '1' selects. All count entries are written, and those past the end of the
// text become false: "101" with a count of 5 gives on, off, on, off, off. The array must hold at
// least count entries.
void ReadFlags(const std::string& text, bool* flags, int count) {
    for (int i = 0; i < count; ++i) flags[i] = i < static_cast<int>(text.size()) && text[static_cast<std::size_t>(i)] == '1';
}

}  // namespace

// The five texts share one type, so swapping two arguments compiles without complaint; their order
// is generator, bus, branch, contingency, then area, region and zone.
OutputSelection OutputSelection::FromTexts(const std::string& p201, const std::string& p202, const std::string& p203,
                                           const std::string& p204, const std::string& p205, int emissionTypes,
                                           int asTypes) {
    OutputSelection s;
    ReadFlags(p201, s.generator, kGeneratorFlags);
    ReadFlags(p202, s.bus, kBusVariables);
    ReadFlags(p203, s.branch, kBranchVariables);
    ReadFlags(p204, s.contingency, kContingencyVariables);
    ReadFlags(p205, s.areaRegionZone, kAreaRegionZoneFlags);
    s.emissionTypes = emissionTypes;
    s.asTypes = asTypes;
    return s;
}

}  // namespace tq::results
