// What the scenario dialogs share: the rows of the project's Scenario table,
// the difference-engine call the dialogs make, name proposals and the
// alternating sort of a list.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ListViewOrder.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

struct AppContext;

// One row of table Scenario of the project database.
struct ScenarioRow {
    std::string name, createdDate, caseSource, author, comment;
    // The five texts in the list's column order.
    std::string Column(int column) const;
};

inline constexpr const char* kCreating = "Creating";

// "<project folder>/Scenario".
std::string ScenarioFolder(const AppContext& context);
// "<scenario folder>/<name>.mdb".
std::string ScenarioFilePath(const AppContext& context, const std::string& name);

// "" when name is one path component and its scenario file exists, else the
// "Error: The scenario file '<path>' does not exist." text to show.
std::string MissingScenarioFileText(const AppContext& context, const std::string& name);

// The rows by name; only the finished ones when finishedOnly.
std::vector<ScenarioRow> ReadScenarioRows(db::Connection& projectDb, bool finishedOnly = false);
// Replaces every row of the table by rows, as one transaction: a failure
// leaves the table as it was.
void WriteScenarioRows(db::Connection& projectDb, const std::vector<ScenarioRow>& rows);

// prefix + n with the smallest n from 1 that no name equals exactly.
std::string ProposeName(const std::string& prefix, const std::vector<std::string>& names);

// A name that becomes a file: "" when it is one path component, else why not.
std::string FileNameProblem(const std::string& name);

// The difference engine as the dialogs call it: database A (the changed
// one), database B (the base), the difference database to write and its
// role ("Scenario", "Change", "Comparison"); progress texts go to progress.
// Gives 0 (built), 1 (built, rows without identity removed and logged) or 2
// (the databases differ in their tables or columns, nothing built); throws
// when the run failed (nothing built).
using DiffEngineFn = std::function<int(const std::string& databaseA, const std::string& databaseB,
                                       const std::string& diffPath, const std::string& role,
                                       const std::function<void(const std::string&)>& progress)>;

// A consistent copy of a database that may be open (SQLite's backup),
// written to "<to>.tmp" and renamed over to; throws naming the files.
void BackupDatabase(const std::string& from, const std::string& to);

// The tables of a database in the order they were made (the catalogue's).
std::vector<std::string> TablesInCatalogOrder(db::Connection& connection);

// Attaches a database file read-only under alias (an identifier of ours);
// throws naming the file when it cannot be attached.
void AttachReadOnly(db::Connection& connection, const std::string& path, const std::string& alias);

// The alternating order of a list's column click: the first click sorts
// ascending, the next descending, whatever column.
class SortToggle {
public:
    bool NextAscending() { return m_ascending = !m_ascending; }

    // Sorts rows by the text of a column (Row::Column), without regard to
    // letter case, stable, in the next order.
    template <class Row>
    void Sort(std::vector<Row>& rows, int column) {
        const bool ascending = NextAscending();
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return ascending ? ListTextLess(a.Column(column), b.Column(column))
                             : ListTextLess(b.Column(column), a.Column(column));
        });
    }

private:
    bool m_ascending = false;
};

}  // namespace tq::app
