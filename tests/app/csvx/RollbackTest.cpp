// An import that stops part-way leaves the case and its curve files exactly
// as they were, over every family of readers.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

TEST_F(CsvxCase, ImportsThatStopPartWayChangeNothing) {
    FillUnitCase(m_db);
    m_db.Execute("UPDATE SimulationControl SET Value = '2020-01-01 00:00:00' WHERE ParameterID = 11");
    WriteFile("river.dat", {"**, 2020, "});
    std::string days = "\"Gas\",2020,3", badDays = "\"Coal\",2020,4", pattern = "\"H20\",1", badPattern = "\"H20\",x";
    for (int d = 1; d <= 31; ++d) {
        days += ",1";
        badDays += d == 20 ? ",abc" : ",1";
    }
    for (int h = 1; h <= 24; ++h) {
        pattern += ",10";
        badPattern += ",10";
    }
    struct Case {
        const char* family;
        const char* kind;
        std::vector<std::string> lines;
        std::vector<MsgResult> later;
    };
    const Case cases[] = {
        {"stop message after rows", "DispatchableLoadPHEVGeneralInfoCsv",
         {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "D60,1,2,3,4,5,6,7,Area,A4,", "D60,1,2,3,4,5,6,7,Region,Nowhere,"}, {}},
        {"system error at record 2", "FuelCostDailyCsv", {"\"FUELCOST_DAILY\",\"x\"", "h", days, badDays}, {}},
        {"two-pass reader", "GenerationDistributionCsv",
         {"GENERATION_DISTRIBUTION", "h", "U10,1,AREA,A4,1", "U10,1,BUS,999,1"}, {MsgResult::No}},
        {"update kind", "ThermalMonthlyVarScheduleCsv",
         {"\"MONTHLYVAR\",\"x\"", "h", "\"U10\",\"x\",1,2021,1,1,1,1,1,1,1,1,1,1,1,1",
          "\"U10\",\"x\",70000,2022,1,1,1,1,1,1,1,1,1,1,1,1"},
         {}},
        {"generator list", "GeneratorListCsv",
         {"\"GENERATORLIST\"", "h",
          "10,\"U10\",101,\"B1\",230,\"1\",2,\"\",\"No\",\"\",\"\",#NULL#,#NULL#,\"" +
              m_db.Scalar("SELECT DevDefinition FROM GenDevStatus WHERE ID = 0").AsText() +
              "\",0,1,#TRUE#,0,0,10,#FALSE#,1,1,\"A4\",\"North\",\"Yes\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"",
          "11,\"N\",xx,\"B1\",230,\"1\",1,\"\",\"No\",\"\",\"\",#NULL#,#NULL#,\"x\",0,1,#TRUE#,0,0,10,#FALSE#,1,1,\"A4\","
          "\"North\",\"Yes\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""},
         {}},
        {"daily pattern", "HydroDailyPatternCsv", {"h", pattern, badPattern}, {}},
    };
    for (const Case& c : cases) {
        const std::string before = Dump();
        const std::string river = ReadFile(Path("river.dat"));
        EXPECT_EQ(Import(c.kind, WriteFile("f.csv", c.lines), c.later), Outcome::Failed) << c.family;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.family;
        EXPECT_EQ(ReadFile(Path("river.dat")), river) << c.family;
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u) << c.family;
    }
}

}  // namespace
}  // namespace tq::test
