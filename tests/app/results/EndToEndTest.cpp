// A two-day run of the engine on a built case, read the way the result
// views read it: the bus refresh lists the buses of the hourly file's
// directory with their average LMP, and a bus's 48 LMP values read by
// offset equal those tqresdump prints.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "engine/fixtures/ProgramRun.h"

namespace tq::app {
namespace {

void BuildTwoDayCase(CaseBuilder& c) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/2/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
}

// The values of one record line "<hour>: v1 v2 ..." of tqresdump's output.
std::vector<std::vector<double>> DumpRecords(const std::string& dump) {
    std::vector<std::vector<double>> records;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.find_first_not_of("0123456789") != colon) continue;
        std::istringstream values(line.substr(colon + 1));
        records.emplace_back();
        double v;
        while (values >> v) records.back().push_back(v);
    }
    return records;
}

TEST(ResultViewsEndToEnd, TwoDayRunReadByOffsetEqualsTqresdump) {
    CaseBuilder c;
    BuildTwoDayCase(c);
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    ASSERT_EQ(run.exitCode, 0) << run.log << run.console;
    const std::string folder = c.Folder();
    const StudySettings s = StudySettings::Read(folder, ElementKind::Bus);
    EXPECT_EQ(s.Years(), std::vector<int>{2020});

    // The bus refresh: every directory bus of the case, with "avgLMP".
    db::Connection db(c.DatabasePath(), db::OpenMode::ReadOnly);
    ElementListModel model(ElementKind::Bus);
    ScriptedPrompt prompt;
    std::string error;
    ASSERT_TRUE(RefreshBuses(db, {s, 2020, "1"}, {}, {}, model, prompt, error)) << error;
    EXPECT_TRUE(prompt.Messages().empty());
    ResultFileAccess hourly;
    ASSERT_TRUE(hourly.OpenHourly(s.HourlyPath(2020), ElementKind::Bus, s.map.values, error)) << error;
    ASSERT_GT(hourly.Count(), 0);
    ASSERT_EQ(model.Available().size(), static_cast<std::size_t>(hourly.Count()));
    for (const ElementRow& r : model.Available()) EXPECT_NE(r.cells[3], "NA") << r.cells[0];

    // 48 LMP values of the first listed bus, by offset, against tqresdump.
    const RunSettings flags = ReadRunSettings(folder);
    const ProgramOutcome dump =
        RunProgram(TQRESDUMP_PATH, folder,
                   {s.HourlyPath(2020), flags.generatorFlags, flags.busFlags, flags.lineFlags, flags.conMonFlags,
                    flags.areaFlags, std::to_string(flags.emissionTypes), std::to_string(flags.asTypes)});
    ASSERT_EQ(dump.exitCode, 0) << dump.console;
    const auto records = DumpRecords(dump.console);
    ASSERT_EQ(records.size(), 48u);
    YearSelection year;
    ASSERT_TRUE(SelectYear(s, 2020, year, error)) << error;
    const std::string busId = model.Available().front().cells[0];
    std::int64_t element = -1;
    for (std::size_t i = 0; i < hourly.Directory().buses.size(); ++i)
        if (std::to_string(hourly.Directory().buses[i].busId) == busId) element = static_cast<std::int64_t>(i);
    ASSERT_GE(element, 0);
    const int lmp = s.map.Position(1);
    ASSERT_GT(lmp, 0);
    std::vector<float> series;
    const std::int64_t first = TrialHourOffset(year.file, 1) + StartHourIndex(year.file, 1, 1, 2020);
    ASSERT_TRUE(hourly.ReadSeries(element, lmp, first, 48, series, error)) << error;
    for (std::size_t h = 0; h < 48; ++h)
        EXPECT_EQ(static_cast<double>(series[h]),
                  records[h].at(static_cast<std::size_t>(1 + element * s.map.values + lmp - 1)))
            << "hour " << h;
}

}  // namespace
}  // namespace tq::app
