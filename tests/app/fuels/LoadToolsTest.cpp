// The monthly load adjustment and the creation of next year's area loads.
#include "app/core/fuels/LoadProfileCreator.h"
#include "app/core/fuels/MonthlyLoadAdjust.h"
#include "app/fuels/FuelsFixture.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace tq::test {
namespace {

using tq::app::MsgResult;

std::string ReadAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each day's hours carry its day number (plus a small daily swing).
std::vector<float> DayNumbers(int year) {
    std::vector<float> h(24 * static_cast<std::size_t>(DaysInYear(year)));
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(100 + i / 24) + static_cast<float>(i % 24 >= 12 ? 50 : 0);
    return h;
}

class LoadTools : public FuelsCase {
protected:
    void SetUp() override {
        FuelsCase::SetUp();
        Db().Execute("DELETE FROM LoadArea");
        Db().Execute("DELETE FROM LoadAreaLoad");
        Db().Execute("DELETE FROM Region");
        Db().Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1')");
    }
    std::string Log() { return ReadAll(FilePath("LoadArea_Log.txt")); }
    app::LoadProfileCreator Creator() {
        app::LoadProfileCreator c(Db(), m_prompt, Folder());
        c.showFile = c.showLog = [](const std::string&) {};
        c.Load();
        c.CheckAll(true);
        return c;
    }
};

TEST_F(LoadTools, CreationKeepsWeekdaysAndRegistersTheNewFile) {
    AddAreaProfile(1, "A1", 1, 2018, DayNumbers(2018));  // 1 January 2018: a Monday
    auto c = Creator();
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.Create(2018, 2020, false), 1);  // 1 January 2020: a Wednesday
    EXPECT_EQ(m_prompt.Messages().back(), "Load creation has been completed.");
    const auto created = app::ReadEEIFile(FilePath("Load_A1_2020.dat"));
    ASSERT_EQ(created.sections[0].year, 2020);
    EXPECT_EQ(created.sections[0].hours[0], 102.0f);   // base 3 January
    EXPECT_EQ(created.sections[0].hours[24], 103.0f);  // and on from there
    EXPECT_EQ(Text("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = 1 AND Year = 2020"), "Load_A1_2020.dat");
    EXPECT_EQ(Text("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 1 AND Year = 2020"), " ");
    // A second run with "Ignore": no file change, no log line.
    std::filesystem::remove(FilePath("Load_A1_2020.dat"));
    EXPECT_EQ(c.Create(2018, 2020, false), 0);
    EXPECT_FALSE(std::filesystem::exists(FilePath("Load_A1_2020.dat")));
    EXPECT_EQ(Log(), "");
    // "Replace by new load" points the row at the new file.
    Db().Execute("UPDATE LoadAreaLoad SET LoadFile = 'old.dat' WHERE Year = 2020");
    EXPECT_EQ(c.Create(2018, 2020, true), 1);
    EXPECT_EQ(Text("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = 1 AND Year = 2020"), "Load_A1_2020.dat");
}

TEST_F(LoadTools, ABaseYearStartingOnSundayFillsTheDaysBeforeFromItsSecondWeek) {
    AddAreaProfile(1, "A1", 1, 2017, DayNumbers(2017));  // 1 January 2017: a Sunday
    auto c = Creator();
    ASSERT_EQ(c.Create(2017, 2022, false), 1);  // 1 January 2022: a Saturday
    const auto created = app::ReadEEIFile(FilePath("Load_A1_2022.dat"));
    EXPECT_EQ(created.sections[0].hours[0], 113.0f);  // base 14 January (a Saturday of the second week)
    EXPECT_EQ(created.sections[0].hours[24], 100.0f);  // then base 1 January, a Sunday
}

TEST_F(LoadTools, CreationLogsWhatItCannotDo) {
    AddAreaProfile(1, "A1", 1, 2018, DayNumbers(2018));
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (2, 'A2', 1), (3, 'A3', 1)");
    Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (3, 2018, 'missing.dat')");
    auto c = Creator();
    c.rows[0].peakPct = "50";  // A1: load factor above 1
    c.rows.push_back({"7", "Ghost", "R1", "100", "100", true});  // imported: no such area
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_EQ(c.Create(2018, 2020, false), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("For 'A1', the combination of new peak and new energy will cause that load factor exceeds 1.0."),
              std::string::npos);
    EXPECT_NE(log.find("'A2' load profile of 2018 does not exist. New load profile cannot be created."), std::string::npos);
    EXPECT_NE(log.find("missing.dat' does not exist. New load profile cannot be created."), std::string::npos);
    EXPECT_NE(log.find("'Ghost' load profile of 2018 does not exist. New load profile cannot be created."),
              std::string::npos);
    EXPECT_EQ(m_prompt.Shown().back().text.substr(0, 46), "Load creation was partially completed. Please ");
    // A percentage or an id that is not a number stops the run.
    for (const auto& [id, pct] : {std::pair<std::string, std::string>{"1", "abc"}, {"x1", "100"}}) {
        c.rows[0].id = id;
        c.rows[0].peakPct = pct;
        c.Create(2018, 2020, false);
        EXPECT_EQ(m_prompt.Messages().back().substr(0, 19), "Create Load Error: ") << id;
    }
}

// A base file shorter than its year (here 2019's 730 lines for leap 2020)
// stops the run; the areas handled before keep their files and rows.
TEST_F(LoadTools, ABaseFileShorterThanItsYearStopsTheRun) {
    AddAreaProfile(1, "A0", 1, 2020, DayNumbers(2020));
    AddAreaProfile(2, "A1", 1, 2019, DayNumbers(2019));
    Db().Execute("UPDATE LoadAreaLoad SET Year = 2020 WHERE LoadAreaID = 2");
    auto c = Creator();
    EXPECT_EQ(c.Create(2020, 2021, false), 1);
    EXPECT_EQ(m_prompt.Messages().back(),
              "Create Load Error: '" + FilePath("Load_A1_2019.dat") + "' holds 730 of the 732 half-day lines of 2020.");
    EXPECT_TRUE(std::filesystem::exists(FilePath("Load_A0_2021.dat")));
    EXPECT_EQ(Text("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = 1 AND Year = 2021"), "Load_A0_2021.dat");
    EXPECT_FALSE(std::filesystem::exists(FilePath("Load_A1_2021.dat")));
}

// Only the base year's half-day lines are read: lines after them (here the
// start of the next year) change nothing.
TEST_F(LoadTools, CreationReadsOnlyTheBaseYearsLines) {
    AddAreaProfile(1, "A1", 1, 2018, DayNumbers(2018));
    auto c = Creator();
    ASSERT_EQ(c.Create(2018, 2020, false), 1);
    const std::string plain = ReadAll(FilePath("Load_A1_2020.dat"));
    std::filesystem::remove(FilePath("Load_A1_2020.dat"));
    Db().Execute("DELETE FROM LoadAreaLoad WHERE Year = 2020");
    {
        std::ofstream more(FilePath("Load_A1_2018.dat"), std::ios::binary | std::ios::app);
        more << "010119 1                 9    9    9    9    9    9    9    9    9    9    9    9\r\n"
                "not a load line\r\n";
    }
    EXPECT_EQ(c.Create(2018, 2020, false), 1);
    EXPECT_EQ(m_prompt.Messages().back(), "Load creation has been completed.");
    EXPECT_EQ(ReadAll(FilePath("Load_A1_2020.dat")), plain);
}

TEST_F(LoadTools, CreationPercentagesGoThroughTheCsvFile) {
    AddAreaProfile(1, "A1", 1, 2018, DayNumbers(2018));
    auto c = Creator();
    c.ApplyAll("95", "90");
    m_prompt.QueuePath(FilePath("Load_Profile_Creation.csv"));
    ASSERT_TRUE(c.Export());
    EXPECT_EQ(ReadAll(FilePath("Load_Profile_Creation.csv")),
              "Area ID, Area Name, Region, Peak(%), Energy(%)\r\n1,A1,R1,95,90\r\n");
    c.rows.clear();
    m_prompt.QueuePath(FilePath("Load_Profile_Creation.csv"));
    ASSERT_TRUE(c.Import());
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].energyPct, "90");
    // A line without its five fields stops the import; the items before it remain.
    std::ofstream(FilePath("short.csv"), std::ios::binary) << "heading\r\n1,A1,R1,95,\r\n2,A2\r\n3,A3,R1,1,1\r\n";
    m_prompt.QueuePath(FilePath("short.csv"));
    EXPECT_FALSE(c.Import());
    EXPECT_EQ(m_prompt.Messages().back(), "System error:'" + FilePath("short.csv") + "' line 3 holds 2 of the 5 fields.");
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].energyPct, "");
    // A file without its heading line stops the import; the list stays as it was.
    std::ofstream(FilePath("empty.csv"), std::ios::binary).flush();
    m_prompt.QueuePath(FilePath("empty.csv"));
    EXPECT_FALSE(c.Import());
    EXPECT_EQ(m_prompt.Messages().back(), "System error:'" + FilePath("empty.csv") + "' holds no heading line.");
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].id, "1");
}

class MonthlyAdjust : public LoadTools {
protected:
    app::MonthlyLoadAdjust Tool() {
        app::MonthlyLoadAdjust t(m_prompt, Folder());
        t.showLog = [](const std::string&) {};
        t.folder = Folder();
        t.year = "2010";
        return t;
    }
    // Targets equal to the file's own monthly peaks and energies (GWh).
    std::string TargetsCsv(const std::vector<float>& hours, double peakScale = 1.0) {
        std::string peaks = "A1,MONTHLYPEAK", energies = "A1,monthlyenergy";
        std::size_t first = 0;
        for (int m = 1; m <= 12; ++m) {
            const std::size_t n = 24 * static_cast<std::size_t>(DaysInMonth(2010, m));
            float p = 0;
            double e = 0;
            for (std::size_t h = first; h < first + n; ++h) {
                p = std::max(p, hours[h]);
                e += hours[h];
            }
            peaks += "," + std::to_string(p * peakScale);
            energies += "," + std::to_string(e / 1000.0);
            first += n;
        }
        return "Area,Type,1,2,3,4,5,6,7,8,9,10,11,12\r\n" + energies + "\r\n" + peaks + "\r\n";
    }
};

// The targets file is chosen in the save-style dialog with its own title,
// proposed name and the case folder.
TEST_F(MonthlyAdjust, TheTargetsFileIsChosenInTheSaveStyleDialog) {
    {
        std::ofstream out(FilePath("targets.csv"), std::ios::binary);
        out << TargetsCsv(DailyShape(2010));
    }
    auto t = Tool();
    m_prompt.QueuePath(FilePath("targets.csv"));
    ASSERT_TRUE(t.LoadCsv());
    EXPECT_EQ(t.rows.size(), 2u);
    ASSERT_FALSE(m_prompt.Shown().empty());
    const app::ShownPrompt& dialog = m_prompt.Shown().front();
    EXPECT_EQ(dialog.kind, app::ShownPrompt::Kind::PickFile);
    EXPECT_EQ(dialog.text, "");
    EXPECT_EQ(dialog.proposedName, "Areas_Monthly_Peak_Energy");
}

// Loading replaces the rows; a bad record stops the reading with an error
// naming its line, and the records before it stay loaded. A cancelled dialog
// or a file that cannot be read leaves the rows as they were.
TEST_F(MonthlyAdjust, ABadRecordStopsTheLoadingWithTheRecordsBeforeIt) {
    const std::string good = "B1,MONTHLYPEAK,1,2,3,4,5,6,7,8,9,10,11,12\r\n";
    struct Case {
        const char* name;
        std::optional<std::string> text;  // no file written when empty
        bool cancelled;
        std::vector<std::string> areas;
        const char* message;  // part of the error shown, or none
    };
    const std::vector<Case> cases = {
        {"whole file", "h\r\n" + good + good, false, {"B1", "B1"}, nullptr},
        {"short second record", "h\r\n" + good + "B2,MONTHLYPEAK,1,2\r\n" + good, false, {"B1"}, "line 3"},
        {"bad first record", "h\r\nB2,MONTHLYPEAK,x,2,3,4,5,6,7,8,9,10,11,12\r\n", false, {}, "line 2"},
        {"cancelled", std::nullopt, true, {"OLD"}, nullptr},
        {"unreadable", std::nullopt, false, {"OLD"}, "Cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = Tool();
        t.rows.assign(1, app::MonthlyTargetRow{});
        t.rows[0].area = "OLD";
        const std::string path = FilePath("load-case.csv");
        std::filesystem::remove(path);
        if (c.text) std::ofstream(path, std::ios::binary) << *c.text;
        const std::size_t before = m_prompt.Messages().size();
        m_prompt.QueuePath(c.cancelled ? std::nullopt : std::optional<std::string>(path));
        EXPECT_EQ(t.LoadCsv(), !c.cancelled && c.text.has_value());
        std::vector<std::string> areas;
        for (const auto& r : t.rows) {
            areas.push_back(r.area);
            if (r.area != "OLD") EXPECT_TRUE(r.apply);
        }
        EXPECT_EQ(areas, c.areas);
        const auto& messages = m_prompt.Messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back().rfind("System error: ", 0), 0u) << messages.back();
            EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
        } else {
            EXPECT_EQ(messages.size(), before);
        }
    }
}

// A load file is read for its year's 2 x days lines: a blank line among them
// counts as one, lines after them are never read, and a file that ends before
// them stops the run naming its line, leaving the file as it was. A quoted
// area name keeps its comma.
TEST_F(MonthlyAdjust, TheLoadFileGivesTheLinesOfItsYear) {
    const std::vector<float> hours = DailyShape(2010);
    std::vector<std::string> lines;
    {
        std::istringstream in(app::FormatEEIYear(2010, hours, app::EEIWidthRule::ProfileSave));
        for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    }
    ASSERT_EQ(lines.size(), 730u);
    const auto join = [&](std::size_t n, const std::string& tail) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += lines[i];
        return text + tail;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // the start of the error shown, or none
    };
    const std::string file = FilePath("Load_A1_2010.dat");
    const Case cases[] = {
        {"a line after the year", join(730, "no load line\r\n"), nullptr},
        {"a blank line among them", join(729, "   \r\nno load line\r\n"), nullptr},
        {"a short file", join(729, ""), "System error: '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary) << c.text;
        auto t = Tool();
        t.rows = app::MonthlyLoadAdjust::ParseCsv(TargetsCsv(hours), "'targets.csv'");
        m_prompt.ClearShown();
        m_prompt.QueueAnswer(MsgResult::No);
        ASSERT_TRUE(t.Adjust());
        std::vector<std::string> errors;
        for (const std::string& m : m_prompt.Messages())
            if (m.rfind("System error", 0) == 0) errors.push_back(m);
        if (!c.error) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            const auto back = app::ReadEEIFile(file);
            for (std::size_t h = 0; h < 8000; h += 37) EXPECT_NEAR(back.sections[0].hours[h], hours[h], 1.0) << h;
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "System error: '" + Folder() + "/Load_A1_2010.dat' line 730: input past end of file (730 lines of 2010 expected).");
        EXPECT_EQ(ReadAll(file), c.text);
        EXPECT_TRUE(t.Partial());
        EXPECT_EQ(ReadAll(t.LogPath()), "");
    }
    const auto rows = app::MonthlyLoadAdjust::ParseCsv(
        "h\r\n \"North, East\" ,MONTHLYPEAK,1,2,3,4,5,6,7,8,9,10,11,12\r\n", "'t.csv'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].area, "North, East");
    EXPECT_EQ(rows[0].type, "MONTHLYPEAK");
    EXPECT_EQ(rows[0].values[0], 1.0f);
    EXPECT_EQ(rows[0].values[11], 12.0f);
}

TEST_F(MonthlyAdjust, PresentTargetsReproduceTheFile) {
    const std::vector<float> hours = DailyShape(2010);
    AddAreaProfile(1, "A1", 1, 2010, hours);
    auto t = Tool();
    t.rows = app::MonthlyLoadAdjust::ParseCsv(TargetsCsv(hours), "'targets.csv'");
    ASSERT_EQ(t.rows.size(), 2u);
    t.rows[1].apply = false;  // an unticked partner is still used
    ASSERT_TRUE(t.Adjust());
    EXPECT_EQ(m_prompt.Messages().back(), "Load adjustment is completed.");
    const auto back = app::ReadEEIFile(FilePath("Load_A1_2010.dat"));
    for (std::size_t h = 0; h < hours.size(); h += 37) EXPECT_NEAR(back.sections[0].hours[h], hours[h], 1.0) << h;
}

TEST_F(MonthlyAdjust, ZeroPercentSkipsTheMedianStageAndAMissingFileIsLogged) {
    const std::vector<float> hours = DailyShape(2010);
    AddAreaProfile(1, "A1", 1, 2010, hours);
    auto t = Tool();
    std::string csv = TargetsCsv(hours, 1.05);
    csv += "Gone,MONTHLYPEAK,1,1,1,1,1,1,1,1,1,1,1,1\r\nGone,MONTHLYENERGY,1,1,1,1,1,1,1,1,1,1,1,1\r\n";
    t.rows = app::MonthlyLoadAdjust::ParseCsv(csv, "'targets.csv'");
    ASSERT_EQ(t.rows.size(), 4u);
    // A cell typed as no number in the rows of a missing file is never read.
    t.rows[3].badText[0] = "abc";
    t.peakPct = "0";
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_TRUE(t.Adjust());
    EXPECT_TRUE(t.Partial());
    for (const std::string& m : m_prompt.Messages()) EXPECT_EQ(m.rfind("System error", 0), std::string::npos) << m;
    const std::string log = ReadAll(t.LogPath());
    EXPECT_NE(log.find("File '" + Folder() + "/Load_Gone_2010.dat' does not exist. New load profile cannot be created."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("using medium load"), std::string::npos);
    const auto back = app::ReadEEIFile(FilePath("Load_A1_2010.dat"));
    EXPECT_NEAR(*std::max_element(back.sections[0].hours.begin(), back.sections[0].hours.begin() + 744), 102 * 1.05, 1.0);
}

// The targets are used as the grid shows them (two decimals); a month whose
// present peak is 0 stops the run with the division's error and leaves the
// file as it was.
TEST_F(MonthlyAdjust, TargetsAsShownAndAZeroMonthStopsTheRun) {
    const auto rows = app::MonthlyLoadAdjust::ParseCsv(
        "h\r\nA1,MONTHLYPEAK,1234.567,2.004,3.005,4,5,6,7,8,9,10,11,12\r\n", "'t.csv'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], 1234.57f);
    EXPECT_EQ(rows[0].values[1], 2.0f);
    EXPECT_EQ(app::MonthlyLoadAdjust::FormatValue(rows[0].values[0]), "1,234.57");

    std::vector<float> hours = DailyShape(2010);
    std::fill(hours.begin() + 744, hours.begin() + 744 + 672, 0.0f);  // February
    AddAreaProfile(1, "A1", 1, 2010, hours);
    const std::string before = ReadAll(FilePath("Load_A1_2010.dat"));
    auto t = Tool();
    t.rows = app::MonthlyLoadAdjust::ParseCsv(TargetsCsv(hours), "'targets.csv'");
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_TRUE(t.Adjust());
    const auto& messages = m_prompt.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].rfind("System error: Division by zero", 0), 0u) << messages[messages.size() - 2];
    EXPECT_NE(messages.back().find("partially completed"), std::string::npos);
    EXPECT_EQ(ReadAll(FilePath("Load_A1_2010.dat")), before);
}

TEST_F(MonthlyAdjust, ImpossibleTargetsRetryBoundedAndNeverEndAsCompleted) {
    const std::vector<float> hours = DailyShape(2010);
    AddAreaProfile(1, "A1", 1, 2010, hours);
    auto t = Tool();
    std::string csv = "h\r\nA1,MONTHLYPEAK,0.5,100,100,100,100,100,100,100,100,100,100,100\r\n"
                      "A1,MONTHLYENERGY,1,1,1,1,1,1,1,1,1,1,1,1\r\n";
    t.rows = app::MonthlyLoadAdjust::ParseCsv(csv, "'t.csv'");
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_TRUE(t.Adjust());
    const std::string log = ReadAll(t.LogPath());
    EXPECT_NE(log.find("For 'A1' month 1 the medium load adjustment stopped after 200 retries."), std::string::npos);
    // The peak ratio lies below the energy ratio: the first retry moves the energy ratio 95 % of the
    // way towards it, later ones 5 % of what is left.
    {
        float pm = 0;
        double em = 0;
        for (std::size_t h = 0; h < 744; ++h) {
            pm = std::max(pm, hours[h]);
            em += hours[h];
        }
        const double rp = 0.5f / pm, re = 1000.0 / em;
        ASSERT_LT(rp, re);
        std::vector<double> ratios;
        const std::string lead = "For 'A1' month 1 using medium load has maximum adjustment with peak adjust = ";
        for (std::size_t at = log.find(lead); at != std::string::npos && ratios.size() < 3; at = log.find(lead, at + 1)) {
            const std::size_t e = log.find("energy adjust = ", at) + 16;
            ratios.push_back(std::strtod(log.c_str() + e, nullptr));
        }
        ASSERT_EQ(ratios.size(), 3u);
        EXPECT_NEAR(ratios[0], re, 1e-6 * re);
        const double first = re - 0.95 * (re - rp);
        EXPECT_NEAR(ratios[1], first, 1e-6 * first);
        EXPECT_NEAR(ratios[2], rp - 0.95 * (rp - first), 1e-6 * first);
    }
    EXPECT_NE(log.find("For 'A1' month1 adjustment using lowest load has maximum adjustment was failed."),
              std::string::npos);
    EXPECT_NE(m_prompt.Shown().back().text.find("partially completed"), std::string::npos);
    EXPECT_THROW(app::MonthlyLoadAdjust::ParseCsv("h\r\nA1,MONTHLYPEAK,1,2\r\n", "'t.csv'"), app::EEIFormatError);
    EXPECT_EQ(app::MonthlyLoadAdjust::FormatValue(1234567.891f), "1,234,567.88");
    EXPECT_EQ(app::MonthlyLoadAdjust::FormatValue(-1234.5f), "-1,234.50");
    EXPECT_EQ(app::MonthlyLoadAdjust::FormatValue(12.0f), "12.00");
    // A month cell typed as no number stops the run when its row is used; it never ends as completed.
    t.rows[1].badText[3] = "abc";
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_TRUE(t.Adjust());
    EXPECT_NE(std::find(m_prompt.Messages().begin(), m_prompt.Messages().end(),
                        "System error: the MONTHLYENERGY value of month 4 of 'A1' ('abc') is not a number"),
              m_prompt.Messages().end());
    EXPECT_NE(m_prompt.Shown().back().text.find("partially completed"), std::string::npos);
    t.folder = FilePath("nowhere");
    EXPECT_FALSE(t.Adjust());
    EXPECT_EQ(m_prompt.Messages().back(), "Please select load data directory!");
}

}  // namespace
}  // namespace tq::test
