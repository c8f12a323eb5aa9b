/*
 * Reads a difference database in which each compared table has a change table, named with a
 * trailing underscore, holding rows of side A (new) and side B (old). List loads the rows through
 * ReadRows, counts identities per side, and sorts them into added, removed and modified entries of
 * a ReviewListing. Modify and DeleteRecords take that listing back and write to the database by
 * the identity each entry carries, so entries and headers must stay as List laid them out.
 * DeleteTinyDiff works straight on the change table and needs no listing. Open must have succeeded
 * before tables are read or changed.
 */
#include "app/core/scenario/DiffReview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/scenario/ScenarioList.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "common/OleDateTime.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;

// Progress in steps of ten: the percentage is rounded to a whole number first, then cut down to
// the ten below. 2 of 3 gives 66.67, then 67, then 60. A total of zero or less gives 0 instead of
// dividing by it.
int ProgressPercent(long current, long total) {
    if (total <= 0) return 0;
    const int p = static_cast<int>(std::nearbyint(100.0 * static_cast<double>(current) / static_cast<double>(total)));
    return p - p % 10;
}

// The previous database is closed and its path forgotten before the new path is checked, so a
// false return leaves nothing open. The path is stored only after the connection has opened, and
// existence is tested with an error code so that an unreadable path gives false rather than a
// filesystem exception.
bool DiffReview::Open(const std::string& path) {
    m_db.Close();
    m_path.clear();
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return false;
    m_db.Open(path, db::OpenMode::ReadWrite);
    m_path = path;
    return true;
}

// Gives the names without their last character, the underscore that ChangeTable appends again:
// "Site_" is offered as "Site". With no database open the list is empty.
std::vector<std::string> DiffReview::ChangeTables() const {
    std::vector<std::string> tables;
    if (!m_db.IsOpen()) return tables;
    for (const auto& t : TablesInCatalogOrder(const_cast<db::Connection&>(m_db)))
        if (t != "_Info_RevisionHistory") tables.push_back(t.substr(0, t.size() - 1));
    return tables;
}

// The match is exact, case included. As the name returned is one the database itself lists,
// callers can put it into SQL once it is quoted; a missing table throws before any statement is
// built.
std::string DiffReview::ChangeTable(const std::string& table) const {
    const std::string name = table + "_";
    for (const auto& t : db::ListTables(m_db))
        if (t == name) return t;
    throw std::runtime_error("The difference database '" + m_path + "' has no change table '" + name + "'.");
}

namespace {

// One row of a change table. The identity keeps the typed values for the WHERE conditions, while
// key is their joined text, used for grouping and counting in memory.
struct DiffRow {
    bool sideA = false;
    std::vector<db::Value> identity;
    std::map<std::string, db::Value> values;
    std::string key;
    long long rowid = 0;  // the order the table holds its rows in
};

std::string Text(const db::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

// Null against a value counts as a difference, even when that value is empty text; two nulls are
// equal. Everything else is compared as text, not as numbers.
bool Differs(const db::Value& a, const db::Value& b) {
    if (a.IsNull() != b.IsNull()) return true;
    return !a.IsNull() && Text(a) != Text(b);
}

// Accepts stored numbers and also text that reads as a number, blanks around it ignored. On false,
// out is left untouched, so callers must test the result first.
bool NumberOf(const db::Value& v, double& out) {
    if (v.Type() == db::ValueType::Integer || v.Type() == db::ValueType::Real) {
        out = v.AsDouble();
        return true;
    }
    if (v.Type() == db::ValueType::Text && IsNumericText(v.AsText())) {
        out = std::stod(std::string(TrimBlanks(v.AsText())));
        return true;
    }
    return false;
}

// The rows of a change table with the identity and value columns it has.
struct TableRows {
    std::vector<std::string> identity, identityTypes, values;  // those present
    std::vector<DiffRow> rows;
};

// Loads the whole change table, restricted to the columns of meta that it really has. Column names
// are matched without regard to ASCII case, but the results keep the spelling of meta. Having no
// identity column at all is an error, since rows could then be neither grouped nor addressed.
TableRows ReadRows(db::Connection& db, const std::string& changeTable, const CompareColumns& meta) {
    TableRows t;
    std::vector<std::string> columns;
    for (const auto& c : db::ListColumns(db, changeTable)) columns.push_back(c.name);
    const auto has = [&](const std::string& c) {
        for (const auto& x : columns)
            if (ToUpperAscii(x) == ToUpperAscii(c)) return true;
        return false;
    };
    // Empty identity names are skipped one by one, so the type is fetched with the same index i to
    // stay beside its column; a missing type counts as TEXT.
    for (std::size_t i = 0; i < meta.identity.size(); ++i)
        if (!meta.identity[i].empty() && has(meta.identity[i])) {
            t.identity.push_back(meta.identity[i]);
            t.identityTypes.push_back(i < meta.identityTypes.size() ? meta.identityTypes[i] : "TEXT");
        }
    for (const auto& v : meta.values) {
        // Unlike the identity names, the first empty value name ends the list; names after it are
        // not read.
        if (v.empty()) break;
        if (has(v)) t.values.push_back(v);
    }
    if (t.identity.empty())
        throw std::runtime_error("The change table '" + changeTable + "' has none of its identity columns.");
    // The select order is a contract with the reading loop below: File_name at 0, the identity
    // columns from 1, then the values, and rowid last.
    std::string order, select = db::QuoteIdentifier("File_name");
    for (const auto& c : t.identity) {
        order += (order.empty() ? "" : ", ") + db::QuoteIdentifier(c);
        select += ", " + db::QuoteIdentifier(c);
    }
    for (const auto& c : t.values) select += ", " + db::QuoteIdentifier(c);
    select += ", rowid";
    // Rows of one identity come out together, and rowid settles their order within it. Pairs
    // relies on this when it matches the i-th new row with the i-th old one.
    db::Statement st = db.Prepare("SELECT " + select + " FROM " + db::QuoteIdentifier(changeTable) + " ORDER BY " +
                                  order + ", rowid");
    while (st.Step()) {
        DiffRow r;
        r.sideA = ToUpperAscii(st.GetText(0)) == "A";
        int col = 1;
        for (std::size_t i = 0; i < t.identity.size(); ++i, ++col) {
            r.identity.push_back(st.GetValue(col));
            r.key += (i ? "\\_\\" : "") + Text(r.identity.back());
        }
        // Every name in t.values gets an entry here, nulls included, which is why later code can
        // use at() on it. After the loop col stands on rowid.
        for (const auto& v : t.values) r.values[v] = st.GetValue(col++);
        r.rowid = st.GetValue(col).AsInt64();
        t.rows.push_back(std::move(r));
    }
    return t;
}

// How often each identity occurs on each side.
struct KeyCounts {
    // Keyed by DiffRow::key. A key that was never counted gives 0 rows and is on neither side.
    std::map<std::string, std::pair<long, long>> sides;  // A rows, B rows
    long Rows(const std::string& key) const {
        const auto it = sides.find(key);
        return it == sides.end() ? 0 : it->second.first + it->second.second;
    }
    bool OnBothSides(const std::string& key) const {
        const auto it = sides.find(key);
        return it != sides.end() && it->second.first > 0 && it->second.second > 0;
    }
};

KeyCounts CountKeys(const TableRows& t) {
    KeyCounts k;
    for (const auto& r : t.rows) {
        auto& slot = k.sides[r.key];
        ++(r.sideA ? slot.first : slot.second);
    }
    return k;
}

// The pairs of modified records among the rows selected: nothing unless the
// new and the old selection hold as many rows; then the i-th new row of an
// identity goes with its i-th old row (an identity whose two sides differ in
// number is left out, rather than paired with another identity's rows).
std::vector<std::pair<const DiffRow*, const DiffRow*>> Pairs(const TableRows& t,
                                                             const std::function<bool(const DiffRow&)>& selected) {
    // The map holds pointers into t.rows, as do the pairs returned, so t must outlive them and its
    // rows must not be moved or added to.
    std::map<std::string, std::pair<std::vector<const DiffRow*>, std::vector<const DiffRow*>>> byKey;
    std::vector<std::string> order;
    std::size_t countA = 0, countB = 0;
    for (const auto& r : t.rows) {
        if (!selected(r)) continue;
        ++(r.sideA ? countA : countB);
        auto& slot = byKey[r.key];
        // The key is noted at its first row only, before that row is pushed. The pairs then follow
        // the order of the rows rather than the sorted order of the map.
        if (slot.first.empty() && slot.second.empty()) order.push_back(r.key);
        (r.sideA ? slot.first : slot.second).push_back(&r);
    }
    std::vector<std::pair<const DiffRow*, const DiffRow*>> pairs;
    // Equal totals do not make each identity even: with X having 2 new and 1 old, and Y 1 new and
    // 2 old, both totals are 3, yet the size test below leaves out X and Y.
    if (countA != countB) return pairs;
    for (const auto& key : order) {
        const auto& [a, b] = byKey[key];
        if (a.size() != b.size()) continue;
        for (std::size_t i = 0; i < a.size(); ++i) pairs.emplace_back(a[i], b[i]);
    }
    return pairs;
}

// Builds the WHERE text and appends its values to params. Placeholders are numbered from the size
// of params, so values already there keep their numbers: with one present, the identity (null, 5)
// gives "first IS NULL AND second = ?2". Nulls need IS NULL because "= NULL" matches no row in
// SQL.
std::string IdentityCondition(const std::vector<std::string>& identity, const std::vector<db::Value>& values,
                              db::Params& params) {
    std::string where;
    for (std::size_t i = 0; i < identity.size(); ++i) {
        where += (i ? " AND " : "") + db::QuoteIdentifier(identity[i]);
        if (values[i].IsNull()) {
            where += " IS NULL";
        } else {
            params.push_back(values[i]);
            where += " = ?" + std::to_string(params.size());
        }
    }
    return where;
}

}  // namespace

// Entries come in the order added, removed, modified, each group with its own index from 1. The
// column description is loaded before cleared is called, so if loading throws, the caller has not
// yet been told to empty its display.
ReviewListing DiffReview::List(const std::string& table, bool added, bool removed, bool modified,
                               const std::function<void(const std::string&)>& status,
                               const std::function<void()>& cleared) {
    const auto show = [&](const std::string& s) {
        if (status) status(s);
    };
    ReviewListing listing;
    listing.table = table;
    listing.summary = "Changed Record: '" + table + "' ";
    const CompareColumns meta = m_loader(table);
    if (cleared) cleared();
    const std::string changeTable = ChangeTable(table);
    // An empty change table returns here with only the table name and the start of the summary,
    // before ReadRows could complain about missing identity columns.
    if (m_db.Scalar("SELECT COUNT(*) FROM " + db::QuoteIdentifier(changeTable)).AsInt64() == 0) return listing;
    const TableRows t = ReadRows(m_db, changeTable, meta);
    if (t.rows.empty()) return listing;
    listing.valueColumns = t.values;
    // The layout others depend on: two fixed headers, the identity columns marked with a trailing
    // *, then the values. Modify and DeleteRecords recover the identity names from that mark.
    listing.headers = {"Index", "Action"};
    for (const auto& c : t.identity) listing.headers.push_back(c + "*");
    for (const auto& c : t.values) listing.headers.push_back(c);

    // An identity is on both sides when it has rows on both (one identity
    // column) or when the table holds it more than once (several).
    const KeyCounts counts = CountKeys(t);
    const bool oneIdentity = t.identity.size() == 1;
    const auto onBothSides = [&](const DiffRow& r) {
        return oneIdentity ? counts.OnBothSides(r.key) : counts.Rows(r.key) > 1;
    };
    // cells holds the identity texts and then the value texts, so cell n belongs to header n + 2.
    // The typed identity is kept too, because the text alone could not tell a null from empty
    // text.
    const auto entry = [&](long index, const std::string& action, const DiffRow& r) {
        ReviewEntry e{std::to_string(index), action, {}, {}, r.identity};
        for (const auto& v : r.identity) e.cells.push_back(Text(v));
        for (const auto& c : t.values) e.cells.push_back(Text(r.values.at(c)));
        return e;
    };
    // Lists the rows that one side has alone: A for added, B for removed. The count goes into the
    // summary even when it is 0, but the separator follows only a group that has rows.
    const auto group = [&](bool sideA, const char* action, const char* what, const char* separator) {
        std::vector<const DiffRow*> rows;
        for (const auto& r : t.rows)
            if (r.sideA == sideA && !onBothSides(r)) rows.push_back(&r);
        // Several identity columns: the rows in the order the table holds them.
        if (!oneIdentity)
            std::stable_sort(rows.begin(), rows.end(), [](const DiffRow* x, const DiffRow* y) { return x->rowid < y->rowid; });
        listing.summary += std::string(action) + " - " + std::to_string(rows.size()) + ", ";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            show(std::string("Reading ") + what + " Record ... " +
                 std::to_string(ProgressPercent(static_cast<long>(i + 1), static_cast<long>(rows.size()))) + " %");
            listing.entries.push_back(entry(static_cast<long>(i + 1), action, *rows[i]));
        }
        // The blank cells match the header count less Index and Action, so a separator is as wide
        // as a record.
        if (!rows.empty()) listing.entries.push_back({separator, "", std::vector<std::string>(listing.headers.size() - 2), {}, {}});
    };
    if (added) {
        show("Pre-processing Added Record ... ");
        group(true, "ADD", "Added", " ");
    }
    if (removed) {
        show("Pre-processing Removed Record ... ");
        group(false, "RMV", "Removed", "  ");
    }
    if (modified) {
        show("Pre-processing Modified Record ... ");
        // The summary counts the A rows taken as modified, not the pairs. An identity with 2 new
        // and 1 old row adds 2 here though Pairs leaves it out.
        long aRows = 0;
        for (const auto& r : t.rows)
            if (r.sideA && onBothSides(r)) ++aRows;
        listing.summary += "MDF - " + std::to_string(aRows);
        const auto pairs = Pairs(t, onBothSides);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            show("Reading Modified Record ... " +
                 std::to_string(ProgressPercent(static_cast<long>(i + 1), static_cast<long>(pairs.size()))) + " %");
            ReviewEntry n = entry(static_cast<long>(i + 1), "MDF-NEW", *pairs[i].first);
            ReviewEntry o = entry(static_cast<long>(i + 1), "MDF-OLD", *pairs[i].second);
            for (std::size_t c = 0; c < t.values.size(); ++c)
                if (Differs(pairs[i].first->values.at(t.values[c]), pairs[i].second->values.at(t.values[c]))) {
                    // red holds positions in cells, not in headers. With two identity columns the
                    // second value is cell 3, and both the new and the old entry are marked.
                    n.red.insert(t.identity.size() + c);
                    o.red.insert(t.identity.size() + c);
                }
            listing.entries.push_back(std::move(n));
            listing.entries.push_back(std::move(o));
        }
    }
    show("");
    return listing;
}

// Writes one value into the selected records and into their cells in the listing. An unknown
// column throws before anything is touched; row numbers past the end, separators and MDF-OLD
// entries are passed over.
void DiffReview::Modify(ReviewListing& listing, const std::vector<std::size_t>& rows, const std::string& column,
                        const std::string& value) {
    const auto it = std::find(listing.valueColumns.begin(), listing.valueColumns.end(), column);
    if (it == listing.valueColumns.end())
        throw std::runtime_error("'" + column + "' is no value column of the table '" + listing.table + "'.");
    // The bracket is the number of identity columns. With 2 of them and 3 values there are 7
    // headers, so the second value is header 2 + 2 + 1 = 5 and its cell is 3.
    const std::size_t header = 2 + (listing.headers.size() - 2 - listing.valueColumns.size()) +
                               static_cast<std::size_t>(it - listing.valueColumns.begin());
    std::vector<std::string> identity;
    for (std::size_t h = 2; h < listing.headers.size() && listing.headers[h].back() == '*'; ++h)
        identity.push_back(listing.headers[h].substr(0, listing.headers[h].size() - 1));
    // The value is tried as a number, then as a date, and is otherwise stored as the text given,
    // with its blanks.
    db::Value typed;
    if (IsNumericText(value)) typed = db::Value(std::stod(std::string(TrimBlanks(value))));
    else if (const OleDateTime d = ParseDateText(std::string(TrimBlanks(value)));
             d.GetStatus() == OleDateTime::Status::Valid)
        typed = db::Value(d);
    else typed = db::Value(value);
    // Whole numbers are stored as integers, so "5" becomes 5 and not 5.0. The limit lies below
    // 2^53, up to which a double holds every whole number exactly.
    if (typed.Type() == db::ValueType::Real && std::floor(typed.AsDouble()) == typed.AsDouble() &&
        std::fabs(typed.AsDouble()) < 9e15)
        typed = db::Value(static_cast<long long>(typed.AsDouble()));
    const std::string changeTable = ChangeTable(listing.table);
    db::Transaction tx(m_db);
    for (std::size_t r : rows) {
        if (r >= listing.entries.size()) continue;
        ReviewEntry& e = listing.entries[r];
        if (e.IsSeparator() || e.action == "MDF-OLD") continue;
        // The new value must be the first parameter, as the statement names it ?1;
        // IdentityCondition then numbers its own from ?2.
        db::Params params{typed};
        std::string where = IdentityCondition(identity, e.identity, params);
        // Both halves of a modified record share the identity, so the side is needed to keep the
        // old row unchanged.
        if (e.action == "MDF-NEW") where += " AND File_name = 'A'";
        m_db.Execute("UPDATE " + db::QuoteIdentifier(changeTable) + " SET " + db::QuoteIdentifier(column) +
                         " = ?1 WHERE " + where,
                     params);
        e.cells[header - 2] = value;
    }
    tx.Commit();
}

// The condition names only the identity, not the side, so for a modified record the rows of A and
// of B both leave the change table.
void DiffReview::DeleteRecords(ReviewListing& listing, std::vector<std::size_t> rows) {
    std::vector<std::string> identity;
    for (std::size_t h = 2; h < listing.headers.size() && listing.headers[h].back() == '*'; ++h)
        identity.push_back(listing.headers[h].substr(0, listing.headers[h].size() - 1));
    const std::string changeTable = ChangeTable(listing.table);
    std::sort(rows.begin(), rows.end());
    // A row number given twice would otherwise erase a second entry, the one that moved into the
    // freed place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    db::Transaction tx(m_db);
    for (std::size_t r : rows) {
        if (r >= listing.entries.size() || listing.entries[r].IsSeparator()) continue;
        db::Params params;
        const std::string where = IdentityCondition(identity, listing.entries[r].identity, params);
        m_db.Execute("DELETE FROM " + db::QuoteIdentifier(changeTable) + " WHERE " + where, params);
    }
    tx.Commit();
    // The listing is changed only after the commit, so a failed delete leaves it as it was.
    // Erasing runs from the back to keep the remaining positions valid: with 2 and 5 selected,
    // erasing 2 first would move entry 5 to 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < listing.entries.size() && !listing.entries[*it].IsSeparator())
            listing.entries.erase(listing.entries.begin() + static_cast<std::ptrdiff_t>(*it));
}

// All tables are dropped in one transaction. A name without a change table throws in ChangeTable,
// before the commit is reached.
void DiffReview::DeleteTables(const std::vector<std::string>& tables) {
    db::Transaction tx(m_db);
    for (const auto& t : tables) m_db.Execute("DROP TABLE " + db::QuoteIdentifier(ChangeTable(t)));
    tx.Commit();
}

// Returns the number of pairs found tiny, not the number of rows deleted.
long DiffReview::DeleteTinyDiff(const std::string& table, const std::function<void(const std::string&)>& status) {
    if (status) status("Processing Modified Record ... ");
    const std::string changeTable = ChangeTable(table);
    const TableRows t = ReadRows(m_db, changeTable, m_loader(table));
    const KeyCounts counts = CountKeys(t);
    const auto modified = [&](const DiffRow& r) { return counts.Rows(r.key) > 1; };
    // No modified record at all: the run ends here, its status left as it is.
    if (std::none_of(t.rows.begin(), t.rows.end(), modified)) return 0;
    const auto pairs = Pairs(t, modified);
    std::vector<const DiffRow*> tiny;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (status)
            status("Reading Modified Record ... " +
                   std::to_string(ProgressPercent(static_cast<long>(i + 1), static_cast<long>(pairs.size()))) + " %");
        bool real = false;
        for (const auto& c : t.values) {
            double a = 0, b = 0;
            if (!NumberOf(pairs[i].first->values.at(c), a) || !NumberOf(pairs[i].second->values.at(c), b)) continue;
            if (a == b) continue;
            // A difference is real from 1 percent of either value on: 100 against 100.5 is tiny,
            // 100 against 102 is real. A zero on one side counts as real and is tested first,
            // which also keeps the divisions from dividing by zero; two zeros were already passed
            // as equal.
            if (a == 0 || b == 0 || std::fabs(a - b) / std::fabs(a) >= 0.01 || std::fabs(a - b) / std::fabs(b) >= 0.01)
                real = true;
        }
        if (!real) tiny.push_back(pairs[i].first);
    }
    // Deleting starts only after all pairs have been judged, and the deletions are committed
    // together.
    db::Transaction tx(m_db);
    for (const DiffRow* r : tiny) {
        db::Params params;
        const std::string where = IdentityCondition(t.identity, r->identity, params);
        m_db.Execute("DELETE FROM " + db::QuoteIdentifier(changeTable) + " WHERE " + where, params);
    }
    tx.Commit();
    if (status) status("The delete process of tiny differences has been done.");
    return static_cast<long>(tiny.size());
}

// Writes the fields in header order, each followed by a comma, so every line ends in one.
// Separators are written as lines of blanks with the same number of fields.
void DiffReview::ExportCsv(const ReviewListing& listing, const std::string& path) {
    OutputFile outFile(path);
    std::ostream& out = outFile.Stream();
    if (!out) throw std::runtime_error("The file '" + path + "' cannot be written.");
    for (const auto& h : listing.headers) out << h << ",";
    out << "\r\n";
    for (const auto& e : listing.entries) {
        out << e.text << "," << e.action << ",";
        for (const auto& c : e.cells) out << c << ",";
        out << "\r\n";
    }
    outFile.Commit();
    if (!out) throw std::runtime_error("The file '" + path + "' cannot be written.");
}

}  // namespace tq::app
