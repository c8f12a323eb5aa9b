// The layout of a study year's result files, shared by the engine's writers
// and the application's readers: the 28 files of a year (names, kinds,
// extensions, per-year naming), the 24-byte date header, the element
// directories and the sizes of hour records and summary blocks.
//
// Binary files are little-endian and packed: int32 integers, float32 values,
// fixed-width text fields (a text shorter than its field ends with a zero
// byte and zeros after it; a text as long as its field has no zero byte).
// Every binary file starts with the date header, then its element directory
// (beginning with an int32 count), then hour records (hourly files) or one
// block per Monte Carlo trial (summary files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tq::results {

// ---- The file set of a year, in the order the files are opened ----
enum class ResultFile : int {
    HourlyBus,
    HourlyGenerator,
    HourlyBranch,
    HourlyInterface,
    HourlyContingency,
    HourlyNomogram,
    SummaryBranch,
    SummaryInterface,
    SummaryContingency,
    SummaryNomogram,
    SummaryBus,
    SummaryGenerator,
    SummaryArea,
    SummaryRegion,
    SummaryCombinedAreaRegion,
    HourlyTransMultiMarket,
    HourlyTransInternalP2P,
    HourlyArea,
    HourlyPricingZone,
    HourlyBidMarkup,
    HourlyRegion,
    HourlyCombinedAreaRegion,
    HourlySystem,
    HourlyOwner,
    HourlyShifter,
    HourlyDCLine,
    ThermalExtraCommit,
    ThermalCommitRecord,
};
inline constexpr int kResultFileCount = 28;

enum class ResultFileKind : int {
    Hourly,   // header, directory, one record per hour (per trial, appended)
    Summary,  // header, directory, one block per trial
    Csv,      // text report, CRLF lines
};

// The directory layout a binary file carries after its date header.
enum class DirectoryKind : int {
    None,  // CSV reports, and SummaryCombinedAreaRegion (created, never written)
    Bus,
    Generator,
    Branch,
    Interface,
    Contingency,
    Nomogram,
    Area,
    Region,
    CombinedAreaRegion,
    PricingZone,
    Owner,
    System,
    Shifter,
    DCLine,
    TransInternalP2P,
};

struct ResultFileInfo {
    ResultFile file;
    const char* name;       // "HourlyBus"
    ResultFileKind kind;
    const char* extension;  // "bin" or "csv"
    DirectoryKind directory;
};

// The table entry of a file; files in table (open) order by index 0..27.
const ResultFileInfo& ResultFileInfoOf(ResultFile file);
const ResultFileInfo& ResultFileInfoAt(int index);
inline bool IsBinary(ResultFile file) { return ResultFileInfoOf(file).kind != ResultFileKind::Csv; }

// "<Name>_<year>.<ext>", or "<Name>_<year>_MonteCarlo.<ext>" in a Monte Carlo
// run (parameter 21): HourlyBus_2012_MonteCarlo.bin.
std::string ResultFileName(ResultFile file, int year, bool monteCarlo);

// ---- Date header: six int32, start year, month, day, end year, month, day
//      of the part of the study that falls in the file's year ----
inline constexpr std::size_t kDateHeaderBytes = 24;

struct DateHeader {
    std::int32_t startYear = 0, startMonth = 0, startDay = 0;
    std::int32_t endYear = 0, endMonth = 0, endDay = 0;
    bool operator==(const DateHeader&) const = default;
};

// The header of `year` for a study from (sy, sm, sd) to (ey, em, ed).
DateHeader DateHeaderForYear(int year, int sy, int sm, int sd, int ey, int em, int ed);
// Days the header covers, first and last included.
int DaysCovered(const DateHeader& header);

// ---- Text field widths ----
inline constexpr std::size_t kShortNameBytes = 20;        // bus, unit, area, region, zone, system names
inline constexpr std::size_t kLongNameBytes = 50;         // interface, nomogram, owner, transaction names
inline constexpr std::size_t kContingencyNameBytes = 255;
inline constexpr std::size_t kCircuitBytes = 2;           // CKT, GeneratorID

// ---- Directory entry sizes (after the int32 count) ----
inline constexpr std::size_t kBusEntryBytes = 28;          // int32 BusID, float32 kV, char[20] name
inline constexpr std::size_t kGeneratorEntryBytes = 26;    // char[20] name, int32 key or bus, char[2] id
inline constexpr std::size_t kBranchEntryBytes = 14;       // int32 from, int32 to, char[2] ckt, float32 MW rating
inline constexpr std::size_t kInterfaceEntryBytes = 54;    // int32 id, char[50] name
inline constexpr std::size_t kNomogramEntryBytes = 58;     // int32 id, char[50] name, float32 MW limit
inline constexpr std::size_t kAreaEntryBytes = 44;         // int32 position, char[20] area, char[20] region
inline constexpr std::size_t kRegionEntryBytes = 24;       // int32 position, char[20] name
inline constexpr std::size_t kCombinedEntryBytes = 24;     // int32 position, char[20] name
inline constexpr std::size_t kPricingZoneEntryBytes = 24;  // int32 position, char[20] name
inline constexpr std::size_t kOwnerEntryBytes = 54;        // int32 position, char[50] name
inline constexpr std::size_t kSystemEntryBytes = 24;       // int32 1, char[20] "System"
inline constexpr std::size_t kShifterEntryBytes = 26;      // int32 from, int32 to, char[2] ckt, 4 x float32 limits
inline constexpr std::size_t kDCLineEntryBytes = 10;       // int32 from, int32 to, char[2] ckt
inline constexpr std::size_t kTransInternalP2PEntryBytes = 170;
// Contingency directory: int32 count, int32 total outaged, int32 total
// selected checked elements; per contingency int32 number, char[255] name,
// int32 outaged count + outaged branches, int32 checked count + checked
// elements.
inline constexpr std::size_t kContingencyDirectoryHeadBytes = 12;
inline constexpr std::size_t kContingencyFixedBytes = 4 + kContingencyNameBytes + 4 + 4;
inline constexpr std::size_t kOutagedBranchBytes = 10;     // int32 from, int32 to, char[2] ckt
inline constexpr std::size_t kCheckedElementBytes = 14;    // int32, int32, char[2] identity, float32 MW rating

// ---- Hour records: float32 values, no separator, no hour stamp ----
// Variable flag counts of parameters 201 to 205.
inline constexpr int kGeneratorFlags = 27;        // 201; positions 0..25 used
inline constexpr int kGeneratorVariables = 26;
inline constexpr int kBusVariables = 8;           // 202
inline constexpr int kBranchVariables = 4;        // 203
inline constexpr int kContingencyVariables = 3;   // 204
inline constexpr int kAreaRegionZoneFlags = 29;   // 205; positions 0..27 used
inline constexpr int kAreaRegionZoneVariables = 28;

// Generator variables expanded per emission type (E) and per AS type (A).
inline constexpr int kGeneratorEmissionAmount = 21, kGeneratorEmissionCost = 22;
inline constexpr int kGeneratorASServed = 23, kGeneratorASPrice = 24, kGeneratorASRevenue = 25;
// Area/region/zone variables expanded per emission type and per AS type.
inline constexpr int kAreaEmissionAmount = 23, kAreaEmissionCost = 24;
inline constexpr int kAreaASRequirement = 25, kAreaASServed = 26, kAreaASPrice = 27;

// Values always written per element, whatever the selection.
inline constexpr int kInterfaceHourValues = 6;  // flow, shadow, congestion cost, 0, max, min
inline constexpr int kNomogramHourValues = 4;   // flow, shadow, congestion cost, limit
inline constexpr int kShifterHourValues = 4;    // angle, flow, operation cost, revenue
inline constexpr int kDCLineHourValues = 4;     // flow, losses, operation cost, revenue
// HourlyBus and HourlyGenerator lead every hour with the system energy price.
inline constexpr int kLeadingSystemPriceValues = 1;

// Values per element and hour for a selection ('0'/'1' flags as the
// parameters hold them; `flags` may be shorter than the full count, missing
// flags count as off). E emission types, A active AS types.
int BusValuesPerElement(const bool* flags, int flagCount);
int BranchValuesPerElement(const bool* flags, int flagCount);
int ContingencyValuesPerElement(const bool* flags, int flagCount);
int GeneratorValuesPerUnit(const bool* flags, int flagCount, int emissionTypes, int asTypes);
int AreaValuesPerEntity(const bool* flags, int flagCount, int emissionTypes, int asTypes);
bool AnySelected(const bool* flags, int flagCount);

// ---- Summary blocks: float32 values per element, one block per trial ----
inline constexpr int kBranchSummaryValues = 5;     // lines, interfaces, checked elements, nomograms
inline constexpr int kBusSummaryValues = 1;
inline constexpr int kGeneratorSummaryValues = 12;
inline constexpr int kAreaSummaryValues = 15;      // areas and regions

// The variable selection of a run (parameters 201 to 205, '0'/'1' per
// variable) with its expansion counts.
struct OutputSelection {
    bool generator[kGeneratorFlags] = {};
    bool bus[kBusVariables] = {};
    bool branch[kBranchVariables] = {};
    bool contingency[kContingencyVariables] = {};
    bool areaRegionZone[kAreaRegionZoneFlags] = {};
    int emissionTypes = 0;  // E
    int asTypes = 0;        // A, the active ancillary-service types

    // From the five parameter texts; a missing character counts as '0'.
    static OutputSelection FromTexts(const std::string& p201, const std::string& p202, const std::string& p203,
                                     const std::string& p204, const std::string& p205, int emissionTypes, int asTypes);
};

}  // namespace tq::results
