/*
 * Declares, as data only, the tables that keep power-flow records for the exchanges and the tables
 * of the DC network. Some record tables split an entry into typed columns, while others hold it as
 * text, in places beside the columns that identify it. Each function fills a local vector and
 * returns it to NetworkCaseTables(), which joins it with the other families. The eight-digit
 * stamps on tables and columns mark the schema step that brought them, so a column added later
 * gets its own stamp and not that of its table.
 */
#include "app/schema/CaseTablesNetworkParts.h"

#include "app/schema/SchemaBuild.h"

namespace tq::schema {

using namespace build;
using enum FieldType;

// Power-flow records kept for the exchanges (PSS/E field and record tables,
// power-flow areas and zones, PSLF records) and the multi-terminal DC network.
std::vector<TableDef> PowerFlowTables() {
    std::vector<TableDef> tables;
    // One row per header entry. NetworkCaseSeeds() fills ID and Name of this table by column name,
    // so renaming either of them here breaks those seeds.
    tables.push_back(Table("NT_GenInfo", 20070514, {
        Col("ID", Long, 0, "", 20070514, kRequired),
        Col("Name", Text, 60, "", 20070514),
        Col("Value", Text, 255, "", 20070514),
        Col("Comments", Text, 60, "", 20070514),
    }));
    // Defaults are SQL text, so a string default carries its own single quotes inside the C++
    // string: '400101' is a text of six characters, while a bare 0 is a number.
    tables.push_back(Table("NT_Bus", 20070514, {
        Col("BusID", Long, 0, "", 20070514, kRequired),
        Col("vs", Double, 0, "0", 20070514),
        Col("vma", Double, 0, "0", 20070514),
        Col("vmi", Double, 0, "0", 20070514),
        Col("d_in", Text, 8, "'400101'", 20070514),
        Col("d_out", Text, 8, "'391231'", 20070514),
        Col("proj_id", Text, 3, "'0'", 20070514),
        Col("level", Text, 1, "'0'", 20070514),
    }, {"BusID"}));
    tables.push_back(Table("NT_Branch", 20070514, {
        Col("BranchID", Long, 0, "", 20070514, kRequired),
        Col("Owner_Fraction", Text, 255, "", 20070514),
        Col("longid", Text, 8, "", 20070514),
        Col("r4", Double, 0, "0", 20070514),
        Col("al", Double, 0, "0", 20070514),
        Col("ar", Long, 0, "0", 20070514),
        Col("z", Long, 0, "0", 20070514),
        Col("gi_TO_ohms", Text, 255, "", 20070514),
    }, {"BranchID"}));
    tables.push_back(Table("NT_Area", 20070514, {
        Col("ID", Long, 0, "", 20070514, kRequired),
        Col("ISW_swing", Long, 0, "0", 20070514),
        Col("PDES_pneetdes", Double, 0, "0", 20070514),
        Col("PTOL_pnettol", Double, 0, "0", 20070514),
    }, {"ID"}));
    // The limit defaults are wide: with 9999 above and -9999 below, a generator stored without
    // limits is not pinned to 0. hbus and tbus default to -1 and not 0, so a bus that was left out
    // can be told from one numbered 0.
    tables.push_back(Table("NT_Generator", 20070514, {
        Col("GeneratorKey", Long, 0, "", 20070514, kRequired),
        Col("QG_qgen", Double, 0, "0", 20070514),
        Col("QT_qmax", Double, 0, "9999", 20070514),
        Col("QB_qmin", Double, 0, "-9999", 20070514),
        Col("IREG_igregbus", Double, 0, "0", 20070514),
        Col("MBASE_mbase", Double, 0, "100", 20070514),
        Col("ZR_zgenr", Double, 0, "0", 20070514),
        Col("ZX_zgenx", Double, 0, "1", 20070514),
        Col("RT_rtr", Double, 0, "0", 20070514),
        Col("XT_xtr", Double, 0, "0", 20070514),
        Col("GTAP_gtap", Double, 0, "1", 20070514),
        Col("PT_pmax", Double, 0, "9999", 20070514),
        Col("PB_pmin", Double, 0, "-9999", 20070514),
        Col("VS", Double, 0, "1", 20070514),
        Col("RMPCT", Double, 0, "100", 20070514),
        Col("Owner_Fraction", Text, 255, "", 20070514),
        Col("longid", Text, 8, "", 20070514),
        Col("prf", Double, 0, "1", 20070514),
        Col("qrf", Double, 0, "1", 20070514),
        Col("ar", Long, 0, "0", 20070514),
        Col("z", Long, 0, "0", 20070514),
        Col("rcomp", Double, 0, "0", 20070514),
        Col("xcomp", Double, 0, "0", 20070514),
        Col("hbus", Long, 0, "-1", 20070514),
        Col("hname", Text, 8, "", 20070514),
        Col("hbkv", Double, 0, "0", 20070514),
        Col("tbus", Long, 0, "-1", 20070514),
        Col("tname", Text, 8, "", 20070514),
        Col("tbkv", Double, 0, "0", 20070514),
        Col("d_in", Text, 8, "'400101'", 20070514),
        Col("d_out", Text, 8, "'391231'", 20070514),
        Col("projid", Text, 1, "'0'", 20070514),
        Col("stn", Text, 1, "'0'", 20070514),
        Col("o1_TO_pmax2", Text, 255, "", 20070514),
    }, {"GeneratorKey"}));
    // The key is the pair, because two loads on bus 7 with the IDs 1 and 2 differ in LoadID only.
    tables.push_back(Table("NT_Load", 20070514, {
        Col("BusID", Long, 0, "", 20070514, kRequired),
        Col("LoadID", Text, 2, "", 20070514, kRequired),
        Col("d_in", Text, 8, "'400101'", 20070514),
        Col("d_out", Text, 8, "'391231'", 20070514),
        Col("projid", Text, 8, "'0'", 20070514),
        Col("nst", Text, 8, "'0'", 20070514),
    }, {"BusID", "LoadID"}));
    tables.push_back(Table("NT_Owner", 20070514, {
        Col("ID", Long, 0, "", 20070514),
        Col("oname", Text, 32, "", 20070514),
        Col("sch_mw", Double, 0, "0", 20070514),
        Col("sch_mvar", Double, 0, "0", 20070514),
        Col("ar", Long, 0, "0", 20070514),
    }, {"ID"}));
    tables.push_back(Table("NT_Xfmr_RAW", 20070514, {
        Col("BranchID", Long, 0, "", 20070514),
        Col("ICONT", Long, 0, "0", 20070514),
        Col("RMA", Double, 0, "1.5", 20070514),
        Col("RMI", Double, 0, "0.51", 20070514),
        Col("VMA", Double, 0, "1.5", 20070514),
        Col("VMI", Double, 0, "1.5", 20070514),
        Col("STEP", Double, 0, "0.00625", 20070514),
        Col("TABLE", Long, 0, "0", 20070514),
        Col("CNTRL", Long, 0, "1", 20070514),
        Col("CR", Double, 0, "0", 20070514),
        Col("CX", Double, 0, "0", 20070514),
    }, {"BranchID"}));
    // The three records of one entry sit side by side, so a single row holds the whole entry.
    tables.push_back(Table("NT_TwoTermDC_RAW", 20070514, {
        Col("I", Long, 0, "", 20070514),
        Col("FirstRecord", Text, 255, "", 20070514),
        Col("SecondRecord", Text, 255, "", 20070514),
        Col("ThirdRecord", Text, 255, "", 20070514),
    }, {"I"}));
    // Here an entry may have any number of lines, so each line is a row of its own. SQL rows have
    // no order by themselves: ID groups the lines of an entry, and LineNum is what puts them back
    // in sequence.
    tables.push_back(Table("NT_MultiTermDC_RAW", 20070514, {
        Col("ID", Long, 0, "", 20070514),
        Col("LineNum", Long, 0, "", 20070514),
        Col("Record", Text, 255, "", 20070514),
    }));
    // No key list is given, so several rows may share an ID and are told apart by SubID.
    tables.push_back(Table("NT_Transformer", 20100608, {
        Col("ID", Long, 0, "", 20100608),
        Col("SubID", Long, 0, "", 20100608),
        Col("I", Long, 0, "", 20100608),
        Col("J", Long, 0, "", 20100608),
        Col("K", Long, 0, "", 20100608),
        Col("Record", Text, 255, "", 20100608),
    }));
    // Record tables: one row per kept line of the section of that name.
    for (const char* name : {"NT_FACTS_RAW", "NT_InterareaTransfer_RAW", "NT_MultiSectionLine_RAW",
                             "NT_SwitchedShunt_RAW", "NT_XfmrZCorrection"})
        tables.push_back(Table(name, 20070514, {Col("Record", Text, 255, "", 20070514)}));
    // Same single column as the tables of the loop, but declared apart because its stamp is
    // 20100608 and the loop gives 20070514 to each of its tables.
    tables.push_back(Table("NT_VoltageSourceConverter_RAW", 20100608, {Col("Record", Text, 255, "", 20100608)}));
    // Stamp 0 stands for the template, so these columns need no stamp of their own.
    tables.push_back(Table("PSSEArea", 0, {
        Col("PSSEAreaID", Long),
        Col("PSSEAreaName", Text, 255),
    }));
    // The name column is newer than its table: the table belongs to the template, while this
    // column is stamped 20160501.
    tables.push_back(Table("PSSEZone", 0, {
        Col("PSSEZoneID", Long),
        Col("PSSEZoneName", Text, 100, "", 20160501),
    }));
    // The table itself is given -1, and each column states its own stamp. Keep to that when adding
    // a column to this table, to another EPC table or to one of the DC tables that also pass -1.
    tables.push_back(Table("EPC_GenInfo", -1, {
        Col("RowNumber", Long, 0, "", 20111201),
        Col("Value", Text, 255, "", 20111201),
    }));
    // Record is a Memo, so an entry is not bound to the 255 characters that the Text records above
    // declare. BusID is kept beside it so that a record can be found without parsing its text.
    tables.push_back(Table("EPC_Bus", -1, {
        Col("BusID", Long, 0, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
    }));
    // A branch may consist of several sections, so the two buses and CKT do not single out a row;
    // Section completes the identification.
    tables.push_back(Table("EPC_Branch", -1, {
        Col("FromBus", Long, 0, "", 20111201),
        Col("ToBus", Long, 0, "", 20111201),
        Col("CKT", Text, 2, "", 20111201),
        Col("Section", Long, 0, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
    }));
    // GeneratorID has a later stamp than the other columns, so records stored before that step may
    // have no value in it, while BusID and Name date from the start.
    tables.push_back(Table("EPC_Generator", -1, {
        Col("Name", Text, 255, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
        Col("BusID", Long, 0, "", 20111201),
        Col("GeneratorID", Text, 10, "", 20160501),
    }));
    tables.push_back(Table("EPC_Load", -1, {
        Col("BusID", Long, 0, "", 20111201),
        Col("LoadID", Text, 2, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
    }));
    // A transformer can take several rows, which share XfrmID and differ in WindingID.
    tables.push_back(Table("EPC_Transformer", -1, {
        Col("BrName", Text, 255, "", 20111201),
        Col("XfrmID", Long, 0, "", 20111201),
        Col("WindingID", Long, 0, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
    }));
    // Records of different groups share this table, so a reader has to filter on RecordGroup
    // before it interprets Record.
    tables.push_back(Table("EPC_Others", -1, {
        Col("RecordGroup", Text, 255, "", 20111201),
        Col("Record", Memo, 0, "", 20111201),
    }));
    return tables;
}

// The DC tables describe a network of their own: branches and shifters join DC buses, and
// converters tie those to AC buses. The references are plain ID columns without a foreign key, so
// code that removes a bus has to deal with the rows that name it.
std::vector<TableDef> DCNetworkTables() {
    std::vector<TableDef> tables;
    tables.push_back(Table("DC_Bus", -1, {
        Col("BusID", Long, 0, "", 20160501),
        Col("Name", Text, 255, "", 20160501),
        Col("BaseKV", Single, 0, "", 20160501),
        Col("LoadAreaID", Long, 0, "", 20160501),
        Col("OwnerID", Long, 0, "", 20160501),
        Col("Latitude", Double, 0, "", 20160501),
        Col("Longitude", Double, 0, "", 20160501),
    }));
    // A YesNo default is a number: -1 is Yes and 0 is No, so a row added without Status and GIShow
    // has both switched on.
    tables.push_back(Table("DC_Branch", -1, {
        Col("BranchID", Long, 0, "", 20160501),
        Col("FromBus", Long, 0, "", 20160501),
        Col("ToBus", Long, 0, "", 20160501),
        Col("CKT", Text, 20, "", 20160501),
        Col("Status", YesNo, 0, "-1", 20160501),
        Col("R", Single, 0, "", 20160501),
        Col("RateA", Single, 0, "", 20160501),
        Col("Penalty", Single, 0, "", 20160501),
        Col("Cost", Single, 0, "", 20160501),
        Col("NumBlocks", Long, 0, "20", 20160501),
        Col("GISindex", Single, 0, "", 20160501),
        Col("GIShow", YesNo, 0, "-1", 20160501),
    }));
    // AC_BusID and DC_BusID refer to buses of two different networks and must not be swapped.
    // ShapeName links to DC_ConverterShape by name and not by ID, so renaming a shape means
    // updating the converters that use it. The Multiplier default of 1.0 is the neutral factor.
    tables.push_back(Table("DC_Converter", -1, {
        Col("ID", Long, 0, "", 20160501),
        Col("Name", Text, 255, "", 20160501),
        Col("AC_BusID", Long, 0, "", 20160501),
        Col("DC_BusID", Long, 0, "", 20160501),
        Col("Status", YesNo, 0, "-1", 20160501),
        Col("Loss", Single, 0, "", 20160501),
        Col("R", Single, 0, "", 20160501),
        Col("RateA", Single, 0, "", 20160501),
        Col("Penalty", Single, 0, "", 20160501),
        Col("Cost", Single, 0, "", 20160501),
        Col("NumBlocks", Long, 0, "20", 20160501),
        Col("FixedSchedule", YesNo, 0, "0", 20160501),
        Col("Multiplier", Single, 0, "1.0", 20160501),
        Col("ShapeName", Text, 255, "", 20160501),
    }));
    // Flow and DeltaV each have a lower (LB) and an upper (UB) bound instead of one symmetric
    // limit, so a range such as -50 to 100 can be stored.
    tables.push_back(Table("DC_Shifter", -1, {
        Col("ID", Long, 0, "", 20160501),
        Col("Name", Text, 255, "", 20160501),
        Col("DC_FromBusID", Long, 0, "", 20160501),
        Col("DC_ToBusID", Long, 0, "", 20160501),
        Col("Status", YesNo, 0, "-1", 20160501),
        Col("Loss", Single, 0, "", 20160501),
        Col("R", Single, 0, "", 20160501),
        Col("FlowLB", Single, 0, "", 20160501),
        Col("FlowUB", Single, 0, "", 20160501),
        Col("DeltaVLB", Single, 0, "", 20160501),
        Col("DeltaVUB", Single, 0, "", 20160501),
        Col("Penalty", Single, 0, "", 20160501),
        Col("Cost", Single, 0, "", 20160501),
        Col("NumBlocks", Long, 0, "20", 20160501),
    }));
    tables.push_back(Table("DC_ConverterShape", 20160501, {
        Col("ShapeName", Text, 255, "", 20160501),
        Col("ShapeFile", Text, 255, "", 20160501),
    }));
    // The database assigns this AutoNumber ID, so a new contingency has to be stored before its
    // definition and check-line rows, which need the number as their ContingencyID.
    tables.push_back(Table("DC_Contingency", 20160501, {
        Col("ID", AutoNumber, 0, "", 20160501),
        Col("Name", Text, 255, "", 20160501),
        Col("Active", YesNo, 0, "-1", 20160501),
        Col("Commitment", YesNo, 0, "-1", 20160501),
        Col("Dispatch", YesNo, 0, "-1", 20160501),
    }));
    tables.push_back(Table("DC_ContingencyDefinition", 20160501, {
        Col("ContingencyID", Long, 0, "", 20160501),
        Col("BranchID", Long, 0, "", 20160501),
        Col("Status", Long, 0, "", 20160501),
    }));
    // Rating is stored per contingency and branch, so the same branch can be checked against
    // different ratings in two contingencies.
    tables.push_back(Table("DC_ContingencyCheckLines", 20160501, {
        Col("ContingencyID", Long, 0, "", 20160501),
        Col("BranchID", Long, 0, "", 20160501),
        Col("Rating", Single, 0, "", 20160501),
    }));
    // ElementID is ambiguous alone: ElementType tells which kind of element it refers to, so a
    // lookup needs both. Each end of the period is split into a date and an hour, so compare the
    // dates first and the hours only when they are equal.
    tables.push_back(Table("DC_Maintenance", 20160501, {
        Col("ID", Long, 0, "", 20160501),
        Col("ElementID", Long, 0, "", 20160501),
        Col("ElementType", Long, 0, "", 20160501),
        Col("StartDate", DateTime, 0, "", 20160501),
        Col("StartHour", Long, 0, "", 20160501),
        Col("EndDate", DateTime, 0, "", 20160501),
        Col("EndHour", Long, 0, "", 20160501),
    }));
    tables.push_back(Table("DC_ForcedOutage_Trans", 20160501, {
        Col("ID", Long, 0, "", 20160501),
        Col("Name", Text, 255, "", 20160501),
        Col("Frequency", Single, 0, "", 20160501),
        Col("Duration", Single, 0, "", 20160501),
    }));
    // One outage can involve several branches: outage 3 on branches 10 and 11 takes two rows with
    // FO_Trans_ID 3. Frequency and Duration stay in DC_ForcedOutage_Trans, so they are stated once
    // per outage.
    tables.push_back(Table("DC_ForcedOutage_Trans_Branches", 20160501, {
        Col("FO_Trans_ID", Long, 0, "", 20160501),
        Col("BranchID", Long, 0, "", 20160501),
        Col("Action", Long, 0, "", 20160501),
    }));
    tables.push_back(Table("DC_ForcedOutage_Converter", 20160501, {
        Col("ID", Long, 0, "", 20160501),
        Col("FOR", Single, 0, "", 20160501),
        Col("Duration", Long, 0, "", 20160501),
    }));
    return tables;
}

}  // namespace tq::schema
