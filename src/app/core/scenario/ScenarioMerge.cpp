/*
 * Combines the checked scenarios of the project into one difference database and registers it in
 * the Scenario table. Load fills the entry list, MoveUp and MoveDown set its order, and Merge runs
 * Validate first, then copies the first checked file and calls MergeInto for each later one. That
 * order decides the result, since a later source replaces records of the same identity. The work
 * happens in a temporary file that takes its final name just before the table change is committed.
 */
#include "app/core/scenario/ScenarioMerge.h"

#include <filesystem>
#include <optional>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace fs = std::filesystem;

// The source is attached as "src", so that plain SQL can move rows between the two files. The
// target must have no other database attached under that name.
void MergeInto(db::Connection& target, const std::string& source, const CompareColumnsLoader& loader) {
    AttachReadOnly(target, source, "src");
    try {
        db::Transaction tx(target);
        std::vector<std::pair<std::string, std::string>> tables;  // name, CREATE statement
        {
            db::Statement st = target.Prepare(
                "SELECT name, sql FROM src.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                "ORDER BY rowid");
            while (st.Step()) tables.emplace_back(st.GetText(0), st.GetText(1));
        }
        const std::vector<std::string> existing = db::ListTables(target);
        for (const auto& [table, create] : tables) {
            // Stands before the copy branch, so these tables are not brought over even when the
            // target lacks them.
            if (ToUpperAscii(table).find("~TMP") != std::string::npos || table == "_Info_RevisionHistory") continue;
            const std::string q = db::QuoteIdentifier(table);
            if (std::find(existing.begin(), existing.end(), table) == existing.end()) {
                // The stored statement names no database, so the table is made in main. Its
                // columns then match the source's one for one, which SELECT * relies on.
                target.Execute(create);  // the source's own definition of the table
                target.Execute("INSERT INTO main." + q + " SELECT * FROM src." + q);
                continue;
            }
            // A change table is its base table's name plus a final underscore: for "Pipe_" the
            // loader is asked about "Pipe". The length test keeps the base name from being empty.
            if (table.size() < 2 || table.back() != '_')
                throw std::runtime_error("The table '" + table + "' of '" + source + "' is no change table.");
            const CompareColumns meta = loader(table.substr(0, table.size() - 1));
            // Without identity columns the condition below would be empty and the DELETE no valid
            // statement.
            if (meta.identity.empty())
                throw std::runtime_error("The table '" + table.substr(0, table.size() - 1) +
                                         "' has no identity columns to merge by.");
            // IS rather than = lets two NULLs count as equal, so identities with an empty part
            // still match.
            std::string same, columns;
            for (const auto& c : meta.identity)
                same += (same.empty() ? "" : " AND ") + std::string("s.") + db::QuoteIdentifier(c) + " IS main." + q +
                        "." + db::QuoteIdentifier(c);
            // The columns are listed by name because the two tables may hold them in a different
            // order. A source column the target lacks makes the INSERT fail, which ends the merge
            // of this source.
            db::Statement cols = target.Prepare("SELECT name FROM pragma_table_info(?1, 'src') ORDER BY cid");
            cols.Bind(1, db::Value(table));
            while (cols.Step()) columns += (columns.empty() ? "" : ", ") + db::QuoteIdentifier(cols.GetText(0));
            // First all target rows of the identities found in the source go, then all source rows
            // come in. If the target has two rows of identity 7 and the source one, one remains;
            // identities the source lacks stay untouched.
            target.Execute("DELETE FROM main." + q + " WHERE EXISTS (SELECT 1 FROM src." + q + " s WHERE " + same + ")");
            target.Execute("INSERT INTO main." + q + " (" + columns + ") SELECT " + columns + " FROM src." + q);
        }
        tx.Commit();
    } catch (...) {
        // The transaction has ended by unwinding, so src can be detached. A failure to detach is
        // swallowed to let the first error reach the caller.
        try {
            target.Execute("DETACH DATABASE src");
        } catch (const std::exception&) {
        }
        throw;
    }
    target.Execute("DETACH DATABASE src");
}

ScenarioMerge::ScenarioMerge(AppContext& context, Prompt& prompt, CompareColumnsLoader loader)
    : m_context(context), m_prompt(prompt), m_loader(std::move(loader)) {}

void ScenarioMerge::Load() {
    db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadOnly);
    m_entries.clear();
    for (auto& r : ReadScenarioRows(projectDb)) m_entries.push_back({std::move(r), false});
}

// Moving an entry changes the outcome of Merge, not just the display: the lower of two checked
// entries wins.
std::size_t ScenarioMerge::MoveUp(std::size_t row) {
    if (row == 0 || row >= m_entries.size()) return row;
    std::swap(m_entries[row], m_entries[row - 1]);
    return row - 1;
}

std::size_t ScenarioMerge::MoveDown(std::size_t row) {
    // Written as row + 1 because size() - 1 would wrap around on an empty list.
    if (row + 1 >= m_entries.size()) return row;
    std::swap(m_entries[row], m_entries[row + 1]);
    return row + 1;
}

bool ScenarioMerge::Validate() {
    long checked = 0;
    for (const auto& e : m_entries) checked += e.checked ? 1 : 0;
    if (checked < 2) {
        m_prompt.MessageBox("More than one scenarios need to be checked to merge.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const std::string name(TrimBlanks(mergedName));
    if (name.empty() || !FileNameProblem(name).empty()) {
        m_prompt.MessageBox("Please provide a valid scenario name.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // The new name may equal a listed one just when that row is itself merged and then removed.
    // Merging A and B into "A" passes with removeOld set and is refused without it.
    for (const auto& e : m_entries)
        if (e.row.name == name && !(e.checked && removeOld)) {
            m_prompt.MessageBox("The name exists in scenario list. Please provide a valid scenario name.", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
    return true;
}

bool ScenarioMerge::Merge() {
    if (!Validate()) return false;
    if (removeOld && !m_prompt.Question("After merge, duplicates will be deleted in order to maintain uniqueness.\r\n"
                                        "Continue?",
                                        MsgIcon::Exclamation))
        return false;
    // Held in an optional so that the error path can end it before its message; on success it
    // lasts until the method returns.
    std::optional<HourglassOn> busy(std::in_place, hourglass);
    const std::string name(TrimBlanks(mergedName));
    const std::string mergedPath = ScenarioFilePath(m_context, name);
    const std::string temp = mergedPath + ".merging";
    std::vector<std::string> sources, checkedNames;
    for (const auto& e : m_entries)
        if (e.checked) {
            sources.push_back(ScenarioFilePath(m_context, e.row.name));
            checkedNames.push_back(e.row.name);
        }
    std::error_code ec;
    try {
        // The names come from the table, so they are checked before a path made from them is
        // opened, copied or deleted.
        for (const auto& n : checkedNames)
            if (!FileNameProblem(n).empty()) throw std::runtime_error("The scenario name '" + n + "' names no file.");
        // copy_file refuses an existing target, so a leftover temporary file would stop the merge.
        fs::remove(temp, ec);
        fs::copy_file(sources.front(), temp);
        {
            db::Connection merged(temp, db::OpenMode::ReadWrite);
            // Starts at 1 because the file already is a copy of source 0. With A, B and C checked,
            // B's records replace A's, then C's replace both.
            for (std::size_t i = 1; i < sources.size(); ++i) MergeInto(merged, sources[i], m_loader);
        }
        db::Connection projectDb(m_context.ProjectDatabasePath(), db::OpenMode::ReadWrite);
        db::Transaction tx(projectDb);
        projectDb.Execute("DELETE FROM Scenario WHERE Name = ?1 COLLATE BINARY", {name});
        if (removeOld)
            for (const auto& n : checkedNames)
                projectDb.Execute("DELETE FROM Scenario WHERE Name = ?1 COLLATE BINARY", {n});
        projectDb.Execute(
            "INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES (?1, ?2, 'Merged scenario', ?3, "
            "'N/A')",
            {name, FormatGeneralDate(Now()), m_context.CurrentUser});
        // The rename comes before the commit: if it throws, the table change is rolled back and no
        // row points to a file that was not put in place.
        fs::rename(temp, mergedPath);
        tx.Commit();
    } catch (const std::exception& e) {
        fs::remove(temp, ec);
        busy.reset();
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Runs after the commit, so the old files are still there if anything above fails. The merged
    // file may bear the name of one of its sources and must not be deleted with them.
    if (removeOld)
        for (const auto& s : sources)
            if (s != mergedPath) fs::remove(s, ec);
    m_prompt.MessageBox("The scenarios have been successfully merged.", MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

}  // namespace tq::app
