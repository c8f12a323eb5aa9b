// The stages of hydro-thermal coordination ("Selvane_StageDef.csv").
#pragma once

#include "common/OleDateTime.h"

#include <array>
#include <string>
#include <vector>

namespace tq::app::hydro {

inline constexpr const char* kStageDefFile = "Selvane_StageDef.csv";
inline constexpr const char* kStageDefMissing =
    "Selvane_StageDef.csv for stage definition cannot be found.";

struct StageRecord {
    int StageNo = 0;
    OleDateTime StartDate;
    OleDateTime EndDate;
    int NumDays = 0;  // EndDate - StartDate + 1
};

// Reads the stage lines; KeywordOk is false (no stages) when line 1 is not
// "STAGEDEFINITION". A line whose stage or dates cannot be read is named in
// Problems and skipped.
struct StageRead {
    bool KeywordOk = false;
    std::vector<StageRecord> Stages;
    std::vector<std::string> Problems;
    // The stage field of the last stage line, trimmed ("" without one): the
    // stage dialog's count label shows it.
    std::string LastStageField;
    // The start date, end date and day count fields of each stage (same
    // order as Stages), trimmed, as the file holds them.
    std::vector<std::array<std::string, 3>> Texts;
};
StageRead ParseStageDef(const std::string& text);
// The file text (m/d/yyyy dates, CR LF, no trailing comma).
std::string StageDefText(const std::vector<StageRecord>& stages);
// The file text with each stage's start, end and day count fields as given
// in texts (one entry per stage).
std::string StageDefText(const std::vector<StageRecord>& stages,
                         const std::vector<std::array<std::string, 3>>& texts);
// The three fields of a stage as the file writes them.
std::array<std::string, 3> StageTexts(const StageRecord& stage);
// Moves the start of stage index i (0-based) to date; the previous stage then
// ends the day before. Returns the warning that refuses the date, "" when
// the date was taken.
std::string SetStageStart(std::vector<StageRecord>& stages, size_t i, const OleDateTime& date);

// Days between two dates as a whole number (b - a).
int DaysBetween(const OleDateTime& a, const OleDateTime& b);

}  // namespace tq::app::hydro
