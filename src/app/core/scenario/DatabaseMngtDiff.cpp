// The difference engine: two case databases compared table by table through
// their staging views; the records in which they differ written into a new
// difference database.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "app/core/shell/Module1.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "common/OpenForWriting.h"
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
void AddExact(Fingerprint& f, sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    f.Word(static_cast<std::uint64_t>(type));
    if (type == SQLITE_INTEGER) f.Word(static_cast<std::uint64_t>(sqlite3_value_int64(v)));
    else if (type == SQLITE_FLOAT) f.Word(Bits(sqlite3_value_double(v)));
    else if (type != SQLITE_NULL) {
        const unsigned char* text = sqlite3_value_text(v);  // before its length
        f.Text(text, sqlite3_value_bytes(v), false);
    }
}

// Compared: Null the same as an empty text, whole reals the same as
// integers, letter case ignored.
void AddCompared(Fingerprint& f, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            f.Word(1);
            f.Word(static_cast<std::uint64_t>(sqlite3_value_int64(v)));
            return;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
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
        default: {
            f.Word(3);
            const unsigned char* text = sqlite3_value_text(v);  // before its length
            f.Text(text, sqlite3_value_bytes(v), true);
        }
    }
}

// How often each fingerprint occurs: an open-addressing table sized once for
// the rows of a table (a node per row would cost an allocation per row).
class FingerprintCounts {
public:
    FingerprintCounts() { Reserve(0); }
    // Empties the table and makes room for that many fingerprints.
    void Reserve(std::size_t expected) {
        std::size_t n = 16;
        while (n < 2 * expected + 2) n *= 2;
        m_slots.assign(n, Slot{});
        m_used = 0;
    }
    // The count of f, added at zero when absent.
    int& operator[](const Fingerprint& f) {
        if (2 * (m_used + 1) > m_slots.size()) Grow();
        Slot& s = m_slots[Find(m_slots, f)];
        if (!s.used) s = {f, 0, true}, ++m_used;
        return s.count;
    }
    int Count(const Fingerprint& f) const {
        if (m_slots.empty()) return 0;
        const Slot& s = m_slots[Find(m_slots, f)];
        return s.used ? s.count : 0;
    }
    template <class F>
    void ForEach(F&& f) const {
        for (const Slot& s : m_slots)
            if (s.used) f(s.key, s.count);
    }

private:
    struct Slot {
        Fingerprint key;
        int count = 0;
        bool used = false;
    };
    // The slot of f, or the free slot where it goes.
    static std::size_t Find(const std::vector<Slot>& slots, const Fingerprint& f) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = FingerprintHash{}(f) & mask;; i = (i + 1) & mask)
            if (!slots[i].used || slots[i].key == f) return i;
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        Reserve(old.size());
        for (const Slot& s : old)
            if (s.used) m_slots[Find(m_slots, s.key)] = s, ++m_used;
    }
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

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
    FingerprintCounts counts;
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
        for (int i : compared) AddCompared(key, sqlite3_column_value(h, i));
        scan.rows.push_back({ordinal, key});
    }
    // Counted once the rows are known: the table is sized once.
    scan.counts.Reserve(scan.rows.size());
    bool repeats = false;
    for (const ScannedRow& row : scan.rows) repeats = ++scan.counts[row.compared] > 1 || repeats;
    if (!repeats) return scan;
    // Rows that agree in identity and values: the exact repeats among them
    // count once (read again, which is rare).
    FingerprintCounts repeated, seen;
    scan.counts.ForEach([&](const Fingerprint& key, int count) {
        if (count > 1) repeated[key] = count;
    });
    std::vector<ScannedRow> kept;
    db::Statement again = side.Prepare(view);
    for (std::size_t next = 0; next < scan.rows.size() && again.Step();) {
        const ScannedRow& row = scan.rows[next++];
        if (repeated.Count(row.compared) > 0) {
            Fingerprint exact = row.compared;
            for (int i = 0; i < n; ++i) AddExact(exact, sqlite3_column_value(again.Handle(), i));
            if (seen[exact]++ > 0) {
                --scan.counts[row.compared];
                continue;
            }
        }
        kept.push_back(row);
    }
    scan.rows = std::move(kept);
    return scan;
}

// A compared table with rows on at least one side.
struct TableJob {
    std::string table;
    std::size_t index;  // in ScenarioTables()
    ColumnCompareInfo cc;
};

// The scans of both sides, shared by the workers that make them. Each side's
// jobs are taken in order by the workers reading that side; a failed job
// ends the work on jobs after it, and the failure told is that of the first
// failed job (B's before A's), whatever the timing.
class SideScans {
public:
    explicit SideScans(const std::vector<TableJob>& jobs) : m_jobs(jobs) {
        for (int side = 0; side < 2; ++side) {
            m_scans[side].resize(jobs.size());
            m_failures[side].resize(jobs.size());
        }
    }
    // Scans jobs of the side through the connection until none is left;
    // before(i) is told as this worker starts job i.
    void Work(int side, db::Connection& connection, const std::function<void(std::size_t)>& before = {}) {
        for (std::size_t i; (i = m_next[side]++) < m_jobs.size() && i <= m_firstFailure;) {
            try {
                if (before) before(i);
                m_scans[side][i] = Scan(connection, m_jobs[i].table, m_jobs[i].cc);
            } catch (...) {
                m_failures[side][i] = std::current_exception();
                for (std::size_t first = m_firstFailure; i < first && !m_firstFailure.compare_exchange_weak(first, i);) {
                }
                return;
            }
        }
    }
    // After every worker has ended: the first failure thrown, or the scans.
    std::vector<SideScan>* Result() {
        const std::size_t first = m_firstFailure;
        if (first < m_jobs.size())
            for (int side : {1, 0})
                if (m_failures[side][first]) std::rethrow_exception(m_failures[side][first]);
        return m_scans;
    }

private:
    const std::vector<TableJob>& m_jobs;
    std::vector<SideScan> m_scans[2];
    std::vector<std::exception_ptr> m_failures[2];
    std::atomic<std::size_t> m_next[2] = {0, 0};
    std::atomic<std::size_t> m_firstFailure{SIZE_MAX};
};

// Where each of the columns is in names: the same name, its first, second
// ... occurrence for the first, second ... occurrence in columns.
std::vector<int> ColumnSources(const std::vector<std::string>& columns, const std::vector<std::string>& names,
                               const std::string& table) {
    std::vector<int> source(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto earlier = std::count(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(i), columns[i]);
        std::ptrdiff_t seen = 0;
        int found = -1;
        for (std::size_t k = 0; k < names.size() && found < 0; ++k)
            if (names[k] == columns[i] && seen++ == earlier) found = static_cast<int>(k);
        if (found < 0)
            throw std::runtime_error("the staging views of table " + table + " differ in column " + columns[i]);
        source[i] = found;
    }
    return source;
}

// Writes the change table of one table into the difference database c from
// the scans of the staging views of A and B (read-only connections): every
// row whose identity and values occur once among the rows of both sides.
// Returns the number of change rows.
long long WriteChanges(db::Connection& c, db::Connection* sides[2], const std::string& table, const SideScan scans[2]) {
    // The change table has A's columns; B's rows are written by name, which
    // matters when the two tables declare their columns in another order.
    const std::vector<std::string>& columns = scans[0].columns;
    long long written = 0;
    std::optional<db::Statement> insert;
    for (int side = 0; side < 2; ++side) {
        // Changed: once on this side (exact repeats counted once), never on the other.
        std::vector<std::size_t> changed;
        const FingerprintCounts& own = scans[side].counts;
        const FingerprintCounts& other = scans[1 - side].counts;
        for (const ScannedRow& row : scans[side].rows)
            if (own.Count(row.compared) == 1 && other.Count(row.compared) == 0) changed.push_back(row.ordinal);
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
        const std::vector<int> source = ColumnSources(columns, scans[side].columns, table);
        // The changed rows read again, in the view's order, and written with their side.
        db::Statement st = sides[side]->Prepare(GetStagingSelect(table, "main"));
        std::size_t next = 0;
        for (std::size_t ordinal = 0; next < changed.size() && st.Step(); ++ordinal) {
            if (ordinal != changed[next]) continue;
            ++next;
            insert->Reset();
            for (std::size_t i = 0; i < columns.size(); ++i)
                c.Check(sqlite3_bind_value(insert->Handle(), static_cast<int>(i) + 1,
                                           sqlite3_column_value(st.Handle(), source[i])),
                        "bind");
            insert->BindText(static_cast<int>(columns.size()) + 1, side == 0 ? "A" : "B");
            insert->Execute();
            ++written;
        }
    }
    return written;
}

// Whether each table has a row, read in one statement.
std::vector<bool> NonEmpty(db::Connection& side, const std::vector<std::string>& tables) {
    std::string sql;
    for (const auto& t : tables) sql += (sql.empty() ? "SELECT " : ", ") + ("EXISTS (SELECT 1 FROM " + Qualified("main", t) + ")");
    std::vector<bool> result(tables.size(), false);
    if (sql.empty()) return result;
    db::Statement st = side.Prepare(sql);
    if (st.Step())
        for (std::size_t i = 0; i < tables.size(); ++i) result[i] = st.GetInt64(static_cast<int>(i)) != 0;
    return result;
}

// Removes change rows with a Null identity column, listing them in the log;
// the change tables are met in name order without regard to case, as the
// catalog lists them.
bool CheckDifferenceKeys(db::Connection& c, const ScenarioMetadata& meta, std::ostream& log) {
    bool removed = false;
    std::vector<std::string> names;
    {
        db::Statement tables = c.Prepare(
            "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name <> '_Info_RevisionHistory' AND name "
            "NOT LIKE 'sqlite%' ORDER BY name COLLATE NOCASE");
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

namespace {

// The column names of every table of a database, in their order, read at once.
std::map<std::string, std::vector<std::string>> SchemaColumns(db::Connection& database) {
    std::map<std::string, std::vector<std::string>> tables;
    db::Statement st = database.Prepare(
        "SELECT m.name, p.name FROM main.sqlite_master AS m JOIN pragma_table_info(m.name, 'main') AS p "
        "WHERE m.type = 'table' ORDER BY m.name, p.cid");
    while (st.Step()) tables[st.GetText(0)].push_back(st.GetText(1));
    return tables;
}

bool CompareSchemas(db::Connection& a, db::Connection& b, const ScenarioEnv& env) {
    const fs::path logPath = fs::path(env.logFolder.empty() ? "." : env.logFolder) / kCompareErrorLog;
    FileWriter log(logPath);
    bool differ = false;
    auto line = [&](const std::string& text) {
        log << text << "\r\n";
        differ = true;
    };
    const auto schemaA = SchemaColumns(a), schemaB = SchemaColumns(b);
    for (const auto& table : ScenarioTables()) {
        const auto inA = schemaA.find(table), inB = schemaB.find(table);
        if (inA == schemaA.end()) line("TABLE '" + table + "' does not exist in database A.");
        if (inB == schemaB.end()) line("TABLE '" + table + "' does not exist in database B.");
        if (inA == schemaA.end() || inB == schemaB.end()) continue;
        const auto &columnsA = inA->second, &columnsB = inB->second;
        auto has = [](const std::vector<std::string>& names, const std::string& n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
        for (const auto& col : columnsA)
            if (!has(columnsB, col))
                line("COLUMN'" + col + "'in TABLE '" + table + "' exist in database A, but does not exist in database B.");
        for (const auto& col : columnsB)
            if (!has(columnsA, col))
                line("COLUMN'" + col + "'in TABLE '" + table + "' exist in database B, but does not exist in database A.");
    }
    log.close();
    if (!differ) return true;
    const ScenarioMessage& warn = env.warning ? env.warning : env.message;
    if (warn) warn("Error was found in the databases.\r\nDatabase comparison is terminated.");
    if (env.openLog) env.openLog(logPath.string());
    return false;
}

}  // namespace

bool CompareSchemas(const std::string& databaseA, const std::string& databaseB, const ScenarioEnv& env) {
    db::Connection a(databaseA, db::OpenMode::ReadOnly), b(databaseB, db::OpenMode::ReadOnly);
    return CompareSchemas(a, b, env);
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
        // A and B through connections of their own that refuse every write.
        db::Connection connectionA(databaseA, db::OpenMode::ReadOnly), connectionB(databaseB, db::OpenMode::ReadOnly);
        db::Connection* sides[2] = {&connectionA, &connectionB};
        if (!CompareSchemas(connectionA, connectionB, env)) return kDiffSchemasDiffer;
        task = "creating column compare data";
        const ScenarioMetadata meta = ScenarioMetadata::Load(env.systemDatabase);
        RemoveQuietly(building);
        RemoveQuietly(compacted);
        int result = kDiffWritten;
        {
            db::Connection c(building.string(), db::OpenMode::Create);
            // A scratch file: it becomes the difference database only through
            // the compacted copy renamed into place at the end.
            c.ExecuteScript("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA temp_store = MEMORY;");
            // The tables with rows on either side, with their identity and values.
            const std::vector<std::string>& tables = ScenarioTables();
            const std::vector<bool> rowsA = NonEmpty(connectionA, tables), rowsB = NonEmpty(connectionB, tables);
            std::vector<TableJob> jobs;
            for (std::size_t i = 0; i < tables.size(); ++i) {
                ColumnCompareInfo cc = meta.LoadColumnCompare(tables[i]);
                if (cc.compareColumns.empty())
                    throw std::runtime_error("the column-compare metadata has no identity columns for table " + tables[i]);
                if (!rowsA[i] && !rowsB[i]) continue;
                jobs.push_back({tables[i], i, std::move(cc)});
            }
            task = "creating compare table";
            // Each side read by two workers, each through a connection of its
            // own: A's on threads of their own, B's on one thread and this one,
            // where the progress is told table by table. A worker whose
            // connection does not open takes no job: its side's other worker
            // takes them all.
            SideScans work(jobs);
            std::vector<std::thread> workers;
            std::size_t told = 0;
            try {
                workers.emplace_back([&] { work.Work(0, connectionA); });
                for (int side : {0, 1})
                    workers.emplace_back([&work, side, path = side == 0 ? databaseA : databaseB] {
                        std::optional<db::Connection> connection;
                        try {
                            connection.emplace(path, db::OpenMode::ReadOnly);
                        } catch (const std::exception&) {
                            return;
                        }
                        work.Work(side, *connection);
                    });
                work.Work(1, connectionB, [&](std::size_t job) {
                    for (; told <= jobs[job].index; ++told) Say(env, "Scanning Table: " + tables[told] + " ......");
                });
            } catch (...) {
                for (auto& w : workers) w.join();
                throw;
            }
            for (auto& w : workers) w.join();
            for (; told < tables.size(); ++told) Say(env, "Scanning Table: " + tables[told] + " ......");
            std::vector<SideScan>* scans = work.Result();
            db::Transaction tr(c);
            for (std::size_t j = 0; j < jobs.size(); ++j) {
                const SideScan pair[2] = {std::move(scans[0][j]), std::move(scans[1][j])};
                WriteChanges(c, sides, jobs[j].table, pair);
            }
            tr.Commit();
            Say(env, "Post-processing ......");
            // Errors from here on are told by their description alone.
            task.clear();
            for (const auto& t : schema::ScenarioTables())
                if (t.name == "_Info_RevisionHistory") c.Execute(schema::CreateTableSql(t));
            c.Execute("INSERT INTO \"_Info_RevisionHistory\" (\"ID\", \"Date\", \"Author\", \"Organization\", "
                      "\"Description\", \"Note1\", \"Note2\") VALUES (0, ?1, ?2, '', ?3, ?4, ?5)",
                      {db::Value(Now()), env.user, role, "DB_A: " + databaseA, "DB_B: " + databaseB});
            const fs::path keyLog = fs::path(LogFolder(env, diffPath)) / kDiffCheckingLog;
            FileWriter log(keyLog);
            if (CheckDifferenceKeys(c, meta, log)) result = kDiffKeysRemoved;
            log.close();
            c.Execute("VACUUM main INTO ?1", {compacted.string()});
        }
        RemoveQuietly(building);
        fs::rename(compacted, target);
        Say(env, "Completed.");
        return result;
    } catch (const std::exception& e) {
        RemoveQuietly(building);
        RemoveQuietly(compacted);
        if (env.message)
            env.message(task.empty() ? std::string(e.what())
                                     : "Error has been detected while " + task + ". Error: " + e.what());
        return kDiffFailed;
    }
}

}  // namespace tq::app
