// The GSF report over the shift factors of a real engine run: the network
// case of the engine fixtures (three buses, three monitored lines), run by
// Tarvolen.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/postcont/GSFReport.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::app;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> FirstColumns(const std::vector<GSFItem>& list, std::size_t column = 0) {
    std::vector<std::string> out;
    for (const GSFItem& i : list) out.push_back(i.cols.at(column));
    return out;
}

}  // namespace

TEST(GSFEngine, ReportListsTheBranchesAndBusesOfARealRun) {
    CaseBuilder c(CaseLayout::Network);
    tq::test::MakeNetworkCaseLoadable(c);
    c.Exec("UPDATE Branch SET LineFlowMonitored = -1");
    c.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_TRUE(c.Files().Exists("GSF.bin")) << run.console << log;

    tq::db::Connection db;
    db.Open(c.DatabasePath());
    std::string folder = c.Folder();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    GSFReport report;
    ASSERT_EQ(report.Load(db, folder), "");
    // The triangle 101-102, 102-201, 101-201 of the builder's network case.
    EXPECT_EQ(FirstColumns(report.lists[0]), (std::vector<std::string>{"101", "101", "102"}));
    EXPECT_EQ(FirstColumns(report.lists[0], 2), (std::vector<std::string>{"102", "201", "201"}));
    EXPECT_EQ(FirstColumns(report.lists[4]), (std::vector<std::string>{"101", "102", "201"}));

    // Line 101-102 against injections at the swing bus 101 (none) and at 102,
    // which reaches 101 two thirds over the direct line of the equal-reactance
    // triangle.
    ASSERT_EQ(report.lists[0][0].cols.at(2), "102");
    report.lists[0][0].report = true;
    for (GSFItem& b : report.lists[4])
        if (b.cols.at(0) == "101" || b.cols.at(0) == "102") b.report = true;
    const std::string csv = folder + "/GSF_Report.csv";
    EXPECT_EQ(report.Write(csv, "Default"), "");
    std::ifstream in(csv, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\r\n,101_102_1,\r\nBUS:101,0.0000,\r\nBUS:102,"), std::string::npos) << text.str();
    const std::string last = text.str().substr(text.str().rfind("BUS:102,") + 8);
    EXPECT_NEAR(std::abs(std::stod(last)), 2.0 / 3.0, 1e-3) << text.str();
}
