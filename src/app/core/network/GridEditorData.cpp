/*
 * Loads the bus, branch and load grids from the case database and carries cell edits, lookup
 * choices, additions, copies and deletions back to it. The column index ties the code together:
 * the selects, the field tables, the caption lists and the literal column numbers in the checks
 * all count the same way, so moving a column means changing them together. LoadGridRows pairs the
 * cells of a row with a key, and that key later addresses the record in WriteGridCell and
 * DeleteGridRow. Refused input comes back as a message, empty meaning accepted, except in the
 * functions that write existing rows, which throw.
 */
#include "app/core/network/GridEditorData.h"

#include "app/core/network/GridEditors.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/Registry.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"
#include "common/ReplaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <stdexcept>

namespace tq::app {

namespace {

// The selected columns stand in the order of the bus captions in GridSpec, with RowKey one past
// the last caption, at index 11. The left joins keep a bus in the grid when its area, zone, owner
// or load area has no matching row; that cell is then blank.
const char* const kBusSql =
    "SELECT Bus.BusID AS BusID, Bus.Name AS Name, Bus.BaseKV AS BaseKV, Bus.Type AS Type, Bus.VM AS VM, "
    "Bus.VA AS VA, PSSEArea.PSSEAreaName AS PSSEAreaName, PSSEZone.PSSEZoneName AS PSSEZoneName, "
    "Owner.Name AS OwnerName, LoadArea.LoadAreaName AS LoadAreaName, Bus.ClearingPriceMonitored AS Monitored, "
    "Bus.BusID AS RowKey FROM Bus LEFT JOIN PSSEArea ON Bus.PSSEAreaID = PSSEArea.PSSEAreaID "
    "LEFT JOIN PSSEZone ON Bus.PSSEZoneID = PSSEZone.PSSEZoneID "
    "LEFT JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID LEFT JOIN Owner ON Bus.Owner = Owner.ID "
    "ORDER BY Bus.BusID";

// Bus is joined twice, once for each end, with Bus_1 as the "to" end. These are inner joins, so a
// branch is listed only when both of its end buses exist. RowKey repeats BranchID at index 30,
// after the 30 captioned columns.
const char* const kBranchSql =
    "SELECT Branch.BranchID AS BranchID, Branch.FromBus AS FrBusID, Bus.Name AS FrBusName, Bus.BaseKV AS FrBuskV, "
    "Branch.ToBus AS ToBusID, Bus_1.Name AS ToBusName, Bus_1.BaseKV AS ToBuskV, Branch.CKT AS CKT, Branch.R AS R, "
    "Branch.X AS X, Branch.B AS B, Branch.RateA AS RateA, Branch.RateB AS RateB, Branch.RateC AS RateC, "
    "Branch.Ratio AS Ratio, Branch.Angle AS Angle, Branch.Status AS Status, Branch.LineFlowMonitored AS Monitored, "
    "Branch.LineFlowRecorded AS Recorded, Branch.PhaseShiftUB AS PARUB, Branch.PhaseShiftLB AS PARLB, "
    "Branch.PhaseShiftMWUB AS PARMWUB, Branch.PhaseShiftMWLB AS PARMWLB, Branch.DCLineNumber AS DCNumber, "
    "Branch.DCLineMWLevel AS DCMWLimit, Branch.Penalty AS Penalty, Branch.Cost AS Cost, Branch.DerateA AS DerateA, "
    "Branch.DerateB AS DerateB, Branch.DerateC AS DerateC, Branch.BranchID AS RowKey "
    "FROM Branch INNER JOIN Bus ON Branch.FromBus = Bus.BusID INNER JOIN Bus AS Bus_1 ON Branch.ToBus = Bus_1.BusID "
    "ORDER BY Branch.FromBus, Branch.ToBus, Branch.CKT, Branch.BranchID";

// Loads are addressed by rowid, which WriteGridCell and DeleteGridRow use in their WHERE clauses.
// Area and region are reached through the bus, not through the load's own area field, so a load
// without a matching bus shows both blank.
const char* const kLoadSql =
    "SELECT PSSELoad.BusID AS BusID, Bus.Name AS BusName, Bus.BaseKV AS BaseKV, LoadArea.LoadAreaName AS AreaName, "
    "Region.RegionName AS RegionName, PSSELoad.LoadID AS LoadID, PSSELoad.Name AS LoadName, "
    "PSSELoad.Status AS Status, PSSELoad.PL AS PL, PSSELoad.IP AS IP, PSSELoad.YP AS YP, "
    "PSSELoad.PercentNILA AS PercentNILA, PSSELoad.MWAdderNILA AS MWAdderNILA, PSSELoad.rowid AS RowKey "
    "FROM PSSELoad LEFT JOIN Bus ON PSSELoad.BusID = Bus.BusID "
    "LEFT JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID "
    "LEFT JOIN Region ON LoadArea.RegionID = Region.RegionID ORDER BY PSSELoad.BusID, PSSELoad.LoadID";

// The table field behind each grid column; nullptr: not written from the grid.
const char* const kBusFields[] = {nullptr, "Name", "BaseKV", "Type", "VM", "VA", nullptr, nullptr, nullptr, nullptr,
                                  "ClearingPriceMonitored"};
// The position is the grid column and the text is the table field, and the two names often differ:
// column 19 is captioned PARUB but is stored in PhaseShiftUB. The first seven entries are null
// because the branch number and the data of its two buses are not edited here.
const char* const kBranchFields[] = {nullptr,  nullptr,         nullptr,          nullptr,        nullptr,
                                     nullptr,  nullptr,         "CKT",            "R",            "X",
                                     "B",      "RateA",         "RateB",          "RateC",        "Ratio",
                                     "Angle",  "Status",        "LineFlowMonitored", "LineFlowRecorded",
                                     "PhaseShiftUB", "PhaseShiftLB", "PhaseShiftMWUB", "PhaseShiftMWLB",
                                     "DCLineNumber", "DCLineMWLevel", "Penalty", "Cost", "DerateA", "DerateB",
                                     "DerateC"};
// Columns 0 to 4 describe the load's bus, area and region, which belong to other tables, so the
// first writable column is 5.
const char* const kLoadFields[] = {nullptr, nullptr, nullptr, nullptr, nullptr, "LoadID", "Name",
                                   "Status", "PL",    "IP",    "YP",    "PercentNILA", "MWAdderNILA"};

// Gives the table field a grid column is stored in, or null when the column is negative, past the
// end or not writable. WriteGridCell relies on that null to refuse a column before it builds any
// SQL.
const char* FieldOf(GridKind kind, int column) {
    if (column < 0) return nullptr;
    // The three tables differ in length, so the lambda takes the array itself by reference; as a
    // plain pointer it would lose the size that std::size needs for the bounds test.
    const auto pick = [column](const auto& fields) -> const char* {
        return static_cast<std::size_t>(column) < std::size(fields) ? fields[column] : nullptr;
    };
    switch (kind) {
    case GridKind::Bus: return pick(kBusFields);
    case GridKind::Branch: return pick(kBranchFields);
    case GridKind::Load: return pick(kLoadFields);
    }
    return nullptr;
}

// Accepts a number with blanks or tabs around it and nothing else. On failure it returns false and
// leaves the caller's value untouched, so callers set a starting value first.
bool ParseNumber(const std::string& text, double* value) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    const std::size_t e = text.find_last_not_of(" \t");
    const std::string t = text.substr(b, e - b + 1);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The end pointer must reach the end of the trimmed text, so "12abc" is refused rather than
    // read as 12. The finite test refuses "inf", "nan" and overflow such as "1e999", which strtod
    // turns into infinity.
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Picks the fields that WriteGridCell stores as -1 or 0 whatever number was typed. The names are
// table fields, not grid captions, and "Status" serves both branches and loads.
bool IsYesNoField(const std::string& field) {
    return field == "ClearingPriceMonitored" || field == "LineFlowMonitored" || field == "LineFlowRecorded" ||
           (field == "Status");
}

}  // namespace

// The specs are function-local statics, built on first use and alive until the program ends, so
// callers may keep the reference. The last list of each spec names its text columns and has to
// repeat the captions exactly, because IsGridTextColumn compares them as strings.
const GridEditorSpec& GridSpec(GridKind kind) {
    static const GridEditorSpec bus{
        "Bus Editor", "Save updates?", "Search text should be number for selected field.",
        {"BusID", "Name", "BaseKV", "Type", "VM", "VA", "PSSEAreaName", "PSSEZoneName", "OwnerName", "LoadAreaName",
         "Monitored"},
        {"Name", "PSSEAreaName", "PSSEZoneName", "LoadAreaName", "OwnerName"}};
    static const GridEditorSpec branch{
        "Branch Editor", "Update?", "Search text should be a number for selected field.",
        {"BranchID", "FrBusID", "FrBusName", "FrBuskV", "ToBusID", "ToBusName", "ToBuskV", "CKT", "R", "X",
         "B", "RateA", "RateB", "RateC", "Ratio", "Angle", "Status", "Monitored", "Recorded", "PARUB",
         "PARLB", "PARMWUB", "PARMWLB", "DCNumber", "DCMWLimit", "Penalty", "Cost", "DerateA", "DerateB", "DerateC"},
        {"FrBusName", "ToBusName", "CKT"}};
    static const GridEditorSpec load{
        "Load Editor", "Update?", "Search text should be number for selected field.",
        {"BusID", "BusName", "BaseKV", "AreaName", "RegionName", "LoadID", "LoadName", "Status", "PL", "IP", "YP",
         "PercentNILA", "MWAdderNILA"},
        {"BusName", "AreaName", "RegionName", "LoadID", "LoadName"}};
    switch (kind) {
    case GridKind::Bus: return bus;
    case GridKind::Branch: return branch;
    case GridKind::Load: return load;
    }
    return bus;
}

// An index outside the grid counts as not text, so callers need no range check of their own.
bool IsGridTextColumn(GridKind kind, int column) {
    const GridEditorSpec& s = GridSpec(kind);
    if (column < 0 || static_cast<std::size_t>(column) >= s.columns.size()) return false;
    return std::find(s.textColumns.begin(), s.textColumns.end(), s.columns[static_cast<std::size_t>(column)]) !=
           s.textColumns.end();
}

// Runs the select of the kind and turns every record into display text, keeping cells and keys
// parallel: row i of one belongs to row i of the other. An empty filter loads everything.
GridRows LoadGridRows(tq::db::Connection& db, GridKind kind, const tq::db::Recordset::Predicate& filter) {
    const char* sql = kind == GridKind::Bus ? kBusSql : kind == GridKind::Branch ? kBranchSql : kLoadSql;
    const int n = static_cast<int>(GridSpec(kind).columns.size());
    GridRows rows;
    tq::db::Recordset rs;
    rs.Open(db, sql);
    if (filter) rs.SetFilter(filter);
    // The filter is set before MoveFirst, so the walk already starts with it in force.
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> cells;
        cells.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            const tq::db::Value v = rs.GetValue(c);
            // A null becomes an empty cell. Reals go through FormatSingle and not AsText, so they
            // are shown in the single-precision form; integers and text are taken as they are.
            cells.push_back(v.IsNull() ? std::string()
                                       : v.Type() == tq::db::ValueType::Real ? FormatSingle(v.Real()) : v.AsText());
        }
        rows.cells.push_back(std::move(cells));
        // The captions occupy indexes 0 to n-1, so index n is the RowKey that closes each select.
        rows.keys.push_back(rs.GetLong(n));
    }
    return rows;
}

// Columns 6 to 9 of the bus grid are PSSE area, PSSE zone, owner and load area. The bus stores
// only an id for them, so they are changed by choosing from a list through WriteGridLookup and
// never as typed text.
bool IsGridLookupColumn(GridKind kind, int column) { return kind == GridKind::Bus && column >= 6 && column <= 9; }

// Returns the reason a cell is locked. An empty result does not by itself make a column writable:
// bus columns 6 to 9 and branch column 0 also give none, yet FieldOf has no field for them and
// WriteGridCell refuses them.
std::string GridCellLocked(GridKind kind, int column) {
    switch (kind) {
    case GridKind::Bus: return column == 0 ? "Existing BusID cannot be changed." : "";
    case GridKind::Branch: return column >= 1 && column <= 6 ? "Branch FromBus and ToBus cannot be modified." : "";
    case GridKind::Load: return column >= 0 && column <= 4 ? "Bus information cannot be modified." : "";
    }
    return {};
}

// Bus and load prompts come from tables indexed by column, while branch prompts are put together
// from the caption and the kind of value expected. The lookup columns have empty prompts because
// they are not typed.
std::string GridCellPrompt(GridKind kind, int column) {
    if (kind == GridKind::Bus) {
        static const char* const prompts[] = {"BusID :", "Name :", "BaseKV :", "Type :", "VM :", "VA :", "", "", "",
                                              "", "ClearingPriceMonitored (No-0,Yes-1):"};
        return column >= 0 && column <= 10 ? prompts[column] : "";
    }
    if (kind == GridKind::Load) {
        // The table begins at the first editable load column, so column 5 is entry 0 and column 12
        // is entry 7; the range test below keeps the subtraction inside it.
        static const char* const prompts[] = {"LoadID :", "LoadName", "Status (-1 for Yes,0 for No):", "PL :",
                                              "IP :", "YP :", "PercentNILA :", "MWAdderNILA :"};
        return column >= 5 && column <= 12 ? prompts[column - 5] : "";
    }
    const std::vector<std::string>& cols = GridSpec(kind).columns;
    if (column < 0 || static_cast<std::size_t>(column) >= cols.size()) return {};
    const std::string& caption = cols[static_cast<std::size_t>(column)];
    if (column == 7) return "Enter branch CKT (max two characters):";
    // The columns named here are the ratings (11 to 13) and everything from DCMWLimit (24) on.
    // ValidateBranchCell tests the same ranges, so the two conditions have to change together.
    if ((column >= 11 && column <= 13) || column >= 24) return "Enter a positive real number for " + caption + ":";
    if (column >= 16 && column <= 18) return "Enter -1 (Yes) or 0 (No) for " + caption + ":";
    if (column == 23) return "Enter a positive integer for " + caption + ":";
    return "Enter a real number for " + caption + ":";
}

// Zero stands for a column that has no limit here. The branch CKT is among them; its two
// characters are enforced by ValidateBranchCell.
int GridCellMaxLength(GridKind kind, int column) {
    // The bus's Type and Monitored are one character; the load's LoadID and
    // Status two.
    if (kind == GridKind::Bus) return column == 3 || column == 10 ? 1 : 0;
    if (kind == GridKind::Load) return column == 5 || column == 7 ? 2 : 0;
    return 0;
}

// Returns the message to show, or an empty string when the answer is acceptable. CKT is settled
// before the number test because it is text; every later column must parse as a number, so an
// empty answer is refused there.
std::string ValidateBranchCell(int column, const std::string& answer) {
    if (column >= 1 && column <= 6) return "Branch FromBus and ToBus cannot be modified.";
    if (column == 7) return CharacterCount(answer) > 2 ? "CKT cannot be longer than two characters." : "";
    if (column <= 0) return {};
    double v = 0.0;
    if (!ParseNumber(answer, &v)) return "Please input a numeric value.";
    // Zero counts as not positive: 0 is refused for RateA (column 11), while -0.01 passes for R
    // (column 8), which may be negative.
    if (((column >= 11 && column <= 13) || column >= 24) && v <= 0) return "Please input a positive value.";
    return {};
}

// Sends the answer to the check of its kind. For loads the locked columns come first, then the
// length of LoadID, and only then the general load check, so the most specific message wins.
std::string ValidateGridCell(GridKind kind, int column, const std::string& answer) {
    switch (kind) {
    case GridKind::Bus: return ValidateBusCell(column, answer);
    case GridKind::Branch: return ValidateBranchCell(column, answer);
    case GridKind::Load: {
        if (const std::string locked = GridCellLocked(kind, column); !locked.empty()) return locked;
        // A longer identifier is refused, not shortened: "ABC" returns this message and nothing is
        // cut to "AB".
        if (column == 5 && CharacterCount(answer) > 2) return "Program only takes first two characters for Load ID.";
        return ValidateLoadCell(column, answer);
    }
    }
    return {};
}

// Stores one typed answer in the record with the given key. Everything that can refuse the answer
// runs before the UPDATE, so a refused answer leaves the record as it was. A bad column or answer
// throws std::invalid_argument, and a load number out of range throws GridValueRefused.
void WriteGridCell(tq::db::Connection& db, GridKind kind, long long key, int column, const std::string& answer) {
    const char* field = FieldOf(kind, column);
    if (!field) throw std::invalid_argument("Column " + std::to_string(column) + " is not written from the grid.");
    // The check is repeated here even if the caller has already asked ValidateGridCell, so no path
    // reaches the table with an answer the grid would refuse.
    if (const std::string message = ValidateGridCell(kind, column, answer); !message.empty())
        throw std::invalid_argument(message);
    const std::string f = field;
    const bool text = f == "Name" || f == "CKT" || f == "LoadID";
    tq::db::Value value;
    if (text) {
        value = answer;
    } else {
        double v = 0.0;
        ParseNumber(answer, &v);
        // Any nonzero number means yes and is stored as -1, so an answer of 1 is written as -1 and
        // reads the same as the other records.
        if (IsYesNoField(f)) value = v != 0.0 ? -1 : 0;
        // A whole-number column takes the answer as the database converts
        // it: a half goes to the even neighbour (2.5 is 2, 3.5 is 4).
        else if (f == "Type" || f == "DCLineNumber") value = static_cast<long long>(std::llrint(v));
        else value = v;
        // The load's numbers are singles: kept as a single holds them, and
        // refused beyond its range.
        if (kind == GridKind::Load && !IsYesNoField(f)) {
            // The largest single is about 3.4e38, so 1e39 is refused although it is a valid
            // double. The test must come before the cast below, which is undefined for values
            // outside the float range.
            if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
                throw GridValueRefused("Overflow: " + answer + " does not fit " + f + ".");
            // Passing through float drops the digits a single cannot hold: 0.1 is stored as
            // 0.10000000149011612.
            value = static_cast<double>(static_cast<float>(v));
        }
    }
    if (kind == GridKind::Load && text) CheckTextWidth("case", "PSSELoad", f, answer);
    // Table and field names come from the fixed lists above, never from input.
    const char* table = kind == GridKind::Bus ? "Bus" : kind == GridKind::Branch ? "Branch" : "PSSELoad";
    // The key column has to be the one selected as RowKey for the same kind, since the key passed
    // in comes from LoadGridRows.
    const char* keyColumn = kind == GridKind::Bus ? "BusID" : kind == GridKind::Branch ? "BranchID" : "rowid";
    // Placeholders can stand only for values, so the table and field names are joined into the
    // text while the answer and the key are bound.
    db.Execute(std::string("UPDATE ") + table + " SET " + f + " = ?1 WHERE " + keyColumn + " = ?2", {value, key});
}

// Returns name and id pairs in name order: the name is for display, the id is what WriteGridLookup
// stores. A column that is not a lookup gives an empty list.
std::vector<std::pair<std::string, long long>> GridLookupChoices(tq::db::Connection& db, int column) {
    static const char* const sql[] = {
        "SELECT PSSEAreaName, PSSEAreaID FROM PSSEArea ORDER BY PSSEAreaName",
        "SELECT PSSEZoneName, PSSEZoneID FROM PSSEZone ORDER BY PSSEZoneName",
        "SELECT Name, ID FROM Owner ORDER BY Name",
        "SELECT LoadAreaName, LoadAreaID FROM LoadArea ORDER BY LoadAreaName",
    };
    // This test guards the index below, where column 6 is entry 0 and column 9 is entry 3. The
    // statements must stay in grid column order, here and in WriteGridLookup.
    if (!IsGridLookupColumn(GridKind::Bus, column)) return {};
    std::vector<std::pair<std::string, long long>> out;
    tq::db::Statement st = db.Prepare(sql[column - 6]);
    while (st.Step()) out.emplace_back(st.GetText(0), st.GetInt64(1));
    return out;
}

// Stores the chosen id in the bus, taking the id as passed without looking it up. An id with no
// row in its table would show as a blank name, because kBusSql uses left joins.
void WriteGridLookup(tq::db::Connection& db, long long busId, int column, long long id) {
    static const char* const sql[] = {
        "UPDATE Bus SET PSSEAreaID = ?1 WHERE BusID = ?2",
        "UPDATE Bus SET PSSEZoneID = ?1 WHERE BusID = ?2",
        "UPDATE Bus SET Owner = ?1 WHERE BusID = ?2",
        "UPDATE Bus SET LoadAreaID = ?1 WHERE BusID = ?2",
    };
    if (!IsGridLookupColumn(GridKind::Bus, column)) throw std::invalid_argument("Not a lookup column.");
    db.Execute(sql[column - 6], {id, busId});
}

// Lists the values offered for filtering a column; an empty list means the column has no fixed
// choices. Bus and load columns are covered, and every branch column gives an empty list.
std::vector<std::string> RecordFilterValues(tq::db::Connection& db, GridKind kind, int column) {
    std::vector<std::string> values;
    if (kind == GridKind::Bus && column == 3) return {"1", "2", "3", "4"};
    if (kind == GridKind::Bus && column == 10) return {"-1", "0"};
    if (kind == GridKind::Bus && IsGridLookupColumn(kind, column)) {
        // Only the names are kept, because the grid cells hold names and not ids.
        for (const auto& choice : GridLookupChoices(db, column)) values.push_back(choice.first);
        return values;
    }
    if (kind == GridKind::Load && (column == 3 || column == 4)) {
        // The names come from the whole LoadArea or Region table, so the list can contain an area
        // or region that no load in the grid uses.
        tq::db::Statement st = db.Prepare(column == 3 ? "SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaName"
                                                      : "SELECT RegionName FROM Region ORDER BY RegionName");
        while (st.Step()) values.push_back(st.GetText(0));
    }
    return values;
}

// Builds the confirmation to show before a deletion; a default GridQuestion means there is nothing
// to ask. The selected numbers are positions in rows, so they must come from the same load of the
// grid, before any row was added or removed.
GridQuestion GridDeleteQuestion(tq::db::Connection& db, GridKind kind, const GridRows& rows,
                                const std::vector<int>& selectedRows) {
    const std::size_t n = selectedRows.size();
    if (n == 0) return {};
    const auto& first = rows.cells[static_cast<std::size_t>(selectedRows.front())];
    switch (kind) {
    case GridKind::Bus:
        if (n == 1) {
            const std::string connected = ConnectedComponentsText(db, rows.keys[static_cast<std::size_t>(selectedRows.front())]);
            // A single bus with nothing connected to it needs no confirmation. With several buses
            // the connections are not looked up, and the general warning is given instead.
            if (connected.empty()) return {};
            return {connected + "Are you sure to delete the selected bus?", "Delete a Bus"};
        }
        return {"There are " + std::to_string(n) +
                    " buses selected.\r\nThe selected buses may connect to other system components.\r\n"
                    "Are you sure to delete the selected buses and all the connected components?",
                ""};
    case GridKind::Branch:
        // Cells 1, 4 and 7 are the two bus numbers and CKT, so a branch from 101 to 102 with
        // circuit 1 is named '101_102_1'.
        if (n == 1) return {"Delete '" + first[1] + "_" + first[4] + "_" + first[7] + "' ?", ""};
        return {"There are " + std::to_string(n) +
                    " branches selected.\r\nThe selected branches may connect to other system components.\r\n"
                    "Delete all selected branches?",
                ""};
    case GridKind::Load: return {"Delete the selected load?", "Delete a Load"};
    }
    return {};
}

// The key is the one LoadGridRows returned for the row. Buses and branches go through their own
// delete commands, while a load is a single record and is removed directly.
void DeleteGridRow(tq::db::Connection& db, GridKind kind, long long key) {
    switch (kind) {
    case GridKind::Bus: DeleteBus(db, key); break;
    case GridKind::Branch: DeleteBranch(db, key); break;
    case GridKind::Load: db.Execute("DELETE FROM PSSELoad WHERE rowid = ?1", {key}); break;
    }
}

// Adds a bus numbered by the typed answer and returns an empty string, or returns a message and
// inserts nothing. busId may be null and is set only on success. openedWith, when given, must be
// sorted ascending for the binary search.
std::string AddGridBus(tq::db::Connection& db, const std::string& answer, long long* busId,
                       const std::vector<long long>* openedWith) {
    double v = 0.0;
    // Any number names a bus: the number column takes it as a whole number,
    // a half going to the even neighbour (42.5 is 42), zero and negatives
    // as they stand. Only a number beyond the column's range is refused.
    if (!ParseNumber(answer, &v)) return "The assigned bus number is not valid.";
    v = std::nearbyint(v);
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and is accepted,
    // 2147483647.5 becomes 2147483648 and is refused. Testing first also keeps the cast to an
    // integer within range.
    if (v < -2147483648.0 || v > 2147483647.0) return "The assigned bus number is not valid.";
    const long long id = static_cast<long long>(v);
    // Both sources are asked, so a number in the openedWith list stays taken even if its bus has
    // since been deleted from the table.
    if ((openedWith && std::binary_search(openedWith->begin(), openedWith->end(), id)) || BusExists(db, id))
        return "The assigned new bus number exists in current case. please choose another one.";
    // The new bus is given the lowest load area and pricing zone numbers in the case, or 0 when
    // those tables are empty.
    db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, GL, BL, PSSEAreaID, PSSEZoneID, VM, VA, LoadAreaID, "
               "PricingZoneID, PZLMPWeight, ClearingPriceMonitored) VALUES (?1, ?2, 0, 1, 0, 0, 0, 0, 1, 0, "
               "(SELECT COALESCE(MIN(LoadAreaID), 0) FROM LoadArea), "
               "(SELECT COALESCE(MIN(PricingZoneID), 0) FROM PricingZone), 1, 0)",
               {id, "Bus" + std::string(TrimWhitespace(answer))});  // " 0042 " is named "Bus0042"
    if (busId) *busId = id;
    return {};
}

// Adds a branch between the two buses with 'NA' as its circuit and derates of 1.0, and returns its
// number. Fields not named in the INSERT take the table's defaults.
long long AddGridBranch(tq::db::Connection& db, long long fromBus, long long toBus) {
    // COALESCE covers an empty table, where MAX is null: the first branch gets 1, and with 57 as
    // the highest number the next gets 58.
    const long long id = db.Scalar("SELECT COALESCE(MAX(BranchID), 0) + 1 FROM Branch").AsInt64();
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, PhaseShiftMWUB, PhaseShiftMWLB, Penalty, Cost, "
               "DerateA, DerateB, DerateC) VALUES (?1, ?2, ?3, 'NA', 0, 0, 0, 0, 1.0, 1.0, 1.0)",
               {id, fromBus, toBus});
    return id;
}

// Returns the confirmations to ask before DuplicateGridBranch, the DC line first. A branch that is
// both gives two, an ordinary or unknown branch gives none.
std::vector<std::string> DuplicateBranchQuestions(tq::db::Connection& db, long long branchId) {
    std::vector<std::string> questions;
    // Null limits and numbers count as 0, and one nonzero phase-shift limit, in angle or MW, is
    // enough to treat the branch as a phase shifter.
    tq::db::Statement st = db.Prepare(
        "SELECT COALESCE(DCLineNumber, 0) <> 0, COALESCE(PhaseShiftUB, 0) <> 0 OR COALESCE(PhaseShiftLB, 0) <> 0 OR "
        "COALESCE(PhaseShiftMWUB, 0) <> 0 OR COALESCE(PhaseShiftMWLB, 0) <> 0 FROM Branch WHERE BranchID = ?1");
    st.Bind(1, branchId);
    if (st.Step()) {
        if (st.GetInt64(0)) questions.push_back("The selected DC line will be duplicated.\r\nContinue?");
        if (st.GetInt64(1)) questions.push_back("The selected phase shifter will be duplicated.\r\nContinue?");
    }
    return questions;
}

// Copies a branch's electrical data onto a new pair of buses under a new number, with 'NA' as the
// circuit. The transaction holds the choice of number and the insert together.
long long DuplicateGridBranch(tq::db::Connection& db, long long branchId, long long fromBus, long long toBus) {
    tq::db::Transaction tx(db);
    const long long id = db.Scalar("SELECT COALESCE(MAX(BranchID), 0) + 1 FROM Branch").AsInt64();
    // A DC line cannot share its number with the original, so the copy takes the highest DC number
    // in the table plus one: with 3 as the highest, the copy becomes 4. A branch without a DC
    // number gets 0.
    const int copied = db.Execute(
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, Ratio, Angle, Status, "
        "LineFlowMonitored, PhaseShiftUB, PhaseShiftLB, DCLineNumber, BusIDofRectifier, BusIDofInverter, DCLineMWLevel, "
        "Penalty, PhaseShiftMWUB, PhaseShiftMWLB, Cost, DerateA, DerateB, DerateC) "
        "SELECT ?1, ?2, ?3, 'NA', R, X, B, RateA, RateB, RateC, Ratio, Angle, Status, LineFlowMonitored, PhaseShiftUB, "
        "PhaseShiftLB, CASE WHEN COALESCE(DCLineNumber, 0) <> 0 THEN (SELECT MAX(DCLineNumber) + 1 FROM Branch) "
        "ELSE 0 END, BusIDofRectifier, BusIDofInverter, DCLineMWLevel, Penalty, PhaseShiftMWUB, PhaseShiftMWLB, Cost, "
        "DerateA, DerateB, DerateC FROM Branch WHERE BranchID = ?4",
        {id, fromBus, toBus, branchId});
    // The INSERT takes its row from the source branch, so an unknown branchId inserts nothing and
    // the count is 0. Throwing here skips the commit.
    if (copied != 1) throw std::invalid_argument("Branch " + std::to_string(branchId) + " is not in the case.");
    tx.Commit();
    return id;
}

// Replaces the contents of both lists. busIds receives the bus numbers and loadIds the LoadAreaID
// values, each in ascending order and as text.
void NewLoadChoices(tq::db::Connection& db, std::vector<std::string>& busIds, std::vector<std::string>& loadIds) {
    busIds.clear();
    loadIds.clear();
    tq::db::Statement buses = db.Prepare("SELECT BusID FROM Bus ORDER BY BusID");
    while (buses.Step()) busIds.push_back(buses.GetText(0));
    tq::db::Statement areas = db.Prepare("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
    while (areas.Step()) loadIds.push_back(areas.GetText(0));
}

// Adds a load to a bus and returns an empty string, or returns a message without inserting. The
// new load is in service (-1) with zero power and a PercentNILA of 100. The bus number is not
// looked up here; kLoadSql lists a load without a matching bus too.
std::string AddGridLoad(tq::db::Connection& db, long long busId, const std::string& loadId) {
    const std::string id(TrimWhitespace(loadId));
    if (db.Scalar("SELECT COUNT(*) FROM PSSELoad WHERE BusID = ?1 AND LoadID = ?2", {busId, id}).AsInt64() > 0)
        return "The load record is duplicate!";
    // The duplicate test trims the identifier; the row takes it as given.
    db.Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, QL, IP, IQ, YP, YQ, "
               "PercentNILA, MWAdderNILA) VALUES (?1, ?2, -1, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0)",
               {busId, loadId});
    return {};
}

// Writes one line per bus with its number, name, count of in-service branches and their names, and
// returns the path of the file. For example, bus 101 named A with two branches gives
// 101,A,2,101_102_1,101_103_1, with a comma after every branch.
std::string WriteBusConnectionCounting(tq::db::Connection& db, const std::string& caseFolder) {
    const std::string path = (std::filesystem::path(caseFolder) / "BusConnectionCounting.csv").string();
    // The in-service branches once, in table order, each listed under both
    // its ends (a branch from a bus to itself once); then the buses in order.
    std::vector<std::string> names;
    // Maps a bus number to positions in names. Positions stay valid while names grows, and a
    // branch's text is stored once although both ends list it.
    std::unordered_map<long long, std::vector<std::size_t>> atBus;
    {
        tq::db::Statement st =
            db.Prepare("SELECT FromBus, ToBus, CKT FROM Branch WHERE COALESCE(Status, 0) <> 0 ORDER BY rowid");
        while (st.Step()) {
            const long long from = st.GetInt64(0), to = st.GetInt64(1);
            names.push_back(st.GetText(0) + "_" + st.GetText(1) + "_" + (st.IsNull(2) ? "" : st.GetText(2)));
            atBus[from].push_back(names.size() - 1);
            if (to != from) atBus[to].push_back(names.size() - 1);
        }
    }
    std::string out;
    out.reserve(names.size() * 40);
    // The lines follow the Bus table, so a branch end whose bus is not in it produces no line of
    // its own.
    tq::db::Statement st = db.Prepare("SELECT BusID, Name FROM Bus ORDER BY BusID");
    while (st.Step()) {
        const long long bus = st.GetInt64(0);
        const std::string name = st.IsNull(1) ? "" : st.GetText(1);
        const auto it = atBus.find(bus);
        if (it == atBus.end()) {
            // The added comma makes CsvField quote the field, and it then sits just before the
            // closing quote, at size minus 2. For the name A the text goes from "A," to "A"; an
            // empty name ends as a pair of quotes.
            std::string quoted = CsvField(name + ",");  // always quoted
            quoted.erase(quoted.size() - 2, 1);         // without the comma that forced it
            out += std::to_string(bus) + "," + quoted + ",0\r\n";
            continue;
        }
        out += std::to_string(bus) + "," + CsvField(name) + "," + std::to_string(it->second.size()) + ",";
        for (const std::size_t b : it->second) {
            out += names[b];
            out += ',';
        }
        out += "\r\n";
    }
    // The text is complete before the file is touched, so a database error during the reading
    // leaves an earlier file as it was.
    WriteOutputFile(path, out);
    return path;
}

}  // namespace tq::app

