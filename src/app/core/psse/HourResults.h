// One stored hour of a finished run as the power-flow exports read it: the
// unit, phase-shifter and area results of the hour from the year's hourly
// result files (located by one rule, addressed by 64-bit offsets, only the
// directory and the needed record read), and the bus angles of the hour's
// single-hour power flow (BusAngle.bin).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::results {
struct DateHeader;
}
namespace tq::db {
class Connection;
}

namespace tq::exchange {

// What SimulationControl.txt of the case folder says about the hourly files.
struct HourFileSelection {
    std::string generatorFlags;  // "Hour Var Selection Generator"
    std::string areaFlags;       // "Hour Var Selection ARZ"
    int emissionTypes = 0;       // selected emission group types (when the model is on)
    int asTypes = 0;             // selected ancillary-service types
    bool saveGeneratorKey = false;
    // Values per unit (K) and per area (K') in an hour record.
    int GeneratorValues() const;
    int AreaValues() const;
};
// Throws std::runtime_error naming the file when it cannot be read.
HourFileSelection ReadHourFileSelection(const std::string& caseFolder);

// The values per unit and per area record of SimulationControl.txt, checked:
// a character among the first 26 (generator) or 28 (area) flags that is no
// digit is an error naming the file (std::runtime_error); flags missing at the
// end of a shorter value are off; with no flag line the count is 0.
struct HourRecordValueCounts {
    int generator = 0;
    int area = 0;
};
HourRecordValueCounts CheckedHourRecordValues(const std::string& caseFolder);

// 1-based position of a flag (1..n) among the selected flags of `flags`;
// 0 when the flag is off. Valid for flags that are written once per element
// (generator flags 1..21, area flags 1..23).
int SelectedPosition(const std::string& flags, int flag);

// Record number (1-based) of `hourOfYear` in a file with that date header, or
// 0 when the hour lies outside the file's period.
std::int64_t HourRecordNumber(const results::DateHeader& header, int hourOfYear);

inline constexpr const char* kHourNotFound = "The result of this hour is not found.";
// How an export shows a reader's failure: "Err=" + the error number + " " +
// the error; an hour outside the file's period raised no error (number 0).
std::string HourReadErrorMessage(const std::string& error);

struct UnitHourResult {
    std::int32_t busOrKey = 0;  // GeneratorKey when the run saved generator keys
    std::string id;             // unit identifier, trimmed
    float generation = 0.0f;    // MW
    float commitment = 0.0f;    // 0 = not committed
};
// One phase shifter or DC line of the hour: its ends, circuit and flow.
struct FlowHourResult {
    std::int32_t fromBus = 0, toBus = 0;
    std::string circuit;  // trimmed
    float flowMW = 0.0f;  // positive from the from bus to the to bus
};
using ShifterHourResult = FlowHourResult;
using DCLineHourResult = FlowHourResult;
struct BusAngleRow {
    std::int32_t bus = 0;
    float angle = 0.0f;  // degrees
    std::int32_t type = 0;
};

// Each reader returns false with `error` naming the file and what is wrong
// (kHourNotFound for an hour outside the file's period).
bool ReadUnitHourResults(const std::string& path, const HourFileSelection& selection, int hourOfYear,
                         std::vector<UnitHourResult>& out, std::string& error);
bool ReadShifterHourResults(const std::string& path, int hourOfYear, std::vector<ShifterHourResult>& out,
                            std::string& error);
bool ReadDCLineHourResults(const std::string& path, int hourOfYear, std::vector<DCLineHourResult>& out,
                           std::string& error);
// Whether the hour lies in the phase-shifter file: its header and shifter
// count only; a file without shifters holds every hour.
bool ShifterFileHoldsHour(const std::string& path, int hourOfYear, std::string& error);
// The hour load (area variable 11) of each area of the file, in file order.
bool ReadAreaHourLoads(const std::string& path, const HourFileSelection& selection, int hourOfYear,
                       std::vector<float>& out, std::string& error);
// GenForLoss.bin of the hour's power flow: the total, then (when the file
// holds them) one value per recorded thermal unit in the engine's unit order.
bool ReadGenForLossFile(const std::string& path, float& total, std::vector<float>& perUnit, std::string& error);
// Replaces the generator keys of `units` (a run that saved keys) by the buses
// of those generators; returns the number of keys without a Generator row
// (their bus becomes 0).
int ResolveGeneratorKeys(db::Connection& db, std::vector<UnitHourResult>& units);
// The records of BusAngle.bin (no header), in file order: every record, or
// the first maxRecords (what follows them is not read).
bool ReadBusAngleFile(const std::string& path, std::vector<BusAngleRow>& out, std::string& error,
                      std::size_t maxRecords = static_cast<std::size_t>(-1));

}  // namespace tq::exchange
