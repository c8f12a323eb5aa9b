/*
 * Writes a whole database as text: for each table its columns, then its indexes, then its rows.
 * Indexes are sorted by name and rows by their text, so the order in which they were created or
 * inserted does not show. The path overload opens a connection and hands it to the other, which
 * does the work through the helpers above it.
 */
#include "app/schema/DatabaseDump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/db/Value.h"

namespace tq::schema {

namespace {

// Text in single quotes, quotes doubled, control characters escaped, so that
// every row stays on one line.
std::string QuoteText(const std::string& s) {
    std::string out = "'";
    // Unsigned, so bytes from 0x80 up do not turn negative and pass the test for control
    // characters; UTF-8 text goes through unchanged.
    for (unsigned char ch : s) {
        if (ch == '\'') {
            out += "''";
        } else if (ch == '\\') {
            // Doubled so that a backslash in the data cannot be mistaken for the start of an
            // escape written below.
            out += "\\\\";
        } else if (ch < 0x20 || ch == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "'";
}

std::string ValueText(const db::Value& v) {
    switch (v.Type()) {
        case db::ValueType::Null: return "NULL";
        case db::ValueType::Integer: return std::to_string(v.Integer());
        case db::ValueType::Real: {
            std::string t = v.AsText();
            // 5 becomes 5.0, while 1e20 stays as it is; the n keeps inf and nan from getting a
            // suffix.
            if (t.find_first_of(".eEn") == std::string::npos) t += ".0";  // a real stays visibly real
            return t;
        }
        case db::ValueType::Text: return QuoteText(v.Text());
    }
    // Reached for a value whose type is none of the four cases above.
    return "?";
}

void DumpIndexes(const db::Connection& connection, const std::string& table, std::string& out) {
    struct Index {
        std::string name;
        bool unique;
        std::string origin;
    };
    std::vector<Index> indexes;
    {
        db::Statement list(connection, "SELECT name, \"unique\", origin FROM pragma_index_list(?1)");
        list.BindText(1, table);
        while (list.Step()) indexes.push_back({list.GetText(0), list.GetInt(1) != 0, list.GetText(2)});
    }
    std::sort(indexes.begin(), indexes.end(), [](const Index& a, const Index& b) { return a.name < b.name; });
    for (const auto& idx : indexes) {
        if (idx.origin == "pk") continue;  // shown with the columns
        std::string cols;
        // Column order is part of an index: (A, B) and (B, A) serve different lookups, hence the
        // order by seqno.
        db::Statement info(connection, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
        info.BindText(1, idx.name);
        while (info.Step()) {
            if (!cols.empty()) cols += ", ";
            cols += info.GetText(0);
        }
        out += "  index " + idx.name + (idx.unique ? " unique" : "") + " (" + cols + ")\n";
    }
}

}  // namespace

std::string DumpDatabase(const db::Connection& connection) {
    std::string out;
    for (const auto& table : db::ListTables(connection)) {
        out += "table " + table + "\n";
        const auto columns = db::ListColumns(connection, table);
        for (const auto& c : columns) {
            out += "  column " + c.name + " " + (c.declaredType.empty() ? "(none)" : c.declaredType);
            if (c.notNull) out += " not-null";
            if (c.hasDefault) out += " default " + c.defaultSql;
            if (c.primaryKeyPosition > 0) out += " key " + std::to_string(c.primaryKeyPosition);
            // BINARY is SQLite's default collation, so only a differing one is printed.
            if (!c.collation.empty() && c.collation != "BINARY") out += " collate " + c.collation;
            if (c.autoIncrement) out += " autoincrement";
            out += "\n";
        }
        DumpIndexes(connection, table, out);
        std::vector<std::string> rows;
        // A table name cannot be bound as a parameter, so it is quoted into the statement.
        db::Statement select(connection, "SELECT * FROM " + db::QuoteIdentifier(table));
        const int n = select.ColumnCount();
        while (select.Step()) {
            std::string row = "  row ";
            for (int i = 0; i < n; ++i) {
                if (i) row += " | ";
                row += ValueText(select.GetValue(i));
            }
            rows.push_back(std::move(row));
        }
        // The sort compares text, so a row starting with 10 comes before one starting with 9;
        // duplicate rows are kept. All rows of a table are in memory at this point.
        std::sort(rows.begin(), rows.end());
        for (const auto& r : rows) out += r + "\n";
    }
    return out;
}

std::string DumpDatabase(const std::string& path) {
    db::Connection connection(path, db::OpenMode::ReadOnly);
    return DumpDatabase(connection);
}

}  // namespace tq::schema
