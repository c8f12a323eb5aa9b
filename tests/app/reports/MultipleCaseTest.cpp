/*
 * Checks the comparison of several simulated cases in one Excel workbook by running it on small
 * case folders written to disk. MakeCase writes a folder with known numbers, Row turns it into a
 * case list entry, and a test puts such entries into MultipleCaseSettings. The settings then go to
 * CheckMultipleCase, or to BuildMultipleCaseWorkbook, whose result is saved with WriteWorkbook and
 * read back cell by cell with ReadXlsx. Because the inputs follow simple formulas, an expected
 * cell tells which case, element and value it came from. The last test covers the case list file
 * instead, which is written, read back and then replaced by damaged text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/pslf/ReportWorkbook.h"
#include "app/core/reports/MultipleCase.h"
#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace tq::app {
namespace {

using testing::ResultBytes;

// The case folder must be complete before it is used: the checks look at the status file, the
// sheets take their numbers from the binary summaries, and the parameter sheet takes its rows from
// the database. Tests that need more, such as area or generator summaries, add those files to the
// folder MakeCase returns.
class MultipleCaseTest : public testing::ReportCase {
protected:
    // A simulated case folder <folder>/<name>: database, success status,
    // SimulationControl.txt and a SummaryBranch file of the given branches
    // (value j of branch e = 10 x (e + 1) + j, scaled by `scale`).
    std::string MakeCase(const std::string& name, int year, const std::vector<std::pair<int, int>>& branches,
                         float scale, bool monteCarlo = false) {
        const std::string dir = Path(name);
        schema::CreateCaseDatabase(dir);
        {
            // The inner block ends the connection's life before the other files are written and
            // before the code under test opens the same database.
            db::Connection c(dir + "/TQ Case Template.mdb");
            c.Execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = 11", {"1/1/" + std::to_string(year)});
            c.Execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = 12",
                      {"12/31/" + std::to_string(year)});
            c.Execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = 21", {monteCarlo ? "1" : "0"});
            // The two rows are deleted first so that the insert cannot collide with rows of the
            // same ID already in the template. Their names serve as markers: the first test looks
            // through the whole parameter sheet to see that neither is shown.
            c.ExecuteScript("DELETE FROM SimulationControl WHERE ParameterID IN (9001, 9003);"
                            "INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES "
                            "(9001, 'Hidden A', 'x'), (9003, 'Hidden B', 'y');");
        }
        ResultBytes status;
        status.I32(0).Save(dir + "/TQStatus.txt");
        testing::WriteText(dir + "/SimulationControl.txt", testing::ControlText(monteCarlo ? 1 : 0, 2,
                                                                               "1/1/" + std::to_string(year),
                                                                               "12/31/" + std::to_string(year)));
        ResultBytes b;
        b.Header(year, 1, 1, year, 12, 31).I32(static_cast<int>(branches.size()));
        for (auto [from, to] : branches) b.Branch(from, to, "1 ", 100);
        // Trials follow one another in the file, each with all branches. The trial number is a
        // factor too, so in CaseB (scale 2) value 2 of the first branch is 24 in trial 1 and 48 in
        // trial 2, and a cell shows which trial was read.
        for (int trial = 1; trial <= (monteCarlo ? 2 : 1); ++trial)
            for (std::size_t e = 0; e < branches.size(); ++e)
                for (int j = 1; j <= 5; ++j) b.F32((10.0f * static_cast<float>(e + 1) + static_cast<float>(j)) * scale * static_cast<float>(trial));
        // The name has to carry the year and the kind of run, as in SummaryBranch_2010.bin for
        // CaseA and SummaryBranch_2012_MonteCarlo.bin for CaseB.
        b.Save(dir + "/" + "SummaryBranch_" + std::to_string(year) + (monteCarlo ? "_MonteCarlo" : "") + ".bin");
        return dir;
    }
    // The year must be the one given to MakeCase, since the summary file's name and header are
    // built from it. The braces fill the row in order: path, start, end, header.
    CaseListRow Row(const std::string& dir, int year, const std::string& header) {
        return {dir, "1/1/" + std::to_string(year), "12/31/" + std::to_string(year), header};
    }
};

// The two cases share only branch 2-3, so the sheet needs three rows: 1-2 and 2-3 from CaseA, then
// 5-6, which first appears in CaseB. The cases also differ in year, scale and kind of run, so a
// value put in the wrong column is noticed.
TEST_F(MultipleCaseTest, RowsFollowFirstAppearanceAndColumnsTheCaseList) {
    const std::string a = MakeCase("CaseA", 2010, {{1, 2}, {2, 3}}, 1);
    const std::string b = MakeCase("CaseB", 2012, {{2, 3}, {5, 6}}, 2, true);
    MultipleCaseSettings s;
    s.cases = {Row(a, 2010, "Base"), Row(b, 2012, "Change")};
    // Variable numbers count from zero, while the values in MakeCase count from one: 1 selects
    // value 2, which is 10 + 2 = 12 for CaseA's first branch.
    s.constraint = {1};
    s.compareParameters = true;
    EXPECT_EQ(CheckMultipleCase(s), "");
    std::vector<std::string> errors, variables;
    // Progress and error messages go into the same vector, which makes their relative order
    // testable. The callback between them is left empty.
    const auto book = BuildMultipleCaseWorkbook(
        s, errors,
        {[&](const std::string& t) { variables.push_back(t); }, {},
         [&](const std::string& e) { variables.push_back("error: " + e); }});
    // Interface, contingency and nomogram files are missing: one error for the sheet.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("SummaryInterface_2010.bin"), std::string::npos) << errors[0];
    // The error is told when the sheet fails, before the next sheet starts.
    ASSERT_GE(variables.size(), 3u);
    EXPECT_EQ(variables[0], "Processing variable 'TCC' ...");
    EXPECT_EQ(variables[1], "error: " + errors[0]);
    EXPECT_EQ(variables[2], "Processing simulation parameters ...");
    // The failed sheet is not dropped: the workbook holds it with the branch rows that could be
    // read, followed by the parameter sheet.
    ASSERT_EQ(book.Sheets().size(), 2u);
    const auto path = exchange::WriteWorkbook(book, folder.string(), "Multiple");
    const auto sheets = testing::ReadXlsx(path);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].first, "Constraint_TCC");
    EXPECT_EQ(sheets[1].first, "SimuParameters");
    // A copy is taken because operator[] cannot be used on the const result. Cells expected to be
    // missing are tested with count, as operator[] would insert them.
    auto tcc = sheets[0].second;
    EXPECT_EQ(tcc["A1"], "Total Congestion Cost (M$)");
    EXPECT_EQ(tcc["B1"], "Type");
    EXPECT_EQ(tcc["C1"], "Base");
    EXPECT_EQ(tcc["D1"], "Change");
    EXPECT_EQ(tcc["A2"], "1_2_1");
    EXPECT_EQ(tcc["B2"], "Branch");
    EXPECT_EQ(tcc["C2"], "12");
    EXPECT_EQ(tcc.count("D2"), 0u);  // branch 1-2 only in the first case
    EXPECT_EQ(tcc["A3"], "2_3_1");
    EXPECT_EQ(tcc["C3"], "22");
    EXPECT_EQ(tcc["D3"], "24");  // the Monte Carlo case's first trial
    EXPECT_EQ(tcc["A4"], "5_6_1");
    EXPECT_EQ(tcc.count("C4"), 0u);
    // Second branch of CaseB: (20 + 2) x 2 = 44 in trial 1.
    EXPECT_EQ(tcc["D4"], "44");
    auto parameters = sheets[1].second;
    EXPECT_EQ(parameters["A1"], "Parameter");
    EXPECT_EQ(parameters["C1"], "Change");
    for (const auto& [cell, text] : parameters) {
        EXPECT_NE(text, "Hidden A");
        EXPECT_NE(text, "Hidden B");
    }
    bool start = false;
    // The row is searched by name, so the test does not depend on where the template places it.
    // The flag makes the test fail if the row is never found, when the checks inside the loop
    // would not run at all.
    for (int r = 2; parameters.count("A" + std::to_string(r)); ++r)
        if (parameters["A" + std::to_string(r)] == "Simulation Start Date") {
            start = true;
            EXPECT_EQ(parameters["B" + std::to_string(r)], "1/1/2010");
            EXPECT_EQ(parameters["C" + std::to_string(r)], "1/1/2012");
        }
    EXPECT_TRUE(start);
}

// A parameter is found in a later case by its name without regard to case,
// as the database compares names.
TEST_F(MultipleCaseTest, ParametersMatchNamesWithoutRegardToCase) {
    const std::string a = MakeCase("CaseA", 2010, {{1, 2}}, 1);
    const std::string b = MakeCase("CaseB", 2012, {{1, 2}}, 1);
    {
        db::Connection c(b + "/TQ Case Template.mdb");
        // Only the second case is changed, and in the row whose value MakeCase set to the start
        // date. The sheet must keep the first case's spelling in column A and still fill column C
        // from the second case.
        c.Execute("UPDATE SimulationControl SET Name = upper(Name) WHERE ParameterID = 11");
    }
    MultipleCaseSettings s;
    s.cases = {Row(a, 2010, "Base"), Row(b, 2012, "Change")};
    // One constraint sheet comes before the parameters, which is why they are read from index 1
    // below. Its errors are not checked, since interface, contingency and nomogram files are
    // absent here too.
    s.constraint = {0};
    s.compareParameters = true;
    std::vector<std::string> errors;
    const auto book = BuildMultipleCaseWorkbook(s, errors);
    const auto sheets = testing::ReadXlsx(exchange::WriteWorkbook(book, folder.string(), "Cased"));
    ASSERT_EQ(sheets.size(), 2u);
    auto parameters = sheets[1].second;
    bool start = false;
    for (int r = 2; parameters.count("A" + std::to_string(r)); ++r)
        if (parameters["A" + std::to_string(r)] == "Simulation Start Date") {
            start = true;
            EXPECT_EQ(parameters["C" + std::to_string(r)], "1/1/2012");
        }
    EXPECT_TRUE(start);
}

// The Area/Region/System sheets hold two blocks, the areas and then the
// regions, and nothing below them.
TEST_F(MultipleCaseTest, AreaSheetsHoldAreasThenRegions) {
    const std::string dir = MakeCase("CaseS", 2010, {{1, 2}}, 1);
    // Two areas of two regions, 15 values each: value j of element e is
    // 100 e + j (j = 1 the average LMP, 5 the total load).
    const auto summary = [&](const char* file, bool areas) {
        ResultBytes b;
        b.Header(2010, 1, 1, 2010, 1, 1).I32(2);
        for (int e = 1; e <= 2; ++e) {
            b.I32(e).Field((areas ? "A" : "R") + std::to_string(e), 20);
            if (areas) b.Field("R" + std::to_string(e), 20);
        }
        for (int e = 1; e <= 2; ++e)
            for (int j = 1; j <= 15; ++j) b.F32(static_cast<float>(100 * e + j));
        b.Save(dir + "/" + file);
    };
    summary("SummaryArea_2010.bin", true);
    summary("SummaryRegion_2010.bin", false);
    MultipleCaseSettings s;
    s.cases = {Row(dir, 2010, "S")};
    // Numbers 0 and 4 select values 1 and 5, giving one sheet each. Area A1 therefore shows 101 on
    // the first sheet, and region R2 in row 5 shows 201 there and 205 on the second.
    s.areaRegion = {0, 4};  // AvgLMP, TotLD
    std::vector<std::string> errors;
    const auto book = BuildMultipleCaseWorkbook(s, errors);
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty vector.
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto sheets = testing::ReadXlsx(exchange::WriteWorkbook(book, folder.string(), "Areas"));
    ASSERT_EQ(sheets.size(), 2u);
    auto lmp = sheets[0].second;
    const char* const names[] = {"A1", "A2", "R1", "R2"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(lmp["A" + std::to_string(r + 2)], names[r]);
        EXPECT_EQ(lmp["B" + std::to_string(r + 2)], r < 2 ? "Area" : "Region");
    }
    EXPECT_EQ(lmp["C2"], "101");
    EXPECT_EQ(lmp["C5"], "201");
    EXPECT_EQ(lmp.count("A6"), 0u);
    auto load = sheets[1].second;
    EXPECT_EQ(load["C5"], "205");
    EXPECT_EQ(load.count("A6"), 0u);
}

// Each step mends the fault reported before it, so the next check is reached: no case, then no
// variable, then a case without its status file.
TEST_F(MultipleCaseTest, ChecksStopTheRun) {
    const std::string a = MakeCase("CaseA", 2010, {{1, 2}}, 1);
    MultipleCaseSettings s;
    EXPECT_EQ(CheckMultipleCase(s), "No case is selected.");
    s.cases = {Row(a, 2010, "A")};
    // Comparing parameters does not count as a variable, so the settings are still refused.
    s.compareParameters = true;
    EXPECT_EQ(CheckMultipleCase(s), "No variable is selected.");
    s.areaRegion = {0};
    std::filesystem::remove(a + "/TQStatus.txt");
    EXPECT_EQ(CheckMultipleCase(s), "Case '" + a + "' is not successfully simulated.");
    EXPECT_THROW(ReadCaseRow(a + "/TQ Case Template.mdb"), CaseNotSimulatedError);
    // A simulated case whose database does not read fails otherwise (the
    // form adds nothing then, without a message).
    const std::string b = MakeCase("CaseB", 2010, {{1, 2}}, 1);
    testing::WriteText(b + "/TQ Case Template.mdb", "not a database");
    // EXPECT_THROW with std::exception would also accept a CaseNotSimulatedError derived from it,
    // so the two are told apart by hand. Handlers are tried in order, and the specific one has to
    // stay first.
    try {
        ReadCaseRow(b + "/TQ Case Template.mdb");
        ADD_FAILURE() << "read";
    } catch (const CaseNotSimulatedError&) {
        ADD_FAILURE() << "told as not simulated";
    } catch (const std::exception&) {
    }
}

// A unit sheet names units by the number of their directory record when
// the run saved generator keys ("Save Generator Key for Output" not zero as
// a number), else by the file's names; area and fuel come from the unit's
// Generator row. A setting that is no number fails the sheet.
TEST_F(MultipleCaseTest, UnitSheetNamesByKeyWhenTheRunSavedKeys) {
    // The file's unit U1 carries key 7, which the database gives to Alpha (type 2, Hydro), while
    // the database's own U1 has key 9 and type 3 (Pumped). Name and fuel thus reveal which lookup
    // was used. U2 with key 8 matches no Generator row either way and keeps its name from the
    // file.
    const std::string dir = MakeCase("CaseU", 2010, {{1, 2}}, 1);
    {
        db::Connection c(dir + "/TQ Case Template.mdb");
        c.ExecuteScript("DELETE FROM Generator; DELETE FROM LoadArea;"
                        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'North');"
                        "INSERT INTO Generator (GeneratorName, GeneratorKey, GeneratorType, FuelID, LoadAreaID) "
                        "VALUES ('Alpha', 7, 2, 0, 1), ('U1', 9, 3, 0, 1);");
    }
    ResultBytes gen;
    gen.Header(2010, 1, 1, 2010, 12, 31).I32(2).Field("U1", 20).I32(7).Field("1", 2).Field("U2", 20).I32(8).Field("1", 2);
    // Value j of unit u is 100 u + j, so variable 3 (value 4) gives 104 and 204.
    for (int u = 1; u <= 2; ++u)
        for (int j = 1; j <= 12; ++j) gen.F32(static_cast<float>(100 * u + j));
    gen.Save(dir + "/SummaryGenerator_2010.bin");
    const std::string control = testing::ControlText(0, 1, "1/1/2010", "12/31/2010");
    struct Case {
        const char* setting;  // nullptr: no line
        std::vector<std::string> rows;  // A2 B2 C2 D2 A3 D3
        bool fails;
    } cases[] = {
        {"1", {"Alpha", "North", "Hydro", "104", "U2", "204"}, false},
        {"2.5", {"Alpha", "North", "Hydro", "104", "U2", "204"}, false},
        {"0", {"U1", "North", "Pumped", "104", "U2", "204"}, false},
        {"0.0", {"U1", "North", "Pumped", "104", "U2", "204"}, false},
        {nullptr, {"U1", "North", "Pumped", "104", "U2", "204"}, false},
        {"yes", {}, true},
    };
    for (const Case& k : cases) {
        testing::WriteText(dir + "/SimulationControl.txt",
                           control + (k.setting ? std::string("\"Save Generator Key for Output\" ") + k.setting + "\r\n"
                                                : std::string()));
        // Settings and errors are made anew for each setting, so an error from one pass cannot
        // show up in the next.
        MultipleCaseSettings s;
        s.cases = {Row(dir, 2010, "Base")};
        s.generator = {3};
        std::vector<std::string> errors;
        const auto book = BuildMultipleCaseWorkbook(s, errors);
        const char* setting = k.setting ? k.setting : "(none)";
        if (k.fails) {
            ASSERT_EQ(errors.size(), 1u) << setting;
            EXPECT_NE(errors[0].find("Type mismatch"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("SimulationControl.txt"), std::string::npos) << errors[0];
            continue;
        }
        EXPECT_TRUE(errors.empty()) << setting << ": " << errors.front();
        auto cells = testing::ReadXlsx(exchange::WriteWorkbook(book, folder.string(), "Units"))[0].second;
        // A missing cell reads as an empty string here and shows up as a difference in the
        // compared lists.
        EXPECT_EQ((std::vector<std::string>{cells["A2"], cells["B2"], cells["C2"], cells["D2"], cells["A3"], cells["D3"]}),
                  k.rows)
            << setting;
    }
}

TEST_F(MultipleCaseTest, CaseListRoundTripAndBadLines) {
    const std::string a = MakeCase("CaseA", 2010, {{1, 2}}, 1);
    // Only the database path is given: the case path is its folder, the header defaults to the
    // folder's name, and the dates are those MakeCase stored in SimulationControl.
    const CaseListRow added = ReadCaseRow(a + "/TQ Case Template.mdb");
    EXPECT_EQ(added.casePath, a);
    EXPECT_EQ(added.header, "CaseA");
    EXPECT_EQ(added.startDate, "1/1/2010");
    EXPECT_EQ(added.endDate, "12/31/2010");
    const std::vector<CaseListRow> rows = {added, {"/x/B", "1/1/2012", "12/31/2012", "Other"}};
    const std::string list = Path("Case_Selection.csv");
    WriteCaseSelection(list, rows);
    // Binary mode keeps the line ends as they are in the file, which the \r\n checks below rely
    // on.
    std::ifstream in(list, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("Case Path,Start Date,End Date,Report Header\r\n", 0), 0u);
    // The list ends with two empty lines.
    EXPECT_EQ(text.substr(text.size() - 12), ",Other\r\n\r\n\r\n");
    std::string error;
    const auto back = ReadCaseSelection(list, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].casePath, "/x/B");
    EXPECT_EQ(back[1].header, "Other");
    testing::WriteText(list, "h\r\n/a,1,2,A\r\n/b,1,2\r\n/c,1,2,C\r\n");
    const auto partial = ReadCaseSelection(list, error);
    EXPECT_EQ(partial.size(), 1u);
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_NE(error.find("Case_Selection.csv"), std::string::npos);
    // Nothing to read: no list at all (the form keeps its own).
    testing::WriteText(list, "");
    // An empty file and a missing one both throw, unlike a bad line, which is reported through the
    // error text along with the rows read so far.
    EXPECT_THROW(ReadCaseSelection(list, error), std::runtime_error);
    EXPECT_THROW(ReadCaseSelection(Path("none.csv"), error), std::runtime_error);
}

}  // namespace
}  // namespace tq::app
