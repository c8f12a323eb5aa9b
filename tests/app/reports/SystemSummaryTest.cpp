/*
 * Fills a small case database through SQL and compares the summary text that SystemDataSummary
 * builds from it, line by line. Lines cuts the text at CR LF, so the tests can compare whole lines
 * and count them. One test has exactly one swing bus, the other none and then two.
 */
#include <gtest/gtest.h>

#include "app/core/reports/SystemSummary.h"
#include "app/reports/ReportsFixture.h"

namespace tq::app {
namespace {

using SystemSummaryTest = testing::ReportCase;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // The failed check above does not stop the test, so the loop must end here: npos + 2 wraps
        // round to 1 and the search would start over without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_F(SystemSummaryTest, CountsEveryKindAndNamesTheSwingBus) {
    // Bus One, of type 3, is the swing bus. The four load rows lie on buses 2 and 3 only, so two
    // load buses are counted. Yes/no columns hold -1 for yes.
    Exec("INSERT INTO Bus (BusID, Name, Type, ClearingPriceMonitored) VALUES (1,'One',3,-1),(2,'Two',1,0),(3,'Three',1,-1);"
         "INSERT INTO PSSELoad (BusID, LoadID) VALUES (2,'1'),(2,'2'),(2,'3'),(3,'1');"
         "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (1,'T1',1),(2,'T2',1),(3,'H',2),"
         "(4,'P',3),(5,'R',4),(6,'S',5);"
         "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, PhaseShiftUB, PhaseShiftLB, "
         "LineFlowMonitored, LineFlowRecorded) VALUES (1,1,2,'1',0,0,0,-1,0),(2,2,3,'1',1,30,-30,0,-1),"
         "(3,1,3,'1',0,30,-30,-1,-1);"
         "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored) VALUES (1,'I1',-1),(2,'I2',0);"
         "INSERT INTO Contingency (ID, Name, Active) VALUES (1,'C1',-1),(2,'C2',-1);"
         "INSERT INTO NomogramList (ID, Name, Active) VALUES (1,'N1',0);");
    // Generator S of type 5 counts in the total of 6 but has no line of its own. Branches 2 and 3
    // both have shift limits of 30 and -30, yet only branch 3 counts as a phase angle regulator,
    // because branch 2 is a DC line.
    const std::vector<std::string> expected = {
        "Bus: 3", "Load Bus: 2", "Generators: 6", "   Thermal Units: 2", "   Hydro Units: 1",
        "   Pumped Storage Units: 1", "   Hourly Resource Units: 1", "Branch: 3", "DC Line: 1",
        "Phase Angle Reg.: 1", "---------------------------------", "Monitored Bus: 2", "Monitored Branch: 2",
        "Recorded Branch: 2", "Monitored Interface: 1", "Monitored Contingency: 2", "Monitored Nomogram: 0",
        "---------------------------------", "Swing Bus ID=1, Name='One'"};
    EXPECT_EQ(Lines(SystemDataSummary(db)), expected);
}

TEST_F(SystemSummaryTest, NoneOrTwoSwingBusesIsAnError) {
    // An empty case: every count 0 and the error line.
    auto lines = Lines(SystemDataSummary(db));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "Bus: 0");
    EXPECT_EQ(lines[18], kSwingBusError);
    // The database was empty until now, so these two type 3 buses are the only ones.
    Exec("INSERT INTO Bus (BusID, Name, Type) VALUES (1,'One',3),(2,'Two',3);");
    lines = Lines(SystemDataSummary(db));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[18], "Swing Bus: ERROR - UNDEFINED OR MORE THAN ONE! ");
}

}  // namespace
}  // namespace tq::app
