// Every-open upgrade steps of the generator, thermal, emission, storage and
// schedule tables.
#include <map>

#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

// The default is set on each run, also when the column was there already. The 1.0 is the same full
// share that the group split below gives members read from a table without Percentage.
bool AddEmissionGroupPercentage(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "EmissionGroup", "Percentage", db::Value(1.0));
    SetColumnDefault(ctx, "EmissionGroup", "Percentage", "1.0", true);
    return true;
}

// Turns each emission group into one group per emission type. EmissionID in EmissionGroupDef marks
// the new layout, so a case that has it returns early. The old rows are first collected in memory,
// then the three tables are dropped, created as declared and filled again.
bool SplitEmissionGroupsByType(UpgradeContext& ctx) {
    // Leftover work tables are dropped ahead of the layout check, so they go even from a case that
    // is already split, and their names are free when they are created again below.
    for (const char* t : {"EmissionGroupDef_2", "EmissionGroup_2", "EmissionAllowance_2"}) DropTableIfExists(ctx, t);
    if (ctx.ColumnExists("EmissionID", "EmissionGroupDef")) return true;
    // The work tables of the new layout; while the split waits for an emission
    // type or a group they stay in the case until the next open drops them.
    for (const char* t : {"EmissionGroupDef", "EmissionGroup", "EmissionAllowance"}) {
        // The suffix goes on a local copy of the definition, so the work table gets the declared
        // columns under another name.
        TableDef work = DeclaredTable(t);
        work.name += "_2";
        ctx.Db().Execute(CreateTableSql(work));
    }
    auto dropWorkTables = [&ctx] {
        for (const char* t : {"EmissionGroupDef_2", "EmissionGroup_2", "EmissionAllowance_2"})
            ctx.Db().Execute("DROP TABLE " + Q(t));
    };
    // Nothing to split while the case has no emission type or no group.
    auto types = ReadRows(ctx, "SELECT * FROM EmissionType ORDER BY rowid");
    // Returning here leaves the old EmissionGroupDef without EmissionID, which is why the next
    // open tries the split again.
    if (types.empty()) return true;
    auto groups = ReadRows(ctx, "SELECT * FROM EmissionGroupDef ORDER BY rowid");
    if (groups.empty()) return true;
    const bool anyMember = !ctx.Db().Scalar("SELECT 1 FROM EmissionGroup LIMIT 1").IsNull();
    // Without a single member no group is split: both tables are created anew without carrying the
    // old definitions over, and EmissionAllowance stays as it is. The new EmissionGroupDef has
    // EmissionID, so later opens stop at the layout check.
    if (!anyMember) {
        dropWorkTables();
        ctx.Db().Execute("DROP TABLE EmissionGroupDef");
        ctx.Db().Execute("DROP TABLE EmissionGroup");
        CreateDeclaredTable(ctx, "EmissionGroupDef");
        CreateDeclaredTable(ctx, "EmissionGroup");
        return true;
    }
    // Every old group becomes one group per emission type, named
    // <old name>_<type name>; the members and the group allowances follow.
    std::vector<std::map<std::string, db::Value>> newDefs, newMembers, newAllowances;
    // New group numbers start at 1 and run on across the groups, not restarting for each one. With
    // two groups and three types the first group becomes 1 to 3 and the second 4 to 6.
    long number = 1;
    for (const auto& g : groups) {
        const db::Value oldId = g.at("EmGroupID");
        auto members = ReadRows(ctx, "SELECT * FROM EmissionGroup WHERE EmGroupID = ?1 ORDER BY rowid", {oldId});
        for (const auto& t : types) {
            const db::Value typeId = t.at("ID");
            newDefs.push_back({{"EmGroupID", number},
                               {"EmGroupName", g.at("EmGroupName").AsText() + "_" + t.at("Name").AsText()},
                               {"EmissionID", typeId}});
            // Each member is repeated under every type's new group. An older EmissionGroup may
            // lack the Percentage column, and its members then count with 1.0.
            for (const auto& m : members)
                newMembers.push_back({{"EmGroupID", number},
                                      {"GeneratorKey", m.at("GeneratorKey")},
                                      {"Percentage", m.count("Percentage") ? m.at("Percentage") : db::Value(1.0)},
                                      {"EmissionID", typeId}});
            // Allowances of EmGroupType 3 point at a group, so they must take the number of the
            // new group that has both their old group and their emission type. The row is copied
            // by value because its EmGroupID is changed before it is moved on.
            for (auto a : ReadRows(ctx,
                                   "SELECT * FROM EmissionAllowance WHERE EmGroupID = ?1 AND EmType = ?2 "
                                   "AND EmGroupType = 3 ORDER BY rowid",
                                   {oldId, typeId})) {
                a["EmGroupID"] = number;
                newAllowances.push_back(std::move(a));
            }
            ++number;
        }
    }
    // Allowances of the other group types keep their EmGroupID. They are collected too because
    // EmissionAllowance is dropped below, and only rows in newAllowances are written back.
    for (auto& a : ReadRows(ctx, "SELECT * FROM EmissionAllowance WHERE EmGroupType <> 3 ORDER BY rowid"))
        newAllowances.push_back(std::move(a));
    dropWorkTables();
    // Everything needed from the old tables must have been read by now, as the drops below remove
    // it.
    for (const char* t : {"EmissionGroupDef", "EmissionGroup", "EmissionAllowance"}) {
        ctx.Db().Execute("DROP TABLE " + Q(t));
        CreateDeclaredTable(ctx, t);
    }
    for (const auto& r : newDefs) InsertRow(ctx, "EmissionGroupDef", r);
    for (const auto& r : newMembers) InsertRow(ctx, "EmissionGroup", r);
    for (const auto& r : newAllowances) InsertRow(ctx, "EmissionAllowance", r);
    return true;
}

bool WidenGeneratorLongName(UpgradeContext& ctx) {
    WidenTextColumn(ctx, "Generator", "LongName");
    return true;
}

bool AddGeneratorDevStatus(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "Generator", "FuelType", db::Value("NA"));
    AddColumnIfMissing(ctx, "Generator", "TurbineType", db::Value("NA"));
    AddColumnIfMissing(ctx, "Generator", "Technology", db::Value("NA"));
    AddColumnIfMissing(ctx, "Generator", "Cogen", db::Value(false));
    AddColumnIfMissing(ctx, "Generator", "DevStatus", db::Value(0));
    AddColumnIfMissing(ctx, "Generator", "State", db::Value("NA"));
    // An existing GenDevStatus keeps its rows; at most its Definition column is replaced by
    // DevDefinition. The values are copied before the old column is dropped, or the texts would be
    // lost.
    if (ctx.TableExists("GenDevStatus")) {
        if (!ctx.ColumnExists("DevDefinition", "GenDevStatus")) {
            AddDeclaredColumn(ctx, "GenDevStatus", "DevDefinition");
            ctx.Db().Execute("UPDATE GenDevStatus SET DevDefinition = Definition");
            DropColumn(ctx, "GenDevStatus", "Definition");
        }
        return true;
    }
    CreateDeclaredTable(ctx, "GenDevStatus");
    const char* names[] = {"Existing", "Under Construction", "Planned", "Future", "Canceled"};
    // The IDs run from 0 to 4 in the order of the names, so the DevStatus of 0 given to generators
    // above means "Existing".
    for (int id = 0; id < 5; ++id)
        ctx.Db().Execute("INSERT INTO GenDevStatus (ID, DevDefinition) VALUES (?1, ?2)", {id, names[id]});
    return true;
}

bool AddCAESInitialStorage(UpgradeContext& ctx) {
    if (!ctx.ColumnExists("InitialStorage", "CAEStorage")) {
        AddDeclaredColumnWithDefault(ctx, "CAEStorage", "InitialStorage", "0");
        // Existing units start half full: a MaxStorage of 5 gives 2.5. Dividing by 2.0 keeps the
        // fraction when MaxStorage is stored as an integer. The declared default of 0 is left for
        // rows added later.
        ctx.Db().Execute("UPDATE CAEStorage SET InitialStorage = MaxStorage / 2.0");
    } else {
        SetColumnDefault(ctx, "CAEStorage", "InitialStorage", "0");
    }
    return true;
}

bool SetCAESPumpCapDefaults(UpgradeContext& ctx) {
    // Only MaxPumpCap is looked for; MinPumpCap is taken to be there with it.
    if (!ctx.ColumnExists("MaxPumpCap", "CAEStorage")) return true;
    SetColumnDefault(ctx, "CAEStorage", "MaxPumpCap", "100.0");
    SetColumnDefault(ctx, "CAEStorage", "MinPumpCap", "100.0");
    return true;
}

bool AddReserveTypeAndGenerationPercent(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "IOCurve", "ReserveTypeProvided", db::Value(3));
    for (const char* t : {"LoadArea", "Region", "CombinedAreaRegion", "ASRequirement"})
        AddColumnIfMissing(ctx, t, "GenerationPercent", db::Value(0.0));
    return true;
}

bool WidenGeneratorName(UpgradeContext& ctx) {
    WidenTextColumn(ctx, "Generator", "GeneratorName");
    AddCatalogueParameter(ctx, 1200);
    return true;
}

// Moves the two limits of each IOCurve row into monthly schedule rows, as data type 3 for EcoMin
// and 4 for EcoMax. Both columns are dropped at the end, so a second run finds them gone and
// returns at once.
bool MoveEcoLimitsToMonthlySchedule(UpgradeContext& ctx) {
    if (!(ctx.ColumnExists("EcoMax", "IOCurve") && ctx.ColumnExists("EcoMin", "IOCurve"))) return true;
    // The two data types are added as they come, rows of them there or not.
    AddScheduleType(ctx, 1, 3, "EcoMin", "EcoMin in $/MWh");
    AddScheduleType(ctx, 1, 4, "EcoMax", "EcoMax in $/MWh");
    std::string cols = "DataTypeID, Year, GeneratorKey";
    std::string marks = "?1, 0, ?2";
    // All twelve month columns V1 to V12 share the marker ?3, so one bound value fills the whole
    // year.
    for (int m = 1; m <= 12; ++m) {
        cols += ", V" + std::to_string(m);
        marks += ", ?3";
    }
    auto insert = ctx.Db().Prepare("INSERT INTO MonthlyVariableSchedule (" + cols + ") VALUES (" + marks + ")");
    for (const auto& row : ReadRows(ctx, "SELECT GeneratorKey, EcoMin, EcoMax FROM IOCurve ORDER BY rowid")) {
        // Each IOCurve row gives two schedule rows, so 100 rows make 200 inserts. The numbers must
        // match the data types added above.
        for (auto [type, column] : {std::pair{3, "EcoMin"}, std::pair{4, "EcoMax"}}) {
            const db::Value& v = row.at(column);
            insert.Reset();
            // A missing limit is stored as 0. Other values pass through single precision, so 0.1
            // is stored as about 0.100000001.
            insert.BindAll({type, row.at("GeneratorKey"),
                            v.IsNull() ? db::Value(0.0) : db::Value(static_cast<double>(static_cast<float>(v.AsDouble())))});
            insert.Execute();
        }
    }
    // The columns may go only after the loop, which reads its values from them.
    DropColumn(ctx, "IOCurve", "EcoMax");
    DropColumn(ctx, "IOCurve", "EcoMin");
    return true;
}

bool AddReserveTypeToThermalImport(UpgradeContext& ctx) {
    // Where IOCurve already has the column, for example from the step that adds it with 3, its
    // values stay; only a column added here starts as null.
    AddColumnIfMissing(ctx, "IOCurve", "ReserveTypeProvided", db::Value());
    AddColumnIfMissing(ctx, "zzzThermalIOImport", "ReserveTypeProvided", db::Value());
    return true;
}

bool WidenGeneratorLongID(UpgradeContext& ctx) {
    WidenTextColumn(ctx, "Generator", "LongID");
    return true;
}

// The move step adds these types only while IOCurve has both limit columns; here they are added to
// any case that lacks them.
bool AddEcoMinMaxTypes(UpgradeContext& ctx) {
    AddScheduleTypeWhenMissing(ctx, 1, 3, "EcoMin", "EcoMin in $/MWh");
    AddScheduleTypeWhenMissing(ctx, 1, 4, "EcoMax", "EcoMax in $/MWh");
    return true;
}

bool AddGeneratorLocationFields(UpgradeContext& ctx) {
    if (ctx.ColumnExists("City", "Generator")) return true;
    // City alone is checked above, so the three columns must arrive together. The transaction
    // keeps a failure from leaving City behind without the others.
    db::Transaction tr(ctx.Db());
    for (const char* c : {"City", "County", "Zipcode"}) AddDeclaredColumn(ctx, "Generator", c);
    for (const char* c : {"City", "County", "Zipcode"})
        ctx.Db().Execute("UPDATE Generator SET " + Q(c) + " = 'NA'");
    tr.Commit();
    return true;
}

bool AddHourlyResourceType(UpgradeContext& ctx) {
    if (ctx.ColumnExists("Type", "HourlyResource")) return true;
    AddDeclaredColumn(ctx, "HourlyResource", "Type");
    auto rows = ReadRows(ctx,
                         "SELECT Generator.GeneratorKey AS GenKey, Generator.SubType AS SubType FROM Generator "
                         "INNER JOIN HourlyResource ON Generator.GeneratorKey = HourlyResource.GeneratorKey");
    for (const auto& row : rows) {
        const std::string sub = row.at("SubType").AsText();
        // "Solar" is tested first, so a subtype holding both texts gets 1. "Solar PV" gives 1, "WT
        // Onshore" 2 and "Biomass" 3; the search is case-sensitive.
        const int type = sub.find("Solar") != std::string::npos ? 1 : sub.find("WT") != std::string::npos ? 2 : 3;
        // One HourlyResource row is written per generator key, the one with the lowest rowid.
        ctx.Db().Execute(
            "UPDATE HourlyResource SET Type = ?1 WHERE rowid = (SELECT rowid FROM HourlyResource "
            "WHERE GeneratorKey = ?2 ORDER BY rowid LIMIT 1)",
            {type, row.at("GenKey")});
    }
    return true;
}

}  // namespace tq::schema::upgrade
