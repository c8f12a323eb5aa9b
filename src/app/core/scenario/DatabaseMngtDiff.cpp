// The difference engine: two case databases compared table by table through
// their staging views; the records in which they differ written into a new
// difference database.
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>
#include <fstream>
#include <stdexcept>
#include <thread>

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

// A 128-bit fingerprint of values: two independent 64-bit mixes, so that two
// different rows practically never share one.
struct Fingerprint {
    std::uint64_t a = 0x9E3779B97F4A7C15ULL, b = 0xC2B2AE3D27D4EB4FULL;
    void Word(std::uint64_t w) {
        a = (a ^ w) * 0xFF51AFD7ED558CCDULL;
        a ^= a >> 32;
        b = (b + w) * 0xC4CEB9FE1A85EC53ULL;
        b = (b << 31) | (b >> 33);
    }
    void Text(const unsigned char* p, int n, bool foldCase) {
        Word(static_cast<std::uint64_t>(n));
        std::uint64_t w = 0;
        int k = 0;
        for (int i = 0; i < n; ++i) {
            unsigned char ch = p[i];
            if (foldCase && ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch + 32);
            w |= static_cast<std::uint64_t>(ch) << (8 * k);
            if (++k == 8) Word(w), w = 0, k = 0;
        }
        if (k) Word(w);
    }
    friend bool operator==(const Fingerprint& x, const Fingerprint& y) { return x.a == y.a && x.b == y.b; }
};
struct FingerprintHash {
    std::size_t operator()(const Fingerprint& f) const { return static_cast<std::size_t>(f.a ^ (f.b * 31)); }
};

std::uint64_t Bits(double d) {
    std::uint64_t w;
    std::memcpy(&w, &d, sizeof w);
    return w;
}

// Exact: type and value, to recognise a row repeated on one side.
void AddExact(Fingerprint& f, sqlite3_stmt* st, int i) {
    const int type = sqlite3_column_type(st, i);
    f.Word(static_cast<std::uint64_t>(type));
    if (type == SQLITE_INTEGER) f.Word(static_cast<std::uint64_t>(sqlite3_column_int64(st, i)));
    else if (type == SQLITE_FLOAT) f.Word(Bits(sqlite3_column_double(st, i)));
    else if (type != SQLITE_NULL) f.Text(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i), false);
}

// Compared: Null the same as an empty text, whole reals the same as
// integers, letter case ignored.
void AddCompared(Fingerprint& f, sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            f.Word(1);
            f.Word(static_cast<std::uint64_t>(sqlite3_column_int64(st, i)));
            return;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, i);
            if (d == std::floor(d) && std::fabs(d) < 9.0e18) {
                f.Word(1);
                f.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
            } else {
                f.Word(2);
                f.Word(Bits(d));
            }
            return;
        }
        case SQLITE_NULL:
            f.Word(3);
            f.Text(nullptr, 0, true);
            return;
        default:
            f.Word(3);
            f.Text(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i), true);
    }
}

struct ScannedRow {
    std::size_t ordinal;
    Fingerprint compared;
};

// One side of a table: the rows of its staging view with the fingerprints of
// their identity and values, and how often each occurs (a row repeated
// exactly counts once).
struct SideScan {
    std::vector<std::string> columns;
    std::vector<ScannedRow> rows;
    std::unordered_map<Fingerprint, int, FingerprintHash> counts;
};

SideScan Scan(db::Connection& side, const std::string& table, const ColumnCompareInfo& cc) {
    SideScan scan;
    const std::string view = GetStagingSelect(table, "main");
    db::Statement st = side.Prepare(view);
    sqlite3_stmt* h = st.Handle();
    const int n = st.ColumnCount();
    for (int i = 0; i < n; ++i) scan.columns.push_back(st.ColumnName(i));
    std::vector<int> compared;
    for (const auto* list : {&cc.compareColumns, &cc.keyColumns})
        for (const auto& name : *list) {
            int found = -1;
            for (int i = 0; i < n && found < 0; ++i)
                if (SameName(scan.columns[static_cast<std::size_t>(i)], name)) found = i;
            if (found < 0) throw std::runtime_error("the staging view of table " + table + " has no column " + name);
            compared.push_back(found);
        }
    for (std::size_t ordinal = 0; st.Step(); ++ordinal) {
        Fingerprint key;
        for (int i : compared) AddCompared(key, h, i);
        ++scan.counts[key];
        scan.rows.push_back({ordinal, key});
    }
    // Rows that agree in identity and values: the exact repeats among them
    // count once (read again, which is rare).
    std::unordered_set<Fingerprint, FingerprintHash> repeated;
    for (const auto& [key, count] : scan.counts)
        if (count > 1) repeated.insert(key);
    if (repeated.empty()) return scan;
    std::unordered_set<Fingerprint, FingerprintHash> seen;
    std::vector<ScannedRow> kept;
    db::Statement again = side.Prepare(view);
    for (std::size_t next = 0; next < scan.rows.size() && again.Step();) {
        const ScannedRow& row = scan.rows[next++];
        if (repeated.count(row.compared)) {
            Fingerprint exact = row.compared;
            for (int i = 0; i < n; ++i) AddExact(exact, again.Handle(), i);
            if (!seen.insert(exact).second) {
                --scan.counts[row.compared];
                continue;
            }
        }
        kept.push_back(row);
    }
    scan.rows = std::move(kept);
    return scan;
}

// Writes the change table of one table into the difference database c from
// the staging views of A and B (read-only connections, scanned side by side):
// every row whose identity and values occur once among the rows of both
// sides. Returns the number of change rows.
long long CompareTable(db::Connection& c, db::Connection* sides[2], const std::string& table,
                       const ColumnCompareInfo& cc) {
    SideScan scans[2];
    std::exception_ptr failure;
    std::thread first([&] {
        try {
            scans[0] = Scan(*sides[0], table, cc);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        scans[1] = Scan(*sides[1], table, cc);
    } catch (...) {
        first.join();
        throw;
    }
    first.join();
    if (failure) std::rethrow_exception(failure);

    std::unordered_map<Fingerprint, int, FingerprintHash> counts = std::move(scans[0].counts);
    for (const auto& [key, count] : scans[1].counts) counts[key] += count;
    const std::vector<std::string>& columns = scans[0].columns;
    long long written = 0;
    std::optional<db::Statement> insert;
    for (int side = 0; side < 2; ++side) {
        std::vector<std::size_t> changed;
        for (const ScannedRow& row : scans[side].rows)
            if (counts[row.compared] == 1) changed.push_back(row.ordinal);
        if (changed.empty()) continue;
        if (!insert) {
            std::string declare, marks;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                declare += Quote(columns[i]) + " " + ColumnType(table, columns[i]) + ", ";
                marks += "?" + std::to_string(i + 1) + ", ";
            }
            const std::string change = Qualified("main", table + "_");
            c.Execute("CREATE TABLE " + change + " (" + declare + "\"File_name\" TEXT COLLATE NOCASE)");
            insert.emplace(c, "INSERT INTO " + change + " VALUES (" + marks + "?" + std::to_string(columns.size() + 1) +
                                  ")");
        }
        // The changed rows read again, in the view's order, and written with their side.
        db::Statement st = sides[side]->Prepare(GetStagingSelect(table, "main"));
        std::size_t next = 0;
        for (std::size_t ordinal = 0; next < changed.size() && st.Step(); ++ordinal) {
            if (ordinal != changed[next]) continue;
            ++next;
            insert->Reset();
            for (int i = 0; i < static_cast<int>(columns.size()); ++i)
                c.Check(sqlite3_bind_value(insert->Handle(), i + 1, sqlite3_column_value(st.Handle(), i)), "bind");
            insert->BindText(static_cast<int>(columns.size()) + 1, side == 0 ? "A" : "B");
            insert->Execute();
            ++written;
        }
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
                             const std::string& role, const ScenarioEnv& callerEnv) {
    ScenarioEnv env = callerEnv;
    env.logFolder = LogFolder(callerEnv, diffPath);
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
            // A and B through connections of their own that refuse every write.
            db::Connection connectionA(databaseA, db::OpenMode::ReadOnly), connectionB(databaseB, db::OpenMode::ReadOnly);
            db::Connection* sides[2] = {&connectionA, &connectionB};
            for (const auto& table : ScenarioTables()) {
                Say(env, "Scanning Table: " + table + " ......");
                task = "creating compare table";
                const ColumnCompareInfo cc = meta.LoadColumnCompare(table);
                if (cc.compareColumns.empty())
                    throw std::runtime_error("the column-compare metadata has no identity columns for table " + table);
                db::Transaction tr(c);
                const std::string any = "SELECT EXISTS (SELECT 1 FROM " + Qualified("main", table) + ")";
                if (connectionA.Scalar(any).AsBool() || connectionB.Scalar(any).AsBool()) CompareTable(c, sides, table, cc);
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
