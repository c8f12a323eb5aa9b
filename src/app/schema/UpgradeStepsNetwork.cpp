// Every-open upgrade steps of the network, area, reserve, contingency and DC
// network tables.
#include <algorithm>

#include "app/schema/ShapeNoneFile.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

namespace {

// The tables that AddReserveShapes and AddApplyUCEDSwitches extend with the same columns.
constexpr const char* kAreaTables[] = {"LoadArea", "Region", "CombinedAreaRegion"};

// The ID of the reserve shape "None"; the row and Shape_None.dat are made
// when the row is missing.
long NoneShapeId(UpgradeContext& ctx) {
    // The table must exist before this call: AddReserveShapes creates it, CreateAreaRegionAS
    // relies on it being there. With several rows named None the lowest rowid is used.
    db::Value id = ctx.Db().Scalar(
        "SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'None' ORDER BY rowid LIMIT 1");
    if (!id.IsNull()) return static_cast<long>(id.AsInt64());
    ctx.Db().Execute("INSERT INTO AreaRegionReserveShape (ShapeName, ShapeFile) VALUES ('None', 'Shape_None.dat')");
    // The insert does not name ID, so the number the table gave the row is read back through its
    // rowid.
    const long newId = static_cast<long>(
        ctx.Db().Scalar("SELECT ID FROM AreaRegionReserveShape WHERE rowid = ?1", {ctx.Db().LastInsertId()}).AsInt64());
    WriteShapeNoneFile(ctx.CaseFile(""));
    return newId;
}

}  // namespace

// Brings the table to its present columns and can run on each open: every action first tests what
// is there.
bool UpdateWheelingChargeTables(UpgradeContext& ctx) {
    const char* t = "WheelingCharge";
    CreateTableIfMissing(ctx, t);
    AddColumnIfMissing(ctx, t, "Type", db::Value("Wheeling"));
    AddColumnIfMissing(ctx, t, "IfExempt", db::Value(true));
    // Renames a column by adding the new one, copying the values and dropping the old one. The
    // drop comes last because the copy reads from it, and once it is done the test for the old
    // name skips the pair.
    for (auto [old, now] : {std::pair{"ForwardPenalty", "ForwardTariff"}, std::pair{"BackwardPenalty", "BackwardTariff"}}) {
        if (!ctx.ColumnExists(old, t)) continue;
        AddDeclaredColumn(ctx, t, now);
        ctx.Db().Execute("UPDATE " + Q(t) + " SET " + Q(now) + " = " + Q(old));
        DropColumn(ctx, t, old);
    }
    // The second and third steps of the charge start at zero in both directions.
    for (const char* c : {"ForwardMW2", "BackwardMW2", "ForwardTariff2", "BackwardTariff2", "ForwardMW3",
                          "BackwardMW3", "ForwardTariff3", "BackwardTariff3"})
        AddColumnIfMissing(ctx, t, c, db::Value(0.0));
    CreateTableIfMissing(ctx, "WheelingChargeDefinition");
    CreateTableIfMissing(ctx, "WheelingExempt");
    return true;
}

// Moves BaseLoadAdjust into LoadProfileScalar. An adjustment of 0.95 becomes a scalar of 0.95, and
// a null becomes 1.0.
bool AddLoadProfileScalar(UpgradeContext& ctx) {
    if (ctx.ColumnExists("BaseLoadAdjust", "LoadArea")) {
        // When both columns exist, the scalar already stored wins and the old column is dropped
        // unread.
        if (!ctx.ColumnExists("LoadProfileScalar", "LoadArea")) {
            AddDeclaredColumn(ctx, "LoadArea", "LoadProfileScalar");
            // An empty adjustment is the neutral scalar: the column may not be empty.
            ctx.Db().Execute("UPDATE LoadArea SET LoadProfileScalar = COALESCE(BaseLoadAdjust, 1.0)");
        }
        DropColumn(ctx, "LoadArea", "BaseLoadAdjust");
    }
    // Serves a table that had neither column; after the move above it finds the column and does
    // nothing.
    AddColumnIfMissing(ctx, "LoadArea", "LoadProfileScalar", db::Value(1.0));
    return true;
}

// The shape table comes first because NoneShapeId reads from it, and the ID it returns is needed
// for the columns of all three tables.
bool AddReserveShapes(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "AreaRegionReserveShape");
    const long none = NoneShapeId(ctx);
    // The number differs from case to case, so the column default is composed here as SQL text,
    // while the update binds the number itself.
    const std::string noneSql = std::to_string(none);
    for (const char* t : kAreaTables) {
        AddColumnIfMissing(ctx, t, "ShapeAdderFlag", db::Value(false));
        AddColumnIfMissing(ctx, t, "ShapeAdderMultiplier", db::Value(1.0));
        if (!ctx.ColumnExists("ShapeAdderID", t)) {
            // The default serves rows added later; the update below sets the rows that are there
            // now.
            AddDeclaredColumnWithDefault(ctx, t, "ShapeAdderID", noneSql);
            ctx.Db().Execute("UPDATE " + Q(t) + " SET ShapeAdderID = ?1", {none});
        } else {
            // Only the default is brought in line with this case's None shape. Existing rows keep
            // the shape chosen for them.
            SetColumnDefault(ctx, t, "ShapeAdderID", noneSql);
        }
    }
    return true;
}

// Both switches start as true, so areas, regions and combined areas take part until someone turns
// them off.
bool AddApplyUCEDSwitches(UpgradeContext& ctx) {
    for (const char* t : kAreaTables) {
        AddColumnIfMissing(ctx, t, "IfApplyUC", db::Value(true));
        AddColumnIfMissing(ctx, t, "IfApplyED", db::Value(true));
    }
    return true;
}

bool CreateTwoTerminalDCLossFunction(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "TwoTerminalDCLossFunction");
    return true;
}

bool AddContingencyOutageTypes(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "ContingencyDefinition", "OutageType", db::Value(2));
    AddColumnIfMissing(ctx, "ContingencyCheckLines", "CheckLineType", db::Value(1));
    CreateTableIfMissing(ctx, "ContingencyBusList");
    return true;
}

// Fills the table once, when it is created. On later opens only GenerationPercent is added if
// missing, so areas created since then get no rows from here.
bool CreateAreaRegionAS(UpgradeContext& ctx) {
    // Called before the table test, so a missing None shape is put back on every open, not only
    // when the table is made.
    const long none = NoneShapeId(ctx);
    if (ctx.TableExists("AreaRegionAS")) {
        AddColumnIfMissing(ctx, "AreaRegionAS", "GenerationPercent", db::Value(0.0));
        return true;
    }
    CreateDeclaredTable(ctx, "AreaRegionAS");
    // The position in this list is the Type number written to the rows: 1 area, 2 region, 3
    // combined. Reordering it would change the meaning of stored data.
    const std::pair<const char*, const char*> elements[] = {
        {"LoadArea", "LoadAreaID"}, {"Region", "RegionID"}, {"CombinedAreaRegion", "CombinedAreaRegionID"}};
    auto insert = ctx.Db().Prepare("INSERT INTO AreaRegionAS (ID, Type, ASType, ShapeAdderID) VALUES (?1, ?2, ?3, ?4)");
    int type = 1;
    for (const auto& [table, key] : elements) {
        // The identifiers are collected first, so the inserts start after the read has run to its
        // end.
        std::vector<db::Value> ids;
        auto rows = ctx.Db().Prepare("SELECT " + Q(key) + " FROM " + Q(table) + " ORDER BY " + Q(key));
        while (rows.Step()) ids.push_back(rows.GetValue(0));
        // Writes one row for each of the six services: two areas and one region give 18 rows.
        for (const auto& id : ids)
            for (int service = 1; service <= 6; ++service) {
                // One prepared insert serves all rows, so it is reset before new values are bound.
                insert.Reset();
                insert.BindAll({id, type, service, none});
                insert.Execute();
            }
        // Counted outside the loop over identifiers, so a table without rows still uses up its
        // number: with no regions, combined areas stay type 3.
        ++type;
    }
    return true;
}

// Creates or adjusts the tables, each table before its columns. DC_Bus must come before
// DC_Converter, whose names are read from it.
bool CreateDCNetworkTables(UpgradeContext& ctx) {
    db::Connection& db = ctx.Db();
    CreateTableIfMissing(ctx, "DC_Bus");
    AddColumnIfMissing(ctx, "DC_Bus", "Latitude", db::Value());
    // Outside the column test on purpose: it also fills nulls in a column that was already there.
    db.Execute("UPDATE DC_Bus SET Latitude = 0 WHERE Latitude IS NULL");
    AddColumnIfMissing(ctx, "DC_Bus", "Longitude", db::Value());
    db.Execute("UPDATE DC_Bus SET Longitude = 0 WHERE Longitude IS NULL");

    CreateTableIfMissing(ctx, "DC_Branch");
    AddColumnIfMissing(ctx, "DC_Branch", "GISindex", db::Value());
    AddColumnIfMissing(ctx, "DC_Branch", "GIShow", db::Value());
    DropColumnIfExists(ctx, "DC_Branch", "RateB");
    DropColumnIfExists(ctx, "DC_Branch", "RateC");

    CreateTableIfMissing(ctx, "DC_Converter");
    DropColumnIfExists(ctx, "DC_Converter", "RateB");
    DropColumnIfExists(ctx, "DC_Converter", "RateC");
    // Names are copied from the bus only when the column is new; otherwise each open would
    // overwrite names edited since. A converter without a matching bus gets a null name.
    if (AddColumnIfMissing(ctx, "DC_Converter", "Name", db::Value()))
        db.Execute("UPDATE DC_Converter SET Name = (SELECT DC_Bus.Name FROM DC_Bus WHERE DC_Bus.BusID = "
                   "DC_Converter.DC_BusID ORDER BY DC_Bus.rowid LIMIT 1)");
    AddColumnIfMissing(ctx, "DC_Converter", "FixedSchedule", db::Value(false));
    AddColumnIfMissing(ctx, "DC_Converter", "Multiplier", db::Value(1.0));
    AddColumnIfMissing(ctx, "DC_Converter", "ShapeName", db::Value());
    for (const char* t : {"DC_ConverterShape", "DC_Contingency", "DC_ContingencyDefinition",
                          "DC_ContingencyCheckLines", "DC_Maintenance"})
        CreateTableIfMissing(ctx, t);

    const char* mcComment = "Generator,line,load,fuel group, wind,converter, DC branch";
    // A missing row is added with seven zeros. A value of five flags gets two more that are off,
    // so "11110" becomes "1111000"; other lengths stay as they are, which makes a second run
    // harmless.
    if (auto v = ParameterValue(ctx, 25)) {
        if (v->size() == 5) {
            SetParameterField(ctx, 25, "Value", *v + "00");
            SetParameterField(ctx, 25, "Comments", mcComment);
        }
    } else {
        AddParameter(ctx, 25, "Monte Carlo Variable Selection", "0000000", mcComment);
    }
    for (long id : {36, 37, 38, 39}) AddCatalogueParameter(ctx, id);

    for (const char* t : {"DC_ForcedOutage_Trans", "DC_ForcedOutage_Converter", "DC_ForcedOutage_Trans_Branches",
                          "DC_Shifter"})
        CreateTableIfMissing(ctx, t);
    return true;
}

namespace {

// Zone names without commas, apostrophes or a leading hyphen: the exchanges
// write them into comma-separated and quoted records.
std::string CleanZoneName(std::string name) {
    // Strips blanks only, not tabs. A text of nothing but blanks has no first character to keep
    // and becomes empty.
    auto trim = [](std::string s) {
        auto b = s.find_first_not_of(' ');
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(' ') - b + 1);
    };
    // Commas go first and the result is trimmed, so that a hyphen hidden behind one comes to the
    // front: ",-North" becomes "-North", then " North", then "North".
    std::replace(name.begin(), name.end(), ',', ' ');
    name = trim(name);
    auto hyphen = name.find('-');
    if (hyphen != std::string::npos) name[hyphen] = ' ';
    name = trim(name);
    // Each apostrophe is replaced by a blank, so the length stays the same: "O'Hare" becomes "O
    // Hare".
    std::replace(name.begin(), name.end(), '\'', ' ');
    return name;
}

}  // namespace

bool CleanPSSEZoneNames(UpgradeContext& ctx) {
    // Text columns carry no width here, so the name needs no widening; the
    // column must be there all the same.
    WidenTextColumn(ctx, "PSSEZone", "PSSEZoneName");
    // The new names are worked out before any is written, so the updates do not alter the table
    // while it is being read.
    std::vector<std::pair<std::int64_t, std::string>> changes;
    auto rows = ctx.Db().Prepare(
        "SELECT rowid, PSSEZoneName FROM PSSEZone WHERE PSSEZoneName LIKE '%,%' OR PSSEZoneName LIKE '-%' "
        "OR PSSEZoneName LIKE '%''%'");
    while (rows.Step()) changes.emplace_back(rows.GetInt64(0), CleanZoneName(rows.GetText(1)));
    // Rows are addressed by rowid because zone names need not be unique.
    for (const auto& [rowid, name] : changes)
        ctx.Db().Execute("UPDATE PSSEZone SET PSSEZoneName = ?1 WHERE rowid = ?2", {name, static_cast<long long>(rowid)});
    return true;
}

bool AddContingencyLoadIDAndMaxLimit(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "ContingencyDefinition", "LoadID", db::Value("NA"));
    AddColumnIfMissing(ctx, "Contingency", "MaxLimit", db::Value(0.0));
    return true;
}

// Each column is tested separately, so a table that has lost only some of them is accepted.
bool DropBusExportColumns(UpgradeContext& ctx) {
    for (const char* c : {"CurType", "CurAngle", "ExportFlag"}) DropColumnIfExists(ctx, "Bus", c);
    return true;
}

}  // namespace tq::schema::upgrade
