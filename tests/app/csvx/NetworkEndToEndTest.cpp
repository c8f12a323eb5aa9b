// A new user's case made from a RAW file by the command line and grown by the
// CSV exchange alone: a third bus and a branch to it (numbered by the
// reader), its ratings, area and region reserves, the loads, a 1.1 load
// multiplier on 1 January and the area's 2001 profile as EEI data (after the
// load area editor's new year, the one row no exchange writes). The engine
// then runs the 2001 study and the area's load follows the profile.
#include "CsvxFixture.h"
#include "ImportChecks.h"

#include "app/core/network/LoadAreaEditor.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/ResultRecords.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

// The profile of hour h (0-based) of 2001.
double Profile(int h) { return 100 + h % 24; }

// Each step runs a separate program, so the case folder on disk is all that passes from one to the
// next. The order matters: the bus comes before the branch that ends at it, and both come before
// the rating edit, because the rating writer leaves out a branch whose bus is missing. The load
// file must be named in the database before the EEI data fills it, and the engine runs last.
TEST(CsvxNetworkEndToEnd, ARawCaseGrownByExchangeFilesRunsItsStudy) {
    // The process number keeps parallel runs apart; a folder left by an earlier process of the
    // same number is removed first.
    const fs::path work = fs::temp_directory_path() / ("tq_csvx_e2e_" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string folder = (work / "case").string();
    // A failed EXPECT in here does not end the test, so the callers look at HasFailure before they
    // go on to steps that build on the result.
    const auto tool = [&](const std::vector<std::string>& args) {
        const ProgramOutcome run = RunProgram(TQEXCHANGE_PATH, work.string() + "/", args);
        EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(args) << "\n" << run.console;
    };
    tool({"import-raw", folder, std::string(TQ_PSSE_TEST_DATA) + "/two_buses_v30.raw", "--new"});
    if (::testing::Test::HasFailure()) return;
    // Exported, edited as in a spreadsheet, read back.
    const auto edit = [&](const std::string& category, const std::string& item, const std::string& name,
                          const std::function<std::string(std::string)>& change) {
        const std::string file = (fs::path(folder) / name).string();
        tool({"csv-export", folder, category, item, file});
        const std::string changed = change(Slurp(file));
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the import program opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
        tool({"csv-import", folder, category, item, file});
    };
    // Changes the first occurrence only. A text that is not found fails the test and comes back
    // unchanged, which shows that the writer's format has moved.
    const auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    edit("Bus", "General", "Bus.csv",
         [](std::string t) { return t + "103,C,138,1,1,0,,,False,AREA 1,AREA 1,ZONE 1,N/A,0\r\n"; });
    // BranchID 0 asks the reader for a new number. It gives 2, by which the query further down
    // finds the branch.
    edit("Branch", "General", "Branch.csv", [](std::string t) {
        return t + "0,102,\"B\",103,\"C\",\"1\",#TRUE#,0.01,0.1,100,100,100,0,0,#FALSE#,#FALSE#,0,0,0,0,#NULL#,#NULL#,"
                   "#NULL#,#NULL#,#NULL#,0,1,1,1\r\n";
    });
    // Only the winter ratings change. With summer A still at 100, the A factor becomes 100 / 120,
    // about 0.833.
    edit("Branch", "Rating", "Branch_Rating.csv",
         [&](std::string t) { return replace(t, "102,B,138,103,C,138,1,100,100,100", "102,B,138,103,C,138,1,120,110,130"); });
    // The reserve is written as 12 and stored as the fraction 0.12.
    edit("Area", "General Information", "Area.csv",
         [&](std::string t) { return replace(t, "\"NO\",\"YES\",\"YES\",10,", "\"YES\",\"YES\",\"YES\",12,"); });
    edit("Region", "General Information", "Region.csv",
         [&](std::string t) { return replace(t, "\"DummyRegion\",\"NO\",#NULL#,\"NO\",#NULL#,#NULL#",
                                             "\"DummyRegion\",\"NO\",#NULL#,\"NO\",#NULL#,25"); });
    edit("Bus Load", "Bus Load Distribution", "Bus_Load_Distribution.csv",
         [&](std::string t) { return replace(t, "Base, 102,B,1,AREA 1,DummyRegion,80,-1", "Base, 102,B,1,AREA 1,DummyRegion,90,-1"); });
    // The file goes back unedited; this step asks only that both programs end with exit code 0.
    edit("Bus Load", "Area Level Load Assignment", "AreaLevel_Load.csv", [](std::string t) { return t; });
    {
        // Hours 1 to 24 of 1 January only, so the second day can serve as the unscaled comparison.
        std::ofstream(fs::path(folder) / "Temporal_Data-Area.csv", std::ios::binary)
            << "TEMPORAL_DATA\r\nh\r\nAREA 1,AREA,AREA_LOAD_MULTIPLIER,1/1/2001,1,1/1/2001,24,1.1\r\n";
        tool({"csv-import", folder, "Temporal Data", "Area", (fs::path(folder) / "Temporal_Data-Area.csv").string()});
    }
    const std::string caseDb = (fs::path(folder) / "TQ Case Template.mdb").string();
    {
        db::Connection db(caseDb);
        app::LoadAreaEditor areas;
        areas.FillTree(db);
        // Stays -1 when no node has the name, which stops the test before Select is given a bad
        // index.
        int area = -1;
        for (std::size_t i = 0; i < areas.nodes.size(); ++i)
            if (areas.nodes[i].name == "AREA 1") area = static_cast<int>(i);
        ASSERT_GE(area, 0);
        areas.Select(db, area);
        // Works on the area selected just before. The new year's row names the load file that the
        // EEI header below must repeat exactly.
        ASSERT_TRUE(areas.NewYear(db, folder, "2001").text.empty());
        // The study's market type (simulation setup): area load modifiers apply in type 2.
        db.Execute("UPDATE SimulationControl SET Value = '2' WHERE ParameterID = 16");
        EXPECT_EQ(db.Scalar("SELECT count(*) FROM Bus").AsInt64(), 3);
        EXPECT_EQ(db.Scalar("SELECT FromBus || '-' || ToBus || ':' || RateA FROM Branch WHERE BranchID = 2").AsText(),
                  "102-103:120.0");
        EXPECT_NEAR(db.Scalar("SELECT CommitmentReserve FROM LoadArea").AsDouble(), 0.12, 1e-9);
        EXPECT_EQ(db.Scalar("SELECT MWReserve FROM Region").AsDouble(), 25.0);
        EXPECT_EQ(db.Scalar("SELECT PL FROM PSSELoad WHERE BusID = 102").AsDouble(), 90.0);
        EXPECT_EQ(db.Scalar("SELECT LoadFile FROM LoadAreaLoad WHERE Year = 2001").AsText(), "Load_AREA 1_2001.dat");
    }
    {
        std::ofstream eei(fs::path(folder) / "EEI_Format_Data.csv", std::ios::binary);
        eei << "Index,Load_AREA 1_2001.dat,\r\n";
        for (int k = 1; k <= 8790; ++k)
            eei << k << "," << (k <= 8760 ? std::to_string(static_cast<int>(Profile(k - 1))) : std::string(" ")) << ",\r\n";
    }
    tool({"csv-import", folder, "Miscellaneous", "EEI Format Data", (fs::path(folder) / "EEI_Format_Data.csv").string()});
    if (::testing::Test::HasFailure()) return;

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, folder + "/", {caseDb});
    // Read before the exit code is checked, so that a failed run can show its log.
    const std::string log = Slurp(fs::path(folder) / "Tarvolen_Log.txt");
    ASSERT_EQ(run.exitCode, 0) << run.console << log;
    EXPECT_NE(log.find("Data extraction on network bus successful."), std::string::npos) << log;
    EXPECT_NE(log.find("including 3 buses"), std::string::npos) << log;
    EXPECT_EQ(log.find("the row is skipped"), std::string::npos) << log;
    EXPECT_EQ(run.console.find("the row is skipped"), std::string::npos) << run.console;

    std::map<int, std::string> p;
    {
        db::Connection db(caseDb, db::OpenMode::ReadOnly);
        db::Statement st = db.Prepare("SELECT ParameterID, Value FROM SimulationControl WHERE ParameterID BETWEEN 201 AND 205");
        while (st.Step()) p[static_cast<int>(st.GetInt64(0))] = st.GetText(1);
    }
    // The case's own output settings decide which values an hourly record holds, so they are
    // needed to find the load in it.
    const auto selection = results::OutputSelection::FromTexts(p[201], p[202], p[203], p[204], p[205], 0, 0);
    results::ResultDirectory dir;
    const auto hours = HourRecords((fs::path(folder) / "HourlyArea_2001.bin").string(), results::ResultFile::HourlyArea,
                                   results::DirectoryKind::Area, selection, dir);
    // Guards the indexes 11 and 35 used below.
    ASSERT_GE(hours.size(), 48u) << log;
    const int load = SelectionOffset(selection.areaRegionZone, 10);
    // Hour 11 lies in the first day: (100 + 11) * 1.1 = 122.1.
    EXPECT_NEAR(hours[11][static_cast<std::size_t>(load)], Profile(11) * 1.1, 1e-2);
    // Hour 35 is the same hour a day later, 35 % 24 = 11, so it gives the plain 111 and shows that
    // the multiplier ended with its day.
    EXPECT_NEAR(hours[35][static_cast<std::size_t>(load)], Profile(35), 1e-2);
    std::error_code ec;
    // The error code keeps a failed clean-up from throwing. A test that returned earlier leaves
    // its folder behind.
    fs::remove_all(work, ec);
}

}  // namespace
}  // namespace tq::test
