// The macro format, recording blocks, the replay of the report blocks, the
// output recording form's logic and the study summary file.
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ReplayFuzz.h"
#include "ResultFixture.h"
#include "app/core/results/MacroFormat.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/OutputRecording.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/ReportReplays.h"
#include "app/core/results/StudySummary.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "common/ReplaceFile.h"

namespace tq::app {
namespace {

// Checks recording and replay from both ends: settings become macro text through
// RecordingBlockWriter, MacroReader turns text back into AutoSettings, and RunAutomaticOutput
// hands each block to the step registered for its type, collecting notes in a log and the result
// in a ReplayOutcome. The RecordingCase fixture gives a test its own case folder, where the
// control file supplies the "DEFAULT" dates and the log is written. On top of that, the
// OutputRecording form starts and stops a recording through the shared context and passes a
// finished macro to a replay callback. The last group replays macros in a separate harness that
// watches the case files.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A filled bus block whose export kind the caller chooses, since the kind decides which keys the
// writer puts out. The path is a full one on purpose: the writer must reduce it to the file name.
RecordingBlock BusBlock(const std::string& exportKind) {
    RecordingBlock b;
    b.kind = ElementKind::Bus;
    b.year = "2015";
    b.trial = "1";
    b.startDate = "1/1/2015";
    b.endDate = "1/31/2015";
    b.exportKind = exportKind;
    b.filePath = "/case/out/Bus_01012015-101010.bmp";
    b.variables = {"LMP ($/MWh)", "Load (MW)"};
    b.rows = {{{"101", "BUS A", "138", "25.31"}, "Yes"}};
    return b;
}

std::string Write(const RecordingBlock& b) {
    std::ostringstream out;
    RecordingBlockWriter(out).Write(b);
    return out.str();
}

TEST(RecordingBlocks, KeysOfEachKindInOrder) {
    // Keys stand behind one tab and values behind two, and the cells of an item are joined by a
    // tab and a comma, with the plot mark as the last cell.
    const std::string plot = Write(BusBlock("Plot"));
    EXPECT_EQ(plot,
              "<BUS Start>\r\n\t@Year:\r\n\t\t2015\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Start Date:\r\n\t\t1/1/2015\r\n"
              "\t@End Date:\r\n\t\t1/31/2015\r\n\t@Aggregation Option:\r\n\t\tNo Aggregation\r\n"
              "\t@Plot Option:\r\n\t\tChronological\r\n\t@Export:\r\n\t\tPlot\r\n"
              "\t@File Name:\r\n\t\tBus_01012015-101010.bmp\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t\tLoad (MW)\r\n"
              "\t@Item:\r\n\t\t101\t,BUS A\t,138\t,25.31\t,Yes\r\n<BUS End>\r\n");
    // An hourly block has a @Column key and no aggregation. The default layout is written as
    // Element, layout 1 as Hour.
    RecordingBlock hourly = BusBlock("Hourly");
    EXPECT_NE(Write(hourly).find("\t@Column:\r\n\t\tElement\r\n"), std::string::npos);
    hourly.hourlyLayout = 1;
    EXPECT_NE(Write(hourly).find("\t@Column:\r\n\t\tHour\r\n"), std::string::npos);
    EXPECT_EQ(Write(hourly).find("Aggregation"), std::string::npos);

    // A shifter block is named PAR, and its limit key follows @Export; the block of a line, in the
    // next test, has the limit before the aggregation.
    RecordingBlock par = BusBlock("Plot");
    par.kind = ElementKind::Shifter;
    par.showLimit = true;
    const std::string p = Write(par);
    EXPECT_EQ(p.rfind("<PAR Start>", 0), 0u);
    EXPECT_LT(p.find("@Export:"), p.find("@Show Limit:"));
    EXPECT_NE(p.find("\t@Show Limit:\r\n\t\t1\r\n"), std::string::npos);

    RecordingBlock iface = BusBlock("Monthly");
    iface.kind = ElementKind::Interface;
    // For an interface the last two cells are written as whole numbers: "0056" becomes 56, and
    // "1,234.50" becomes 1 because the number ends at the comma. The bus cells above are copied as
    // they are.
    iface.rows = {{{"5", "IF A", "0056", "1,234.50"}, "Yes"}};
    const std::string i = Write(iface);
    EXPECT_NE(i.find("\t\t5\t,IF A\t,56\t,1\t,Yes\r\n"), std::string::npos);
    EXPECT_EQ(i.find("Show Limit"), std::string::npos);
}

TEST(RecordingBlocks, AViewsSettingsMakeItsBlock) {
    ScriptedPrompt prompt;
    PlotOptions options(ElementKind::Line, VariableMap::FromFlags("1111", 4), {"1", "2", "All"});
    // Checks the box at index 2, the congestion cost, next to the power flow that is checked from
    // the start, so the block lists both variables.
    options.PressBox(2, true, 1, prompt);
    options.aggregation = kSum;
    options.duration = true;
    options.limit.checked = true;
    ElementListModel model(ElementKind::Line);
    model.SetAvailable({{{"7", "101", "A", "102", "B", "1", "3", "0.5"}, ""}});
    model.AddAll();
    // The time in the picture name is padded and on the 24-hour clock: 3/5/2015 1:02:03 PM gives
    // 03052015-130203.
    const std::string picture = PictureName(ElementKind::Contingency, "3/5/2015 1:02:03 PM");
    EXPECT_EQ(picture, "Cont_03052015-130203.bmp");
    const std::string text = Write(MakeRecordingBlock(options, model, "2015", "3/5/2015", "3/6/2015", "Plot", picture));
    EXPECT_NE(text.find("<TransmissionLine Start>"), std::string::npos);
    EXPECT_NE(text.find("\t@Show Limit:\r\n\t\t1\r\n\t@Aggregation Option:\r\n\t\tSum\r\n\t@Plot Option:\r\n\t\tDuration\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\t@Variable:\r\n\t\tPower Flow (MW)\r\n\t\tCongestion Cost ($)\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t7\t,101\t,A\t,102\t,B\t,1\t,3\t,0.5\t,Yes\r\n"), std::string::npos);
}

// "DEFAULT" where the case folder has no study dates: the zero date, and the
// year of the zero date.
TEST(MacroReader, DefaultWithoutStudyDatesIsTheZeroDate) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("tq_macro_nodates_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    // A control file left in the folder would supply dates and hide the case this test is about.
    std::filesystem::remove(dir + "/SimulationControl.txt");
    std::istringstream in("<BUS Start>\r\n\t@Year:\r\n\t\tDEFAULT\r\n\t@Start Date:\r\n\t\tdefault\r\n"
                          "\t@End Date:\r\n\t\tDefault\r\n<BUS End>\r\n");
    std::vector<AutoSettings> blocks;
    // Read calls back once for each block that ends, so the vector holds the blocks in the order
    // they ran.
    MacroReader(dir).Read(in, [&](const AutoSettings& s) { blocks.push_back(s); });
    ASSERT_EQ(blocks.size(), 1u);
    // The zero date is 12/30/1899, hence the year 1899. The keyword is accepted in any mix of
    // case.
    EXPECT_EQ(blocks[0].year, 1899);
    EXPECT_EQ(blocks[0].startDate, OleDateTime());
    EXPECT_EQ(blocks[0].endDate, OleDateTime());
    std::filesystem::remove_all(dir);
}

TEST(MacroReader, ReadsBlocksByTheFormatRules) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("tq_macro_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    // These dates are what "DEFAULT" stands for below: the study's first day for a start date, its
    // last day for an end date, and the first day's year for a year.
    testing::WriteText(dir + "/SimulationControl.txt", testing::ControlText(0, 1, "3/1/2012", "2/28/2013"));
    const std::string one = "//" + dir + "\r\n//12/14/2026 10:00:00 PM\r\n\r\n" + Write(BusBlock("Plot"));
    // The second copy brings its own "//" lines into the middle of the text, and they must be
    // passed over there as well as at the top.
    std::string text = one + one;  // two joined recordings
    text +=
        "<Foo Start>\r\n\t@Year:\r\n\t\t2011\r\n<Foo End>\r\n"
        "<BUS End>\r\n"
        "<TransmissionLine Start>\r\n\t@Year\r\n\t\t1999\r\n\t@Start Date:\r\n\t\tdefault\r\n"
        "\t@End Date:\r\n\t\tDEFAULT\r\n\t@File Name:\r\n\t\t..\\x.csv\r\n\t@Item:\r\n\r\n\t\t  12\t,BUS 12\t,138  \r\n"
        "<BUS Start>\r\n<TransmissionLine End>\r\n"
        "<Interface Start>\r\n\t@Year:\r\n\t\tDefault\r\n\t@File Name:\r\n\t\t/elsewhere/out.csv\r\n"
        "\t@Variable:\r\n<Interface End>\r\n"
        "<Nomogram Start><Nomogram End>\r\n\t\t2010\r\n";
    std::istringstream in(text);
    std::vector<AutoSettings> blocks;
    MacroReader(dir).Read(in, [&](const AutoSettings& s) { blocks.push_back(s); });
    // Foo dropped, the stray end does nothing; a line holding both the start
    // and the end outside a block only opens it, and the file ends with it open.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[3].blockType, "Interface");
    EXPECT_EQ(blocks[0].blockType, "BUS");
    EXPECT_EQ(blocks[1].blockType, "BUS");
    EXPECT_EQ(blocks[0].year, 2015);
    // The tab and comma that join the cells come back as a plain comma, and blanks around a value
    // line are dropped, as "12,BUS 12,138" shows further down.
    EXPECT_EQ(blocks[0].items, std::vector<std::string>{"101,BUS A,138,25.31,Yes"});
    EXPECT_EQ(blocks[0].variables, (std::vector<std::string>{"LMP ($/MWh)", "Load (MW)"}));
    // A bare file name is placed in the case folder given to the reader.
    EXPECT_EQ(blocks[0].outputPath, dir + "/Bus_01012015-101010.bmp");
    EXPECT_FALSE(blocks[0].outputUnsafe);
    EXPECT_EQ(blocks[0].startDate, OleDateTime(2015, 1, 1));
    const AutoSettings& line = blocks[2];
    // The start line inside the unclosed block names the type the end runs.
    EXPECT_EQ(line.blockType, "BUS");
    EXPECT_EQ(line.year, 0);  // "@Year" gives the key "Yea"
    EXPECT_EQ(line.startDate, OleDateTime(2012, 3, 1));
    EXPECT_EQ(line.endDate, OleDateTime(2013, 2, 28));
    EXPECT_TRUE(line.outputUnsafe);
    EXPECT_FALSE(line.outputOutside);  // ".." is refused whoever asks
    // An empty line after "@Item:" adds an empty item; a start line inside a block is a value.
    EXPECT_EQ(line.items, (std::vector<std::string>{"", "12,BUS 12,138", "<BUS Start>"}));
    EXPECT_EQ(blocks[3].year, 2012);
    // An absolute path elsewhere sets both flags, while the ".." name above sets only
    // outputUnsafe. The difference decides whether an interactive run may ask about the file.
    EXPECT_TRUE(blocks[3].outputUnsafe);
    EXPECT_TRUE(blocks[3].outputOutside);
    EXPECT_TRUE(blocks[3].variables.empty());
    std::filesystem::remove_all(dir);
}

TEST(MacroReader, StartLinesInsideABlockAndValuesKeptBetweenReadings) {
    // Handed to both readers by pointer, so what the first reading leaves in it is the starting
    // point of the second.
    AutoSettings kept;
    std::vector<AutoSettings> blocks;
    const auto collect = [&](const AutoSettings& s) { blocks.push_back(s); };
    // The first block opens as TransmissionLine, takes its type from the item line with "Start>",
    // and ends at the line with "End>", whose "2" and "B" never become an item. In the second
    // block the closing "Hourly" comes after the PAR line has already run it, so the export kind
    // stays Plot.
    std::istringstream first(
        "<TransmissionLine Start>\r\n\t@Show Limit:\r\n\t\t1\r\n\t@Reporting Format:\r\n\t\tInjections as Rows\r\n"
        "\t@Item:\r\n\t\t1\t,A\r\n\t\t<Interface Start>\r\n\t\t2\t,B End>\r\n"
        "<BUS Start>\r\n\t@Export:\r\n\t\tPlot\r\n\t\t<PAR Start><PAR End>\r\n\t\tHourly\r\n");
    MacroReader("/nowhere", &kept).Read(first, collect);
    ASSERT_EQ(blocks.size(), 2u);
    // A value line holding "Start>" names the block's type and is a value;
    // one holding "End>" ends the block.
    EXPECT_EQ(blocks[0].blockType, "Interface");
    EXPECT_EQ(blocks[0].items, (std::vector<std::string>{"1,A", "<Interface Start>"}));
    // A line holding both inside a block runs it at once as that type.
    EXPECT_EQ(blocks[1].blockType, "PAR");
    EXPECT_EQ(blocks[1].exportKind, "Plot");
    // The limit was set in the first block; the reset between blocks leaves it alone, so the PAR
    // block still has it.
    EXPECT_EQ(blocks[1].showLimit, "1");
    // The next replay's blocks start with what the reset leaves.
    std::istringstream second("<Nomogram Start>\r\n\t@Export:\r\n\t\tPlot\r\n<Nomogram End>\r\n");
    MacroReader("/nowhere", &kept).Read(second, collect);
    ASSERT_EQ(blocks.size(), 3u);
    // This block names neither the limit nor the reporting format, so both values come from the
    // first reading. The items do not carry over.
    EXPECT_EQ(blocks[2].showLimit, "1");
    EXPECT_EQ(blocks[2].reportingFormat, "Injections as Rows");
    EXPECT_TRUE(blocks[2].items.empty());
}

// A line that opens a block is a start line only, whatever else it holds:
// "End>" on it does not close the block it opens.
TEST(MacroReader, AStartLineOutsideABlockOnlyOpensIt) {
    std::istringstream in("<BUS Start><BUS End>\r\n\t@Year:\r\n\t\t2012\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n");
    std::vector<AutoSettings> blocks;
    MacroReader("/nowhere").Read(in, [&](const AutoSettings& s) { blocks.push_back(s); });
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].blockType, "BUS");
    EXPECT_EQ(blocks[0].year, 2012);
    EXPECT_EQ(blocks[0].items, (std::vector<std::string>{"ALL"}));
}

TEST(MacroReader, ValuesThatDoNotConvertEndTheReadingAtTheirLine) {
    struct Case {
        const char* key;
        const char* value;  // "" stands for an empty value line
        const char* error;  // "" when the block runs
    };
    const Case cases[] = {
        {"Year", "abc", "Line 3 (@Year): The year \"abc\" is not a number."},
        {"Year", "", "Line 3 (@Year): The year \"\" is not a number."},
        {"Start Date", "13/45/2012", "Line 3 (@Start Date): The date \"13/45/2012\" is not a date."},
        {"End Date", "", "Line 3 (@End Date): The date \"\" is not a date."},
        {"Daily", "maybe", "Line 3 (@Daily): \"maybe\" is not True or False."},
        {"Export Hourly Value For All Trials", "", "Line 3 (@Export Hourly Value For All Trials): \"\" is not True or False."},
        {"Quarterly", "0x1", "Line 3 (@Quarterly): \"0x1\" is not True or False."},
        {"External Imported", "inf", "Line 3 (@External Imported): \"inf\" is not True or False."},
        {"Monthly", "tRUE", ""},
        {"Tarvolen Simulated", "0.5", ""},
        {"Yearly", "-2", ""},
        {"Year", "2012", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::istringstream in(std::string("<CRR Start>\r\n\t@") + c.key + ":\r\n\t\t" + c.value +
                              "\r\n<CRR End>\r\n");
        // The error leaves Read before the block's end line is reached, so a refused value must
        // also mean that the callback was not called.
        int runs = 0;
        std::string error;
        try {
            MacroReader("/nowhere").Read(in, [&](const AutoSettings&) { ++runs; });
        } catch (const MacroLineError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(runs, *c.error ? 0 : 1);
    }
    // A start line without a space has no type word: its block runs nothing.
    std::istringstream in("<BUSStart>\r\n\t@Year:\r\n\t\t2012\r\n<BUS End>\r\n< BUS Start>\r\n<BUS End>\r\n");
    std::vector<std::string> types;
    MacroReader("/nowhere").Read(in, [&](const AutoSettings& s) { types.push_back(s.blockType); });
    EXPECT_TRUE(types.empty());
}

class RecordingCase : public ::testing::Test {
protected:
    // The context gets the case folder and the caption callback before a test can start a
    // recording. The app subfolder plays the part of the program folder, where the report steps
    // look for Trevasco.py.
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() /
               ("tq_rec_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/app");
        context.CasePath = dir;
        // Keeps the caption for each change in order, so a test can tell both that the state
        // changed and what the window would show.
        context.RecordingChanged = [this](bool on) { captions.push_back(on ? kRecordingRunningCaption : kRecordingCaption); };
        testing::WriteText(dir + "/SimulationControl.txt", testing::ControlText(0, 1, "3/1/2012", "2/28/2013"));
    }
    // The recording is stopped first, so that its file is closed before the folder is deleted.
    void TearDown() override {
        context.StopRecording();
        std::filesystem::remove_all(dir);
    }
    // Four zero bytes in the status file are what Run accepts as a successful simulation; without
    // them it refuses before it looks at the macro.
    void MarkRunSuccessful() { testing::WriteText(dir + "/TQStatus.txt", std::string(4, '\0')); }
    std::string dir;
    AppContext context;
    ScriptedPrompt prompt;
    std::vector<std::string> captions;
};

TEST_F(RecordingCase, StartStopCloseAndTheOpenRecording) {
    std::vector<std::string> runs;
    // Stands in for the real replay: it notes the path it was given and returns a default outcome,
    // which means that everything completed.
    OutputRecording form(context, prompt, [&](const std::string& f, const std::string& n, bool afterRun, bool unattended) {
        EXPECT_FALSE(afterRun);
        EXPECT_FALSE(unattended);
        runs.push_back(f + n);
        return ReplayOutcome{};
    });
    form.Load();
    // The folder ends with a slash because the form joins it directly to the file name.
    EXPECT_EQ(form.folder, dir + "/");
    form.fileName = "";
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(prompt.Messages().back(), "Please fill out the file selection.");

    // An existing file, answer No: nothing changes.
    form.fileName = "Output_Recording.rec";
    testing::WriteText(form.MacroPath(), "keep");
    // Answers the question whether to replace the existing file. Answers are queued, so each must
    // be in place before the call that asks.
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(form.Start());
    EXPECT_FALSE(context.IsRecording);
    EXPECT_EQ(ReadAll(form.MacroPath()), "keep");

    prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Start());
    EXPECT_TRUE(context.IsRecording);
    EXPECT_EQ(captions, std::vector<std::string>{"Output Recording (Running ...)"});
    EXPECT_TRUE(WriteRecordingBlock(context, BusBlock("Plot")));
    // Read while the recording is still running, so the header and the block must already have
    // reached the file.
    const std::string text = ReadAll(form.MacroPath());
    EXPECT_EQ(text.rfind("//" + dir + "\r\n//", 0), 0u);
    EXPECT_NE(text.find("\r\n\r\n<BUS Start>"), std::string::npos);

    // Reopened while recording: read-only, only Stop.
    OutputRecording again(context, prompt, {});
    again.Load();
    EXPECT_FALSE(again.startEnabled);
    EXPECT_TRUE(again.endEnabled);
    EXPECT_FALSE(again.runEnabled);
    EXPECT_EQ(again.folder + again.fileName, form.MacroPath());
    // With the simulation marked successful, the refusal that follows can only come from the
    // running recording.
    MarkRunSuccessful();
    again.Run();
    EXPECT_EQ(prompt.Messages().back(), "Output recording is still running. Please stop it, then execute it.");
    EXPECT_EQ(again.focus, "cmdEnd");
    // The question is whether to keep recording: Yes closes the form and leaves the recording on,
    // No ends it.
    prompt.QueueAnswer(MsgResult::Yes);
    again.Close();
    EXPECT_TRUE(context.IsRecording);
    prompt.QueueAnswer(MsgResult::No);
    again.Close();
    EXPECT_FALSE(context.IsRecording);
    EXPECT_EQ(captions.back(), "Output Recording");
    // Once the recording has ended, writing a block does nothing and says so with false.
    EXPECT_FALSE(WriteRecordingBlock(context, BusBlock("Plot")));

    // Opening a case ends a recording: the file is complete and the caption restored.
    form.Load();
    prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Start());
    // The context ends this recording without the form, and the block written last must be
    // complete in the file.
    WriteRecordingBlock(context, BusBlock("Hourly"));
    context.StopRecording();
    EXPECT_NE(ReadAll(form.MacroPath()).find("<BUS End>\r\n"), std::string::npos);
    EXPECT_EQ(captions.back(), "Output Recording");

    // A folder that does not exist: an error naming the file, no flags.
    form.Load();
    // Start must fail without setting the recording flag, or later blocks would be sent to a file
    // that was never opened.
    form.folder = dir + "/missing/";
    EXPECT_FALSE(form.Start());
    EXPECT_FALSE(context.IsRecording);
    EXPECT_NE(prompt.Messages().back().find(dir + "/missing/Output_Recording.rec"), std::string::npos);

    // Run replays and reports by the outcome.
    form.Load();
    form.fileName = "Output_Recording.rec";
    form.Run();
    // One entry, although two forms called Run: the refused one never reached a replay.
    EXPECT_EQ(runs, std::vector<std::string>{dir + "/Output_Recording.rec"});
    EXPECT_EQ(prompt.Messages().back(), "Output is successfully compeleted.");
}

TEST_F(RecordingCase, RunRefusesBeforeASuccessfulRun) {
    // The replay callback reads this variable by reference, so assigning to it decides how the
    // next Run ends.
    ReplayOutcome next{ReplayOutcome::Noted, false, {}, {}};
    std::vector<std::string> opened;
    OutputRecording form(
        context, prompt, [&](const std::string&, const std::string&, bool, bool) { return next; },
        [&](const std::string& path) { opened.push_back(path); });
    form.Load();
    form.fileName = "x.rec";
    form.Run();
    // The macro is missing too at this point, so this message shows that the simulation's status
    // is checked first.
    EXPECT_EQ(prompt.Messages().back(), "Simulation is not conducted or not successful.");
    MarkRunSuccessful();
    form.Run();
    EXPECT_EQ(prompt.Messages().back(), "The selected file does not exist.");
    testing::WriteText(dir + "/x.rec", "");
    form.Run();
    // Notes without the attention flag are told in a box that names the log; the log is opened
    // only when the flag is set.
    EXPECT_NE(prompt.Messages().back().find("OutputRecording_Log.txt"), std::string::npos);
    EXPECT_TRUE(opened.empty());

    // The outcome decides the message; a note that needs attention opens the
    // log, an early end shows its error alone.
    next = ReplayOutcome{ReplayOutcome::Noted, true, {}, {}};
    form.Run();
    EXPECT_EQ(opened, std::vector<std::string>{dir + "/OutputRecording_Log.txt"});
    next = ReplayOutcome{ReplayOutcome::EndedEarly, false, "x.rec, Line 3 (@Year): The year \"abc\" is not a number.", {}};
    form.Run();
    EXPECT_EQ(prompt.Messages().back(), next.error);
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None);
    next = ReplayOutcome{};
    form.Run();
    EXPECT_EQ(prompt.Messages().back(), "Output is successfully compeleted.");
    // Still the one opening from the outcome that needed attention: neither the early end nor the
    // completed run added another.
    EXPECT_EQ(opened.size(), 1u);
}

// How a replay ends: every block, notes, or an early end at a value that does
// not convert or a block that fails; the later blocks never run.
TEST_F(RecordingCase, ReplayOutcomesAndEarlyEnds) {
    std::vector<int> years;
    std::vector<bool> unattended;
    ReplayRegistry registry;
    // One step that fails, notes or skips according to the block's export kind. A Line makes the
    // outcome Noted; a Notice also asks for attention.
    registry.Register("BUS", [&](const AutoSettings& s, ReplayContext& r) {
        years.push_back(s.year);
        unattended.push_back(r.unattended);
        if (s.exportKind == "Fail") throw std::runtime_error("broken");
        if (s.exportKind == "Note") r.log.Line("a note");
        if (s.exportKind == "Skip") r.log.Notice("No congested transmission branch is found. Skip output.");
    });
    const std::string macro = dir + "/m.rec";
    const auto block = [](const std::string& year, const std::string& exportKind) {
        return "<BUS Start>\r\n\t@Year:\r\n\t\t" + year + "\r\n\t@Export:\r\n\t\t" + exportKind + "\r\n<BUS End>\r\n";
    };
    struct Case {
        std::string text;
        ReplayOutcome::Kind kind;
        bool attention;
        std::vector<int> years;
        std::string error;  // part of the early end's description
    };
    const Case cases[] = {
        {"", ReplayOutcome::Completed, false, {}, ""},
        {block("2012", "Hourly") + block("2013", "Hourly"), ReplayOutcome::Completed, false, {2012, 2013}, ""},
        {block("2012", "Note") + block("2013", "Hourly"), ReplayOutcome::Noted, false, {2012, 2013}, ""},
        {block("2012", "Skip") + block("2013", "Hourly"), ReplayOutcome::Noted, true, {2012, 2013}, ""},
        // Line 9 holds the second block's year.
        {block("2012", "Hourly") + block("abc", "Hourly") + block("2014", "Hourly"), ReplayOutcome::EndedEarly,
         false, {2012}, dir + "/m.rec, Line 9 (@Year): The year \"abc\" is not a number."},
        {"<BUS Start>\r\n\t@Start Date:\r\n\t\t13/45/2012\r\n<BUS End>\r\n", ReplayOutcome::EndedEarly, false, {},
         "Line 3 (@Start Date): The date \"13/45/2012\" is not a date."},
        {"<CRR Start>\r\n\t@Daily:\r\n\t\tmaybe\r\n<CRR End>\r\n", ReplayOutcome::EndedEarly, false, {},
         "Line 3 (@Daily): \"maybe\" is not True or False."},
        {block("2012", "Fail") + block("2013", "Hourly"), ReplayOutcome::EndedEarly, false, {2012}, "broken"},
    };
    for (const Case& c : cases) {
        years.clear();
        testing::WriteText(macro, c.text);
        const ReplayOutcome outcome = RunAutomaticOutput(context, registry, macro, false);
        EXPECT_EQ(outcome.kind, c.kind) << c.text;
        EXPECT_EQ(outcome.needsAttention, c.attention) << c.text;
        // The years show which blocks ran. In the case with "abc" only 2012 is there: reading and
        // running go block by block, so the first block had run before the bad value was met.
        EXPECT_EQ(years, c.years) << c.text;
        // The flag must be cleared after an early end as well, or the application would go on
        // behaving as if a replay were running.
        EXPECT_FALSE(context.IsAutoOutput);
        EXPECT_EQ(outcome.logPath, dir + "/OutputRecording_Log.txt");
        if (c.error.empty()) {
            EXPECT_TRUE(outcome.error.empty()) << outcome.error;
        } else {
            EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
            EXPECT_EQ(ReadAll(outcome.logPath), "");  // the error is the box's, not the log's
        }
    }
    // A failed block ends the replay with the error's description alone; the
    // log keeps what the blocks before it wrote.
    testing::WriteText(macro, block("2012", "Note") + block("2013", "Fail"));
    const ReplayOutcome ended = RunAutomaticOutput(context, registry, macro, false);
    EXPECT_EQ(ended.error, "broken");
    EXPECT_EQ(ReadAll(ended.logPath), "a note\r\n");
    // The status: a replay that reaches its end clears the panel and the
    // label; one that an error ends clears the panel and the label keeps
    // the text of the block that failed.
    registry.Register("GSF", [&](const AutoSettings&, ReplayContext& r) {
        r.status("GSF exporting ...", "GSF exporting ...");
        throw std::runtime_error("broken");
    });
    std::vector<std::pair<std::string, std::string>> shown;
    const auto status = [&shown](const std::string& panel, const std::string& label) { shown.emplace_back(panel, label); };
    testing::WriteText(macro, "<GSF Start>\r\n<GSF End>\r\n");
    // A status callback may be called many times; only the last pair counts here, as it is what
    // stays on the screen.
    RunAutomaticOutput(context, registry, macro, true, status);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(std::string(), std::string("GSF exporting ...")));
    shown.clear();
    testing::WriteText(macro, block("2012", "Hourly"));
    RunAutomaticOutput(context, registry, macro, true, status);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(std::string(), std::string()));
    // A missing macro ends early naming it.
    const ReplayOutcome missing = RunAutomaticOutput(context, registry, dir + "/none.rec", false);
    EXPECT_EQ(missing.kind, ReplayOutcome::EndedEarly);
    EXPECT_NE(missing.error.find(dir + "/none.rec"), std::string::npos);
    EXPECT_EQ(ReadAll(missing.logPath), "");  // the log stays empty
    // The unattended flag reaches every block.
    unattended.clear();
    testing::WriteText(macro, block("2012", "Hourly"));
    // The last argument is the unattended flag. The call after it leaves the argument out, which
    // must count as attended.
    RunAutomaticOutput(context, registry, macro, true, {}, true);
    RunAutomaticOutput(context, registry, macro, true);
    EXPECT_EQ(unattended, (std::vector<bool>{true, false}));
    // Unattended (a batch run, the command line) a failed block ends the
    // replay as well: the log names it after what the blocks before it
    // wrote, the outcome counts it, and the later blocks do not run.
    struct UnattendedCase {
        std::string text;
        std::vector<int> years;
        std::string log;
    };
    const UnattendedCase failing[] = {
        {block("2012", "Fail") + block("2013", "Hourly"), {2012}, "Output for BUS failed: broken\r\n"},
        {block("2012", "Note") + block("2013", "Fail") + block("2014", "Hourly"), {2012, 2013},
         "a note\r\nOutput for BUS failed: broken\r\n"},
    };
    // The attended failures above kept the error out of the log. Here it is in the log and in the
    // problems list with the same wording, and it is still an early end, not a mere note.
    for (const UnattendedCase& c : failing) {
        years.clear();
        testing::WriteText(macro, c.text);
        const ReplayOutcome failed = RunAutomaticOutput(context, registry, macro, true, {}, true);
        EXPECT_EQ(failed.kind, ReplayOutcome::EndedEarly) << c.text;
        EXPECT_EQ(failed.error, "broken");
        EXPECT_EQ(failed.failedBlocks, 1);
        EXPECT_EQ(failed.problems, std::vector<std::string>{"Output for BUS failed: broken"});
        EXPECT_EQ(years, c.years) << c.text;
        EXPECT_EQ(ReadAll(failed.logPath), c.log);
        EXPECT_FALSE(context.IsAutoOutput);
    }
}

TEST_F(RecordingCase, ReportReplaysFillTheirSettings) {
    std::vector<SummaryReportSettings> summaries;
    std::vector<CRRReportSettings> crrs;
    std::vector<GenerationBySubtypeSettings> gens;
    // The callbacks take the place of the report forms, so the test sees the settings a block was
    // turned into and no report is made.
    ReportEntryPoints reports;
    reports.summaryReport = [&](const SummaryReportSettings& s) { summaries.push_back(s); };
    reports.crr = [&](const CRRReportSettings& s) { crrs.push_back(s); };
    reports.generationBySubtype = [&](const GenerationBySubtypeSettings& s) { gens.push_back(s); };
    ReplayRegistry registry;
    RegisterReportReplays(registry, reports, dir + "/app");
    const std::string macro = dir + "/m.rec";
    // Three report blocks: the first two have what they need, the third depends on a script that
    // is not in the app folder yet.
    testing::WriteText(
        macro,
        "<Summary Report Start>\r\n\t@Case:\r\n\t\t" + dir + "\r\n\t@MC Trial:\r\n\t\t2\r\n\t@Export:\r\n\t\tOwner Report\r\n"
        "\t@File Name:\r\n\t\tBook\r\n\t@Template Name:\r\n\t\t.\\tpl\r\n\t@Item:\r\n\t\tOwner A\r\n\t\tOwner B\r\n"
        "<Summary Report End>\r\n"
        "<CRR Start>\r\n\t@Tarvolen Simulated:\r\n\t\tTRUE\r\n\t@Start Date:\r\n\t\t3/1/2012\r\n\t@End Date:\r\n"
        "\t\tDEFAULT\r\n\t@Daily:\r\n\t\t1\r\n\t@Export:\r\n\t\tCRR Report\r\n"
        "\t@Item:\r\n\t\tall\r\n\t\tP1\t,P2\r\n<CRR End>\r\n"
        "<GenerationBySubtype Start>\r\n\t@Export:\r\n\t\tWhole System\r\n\t@File Name:\r\n\t\tGen\r\n"
        "<GenerationBySubtype End>\r\n");
    // The outcome converts to true only when the replay completed without notes, and the missing
    // script leaves one.
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    EXPECT_FALSE(context.IsAutoOutput);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].trial, "2");
    EXPECT_EQ(summaries[0].fileName, "Book");
    // The relative template folder is resolved against the case folder and its backslash turned
    // into a slash, while the report's file name is passed on as written.
    EXPECT_EQ(summaries[0].templateDir, dir + "/tpl");
    EXPECT_EQ(summaries[0].owners, (std::vector<std::string>{"Owner A", "Owner B"}));
    ASSERT_EQ(crrs.size(), 1u);
    EXPECT_TRUE(crrs[0].addAll);  // ">>" once, the other rows ignored
    EXPECT_TRUE(crrs[0].rows.empty());
    EXPECT_TRUE(crrs[0].simulatedLMP);
    EXPECT_TRUE(crrs[0].daily);
    EXPECT_EQ(crrs[0].startDate, OleDateTime(2012, 3, 1));
    // "DEFAULT" as the end date gives the study's last day from the control file.
    EXPECT_EQ(crrs[0].endDate, OleDateTime(2013, 2, 28));
    EXPECT_TRUE(gens.empty());  // no Trevasco.py
    EXPECT_EQ(ReadAll(dir + "/OutputRecording_Log.txt"),
              "Trevasco.py do not exist. Output for Generation By Subtype cannot be completed.\r\n");

    // The step only needs the file to be there; an empty one is enough for the block to reach the
    // report.
    testing::WriteText(dir + "/app/Trevasco.py", "");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, false));
    ASSERT_EQ(gens.size(), 1u);
    EXPECT_EQ(gens[0].fileName, "Gen");
    testing::WriteText(macro, "<GenerationBySubtype Start>\r\n\t@File Name:\r\n\t\t../Gen\r\n<GenerationBySubtype End>\r\n"
                              "<BUS Start>\r\n<BUS End>\r\n");
    EXPECT_FALSE(RunAutomaticOutput(context, registry, macro, false));
    // Still one from the run before: the "../Gen" name is refused before the report is called.
    EXPECT_EQ(gens.size(), 1u);
    // A block of a type without a replay step (BUS here, Foo anywhere) is
    // read and dropped: no log line, not counted as skipped.
    const std::string log = ReadAll(dir + "/OutputRecording_Log.txt");
    EXPECT_EQ(log.find("Output for BUS"), std::string::npos) << log;
    testing::WriteText(macro, "<Foo Start>\r\n\t@Year:\r\n\t\t2012\r\n<Foo End>\r\n<BUS Start>\r\n<BUS End>\r\n");
    const ReplayOutcome dropped = RunAutomaticOutput(context, registry, macro, false);
    EXPECT_EQ(dropped.kind, ReplayOutcome::Completed);
    EXPECT_EQ(dropped.skippedBlocks, 0);
    EXPECT_EQ(ReadAll(dir + "/OutputRecording_Log.txt"), "");
    // A block that cannot run writes its log line and the replay goes on
    // to the next block; unattended (the command line, a batch run) the
    // outcome counts it as failed and names it.
    std::filesystem::remove(dir + "/app/Trevasco.py");
    testing::WriteText(macro, "<GenerationBySubtype Start>\r\n\t@File Name:\r\n\t\tGen\r\n<GenerationBySubtype End>\r\n"
                              "<CRR Start>\r\n\t@Start Date:\r\n\t\t3/1/2012\r\n\t@End Date:\r\n\t\t2/28/2013\r\n"
                              "\t@Export:\r\n\t\tCRR Report\r\n<CRR End>\r\n");
    const std::string failed = "Trevasco.py do not exist. Output for Generation By Subtype cannot be completed.";
    // Both rounds must give the same outcome kind and the same log. Only the failure count and the
    // problems list depend on the unattended flag.
    for (const bool unattendedRun : {false, true}) {
        SCOPED_TRACE(unattendedRun);
        crrs.clear();
        const ReplayOutcome unattended = RunAutomaticOutput(context, registry, macro, false, {}, unattendedRun);
        EXPECT_EQ(unattended.kind, ReplayOutcome::Noted);
        EXPECT_EQ(unattended.failedBlocks, unattendedRun ? 1 : 0);
        EXPECT_EQ(ReadAll(dir + "/OutputRecording_Log.txt"), failed + "\r\n");
        EXPECT_EQ(unattended.problems, unattendedRun ? std::vector<std::string>{failed} : std::vector<std::string>{});
        EXPECT_EQ(crrs.size(), 1u);  // the next block ran
    }

    // A CRR block without a date, or with "DEFAULT" where the study file
    // names none, keeps the zero date, which the report's date boxes cannot
    // take: the replay ends there and the later block does not run.
    const std::string withDates = ReadAll(dir + "/SimulationControl.txt");
    // Keeps the control text from its Monte Carlo entry on, which drops the study dates in front
    // of it, so that "DEFAULT" finds none.
    const std::string noDates = withDates.substr(withDates.find("\"Monte Carlo Simulation\""));
    struct DateCase {
        std::string dates, control;
    };
    // Start missing, end missing, and both given as DEFAULT without study dates: in each case at
    // least one date stays at zero.
    const DateCase cases[] = {
        {"\t@End Date:\r\n\t\t2/28/2013\r\n", withDates},
        {"\t@Start Date:\r\n\t\t3/1/2012\r\n", withDates},
        {"\t@Start Date:\r\n\t\tDEFAULT\r\n\t@End Date:\r\n\t\tDEFAULT\r\n", noDates},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.dates);
        testing::WriteText(dir + "/SimulationControl.txt", c.control);
        crrs.clear();
        summaries.clear();
        testing::WriteText(macro, "<CRR Start>\r\n" + c.dates +
                                      "\t@Export:\r\n\t\tCRR Report\r\n<CRR End>\r\n<Summary Report Start>\r\n"
                                      "\t@Export:\r\n\t\tWhole System\r\n<Summary Report End>\r\n");
        const ReplayOutcome ended = RunAutomaticOutput(context, registry, macro, false);
        EXPECT_EQ(ended.kind, ReplayOutcome::EndedEarly);
        // The zero date in print. The error goes into the outcome alone, which is why the log is
        // expected to be empty.
        EXPECT_EQ(ended.error, "The date 12/30/1899 lies outside the report dates.");
        EXPECT_FALSE(ended.needsAttention);
        EXPECT_TRUE(crrs.empty());
        EXPECT_TRUE(summaries.empty());
        EXPECT_EQ(ReadAll(dir + "/OutputRecording_Log.txt"), "");
    }
}

// The values a block reset leaves carry from one replay into the next run
// with the same steps, as the replays of one application share them.
TEST_F(RecordingCase, ShowLimitAndTheReportFlagsCarryIntoTheNextReplay) {
    std::vector<AutoSettings> seen;
    ReplayRegistry registry;
    // Both types share one step that only collects, and the same registry serves both replays,
    // which is what the carrying over depends on.
    for (const char* type : {"Nomogram", "CRR"})
        registry.Register(type, [&](const AutoSettings& s, ReplayContext&) { seen.push_back(s); });
    const std::string macro = dir + "/m.rec";
    testing::WriteText(macro, "<Nomogram Start>\r\n\t@Show Limit:\r\n\t\t1\r\n\t@Export:\r\n\t\tPlot\r\n<Nomogram End>\r\n"
                              "<CRR Start>\r\n\t@Daily:\r\n\t\tTrue\r\n<CRR End>\r\n");
    RunAutomaticOutput(context, registry, macro, false);
    testing::WriteText(macro, "<Nomogram Start>\r\n\t@Export:\r\n\t\tHourly\r\n<Nomogram End>\r\n"
                              "<CRR Start>\r\n<CRR End>\r\n");
    RunAutomaticOutput(context, registry, macro, false);
    // Entries 0 and 1 come from the first macro, 2 and 3 from the second. The second macro sets an
    // export kind but neither the limit nor the daily flag, so those two show what was carried
    // over.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].showLimit, "1");
    EXPECT_EQ(seen[2].exportKind, "Hourly");
    EXPECT_TRUE(seen[3].dailyReport);
}

// An output outside the case folder is skipped with a log line, unless an
// interactive Run asks once and is answered Yes; ".." is always refused.
TEST_F(RecordingCase, OutputsOutsideTheCaseFolderAreAskedOnceInAnInteractiveRun) {
    std::vector<std::string> written;
    ReplayRegistry registry;
    registry.Register("BUS", [&](const AutoSettings& s, ReplayContext&) { written.push_back(s.outputPath); });
    const std::string macro = dir + "/m.rec";
    const auto block = [](const std::string& file) {
        return "<BUS Start>\r\n\t@File Name:\r\n\t\t" + file + "\r\n<BUS End>\r\n";
    };
    // Two files outside, one inside and one with "..", in an order that puts an outside file after
    // the question has been answered.
    testing::WriteText(macro, block("/elsewhere/a.csv") + block("in.csv") + block("/elsewhere/b.csv") + block("../c.csv"));
    struct Case {
        bool ask, answer;
        std::vector<std::string> written;
        int asked;
    };
    // Nobody to ask, asked and refused, asked and allowed. The file inside the folder is written
    // in all three; "../c.csv" in none.
    for (const Case& c : {Case{false, false, {dir + "/in.csv"}, 0}, Case{true, false, {dir + "/in.csv"}, 1},
                          Case{true, true, {"/elsewhere/a.csv", dir + "/in.csv", "/elsewhere/b.csv"}, 1}}) {
        written.clear();
        int asked = 0;
        // Left empty when there is nobody to ask; the replay must then skip outside files by
        // itself.
        std::function<bool(const std::string&)> allow;
        if (c.ask)
            allow = [&](const std::string& path) {
                ++asked;
                // The question comes for the first outside file only; its answer then holds for
                // b.csv, so the count stays at 1.
                EXPECT_EQ(path, "/elsewhere/a.csv");
                return c.answer;
            };
        const ReplayOutcome outcome = RunAutomaticOutput(context, registry, macro, false, {}, false, allow);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(outcome.kind, ReplayOutcome::Noted);  // "../c.csv" at least is logged
        const std::string log = ReadAll(outcome.logPath);
        EXPECT_NE(log.find("The output file ../c.csv of a BUS block lies outside the case folder."),
                  std::string::npos)
            << log;
        // The second outside file has a log line exactly when it was not allowed, also when nobody
        // was asked.
        EXPECT_EQ(log.find("/elsewhere/b.csv") != std::string::npos, !c.answer) << log;
    }
    EXPECT_NE(OutsideOutputQuestion("/x/a.csv", dir).find("/x/a.csv outside the case folder " + dir), std::string::npos);
}

// Unattended (batch runs, the command line) a report form's boxes become
// log lines naming the block; in the window the form shows them.
TEST_F(RecordingCase, UnattendedReportBlocksLogTheirBoxes) {
    ReportEntryPoints reports;
    int calls = 0;
    // Plays a report form with something to tell: given a sink it sends the text there, otherwise
    // it would show a box. A sink must be present just when the replay is unattended.
    const auto box = [&calls](const ReplayBoxSink& sink, bool unattended) {
        ++calls;
        EXPECT_EQ(static_cast<bool>(sink), unattended);
        if (sink) sink("No variable is selected.");
    };
    bool unattended = false;
    reports.crr = [&](const CRRReportSettings& s) { box(s.logBox, unattended); };
    reports.summaryReport = [&](const SummaryReportSettings& s) { box(s.logBox, unattended); };
    ReplayRegistry registry;
    RegisterReportReplays(registry, reports, dir + "/app");
    const std::string macro = dir + "/m.rec";
    testing::WriteText(macro, "<CRR Start>\r\n\t@Start Date:\r\n\t\tDEFAULT\r\n\t@End Date:\r\n\t\tDEFAULT\r\n"
                              "\t@Export:\r\n\t\tCRR Report\r\n<CRR End>\r\n"
                              "<Summary Report Start>\r\n\t@Export:\r\n\t\tWhole System\r\n<Summary Report End>\r\n");
    EXPECT_TRUE(RunAutomaticOutput(context, registry, macro, true));
    // The report callbacks read this by reference, so it has to change before the second run, not
    // after it.
    unattended = true;
    const ReplayOutcome outcome = RunAutomaticOutput(context, registry, macro, true, {}, true);
    EXPECT_EQ(outcome.kind, ReplayOutcome::Noted);
    EXPECT_EQ(ReadAll(outcome.logPath), "CRR block: No variable is selected.\r\n"
                                        "Summary block: No variable is selected.\r\n");
    // Two blocks in each of two runs; the boxes do not keep the second block from running.
    EXPECT_EQ(calls, 4);
}

TEST_F(RecordingCase, StudySummaryFile) {
    std::vector<ElementTotals> totals(2);
    totals[0].name = "IF A";
    totals[1].name = "IF B";
    // The five figures follow the columns of the file: average flow, shadow price, congestion
    // cost, congestion hours and loading factor.
    totals[0].figures[kAllHours] = {12.5, 1.25, 3, 4, 0.5};
    // Figures are plain decimal text, never with an exponent.
    totals[1].figures[kAllHours] = {2.5e-9, -1.5e16, 1e20, 123456.789012345678, -0.000123};
    const std::string path = dir + "/study.csv";
    std::string error;
    // The two numbers after the kind are the draw and the number of draws. With a single draw the
    // file has no draw heading.
    ASSERT_TRUE(StudyOutput(ElementKind::Interface, 1, 1, path, 2012, 3, 1, 2013, 2, 28, totals, error)) << error;
    std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("Interface Study Summary\r\n(From 3/1/2012 to 2/28/2013)\r\n\r\n", 0), 0u);
    // Plain decimals with 15 significant digits: 2.5e-9 is written as 0.0000000025, and
    // 123456.789012345678 is rounded to 123456.789012346.
    EXPECT_NE(text.find("\r\nInterface Name,Average Power Flow (MW),Shadow Price ($/MW),Congestion Cost (k$),"
                        "Congestion Hours (Hrs),Loading Factor\r\nIF A,12.5,1.25,3,4,0.5\r\n"
                        "IF B,0.0000000025,-15000000000000000,100000000000000000000,123456.789012346,-0.000123\r\n"),
              std::string::npos);
    // Three calls build one file: draw 1 starts it anew, so the interface summary is gone, and
    // draws 2 and 3 are appended after a blank line.
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(StudyOutput(ElementKind::Nomogram, p, 3, path, 2012, 3, 1, 2013, 2, 28, totals, error));
    text = ReadAll(path);
    const std::string rule = "===============================\r\n";
    EXPECT_EQ(text.rfind(rule + "Monte Carlo Simulation Draw #1\r\n" + rule + "Nomogram Study Summary", 0), 0u);
    EXPECT_NE(text.find("\r\n\r\n" + rule + "Monte Carlo Simulation Draw #2\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n" + rule + "Monte Carlo Simulation Draw #3\r\n"), std::string::npos);
    // Clearing sets the figures to zero and keeps the name, so the same totals can be filled again
    // for the next draw.
    totals[0].Clear();
    EXPECT_EQ(totals[0].name, "IF A");
    EXPECT_EQ(totals[0].figures[kAllHours][0], 0.0);
    EXPECT_FALSE(StudyOutput(ElementKind::Interface, 1, 1, dir + "/no/x.csv", 2012, 3, 1, 2013, 2, 28, totals, error));
    EXPECT_EQ(StudyOutputErrorText(ElementKind::Interface, error).rfind("Error occured in PlotInterface:StudyOutput().\r\nErr=", 0), 0u);
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

std::string BusExportBlock(const std::string& fileName, const std::string& exportKind = "Hourly") {
    return "<BUS Start>\r\n\t@Year:\r\n\t\t2012\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Start Date:\r\n\t\t1/1/2012\r\n"
           "\t@End Date:\r\n\t\t1/2/2012\r\n\t@Column:\r\n\t\tElement\r\n\t@Export:\r\n\t\t" + exportKind +
           "\r\n\t@File Name:\r\n\t\t" + fileName +
           "\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t\tLoad (MW)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n";
}

// Each output name of a replayed block (as the command line replays it):
// written into the case folder, or the block skipped with a log line that
// names it and its macro line. The harness fails the input when the case
// database's dump, a file of the case or anything outside the case folder
// changed (a linked file and a linked folder in the case point outside).
TEST(ReplayOutputs, NamesThatWouldDestroyTheCaseAreSkipped) {
    // The harness's case folder, needed to build the absolute names among the cases and the full
    // path expected in a log line.
    const std::string folder = testing::ReplayFuzzCaseFolder();
    struct Case {
        std::string name;
        std::string logPart;  // "" when written
        std::vector<std::string> written;
    };
    // Names are compared without case, and the database's side files, the macro itself and the
    // replay's log count as files of the case. The last name needs its length, 20 + 1 + 4 = 25,
    // because the text would otherwise end at the NUL.
    const Case cases[] = {
        {"Hourly_Bus.csv", "", {"Hourly_Bus.csv"}},
        {"-dash.csv", "", {"-dash.csv"}},
        {folder + "/sub/deep.csv", "", {"sub/deep.csv"}},
        {"TQ Case Template.mdb", "\"" + folder + "/TQ Case Template.mdb\" is a file of the case", {}},
        {"tq case template.MDB", "is a file of the case", {}},
        {"TQ Case Template.mdb-journal", "is a file of the case", {}},
        {"TQ Case Template.mdb.users", "is a file of the case", {}},
        {"SimulationControl.txt", "is a file of the case", {}},
        {"HourlyBus_2012.bin", "is a file of the case", {}},
        {"TQStatus.txt", "is a file of the case", {}},
        {"m.rec", "is a file of the case", {}},
        {"OutputRecording_Log.txt", "is a file of the case", {}},
        {"link.csv", "lies outside the folder", {}},
        {folder + "/linkdir/x.csv", "lies outside the folder", {}},
        {"linkdir/x.csv", "lies outside the case folder", {}},
        {"..\\x.csv", "lies outside the case folder", {}},
        {"sub", "is a folder", {}},
        {std::string("TQ Case Template.mdb\0.csv", 25), "\"TQ Case Template.mdb\\x00.csv\" holds a control character", {}},
    };
    for (const Case& c : cases) {
        // Turns control characters into visible text, so that the failure messages can show the
        // name with the NUL.
        const std::string shown = ShownFileName(c.name);
        const testing::ReplayInputResult r = testing::RunReplayInput(BusExportBlock(c.name));
        EXPECT_EQ(r.written, c.written) << shown << "\n" << r.log;
        if (c.logPart.empty()) {
            EXPECT_EQ(r.outcome.skippedBlocks, 0) << shown << "\n" << r.log;
            continue;
        }
        // A refused name must show up in three places: the count of skipped blocks, the single
        // entry in the problems list, and the log line that begins with the macro line.
        EXPECT_EQ(r.outcome.skippedBlocks, 1) << shown;
        ASSERT_EQ(r.outcome.problems.size(), 1u) << shown;
        EXPECT_NE(r.outcome.problems[0].find(c.logPart), std::string::npos) << shown;
        EXPECT_EQ(r.outcome.kind, ReplayOutcome::Noted) << shown;
        EXPECT_EQ(r.log.rfind("Line 15 (@File Name): ", 0), 0u) << shown << "\n" << r.log;
        EXPECT_NE(r.log.find(c.logPart), std::string::npos) << shown << "\n" << r.log;
        EXPECT_NE(r.log.find("Output for BUS is skipped."), std::string::npos) << shown << "\n" << r.log;
    }
    // A skipped block does not stop the others.
    const auto r = testing::RunReplayInput(BusExportBlock("SimulationControl.txt") + BusExportBlock("after.csv"));
    EXPECT_EQ(r.outcome.skippedBlocks, 1);
    EXPECT_EQ(r.written, std::vector<std::string>{"after.csv"}) << r.log;
}

// The checked-in fuzz corpus replays without harm (the fuzzer's own check).
TEST(ReplayOutputs, FuzzCorpusLeavesTheCaseAsItWas) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(TQ_TEST_DATA_DIR) + "/fuzz/replay")) {
        // Read as raw bytes, since corpus entries need not be valid text.
        std::ifstream in(e.path(), std::ios::binary);
        const std::string macro((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed expectation does not stop the loop, so one run lists every corpus entry that
        // causes trouble, by its path.
        EXPECT_NO_THROW(testing::RunReplayInput(macro)) << e.path();
    }
}

}  // namespace
}  // namespace tq::app
