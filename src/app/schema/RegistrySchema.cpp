// The system database "TQ System.mdb" (workspaces, the registry of projects
// and cases, the scenario tools' metadata), the project database
// "TQ Project.mdb" and the fixed tables of scenario databases.
#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaBuild.h"
#include "app/schema/ScenarioMetadata.h"

namespace tq::schema {

using namespace build;
using enum FieldType;

namespace {

// Two of these tables, ColumnDef and ColumnCompare, share one layout and are filled from
// ScenarioMetadataSeeds. EnsureScenarioMetadata looks both up here by name when it has to create
// them, so their names must agree with the seeds.
std::vector<TableDef> BuildSystemTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("Workspace", 0, {
        Col("WorkspaceID", AutoNumber),
        Col("Name", Text, 50),
        Col("Date", DateTime),
        Col("Author", Text, 20),
        Col("Description", Text, 255),
    }));
    // The default of 1 for WorkspaceID matches the seeded workspace, so a relation written without
    // a workspace belongs to the default one.
    tables.push_back(Table("WSProjRelation", 0, {
        Col("PKey", AutoNumber),
        Col("WorkspaceID", Long, 0, "1"),
        Col("ProjectID", Long),
        Col("Comments", Text, 255),
    }));
    tables.push_back(Table("Projects", 0, {
        Col("ProjectID", AutoNumber),
        Col("ProjectName", Text, 255),
        Col("Location", Text, 255),
        Col("Author", Text, 255),
        Col("DateOfCreation", DateTime),
        Col("Description", Text, 255),
    }));
    // ProjectID is a plain number here because the counter belongs to Projects; a Cases row has to
    // be given the value of its project.
    tables.push_back(Table("Cases", 0, {
        Col("CaseID", AutoNumber),
        Col("CaseName", Text, 255),
        Col("ProjectID", Long),
        Col("Description", Text, 255),
        Col("Author", Text, 255),
        Col("DateOfCreation", DateTime),
        Col("DateOfLastAccess", DateTime),
        Col("DateOfLastSimulation", DateTime),
    }));
    // How the scenario tools compare the columns of each case table: one row
    // per attribute of one column of one table.
    for (const char* name : {"ColumnDef", "ColumnCompare"})
        tables.push_back(Table(name, 0, {
            Col("Table", Text, 255),
            Col("Attribute", Text, 255),
            Col("Column", Text, 255),
            Col("Value", Text, 255),
        }));
    // The table and its columns carry the same stamp. The seed rows name these four columns, so
    // renaming one here means changing the seeds too.
    tables.push_back(Table("Depen_Relationship", 20111201, {
        Col("DepenTbl", Text, 255, "", 20111201),
        Col("ParentTbl", Text, 255, "", 20111201),
        Col("DepColumn", Text, 255, "", 20111201),
        Col("ParentColumn", Text, 255, "", 20111201),
    }));
    // The check runs on the finished list, when SystemTables is first called.
    CheckDeclaration(tables, "system");
    return tables;
}

// Seed values are written as text whatever the column type, in the order of the column names given
// before them. A value out of place would land in the wrong column.
std::vector<SeedRows> BuildSystemSeeds() {
    // A dependency row reads as child table, parent table, child column, parent column:
    // Branch.FromBus holds a Bus.BusID. Branch needs two rows for Bus because it has a bus at both
    // ends.
    std::vector<SeedRows> seeds = {
        {"Workspace", {"WorkspaceID", "Name", "Date", "Author", "Description"},
         {{"1", "Default", "2000-01-01", "", "This is the default workspace to place newly added project."}}},
        {"Depen_Relationship", {"DepenTbl", "ParentTbl", "DepColumn", "ParentColumn"},
         {{"Branch", "Bus", "FromBus", "BusID"},
          {"Branch", "Bus", "ToBus", "BusID"},
          {"Generator", "Bus", "BusID", "BusID"},
          {"PSSELoad", "Bus", "BusID", "BusID"},
          {"PSSELoad", "PSSEArea", "PSSELoadAreaID", "PSSEAreaID"},
          {"PSSELoad", "PSSEZone", "PSSELoadZoneID", "PSSEZoneID"}}},
    };
    // ColumnCompare and ColumnDef, from the one declaration of the compared tables.
    for (auto& s : ScenarioMetadataSeeds()) seeds.push_back(std::move(s));
    // The order is Workspace, Depen_Relationship, ColumnCompare, ColumnDef. ScenarioMetadataSeeds
    // must not call SystemSeeds, directly or through others, because the static list there is
    // still being built while this function runs.
    return seeds;
}

// Projects and Cases repeat names from the system database but without CaseID and ProjectID, so
// code for one layout cannot be used unchanged on the other.
std::vector<TableDef> BuildProjectTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("Projects", 0, {
        Col("ProjectName", Text, 255),
        Col("Location", Text, 255),
        Col("Author", Text, 255),
        Col("DateOfCreation", DateTime),
        Col("Description", Text, 255),
    }));
    tables.push_back(Table("Cases", 0, {
        Col("CaseName", Text, 255),
        Col("Description", Text, 255),
        Col("Author", Text, 255),
        Col("DateOfCreation", DateTime),
        Col("DateOfLastAccess", DateTime),
        Col("DateOfLastSimulation", DateTime),
    }));
    // CreatedDate is text here, unlike the DateTime columns of Cases, so it sorts and compares as
    // text.
    tables.push_back(Table("Scenario", 20141001, {
        Col("Name", Text, 200, "", 20141001),
        Col("CreatedDate", Text, 200, "", 20141001),
        Col("Author", Text, 200, "", 20141001),
        Col("CaseSource", Text, 255, "", 20141001),
        Col("Comment", Memo, 0, "", 20141001),
    }));
    CheckDeclaration(tables, "project");
    return tables;
}

// Column defaults are given as text. In GenStartupCost the costs and the fuel start at 0.0 but
// Alpha at 1.0, so a row that leaves Alpha out does not get zero.
std::vector<TableDef> BuildScenarioTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("_Info_RevisionHistory", 20160501, {
        Col("ID", AutoNumber, 0, "", 20160501),
        Col("Date", DateTime, 0, "", 20160501),
        Col("Author", Text, 100, "", 20160501),
        Col("Organization", Text, 20, "", 20160501),
        Col("Description", Text, 255, "", 20160501),
        Col("Note1", Text, 255, "", 20160501),
        Col("Note2", Text, 255, "", 20160501),
    }));
    // Built from an old scenario's Generator change table; File_name tells
    // which of the two compared databases a row comes from ("A" or "B").
    tables.push_back(Table("GenStartupCost", 20141001, {
        Col("File_name", Text, 255, "", 20141001),
        Col("GeneratorKey", Long, 0, "", 20141001),
        Col("StartupCostFixed", Double, 0, "0.0", 20141001),
        Col("ColdStartCost", Single, 0, "0.0", 20141001),
        Col("StartupFuelID", Single, 0, "0.0", 20141001),
        Col("Alpha", Single, 0, "1.0", 20141001),
        Col("GeneratorName", Text, 255, "", 20141001),
        Col("FuelName", Text, 255, "", 20141001),
    }));
    CheckDeclaration(tables, "scenario");
    return tables;
}

}  // namespace

// Built on the first call and kept, so references and pointers into the list stay valid. An
// exception while building leaves it unbuilt, and the next call tries again.
const std::vector<TableDef>& SystemTables() {
    static const std::vector<TableDef> tables = BuildSystemTables();
    return tables;
}

const std::vector<SeedRows>& SystemSeeds() {
    static const std::vector<SeedRows> seeds = BuildSystemSeeds();
    return seeds;
}

const std::vector<TableDef>& ProjectTables() {
    static const std::vector<TableDef> tables = BuildProjectTables();
    return tables;
}

// The list is empty: a project database gets its tables from ProjectTables and no starting rows
// from here.
const std::vector<SeedRows>& ProjectSeeds() {
    static const std::vector<SeedRows> seeds;
    return seeds;
}

const std::vector<TableDef>& ScenarioTables() {
    static const std::vector<TableDef> tables = BuildScenarioTables();
    return tables;
}

}  // namespace tq::schema
