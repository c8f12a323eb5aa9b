// The expanded variable lists of the generator and aggregate result files:
// every value a unit or an aggregate (area, pricing zone, region, system,
// owner, combined area/region) can have in an hour, numbered with one
// value per monitored emission type and per ancillary-service type, and the
// position of each among the K values the run recorded. Also the byte
// addressing of those files (64-bit throughout) and the aggregate kinds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"

namespace tq::app {

class Prompt;

enum class ExpandedKind { Generator, Aggregate };

struct ExpandedVariables {
    ExpandedKind kind = ExpandedKind::Generator;
    int baseVars = 0;        // 21 for generators, 23 for aggregates
    int flagCount = 0;       // 26 / 28
    int emissionOption = 0;  // "Emission Model Option"; 0 when E is 0
    int emissionTypes = 0;   // E; 0 when the emission model is off
    int asTypes = 0;         // A
    std::vector<std::string> asTypeNames;  // short names of the A types ("" past the sixth)
    std::vector<int> flagPositions;        // [f - 1]: position of flag f before expansion, -1 when off
    std::vector<int> positions;            // [x - 1]: position of expanded variable x, -1 when off
    int values = 0;                        // K
    int lastEmissionVar = 0;               // baseVars + 2E

    // 1-based position of expanded variable x among the K values; -1 when
    // not recorded or out of range.
    int Position(int x) const;
    // Position of flag f (1..flagCount) before expansion; -1 when off.
    int FlagPosition(int flag) const;
    // Expanded number of the first value of flag f, and how many values it
    // stands for (1, E or A).
    int FirstOfFlag(int flag) const;
    int WidthOfFlag(int flag) const;
    // Number of expanded variables.
    int Count() const { return static_cast<int>(positions.size()); }
};

// Builds the list from the run's texts ("Hour Var Selection Generator" or
// "Hour Var Selection ARZ", "Emission Model Option", "Emission Group Type
// Indices", "Ancillary Service Type Index"); a missing flag character
// counts as "0".
ExpandedVariables ExpandVariables(ExpandedKind kind, const std::string& flags, const std::string& emissionOption,
                                  const std::string& emissionIndices, const std::string& asIndices);
// The same with E (already 0 when the emission model is off) and A given as
// counts (the AS short names are then left empty).
ExpandedVariables ExpandVariables(ExpandedKind kind, const std::string& flags, int emissionTypes, int asTypes);
// Position (1-based) of flag f among the "1" flags of `flags`; 0 when off.
// Flags that stand for one value per element (generator 1..21, aggregate
// 1..23) are at that position among the K values.
int SelectedFlagPosition(const std::string& flags, int flag);
// The same from <casePath>/SimulationControl.txt. Throws std::runtime_error
// naming the file when it cannot be read.
ExpandedVariables ReadExpandedVariables(const std::string& casePath, ExpandedKind kind);

// ---- Generator files ----
// Byte offset of hour record h of an hourly generator file:
// 28 + 26 N + 4 (N K + 1) h.
std::int64_t GeneratorRecordOffset(std::int64_t units, int values, std::int64_t record);
// Bytes of one hour record: 4 (N K + 1).
std::int64_t GeneratorRecordBytes(std::int64_t units, int values);
// Byte offset of summary value j (1..12) of unit g (1-based) of trial t
// (1-based): 28 + 26 N + 48 N (t - 1) + 48 (g - 1) + 4 (j - 1).
std::int64_t GeneratorSummaryOffset(std::int64_t units, int trial, std::int64_t unit, int value = 1);

// The hour record of a date, hour of day and trial: HourRecordIndex of
// app/core/simsetup/SingleHourTool.h.

// ---- Aggregate kinds (setType 1..6) and their files ----
struct AggregateKind {
    int code;                        // setType
    const char* name;                // KindName: "Area" .. "CombinedAreaRegion"
    const char* menuEntry;           // "Area Summary" ..
    results::ResultFile hourly;
    results::DirectoryKind directory;
    int entryBytes;                  // D
    int plotColumn;                  // PlotColumnIndex: 3 for areas, else 2
};
// The kind of a setType; nullptr for any other value.
const AggregateKind* AggregateKindOf(int setType);
const std::vector<AggregateKind>& AggregateKinds();
// Takes `setType` into `code` when it is 1..6; else shows "Error Occured.
// Wrong Type for Plotting." and leaves `code` as it was.
bool SetAggregateType(int& code, int setType, Prompt& prompt);
// "Hourly<KindName>_<year>.bin" (with "_MonteCarlo" after a Monte Carlo run).
std::string AggregateHourlyFileName(const AggregateKind& kind, int year, bool monteCarlo);
// Byte offset of hour record h: 28 + N D + 4 N K h (no leading value).
std::int64_t AggregateRecordOffset(const AggregateKind& kind, std::int64_t elements, int values,
                                   std::int64_t record);
// Byte offset of expanded variable x of element e (1-based) in hour record h;
// -1 when x is not recorded.
std::int64_t AggregateValueOffset(const AggregateKind& kind, const ExpandedVariables& vars,
                                  std::int64_t elements, std::int64_t record, std::int64_t element, int x);

}  // namespace tq::app
