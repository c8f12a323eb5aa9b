// Shifting every EEI load file (*.DAT) of a folder from a base year to a new
// year while keeping the weekly pattern: each day of the new year takes the
// load of a base-year day of the same weekday. The shifted file is written
// beside its input under the input's name with the base year replaced by the
// new one ("<stem>_<new year>.DAT" when the name holds no base year); an
// input is never overwritten.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

struct DatShiftResult {
    bool ran = false;                  // false when the user declined or an error ended the run
    std::vector<std::string> written;  // output files, in input order
    std::vector<std::string> skipped;  // inputs logged as failed
};

// The 24 x days(newYear) hourly values of the new year from the base year's
// series (24 x days(baseYear) values).
std::vector<float> ShiftYearSeries(const std::vector<float>& base, int baseYear, int newYear);
// The output file name for an input file name.
std::string ShiftedDatFileName(const std::string& inputName, int baseYear, int newYear);

// The utility's Shift: asks for confirmation, writes "DatShift_Log.txt" in
// the folder, reports through the prompt. status gets the form's status line:
// "Processing Dat File..." once confirmed, "Dat Shifiting finished!" when the
// files are done (or an error ended the run), before the closing message.
DatShiftResult ShiftDatFiles(Prompt& prompt, const std::string& folder, int baseYear, int newYear,
                             const std::function<void(const std::string&)>& status = {});

}  // namespace tq::app
