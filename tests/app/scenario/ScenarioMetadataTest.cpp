// The column-compare metadata of every compared table against the case
// schema and the staging views, the metadata loaders and the dependency check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/scenario/DatabaseMngt.h"
#include "common/db/DbError.h"
#include "app/network/NetworkFixture.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/ScenarioMetadata.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Catalog.h"
#include "common/db/Statement.h"

namespace tq::test {
namespace {

using app::ChangeRow;
using app::ScenarioMetadata;

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The statement is prepared but not stepped, so the names come from the compiled select alone and
// a view over empty tables still yields its full column list, in select order.
std::vector<std::string> StatementColumns(db::Connection& c, const std::string& sql) {
    db::Statement st = c.Prepare(sql);
    std::vector<std::string> names;
    for (int i = 0; i < st.ColumnCount(); ++i) names.push_back(st.ColumnName(i));
    return names;
}

// Adds nothing to NetworkCase; it gives these tests their own suite name while m_db and m_folder
// come from the base.
class ScenarioMetadataTest : public NetworkCase {};

// Every compared table: identity rows, value positions 1..m, every column in
// its view, key columns in the table, every reference's lookup valid SQL on
// the case schema for each type value its rules know.
TEST_F(ScenarioMetadataTest, EveryComparedTableHasConsistentMetadata) {
    const auto& tables = app::ScenarioTables();
    // An assertion rather than an expectation, because front() and back() below are undefined on
    // an empty vector.
    ASSERT_EQ(tables.size(), 103u);
    EXPECT_EQ(tables.front(), "AreaRegionReserveShape");
    EXPECT_EQ(tables.back(), "_Info_RevisionHistory");
    // A set drops repeats, so a size of 103 again means that no table is listed twice.
    EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()).size(), 103u);

    const ScenarioMetadata meta = ScenarioMetadata::Declared();
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const schema::TableDef* declared = schema::FindCaseTable(table);
        // Guards the dereference of declared further down. A failed ASSERT returns from the test
        // body, so the tables after this one are not looked at in that run.
        ASSERT_NE(declared, nullptr);
        const std::string view = app::GetStagingSelect(table);
        ASSERT_FALSE(view.empty());
        const std::vector<std::string> viewColumns = StatementColumns(m_db, view);
        // Vectors compare element by element, so the view must give its columns in the declared
        // order and not just the same names.
        EXPECT_EQ(viewColumns, schema::ScenarioViewColumns(*schema::FindScenarioTableDecl(table)));

        const app::ColumnCompareInfo cc = meta.LoadColumnCompare(table);
        ASSERT_FALSE(cc.compareColumns.empty());
        // The two lists run in parallel: compareTypes[i] is the type of compareColumns[i]. Equal
        // sizes keep the indexing in the loop below within range.
        ASSERT_EQ(cc.compareColumns.size(), cc.compareTypes.size());
        const std::string id = app::GetIDColumn(table);
        for (std::size_t i = 0; i < cc.compareColumns.size(); ++i) {
            EXPECT_TRUE(Has(viewColumns, cc.compareColumns[i])) << cc.compareColumns[i];
            EXPECT_NE(cc.compareColumns[i], id);
            EXPECT_TRUE(cc.compareTypes[i] == "TEXT" || cc.compareTypes[i] == "NUM" || cc.compareTypes[i] == "DATE");
        }
        for (const auto& v : cc.keyColumns) {
            EXPECT_TRUE(Has(viewColumns, v)) << v;
            // In the declared metadata a column is either compared or a key column, not both. The
            // loader itself does not demand this: a test below loads BusID into both lists.
            EXPECT_FALSE(Has(cc.compareColumns, v)) << v;
            EXPECT_NE(v, id);
        }

        const auto defs = meta.LoadColumnDef(table, m_db);
        // One definition is expected for each column of the declared table, whether or not the
        // column is a key or a reference.
        ASSERT_EQ(defs.size(), declared->columns.size());
        bool anyKey = false;
        for (const auto& d : defs) {
            // Noted before the adhere test skips the column, so a key column that refers to no
            // other table still counts.
            anyKey = anyKey || d.key;
            if (!d.adhere) continue;
            SCOPED_TRACE(d.name);
            ASSERT_NE(schema::FindCaseTable(d.adheredTable), nullptr) << d.adheredTable;
            EXPECT_FALSE(d.adheredId.empty());
            EXPECT_FALSE(d.adheredName.empty());
            // A value or identity name column of the view stands for each
            // reference that the view carries as a name.
            if (!Has(viewColumns, d.name)) continue;
            // The lookup compiles for every type value a rule knows.
            int compiled = 0;
            // The list mixes numbers and words because the type columns named below hold numbers
            // in some tables and words in others. A value foreign to a table's rule is harmless
            // here: it gives an empty query and is passed over.
            for (const db::Value& type : {db::Value(0), db::Value(1), db::Value(2), db::Value(3), db::Value(4),
                                          db::Value(5), db::Value(11), db::Value(12), db::Value(21), db::Value(22),
                                          db::Value("AREA"), db::Value("REGION"), db::Value("Sink"),
                                          db::Value("Source")}) {
                ChangeRow row;
                // Fills the row in three steps whose order matters: a placeholder in each view
                // column, then the type value in those type columns the row has, then 5 in the
                // reference itself. The last write wins, so the reference holds 5 even where it is
                // a type column too.
                for (const auto& c : viewColumns) row.Set(c, db::Value("1"));
                for (const char* t : {"CheckLineType", "OutageType", "Type", "EmGroupType", "ElementType",
                                      "ScheduleMode"})
                    if (row.Has(t)) row.Set(t, type);
                row.Set(d.name, db::Value(5));
                const app::LookupQuery q = app::GetNameLookupSelect(table, d, row);
                // An empty query means there is no lookup for this type value, which is accepted
                // for single values but not for the whole list.
                if (q.sql.empty()) continue;
                ++compiled;
                // Preparing compiles the query against the case schema, so an unknown table or
                // column throws here without a matching row being needed.
                EXPECT_NO_THROW(m_db.Prepare(q.sql)) << q.sql;
            }
            // Without this count a reference whose lookup came back empty for the whole list would
            // pass unnoticed.
            EXPECT_GT(compiled, 0);
        }
        EXPECT_TRUE(anyKey);
    }
}

TEST_F(ScenarioMetadataTest, SystemTemplateCarriesTheMetadataAndAStartWritesItWhereMissing) {
    const std::string file = (m_folder / "TQ System.mdb").string();
    schema::CreateSystemDatabase(file);
    db::Connection systemDb(file, db::OpenMode::ReadWrite);
    // The seeds are used by position: index 0 is measured against ColumnCompare and index 1
    // against ColumnDef further down. A change in their order would break the row counts here.
    const auto seeds = schema::ScenarioMetadataSeeds();
    const long long compareRows = static_cast<long long>(seeds[0].rows.size());
    EXPECT_EQ(systemDb.Scalar("SELECT COUNT(*) FROM ColumnCompare").AsInt64(), compareRows);
    EXPECT_FALSE(schema::EnsureScenarioMetadata(systemDb));  // nothing missing

    // The loaders read the same from the file as from the declaration.
    const ScenarioMetadata fromFile = ScenarioMetadata::Load(systemDb);
    const ScenarioMetadata declared = ScenarioMetadata::Declared();
    // Three tables serve as samples. Both lists are compared as vectors, so the file has to give
    // back the declared order as well as the names.
    for (const char* t : {"Generator", "IOCurve", "ContingencyCheckLines"}) {
        EXPECT_EQ(fromFile.LoadColumnCompare(t).keyColumns, declared.LoadColumnCompare(t).keyColumns);
        EXPECT_EQ(fromFile.LoadColumnCompare(t).compareColumns, declared.LoadColumnCompare(t).compareColumns);
    }
    EXPECT_EQ(fromFile.Dependencies().size(), 6u);

    // An older per-user database: tables empty, one of them missing.
    systemDb.Execute("DELETE FROM ColumnCompare");
    // Sets up two kinds of loss at once: ColumnCompare is there but has no rows, ColumnDef is gone
    // altogether. One call has to mend both and return true to tell that it wrote something.
    systemDb.Execute("DROP TABLE ColumnDef");
    EXPECT_TRUE(schema::EnsureScenarioMetadata(systemDb));
    EXPECT_EQ(systemDb.Scalar("SELECT COUNT(*) FROM ColumnCompare").AsInt64(), compareRows);
    EXPECT_EQ(systemDb.Scalar("SELECT COUNT(*) FROM ColumnDef").AsInt64(),
              static_cast<long long>(seeds[1].rows.size()));
    // Rows that are there are left alone.
    systemDb.Execute("DELETE FROM ColumnCompare WHERE \"Table\" <> 'Bus'");
    EXPECT_FALSE(schema::EnsureScenarioMetadata(systemDb));
    EXPECT_EQ(systemDb.Scalar("SELECT COUNT(DISTINCT \"Table\") FROM ColumnCompare").AsInt64(), 1);
}

// A system database holding only the rows a test writes.
class MetadataRows : public NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        const std::string file = (m_folder / "TQ System.mdb").string();
        schema::CreateSystemDatabase(file);
        m_system.Open(file, db::OpenMode::ReadWrite);
        // Empties these two tables and no others. Depen_Relationship keeps what the template put
        // there, which is why the test that needs its own relation deletes from it first.
        m_system.ExecuteScript("DELETE FROM ColumnCompare; DELETE FROM ColumnDef;");
    }
    // Reverses the order of SetUp: the connection to the file in m_folder is closed before the
    // base tears down.
    void TearDown() override {
        m_system.Close();
        NetworkCase::TearDown();
    }
    // Inserts one metadata row. The meaning of value depends on the attribute: for CompareKey it
    // is the column's data type, for CompareValue its position counted from 1. The column names
    // are quoted because Table is an SQL keyword.
    void Row(const char* table, const char* attribute, const char* column, const char* value) {
        m_system.Execute("INSERT INTO ColumnCompare (\"Table\", \"Attribute\", \"Column\", \"Value\") VALUES (?1, ?2, ?3, ?4)",
                         {table, attribute, column, value});
    }
    db::Connection m_system;
};

TEST_F(MetadataRows, ValuePositionsLoadInOrderAndGapsOrRepeatsAreRefusedNamingTheTable) {
    Row("Bus", "CompareKey", "BusID", "NUM");
    // The rows go in with positions 3, 1, 2, 4, so insertion order and position order differ.
    // Loaded by position they read BaseKV, Type, Name, BusID.
    Row("Bus", "CompareValue", "Name", "3");
    Row("Bus", "CompareValue", "BaseKV", "1");
    Row("Bus", "CompareValue", "Type", "2");
    Row("Bus", "CompareValue", "BusID", "4");  // a column may be both
    const auto cc = ScenarioMetadata::Load(m_system).LoadColumnCompare("Bus");
    // The attribute names and the list names cross over: CompareKey rows end up in compareColumns
    // with their types, CompareValue rows in keyColumns.
    EXPECT_EQ(cc.compareColumns, (std::vector<std::string>{"BusID"}));
    EXPECT_EQ(cc.compareTypes, (std::vector<std::string>{"NUM"}));
    EXPECT_EQ(cc.keyColumns, (std::vector<std::string>{"BaseKV", "Type", "Name", "BusID"}));

    // Each value replaces the 4 of BusID while 1 to 3 stay taken: 5 leaves position 4 empty, 2
    // repeats the position of Type, 0 lies below the first position and x is no number.
    for (const char* bad : {"5", "2", "0", "x"}) {
        SCOPED_TRACE(bad);
        // BusID also has a CompareKey row, whose Value is the type NUM. The condition on Attribute
        // keeps the update off that row.
        m_system.Execute("UPDATE ColumnCompare SET \"Value\" = ?1 WHERE \"Column\" = 'BusID' AND \"Attribute\" = "
                         "'CompareValue'",
                         {bad});
        try {
            ScenarioMetadata::Load(m_system).LoadColumnCompare("Bus");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The message has to name the table, so that the broken row can be found among those
            // of all compared tables.
            EXPECT_NE(std::string(e.what()).find("table Bus"), std::string::npos) << e.what();
        }
    }
}

TEST_F(MetadataRows, TableWithoutValueRowsOrColumnDefRowsGetsDefaults) {
    Row("Holiday", "CompareKey", "Name", "TEXT");
    Row("Holiday", "CompareKey", "Date", "DATE");
    const ScenarioMetadata meta = ScenarioMetadata::Load(m_system);
    const auto cc = meta.LoadColumnCompare("Holiday");
    // Name was inserted before Date, so the result shows a sort by column name and not insertion
    // order.
    EXPECT_EQ(cc.compareColumns, (std::vector<std::string>{"Date", "Name"}));  // by column name
    EXPECT_TRUE(cc.keyColumns.empty());
    // A table with no metadata rows at all gives empty lists and no error.
    EXPECT_TRUE(meta.LoadColumnCompare("Bus").compareColumns.empty());

    const auto defs = meta.LoadColumnDef("Generator", m_db);
    for (const auto& d : defs) {
        // ColumnDef was emptied in SetUp, so both flags must fall back to false, while the columns
        // checked below still carry a data type.
        EXPECT_FALSE(d.key || d.adhere) << d.name;
        if (d.name == "CommissionDate") {
            EXPECT_EQ(d.dataType, "DATE");
        } else if (d.name == "GeneratorName") {
            EXPECT_EQ(d.dataType, "TEXT");
        } else if (d.name == "BusID") {
            EXPECT_EQ(d.dataType, "NUM");
        }
    }
}

TEST_F(MetadataRows, AttributesGivenTwiceKeepTheFirstAndNamesMatchWithoutRegardToCase) {
    Row("Bus", "comparekey", "BusID", "NUM");
    // Differs from the row before only in the case of the attribute and in the type. Both count as
    // the same attribute of BusID, so the first one, NUM, must stay.
    Row("Bus", "CompareKey", "BusID", "TEXT");
    Row("Bus", "comparevalue", "Name", "1");
    // Adhere is given as True and then False, AdheredTable as Bus and then Branch in another
    // letter case. Keeping the first of each leaves BusID a reference to Bus.
    m_system.ExecuteScript(
        "INSERT INTO ColumnDef (\"Table\", \"Attribute\", \"Column\", \"Value\") VALUES "
        "('Generator', 'Adhere', 'BusID', 'True'), ('Generator', 'AdheredTable', 'BusID', 'Bus'), "
        "('Generator', 'adheredtable', 'BusID', 'Branch'), ('Generator', 'Adhere', 'BusID', 'False');"
        "DELETE FROM Depen_Relationship;"
        "INSERT INTO Depen_Relationship (DepenTbl, ParentTbl, DepColumn, ParentColumn) "
        "VALUES ('generator', 'Bus', 'BusID', 'BusID');");
    const ScenarioMetadata meta = ScenarioMetadata::Load(m_system);
    const auto cc = meta.LoadColumnCompare("Bus");
    EXPECT_EQ(cc.compareColumns, (std::vector<std::string>{"BusID"}));
    EXPECT_EQ(cc.compareTypes, (std::vector<std::string>{"NUM"}));
    EXPECT_EQ(cc.keyColumns, (std::vector<std::string>{"Name"}));

    bool seen = false;
    for (const auto& d : meta.LoadColumnDef("Generator", m_db))
        if (d.name == "BusID") {
            seen = true;
            EXPECT_TRUE(d.adhere);
            EXPECT_EQ(d.adheredTable, "Bus");
        }
    // Without this the loop would pass silently if BusID were not among the definitions.
    EXPECT_TRUE(seen);

    ChangeRow row;
    row.Set("BusID", db::Value(999));
    std::ostringstream log;
    EXPECT_FALSE(app::CheckDependencies(meta, "Generator", row, m_db, log, "Add"));
    // The check was asked for "Generator" but the message says "generator": the name is printed as
    // the relation row writes it.
    EXPECT_EQ(log.str(), "Error: Scenario generator(BusID:'999') does not exist in the database\r\n");
}

TEST_F(ScenarioMetadataTest, DependencyCheckRefusesLoopsAlwaysAndMissingParentsUnlessDeleting) {
    const ScenarioMetadata meta = ScenarioMetadata::Declared();
    // line is the expected log text without its line end, and is empty where the check passes.
    struct Case {
        const char* table;
        std::vector<std::pair<std::string, db::Value>> fields;
        const char* action;
        bool passes;
        const char* line;
    };
    // A branch from 101 to 101 is refused for all three actions. The unknown bus 999 is refused
    // for Add and Modify but accepted for Delete, so a row can still be removed when its parent is
    // gone.
    const std::vector<Case> cases = {
        {"Branch", {{"FromBus", 101}, {"ToBus", 101}}, "Add", false, "Error: Scenario Branch(FromBus can't equal to ToBus)"},
        {"Branch", {{"FromBus", 101}, {"ToBus", 101}}, "Modify", false, "Error: Scenario Branch(FromBus can't equal to ToBus)"},
        {"Branch", {{"FromBus", 101}, {"ToBus", 101}}, "Delete", false, "Error: Scenario Branch(FromBus can't equal to ToBus)"},
        {"Branch", {{"FromBus", 101}, {"ToBus", 102}}, "Add", true, ""},
        {"Branch", {{"FromBus", 101}, {"ToBus", 999}}, "Add", false,
         "Error: Scenario Branch(ToBus:'999') does not exist in the database"},
        {"Generator", {{"BusID", 999}}, "Add", false, "Error: Scenario Generator(BusID:'999') does not exist in the database"},
        {"Generator", {{"BusID", 999}}, "Modify", false, "Error: Scenario Generator(BusID:'999') does not exist in the database"},
        {"Generator", {{"BusID", 999}}, "Delete", true, ""},
        {"Generator", {{"BusID", 202}}, "Add", true, ""},
        {"IOCurve", {{"GeneratorKey", 1}}, "Add", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.action);
        ChangeRow row;
        for (const auto& [n, v] : c.fields) row.Set(n, v);
        std::ostringstream log;
        EXPECT_EQ(app::CheckDependencies(meta, c.table, row, m_db, log, c.action), c.passes);
        // The whole log is compared, so a refusal writes exactly one line ended by CR LF and a
        // pass writes nothing.
        EXPECT_EQ(log.str(), c.passes ? std::string() : std::string(c.line) + "\r\n");
    }
}

TEST_F(ScenarioMetadataTest, DependencyCheckStopsOnAnEmptyLookupValueWhateverTheAction) {
    const ScenarioMetadata meta = ScenarioMetadata::Declared();
    struct Case {
        const char* table;
        std::vector<std::pair<std::string, db::Value>> fields;
        const char* column;
    };
    // The column named in the error shows the order of the check. With both buses null it stops at
    // FromBus; with FromBus 101 it gets past that one and stops at ToBus.
    const std::vector<Case> cases = {
        {"Generator", {{"BusID", db::Value()}}, "Generator.BusID"},
        {"Branch", {{"FromBus", db::Value()}, {"ToBus", db::Value()}}, "Branch.FromBus"},
        {"Branch", {{"FromBus", 101}, {"ToBus", db::Value()}}, "Branch.ToBus"},
    };
    // Delete belongs in the list because it forgives a missing parent, yet must not forgive a null
    // reference.
    for (const char* action : {"Add", "Modify", "Delete"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.table) + " " + action);
            ChangeRow row;
            for (const auto& [n, v] : c.fields) row.Set(n, v);
            std::ostringstream log;
            try {
                // A null reference is reported by throwing DbError, not by returning false with a
                // line in the log. The log must therefore still be empty afterwards.
                app::CheckDependencies(meta, c.table, row, m_db, log, action);
                ADD_FAILURE() << "no error";
            } catch (const db::DbError& e) {
                EXPECT_NE(std::string(e.what()).find(c.column), std::string::npos) << e.what();
            }
            EXPECT_EQ(log.str(), "");
        }
}

}  // namespace
}  // namespace tq::test
