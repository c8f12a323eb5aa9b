// Small helpers the readers and writers of the kinds share.
#pragma once

#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeFile.h"
#include "app/core/csvx/ExchangeProtocol.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tq::csvx {

// The keyword line of the Q2 form: the keyword and the warning field.
inline void WriteKeywordLine(ExchangeWriter& w, const std::string& keyword,
                             const std::string& second = kDataWarning) {
    w.Quoted({XValue::Text(keyword), XValue::Text(second)});
}
// A line of quoted texts (header or note).
inline void WriteTexts(ExchangeWriter& w, const std::vector<std::string>& texts) {
    std::vector<XValue> v;
    for (const auto& t : texts) v.push_back(XValue::Text(t));
    w.Quoted(v);
}

// The keyword test that looks for the keyword anywhere in line 1 (letter
// case counts) and refuses another file with "The selected import file is not
// in proper format." (warning icon, no title).
inline void KeywordAnywhereInLine1(ImportSpec& spec, const std::string& keyword) {
    spec.test = KeywordTest::Contains;
    spec.keyword = keyword;
    spec.formatMessage = "The selected import file is not in proper format.";
    spec.formatIcon = app::MsgIcon::Exclamation;
    spec.formatTitled = false;
}

// A text column as a quoted text; a null value as the quoted write writes it (#NULL#).
inline XValue TextOrNull(const db::Value& v) { return v.IsNull() ? XValue::Null() : XValue::Text(v.AsText()); }

// Each row as one line of quoted fields, the bar counting them out.
inline void WriteQuotedRows(ExchangeWriter& w, Progress& p, const std::vector<std::vector<db::Value>>& rows) {
    if (!rows.empty()) p.Start(static_cast<int>(rows.size()));
    for (const auto& r : rows) {
        std::vector<XValue> line;
        for (const auto& v : r) line.push_back(XValue::Of(v));
        w.Quoted(line);
        p.Step();
    }
}

// The whole number of a field (blanks around it allowed); a text that is no
// number, a fraction or a number beyond 32 bits stops the import naming its
// column.
std::int32_t WholeNumberAt(const ImportSession& s, std::string_view text, const std::string& column);
// The same for a field stored in a Long column: a fraction is rounded half to
// even ("2.5" gives 2, "3.5" gives 4).
std::int32_t LongAt(const ImportSession& s, std::string_view text, const std::string& column);

inline std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }
inline std::string ToUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Empties a table that the reader replaces whole. Its counter starts again,
// so a table read back from its own file gets the keys it had.
void EmptyTable(db::Connection& db, const std::string& table);

// Names to keys, matched as names compare (NameKey: blanks and no-break
// spaces around and ASCII case aside), loaded once per import. The first row
// of a name wins.
class NameMap {
public:
    // AsWritten: blanks around a name count (a name is matched as the file
    // writes it, ASCII case aside).
    enum class Match { AsNames, AsWritten };
    NameMap() = default;
    explicit NameMap(Match match) : m_match(match) {}
    // sql: SELECT name, key ...
    NameMap(db::Connection& db, const std::string& sql, Match match = Match::AsNames);
    std::optional<db::Value> Find(std::string_view name) const;
    void Add(std::string_view name, const db::Value& key);

private:
    std::string Key(std::string_view name) const;
    Match m_match = Match::AsNames;
    std::map<std::string, db::Value> m_keys;
};

// The monthly variable schedule rows by unit, data type and year, loaded
// once per import: the twelve monthly values of a key update its first row,
// or a row is added.
class MonthlyRows {
public:
    explicit MonthlyRows(db::Connection& db);
    void Upsert(const db::Value& generatorKey, const db::Value& dataType, const db::Value& year,
                const db::Params& values);

private:
    static std::string Key(const db::Value& k, const db::Value& t, const db::Value& y);
    db::Connection& m_db;
    std::map<std::string, std::int64_t> m_rows;  // key → first rowid
    db::Statement m_update;
    db::Statement m_insert;
};

// The texts of a monthly-variable kind (thermal or hydro units).
struct MonthlyKind {
    int generatorType;
    bool byName;     // the writer orders the units by name (else as the table holds them)
    bool lineTest;   // keyword alone and the line test (else the warning field and the field test)
    std::string confirm, title, exportTitle, dataTypeHeader, valueReason, yearReason, unitReason;
    // The reader's closing box comes over the bar at its maximum; the bar is
    // hidden after it.
    bool barFullUnderClosingBox = false;
    // The writer's bar counts the units of every type (its maximum) and steps
    // once per unit written, full at the end.
    bool barCountsAllUnits = false;
    // The writer's bar counts the units of every type as it collects the
    // units of the kind's type, before the rows are written.
    bool barCountsCollection = false;
};
Outcome ImportMonthlyVariables(ExchangeEnv& env, const CatalogueEntry& e, const MonthlyKind& kind);
Outcome ExportMonthlyVariables(ExchangeEnv& env, const CatalogueEntry& e, const MonthlyKind& kind);

// Orders two stored values as the database's ORDER BY does for a column of
// plain (binary) collation: Null first, then numbers by value, then texts.
// Returns <0, 0, >0.
int CompareAsSorted(const db::Value& a, const db::Value& b);

// The rows of sql (its first column a key, the others kept) by key, for
// writers that join in memory. Rows with a Null key join nothing and are
// left out. False when a key is not a whole number or repeats: the caller
// then lets the database join.
using KeyedRows = std::unordered_map<std::int64_t, std::vector<db::Value>>;
bool RowsByKey(db::Connection& db, const std::string& sql, KeyedRows& out);

// Whole-number identifiers to places: a table over their range when they
// lie close together, else a hash map. Each identifier given to Build has
// the place -1 until it is set.
class IdSlots {
public:
    // ids may repeat.
    void Build(const std::vector<std::int64_t>& ids);
    // The place of an identifier; null when it was not given to Build.
    int* Find(std::int64_t id);
    const int* Find(std::int64_t id) const { return const_cast<IdSlots*>(this)->Find(id); }

private:
    static constexpr int kAbsent = -2;
    bool m_dense = false;
    std::int64_t m_low = 0;
    std::vector<int> m_table;  // dense: by id - m_low; kAbsent where no id
    std::unordered_map<std::int64_t, int> m_map;
};

// The branches with their two buses, for writers that join Branch and Bus in
// memory: read once each, in table order. A branch joins when its FromBus
// and ToBus name a bus (as an inner join on BusID finds it).
struct JoinedBranch {
    std::int64_t rowid = 0;
    db::Value id, ckt;
    std::int64_t from = 0, to = 0;  // the bus identifiers (when both are whole numbers)
    int fromBus = -1, toBus = -1;   // the buses' places in BranchJoin::Buses(); -1: no such bus
    bool Joined() const { return fromBus >= 0 && toBus >= 0; }
};
class BranchJoin {
public:
    // Loads the branches whose BranchID is in `wanted` (every branch when it
    // is null) and the columns `busColumns` ("Name, BaseKV") of the buses
    // they name. False when a BranchID is no whole number, or a BusID, or a
    // branch or bus identifier that matters repeats (a join would then give
    // more than one row): the caller lets the database join.
    bool Load(db::Connection& db, const std::string& busColumns,
              const std::unordered_set<std::int64_t>* wanted = nullptr);
    // The joined branch of an identifier; null when there is none.
    const JoinedBranch* Find(std::int64_t id) const;
    // The branches read, in table order.
    const std::vector<JoinedBranch>& Branches() const { return m_branches; }
    // The columns of the buses the branches name.
    const std::vector<std::vector<db::Value>>& Buses() const { return m_buses; }

private:
    std::vector<JoinedBranch> m_branches;
    IdSlots m_byId;
    std::vector<std::vector<db::Value>> m_buses;
};

// Writes the stored value as the quoted form's value (XValue::Of): a text in
// quotes, a number bare, Null as #NULL#.
void AppendValue(std::string& line, const db::Value& value);
// The same for a number column (XValue::Number): text written bare.
void AppendNumber(std::string& line, const db::Value& value);

// Refuses the file at the record last read, naming its file, line and the
// column with its text: "Owner_Generator.csv line 7, column 3 (OwnerID):
// '99' names no owner".
[[noreturn]] void RefuseField(const ImportSession& s, const std::vector<std::string>& f, std::size_t column,
                              const std::string& why);

// The keys of the rows of a table, each a tuple of whole numbers (rows with
// a key that is no whole number are left out), loaded once per import, for
// checking that a record names an element that exists.
class KeySet {
public:
    // sql: SELECT key1[, key2 ...] FROM ...
    KeySet(db::Connection& db, const std::string& sql);
    bool Has(const std::vector<std::int64_t>& key) const { return m_keys.contains(key); }
    bool Has(std::int64_t key) const { return m_keys.contains({key}); }

private:
    std::set<std::vector<std::int64_t>> m_keys;
};

// The units of one type that have a row of a per-unit table a run needs (the
// engine stops on a unit of the type without one), by name. Read before a
// whole-table import empties the table: a file that leaves one of them out
// would take its row away.
std::vector<std::pair<std::string, std::int64_t>> UnitsWithRows(db::Connection& db, const std::string& table,
                                                                int unitType);
// Refuses the file (nothing is imported) when a unit of `before` has no row
// of `table` now: "HourlyResource.csv has no line for unit 'W1' (GeneratorKey
// 7), whose row of HourlyResource a run needs; nothing was imported".
void RefuseUnitsLeftWithoutRows(const ImportSession& s, const std::string& table,
                                const std::vector<std::pair<std::string, std::int64_t>>& before);

// Writes a two-pass reader's outcome when its check pass logged lines: the
// question "Error was found from import file." / "Open log file?", then
// stops the import with nothing changed.
[[noreturn]] void StopAfterCheckPass(ImportSession& s);

// A number taken as single precision and stored as its general text reads
// (seven significant digits): 0.1 stays 0.1. A number beyond the range of a
// single stays as it is.
double SingleGeneral(double value);
// A stored value written as a single-precision number (seven significant
// digits, "0.1234568"); `nullText` for Null.
std::string SingleGeneralText(const db::Value& value, const std::string& nullText);
// The same for a stored value; Null and texts stay as they are.
inline db::Value SingleGeneral(const db::Value& value) {
    const bool number = value.Type() == db::ValueType::Real || value.Type() == db::ValueType::Integer;
    return number ? db::Value(SingleGeneral(value.AsDouble())) : value;
}
// A stored value as an Integer or Long column takes it: a number rounded
// half to even (2.5 gives 2, 3.5 gives 4); Null and texts stay as they are.
db::Value WholeColumnValue(const db::Value& value);
// The same for a field of the record (NumberAt, then rounded).
db::Value WholeAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index, const std::string& column);

// A Yes/No column as a plain-form line writes it: "True" or "False".
inline std::string TrueFalseText(const db::Value& value) { return value.AsBool() ? "True" : "False"; }

// A field converted as a strict single-precision number and kept as its
// general text reads (SingleGeneral); a field that is no number stops the
// import naming the record's file, line and column.
double SingleAt(const ImportSession& s, const std::string& text, const std::string& column);

// A field converted for storing: the record's file and line named in the
// error ("System error:IOCurve.csv line 9, MinCap: 'abc' is not a number").
db::Value NumberAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                   const std::string& column);
int Int16At(const ImportSession& s, const std::vector<std::string>& f, std::size_t index, const std::string& column);

// The rows of a table by their whole-number key (key → rowid of the first).
using RowidsByKey = std::unordered_map<long long, long long>;
// The row whose key equals a number (a fraction equals no key).
RowidsByKey::const_iterator FindKey(const RowidsByKey& rows, double number);
// The key a new row stores: field `index` as its Long column converts it (a
// fraction goes to the nearest whole number, a half to the even one). A key
// the table holds already stops the import naming the record's file, line
// and column, as does a field that is no number.
db::Value NewKeyAt(const ImportSession& s, const std::vector<std::string>& f, std::size_t index,
                   const std::string& column, const std::string& table, const RowidsByKey& rows);

}  // namespace tq::csvx
