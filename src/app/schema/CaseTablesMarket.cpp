// Congestion revenue right, ownership, shape, ancillary-service bid and bid
// modifier tables.
#include "app/schema/CaseTablesUnits.h"

namespace tq::schema::units {

std::vector<TableDef> MarketTables() {
    std::vector<TableDef> tables;
    // FTRType came later and is the only column that may be null, so readers need a case for
    // rights stored without a type.
    tables.push_back(Table("FTR", 20070514,
        Long("ID").NotNull(),
        Text("Name", 60).NotNull(),
        Date("StartDate").NotNull(),
        Date("EndDate").NotNull(),
        Double("FTRMW").NotNull(),
        Text("TimePattern", 60).NotNull(),
        Text("FTRType").Since(20111201)));
    // ElementID can be understood only together with ElementType, which is why neither may be
    // null.
    tables.push_back(Table("FTR_Element", 20070514,
        Long("FTRID").NotNull(),
        Text("ElementType", 60).NotNull(),
        Long("ElementID").NotNull(),
        Double("ElementWeight").NotNull()));
    tables.push_back(Table("FTR_Source", 20070514,
        Long("ID").NotNull(),
        Text("Name", 60).NotNull(),
        Text("SubType", 60).Def("'N/A'").NotNull(),
        Text("Description", 60).Def("'N/A'")));
    // Source and sink share one layout, so the sink starts as a copy of the table just pushed.
    // This must directly follow the push of FTR_Source, since back() returns whatever came last.
    // It is a copy and not a reference, because the next push_back may move the elements.
    TableDef sink = tables.back();
    // Only the name differs; columns, required flags and stamp stay those of FTR_Source. A column
    // added there reaches the sink by itself.
    sink.name = "FTR_Sink";
    tables.push_back(std::move(sink));
    tables.push_back(Table("FTR_Source_Element", 20070514,
        Long("SourceID").NotNull(),
        Long("ElementType").NotNull(),
        Long("ElementID").NotNull(),
        Double("Weight").Def("1")));
    // The columns stand in a different order than in FTR_Source_Element: here the element comes
    // first and the sink third. Inserts and copies between the two must name their columns and not
    // rely on position.
    tables.push_back(Table("FTR_Sink_Element", 20070514,
        Long("ElementID").NotNull(),
        Long("ElementType").NotNull(),
        Long("SinkID").NotNull(),
        Double("Weight").Def("1")));
    tables.push_back(Table("LMP_Element_NonSimulation", 0,
        Long("ID").NotNull(),
        Text("Name", 60).NotNull(),
        Text("Type", 60).NotNull(),
        Long("Year").NotNull()));
    tables.push_back(Table("Owner", 20041015,
        Long("ID"),
        Text("Name", 50),
        Long("Type")));
    // Shared units have one row per owner, for example two rows of 60 and 40. Nothing in the table
    // makes the shares add up, so the writer has to check that.
    tables.push_back(Table("Ownership_Gen", 20041015,
        Long("OwnerID"),
        Long("GenKey"),
        Single("Percentage")));
    tables.push_back(Table("Ownership_Bus", 20041015,
        Long("OwnerID"),
        Long("BusID"),
        Single("Percentage")));
    tables.push_back(Table("Ownership_Branch", 20041015,
        Long("OwnerID"),
        Long("BranchID"),
        Single("Percentage")));
    // The element gives both the table name and its number column: LoadArea yields
    // Ownership_LoadArea with LoadAreaID. A new entry gets the same stamp 20070514, so a table
    // that arrives at another stamp needs its own definition.
    for (const char* element : {"Interface", "Nomogram", "LoadArea"})
        tables.push_back(Table(std::string("Ownership_") + element, 20070514,
            Long("OwnerID").NotNull(),
            Long(std::string(element) + "ID").NotNull(),
            Double("Percentage").NotNull()));
    // Ownership applies to a contingency and a monitored branch together. With two numbers to
    // store, the table does not fit the loop above.
    tables.push_back(Table("Ownership_Contingency", 0,
        Long("OwnerID").NotNull(),
        Long("ContingencyID").NotNull(),
        Long("MonitoredBrID").NotNull(),
        Double("Percentage").NotNull()));
    tables.push_back(Table("Shape", 20041015,
        Long("ShapeID"),
        Text("ShapeName", 50),
        Text("ShapeFile", 50),
        Text("SourceShapeFile", 200).Def("'N/A'")));
    // PeakHour defaults to 0 in both ancillary-service tables and came to both with stamp
    // 20141001, so bids and requirements can be split by peak in the same way.
    tables.push_back(Table("ASBidInfo", 20031205,
        Long("GeneratorKey"),
        Int("ASType"),
        YesNo("Available"),
        Single("BidAmount"),
        Single("BidPrice($/MWh)"),
        YesNo("PeakHour").Def("0").Since(20141001)));
    tables.push_back(Table("ASRequirement", 20031205,
        Long("ASGroupID"),
        Int("ASGroupType"),
        Int("ASType"),
        YesNo("Enforced"),
        Single("BaseLoadPercent"),
        Single("ASPercent"),
        Single("ASMWAdder(MWh)"),
        YesNo("PeakHour").Def("0").Since(20141001),
        Single("GenerationPercent").Def("0.0").Since(20160501)));
    // Bid modifiers of thermal units by hour of the day (PatternType 0), day of
    // the week (1) or month (2); Seq is the period, V1-V7 the bid blocks.
    tables.push_back(Table("BidModifier", 0,
        Long("GeneratorKey"),
        Byte("PatternType"),
        Byte("Seq"),
        Byte("ModifierType"),
        Series({"V"}, 1, 7, FieldType::Single)));
    return tables;
}

}  // namespace tq::schema::units
