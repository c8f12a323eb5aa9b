/*
 * Builds the definitions of the tables that describe the case itself, and returns them as one list
 * in the order they are pushed. A column gives its name, type, size (0 where the type has no
 * length), default and stamp. A column stamped later than its table, as in Temporal_Data, joined a
 * table that already existed. The function works on a local list, keeps nothing between calls and
 * does not touch a database.
 */
#include "app/schema/CaseTablesNetworkParts.h"

#include "app/schema/SchemaBuild.h"

namespace tq::schema {

using namespace build;
using enum FieldType;

// Bookkeeping of the case itself: temporal data, the exclusive-use flag, how
// the case was built, holidays, shift-factor recording hours, change tracking,
// revision history and appended scenarios.
std::vector<TableDef> BookkeepingTables() {
    std::vector<TableDef> tables;
    // PKey is numbered by the database, while ID comes from the writer and falls back to -1
    // instead of null. A row that gives no ID therefore still passes the required check.
    tables.push_back(Table("Temporal_Data", 20100608, {
        Col("Name", Text, 255, "", 20100608),
        Col("Type", Text, 255, "", 20100608),
        Col("Attribute", Text, 255, "", 20100608),
        Col("Date", DateTime, 0, "", 20100608),
        Col("Hour", Integer, 0, "", 20100608),
        Col("Value", Double, 0, "", 20100608),
        Col("AttParameter", Text, 255, "", 20160501),
        Col("PKey", AutoNumber, 0, "", 20160501),
        Col("ID", Long, 0, "-1", 20160501, kRequired),
    }));
    tables.push_back(Table("MSysInfo", 20090529, {
        Col("ID", Integer, 0, "", 20090529),
        Col("Name", Text, 255, "", 20090529),
        Col("Value", Text, 255, "", 20090529),
        Col("Description", Text, 255, "", 20090529),
    }));
    tables.push_back(Table("_Info_CaseDefinition", 20160501, {
        Col("Index", AutoNumber, 0, "", 20160501),
        Col("Type", Text, 255, "", 20160501),
        Col("Value", Text, 255, "", 20160501),
    }));
    // Date is text of up to 20 characters, not a DateTime, so readers must parse it, and sorting
    // on it gives text order rather than calendar order.
    tables.push_back(Table("Holiday", 20080601, {
        Col("Name", Text, 60, "", 20080601, kRequired),
        Col("Date", Text, 20, "", 20080601, kRequired),
    }));
    tables.push_back(Table("GSFRecordTime", 20100608, {
        Col("Date", DateTime, 0, "", 20100608),
        Col("Hour", Long, 0, "", 20100608),
    }));
    tables.push_back(Table("TrackChange", 20141001, {
        Col("Name", Text, 200, "", 20141001),
        Col("PeriodStart", Text, 200, "", 20141001),
        Col("PeriodEnd", Text, 200, "", 20141001),
        Col("Author", Text, 200, "", 20141001),
        Col("RecoveryTime", Text, 200, "", 20141001),
        Col("OriginalDB", Text, 200, "", 20141001),
        Col("Comment", Memo, 0, "", 20141001),
    }));
    // The default of Organization carries its own single quotes inside the C++ string, because it
    // is an SQL text literal and not a bare word.
    tables.push_back(Table("_Info_RevisionHistory", 20160501, {
        Col("ID", AutoNumber, 0, "", 20160501),
        Col("Date", DateTime, 0, "", 20160501),
        Col("Author", Text, 100, "", 20160501),
        Col("Organization", Text, 20, "'NA'", 20160501),
        Col("Description", Text, 255, "", 20160501),
        Col("Note1", Text, 255, "", 20160501),
        Col("Note2", Text, 255, "", 20160501),
    }));
    tables.push_back(Table("ScenarioHistory", 20141001, {
        Col("Name", Text, 200, "", 20141001),
        Col("AppendTime", Text, 200, "", 20141001),
        Col("Author", Text, 200, "", 20141001),
        Col("Comment", Memo, 0, "", 20141001),
    }));
    return tables;
}

}  // namespace tq::schema
