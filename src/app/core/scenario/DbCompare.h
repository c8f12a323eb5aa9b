// "Database Comparison" (frmDBCompare): two case databases compared three
// ways. Data Comparison: the rows of one table that differ in the chosen
// columns, into a workbook (optionally paired by key columns on a third
// sheet). Table Comparison: which tables exist on one side only, differ in
// their columns or in their data, into a text report. Create Diff: a
// difference database of role "Comparison". The set work runs in the
// per-user work database Compare.mdb with both databases attached read-only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/scenario/ScenarioList.h"

namespace tq::exchange {
class ReportWorkbook;
}

namespace tq::app {

struct AppContext;
class Prompt;

// The tables of a database the comparison offers (every table but
// "ASRequirement"), in catalogue order.
std::vector<std::string> ComparisonTables(const std::string& databasePath);
// The columns of table in A that B's table has under exactly that name, in
// A's order.
std::vector<std::string> CommonColumns(const std::string& pathA, const std::string& pathB, const std::string& table);

struct DataComparisonResult {
    long onlyInA = 0, onlyInB = 0;
    std::string postProcessError;  // why the "Comparison" sheet is missing ("" when written or not asked)
};

// Builds the comparison workbook (two or three sheets) in memory.
DataComparisonResult BuildDataComparison(const std::string& workDbPath, const std::string& pathA,
                                         const std::string& pathB, const std::string& table,
                                         const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                                         exchange::ReportWorkbook& book);

// The report lines of Table Comparison; progress gets each table's name.
std::vector<std::string> TableComparisonLines(const std::string& workDbPath, const std::string& pathA,
                                              const std::string& pathB,
                                              const std::function<void(const std::string&)>& progress = {});

// Writes a workbook at path (any name the user chose): written beside it
// first and renamed into place, so a failure leaves no half file.
void WriteWorkbookAt(const exchange::ReportWorkbook& book, const std::string& path);

// The dialog's commands with their messages.
class DbCompare {
public:
    DbCompare(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile = {});

    std::string WorkDatabase() const;
    // "<case folder>/ComparisonResult.xlsx".
    std::string DefaultResultFile() const;

    // Choosing a database: refused (with the side's message) when it is the
    // other side's file. Gives the chosen path.
    std::optional<std::string> ChooseDatabase(bool sideA, const std::string& otherPath);
    // The result workbook's path, nullopt on cancel.
    std::optional<std::string> ChooseResultFile();
    // Data Comparison: true when the workbook was written. The refusal of
    // no columns and the question about an existing result file come first
    // (DataComparisonAsked, before the hourglass; OK deletes the existing
    // file); then the comparison itself (CompareData).
    bool DataComparison(const std::string& pathA, const std::string& pathB, const std::string& table,
                        const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                        const std::string& resultFile);
    bool DataComparisonAsked(const std::vector<std::string>& columns, const std::string& resultFile);
    bool CompareData(const std::string& pathA, const std::string& pathB, const std::string& table,
                     const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                     const std::string& resultFile);
    // Table Comparison into "<case folder>/Diff_Table_Identification.txt";
    // refused with a message unless both paths are given.
    static bool TwoDatabasesGiven(const std::string& pathA, const std::string& pathB);
    // With `failure`, an error of the comparison is put there ("Compare:"
    // and the description) for the caller to show once the pointer is back;
    // likewise the finished report is then left for the caller to open.
    bool TableComparison(const std::string& pathA, const std::string& pathB,
                         const std::function<void(const std::string&)>& progress = {},
                         std::string* failure = nullptr);
    std::string TableReport() const;
    // Create Diff: the difference database to review, nullopt when there is
    // nothing to review.
    std::optional<std::string> CreateDiff(const std::string& pathA, const std::string& pathB,
                                          const DiffEngineFn& engine,
                                          const std::function<void(const std::string&)>& progress = {});
    // Its steps: the file (nullopt on cancel or a refused replace), the
    // engine's result (2 also when it failed, told), and the question whether
    // to review (true on Yes; never for a result other than 0 or 1). An
    // existing file at path is deleted before the engine runs.
    std::optional<std::string> ChooseDiffFile();
    int RunDiff(const std::string& pathA, const std::string& pathB, const std::string& path,
                const DiffEngineFn& engine, const std::function<void(const std::string&)>& progress = {});
    bool ReviewAsked(int result);

private:
    AppContext& m_context;
    Prompt& m_prompt;
    std::function<void(const std::string&)> m_openFile;
};

}  // namespace tq::app
