/*
 * Describes how scenario tools identify, key and compare the rows of case tables, and writes that
 * description into two tables of the system database. BuildDecls holds one declaration per table,
 * and ScenarioTableDecls puts them into the order of kOrder and checks that the two agree. View,
 * value and key columns are derived from a declaration together with the current case schema, so a
 * schema change alters them without an edit here. ScenarioMetadataSeeds turns the results into
 * rows, and EnsureScenarioMetadata stores them where they are absent.
 */
#include "app/schema/ScenarioMetadata.h"

#include <algorithm>
#include <stdexcept>

#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"

namespace tq::schema {

namespace {

using Ref = ScenarioReference;
using Names = std::vector<std::string>;

// The arguments are the referring column, the table it refers to, that table's id column, its name
// column and the name the view shows it under. They are all strings, so two in the wrong order
// still compile.
Ref R(std::string column, std::string table, std::string id, std::string name, std::string view = {}) {
    return {std::move(column), std::move(table), std::move(id), std::move(name), std::move(view)};
}
// The column is a parameter because tables differ in what they call it: BidHourlyCurve passes
// GenKey, for example, while the referred table and its columns stay the same.
Ref Gen(const char* column = "GeneratorKey") { return R(column, "Generator", "GeneratorKey", "GeneratorName"); }
Ref FuelRef(const char* column = "FuelID") { return R(column, "Fuel", "FuelID", "FuelName"); }
Ref AreaRef(const char* column = "LoadAreaID") { return R(column, "LoadArea", "LoadAreaID", "LoadAreaName"); }
Ref RegionRef(const char* column = "RegionID") { return R(column, "Region", "RegionID", "RegionName"); }
Ref BranchRef() { return R("BranchID", "Branch", "BranchID", "BranchName"); }
Ref InterfaceRef() { return R("InterfaceID", "Interface", "InterfaceID", "InterfaceName"); }
// The view name OwnerName keeps the owner apart from other names. Ownership_Nomogram also refers
// to NomogramList, whose name column is Name too, and its identity lists both OwnerName and Name.
Ref OwnerRef() { return R("OwnerID", "Owner", "ID", "Name", "OwnerName"); }
Ref ShapeAdder() { return R("ShapeAdderID", "AreaRegionReserveShape", "ID", "ShapeName"); }
// The view name must be spelt as in the declaration's identity, because ScenarioKeyColumns matches
// the two: EmissionFuel uses EmissionName, EmissionGroupDef uses Name.
Ref EmissionRef(const char* column, const char* view) { return R(column, "EmissionType", "ID", "Name", view); }
Ref ScheduleArea() { return R("IndexAreaRegion", "LoadArea", "IndexAreaRegion", "ScheduleAR"); }

// Tables whose staging view is the table alone, keyed by these identities.
ScenarioTableDecl Plain(const char* table, Names identity) { return {table, std::move(identity), {}, {}, {}, {}, {}}; }

// A declaration gives the table, its identity, the view columns put before and after the table's
// own, a chosen list that replaces them, the references and an explicit key. The identity uses
// names, not numbers, where it can, since the same generator may have another number in another
// database. The order of the calls does not matter, as ScenarioTableDecls sorts the result.
std::vector<ScenarioTableDecl> BuildDecls() {
    std::vector<ScenarioTableDecl> d;
    auto add = [&](ScenarioTableDecl decl) { d.push_back(std::move(decl)); };
    add(Plain("AreaRegionReserveShape", {"ShapeName"}));
    add(Plain("BusLoadDistDef", {"Name", "Month", "TOU"}));
    add(Plain("BusLoadDist", {"Name", "BusID", "LoadID"}));
    add(Plain("Contingency", {"Name"}));
    add(Plain("EmissionType", {"Name"}));
    add(Plain("ForcedOutage_Trans", {"Name"}));
    add(Plain("FTR", {"Name"}));
    add(Plain("FTR_Sink", {"Name"}));
    add(Plain("FTR_Source", {"Name"}));
    add(Plain("FuelGroup", {"FuelGroupName"}));
    add(Plain("Holiday", {"Name", "Date"}));
    add(Plain("HydroCurve", {"CurveName"}));
    add(Plain("Interface", {"InterfaceName"}));
    add(Plain("WheelingCharge", {"Name"}));
    // Templates have no name: a template is known by its whole content.
    add(Plain("IOTemplate", {"NumBlock", "MinCap", "MinInput", "IncCap2", "IncCap3", "IncCap4", "IncCap5", "IncCap6",
                             "IncCap7", "IncHR2", "IncHR3", "IncHR4", "IncHR5", "IncHR6", "IncHR7"}));
    add(Plain("NomogramList", {"Name"}));
    add(Plain("Owner", {"Name"}));
    add(Plain("PricingZone", {"PricingZoneName"}));
    add(Plain("PSSEArea", {"PSSEAreaID"}));
    add(Plain("PSSEZone", {"PSSEZoneName"}));
    add(Plain("PumpedStoragePlant", {"PlantName"}));
    add({"Region", {"RegionName"}, {}, {"ShapeName"}, {}, {ShapeAdder()}, {}});
    add(Plain("Shape", {"ShapeName"}));
    add(Plain("SimulationControl", {"ParameterID"}));
    add(Plain("ThermalPlant", {"PlantName"}));
    add(Plain("DistributedReference", {"BusID"}));
    add(Plain("TransMultiControlArea", {"TransName"}));
    add(Plain("GenCapacityDeration", {"UnitName", "AreaName"}));
    add(Plain("LoadAreaLoadPattern", {"AreaName", "PatternName"}));
    add(Plain("LoadAreaLoadPatternProb", {"PatternName"}));
    add(Plain("InterfaceTransitionRate", {"Name", "BlockKey"}));
    add(Plain("ThermalOperationConstraint", {"GeneratorName", "DataType", "TimePeriod"}));
    add({"LoadArea", {"LoadAreaName"}, {}, {"RegionName", "ShapeName"}, {}, {RegionRef(), ShapeAdder()}, {}});
    add({"Fuel", {"FuelName"}, {}, {"FuelGroupName"}, {}, {R("FuelGroupID", "FuelGroup", "FuelGroupID", "FuelGroupName")}, {}});
    add({"HydroPlant", {"PlantName"}, {}, {"LoadAreaName"}, {}, {AreaRef()}, {}});
    add({"Bus", {"BusID"}, {}, {"LoadAreaName", "PricingZoneName"}, {},
         {AreaRef(), R("PricingZoneID", "PricingZone", "PricingZoneID", "PricingZoneName")}, {}});
    // BranchName is listed as an extra column without a reference; ScenarioViewColumns appends it
    // only if the table does not have it already.
    add({"Branch", {"BranchName"}, {}, {"BranchName"}, {}, {}, {}});
    add(Plain("GenDevStatus", {"DevDefinition"}));
    add({"Generator", {"GeneratorName"}, {}, {"DevDefinition", "FuelName", "LoadAreaName"}, {},
         {R("DevStatus", "GenDevStatus", "ID", "DevDefinition"), FuelRef(), AreaRef()}, {}});
    add({"EmissionGroupDef", {"EmGroupName", "Name"}, {}, {"Name"}, {}, {EmissionRef("EmissionID", "Name")}, {}});
    add({"EmissionGroup", {"EmGroupName", "Name", "GeneratorName"}, {}, {"Name", "GeneratorName", "EmGroupName"}, {},
         {EmissionRef("EmissionID", "Name"), Gen(), R("EmGroupID", "EmissionGroupDef", "EmGroupID", "EmGroupName")}, {}});
    for (const char* t : {"ASBidInfo", "BidCurve", "BidModifier", "FuelAssignment", "GenMaint", "IOCurve",
                          "MonthlyVariableSchedule", "VirtualBid"}) {
        // The generator alone identifies a row of BidCurve, FuelAssignment and IOCurve. The other
        // tables need more columns to tell the rows of one generator apart: GenMaint ends up with
        // GeneratorName, ID and SubID.
        Names identity{"GeneratorName"};
        const std::string table(t);
        if (table == "ASBidInfo") identity.push_back("ASType");
        if (table == "BidModifier") identity.insert(identity.end(), {"PatternType", "Seq"});
        if (table == "GenMaint") identity.insert(identity.end(), {"ID", "SubID"});
        if (table == "MonthlyVariableSchedule") identity.insert(identity.end(), {"DataTypeID", "Year"});
        if (table == "VirtualBid") identity.push_back("Type");
        add({table, identity, {}, {"GeneratorName"}, {}, {Gen()}, {}});
    }
    add({"BidHourlyCurve", {"GeneratorName"}, {}, {"GeneratorName"}, {}, {Gen("GenKey")}, {}});
    add({"GenTransitionRate", {"GeneratorName", "BlockKey"}, {}, {"GeneratorName"}, {}, {Gen("GenKey")}, {}});
    add({"BranchMER", {"BranchName", "Mode", "Date1", "Hour1"}, {}, {"BranchName"}, {}, {BranchRef()}, {}});
    add({"BranchSubsection", {"BranchName", "FromLongitude", "FromLatitude", "ToLongitude", "ToLatitude"}, {},
         {"BranchName"}, {}, {BranchRef()}, {}});
    add({"BranchGroup", {"Name", "BranchName"}, {}, {"BranchName"}, {}, {BranchRef()}, {}});
    add({"TwoTerminalDCLossFunction", {"BranchName"}, {}, {"BranchName"}, {}, {BranchRef()}, {}});
    add({"ContingencyCheckLines", {"Name", "BranchName", "CheckLineType"}, {"BranchName"}, {"Name"}, {},
         {R("ContingencyID", "Contingency", "ID", "Name"), BranchRef()}, {}});
    add({"ContingencyDefinition", {"Name", "BranchName", "OutageType"}, {"BranchName", "Name"}, {}, {},
         {R("ContingencyID", "Contingency", "ID", "Name"), BranchRef()}, {}});
    add({"EmissionAllowance", {"EmGroupName", "EmGroupType", "Name"}, {}, {"EmGroupName", "Name"}, {},
         {R("EmGroupID", "EmissionGroupDef", "EmGroupID", "EmGroupName"), EmissionRef("EmType", "Name")}, {}});
    // A chosen list replaces the table's columns in the view. FuelID and EmissionID are not in it,
    // yet they remain references and still get their rows in ColumnDef. After the identity is
    // taken out, EmissionRate is the one compared value.
    add({"EmissionFuel", {"FuelName", "EmissionName", "Year"}, {}, {}, {"FuelName", "EmissionName", "EmissionRate", "Year"},
         {FuelRef(), EmissionRef("EmissionID", "EmissionName")}, {}});
    add({"EmissionRateForSingleUnit", {"GeneratorName", "EmissionName", "FuelName", "Year"}, {}, {},
         {"GeneratorName", "EmissionName", "FuelName", "NumBlock", "MinCap", "IncEmissionRate1", "Year", "CostAdder",
          "IncCap2", "IncEmissionRate2", "IncCap3", "IncEmissionRate3", "IncCap4", "IncEmissionRate4", "IncCap5",
          "IncEmissionRate5", "IncCap6", "IncEmissionRate6", "IncCap7", "IncEmissionRate7"},
         {Gen(), EmissionRef("EmissionID", "EmissionName"), FuelRef()}, {}});
    add({"ForcedOutage_Trans_Branches", {"Name", "BranchName"}, {}, {"Name", "BranchName"}, {},
         {R("FO_Trans_ID", "ForcedOutage_Trans", "ID", "Name"), BranchRef()}, {}});
    add({"FTR_Element", {"Name", "ElementType", "ElementName"}, {}, {"Name", "ElementName"}, {},
         {R("FTRID", "FTR", "ID", "Name"), R("ElementID", "FTR_Sink", "ElementID", "ElementName")}, {}});
    add({"FTR_Sink_Element", {"Name", "ElementType", "ElementName"}, {}, {"Name", "ElementName"}, {},
         {R("SinkID", "FTR_Sink", "ID", "Name"), R("ElementID", "Bus", "ElementID", "ElementName")}, {}});
    add({"FTR_Source_Element", {"Name", "ElementType", "ElementName"}, {}, {"Name", "ElementName"}, {},
         {R("SourceID", "FTR_Source", "ID", "Name"), R("ElementID", "Bus", "ElementID", "ElementName")}, {}});
    add({"FuelCostDaily", {"FuelName", "Year", "Month"}, {}, {"FuelName"}, {}, {FuelRef()}, {}});
    add({"FuelCostSchedule", {"FuelName", "Year"}, {"FuelName"}, {}, {}, {FuelRef()}, {}});
    add({"FuelSwitch", {"GeneratorName"}, {"GeneratorName", "FuelName"}, {}, {}, {Gen(), FuelRef("SecondaryFuel")}, {}});
    add({"GenMultiFuel", {"GeneratorName", "FuelName", "FromDate", "FromHour"}, {}, {},
         {"GeneratorName", "FuelName", "GenMultiFuelID", "GeneratorKey", "FuelID", "FromHour", "FromDate", "ToHour",
          "ToDate"},
         {Gen(), FuelRef()}, {}});
    // Both references go to Shape, so they need view names of their own; with the plain ShapeName
    // the commitment and the dispatch shape could not be told apart.
    add({"HourlyResource", {"GeneratorName"}, {"GeneratorName"}, {"UC_ShapeName", "ED_ShapeName"}, {},
         {Gen(), R("CommitmentShapeID", "Shape", "ShapeID", "ShapeName", "UC_ShapeName"),
          R("DispatchShapeID", "Shape", "ShapeID", "ShapeName", "ED_ShapeName")},
         {}});
    add({"Hydro", {"GeneratorName"}, {"GeneratorName"}, {"CurveName", "PlantName"}, {},
         {Gen(), R("CurveID", "HydroCurve", "CurveID", "CurveName"), R("PlantID", "HydroPlant", "PlantID", "PlantName")},
         {}});
    add({"HydroSchedRegion", {"GeneratorName", "RegionName"}, {}, {"GeneratorName", "RegionName"}, {},
         {Gen(), RegionRef()}, {}});
    add({"WheelingChargeDefinition", {"Name", "Type", "AreaRegionName"}, {}, {"Name", "AreaRegionName"}, {},
         {R("ID", "WheelingCharge", "ID", "Name"), R("AreaRegionID", "LoadArea", "AreaRegionID", "AreaRegionName")}, {}});
    add({"InterfaceBranches", {"InterfaceName", "BranchName"}, {}, {"BranchName", "InterfaceName"}, {},
         {BranchRef(), InterfaceRef()}, {}});
    add({"InterfaceLimitHourly", {"InterfaceName", "Date", "Mode"}, {}, {"InterfaceName"}, {}, {InterfaceRef()}, {}});
    add({"InterfaceLimitMonthly", {"InterfaceName", "Year", "Mode"}, {}, {"InterfaceName"}, {}, {InterfaceRef()}, {}});
    add({"InterfaceRampingRate", {"InterfaceName"}, {}, {"InterfaceName"}, {}, {InterfaceRef()}, {}});
    add({"LoadAreaLoad", {"LoadAreaName", "Year"}, {}, {}, {"LoadAreaName", "LoadAreaID", "Year", "LoadFile"},
         {AreaRef()}, {}});
    add(Plain("LossInterface", {"LossInterfaceName"}));
    // ID and ItemID are in the chosen list but are not compared as values, because they are
    // references. That leaves ItemC, once the identity columns are taken out too.
    add({"NomogramDef", {"Name", "Type", "ItemName"}, {}, {}, {"ID", "ItemID", "Type", "ItemC", "Name", "ItemName"},
         {R("ID", "NomogramList", "ID", "Name"), R("ItemID", "Generator", "ItemID", "ItemName")}, {}});
    add({"Ownership_Branch", {"OwnerName", "BranchName"}, {}, {"OwnerName", "BranchName"}, {}, {OwnerRef(), BranchRef()}, {}});
    add({"Ownership_Bus", {"OwnerName", "BusID"}, {}, {"OwnerName"}, {}, {OwnerRef()}, {}});
    add({"Ownership_Gen", {"OwnerName", "GeneratorName"}, {}, {"OwnerName", "GeneratorName"}, {},
         {OwnerRef(), Gen("GenKey")}, {}});
    add({"Ownership_Interface", {"OwnerName", "InterfaceName"}, {}, {"OwnerName", "InterfaceName"}, {},
         {OwnerRef(), InterfaceRef()}, {}});
    add({"Ownership_LoadArea", {"OwnerName", "LoadAreaName"}, {}, {"OwnerName", "LoadAreaName"}, {},
         {OwnerRef(), AreaRef()}, {}});
    add({"Ownership_Nomogram", {"OwnerName", "Name"}, {"OwnerName"}, {"Name"}, {},
         {OwnerRef(), R("NomogramID", "NomogramList", "ID", "Name")}, {}});
    add({"PS Option2 Hourly Cap", {"GeneratorName", "Mode"}, {"GeneratorName"}, {}, {}, {Gen()}, {}});
    add({"PS Option2 Monthly Mode", {"GeneratorName", "Year"}, {"GeneratorName"}, {}, {}, {Gen()}, {}});
    add(Plain("PSSELoad", {"BusID", "LoadID"}));
    add({"PumpedStorage", {"GeneratorName"}, {}, {"PlantName", "GeneratorName"}, {},
         {R("PlantID", "PumpedStoragePlant", "PlantID", "PlantName"), Gen()}, {}});
    add({"ThermalPlantAssignment", {"GeneratorName", "PlantName"}, {}, {"PlantName", "GeneratorName"}, {},
         {R("PlantID", "ThermalPlant", "PlantID", "PlantName"), Gen()}, {}});
    add(Plain("ConditionalConstraint", {"Name", "IFTHEN", "EquationID", "ElementType", "ElementAttribute", "ElementName"}));
    add({"GenerationDistribution", {"GeneratorName", "Type", "Name"}, {}, {},
         {"GeneratorKey", "Percentage", "Name", "Type", "GeneratorID", "GeneratorName"}, {Gen()}, {}});
    add({"GenerationReserveDistribution", {"GeneratorName", "Type", "Name"}, {}, {},
         {"GeneratorKey", "Percentage", "Type", "ID", "IfExempt", "GeneratorName", "Name"},
         {Gen(), R("ID", "LoadArea", "ID", "Name")}, {}});
    add(Plain("Temporal_Data", {"Name", "Type", "Attribute", "Date", "Hour"}));
    add({"CAEStorage", {"GeneratorName"}, {}, {"GeneratorName", "FuelName", "ScheduleAR"}, {},
         {Gen(), FuelRef(), ScheduleArea()}, {}});
    add({"DispatchableLoad_PHEV", {"GeneratorName"}, {}, {"GeneratorName", "ScheduleAR"}, {}, {Gen(), ScheduleArea()}, {}});
    add({"EnergyStorage", {"GeneratorName"}, {}, {"GeneratorName", "ShapeName", "ScheduleAR"}, {},
         {Gen(), R("InCurve", "Shape", "ShapeID", "ShapeName"), ScheduleArea()}, {}});
    add({"GenStartupCost", {"GeneratorName"}, {}, {"GeneratorName", "FuelName"}, {}, {Gen(), FuelRef("StartupFuelID")}, {}});
    add({"CombinedAreaRegion", {"Name"}, {}, {"ShapeName"}, {}, {ShapeAdder()}, {}});
    add({"CombinedAreaRegionDefinition", {"Name", "Type", "AreaRegionName"}, {}, {"Name", "AreaRegionName"}, {},
         {R("CombinedAreaRegionID", "CombinedAreaRegion", "CombinedAreaRegionID", "Name"),
          R("AreaOrRegionID", "Region", "AreaOrRegionID", "AreaRegionName")},
         {}});
    add({"AreaRegionAS", {"Type", "Name", "ASType"}, {}, {"Name", "ShapeName"}, {},
         {R("ID", "LoadArea", "ID", "Name"), ShapeAdder()}, {}});
    add(Plain("_Info_CaseDefinition", {"Index"}));
    add(Plain("_Info_RevisionHistory", {"Date", "Description"}));
    return d;
}

// Fixes the order of the declarations and so of the metadata rows. A table stands after the tables
// its references name, as Generator does after GenDevStatus, Fuel and LoadArea; keep that when
// inserting one. A new table needs an entry here and in BuildDecls. The list is initialised at
// program start, so ScenarioTableDecls must not be called from a static initialiser in another
// file.
const std::vector<std::string> kOrder = {
    "AreaRegionReserveShape", "BusLoadDistDef", "BusLoadDist", "Contingency", "EmissionType", "ForcedOutage_Trans",
    "FTR", "FTR_Sink", "FTR_Source", "FuelGroup", "Holiday", "HydroCurve", "Interface", "WheelingCharge",
    "IOTemplate", "NomogramList", "Owner", "PricingZone", "PSSEArea", "PSSEZone", "PumpedStoragePlant", "Region",
    "Shape", "SimulationControl", "ThermalPlant", "DistributedReference", "TransMultiControlArea",
    "GenCapacityDeration", "LoadAreaLoadPattern", "LoadAreaLoadPatternProb", "InterfaceTransitionRate",
    "ThermalOperationConstraint", "LoadArea", "Fuel", "HydroPlant", "Bus", "Branch", "GenDevStatus", "Generator",
    "EmissionGroupDef", "EmissionGroup", "ASBidInfo", "BidCurve", "BidHourlyCurve", "BidModifier", "BranchMER",
    "BranchSubsection", "BranchGroup", "ContingencyCheckLines", "ContingencyDefinition", "EmissionAllowance",
    "EmissionFuel", "EmissionRateForSingleUnit", "ForcedOutage_Trans_Branches", "FTR_Element", "FTR_Sink_Element",
    "FTR_Source_Element", "FuelCostDaily", "FuelCostSchedule", "FuelAssignment", "FuelSwitch", "GenMaint",
    "GenMultiFuel", "HourlyResource", "Hydro", "HydroSchedRegion", "WheelingChargeDefinition", "InterfaceBranches",
    "InterfaceLimitHourly", "InterfaceLimitMonthly", "InterfaceRampingRate", "IOCurve", "LoadAreaLoad",
    "LossInterface", "MonthlyVariableSchedule", "NomogramDef", "TwoTerminalDCLossFunction", "Ownership_Branch",
    "Ownership_Bus", "Ownership_Gen", "Ownership_Interface", "Ownership_LoadArea", "Ownership_Nomogram",
    "PS Option2 Hourly Cap", "PS Option2 Monthly Mode", "PSSELoad", "PumpedStorage", "ThermalPlantAssignment",
    "GenTransitionRate", "ConditionalConstraint", "GenerationDistribution", "GenerationReserveDistribution",
    "Temporal_Data", "CAEStorage", "DispatchableLoad_PHEV", "EnergyStorage", "GenStartupCost", "CombinedAreaRegion",
    "CombinedAreaRegionDefinition", "VirtualBid", "AreaRegionAS", "_Info_CaseDefinition", "_Info_RevisionHistory"};

// The comparison is exact, so names that differ in case count as different.
bool Contains(const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The result is nullptr both for a table outside the case schema and for a column it lacks.
// Callers use this to tell a stored column from a name that exists in the view alone.
const ColumnDef* CaseColumn(const std::string& table, const std::string& column) {
    const TableDef* t = FindCaseTable(table);
    return t ? t->FindColumn(column) : nullptr;
}

}  // namespace

const std::vector<std::string>& ScenarioTableOrder() { return kOrder; }

const std::vector<ScenarioTableDecl>& ScenarioTableDecls() {
    // Runs once, on the first call. If a check throws, nothing is kept and the next call runs it
    // again.
    static const std::vector<ScenarioTableDecl> decls = [] {
        std::vector<ScenarioTableDecl> built = BuildDecls(), ordered;
        for (const auto& name : kOrder) {
            auto it = std::find_if(built.begin(), built.end(), [&](const auto& x) { return x.table == name; });
            // Catches a table that was added to kOrder but not to BuildDecls, or that is spelt
            // differently in the two.
            if (it == built.end()) throw std::logic_error("No scenario metadata is declared for table " + name);
            ordered.push_back(*it);
        }
        // The counts differ when a table is declared twice, but also when it is declared without a
        // place in kOrder. Without this test the extra declaration would be dropped silently,
        // because the search above takes the first match and looks only for listed names.
        if (built.size() != ordered.size()) throw std::logic_error("A scenario table is declared twice");
        return ordered;
    }();
    return decls;
}

// The result points into the shared list and stays valid; the name must match exactly.
const ScenarioTableDecl* FindScenarioTableDecl(std::string_view table) {
    for (const auto& d : ScenarioTableDecls())
        if (d.table == table) return &d;
    return nullptr;
}

// The lookup goes by table because the id names are not unique: three plant tables use PlantID and
// many tables plain ID. A table that is not listed gives an empty string, which ScenarioKeyColumns
// takes to mean that the key must come from the identity.
std::string ScenarioIdColumn(std::string_view table) {
    static const std::vector<std::pair<std::string, std::string>> ids = {
        {"Interface", "InterfaceID"}, {"Branch", "BranchID"}, {"Generator", "GeneratorKey"},
        {"Contingency", "ID"}, {"BusLoadDistDef", "ID"}, {"ForcedOutage_Trans", "ID"}, {"FTR", "ID"},
        {"FTR_Sink", "ID"}, {"FTR_Source", "ID"}, {"NomogramList", "ID"}, {"Owner", "ID"}, {"BranchMER", "ID"},
        {"EmissionType", "ID"}, {"WheelingCharge", "ID"}, {"AreaRegionReserveShape", "ID"},
        {"_Info_RevisionHistory", "ID"}, {"FuelGroup", "FuelGroupID"}, {"HydroCurve", "CurveID"},
        {"IOTemplate", "IOCurveTemplateID"}, {"PricingZone", "PricingZoneID"}, {"PSSEZone", "PSSEZoneID"},
        {"PumpedStoragePlant", "PlantID"}, {"ThermalPlant", "PlantID"}, {"HydroPlant", "PlantID"},
        {"Region", "RegionID"}, {"Shape", "ShapeID"}, {"LoadArea", "LoadAreaID"}, {"Fuel", "FuelID"},
        {"TransMultiControlArea", "TransID"}, {"GenMultiFuel", "GenMultiFuelID"}};
    for (const auto& [t, c] : ids)
        if (t == table) return c;
    return {};
}

// A chosen list is returned as it is, and the first and after lists are then ignored. Otherwise
// the columns are those of first, then the table's own, then those of after. A table outside the
// case schema contributes no columns of its own.
std::vector<std::string> ScenarioViewColumns(const ScenarioTableDecl& decl) {
    if (!decl.chosen.empty()) return decl.chosen;
    Names columns = decl.first;
    // The table's columns are added without a duplicate check, so the first list must hold only
    // names that the table does not have.
    if (const TableDef* t = FindCaseTable(decl.table))
        for (const auto& c : t->columns) columns.push_back(c.name);
    for (const auto& a : decl.after)
        if (!Contains(columns, a)) columns.push_back(a);
    return columns;
}

// What is left of the view once the columns that identify or link a row are taken out. For
// LoadAreaLoad the view is LoadAreaName, LoadAreaID, Year and LoadFile: the name and the year go
// as identity, LoadAreaID as a reference, and LoadFile stays. The view order is kept, since it
// later gives the positions.
std::vector<std::string> ScenarioValueColumns(const ScenarioTableDecl& decl) {
    const std::string id = ScenarioIdColumn(decl.table);
    Names values;
    for (const auto& c : ScenarioViewColumns(decl)) {
        // Ids and PKey are row numbers local to one database, so comparing them would report
        // differences between rows with the same content.
        if (Contains(decl.identity, c) || c == id || c == "PKey") continue;
        bool reference = false;
        for (const auto& r : decl.references) reference = reference || r.column == c;
        if (!reference) values.push_back(c);
    }
    return values;
}

// Three sources are tried in turn: an explicit key, the table's id column, and the identity
// translated into stored columns. Ownership_Bus has no id column listed, so OwnerName becomes
// OwnerID through its reference, and BusID stands for itself if the table has it.
std::vector<std::string> ScenarioKeyColumns(const ScenarioTableDecl& decl) {
    if (!decl.key.empty()) return decl.key;
    // The id counts only if the case schema declares it for this table; otherwise the key is
    // worked out from the identity.
    if (const std::string id = ScenarioIdColumn(decl.table); !id.empty() && CaseColumn(decl.table, id)) return {id};
    Names key;
    for (const auto& c : decl.identity) {
        std::string column;
        // The first reference that shows this name in the view wins and supplies the stored column
        // behind it.
        for (const auto& r : decl.references)
            if (column.empty() && r.ViewColumn() == c) column = r.column;
        // A reference takes precedence over a table column of the same name. An identity name that
        // matches neither is left out of the key.
        if (column.empty() && CaseColumn(decl.table, c)) column = c;
        // Two identity names can lead to the same stored column, which must appear in the key
        // once.
        if (!column.empty() && !Contains(key, column)) key.push_back(column);
    }
    return key;
}

// Builds the rows for both metadata tables in one pass, so they follow the order of kOrder.
// ColumnCompare receives the identity and value columns, ColumnDef the keys and references.
std::vector<SeedRows> ScenarioMetadataSeeds() {
    SeedRows compare{"ColumnCompare", {"Table", "Attribute", "Column", "Value"}, {}};
    SeedRows def{"ColumnDef", {"Table", "Attribute", "Column", "Value"}, {}};
    for (const auto& decl : ScenarioTableDecls()) {
        for (const auto& c : decl.identity) {
            // TEXT is the starting point because many identity columns are names brought in by a
            // reference and have no stored column to take a type from.
            std::string kind = "TEXT";
            // The stored type counts only if the view shows the column. A DateTime column gives
            // DATE, a text column TEXT and a Long NUM.
            if (const ColumnDef* col = CaseColumn(decl.table, c); col && Contains(ScenarioViewColumns(decl), c)) {
                bool viewName = false;  // a name column of the view that hides a table column of that name
                // When a reference supplies this name, the view shows the referred name instead of
                // the table's own column, so the stored type would be the wrong one and TEXT
                // stays.
                for (const auto& r : decl.references) viewName = viewName || r.ViewColumn() == c;
                if (!viewName)
                    kind = col->type == FieldType::DateTime ? "DATE" : IsTextType(col->type) ? "TEXT" : "NUM";
            }
            compare.rows.push_back({decl.table, "CompareKey", c, kind});
        }
        // Positions start again at 1 for each table and follow the view order, so adding a column
        // in the middle shifts the numbers after it.
        int position = 0;
        for (const auto& c : ScenarioValueColumns(decl))
            compare.rows.push_back({decl.table, "CompareValue", c, std::to_string(++position)});
        for (const auto& k : ScenarioKeyColumns(decl)) def.rows.push_back({decl.table, "Key", k, "True"});
        // A reference takes four rows tied together by its column. For Region, ShapeAdderID gets
        // True, AreaRegionReserveShape, ID and ShapeName. The last is the name column of the
        // referred table, not the view name: for an owner it is Name, not OwnerName.
        for (const auto& r : decl.references) {
            def.rows.push_back({decl.table, "Adhere", r.column, "True"});
            def.rows.push_back({decl.table, "AdheredTable", r.column, r.table});
            def.rows.push_back({decl.table, "AdheredID", r.column, r.idColumn});
            def.rows.push_back({decl.table, "AdheredName", r.column, r.nameColumn});
        }
    }
    return {compare, def};
}

// Fills the two metadata tables where they are missing or empty and tells whether it wrote
// anything. A table that holds even one row is left as it is, so changed declarations do not reach
// a database that was filled before. A second call on the same database finds rows in both tables
// and returns false.
bool EnsureScenarioMetadata(db::Connection& systemDb) {
    bool wrote = false;
    // One transaction covers both tables, and the commit comes after the loop, so an exception on
    // the second table leaves the first uncommitted as well.
    db::Transaction tr(systemDb);
    for (const auto& seeds : ScenarioMetadataSeeds()) {
        // Existence is tested first because counting the rows of a missing table would fail. The
        // lookup result is used without a test, so both seed names must stay declared in
        // SystemTables.
        if (!db::TableExists(systemDb, seeds.table))
            systemDb.Execute(CreateTableSql(*FindTable(SystemTables(), seeds.table)));
        else if (systemDb.Scalar("SELECT COUNT(*) FROM " + db::QuoteIdentifier(seeds.table)).AsInt64() > 0)
            continue;
        // Reached for a table that was just created or that was found empty, so the rows cannot
        // double existing ones.
        InsertSeedRows(systemDb, SystemTables(), seeds);
        wrote = true;
    }
    tr.Commit();
    return wrote;
}

}  // namespace tq::schema
