/*
 * Builds and runs the SQL for one case table at a time, and pairs file elements with case rows
 * through text keys. ReadRows loads the case rows, whose positions in the list are what KeyMatcher
 * hands out. ApplyElement then rewrites or inserts a row for each element and marks what it
 * matched. DeleteUnmatched has to come after the last element, because it removes each row still
 * unmarked.
 */
#include "app/core/psse/UpdateRows.h"

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

bool StopsWithoutCaseRows(ExchangeHost& host, std::size_t caseRows, const std::string& message, app::MsgIcon icon) {
    if (caseRows > 0) return false;
    host.ShowMessage(message, icon);
    return true;
}

std::int64_t IntOf(const db::Value& v) { return v.IsNull() ? 0 : v.AsInt64(); }
std::string TextOf(const db::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

std::vector<UpdateRow> ReadRows(db::Connection& db, const std::string& sql, const UpdateRow& params) {
    std::vector<UpdateRow> rows;
    db::Statement s = db.Prepare(sql);
    s.BindAll(params);
    while (s.Step()) {
        UpdateRow row;
        for (int c = 0; c < s.ColumnCount(); ++c) row.push_back(s.GetValue(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteRow(db::Connection& db, const std::string& table, const std::vector<std::string>& columns,
              const UpdateRow& values, std::int64_t rowid) {
    std::string sql = "UPDATE " + table + " SET ";
    for (std::size_t k = 0; k < columns.size(); ++k)
        sql += (k ? ", " : "") + columns[k] + " = ?" + std::to_string(k + 1);
    // The rowid takes the parameter after the last column: with three columns the values bind to
    // ?1 to ?3 and the rowid to ?4. So values must hold exactly one entry per column, in the same
    // order.
    sql += " WHERE rowid = ?" + std::to_string(columns.size() + 1);
    UpdateRow params = values;
    params.push_back(rowid);
    db.Execute(sql, params);
}

void InsertRow(db::Connection& db, const std::string& table, const std::vector<std::string>& columns,
               const UpdateRow& values) {
    std::string names, marks;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        names += (k ? ", " : "") + columns[k];
        marks += (k ? ", ?" : "?") + std::to_string(k + 1);
    }
    db.Execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
}

long KeyMatcher::Take(const std::string& key) {
    const auto found = m_free.find(key);
    if (found == m_free.end() || found->second.empty()) return -1;
    const std::size_t index = found->second.front();
    // Dropping the index stops a second element with the same key from claiming the same row; it
    // gets the next row in case order, or -1.
    if (!m_shared) found->second.pop_front();
    return static_cast<long>(index);
}

long ApplyElement(db::Connection& db, const ElementWrite& write, KeyMatcher& matcher, const std::string& key,
                  const std::vector<UpdateRow>& cases, std::vector<bool>& matched, const UpdateRow& values,
                  bool addNew, bool modify, UpdateCounts& counts) {
    const long hit = matcher.Take(key);
    if (hit >= 0) {
        // Marked even when modify is off, so that DeleteUnmatched spares a row the file still has.
        matched[static_cast<std::size_t>(hit)] = true;
        if (modify) {
            WriteRow(db, write.table, write.columns, values, IntOf(cases[static_cast<std::size_t>(hit)][0]));
            ++counts.modified;
        }
    } else if (addNew) {
        // The add-only columns go on a copy, with their values appended in the same order, so a
        // rewrite of an existing row never touches them.
        std::vector<std::string> columns = write.columns;
        columns.insert(columns.end(), write.addColumns.begin(), write.addColumns.end());
        UpdateRow row = values;
        row.insert(row.end(), write.addValues.begin(), write.addValues.end());
        InsertRow(db, write.table, columns, row);
        ++counts.added;
    }
    return hit;
}

void DeleteUnitRowReferences(db::Connection& db, const UpdateRow& row) {
    app::DeleteGeneratorReferences(db, IntOf(row[1]), static_cast<int>(IntOf(row[4])));
}

void DeleteBranchRowReferences(db::Connection& db, const UpdateRow& row) {
    app::DeleteBranchReferences(db, IntOf(row[1]));
}

void DeleteUnmatched(db::Connection& db, const std::string& table, const std::vector<UpdateRow>& cases,
                     const std::vector<bool>& matched, UpdateCounts& counts, RowReferences references) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (matched[k]) continue;
        // The dependents go first, while the row that leads to them still exists.
        if (references != nullptr) references(db, cases[k]);
        db.Execute("DELETE FROM " + table + " WHERE rowid = ?1", {cases[k][0]});
        ++counts.deleted;
    }
}

}  // namespace tq::exchange
