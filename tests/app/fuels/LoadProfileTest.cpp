// The area load profile editor, the load import and the adjustment dialog.
#include <cctype>
#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadAdjustTargets.h"
#include "app/core/fuels/LoadImport.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/fuels/FuelsFixture.h"

#include <fstream>
#include <sstream>
#include <tuple>
#include <cstdio>
#include <stdexcept>

namespace tq::test {
namespace {

using tq::app::MsgResult;

// Read in binary, because the tests below compute offsets that count "\r\n" as two characters.
std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fixture with a single load area, 1 "A1", and one profile for 2010. Tests change its file
// Load_A1_2010.dat or its LoadAreaLoad row and then build an editor with Profile().
class LoadProfiles : public FuelsCase {
protected:
    // The base set-up must run first, as the deletes work on the database it provides. Clearing
    // both tables leaves the area added here as the only one.
    void SetUp() override {
        FuelsCase::SetUp();
        Db().Execute("DELETE FROM LoadArea");
        Db().Execute("DELETE FROM LoadAreaLoad");
        AddAreaProfile(1, "A1", 1, 2010, DailyShape(2010));
    }
    // Builds the editor and loads it at once, so a test that replaces or removes the load file
    // must do so before calling this. The empty showFile keeps tests from opening a file for
    // display.
    app::AreaLoadProfile Profile(int year = 2010) {
        app::AreaLoadProfile p(Db(), m_prompt, Folder(), 1, "A1", year);
        p.showFile = [](const std::string&) {};
        p.Load();
        return p;
    }
};

TEST_F(LoadProfiles, SaveRewritesHeadsFromTheCalendarAndChoosesWidths) {
    // A file whose heads carry another year: Save writes the heads of 2010.
    std::vector<float> h = DailyShape(2010);
    // The values are those of 2010 and only the heads say 2009, so any "0101091" left after Save
    // was copied and not rewritten.
    app::WriteEEIYearFile(FilePath("Load_A1_2010.dat"), 2009, h, app::EEIWidthRule::Always5);
    auto p = Profile();
    EXPECT_EQ(p.Grid().Rows(), 730);
    // A row is half a day: row 61 is 30 full days plus one half, so the afternoon of day 31.
    EXPECT_EQ(p.Grid().DayRowTitle(61), "Day: 31 (1/31/2010) PM");
    // Answers are queued before the call that asks for them; EditCell takes its text from the
    // prompt.
    m_prompt.QueueText("1234.5");
    // Row 2, column 0 is hour index 2 * 12 + 0 = 24, the value read back from the file below.
    ASSERT_TRUE(p.EditCell(2, 0));
    m_prompt.QueueText("-1");
    EXPECT_FALSE(p.EditCell(2, 1));
    EXPECT_EQ(m_prompt.Messages().back(), "Please input positive value!");
    // The refused -1 doesn't clear the change flag that the accepted edit set.
    EXPECT_TRUE(p.DataChanged());
    m_prompt.QueueAnswer(MsgResult::Yes);  // Exit asks, Yes saves
    p.Exit();
    EXPECT_EQ(m_prompt.Messages().back(), "Load profile saved!");
    const std::string text = ReadAll(FilePath("Load_A1_2010.dat"));
    // 1 January 2010, first half-day: MMDDYY "010110" and then the digit 1.
    EXPECT_EQ(text.substr(0, 7), "0101101");
    EXPECT_EQ(text.find("0101091"), std::string::npos);
    const auto back = app::ReadEEIFile(FilePath("Load_A1_2010.dat"));
    EXPECT_EQ(back.sections[0].hours[24], 1234.5f);
    EXPECT_FALSE(back.sectioned);
    // Two lines of 80 characters and their line ends come first, 2 * 82, then the 20-character
    // head. Width is chosen line by line, so only this row is wide.
    EXPECT_EQ(text.substr(2 * 82 + 20, 12), "00001234.500");  // the row with 1234.5 at width 12
    // The wide row takes 164 characters and its line end, 166 in all, so the next line must start
    // there.
    EXPECT_EQ(text.substr(2 * 82 + 166, 7), "0102102");  // the next line follows the wide one
}

TEST_F(LoadProfiles, ExportQuotesEveryFieldAndDataSourceListsTheHistory) {
    auto p = Profile();
    m_prompt.QueuePath(FilePath("out.csv"));
    ASSERT_TRUE(p.Export());
    const std::string csv = ReadAll(FilePath("out.csv"));
    // The quoted title line takes 23 characters with its line end; the other four are the start of
    // the first date.
    EXPECT_EQ(csv.substr(0, 27), "\"Date\",\"Hour\",\"Value\"\r\n\"1/1");
    // The hour runs on through the year instead of restarting each day, so 2 January begins with
    // hour 25.
    EXPECT_NE(csv.find("\"1/2/2010\",\"25\",\"60\""), std::string::npos);
    EXPECT_EQ(p.DataSourceMessage(), "No file has ever been imported!\r\n");
    // The history is split at semicolons. With or without a closing one there must be two entries
    // and no empty third.
    for (const char* history : {"a.csv ADD on x;b.dat REP on y;", "a.csv ADD on x;b.dat REP on y"}) {
        Db().Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = ?1", {history});
        EXPECT_EQ(p.DataSourceMessage(), "Source load files:\r\n(1) a.csv ADD on x\r\n(2) b.dat REP on y\r\n");
    }
}

TEST_F(LoadProfiles, ImportSourcesAreCheckedAgainstTheYear) {
    app::WriteEEIYearFile(FilePath("src2009.dat"), 2009, DailyShape(2009), app::EEIWidthRule::Always5);
    app::WriteEEIYearFile(FilePath("src2008.dat"), 2008, DailyShape(2008), app::EEIWidthRule::Always5);
    app::WriteEEISectionedFile(FilePath("sect.dat"), {{2010, DailyShape(2010)}}, app::EEIWidthRule::Always5);
    auto p = Profile();
    std::string last;
    m_prompt.QueuePath(FilePath("src2009.dat"));
    // A source of another year is accepted when its length fits: 2009 and 2010 both have 730
    // lines.
    EXPECT_EQ(p.ChooseImportSource(last), FilePath("src2009.dat"));
    // The folder of the chosen file is handed back through the argument, without a slash at the
    // end.
    EXPECT_EQ(last, Folder().back() == '/' ? Folder().substr(0, Folder().size() - 1) : Folder());
    m_prompt.QueuePath(FilePath("sect.dat"));
    // A sectioned file is refused even though its only section is the right year.
    EXPECT_FALSE(p.ChooseImportSource(last));
    EXPECT_EQ(m_prompt.Messages().back(), "Invalid EEI format.");
    auto leap = Profile(2008);
    (void)leap;
    m_prompt.QueuePath(FilePath("src2009.dat"));
    // 2008 needs 732 lines, so the same 2009 file accepted above for 2010 is now refused.
    app::AreaLoadProfile p2008(Db(), m_prompt, Folder(), 1, "A1", 2008);
    EXPECT_FALSE(p2008.ChooseImportSource(last));
    EXPECT_EQ(m_prompt.Messages().back(),
              "You selected the wrong load file for the simulating year\n\rplease check if your selected year is leap year!");
    // No path stands for a cancelled file dialog, which gets its own message and no source.
    m_prompt.QueuePath(std::nullopt);
    EXPECT_FALSE(p.ChooseImportSource(last));
    EXPECT_EQ(m_prompt.Messages().back(), "Import cancelled!");
}

TEST_F(LoadProfiles, ImportCombinesWithTheEditorsProfileAndRecordsTheHistory) {
    std::vector<float> editor(8760, 200.4f);
    editor[1] = 5.0f;
    std::vector<float> source(8760, 100.4f);
    source[1] = 17.0f;
    source[2] = 99.5f;
    source[3] = 98.5f;
    // Written at width 12 so that 100.4, 99.5 and 98.5 reach the import with their fractions;
    // width 5 would round them first.
    app::WriteEEIYearFile(FilePath("src.dat"), 2009, source, app::EEIWidthRule::Always12);
    const std::string combined = FilePath("Load_A1_2010.dat");
    const OleDateTime when = OleDateTime(2024, 3, 5, 14, 7, 9);
    struct Case {
        app::ImportOption option;
        std::vector<std::string> fields;  // hours 1-4
        std::string history;
    };
    const std::string stamp = app::HistoryStamp(when);
    // Stored without a closing semicolon: the first import must put one in before adding its own
    // entry.
    Db().Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = 'old.dat ADD on z'");
    // Rounding comes after combining: 200.4 + 100.4 = 300.8 gives 301, where rounding first would
    // give 300. Replace shows ties to even, 99.5 to 100 and 98.5 to 98, and Subtract may go
    // negative, 5 - 17 = -12. The order matters for the history: Add appends to the old entry,
    // Replace starts afresh, and Subtract appends to what Replace left.
    const Case cases[] = {
        {app::ImportOption::Add, {"00301", "00022", "00300", "00299"}, "old.dat ADD on z;" + FilePath("src.dat") + " ADD" + stamp + ";"},
        {app::ImportOption::Replace, {"00100", "00017", "00100", "00098"}, FilePath("src.dat") + " REP" + stamp + ";"},
        {app::ImportOption::Subtract, {"00100", "-0012", "00101", "00102"},
         FilePath("src.dat") + " REP" + stamp + ";" + FilePath("src.dat") + " SUB" + stamp + ";"},
    };
    for (const Case& c : cases) {
        // Each case gets the same editor values, so the results don't build on the combined file
        // written by the case before.
        app::LoadImport import(Db(), m_prompt, 1, 2010, combined, FilePath("src.dat"), editor);
        import.Load();
        ASSERT_TRUE(import.Ok(c.option, when)) << m_prompt.Messages().back();
        const std::string text = ReadAll(combined);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(text.substr(20 + 5 * k, 5), c.fields[k]) << k;
        EXPECT_EQ(text.substr(0, 7), "0101101");
        EXPECT_EQ(Text("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 1"), c.history);
    }
    // The stamp uses a twelve-hour clock: 14:07:09 becomes 2:07:09 PM, with no leading zero on the
    // hour.
    EXPECT_NE(stamp.find(" on 3/5/2024 2:07:09 PM"), std::string::npos) << stamp;
}

TEST_F(LoadProfiles, ImportKeepsTheHeadsOfTheCombinedFileAndTheHistoryAsStored) {
    std::vector<float> source(8760, 10.0f);
    app::WriteEEIYearFile(FilePath("src.dat"), 2009, source, app::EEIWidthRule::Always5);
    // Just the title line, with no values; this source is never loaded below and serves only to
    // test which heads are chosen.
    std::ofstream(FilePath("src.csv"), std::ios::binary) << "\"Date\",\"Hour\",\"Value\"\r\n";
    const std::vector<float> editor(8760, 1.0f);
    struct Case {
        const char* source;
        int combinedYear;  // 0: no combined file yet
        const char* head;
    };
    // A new combined file takes the heads of an EEI source, or the calendar of 2010 for a CSV source;
    // an existing one keeps its own.
    for (const Case& c : {Case{"src.dat", 0, "0101091"}, Case{"src.dat", 2011, "0101111"},
                          Case{"src.csv", 0, "0101101"}}) {
        // Each case starts without a combined file, so one left by the case before can't supply
        // the heads.
        std::remove(FilePath("Load_A1_2010.dat").c_str());
        if (c.combinedYear)
            app::WriteEEIYearFile(FilePath("Load_A1_2010.dat"), c.combinedYear, editor, app::EEIWidthRule::Always5);
        Db().Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = 'N/A'");
        app::LoadImport import(Db(), m_prompt, 1, 2010, FilePath("Load_A1_2010.dat"), FilePath(c.source), editor);
        // Load is left out for the CSV, which is too short to be read.
        if (std::string(c.source) == "src.dat") import.Load();
        ASSERT_TRUE(import.Ok(app::ImportOption::Add, OleDateTime(2024, 3, 5, 14, 7, 9))) << m_prompt.Messages().back();
        EXPECT_EQ(ReadAll(FilePath("Load_A1_2010.dat")).substr(0, 7), c.head) << c.source << c.combinedYear;
        const std::string history = Text("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 1");
        // rfind with position 0 tests for a prefix. "N/A" is kept like any other entry; the time
        // stamp after "ADD on " isn't compared here.
        EXPECT_EQ(history.rfind("N/A;" + FilePath(c.source) + " ADD on ", 0), 0u) << history;
    }
    // Without a load file of the area-year, OK names it and writes nothing.
    app::LoadImport orphan(Db(), m_prompt, 1, 2010, "", FilePath("src.dat"), editor);
    orphan.Load();
    // The empty combined path stands for an area-year without a load file; OK must return false
    // and not make up a file name.
    EXPECT_FALSE(orphan.Ok(app::ImportOption::Add, OleDateTime(2024, 3, 5, 14, 7, 9)));
    EXPECT_EQ(m_prompt.Messages().back(), "The load area has no load file for 2010.");
}

TEST_F(LoadProfiles, ImportAndSaveToSourceWriteUnderTheHeadsTheFilesHold) {
    // Heads as the files hold them, whatever their calendar: each is kept line by line.
    const auto markHead = [&](const std::string& path, std::size_t line, const std::string& head) {
        std::string text = ReadAll(path);
        std::size_t at = 0;
        for (std::size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
        text.replace(at, 20, head);
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // the next read.
        std::ofstream(path, std::ios::binary) << text;
    };
    const std::string combined = FilePath("Load_A1_2010.dat"), source = FilePath("src.dat");
    app::WriteEEIYearFile(combined, 2010, std::vector<float>(8760, 1.0f), app::EEIWidthRule::Always5);
    app::WriteEEIYearFile(source, 2010, std::vector<float>(8760, 10.0f), app::EEIWidthRule::Always5);
    markHead(combined, 3, "0102101   combined  ");
    markHead(source, 5, "0103102 source      ");
    const std::vector<float> editor(8760, 1.0f);
    app::LoadImport import(Db(), m_prompt, 1, 2010, combined, source, editor);
    import.Load();
    // Saving to the source comes before OK, so both files have been rewritten when the heads are
    // compared.
    ASSERT_TRUE(import.SaveToSource()) << m_prompt.Messages().back();
    ASSERT_TRUE(import.Ok(app::ImportOption::Add, OleDateTime(2024, 3, 5, 14, 7, 9))) << m_prompt.Messages().back();
    // The combined file holds 1 + 10 = 11 and the source keeps its 10, which shows that the sum
    // didn't go into the source.
    for (const auto& [path, line, head, value] :
         {std::tuple{combined, 3, "0102101   combined  ", "00011"}, std::tuple{source, 5, "0103102 source      ", "00010"}}) {
        const std::string text = ReadAll(path);
        std::size_t at = 0;
        for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
        EXPECT_EQ(text.substr(at, 25), std::string(head) + value) << path;
        // Lines that weren't marked keep their plain heads as well.
        EXPECT_EQ(text.substr(0, 20), "0101101             ") << path;
    }
}

TEST_F(LoadProfiles, ACsvSourceIsTakenByPositionAndAShortOneIsReported) {
    auto p = Profile();
    m_prompt.QueuePath(FilePath("p.csv"));
    ASSERT_TRUE(p.Export());
    app::LoadImport import(Db(), m_prompt, 1, 2010, FilePath("Load_A1_2010.dat"), FilePath("p.csv"), p.Grid().Hours());
    import.Load();
    // Export followed by import must give back the same hours; this compares the whole year.
    EXPECT_EQ(import.Grid().Hours(), p.Grid().Hours());
    EXPECT_EQ(import.RowTitle(1), "Day: 1 (1/1/2010) PM");
    std::string csv = ReadAll(FilePath("p.csv"));
    // Cutting the text in half leaves the title and the first part of the year, so Load runs out
    // of values midway.
    csv.resize(csv.size() / 2);
    std::ofstream(FilePath("short.csv"), std::ios::binary) << csv;
    app::LoadImport shortImport(Db(), m_prompt, 1, 2010, FilePath("Load_A1_2010.dat"), FilePath("short.csv"),
                                p.Grid().Hours());
    EXPECT_THROW(shortImport.Load(), app::EEIFormatError);
    EXPECT_EQ(shortImport.Grid().Value(0, 0), p.Grid().Value(0, 0));  // the grid keeps what was read
    // The grid still has its rows for the full year after the failed load, not just those that
    // were read.
    EXPECT_GT(shortImport.Grid().Rows(), 700);
}

TEST_F(LoadProfiles, SupplySkipsUnitsWithoutCurvesAndFollowsDatedRows) {
    // The dated rows below need these three columns in IOCurve.
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Year INTEGER");
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Month INTEGER");
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Day INTEGER");
    Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, LoadAreaID) VALUES "
                 "(1, 'G1', 1, 1), (2, 'G2', 1, 1), (3, 'G3', 4, 1)");
    // Parameter 5 is MinCap and parameter 6 is IncCap2; the other steps stay 0, so a row's
    // capacity is the sum of these two numbers.
    const char* insert = "INSERT INTO IOCurve (GeneratorKey, Year, Month, Day, MinCap, IncCap2, IncCap3, IncCap4, "
                         "IncCap5, IncCap6, IncCap7) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0, 0, 0)";
    // Rows count in Year, Month, Day order, whatever order the table keeps.
    for (const auto& [key, year, month, day, minCap, inc2] :
         std::vector<std::tuple<int, int, int, int, double, double>>{
             {1, 2010, 7, 1, 20, 10}, {1, 2010, 1, 1, 50, 0}, {2, 2010, 1, 1, 7, 0},
             // Of an earlier year, dated 1 July: the next row starts on 1 January, so it counts nowhere.
             {2, 2009, 7, 1, 1000, 0}, {3, 0, 5, 5, 0, 0}})
        Db().Execute(insert, {key, year, month, day, minCap, inc2});
    // From 1 January unit 1 gives 50 and unit 2 gives 7, together 57. From 1 July unit 1 gives 20
    // + 10 = 30, so the total falls to 37. 181 days come before 1 July, so the change is at index
    // 181 * 24 = 4344.
    std::vector<float> supply = app::AreaSupplyCapacity(Db(), 1, 2010);
    ASSERT_EQ(supply.size(), 8760u);
    EXPECT_EQ(supply[0], 57.0f);
    EXPECT_EQ(supply[4343], 57.0f);
    EXPECT_EQ(supply[4344], 37.0f);
    EXPECT_EQ(supply[8759], 37.0f);
    // A capacity column without a value stops the computation, naming the unit.
    Db().Execute("UPDATE IOCurve SET IncCap6 = NULL WHERE GeneratorKey = 2 AND Year = 2010");
    try {
        supply = app::AreaSupplyCapacity(Db(), 1, 2010);
        ADD_FAILURE() << "a null capacity was taken";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("IOCurve of unit 2 has no IncCap6"), std::string::npos) << e.what();
    }
}

TEST_F(LoadProfiles, WithoutALoadFileSaveFailsAndWithoutARowDataSourceFails) {
    // Only the file goes; the LoadAreaLoad row stays, and loading the editor must still work.
    std::remove(FilePath("Load_A1_2010.dat").c_str());
    auto p = Profile();
    EXPECT_FALSE(p.Save());
    // "<error number> <description>".
    const std::string shown = m_prompt.Messages().back();
    EXPECT_NE(shown.find(" Type mismatch"), std::string::npos) << shown;
    // The error number may be negative, hence the minus sign. The cast is needed because isdigit
    // is undefined for negative char values.
    EXPECT_TRUE(shown[0] == '-' || std::isdigit(static_cast<unsigned char>(shown[0]))) << shown;
    // The failed save must not leave a new file behind.
    EXPECT_FALSE(std::ifstream(FilePath("Load_A1_2010.dat")).good());
    Db().Execute("DELETE FROM LoadAreaLoad");
    // A missing row is an error, unlike a row without history, which gives the "No file has ever
    // been imported!" text.
    EXPECT_THROW(p.DataSourceMessage(), std::runtime_error);
}

TEST_F(LoadProfiles, AdjustRefusesAProfileWhosePeakRoundsToZero) {
    struct Case {
        float value;  // every hour of the year
        bool adjustable;
    };
    // The peak is rounded with ties to even: 0.5 becomes 0 and is refused, 0.6 becomes 1. A
    // negative peak such as -3 isn't zero, so it can be adjusted.
    const Case cases[] = {{0.4f, false}, {0.5f, false}, {0.6f, true}, {-0.4f, false}, {-3.0f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        // EditorSave writes fractions at width 12. At width 5 the file would already hold rounded
        // values and the limit around 0.5 wouldn't be tested.
        app::WriteEEIYearFile(FilePath("Load_A1_2010.dat"), 2010, std::vector<float>(8760, c.value),
                              app::EEIWidthRule::EditorSave);
        auto p = Profile();
        // Drops earlier messages, so the one checked below belongs to this case.
        m_prompt.ClearShown();
        EXPECT_EQ(p.CanAdjust(), c.adjustable) << c.value;
        if (!c.adjustable)
            EXPECT_EQ(LastMessage(), "All load data are zero. You cannot ajdust it until nonzero data is imported.");
    }
}

TEST_F(LoadProfiles, AdjustingAtOnceScalesByTheTargetPeak) {
    auto p = Profile();
    ASSERT_TRUE(p.CanAdjust());
    std::vector<float> profile = p.Grid().Hours();
    app::LoadAdjustTargets adjust(m_prompt, profile);
    EXPECT_EQ(adjust.peakPct, "100%");
    EXPECT_EQ(adjust.energyPct, "100%");
    EXPECT_EQ(adjust.targetPeak, "102");
    ASSERT_TRUE(adjust.Adjust(false));
    EXPECT_EQ(m_prompt.Messages().back(), "Adjustment successful!");
    // The small term in the divisor makes the factor about 1e-8 less than 1, below what a float
    // can show. First, tenth and last hour stand for the year.
    for (std::size_t h : {0u, 9u, 8759u})
        EXPECT_FLOAT_EQ(adjust.Adjusted()[h], static_cast<float>(profile[h] * 102.0 / (102.0 + 0.000001)));
    // Close leaves the profile; Accept hands the result back.
    EXPECT_EQ(profile, p.Grid().Hours());
    // Until this call the caller's profile is unchanged by Adjust; afterwards there is nothing
    // left to accept.
    adjust.Accept(profile);
    EXPECT_FALSE(adjust.AcceptEnabled());
}

// The load factors before and after adjustment divide by the peak times
// the hours taken as a single.
TEST_F(LoadProfiles, LoadFactorsTakePeakTimesHoursAsASingle) {
    for (const std::size_t hours : {std::size_t{8760}, std::size_t{8784}}) {
        SCOPED_TRACE(hours);
        std::vector<float> profile(hours, 3000.3f);
        profile[5] = 4999.7f;
        app::LoadAdjustTargets adjust(m_prompt, profile);
        const double energy = adjust.HistEnergy();
        // The product is near 43.8 million, where neighbouring floats are 4 apart, so rounding it
        // to a single changes the last digits of the load factor.
        const float capacity = 4999.7f * static_cast<float>(hours);
        const double single = energy / static_cast<double>(capacity);
        const double wide = energy / (static_cast<double>(4999.7f) * static_cast<double>(hours));
        // Guards the test itself: if both ways printed the same text, the comparisons below would
        // prove nothing.
        ASSERT_NE(app::GeneralDouble(single), app::GeneralDouble(wide));
        EXPECT_EQ(adjust.HistLFText(), app::GeneralDouble(single));
        EXPECT_EQ(adjust.targetLF, adjust.HistLFText());
        ASSERT_TRUE(adjust.Adjust(false));
        const float peak = adjust.ResultPeak();
        // The result follows the same rule with its own energy and peak; the product is formed in
        // float before it is widened.
        EXPECT_EQ(adjust.ResultLFText(),
                  app::GeneralDouble(adjust.ResultEnergy() / static_cast<double>(peak * static_cast<float>(hours))));
    }
}

// The bars scale the number the box before adjustment shows: a peak of
// 12.4 at 125 % is 15.5, which rounds to 16 (the single 12.4 would give 15).
TEST_F(LoadProfiles, TheBarsScaleTheValueTheBoxShows) {
    std::vector<float> profile(8760, 1.0f);
    profile[7] = 12.4f;
    app::LoadAdjustTargets adjust(m_prompt, profile);
    ASSERT_EQ(app::GeneralSingle(adjust.HistPeak()), "12.4");
    // The percentage is 100 minus the bar position, so -25 means 125 %.
    adjust.SetPeakScroll(-25);
    EXPECT_EQ(adjust.targetPeak, "16");
    EXPECT_EQ(adjust.peakPct, "125 %");
    // The other direction: 15.5 / 12.4 = 1.25 sets the percentage from a typed peak.
    adjust.TypedPeak("15.5");
    EXPECT_EQ(adjust.peakPct, "125 %");
}

TEST_F(LoadProfiles, TheScrollBarsKeepTheLoadFactorAtMostOne) {
    std::vector<float> flat(8760, 100.0f);
    flat[0] = 101.0f;  // load factor just below 1
    app::LoadAdjustTargets adjust(m_prompt, flat);
    // The load factor is about 100 / 101 = 0.99, and 5 % more energy would make it 1.04. The step
    // is refused and the bar goes back to 0.
    adjust.SetEnergyScroll(-5);  // 105 % energy
    EXPECT_EQ(m_prompt.Messages().back(), "Load factor exceedings 1.0! Last energy increase is cancelled!");
    EXPECT_EQ(adjust.EnergyScroll(), 0);
    EXPECT_EQ(adjust.energyPct, "100 %");
    // A peak of 97 % gives 0.99 / 0.97 = 1.02, again over 1, so this bar goes back as well.
    adjust.SetPeakScroll(3);  // 97 % peak
    EXPECT_EQ(m_prompt.Messages().back(), "Load factor exceedings 1.0! Last peak reduction is cancelled!");
    EXPECT_EQ(adjust.PeakScroll(), 0);
    // Less energy lowers the load factor, so this step is kept.
    adjust.SetEnergyScroll(5);
    EXPECT_EQ(adjust.energyPct, "95 %");
    // The peak before adjustment is a plain text box: a typed value is the
    // bars' base from then on.
    adjust.TypedHistPeak("200");
    adjust.SetPeakScroll(10);
    // Position 10 is 90 % of the typed 200, not of the 101 in the profile.
    EXPECT_EQ(adjust.targetPeak, "180");
    EXPECT_EQ(adjust.peakPct, "90 %");
    // An average load near 95 over a peak of 0.5 would give a load factor far above 1. The box
    // shows it capped at 1, and the adjustment to such a target fails.
    adjust.TypedPeak("0.5");
    EXPECT_EQ(adjust.targetLF, "1");
    EXPECT_FALSE(adjust.Adjust(true));
    EXPECT_EQ(m_prompt.Messages().back(), "Adjustment failed!");
    auto zero = Profile(2011);  // no row: all zero
    EXPECT_FALSE(zero.CanAdjust());
    EXPECT_EQ(m_prompt.Messages().back(),
              "All load data are zero. You cannot ajdust it until nonzero data is imported.");
}

}  // namespace
}  // namespace tq::test
