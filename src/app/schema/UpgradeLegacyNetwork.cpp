// Upgrade steps of cases older than 20141001: buses, areas and regions,
// branches, interfaces and nomograms, contingencies, post-contingency forms
// and transactions.
#include "app/schema/UpgradeSteps.h"
#include "app/prompt/Prompt.h"

#include <string>

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

namespace tq::schema::upgrade {

// ---- buses and pricing zones ----

bool CreatePricingZoneTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "PricingZone", "Error in creating PricingZone table -- ", {"PricingZoneID"})) {
        CreateTableOfStamp(ctx, "PricingZone", 20030510);
        ctx.Db().Execute("INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (1, 'Entire System')");
    }
    // Probed on its own: a case that got the table but not the column finishes.
    if (ctx.TableExists("PricingZone")) AddColumnOfStamp(ctx, "Bus", "PricingZoneID", 20030510, db::Value(1));
    return true;
}

bool AddBusPZLMPWeight(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Bus", {"PZLMPWeight"}, "Error in updating weighting factors for pricing zones -- "))
        AddColumnOfStamp(ctx, "Bus", "PZLMPWeight", 20030510, db::Value(1.0));
    return true;
}

bool AddPSSELoadNILA(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "PSSELoad", {"PercentNILA"}, "Error in updating NILA Allocations for PSSELoad table -- ")) {
        AddColumnIfMissing(ctx, "PSSELoad", "PercentNILA", db::Value(100.0));
        AddColumnIfMissing(ctx, "PSSELoad", "MWAdderNILA", db::Value(0.0));
    }
    return true;
}

bool CreateDistributedReferenceTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "DistributedReference", "")) CreateTableOfStamp(ctx, "DistributedReference", 20060428);
    return true;
}

bool ZeroEmptyBusPositions(UpgradeContext& ctx) {
    ctx.Db().Execute("UPDATE Bus SET Latitude = 0 WHERE Latitude IS NULL");
    ctx.Db().Execute("UPDATE Bus SET Longitude = 0 WHERE Longitude IS NULL");
    return true;
}

bool CreateBusLoadDistributionTables(UpgradeContext& ctx) {
    if (!ctx.TableExists("BusLoadDistDef")) CreateTableOfStamp(ctx, "BusLoadDistDef", 20080601);
    if (!ctx.TableExists("BusLoadDist")) CreateTableOfStamp(ctx, "BusLoadDist", 20080601);
    DropColumnIfExists(ctx, "BusLoadDistDef", "ID");
    if (ctx.ColumnExists("ID", "BusLoadDist")) {
        DropColumn(ctx, "BusLoadDist", "ID");
        AddColumnIfMissing(ctx, "BusLoadDist", "Name", db::Value());
    }
    return true;
}

// ---- areas and regions ----

bool AddRegionExternalSys(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Region", {"ExternalSys"}, "Error in updating [ExternalSys] field in Region table -- "))
        AddColumnIfMissing(ctx, "Region", "ExternalSys", db::Value(false));
    return true;
}

bool AddRegionSpinPortion(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Region", {"SpinPortion"}, "Error in updating Region table -- "))
        AddColumnIfMissing(ctx, "Region", "SpinPortion", db::Value(1.0));
    return true;
}

bool AddLoadAreaSpinPortion(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "LoadArea", {"SpinPortion"}, "Error in updating LoadArea table -- "))
        AddColumnIfMissing(ctx, "LoadArea", "SpinPortion", db::Value(1.0));
    return true;
}

bool AddRegionExtLossModeled(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Region", {"ExtLossModeled"}, "Error in updating [ExtLossModeled] field in Region table -- "))
        AddColumnIfMissing(ctx, "Region", "ExtLossModeled", db::Value(false));
    return true;
}

bool SetInternalRegionLosses(UpgradeContext& ctx) {
    try {
        db::Transaction tr(ctx.Db());
        ctx.Db().Execute("UPDATE Region SET ExtLossModeled = -1 WHERE ExternalSys = 0");
        tr.Commit();
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in updating Region table for LossModel -- ", e);
    }
    return true;
}

bool AddLoadAreaMCVariation(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "LoadArea", {"MCVariation", "MCPercentile", "MCDistribution"},
                     "Error in creating LoadArea table on MCVariation, MCPercentile, MCDistribution-- ")) {
        AddColumnIfMissing(ctx, "LoadArea", "MCVariation", db::Value(0.0));
        AddColumnIfMissing(ctx, "LoadArea", "MCPercentile", db::Value(50.0));
        AddColumnIfMissing(ctx, "LoadArea", "MCDistribution", db::Value(0));
    }
    return true;
}

bool AddLargestUnitReserve(UpgradeContext& ctx) {
    for (const char* t : {"Region", "LoadArea"}) {
        AddColumnIfMissing(ctx, t, "LargestOnLineUnit", db::Value(false));
        AddColumnIfMissing(ctx, t, "CapMultiplier", db::Value(1.0));
    }
    return true;
}

bool CreateCombinedAreaRegionTables(UpgradeContext& ctx) {
    if (!ctx.TableExists("CombinedAreaRegion"))
        CreateTableWith(ctx, "CombinedAreaRegion", 20111201,
                        {"CombinedAreaRegionID", "Name", "EnforceReserve", "BaseLoadPercent", "CommitmentReserve",
                         "MWReserve", "SpinPortion", "CapMultiplier", "LargestOnLineUnit"});
    CreateTableIfMissing(ctx, "CombinedAreaRegionDefinition");
    return true;
}

bool CreateLossInterfaceTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "LossInterface");
    if (!ctx.Db().Scalar("SELECT 1 FROM LossInterface LIMIT 1").IsNull()) return true;
    auto insert = ctx.Db().Prepare("INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES (?1, 0)");
    // One entry per row, a name repeated or not; an empty name gives the
    // suffix alone.
    for (const auto& [sql, suffix] :
         {std::pair{"SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaName, rowid", "_Area"},
          std::pair{"SELECT RegionName FROM Region ORDER BY RegionName, rowid", "_Region"}})
        for (const auto& row : ReadRows(ctx, sql)) {
            const db::Value& name = row.begin()->second;
            insert.Reset();
            insert.Bind(1, db::Value((name.IsNull() ? std::string() : name.AsText()) + suffix));
            insert.Execute();
        }
    return true;
}

bool AddLoadAreaBaseLoadAndLosses(UpgradeContext& ctx) {
    if (!ctx.ColumnExists("BaseLoadMW", "LoadArea")) {
        AddDeclaredColumn(ctx, "LoadArea", "BaseLoadMW");
        // Every load of the area's buses counts, in service or not; an area
        // without loads gets 1.
        ctx.Db().Execute(
            "UPDATE LoadArea SET BaseLoadMW = COALESCE((SELECT CASE WHEN SUM(PSSELoad.PL) IS NULL THEN NULL ELSE "
            "SUM(PSSELoad.PL) + COALESCE(SUM(PSSELoad.IP), 0) + COALESCE(SUM(PSSELoad.YP), 0) END "
            "FROM PSSELoad INNER JOIN Bus ON PSSELoad.BusID = Bus.BusID WHERE Bus.LoadAreaID = LoadArea.LoadAreaID), 1.0)");
    }
    AddColumnIfMissing(ctx, "LoadArea", "LossPercentage", db::Value(0.0));
    return true;
}

// ---- branches and transmission outages ----

bool CreateBranchMERTable(UpgradeContext& ctx) {
    Probe table, id;
    try {
        table = QueryProbe(ctx, "BranchMER");
        id = table == Probe::Present ? QueryProbe(ctx, "BranchMER", {"ID"}) : table;
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in creating Transmissiont Scheduling table -- ", e);
        return true;
    }
    if (id == Probe::Present) return true;
    if (table == Probe::TableMissing)
        CreateTableWith(ctx, "BranchMER", 20030510, {"BranchID", "Mode", "Date1", "Date2"});
    AddDeclaredColumn(ctx, "BranchMER", "ID");
    // Rows are numbered in table order.
    NumberRows(ctx, "BranchMER", "ID", 1);
    return true;
}

bool AddPhaseShiftMWBounds(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Branch", {"PhaseShiftMWUB", "PhaseShiftMWLB"}, "Error in updating MW bounds for phase shifters -- ")) {
        AddColumnIfMissing(ctx, "Branch", "PhaseShiftMWUB", db::Value(0.0));
        AddColumnIfMissing(ctx, "Branch", "PhaseShiftMWLB", db::Value(0.0));
    }
    return true;
}

bool AddBranchLineFlowRecorded(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Branch", {"LineFlowRecorded"}, "Error in updating [LineFlowRecorded] field in Branch table -- "))
        AddColumnIfMissing(ctx, "Branch", "LineFlowRecorded", db::Value(false));
    return true;
}

bool AddBranchCost(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Branch", {"Cost"}, "Error in updating [Cost] field in Branch table -- "))
        AddColumnIfMissing(ctx, "Branch", "Cost", db::Value(0.0));
    return true;
}

bool AddBranchSummerLRate(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Branch", {"SummerLRate"}, "Error in updating [SummerLRate] field in Branch table -- "))
        AddLegacyColumnIfMissing(ctx, "Branch", "SummerLRate", db::Value(1.0));
    return true;
}

bool CreateTransmissionOutageTables(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "ForcedOutage_Trans", "Error in creating ForcedOutage_Trans table -- ")) return true;
    CreateTableWith(ctx, "ForcedOutage_Trans", 20041015, {"ID", "Name", "Frequency", "Duration"});
    // Interfaces with outage data become events of the same number and name.
    if (ctx.ColumnExists("Frequency", "Interface") && ctx.ColumnExists("Duration", "Interface"))
        ctx.Db().Execute(
            "INSERT INTO ForcedOutage_Trans (ID, Name, Frequency, Duration) SELECT InterfaceID, InterfaceName, "
            "Frequency, Duration FROM Interface WHERE Frequency <> 0 OR Duration <> 0 ORDER BY InterfaceID");
    CreateTableWith(ctx, "ForcedOutage_Trans_Branches", 20041015, {"FO_Trans_ID", "BranchID"});
    ctx.Db().Execute(
        "INSERT INTO ForcedOutage_Trans_Branches (FO_Trans_ID, BranchID) SELECT InterfaceID, BranchID "
        "FROM InterfaceBranches WHERE InterfaceID IN (SELECT ID FROM ForcedOutage_Trans) ORDER BY InterfaceID, BranchID");
    return true;
}

bool CreateMonCarCorrelationTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "MonCarCorrelation", "Error in creating MonCarCorrelation table -- "))
        CreateTableOfStamp(ctx, "MonCarCorrelation", 20060428);
    return true;
}

bool CreateBranchSubsectionTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "BranchSubsection");
    return true;
}

bool AddOutageBranchAction(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "ForcedOutage_Trans_Branches", "Action", db::Value(0));
    return true;
}

bool ConvertBranchSummerLRate(UpgradeContext& ctx) {
    if (!ctx.ColumnExists("SummerLRate", "Branch")) return true;
    for (const char* c : {"DerateA", "DerateB", "DerateC"})
        if (!ctx.ColumnExists(c, "Branch")) {
            AddDeclaredColumn(ctx, "Branch", c);
            ctx.Db().Execute("UPDATE Branch SET " + Q(c) + " = SummerLRate");
        }
    DropColumn(ctx, "Branch", "SummerLRate");
    return true;
}

bool CreateBranchGroupTable(UpgradeContext& ctx) {
    if (!ctx.TableExists("BranchGroup")) CreateTableWith(ctx, "BranchGroup", 20100608, {"Name", "BranchID"});
    return true;
}

bool AddBranchGroupID(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "BranchGroup", "ID", db::Value());
    return true;
}

// ---- interfaces and nomograms ----

bool AddInterfaceOutageData(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "Interface", {"Frequency", "Duration"}, "")) {
        AddLegacyColumnIfMissing(ctx, "Interface", "Frequency", db::Value(0.0));
        AddLegacyColumnIfMissing(ctx, "Interface", "Duration", db::Value(0.0));
    }
    return true;
}

bool CreateInterfaceLimitHourlyTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "InterfaceLimitHourly", "Error in creating InterfaceLimitHourly table -- ", {"InterfaceID"}))
        CreateTableOfStamp(ctx, "InterfaceLimitHourly", 20030510);
    return true;
}

bool AddNomogramC2(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "NomogramList", {"C2"}, "Error in updating NomogramList table -- ")) {
        AddDeclaredColumn(ctx, "NomogramList", "C2");
        ctx.Db().Execute("UPDATE NomogramList SET C2 = C");
    }
    return true;
}

bool CreateInterfaceLimitMonthlyTable(UpgradeContext& ctx) {
    if (!NeedsTable(ctx, "InterfaceLimitMonthly", "Error in updating InterfaceLimitMonthly table -- ")) return true;
    CreateDeclaredTable(ctx, "InterfaceLimitMonthly");
    // Without the old schedule the table starts empty.
    if (!ctx.TableExists("InterfaceLimitSchedule")) return true;
    std::string months, lows;
    for (int m = 1; m <= 12; ++m) {
        months += ", V" + std::to_string(m);
        lows += ", -99999";
    }
    ctx.Db().Execute("INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode" + months +
                     ") SELECT InterfaceID, Year, 'MAX'" + months + " FROM InterfaceLimitSchedule ORDER BY rowid");
    ctx.Db().Execute("INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode" + months +
                     ") SELECT InterfaceID, Year, 'MIN'" + lows + " FROM InterfaceLimitSchedule ORDER BY rowid");
    ctx.Db().Execute("DROP TABLE InterfaceLimitSchedule");
    return true;
}

bool AddInterfaceLimitHourlyMode(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "InterfaceLimitHourly", {"Mode"}, "Error in updating InterfaceLimitHourly table -- "))
        return true;
    // Added open first (a key column cannot be added to rows), every row an
    // upper limit.
    if (!ctx.ColumnExists("Mode", "InterfaceLimitHourly"))
        ctx.Db().Execute("ALTER TABLE InterfaceLimitHourly ADD COLUMN Mode TEXT COLLATE NOCASE");
    ctx.Db().Execute("UPDATE InterfaceLimitHourly SET Mode = 'MAX'");
    // The key ILH_PK (InterfaceID, Date, Mode) comes with a rebuild: a second
    // 'MAX' row of one day fails it and ends the upgrade.
    RebuildTable(ctx, "InterfaceLimitHourly", {}, {});
    std::string hours, lows;
    for (int h = 1; h <= 24; ++h) {
        hours += ", Hour" + std::to_string(h);
        lows += ", -99999";
    }
    ctx.Db().Execute("INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode" + hours +
                     ") SELECT InterfaceID, Date, 'MIN'" + lows + " FROM InterfaceLimitHourly ORDER BY rowid");
    return true;
}

bool DropInterfaceOutageData(UpgradeContext& ctx) {
    try {
        DropColumnIfExists(ctx, "Interface", "Frequency");
        DropColumnIfExists(ctx, "Interface", "Duration");
    } catch (const std::exception& e) {
        ReportOwnFailure(ctx, "Error in deleting obsolete Freqency & Duration fields from Interface tables -- ", e);
    }
    return true;
}

bool AddNomogramPenalty(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "NomogramList", {"Penalty"}, "Error in updating NomogramList table -- "))
        AddColumnIfMissing(ctx, "NomogramList", "Penalty", db::Value(1000.0));
    return true;
}

bool AddNomogramPenalty2(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "NomogramList", {"Penalty2"}, "Error in updating Penalty2 in NomogramList table -- ")) {
        AddDeclaredColumn(ctx, "NomogramList", "Penalty2");
        ctx.Db().Execute("UPDATE NomogramList SET Penalty2 = Penalty");
    }
    return true;
}

bool AddInterfaceBranchCoefficient(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "InterfaceBranches", "Coefficient", db::Value(1.0));
    return true;
}

bool AddInterfaceSwitches(UpgradeContext& ctx) {
    if (ctx.ColumnExists("Commitment", "Interface")) return true;
    AddColumnIfMissing(ctx, "Interface", "Commitment", db::Value(true));
    AddColumnIfMissing(ctx, "Interface", "Dispatch", db::Value(true));
    return true;
}

bool CreateInterfaceRampingRate(UpgradeContext& ctx) {
    if (ctx.TableExists("InterfaceRampingRate"))
        AddColumnIfMissing(ctx, "InterfaceRampingRate", "HourReference", db::Value(1));
    else
        CreateDeclaredTable(ctx, "InterfaceRampingRate");
    return true;
}

// ---- contingencies ----

bool AddContingencyDefinitionStatus(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "ContingencyDefinition", "Status", db::Value(0));
    return true;
}

bool AddContingencySwitches(UpgradeContext& ctx) {
    if (ctx.ColumnExists("Commitment", "Contingency")) return true;
    AddColumnIfMissing(ctx, "Contingency", "Commitment", db::Value(true));
    AddColumnIfMissing(ctx, "Contingency", "Dispatch", db::Value(true));
    return true;
}

bool AddContingencyCheckLineRating(UpgradeContext& ctx) {
    AddColumnIfMissing(ctx, "ContingencyCheckLines", "Rating", db::Value(-1.0));
    return true;
}

bool RebuildContingencyTable(UpgradeContext& ctx) {
    // The width of the names tells the old layout (the current one carries
    // none), whatever the key's type; the rebuild gives the AutoNumber key,
    // and the rows keep their numbers, names and flags.
    bool narrow = false;
    for (const auto& c : db::ListColumns(ctx.Db(), "Contingency"))
        if (c.name == "Name") narrow = c.declaredType.find('(') != std::string::npos;
    if (!narrow) return true;
    RebuildTable(ctx, "Contingency", {});
    return true;
}

bool CreateConditionalConstraintTable(UpgradeContext& ctx) {
    CreateTableIfMissing(ctx, "ConditionalConstraint");
    return true;
}

// ---- post-contingency forms ----

bool CreatePostContingencyTables(UpgradeContext& ctx) {
    // Each table in turn; a failure of one is shown and the next one follows.
    const struct {
        const char* table;
        std::vector<std::string> probe;
        const char* message;
    } tables[] = {
        {"PostContingency", {"ID", "MonTerrID"}, "Error Occured. Err="},
        {"PostContingencyCircuits", {"ContingencyID"}, "Error in creating PostContingencyCircuits table -- "},
        {"PostContingencyUnits", {"ContingencyID", "CapChangeUnit"}, "Error in creating PostContingencyUnits table -- "},
        {"PostContingencyLoads", {"ContingencyID"}, ""},
        {"PostContingencyMonTerr", {"ID"}, "Error in creating PostContingencyMonTerr table -- "},
        {"PostContingencyMonTerrDetails", {"MonTerrID"}, "Error in creating PostContingencyMonTerrDetails table -- "},
    };
    for (const auto& t : tables) {
        Probe found;
        try {
            found = QueryProbe(ctx, t.table, t.probe);
        } catch (const std::exception& e) {
            if (std::string_view(t.table) == "PostContingency") {
                // This table's message carries the description alone.
                ctx.Prompt().MessageBox(t.message + ErrorDescription(e), app::MsgButtons::OK);
                ctx.MarkIncomplete();
            } else {
                ReportOwnFailure(ctx, t.message, e);
            }
            continue;
        }
        const std::string name = t.table;
        if (found == Probe::TableMissing) {
            CreateTableOfStamp(ctx, name, 20030510,
                               name == "PostContingencyCircuits" ? std::vector<std::string>{"Operation"}
                               : name == "PostContingencyLoads"  ? std::vector<std::string>{"ToBusID"}
                                                                 : std::vector<std::string>{});
            if (name == "PostContingencyMonTerr")
                ctx.Db().Execute("INSERT INTO PostContingencyMonTerr (ID, Name) VALUES (1, 'Default')");
        } else if (found == Probe::ColumnMissing && name == "PostContingency") {
            AddColumnIfMissing(ctx, "PostContingency", "MonTerrID", db::Value(1));
        } else if (found == Probe::ColumnMissing && name == "PostContingencyUnits") {
            AddColumnIfMissing(ctx, "PostContingencyUnits", "CapChangeUnit", db::Value(1));
            AddColumnIfMissing(ctx, "PostContingencyUnits", "CapChangeInPer", db::Value(-100.0));
            AddColumnIfMissing(ctx, "PostContingencyUnits", "CapChangeInMW", db::Value(0.0));
        } else if (found == Probe::ColumnMissing) {
            ReportOwnFailure(ctx, t.message,
                             db::DbError(db::DbErrorKind::ColumnMissing, "no such column in " + name, ctx.Db().Path()));
        }
    }
    return true;
}

bool AddPostContingencyCircuitOperation(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "PostContingencyCircuits", {"Operation"},
                     "Error in updating Operation Options for PostContingencyCircuits table -- "))
        AddColumnIfMissing(ctx, "PostContingencyCircuits", "Operation", db::Value(0));
    return true;
}

bool AddPostContingencyLoadTarget(UpgradeContext& ctx) {
    if (NeedsColumns(ctx, "PostContingencyLoads", {"ToBusID"}, "Error in updating ToBusID in PostContingencyLoads table -- ")) {
        AddDeclaredColumn(ctx, "PostContingencyLoads", "ToBusID");
        ctx.Db().Execute("UPDATE PostContingencyLoads SET ToBusID = BusID");
    }
    return true;
}

// ---- transactions ----

bool CreateTransMultiControlAreaTable(UpgradeContext& ctx) {
    if (NeedsTable(ctx, "TransMultiControlArea", "Error in creating TransMultiControlArea table -- ", {"TransID"}))
        CreateTableWith(ctx, "TransMultiControlArea", 20031205,
                        {"TransID", "TransName", "Seller", "Buyer", "BeginDate", "BeginHour", "EndDate", "EndHour",
                         "Amount", "OASISNum", "Comments"});
    return true;
}

bool AddTransMultiControlAreaBounds(UpgradeContext& ctx) {
    if (!NeedsColumns(ctx, "TransMultiControlArea", {"AmountMin"}, "Error in updating TransMultiControlArea table -- "))
        return true;
    const bool hasAmount = ctx.ColumnExists("Amount", "TransMultiControlArea");
    for (const char* c : {"AmountMin", "AmountMax"})
        if (!ctx.ColumnExists(c, "TransMultiControlArea")) {
            AddDeclaredColumn(ctx, "TransMultiControlArea", c);
            if (hasAmount) ctx.Db().Execute("UPDATE TransMultiControlArea SET " + Q(c) + " = Amount");
        }
    AddColumnIfMissing(ctx, "TransMultiControlArea", "ContractPrice", db::Value(0.0));
    AddColumnIfMissing(ctx, "TransMultiControlArea", "WheelingCharge", db::Value(0.0));
    DropColumnIfExists(ctx, "TransMultiControlArea", "Amount");
    DropColumnIfExists(ctx, "TransMultiControlArea", "OASISNum");
    return true;
}

namespace {
bool CreateByProbe(UpgradeContext& ctx, const char* table, std::vector<std::string> probe, long stamp) {
    CreateOnProbe(ctx, table, probe, stamp);
    return true;
}
}  // namespace

bool CreateTransP2PGenGroupTable(UpgradeContext& ctx) {
    return CreateByProbe(ctx, "TransInternalP2P_GenGroup", {"GenGroupID"}, 20031205);
}
bool CreateTransP2PLoadGroupTable(UpgradeContext& ctx) {
    return CreateByProbe(ctx, "TransInternalP2P_LoadGroup", {"LoadGroupID"}, 20031205);
}
bool CreateTransP2PTable(UpgradeContext& ctx) { return CreateByProbe(ctx, "TransInternalP2P", {"TransID"}, 20031205); }
bool CreateTransP2PGenGroupDefTable(UpgradeContext& ctx) {
    return CreateByProbe(ctx, "TransInternalP2P_GenGroup_Def", {}, 20041015);
}
bool CreateTransP2PLoadGroupDefTable(UpgradeContext& ctx) {
    return CreateByProbe(ctx, "TransInternalP2P_LoadGroup_Def", {}, 20041015);
}

}  // namespace tq::schema::upgrade
