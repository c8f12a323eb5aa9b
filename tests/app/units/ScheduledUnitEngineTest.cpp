// A thermal unit made through the list, the editor and the scheduler reaches
// the engine whole: a unit added with two blocks and the lowest costs, a 'TQ'
// maintenance request in the first week placed by the scheduler, a week run
// with no skipped row, and the unit off in its maintenance hours only.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/core/shell/AppContext.h"
#include "app/core/units/MaintenanceScheduler.h"
#include "app/core/units/ThermalUnitEditor.h"
#include "app/core/units/UnitList.h"
#include "app/prompt/Prompt.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/ResultRecords.h"

namespace {

using namespace tq::app;
using namespace tq::results;

// A 2020 load file: `mw(day)` every hour of the day (month heads only).
std::string YearFile(const std::function<int(int)>& mw) {
    // February has 29 days because 2020 is a leap year.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string text;
    // Counts from 1 across the months, so `mw` gets 4 for 4 January and 32 for 1 February.
    int dayOfYear = 0;
    char field[32];
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= kDays[month - 1]; ++day) {
            ++dayOfYear;
            // A day takes two lines of 12 hourly values. Each line has a 20-character head and 12
            // fields of 5, which makes 80 characters before the line end.
            for (int half = 0; half < 2; ++half) {
                std::snprintf(field, sizeof field, "%02d%-18s", month, "");
                text += field;
                std::snprintf(field, sizeof field, "%5d", mw(dayOfYear));
                for (int k = 0; k < 12; ++k) text += field;
                text += "\r\n";
            }
        }
    return text;
}

// Takes one unit through the list, the editor, the scheduler and the engine in that order; each
// stage reads what the one before left in the database, so no step can be moved.
TEST(ScheduledUnitEngine, TheAddedUnitIsOffInItsScheduledHoursOnly) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/7/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    // The lowest load of the first week on days 4 and 5.
    std::ofstream(c.Folder() + "/A1.dat", std::ios::binary | std::ios::trunc)
        << YearFile([](int day) { return day == 4 || day == 5 ? 80 : 100; });
    // Taken while the case builder still owns its connection, which is moved away just below.
    const OutputSelection selection = SelectionOfCase(c);

    AppContext context;
    // From here the context owns the connection. The builder is used only for its folder, its
    // files and the database path.
    context.CaseConnection = std::move(c.Db());
    context.CasePath = c.Folder();
    ScriptedPrompt prompt;
    {
        UnitList list(context, prompt);
        // The callback stands in for the new-unit dialog and returns its answer: name, ID, bus 2
        // and type 1, the type whose edit target is the thermal editor.
        ASSERT_EQ(list.Add([](bool, int) { return NewUnit{"Cheap 1", "1", 2, 1}; }), UnitList::AddOutcome::Added);
        ASSERT_EQ(list.EditTarget(), "ThermalGenerator");
    }
    {
        ThermalUnitEditor e(context, prompt);
        ASSERT_TRUE(e.Load());
        // The block arrays are indexed by block number and the minimum is block 1, so the first
        // increment is at index 2. 20 + 60 gives a unit of 80 MW.
        e.SetBlockCount(2);
        e.f.minCap = "20";
        e.f.minFuel = "20";
        e.f.incCap[2] = "60";
        e.f.heatRate[2] = "1";
        e.f.useBid = true;
        e.f.minInputBid = "1";
        e.f.baseBid[2] = "1";
        // Far above the 80 MW of the unit, so ramping does not hold it back around the maintenance
        // days.
        e.f.rampRate = e.f.rampDownRate = "1000";
        e.f.spinMW = "0";
        e.f.summer = e.f.estimatedCF = e.f.stcap = "1";
        // No forced outage, so an hour at 0 MW can be put down to the maintenance.
        e.f.forcedOutageRate = "0";
        e.Windows().Add();
        // Answers are queued before the double click that asks for them. The window is left ending
        // on 7 January with a duration of 2 days, so the scheduler has to choose the days itself.
        prompt.QueueDate(PickedDate{2020, 1, 7});
        e.Windows().DoubleClick(0, MaintColumn::WindowEnd);
        prompt.QueueText("2");
        e.Windows().DoubleClick(0, MaintColumn::Duration);
        ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(prompt.Messages());
    }
    {
        MaintenanceScheduler s(context.CaseConnection, prompt, context.CasePath);
        ASSERT_TRUE(s.ScheduleEnabled()) << ::testing::PrintToString(prompt.Messages());
        // Schedule() places the request and Ok() ends the dialog; the dates are read from GenMaint
        // only after both.
        s.Schedule();
        s.Ok();
    }
    EXPECT_EQ(context.CaseConnection
                  .Scalar("SELECT substr(MaintStart, 1, 10) || ' ' || substr(MaintEnd, 1, 10) FROM GenMaint")
                  .AsText(),
              "2020-01-04 2020-01-05");
    // The engine is a separate program that opens the database by its path, so this connection is
    // closed first.
    context.CaseConnection.Close();

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_EQ(run.exitCode, 0) << log << run.console;
    EXPECT_EQ(log.find("the row is skipped"), std::string::npos) << log;
    EXPECT_EQ(run.console.find("the row is skipped"), std::string::npos) << run.console;

    ResultDirectory dir;
    const auto hours = HourRecords(c.Folder() + "HourlyGenerator_2020.bin", ResultFile::HourlyGenerator,
                                   DirectoryKind::Generator, selection, dir);
    ASSERT_EQ(hours.size(), 168u);
    // An hour's record is flat: leading system values, then a run of `perUnit` values for each
    // unit. A unit's generation is at the lead + unit * perUnit + generationAt.
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);
    int unit = -1;
    for (std::size_t k = 0; k < dir.generators.size(); ++k)
        if (dir.generators[k].name == "Cheap 1") unit = static_cast<int>(k);
    ASSERT_GE(unit, 0) << log;
    for (int h = 0; h < 168; ++h) {
        const double mw = hours[static_cast<std::size_t>(h)]
                               [static_cast<std::size_t>(kLeadingSystemPriceValues + unit * perUnit + generationAt)];
        // `h` counts from 0, so day 4 starts at 3 * 24 = 72 and day 5 ends before 5 * 24 = 120.
        // Both maintenance dates count as whole days off.
        if (h >= 72 && h < 120)
            EXPECT_NEAR(mw, 0.0, 1e-3) << "hour " << h + 1;
        else
            EXPECT_GT(mw, 1.0) << "hour " << h + 1;
    }
}

}  // namespace
