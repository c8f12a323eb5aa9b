// "Review Change/Scenario" (frmTrackChangeDetail): one difference database
// (change, scenario or comparison), its change tables, the records of one
// table grouped as added, removed and modified, and the edits that go
// straight into the file: Modify, Delete Record, Delete Table, Delete Tiny
// Diff, and the CSV export of the listing.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app {

// The column-compare metadata of a case table: identity columns with their
// types ("NUM", "TEXT", "DATE") and the value columns in compare order.
struct CompareColumns {
    std::vector<std::string> identity;
    std::vector<std::string> identityTypes;
    std::vector<std::string> values;
};
// Loads the metadata of a case table (by its plain name); throws when the
// table has none.
using CompareColumnsLoader = std::function<CompareColumns(const std::string& table)>;

// The review's rounded progress: 100 x current / total rounded half to even,
// less its last decimal digit (27 -> 20, 100 stays).
int ProgressPercent(long current, long total);

struct ReviewEntry {
    std::string text;    // running number in its group; " " and "  " for the separators
    std::string action;  // "ADD", "RMV", "MDF-NEW", "MDF-OLD"; "" for a separator
    std::vector<std::string> cells;  // identity cells, then value cells, as the headers
    std::set<std::size_t> red;       // cells that differ between NEW and OLD
    std::vector<db::Value> identity; // the stored identity values (not shown)
    bool IsSeparator() const { return action.empty(); }
};

struct ReviewListing {
    std::string table;                 // the case table's name
    std::vector<std::string> headers;  // "Index", "Action", "<identity>*"..., "<value>"...
    std::vector<ReviewEntry> entries;
    std::string summary;               // "Changed Record: '<table>' ADD - n, RMV - n, MDF - n"
    std::vector<std::string> valueColumns;  // what Modify may change
};

class DiffReview {
public:
    explicit DiffReview(CompareColumnsLoader loader) : m_loader(std::move(loader)) {}

    // Opens a difference database; false (nothing open) when the file does
    // not exist. Throws naming the file when it is no database.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_db.IsOpen(); }
    const std::string& Path() const { return m_path; }
    void Close() { m_db.Close(); }

    // The tables of the file but its revision row, each without its last
    // character (the closing "_" of a change table), as the catalogue gives them.
    std::vector<std::string> ChangeTables() const;
    // Lists one table's records in the checked groups; status gets the
    // progress texts. An empty change table gives an empty listing.
    // cleared is called once the table's metadata is loaded, where the
    // listing starts over: an error after it leaves an empty list.
    ReviewListing List(const std::string& table, bool added, bool removed, bool modified,
                       const std::function<void(const std::string&)>& status = {},
                       const std::function<void()>& cleared = {});
    // Sets column to value on the chosen entries' rows (a modified record on
    // its new side only; MDF-OLD entries never change). The value is stored
    // as a number when it reads as one, as a date when it reads as a date,
    // else as text. Updates the entries' cells too.
    void Modify(ReviewListing& listing, const std::vector<std::size_t>& rows, const std::string& column,
                const std::string& value);
    // Deletes every row of the chosen entries' identities; the entries go.
    void DeleteRecords(ReviewListing& listing, std::vector<std::size_t> rows);
    // Drops the change tables of these case tables.
    void DeleteTables(const std::vector<std::string>& tables);
    // Deletes the modified records whose numeric values differ by less than
    // 1 % (a zero on either side is a real difference); the number of
    // records deleted. Without any modified record the status stays at
    // "Processing Modified Record ... ".
    long DeleteTinyDiff(const std::string& table, const std::function<void(const std::string&)>& status = {});
    // Writes the listing as the review exports it.
    static void ExportCsv(const ReviewListing& listing, const std::string& path);

private:
    std::string ChangeTable(const std::string& table) const;

    CompareColumnsLoader m_loader;
    db::Connection m_db;
    std::string m_path;
};

}  // namespace tq::app
