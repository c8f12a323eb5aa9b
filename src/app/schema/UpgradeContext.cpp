/*
 * Gives the upgrade steps their tools: reading and writing SimulationControl rows, changing
 * tables, converting numbers, writing logs and probing for missing tables or columns. Changes
 * SQLite cannot make in place go through RebuildTable, which copies the rows out, recreates the
 * table from the case schema and copies them back. The probes tell a missing table or column from
 * other errors and pass the latter to ReportOwnFailure, which shows a box and marks the context
 * incomplete for the driver to see. Helpers with a stamp build tables and columns as they were at
 * that version, not as they are declared today.
 */
#include "app/schema/UpgradeContext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/LegacyLayouts.h"
#include "app/schema/ParameterCatalogue.h"
#include "app/schema/SchemaSql.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace fs = std::filesystem;

// Only DbError and UpgradeError carry a number of their own; any other exception is given the
// unspecified one, so messages can print a number in every case.
long ErrorNumber(const std::exception& e) {
    if (auto* d = dynamic_cast<const db::DbError*>(&e)) return d->Number();
    if (auto* u = dynamic_cast<const UpgradeError*>(&e)) return u->Number();
    return db::kUnspecifiedErrorNumber;
}

std::string ErrorDescription(const std::exception& e) {
    if (auto* d = dynamic_cast<const db::DbError*>(&e)) {
        std::string text = d->Description();
        // The failing statement is appended in brackets, giving for instance "no such table: T
        // (SELECT 1 FROM T)". An UpgradeError has no statement and ends up at what() below.
        if (!d->Sql().empty()) text += " (" + d->Sql() + ")";
        return text;
    }
    return e.what();
}

UpgradeContext::UpgradeContext(db::Connection& db, const UpgradeHost& host, int mode)
    : m_db(db), m_host(host), m_mode(mode) {}

std::string UpgradeContext::CaseFile(const std::string& name) const {
    return (fs::path(m_host.caseFolder) / name).string();
}

std::string UpgradeContext::ProjectFolder() const {
    if (!m_host.projectFolder.empty()) return m_host.projectFolder;
    // Falls back to the parent of the case folder. The path is normalised first so that ".." parts
    // do not mislead parent_path: "P/x/../CaseA" becomes "P/CaseA" and then "P".
    return fs::path(m_host.caseFolder).lexically_normal().parent_path().string();
}

void UpgradeContext::SetStatusText(const std::string& text) const {
    // The host may leave this callback empty, and calling an empty std::function throws; the two
    // methods below make the same test.
    if (m_host.setStatusText) m_host.setStatusText(text);
}

void UpgradeContext::ShowStatus(bool visible) const {
    if (m_host.showStatus) m_host.showStatus(visible);
}

void UpgradeContext::OpenInNotepad(const std::string& path) const {
    if (m_host.openInNotepad) m_host.openInNotepad(path);
}

bool UpgradeContext::TableExists(std::string_view table) const { return db::TableExists(m_db, table); }

bool UpgradeContext::ColumnExists(std::string_view column, std::string_view table) const {
    return db::ColumnExists(m_db, column, table);
}

// ---- SimulationControl rows ----

std::optional<std::string> ParameterValue(const UpgradeContext& ctx, long id) {
    // Where an id occurs twice the row with the lowest rowid counts. SetParameterField picks its
    // row by the same order, so a value written there is the one read here.
    auto st = ctx.Db().Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = ?1 ORDER BY rowid LIMIT 1");
    st.Bind(1, id);
    if (!st.Step()) return std::nullopt;
    return st.GetText(0);
}

bool ParameterExists(const UpgradeContext& ctx, long id) {
    // Selects the constant 1 instead of Value, so a row whose Value is Null still counts as
    // present.
    return !ctx.Db().Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = ?1", {id}).IsNull();
}

// Does not look for an existing row of the same id; callers that need that go through
// AddCatalogueParameter or ask ParameterExists. An empty comment is stored as Null.
void AddParameter(const UpgradeContext& ctx, long id, const std::string& name, const std::string& value,
                  const std::string& comments) {
    ctx.Db().Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (?1, ?2, ?3, ?4)",
                     {id, name, value, comments.empty() ? db::Value() : db::Value(comments)});
}

bool AddCatalogueParameter(const UpgradeContext& ctx, long id) {
    // An existing row is left as it is, so a value already set in the case is not replaced by the
    // catalogue's.
    if (ParameterExists(ctx, id)) return false;
    const ParameterDef* row = FindParameter(id);
    if (!row) throw std::logic_error("The parameter catalogue has no row " + std::to_string(id));
    AddParameter(ctx, id, row->name, row->value, row->comments);
    return true;
}

void SetParameterField(const UpgradeContext& ctx, long id, std::string_view column, const std::string& text) {
    static const std::set<std::string, std::less<>> kColumns = {"Name", "Value", "Comments"};
    // A column name cannot be bound as a parameter and goes into the SQL text, so only these three
    // names are accepted.
    if (!kColumns.count(column)) throw std::logic_error("SimulationControl has no column " + std::string(column));
    int changed = ctx.Db().Execute(
        "UPDATE SimulationControl SET " + Q(column) +
            " = ?1 WHERE rowid = (SELECT rowid FROM SimulationControl WHERE ParameterID = ?2 ORDER BY rowid LIMIT 1)",
        {text, id});
    // An UPDATE that matches nothing is no error to the database, so a missing row has to be
    // detected by the count.
    if (changed == 0)
        throw UpgradeError(db::kUnspecifiedErrorNumber,
                           "SimulationControl has no row with ParameterID " + std::to_string(id));
}

// ---- DDL ----

std::string Q(std::string_view identifier) { return db::QuoteIdentifier(identifier); }

const TableDef& DeclaredTable(std::string_view table) {
    const TableDef* def = FindCaseTable(table);
    // An undeclared name is a mistake in the calling step and not in the case's data, hence
    // logic_error.
    if (!def) throw std::logic_error("The case schema declares no table " + std::string(table));
    return *def;
}

const ColumnDef& DeclaredColumn(std::string_view table, std::string_view column) {
    const TableDef& def = DeclaredTable(table);
    for (const auto& c : def.columns)
        if (c.name == column) return c;
    throw std::logic_error("The case schema declares no column " + std::string(column) + " in " + std::string(table));
}

void CreateDeclaredTable(const UpgradeContext& ctx, std::string_view table) {
    const TableDef& def = DeclaredTable(table);
    ctx.Db().Execute(CreateTableSql(def));
    for (const auto& sql : CreateIndexSql(def)) ctx.Db().Execute(sql);
}

bool CreateTableIfMissing(const UpgradeContext& ctx, std::string_view table) {
    // Only the table's existence is tested; one with an older layout is left alone and also gives
    // false.
    if (ctx.TableExists(table)) return false;
    CreateDeclaredTable(ctx, table);
    return true;
}

void AddDeclaredColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column) {
    const TableDef& def = DeclaredTable(table);
    const ColumnDef& col = DeclaredColumn(table, column);
    // SQLite's ALTER TABLE cannot add a primary key column, so a numbering column comes in through
    // a rebuild, where the existing rows receive their numbers as they are copied back.
    if (col.type == FieldType::AutoNumber) {
        RebuildTable(ctx, table, {std::string(column)});
        return;
    }
    ctx.Db().Execute("ALTER TABLE " + Q(table) + " ADD COLUMN " + ColumnSql(def, col));
}

void AddDeclaredColumnWithDefault(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                                  const std::string& defaultSql) {
    const TableDef& def = DeclaredTable(table);
    ColumnDef col = DeclaredColumn(table, column);
    // Changes a local copy; the shared declaration keeps its own default. Since RebuildTable works
    // from the declaration, a later rebuild puts the declared default back unless an override
    // names the column.
    col.defaultValue = defaultSql;
    ctx.Db().Execute("ALTER TABLE " + Q(table) + " ADD COLUMN " + ColumnSql(def, col));
}

bool AddColumnIfMissing(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                        const db::Value& fill) {
    if (ctx.ColumnExists(column, table)) return false;
    const TableDef& def = DeclaredTable(table);
    const ColumnDef& col = DeclaredColumn(table, column);
    // A key column counts like a required one, even when its declaration does not say so.
    const bool key = std::find(def.primaryKey.begin(), def.primaryKey.end(), col.name) != def.primaryKey.end();
    if ((col.required || key) && col.defaultValue.empty() && col.type != FieldType::AutoNumber) {
        // A column that may not be empty and has no default cannot be added
        // to rows: it is added open, filled, and the rebuild closes it.
        ColumnDef open = col;
        // Clears the flag on a copy only, so that the rebuild below still finds the column
        // required in the declaration.
        open.required = false;
        // This definition has a name but no key, so the column is not described as part of one
        // while it is being added.
        TableDef plain;
        plain.name = std::string(table);
        ctx.Db().Execute("ALTER TABLE " + Q(table) + " ADD COLUMN " + ColumnSql(plain, open));
        // Must come before the rebuild, which copies the rows into a table where a required column
        // refuses Null. For such a column a table with rows therefore needs a fill that is not
        // Null.
        if (!fill.IsNull()) ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = ?1", {fill});
        // The column is already in the table, so the list of additions is empty; the rebuild just
        // gives it its declared form.
        RebuildTable(ctx, table, {});
        return true;
    }
    AddDeclaredColumn(ctx, table, column);
    // Overwrites every row, including the default the new column has just given them.
    if (!fill.IsNull()) ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = ?1", {fill});
    return true;
}

void DropColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column) {
    ctx.Db().Execute("ALTER TABLE " + Q(table) + " DROP COLUMN " + Q(column));
}

bool DropColumnIfExists(const UpgradeContext& ctx, std::string_view table, std::string_view column) {
    if (!ctx.ColumnExists(column, table)) return false;
    DropColumn(ctx, table, column);
    return true;
}

void DropTableIfExists(const UpgradeContext& ctx, std::string_view table) {
    if (ctx.TableExists(table)) ctx.Db().Execute("DROP TABLE " + Q(table));
}

namespace {

// Treats two defaults as equal when their texts match or both are numbers of the same value, so
// "0" and "0.0" agree and spare a rebuild. Both texts must be used up by strtod, so quoted text
// such as '0' only matches itself.
bool SameDefault(const std::string& stored, const std::string& wanted) {
    if (stored == wanted) return true;
    char* end1 = nullptr;
    char* end2 = nullptr;
    double a = std::strtod(stored.c_str(), &end1);
    double b = std::strtod(wanted.c_str(), &end2);
    return !stored.empty() && !wanted.empty() && *end1 == '\0' && *end2 == '\0' && a == b;
}

// The definition of a column the declaration does not know, as the catalog has it.
std::string CatalogColumnSql(const db::ColumnInfo& c) {
    std::string sql = Q(c.name);
    if (!c.declaredType.empty()) sql += " " + c.declaredType;
    if (c.notNull) sql += " NOT NULL";
    if (c.hasDefault) sql += " DEFAULT " + c.defaultSql;
    // BINARY is SQLite's own default collation and needs no clause.
    if (!c.collation.empty() && c.collation != "BINARY") sql += " COLLATE " + c.collation;
    return sql;
}

}  // namespace

// Changes nothing when the default already agrees and the column is as strict as asked. Otherwise
// the table is rebuilt, because SQLite cannot alter a default in place. The default is SQL text
// placed into statements, so a text value must bring its own quotes. Passing required as false
// does not loosen a column that is already required.
void SetColumnDefault(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                      const std::string& defaultSql, bool required) {
    for (const auto& c : db::ListColumns(ctx.Db(), table)) {
        if (c.name != column) continue;
        if (c.hasDefault && SameDefault(c.defaultSql, defaultSql) && (!required || c.notNull)) return;
        // Empty cells get the default first, since the copy back into a NOT NULL column would fail
        // on them.
        if (required)
            ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = " + defaultSql + " WHERE " +
                             Q(column) + " IS NULL");
        RebuildTable(ctx, table, {}, {{std::string(column), defaultSql, required}});
        return;
    }
    throw db::DbError(db::DbErrorKind::ColumnMissing, "no such column: " + std::string(column) + " in " +
                                                           std::string(table), ctx.Db().Path());
}

// Recreates a table in its declared form with its rows: they go to a bare copy, the table is
// dropped and created anew, and they come back. Between the drop and the copy back the rows exist
// only in the copy, so this belongs inside a transaction, as RunStep and RunStepOnItsOwn provide.
// Columns in add join the table, overrides change defaults, and a column the schema does not know
// is kept as the catalog describes it.
void RebuildTable(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& add,
                  const std::vector<ColumnOverride>& overrides) {
    db::Connection& db = ctx.Db();
    const std::string temp = std::string(table) + "_Temp";
    const TableDef* declared = FindCaseTable(table);
    // A copy left behind by an interrupted rebuild is stale: the table itself
    // still holds the rows.
    DropTableIfExists(ctx, temp);

    // Read before anything is dropped; the new definitions, the key and the copy lists all rest on
    // it.
    const auto old = db::ListColumns(db, table);
    std::vector<std::string> defs;
    std::vector<std::string> copied;
    std::vector<std::string> tempDefs;
    std::vector<std::string> oldKey;
    bool hasAutoNumber = false;
    {
        // Sorted by position in the key, not in the table: if B is first in the key and A second,
        // the key stays (B, A). An auto-increment column is left out because no separate key
        // clause is written for it.
        std::vector<std::pair<int, std::string>> stored;
        for (const auto& c : old)
            if (c.primaryKeyPosition > 0 && !c.autoIncrement) stored.emplace_back(c.primaryKeyPosition, c.name);
        std::sort(stored.begin(), stored.end());
        for (const auto& [position, name] : stored) oldKey.push_back(name);
    }
    for (const auto& c : old) {
        // The copy has names and types only, without NOT NULL, key or defaults, so it accepts
        // whatever the old rows hold.
        tempDefs.push_back(Q(c.name) + (c.declaredType.empty() ? "" : " " + c.declaredType));
        copied.push_back(Q(c.name));
        const ColumnDef* col = declared ? declared->FindColumn(c.name) : nullptr;
        std::string sql;
        if (col) {
            ColumnDef changed = *col;
            for (const auto& o : overrides)
                if (o.column == c.name) {
                    changed.defaultValue = o.defaultSql;
                    // An override can make a column required but cannot lift a requirement the
                    // declaration sets.
                    changed.required = changed.required || o.required;
                }
            sql = ColumnSql(*declared, changed);
            if (col->type == FieldType::AutoNumber) hasAutoNumber = true;
        } else {
            db::ColumnInfo info = c;
            for (const auto& o : overrides)
                if (o.column == c.name) {
                    info.hasDefault = true;
                    info.defaultSql = o.defaultSql;
                    info.notNull = info.notNull || o.required;
                }
            sql = CatalogColumnSql(info);
        }
        defs.push_back(sql);
    }
    // These columns are not in the copy list, so the rows get their default, Null or a new number
    // on the way back. DeclaredColumn throws for an undeclared table, so the pointer used below is
    // not null.
    for (const auto& name : add) {
        const ColumnDef& col = DeclaredColumn(table, name);
        if (col.type == FieldType::AutoNumber) hasAutoNumber = true;
        defs.push_back(ColumnSql(*declared, col));
    }
    std::string create = "CREATE TABLE " + Q(table) + " (";
    for (std::size_t i = 0; i < defs.size(); ++i) create += (i ? ", " : "") + defs[i];
    // The declared key when the rebuilt table has all its columns, else the
    // key the table had.
    std::vector<std::string> key = oldKey;
    std::string keyName;
    if (declared && !declared->primaryKey.empty()) {
        bool complete = true;
        // With a declared key of (A, B) and a table that has A but not B, the declared key cannot
        // be written yet and the old one stays. Columns named in add count as present.
        for (const auto& k : declared->primaryKey) {
            bool there = std::find(add.begin(), add.end(), k) != add.end();
            for (const auto& c : old) there = there || c.name == k;
            complete = complete && there;
        }
        if (complete) {
            key = declared->primaryKey;
            keyName = declared->primaryKeyName;
        }
    }
    // A table can have just one primary key, so the clause is left out when a numbering column is
    // there.
    if (!hasAutoNumber && !key.empty()) {
        create += ", " + (keyName.empty() ? std::string() : "CONSTRAINT " + Q(keyName) + " ") + "PRIMARY KEY (";
        for (std::size_t i = 0; i < key.size(); ++i) create += (i ? ", " : "") + Q(key[i]);
        create += ")";
    }
    create += ")";

    std::string list;
    for (std::size_t i = 0; i < copied.size(); ++i) list += (i ? ", " : "") + copied[i];
    std::string tempCreate = "CREATE TABLE " + Q(temp) + " (";
    for (std::size_t i = 0; i < tempDefs.size(); ++i) tempCreate += (i ? ", " : "") + tempDefs[i];
    tempCreate += ")";

    db.Execute(tempCreate);
    // Copying in rowid order here and again on the way back keeps the row order, on which lookups
    // such as ParameterValue depend. The rowids themselves may change.
    db.Execute("INSERT INTO " + Q(temp) + " (" + list + ") SELECT " + list + " FROM " + Q(table) + " ORDER BY rowid");
    // Has to go before the CREATE below, which uses the same name. SQLite drops the table's
    // indexes with it, so the declared ones are created again.
    db.Execute("DROP TABLE " + Q(table));
    db.Execute(create);
    if (declared) {
        // The declared indexes whose columns the rebuilt table has.
        std::set<std::string> present;
        for (const auto& c : db::ListColumns(db, table)) present.insert(c.name);
        const auto sqls = CreateIndexSql(*declared);
        // Statement i belongs to declared index i. An index over a column the table still lacks is
        // skipped, because creating it would fail.
        for (std::size_t i = 0; i < sqls.size() && i < declared->indexes.size(); ++i) {
            bool complete = true;
            for (const auto& c : declared->indexes[i].columns) complete = complete && present.count(c) > 0;
            if (complete) db.Execute(sqls[i]);
        }
    }
    db.Execute("INSERT INTO " + Q(table) + " (" + list + ") SELECT " + list + " FROM " + Q(temp) + " ORDER BY rowid");
    db.Execute("DROP TABLE " + Q(temp));
}

// ---- numbers ----

std::string FormatSingle(double value) {
    // Rounds to single precision first, so the digits printed are those of the value a Single
    // column would hold.
    const double v = static_cast<float>(value);
    // Catches negative zero too, which would print as "-0", and values too small for a float.
    if (v == 0) return "0";
    // Seven significant digits; a number of 1E+07 or more, or below 0.0001,
    // in E notation ("2E+07", "1.234568E+07", "5E-05").
    char buf[32];
    // 1234567 stays "1234567", while 12345678 needs eight digits and becomes "1.234568e+07"; the
    // line after next turns the e into a capital.
    std::snprintf(buf, sizeof buf, "%.7g", v);
    std::string text = buf;
    if (const auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

namespace {
std::string Trimmed(const std::string& text) { return std::string(TrimChars(text, " \t")); }
}  // namespace

long ParseWholeNumber(const std::string& text) {
    std::string t = Trimmed(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
    // The empty test comes first because end is still null then. "12" passes, also with blanks
    // around it; "3.0" stops at the point and is refused.
    if (t.empty() || *end != '\0' || errno == ERANGE)
        throw UpgradeError(kTypeMismatchNumber, "Type mismatch: \"" + text + "\" is not a whole number");
    return v;
}

double ParseNumber(const std::string& text) {
    std::string t = Trimmed(text);
    char* end = nullptr;
    double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    // A value too large for a double comes back as infinity, and strtod also reads "inf" and
    // "nan"; isfinite refuses them all. "1e5" is accepted as 100000.
    if (t.empty() || *end != '\0' || !std::isfinite(v))
        throw UpgradeError(kTypeMismatchNumber, "Type mismatch: \"" + text + "\" is not a number");
    return v;
}

// ---- log files ----

LogFile::LogFile(std::string path) : m_path(std::move(path)) {
    std::string error;
    // Opened in binary mode because Line writes CR LF itself; text mode on Windows would turn that
    // into CR CR LF.
    m_file = OpenStdioForWriting(m_path, "wb", error);
    if (!m_file) throw std::runtime_error(error);
}

LogFile::~LogFile() { Close(); }

void LogFile::Line(const std::string& text) {
    if (!m_file) throw std::logic_error("The log file " + m_path + " is closed");
    if (std::fputs(text.c_str(), m_file) < 0 || std::fputs("\r\n", m_file) < 0)
        throw std::runtime_error("Cannot write the log file " + m_path);
}

void LogFile::Close() {
    // May be called more than once: the pointer is cleared after the first close, so the
    // destructor does nothing after an explicit Close.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// ---- rows ----

std::vector<Row> ReadRows(const UpgradeContext& ctx, const std::string& sql, const db::Params& params) {
    // Reads the whole result into memory, so the caller can drop or rebuild the table while it
    // goes through the rows. Values are keyed by column name; of two result columns with one name
    // the later wins.
    std::vector<Row> rows;
    auto st = ctx.Db().Prepare(sql);
    if (!params.empty()) st.BindAll(params);
    while (st.Step()) {
        Row row;
        for (int i = 0; i < st.ColumnCount(); ++i) row[st.ColumnName(i)] = st.GetValue(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

void InsertRow(const UpgradeContext& ctx, std::string_view table, const Row& row) {
    std::string cols, marks;
    db::Params params;
    // Goes by the table's columns, not the row's: a value whose column is gone is dropped and a
    // column the row lacks takes its default. This lets rows read from an old layout go into a new
    // one.
    for (const auto& c : db::ListColumns(ctx.Db(), table)) {
        auto it = row.find(c.name);
        if (it == row.end()) continue;
        // The separator looks at params before the push and the marker after it, so two matching
        // columns give "A, B" and "?1, ?2".
        cols += (params.empty() ? "" : ", ") + Q(c.name);
        params.push_back(it->second);
        marks += (params.size() == 1 ? "?" : ", ?") + std::to_string(params.size());
    }
    ctx.Db().Execute("INSERT INTO " + Q(table) + " (" + cols + ") VALUES (" + marks + ")", params);
}

void AddScheduleType(const UpgradeContext& ctx, int generatorType, int dataType, const char* desc,
                     const char* comment) {
    ctx.Db().Execute(
        "INSERT INTO MonthlyVariableScheduleType (GeneratorType, DataTypeID, DataTypeDesc, Comment) "
        "VALUES (?1, ?2, ?3, ?4)",
        {generatorType, dataType, desc, comment});
}

void AddScheduleTypeWhenMissing(const UpgradeContext& ctx, int generatorType, int dataType, const char* desc,
                                const char* comment) {
    // Looks for the pair of generator type and data type; an existing row keeps its texts even
    // when they differ.
    if (!ctx.Db()
             .Scalar("SELECT 1 FROM MonthlyVariableScheduleType WHERE GeneratorType = ?1 AND DataTypeID = ?2",
                     {generatorType, dataType})
             .IsNull())
        return;
    AddScheduleType(ctx, generatorType, dataType, desc, comment);
}

void NumberRows(const UpgradeContext& ctx, std::string_view table, std::string_view column, long first) {
    // The rowids are collected and the reading statement is finished before the first UPDATE, so
    // the table is not changed under an open read.
    std::vector<long long> rowids;
    {
        auto st = ctx.Db().Prepare("SELECT rowid FROM " + Q(table) + " ORDER BY rowid");
        while (st.Step()) rowids.push_back(st.GetInt64(0));
    }
    auto update = ctx.Db().Prepare("UPDATE " + Q(table) + " SET " + Q(column) + " = ?1 WHERE rowid = ?2");
    // Numbers follow rowid order without gaps: three rows with first 1 get 1, 2 and 3, whatever
    // their rowids are.
    long number = first;
    for (long long rowid : rowids) {
        update.Reset();
        update.BindAll({number++, rowid});
        update.Execute();
    }
}

void AddYearZeroSchedule(const UpgradeContext& ctx, int dataType, const db::Value& generatorKey,
                         const db::Value& value) {
    // Built once. The marker ?3 stands twelve times, for V1 to V12, so one bound value fills every
    // month.
    static const std::string sql = [] {
        std::string cols = "DataTypeID, Year, GeneratorKey", marks = "?1, 0, ?2";
        for (int m = 1; m <= 12; ++m) {
            cols += ", V" + std::to_string(m);
            marks += ", ?3";
        }
        return "INSERT INTO MonthlyVariableSchedule (" + cols + ") VALUES (" + marks + ")";
    }();
    ctx.Db().Execute(sql, {dataType, generatorKey, value});
}

void RequireColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column) {
    // Raises the same kind of error a query on the missing column would, so callers need not tell
    // the two apart.
    if (!ctx.ColumnExists(column, table))
        throw db::DbError(db::DbErrorKind::ColumnMissing,
                          "no such column: " + std::string(column) + " in " + std::string(table), ctx.Db().Path());
}

// ---- probes ----

Probe QueryProbe(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& columns) {
    // Bracketed names: a double-quoted name that is no column would be read
    // as a text literal, and the probe would find nothing missing.
    auto bracket = [](std::string_view name) {
        // SQLite has no way to escape a closing bracket inside a bracketed name, so such a name
        // cannot be used here.
        if (name.find(']') != std::string_view::npos) throw std::logic_error("Unusable name " + std::string(name));
        return "[" + std::string(name) + "]";
    };
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + bracket(c);
    try {
        // Preparing is enough: SQLite resolves table and column names then, and no row is read.
        // Without columns the list is "*", which tests the table alone.
        ctx.Db().Prepare("SELECT " + (list.empty() ? std::string("*") : list) + " FROM " + bracket(table));
        return Probe::Present;
    } catch (const db::DbError& e) {
        if (e.Kind() == db::DbErrorKind::TableMissing) return Probe::TableMissing;
        if (e.Kind() == db::DbErrorKind::ColumnMissing) return Probe::ColumnMissing;
        // Any other error, such as a damaged or locked file, says nothing about the layout and
        // goes on to the caller.
        throw;
    }
}

void ReportOwnFailure(const UpgradeContext& ctx, const std::string& message, const std::exception& e) {
    ctx.Prompt().MessageBox(message + std::to_string(ErrorNumber(e)) + " " + ErrorDescription(e), app::MsgButtons::OK);
    // The driver reads this mark after the step and withholds the group's stamp, so the step gets
    // another try at a later run.
    ctx.MarkIncomplete();
}

// True only when exactly the expected thing is missing. False covers both nothing missing and a
// failure already shown to the user, so a caller can simply skip its work on false.
bool ProbeFinds(const UpgradeContext& ctx, Probe expected, std::string_view table,
                const std::vector<std::string>& columns, const std::string& message) {
    try {
        const Probe found = QueryProbe(ctx, table, columns);
        if (found == Probe::Present) return false;
        if (found == expected) return true;
        std::string list;
        for (const auto& c : columns) list += (list.empty() ? "" : ", ") + c;
        // Thrown into the catch just below, so an unexpected finding is reported in the same form
        // as a database error. A column probe on a missing table ends here.
        throw db::DbError(found == Probe::TableMissing ? db::DbErrorKind::TableMissing : db::DbErrorKind::ColumnMissing,
                          found == Probe::TableMissing ? "no such table: " + std::string(table)
                                                       : "no such column: " + list + " in " + std::string(table),
                          ctx.Db().Path());
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, message, e);
        return false;
    }
}

// With probe columns given, a table that exists but lacks one of them is reported as a failure and
// not created.
bool NeedsTable(const UpgradeContext& ctx, std::string_view table, const std::string& message,
                const std::vector<std::string>& probeColumns) {
    return ProbeFinds(ctx, Probe::TableMissing, table, probeColumns, message);
}

bool NeedsColumns(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& columns,
                  const std::string& message) {
    return ProbeFinds(ctx, Probe::ColumnMissing, table, columns, message);
}

// ---- old layouts ----

namespace {

// A column of the current declaration or of an older layout, by name.
ColumnDef AnyDeclaredColumn(std::string_view table, std::string_view column) {
    // The current declaration wins over older layouts, so a column found in both takes its present
    // form.
    if (const TableDef* t = FindCaseTable(table))
        if (const ColumnDef* c = t->FindColumn(std::string(column))) return *c;
    if (const ColumnDef* c = FindLegacyColumn(table, column)) return *c;
    for (const auto& l : LegacyTables())
        if (l.table.name == table)
            if (const ColumnDef* c = l.table.FindColumn(std::string(column))) return *c;
    throw std::logic_error("No layout declares the column " + std::string(column) + " in " + std::string(table));
}

}  // namespace

void CreateTableWith(const UpgradeContext& ctx, std::string_view table, long stamp,
                     const std::vector<std::string>& columns) {
    // Each column takes the form it had at the stamp; one unknown then, or a table that did not
    // exist yet, falls back to AnyDeclaredColumn. The result has columns only, without key or
    // indexes.
    const TableDef asOf = TableExistsAsOf(table, stamp) ? TableAsOf(table, stamp) : TableDef{};
    TableDef t;
    t.name = std::string(table);
    for (const auto& c : columns) {
        const ColumnDef* then = asOf.FindColumn(c);
        t.columns.push_back(then ? *then : AnyDeclaredColumn(table, c));
    }
    ctx.Db().Execute(CreateTableSql(t));
}

void CreateTableOfStamp(const UpgradeContext& ctx, std::string_view table, long stamp,
                        const std::vector<std::string>& laterInGroup) {
    TableDef t = TableAsOf(table, stamp);
    // Columns that a later step of the same group adds are left out, so that step still finds them
    // missing. The key and indexes stay as they are, so a column left out must not be part of
    // them.
    std::vector<ColumnDef> kept;
    for (const auto& c : t.columns)
        if (std::find(laterInGroup.begin(), laterInGroup.end(), c.name) == laterInGroup.end()) kept.push_back(c);
    t.columns = std::move(kept);
    ctx.Db().Execute(CreateTableSql(t));
    for (const auto& sql : CreateIndexSql(t)) ctx.Db().Execute(sql);
}

bool CreateOnProbe(const UpgradeContext& ctx, std::string_view table, const std::vector<std::string>& probeColumns,
                   long stamp, const std::vector<std::string>& laterInGroup) {
    if (!NeedsTable(ctx, table, "Error in creating " + std::string(table) + " table -- ", probeColumns)) return false;
    CreateTableOfStamp(ctx, table, stamp, laterInGroup);
    return true;
}

bool AddLegacyColumnIfMissing(const UpgradeContext& ctx, std::string_view table, std::string_view column,
                              const db::Value& fill) {
    if (ctx.ColumnExists(column, table)) return false;
    // Takes the definition from the older layouts alone, for a column the current schema may no
    // longer have.
    const ColumnDef* col = FindLegacyColumn(table, column);
    if (!col) throw std::logic_error("No older layout declares " + std::string(column) + " in " + std::string(table));
    TableDef plain;
    plain.name = std::string(table);
    ctx.Db().Execute("ALTER TABLE " + Q(table) + " ADD COLUMN " + ColumnSql(plain, *col));
    if (!fill.IsNull()) ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = ?1", {fill});
    return true;
}

bool AddColumnOfStamp(const UpgradeContext& ctx, std::string_view table, std::string_view column, long stamp,
                      const db::Value& fill) {
    if (ctx.ColumnExists(column, table)) return false;
    // The table is held in a local because the column pointer below points into it.
    const TableDef t = TableAsOf(table, stamp);
    const ColumnDef* col = t.FindColumn(std::string(column));
    if (!col) throw std::logic_error("A case of stamp " + std::to_string(stamp) + " has no column " +
                                     std::string(column) + " in " + std::string(table));
    TableDef plain;
    plain.name = std::string(table);
    ctx.Db().Execute("ALTER TABLE " + Q(table) + " ADD COLUMN " + ColumnSql(plain, *col));
    // A Null fill leaves the existing rows with the column's default or Null; any other value goes
    // into all of them.
    if (!fill.IsNull()) ctx.Db().Execute("UPDATE " + Q(table) + " SET " + Q(column) + " = ?1", {fill});
    return true;
}

void WidenTextColumn(const UpgradeContext& ctx, std::string_view table, std::string_view column) {
    for (const auto& c : db::ListColumns(ctx.Db(), table)) {
        if (c.name != column) continue;
        // A width shows as brackets in the declared type, such as "TEXT(50)". The rebuild takes
        // the column's new width from the declaration; a type without brackets has no limit to
        // lift.
        if (c.declaredType.find('(') != std::string::npos) RebuildTable(ctx, table, {});
        return;
    }
    // Reached when no column bears the name; this turns a missing column into an error instead of
    // passing over it.
    RequireColumn(ctx, table, column);
}

}  // namespace tq::schema::upgrade
