// Scenario application: the changes of a difference database written into a
// case, in one transaction, with every reference turned back into the
// target's own IDs.
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "app/core/shell/Module1.h"
#include "common/TextCase.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::app {

using namespace scenario_detail;

namespace {

constexpr const char* kSource = "scenario";

// A step's database error: ends the application, which is rolled back.
struct StepFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The identity of a change row as the engines group it: the identity values
// joined by "\_\", Null as nothing, letter case ignored.
std::string IdentityText(const ChangeRow& row, const ColumnCompareInfo& cc) {
    std::string text;
    for (std::size_t i = 0; i < cc.compareColumns.size(); ++i) {
        if (i) text += "\\_\\";
        text += ToLowerAscii(LogText(row.Get(cc.compareColumns[i])));
    }
    return text;
}

// "cond AND cond": conditions binding values from ?first on.
struct Where {
    std::string sql;
    db::Params params;
    void Add(const std::string& column, const db::Value& value, bool text) {
        if (!sql.empty()) sql += " AND ";
        if (value.IsNull()) {
            sql += Quote(column) + " IS NULL";
            return;
        }
        params.push_back(value);
        sql += Quote(column) + " = ?" + std::to_string(params.size()) + (text ? " COLLATE NOCASE" : "");
    }
};

class Applier {
public:
    Applier(db::Connection& target, const ScenarioMetadata& meta, const std::string& scenarioPath, std::ostream& log)
        : m_target(target), m_meta(meta), m_path(scenarioPath), m_log(log) {}

    // task names the step for the caller's error message; reading the change
    // rows belongs to the step that follows (readTask).
    void Load(const std::string& table, std::string& task, std::string readTask) {
        m_table = table;
        task = "creating column compare data";
        m_cc = m_meta.LoadColumnCompare(table);
        task = "creating column def data";
        m_defs = m_meta.LoadColumnDef(table, m_target);
        task = std::move(readTask);
        m_adds.clear();
        m_removals.clear();
        m_pairs.clear();
        // Group the change rows by identity: once on side A an addition, once
        // on side B a removal, more than once a modification (A paired with B).
        const auto rows = ReadRows(m_target, "SELECT * FROM " + Qualified(kSource, table + "_"));
        std::map<std::string, std::vector<std::size_t>> groups;
        std::vector<std::string> order;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string id = IdentityText(rows[i], m_cc);
            if (!groups.count(id)) order.push_back(id);
            groups[id].push_back(i);
        }
        for (const auto& id : order) {
            const auto& members = groups[id];
            if (members.size() == 1) {
                const ChangeRow& r = rows[members[0]];
                const std::string side = LogText(r.Get("File_name"));
                if (EqualsNoCase(side, "A")) m_adds.push_back(r);
                else if (EqualsNoCase(side, "B")) m_removals.push_back(r);
                continue;
            }
            std::vector<const ChangeRow*> a, b;
            for (std::size_t i : members) {
                const std::string side = LogText(rows[i].Get("File_name"));
                if (EqualsNoCase(side, "A")) a.push_back(&rows[i]);
                else if (EqualsNoCase(side, "B")) b.push_back(&rows[i]);
            }
            for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) m_pairs.emplace_back(*a[k], *b[k]);
        }
    }

    int Additions() {
        bool refused = false;
        for (const ChangeRow& row : m_adds) {
            if (!CheckDependencies(m_meta, m_table, row, m_target, m_log, "Add")) {
                refused = true;
                continue;
            }
            if (auto staged = FindStaged(row)) {
                if (m_cc.keyColumns.empty()) continue;
                refused = !UpdateAll(row, *staged) || refused;
            } else {
                refused = !Insert(row) || refused;
            }
        }
        return refused ? 1 : 0;
    }

    int Modifications() {
        bool refused = false;
        for (const auto& [a, b] : m_pairs) {
            if (!CheckDependencies(m_meta, m_table, a, m_target, m_log, "Modify") ||
                !CheckDependencies(m_meta, m_table, b, m_target, m_log, "Modify")) {
                refused = true;
                continue;
            }
            auto staged = FindStaged(a);
            if (!staged) continue;
            for (const auto& column : m_cc.keyColumns) {
                if (!a.Has(column) || !b.Has(column)) continue;
                if (SameValue(a.Get(column), b.Get(column))) continue;
                std::string set;
                db::Params params;
                if (!SetItem(a, *staged, column, set, params)) {
                    refused = true;
                    continue;
                }
                if (set.empty()) continue;
                Execute("UPDATE " + Qualified("main", m_table) + " SET " + set, params, *staged, a);
            }
        }
        return refused ? 1 : 0;
    }

    int Deletions() {
        bool refused = false;
        for (const ChangeRow& row : m_removals) {
            if (!CheckDependencies(m_meta, m_table, row, m_target, m_log, "Delete")) {
                refused = true;
                continue;
            }
            auto staged = FindStaged(row);
            if (!staged) continue;
            Where where;
            bool ok = true;
            for (const auto& d : m_defs) {
                if (!d.key) continue;
                if (!d.adhere) {
                    where.Add(d.name, staged->Get(d.name), d.dataType == "TEXT");
                    continue;
                }
                // Every reference is looked up: each one not found is logged.
                db::Value id;
                if (!Resolve(row, d, *staged, id, "' was not processed: ", &*staged)) {
                    ok = false;
                    continue;
                }
                where.Add(d.name, id, d.dataType == "TEXT");
            }
            if (!ok) {
                refused = true;
                continue;
            }
            // A table whose metadata names no key column gives a statement
            // without condition, which the database refuses: the step's error.
            m_target.Execute("DELETE FROM " + Qualified("main", m_table) + " WHERE " + where.sql, where.params);
        }
        return refused ? 1 : 0;
    }

private:
    static bool SameValue(const db::Value& a, const db::Value& b) {
        if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
        if (a.Type() == db::ValueType::Text && b.Type() == db::ValueType::Text) return a.Text() == b.Text();
        return db::CompareValues(a, b) == 0;
    }

    // The target's record of the row's identity, from the staging table.
    std::optional<ChangeRow> FindStaged(const ChangeRow& row) {
        Where where;
        for (std::size_t i = 0; i < m_cc.compareColumns.size(); ++i) {
            const std::string& kind = m_cc.compareTypes[i];
            if (kind != "TEXT" && kind != "DATE" && kind != "NUM") continue;
            where.Add(m_cc.compareColumns[i], row.Get(m_cc.compareColumns[i]), kind == "TEXT");
        }
        std::string sql = "SELECT * FROM " + Qualified("temp", m_table + "_Temp_CM");
        if (!where.sql.empty()) sql += " WHERE " + where.sql;
        auto rows = ReadRows(m_target, sql + " LIMIT 1", where.params);
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    // The ID of the record a reference column of the row refers to in the
    // target. A row whose name is Null refers to no record: its own stored
    // value stays. False (after the failure lines) when the name is not found.
    bool Resolve(const ChangeRow& row, const ColumnDefinition& d, const ChangeRow& identityRow, db::Value& id,
                 const char* failure = "' cannot be appended: ", const ChangeRow* stored = nullptr) {
        const LookupQuery q = GetNameLookupSelect(m_table, d, row);
        if (q.name.IsNull()) {
            if (!stored) stored = row.Has(d.name) ? &row : &identityRow;
            id = stored->Get(d.name);
            return true;
        }
        if (!q.sql.empty()) {
            db::Statement st = m_target.Prepare(q.sql);
            st.BindAll(q.params);
            if (st.Step()) {
                id = st.GetValue(0);
                return true;
            }
        }
        std::string line = " - Element '" + LogText(q.name) + "' cannot be found in Table '" + d.adheredTable +
                           "'\r\n - Record in Table '" + m_table + failure;
        for (const auto& c : m_cc.compareColumns) line += LogText(identityRow.Get(c)) + ", ";
        m_log << line << "\r\n";
        return false;
    }

    // The ColumnDefs entry a value column writes, and whether as a reference.
    const ColumnDefinition* Target(const std::string& valueColumn, bool& reference) const {
        std::string column = valueColumn;
        bool shape = false;
        if (m_table == "HourlyResource" && valueColumn == "UC_ShapeName") column = "CommitmentShapeID", shape = true;
        if (m_table == "HourlyResource" && valueColumn == "ED_ShapeName") column = "DispatchShapeID", shape = true;
        for (const auto& d : m_defs) {
            if (EqualsNoCase(d.name, column)) {
                reference = shape;
                return &d;
            }
            if (!d.adheredName.empty() && EqualsNoCase(d.adheredName, column) && d.adhere) {
                reference = true;
                return &d;
            }
        }
        throw StepFailure("the column " + valueColumn + " is neither a column of table " + m_table +
                          " nor the name of one of its references");
    }

    // One "col = ?n" item for a value column; false when its reference is not found.
    bool SetItem(const ChangeRow& row, const ChangeRow& staged, const std::string& valueColumn, std::string& set,
                 db::Params& params) {
        bool reference = false;
        const ColumnDefinition* d = Target(valueColumn, reference);
        db::Value value = row.Get(valueColumn);
        if (reference && !Resolve(row, *d, staged, value)) return false;
        if (set.find(Quote(d->name) + " = ") != std::string::npos) return true;  // written once
        if (!set.empty()) set += ", ";
        params.push_back(value);
        set += Quote(d->name) + " = ?" + std::to_string(params.size());
        return true;
    }

    // Runs "UPDATE ... SET items" with the key conditions of the target record.
    void Execute(const std::string& update, db::Params params, const ChangeRow& staged, const ChangeRow& row) {
        Where where;
        where.params = std::move(params);
        bool ok = true;
        for (const auto& d : m_defs) {
            if (!d.key) continue;
            if (staged.Has(d.name)) {
                where.Add(d.name, staged.Get(d.name), d.dataType == "TEXT");
                continue;
            }
            // A staging view without the key column: the reference by its name.
            db::Value id;
            if (!d.adhere || !Resolve(row, d, staged, id)) {
                ok = false;
                break;
            }
            where.Add(d.name, id, d.dataType == "TEXT");
        }
        if (!ok || where.sql.empty()) throw StepFailure("the record of table " + m_table + " cannot be addressed");
        m_target.Execute(update + " WHERE " + where.sql, where.params);
    }

    bool UpdateAll(const ChangeRow& row, const ChangeRow& staged) {
        std::string set;
        db::Params params;
        bool refused = false;
        for (const auto& column : m_cc.keyColumns)
            if (row.Has(column) && !SetItem(row, staged, column, set, params)) refused = true;
        if (!set.empty()) Execute("UPDATE " + Qualified("main", m_table) + " SET " + set, params, staged, row);
        return !refused;
    }

    bool Insert(const ChangeRow& row) {
        const std::string idColumn = GetIDColumn(m_table);
        std::string columns, values;
        db::Params params;
        // Every reference is looked up: each one not found is logged, and
        // the record is not inserted.
        bool found = true;
        for (const auto& d : m_defs) {
            if (!(row.Has(d.name) && d.name != "PKey") && !d.adhere) continue;
            db::Value value;
            if (d.name == idColumn) {
                value = db::Value(static_cast<long long>(NextId(idColumn)));
            } else if (d.adhere) {
                if (!Resolve(row, d, row, value)) {
                    found = false;
                    continue;
                }
            } else if (m_table == "LoadAreaLoad" && d.name == "SourceLoadFiles") {
                value = db::Value("");
            } else {
                value = row.Get(d.name);
                if (value.IsNull() && d.dataType == "DATE" && m_table == "_Info_RevisionHistory")
                    value = db::Value(Now());
            }
            if (!columns.empty()) columns += ", ", values += ", ";
            params.push_back(value);
            columns += Quote(d.name);
            values += "?" + std::to_string(params.size());
        }
        if (!found) return false;
        if (columns.empty()) return true;
        m_target.Execute("INSERT INTO " + Qualified("main", m_table) + " (" + columns + ") VALUES (" + values + ")",
                         params);
        return true;
    }

    // The next free ID of the table's renumbered column: its largest value
    // as the table holds it now, plus one.
    long long NextId(const std::string& idColumn) {
        const db::Value max = m_target.Scalar("SELECT MAX(" + Quote(idColumn) + ") FROM " + Qualified("main", m_table));
        return max.IsNull() ? 1 : max.AsInt64() + 1;
    }

    db::Connection& m_target;
    const ScenarioMetadata& m_meta;
    std::string m_path;
    std::ostream& m_log;
    std::string m_table;
    ColumnCompareInfo m_cc;
    std::vector<ColumnDefinition> m_defs;
    std::vector<ChangeRow> m_adds, m_removals;
    std::vector<std::pair<ChangeRow, ChangeRow>> m_pairs;
};

void Say(const ScenarioEnv& env, const std::string& text) {
    if (env.progress) env.progress(text);
}

// True when the staging SELECT reads its table t alone, in stored order:
// the plan's top level is "SCAN t" and correlated subqueries, nothing else.
bool ScansInStoredOrder(db::Connection& target, const std::string& select) {
    db::Statement plan = target.Prepare("EXPLAIN QUERY PLAN " + select);
    int scans = 0;
    while (plan.Step()) {
        if (plan.GetInt64(1) != 0) continue;  // below a subquery
        const std::string detail = plan.GetText(3);
        if (detail == "SCAN t") ++scans;
        else if (detail.rfind("CORRELATED SCALAR SUBQUERY", 0) != 0) return false;
    }
    return scans == 1;
}

}  // namespace

namespace scenario_detail {

// The staging table the application reads for the target's record of a
// change row's identity holds the rows of the staging view in the view's
// order. When the scenario changes a few records of a view that scans its
// table alone, only the rows that some change row's identity selects, as the
// look-up compares them, are kept: every look-up finds the same records in
// the same order, and the view's other names are worked out for those rows
// alone.
void CreateStagingOfChanges(db::Connection& target, const std::string& table, const ColumnCompareInfo& cc) {
    constexpr std::size_t kMostRows = 64;
    const std::string select = GetStagingSelect(table, "main");
    const std::string staging = Qualified("temp", table + "_Temp_CM");
    auto whole = [&] { CreateStagingTable(table, target, "main"); };
    // The view's table by itself: " AS t" once, then its end or a clause.
    const std::size_t at = select.find(" AS t");
    const std::size_t after = at == std::string::npos ? at : at + 5;
    if (at == std::string::npos || select.find(" AS t", after) != std::string::npos ||
        (after < select.size() && select[after] != ' ') || !ScansInStoredOrder(target, select))
        return whole();
    // One condition per change row, as the look-up writes it; a change table
    // short of an identity column (which the look-up reads as Null) keeps all.
    const std::vector<std::string> held = TableColumns(target, kSource, table + "_");
    std::string columns;
    for (const auto& c : cc.compareColumns) {
        if (std::none_of(held.begin(), held.end(), [&](const std::string& h) { return SameName(h, c); })) return whole();
        columns += (columns.empty() ? "" : ", ") + Quote(c);
    }
    db::Statement changes = target.Prepare("SELECT " + columns + " FROM " + Qualified(kSource, table + "_"));
    std::string where;
    db::Params params;
    std::size_t rows = 0;
    while (changes.Step()) {
        if (++rows > kMostRows) return whole();
        std::string condition;
        for (std::size_t i = 0; i < cc.compareColumns.size(); ++i) {
            const std::string& kind = cc.compareTypes[i];
            if (kind != "TEXT" && kind != "DATE" && kind != "NUM") continue;
            const std::string column = "v." + Quote(cc.compareColumns[i]);
            if (!condition.empty()) condition += " AND ";
            const db::Value value = changes.GetValue(static_cast<int>(i));
            if (value.IsNull()) {
                condition += column + " IS NULL";
                continue;
            }
            params.push_back(value);
            condition += column + " = ?" + std::to_string(params.size()) +
                         (kind == "TEXT" ? " COLLATE NOCASE" : " COLLATE BINARY");
        }
        if (condition.empty()) return whole();  // the look-up takes any record
        where += (where.empty() ? "" : " OR ") + ("(" + condition + ")");
    }
    // Read without an index, so in stored order like the whole view.
    const std::string filtered = "SELECT * FROM (" + select.substr(0, after) + " NOT INDEXED" + select.substr(after) +
                                 ") AS v" + (where.empty() ? " WHERE 0" : " WHERE " + where);
    target.Execute("DROP TABLE IF EXISTS " + staging);
    target.Execute("CREATE TABLE " + staging + " AS " + filtered, params);
}

}  // namespace scenario_detail

void AddScenarioHistory(db::Connection& caseDb, const std::string& scenarioPath, const std::string& user) {
    caseDb.Execute("INSERT INTO ScenarioHistory (Name, AppendTime, Author, Comment) VALUES (?1, ?2, ?3, '')",
                   {scenarioPath, FormatGeneralDate(Now()), user});
}

long ApplyScenario(const std::string& casePath, const std::string& scenarioPath, std::ostream& log,
                   const ScenarioEnv& env) {
    long count = 0;
    // The metadata, the case and the scenario opened: a failure changes nothing.
    ScenarioMetadata meta;
    db::Connection target;
    std::optional<ReadOnlyAttachment> attached;
    try {
        meta = ScenarioMetadata::Load(env.systemDatabase);
        target.Open(casePath, db::OpenMode::ReadWrite);
        attached.emplace(target, scenarioPath, kSource);
    } catch (const std::exception& e) {
        // An error outside the steps is told by its description alone.
        const std::string text = e.what();
        log << text << "\r\n";
        if (env.message) env.message(text);
        return count + 1;
    }
    if (!HasTable(target, kSource, "_Info_RevisionHistory") || HasTable(target, kSource, "_Info_CaseDefinition")) {
        const std::string text = "Error: '" + scenarioPath + "' is not a scenario database.";
        log << text << "\r\n";
        if (env.message) env.message(text);
        return count + 1;
    }
    std::vector<std::string> tables;
    for (const auto& t : ScenarioTables())
        if (t != "_Info_CaseDefinition" && HasTable(target, kSource, t + "_")) tables.push_back(t);

    Applier applier(target, meta, scenarioPath, log);
    db::Transaction transaction(target);
    // The step under way, for its error message; empty: the description alone.
    std::string task;
    try {
        for (const auto& t : tables) {
            Say(env, "Pre-processing: Data " + t + "......");
            // Records are found by identity: one index over it.
            task = "creating column compare data";
            const ColumnCompareInfo cc = meta.LoadColumnCompare(t);
            task.clear();
            CreateStagingOfChanges(target, t, cc);
            std::string columns;
            for (std::size_t i = 0; i < cc.compareColumns.size(); ++i)
                columns += (i ? ", " : "") + Quote(cc.compareColumns[i]) +
                           (cc.compareTypes[i] == "TEXT" ? " COLLATE NOCASE" : "");
            if (!columns.empty())
                target.Execute("CREATE INDEX " + Qualified("temp", t + "_Temp_CM_Identity") + " ON " +
                               Quote(t + "_Temp_CM") + " (" + columns + ")");
        }
        for (const auto& t : tables) {
            Say(env, "Processing: Data " + t + "......");
            task = "adding new data into table " + t;
            applier.Load(t, task, task);
            count += applier.Additions();
            task = "modifing old data in table " + t;
            count += applier.Modifications();
        }
        for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
            Say(env, "Removing: Data " + *it + "......");
            task = "removing old data from table " + *it;
            applier.Load(*it, task, task);
            count += applier.Deletions();
            target.Execute("DROP TABLE IF EXISTS " + Qualified("temp", *it + "_Temp_CM"));
            log << "Apply scenario " << scenarioPath << " table " << *it << " finished!\r\n";
        }
        task.clear();
        AddScenarioHistory(target, scenarioPath, env.user);
        transaction.Commit();
    } catch (const std::exception& e) {
        transaction.Rollback();
        const std::string text = task.empty() ? std::string(e.what())
                                              : "Error has been detected while " + task + ". Error: " + e.what();
        log << text << "\r\n";
        if (env.message) env.message(text);
        ++count;
    }
    for (const auto& t : tables) target.Execute("DROP TABLE IF EXISTS " + Qualified("temp", t + "_Temp_CM"));
    return count;
}

}  // namespace tq::app
