// The name lookups: the SELECT that turns the name a change row carries for a
// reference back into the ID of that record in the target case.
#include <optional>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/DatabaseMngtDetail.h"

namespace tq::app {

using namespace scenario_detail;

namespace {

// Null and text that AsDouble rejects with invalid_argument both come back as nullopt. A type code
// that can't be read therefore selects no form in GetNameLookupSelect instead of ending the run
// with an exception.
std::optional<double> Number(const ChangeRow& row, const char* column) {
    const db::Value& v = row.Get(column);
    if (v.IsNull()) return std::nullopt;
    try {
        return v.AsDouble();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Exact comparison of doubles works here because the values tested are small whole codes, which a
// double holds exactly. A missing value matches nothing, not even 0.
bool Is(const std::optional<double>& v, std::initializer_list<double> values) {
    if (!v) return false;
    for (double x : values)
        if (*v == x) return true;
    return false;
}

std::string Text(const ChangeRow& row, const char* column) { return LogText(row.Get(column)); }

// idExpression goes into the SQL as it stands, so a caller may pass an expression such as -"ID";
// the alias, table and name column are quoted, and the name is bound as ?1. The name is given
// twice: once as the parameter and once as the value the query carries along.
LookupQuery By(const char* idExpression, const std::string& as, const char* table, const char* nameColumn,
               const db::Value& name) {
    return {"SELECT " + std::string(idExpression) + " AS " + Quote(as) + " FROM " + Qualified("main", table) +
                " WHERE " + Quote(nameColumn) + " = ?1",
            {name}, name};
}
LookupQuery AreaForm(const std::string& as, const db::Value& v) { return By("LoadAreaID", as, "LoadArea", "LoadAreaName", v); }
LookupQuery RegionForm(const std::string& as, const db::Value& v) { return By("RegionID", as, "Region", "RegionName", v); }

// Joins the three key parts the way a branch name is written: buses 101 and 202 with circuit 1
// give 101_202_1. IFNULL is needed because || with a null operand yields null; a branch without a
// circuit still gets the text 101_202_ and can be matched.
const char* kBranchText = "(IFNULL(\"FromBus\", '') || '_' || IFNULL(\"ToBus\", '') || '_' || IFNULL(\"CKT\", ''))";

// Matches the joined text without regard to ASCII case, so circuit "a" finds circuit "A". By has
// no such clause and leaves the comparison to the collation of the name column.
LookupQuery BranchForm(const std::string& idColumn, const std::string& as, const db::Value& name) {
    return {"SELECT " + Quote(idColumn) + " AS " + Quote(as) + " FROM " + Qualified("main", "Branch") + " WHERE " +
                kBranchText + " = ?1 COLLATE NOCASE",
            {name}, name};
}

}  // namespace

// The special cases run from the most specific to the general form at the end, and the first match
// returns. Where a type code in the row decides which table the name belongs to, an unknown or
// missing code returns empty SQL with no parameters, but still carries the name. Table and column
// names are compared with exact case here, while row.Get ignores case.
LookupQuery GetNameLookupSelect(const std::string& table, const ColumnDefinition& column, const ChangeRow& row) {
    const std::string& col = column.name;
    const std::string& as = column.adheredId;
    const db::Value& value = row.Get(column.adheredName);
    if (table == "ContingencyCheckLines" && col == "BranchID") {
        const auto type = Number(row, "CheckLineType");
        const db::Value& name = row.Get("BranchName");
        const auto branch = Number(row, "BranchID");
        // The sign of BranchID tells two kinds of record apart. A positive one is a branch; zero,
        // negative or null falls through to BranchGroup, whose ID is selected negated, so group 7
        // comes back as -7 and keeps the same convention in the target.
        if (Is(type, {1}) && branch && *branch > 0) return BranchForm("BranchID", as, name);
        if (Is(type, {1})) return By("-\"ID\"", as, "BranchGroup", "Name", name);
        if (Is(type, {2})) return By("InterfaceID", "BranchID", "Interface", "InterfaceName", name);
        return {{}, {}, name};
    }
    if (table == "ContingencyDefinition" && col == "BranchID") {
        const auto type = Number(row, "OutageType");
        const db::Value& name = row.Get("BranchName");
        if (Is(type, {2})) return BranchForm("BranchID", "BranchID", name);
        if (Is(type, {1})) return By("GeneratorKey", "BranchID", "Generator", "GeneratorName", name);
        // A load is named by bus and load ID together, so 101_1 finds load 1 at bus 101. Only the
        // bus number is returned, under the name BranchID.
        if (Is(type, {4}))
            return {"SELECT \"BusID\" AS \"BranchID\" FROM " + Qualified("main", "PSSELoad") +
                        " WHERE (IFNULL(\"BusID\", '') || '_' || IFNULL(\"LoadID\", '')) = ?1 COLLATE NOCASE",
                    {name}, name};
        return {{}, {}, name};
    }
    if (table == "GenerationReserveDistribution" && col == "ID") {
        // The type is text here, and the comparison is exact: "Area" would not match. A null type
        // reads as an empty string and ends in the empty query.
        const std::string type = Text(row, "Type");
        if (type == "AREA") return AreaForm(as, value);
        if (type == "REGION") return RegionForm(as, value);
        return {{}, {}, value};
    }
    // Must stay below the two contingency blocks, where the type code decides whether BranchID
    // means a branch at all. The result column is named after adheredId, not after the referring
    // column.
    if (column.adheredTable == "Branch") return BranchForm(column.adheredId, column.adheredId, value);
    if (table == "EmissionAllowance" && col == "EmGroupID") {
        const auto type = Number(row, "EmGroupType");
        const db::Value& name = row.Get("EmGroupName");
        if (Is(type, {0})) return By("LoadAreaID", "EmGroupID", "LoadArea", "LoadAreaName", name);
        if (Is(type, {1})) return By("RegionID", "EmGroupID", "Region", "RegionName", name);
        // The whole system: always 0.
        if (Is(type, {2})) return {"SELECT 0 AS \"EmGroupID\"", {}, db::Value("SYSTEM")};
        if (Is(type, {3})) return By("EmGroupID", "EmGroupID", "EmissionGroupDef", "EmGroupName", name);
        return {{}, {}, name};
    }
    if (table == "FTR_Element" && col == "ElementID") {
        const std::string type = Text(row, "ElementType");
        const db::Value& name = row.Get("ElementName");
        if (type == "Sink") return By("ID", "ElementID", "FTR_Sink", "Name", name);
        if (type == "Source") return By("ID", "ElementID", "FTR_Source", "Name", name);
        return {{}, {}, name};
    }
    if ((table == "FTR_Sink_Element" || table == "FTR_Source_Element") && col == "ElementID") {
        const auto type = Number(row, "ElementType");
        const db::Value& name = row.Get("ElementName");
        if (Is(type, {1})) {
            // The bus number itself.
            db::Value bus = name;
            // The bus is bound as an integer when the name can be read as one; otherwise the
            // original value is bound unchanged. The query still carries the name as the row gave
            // it.
            try {
                if (!name.IsNull()) bus = db::Value(static_cast<long long>(name.AsInt64()));
            } catch (const std::invalid_argument&) {
            }
            return {"SELECT \"BusID\" AS \"ElementID\" FROM " + Qualified("main", "Bus") + " WHERE \"BusID\" = ?1",
                    {bus}, name};
        }
        if (Is(type, {2})) return By("LoadAreaID", "ElementID", "LoadArea", "LoadAreaName", name);
        if (Is(type, {3})) return By("PricingZoneID", "ElementID", "PricingZone", "PricingZoneName", name);
        return {{}, {}, name};
    }
    if (table == "NomogramDef" && col == "ItemID") {
        const auto type = Number(row, "Type");
        if (Is(type, {0, 4, 5})) return By("GeneratorKey", as, "Generator", "GeneratorName", value);
        if (Is(type, {1})) return By("InterfaceID", as, "Interface", "InterfaceName", value);
        if (Is(type, {2})) {
            // The bus number of the row itself, when that bus exists in the target.
            const db::Value& bus = row.Get(column.adheredId);
            return {"SELECT \"BusID\" AS " + Quote(as) + " FROM " + Qualified("main", "Bus") + " WHERE \"BusID\" = ?1",
                    {bus}, bus};
        }
        if (Is(type, {3})) return AreaForm(as, value);
        return {{}, {}, value};
    }
    if (table == "WheelingChargeDefinition" && col == "AreaRegionID") {
        const auto type = Number(row, "Type");
        // The last digit decides: 12 and 22 refer to an area, 11 and 21 to a region.
        if (Is(type, {12, 22})) return AreaForm(as, value);
        if (Is(type, {11, 21})) return RegionForm(as, value);
        return {{}, {}, value};
    }
    if (table == "AreaRegionAS" && col == "ID") {
        const auto type = Number(row, "Type");
        if (Is(type, {1})) return AreaForm(as, value);
        if (Is(type, {2})) return RegionForm(as, value);
        if (Is(type, {3})) return By("CombinedAreaRegionID", as, "CombinedAreaRegion", "Name", value);
        return {{}, {}, value};
    }
    if (table == "CombinedAreaRegionDefinition" && col == "AreaOrRegionID") {
        // The codes are the reverse of those in AreaRegionAS above: here 2 is the area and 1 the
        // region, so the two blocks can't share one mapping.
        const auto type = Number(row, "Type");
        if (Is(type, {2})) return AreaForm(as, value);
        if (Is(type, {1})) return RegionForm(as, value);
        return {{}, {}, value};
    }
    if ((table == "CAEStorage" || table == "DispatchableLoad_PHEV" || table == "EnergyStorage") &&
        col == "IndexAreaRegion") {
        const auto mode = Number(row, "ScheduleMode");
        if (Is(mode, {1})) return AreaForm(as, value);
        if (Is(mode, {2})) return RegionForm(as, value);
        return {{}, {}, value};
    }
    // Only the field read from the row changes here; the WHERE below still compares adheredName in
    // the target. For CommitmentShapeID the name is taken from UC_ShapeName, because one row
    // refers to two shapes and needs a separate name field for each.
    std::string valueColumn = column.adheredName;
    if (col == "OwnerID") valueColumn = "OwnerName";
    else if (table == "HourlyResource" && col == "CommitmentShapeID") valueColumn = "UC_ShapeName";
    else if (table == "HourlyResource" && col == "DispatchShapeID") valueColumn = "ED_ShapeName";
    else if ((table == "Region" || table == "LoadArea" || table == "CombinedAreaRegion" || table == "AreaRegionAS") &&
             col == "ShapeAdderID")
        return By("ID", as, "AreaRegionReserveShape", "ShapeName", value);
    else if ((table == "EmissionFuel" || table == "EmissionRateForSingleUnit") && col == "EmissionID")
        return By("ID", as, "EmissionType", "Name", row.Get("EmissionName"));
    // A field the row lacks reads as null, and "= NULL" is true for no record, so the lookup then
    // finds nothing.
    const db::Value& name = row.Get(valueColumn);
    return {"SELECT " + Quote(column.adheredId) + " FROM " + Qualified("main", column.adheredTable) + " WHERE " +
                Quote(column.adheredName) + " = ?1",
            {name}, name};
}

}  // namespace tq::app
