/*
 * Reads a case's scenario history in time order and turns it into a macro that repeats it. A row
 * whose comment marks it as a reference case names a case database; the other rows name scenarios
 * applied after it. WriteHistoryMacro therefore depends on the order ReadScenarioHistory gives.
 * GenerateHistoryMacro wraps it with the file dialog, the output file and the message boxes.
 */
#include "app/core/scenario/ScenarioHistory.h"

#include <algorithm>
#include <fstream>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "common/OleDateTime.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace tq::app {

// The comment alone decides, after blanks are trimmed. This is why EditHistoryComment refuses to
// change it on such a row: the macro's blocks are divided by it.
bool IsReferenceRow(const HistoryRow& row) { return TrimBlanks(row.comment) == "Reference Case"; }

// Rows with a readable time come first, oldest first; the others follow in their stored order.
// Times 3, unreadable, 1 give 1, 3, unreadable.
std::vector<HistoryRow> ReadScenarioHistory(db::Connection& caseDb) {
    struct Keyed {
        HistoryRow row;
        bool valid;
        double when;
    };
    std::vector<Keyed> keyed;
    db::Statement st = caseDb.Prepare("SELECT Name, AppendTime, Author, Comment FROM ScenarioHistory ORDER BY rowid");
    while (st.Step()) {
        HistoryRow row{st.GetText(0), st.GetText(1), st.GetText(2), st.GetText(3)};
        const OleDateTime when = ParseDateText(row.appendTime);
        const bool valid = when.GetStatus() == OleDateTime::Status::Valid;
        keyed.push_back({std::move(row), valid, valid ? when.Value() : 0.0});
    }
    // Two unreadable rows compare as equal, and the stable sort keeps them, like rows of equal
    // time, in rowid order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.valid != b.valid) return a.valid;
        return a.valid && a.when < b.when;
    });
    std::vector<HistoryRow> rows;
    for (auto& k : keyed) rows.push_back(std::move(k.row));
    return rows;
}

namespace {

// The case folder of a case database path, without the closing "/".
std::string CaseFolderOf(const std::string& databasePath) {
    std::string folder = StoredPath(databasePath);
    const std::string file = kCaseDBName;
    // Removes the database file name wherever it occurs, not only at the end; each pass shortens
    // the text, so the loop ends.
    for (std::size_t at; (at = folder.find(file)) != std::string::npos;) folder.erase(at, file.size());
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

// Scenarios collect in pending until a reference row closes the group. Example with scenarios S
// and references R: S1, R1, S2, S3, R2, S4 gives an append of S1 on R1, the creation of R2's case
// from R1 with S2 and S3, and the creation of the current case from R2 with S4, so 3 is returned.
int WriteHistoryMacro(std::ostream& out, const std::vector<HistoryRow>& rows, const HistoryMacroCase& current) {
    WriteMacroHeader(out, current.caseName, current.projectName, current.createdTime);
    int blocks = 0;
    std::string previous;
    std::vector<std::string> pending;
    for (const HistoryRow& row : rows) {
        // Paths stored with "\" are written with "/".
        const std::string path = StoredPath(row.name);
        if (!IsReferenceRow(row)) {
            pending.push_back(path);
            continue;
        }
        // With an earlier reference, this row's case is created from that one, even when no
        // scenario lies between them. The first reference has no such base and gets an append
        // block, or nothing if no scenario came before it.
        if (!previous.empty()) {
            const std::string folder = CaseFolderOf(path);
            WriteCaseCreationBlock(out, GetFileName(folder), GetFilePath(folder) + kProjectDBName, previous,
                                   current.currentUser, pending);
            out << "\r\n";
            ++blocks;
        } else if (!pending.empty()) {
            WriteScenarioAppendBlock(out, path, pending);
            out << "\r\n";
            ++blocks;
        }
        pending.clear();
        previous = path;
    }
    // The rows after the last reference belong to the current case, which no row closes. Without
    // any reference they are appended to its own database.
    if (!previous.empty()) {
        WriteCaseCreationBlock(out, current.caseName,
                               current.projectLocation + "/" + current.projectName + "/" + kProjectDBName, previous,
                               current.currentUser, pending);
        out << "\r\n";
        ++blocks;
    } else if (!pending.empty()) {
        WriteScenarioAppendBlock(out, current.casePath + "/" + kCaseDBName, pending);
        out << "\r\n";
        ++blocks;
    }
    return blocks;
}

// Changes the row in memory only; storing it is left to the caller.
void EditHistoryComment(HistoryRow& row, Prompt& prompt) {
    if (IsReferenceRow(row)) {
        prompt.MessageBox("The comment 'Reference Case' cannot be changed.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    row.comment = prompt.InputBox("Input comments:", {}, row.comment).value_or(std::string());
}

void GenerateHistoryMacro(const std::vector<HistoryRow>& rows, AppContext& context, Prompt& prompt,
                          const std::function<void(const std::string&)>& openFile) {
    if (rows.empty()) {
        prompt.MessageBox("No record is in the list.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const auto path =
        prompt.SaveFileDialog("Save As", "*.txt|*.txt", context.CasePath, context.CaseName + "_History.txt");
    if (!path) return;
    try {
        OutputFile outFile(*path);
        std::ostream& out = outFile.Stream();
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
        // The case data is matched to HistoryMacroCase by position, so the order of these values
        // must follow its fields.
        WriteHistoryMacro(out, rows,
                          {context.CaseName, context.CasePath, context.ProjectLocation, context.ProjectName,
                           context.CurrentUser, FormatGeneralDate(Now())});
        // The stream is tested again after the commit, so that a failed write is reported before
        // the macro is called created.
        outFile.Commit();
        if (!out) throw std::runtime_error("The file '" + *path + "' cannot be written.");
    } catch (const std::exception& e) {
        prompt.MessageBox("GenerateMacro: " + ErrorDescription(e));
        return;
    }
    if (prompt.MessageBox("Macro is successfully created.\r\nOpen it?", MsgButtons::YesNo, MsgIcon::Information) ==
            MsgResult::Yes &&
        openFile)
        openFile(*path);
}

}  // namespace tq::app
