/*
 * Shared helpers for moving rows between text files and SQLite tables. Field readers turn one
 * field of a split line into a number or database value, and route a parse failure to the
 * session's Fail with the column name in front. Lookup types read a query once, when constructed
 * or loaded, and answer from memory afterwards, so rows written elsewhere later are not seen.
 * Other helpers guard a whole import: they empty a table, check that units still have rows, or end
 * the run by throwing. The append functions serve the opposite direction, adding values to an
 * output line.
 */
#include "app/core/csvx/KindHelpers.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tq::csvx {

// Besides deleting the rows, this drops the table's AUTOINCREMENT counter so that numbering starts
// afresh. SQLite creates sqlite_sequence only once a table with AUTOINCREMENT exists, and deleting
// from it before then would be an error, hence the lookup in sqlite_master.
void EmptyTable(db::Connection& db, const std::string& table) {
    db.Execute("DELETE FROM \"" + table + "\"");
    if (db.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'").AsInt64() > 0)
        db.Execute("DELETE FROM sqlite_sequence WHERE name = ?1", {table});
}

// Both statements are prepared once and reused for every Upsert. Existing rows are read in rowid
// order and emplace does not overwrite, so where several rows share a key, the one with the lowest
// rowid is the one updated.
MonthlyRows::MonthlyRows(db::Connection& db)
    : m_db(db),
      m_update(db.Prepare("UPDATE MonthlyVariableSchedule SET V1 = ?2, V2 = ?3, V3 = ?4, V4 = ?5, V5 = ?6, V6 = ?7, "
                          "V7 = ?8, V8 = ?9, V9 = ?10, V10 = ?11, V11 = ?12, V12 = ?13 WHERE rowid = ?1")),
      m_insert(db.Prepare("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, "
                          "V7, V8, V9, V10, V11, V12) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                          "?14, ?15)")) {
    db::Statement st = db.Prepare("SELECT rowid, GeneratorKey, DataTypeID, Year FROM MonthlyVariableSchedule ORDER BY rowid");
    while (st.Step()) m_rows.emplace(Key(st.GetValue(1), st.GetValue(2), st.GetValue(3)), st.GetInt64(0));
}

// Null becomes "N", so a null key part matches another null here, which SQL's = would not do. For
// example 12, null and 2030 give "12|N|2030".
std::string MonthlyRows::Key(const db::Value& k, const db::Value& t, const db::Value& y) {
    const auto part = [](const db::Value& v) { return v.IsNull() ? std::string("N") : std::to_string(v.AsInt64()); };
    return part(k) + "|" + part(t) + "|" + part(y);
}

// Values must hold the twelve entries V1 to V12 in order, because they are bound by position:
// after the rowid for an update, after the three key fields for an insert.
void MonthlyRows::Upsert(const db::Value& generatorKey, const db::Value& dataType, const db::Value& year,
                         const db::Params& values) {
    const std::string key = Key(generatorKey, dataType, year);
    const auto it = m_rows.find(key);
    if (it != m_rows.end()) {
        db::Params p{it->second};
        p.insert(p.end(), values.begin(), values.end());
        m_update.Reset();
        m_update.BindAll(p);
        m_update.Execute();
        return;
    }
    db::Params p{generatorKey, dataType, year};
    p.insert(p.end(), values.begin(), values.end());
    m_insert.Reset();
    m_insert.BindAll(p);
    m_insert.Execute();
    // Remembering the new rowid makes a later line with the same key update this row instead of
    // inserting a second one. The id has to be read before anything else inserts on this
    // connection.
    m_rows.emplace(key, m_db.LastInsertId());
}

// Column is a zero-based index into f. A line too short to reach it is reported with empty text
// instead of reading past the end.
void RefuseField(const ImportSession& s, const std::vector<std::string>& f, std::size_t column,
                 const std::string& why) {
    const std::string text = column < f.size() ? f[column] : std::string();
    s.file.Refuse(s.file.ColumnText(static_cast<int>(column)) + ": '" + text + "' " + why);
}

// Each row becomes one tuple of integers. A row with a null, real or text value in any column is
// left out entirely.
KeySet::KeySet(db::Connection& db, const std::string& sql) {
    db::Statement st = db.Prepare(sql);
    const int n = st.ColumnCount();
    // One buffer serves all rows. Values left over from a skipped row do no harm, since a tuple is
    // inserted only after every position has been overwritten.
    std::vector<std::int64_t> key(static_cast<std::size_t>(n));
    while (st.Step()) {
        bool whole = true;
        for (int i = 0; i < n && whole; ++i) {
            whole = st.ColumnType(i) == db::ValueType::Integer;
            if (whole) key[static_cast<std::size_t>(i)] = st.GetInt64(i);
        }
        if (whole) m_keys.insert(key);
    }
}

// EXISTS lists a unit once however many rows it has in the table. The result has the form
// RefuseUnitsLeftWithoutRows takes as its before list, so it must be collected before the import
// changes the table.
std::vector<std::pair<std::string, std::int64_t>> UnitsWithRows(db::Connection& db, const std::string& table,
                                                                int unitType) {
    std::vector<std::pair<std::string, std::int64_t>> units;
    db::Statement st = db.Prepare("SELECT g.GeneratorName, g.GeneratorKey FROM Generator g WHERE g.GeneratorType = ?1 "
                                  "AND EXISTS (SELECT 1 FROM \"" + table + "\" t WHERE t.GeneratorKey = g.GeneratorKey) "
                                  "ORDER BY g.GeneratorName, g.GeneratorKey");
    st.BindAll({unitType});
    while (st.Step()) units.emplace_back(st.GetText(0), st.GetInt64(1));
    return units;
}

// Throws at the first unit in before that has no row left. Nothing is rolled back here, so the
// message's claim that nothing was imported depends on the caller undoing its changes.
void RefuseUnitsLeftWithoutRows(const ImportSession& s, const std::string& table,
                                const std::vector<std::pair<std::string, std::int64_t>>& before) {
    if (s.file.Records() == 0) return;  // refused as a file without records
    db::Statement has = s.env.db.Prepare("SELECT 1 FROM \"" + table + "\" WHERE GeneratorKey = ?1 LIMIT 1");
    for (const auto& [name, key] : before) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        has.Reset();
        has.BindAll({key});
        if (has.Step()) continue;
        throw RefusedFile{s.file.FileName() + " has no line for unit '" + name + "' (GeneratorKey " +
                          std::to_string(key) + "), whose row of " + table + " a run needs; nothing was imported"};
    }
}

// Never returns normally: ImportStop is thrown whatever the user answers. The log is closed first
// so that its content is complete on disk before it is opened, and the question is asked even if
// no opener is set.
void StopAfterCheckPass(ImportSession& s) {
    s.log.Close();
    if (s.env.prompt.MessageBox("Error was found from import file.\r\nOpen log file?", app::MsgButtons::YesNo,
                                app::MsgIcon::Exclamation) == app::MsgResult::Yes &&
        s.env.openInNotepad)
        s.env.openInNotepad(s.log.Path());
    throw ImportStop{};
}

// Add does not replace an existing entry, so when two names fold to the same key the first row of
// the query wins. The order of the SQL therefore matters.
NameMap::NameMap(db::Connection& db, const std::string& sql, Match match) : m_match(match) {
    db::Statement st = db.Prepare(sql);
    while (st.Step()) Add(st.GetText(0), st.GetValue(1));
}

// Loading and lookup both pass through this function, which is what makes them agree. AsWritten
// still ignores case; the other mode leaves the folding to NameKey.
std::string NameMap::Key(std::string_view name) const {
    return m_match == Match::AsWritten ? ToUpper(name) : NameKey(name);
}

// An empty optional means the name is unknown, while a null Value inside it means the name is
// known but its stored key is null.
std::optional<db::Value> NameMap::Find(std::string_view name) const {
    const auto it = m_keys.find(Key(name));
    if (it == m_keys.end()) return std::nullopt;
    return it->second;
}

void NameMap::Add(std::string_view name, const db::Value& key) { m_keys.emplace(Key(name), key); }

namespace {

// Cuts only up to the first ": ", so NumberAt can put the column name where the general prefix
// stood.
std::string Reason(const std::exception& e) {
    std::string what = e.what();
    const auto colon = what.find(": ");
    // "Type mismatch: 'abc' is not a number" → "'abc' is not a number"
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

double SingleGeneral(double value) {
    // A stored value no single holds (beyond its range) stays as it is.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return value;
    return std::strtod(app::GeneralSingle(static_cast<float>(value)).c_str(), nullptr);
}

std::string SingleGeneralText(const db::Value& value, const std::string& nullText) {
    return value.IsNull() ? nullText : app::GeneralSingle(static_cast<float>(value.AsDouble()));
}

// Only reals are rounded, with halves going to the even neighbour: 2.5 becomes 2 and 3.5 becomes
// 4. Null, integers and text pass through.
db::Value WholeColumnValue(const db::Value& value) {
    if (value.Type() != db::ValueType::Real) return value;
    return db::Value(static_cast<long long>(RoundHalfEven(value.Real())));
}

// There is no return after Fail, so this and the other readers below rely on Fail throwing.
double SingleAt(const ImportSession& s, const std::string& text, const std::string& column) {
    try {
        return SingleGeneral(ToNumber(text));
    } catch (const ExchangeError& e) {
        s.Fail(column + ": " + e.what());
    }
}

db::Value NumberAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                   const std::string& column) {
    try {
        return NumberField(index < f.size() ? f[index] : std::string());
    } catch (const ExchangeError& e) {
        s.Fail(column + ": " + Reason(e));
    }
}

// The bounds keep the cast within the 64-bit range, and NaN fails them too. A fraction matches
// nothing: 12.0 looks up 12, while 12.5 gives end().
RowidsByKey::const_iterator FindKey(const RowidsByKey& rows, double number) {
    if (!(number >= -9.2e18 && number <= 9.2e18) || RoundHalfEven(number) != number) return rows.end();
    return rows.find(static_cast<long long>(number));
}

// The key is rounded before it is checked, so 7.5 collides with an existing 8; the message shows
// both the field and the resulting key. Since rows is not changed here, the caller must add each
// accepted key for repeats within the file to be caught.
db::Value NewKeyAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                   const std::string& column, const std::string& table, const RowidsByKey& rows) {
    const db::Value key = WholeColumnValue(NumberAt(s, f, index, column));
    if (key.IsNull()) s.Fail(column + ": the field is empty");
    if (rows.count(key.AsInt64()))
        s.Fail(column + ": '" + Trim(f[index]) + "' adds " + key.AsText() + ", which the " + table +
               " table holds already");
    return key;
}

// Unlike NewKeyAt, a null result is passed on to the caller.
db::Value WholeAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                  const std::string& column) {
    return WholeColumnValue(NumberAt(s, f, index, column));
}

int Int16At(const ImportSession& s, const std::vector<std::string>& f, std::size_t index, const std::string& column) {
    try {
        return ToInt16(index < f.size() ? f[index] : std::string());
    } catch (const ExchangeError& e) {
        s.Fail(column + ": " + e.what());
    }
}

// Follows SQLite's sort order: null, then numbers, then text, then the rest. Only the sign of the
// result is meaningful, as text comparison may return values other than -1 and 1.
int CompareAsSorted(const db::Value& a, const db::Value& b) {
    const auto rank = [](const db::Value& v) {
        switch (v.Type()) {
            case db::ValueType::Null: return 0;
            case db::ValueType::Integer:
            case db::ValueType::Real: return 1;
            case db::ValueType::Text: return 2;
        }
        return 3;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        // Two integers are compared as integers because a double cannot tell neighbours beyond
        // 2^53 apart, such as 9007199254740992 and 9007199254740993.
        if (a.Type() == db::ValueType::Integer && b.Type() == db::ValueType::Integer)
            return a.Integer() < b.Integer() ? -1 : a.Integer() > b.Integer() ? 1 : 0;
        const long double x = a.Type() == db::ValueType::Integer ? static_cast<long double>(a.Integer()) : a.Real();
        const long double y = b.Type() == db::ValueType::Integer ? static_cast<long double>(b.Integer()) : b.Real();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra == 2) return a.Text().compare(b.Text());
    return 0;
}

// Column 0 is the key and the remaining columns form the row. Null keys are skipped; a key that is
// not an integer, or one already in out, returns false. Rows read up to then stay in out, so the
// caller should disregard it on false.
bool RowsByKey(db::Connection& db, const std::string& sql, KeyedRows& out) {
    db::Statement st = db.Prepare(sql);
    const int n = st.ColumnCount();
    while (st.Step()) {
        const auto type = st.ColumnType(0);
        if (type == db::ValueType::Null) continue;
        if (type != db::ValueType::Integer) return false;
        std::vector<db::Value> row;
        row.reserve(n - 1);
        for (int i = 1; i < n; ++i) row.push_back(st.GetValue(i));
        if (!out.emplace(st.GetInt64(0), std::move(row)).second) return false;
    }
    return true;
}

// Gives every id a slot holding -1, meaning known but not yet placed. Closely spaced ids use an
// array, others a hash map: 1000 ids from 1 to 5000 have range 4999, below 4 * 1000 + 1024 = 5024,
// so they go into an array of 5000 entries. An empty list leaves both stores empty, and Find then
// returns null.
void IdSlots::Build(const std::vector<std::int64_t>& ids) {
    m_table.clear();
    m_map.clear();
    m_dense = false;
    if (ids.empty()) return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    // Subtracting as unsigned keeps the distance correct even when it exceeds the signed 64-bit
    // maximum.
    const auto range = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    if (range < 4 * static_cast<std::uint64_t>(ids.size()) + 1024) {
        m_dense = true;
        m_low = *low;
        m_table.assign(static_cast<std::size_t>(range) + 1, kAbsent);
        for (const std::int64_t id : ids) m_table[static_cast<std::size_t>(id - m_low)] = -1;
        return;
    }
    m_map.reserve(ids.size());
    for (const std::int64_t id : ids) m_map.try_emplace(id, -1);
}

int* IdSlots::Find(std::int64_t id) {
    if (m_dense) {
        // An id below m_low wraps to a huge unsigned number, so the single size test covers both
        // ends. With m_low 10, id 9 becomes 2^64 - 1.
        const auto at = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(m_low);
        if (at >= m_table.size() || m_table[at] == kAbsent) return nullptr;
        return &m_table[at];
    }
    const auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second;
}

// Joins branches to their two buses in memory: read the branches, index them by id, read only the
// buses they name, then replace bus ids with positions in m_buses. False means an id was not an
// integer or was repeated, and the members are then only partly filled.
bool BranchJoin::Load(db::Connection& db, const std::string& busColumns,
                      const std::unordered_set<std::int64_t>* wanted) {
    m_branches.clear();
    m_buses.clear();
    std::vector<std::int64_t> branchIds, busIds;
    {
        db::Statement st = db.Prepare("SELECT BranchID, rowid, FromBus, ToBus, CKT FROM Branch");
        sqlite3_stmt* h = st.Handle();
        if (wanted) {
            m_branches.reserve(wanted->size());
            branchIds.reserve(wanted->size());
            busIds.reserve(2 * wanted->size());
        }
        while (st.Step()) {
            const int type = sqlite3_column_type(h, 0);
            // This precedes the wanted filter, so a malformed BranchID fails the load even if
            // nobody asked for that branch. Null ids are kept only when no filter is given.
            if (type != SQLITE_NULL && type != SQLITE_INTEGER) return false;
            const std::int64_t id = sqlite3_column_int64(h, 0);
            if (wanted && (type == SQLITE_NULL || !wanted->contains(id))) continue;
            JoinedBranch& b = m_branches.emplace_back();
            b.rowid = sqlite3_column_int64(h, 1);
            if (type == SQLITE_INTEGER) {
                b.id = db::Value(static_cast<long long>(id));
                branchIds.push_back(id);
            }
            b.ckt = st.GetValue(4);
            // A bus column holding anything but a whole number matches no BusID.
            if (sqlite3_column_type(h, 2) == SQLITE_INTEGER && sqlite3_column_type(h, 3) == SQLITE_INTEGER) {
                b.from = sqlite3_column_int64(h, 2);
                b.to = sqlite3_column_int64(h, 3);
                busIds.push_back(b.from);
                busIds.push_back(b.to);
                b.fromBus = b.toBus = -2;  // named; looked up below
            }
        }
    }
    m_byId.Build(branchIds);
    for (std::size_t i = 0; i < m_branches.size(); ++i) {
        if (m_branches[i].id.IsNull()) continue;
        int* place = m_byId.Find(m_branches[i].id.Integer());
        // Find cannot return null here, as every non-null id went into branchIds. A slot already
        // filled means two branches share the id.
        if (*place >= 0) return false;
        *place = static_cast<int>(i);
    }
    IdSlots busAt;
    busAt.Build(busIds);
    {
        db::Statement st = db.Prepare("SELECT BusID, " + busColumns + " FROM Bus");
        sqlite3_stmt* h = st.Handle();
        const int n = st.ColumnCount();
        while (st.Step()) {
            const int type = sqlite3_column_type(h, 0);
            if (type == SQLITE_NULL) continue;
            if (type != SQLITE_INTEGER) return false;
            int* place = busAt.Find(sqlite3_column_int64(h, 0));
            // Buses that no kept branch names are passed over, so their columns are never stored
            // and a repeated BusID among them does not fail the load.
            if (!place) continue;
            if (*place >= 0) return false;
            *place = static_cast<int>(m_buses.size());
            auto& row = m_buses.emplace_back();
            row.reserve(n - 1);
            for (int i = 1; i < n; ++i) row.push_back(st.GetValue(i));
        }
    }
    // Every bus id marked -2 has a slot, so the dereference holds. The slot gives the bus's
    // position, or -1 if the Bus table has no such row.
    for (JoinedBranch& b : m_branches) {
        if (b.fromBus != -2) continue;
        b.fromBus = *busAt.Find(b.from);
        b.toBus = *busAt.Find(b.to);
    }
    return true;
}

// Null covers both an unknown id and a branch that is not Joined(). The pointer refers into
// m_branches and is invalid after the next Load.
const JoinedBranch* BranchJoin::Find(std::int64_t id) const {
    const int* place = m_byId.Find(id);
    if (!place || *place < 0 || !m_branches[static_cast<std::size_t>(*place)].Joined()) return nullptr;
    return &m_branches[static_cast<std::size_t>(*place)];
}

void AppendValue(std::string& line, const db::Value& value) {
    if (value.Type() == db::ValueType::Text) AppendQuotedText(line, value.Text());
    else AppendNumber(line, value);
}

// Null has its own marker, which keeps it distinct from zero and from empty text.
void AppendNumber(std::string& line, const db::Value& value) {
    if (value.IsNull()) line += "#NULL#";
    else AppendNumberText(line, value);
}

std::int32_t WholeNumberAt(const ImportSession& s, std::string_view text, const std::string& column) {
    try {
        return ToInt32(text);
    } catch (const ExchangeError& err) {
        s.Fail(column + ": " + err.what());
    }
}

// Differs from WholeNumberAt only in parsing with ToLong instead of ToInt32, so the choice between
// them decides which texts are accepted.
std::int32_t LongAt(const ImportSession& s, std::string_view text, const std::string& column) {
    try {
        return ToLong(text);
    } catch (const ExchangeError& err) {
        s.Fail(column + ": " + err.what());
    }
}

}  // namespace tq::csvx
