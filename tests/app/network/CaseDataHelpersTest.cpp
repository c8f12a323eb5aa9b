/*
 * Exercises the helpers that clean up and look up case data. The delete functions remove rows that
 * refer to a branch or a unit, and the tests plant other keys beside the deleted one to show what
 * must stay. The lookups answer with a value, a message or an exception. The last test changes the
 * Bus table and the SimulationControl rows step by step, so its checks depend on their order.
 */
#include "app/core/shell/CaseDataHelpers.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "common/db/Statement.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class CaseDataHelpersTest : public tq::test::NetworkCase {
protected:
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    // One row with the key column set and every required column without a
    // default given 0.
    void InsertKeyed(const std::string& table, const std::string& column, long long key) {
        std::string cols = "\"" + column + "\"", vals = "?1";
        tq::db::Statement info = m_db.Prepare("SELECT name, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
        info.Bind(1, table);
        // Only columns that are NOT NULL, have no default and are not part of the primary key need
        // a value here; the key column is skipped because it is already in the list.
        while (info.Step())
            if (info.GetInt(1) && info.IsNull(2) && !info.GetInt(3) && info.GetText(0) != column) {
                cols += ", \"" + info.GetText(0) + "\"";
                vals += ", 0";
            }
        m_db.Execute("INSERT INTO \"" + table + "\" (" + cols + ") VALUES (" + vals + ")", {key});
    }
};

TEST_F(CaseDataHelpersTest, BranchCascadeTouchesExactlyItsEightTables) {
    // The seven tables here share the column name BranchID. The eighth, PostContingencyCircuits,
    // calls it TQBranchID and so is filled and checked separately.
    const std::vector<std::string> tables = {"BranchMER", "BranchSubsection", "ContingencyCheckLines",
                                             "ContingencyDefinition", "ForcedOutage_Trans_Branches",
                                             "InterfaceBranches", "Ownership_Branch"};
    for (const std::string& t : tables)
        for (long long id : {2, 3}) InsertKeyed(t, "BranchID", id);
    for (long long id : {2, 3}) InsertKeyed("PostContingencyCircuits", "TQBranchID", id);
    DeleteBranchReferences(m_db, 2);
    // Branch 3 is the control: its row has to survive in each table, which a delete without a
    // condition would fail.
    for (const std::string& t : tables) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM \"" + t + "\" WHERE BranchID = 2"), 0) << t;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM \"" + t + "\" WHERE BranchID = 3"), 1) << t;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 6);  // the row itself is the caller's
}

TEST_F(CaseDataHelpersTest, UnitCascadeByType) {
    m_db.ExecuteScript(
        "INSERT INTO PumpedStoragePlant (PlantID, NumUnits) VALUES (3, 4);"
        "INSERT INTO PumpedStorage (GeneratorKey, PlantID) VALUES (10, 3), (11, 0), (12, 3);"
        "INSERT INTO MonthlyVariableSchedule (GeneratorKey) VALUES (10), (12);"
        "INSERT INTO NomogramDef (Type, ItemID) VALUES (0, 10), (4, 10), (1, 10);"
        "INSERT INTO BidCurve (GeneratorKey) VALUES (20), (21);"
        "INSERT INTO FuelAssignment (GeneratorKey) VALUES (20);");
    DeleteGeneratorReferences(m_db, 10, 3);
    // The count goes from 4 to 3, lowered by one and not counted afresh: only unit 12 still has a
    // row for plant 3, which a recount would turn into 1.
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 3"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PumpedStorage"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM NomogramDef"), 1);  // Type 1 is no unit item
    DeleteGeneratorReferences(m_db, 11, 3);                   // PlantID 0: no plant changes
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 3"), 3);
    DeleteGeneratorReferences(m_db, 20, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidCurve"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelAssignment"), 0);
}

TEST_F(CaseDataHelpersTest, SmallQueries) {
    EXPECT_TRUE(GetMaxValue(m_db, "BranchID", "BranchMER").IsNull());
    EXPECT_EQ(GetMaxValue(m_db, "BusID", "Bus").AsInt64(), 202);
    EXPECT_EQ(GetMinValue(m_db, "BusID", "Bus").AsInt64(), 101);
    // Neither a text that is more than a column name nor an unknown table gets through; both raise
    // invalid_argument.
    EXPECT_THROW(GetMaxValue(m_db, "BusID; DROP TABLE Bus", "Bus"), std::invalid_argument);
    EXPECT_THROW(GetMaxValue(m_db, "BusID", "NoSuchTable"), std::invalid_argument);

    // Names compare as the column compares: another letter case is the same name.
    const std::pair<tq::db::Value, bool> names[] = {
        {std::string("North"), false}, {std::string("north"), false}, {std::string("NORTH"), false},
        {std::string("West"), true},   {std::string("North "), true}};
    // True means the value is not found. Blanks are not trimmed here, so "North " counts as new,
    // whereas ValidateBusID below accepts " 101 ".
    for (const auto& [name, unique] : names)
        EXPECT_EQ(IsUniqueValue(m_db, name, "RegionName", "Region"), unique) << name.AsText();
    // A number typed as text still finds its numeric column's value.
    EXPECT_FALSE(IsUniqueValue(m_db, std::string("101"), "BusID", "Bus"));
    EXPECT_TRUE(IsUniqueValue(m_db, std::string("999"), "BusID", "Bus"));

    EXPECT_EQ(ValidateBusID(m_db, " 101 "), "");
    EXPECT_EQ(ValidateBusID(m_db, "12a"), "The Bus ID is not a numeric number.");
    EXPECT_EQ(ValidateBusID(m_db, ""), "The Bus ID is not a numeric number.");
    // Hexadecimal, infinity and nan are no numbers here ("0x65" is not bus 101).
    for (const char* text : {"0x65", "inf", "nan"})
        EXPECT_EQ(ValidateBusID(m_db, text), "The Bus ID is not a numeric number.") << text;
    EXPECT_EQ(ValidateBusID(m_db, "999"), "The Bus ID is not existing in Bus list.");
    m_db.Execute("ALTER TABLE Bus RENAME TO BusAway");  // a lookup that fails
    EXPECT_EQ(ValidateBusID(m_db, "101").rfind("Error Occured during validating BusID. Err=", 0), 0u);
    // A warning, an error box, and a plain box for the failed lookup.
    EXPECT_EQ(ValidateBusIDIcon(ValidateBusID(m_db, "12a")), MsgIcon::Exclamation);
    // The icon follows from the message alone. With Bus renamed, 999 passes the numeric check and
    // then fails in the lookup, while 12a is refused as no number before that.
    EXPECT_EQ(ValidateBusIDIcon(ValidateBusID(m_db, "999")), MsgIcon::None);  // the lookup fails here
    m_db.Execute("ALTER TABLE BusAway RENAME TO Bus");
    EXPECT_EQ(ValidateBusIDIcon(ValidateBusID(m_db, "999")), MsgIcon::Critical);

    // Removing both rows brings out the defaults: 100 for parameter 101 and the year 2000 for
    // parameter 11.
    m_db.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (11, 101)");
    EXPECT_FLOAT_EQ(GetMVABase(m_db), 100.0f);
    EXPECT_EQ(GetStartYear(m_db), 2000);
    m_db.Execute("INSERT INTO SimulationControl (ParameterID, Value) VALUES (101, '250'), (11, '2024-01-01 00:00:00')");
    EXPECT_FLOAT_EQ(GetMVABase(m_db), 250.0f);
    EXPECT_EQ(GetStartYear(m_db), 2024);
    // A start date that is no date: "<number> - <description>" and 2000.
    m_db.Execute("UPDATE SimulationControl SET Value = 'soon' WHERE ParameterID = 11");
    ScriptedPrompt prompt;
    EXPECT_EQ(GetStartYear(m_db, &prompt), 2000);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_NE(prompt.Messages()[0].find(" - Type mismatch"), std::string::npos) << prompt.Messages()[0];
    // Without a prompt there is nowhere to show the message, so the same bad date throws instead
    // of falling back to 2000.
    EXPECT_THROW(GetStartYear(m_db), std::exception);
    // A row without a value is no date either; a missing row asks nothing.
    m_db.Execute("UPDATE SimulationControl SET Value = NULL WHERE ParameterID = 11");
    // The shown messages add up across calls, so they are cleared to let the size check count only
    // the next call.
    prompt.ClearShown();
    EXPECT_EQ(GetStartYear(m_db, &prompt), 2000);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_NE(prompt.Messages()[0].find(" - Invalid use of Null"), std::string::npos) << prompt.Messages()[0];
    m_db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 11");
    prompt.ClearShown();
    EXPECT_EQ(GetStartYear(m_db, &prompt), 2000);
    EXPECT_TRUE(prompt.Messages().empty());
}

}  // namespace
