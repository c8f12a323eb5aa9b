// Families of unit, market and parameter tables of the case database, and the
// small builders their declarations are written with. Internal to the schema.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/schema/CaseSchemaParts.h"

namespace tq::schema::units {

// One column under construction: Long("BusID").Def("0").NotNull().Since(20160501).
class Column {
public:
    Column(std::string name, FieldType type, int size = 0) {
        def_.name = std::move(name);
        def_.type = type;
        def_.size = size;
    }
    Column& Def(std::string sqlLiteral) { def_.defaultValue = std::move(sqlLiteral); return *this; }
    Column& NotNull() { def_.required = true; return *this; }
    Column& Since(int stamp) { def_.added = stamp; return *this; }
    const ColumnDef& def() const { return def_; }

private:
    ColumnDef def_;
};

inline Column Byte(std::string n) { return {std::move(n), FieldType::Byte}; }
inline Column Int(std::string n) { return {std::move(n), FieldType::Integer}; }
inline Column Long(std::string n) { return {std::move(n), FieldType::Long}; }
inline Column Single(std::string n) { return {std::move(n), FieldType::Single}; }
inline Column Double(std::string n) { return {std::move(n), FieldType::Double}; }
inline Column YesNo(std::string n) { return {std::move(n), FieldType::YesNo}; }
inline Column Date(std::string n) { return {std::move(n), FieldType::DateTime}; }
inline Column Memo(std::string n) { return {std::move(n), FieldType::Memo}; }
inline Column AutoNumber(std::string n) { return {std::move(n), FieldType::AutoNumber}; }
inline Column Text(std::string n, int size = 255) { return {std::move(n), FieldType::Text, size}; }

// Numbered columns, prefixes interleaved: Series({"L", "M"}, 1, 5, ...) gives
// L1, M1, L2, M2, ... L5, M5.
inline std::vector<Column> Series(const std::vector<std::string>& prefixes, int from, int to, FieldType type,
                                  int since = 0) {
    std::vector<Column> out;
    for (int i = from; i <= to; ++i)
        for (const auto& p : prefixes) {
            out.emplace_back(p + std::to_string(i), type);
            if (since) out.back().Since(since);
        }
    return out;
}

// The same default for every column of a series.
inline std::vector<Column> WithDefault(std::vector<Column> cs, const std::string& sqlLiteral) {
    for (auto& c : cs) c.Def(sqlLiteral);
    return cs;
}

inline void AppendColumns(std::vector<ColumnDef>& out, const Column& c) { out.push_back(c.def()); }
inline void AppendColumns(std::vector<ColumnDef>& out, const std::vector<Column>& cs) {
    for (const auto& c : cs) out.push_back(c.def());
}

// A table created by the step of stamp `since` (0: the template); a column
// without a stamp of its own takes the table's.
template <class... Items>
TableDef Table(std::string name, int since, const Items&... items) {
    TableDef t;
    t.name = std::move(name);
    t.added = since;
    (AppendColumns(t.columns, items), ...);
    for (auto& c : t.columns)
        if (c.added == 0) c.added = since;
    return t;
}

inline TableDef Keyed(TableDef t, std::vector<std::string> key) {
    t.primaryKey = std::move(key);
    return t;
}

inline IndexDef UniqueIndex(std::string name, std::vector<std::string> columns) {
    return IndexDef{std::move(name), std::move(columns), true};
}

// The families; UnitCaseTables() and UnitCaseSeeds() concatenate them.
std::vector<TableDef> PostContingencyTables();
std::vector<TableDef> TransactionTables();
std::vector<TableDef> ReserveShapeTables();
std::vector<TableDef> GeneratorTables();
std::vector<TableDef> FuelEmissionTables();
std::vector<TableDef> HydroStorageTables();
std::vector<TableDef> MarketTables();
std::vector<TableDef> SimulationControlTables();

std::vector<SeedRows> PostContingencySeeds();
std::vector<SeedRows> ReserveShapeSeeds();
std::vector<SeedRows> GeneratorSeeds();
std::vector<SeedRows> FuelEmissionSeeds();
std::vector<SeedRows> HydroStorageSeeds();
std::vector<SeedRows> SimulationControlSeeds();

}  // namespace tq::schema::units
