/*
 * Builds the table definitions of the network, with one function per subject: buses, areas,
 * branches, interfaces and contingencies. Each function fills a local list and returns it, so none
 * depends on another having run. The tables are tied together by plain numbers such as BusID,
 * BranchID and InterfaceID; no foreign keys are declared here, so whoever deletes or renumbers a
 * row must look after the rows that refer to it. Where a table has a run of numbered columns, its
 * definition is first held in a local variable, completed, and then moved into the list.
 */
#include "app/schema/CaseTablesNetworkParts.h"

#include "app/schema/SchemaBuild.h"

namespace tq::schema {

using namespace build;
using enum FieldType;

// Buses, their loads and pricing zones.
std::vector<TableDef> BusTables() {
    std::vector<TableDef> tables;
    // PricingZoneID and PZLMPWeight came with stamp 20030510, the same as the PricingZone table,
    // and default to 1. A bus that sets neither belongs to zone 1 with weight 1. They stand among
    // older columns, so the order of the list is not the order of the stamps.
    tables.push_back(Table("Bus", 0, {
        Col("BusID", Long),
        Col("Name", Text, 255, "'N/A'"),
        Col("BaseKV", Single),
        Col("Type", Integer),
        Col("GL", Single),
        Col("BL", Single),
        Col("PSSEAreaID", Long),
        Col("PSSEZoneID", Long),
        Col("VM", Single),
        Col("VA", Single),
        Col("Owner", Long),
        Col("LoadAreaID", Long),
        Col("ClearingPriceMonitored", YesNo),
        Col("PricingZoneID", Long, 0, "1", 20030510),
        Col("PZLMPWeight", Single, 0, "1", 20030510),
        Col("Latitude", Double),
        Col("Longitude", Double),
        Col("SubID", Double),
        Col("GISConfidence", Double),
        Col("SearchStr", Text, 255, "'N/A'"),
    }));
    // A bus can carry several loads, which BusID and LoadID tell apart together. No key enforces
    // this, so writers have to avoid repeating a pair.
    tables.push_back(Table("PSSELoad", 0, {
        Col("BusID", Long),
        Col("Name", Text, 255, "'N/A'"),
        Col("LoadID", Text, 255, ""),
        Col("Status", YesNo),
        Col("PSSELoadAreaID", Long),
        Col("PSSELoadZoneID", Long),
        Col("PL", Single),
        Col("QL", Single),
        Col("IP", Single),
        Col("IQ", Single),
        Col("YP", Single),
        Col("YQ", Single),
        Col("Owner", Long),
        Col("PercentNILA", Single, 0, "", 20041015),
        Col("MWAdderNILA", Single, 0, "", 20041015),
    }));
    // The name ties a definition to its rows in BusLoadDist. Both Name columns hold 50 characters
    // and should be resized together, or a long name would fit one table only.
    tables.push_back(Table("BusLoadDistDef", 20080601, {
        Col("Name", Text, 50, "", 20080601),
        Col("Month", Integer, 0, "", 20080601),
        Col("TOU", Integer, 0, "", 20080601),
        Col("PowerFlow", Text, 50, "'N/A'", 20080601),
    }));
    // LoadID holds two characters here but 255 in PSSELoad, so a load can be matched only if its
    // identifier is no longer than two.
    tables.push_back(Table("BusLoadDist", 20080601, {
        Col("Name", Text, 50, "", 20080601),
        Col("BusID", Long, 0, "", 20080601),
        Col("LoadID", Text, 2, "", 20080601),
        Col("PTotal", Single, 0, "", 20080601),
        Col("Status", YesNo, 0, "", 20080601),
    }));
    // BusID is the key, so a bus has at most one weight: a second row for bus 12 is rejected
    // instead of adding to the first.
    tables.push_back(Table("DistributedReference", 20060428, {
        Col("BusID", Long, 0, "", 20060428),
        Col("Weight", Double, 0, "", 20060428),
    }, {"BusID"}));
    // Buses without a zone of their own refer to number 1, so that number needs a row here before
    // a join can find a name for them.
    tables.push_back(Table("PricingZone", 20030510, {
        Col("PricingZoneID", Long, 0, "", 20030510),
        Col("PricingZoneName", Text, 25, "", 20030510),
    }));
    return tables;
}

// Load areas, regions, their combinations, loss monitoring and reserve groups.
std::vector<TableDef> AreaTables() {
    std::vector<TableDef> tables;
    // The later columns default to values that change nothing: factors such as CapMultiplier and
    // LoadProfileScalar to 1, additions such as BaseLoadMW to 0. Cost_UB and Cost_LB are both 2000
    // with one block, so an untouched row describes a single flat cost. A new column should follow
    // the same idea, so that existing areas keep their results.
    tables.push_back(Table("LoadArea", 0, {
        Col("LoadAreaID", Long),
        Col("LoadAreaName", Text, 255, ""),
        Col("CommitmentReserve", Single),
        Col("RegionID", Long),
        Col("BaseLoadPercent", Single),
        Col("MWReserve", Single),
        Col("ReserveGroupID", Long),
        Col("EnforceReserve", YesNo),
        Col("SpinPortion", Single, 0, "", 20041109),
        Col("MCVariation", Single, 0, "", 20060428),
        Col("MCPercentile", Single, 0, "", 20060428),
        Col("MCDistribution", Integer, 0, "", 20060428),
        Col("LargestOnLineUnit", YesNo, 0, "0", 20070514),
        Col("CapMultiplier", Single, 0, "1", 20070514),
        Col("Cost_UB", Single, 0, "2000", 20090529),
        Col("Cost_LB", Single, 0, "2000", 20090529),
        Col("Cost_Blocks", Single, 0, "1", 20090529),
        Col("BaseLoadMW", Single, 0, "0.0", 20141001, kRequired),
        Col("LossPercentage", Single, 0, "0.0", 20141001, kRequired),
        Col("LoadProfileScalar", Single, 0, "1.0", 20160501, kRequired),
        Col("IfApplyUC", YesNo, 0, "-1", 20160501),
        Col("IfApplyED", YesNo, 0, "-1", 20160501),
        Col("GenerationPercent", Single, 0, "0.0", 20160501),
        Col("ShapeAdderFlag", YesNo, 0, "0", 20160501),
        Col("ShapeAdderMultiplier", Single, 0, "1.0", 20160501, kRequired),
        Col("ShapeAdderID", Long, 0, "1", 20160501, kRequired),
    }));
    tables.push_back(Table("LoadAreaLoad", 0, {
        Col("LoadAreaID", Long),
        Col("Year", Integer),
        Col("SourceLoadFiles", Text, 255, "'N/A'"),
        Col("LoadFile", Text, 255, ""),
    }));
    {
        // The definition stays in a local variable because the monthly columns are added after the
        // fixed ones. The braces around it limit its scope, so the name t can be used again for
        // another table.
        TableDef t = Table("LoadAreaLoadPattern", 20090529, {
            Col("AreaName", Text, 255, "", 20090529),
            Col("PatternName", Text, 255, "", 20090529),
        });
        // Adds M1 to M12 behind the two names, for 14 columns in all. It has to run before the
        // move below, which hands the definition over.
        AddNumbered(t, "M", 1, 12, Double, "", 20090529);
        tables.push_back(std::move(t));
    }
    // PatternName links a probability to the monthly values in LoadAreaLoadPattern. The
    // probability is kept once per pattern here, not repeated for each area that uses it.
    tables.push_back(Table("LoadAreaLoadPatternProb", 20090529, {
        Col("PatternName", Text, 255, "", 20090529),
        Col("Probability", Double, 0, "", 20090529),
    }));
    // The six columns from IfApplyUC to ShapeAdderID appear with the same defaults in LoadArea,
    // Region and CombinedAreaRegion. A change to one of them belongs in all three, so that areas,
    // regions and combinations can be treated alike.
    tables.push_back(Table("Region", 0, {
        Col("RegionID", Long),
        Col("RegionName", Text, 255, ""),
        Col("CommitmentReserve", Single),
        Col("BaseLoadPercent", Single),
        Col("MWReserve", Single),
        Col("ReserveSelect", Integer),
        Col("EnforceReserve", YesNo),
        Col("ExternalSys", YesNo, 0, "", 20041015),
        Col("SpinPortion", Single, 0, "", 20041109),
        Col("ExtLossModeled", YesNo, 0, "", 20050415),
        Col("LargestOnLineUnit", YesNo, 0, "0", 20070514),
        Col("CapMultiplier", Single, 0, "1", 20070514),
        Col("IfApplyUC", YesNo, 0, "-1", 20160501),
        Col("IfApplyED", YesNo, 0, "-1", 20160501),
        Col("GenerationPercent", Single, 0, "0.0", 20160501),
        Col("ShapeAdderFlag", YesNo, 0, "0", 20160501),
        Col("ShapeAdderMultiplier", Single, 0, "1.0", 20160501, kRequired),
        Col("ShapeAdderID", Long, 0, "1", 20160501, kRequired),
    }));
    // The database assigns CombinedAreaRegionID, so this row has to be inserted first and its
    // number read back before the members can be written to CombinedAreaRegionDefinition.
    tables.push_back(Table("CombinedAreaRegion", 20111201, {
        Col("CombinedAreaRegionID", AutoNumber, 0, "", 20111201),
        Col("Name", Text, 25, "", 20111201),
        Col("EnforceReserve", YesNo, 0, "0", 20111201),
        Col("BaseLoadPercent", Single, 0, "0.0", 20111201),
        Col("CommitmentReserve", Single, 0, "0.0", 20111201),
        Col("MWReserve", Single, 0, "0.0", 20111201),
        Col("SpinPortion", Single, 0, "0.0", 20111201),
        Col("CapMultiplier", Single, 0, "0.0", 20111201),
        Col("LargestOnLineUnit", YesNo, 0, "0", 20111201),
        Col("IfApplyUC", YesNo, 0, "-1", 20160501),
        Col("IfApplyED", YesNo, 0, "-1", 20160501),
        Col("GenerationPercent", Single, 0, "0.0", 20160501),
        Col("ShapeAdderFlag", YesNo, 0, "0", 20160501),
        Col("ShapeAdderMultiplier", Single, 0, "1.0", 20160501, kRequired),
        Col("ShapeAdderID", Long, 0, "1", 20160501, kRequired),
    }));
    // AreaOrRegionID is ambiguous by itself, since area 3 and region 3 can both exist. Type
    // decides which table the number belongs to, so the two must be read and written together.
    tables.push_back(Table("CombinedAreaRegionDefinition", 20111201, {
        Col("CombinedAreaRegionID", Long, 0, "", 20111201),
        Col("Type", Long, 0, "", 20111201),
        Col("AreaOrRegionID", Long, 0, "", 20111201),
    }));
    // Monitored defaults to 0, so a new loss interface stays unmonitored until someone switches it
    // on.
    tables.push_back(Table("LossInterface", 20141001, {
        Col("LossInterfaceID", AutoNumber, 0, "", 20141001),
        Col("LossInterfaceName", Text, 50, "", 20141001),
        Col("Monitored", YesNo, 0, "0", 20141001),
    }));
    // Group number: a whole number that LoadArea.ReserveGroupID refers to.
    tables.push_back(Table("ReserveGroup", 0, {
        Col("GroupID", Long),
        Col("Name", Text, 255),
        Col("CommitmentReserve", Double),
        Col("BaseLoadPercent", Double),
        Col("MWReserve", Double),
        Col("EnforceReserve", YesNo),
    }, {}, {{"ReserveGroup_Name", {"Name"}, true}}));
    return tables;
}

// Branches, transmission schedules and transmission outages.
std::vector<TableDef> BranchTables() {
    std::vector<TableDef> tables;
    // Lines, phase shifters and DC lines share this table. The PhaseShift columns and the DC
    // columns, such as DCLineNumber and BusIDofRectifier, matter only for the branches of that
    // kind, so a reader has to find out the kind before using them.
    tables.push_back(Table("Branch", 0, {
        Col("BranchID", Long),
        Col("FromBus", Long),
        Col("ToBus", Long),
        Col("CKT", Text, 255, ""),
        Col("R", Single),
        Col("X", Single),
        Col("B", Single),
        Col("RateA", Single),
        Col("RateB", Single),
        Col("RateC", Single),
        Col("Ratio", Single),
        Col("Angle", Single),
        Col("Status", YesNo),
        Col("Length", Single),
        Col("GI", Single),
        Col("BI", Single),
        Col("GJ", Single),
        Col("BJ", Single),
        Col("LineFlowMonitored", YesNo),
        Col("PhaseShiftUB", Single),
        Col("PhaseShiftLB", Single),
        Col("DCLineNumber", Integer),
        Col("BusIDofRectifier", Long),
        Col("BusIDofInverter", Long),
        Col("DCLineMWLevel", Single),
        Col("TariffFrom", Single),
        Col("TariffTo", Single),
        Col("Penalty", Single),
        Col("Latitude", Double),
        Col("Longitude", Double),
        Col("GIShow", YesNo),
        Col("GISindex", Double),
        Col("PhaseShiftMWUB", Single, 0, "", 20031205),
        Col("PhaseShiftMWLB", Single, 0, "", 20031205),
        Col("LineFlowRecorded", YesNo, 0, "", 20041015),
        Col("Cost", Single, 0, "", 20041015),
        Col("DerateA", Single, 0, "", 20090529),
        Col("DerateB", Single, 0, "", 20090529),
        Col("DerateC", Single, 0, "", 20090529),
    }));
    // One row holds one member, so a group of three branches is three rows with the same Name. ID
    // came later than Name, and a group from before that stamp may have none.
    tables.push_back(Table("BranchGroup", 20100608, {
        Col("Name", Text, 255, "", 20100608),
        Col("BranchID", Long, 0, "", 20100608),
        Col("ID", Long, 0, "", 20111201),
    }));
    // Each row is one straight piece of a branch, and a bent line takes several rows. There is no
    // sequence column, so the order of the pieces has to be found by matching end points. All
    // coordinates are required, as a piece without both ends cannot be drawn.
    tables.push_back(Table("BranchSubsection", 20070514, {
        Col("BranchID", Long, 0, "", 20070514, kRequired),
        Col("FromLongitude", Double, 0, "", 20070514, kRequired),
        Col("FromLatitude", Double, 0, "", 20070514, kRequired),
        Col("ToLongitude", Double, 0, "", 20070514, kRequired),
        Col("ToLatitude", Double, 0, "", 20070514, kRequired),
    }));
    // Holds the quadratic, linear and constant terms of a loss curve. With all three at their
    // default of 0.0 the curve gives no loss at any flow, so a new row has no effect until it is
    // filled in.
    tables.push_back(Table("TwoTerminalDCLossFunction", 20160501, {
        Col("BranchID", Long, 0, "", 20160501),
        Col("QuadCoeff", Single, 0, "0.0", 20160501),
        Col("LinearCoeff", Single, 0, "0.0", 20160501),
        Col("Constant", Single, 0, "0.0", 20160501),
    }));
    // Hour1 belongs to Date1 and Hour2 to Date2. With the defaults, a row from 3 May to 5 May runs
    // from hour 1 on the third to hour 24 on the fifth, which is three full days. Both hours are
    // required, so a period always has defined ends.
    tables.push_back(Table("BranchMER", 20030510, {
        Col("BranchID", Long, 0, "", 20030510),
        Col("Mode", Integer, 0, "", 20030510),
        Col("Date1", DateTime, 0, "", 20030510),
        Col("Date2", DateTime, 0, "", 20030510),
        Col("ID", Long, 0, "", 20030510),
        Col("Hour1", Integer, 0, "1", 20090529, kRequired),
        Col("Hour2", Integer, 0, "24", 20090529, kRequired),
    }));
    // Frequency and Duration are stored once per outage, and the branches it takes out are listed
    // in ForcedOutage_Trans_Branches. One event can thus hit several branches together.
    tables.push_back(Table("ForcedOutage_Trans", 20041015, {
        Col("ID", Long, 0, "", 20041015),
        Col("Name", Text, 50, "", 20041015),
        Col("Frequency", Single, 0, "", 20041015),
        Col("Duration", Single, 0, "", 20041015),
    }));
    // FO_Trans_ID refers to ForcedOutage_Trans.ID. Rows left behind after an outage is deleted
    // would attach themselves to any later outage that reuses the number.
    tables.push_back(Table("ForcedOutage_Trans_Branches", 20041015, {
        Col("FO_Trans_ID", Long, 0, "", 20041015),
        Col("BranchID", Long, 0, "", 20041015),
        Col("Action", Long, 0, "0", 20070514),
    }));
    // Each row relates two items, and each item is given by type and number with its names copied
    // beside them. The copies do not follow a rename elsewhere. Nothing prevents the same pair
    // from being stored again with its two sides swapped.
    tables.push_back(Table("MonCarCorrelation", 20060428, {
        Col("ATypeID", Integer, 0, "", 20060428),
        Col("ATypeName", Text, 10, "", 20060428),
        Col("AID", Long, 0, "", 20060428),
        Col("AName", Text, 30, "", 20060428),
        Col("BTypeID", Integer, 0, "", 20060428),
        Col("BTypeName", Text, 10, "", 20060428),
        Col("BID", Long, 0, "", 20060428),
        Col("BName", Text, 30, "", 20060428),
        Col("ColValue", Single, 0, "", 20060428),
    }));
    return tables;
}

// Interfaces, their limits and nomograms.
std::vector<TableDef> InterfaceTables() {
    std::vector<TableDef> tables;
    // Commitment and Dispatch came later and default to -1, the Access value for yes, so an
    // interface that does not set them takes part in both.
    tables.push_back(Table("Interface", 0, {
        Col("InterfaceID", Long),
        Col("InterfaceName", Text, 255, ""),
        Col("Monitored", YesNo),
        Col("Penalty", Single),
        Col("Commitment", YesNo, 0, "-1", 20100608),
        Col("Dispatch", YesNo, 0, "-1", 20100608),
    }));
    // An interface is a weighted set of branches, one row each. Coefficient is required and
    // defaults to 1, so a branch counts in full unless another weight is given, and no sum can
    // meet a null.
    tables.push_back(Table("InterfaceBranches", 0, {
        Col("InterfaceID", Long),
        Col("BranchID", Long),
        Col("UseDefaultDirection", YesNo),
        Col("Coefficient", Single, 0, "1", 20080601, kRequired),
    }));
    {
        // The key allows one row per interface, year and mode. Interface 7 can have several rows
        // for 2016 as long as their modes differ, but a second row with the same mode is rejected.
        TableDef t = Table("InterfaceLimitMonthly", 20050415, {
            Col("InterfaceID", Long, 0, "", 20050415),
            Col("Year", Integer, 0, "", 20050415),
            Col("Mode", Text, 3, "", 20050415),
        }, {"InterfaceID", "Year", "Mode"});
        // Adds V1 to V12, one limit per month, behind the three key columns, for 15 columns in
        // all.
        AddNumbered(t, "V", 1, 12, Single, "", 20050415);
        // The key gets a fixed name, so that a later statement can refer to it, for example to
        // drop it before the key columns change.
        t.primaryKeyName = "ILM_PK";
        tables.push_back(std::move(t));
    }
    {
        // The key (and Mode) came with stamp 20050415.
        TableDef t = Table("InterfaceLimitHourly", 20030510, {
            Col("InterfaceID", Long, 0, "", 20030510),
            Col("Date", DateTime, 0, "", 20030510),
        }, {"InterfaceID", "Date", "Mode"});
        // Adds Hour1 to Hour24, so one row holds a full day of limits for an interface.
        AddNumbered(t, "Hour", 1, 24, Single, "", 20030510);
        // The key above already names Mode, so the column has to be added before the definition is
        // handed over. It goes to the end, after the hours, which makes 27 columns: two fixed, 24
        // hours and Mode.
        t.columns.push_back(Col("Mode", Text, 3, "", 20050415));
        t.primaryKeyName = "ILH_PK";
        tables.push_back(std::move(t));
    }
    // The penalty flag defaults to 0, and limits and penalties to 0.0. A row that only switches
    // the flag on therefore has zero ramp limits, so fill in the limits along with it.
    tables.push_back(Table("InterfaceRampingRate", 20141001, {
        Col("InterfaceID", Long, 0, "", 20141001),
        Col("IfUseRampingPenalty", YesNo, 0, "0", 20141001),
        Col("HourReference", Long, 0, "1", 20141001),
        Col("RampUpLimit", Single, 0, "0.0", 20141001),
        Col("RampUpPenalty", Single, 0, "0.0", 20141001),
        Col("RampDownLimit", Single, 0, "0.0", 20141001),
        Col("RampDownPenalty", Single, 0, "0.0", 20141001),
    }));
    {
        // This is the interface counterpart of GenTransitionRate: BlockKey picks a line of the
        // matrix and B1 to B7 hold its entries. It goes by interface name, where the generator
        // table uses a number.
        TableDef t = Table("InterfaceTransitionRate", 20090529, {
            Col("Name", Text, 255, "", 20090529),
            Col("BlockKey", Integer, 0, "", 20090529),
        });
        AddNumbered(t, "B", 1, 7, Double, "", 20090529);
        tables.push_back(std::move(t));
    }
    tables.push_back(Table("NomogramList", 0, {
        Col("ID", Long),
        Col("Name", Text, 255),
        Col("C", Single),
        Col("Active", YesNo),
        Col("C2", Single, 0, "", 20050415),
        Col("Penalty", Single, 0, "", 20050415),
        Col("Penalty2", Single, 0, "", 20050415),
    }));
    // One row is one term of a nomogram, and ID refers to NomogramList.ID. Type says what kind of
    // element ItemID counts, so the number has no meaning without it. ItemName is only a label and
    // may be 'N/A'.
    tables.push_back(Table("NomogramDef", 0, {
        Col("ID", Long),
        Col("ItemID", Long),
        Col("Type", Integer),
        Col("ItemName", Text, 255, "'N/A'"),
        Col("ItemC", Single),
    }));
    return tables;
}

// Contingencies and conditional constraints.
std::vector<TableDef> ContingencyTables() {
    std::vector<TableDef> tables;
    // ID is assigned by the database, and the definition, check-line and bus tables repeat it as
    // ContingencyID. Insert the contingency first and take its number from there. The Long type of
    // those columns matches an automatic number.
    tables.push_back(Table("Contingency", 0, {
        Col("ID", AutoNumber),
        Col("Name", Text, 255),
        Col("Active", YesNo, 0, "-1"),
        Col("Commitment", YesNo, 0, "-1", 20070514),
        Col("Dispatch", YesNo, 0, "-1", 20070514),
        Col("MaxLimit", Single, 0, "0.0", 20160501),
    }));
    // The default of LoadID is 'NA' and not the 'N/A' used elsewhere, because the column holds two
    // characters and the longer form would not fit.
    tables.push_back(Table("ContingencyDefinition", 0, {
        Col("ContingencyID", Long),
        Col("BranchID", Long),
        Col("Status", Long, 0, "0", 20070514),
        Col("OutageType", Long, 0, "2", 20160501),
        Col("LoadID", Text, 2, "'NA'", 20160501),
    }));
    // A rating of -1 cannot be a real one, so a row without its own rating stays distinguishable
    // from a row that has one.
    tables.push_back(Table("ContingencyCheckLines", 0, {
        Col("ContingencyID", Long),
        Col("BranchID", Long),
        Col("Rating", Single, 0, "-1", 20070514),
        Col("CheckLineType", Long, 0, "1", 20160501),
    }));
    tables.push_back(Table("ContingencyBusList", 20160501, {
        Col("ContingencyID", Long, 0, "", 20160501),
        Col("BusID", Long, 0, "0", 20160501),
        Col("Weight", Single, 0, "1.0", 20160501),
    }));
    // One constraint is spread over several rows with the same Name, one per element, with IFTHEN
    // and EquationID placing each row within it. Elements are given by name and not by number, so
    // renaming an element breaks the link.
    tables.push_back(Table("ConditionalConstraint", 20090529, {
        Col("Name", Text, 255, "", 20090529),
        Col("IFTHEN", Text, 255, "", 20090529),
        Col("EquationID", Text, 255, "", 20090529),
        Col("ElementType", Text, 255, "", 20090529),
        Col("ElementAttribute", Text, 255, "", 20090529),
        Col("ElementName", Text, 255, "", 20090529),
        Col("Coefficient", Double, 0, "", 20090529),
    }));
    return tables;
}

}  // namespace tq::schema
