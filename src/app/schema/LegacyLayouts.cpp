/*
 * Rebuilds the layout a case database had at a given version stamp from the current declarations
 * and two lists of old columns and old tables with their lifetimes. The lists are built on first
 * use and shared from then on. TableAsOf does the central work: it returns a live old table whole,
 * or else starts from the current table and swaps, drops or appends columns before it trims the
 * key and the indexes. CreateTableAsOf turns that result into SQL and runs it. Stamps are compared
 * as plain integers, so a larger one is later.
 */
#include "app/schema/LegacyLayouts.h"

#include <algorithm>
#include <stdexcept>

#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaBuild.h"
#include "app/schema/SchemaSql.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"

namespace tq::schema {

using namespace build;
using enum FieldType;

namespace {

// The width goes to Col and to storedWidth as well, so Narrow("Name", 50) carries 50 in both
// places.
ColumnDef Narrow(std::string name, int width, std::string defaultValue = {}, int added = 0) {
    ColumnDef c = Col(std::move(name), Text, width, std::move(defaultValue), added);
    c.storedWidth = width;
    return c;
}

// The column as it was before a later step gave it a default.
ColumnDef WithoutDefault(std::string_view table, std::string_view column) {
    const TableDef* t = FindCaseTable(table);
    const ColumnDef* c = t ? t->FindColumn(std::string(column)) : nullptr;
    // A pair in the list below that no longer matches the case schema fails here, at the first
    // call of LegacyColumns, instead of yielding a wrong old layout later.
    if (!c) throw std::logic_error("The case schema declares no column " + std::string(column) + " in " + std::string(table));
    ColumnDef old = *c;
    old.defaultValue.clear();
    // The required flag is cleared along with the default. Type, width and the added stamp stay
    // those of the current column, so the old form starts its life when the current one was added.
    old.required = false;
    return old;
}

std::vector<LegacyColumn> BuildLegacyColumns() {
    std::vector<LegacyColumn> cs;
    auto add = [&](const char* table, ColumnDef c, long removed) { cs.push_back({table, std::move(c), removed}); };
    // Outage data of interfaces until transmission outages had tables of their own.
    add("Interface", Col("Frequency", Double, 0, "", 20030510), 20050415);
    add("Interface", Col("Duration", Double, 0, "", 20030510), 20050415);
    // The first layout of region-to-region transactions, changed by the same group.
    add("TransMultiControlArea", Col("Amount", Single, 0, "", 20031205), 20031205);
    // Amount and OASISNum are added and removed by the same stamp, so added <= S < removed holds
    // for no S. TableAsOf therefore never picks these old forms, while FindLegacyColumn still
    // returns them.
    add("TransMultiControlArea", Col("OASISNum", Long, 0, "", 20031205), 20031205);
    // Minimum heat rate and first bid block until the minimum input replaced them.
    add("IOCurve", Col("MinHR", Single), 20050415);
    add("IOTemplate", Col("MinHR", Single), 20050415);
    add("zzzThermalIOImport", Col("MinHR", Single), 20050415);
    add("BidCurve", Col("Bid1", Single), 20050415);
    // Economic limits until they moved into the monthly schedules.
    add("IOCurve", Col("EcoMin", Single), 20160501);
    add("IOCurve", Col("EcoMax", Single), 20160501);
    add("Branch", Col("SummerLRate", Single, 0, "", 20041015), 20090529);
    add("Hydro", Col("UseGivenSchedule", YesNo, 0, "", 20041015), 20090529);
    add("HourlyResource", Col("Multiplier", Single, 0, "", 20041015), 20060428);
    add("HourlyResource", Col("ShapeID", Long, 0, "", 20041015), 20060428);
    // Another empty lifetime: the entry can be looked up by name but belongs to the layout of no
    // stamp.
    add("GenMaint", Col("Fixed", YesNo, 0, "", 20030510), 20030510);
    add("LoadArea", Col("BaseLoadAdjust", Single), 20160501);
    // Emission rates per unit, before one row per emission type.
    add("EmissionRate", Col("SO2", Single, 0, "", 20031205), 20080601);
    add("EmissionRate", Col("NOx", Single, 0, "", 20031205), 20080601);
    add("EmissionRate", Col("CO2", Single, 0, "", 20031205), 20080601);
    // Narrow names, widened later.
    add("Contingency", Narrow("Name", 50), 20090529);
    // Before this stamp the ID is a plain number, and over the same span TableAsOf leaves the
    // table without its primary key.
    add("Contingency", Col("ID", Long), 20090529);
    // Until the column defaults of 20141001, whose rebuild of the table also
    // gives the names their width.
    add("Generator", Narrow("GeneratorName", 50), 20141001);
    add("Generator", Narrow("LongName", 60, "", 20041015), 20141001);
    add("Generator", Narrow("LongID", 30, "", 20041015), 20141001);
    add("PSSEZone", Narrow("PSSEZoneName", 50), 20160501);
    add("SimulationControl", Narrow("Value", 50), 20100608);
    add("ThermalOperationConstraint", Col("Value", Integer, 0, "", 20090529), 20141001);
    add("ThermalOperationConstraint", Col("DataType", Integer, 0, "", 20090529), 20141001);
    // Columns that had no default until the column-property step of 20141001.
    const std::pair<const char*, const char*> defaulted[] = {
        {"Bus", "PricingZoneID"}, {"Bus", "PZLMPWeight"}, {"Bus", "SearchStr"}, {"Bus", "Name"},
        {"LoadAreaLoad", "SourceLoadFiles"}, {"PSSELoad", "Name"}, {"Generator", "SubType"},
        {"BusLoadDistDef", "PowerFlow"}, {"FTR_Sink", "Description"}, {"FTR_Sink", "SubType"},
        {"FTR_Source", "Description"}, {"FTR_Source", "SubType"}, {"NomogramDef", "ItemName"},
        {"Shape", "SourceShapeFile"}, {"TransMultiControlArea", "Comments"}, {"IOTemplate", "MinInput"}};
    // A pair that already has an old form above is skipped. TableAsOf keeps the last live match,
    // so a second entry added here would otherwise replace the narrow one and lose its old width.
    for (const auto& [table, column] : defaulted) {
        bool narrow = false;
        for (const auto& c : cs) narrow = narrow || (c.table == table && c.column.name == column);
        if (!narrow) add(table, WithoutDefault(table, column), 20141001);
    }
    return cs;
}

std::vector<LegacyTable> BuildLegacyTables() {
    std::vector<LegacyTable> ts;
    {
        TableDef t = Table("MaintenanceSchedule", 0, {
            Col("GeneratorKey", Long), Col("DateStart", DateTime), Col("DateEnd", DateTime),
            Col("Fixed", YesNo), Col("DeratedCapacity", Single)});
        ts.push_back({std::move(t), 20050415});
    }
    ts.push_back({Table("MaintenanceNeed", 0, {Col("GeneratorKey", Long), Col("WeeksNeeded", Single)}), 20050415});
    {
        TableDef t = Table("InterfaceLimitSchedule", 0, {Col("InterfaceID", Long), Col("Year", Integer)});
        AddNumbered(t, "V", 1, 12, Single);
        ts.push_back({std::move(t), 20050415});
    }
    // Created and dropped by the same stamp, so TableAsOf and TablesAsOf pass it over at every
    // stamp; it is visible to readers of LegacyTables alone.
    ts.push_back({Table("Ownership_Load", 20041015,
                        {Col("OwnerID", Long), Col("BusID", Long), Col("Percentage", Single)}),
                  20041015});
    // Rights between one source and one sink, before sources and sinks had tables.
    ts.push_back({Table("FTR", 0, {Col("ID", Long, 0, "", 0, kRequired), Narrow("Name", 60), Col("SourceID", Long),
                                   Col("SinkID", Long), Col("FTRMW", Double)}),
                  20070514});
    return ts;
}

// The stamp from which a table exists: its own added stamp if it has one, otherwise the earliest
// among its columns. A single column without a stamp makes the table part of the oldest layout.
// Columns of 20041015 and 20031205 give 20031205; with a third column of 0 the result is 0.
long TableStamp(const TableDef& t) {
    if (t.added > 0) return t.added;
    long first = 0;
    for (const auto& c : t.columns) {
        if (c.added <= 0) return 0;
        first = first == 0 ? c.added : std::min<long>(first, c.added);
    }
    return first;
}

// The lifetime includes the added stamp and excludes the removed one, because a layout of stamp S
// is the one after the steps of S ran. A column of 20030510 to 20050415 is there at 20041015 and
// gone at 20050415.
bool Alive(long added, long removed, long stamp) { return added <= stamp && stamp < removed; }

}  // namespace

// The list is built on the first call and not changed afterwards, so pointers into it stay valid.
const std::vector<LegacyColumn>& LegacyColumns() {
    static const std::vector<LegacyColumn> columns = BuildLegacyColumns();
    return columns;
}

const std::vector<LegacyTable>& LegacyTables() {
    static const std::vector<LegacyTable> tables = BuildLegacyTables();
    return tables;
}

// Table and column names must match exactly, including case. The result points into the shared
// list and must not be freed.
const ColumnDef* FindLegacyColumn(std::string_view table, std::string_view column) {
    for (const auto& c : LegacyColumns())
        if (c.table == table && c.column.name == column) return &c.column;
    return nullptr;
}

bool TableExistsAsOf(std::string_view table, long stamp) {
    for (const auto& l : LegacyTables())
        if (l.table.name == table && Alive(l.table.added, l.removed, stamp)) return true;
    const TableDef* t = FindCaseTable(table);
    return t && TableStamp(*t) <= stamp;
}

// Old tables are tried first, so a name found in both lists gives its old layout while that one is
// alive. Such a table is returned as declared, without the column, key and index steps below.
TableDef TableAsOf(std::string_view table, long stamp) {
    for (const auto& l : LegacyTables())
        if (l.table.name == table && Alive(l.table.added, l.removed, stamp)) return l.table;
    const TableDef* current = FindCaseTable(table);
    if (!current || TableStamp(*current) > stamp)
        throw std::logic_error("A case of stamp " + std::to_string(stamp) + " has no table " + std::string(table));
    // A column whose stamp is older than its table counts from the table's stamp: added 0 in a
    // table created at 20041015 is treated as 20041015.
    const long created = TableStamp(*current);
    TableDef t = *current;
    t.columns.clear();
    for (const auto& c : current->columns) {
        // The search runs to the end of the list, so the last live entry wins if there are
        // several.
        const ColumnDef* old = nullptr;
        for (const auto& l : LegacyColumns())
            if (l.table == table && l.column.name == c.name &&
                Alive(std::max<long>(l.column.added, created), l.removed, stamp))
                old = &l.column;
        // The old form takes the position of the current column, which keeps the column order.
        // Generator.LongName at 20090529 is thus the 60-wide form, and from 20141001 on the
        // current declaration is used.
        if (old) {
            t.columns.push_back(*old);
        } else if (std::max<long>(c.added, created) <= stamp) {
            t.columns.push_back(c);
        }
    }
    // Old columns without a current namesake have no position to take, so they follow at the end
    // in the order of the legacy list.
    for (const auto& l : LegacyColumns())
        if (l.table == table && !current->FindColumn(l.column.name) &&
            Alive(std::max<long>(l.column.added, created), l.removed, stamp))
            t.columns.push_back(l.column);
    // A key whose columns were not all there yet, or that a later step added.
    bool keyComplete = true;
    for (const auto& k : t.primaryKey) keyComplete = keyComplete && t.FindColumn(k);
    const bool hydroKeyLater = table == "Hydro" && stamp < 20060428;
    // Here the key columns may exist while the key does not, so the completeness test alone would
    // not catch these two tables. At exactly 20090529 Contingency has its key again.
    const bool autoKeyLater = table == "Contingency" && stamp < 20090529;
    if (!keyComplete || hydroKeyLater || autoKeyLater) {
        t.primaryKey.clear();
        t.primaryKeyName.clear();
    }
    // An index that lacks one of its columns at this stamp is left out whole, not shortened to the
    // columns that exist.
    std::vector<IndexDef> indexes;
    for (const auto& ix : t.indexes) {
        bool complete = true;
        for (const auto& c : ix.columns) complete = complete && t.FindColumn(c);
        if (complete) indexes.push_back(ix);
    }
    t.indexes = std::move(indexes);
    return t;
}

std::vector<std::string> TablesAsOf(long stamp) {
    std::vector<std::string> names;
    for (const auto& t : CaseTables())
        if (TableStamp(t) <= stamp) names.push_back(t.name);
    for (const auto& l : LegacyTables())
        if (Alive(l.table.added, l.removed, stamp)) names.push_back(l.table.name);
    return names;
}

// TableAsOf throws for an unknown table before any SQL runs. The table has to be created before
// its indexes, and no transaction is opened here, so a caller that wants both or neither must
// provide one.
void CreateTableAsOf(db::Connection& connection, std::string_view table, long stamp) {
    const TableDef t = TableAsOf(table, stamp);
    connection.Execute(CreateTableSql(t));
    for (const auto& sql : CreateIndexSql(t)) connection.Execute(sql);
}

}  // namespace tq::schema
