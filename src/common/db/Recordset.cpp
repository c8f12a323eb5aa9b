/*
 * Keeps a query's whole result in memory and gives it a cursor with filtering, sorting, searching
 * and row editing. Load copies the rows; RebuildView picks and orders the indexes of the visible
 * ones, and the position counts along that view, not along the rows. Edits gather in a buffer that
 * Update writes as one statement and reads back; moving, searching, filtering, sorting and
 * requerying call Update first when an edit is open. Editing needs an update table, set once the
 * query is open. The connection is held by plain pointer and must outlive its use here.
 */
#include "common/db/Recordset.h"

#include "common/TextCase.h"

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tq::db {

namespace {

// The largest std::size_t, which cannot be the index of a stored row, so it can mark an idle
// probe.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

const char* const kNoCurrentRecord =
    "Either BOF or EOF is True, or the current record has been deleted. "
    "Requested operation requires a current record.";

}  // namespace

struct Recordset::State {
    // SetValue enters Edit on the current row and AddNew enters Add; Update and CancelUpdate go
    // back to None. Outside None, buffer and dirty hold one entry per field.
    enum class EditMode { None, Edit, Add };
    // A deleted row is only flagged: erasing it would shift the indexes that view and bookmarks
    // hold.
    struct Row {
        std::vector<Value> values;
        bool deleted = false;
    };

    // Not owned. Null means closed, which is what RequireOpen and IsOpen test.
    Connection* connection = nullptr;
    std::string sql;
    Params params;
    std::vector<std::string> fields;
    std::vector<Row> rows;

    // Visible rows (indexes into rows) and the current position among them:
    // -1 = BOF, view.size() = EOF.
    std::vector<std::size_t> view;
    std::ptrdiff_t position = -1;
    // The current row was deleted; it has left the view and position already
    // points at the row after it.
    bool onDeleted = false;
    // While a filter or a find looks at a row, the row it looks at.
    std::size_t probe = kNone;

    // Filter and sort outlast a Requery: Load leaves them alone and RebuildView applies them to
    // the new rows.
    Predicate filter;
    std::vector<SortKey> sort;
    // The field index for each entry of sort, at the same place, so that comparing rows needs no
    // lookup by name.
    std::vector<int> sortFields;

    // Editing against one table.
    std::string table;                    // catalog name; empty when not editable
    std::vector<std::string> tableColumn;  // per field: catalog column name or empty
    // Field indexes of the key columns; entry k is bound to parameter k + 1 in the WHERE text of
    // Update and Delete.
    std::vector<int> keyFields;
    bool withoutRowid = false;

    EditMode edit = EditMode::None;
    // The pending values of the whole row. Only fields marked in dirty are written, so untouched
    // columns keep their stored value or, in a new row, get their default.
    std::vector<Value> buffer;
    std::vector<bool> dirty;

    const std::string& File() const {
        static const std::string none;
        return connection ? connection->Path() : none;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw DbError(DbErrorKind::Usage, what, File(), sql);
    }
    void RequireOpen() const {
        if (!connection) throw DbError(DbErrorKind::Usage, "The recordset is not open", {});
    }
    // Gives an index into rows, not into view. The probe wins over the position, so getters called
    // by a filter or find predicate read the row under test. After a delete there is no current
    // row until the cursor moves, although position already names the next one.
    std::size_t CurrentRow() const {
        if (probe != kNone) return probe;
        if (onDeleted || position < 0 || position >= static_cast<std::ptrdiff_t>(view.size()))
            Fail(kNoCurrentRecord);
        return view[static_cast<std::size_t>(position)];
    }
    // Names compare without letter case, and the first match wins when a query returns two fields
    // of the same name.
    int Field(std::string_view name) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (EqualsNoCase(fields[i], name)) return static_cast<int>(i);
        Fail("Item cannot be found in the collection corresponding to the requested name or "
             "ordinal: '" +
             std::string(name) + "'");
    }
    void CheckField(int field) const {
        RequireOpen();
        if (field < 0 || field >= static_cast<int>(fields.size()))
            Fail("Item cannot be found in the collection corresponding to the requested name or "
                 "ordinal: " +
                 std::to_string(field));
    }
    const Value& Get(int field) const {
        CheckField(field);
        // An open edit hides the stored row, so getters return the pending values. A predicate
        // sees stored values instead, because the probe is set while it runs.
        if (edit != EditMode::None && probe == kNone) return buffer[static_cast<std::size_t>(field)];
        return rows[CurrentRow()].values[static_cast<std::size_t>(field)];
    }
    // Turns the std::invalid_argument of a failed conversion into a DbError that names the field.
    // A bad index or a missing current row already raises a DbError in Get, which passes through
    // unchanged.
    template <class F>
    auto Convert(int field, F convert) const {
        try {
            return convert(Get(field));
        } catch (const std::invalid_argument& e) {
            throw DbError(DbErrorKind::Other, "Field '" + fields[static_cast<std::size_t>(field)] +
                                                  "': " + e.what(),
                          File(), sql);
        }
    }

    // Reads every row before it returns, so the statement does not stay open between calls. An
    // open edit is dropped here, which is why Requery writes it first.
    void Load() {
        Statement st(*connection, sql);
        st.BindAll(params);
        fields.clear();
        const int n = st.ColumnCount();
        for (int i = 0; i < n; ++i) fields.push_back(st.ColumnName(i));
        rows.clear();
        while (st.Step()) {
            Row row;
            row.values.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) row.values.push_back(st.GetValue(i));
            rows.push_back(std::move(row));
        }
        edit = EditMode::None;
        RebuildView();
    }

    // Chooses the visible rows, sorts them and puts the cursor on the first. It must follow each
    // change of rows as a whole, filter or sort; Update and Delete adjust the view themselves
    // instead.
    void RebuildView() {
        view.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].deleted) continue;
            if (filter) {
                // The filter reads this row through the owner's getters. The probe is cleared even
                // when the filter throws, or later reads would go on returning this row instead of
                // the current one.
                probe = i;
                bool keep = false;
                try {
                    keep = filter(*owner);
                } catch (...) {
                    probe = kNone;
                    throw;
                }
                probe = kNone;
                if (!keep) continue;
            }
            view.push_back(i);
        }
        if (!sortFields.empty()) {
            // Stable, so rows equal under all keys keep their order in rows. With A descending and
            // then B, the rows (1,x), (2,y), (2,x) become (2,x), (2,y), (1,x).
            std::stable_sort(view.begin(), view.end(), [this](std::size_t a, std::size_t b) {
                for (std::size_t k = 0; k < sortFields.size(); ++k) {
                    const auto f = static_cast<std::size_t>(sortFields[k]);
                    int c = CompareValues(rows[a].values[f], rows[b].values[f]);
                    if (sort[k].descending) c = -c;
                    if (c != 0) return c < 0;
                }
                return false;
            });
        }
        onDeleted = false;
        position = 0;  // the first row; with no rows EOF and BOF are both true
    }

    // The public object handed to filters. It must be set again whenever a State passes to another
    // Recordset.
    Recordset* owner = nullptr;
};

Recordset::Recordset() : m(std::make_unique<State>()) { m->owner = this; }
Recordset::~Recordset() = default;
// Only the pointer to the State moves, so field filters that captured the State's address stay
// valid. The source gets a fresh, closed State, since its methods use m without testing it.
Recordset::Recordset(Recordset&& other) noexcept : m(std::move(other.m)) {
    if (m) m->owner = this;
    other.m = std::make_unique<State>();
    other.m->owner = &other;
}
// The State held before is destroyed with any edit still open in it; nothing is written.
Recordset& Recordset::operator=(Recordset&& other) noexcept {
    if (this != &other) {
        m = std::move(other.m);
        if (m) m->owner = this;
        other.m = std::make_unique<State>();
        other.m->owner = &other;
    }
    return *this;
}

// Closes first, so a closed connection or a failing query leaves the recordset closed rather than
// showing the earlier result.
void Recordset::Open(Connection& connection, std::string_view sql, const Params& params) {
    Close();
    connection.CheckedHandle();
    m->connection = &connection;
    m->sql = std::string(sql);
    m->params = params;
    try {
        m->Load();
    } catch (...) {
        Close();
        throw;
    }
}

// The texts where and orderBy go into the statement as they are, with values passed in params:
// table Bus and where "BusID = ?1" give SELECT * FROM "Bus" WHERE BusID = ?1. Blank texts add no
// clause. If SetUpdateTable then finds no key it throws, but the rows are loaded and can still be
// read.
void Recordset::OpenTable(Connection& connection, std::string_view table, std::string_view where,
                          const Params& params, std::string_view orderBy) {
    if (!TableExists(connection, table))
        throw DbError(DbErrorKind::TableMissing, "no such table: " + std::string(table),
                      connection.Path());
    std::string sql = "SELECT * FROM " + QuoteIdentifier(table);
    if (!TrimWhitespace(where).empty()) sql += " WHERE " + std::string(where);
    if (!TrimWhitespace(orderBy).empty()) sql += " ORDER BY " + std::string(orderBy);
    Open(connection, sql, params);
    SetUpdateTable(table);
}

// Ties fields to the table's columns by name and finds the key fields by which Update and Delete
// locate a row. Each key column must be among the fields, because its loaded value is what
// identifies the row.
void Recordset::SetUpdateTable(std::string_view table, const std::vector<std::string>& keyColumns) {
    m->RequireOpen();
    const std::vector<ColumnInfo> columns = ListColumns(*m->connection, table);  // TableMissing
    std::vector<std::string> tableColumn(m->fields.size());
    for (std::size_t i = 0; i < m->fields.size(); ++i)
        for (const ColumnInfo& c : columns)
            if (EqualsNoCase(c.name, m->fields[i])) tableColumn[i] = c.name;

    std::vector<std::string> keys = keyColumns;
    // Collects the primary key in key order until a position has no column: a two-column key
    // matches 1 and 2 and stops at 3. No match at 1 means the table declares no key.
    if (keys.empty())
        for (int p = 1;; ++p) {
            auto it = std::find_if(columns.begin(), columns.end(),
                                   [p](const ColumnInfo& c) { return c.primaryKeyPosition == p; });
            if (it == columns.end()) break;
            keys.push_back(it->name);
        }
    if (keys.empty())
        throw DbError(DbErrorKind::Usage,
                      "Table '" + std::string(table) + "' has no key; name its key columns",
                      m->File(), m->sql);
    std::vector<int> keyFields;
    for (const std::string& key : keys) {
        auto column = std::find_if(columns.begin(), columns.end(),
                                   [&](const ColumnInfo& c) { return c.name == key; });
        if (column == columns.end())
            throw DbError(DbErrorKind::ColumnMissing,
                          "no such column: " + std::string(table) + "." + key, m->File());
        int field = -1;
        for (std::size_t i = 0; i < tableColumn.size(); ++i)
            if (tableColumn[i] == key) field = static_cast<int>(i);
        if (field < 0)
            throw DbError(DbErrorKind::Usage,
                          "The key column '" + key + "' is not a field of the recordset",
                          m->File(), m->sql);
        keyFields.push_back(field);
    }
    // Inserting into a WITHOUT ROWID table does not set the last insert rowid, so Update has to
    // find a new row there by its key.
    Statement wr(*m->connection, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?1");
    wr.BindText(1, table);
    m->withoutRowid = wr.Step() && wr.GetInt64(0) != 0;

    // The table, its columns and key fields are stored only after the checks above, so a refused
    // call keeps the previous ones.
    m->table = std::string(table);
    m->tableColumn = std::move(tableColumn);
    m->keyFields = std::move(keyFields);
}

// Starting from an empty State also drops the filter, the sort, the update table and any edit not
// yet written.
void Recordset::Close() noexcept {
    Recordset* owner = this;
    m = std::make_unique<State>();
    m->owner = owner;
}

bool Recordset::IsOpen() const { return m->connection != nullptr; }

// Runs the stored statement again with the stored parameters. The rows are numbered anew, so
// bookmarks taken earlier no longer stand for the same rows.
void Recordset::Requery() {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    m->Load();
}

int Recordset::FieldCount() const { return static_cast<int>(m->fields.size()); }

const std::string& Recordset::FieldName(int field) const {
    m->CheckField(field);
    return m->fields[static_cast<std::size_t>(field)];
}

// Answers -1 for an unknown name, where State::Field throws.
int Recordset::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m->fields.size(); ++i)
        if (EqualsNoCase(m->fields[i], name)) return static_cast<int>(i);
    return -1;
}

// Counts visible rows: filtered and deleted ones are left out, and a row begun with AddNew counts
// only after Update.
std::size_t Recordset::RecordCount() const { return m->view.size(); }

bool Recordset::IsEOF() const {
    return m->view.empty() || m->position >= static_cast<std::ptrdiff_t>(m->view.size());
}

bool Recordset::IsBOF() const { return m->view.empty() || m->position < 0; }

// Counts from 0: the first row is 0, the row count itself means EOF, and -1 means BOF or no rows.
std::ptrdiff_t Recordset::AbsolutePosition() const {
    if (m->view.empty()) return -1;
    return m->position;
}

void Recordset::MoveFirst() {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    m->onDeleted = false;
    m->position = 0;
}

void Recordset::MoveLast() {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    m->onDeleted = false;
    m->position = static_cast<std::ptrdiff_t>(m->view.size()) - 1;
    if (m->view.empty()) m->position = 0;
}

void Recordset::MoveNext() {
    m->RequireOpen();
    // Writing a pending new row makes it the last and current one, so the step below then leads to
    // EOF.
    if (m->edit != State::EditMode::None) Update();
    if (m->onDeleted) {
        m->onDeleted = false;  // position already points at the following row
        return;
    }
    if (IsEOF()) m->Fail(kNoCurrentRecord);
    ++m->position;
}

void Recordset::MovePrevious() {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    if (m->onDeleted) {
        m->onDeleted = false;
        // Position names the row after the deleted one, so one step back reaches the row before
        // it. After deleting the first row, 0 becomes -1, which is BOF.
        --m->position;
        return;
    }
    if (IsBOF()) m->Fail(kNoCurrentRecord);
    --m->position;
}

Value Recordset::GetValue(int field) const { return m->Get(field); }
Value Recordset::GetValue(std::string_view field) const { return m->Get(m->Field(field)); }
bool Recordset::IsNull(int field) const { return m->Get(field).IsNull(); }
bool Recordset::IsNull(std::string_view field) const { return IsNull(m->Field(field)); }

std::int64_t Recordset::GetLong(int field) const {
    return m->Convert(field, [](const Value& v) { return v.AsInt64(); });
}
std::int64_t Recordset::GetLong(std::string_view field) const { return GetLong(m->Field(field)); }

int Recordset::GetInt(int field) const {
    const std::int64_t v = GetLong(field);
    // A value such as 3000000000 is refused rather than cut, since an int here ends at 2147483647.
    if (v < INT_MIN || v > INT_MAX)
        throw DbError(DbErrorKind::Other,
                      "Field '" + FieldName(field) + "': " + std::to_string(v) +
                          " does not fit a 32-bit integer",
                      m->File(), m->sql);
    return static_cast<int>(v);
}
int Recordset::GetInt(std::string_view field) const { return GetInt(m->Field(field)); }

double Recordset::GetDouble(int field) const {
    return m->Convert(field, [](const Value& v) { return v.AsDouble(); });
}
double Recordset::GetDouble(std::string_view field) const { return GetDouble(m->Field(field)); }

std::string Recordset::GetText(int field) const { return m->Get(field).AsText(); }
std::string Recordset::GetText(std::string_view field) const { return GetText(m->Field(field)); }

bool Recordset::GetBool(int field) const {
    return m->Convert(field, [](const Value& v) { return v.AsBool(); });
}
bool Recordset::GetBool(std::string_view field) const { return GetBool(m->Field(field)); }

OleDateTime Recordset::GetDate(int field) const { return m->Get(field).AsDate(); }
OleDateTime Recordset::GetDate(std::string_view field) const { return GetDate(m->Field(field)); }

// Looks the field up once and compares stored values directly through the probe. Capturing value
// by reference is enough because the predicate is used only during this call.
bool Recordset::Find(std::string_view field, const Value& value, FindStart start, bool forward) {
    m->RequireOpen();
    const auto f = static_cast<std::size_t>(m->Field(field));
    State* s = m.get();
    return Find([s, f, &value](const Recordset&) {
        return ValuesMatch(s->rows[s->probe].values[f], value);
    }, start, forward);
}

// Scans the view in one direction without wrapping round. After a miss the cursor stands at EOF or
// BOF, so a caller that wants to return to its old row must take a bookmark first.
bool Recordset::Find(const Predicate& predicate, FindStart start, bool forward) {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    // Counted after Update, which may have added a row and moved the cursor to it.
    const auto count = static_cast<std::ptrdiff_t>(m->view.size());
    std::ptrdiff_t from = 0;
    if (start == FindStart::First) {
        from = forward ? 0 : count - 1;
    } else {
        // With position 2, Next starts at 3 going forward and at 1 going backward. If the row at 2
        // was just deleted, position 2 is already its successor, so forward starts at 2 and
        // backward at 1.
        from = m->position;
        // On a deleted row the position already stands on the next row.
        if (m->onDeleted && !forward) --from;
        else if (start == FindStart::Next && !m->onDeleted) from += forward ? 1 : -1;
    }
    // From BOF a forward search starts at the first row; from EOF a backward
    // one at the last.
    if (forward && from < 0) from = 0;
    if (!forward && from >= count) from = count - 1;
    m->onDeleted = false;
    const std::ptrdiff_t step = forward ? 1 : -1;
    for (std::ptrdiff_t p = from; p >= 0 && p < count; p += step) {
        m->probe = m->view[static_cast<std::size_t>(p)];
        bool hit = false;
        try {
            hit = predicate(*this);
        } catch (...) {
            m->probe = kNone;
            throw;
        }
        m->probe = kNone;
        if (hit) {
            m->position = p;
            return true;
        }
    }
    m->position = forward ? count : -1;
    return false;
}

// The filter outlives this call, so it keeps its own copy of value. It holds the State rather than
// the Recordset because the State keeps its address when the recordset is moved.
void Recordset::SetFilter(std::string_view field, const Value& value) {
    m->RequireOpen();
    const auto f = static_cast<std::size_t>(m->Field(field));
    State* s = m.get();
    SetFilter([s, f, value](const Recordset&) {
        return ValuesMatch(s->rows[s->probe].values[f], value);
    });
}

// Replaces the earlier filter instead of narrowing it; the view is chosen again from all loaded
// rows.
void Recordset::SetFilter(Predicate predicate) {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    m->filter = std::move(predicate);
    m->RebuildView();
}

void Recordset::ClearFilter() {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    m->filter = nullptr;
    m->RebuildView();
}

void Recordset::SetSort(std::vector<SortKey> keys) {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    // All names are resolved before anything is stored, so an unknown field throws and the present
    // sort stays in force.
    std::vector<int> fields;
    for (const SortKey& key : keys) fields.push_back(m->Field(key.field));
    m->sort = std::move(keys);
    m->sortFields = std::move(fields);
    m->RebuildView();
}

// Reads text such as "[Order Date] DESC, ID" as two keys, Order Date with descending set and then
// ID. Blank text gives no keys and so removes the sort.
void Recordset::SetSort(std::string_view sortText) {
    std::vector<SortKey> keys;
    while (!TrimWhitespace(sortText).empty()) {
        const auto comma = sortText.find(',');
        std::string_view part = TrimWhitespace(sortText.substr(0, comma));
        sortText = comma == std::string_view::npos ? std::string_view() : sortText.substr(comma + 1);
        SortKey key;
        // Only a last word of ASC or DESC is taken off. "[Order Date]" ends in "Date]", so it
        // stays whole and loses just its brackets below.
        const auto blank = part.find_last_of(" \t");
        if (blank != std::string_view::npos) {
            const std::string_view word = part.substr(blank + 1);
            if (EqualsNoCase(word, "DESC") || EqualsNoCase(word, "ASC")) {
                key.descending = EqualsNoCase(word, "DESC");
                part = TrimWhitespace(part.substr(0, blank));
            }
        }
        if (part.size() >= 2 && part.front() == '[' && part.back() == ']')
            part = part.substr(1, part.size() - 2);
        // "A,,B" fails here, while "A," passes because the loop ends when only blanks remain.
        if (part.empty()) m->Fail("Sort text names an empty field");
        key.field = std::string(part);
        keys.push_back(std::move(key));
    }
    SetSort(std::move(keys));
}

void Recordset::ClearSort() { SetSort(std::vector<SortKey>{}); }

// The bookmark is an index into rows, so it survives sorting, filtering and the deletion of other
// rows, until the rows are loaded again.
Recordset::Bookmark Recordset::GetBookmark() const { return Bookmark{m->CurrentRow()}; }

void Recordset::MoveToBookmark(const Bookmark& bookmark) {
    m->RequireOpen();
    if (m->edit != State::EditMode::None) Update();
    // The search runs over the view, so a row that was deleted or is hidden by the filter is
    // refused as well.
    const auto it = std::find(m->view.begin(), m->view.end(), bookmark.row);
    if (bookmark.row >= m->rows.size() || it == m->view.end())
        m->Fail("The bookmark does not name a row of the recordset");
    m->onDeleted = false;
    m->position = it - m->view.begin();
}

// Editing ------------------------------------------------------------------

void Recordset::AddNew() {
    m->RequireOpen();
    if (m->table.empty()) m->Fail("The recordset is not editable: no update table is set");
    if (m->edit != State::EditMode::None) Update();
    // All fields start as Null and unmarked. Those never set stay out of the INSERT, so the
    // table's defaults apply to them.
    m->buffer.assign(m->fields.size(), Value());
    m->dirty.assign(m->fields.size(), false);
    m->edit = State::EditMode::Add;
}

// The first call begins an edit of the current row and later calls add to it; the database sees
// nothing before Update.
void Recordset::SetValue(int field, const Value& value) {
    m->CheckField(field);
    if (m->table.empty()) m->Fail("The recordset is not editable: no update table is set");
    const auto f = static_cast<std::size_t>(field);
    if (m->tableColumn[f].empty())
        m->Fail("Field '" + m->fields[f] + "' is not a column of table '" + m->table +
                "' and cannot be written");
    if (m->edit == State::EditMode::None) {
        // The whole row is copied so that getters still show the untouched fields and Update has
        // the key values for reading the row back.
        m->buffer = m->rows[m->CurrentRow()].values;
        m->dirty.assign(m->fields.size(), false);
        m->edit = State::EditMode::Edit;
    }
    m->buffer[f] = value;
    m->dirty[f] = true;
}

void Recordset::SetValue(std::string_view field, const Value& value) {
    SetValue(m->Field(field), value);
}

bool Recordset::IsEditing() const { return m->edit != State::EditMode::None; }

// Leaves the cursor where it was. Update also ends with this call, once the row is stored.
void Recordset::CancelUpdate() {
    m->edit = State::EditMode::None;
    m->buffer.clear();
    m->dirty.clear();
}

// Writes the pending edit, then takes the row's values back from the table so that defaults and
// generated keys show up. If a step throws, the edit stays open: the caller can correct it and try
// again, or drop it with CancelUpdate. Until then each move tries the write again.
void Recordset::Update() {
    m->RequireOpen();
    State& s = *m;
    if (s.edit == State::EditMode::None) return;
    const std::string table = QuoteIdentifier(s.table);
    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (s.dirty[i]) written.push_back(i);

    // The fields to read back after the write: every column of the table.
    std::string readColumns;
    // Column n of the row read back belongs to field readFields[n]; the two differ when the query
    // has fields that are not the table's.
    std::vector<std::size_t> readFields;
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
        if (s.tableColumn[i].empty()) continue;
        if (!readColumns.empty()) readColumns += ", ";
        readColumns += QuoteIdentifier(s.tableColumn[i]);
        readFields.push_back(i);
    }
    // The keys take the first parameters: two key columns A and B give "A" = ?1 AND "B" = ?2.
    std::string keyWhere;
    for (std::size_t k = 0; k < s.keyFields.size(); ++k) {
        if (k) keyWhere += " AND ";
        keyWhere += QuoteIdentifier(s.tableColumn[static_cast<std::size_t>(s.keyFields[k])]) +
                    " = ?" + std::to_string(k + 1);
    }
    // In SQL, = does not match Null, so a Null key is reported by field name instead of quietly
    // finding no row.
    auto keyParams = [&](const std::vector<Value>& values) {
        Params p;
        for (int f : s.keyFields) {
            const Value& v = values[static_cast<std::size_t>(f)];
            if (v.IsNull())
                s.Fail("Key field '" + s.fields[static_cast<std::size_t>(f)] + "' is Null");
            p.push_back(v);
        }
        return p;
    };

    // Fields outside the table are not read back and keep what the buffer holds: Null in a new
    // row, the loaded value in an edited one.
    std::vector<Value> values = s.buffer;
    // Prepared before the write, so an error in this text is raised while the table is still
    // untouched. A new row is sought by rowid where there is one, because its key may be assigned
    // by the INSERT itself.
    Statement reread(*s.connection, "SELECT " + readColumns + " FROM " + table + " WHERE " +
                                        (s.edit == State::EditMode::Add && !s.withoutRowid
                                             ? std::string("rowid = ?1")
                                             : keyWhere));
    if (s.edit == State::EditMode::Add) {
        Params rereadKeys;
        if (s.withoutRowid) rereadKeys = keyParams(s.buffer);  // before writing anything
        std::string sql;
        // With no field set there are no columns to name, and SQL does not accept an empty column
        // list.
        if (written.empty()) {
            sql = "INSERT INTO " + table + " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (std::size_t n = 0; n < written.size(); ++n) {
                if (n) { names += ", "; marks += ", "; }
                names += QuoteIdentifier(s.tableColumn[written[n]]);
                marks += "?" + std::to_string(n + 1);
            }
            sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        }
        Statement insert(*s.connection, sql);
        for (std::size_t n = 0; n < written.size(); ++n)
            insert.Bind(static_cast<int>(n + 1), s.buffer[written[n]]);
        insert.Execute();
        if (s.withoutRowid) reread.BindAll(rereadKeys);
        else reread.BindInt64(1, s.connection->LastInsertId());
    } else {
        const std::size_t row = s.view[static_cast<std::size_t>(s.position)];
        if (!written.empty()) {
            std::string sets;
            const std::size_t keyCount = s.keyFields.size();
            for (std::size_t n = 0; n < written.size(); ++n) {
                if (n) sets += ", ";
                sets += QuoteIdentifier(s.tableColumn[written[n]]) + " = ?" +
                        std::to_string(keyCount + n + 1);
            }
            Statement update(*s.connection,
                             "UPDATE " + table + " SET " + sets + " WHERE " + keyWhere);
            // The keys come from the row as loaded, so a row whose key is being changed is still
            // found under its old key. They are bound first: with one key and two changed fields,
            // the key is ?1 and the new values are ?2 and ?3.
            update.BindAll([&] {
                Params p = keyParams(s.rows[row].values);
                for (std::size_t i : written) p.push_back(s.buffer[i]);
                return p;
            }());
            if (update.Execute() != 1)
                throw DbError(DbErrorKind::Other,
                              "Row cannot be located for updating in table '" + s.table +
                                  "': it was changed or deleted since it was read",
                              s.File(), update.Sql());
        }
        // The row now carries its new key, so the buffer's values find it, not the loaded ones.
        reread.BindAll(keyParams(s.buffer));
    }
    if (reread.Step())
        for (std::size_t n = 0; n < readFields.size(); ++n)
            values[readFields[n]] = reread.GetValue(static_cast<int>(n));

    // A new row joins the end of the view and becomes current whatever the filter and sort say,
    // and an edited row keeps its place. Both are applied again at the next RebuildView.
    if (s.edit == State::EditMode::Add) {
        s.rows.push_back(State::Row{std::move(values), false});
        s.view.push_back(s.rows.size() - 1);
        s.position = static_cast<std::ptrdiff_t>(s.view.size()) - 1;
        s.onDeleted = false;
    } else {
        s.rows[s.view[static_cast<std::size_t>(s.position)]].values = std::move(values);
    }
    CancelUpdate();
}

// Finds the row by its loaded key values. An open edit is dropped unwritten, even when the
// deletion then fails.
void Recordset::Delete() {
    m->RequireOpen();
    State& s = *m;
    if (s.table.empty()) s.Fail("The recordset is not editable: no update table is set");
    if (s.edit == State::EditMode::Add) {
        // Deleting a row not yet written drops it.
        CancelUpdate();
        return;
    }
    CancelUpdate();
    const std::size_t row = s.CurrentRow();
    std::string where;
    Params keys;
    for (std::size_t k = 0; k < s.keyFields.size(); ++k) {
        const auto f = static_cast<std::size_t>(s.keyFields[k]);
        if (k) where += " AND ";
        where += QuoteIdentifier(s.tableColumn[f]) + " = ?" + std::to_string(k + 1);
        if (s.rows[row].values[f].IsNull()) s.Fail("Key field '" + s.fields[f] + "' is Null");
        keys.push_back(s.rows[row].values[f]);
    }
    Statement del(*s.connection, "DELETE FROM " + QuoteIdentifier(s.table) + " WHERE " + where);
    del.BindAll(keys);
    if (del.Execute() != 1)
        throw DbError(DbErrorKind::Other,
                      "Row cannot be located for deletion in table '" + s.table +
                          "': it was changed or deleted since it was read",
                      s.File(), del.Sql());
    // Memory changes only after the database has deleted the row, so a failure above leaves it
    // visible and current.
    s.rows[row].deleted = true;
    // Later rows move up one place: after deleting position 2, position 2 names the former row 3.
    // After deleting the last row, position equals the view's size, which is EOF.
    s.view.erase(s.view.begin() + s.position);
    s.onDeleted = true;
}

}  // namespace tq::db
