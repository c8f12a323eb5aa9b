// The stand-in report scripts beside TQ, run by python3 on a written case.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"

extern char** environ;

namespace tq::app {
namespace {

using testing::ResultBytes;

class ReportScripts : public testing::ReportCase {
protected:
    void SetUp() override {
        ReportCase::SetUp();
        Exec("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1,'North',0),(2,'South',0);"
             "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1,'N1',1),(2,'S1',2);"
             "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, SubType, LoadAreaID) VALUES "
             "(1,'U1',1,'CT',1),(2,'U2',1,'ST',1),(3,'U3',1,'CT',2);"
             "INSERT INTO Owner (ID, Name) VALUES (1,'O''Neil');"
             "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1,3,60);");
        testing::WriteText(Path("SimulationControl.txt"), testing::ControlText(0, 1, "1/1/2010", "12/31/2010"));
        ResultBytes b;
        b.Header(2010, 1, 1, 2010, 12, 31).I32(3);
        for (const char* u : {"U1", "U2", "U3"}) b.Field(u, 20).I32(101).Field("1", 2);
        for (float g : {100.0f, 200.0f, 300.0f})
            for (int j = 1; j <= 12; ++j) b.F32(j == 4 ? g : static_cast<float>(j));
        b.Save(Path("SummaryGenerator_2010.bin"));
    }
    int Run(const std::string& script, std::vector<std::string> args) {
        args.insert(args.begin(), {TQ_PYTHON3_PATH, std::string(TQ_PROGRAM_DIR) + "/" + script});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(ReportScripts, TrevascoSumsGenerationBySubtypeOverTheScope) {
    ASSERT_EQ(Run("Trevasco.py", {folder.string(), "All", "Total", "change", "CT", "ST"}), 0);
    auto sheets = testing::ReadXlsx(Path("All.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    auto& cells = sheets[0].second;
    EXPECT_EQ(cells["A3"], "CT");
    EXPECT_DOUBLE_EQ(std::stod(cells["B3"]), 400.0);
    EXPECT_EQ(cells["A4"], "ST");
    EXPECT_DOUBLE_EQ(std::stod(cells["B4"]), 200.0);
    ASSERT_EQ(Run("Trevasco.py", {folder.string(), "Area", "Area", "S1", "change", "CT"}), 0);
    sheets = testing::ReadXlsx(Path("Area.xlsx"));
    EXPECT_DOUBLE_EQ(std::stod(sheets[0].second["B3"]), 300.0);
    // A missing result file: non-zero, nothing written.
    std::filesystem::remove(Path("SummaryGenerator_2010.bin"));
    EXPECT_NE(Run("Trevasco.py", {folder.string(), "None", "Total", "change", "CT"}), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("None.xlsx")));
    EXPECT_NE(Run("Trevasco.py", {folder.string(), "../x", "Total", "change", "CT"}), 0);
}

TEST_F(ReportScripts, MarlowenTotalsUnitsForTheSystemOrAnOwnersShare) {
    const std::string templ = std::string(TQ_PROGRAM_DIR) + "/Report_Default_Template.xlsx";
    ASSERT_EQ(Run("Marlowen.py", {folder.string(), templ, "Sum", "SYSTEM"}), 0);
    auto sheets = testing::ReadXlsx(Path("Sum.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "SYSTEM");
    EXPECT_EQ(sheets[0].second["B5"], "U3");
    EXPECT_DOUBLE_EQ(std::stod(sheets[0].second["C5"]), 300.0);
    ASSERT_EQ(Run("Marlowen.py", {folder.string(), templ, "Own", "O'Neil"}), 0);
    sheets = testing::ReadXlsx(Path("Own.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "O'Neil");
    EXPECT_EQ(sheets[0].second["B3"], "U3");
    EXPECT_NEAR(std::stod(sheets[0].second["C3"]), 180.0, 1e-6);
    EXPECT_EQ(sheets[0].second.count("B4"), 0u);
    EXPECT_NE(Run("Marlowen.py", {folder.string(), Path("missing.xlsx"), "Bad", "SYSTEM"}), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("Bad.xlsx")));
}

}  // namespace
}  // namespace tq::app
