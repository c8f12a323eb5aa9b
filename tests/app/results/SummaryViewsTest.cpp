// The unit and aggregate views' pieces on the element-view models: the
// recording blocks of units and aggregates, the aggregate lists' columns
// and counts, the option rules of trial "All", the unit query with its
// bound filters, and the slot labels.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementListModel.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/GeneratorAccess.h"
#include "ResultFixture.h"
#include "app/core/results/MacroFormat.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/SelectionFile.h"
#include "app/core/results/SummaryViews.h"
#include "app/prompt/Prompt.h"

namespace tq::app {
namespace {

// Gives the exact text a block would put into a recording file.
std::string Write(const RecordingBlock& b) {
    std::ostringstream out;
    RecordingBlockWriter(out).Write(b);
    return out.str();
}

// A block filled with the fields common to the tests, which then add rows and change what matters
// to them. The path has a folder so that the tests can see that only the file name is recorded.
RecordingBlock Block(ElementKind kind, const std::string& exportKind) {
    RecordingBlock b;
    b.kind = kind;
    b.year = "2020";
    b.trial = "All";
    b.startDate = "1/1/2020";
    b.endDate = "1/2/2020";
    b.exportKind = exportKind;
    b.filePath = "/case/HourlyData.csv";
    b.variables = {"Generation (MWh)"};
    return b;
}

TEST(SummaryViewBlocks, UnitBlocksNameEachUnitByItsName) {
    RecordingBlock b = Block(ElementKind::Generator, "Hourly");
    // The row has all eight unit columns, but just the name "G10" and the plot flag "Yes" may
    // reach the @Item line.
    b.rows = {{{"G10", "1", "B1", "1", "230", "TM", "25.5", "10"}, "Yes"}};
    EXPECT_EQ(Write(b), "<Generator Start>\r\n\t@Year:\r\n\t\t2020\r\n\t@MC Trial:\r\n\t\tAll\r\n"
                        "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n"
                        "\t@Column:\r\n\t\tElement\r\n\t@Export:\r\n\t\tHourly\r\n"
                        "\t@File Name:\r\n\t\tHourlyData.csv\r\n\t@Variable:\r\n\t\tGeneration (MWh)\r\n"
                        "\t@Item:\r\n\t\tG10\t,Yes\r\n<Generator End>\r\n");
    // A chart: the aggregation and plot options, no limit box, no column.
    b.exportKind = "Plot";
    // Aggregation option 2 is recorded as "Sum".
    b.aggregation = 2;
    const std::string plot = Write(b);
    EXPECT_NE(plot.find("\t@Aggregation Option:\r\n\t\tSum\r\n\t@Plot Option:\r\n\t\tChronological\r\n"),
              std::string::npos);
    EXPECT_EQ(plot.find("Show Limit"), std::string::npos);
    EXPECT_EQ(plot.find("@Column"), std::string::npos);
}

TEST(SummaryViewBlocks, AggregateBlocksCarryTheirKindAndTheAllTrialsFlag) {
    RecordingBlock b = Block(ElementKind::Aggregate, "Hourly");
    b.blockType = "Area";
    b.allTrials = true;
    b.rows = {{{"1", "North", "R1"}, "Yes"}};
    const std::string text = Write(b);
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with".
    EXPECT_EQ(text.rfind("<Area Start>\r\n", 0), 0u);
    // An aggregate's item line carries every cell of the row, unlike a unit's, with a tab before
    // each comma. The all-trials key sits between the variables and the items.
    EXPECT_NE(text.find("\t\tGeneration (MWh)\r\n\t@Export Hourly Value For All Trials:\r\n\t\tTrue\r\n"
                        "\t@Item:\r\n\t\t1\t,North\t,R1\t,Yes\r\n<Area End>\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("@Column"), std::string::npos);
    // Combined areas/regions write their keys without start and end lines.
    b.blockType = "CombinedAreaRegion";
    b.allTrials = false;
    const std::string combined = Write(b);
    // With no start line, the first key opens the text.
    EXPECT_EQ(combined.rfind("\t@Year:\r\n", 0), 0u);
    EXPECT_NE(combined.find("\t\tFalse\r\n"), std::string::npos);
    EXPECT_EQ(combined.find("Start>"), std::string::npos);
    EXPECT_EQ(combined.find("End>"), std::string::npos);
}

// A round trip: blocks written by RecordingBlockWriter are read back by MacroReader, to show that
// the two agree on the format.
TEST(SummaryViewBlocks, RecordedAggregateBlocksReadBack) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("tq_aggmacro_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    testing::WriteText(dir + "/SimulationControl.txt", testing::ControlText(1, 3, "1/1/2020", "1/2/2020"));
    RecordingBlock b = Block(ElementKind::Aggregate, "Hourly");
    b.blockType = "CombinedAreaRegion";
    b.allTrials = true;
    b.filePath = dir + "/out.csv";
    b.rows = {{{"1", "North"}, "Yes"}};
    // A unit block after the aggregate ones shows that the reader finds its place again after the
    // stray lines, and that a "No" flag survives.
    RecordingBlock unit = Block(ElementKind::Generator, "Plot");
    unit.rows = {{{"G10", "1", "B1", "1", "230", "TM", "25.5", "10"}, "No"}};
    RecordingBlock area = b;
    // A copy that differs only in its type, so it alone decides whether the block gets start and
    // end lines.
    area.blockType = "Area";
    // The combined block's lines stand outside any block: the replay passes them by.
    std::istringstream in(Write(b) + Write(area) + Write(unit));
    std::vector<AutoSettings> blocks;
    // The reader hands over each finished block through the callback; copies are kept so they can
    // be checked after the read.
    MacroReader(dir).Read(in, [&](const AutoSettings& s) { blocks.push_back(s); });
    // Three blocks were written and two come back. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].blockType, "Area");
    EXPECT_TRUE(blocks[0].exportAllTrials);
    // The tabs before the commas are gone: "1\t,North\t,Yes" is read as "1,North,Yes".
    EXPECT_EQ(blocks[0].items, std::vector<std::string>{"1,North,Yes"});
    EXPECT_EQ(blocks[1].blockType, "Generator");
    // A unit item has just the name and the flag, as recorded.
    EXPECT_EQ(blocks[1].items, std::vector<std::string>{"G10,No"});
    std::filesystem::remove_all(dir);
}

TEST(SummaryViewLists, AggregateColumnsAndCountsFollowTheKind) {
    struct Case {
        int code;
        std::vector<std::string> columns;
        std::string none, three;
    };
    // The codes are those AggregateKindOf takes. With nothing available, the label has two spaces
    // before the kind's name, and the tests keep that spacing.
    const Case cases[] = {
        {1, {"Area ID", "Area Name", "Region Name"}, "No Available  Area:", "3 Available Area(s):"},
        {2, {"PricingZone ID", "PricingZone Name"}, "No Available  PricingZone:", "3 Available PricingZone(s):"},
        {5, {"Owner ID", "Owner Name"}, "No Available  Owner:", "3 Available Owner(s):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ElementListModel model(*AggregateKindOf(c.code));
        std::vector<std::string> captions;
        for (const auto& col : model.Columns()) captions.push_back(col.caption);
        EXPECT_EQ(captions, c.columns);
        EXPECT_EQ(model.AvailableLabel(), c.none);
        std::vector<ElementRow> rows;
        // Rows of two cells serve all three kinds, even areas with their three columns, because
        // only the number of rows matters for the labels.
        for (int i = 1; i <= 3; ++i) rows.push_back({{std::to_string(i), "E" + std::to_string(i)}, ""});
        model.SetAvailable(rows);
        EXPECT_EQ(model.AvailableLabel(), c.three);
        model.AddAll();
        // Builds the expected label from the other one: "3 Available Area(s):" keeps its first 2
        // characters, swaps "Available" for "Selected" and goes on from character 11, giving "3
        // Selected Area(s):".
        EXPECT_EQ(model.SelectedLabel(), c.three.substr(0, 2) + "Selected" + c.three.substr(11));
    }
}

// The aggregate summary export proposes the year of the result file the form
// read last: the chosen year's, or the last study year after an earlier
// summary export.
TEST(SummaryViewExports, SummaryNamesTheYearOfTheFileReadLast) {
    const auto dir = std::filesystem::temp_directory_path() / ("tq_sumview_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The study covers 2020 to 2022 while the view shows 2021, so the chosen year and the last
    // study year differ and the proposed name tells which was used.
    testing::WriteText((dir / "SimulationControl.txt").string(), testing::ControlText(0, 1, "1/1/2020", "12/31/2022"));
    const AggregateKind& area = *AggregateKindOf(1);
    const StudySettings settings = StudySettings::Read(dir.string(), area);
    ElementListModel model(area);
    model.SetAvailable({{{"1", "A1", "R1"}, ""}});
    model.AddAll();
    const PlotOptions options(ElementKind::Aggregate, AggregateCaptions(1), settings.TrialChoices());
    AppContext context;
    context.CasePath = dir.string();
    TimeOfUse tou;
    RecordedChartWindows charts;
    ScriptedPrompt prompt;
    ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
    // The first number is the year of the file read last. 0 means none was read, and the name
    // falls back to the view's year 2021; 2022 takes precedence over it.
    for (const auto& [fileYear, proposed] :
         {std::pair{0, "YearlySummary_Area__2021.csv"}, std::pair{2022, "YearlySummary_Area__2022.csv"}}) {
        // An empty answer cancels the dialog. The export then returns false after proposing its
        // name, which is why this test needs no hourly files.
        prompt.QueuePath(std::nullopt);
        const ViewState view{settings, options, model, 2021, OleDateTime(2021, 1, 1), OleDateTime(2021, 1, 1), fileYear};
        EXPECT_FALSE(aggregate_view::ExportSummary(view, services, false, false));
        EXPECT_EQ(prompt.Shown().back().proposedName, proposed);
    }
    std::filesystem::remove_all(dir);
}

// A report file that cannot be written is told by the error's description
// alone, without a number.
TEST(SummaryViewExports, AggregateReportWriterToldByTheDescriptionAlone) {
    const auto dir = std::filesystem::temp_directory_path() / ("tq_sumwrite_" + std::to_string(::getpid()));
    // Clears what an earlier run may have left, since the test makes folders under the names of
    // the report files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The added line selects the recorded variables: three of its flags are on, matching the three
    // values per hour in the file below.
    testing::WriteText((dir / "SimulationControl.txt").string(),
                       testing::ControlText(0, 1, "1/1/2020", "1/2/2020") + "\"Hour Var Selection ARZ\" 00001000101\r\n");
    const AggregateKind& area = *AggregateKindOf(1);
    testing::ResultBytes b;
    b.Header(2020, 1, 1, 2020, 1, 2).I32(1);
    b.I32(1).Field("North", 20).Field("R1", 20);
    // Two days of 24 hours, the whole study period.
    for (long l = 0; l < 48; ++l) b.Floats({1, 2, 3});
    b.Save((dir / AggregateHourlyFileName(area, 2020, false)).string());
    const StudySettings settings = StudySettings::Read(dir.string(), area);
    ElementListModel model(area);
    model.SetAvailable({{{"1", "North", "R1"}, ""}});
    model.AddAll();
    PlotOptions options(ElementKind::Aggregate, AggregateCaptions(1), settings.TrialChoices());
    AppContext context;
    context.CasePath = dir.string();
    TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 7, 23, 6, false);
    tou.SetHolidays({});
    RecordedChartWindows charts;
    ScriptedPrompt prompt;
    const ViewState view{settings, options, model, 2020, OleDateTime(2020, 1, 1), OleDateTime(2020, 1, 2)};
    // Runs the yearly report first and then the study report; each has its own blocked path.
    for (const bool study : {false, true}) {
        SCOPED_TRACE(study);
        const auto taken = dir / (study ? "study_taken.csv" : "year_taken.csv");
        // A folder already has the report's name, so the report file cannot be created there.
        std::filesystem::create_directories(taken);
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        services.autoOutputPath = taken.string();
        // Empties the list of messages, so that the count of one below holds for this round alone.
        prompt.ClearShown();
        aggregate_view::ExportSummary(view, services, false, study);
        ASSERT_EQ(prompt.Messages().size(), 1u);
        const std::string shown = prompt.Messages()[0];
        // The message must not begin with an error number. The hourly exports do show one, as a
        // later test checks.
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(shown.front()))) << shown;
        EXPECT_NE(shown.find(taken.filename().string()), std::string::npos) << shown;
        EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
    }
    // From the dialog: a study report that was not written is not opened
    // (no older file of that name shown as this export's report), and the
    // export counts as failed.
    {
        // The folder made in the loop above still blocks this name.
        const auto taken = dir / "study_taken.csv";
        // With no automatic path the name comes from the dialog, and on that route a finished
        // report would be opened.
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        std::vector<std::string> opened;
        services.openFile = [&](const std::string& path) { opened.push_back(path); };
        prompt.ClearShown();
        prompt.QueuePath(taken.string());
        EXPECT_FALSE(aggregate_view::ExportSummary(view, services, false, true));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_NE(prompt.Messages()[0].find(taken.filename().string()), std::string::npos);
        EXPECT_TRUE(opened.empty());
    }
    // Likewise the monthly and yearly reports: a year's report that was not
    // written is not opened, and the export counts as failed.
    for (const bool monthly : {false, true}) {
        SCOPED_TRACE(monthly);
        const auto taken = dir / "year_taken.csv";
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        std::vector<std::string> opened;
        services.openFile = [&](const std::string& path) { opened.push_back(path); };
        prompt.ClearShown();
        prompt.QueuePath(taken.string());
        std::string written;
        // The last argument receives the path of the report written. After a failure it must stay
        // empty, so a caller cannot take an unwritten file for a result.
        EXPECT_FALSE(aggregate_view::ExportSummary(view, services, monthly, false, &written));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_NE(prompt.Messages()[0].find(taken.filename().string()), std::string::npos);
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(written.empty());
    }
    std::filesystem::remove_all(dir);
}

// Every summary report of the aggregates is opened with the normal pointer:
// the hourglass is on while the hourly files are read and the reports
// written, and off before the report file opens.
TEST(SummaryViewExports, AggregateSummaryOpensItsReportWithTheNormalPointer) {
    const auto dir = std::filesystem::temp_directory_path() / ("tq_sumopen_" + std::to_string(::getpid()));
    const AggregateKind& area = *AggregateKindOf(1);
    // One round: the kind of summary, the study's last year, the name picked in the dialog and the
    // report expected to open. The two names have defaults because most rounds pick the first
    // year's name.
    struct Case {
        const char* name;
        bool monthly, study;
        int lastYear;
        const char* chosen = "Summary_2020.csv";
        const char* opened = "Summary_2020.csv";  // the report file that opens
    };
    // A chosen name without a year is never written itself when the study has
    // several years: the first year's report opens, never an older file of
    // the chosen name.
    for (const Case& c : std::vector<Case>{{"yearly", false, false, 2020},
                                           {"monthly", true, false, 2020},
                                           {"study", false, true, 2020},
                                           {"yearly, two years", false, false, 2021},
                                           {"monthly, two years", true, false, 2021},
                                           {"last year chosen", false, false, 2021, "Summary_2021.csv", "Summary_2021.csv"},
                                           {"no year chosen", true, false, 2021, "Summary.csv", "Summary_2020.csv"}}) {
        SCOPED_TRACE(c.name);
        // Each round starts from an empty folder; a report from the round before could otherwise
        // satisfy the check that the opened file exists.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2020", "1/2/" + std::to_string(c.lastYear)) +
                               "\"Hour Var Selection ARZ\" 00001000101\r\n");
        // Writes one hourly file per study year. The study begins on 1 January 2020 and ends on 2
        // January of its last year.
        for (int y = 2020; y <= c.lastYear; ++y) {
            testing::ResultBytes b;
            // In a study of several years the last file covers two days and the earlier ones a
            // full year; in a one-year study the only file covers two days. The number of records
            // below has to agree with the dates given here.
            if (y == c.lastYear && c.lastYear > 2020)
                b.Header(y, 1, 1, y, 1, 2).I32(1);
            else if (c.lastYear > 2020)
                b.Header(y, 1, 1, y, 12, 31).I32(1);
            else
                b.Header(y, 1, 1, y, 1, 2).I32(1);
            b.I32(1).Field("North", 20).Field("R1", 20);
            // Only 2020 is ever a full year here, and it is a leap year: 366 * 24 = 8784 records.
            // The last year has 2 * 24 = 48.
            const long hours = (y == c.lastYear ? 2 : 366) * 24;
            for (long l = 0; l < hours; ++l) b.Floats({1, 2, 3});
            b.Save((dir / AggregateHourlyFileName(area, y, false)).string());
        }
        const StudySettings settings = StudySettings::Read(dir.string(), area);
        ElementListModel model(area);
        model.SetAvailable({{{"1", "North", "R1"}, ""}});
        model.AddAll();
        const PlotOptions options(ElementKind::Aggregate, AggregateCaptions(1), settings.TrialChoices());
        AppContext context;
        context.CasePath = dir.string();
        TimeOfUse tou;
        tou.SetWindows(7, 23, 7, 23, 7, 23, 6, false);
        tou.SetHolidays({});
        RecordedChartWindows charts;
        ScriptedPrompt prompt;
        // A bait: the file exists before the export, so opening the chosen name without a year
        // would succeed and show old contents. The event list catches it.
        testing::WriteText((dir / "Summary.csv").string(), "an older report\r\n");
        const std::string chosen = (dir / c.chosen).string();
        const std::string opened = (dir / c.opened).string();
        prompt.QueuePath(chosen);
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        std::vector<std::string> events;
        services.hourglass = [&](bool on) { events.push_back(on ? "on" : "off"); };
        // The path is part of the event, so the list checks both the order and which report
        // opened.
        services.openFile = [&](const std::string& path) { events.push_back("open " + path); };
        const ViewState view{settings, options, model, 2020, OleDateTime(2020, 1, 1), OleDateTime(2020, 1, 1)};
        EXPECT_TRUE(aggregate_view::ExportSummary(view, services, c.monthly, c.study));
        EXPECT_TRUE(prompt.Messages().empty());
        // Exactly three events: the pointer is normal again before the one report opens, even when
        // the study wrote a report for each of two years.
        EXPECT_EQ(events, (std::vector<std::string>{"on", "off", "open " + opened}));
        EXPECT_TRUE(std::filesystem::exists(opened));
    }
    std::filesystem::remove_all(dir);
}

// An hourly export that fails hides its bar and gives the pointer back: the
// generator form before its error box, the aggregate form after it. The
// failures: a missing hourly file, a generator file that ends before the
// period does, and an output file that cannot be written.
TEST(SummaryViewExports, FailedHourlyExportsEndInTheirFormsOrder) {
    const auto dir = std::filesystem::temp_directory_path() / ("tq_sumfail_" + std::to_string(::getpid()));
    const AggregateKind& area = *AggregateKindOf(1);
    // One failing export. Each expected event ends in the number of boxes shown by then, so "bar0"
    // is a bar hidden before the error box and "bar1" one hidden after it.
    struct Case {
        bool aggregate, hourlyFile;
        std::vector<std::string> events;  // pointer and bar, with the boxes shown so far
        // Fewer than 48 makes the file end before the two-day period does, which turns the round
        // into a read failure.
        long hours = 48;                  // hour records in the hourly file
    };
    // Three generator rounds fail at opening, writing and reading in turn; two aggregate rounds
    // fail at opening and writing. The order of events depends on the form and not on the kind of
    // failure.
    for (const Case& c : std::vector<Case>{{false, false, {"on0", "bar0", "off0"}},
                                           {false, true, {"on0", "bar0", "off0"}},
                                           {false, true, {"on0", "bar0", "off0"}, 10},
                                           {true, false, {"on0", "bar1", "off1"}},
                                           {true, true, {"on0", "bar1", "off1"}}}) {
        // Names the round in a failure report by its form and by the step that fails: open, read
        // or write.
        SCOPED_TRACE(std::string(c.aggregate ? "aggregate" : "generator") +
                     (!c.hourlyFile ? " open" : c.hours < 48 ? " read" : " write"));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        testing::WriteText((dir / "SimulationControl.txt").string(),
                           testing::ControlText(0, 1, "1/1/2020", "1/2/2020") +
                               "\"Hour Var Selection ARZ\" 00001000101\r\n"
                               "\"Hour Var Selection Generator\" 11111111111111111111100000\r\n");
        testing::ResultBytes b;
        b.Header(2020, 1, 1, 2020, 1, 2).I32(1);
        if (c.aggregate) {
            b.I32(1).Field("North", 20).Field("R1", 20);
            for (long l = 0; l < 48; ++l) b.Floats({1, 2, 3});
        } else {
            b.Field("A", 20).I32(5).Field("1", 2);
            // The header still promises two days, so with 10 hours the reader runs out of records
            // in the middle of the first day. Each hour holds 22 values.
            for (long l = 0; l < c.hours; ++l) {
                b.F32(1.0f);
                for (int x = 1; x <= 21; ++x) b.F32(static_cast<float>(x));
            }
        }
        // Skipping the save leaves the settings valid but the hourly file absent, which is the
        // "open" failure.
        if (c.hourlyFile)
            b.Save((dir / (c.aggregate ? AggregateHourlyFileName(area, 2020, false) : "HourlyGenerator_2020.bin"))
                       .string());
        const StudySettings settings = c.aggregate ? StudySettings::Read(dir.string(), area)
                                                   : StudySettings::Read(dir.string(), ElementKind::Generator);
        // The two forms construct their list from different types, so the model is built in place
        // once the form is known.
        std::optional<ElementListModel> list;
        if (c.aggregate) {
            list.emplace(area);
            list->SetAvailable({{{"1", "North", "R1"}, ""}});
        } else {
            list.emplace(ElementKind::Generator);
            list->SetAvailable({{{"A", "5", "", "1", "", "TM", "NA", "0"}, ""}});
        }
        ElementListModel& model = *list;
        model.AddAll();
        const PlotOptions options = c.aggregate
                                        ? PlotOptions(ElementKind::Aggregate, AggregateCaptions(1), settings.TrialChoices())
                                        : PlotOptions(ElementKind::Generator, GeneratorCaptions(), settings.TrialChoices());
        AppContext context;
        context.CasePath = dir.string();
        TimeOfUse tou;
        tou.SetWindows(7, 23, 7, 23, 7, 23, 6, false);
        tou.SetHolidays({});
        RecordedChartWindows charts;
        ScriptedPrompt prompt;
        // The output is a folder, which cannot be written as a file.
        const auto out = dir / "taken.csv";
        std::filesystem::create_directories(out);
        // Queued in every round, although only the write failures get as far as the blocked
        // output.
        prompt.QueuePath(out.string());
        ViewServices services{context, prompt, charts, tou, {}, {}, {}, {}};
        std::vector<std::string> events;
        // Appends the number of messages shown so far to the event's name, so one list records
        // both the order of the callbacks and where the error box came among them.
        const auto note = [&](const char* what) { events.push_back(what + std::to_string(prompt.Messages().size())); };
        services.hourglass = [&](bool on) { note(on ? "on" : "off"); };
        services.progressEnd = [&] { note("bar"); };
        // No expected list has an "open" event, so opening a file after a failure would fail the
        // comparison.
        services.openFile = [&](const std::string&) { note("open"); };
        const ViewState view{settings, options, model, 2020, OleDateTime(2020, 1, 1), OleDateTime(2020, 1, 1)};
        // Both forms report the failure through their return value as well as the box.
        EXPECT_FALSE(c.aggregate ? aggregate_view::ExportHourly(view, services, false)
                                 : generator_view::ExportHourly(view, services));
        EXPECT_EQ(events, c.events);
        ASSERT_EQ(prompt.Messages().size(), 1u);
        // Here the box begins with the error's number, unlike the message of the aggregate report
        // writer.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(prompt.Messages()[0].front()))) << prompt.Messages()[0];
        // The comparison works both ways: the output's name must appear when writing failed, and
        // must not when the hourly file was missing or too short.
        EXPECT_EQ(prompt.Messages()[0].find("taken.csv") != std::string::npos, c.hourlyFile && c.hours == 48)
            << prompt.Messages()[0];
    }
    std::filesystem::remove_all(dir);
}

TEST(SummaryViewLists, UnitListsAndSelectionFileNames) {
    ElementListModel model(ElementKind::Generator);
    ASSERT_EQ(model.Columns().size(), 8u);
    EXPECT_EQ(model.Columns()[7].caption, "Key");
    EXPECT_EQ(model.Columns()[7].width, 0);  // hidden
    EXPECT_EQ(model.AvailableLabel(), "No Available Generators:");
    EXPECT_EQ(SelectionFileName(ElementKind::Generator), "PlotAndReport_Options_Gen.SEL");
    EXPECT_EQ(SelectionHeader(ElementKind::Generator), "FORMAT: UnitName, Plot.");
    // Codes without a label, such as 7 and 0, give an empty text rather than an error.
    const std::vector<std::pair<long, std::string>> types = {{1, "TM"}, {3, "PS"}, {7, ""}, {9, "VB"}, {0, ""}};
    for (const auto& [code, label] : types) EXPECT_EQ(GeneratorTypeLabel(code), label) << code;
    // ">>" on 15 units marks the first ten moved.
    std::vector<ElementRow> rows;
    // U10 to U24: fifteen rows, five more than get marked.
    for (int i = 10; i < 25; ++i) rows.push_back({{"U" + std::to_string(i), "1", "", "1", "", "", "NA", "0"}, ""});
    model.SetAvailable(rows);
    model.AddAll();
    int yes = 0;
    for (const auto& r : model.Selected()) yes += r.plot == "Yes" ? 1 : 0;
    EXPECT_EQ(yes, 10);
    // The limit of ten applies to the plot marks alone; all fifteen units are moved.
    EXPECT_EQ(model.Selected().size(), 15u);
}

// The steps build on each other: each one starts from the boxes and trial the step before left, so
// a step moved or removed changes what the later ones check.
TEST(SummaryViewOptions, AggregateTrialAllRules) {
    ScriptedPrompt prompt;
    PlotOptions options(ElementKind::Aggregate, AggregateCaptions(1), {"1", "2", "3", "All"});
    options.Restrict(20);  // a variable the run did not record
    // Box 1 becomes the one checked variable from which the steps below start.
    options.CheckIfEnabled(1, true);
    // Two variables: no average or sum.
    ASSERT_TRUE(options.PressBox(4, true, 1, prompt));
    EXPECT_FALSE(options.aggregationEnabled[kAverage]);
    // "All" with two variables is refused and goes back to the first trial.
    options.ChooseTrial("All", prompt);
    // The first entry of the trial choices, "1", replaces the refused "All".
    EXPECT_EQ(options.trial, "1");
    EXPECT_EQ(prompt.Messages().back(), PlotOptions::OneVariableWithAllMessage());
    // Unchecking box 4 leaves one variable, and "All" is then accepted.
    ASSERT_TRUE(options.PressBox(4, false, 1, prompt));
    options.ChooseTrial("All", prompt);
    EXPECT_EQ(options.trial, "All");
    // With all trials there is no single series to plot, but the hourly export remains available.
    EXPECT_FALSE(options.plotEnabled);
    EXPECT_TRUE(options.hourlyExportEnabled);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(options.aggregationEnabled[i]);
    for (int box : {12, 13, 14}) EXPECT_FALSE(options.enabled[static_cast<std::size_t>(box)]) << box;
    // A change of the boxes under "All" enables average and sum again (not "No Aggregation").
    ASSERT_TRUE(options.PressBox(1, false, 1, prompt));
    EXPECT_TRUE(options.aggregationEnabled[kAverage]);
    EXPECT_TRUE(options.aggregationEnabled[kSum]);
    // Index 0 is the "No Aggregation" option, which stays off while "All" is chosen.
    EXPECT_FALSE(options.aggregationEnabled[0]);
    // Checks box 1 again so that the return to a single trial starts with one variable.
    ASSERT_TRUE(options.PressBox(1, true, 1, prompt));
    // A single trial enables again what the opening enabled, not more.
    options.ChooseTrial("2", prompt);
    EXPECT_TRUE(options.plotEnabled);
    for (int box : {12, 13, 14}) EXPECT_TRUE(options.enabled[static_cast<std::size_t>(box)]) << box;
    // Box 20 was restricted at the start, and going back to a single trial must not bring it to
    // life.
    EXPECT_FALSE(options.enabled[20]);
    EXPECT_TRUE(options.aggregationEnabled[kSum]);
    // A capacity variable checked when "All" is chosen is disabled and stays checked.
    ASSERT_TRUE(options.PressBox(4, false, 1, prompt));
    // Box 13 has to be the only one checked, or "All" would be refused for having two variables.
    ASSERT_TRUE(options.PressBox(1, false, 1, prompt));
    ASSERT_TRUE(options.PressBox(13, true, 1, prompt));
    options.ChooseTrial("All", prompt);
    EXPECT_FALSE(options.enabled[13]);
    // A disabled box can thus still hold a check; code that reads the checks must not take one to
    // mean that the box is enabled.
    EXPECT_TRUE(options.checked[13]);
    // A single trial enables box 13 again, so that it can be unchecked and box 1 put back for the
    // last step.
    options.ChooseTrial("1", prompt);
    ASSERT_TRUE(options.PressBox(13, false, 1, prompt));
    ASSERT_TRUE(options.PressBox(1, true, 1, prompt));
    // A single trial enables all three aggregation options, also with two variables checked.
    ASSERT_TRUE(options.PressBox(4, true, 1, prompt));
    // Pressing a second box switches average off, as at the start.
    EXPECT_FALSE(options.aggregationEnabled[kAverage]);
    options.ChooseTrial("3", prompt);
    // Choosing a trial does not look at the number of checked boxes. The options come back on,
    // although pressing the second box had just switched average off.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(options.aggregationEnabled[i]) << i;
}

TEST(SummaryViewOptions, UnitBoxesKeepEachOtherAndSwitchTheLayoutOff) {
    ScriptedPrompt prompt;
    PlotOptions options(ElementKind::Generator, GeneratorCaptions(), {"1"});
    // A new set of unit options starts with the first variable checked, so the next press makes
    // two.
    ASSERT_TRUE(options.checked[0]);
    // Several rows do not uncheck the other boxes of a unit view.
    ASSERT_TRUE(options.PressBox(4, true, 3, prompt));
    // Three selected rows are passed, and both boxes stay checked.
    EXPECT_EQ(options.CheckedCount(), 2);
    // The layout choice and the sum need a single variable; with two checked they are switched
    // off.
    EXPECT_FALSE(options.hourlyLayoutEnabled);
    EXPECT_FALSE(options.aggregationEnabled[kSum]);
    ASSERT_TRUE(options.PressBox(0, false, 3, prompt));
    // Back to one variable, number 4, and the layout and average return without any other action.
    EXPECT_TRUE(options.hourlyLayoutEnabled);
    EXPECT_TRUE(options.aggregationEnabled[kAverage]);
}

TEST(SummaryViewQueries, UnitQueryBindsItsFilters) {
    // Empty filters stand for "All" in both areas and regions, so the query has no condition.
    const SqlQuery all = BuildGeneratorQuery({}, {});
    EXPECT_EQ(all.sql.find("WHERE"), std::string::npos);
    EXPECT_TRUE(all.sql.ends_with(" ORDER BY GeneratorName"));
    EXPECT_TRUE(all.params.empty());
    // The flag is the "All" choice, off here; the list holds the chosen ids, two areas and one
    // region.
    const SqlQuery some = BuildGeneratorQuery({false, {3, 5}}, {false, {7}});
    // Each id gets its own placeholder and the two filters are joined with AND. The ids travel as
    // parameters and do not appear in the text.
    EXPECT_NE(some.sql.find("(LoadArea.LoadAreaID IN (?,?)) AND (Region.RegionID IN (?))"), std::string::npos);
    // Two areas and one region: 2 + 1 = 3 values for the three placeholders.
    EXPECT_EQ(some.params.size(), 3u);
    // "All" cleared and nothing chosen adds no condition.
    EXPECT_EQ(BuildGeneratorQuery({false, {}}, {}).sql, all.sql);
}

TEST(SummaryViewLabels, SlotsAreNamedByTypeAndCaption) {
    // Every plain variable and both emissions are on, and two of the six AS flags, the first and
    // the third. Slots are numbered over what is switched on, so these strings fix the numbers
    // used below.
    const ExpandedVariables vars = ExpandVariables(ExpandedKind::Aggregate, std::string(28, '1'), "1", "11", "101000");
    const std::vector<std::string> emissions = {"CO2", "NOx"};
    const auto captions = AggregateCaptions(1);
    EXPECT_EQ(SlotLabel(vars, 5, emissions, captions), "Generation (MWh)");
    // The emission slots start at 24. Two emissions with an amount and a cost each take four
    // slots, 24 to 27, so the last one is the cost of the second emission.
    EXPECT_EQ(SlotLabel(vars, 24, emissions, captions), "CO2 Amt");
    EXPECT_EQ(SlotLabel(vars, 27, emissions, captions), "NOx Cost");
    // The price of the second AS type (RU): after 2 requirements and 2
    // served amounts.
    EXPECT_EQ(SlotLabel(vars, vars.lastEmissionVar + 4 + 2, emissions, captions), "RU A. S. Price");
}

}  // namespace
}  // namespace tq::app
