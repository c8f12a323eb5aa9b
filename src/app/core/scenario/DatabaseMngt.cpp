/*
 * Defines the scenario functions and the ChangeRow and ScenarioMetadata methods so that a call
 * ends in a std::logic_error carrying a name. The bodies hand that name to one local helper and
 * read none of their arguments, so no database, log or callback is touched before the throw. A
 * caller gets no result and has to catch the exception.
 */
#include "app/core/scenario/DatabaseMngt.h"

#include <stdexcept>

namespace tq::app {

namespace {
// [[noreturn]] lets the non-void functions below end in this call without a return statement. The
// text is what plus a fixed ending: "GetIDColumn" gives "GetIDColumn not built yet".
[[noreturn]] void NotBuilt(const char* what) { throw std::logic_error(std::string(what) + " not built yet"); }
}  // namespace

// Set, Has and Get pass the same class name, so the message alone does not tell which was called.
void ChangeRow::Set(const std::string&, db::Value) { NotBuilt("ChangeRow"); }
bool ChangeRow::Has(const std::string&) const { NotBuilt("ChangeRow"); }
const db::Value& ChangeRow::Get(const std::string&) const { NotBuilt("ChangeRow"); }
const std::vector<std::string>& ScenarioTables() { NotBuilt("ScenarioTables"); }
std::string GetIDColumn(const std::string&) { NotBuilt("GetIDColumn"); }
bool IsLongKeyTable(const std::string&) { NotBuilt("IsLongKeyTable"); }
// Both Load overloads and Declared likewise report only the class name.
ScenarioMetadata ScenarioMetadata::Load(const std::string&) { NotBuilt("ScenarioMetadata"); }
ScenarioMetadata ScenarioMetadata::Load(db::Connection&) { NotBuilt("ScenarioMetadata"); }
ScenarioMetadata ScenarioMetadata::Declared() { NotBuilt("ScenarioMetadata"); }
ColumnCompareInfo ScenarioMetadata::LoadColumnCompare(const std::string&) const { NotBuilt("LoadColumnCompare"); }
std::vector<ColumnDefinition> ScenarioMetadata::LoadColumnDef(const std::string&, db::Connection&,
                                                              const std::string&) const {
    NotBuilt("LoadColumnDef");
}
bool CheckDependencies(const ScenarioMetadata&, const std::string&, const ChangeRow&, db::Connection&, std::ostream&,
                       const std::string&) {
    NotBuilt("CheckDependencies");
}
std::string GetStagingSelect(const std::string&, const std::string&) { NotBuilt("GetStagingSelect"); }
void CreateStagingTable(const std::string&, db::Connection&, const std::string&) { NotBuilt("CreateStagingTable"); }
bool CompareSchemas(const std::string&, const std::string&, const ScenarioEnv&) { NotBuilt("CompareSchemas"); }
// The throw bypasses the kDiff* codes, so checking the returned int does not catch this case.
int CreateDifferenceDatabase(const std::string&, const std::string&, const std::string&, const std::string&,
                             const ScenarioEnv&) {
    NotBuilt("CreateDifferenceDatabase");
}
long ApplyScenario(const std::string&, const std::string&, std::ostream&, const ScenarioEnv&) {
    NotBuilt("ApplyScenario");
}
void AddScenarioHistory(db::Connection&, const std::string&, const std::string&) { NotBuilt("AddScenarioHistory"); }
// A throw here is distinct from an empty sql, which means that no rule gives a SELECT.
LookupQuery GetNameLookupSelect(const std::string&, const ColumnDefinition&, const ChangeRow&) {
    NotBuilt("GetNameLookupSelect");
}

}  // namespace tq::app
