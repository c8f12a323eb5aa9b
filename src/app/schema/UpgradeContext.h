// What every upgrade step works with: the open case, the application around
// it, and the helpers of the step patterns (probes, catalogue rows, DDL from
// the schema declaration, table rebuilds). Internal to the upgrade.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Value.h"

namespace tq::db {
class Value;
using Params = std::vector<Value>;
}

namespace tq::schema {
struct TableDef;
struct ColumnDef;
}

namespace tq::schema::upgrade {

// An error a step raises itself, with the number the application reports.
class UpgradeError : public std::runtime_error {
public:
    UpgradeError(long number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    long Number() const { return m_number; }

private:
    long m_number;
};
inline constexpr long kTypeMismatchNumber = 13;
inline constexpr long kInvalidUseOfNullNumber = 94;
inline constexpr long kInvalidArgumentNumber = 3001;

// The number and description of any error, as the messages show them.
long ErrorNumber(const std::exception& e);
std::string ErrorDescription(const std::exception& e);

class UpgradeContext {
public:
    UpgradeContext(db::Connection& db, const UpgradeHost& host, int mode);

    db::Connection& Db() const { return m_db; }
    app::Prompt& Prompt() const { return *m_host.prompt; }
    int Mode() const { return m_mode; }
    const std::string& CurrentUser() const { return m_host.currentUser; }
    // The per-user data folder; empty when the host has none.
    const std::string& DataFolder() const { return m_host.dataFolder; }
    // <case folder>/<name>.
    std::string CaseFile(const std::string& name) const;
    // <ProjectLocation>/<ProjectName>.
    std::string ProjectFolder() const;

    void SetStatusText(const std::string& text) const;
    void ShowStatus(bool visible) const;
    // Offers the log file (nothing when the host cannot open files).
    void OpenInNotepad(const std::string& path) const;

    // Catalog probes on the case (exact names).
    bool TableExists(std::string_view table) const;
    bool ColumnExists(std::string_view column, std::string_view table) const;

    // A step that handled a failure of its own and went on (for example one
    // scenario file of several) marks the upgrade incomplete, so the stamp of
    // its group is not recorded and the next open runs the step again.
    void MarkIncomplete() const { m_incomplete = true; }
    // True once since the last call when a step marked the upgrade incomplete.
    bool TakeIncomplete() const { return std::exchange(m_incomplete, false); }

private:
    db::Connection& m_db;
    const UpgradeHost& m_host;
    int m_mode;
    mutable bool m_incomplete = false;
};

// ---- SimulationControl rows (no key: the first row of an identifier counts) ----

// The Value of the first row of the parameter; nullopt when there is none.
// A Null value reads as "".
std::optional<std::string> ParameterValue(const UpgradeContext& ctx, long id);
bool ParameterExists(const UpgradeContext& ctx, long id);
void AddParameter(const UpgradeContext& ctx, long id, const std::string& name, const std::string& value,
                  const std::string& comments);
// Adds the catalogue row of the parameter when no row has its identifier;
// true when it added it.
bool AddCatalogueParameter(const UpgradeContext& ctx, long id);
// Changes one column (Name, Value or Comments) of the first row of the parameter.
void SetParameterField(const UpgradeContext& ctx, long id, std::string_view column, const std::string& text);

// ---- DDL from the one declaration ----

// The declared case table / column; std::logic_error when the declaration
// has none (a program fault, not a case fault).
const TableDef& DeclaredTable(std::string_view table);
const ColumnDef& DeclaredColumn(std::string_view table, std::string_view column);

// Creates the table as declared, with its indexes.
void CreateDeclaredTable(const UpgradeContext& ctx, std::string_view table);
// Creates it when the catalog does not list it; true when it did.
bool CreateTableIfMissing(const UpgradeContext& ctx, std::string_view table);
// Adds the declared column; an AutoNumber column is added by a rebuild.
void AddDeclaredColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column);
// The same with another default than the declared one.
void AddDeclaredColumnWithDefault(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                                  const std::string& defaultSql);
// Adds the declared column when missing and gives every row fill (when not
// Null); true when it added it.
bool AddColumnIfMissing(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                        const db::Value& fill);
void DropColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column);
bool DropColumnIfExists(const UpgradeContext& ctx, std::string_view table, std::string_view column);
void DropTableIfExists(const UpgradeContext& ctx, std::string_view table);

// Gives a column a new default (SQLite cannot alter one in place): when the
// stored default differs from defaultSql, the table is rebuilt with every row
// kept. required: also make the column NOT NULL (Null values take the default).
void SetColumnDefault(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                      const std::string& defaultSql, bool required = false);

// Rebuilds a table with its rows in their order: every existing column keeps
// its data; columns the declaration knows take the declared definition (with
// the overrides given), then the declared columns named in add are appended.
// A leftover <table>_Temp of an interrupted rebuild is dropped first. Runs
// inside the caller's savepoint, so a failure leaves the table as it was.
struct ColumnOverride {
    std::string column;
    std::string defaultSql;
    bool required = false;
};
void RebuildTable(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& add,
                  const std::vector<ColumnOverride>& overrides = {});

// ---- rows ----

using Row = std::map<std::string, db::Value>;
// Every row of a query as name -> value maps, in the query's order.
std::vector<Row> ReadRows(const UpgradeContext& ctx, const std::string& sql, const db::Params& params = {});
// Inserts the values of row that the table has a column for (bound).
void InsertRow(const UpgradeContext& ctx, std::string_view table, const Row& row);
// A row of MonthlyVariableScheduleType; the WhenMissing form adds it only when
// no row has that unit type and data type.
void AddScheduleType(const UpgradeContext& ctx, int generatorType, int dataType, const char* desc,
                     const char* comment);
void AddScheduleTypeWhenMissing(const UpgradeContext& ctx, int generatorType, int dataType, const char* desc,
                                const char* comment);
// Numbers the rows of a table in table order: column = first, first + 1, ...
void NumberRows(const UpgradeContext& ctx, std::string_view table, std::string_view column, long first);
// A schedule row of year 0 with the same value in all twelve months.
void AddYearZeroSchedule(const UpgradeContext& ctx, int dataType, const db::Value& generatorKey,
                         const db::Value& value);
// The error a statement naming a missing column raises.
void RequireColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column);

// ---- probes of the older steps ----

// What a probing SELECT of the columns (none: the whole table) finds.
enum class Probe { Present, TableMissing, ColumnMissing };
// Any error other than a missing table or column is rethrown.
Probe QueryProbe(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& columns = {});
// A step that probes by query: true when the probe finds what the step
// creates or adds missing (expected). Any other failure of the probe is the
// step's own: its message (message + number + " " + description) is shown,
// the group's stamp is withheld and false returned.
bool ProbeFinds(const UpgradeContext& ctx, Probe expected, std::string_view table,
                const std::vector<std::string>& columns, const std::string& message);
// Shows a step's own failure and withholds the group's stamp.
void ReportOwnFailure(const UpgradeContext& ctx, const std::string& message, const std::exception& e);
// A query-probe step that creates a table: true when the table was missing.
bool NeedsTable(const UpgradeContext& ctx, std::string_view table, const std::string& message,
                const std::vector<std::string>& probeColumns = {});
// A query-probe step that adds columns: true when one of them was missing.
bool NeedsColumns(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& columns,
                  const std::string& message);

// ---- old layouts ----

// Creates the table with the named columns, each as a case of the stamp has
// it (see TableAsOf) or, for a column that lives within the stamp's own group,
// as its older layout declares it.
void CreateTableWith(const UpgradeContext& ctx, std::string_view table, long stamp,
                     const std::vector<std::string>& columns);
// Creates it in its layout of the stamp (see TableAsOf), without the columns
// that later steps of the same group add.
void CreateTableOfStamp(const UpgradeContext& ctx, std::string_view table, long stamp,
                        const std::vector<std::string>& laterInGroup = {});
// A query-probe step that creates the table in its layout of the stamp when
// the probe finds it missing ("Error in creating <table> table -- " for any
// other failure of the probe); true when it created it.
bool CreateOnProbe(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& probeColumns,
                   long stamp, const std::vector<std::string>& laterInGroup = {});
// Adds the column as a case of the stamp has it (see TableAsOf) when it is
// missing, and gives every row fill (when not Null); true when it added it.
bool AddColumnOfStamp(const UpgradeContext& ctx, std::string_view table, std::string_view column, long stamp,
                      const db::Value& fill);
// Adds a column of an older layout (declared in LegacyColumns); fill as in AddColumnIfMissing.
bool AddLegacyColumnIfMissing(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                              const db::Value& fill);
// Gives a text column the declared width: rebuilds the table only when the
// stored column carries a narrower one (TEXT(n)).
void WidenTextColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column);

// Quoted identifier for SQL text (names from the declaration or the catalog only).
std::string Q(std::string_view identifier);

// Numbers as the application writes them into text, at single precision: up
// to seven significant digits, no decimal point for whole numbers, E notation
// from 1E+07 up and below 0.0001.
std::string FormatSingle(double value);
// Parses a whole number (surrounding blanks allowed); UpgradeError 13 when the
// text is not one.
long ParseWholeNumber(const std::string& text);
// Parses a number (surrounding blanks allowed); UpgradeError 13 when it is not one.
double ParseNumber(const std::string& text);

// Writes a log file line by line (CR LF), replacing an old file.
class LogFile {
public:
    explicit LogFile(std::string path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    void Line(const std::string& text);
    void Close();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};

}  // namespace tq::schema::upgrade
