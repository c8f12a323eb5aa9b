// The fixed catalogues, the column-compare metadata and the dependency check.
#include <algorithm>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/ScenarioMetadata.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {
// Makes map keys that differ only in ASCII case one entry, so metadata rows written as "BusID" and
// "BUSID" describe the same column.
struct LessNoCase {
    bool operator()(const std::string& a, const std::string& b) const { return ToLowerAscii(a) < ToLowerAscii(b); }
};
bool ContainsNoCase(const std::string& text, const char* part) {
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}
}  // namespace

namespace scenario_detail {

std::string Quote(std::string_view name) { return db::QuoteIdentifier(name); }

// Each part is quoted by itself; quotes around the whole would make SQLite look for one name
// containing a dot.
std::string Qualified(std::string_view schema, std::string_view name) { return Quote(schema) + "." + Quote(name); }

namespace {

// The aliases of the attached databases that one connection must not write to. SQLite holds a
// pointer to this object while the authorizer is set, so it must neither move nor be destroyed
// before then.
struct ReadOnlyGuard {
    std::vector<std::string> aliases;
};

// SQLite calls this while it compiles a statement, once for each action the statement would take.
// The listed actions change data or schema and are denied when they aim at a guarded alias, which
// makes the prepare fail before anything runs. Reads and other actions pass, as do writes to
// databases outside the list, such as main.
int Authorize(void* data, int action, const char*, const char*, const char* database, const char*) {
    switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_VIEW:
        case SQLITE_ALTER_TABLE:
        case SQLITE_REINDEX:
        case SQLITE_ANALYZE:
            break;
        default:
            return SQLITE_OK;
    }
    // Without a database name there is no alias to compare, so the action is let through.
    if (!database) return SQLITE_OK;
    const auto* guard = static_cast<const ReadOnlyGuard*>(data);
    for (const auto& a : guard->aliases)
        if (SameName(a, database)) return SQLITE_DENY;
    return SQLITE_OK;
}

// One guard per open connection handle; the handles live as long as the
// engine's run. Engines on several threads share the map, never a guard.
std::map<sqlite3*, ReadOnlyGuard>& Guards() {
    // A std::map keeps its elements in place when others are added or erased. AttachReadOnly
    // relies on this when it hands SQLite the address of a guard; a container that relocates its
    // elements would leave that pointer dangling.
    static std::map<sqlite3*, ReadOnlyGuard> guards;
    return guards;
}
// Held while the map is searched or changed. Authorize doesn't take it: it reaches its guard
// through the pointer and never touches the map.
std::mutex& GuardsMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

void AttachReadOnly(db::Connection& connection, const std::string& path, const std::string& alias) {
    { db::Connection probe(path, db::OpenMode::ReadOnly); }  // names a missing or foreign file
    // Comes before the guard is recorded, so a failed attach throws without leaving an alias
    // behind.
    connection.Execute("ATTACH DATABASE ?1 AS " + Quote(alias), {path});
    std::lock_guard lock(GuardsMutex());
    ReadOnlyGuard& guard = Guards()[connection.CheckedHandle()];
    guard.aliases.push_back(alias);
    // A connection has a single authorizer, so a second attach sets the same function with the
    // same guard again, and the guard then lists both aliases.
    sqlite3_set_authorizer(connection.CheckedHandle(), Authorize, &guard);
}

// Detaches first and drops the alias only after that has worked, so there is no moment when the
// database is attached but open to writes. A closed connection is left alone.
void Detach(db::Connection& connection, const std::string& alias) noexcept {
    if (!connection.IsOpen()) return;
    try {
        connection.Execute("DETACH DATABASE " + Quote(alias));
    } catch (const db::DbError&) {
        // A database still in use stays attached, and guarded, until the
        // connection closes.
        return;
    }
    std::lock_guard lock(GuardsMutex());
    auto it = Guards().find(connection.Handle());
    if (it == Guards().end()) return;
    auto& aliases = it->second.aliases;
    aliases.erase(std::remove(aliases.begin(), aliases.end(), alias), aliases.end());
    if (aliases.empty()) {
        // The authorizer has to be cleared before the guard is erased, since SQLite would
        // otherwise keep calling it with a pointer to a destroyed object. While other aliases
        // remain, both stay in place.
        sqlite3_set_authorizer(connection.Handle(), nullptr, nullptr);
        Guards().erase(it);
    }
}

// The schema is an identifier and has to be quoted into the SQL, while the table name can be
// bound. Views don't count, and the name must match the case stored in sqlite_master.
bool HasTable(db::Connection& connection, std::string_view schema, std::string_view table) {
    return !connection
                .Scalar("SELECT name FROM " + Quote(schema) + ".sqlite_master WHERE type = 'table' AND name = ?1",
                        {std::string(table)})
                .IsNull();
}

std::vector<std::string> TableColumns(db::Connection& connection, std::string_view schema, std::string_view table) {
    std::vector<std::string> names;
    db::Statement st = connection.Prepare("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid");
    st.BindText(1, table);
    st.BindText(2, schema);
    while (st.Step()) names.push_back(st.GetText(0));
    return names;
}

std::vector<ChangeRow> ReadRows(db::Connection& connection, const std::string& sql, const db::Params& params) {
    std::vector<ChangeRow> rows;
    db::Statement st = connection.Prepare(sql);
    st.BindAll(params);
    std::vector<std::string> names;
    for (int i = 0; i < st.ColumnCount(); ++i) names.push_back(st.ColumnName(i));
    while (st.Step()) {
        ChangeRow row;
        // Set replaces a field of the same name, so when a query returns two columns called ID,
        // the row keeps one field holding the value of the later column.
        for (int i = 0; i < static_cast<int>(names.size()); ++i) row.Set(names[i], st.GetValue(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool SameName(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

// Null and empty text look the same in the result, so this suits messages and comparisons with
// fixed words, not telling the two apart.
std::string LogText(const db::Value& value) { return value.IsNull() ? std::string() : value.AsText(); }

}  // namespace scenario_detail

using namespace scenario_detail;

// An existing field keeps its position and its original spelling and only takes the new value; a
// new name goes to the end. The fields thus stay in the order they were first set, without
// duplicates.
void ChangeRow::Set(const std::string& name, db::Value value) {
    for (auto& [n, v] : m_fields)
        if (SameName(n, name)) {
            v = std::move(value);
            return;
        }
    m_fields.emplace_back(name, std::move(value));
}

// Tells a field that is absent from one that holds null, which Get reports alike.
bool ChangeRow::Has(const std::string& name) const {
    for (const auto& f : m_fields)
        if (SameName(f.first, name)) return true;
    return false;
}

// The shared static null makes it possible to return a reference even for an absent field. For a
// present one the reference points into the row, so setting that field later changes what the
// caller sees.
const db::Value& ChangeRow::Get(const std::string& name) const {
    static const db::Value null;
    for (const auto& f : m_fields)
        if (SameName(f.first, name)) return f.second;
    return null;
}

const std::vector<std::string>& ScenarioTables() { return schema::ScenarioTableOrder(); }

std::string GetIDColumn(const std::string& table) { return schema::ScenarioIdColumn(table); }

bool IsLongKeyTable(const std::string& table) {
    return table == "FuelCostDaily" || table == "InterfaceLimitHourly" || table == "Generator";
}

namespace {

// A database without the table gives an empty list instead of an error. The rowid order matters,
// because the pivots in LoadColumnCompare and LoadColumnDef let the first row of an attribute win.
std::vector<ScenarioMetadata::Row> ReadMetadataRows(db::Connection& systemDb, const char* table) {
    std::vector<ScenarioMetadata::Row> rows;
    if (!db::TableExists(systemDb, table)) return rows;
    db::Statement st = systemDb.Prepare(std::string("SELECT \"Table\", \"Attribute\", \"Column\", \"Value\" FROM ") +
                                        Quote(table) + " ORDER BY rowid");
    while (st.Step())
        rows.push_back({st.GetText(0), st.GetText(1), st.GetText(2), st.GetText(3)});
    return rows;
}

std::vector<ScenarioMetadata::Row> RowsOf(const schema::SeedRows& seeds) {
    std::vector<ScenarioMetadata::Row> rows;
    for (const auto& r : seeds.rows) rows.push_back({r[0], r[1], r[2], r[3]});
    return rows;
}

// "True"/"Yes"/"-1"/non-zero as Jet's CBool reads a text.
bool MetadataBool(const std::string& text) {
    if (EqualsNoCase(text, "true") || EqualsNoCase(text, "yes")) return true;
    if (EqualsNoCase(text, "false") || EqualsNoCase(text, "no") || text.empty()) return false;
    try {
        // "-1" gives true and "0.0" false; text that starts with no number makes stod throw and
        // counts as false.
        return std::stod(text) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// An empty path means there is no system database to read, and the metadata then comes from the
// seed rows built into the schema.
ScenarioMetadata ScenarioMetadata::Load(const std::string& systemDatabase) {
    if (systemDatabase.empty()) return Declared();
    db::Connection systemDb(systemDatabase, db::OpenMode::ReadOnly);
    return Load(systemDb);
}

ScenarioMetadata ScenarioMetadata::Load(db::Connection& systemDb) {
    ScenarioMetadata m;
    m.m_compare = ReadMetadataRows(systemDb, "ColumnCompare");
    m.m_def = ReadMetadataRows(systemDb, "ColumnDef");
    if (db::TableExists(systemDb, "Depen_Relationship")) {
        db::Statement st = systemDb.Prepare(
            "SELECT DepenTbl, ParentTbl, DepColumn, ParentColumn FROM Depen_Relationship ORDER BY rowid");
        while (st.Step()) m.m_dependencies.push_back({st.GetText(0), st.GetText(1), st.GetText(2), st.GetText(3)});
    }
    return m;
}

// Fills the same three lists as Load, from the declared seeds, so the later pivots work alike on
// either source.
ScenarioMetadata ScenarioMetadata::Declared() {
    ScenarioMetadata m;
    for (const auto& seeds : schema::SystemSeeds()) {
        if (seeds.table == "ColumnCompare") m.m_compare = RowsOf(seeds);
        if (seeds.table == "ColumnDef") m.m_def = RowsOf(seeds);
        if (seeds.table == "Depen_Relationship")
            for (const auto& r : seeds.rows) m.m_dependencies.push_back({r[0], r[1], r[2], r[3]});
    }
    return m;
}

// Splits the rows into two sets of columns: those with a CompareValue attribute, ordered by the
// position it gives, and those with any other attribute, which come out in the maps'
// case-insensitive alphabetical order. A column that has both kinds appears in both lists.
ColumnCompareInfo ScenarioMetadata::LoadColumnCompare(const std::string& table) const {
    // The pivot of the table's rows: one entry per column, its attributes as fields.
    std::map<std::string, std::map<std::string, std::string, LessNoCase>, LessNoCase> identity, values;
    for (const auto& r : m_compare) {
        if (!SameName(r.table, table)) continue;
        auto& target = SameName(r.attribute, "CompareValue") ? values : identity;
        auto& fields = target[r.column];
        if (!fields.count(r.attribute)) fields[r.attribute] = r.value;  // the first row wins
    }
    ColumnCompareInfo info;
    for (const auto& [column, fields] : identity) {
        info.compareColumns.push_back(column);
        auto it = fields.find("CompareKey");
        // A column without CompareKey still gets an empty type, because compareColumns and
        // compareTypes are read side by side by index.
        info.compareTypes.push_back(it == fields.end() ? std::string() : it->second);
    }
    // There are as many slots as columns with a position, so a full set without gap or repeat
    // fills each exactly once. With three columns, positions 2, 1 and 3 are accepted; a 4 lies
    // outside, and a second 2 meets a slot already taken.
    std::vector<std::string> byPosition(values.size());
    for (const auto& [column, fields] : values) {
        const std::string& text = fields.at("CompareValue");
        std::size_t position = 0;
        try {
            std::size_t used = 0;
            const long p = std::stol(text, &used);
            // stol stops at the first character it can't use, so the count of characters used is
            // checked too: "2a" uses one of two and becomes 0, the mark for an invalid position.
            position = used == text.size() && p > 0 ? static_cast<std::size_t>(p) : 0;
        } catch (const std::exception&) {
            position = 0;
        }
        if (position == 0 || position > byPosition.size() || !byPosition[position - 1].empty())
            throw std::runtime_error("The column-compare metadata of table " + table + " gives column " + column +
                                     " the value position '" + text + "': positions must run 1 to " +
                                     std::to_string(byPosition.size()) + " without gap or repeat.");
        byPosition[position - 1] = column;
    }
    info.keyColumns = std::move(byPosition);
    return info;
}

// The columns and their order come from the actual table in the given schema, and the metadata
// only adds to them. A metadata row for a column the table doesn't have is therefore ignored, and
// a column without metadata keeps the defaults of ColumnDefinition.
std::vector<ColumnDefinition> ScenarioMetadata::LoadColumnDef(const std::string& table, db::Connection& database,
                                                              const std::string& schemaName) const {
    std::vector<ColumnDefinition> defs;
    const schema::TableDef* declared = schema::FindCaseTable(table);
    db::Statement st = database.Prepare("SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid");
    st.BindText(1, table);
    st.BindText(2, schemaName);
    while (st.Step()) {
        ColumnDefinition d;
        d.name = st.GetText(0);
        // The declared type is preferred because the type text in SQLite is only searched for TEXT
        // or CHAR and can't yield DATE. A column the schema doesn't declare is thus TEXT or NUM.
        const schema::ColumnDef* c = declared ? declared->FindColumn(d.name) : nullptr;
        if (c)
            d.dataType = c->type == schema::FieldType::DateTime ? "DATE"
                         : schema::IsTextType(c->type)            ? "TEXT"
                                                                  : "NUM";
        else
            d.dataType = ContainsNoCase(st.GetText(1), "TEXT") || ContainsNoCase(st.GetText(1), "CHAR") ? "TEXT" : "NUM";
        defs.push_back(std::move(d));
    }
    if (defs.empty()) throw db::DbError(db::DbErrorKind::TableMissing, "no table " + table, database.Path());
    for (auto& d : defs) {
        // The pivot keeps the first row of each attribute.
        std::vector<std::string> seen;
        for (const auto& r : m_def) {
            if (!SameName(r.table, table) || !SameName(r.column, d.name)) continue;
            if (std::any_of(seen.begin(), seen.end(), [&](const std::string& a) { return SameName(a, r.attribute); }))
                continue;
            seen.push_back(r.attribute);
            if (SameName(r.attribute, "Key")) d.key = MetadataBool(r.value);
            else if (SameName(r.attribute, "Adhere")) d.adhere = MetadataBool(r.value);
            else if (SameName(r.attribute, "AdheredTable")) d.adheredTable = r.value;
            else if (SameName(r.attribute, "AdheredID")) d.adheredId = r.value;
            else if (SameName(r.attribute, "AdheredName")) d.adheredName = r.value;
        }
    }
    return defs;
}

// Goes through the rules in which this table is the dependent one and stops at the first that
// fails, after writing the reason to the log. A table without rules passes. Failing a rule returns
// false, while an empty reference throws, whatever the action.
bool CheckDependencies(const ScenarioMetadata& metadata, const std::string& table, const ChangeRow& row,
                       db::Connection& target, std::ostream& log, const std::string& action) {
    for (const auto& rule : metadata.Dependencies()) {
        if (!SameName(rule.depenTable, table)) continue;
        const db::Value& value = row.Get(rule.depColumn);
        // The parent is looked up by the value itself: a record without one
        // has no parent to look for and stops the application.
        if (value.IsNull())
            throw db::DbError(db::DbErrorKind::Other,
                              "Syntax error in query expression '" + rule.parentColumn + "=': " + rule.depenTable +
                                  "." + rule.depColumn + " is empty",
                              target.Path());
        // One matching parent is enough, hence LIMIT 1; a null result means there was none. The
        // search runs in main of the target connection, not in an attached database.
        const bool found = !target
                                .Scalar("SELECT 1 FROM " + Qualified("main", rule.parentTable) + " WHERE " +
                                            Quote(rule.parentColumn) + " = ?1 LIMIT 1",
                                        {value})
                                .IsNull();
        // Comes before the parent result is used, so a branch from a bus to itself is reported as
        // such even when that bus is missing too. It applies to deletions as well.
        if (rule.depenTable == "Branch" && db::ValuesMatch(row.Get("ToBus"), row.Get("FromBus"))) {
            log << "Error: Scenario " << rule.depenTable << "(FromBus can't equal to ToBus)\r\n";
            return false;
        }
        // A record can be deleted when its parent is already gone; for other actions a missing
        // parent would leave a reference to nothing.
        if (!found && action != "Delete") {
            log << "Error: Scenario " << rule.depenTable << "(" << rule.depColumn << ":'" << LogText(value)
                << "') does not exist in the database\r\n";
            return false;
        }
    }
    return true;
}

}  // namespace tq::app
