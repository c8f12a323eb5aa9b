// What the bus, branch and load grid editors show and write: each editor's
// columns and query, the rows as the grid shows them, the cell checks and
// writes (the column decides the table field; values are bound), and the
// deletion of a row with what hangs on it.
#pragma once

#include "common/db/Recordset.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tq::app {

enum class GridKind { Bus, Branch, Load };

struct GridEditorSpec {
    std::string caption;         // "Bus Editor"
    std::string closeQuestion;   // "Save updates?" / "Update?"
    std::string numberMessage;   // Find in a numeric column with a non-number
    std::vector<std::string> columns;
    std::vector<std::string> textColumns;  // compared as text by Find
};
const GridEditorSpec& GridSpec(GridKind kind);
bool IsGridTextColumn(GridKind kind, int column);

// The editor's rows as texts, in the editor's order, with each row's key
// (bus: BusID, branch: BranchID, load: the PSSELoad row).
struct GridRows {
    std::vector<std::vector<std::string>> cells;
    std::vector<long long> keys;
};
// With a filter (the record filter's predicate) only the matching rows.
GridRows LoadGridRows(tq::db::Connection& db, GridKind kind, const tq::db::Recordset::Predicate& filter = {});

// Before the cell dialog: the message when the column is not edited there
// ("" when it is); lookup columns of the bus editor give "" and
// IsGridLookupColumn true.
std::string GridCellLocked(GridKind kind, int column);
bool IsGridLookupColumn(GridKind kind, int column);
// The cell dialog's prompt for the column.
std::string GridCellPrompt(GridKind kind, int column);
// The most characters the cell dialog's text box takes (0: no limit).
int GridCellMaxLength(GridKind kind, int column);
// The answer's check: "" when it may be written.
std::string ValidateGridCell(GridKind kind, int column, const std::string& answer);
// Branch editor: CKT at most two characters; real numbers; positive real
// numbers for the ratings, the penalty, the cost and the derates.
std::string ValidateBranchCell(int column, const std::string& answer);
// A value the field's type cannot hold (a load value beyond a single's
// range): the grid refuses it before the row is written.
class GridValueRefused : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
// Writes the checked answer into the row's field (numbers as numbers, the
// names and identifiers as text).
void WriteGridCell(tq::db::Connection& db, GridKind kind, long long key, int column, const std::string& answer);

// The lookup column's choices (name, ID) and the write of a pick.
std::vector<std::pair<std::string, long long>> GridLookupChoices(tq::db::Connection& db, int column);
void WriteGridLookup(tq::db::Connection& db, long long busId, int column, long long id);

// The values the record filter offers for a column (empty: typed freely):
// bus Type "1".."4", Monitored "-1" and "0", the lookup names; load area and
// region names in the load editor.
std::vector<std::string> RecordFilterValues(tq::db::Connection& db, GridKind kind, int column);

// The Yes/No question before the selected rows (indexes into rows) are
// deleted; an empty text asks nothing (one bus with nothing connected).
struct GridQuestion {
    std::string text;
    std::string title;
};
GridQuestion GridDeleteQuestion(tq::db::Connection& db, GridKind kind, const GridRows& rows,
                                const std::vector<int>& selectedRows);
// Deletes one row with what refers to it (bus: every connected component).
void DeleteGridRow(tq::db::Connection& db, GridKind kind, long long key);

// Adding rows ("" on success, else the message and nothing added).
// A bus: "The assigned bus number is not valid." for an empty, non-numeric or
// out-of-range answer, "The assigned new bus number exists in current case. please choose
// another one." for a number among openedWith (the ascending bus numbers the
// editor read when it opened; a number deleted since is still refused) or in
// the table now (two buses never share a number); the row gets the editor's
// defaults (the smallest load area and pricing zone).
std::string AddGridBus(tq::db::Connection& db, const std::string& answer, long long* busId = nullptr,
                       const std::vector<long long>* openedWith = nullptr);
// A branch between two existing buses, CKT "NA", derates 1.
long long AddGridBranch(tq::db::Connection& db, long long fromBus, long long toBus);
// The questions before a branch is duplicated: one for a DC line, one for a
// phase shifter (both for a branch that is both).
std::vector<std::string> DuplicateBranchQuestions(tq::db::Connection& db, long long branchId);
// A copy of the branch's own row between two other buses: CKT "NA", a DC line
// gets the next free DC-line number, nothing that refers to the branch is
// copied. The new BranchID.
long long DuplicateGridBranch(tq::db::Connection& db, long long branchId, long long fromBus, long long toBus);
// The two lists of the new-load dialog: every BusID and every LoadAreaID,
// each in ascending order.
void NewLoadChoices(tq::db::Connection& db, std::vector<std::string>& busIds, std::vector<std::string>& loadIds);
// A load: "The load record is duplicate!" for a pair in use.
std::string AddGridLoad(tq::db::Connection& db, long long busId, const std::string& loadId);

// "Connection Counting": writes BusConnectionCounting.csv into the case
// folder (replaced whole), one line per bus in BusID order: number, name,
// the count of its in-service branches and "<from>_<to>_<ckt>," for each; a
// bus without one gives number, quoted name and 0. A name holding a comma
// or a quote is quoted. No header, CR LF line ends. Returns the file's
// path; a file that cannot be written throws naming it.
std::string WriteBusConnectionCounting(tq::db::Connection& db, const std::string& caseFolder);

}  // namespace tq::app
