// A client-side static recordset, as ADO's static client cursor gives: the
// rows of one query are read into memory when it opens, and moving, finding,
// filtering and sorting work on that copy.
//
//   Recordset rs;
//   rs.Open(db, "SELECT * FROM SimulationControl");
//   rs.SetUpdateTable("SimulationControl");          // key from the catalog
//   if (!rs.Find("ParameterID", 401, Recordset::FindStart::First)) {
//       rs.AddNew();
//       rs.SetValue("ParameterID", 401);
//       rs.SetValue("Name", "Hydro mode");
//       rs.Update();                                   // INSERT with bound values
//   }
//
// Fields are found by name without regard to ASCII case, as in Jet, or by
// position (0-based). Getters return 0, 0.0, "" and false for NULL (IsNull
// tells it apart); GetDate returns the Null date.
//
// Editing needs SetUpdateTable (or OpenTable): the table and its key columns
// are checked against the catalog and the SQL is built from the catalog's
// names, never from the caller's text. SetValue on the current row starts an
// edit; AddNew starts a new row; Update writes the change with bound
// parameters and reads the row back (defaults and the AutoNumber key
// included); CancelUpdate drops it. Moving to another row while an edit is
// pending writes it first, as ADO does; closing drops it. Delete removes the
// current row from the table at once; the deleted row stays current (no
// field can be read) until the next move, so "Delete, MoveNext" visits the
// following row.
//
// Not thread-safe; a recordset belongs to the thread of its connection.
#pragma once

#include "common/db/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tq::db {

class Connection;

class Recordset {
public:
    using Predicate = std::function<bool(const Recordset&)>;

    struct SortKey {
        std::string field;
        bool descending = false;
    };

    // Where Find starts: at the current row (included), at the row after it,
    // or at the first row (the last when searching backward).
    enum class FindStart { Current, Next, First };

    // A row's identity while the recordset stays open (until Requery/Open).
    struct Bookmark {
        std::size_t row = static_cast<std::size_t>(-1);
        friend bool operator==(const Bookmark&, const Bookmark&) = default;
    };

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs the query and reads all its rows; positioned on the first row
    // (EOF and BOF both true when there is none). The connection must outlive
    // the recordset while it is open.
    void Open(Connection& connection, std::string_view sql, const Params& params = {});
    // Opens every column of one table, ready for editing with the table's
    // primary key: SELECT * FROM <table> [WHERE where] [ORDER BY orderBy].
    // where and orderBy are SQL written by the program; values go in params.
    void OpenTable(Connection& connection, std::string_view table, std::string_view where = {},
                   const Params& params = {}, std::string_view orderBy = {});
    // Makes the recordset editable against table (exact name); fields are
    // matched to the table's columns by name, without regard to case, and
    // fields that match none (expressions) cannot be written. keyColumns
    // empty means the table's primary key. Every key column must be a field of
    // the recordset. Throws TableMissing / ColumnMissing when a name is not in
    // the catalog, Usage when the table has no key.
    void SetUpdateTable(std::string_view table, const std::vector<std::string>& keyColumns = {});
    // Drops the rows and any pending edit.
    void Close() noexcept;
    bool IsOpen() const;
    // Writes a pending edit, then runs the query again; filter and sort
    // stay, bookmarks become invalid.
    void Requery();

    int FieldCount() const;
    const std::string& FieldName(int field) const;
    // -1 when there is no field of that name.
    int FieldIndex(std::string_view name) const;

    // Rows visible through the filter.
    std::size_t RecordCount() const;
    bool IsEOF() const;
    bool IsBOF() const;
    // 0-based position among the visible rows; -1 at BOF, RecordCount() at EOF.
    std::ptrdiff_t AbsolutePosition() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();      // moving past EOF throws Usage
    void MovePrevious();  // moving before BOF throws Usage

    // Current row's fields. Past either end, on a deleted row or with no such
    // field, these throw a Usage DbError.
    Value GetValue(int field) const;
    Value GetValue(std::string_view field) const;
    bool IsNull(int field) const;
    bool IsNull(std::string_view field) const;
    std::int64_t GetLong(int field) const;
    std::int64_t GetLong(std::string_view field) const;
    int GetInt(int field) const;  // throws when the value does not fit 32 bits
    int GetInt(std::string_view field) const;
    double GetDouble(int field) const;
    double GetDouble(std::string_view field) const;
    std::string GetText(int field) const;
    std::string GetText(std::string_view field) const;
    bool GetBool(int field) const;  // stored -1/0; any non-zero is true
    bool GetBool(std::string_view field) const;
    OleDateTime GetDate(int field) const;
    OleDateTime GetDate(std::string_view field) const;

    // Moves to the first row (from start, forward or backward) whose field
    // matches value (numbers by value, text without regard to case, Null only
    // Null). Found: true, positioned there. Not found: false, positioned at
    // EOF (forward) or BOF (backward).
    bool Find(std::string_view field, const Value& value, FindStart start = FindStart::Current,
              bool forward = true);
    bool Find(const Predicate& predicate, FindStart start = FindStart::Current,
              bool forward = true);

    // Shows only the rows that match; positions on the first of them.
    void SetFilter(std::string_view field, const Value& value);
    void SetFilter(Predicate predicate);
    // Shows all rows again; positions on the first.
    void ClearFilter();

    // Orders the visible rows (stable; Null first; text without regard to
    // case); positions on the first.
    void SetSort(std::vector<SortKey> keys);
    // The same from text: "Name, Capacity DESC" (ASC/DESC, any case).
    void SetSort(std::string_view sortText);
    void ClearSort();

    Bookmark GetBookmark() const;
    // Throws Usage when the row is not visible (filtered out, deleted) or the
    // bookmark is from before a Requery.
    void MoveToBookmark(const Bookmark& bookmark);

    // Editing (needs SetUpdateTable or OpenTable).
    void AddNew();
    void SetValue(int field, const Value& value);
    void SetValue(std::string_view field, const Value& value);
    void Update();
    void CancelUpdate();
    bool IsEditing() const;
    void Delete();

private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace tq::db
