// The difference engine: two case databases compared table by table through
// their staging views; the records in which they differ written into a new
// difference database.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>
#include <fstream>
#include <stdexcept>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "app/core/shell/Module1.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app {

using namespace scenario_detail;

namespace {

void Say(const ScenarioEnv& env, const std::string& text) {
    if (env.progress) env.progress(text);
}

std::string LogFolder(const ScenarioEnv& env, const std::string& diffPath) {
    if (!env.logFolder.empty()) return env.logFolder;
    return fs::path(diffPath).parent_path().string();
}

// How a change table declares a staging column: as the case table declares
// it; name columns the view adds are text.
std::string ColumnType(const std::string& table, const std::string& column) {
    const schema::TableDef* t = schema::FindCaseTable(table);
    const schema::ColumnDef* c = t ? t->FindColumn(column) : nullptr;
    if (!c) return "TEXT COLLATE NOCASE";
    std::string type = schema::SqlColumnType(*t, *c);
    if (schema::IsTextType(c->type)) type += c->exactCompare ? "" : " COLLATE NOCASE";
    return type;
}

// The values of one row as bytes: exact (type and value, to recognise
// rows repeated on one side and to write them back), and for comparing (its
// identity and value columns, Null the same as an empty text, whole reals
// the same as integers, letter case ignored).
void PutInt(std::string& out, char tag, std::int64_t v) {
    out += tag;
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void AppendExact(std::string& out, sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: PutInt(out, 'I', sqlite3_column_int64(st, i)); return;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, i);
            out += 'R';
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
            return;
        }
        case SQLITE_NULL: out += 'N'; return;
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            const std::int64_t n = sqlite3_column_bytes(st, i);
            PutInt(out, 'T', n);
            out.append(p ? p : "", static_cast<std::size_t>(n));
        }
    }
}

void AppendCompared(std::string& out, sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: PutInt(out, 'I', sqlite3_column_int64(st, i)); return;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, i);
            if (d == std::floor(d) && std::fabs(d) < 9.0e18) {
                PutInt(out, 'I', static_cast<std::int64_t>(d));
            } else {
                out += 'R';
                out.append(reinterpret_cast<const char*>(&d), sizeof d);
            }
            return;
        }
        case SQLITE_NULL: PutInt(out, 'T', 0); return;
        default: {
            const auto* p = reinterpret_cast<const unsigned char*>(sqlite3_column_text(st, i));
            const int n = sqlite3_column_bytes(st, i);
            PutInt(out, 'T', n);
            for (int k = 0; k < n; ++k) out += static_cast<char>(p[k] >= 'A' && p[k] <= 'Z' ? p[k] + 32 : p[k]);
        }
    }
}

// Binds the values of an exact row text to ?1 ... in order.
void BindExact(db::Statement& insert, const std::string& exact) {
    std::size_t pos = 0;
    int index = 1;
    auto take = [&](void* into, std::size_t n) {
        std::memcpy(into, exact.data() + pos, n);
        pos += n;
    };
    while (pos < exact.size()) {
        const char tag = exact[pos++];
        std::int64_t i = 0;
        double d = 0;
        switch (tag) {
            case 'I': take(&i, sizeof i); insert.BindInt64(index, i); break;
            case 'R': take(&d, sizeof d); insert.BindDouble(index, d); break;
            case 'N': insert.BindNull(index); break;
            default:
                take(&i, sizeof i);
                insert.BindText(index, std::string_view(exact.data() + pos, static_cast<std::size_t>(i)));
                pos += static_cast<std::size_t>(i);
        }
        ++index;
    }
}

// Writes the change table of one table into main from its staging views
// over the attached databases a and b: every row whose identity and values
// occur once among the rows of both sides (a row repeated on one side counts
// once). Returns the number of change rows.
long long CompareTable(db::Connection& c, const std::string& table, const ColumnCompareInfo& cc) {
    struct Row {
        char side;
        std::string exact, compared;
    };
    std::vector<Row> rows;
    std::vector<std::string> columns;
    std::unordered_map<std::string, int> counts;
    for (const char side : {'A', 'B'}) {
        db::Statement st = c.Prepare(GetStagingSelect(table, side == 'A' ? "a" : "b"));
        sqlite3_stmt* h = st.Handle();
        const int n = st.ColumnCount();
        if (columns.empty())
            for (int i = 0; i < n; ++i) columns.push_back(st.ColumnName(i));
        std::vector<int> compared;
        for (const auto* list : {&cc.compareColumns, &cc.keyColumns})
            for (const auto& name : *list) {
                int found = -1;
                for (int i = 0; i < n && found < 0; ++i)
                    if (SameName(columns[static_cast<std::size_t>(i)], name)) found = i;
                if (found < 0) throw std::runtime_error("the staging view of table " + table + " has no column " + name);
                compared.push_back(found);
            }
        std::unordered_set<std::string> seen;
        while (st.Step()) {
            Row row{side, {}, {}};
            for (int i = 0; i < n; ++i) AppendExact(row.exact, h, i);
            if (!seen.insert(row.exact).second) continue;
            for (int i : compared) AppendCompared(row.compared, h, i);
            ++counts[row.compared];
            rows.push_back(std::move(row));
        }
    }
    long long written = 0;
    std::optional<db::Statement> insert;
    for (const Row& row : rows) {
        if (counts[row.compared] != 1) continue;
        if (written++ == 0) {
            std::string declare, marks;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                declare += Quote(columns[i]) + " " + ColumnType(table, columns[i]) + ", ";
                marks += "?" + std::to_string(i + 1) + ", ";
            }
            const std::string change = Qualified("main", table + "_");
            c.Execute("CREATE TABLE " + change + " (" + declare + "\"File_name\" TEXT COLLATE NOCASE)");
            insert.emplace(c, "INSERT INTO " + change + " VALUES (" + marks + "?" +
                               std::to_string(columns.size() + 1) + ")");
        }
        insert->Reset();
        BindExact(*insert, row.exact);
        insert->BindText(static_cast<int>(columns.size()) + 1, std::string(1, row.side));
        insert->Execute();
    }
    return written;
}

// Removes change rows with a Null identity column, listing them in the log.
bool CheckDifferenceKeys(db::Connection& c, const ScenarioMetadata& meta, std::ostream& log) {
    bool removed = false;
    std::vector<std::string> names;
    {
        db::Statement tables = c.Prepare(
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name <> '_Info_RevisionHistory' AND name "
            "NOT LIKE 'sqlite%' ORDER BY name");
        while (tables.Step()) names.push_back(tables.GetText(0));
    }
    for (const auto& change : names) {
        const std::string table = change.substr(0, change.size() - 1);
        const ColumnCompareInfo cc = meta.LoadColumnCompare(table);
        if (cc.compareColumns.empty()) continue;
        std::string where;
        for (const auto& col : cc.compareColumns) where += (where.empty() ? "" : " OR ") + Quote(col) + " IS NULL";
        const std::string from = " FROM " + Qualified("main", change) + " WHERE " + where;
        for (const ChangeRow& row : ReadRows(c, "SELECT *" + from)) {
            log << "In Table '" << change << "', delete record with invalid key: ";
            for (const auto& [name, value] : row.Fields()) log << name << " = '" << LogText(value) << "',\t";
            log << "\r\n";
            removed = true;
        }
        c.Execute("DELETE" + from);
    }
    return removed;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

bool CompareSchemas(const std::string& databaseA, const std::string& databaseB, const ScenarioEnv& env) {
    db::Connection a(databaseA, db::OpenMode::ReadOnly), b(databaseB, db::OpenMode::ReadOnly);
    const fs::path logPath = fs::path(env.logFolder.empty() ? "." : env.logFolder) / kCompareErrorLog;
    std::ofstream log(logPath, std::ios::binary | std::ios::trunc);
    if (!log) throw std::runtime_error("Cannot write the log " + logPath.string());
    bool differ = false;
    auto line = [&](const std::string& text) {
        log << text << "\r\n";
        differ = true;
    };
    for (const auto& table : ScenarioTables()) {
        const bool inA = HasTable(a, "main", table), inB = HasTable(b, "main", table);
        if (!inA) line("TABLE '" + table + "' does not exist in database A.");
        if (!inB) line("TABLE '" + table + "' does not exist in database B.");
        if (!inA || !inB) continue;
        const auto columnsA = TableColumns(a, "main", table), columnsB = TableColumns(b, "main", table);
        auto has = [](const std::vector<std::string>& names, const std::string& n) {
            for (const auto& x : names)
                if (x == n) return true;
            return false;
        };
        for (const auto& col : columnsA)
            if (!has(columnsB, col))
                line("COLUMN'" + col + "'in TABLE '" + table + "' exist in database A, but does not exist in database B.");
        for (const auto& col : columnsB)
            if (!has(columnsA, col))
                line("COLUMN'" + col + "'in TABLE '" + table + "' exist in database B, but does not exist in database A.");
    }
    log.close();
    if (differ && env.message) env.message("Error was found in the databases.\r\nDatabase comparison is terminated.");
    return !differ;
}

int CreateDifferenceDatabase(const std::string& databaseA, const std::string& databaseB, const std::string& diffPath,
                             const std::string& role, const ScenarioEnv& env) {
    const fs::path target(diffPath);
    const fs::path building = target.parent_path() / ("RC_Build_" + target.filename().string());
    const fs::path compacted = target.parent_path() / ("RC_Temp_" + target.filename().string());
    std::string task = "checking database errors";
    try {
        if (!CompareSchemas(databaseA, databaseB, env)) return kDiffSchemasDiffer;
        const ScenarioMetadata meta = ScenarioMetadata::Load(env.systemDatabase);
        RemoveQuietly(building);
        RemoveQuietly(compacted);
        int result = kDiffWritten;
        {
            db::Connection c(building.string(), db::OpenMode::Create);
            // A scratch file: it becomes the difference database only through
            // the compacted copy renamed into place at the end.
            c.ExecuteScript("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;");
            ReadOnlyAttachment attachA(c, databaseA, "a"), attachB(c, databaseB, "b");
            for (const auto& table : ScenarioTables()) {
                Say(env, "Scanning Table: " + table + " ......");
                task = "creating compare table";
                const ColumnCompareInfo cc = meta.LoadColumnCompare(table);
                if (cc.compareColumns.empty())
                    throw std::runtime_error("the column-compare metadata has no identity columns for table " + table);
                db::Transaction tr(c);
                const bool rows =
                    c.Scalar("SELECT EXISTS (SELECT 1 FROM " + Qualified("a", table) + ") OR EXISTS (SELECT 1 FROM " +
                             Qualified("b", table) + ")")
                        .AsBool();
                if (rows) CompareTable(c, table, cc);
                tr.Commit();
            }
            Say(env, "Post-processing ......");
            task = "writing the revision history";
            for (const auto& t : schema::ScenarioTables())
                if (t.name == "_Info_RevisionHistory") c.Execute(schema::CreateTableSql(t));
            c.Execute("INSERT INTO \"_Info_RevisionHistory\" (\"ID\", \"Date\", \"Author\", \"Organization\", "
                      "\"Description\", \"Note1\", \"Note2\") VALUES (0, ?1, ?2, '', ?3, ?4, ?5)",
                      {db::Value(Now()), env.user, role, "DB_A: " + databaseA, "DB_B: " + databaseB});
            task = "checking the keys of the difference";
            const fs::path keyLog = fs::path(LogFolder(env, diffPath)) / kDiffCheckingLog;
            std::ofstream log(keyLog, std::ios::binary | std::ios::trunc);
            if (!log) throw std::runtime_error("Cannot write the log " + keyLog.string());
            if (CheckDifferenceKeys(c, meta, log)) result = kDiffKeysRemoved;
            log.close();
            task = "compacting the difference database";
            c.Execute("VACUUM main INTO ?1", {compacted.string()});
        }
        RemoveQuietly(building);
        fs::rename(compacted, target);
        Say(env, "Completed.");
        return result;
    } catch (const std::exception& e) {
        RemoveQuietly(building);
        RemoveQuietly(compacted);
        if (env.message) env.message("Error has been detected while " + task + ". Error: " + e.what());
        return kDiffFailed;
    }
}

}  // namespace tq::app
