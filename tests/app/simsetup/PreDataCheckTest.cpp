/*
 * Exercises CheckInputData, which returns pass or fail and writes what it found to
 * PreDataCheck.txt in the case folder. The tests start from the rows of FillCleanCase, damage them
 * with SQL and then compare the return value with the file. Log builds the whole expected file, so
 * wording, order and line ends count, except where a table cannot be read: there the test searches
 * for the error text alone.
 */
#include <gtest/gtest.h>

#include "SimsetupFixture.h"
#include "app/core/simsetup/PreDataCheck.h"
#include "common/db/Connection.h"

namespace tq::app::testing {
namespace {

using PreDataCheck = SimsetupFixture;

const char* kHeaders[] = {"Check generators......", "Check branches......",    "Check buses......",
                          "Check loads......",      "Check fuels......",       "Check load areas......",
                          "Check regions......"};

// Puts the seven headers in order and, after header i, the lines whose index is i, all in double
// quotes and ended by CR LF. {4, "Fuels not defined!"} thus lands between "Check fuels......" and
// "Check load areas......". An index outside 0 to 6 would be dropped silently.
std::string Log(const std::vector<std::pair<int, std::string>>& findings) {
    // findings: after header index i, the line
    std::string out;
    for (int i = 0; i < 7; ++i) {
        out += std::string("\"") + kHeaders[i] + "\"\r\n";
        for (const auto& [at, line] : findings)
            if (at == i) out += "\"" + line + "\"\r\n";
    }
    return out;
}

TEST_F(PreDataCheck, CleanCaseWritesTheSevenHeaders) {
    FillCleanCase();
    EXPECT_TRUE(CheckInputData(context.CaseConnection, context.CasePath));
    EXPECT_EQ(ReadFile(context.CasePath + "/PreDataCheck.txt"), Log({}));
}

// Generators 2 and 3 both have area 0, yet the expected file lists 'G2' alone.
TEST_F(PreDataCheck, Findings) {
    struct Case {
        const char* name;
        std::vector<const char*> sql;
        std::vector<std::pair<int, std::string>> findings;
    } cases[] = {
        {"no fuel", {"DELETE FROM Fuel"}, {{4, "Fuels not defined!"}}},
        {"two generators without area",
         {"INSERT INTO Generator (GeneratorKey, GeneratorID, BusID, LoadAreaID, ServiceStatus) VALUES (2, 'G2', 100, 0, -1), (3, 'G3', 200, 0, -1)"},
         {{0, "Load Area for Generator 'G2' on Bus#100 not assigned!"}}},
        {"no branch in service and a bus without area",
         {"UPDATE Branch SET Status = 0", "INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (300, 'B300', 0)"},
         {{1, "No branch is in service!"}}},
        {"null area is not reported", {"UPDATE Bus SET LoadAreaID = NULL WHERE BusID = 200"}, {}},
        {"area without region", {"UPDATE LoadArea SET RegionID = 0"}, {{5, "LoadArea 'A1' not assigned to a region!"}}},
        {"nothing at all",
         {"DELETE FROM Generator", "DELETE FROM Branch", "DELETE FROM Bus", "DELETE FROM PSSELoad", "DELETE FROM Fuel",
          "DELETE FROM LoadArea", "DELETE FROM Region"},
         {{0, "Generators not defined!"}, {1, "Branches not defined!"}, {2, "Buses not defined!"},
          {3, "No PSSE load is in service!"}, {4, "Fuels not defined!"}, {5, "Load areas not defined!"},
          {6, "Regions not defined!"}}},
    };
    for (const Case& c : cases) {
        db::Connection& db = context.CaseConnection;
        // The cases share one database, so the tables are emptied first; otherwise FillCleanCase
        // would insert the same keys again and damage from the previous case would remain.
        for (const char* t : {"Generator", "Branch", "Bus", "PSSELoad", "Fuel", "LoadArea", "Region"})
            db.Execute(std::string("DELETE FROM ") + t);
        FillCleanCase();
        for (const char* s : c.sql) db.Execute(s);
        EXPECT_EQ(CheckInputData(db, context.CasePath), c.findings.empty()) << c.name;
        EXPECT_EQ(ReadFile(context.CasePath + "/PreDataCheck.txt"), Log(c.findings)) << c.name;
    }
}

TEST_F(PreDataCheck, UnreadableTableFailsTheCheck) {
    FillCleanCase();
    // Nothing has to restore the table, since SetUp makes a new case database for the next test.
    context.CaseConnection.Execute("DROP TABLE PSSELoad");
    EXPECT_FALSE(CheckInputData(context.CaseConnection, context.CasePath));
    EXPECT_NE(ReadFile(context.CasePath + "/PreDataCheck.txt").find("Error reading table 'PSSELoad'"),
              std::string::npos);
}

}  // namespace
}  // namespace tq::app::testing
