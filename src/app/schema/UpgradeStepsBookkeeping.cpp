// Case bookkeeping: how the case was built, its revision history, and the
// revision history and change-table names of the project's scenario files.
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "app/core/shell/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"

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

std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d 00:00:00", &local);
    return buf;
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
            const TableDef& declared = DeclaredTable(table);
            std::string create = "CREATE TABLE " + Q(table) + " (";
            std::string cols;
            for (const auto& c : db::ListColumns(db, "Info_RevisionHistory")) {
                const ColumnDef* d = declared.FindColumn(c.name);
                std::string sql = d ? ColumnSql(declared, *d) : Q(c.name) + " " + c.declaredType;
                create += (cols.empty() ? "" : ", ") + sql;
                cols += (cols.empty() ? "" : ", ") + Q(c.name);
            }
            for (const char* note : {"Note1", "Note2"}) {
                ColumnDef d = DeclaredColumn(table, note);
                d.defaultValue = "'NA'";
                create += ", " + ColumnSql(declared, d);
            }
            db.Execute(create + ")");
            db.Execute("INSERT INTO " + Q(table) + " (" + cols + ") SELECT " + cols +
                       " FROM Info_RevisionHistory ORDER BY rowid");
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
        {Today(), ctx.CurrentUser()});
    return true;
}

namespace {

bool IsCurrentScenarioFile(db::Connection& db) {
    return db::TableExists(db, "_Info_RevisionHistory") && !db::TableExists(db, "_Info_CaseDefinition");
}

bool IsOldScenarioFile(db::Connection& db) {
    if (db::TableExists(db, "Info_RevisionHistory"))
        return db::ColumnExists(db, "Value", "Info_RevisionHistory") ||
               db::ColumnExists(db, "DB_A", "Info_RevisionHistory");
    return db::TableExists(db, "Info") || db::TableExists(db, "Info_RevisionHistory_Info");
}

// Change tables carry the case table's name followed by "_".
void SuffixChangeTables(db::Connection& db) {
    std::vector<std::string> candidates;
    for (const auto& t : db::ListTables(db))
        if (t.rfind("MSys", 0) != 0 && t != "_Info_RevisionHistory") candidates.push_back(t);
    if (candidates.empty()) return;
    for (const auto& t : candidates)
        if (t.back() == '_') return;
    db::Transaction tr(db);
    for (const auto& t : candidates) db.Execute("ALTER TABLE " + Q(t) + " RENAME TO " + Q(t + "_"));
    tr.Commit();
}

}  // namespace

bool UpdateScenarioFiles(UpgradeContext& ctx) {
    ctx.SetStatusText("Updating scenario files...");
    const fs::path folder = fs::path(ctx.ProjectFolder()) / "Scenario";
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            auto ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && ext == ".mdb") files.push_back(entry.path());
        }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        try {
            db::Connection db(path.string(), db::OpenMode::ReadWrite);
            const bool current = IsCurrentScenarioFile(db);
            if (!current && !IsOldScenarioFile(db)) continue;
            if (!current && !db::TableExists(db, "_Info_RevisionHistory"))
                throw std::runtime_error(
                    "the information tables of this scenario file have an old layout that this program cannot convert");
            SuffixChangeTables(db);
        } catch (const std::exception& e) {
            ctx.Prompt().MessageBox("Error has been detected while streamlining the change file " + path.string() +
                                        " &. Error: " + ErrorDescription(e),
                                    app::MsgButtons::OK);
        }
    }
    ctx.SetStatusText("Checking and running automatic updates...");
    return true;
}

}  // namespace tq::schema::upgrade
