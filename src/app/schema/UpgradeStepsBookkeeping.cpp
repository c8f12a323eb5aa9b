// Case bookkeeping: how the case was built, its revision history, and the
// revision history and change-table names of the project's scenario files.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

namespace tq::schema::upgrade {

namespace fs = std::filesystem;

namespace {

// Columns both tables have, in the order of the first.
std::string CommonColumns(db::Connection& db, const std::string& from, const std::string& to) {
    std::vector<std::string> target;
    for (const auto& c : db::ListColumns(db, to)) target.push_back(c.name);
    std::string list;
    for (const auto& c : db::ListColumns(db, from))
        if (std::find(target.begin(), target.end(), c.name) != target.end()) list += (list.empty() ? "" : ", ") + Q(c.name);
    return list;
}

// The local date as the databases hold it, at midnight or with the time of day.
std::string LocalDate(bool withTime) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d 00:00:00", &local);
    return buf;
}

// Creates the revision-history table of the declaration as a copy of from,
// with all its rows in their order: the columns of from, less those named in
// leave, each with its declared definition where the declaration knows it
// and its old type otherwise, then Note1 and Note2 as declared with
// notesDefault (an SQL literal, empty for none) as their default.
void CopyRevisionHistory(db::Connection& db, const TableDef& declared, const std::string& from,
                         const std::vector<std::string>& leave, const std::string& notesDefault) {
    std::string create = "CREATE TABLE " + Q(declared.name) + " (";
    std::string cols;
    for (const auto& c : db::ListColumns(db, from)) {
        if (std::find(leave.begin(), leave.end(), c.name) != leave.end()) continue;
        const ColumnDef* d = declared.FindColumn(c.name);
        const std::string sql = d ? ColumnSql(declared, *d) : Q(c.name) + " " + c.declaredType;
        create += (cols.empty() ? "" : ", ") + sql;
        cols += (cols.empty() ? "" : ", ") + Q(c.name);
    }
    for (const char* note : {"Note1", "Note2"}) {
        const ColumnDef* d = declared.FindColumn(note);
        if (!d) throw std::logic_error("the declaration of " + declared.name + " has no column " + note);
        ColumnDef def = *d;
        def.defaultValue = notesDefault;
        create += ", " + ColumnSql(declared, def);
    }
    db.Execute(create + ")");
    db.Execute("INSERT INTO " + Q(declared.name) + " (" + cols + ") SELECT " + cols + " FROM " + Q(from) +
               " ORDER BY rowid");
}

}  // namespace

bool CreateCaseDefinitionInfo(UpgradeContext& ctx) {
    db::Connection& db = ctx.Db();
    if (ctx.TableExists("_Info_CaseDefinition")) return true;
    if (ctx.TableExists("CaseDef")) {
        if (ctx.ColumnExists("CaseName", "CaseDef")) {
            db.Execute("DROP TABLE CaseDef");
        } else if (ctx.ColumnExists("Type", "CaseDef")) {
            CreateDeclaredTable(ctx, "_Info_CaseDefinition");
            const std::string cols = CommonColumns(db, "CaseDef", "_Info_CaseDefinition");
            db.Execute("INSERT INTO _Info_CaseDefinition (" + cols + ") SELECT " + cols + " FROM CaseDef ORDER BY rowid");
            db.Execute("DROP TABLE CaseDef");
            return true;
        }
    }
    CreateDeclaredTable(ctx, "_Info_CaseDefinition");
    // The project database of older versions kept a CaseDef of its own.
    const fs::path project = fs::path(ctx.ProjectFolder()) / kProjectDatabaseName;
    if (fs::exists(project)) {
        db::Connection projectDb(project.string(), db::OpenMode::ReadWrite);
        if (db::TableExists(projectDb, "CaseDef")) projectDb.Execute("DROP TABLE CaseDef");
    }
    return true;
}

bool UpdateRevisionHistory(UpgradeContext& ctx) {
    db::Connection& db = ctx.Db();
    const char* table = "_Info_RevisionHistory";
    if (ctx.TableExists(table)) return true;
    DropTableIfExists(ctx, "CaseDescription");
    if (ctx.TableExists("Info_RevisionHistory")) {
        if (ctx.ColumnExists("Organization", "Info_RevisionHistory")) {
            // The old table with all its columns and rows, plus the two notes.
            db::Transaction tr(db);
            CopyRevisionHistory(db, DeclaredTable(table), "Info_RevisionHistory", {}, "'NA'");
            db.Execute("DROP TABLE Info_RevisionHistory");
            tr.Commit();
            return true;
        }
        db.Execute("DROP TABLE Info_RevisionHistory");
    }
    CreateDeclaredTable(ctx, table);
    db.Execute(
        "INSERT INTO _Info_RevisionHistory (Date, Author, Organization, Description, Note1, Note2) "
        "VALUES (?1, ?2, 'NA', '', '', '')",
        {LocalDate(false), ctx.CurrentUser()});
    return true;
}


// ---- scenario databases of the project ----

namespace {

constexpr const char* kHistoryTable = "_Info_RevisionHistory";
// The three tables in which older versions described a scenario.
constexpr const char* kInfo = "Info";
constexpr const char* kInfoInfo = "Info_RevisionHistory_Info";
constexpr const char* kOldHistory = "Info_RevisionHistory";
// Jet's "No current record": a key or a row the conversion needs is missing.
constexpr long kNoCurrentRecordNumber = 3021;

bool Has(db::Connection& db, const char* table, const char* column) { return db::ColumnExists(db, column, table); }

}  // namespace

bool IsCurrentScenarioFile(db::Connection& db) {
    return db::TableExists(db, kHistoryTable) && !db::TableExists(db, "_Info_CaseDefinition");
}

bool IsOldScenarioFile(db::Connection& db) {
    if (db::TableExists(db, kOldHistory))
        return db::ColumnExists(db, "Value", kOldHistory) || db::ColumnExists(db, "DB_A", kOldHistory);
    return db::TableExists(db, kInfo) || db::TableExists(db, kInfoInfo);
}

bool IsScenarioFile(db::Connection& db) { return IsCurrentScenarioFile(db) || IsOldScenarioFile(db); }

std::vector<std::filesystem::path> ScenarioFolderFiles(const UpgradeContext& ctx) {
    const fs::path folder = fs::path(ctx.ProjectFolder()) / "Scenario";
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && ToLowerAscii(entry.path().extension().string()) == ".mdb")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

void FailWhenEmpty(db::Connection& db, const char* table, const std::string& message) {
    if (db.Scalar("SELECT 1 FROM " + Q(table) + " LIMIT 1").IsNull()) throw StructureFailure(message);
}

std::string StructureMessage(const std::string& path) {
    return "The structure of scenario file:" + path + " is not correct. Please check!";
}

// Older versions made a copy of the table under the name Info and dropped the
// original; a rename does both at once and fails, as the copy did, when Info
// is there already.
void MoveToInfo(db::Connection& db, const char* table) {
    db.Execute("ALTER TABLE " + Q(table) + " RENAME TO " + Q(kInfo));
}

const TableDef& ScenarioHistoryTable() {
    const TableDef* t = FindTable(ScenarioTables(), kHistoryTable);
    if (!t) throw std::logic_error("the scenario declaration has no _Info_RevisionHistory");
    return *t;
}

// The one row that describes a converted scenario.
struct ScenarioRow {
    std::string date;  // 'YYYY-MM-DD HH:MM:SS'
    std::string author;
    std::string description;
    std::string note1;
    std::string note2;
};

void CreateHistoryWithRow(db::Connection& db, const ScenarioRow& row) {
    const TableDef& table = ScenarioHistoryTable();
    db.Execute(CreateTableSql(table));
    for (const auto& sql : CreateIndexSql(table)) db.Execute(sql);
    db.Execute(
        "INSERT INTO _Info_RevisionHistory (ID, Date, Author, Organization, Description, Note1, Note2) "
        "VALUES (1, ?1, ?2, '', ?3, ?4, ?5)",
        {row.date.empty() ? db::Value() : db::Value(row.date), row.author, row.description, row.note1, row.note2});
}

// Month/day/year with an optional time of day and AM/PM, as a date literal
// of older versions was written; Invalid for anything else.
OleDateTime ParseUsDate(const std::string& text) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    const char* p = text.c_str();
    if (std::sscanf(p, " %d/%d/%d%n", &month, &day, &year, &used) != 3) return OleDateTime::Invalid();
    p += used;
    if (std::sscanf(p, " %d:%d%n", &hour, &minute, &used) == 2) {
        p += used;
        if (std::sscanf(p, ":%d%n", &second, &used) == 1) p += used;
        while (*p == ' ') ++p;
        const std::string half = ToLowerAscii(std::string_view(p).substr(0, 2));
        if ((half == "am" || half == "pm") && hour >= 1 && hour <= 12) {
            hour = hour % 12 + (half == "pm" ? 12 : 0);
            p += 2;
        }
    }
    while (*p == ' ') ++p;
    if (*p != '\0') return OleDateTime::Invalid();
    OleDateTime date;
    if (!date.SetDateTime(year, month, day, hour, minute, second)) return OleDateTime::Invalid();
    return date;
}

// The date of a single-record scenario: its CreatedTime (the databases' own
// form, an OLE date number or month/day/year), or the current date and time
// when that is empty or Null.
std::string CreatedDate(const db::Value& created, const char* table) {
    if (created.IsNull()) return LocalDate(true);
    const std::string text = created.AsText();
    if (text.find_first_not_of(' ') == std::string::npos) return LocalDate(true);
    OleDateTime date = created.AsDate();
    if (!date.IsValid() && created.Type() == db::ValueType::Text) date = ParseUsDate(text);
    if (!date.IsValid())
        throw UpgradeError(kTypeMismatchNumber,
                           "the CreatedTime '" + text + "' of table " + table + " is not a date");
    return date.ToDbText();
}

// Key-value layout: one row per key, with its Value and Comment. The table
// is held as Info; origin is the name the file gave it. A file imported into
// the scenario list gets a row without date whose description names the
// creation time only when there is one.
void ConvertKeyValue(db::Connection& db, const std::string& path, const char* origin, bool imported) {
    FailWhenEmpty(db, kInfo,
                  imported ? std::string("The structure of selected scenario file is not correct. Please check!")
                           : StructureMessage(path));
    struct Entry {
        std::string value, comment;
    };
    auto find = [&db, origin](const char* key) {
        auto st = db.Prepare(
            "SELECT \"Value\", \"Comment\" FROM Info WHERE \"Key\" = ?1 COLLATE NOCASE ORDER BY rowid LIMIT 1");
        st.Bind(1, key);
        if (!st.Step())
            throw UpgradeError(kNoCurrentRecordNumber,
                               std::string("table ") + origin + " has no row with the key '" + key + "'");
        return Entry{st.GetText(0), st.GetText(1)};
    };
    const Entry property = find("Property");
    const Entry created = find("Created Time");
    const Entry author = find("Author");
    const Entry a = find("DB_A");
    const Entry b = find("DB_B");
    std::string description = property.value + "_" + property.comment;
    if (!imported)
        description += " (" + created.value + "_" + created.comment + ")_" + created.comment;
    else if (!created.value.empty())
        description += " (" + created.value + ")_" + created.comment;
    db::Transaction tr(db);
    db.Execute("DROP TABLE Info");
    CreateHistoryWithRow(db, {imported ? std::string() : LocalDate(true), author.value + "_" + author.comment,
                              description, "DB_A: " + a.value + "_" + a.comment, "DB_B: " + b.value + "_" + b.comment});
    tr.Commit();
}

// Single-record layout: the row with ID 1 describes the scenario.
void ConvertSingleRecord(db::Connection& db, const char* table, const std::string& path) {
    FailWhenEmpty(db, table,
                  table == std::string_view(kOldHistory)
                      ? std::string("The structure of selected scenario file is not correct. Please check!")
                      : StructureMessage(path));
    ScenarioRow row;
    {
        auto st = db.Prepare("SELECT Property, CreatedTime, Author, DB_A, DB_B FROM " + Q(table) +
                             " WHERE ID = 1 ORDER BY rowid LIMIT 1");
        if (!st.Step())
            throw UpgradeError(kNoCurrentRecordNumber, std::string("table ") + table + " has no row with ID 1");
        row.description = st.GetText(0);
        row.date = CreatedDate(st.GetValue(1), table);
        row.author = st.GetText(2);
        row.note1 = "DB_A: " + st.GetText(3);
        row.note2 = (table == std::string_view(kInfo) ? "DB_b: " : "DB_B: ") + st.GetText(4);
    }
    db::Transaction tr(db);
    CreateHistoryWithRow(db, row);
    db.Execute("DROP TABLE " + Q(table));
    tr.Commit();
}

// History-record layout, held as Info (origin: the name the file gave it):
// the old rows are kept; the row with ID 1 takes the two database paths as
// its notes.
void ConvertHistoryRecord(db::Connection& db, const char* origin) {
    for (const char* column : {"DB_A", "DB_B"})
        if (!Has(db, kInfo, column))
            throw UpgradeError(kNoCurrentRecordNumber, std::string("table ") + origin + " has no column " + column);
    db::Transaction tr(db);
    CopyRevisionHistory(db, ScenarioHistoryTable(), kInfo, {"DB_A", "DB_B"}, "");
    std::string a, b;
    bool found = false;
    {
        auto st = db.Prepare("SELECT DB_A, DB_B FROM Info WHERE ID = 1 ORDER BY rowid LIMIT 1");
        if ((found = st.Step())) {
            a = st.GetText(0);
            b = st.GetText(1);
        }
    }
    if (found)
        db.Execute("UPDATE _Info_RevisionHistory SET Note1 = ?1, Note2 = ?2 WHERE ID = 1",
                   {"DB_A: " + a, "DB_B: " + b});
    db.Execute("DROP TABLE Info");
    tr.Commit();
}

}  // namespace

// Brings an old information table to _Info_RevisionHistory. A file may hold
// more than one of the old tables; they are met in this order.
void ConvertInformationTable(db::Connection& db, const std::string& path) {
    if (db::TableExists(db, kInfo)) {
        if (Has(db, kInfo, "Value"))
            ConvertKeyValue(db, path, kInfo, false);
        else if (Has(db, kInfo, "Property"))
            ConvertSingleRecord(db, kInfo, path);
        else if (Has(db, kInfo, "Date"))
            ConvertHistoryRecord(db, kInfo);
    }
    // Every pass that goes round again has removed the table it looked at.
    for (;;) {
        if (db::TableExists(db, kInfoInfo)) {
            if (Has(db, kInfoInfo, "Value")) {
                MoveToInfo(db, kInfoInfo);
                ConvertKeyValue(db, path, kInfoInfo, false);
                continue;
            }
            if (Has(db, kInfoInfo, "Property")) {
                ConvertSingleRecord(db, kInfoInfo, path);
            } else if (Has(db, kInfoInfo, "Organization")) {
                MoveToInfo(db, kInfoInfo);
                ConvertHistoryRecord(db, kInfoInfo);
                continue;
            }
        }
        if (db::TableExists(db, kOldHistory)) {
            if (Has(db, kOldHistory, "Property")) {
                ConvertSingleRecord(db, kOldHistory, path);
            } else if (Has(db, kOldHistory, "Value")) {
                MoveToInfo(db, kOldHistory);
                ConvertKeyValue(db, path, kOldHistory, false);
                continue;
            } else if (Has(db, kOldHistory, "DB_A")) {
                MoveToInfo(db, kOldHistory);
                ConvertHistoryRecord(db, kOldHistory);
                continue;
            }
        }
        return;
    }
}

// Change tables carry the case table's name followed by "_".
void SuffixChangeTables(db::Connection& db) {
    std::vector<std::string> candidates;
    for (const auto& t : db::ListTables(db))
        if (t.rfind("MSys", 0) != 0 && t != kHistoryTable) candidates.push_back(t);
    for (const auto& t : candidates)
        if (t.back() == '_') return;
    db::Transaction tr(db);
    for (const auto& t : candidates) db.Execute("ALTER TABLE " + Q(t) + " RENAME TO " + Q(t + "_"));
    tr.Commit();
}

namespace {

// The conversion a file gets when it is imported into the scenario list. It
// takes the key-value layouts and the single-record layouts of
// Info_RevisionHistory_Info and Info_RevisionHistory; an Info that carries
// DB_A and the other layouts of Info_RevisionHistory stay for the upgrade of
// the project's scenario files at the next opening of a case.
void ConvertImportedInformationTable(db::Connection& db, const std::string& path) {
    if (db::TableExists(db, kInfo) && !Has(db, kInfo, "DB_A")) ConvertKeyValue(db, path, kInfo, true);
    if (db::TableExists(db, kInfoInfo)) {
        if (Has(db, kInfoInfo, "Value")) {
            MoveToInfo(db, kInfoInfo);
            ConvertKeyValue(db, path, kInfoInfo, true);
        } else if (Has(db, kInfoInfo, "Property")) {
            ConvertSingleRecord(db, kInfoInfo, path);
        } else if (Has(db, kInfoInfo, "Organization")) {
            MoveToInfo(db, kInfoInfo);
            ConvertHistoryRecord(db, kInfoInfo);
        }
    }
    if (db::TableExists(db, kOldHistory) && Has(db, kOldHistory, "Property")) ConvertSingleRecord(db, kOldHistory, path);
}

}  // namespace

void ConvertScenarioFile(db::Connection& db, const std::string& path) {
    const bool current = IsCurrentScenarioFile(db);
    if (!current && !IsOldScenarioFile(db)) throw std::runtime_error("The file '" + path + "' is no scenario database.");
    db::Transaction tr(db);
    if (!current && !db::TableExists(db, kHistoryTable)) ConvertImportedInformationTable(db, path);
    // A file whose information table waits for the upgrade keeps its plain
    // names with it: the upgrade tells the two apart by the suffix.
    if (db::TableExists(db, kHistoryTable)) SuffixChangeTables(db);
    tr.Commit();
}

bool UpdateScenarioFiles(UpgradeContext& ctx) {
    ctx.SetStatusText("Updating scenario files...");
    for (const auto& path : ScenarioFolderFiles(ctx)) {
        // Each conversion and the suffixing commit on their own: a file that
        // fails keeps the work committed before the failure and is met again,
        // from what it holds then, at the next opening.
        try {
            db::Connection db(path.string(), db::OpenMode::ReadWrite);
            const bool current = IsCurrentScenarioFile(db);
            if (!current && !IsOldScenarioFile(db)) continue;
            if (!current && !db::TableExists(db, kHistoryTable)) ConvertInformationTable(db, path.string());
            SuffixChangeTables(db);
        } catch (const StructureFailure& e) {
            ctx.Prompt().MessageBox(e.what(), app::MsgButtons::OK);
            ctx.MarkIncomplete();
            return true;
        } catch (const std::exception& e) {
            ctx.Prompt().MessageBox("Error has been detected while streamlining the change file " + path.string() +
                                        " &. Error: " + ErrorDescription(e),
                                    app::MsgButtons::OK);
            ctx.MarkIncomplete();
        }
    }
    ctx.SetStatusText("Checking and running automatic updates...");
    return true;
}

}  // namespace tq::schema::upgrade
