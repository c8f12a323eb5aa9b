// The area load profile editor, the load import and the adjustment dialog.
#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadAdjustTargets.h"
#include "app/core/fuels/LoadImport.h"
#include "app/fuels/FuelsFixture.h"

#include <fstream>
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

class LoadProfiles : public FuelsCase {
protected:
    void SetUp() override {
        FuelsCase::SetUp();
        Db().Execute("DELETE FROM LoadArea");
        Db().Execute("DELETE FROM LoadAreaLoad");
        AddAreaProfile(1, "A1", 1, 2010, DailyShape(2010));
    }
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
    app::WriteEEIYearFile(FilePath("Load_A1_2010.dat"), 2009, h, app::EEIWidthRule::Always5);
    auto p = Profile();
    EXPECT_EQ(p.Grid().Rows(), 730);
    EXPECT_EQ(p.Grid().DayRowTitle(61), "Day: 31 (1/31/2010) PM");
    m_prompt.QueueText("1234.5");
    ASSERT_TRUE(p.EditCell(2, 0));
    m_prompt.QueueText("-1");
    EXPECT_FALSE(p.EditCell(2, 1));
    EXPECT_EQ(m_prompt.Messages().back(), "Please input positive value!");
    EXPECT_TRUE(p.DataChanged());
    m_prompt.QueueAnswer(MsgResult::Yes);  // Exit asks, Yes saves
    p.Exit();
    EXPECT_EQ(m_prompt.Messages().back(), "Load profile saved!");
    const std::string text = ReadAll(FilePath("Load_A1_2010.dat"));
    EXPECT_EQ(text.substr(0, 7), "0101101");
    EXPECT_EQ(text.find("0101091"), std::string::npos);
    const auto back = app::ReadEEIFile(FilePath("Load_A1_2010.dat"));
    EXPECT_EQ(back.sections[0].hours[24], 1234.5f);
    EXPECT_FALSE(back.sectioned);
    EXPECT_EQ(text.substr(2 * 82 + 20, 12), "00001234.500");  // the row with 1234.5 at width 12
    EXPECT_EQ(text.substr(2 * 82 + 166, 7), "0102102");  // the next line follows the wide one
}

TEST_F(LoadProfiles, ExportQuotesEveryFieldAndDataSourceListsTheHistory) {
    auto p = Profile();
    m_prompt.QueuePath(FilePath("out.csv"));
    ASSERT_TRUE(p.Export());
    const std::string csv = ReadAll(FilePath("out.csv"));
    EXPECT_EQ(csv.substr(0, 27), "\"Date\",\"Hour\",\"Value\"\r\n\"1/1");
    EXPECT_NE(csv.find("\"1/2/2010\",\"25\",\"60\""), std::string::npos);
    EXPECT_EQ(p.DataSourceMessage(), "No file has ever been imported!\r\n");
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
    EXPECT_EQ(p.ChooseImportSource(last), FilePath("src2009.dat"));
    EXPECT_EQ(last, Folder().back() == '/' ? Folder().substr(0, Folder().size() - 1) : Folder());
    m_prompt.QueuePath(FilePath("sect.dat"));
    EXPECT_FALSE(p.ChooseImportSource(last));
    EXPECT_EQ(m_prompt.Messages().back(), "Invalid EEI format.");
    auto leap = Profile(2008);
    (void)leap;
    m_prompt.QueuePath(FilePath("src2009.dat"));
    app::AreaLoadProfile p2008(Db(), m_prompt, Folder(), 1, "A1", 2008);
    EXPECT_FALSE(p2008.ChooseImportSource(last));
    EXPECT_EQ(m_prompt.Messages().back(),
              "You selected the wrong load file for the simulating year\n\rplease check if your selected year is leap year!");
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
    app::WriteEEIYearFile(FilePath("src.dat"), 2009, source, app::EEIWidthRule::Always12);
    const std::string combined = FilePath("Load_A1_2010.dat");
    const OleDateTime when = OleDateTime(2024, 3, 5, 14, 7, 9);
    struct Case {
        app::ImportOption option;
        std::vector<std::string> fields;  // hours 1-4
        std::string history;
    };
    const std::string stamp = app::HistoryStamp(when);
    Db().Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = 'old.dat ADD on z'");
    const Case cases[] = {
        {app::ImportOption::Add, {"00301", "00022", "00300", "00299"}, "old.dat ADD on z;" + FilePath("src.dat") + " ADD" + stamp + ";"},
        {app::ImportOption::Replace, {"00100", "00017", "00100", "00098"}, FilePath("src.dat") + " REP" + stamp + ";"},
        {app::ImportOption::Subtract, {"00100", "-0012", "00101", "00102"},
         FilePath("src.dat") + " REP" + stamp + ";" + FilePath("src.dat") + " SUB" + stamp + ";"},
    };
    for (const Case& c : cases) {
        app::LoadImport import(Db(), m_prompt, 1, 2010, combined, FilePath("src.dat"), editor);
        import.Load();
        ASSERT_TRUE(import.Ok(c.option, when)) << m_prompt.Messages().back();
        const std::string text = ReadAll(combined);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(text.substr(20 + 5 * k, 5), c.fields[k]) << k;
        EXPECT_EQ(text.substr(0, 7), "0101101");
        EXPECT_EQ(Text("SELECT SourceLoadFiles FROM LoadAreaLoad WHERE LoadAreaID = 1"), c.history);
    }
    EXPECT_NE(stamp.find(" on 3/5/2024 2:07:09 PM"), std::string::npos) << stamp;
}

TEST_F(LoadProfiles, ACsvSourceIsTakenByPositionAndAShortOneIsReported) {
    auto p = Profile();
    m_prompt.QueuePath(FilePath("p.csv"));
    ASSERT_TRUE(p.Export());
    app::LoadImport import(Db(), m_prompt, 1, 2010, FilePath("Load_A1_2010.dat"), FilePath("p.csv"), p.Grid().Hours());
    import.Load();
    EXPECT_EQ(import.Grid().Hours(), p.Grid().Hours());
    EXPECT_EQ(import.RowTitle(1), "Day: 1 (1/1/2010) PM");
    std::string csv = ReadAll(FilePath("p.csv"));
    csv.resize(csv.size() / 2);
    std::ofstream(FilePath("short.csv"), std::ios::binary) << csv;
    app::LoadImport shortImport(Db(), m_prompt, 1, 2010, FilePath("Load_A1_2010.dat"), FilePath("short.csv"),
                                p.Grid().Hours());
    EXPECT_THROW(shortImport.Load(), app::EEIFormatError);
}

TEST_F(LoadProfiles, SupplySkipsUnitsWithoutCurvesAndFollowsDatedRows) {
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Year INTEGER");
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Month INTEGER");
    Db().Execute("ALTER TABLE IOCurve ADD COLUMN Day INTEGER");
    Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, LoadAreaID) VALUES "
                 "(1, 'G1', 1, 1), (2, 'G2', 1, 1), (3, 'G3', 4, 1)");
    Db().Execute("INSERT INTO IOCurve (GeneratorKey, Year, Month, Day, MinCap, IncCap2) VALUES "
                 "(1, 2010, 7, 1, 20, 10), (1, 2010, 1, 1, 50, 0), (2, 0, 5, 5, 7, 0)");
    const std::vector<float> supply = app::AreaSupplyCapacity(Db(), 1, 2010);
    ASSERT_EQ(supply.size(), 8760u);
    EXPECT_EQ(supply[0], 57.0f);
    EXPECT_EQ(supply[4343], 57.0f);
    EXPECT_EQ(supply[4344], 37.0f);
    EXPECT_EQ(supply[8759], 37.0f);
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
    for (std::size_t h : {0u, 9u, 8759u})
        EXPECT_FLOAT_EQ(adjust.Adjusted()[h], static_cast<float>(profile[h] * 102.0 / (102.0 + 0.000001)));
    // Close leaves the profile; Accept hands the result back.
    EXPECT_EQ(profile, p.Grid().Hours());
    adjust.Accept(profile);
    EXPECT_FALSE(adjust.AcceptEnabled());
}

TEST_F(LoadProfiles, TheScrollBarsKeepTheLoadFactorAtMostOne) {
    std::vector<float> flat(8760, 100.0f);
    flat[0] = 101.0f;  // load factor just below 1
    app::LoadAdjustTargets adjust(m_prompt, flat);
    adjust.SetEnergyScroll(-5);  // 105 % energy
    EXPECT_EQ(m_prompt.Messages().back(), "Load factor exceedings 1.0! Last energy increase is cancelled!");
    EXPECT_EQ(adjust.EnergyScroll(), 0);
    EXPECT_EQ(adjust.energyPct, "100 %");
    adjust.SetPeakScroll(3);  // 97 % peak
    EXPECT_EQ(m_prompt.Messages().back(), "Load factor exceedings 1.0! Last peak reduction is cancelled!");
    EXPECT_EQ(adjust.PeakScroll(), 0);
    adjust.SetEnergyScroll(5);
    EXPECT_EQ(adjust.energyPct, "95 %");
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
