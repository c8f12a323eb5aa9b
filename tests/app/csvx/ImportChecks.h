// What the CSV tests and the CSV fuzzer share (header only): the check of
// what an import may not leave in a case (a text in a column declared as a
// number, or a number that is not finite) and the text helpers that make bad
// files from exported ones.
#pragma once

#include "app/schema/CaseSchema.h"
#include "common/ValueRanges.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tq::test {

// A file's bytes ("" when it cannot be read).
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A line's fields as written (quotes kept), split at the commas outside quotes.
inline std::vector<std::string> RawFields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

inline std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
    return line;
}

// The lines of a file (CR LF removed).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The lines joined by CR LF.
inline std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The first stored value of the case that breaks the rule, as
// "Table.Column rowid N: 'text'"; "" when there is none.
inline std::string StoredValueProblem(db::Connection& database) {
    std::vector<std::string> tables;
    {
        db::Statement st = database.Prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
        while (st.Step()) tables.push_back(st.GetText(0));
    }
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    for (const std::string& table : tables) {
        std::vector<std::string> numbers;
        {
            db::Statement st = database.Prepare("SELECT name, upper(type) FROM pragma_table_info(?1)");
            st.Bind(1, db::Value(table));
            while (st.Step()) {
                const std::string type = st.GetText(1);
                if (type.find("INT") != std::string::npos || type.find("REAL") != std::string::npos ||
                    type.find("DOUB") != std::string::npos || type.find("FLOA") != std::string::npos)
                    numbers.push_back(st.GetText(0));
            }
        }
        for (const std::string& column : numbers) {
            // A real that is not finite gives x - x = NaN, which SQLite reads as NULL.
            db::Statement st = database.Prepare("SELECT rowid, CAST(" + quoted(column) + " AS TEXT) FROM " + quoted(table) +
                                                " WHERE typeof(" + quoted(column) + ") = 'text' OR (typeof(" +
                                                quoted(column) + ") = 'real' AND (" + quoted(column) + " - " +
                                                quoted(column) + ") IS NOT 0.0) LIMIT 1");
            if (st.Step())
                return table + "." + column + " rowid " + std::to_string(st.GetInt64(0)) + ": '" + st.GetText(1) + "'";
        }
    }
    return {};
}

// The first stored number of the case that the engine refuses as it loads
// the case, as "Table.Column rowid N: 'text'": a fraction in a column of
// whole numbers (declared Byte, Integer or Long, or read as whole numbers), a
// whole number beyond 32 bits, or a value outside the range of the column's
// family; "" when there is none.
inline std::string EngineValueProblem(db::Connection& database) {
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    for (const schema::TableDef& table : schema::CaseTables()) {
        if (!database.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                             {db::Value(table.name)})
                 .AsInt64())
            continue;
        for (const schema::ColumnDef& column : table.columns) {
            using schema::FieldType;
            const FieldType type = column.type;
            const bool whole = type == FieldType::Byte || type == FieldType::Integer || type == FieldType::Long ||
                               type == FieldType::AutoNumber || value_ranges::ReadAsWhole(table.name, column.name);
            const value_ranges::Family family = value_ranges::FamilyOf(table.name, column.name);
            if (!whole && family == value_ranges::Family::None) continue;
            const std::string c = quoted(column.name);
            std::string where = "typeof(" + c + ") IN ('integer', 'real') AND (0";
            if (whole) where += " OR " + c + " <> CAST(" + c + " AS INTEGER) OR abs(" + c + ") > 2147483647";
            if (family != value_ranges::Family::None)
                where += " OR " + c + " < " + std::to_string(value_ranges::FamilyLowest(family)) + " OR " + c + " > " +
                         std::to_string(value_ranges::FamilyHighest(family));
            db::Statement st = database.Prepare("SELECT rowid, CAST(" + c + " AS TEXT) FROM " + quoted(table.name) +
                                                " WHERE " + where + ") LIMIT 1");
            if (st.Step())
                return table.name + "." + column.name + " rowid " + std::to_string(st.GetInt64(0)) + ": '" +
                       st.GetText(1) + "'";
        }
    }
    return {};
}

}  // namespace tq::test
