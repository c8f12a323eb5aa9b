/*
 * Assembles the case database's tables and seed rows from the network and unit families, on first
 * use. The table list must pass CheckDeclaration before it is handed out, so case table lookups
 * work on names that are unique whatever their letter case. Names are compared in ASCII lower
 * case.
 */
#include "app/schema/CaseSchema.h"

#include "common/TextCase.h"

#include <stdexcept>
#include <unordered_set>

#include "app/schema/SchemaSql.h"

namespace tq::schema {

namespace {

std::vector<TableDef> BuildCaseTables() {
    std::vector<TableDef> tables = NetworkCaseTables();
    for (auto& t : UnitCaseTables()) tables.push_back(std::move(t));
    CheckDeclaration(tables, "case");
    return tables;
}

std::vector<SeedRows> BuildCaseSeeds() {
    std::vector<SeedRows> seeds = NetworkCaseSeeds();
    for (auto& s : UnitCaseSeeds()) seeds.push_back(std::move(s));
    return seeds;
}

}  // namespace

void CheckDeclaration(const std::vector<TableDef>& tables, const std::string& what) {
    // Tables and indexes share one name space in an SQLite database.
    std::unordered_set<std::string> names;
    for (const auto& t : tables) {
        try {
            ValidateTable(t);
        } catch (const std::invalid_argument& e) {
            // Rethrown as logic_error so that the message also names the database.
            throw std::logic_error("The " + what + " database declaration is invalid: " + e.what());
        }
        // The second member is false when the name is already present, so "Bus" after "BUS"
        // throws.
        if (!names.insert(ToLowerAscii(t.name)).second)
            throw std::logic_error("The " + what + " database declares table " + t.name + " twice");
        for (const auto& idx : t.indexes)
            if (!names.insert(ToLowerAscii(idx.name)).second)
                throw std::logic_error("The " + what + " database declares the name " + idx.name +
                                       " twice (index of table " + t.name + ")");
    }
}

const std::vector<TableDef>& CaseTables() {
    // A static local is initialised once even with concurrent callers; if building throws, the
    // next call tries again.
    static const std::vector<TableDef> tables = BuildCaseTables();
    return tables;
}

const std::vector<SeedRows>& CaseSeeds() {
    static const std::vector<SeedRows> seeds = BuildCaseSeeds();
    return seeds;
}

// The pointer refers into tables, so it is valid only while that vector lives unchanged.
const TableDef* FindTable(const std::vector<TableDef>& tables, std::string_view name) {
    const std::string key = ToLowerAscii(name);
    for (const auto& t : tables)
        if (ToLowerAscii(t.name) == key) return &t;
    return nullptr;
}

const TableDef* FindCaseTable(std::string_view name) { return FindTable(CaseTables(), name); }

std::string ChangeTableName(std::string_view caseTable) { return std::string(caseTable) + "_"; }

}  // namespace tq::schema
