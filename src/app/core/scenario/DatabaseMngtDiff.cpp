// The difference engine: two case databases compared table by table through
// their staging views; the records in which they differ written into a new
// difference database.
#include <filesystem>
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

// The compare text of a row: its identity and value columns, each followed by
// "/-/", Null as nothing.
std::string CompareText(const ColumnCompareInfo& cc) {
    std::string text;
    auto add = [&](const std::string& c) {
        if (!text.empty()) text += " || ";
        text += "IFNULL(CAST(" + Quote(c) + " AS TEXT), '') || '/-/'";
    };
    for (const auto& c : cc.compareColumns) add(c);
    for (const auto& c : cc.keyColumns) add(c);
    return text;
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

// Writes the change table of one table into main from the staging tables of
// the attached databases a and b. Returns the number of change rows.
long long CompareTable(db::Connection& c, const std::string& table, const ColumnCompareInfo& cc) {
    const std::string sa = Qualified("temp", "A_Temp_CM"), sb = Qualified("temp", "B_Temp_CM");
    const std::string compare = Qualified("temp", "Compare");
    c.Execute("DROP TABLE IF EXISTS " + compare);
    // Both sides with their letter; rows repeated on one side count once.
    c.Execute("CREATE TABLE " + compare + " AS SELECT u.*, " + CompareText(cc) +
              " AS \"f_compare\" FROM (SELECT *, 'A' AS \"File_name\" FROM " + sa + " UNION SELECT *, 'B' AS "
              "\"File_name\" FROM " + sb + ") AS u");
    // A compare text that occurs more than once is a record both sides hold
    // (or one side holds twice): unchanged.
    c.Execute("DELETE FROM " + compare + " WHERE \"f_compare\" COLLATE NOCASE IN (SELECT \"f_compare\" FROM " +
              compare + " GROUP BY \"f_compare\" COLLATE NOCASE HAVING COUNT(*) > 1)");
    const long long n = c.Scalar("SELECT COUNT(*) FROM " + compare).AsInt64();
    if (n > 0) {
        const std::vector<std::string> columns = TableColumns(c, "temp", "A_Temp_CM");
        std::string declare, list;
        for (const auto& col : columns) {
            declare += Quote(col) + " " + ColumnType(table, col) + ", ";
            list += Quote(col) + ", ";
        }
        const std::string change = Qualified("main", table + "_");
        c.Execute("CREATE TABLE " + change + " (" + declare + "\"File_name\" TEXT COLLATE NOCASE)");
        c.Execute("INSERT INTO " + change + " SELECT " + list + "\"File_name\" FROM " + compare + " ORDER BY rowid");
    }
    c.Execute("DROP TABLE " + compare);
    return n;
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
            ReadOnlyAttachment attachA(c, databaseA, "a"), attachB(c, databaseB, "b");
            for (const auto& table : ScenarioTables()) {
                Say(env, "Scanning Table: " + table + " ......");
                task = "creating compare table";
                const ColumnCompareInfo cc = meta.LoadColumnCompare(table);
                if (cc.compareColumns.empty())
                    throw std::runtime_error("the column-compare metadata has no identity columns for table " + table);
                db::Transaction tr(c);
                c.Execute("DROP TABLE IF EXISTS " + Qualified("temp", "A_Temp_CM"));
                c.Execute("DROP TABLE IF EXISTS " + Qualified("temp", "B_Temp_CM"));
                c.Execute("CREATE TABLE " + Qualified("temp", "A_Temp_CM") + " AS " + GetStagingSelect(table, "a"));
                c.Execute("CREATE TABLE " + Qualified("temp", "B_Temp_CM") + " AS " + GetStagingSelect(table, "b"));
                const long long rows = c.Scalar("SELECT (SELECT COUNT(*) FROM temp.\"A_Temp_CM\") + (SELECT COUNT(*) "
                                                "FROM temp.\"B_Temp_CM\")")
                                           .AsInt64();
                if (rows > 0) CompareTable(c, table, cc);
                c.Execute("DROP TABLE " + Qualified("temp", "A_Temp_CM"));
                c.Execute("DROP TABLE " + Qualified("temp", "B_Temp_CM"));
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
