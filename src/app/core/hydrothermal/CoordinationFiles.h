// The files exchanged with the coordination program Selvane: the control
// and input files written before each scheduling start, the data files of
// the cascade and exchange editors, and the solution files read back and
// kept per horizon. Every writer builds the whole text (lines ended by
// CR LF); WriteCaseFile puts it into the case folder.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/ReplaceFile.h"

namespace tq::app::hydro {

enum class Horizon { LongTerm, MidTerm, ShortTerm };

inline constexpr int kNumHydroTypes = 6;
// Row labels of the six hydro data types, in file order (the misspelt
// "Mimimum" is part of the format).
extern const std::array<const char*, kNumHydroTypes> kHydroTypeLabels;
// Index of a label in kHydroTypeLabels, -1 when it is none.
int HydroTypeIndex(const std::string& label);

inline constexpr const char* kKeywordNote =
    "Please don't change this row, otherwise this file may not be valid anymore!";
inline constexpr const char* kCascadeFile = "Selvane_HydrualicCascadingSystem.csv";
inline constexpr const char* kExchangeFile = "Selvane_AreaEnergyExchange.csv";
inline constexpr const char* kSolutionFile = "Selvane_Solution.csv";

struct HydroPlantItem {
    long PlantID = 0;
    std::string PlantName;
};

// The six data types of one plant, one value per period each.
struct PlantStageData {
    long PlantID = 0;
    std::string PlantName;
    std::array<std::vector<float>, kNumHydroTypes> Values;
};

struct ThermalBlock {
    int ThermalID = 0;
    int AreaID = 0;
    float Capacity = 0;
    float AvgCost = 0;
};

// One line of "Selvane_HydroPlant.csv". A volume left unset shortens the
// line (the plant had no row in the storages the horizon takes it from).
struct HydroPlantLine {
    long PlantID = 0;
    double MaxHydroCap = 0;
    double MinHydroCap = 0;
    bool HasStartVolume = true;
    double StartVolume = 0;
    bool HasEndVolume = true;
    double EndVolume = 0;
    double Efficiency = 0;
    std::optional<long> AreaID = 0;  // a Null LoadAreaID: an empty field
    float RampingRate = 0;           // a Single column, written as one
    // A volume taken from the storages of a solution is a single-precision
    // value and is written as one; volumes of HydroPlant are written as read.
    bool StartFromStorage = false;
    bool EndFromStorage = false;
};

struct AreaLoadRow {
    long AreaID = 0;
    std::vector<double> Values;  // one per period
};

struct CascadeRelation {
    std::string PresentName;
    long PresentID = 0;
    std::string UpstreamName;
    long UpstreamID = 0;
    std::string Ratio;  // as typed
    std::string Delay;  // hours, as typed
};

struct AreaExchange {
    std::string FromName;
    long FromID = 0;
    std::string ToName;
    long ToID = 0;
    std::string WheelingCost = "0";
    std::string UpperLimit = "99999";
    std::string LongTermCF = "1";
    std::string MidTermCF = "1";
    std::string ShortTermCF = "1";
};

// ---- input files ------------------------------------------------------
std::string SimuControlText(Horizon horizon, bool rampingRate, bool cascadingDelay);
// stageDays: the days of each stage (long-term labels), or the number of
// periods for the other horizons (only its size counts).
std::string AreaLoadText(Horizon horizon, const std::vector<AreaLoadRow>& rows, int numPeriods);
std::string HydroPlantText(const std::vector<HydroPlantLine>& lines);
// Long-term values: capacity x days x 24 / 1000 per stage (stageDays);
// mid-term capacity x 24 per day; short-term the capacity in 24 hours.
std::string ThermalText(Horizon horizon, const std::vector<ThermalBlock>& blocks,
                        const std::vector<int>& stageDays);
std::string SysInfoText(const std::vector<long>& areaIDs,
                        const std::vector<std::pair<long, std::optional<long>>>& plantAreas,
                        const std::vector<ThermalBlock>& blocks);
std::string StageDurationText(Horizon horizon, const std::vector<int>& stageDays);
// "SELVANELONGTERMINPUT" layout: also the long-term stage data file.
std::string LongtermInputText(const std::vector<PlantStageData>& plants, int numStages);
// "SELVANEMIDTERMINPUT": byStage[i] holds the plants' daily values of stage i+1.
std::string MidtermInputText(const std::vector<std::vector<PlantStageData>>& byStage);
// Mid-term "Selvane_StageData.csv" of one stage (one value per day).
std::string MidtermStageDataText(const std::vector<PlantStageData>& plants, int numDays);
// Short-term "Selvane_StageData.csv" of one day (24 values per type).
std::string ShortTermStageDataText(const std::vector<PlantStageData>& plants);

// ---- editor data files ------------------------------------------------
std::string CascadeFileText(const std::vector<CascadeRelation>& relations);
std::string ExchangeFileText(const std::vector<AreaExchange>& exchanges);

// Read after the two head lines as a stream of values separated by commas or
// line ends (a record is not bound to one line; a short line takes its last
// values from the next one); a value in double quotes loses its quotes, an
// unquoted number is given in its plain text form; the IDs are dropped (0);
// an incomplete last record is not read. KeywordOk is false (and nothing
// read) when the text of line 1 up to its first comma is not the keyword.
struct CascadeRead {
    bool KeywordOk = false;
    std::vector<CascadeRelation> Relations;
};
CascadeRead ParseCascadeFile(const std::string& text);
struct ExchangeRead {
    bool KeywordOk = false;
    std::vector<AreaExchange> Exchanges;
};
ExchangeRead ParseExchangeFile(const std::string& text);

// ---- solution files -----------------------------------------------------
struct ResultRow {
    long ID = 0;
    long ToID = 0;  // transfers only
    int Day = 1;    // short-term only
    std::vector<float> Values;
};

struct SolutionStores {
    std::vector<ResultRow> Thermal, Outflow, Spillage, Storage, Transfer;
};

// Reads "Selvane_Solution.csv" into stores sized for the given counts.
// Complete is false when a section ended early or held a non-number; a
// section that is missing leaves its rows empty (Values size 0).
struct SolutionRead {
    SolutionStores Stores;
    bool Complete = true;
    std::string Problem;  // the first problem, "" when complete
};
SolutionRead ReadSolutionText(const std::string& text, int numBlocks, int numPlants,
                              int numPairs, int numPeriods);

// True when every store entry has all its periods.
bool StoresFilled(const SolutionStores& stores, int numPeriods);

struct AreaItem {
    long AreaID = 0;
    std::string AreaName;
};

// Thermal generation of each area (list order) and period from the block
// results; a block without area belongs to none.
std::vector<std::vector<float>> AreaThermalGeneration(const SolutionStores& stores,
                                                      const std::vector<ThermalBlock>& blocks,
                                                      const std::vector<AreaItem>& areas,
                                                      int numPeriods);

// The horizon files: "Selvane_Longterm_Solution.csv" (labels ST),
// "Selvane_Midterm_Solution_ST<n>.csv" (labels D).
std::string HorizonSolutionText(Horizon horizon, const SolutionStores& stores,
                                const std::vector<std::vector<float>>& areaThermal,
                                const std::vector<AreaItem>& areas,
                                const std::vector<HydroPlantItem>& plants, int numPeriods);
// Short-term: one SolutionStores per day (day texts give the date column).
std::string ShortTermSolutionText(const std::vector<SolutionStores>& days,
                                  const std::vector<std::vector<std::vector<float>>>& areaThermal,
                                  const std::vector<std::string>& dayDates,
                                  const std::vector<AreaItem>& areas,
                                  const std::vector<HydroPlantItem>& plants);

// ---- helpers -------------------------------------------------------------
// Splits at commas, keeping empty fields (a trailing comma gives a last "").
std::vector<std::string> SplitFields(const std::string& line);
// Lines of a text, ended by LF or CR LF (a final line without end counts).
std::vector<std::string> SplitLines(const std::string& text);
// Whole-file read and write; throw std::runtime_error naming the file.
std::string ReadCaseFile(const std::string& path);
// WriteCaseFile writes through the checked output writer (common/ReplaceFile.h,
// which also holds IsSafeFileNamePart).
void WriteCaseFile(const std::string& path, const std::string& text);

}  // namespace tq::app::hydro
