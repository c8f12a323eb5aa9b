// The multiple-case comparison: the case list (and its file
// Case_Selection.csv) and the workbook that puts the first study year's
// summary results of each case side by side, one sheet per variable.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/pslf/ReportWorkbook.h"

namespace tq::app {

struct CaseListRow {
    std::string casePath, startDate, endDate, header;
};

inline constexpr const char* kCaseSelectionHeader = "Case Path,Start Date,End Date,Report Header";

// Writes the list: the header line, one line per case, then two empty lines.
// Throws std::runtime_error naming the file.
void WriteCaseSelection(const std::string& path, const std::vector<CaseListRow>& rows);
// Reads a list written so: the first line is skipped; reading stops at the
// end or the first empty line. A line of fewer than four fields ends the
// read with `error` naming the file and line; the rows before it are kept.
// Throws std::runtime_error when the file cannot be opened or holds no line.
std::vector<CaseListRow> ReadCaseSelection(const std::string& path, std::string& error);

// The case chosen for Add did not run successfully; what() is the warning
// the form shows.
class CaseNotSimulatedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A case to add: its folder (of the chosen database), its study dates (the
// SimulationControl values 11 and 12, read through a read-only connection)
// and the folder's last component as header. Throws CaseNotSimulatedError
// when the case's run did not succeed, another error when it cannot read.
CaseListRow ReadCaseRow(const std::string& databasePath);

struct CaseVariable {
    const char* caption;
    const char* shortName;
};
const std::vector<CaseVariable>& ConstraintVariables();  // 5
const std::vector<CaseVariable>& GeneratorVariables();   // 12 reported
const std::vector<CaseVariable>& AreaRegionVariables();  // 15

struct MultipleCaseSettings {
    std::vector<CaseListRow> cases;  // in report order
    std::vector<int> constraint, generator, areaRegion;  // ticked indexes, ascending
    bool compareParameters = false;
};

// The warning that stops a run ("" when none): no case, no variable, or a
// case whose run did not succeed.
std::string CheckMultipleCase(const MultipleCaseSettings& settings);

struct MultipleCaseProgress {
    std::function<void(const std::string&)> variable, caseText;
    // Shows the error of a sheet when it happens; the run goes on with the
    // next sheet once it returns.
    std::function<void(const std::string&)> error;
};

// Builds the workbook. An error inside one sheet goes to `errors` (its
// description) and to progress.error, and the run goes on with the next sheet.
exchange::ReportWorkbook BuildMultipleCaseWorkbook(const MultipleCaseSettings& settings,
                                                   std::vector<std::string>& errors,
                                                   const MultipleCaseProgress& progress = {});

}  // namespace tq::app
