/*
 * Reads and rewrites the project's Scenario table, turns scenario names into file paths, and gives
 * the dialogs their helpers for copying and attaching SQLite databases. A row's name is also its
 * file's name, so names pass FileNameProblem before a path built from them is used. Nothing is
 * kept between calls: state lives in the databases and in the row vectors the callers hold.
 */
#include "app/core/scenario/ScenarioList.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace tq::app {

// Index 4 and any number outside 0 to 3 give the comment, so a wrong column never fails.
std::string ScenarioRow::Column(int column) const {
    switch (column) {
        case 0: return name;
        case 1: return createdDate;
        case 2: return caseSource;
        case 3: return author;
        default: return comment;
    }
}

std::string ScenarioFolder(const AppContext& context) { return context.ProjectFolder() + "/Scenario"; }

std::string ScenarioFilePath(const AppContext& context, const std::string& name) {
    return ScenarioFolder(context) + "/" + name + ".mdb";
}

// The name is judged before the disk is asked, so a name that is no single path component gets the
// error text even if a file happens to stand at the resulting path.
std::string MissingScenarioFileText(const AppContext& context, const std::string& name) {
    const std::string path = ScenarioFilePath(context, name);
    std::error_code ec;
    if (FileNameProblem(name).empty() && std::filesystem::is_regular_file(path, ec)) return "";
    return "Error: The scenario file '" + path + "'\r\ndoes not exist.";
}

std::vector<ScenarioRow> ReadScenarioRows(db::Connection& projectDb, bool finishedOnly) {
    std::vector<ScenarioRow> rows;
    // IFNULL keeps rows without a date: NULL <> 'Creating' would be NULL and drop them. The rowid
    // settles the order of equal names.
    db::Statement st = projectDb.Prepare(
        std::string("SELECT Name, CreatedDate, CaseSource, Author, Comment FROM Scenario") +
        (finishedOnly ? " WHERE IFNULL(CreatedDate, '') <> 'Creating' COLLATE BINARY" : "") +
        " ORDER BY Name, rowid");
    while (st.Step()) rows.push_back({st.GetText(0), st.GetText(1), st.GetText(2), st.GetText(3), st.GetText(4)});
    return rows;
}

// The inserts run in the order of the vector.
void WriteScenarioRows(db::Connection& projectDb, const std::vector<ScenarioRow>& rows) {
    db::Transaction tx(projectDb);
    projectDb.Execute("DELETE FROM Scenario");
    for (const ScenarioRow& r : rows)
        projectDb.Execute(
            "INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES (?1, ?2, ?3, ?4, ?5)",
            {r.name, r.createdDate, r.caseSource, r.author, r.comment});
    tx.Commit();
}

// Ends at the latest at names.size() + 1. With "Scenario_1" and "Scenario_3" taken, the prefix
// "Scenario_" gives "Scenario_2".
std::string ProposeName(const std::string& prefix, const std::vector<std::string>& names) {
    for (long n = 1;; ++n) {
        const std::string candidate = prefix + std::to_string(n);
        bool taken = false;
        for (const auto& name : names)
            if (name == candidate) taken = true;
        if (!taken) return candidate;
    }
}

void BackupDatabase(const std::string& from, const std::string& to) {
    const std::string temp = to + ".tmp";
    std::error_code ec;
    // A leftover of an earlier run must not become the target of this copy.
    std::filesystem::remove(temp, ec);
    {
        db::Connection source(from, db::OpenMode::ReadOnly);
        db::Connection target(temp, db::OpenMode::Create);
        sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
        if (!backup) target.ThrowError(sqlite3_errcode(target.Handle()), "backup of " + from);
        // -1 copies all pages in one step, so SQLITE_DONE is the one result that means a complete
        // copy.
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            // Closed before the removal, because Windows does not delete a file that is still
            // open.
            target.Close();
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("The database '" + from + "' could not be copied to '" + to + "'.");
        }
    }
    // Both connections have closed with the block above, and to is replaced in one step.
    std::filesystem::rename(temp, to);
}

std::vector<std::string> TablesInCatalogOrder(db::Connection& connection) {
    std::vector<std::string> tables;
    // In LIKE an underscore matches any character, so it is escaped to exclude just SQLite's own
    // "sqlite_" tables.
    db::Statement st = connection.Prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY rowid");
    while (st.Step()) tables.push_back(st.GetText(0));
    return tables;
}

void AttachReadOnly(db::Connection& connection, const std::string& path, const std::string& alias) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("The database '" + path + "' does not exist.");
    std::string uri = "file:";
    const std::string absolute = std::filesystem::absolute(path).string();
    static const char* hex = "0123456789ABCDEF";
    // These characters have a meaning in a URI or are control characters, so they go in as % and
    // two hex digits: '#' is 0x23 and becomes "%23". The unsigned type keeps bytes from 0x80 up
    // out of the < 0x20 test.
    for (unsigned char c : absolute) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    uri += "?mode=ro";
    connection.Execute("ATTACH DATABASE ?1 AS " + alias, {uri});
}

std::string FileNameProblem(const std::string& name) {
    if (std::string problem = FolderNameProblem(name); !problem.empty()) return problem;
    // A backslash separates folders on Windows but is an ordinary character elsewhere, so it is
    // refused on every platform.
    if (name.find('\\') != std::string::npos) return "A name cannot hold \"\\\".";
    return {};
}

}  // namespace tq::app
