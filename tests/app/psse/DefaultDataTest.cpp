// The default data that make an imported network a case, and the re-read of
// a RAW file into the raw record tables.
#include <gtest/gtest.h>

#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/ShellExchangeHost.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"

using namespace tq::exchange;
using namespace tq::exchange::NetworkDataExIm;

namespace {

// Inserts only the columns the defaults are derived from. Type 1 is a thermal unit in these tests.
// The capacities pass through float, so 10.011 is stored only approximately. Bus 101 is just a
// number here: several tests never insert such a bus.
void AddUnit(ExchangeCase& c, int key, int type, double minCap, double maxCap, int bus = 101) {
    c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorType, PSSEMinCap, PSSEMaxCap) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)",
                   {key, bus, type, static_cast<float>(minCap), static_cast<float>(maxCap)});
}

}  // namespace

// Units 1 and 4 have a positive minimum and a range of at least 0.011 and get two blocks, with a
// minimum input of ten times the minimum capacity (10 gives 100, 20 gives 200). Unit 2, with a
// range of 0.01, and unit 3, with a negative minimum, get one block of zeros and no second heat
// rate.
TEST(DefaultData, InputOutputCurvesByCapacityRange) {
    ExchangeCase c;
    AddUnit(c, 1, 1, 10, 10.011);
    AddUnit(c, 2, 1, 0, 0.01);
    AddUnit(c, 3, 1, -5, 50);
    AddUnit(c, 4, 2, 20, 120);
    SetDefaultGeneratorData(c.context);
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, NumBlock, MinCap, MinInput, IncHR2 FROM IOCurve ORDER BY GeneratorKey"),
              "1|2|10|100|11\n2|1|0|0|NULL\n3|1|0|0|NULL\n4|2|20|200|11\n");
    // The second block spans the capacity range, 10.011 - 10 = 0.011. The tolerance absorbs the
    // float rounding of the capacities, which is below 0.00001 at this size.
    EXPECT_NEAR(c.Scalar("SELECT IncCap2 FROM IOCurve WHERE GeneratorKey = 1").AsDouble(), 0.011, 1e-5);
    // Fuel switches and assignments for thermal units only, on the first fuel.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, SecondaryFuel FROM FuelSwitch ORDER BY GeneratorKey"), "1|1\n2|1\n3|1\n");
    EXPECT_EQ(c.Count("FuelAssignment"), 3);
    // Bid curves and the first fuel go to all four units, unlike the fuel switches, so the type 2
    // unit is counted here too.
    EXPECT_EQ(c.Count("BidCurve"), 4);
    EXPECT_EQ(c.Count("Generator", "FuelID = 1"), 4);
    // The expected number is computed from the case's own type table, one row per unit and
    // schedule type of its generator type, so the check holds whatever types the database is
    // seeded with.
    EXPECT_EQ(c.Count("MonthlyVariableSchedule"),
              c.Scalar("SELECT COUNT(*) FROM Generator g JOIN MonthlyVariableScheduleType t ON t.GeneratorType = "
                       "g.GeneratorType")
                  .AsInt64());
}

TEST(DefaultData, EmissionGroupsHoldEveryThermalUnitOncePerType) {
    ExchangeCase c;
    // The seeded types are replaced by two known ones, which fixes the group numbers and names
    // expected below.
    c.Db().Execute("DELETE FROM EmissionType");
    c.Db().Execute("INSERT INTO EmissionType (ID, Name) VALUES (1, 'SO2'), (2, 'NOx')");
    for (int k = 1; k <= 3; ++k) AddUnit(c, k, 1, 0, 100);
    AddUnit(c, 4, 2, 0, 100);
    CreateDefaultEmissionGroups(c.context);
    EXPECT_EQ(c.Rows("SELECT EmGroupID, EmGroupName, EmissionID FROM EmissionGroupDef ORDER BY EmGroupID"),
              "1|System Emission_SO2|1\n2|System Emission_NOx|2\n");
    // Two emission types times three thermal units. The type 2 unit must be in neither group.
    EXPECT_EQ(c.Count("EmissionGroup"), 6);
    EXPECT_EQ(c.Count("EmissionGroup", "GeneratorKey = 4"), 0);
}

// Buses take their PSS/E area as load area, also an area that has no load
// area; units take their bus's; a unit on a missing bus keeps its own.
TEST(DefaultData, AreasRegionsAndBusesOfAreasWithoutALoadArea) {
    ExchangeCase c;
    // A leftover row of an area the case no longer has; the rebuild of the load areas must remove
    // it.
    c.Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (9, 2020, 'old.dat')");
    c.Db().Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (2, 'North'), (3, 'South')");
    // Bus 103 lies in area 7, which has no PSSEArea row and so gets no load area. Unit 1 is put on
    // that bus and unit 2 on bus 555, which does not exist.
    c.Db().Execute("INSERT INTO Bus (BusID, PSSEAreaID) VALUES (101, 2), (102, 3), (103, 7)");
    AddUnit(c, 1, 1, 0, 100, 103);
    AddUnit(c, 2, 1, 0, 100, 555);
    AddUnit(c, 3, 1, 0, 100, 101);
    // A recognisable value, so that keeping the unit's own area can be told from resetting it.
    c.Db().Execute("UPDATE Generator SET LoadAreaID = 42 WHERE GeneratorKey = 2");
    ImportLog log;
    log.Create(c.context.CaseFile("log.txt"));
    CreateDefaultAreasAndRegions(c.context, &log);
    // The log is closed before its file is read back, so the text compared is what was finally
    // written.
    log.Close();
    EXPECT_EQ(c.Rows("SELECT RegionID, RegionName, ExternalSys FROM Region"), "1|DummyRegion|0\n");
    // The reserve is compared inside the query rather than printed, which keeps the expected text
    // free of the digits of a fractional number.
    EXPECT_EQ(c.Rows("SELECT LoadAreaID, LoadAreaName, CommitmentReserve > 0.09, MCPercentile, RegionID FROM LoadArea "
                     "ORDER BY LoadAreaID"),
              "2|North|1|50|1\n3|South|1|50|1\n");
    EXPECT_EQ(c.Count("LoadAreaLoad"), 0);
    EXPECT_EQ(c.Rows("SELECT BusID, LoadAreaID FROM Bus ORDER BY BusID"), "101|2\n102|3\n103|7\n");
    // Unit 1 takes 7 through bus 103 although no load area 7 exists, unit 3 takes 2 through bus
    // 101, and unit 2 keeps 42 for want of a bus.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, LoadAreaID FROM Generator ORDER BY GeneratorKey"), "1|7\n2|42\n3|2\n");
    // Neither the area without a load area nor the unit on a missing bus counts as a warning.
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(c.Read("log.txt"), "");
    EXPECT_TRUE(c.host.messages.empty());

    // Without PSS/E areas the one load area is DummyArea; buses still take
    // their PSS/E area.
    ExchangeCase none;
    // Area 5 is named by the bus alone. The bus still takes 5, while the only load area created
    // has the number 1. This call also runs without a log.
    none.Db().Execute("INSERT INTO Bus (BusID, PSSEAreaID) VALUES (101, 5)");
    CreateDefaultAreasAndRegions(none.context);
    EXPECT_EQ(none.Rows("SELECT LoadAreaID, LoadAreaName, RegionID FROM LoadArea"), "1|DummyArea|1\n");
    EXPECT_EQ(none.Rows("SELECT BusID, LoadAreaID FROM Bus"), "101|5\n");
}

TEST(DefaultData, OneNewGeneratorGetsItsDefaultsLoadAreaAndStartupCost) {
    ExchangeCase c;
    // With no fuel to pick, the first call has to create one. The count of 1 below shows that the
    // later calls use it again instead of adding their own.
    c.Db().Execute("DELETE FROM Fuel");
    c.Db().Execute("INSERT INTO Bus (BusID, LoadAreaID) VALUES (101, 4)");
    AddUnit(c, 7, 1, 10, 50);
    // Bus 999 does not exist, so this unit finds no load area to take and ends with 0.
    AddUnit(c, 8, 1, 10, 50, 999);
    SetDefaultDataForGenerator(c.context, 7);
    SetDefaultDataForGenerator(c.context, 8);
    // No generator has key 99: the call must add no rows and show no message, which the counts of
    // 2 and the empty message list below confirm.
    SetDefaultDataForGenerator(c.context, 99);
    const long long fuel = c.Scalar("SELECT FuelID FROM Fuel WHERE FuelName = 'DefaultFuel'").AsInt64();
    EXPECT_EQ(c.Count("Fuel"), 1);
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, FuelID = " + std::to_string(fuel) +
                     ", LoadAreaID FROM Generator ORDER BY GeneratorKey"),
              "7|1|4\n8|1|0\n");
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, StartupFuelID, Alpha FROM GenStartupCost ORDER BY GeneratorKey"),
              "7|" + std::to_string(fuel) + "|1\n8|" + std::to_string(fuel) + "|1\n");
    EXPECT_EQ(c.Count("IOCurve"), 2);
    EXPECT_EQ(c.Count("FuelSwitch"), 2);
    EXPECT_TRUE(c.host.messages.empty());
}

// The import numbers its units from 1 again, so a row left from the replaced case would point at a
// missing unit or, worse, at a new one that happens to get the same key. The test plants such
// rows, imports a one-unit network and looks for survivors.
TEST(DefaultData, ANewImportLeavesNoOldRowKeyedToTheReplacedUnits) {
    ExchangeCase c;
    c.builder.BuildMinimalCase();
    c.Db().Execute("INSERT INTO GenerationDistribution (GeneratorKey) VALUES (10)");
    c.Db().Execute("INSERT INTO BranchMER (BranchID, Mode) VALUES (1, 1)");
    const std::string gens = "101,'1',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10\n";
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("n.raw", rawfix::File(30, {{rawfix::Bus, "101,'A',138,3,0,0,1,1,1,1,0\n"},
                                                            {rawfix::Generator, gens}})),
                         "30");
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, SecondaryFuel FROM FuelSwitch"), "1|1\n");
    EXPECT_EQ(c.Count("FuelAssignment"), 1);
    EXPECT_EQ(c.Count("GenerationDistribution"), 0);
    EXPECT_EQ(c.Count("BranchMER"), 0);
    // The defaults made for the imported unit carry year 0; a row of another year could only be
    // left from the old case.
    EXPECT_EQ(c.Count("MonthlyVariableSchedule", "Year <> 0"), 0);
}

// One case is imported from a.raw, then re-read twice: from the same file, where everything is
// found, and from b.raw, whose generator, area and DC line the case does not have. The model
// tables are compared as text before and after both.
TEST(RawReRead, AnotherCasesFileLogsWhatTheCaseLacksAndChangesNoModelRow) {
    ExchangeCase c;
    const std::string buses = "101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n";
    const std::string dc = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                           "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    ImportPSSE import(c.context);
    import.ImportPSSERAW(
        c.Write("a.raw", rawfix::File(30, {{rawfix::Bus, buses},
                                           {rawfix::Load, "101,'1',1,1,1,5,0,0,0,0,0,1\n"},
                                           {rawfix::Generator, "101,'1',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10,1,1\n"},
                                           {rawfix::Branch, "101,102,'1',0.01,0.1,0,100,0,0,0,0,0,0,1,0\n"},
                                           {rawfix::Area, "1,101,0,10,'West'\n"},
                                           {rawfix::TwoTermDC, dc}})),
        "30");
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    const char* model[] = {"SELECT * FROM Bus ORDER BY rowid", "SELECT * FROM Branch ORDER BY rowid",
                           "SELECT * FROM Generator ORDER BY rowid", "SELECT * FROM PSSELoad ORDER BY rowid"};
    std::string before;
    for (const char* sql : model) before += c.Rows(sql);

    // The same file: raw tables back, owner data of the generator kept.
    ImportPSSE same(c.context);
    same.SavePSSERawNonTQInfo(c.builder.Folder() + "a.raw", "V30");
    ASSERT_FALSE(same.Failed()) << same.ErrorMessage();
    // The two fields after the capacities in the file's generator line, owner 1 with fraction 1,
    // are kept as text under the key of the matching generator.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, Owner_Fraction FROM NT_Generator"), "1|1,1\n");
    EXPECT_EQ(c.Count("NT_TwoTermDC_RAW"), 1);
    EXPECT_EQ(c.Count("NT_Area"), 1);

    ImportPSSE other(c.context);
    other.SavePSSERawNonTQInfo(
        c.Write("b.raw",
                rawfix::File(30, {{rawfix::Bus, buses},
                                  {rawfix::Generator, "101,'9',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10\n"},
                                  {rawfix::Area, "5,101,0,10,'East'\n"},
                                  {rawfix::TwoTermDC, "8" + dc.substr(1)},
                                  {rawfix::FACTS, "  'F1',101,0,1\n"}},
                         "0, 50.0, 30")),
        "V30");
    ASSERT_FALSE(other.Failed()) << other.ErrorMessage();
    std::string after;
    for (const char* sql : model) after += c.Rows(sql);
    // b.raw has no load or branch section at all, yet the imported loads and branches must still
    // be there.
    EXPECT_EQ(after, before);
    EXPECT_EQ(other.WarningCount(), 3);
    // The whole log is compared, so it must hold nothing from the import or the first re-read. The
    // FACTS device is not looked up in the case and causes no line.
    EXPECT_EQ(c.Read(kPsseLogName), "Genertor 9 at bus 101 can not be found in Generator table.\r\n"
                                    "Area 5 can not be found in PSSEArea table.\r\n"
                                    "DC 8 can not be found in Branch table.\r\n");
    // The row of the first re-read is gone, and a generator that is only logged adds none. The
    // same holds for the DC line.
    EXPECT_EQ(c.Count("NT_Generator"), 0);
    EXPECT_EQ(c.Count("NT_TwoTermDC_RAW"), 0);
    EXPECT_EQ(c.Rows("SELECT Record FROM NT_FACTS_RAW"), "'F1',101,0,1\n");
    // The system base does follow the file: the second field of its header, 50.0, is stored as 50.
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101").AsText(), "50");
}

// The re-read looks a generator up by the file's identifier with its blanks
// trimmed, without regard to letter case: one the case holds with padding
// blanks is not found and is logged.
TEST(RawReRead, GeneratorIdentifiersMatchTrimmedWithoutRegardToCase) {
    ExchangeCase c;
    const std::string buses = "101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n";
    ImportPSSE import(c.context);
    import.ImportPSSERAW(
        c.Write("a.raw", rawfix::File(30, {{rawfix::Bus, buses},
                                           {rawfix::Generator, "101,'g1 ',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10\n"
                                                               "102,'G2',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10\n"}})),
        "30");
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    // The import stores identifiers as the file gives them, padding and letter case included; the
    // lookups below depend on that.
    ASSERT_EQ(c.Rows("SELECT '[' || GeneratorID || ']' FROM Generator ORDER BY GeneratorKey"), "[g1 ]\n[G2]\n");
    ImportPSSE reread(c.context);
    reread.SavePSSERawNonTQInfo(
        c.Write("b.raw", rawfix::File(30, {{rawfix::Bus, buses},
                                           {rawfix::Generator, "101,'g1 ',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10,1,1\n"
                                                               "102,'g2',50,0,0,0,1,0,100,0,1,0,0,1,1,100,100,10,2,1\n"}})),
        "V30");
    ASSERT_FALSE(reread.Failed()) << reread.ErrorMessage();
    EXPECT_EQ(reread.WarningCount(), 1);
    EXPECT_EQ(c.Read(kPsseLogName), "Genertor g1 at bus 101 can not be found in Generator table.\r\n");
    // Only 'g2' matches, against the stored 'G2'. The file's 'g1 ' is trimmed to 'g1', which
    // differs from the stored 'g1 ' with its blank.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, Owner_Fraction FROM NT_Generator ORDER BY GeneratorKey"), "2|2,1\n");
}

TEST(ShellExchange, ProgressGoesToTheThirdPanelAndMessagesToThePrompt) {
    struct Shell : tq::app::ShellHost {
        void SetStatusPanel(int panel, const std::string& text, bool visible) override {
            // Each call is recorded as panel number, + for visible or - for hidden, then the text,
            // so one string checks all three arguments.
            panels.push_back(std::to_string(panel) + (visible ? "+" : "-") + text);
        }
        void SetProgress(int, bool) override {}
        void SetBusy(bool) override {}
        void Refresh() override {}
        void Quit(int) override {}
        // Counts instead of waiting; a yield of the exchange host must arrive here once.
        void Pause(int) override { ++pauses; }
        std::vector<std::string> panels;
        int pauses = 0;
    } shell;
    tq::app::ScriptedPrompt prompt;
    ShellExchangeHost host(shell, prompt);
    tq::app::AppContext app;
    app.CaseConnection.Open(":memory:", tq::db::OpenMode::Create);
    // The path already ends in a slash, and the file name is appended without adding a second one.
    app.CasePath = "/cases/a/";
    ExchangeContext context = ContextOfOpenCase(app, host);
    EXPECT_EQ(context.CaseFile("x.txt"), "/cases/a/x.txt");
    // Comparing addresses shows that the context works on the open case's own connection, not on
    // another one to the same database.
    EXPECT_EQ(&context.db, &app.CaseConnection);
    host.ShowStatus("Importing bus data... 100");
    host.Yield();
    host.ShowMessage("ImportPSSERAW: bad");
    EXPECT_EQ(shell.panels, std::vector<std::string>{"3+Importing bus data... 100"});
    EXPECT_EQ(shell.pauses, 1);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"ImportPSSERAW: bad"});
}
