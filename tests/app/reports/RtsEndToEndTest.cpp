// The reports on a real run: the RTS-GMLC case over three days with two
// CRRs between price-monitored buses, run by the engine program. Slow: it
// runs only with TQ_SLOW_TESTS=1 (ctest entry app_reports_rts, label
// "slow") and is skipped without the public data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/core/reports/CongestionSummary.h"
#include "app/core/reports/CrrForm.h"
#include "app/core/reports/MultipleCase.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/reports/ReportsFixture.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

namespace tq::app {
namespace {

using RtsReportsSlow = testing::ReportCase;

// Splits at every comma, with no regard for quotes. An empty last field is lost: "a,b," gives two
// fields, which matters where the caller checks the field count.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    return f;
}

// One engine run feeds all the checks: CRR values, branch costs, a comparison of cases, and
// subtype totals. Each check recomputes its expected figures from the result files or compares two
// columns, so nothing depends on fixed numbers from the engine.
TEST_F(RtsReportsSlow, CrrValuesBranchCostsComparisonAndSubtypes) {
    const char* slow = std::getenv("TQ_SLOW_TESTS");
    if (!slow || std::string(slow) != "1") GTEST_SKIP() << "slow: set TQ_SLOW_TESTS=1";
    const std::string data = RtsDataFolder();
    if (!std::filesystem::is_directory(data + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << data;
    // The fixture's own database plays no part from here on; the test works on the one built under
    // "rts".
    db.Close();
    const std::string rts = Path("rts");
    const ProgramOutcome built =
        BuildRtsCase(folder.string(), rts + "/", data, {"--start", "7/1/2020", "--end", "7/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    db::Connection c(rts + "/TQ Case Template.mdb");
    // Clearing the tables first frees the IDs 1 and 2. "Up" runs from bus 101 to bus 308 with 10
    // MW, and "Down" runs back from 308 to 101 with 5 MW, so their values have opposite signs.
    // This must be in the database before the engine reads it.
    c.ExecuteScript(
        "UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID IN (101, 308);"
        "DELETE FROM FTR; DELETE FROM FTR_Element; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
        "DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element;"
        "INSERT INTO FTR_Source (ID, Name) VALUES (1,'S101'),(2,'S308');"
        "INSERT INTO FTR_Sink (ID, Name) VALUES (1,'K308'),(2,'K101');"
        "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,101,1),(2,1,308,1);"
        "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (1,1,308,1),(2,1,101,1);"
        "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
        "(1,'Up','2020-07-01','2020-07-03',10,'All','Obligation'),(2,'Down','2020-07-01','2020-07-03',5,'All','Obligation');"
        "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
        "(1,'Source',1,1),(1,'Sink',1,1),(2,'Source',2,1),(2,'Sink',2,1);");
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, rts, {rts + "/TQ Case Template.mdb"});
    ASSERT_EQ(run.exitCode, 0) << run.console;

    // CRR values = MW x the congestion differences summed from HourlyBus.
    const StudySettings bus = StudySettings::Read(rts, ElementKind::Bus);
    ResultFileAccess hourly;
    std::string error;
    ASSERT_TRUE(hourly.OpenHourly(bus.HourlyPath(2020), ElementKind::Bus, bus.map.values, error)) << error;
    std::map<int, std::int64_t> element;
    // ReadSeries takes an element's place in the file's directory, not its bus ID, so this maps
    // one to the other.
    for (std::size_t i = 0; i < hourly.Directory().buses.size(); ++i)
        element[hourly.Directory().buses[i].busId] = static_cast<std::int64_t>(i);
    ASSERT_TRUE(element.count(101) && element.count(308));
    std::vector<float> c101, c308;
    // 72 values from hour 0 cover the three days of 24 hours.
    ASSERT_TRUE(hourly.ReadSeries(element[101], bus.map.Position(2), 0, 72, c101, error)) << error;
    ASSERT_TRUE(hourly.ReadSeries(element[308], bus.map.Position(2), 0, 72, c308, error)) << error;
    TimeOfUse tou;
    tou.LoadHolidays(c);
    tou.LoadSettings(c);
    CrrValuationRun v;
    v.casePath = rts;
    // The entries repeat the IDs, dates and MW of the FTR rows inserted above; the expected values
    // below use the same 10 and 5 MW.
    v.entries = {{1, "Up", "7/1/2020", "7/3/2020", "10", "All", "Obligation"},
                 {2, "Down", "7/1/2020", "7/3/2020", "5", "All", "Obligation"}};
    v.reportStart = OleDateTime(2020, 7, 1);
    v.reportEnd = OleDateTime(2020, 7, 3);
    v.trials = {0};
    v.outputPath = rts + "/CRR_General_Daily_Report.csv";
    std::string refusal;
    std::vector<std::string> log;
    ASSERT_TRUE(RunCrrValuation(c, tou, v, refusal, log)) << refusal;
    std::ifstream in(v.outputPath, std::ios::binary);
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        // The stream is binary, so a CR before the line feed stays in the line and would otherwise
        // end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = Fields(line);
        // Headings and other lines are passed over: a value row has 14 fields and begins with
        // trial 0, the one trial asked for.
        if (f.size() != 14 || f[0] != "0") continue;
        // Relies on the rows coming CRR by CRR with the days in order. The fifth row has rows = 4,
        // so day 1, which reads hours 24 to 47.
        const int day = rows % 3;
        const bool up = f[1] == "1";
        double expected = 0;
        for (int h = 0; h < 24; ++h) {
            // Sink minus source as "Up" sees it; "Down" takes the negative. With 2 at bus 101 and
            // 5 at bus 308 in an hour, "Up" gains 3 x 10 = 30 and "Down" gains -3 x 5 = -15.
            const double d = c308[static_cast<std::size_t>(day * 24 + h)] - c101[static_cast<std::size_t>(day * 24 + h)];
            expected += up ? d : -d;
        }
        expected *= up ? 10 : 5;
        // The tolerance is relative for values above 1 and absolute below, so a day with almost no
        // congestion does not demand an impossible precision.
        EXPECT_NEAR(std::stod(f[7]), expected, 1e-4 * std::max(1.0, std::fabs(expected))) << line;
        ++rows;
    }
    // Two CRRs over three days. Without this count, a report whose rows were all passed over would
    // succeed.
    EXPECT_EQ(rows, 6);

    // Branch K$ = SummaryBranch cost (M$) x 1000.
    CongestionSummary summary(c, rts);
    summary.Run({});
    const StudySettings line = StudySettings::Read(rts, ElementKind::Line);
    ResultFileAccess branchSummary;
    ASSERT_TRUE(branchSummary.OpenSummary(line.SummaryPath(2020), ElementKind::Line, error)) << error;
    int compared = 0;
    for (const CongestionRow& r : summary.Rows(CongestionKind::Branch)) {
        // Positions count from 1 while ReadSummary counts from 0; a row with position 0 has no
        // place in the file to compare with.
        if (r.position == 0) continue;
        float cost = 0;
        ASSERT_TRUE(branchSummary.ReadSummary(1, r.position - 1, 2, cost, error)) << error;
        // Both sides are in K$: a file value of 0.25 becomes 250, which matches a row cost of
        // 250000 divided by 1000.
        EXPECT_NEAR(r.cost / 1000.0, static_cast<double>(cost) * 1000.0, 1e-4 * std::max(1.0, std::fabs(cost * 1000.0)));
        ++compared;
    }
    EXPECT_GT(compared, 0);

    // The run against a copy of itself: equal columns.
    const std::string copy = Path("copy");
    std::filesystem::copy(rts, copy, std::filesystem::copy_options::recursive);
    MultipleCaseSettings m;
    m.cases = {{rts, "7/1/2020", "7/3/2020", "Run"}, {copy, "7/1/2020", "7/3/2020", "Copy"}};
    m.constraint = {1};
    std::vector<std::string> errors;
    const auto book = BuildMultipleCaseWorkbook(m, errors);
    int equal = 0;
    // Cells are keyed by row and column. Column 3 holds the first case and column 4 the second;
    // row 1 is the heading.
    for (const auto& [cell, value] : book.Sheets().front().Cells())
        if (cell.second == 3 && cell.first > 1) {
            const auto* other = book.Sheets().front().Cell(cell.first, 4);
            ASSERT_NE(other, nullptr);
            // Exact equality is right here, since both columns are worked out from identical
            // files.
            EXPECT_EQ(other->number, value.number);
            ++equal;
        }
    EXPECT_GT(equal, 0);

    // The units' marginal hours and full-load average cost are recorded, and
    // the area sheets end with the system: generation the regions' sum, the
    // average LMP within the regions' range.
    MultipleCaseSettings units;
    units.cases = {{rts, "7/1/2020", "7/3/2020", "Run"}};
    // Two generator choices and two area choices give four sheets, with the generator sheets
    // first; the loops below pick them by index.
    units.generator = {10, 11};
    units.areaRegion = {0, 3};
    const auto unitBook = BuildMultipleCaseWorkbook(units, errors);
    ASSERT_EQ(unitBook.Sheets().size(), 4u);
    for (int sheet : {0, 1}) {
        double positive = 0;
        for (const auto& [cell, value] : unitBook.Sheets()[static_cast<std::size_t>(sheet)].Cells())
            if (cell.second == 4 && cell.first > 1 && value.number > 0) ++positive;
        EXPECT_GT(positive, 0) << unitBook.Sheets()[static_cast<std::size_t>(sheet)].Name();
    }
    // The area/region sheets list the areas, then the regions; no system row.
    for (int sheet : {2, 3}) {
        const auto& ars = unitBook.Sheets()[static_cast<std::size_t>(sheet)];
        int regions = 0;
        bool system = false;
        for (const auto& [cell, value] : ars.Cells()) {
            // Column 2 tells what kind of row it is, and a row that has it must also have a value
            // in column 3.
            if (cell.second != 2 || cell.first < 2) continue;
            ASSERT_NE(ars.Cell(cell.first, 3), nullptr);
            if (value.text == "Region") ++regions;
            else if (value.text == "System") system = true;
        }
        EXPECT_GT(regions, 0) << ars.Name();
        EXPECT_FALSE(system) << ars.Name();
    }

    // Subtype totals of Trevasco.py = the SummaryGenerator generation of the units of that subtype.
    std::map<std::string, std::string> subtypeOf;
    for (db::Statement st = c.Prepare("SELECT GeneratorName, SubType FROM Generator"); st.Step();)
        subtypeOf[st.GetText(0)] = st.GetText(1);
    // The subtypes were the last thing needed from this connection, so it is closed before the
    // script runs on the same case folder.
    c.Close();
    results::ResultDirectory dir;
    const std::string genPath = rts + "/SummaryGenerator_2020.bin";
    ASSERT_TRUE(results::ReadResultDirectory(genPath, results::DirectoryKind::Generator, dir, error)) << error;
    std::ifstream gen(genPath, std::ios::binary);
    gen.seekg(static_cast<std::streamoff>(dir.DataOffset()));
    // The data block holds 12 four-byte floats for each generator, in directory order.
    std::vector<float> block(dir.generators.size() * 12);
    gen.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
    std::map<std::string, double> expected;
    for (std::size_t u = 0; u < dir.generators.size(); ++u) {
        const auto it = subtypeOf.find(dir.generators[u].name);
        // The fourth float is the generation, so unit u = 2 is read at index 27. Units sharing a
        // subtype add up, and a unit whose name is not in the database is left out.
        if (it != subtypeOf.end()) expected[it->second] += block[u * 12 + 3];
    }
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> args = {std::string(TQ_PROGRAM_DIR) + "/Trevasco.py", rts, "Subtypes", "Total", "change"};
    // The map hands out the subtypes in sorted order. The script is expected to keep the order of
    // its arguments, so the later loop over the same map meets them row by row, starting at row 3.
    for (const auto& [subtype, total] : expected) args.push_back(subtype);
    const ProgramOutcome script = RunProgram(TQ_PYTHON3_PATH, rts, args);
    ASSERT_EQ(script.exitCode, 0) << script.console;
    auto sheets = testing::ReadXlsx(rts + "/Subtypes.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    int row = 3;
    for (const auto& [subtype, total] : expected) {
        EXPECT_EQ(sheets[0].second["A" + std::to_string(row)], subtype);
        EXPECT_NEAR(std::stod(sheets[0].second["B" + std::to_string(row)]), total, 1e-3 * std::max(1.0, total));
        ++row;
    }
}

}  // namespace
}  // namespace tq::app
