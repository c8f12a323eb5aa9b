// The scenario engines: the column-compare metadata and the fixed table
// catalogue, the staging views, the difference engine that writes a
// difference database from two case databases, and the application of a
// difference database to a case.
//
//   ScenarioEnv env{context.SystemDatabasePath(), context.CasePath, context.CurrentUser};
//   env.progress = [&](const std::string& s) { ... };
//   int r = CreateDifferenceDatabase(caseDb, workingCopy, scenarioFile, "Scenario", env);
//   long failures = ApplyScenario(targetDb, scenarioFile, log, env);
//
// The engines open their own connections: compared databases are read
// through read-only connections, a scenario file is attached read-only to the
// target's connection and staging tables are TEMP tables of that connection,
// so nothing is ever written into a compared database or a scenario.
// Every value goes into SQL as a bound parameter; table and column names
// come only from the schema declaration and the metadata.
#pragma once

#include <functional>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/shell/CaseNew.h"  // DeleteTempCaseFiles, AddReferenceCaseHistory
#include "common/db/Value.h"

namespace tq::db {
class Connection;
}  // namespace tq::db

namespace tq::app {

using ScenarioProgress = std::function<void(const std::string& text)>;
using ScenarioMessage = std::function<void(const std::string& text)>;
using ScenarioOpenLog = std::function<void(const std::string& path)>;

// What the engines need of the application around them.
struct ScenarioEnv {
    // The system database holding ColumnCompare, ColumnDef and
    // Depen_Relationship; empty: the metadata declared with the system seeds.
    std::string systemDatabase;
    // Folder of the logs (Diff_Checking_log.txt, DBCompareError_Log.txt): the
    // open case's folder.
    std::string logFolder;
    // Author written into revision and history rows.
    std::string user;
    // Progress texts ("Scanning Table: Bus ......", "Completed.").
    ScenarioProgress progress;
    // Errors the calling form shows in a plain message box.
    ScenarioMessage message;
    // The warning box of differing schemas; unset: shown like the errors.
    ScenarioMessage warning;
    // Shows a log to the user (DBCompareError_Log.txt after its box).
    ScenarioOpenLog openLog;
};

// ---- metadata and catalogues ----

// The compared tables in their fixed order (103 names).
const std::vector<std::string>& ScenarioTables();
// The column renumbered when a record is added elsewhere; empty for tables
// whose rows keep their identifiers. Names compare exactly.
std::string GetIDColumn(const std::string& table);
// Tables whose compare text may be long (kept whole, never cut).
bool IsLongKeyTable(const std::string& table);

// Identity and value columns of one table.
struct ColumnCompareInfo {
    std::vector<std::string> compareColumns;  // identity columns
    std::vector<std::string> compareTypes;    // "NUM", "TEXT" or "DATE", parallel to compareColumns
    std::vector<std::string> keyColumns;      // value columns in position order (may be empty)
};

// One column of a case table with what the metadata says of it.
struct ColumnDefinition {
    std::string name;
    std::string dataType = "NUM";  // "TEXT", "DATE" or "NUM" from the table's declared type
    bool key = false;              // addresses the record in UPDATE and DELETE
    bool adhere = false;           // holds the ID of a record of another table
    std::string adheredTable;
    std::string adheredId;
    std::string adheredName;
};

// The ColumnCompare, ColumnDef and Depen_Relationship rows, read once.
struct DependencyRule {
    std::string depenTable, parentTable, depColumn, parentColumn;
};
class ScenarioMetadata {
public:
    // From the system database at path; an empty path takes the declared rows.
    static ScenarioMetadata Load(const std::string& systemDatabase);
    // From an open system database connection.
    static ScenarioMetadata Load(db::Connection& systemDb);
    // From the declaration shipped with the system seeds.
    static ScenarioMetadata Declared();

    // Identity, kinds and value columns of a table. A table without identity
    // rows gives empty lists; value positions that are not 1..m without gap
    // or repeat throw std::runtime_error naming the table.
    ColumnCompareInfo LoadColumnCompare(const std::string& table) const;
    // The columns of the table in the database of the connection (schema
    // "main" unless given), in catalog order, with the ColumnDef attributes.
    std::vector<ColumnDefinition> LoadColumnDef(const std::string& table, db::Connection& database,
                                                const std::string& schema = "main") const;
    const std::vector<DependencyRule>& Dependencies() const { return m_dependencies; }

    struct Row {
        std::string table, attribute, column, value;
    };
    const std::vector<Row>& CompareRows() const { return m_compare; }
    const std::vector<Row>& DefRows() const { return m_def; }

private:
    std::vector<Row> m_compare, m_def;
    std::vector<DependencyRule> m_dependencies;
};

// A change row read from a change table: column name -> value, names
// matched without regard to case.
class ChangeRow {
public:
    void Set(const std::string& name, db::Value value);
    bool Has(const std::string& name) const;
    // Null when the row has no such column.
    const db::Value& Get(const std::string& name) const;
    const std::vector<std::pair<std::string, db::Value>>& Fields() const { return m_fields; }

private:
    std::vector<std::pair<std::string, db::Value>> m_fields;
};

// True when the record of the change row may be written into the target:
// writes "Error: Scenario ..." lines to log otherwise. action: "Add",
// "Modify" or "Delete". Parent tables are read on target (schema "main").
// A Null in a column a parent is looked up by throws db::DbError.
bool CheckDependencies(const ScenarioMetadata& metadata, const std::string& table, const ChangeRow& row,
                       db::Connection& target, std::ostream& log, const std::string& action);

// ---- staging views ----

// The staging SELECT of a table over the tables of the given schema ("main",
// "a", "b", ...): its own columns and the names of the records it refers to.
// Empty for a table it does not know.
std::string GetStagingSelect(const std::string& table, const std::string& schema = "main");
// Creates (or re-creates) the TEMP table "<table>_Temp_CM" of the connection
// from the staging SELECT over schema.
void CreateStagingTable(const std::string& table, db::Connection& connection, const std::string& schema = "main");

// ---- difference engine ----

// Results of CreateDifferenceDatabase.
inline constexpr int kDiffWritten = 0;           // the difference database was written
inline constexpr int kDiffKeysRemoved = 1;       // written; rows with an empty identity removed
inline constexpr int kDiffSchemasDiffer = 2;     // tables or columns differ; nothing written
inline constexpr int kDiffFailed = 3;            // a database error; nothing written

// Names of the logs in env.logFolder.
inline constexpr const char* kDiffCheckingLog = "Diff_Checking_log.txt";
inline constexpr const char* kCompareErrorLog = "DBCompareError_Log.txt";

// True when A and B have every compared table with the same column names;
// writes the differences to DBCompareError_Log.txt in env.logFolder, tells
// env.message and then shows the log through env.openLog.
bool CompareSchemas(const std::string& databaseA, const std::string& databaseB, const ScenarioEnv& env);

// Compares A (changed) with B (base) and writes the difference database at
// diffPath with the role "Scenario", "Change" or "Comparison". Returns one of
// the kDiff* results; on 2 and 3 a file at diffPath is left as it was and
// env.message has said why. A and B are never written. The database is built
// beside diffPath (RC_Build_<name>, RC_Temp_<name>) and renamed into place.
// Rows are compared by their identity and value columns with Null equal to
// an empty text, whole reals equal to integers and letter case ignored. A and
// B are each read by two workers, one of B's being the calling thread, which
// alone tells env.progress and env.message; the result never depends on
// which worker reads which table.
int CreateDifferenceDatabase(const std::string& databaseA, const std::string& databaseB,
                             const std::string& diffPath, const std::string& role, const ScenarioEnv& env);

// ---- scenario application ----

// Applies the difference database at scenarioPath to the case database at
// casePath in one transaction and adds its ScenarioHistory row. Returns the
// number of refusals (one per table and step with a refused record); a
// database error rolls everything back, is logged, told to env.message and
// counts one more. A file that is no scenario database (no
// _Info_RevisionHistory, or an _Info_CaseDefinition) changes nothing and
// counts one.
long ApplyScenario(const std::string& casePath, const std::string& scenarioPath, std::ostream& log,
                   const ScenarioEnv& env);

// Adds the ScenarioHistory row of an application on an open case connection.
void AddScenarioHistory(db::Connection& caseDb, const std::string& scenarioPath, const std::string& user);

// The SELECT of the full name lookup of a reference column (the rule list of
// the lookups) with its bound values; empty sql when no rule gives one.
struct LookupQuery {
    std::string sql;    // empty: no rule gives a SELECT (the element counts as not found)
    db::Params params;  // bound in order to ?1, ?2 ...
    db::Value name;     // the name looked up; Null: the change row refers to no record
};
LookupQuery GetNameLookupSelect(const std::string& table, const ColumnDefinition& column, const ChangeRow& row);

}  // namespace tq::app
