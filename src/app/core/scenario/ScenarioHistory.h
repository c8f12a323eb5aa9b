// "Scenario History" (frmScenarioHistory): the ScenarioHistory rows of the
// open case in time order, and the macro that rebuilds the chain of cases
// from them.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

struct HistoryRow {
    std::string name, appendTime, author, comment;
};

// A row whose trimmed comment is "Reference Case".
bool IsReferenceRow(const HistoryRow& row);

// The rows ordered by their append time (read as a date; rows of equal or
// unreadable times keep their stored order, unreadable ones last).
std::vector<HistoryRow> ReadScenarioHistory(db::Connection& caseDb);

// Who the macro is written for: the open case and its project.
struct HistoryMacroCase {
    std::string caseName, casePath, projectLocation, projectName, currentUser, createdTime;
};

// Writes the whole macro: the header, then the blocks that rebuild the chain
// of cases (appends on the first ancestor, a creation per later reference,
// the open case last). Gives the number of blocks.
int WriteHistoryMacro(std::ostream& out, const std::vector<HistoryRow>& rows, const HistoryMacroCase& current);

struct AppContext;
class Prompt;

// Comment edit of the dialog: a reference row is refused with its warning;
// otherwise the answer becomes the comment (Cancel empties it).
void EditHistoryComment(HistoryRow& row, Prompt& prompt);
// Generate Macro of the dialog: asks where ("<case>_History.txt" in the case
// folder proposed), writes the macro and offers to open it.
void GenerateHistoryMacro(const std::vector<HistoryRow>& rows, AppContext& context, Prompt& prompt,
                          const std::function<void(const std::string&)>& openFile = {});

}  // namespace tq::app
