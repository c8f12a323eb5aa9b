/*
 * Reads a comma-separated file into memory, infers a type for each column and writes the rows to a
 * new SQLite table. CSV2MDB does the whole import: it checks the input, splits lines with
 * ParseCsvFields, and creates and fills the table in one transaction, so no half-filled table is
 * left behind. ScanCsvField does the splitting one field at a time and can also be called
 * directly, under either of two sets of quoting rules.
 */
#include "app/core/shell/CsvImport.h"

#include "app/prompt/Prompt.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

enum class ColumnKind { Integer, Real, Text };

// True only if the whole text is one integer that fits 64 bits: "-12" passes, "12.0" does not, and
// 9223372036854775808 fails through errno, which makes its column REAL. errno is cleared first
// because strtoll sets it on an error but does not reset it on success.
bool IsWhole(const std::string& t) {
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    (void)std::strtoll(t.c_str(), &end, 10);
    return errno == 0 && end == t.c_str() + t.size();
}

bool IsNumber(const std::string& t) {
    if (t.empty()) return false;
    char* end = nullptr;
    (void)std::strtod(t.c_str(), &end);
    // strtod also takes "inf", "nan" and hexadecimal: those stay text.
    if (end != t.c_str() + t.size()) return false;
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    return true;
}

}  // namespace

std::string ProposeCsvTableName(const std::string& csvPath, std::string_view currentName) {
    // A name already typed is given back as it is, blanks included; CSV2MDB trims it. For a new
    // one only the last extension goes: load.v2.csv gives load.v2.
    if (!Trim(currentName).empty()) return std::string(currentName);
    return fs::path(csvPath).stem().string();
}

// The caller starts with pos 0 and goes on while pos <= line.size(). For "a," the first call stops
// at the comma and leaves pos at 2, equal to the size, so a second call gives the empty last field
// and sets pos to 3, which ends the loop.
std::string ScanCsvField(std::string_view line, std::size_t& pos, CsvFieldRules rules) {
    std::string field;
    if (rules == CsvFieldRules::Exchange) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos < line.size() && line[pos] == '"') {
            // A quoted value: runs to its closing quote ("" stands for one
            // quote); whatever follows up to the comma is dropped.
            ++pos;
            while (pos < line.size()) {
                // The field "a""b" x gives a"b, and the x is dropped. Without a closing quote the
                // value runs to the end of the line.
                const char c = line[pos++];
                if (c != '"') {
                    field += c;
                } else if (pos < line.size() && line[pos] == '"') {
                    field += '"';
                    ++pos;
                } else {
                    break;
                }
            }
            while (pos < line.size() && line[pos] != ',') ++pos;
        } else {
            while (pos < line.size() && line[pos] != ',') field += line[pos++];
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
        }
    } else {
        // A quote may open anywhere in the field, not just at its start: ab"c,d"e gives abc,de,
        // since the comma counts as text while quoted is set.
        bool quoted = false;
        while (pos < line.size()) {
            const char c = line[pos];
            if (quoted) {
                if (c == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        field += '"';
                        // Steps over the first quote of the pair; the common ++pos below steps
                        // over the second.
                        ++pos;
                    } else {
                        quoted = false;
                    }
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                break;
            } else {
                field += c;
            }
            ++pos;
        }
    }
    // Leaving pos at line.size() would look like a comma at the end of the line and yield one
    // empty field too many.
    if (pos < line.size()) ++pos;  // the comma
    else pos = line.size() + 1;    // past the line: no field follows
    return field;
}

std::vector<std::string> ParseCsvFields(std::string_view line, CsvFieldRules rules) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos <= line.size()) fields.push_back(ScanCsvField(line, pos, rules));
    return fields;
}

// All lines are read and checked before the table is created, so an error in the file is reported
// before any row is written. The rows are held in memory for this, since a column's type is known
// only after its last value.
bool CSV2MDB(Prompt& prompt, const std::string& csvPath, const std::string& dbPath, std::string_view tableName,
             std::string_view headerRow) {
    std::error_code ec;
    if (!fs::is_regular_file(csvPath, ec)) {
        prompt.MessageBox("The selected CSV file does not exist.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    const std::string table = Trim(tableName);
    // SQLite reserves names that begin with sqlite_ for itself, in any letter case.
    if (table.empty() || Lower(table).rfind("sqlite_", 0) == 0) {
        prompt.MessageBox("'" + table + "' cannot be a table name.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const std::string rowText = Trim(headerRow);
    // IsWhole comes first and rules out text and overflow, so the conversion can be relied on;
    // what remains to refuse is 0 and below.
    if (!IsWhole(rowText) || std::strtoll(rowText.c_str(), nullptr, 10) < 1) {
        prompt.MessageBox("Row Number of Header should be a whole number of at least 1.", MsgButtons::OK,
                          MsgIcon::Exclamation);
        return false;
    }
    const long long header = std::strtoll(rowText.c_str(), nullptr, 10);

    bool create = false;
    if (!fs::exists(dbPath, ec)) {
        if (prompt.MessageBox("The selected MDB file does not exist.\nContinue to create one based on the selection?",
                              MsgButtons::OKCancel, MsgIcon::Exclamation) != MsgResult::OK)
            return false;
        create = true;
    }
    try {
        tq::db::Connection db(dbPath, create ? tq::db::OpenMode::Create : tq::db::OpenMode::ReadWrite);
        // SQLite refuses a second table whose name differs only in case.
        if (db.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", {table}).AsInt64() > 0) {
            // The query does not filter by type, so a view or an index of that name is refused as
            // well.
            prompt.MessageBox("The selected table name existes in the Access database.\nPlease select any other one.",
                              MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }

        std::ifstream in(csvPath, std::ios::binary);
        std::string line;
        long long number = 0;
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> rows;
        // Lines are cut before quotes are looked at, so a quoted field cannot run over a line
        // break. Every line counts in number, blank ones too: header 3 means the third line of the
        // file.
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++number;
            if (number < header) continue;
            if (number == header) {
                names = ParseCsvFields(line);
                continue;
            }
            if (Trim(line).empty()) continue;
            std::vector<std::string> fields = ParseCsvFields(line);
            // A row may be shorter than the header, its missing fields becoming Null, but not
            // longer. Under the header a,b the row "1,2," has three fields and stops the import.
            if (fields.size() > names.size())
                throw std::runtime_error("'" + csvPath + "', line " + std::to_string(number) + ": " +
                                         std::to_string(fields.size()) + " fields where the header has " +
                                         std::to_string(names.size()) + ".");
            fields.resize(names.size());
            rows.push_back(std::move(fields));
        }
        if (number < header)
            throw std::runtime_error("'" + csvPath + "' has no line " + std::to_string(header) + " for the header.");

        std::set<std::string> seen;
        for (std::size_t c = 0; c < names.size(); ++c) {
            names[c] = Trim(names[c]);
            // A blank third heading becomes F3. The test for duplicates comes after this, so a
            // real column F3 beside it is reported.
            if (names[c].empty()) names[c] = "F" + std::to_string(c + 1);
            // Compared in lower case because SQLite does not tell column names apart by letter
            // case.
            if (!seen.insert(Lower(names[c])).second)
                throw std::runtime_error("'" + csvPath + "', line " + std::to_string(header) + ": the column '" +
                                         names[c] + "' appears twice.");
        }
        // Each column starts as the narrowest kind and only ever widens, so earlier values stay
        // valid: 1, 2.5, x takes it from Integer to Real to Text. A column with no values at all
        // stays INTEGER.
        std::vector<ColumnKind> kinds(names.size(), ColumnKind::Integer);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < names.size(); ++c) {
                const std::string v = Trim(row[c]);
                if (v.empty() || kinds[c] == ColumnKind::Text) continue;
                // Both tests run on the same value, so "x" in an Integer column passes through
                // Real to Text at once.
                if (kinds[c] == ColumnKind::Integer && !IsWhole(v)) kinds[c] = ColumnKind::Real;
                if (kinds[c] == ColumnKind::Real && !IsNumber(v)) kinds[c] = ColumnKind::Text;
            }

        std::string create_sql = "CREATE TABLE " + tq::db::QuoteIdentifier(table) + " (";
        std::string insert_sql = "INSERT INTO " + tq::db::QuoteIdentifier(table) + " VALUES (";
        for (std::size_t c = 0; c < names.size(); ++c) {
            const char* type = kinds[c] == ColumnKind::Integer ? " INTEGER" : kinds[c] == ColumnKind::Real ? " REAL" : " TEXT";
            create_sql += (c ? ", " : "") + tq::db::QuoteIdentifier(names[c]) + type;
            insert_sql += (c ? ", ?" : "?") + std::to_string(c + 1);
        }
        create_sql += ")";
        insert_sql += ")";

        // Covers the CREATE TABLE as well as the rows. An exception before Commit leaves the
        // database without the new table.
        tq::db::Transaction tx(db);
        db.Execute(create_sql);
        tq::db::Statement st = db.Prepare(insert_sql);
        for (const auto& row : rows) {
            st.Reset();
            for (std::size_t c = 0; c < names.size(); ++c) {
                const std::string v = Trim(row[c]);
                // SQLite numbers parameters from 1, matching the ?1, ?2 built into insert_sql.
                const int p = static_cast<int>(c + 1);
                // A field of blanks alone becomes Null even in a TEXT column. Numbers are
                // converted from the trimmed value, while text is stored with its outer blanks.
                if (v.empty()) st.BindNull(p);
                else if (kinds[c] == ColumnKind::Integer) st.BindInt64(p, std::strtoll(v.c_str(), nullptr, 10));
                else if (kinds[c] == ColumnKind::Real) st.BindDouble(p, std::strtod(v.c_str(), nullptr));
                else st.BindText(p, row[c]);
            }
            st.Execute();
        }
        tx.Commit();
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    prompt.MessageBox("Data in Excel CSV file is successfully imported into Access database.", MsgButtons::OK,
                      MsgIcon::Information);
    return true;
}

}  // namespace tq::app
