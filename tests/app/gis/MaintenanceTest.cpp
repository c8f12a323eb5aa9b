#include <gtest/gtest.h>

#include <fstream>

#include "app/core/gis/Maintenance.h"
#include "app/core/gis/SolutionIndex.h"
#include "app/network/NetworkFixture.h"

namespace tq::app::gis {
namespace {

OleDateTime D(int y, int m, int d) { return OleDateTime(y, m, d); }

TEST(GisMaintenanceRules, WindowsInRange) {
    struct Case {
        int mode;
        OleDateTime d1, d2, from, to;
        int expected;
        std::string text;
    };
    const Case cases[] = {
        {1, D(2006, 3, 1), D(2006, 3, 10), D(2006, 1, 1), D(2006, 12, 31), 1, "3/1/2006~3/10/2006"},
        {1, D(2005, 1, 1), D(2007, 12, 31), D(2006, 6, 1), D(2006, 6, 30), 1, "1/1/2005~12/31/2007"},
        {1, D(2006, 12, 31), D(2007, 1, 5), D(2006, 1, 1), D(2006, 12, 31), 1, "12/31/2006~1/5/2007"},
        {1, D(2007, 1, 1), D(2007, 1, 5), D(2006, 1, 1), D(2006, 12, 31), 0, ""},
        {2, D(2007, 7, 1), D(2007, 7, 1), D(2006, 1, 1), D(2006, 12, 31), 0, ""},
        {2, D(2006, 7, 1), OleDateTime::Null(), D(2006, 1, 1), D(2006, 12, 31), 2, "7/1/2006"},
        {3, D(2006, 1, 1), OleDateTime::Null(), D(2006, 1, 1), D(2006, 12, 31), 3, "1/1/2006"},
        {4, D(2006, 3, 1), D(2006, 3, 10), D(2006, 1, 1), D(2006, 12, 31), 0, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(ClassifyWindow(c.mode, c.d1, c.d2, c.from, c.to, text), c.expected) << c.text;
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(MaintenancePattern(1), 8);
    EXPECT_EQ(MaintenancePattern(2), 6);
    EXPECT_EQ(MaintenancePattern(3), 14);
    EXPECT_EQ(MaintenancePattern(0), 2);
}

TEST(GisMaintenanceRules, DurationDays) {
    std::string error;
    EXPECT_EQ(DurationDays("2.5", error), 2);
    EXPECT_EQ(DurationDays("3.5", error), 4);
    EXPECT_EQ(DurationDays("10", error), 10);
    EXPECT_EQ(DurationDays(" ", error), -1);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(DurationDays("1000001", error), -1);
    EXPECT_EQ(error, "Duration is too long. Please modify it.");
}

class GisMaintenance : public test::NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        m_db.ExecuteScript(
            "UPDATE Bus SET Latitude = 30.0 + BusID % 100, Longitude = -97.0 - BusID % 100, BaseKV = 345;"
            "UPDATE Bus SET Latitude = 31, Longitude = -98 WHERE BusID = 202;"  // where bus 101 is
            "INSERT INTO BranchMER (BranchID, Mode, Date1, Date2, ID, Hour1) VALUES"
            "(1,1,'2006-03-01 00:00:00','2006-03-10 00:00:00',1,1),"
            "(2,1,'2006-04-01 00:00:00','2006-04-02 00:00:00',2,1),(2,1,'2006-05-01 00:00:00','2006-05-02 00:00:00',3,1),"
            "(2,1,'2006-06-01 00:00:00','2006-06-02 00:00:00',4,1),"
            "(3,2,'2007-07-01 00:00:00','2007-07-01 00:00:00',5,1);");
        m_options.from = D(2006, 1, 1);
        m_options.to = D(2006, 12, 31);
    }
    const MapFeature* Text(const LayerSet& set, const std::string& prefix) {
        for (const MapFeature& f : set.Find(kBranchLayer)->features)
            if (f.kind == FeatureKind::Text && f.text.rfind(prefix, 0) == 0) return &f;
        return nullptr;
    }
    MaintenanceOptions m_options;
};

TEST_F(GisMaintenance, LinesLabelsAndOutagedSubstations) {
    const std::string dat = (m_folder / "SubStationOutage.DAT").string();
    std::ofstream(dat) << "103,1,5/1/2006,5/3/2006\n";
    m_options.outages = ReadSubstationOutages(dat);
    m_options.from = m_options.to = D(2006, 5, 2);
    LayerSet set;
    std::vector<std::string> status;
    m_options.status = [&status](const std::string& text) { status.push_back(text); };
    EXPECT_EQ(DrawMaintenance(m_db, m_options, set), 6);
    EXPECT_EQ(status, (std::vector<std::string>{"Refreshing Line", "Refreshing Bus"}));
    {
        // The line geometry is read before the status tells the lines: a
        // failed read ends the drawing with nothing told.
        m_db.ExecuteScript("ALTER TABLE BranchSubsection RENAME TO BranchSubsectionAside");
        std::vector<std::string> failed;
        MaintenanceOptions o = m_options;
        o.status = [&failed](const std::string& text) { failed.push_back(text); };
        LayerSet none;
        EXPECT_THROW(DrawMaintenance(m_db, o, none), std::exception);
        EXPECT_TRUE(failed.empty());
        m_db.ExecuteScript("ALTER TABLE BranchSubsectionAside RENAME TO BranchSubsection");
    }
    const auto& f = set.Find(kBranchLayer)->features;
    // Branch 1's window is out of this range: solid; branch 2's second window is in it, but the
    // first row decides.
    EXPECT_EQ(f[0].pattern, kPatternSolid);
    const auto symbol = std::find_if(f.begin(), f.end(), [](const MapFeature& x) {
        return x.kind == FeatureKind::Symbol && x.size == kOutageSymbolSize;
    });
    ASSERT_NE(symbol, f.end());
    EXPECT_EQ(symbol->color, (RGBColor{255, 0, 0}));
    EXPECT_EQ(symbol->points[0], (MapPoint{-100, 33}));
    ASSERT_NE(Text(set, "C"), nullptr);
    EXPECT_TRUE(Text(set, "C")->underline);
    EXPECT_FALSE(Text(set, "B")->underline);
    // Buses 101 ("A") and 202 ("F") share a place: one symbol, the first name.
    EXPECT_NE(Text(set, "A"), nullptr);
    EXPECT_EQ(Text(set, "F"), nullptr);
    int symbols = 0;
    for (const MapFeature& x : f) symbols += x.kind == FeatureKind::Symbol;
    EXPECT_EQ(symbols, 5);

    // A bad outage line names the file and the line.
    std::ofstream(dat) << "103,1,5/1/2006,5/3/2006\nabc,1,5/1/2006\n";
    try {
        ReadSubstationOutages(dat);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("SubStationOutage.DAT line 2"), std::string::npos);
    }
    EXPECT_TRUE(ReadSubstationOutages((m_folder / "None.DAT").string()).empty());
}

// The map starts from the case: its study period and the voltage classes
// of its lines, so that "Update" on the defaults draws the network (the
// fixed 765/500/345 kV boxes draw nothing of a 138 kV case).
// The boxes ticked at load are 765, 500 and 345 kV whatever the case holds:
// lines of a lower class are left out, except the DC line.
TEST_F(GisMaintenance, TheLoadTicksDrawTheTopClassesAndTheDcLine) {
    EXPECT_EQ(DefaultVoltageChecks(), (VoltageChecks{true, true, true, false, false, false}));
    struct Case {
        const char* sql;
        int lines;
    };
    const Case cases[] = {
        {"UPDATE Bus SET BaseKV = 138", 1},
        {"UPDATE Bus SET BaseKV = CASE WHEN BusID = 101 THEN 500 ELSE 230 END", 3},
        {"UPDATE Bus SET BaseKV = 765", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        m_db.Execute(c.sql);
        MaintenanceOptions options;
        options.checks = DefaultVoltageChecks();
        options.from = D(2006, 1, 1);
        options.to = D(2006, 12, 31);
        LayerSet set;
        EXPECT_EQ(DrawMaintenance(m_db, options, set), c.lines);
    }
}

TEST_F(GisMaintenance, PatternsAndDateLabelsOverTheYear) {
    LayerSet set;
    DrawMaintenance(m_db, m_options, set);
    const auto& f = set.Find(kBranchLayer)->features;
    EXPECT_EQ(f[0].pattern, kPatternDashed);   // branch 1
    EXPECT_EQ(f[1].pattern, kPatternDashed);   // branch 2
    EXPECT_EQ(f[2].pattern, kPatternSolid);    // branch 3: expansion next year
    EXPECT_DOUBLE_EQ(f[3].width, 2.0);         // branch 4: the DC line
    EXPECT_EQ(f[3].color, (RGBColor{0, 0, 0}));
    const MapFeature* one = Text(set, "3/1/2006~3/10/2006");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->color, (RGBColor{255, 0, 0}));
    EXPECT_EQ(one->points[0], (MapPoint{-97.5 - 1, 31.5}));
    ASSERT_NE(Text(set, "4/1/2006"), nullptr);
    EXPECT_EQ(Text(set, "4/1/2006")->text, "4/1/2006~4/2/2006\n5/1/2006~5/2/2006\n6/1/2006~6/2/2006");
    EXPECT_EQ(Text(set, "7/1/2007"), nullptr);

    m_options.showAllDates = false;
    LayerSet one_line;
    DrawMaintenance(m_db, m_options, one_line);
    EXPECT_EQ(Text(one_line, "4/1/2006")->text, "4/1/2006~4/2/2006...");

    // Unchecked 345 kV: only the DC line is drawn.
    m_options.checks = VoltageChecks{};
    LayerSet dc;
    EXPECT_EQ(DrawMaintenance(m_db, m_options, dc), 1);
}

}  // namespace
}  // namespace tq::app::gis
