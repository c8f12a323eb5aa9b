/*
 * Builds a new database from declared tables and seed rows. The three public creators pass their
 * table and seed lists to CreateDatabaseFile, which opens a fresh file and hands the connection to
 * CreateTables; that creates tables and indexes first, then sends each seed set through
 * InsertSeedRows and SeedValue. A CreatedFiles object owned by the creator remembers what the call
 * has written and deletes it unless Keep is reached, so Keep must stay the last step.
 */
#include "app/schema/TemplateDatabases.h"

#include "common/TextCase.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/ShapeNoneFile.h"
#include "common/OleDateTime.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/db/Value.h"

namespace fs = std::filesystem;

namespace tq::schema {

namespace {

[[noreturn]] void BadSeed(const TableDef& table, const ColumnDef& column, const std::string& text,
                          const std::string& why) {
    throw std::invalid_argument("Seed value '" + text + "' for " + table.name + "." + column.name + " " + why);
}

std::int64_t ParseWhole(const TableDef& table, const ColumnDef& column, const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character it cannot use and takes neither leading blanks nor a
    // plus sign, so the test on ptr refuses "12 " and "1.5". A number too large for 64 bits also
    // ends here, through ec, before the range test.
    if (text.empty() || ec != std::errc() || ptr != end) BadSeed(table, column, text, "is not a whole number");
    // Long and AutoNumber share the 32-bit range; the two narrower types replace it. 256 passes
    // for an Integer column but is refused for a Byte one.
    std::int64_t lo = -2147483648LL, hi = 2147483647LL;
    if (column.type == FieldType::Byte) lo = 0, hi = 255;
    if (column.type == FieldType::Integer) lo = -32768, hi = 32767;
    if (v < lo || v > hi) BadSeed(table, column, text, "is out of range for the column's type");
    return v;
}


// Removes a file this call created when the call does not finish.
class CreatedFiles {
public:
    void Add(fs::path p) { m_paths.push_back(std::move(p)); }
    // Forgets the paths, which leaves the destructor nothing to delete.
    void Keep() { m_paths.clear(); }
    ~CreatedFiles() {
        for (const auto& p : m_paths) {
            std::error_code ec;  // best effort while an error is already on its way
            fs::remove(p, ec);
        }
    }

private:
    std::vector<fs::path> m_paths;
};

void CreateDatabaseFile(const fs::path& file, const std::vector<TableDef>& tables,
                        const std::vector<SeedRows>& seeds, CreatedFiles& created) {
    // This test must come before created.Add: a file that was already there would otherwise be
    // deleted when the exception unwinds.
    if (fs::exists(file)) throw std::runtime_error("Cannot create " + file.string() + ": the file already exists");
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    db::Connection connection;
    // Registered before Open, so that a file left by a failed open or a failed seed is removed
    // too. The connection is local while the list belongs to the caller, so unwinding destroys the
    // connection before the file is deleted.
    created.Add(file);
    connection.Open(file.string(), db::OpenMode::Create);
    CreateTables(connection, tables, seeds);
    connection.Close();
}

void CreateRegistryDatabase(const std::string& file, const std::vector<TableDef>& tables,
                            const std::vector<SeedRows>& seeds) {
    CreatedFiles created;
    CreateDatabaseFile(fs::path(file), tables, seeds, created);
    created.Keep();
}

}  // namespace

db::Value SeedValue(const TableDef& table, const ColumnDef& column, const std::string& text) {
    // Tested ahead of the type, so a column of any type takes the Null marker, and a Text column
    // cannot be seeded with that very text.
    if (text == kNullValue) return db::Value::Null();
    switch (column.type) {
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
        case FieldType::AutoNumber: return db::Value(static_cast<long long>(ParseWhole(table, column, text)));
        case FieldType::YesNo: {
            const std::string t = ToLowerAscii(text);
            if (t == "-1" || t == "true" || t == "yes") return db::Value(true);
            if (t == "0" || t == "false" || t == "no") return db::Value(false);
            BadSeed(table, column, text, "is not a Yes/No value");
        }
        case FieldType::Single:
        case FieldType::Double:
        case FieldType::Currency: {
            double v = 0;
            const char* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, v);
            // As in ParseWhole the whole text must be used up. from_chars ignores the locale, so
            // "1.5" is read and "1,5" is refused.
            if (text.empty() || ec != std::errc() || ptr != end) BadSeed(table, column, text, "is not a number");
            return db::Value(v);
        }
        case FieldType::DateTime: {
            OleDateTime d = OleDateTime::FromDbText(text);
            if (!d.IsValid()) BadSeed(table, column, text, "is not a date 'YYYY-MM-DD[ HH:MM:SS]'");
            return db::Value(d.ToDbText());
        }
        case FieldType::Text:
            if (static_cast<int>(CharacterCount(text)) > TextWidth(column))
                BadSeed(table, column, text, "is wider than " + std::to_string(TextWidth(column)) + " characters");
            return db::Value(text);
        case FieldType::Memo: return db::Value(text);
    }
    BadSeed(table, column, text, "has a column type without a conversion");
}

void InsertSeedRows(db::Connection& connection, const std::vector<TableDef>& tables, const SeedRows& seeds) {
    const TableDef* table = FindTable(tables, seeds.table);
    if (!table) throw std::invalid_argument("Seed rows name undeclared table " + seeds.table);
    std::vector<const ColumnDef*> columns;
    std::string sql = "INSERT INTO " + db::QuoteIdentifier(table->name) + " (";
    std::string values;
    // Builds one statement for the whole set: columns A and B give (A, B) VALUES (?1, ?2). The
    // vector keeps the definitions in the same order, so index i serves the name, the marker and
    // the conversion of row[i].
    for (std::size_t i = 0; i < seeds.columns.size(); ++i) {
        const ColumnDef* c = table->FindColumn(seeds.columns[i]);
        if (!c) throw std::invalid_argument("Seed rows of " + table->name + " name undeclared column " + seeds.columns[i]);
        columns.push_back(c);
        if (i) sql += ", ", values += ", ";
        sql += db::QuoteIdentifier(c->name);
        values += "?" + std::to_string(i + 1);
    }
    sql += ") VALUES (" + values + ")";
    db::Statement insert = connection.Prepare(sql);
    for (std::size_t r = 0; r < seeds.rows.size(); ++r) {
        const auto& row = seeds.rows[r];
        // Checked row by row, so earlier rows of the set are already inserted when a bad one
        // throws; undoing them is left to the transaction of the caller.
        if (row.size() != columns.size())
            throw std::invalid_argument("Seed row " + std::to_string(r + 1) + " of " + table->name + " has " +
                                        std::to_string(row.size()) + " values for " +
                                        std::to_string(columns.size()) + " columns");
        db::Params params;
        params.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) params.push_back(SeedValue(*table, *columns[i], row[i]));
        insert.Reset();
        insert.BindAll(params);
        insert.Execute();
    }
}

void CreateTables(db::Connection& connection, const std::vector<TableDef>& tables,
                  const std::vector<SeedRows>& seeds) {
    db::Transaction transaction(connection);
    for (const auto& t : tables) {
        connection.Execute(CreateTableSql(t));
        for (const auto& sql : CreateIndexSql(t)) connection.Execute(sql);
    }
    // All tables exist by now, so a seed set may fill any declared table whatever its place in the
    // list.
    for (const auto& s : seeds) InsertSeedRows(connection, tables, s);
    transaction.Commit();
}

void CreateCaseDatabase(const std::string& folder) {
    const fs::path dir(folder);
    const fs::path shapeFile = dir / "Shape_None.dat";
    CreatedFiles created;
    // Asked before anything is written: a shape file that was there earlier stays out of the list,
    // so a later failure does not delete it.
    const bool shapeExisted = fs::exists(shapeFile);
    CreateDatabaseFile(dir / kCaseDatabaseName, CaseTables(), CaseSeeds(), created);
    if (!shapeExisted) created.Add(shapeFile);
    WriteShapeNoneFile(dir.string());
    created.Keep();
}

void CreateSystemDatabase(const std::string& file) { CreateRegistryDatabase(file, SystemTables(), SystemSeeds()); }

void CreateProjectDatabase(const std::string& file) { CreateRegistryDatabase(file, ProjectTables(), ProjectSeeds()); }

}  // namespace tq::schema
