/*
 * Runs the methods of DBReader on small case databases and checks what they leave in TQData, what
 * they return and what they write to console and log. A test writes its rows, files and control
 * parameters first, because opening the reader closes the writer. GetRegionNArea runs before the
 * load, ownership and loss interface readers, which build on its areas and regions. Buses,
 * branches and units are put into TQData by hand. Positions count from 0 in key order, and a key
 * table gives the position for an ID, or -1 where the ID does not exist.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SystemFixture.h"
#include "common/CalendarDate.h"
#include "engine/dbaccess/RstCombinedAreaRegion.h"
#include "engine/dbaccess/RstCombinedAreaRegionDefinition.h"
#include "engine/dbaccess/RstLoadArea.h"
#include "engine/dbaccess/RstLoadAreaLoad.h"
#include "engine/dbaccess/RstPSSELoad.h"
#include "engine/dbaccess/RstRegion.h"
#include "engine/dbaccess/RstShape.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Regions 1 North, 4 Ext (external system), 6 South (no areas); load areas
// 10 and 15 in North, 12 in Ext; a study of 2010 and 2011 with a load file
// for every internal area and year.
class AreaCase : public SystemFixture {
public:
    AreaCase() {
        SetStudy(2010, 2011);
        auto& w = Db();
        // Regions get 0.5 and 4 where areas get 2 and 3, so the reserve factors can be told apart:
        // 0.5 x 4 = 2 for a region and 2 x 3 = 6 for an area.
        auto region = [&](int id, const char* name, bool external) {
            w.Execute("INSERT INTO Region (RegionID, RegionName, CommitmentReserve, BaseLoadPercent, ExternalSys, "
                      "EnforceReserve) VALUES (?1, ?2, 0.5, 4, ?3, -1)",
                      {id, name, external});
        };
        region(1, "North", false);
        region(4, "Ext", true);
        region(6, "South", false);
        auto area = [&](int id, const char* name, int regionID, double costBlocks) {
            w.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID, Cost_Blocks, CommitmentReserve, "
                      "BaseLoadPercent) VALUES (?1, ?2, ?3, ?4, 2, 3)",
                      {id, name, regionID, costBlocks});
        };
        area(10, "A10", 1, 3);
        area(12, "A12", 4, 1);
        area(15, "A15", 1, 0);
        // Area 12 gets no rows: its region is external, and load files are not demanded for such
        // areas.
        for (int id : {10, 15})
            for (int year : {2010, 2011}) AddLoadFile(id, year, "L" + std::to_string(id) + "_" + std::to_string(year) + ".dat");
        AddLoadFile(10, 2009, "old.dat");  // outside the study
    }
    // With write set to false the row names a file that does not exist.
    void AddLoadFile(int areaID, int year, const std::string& file, bool write = true) {
        Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, ?2, ?3)",
                         {areaID, year, file});
        if (write) Files().Write(file, NarrowYearLines(365, 1));
    }
    // Rows and control parameters have to be set before this call, because OpenReader closes the
    // connection behind Db(). The result is 0 on success and 1 when the load failed.
    int Load() {
        OpenReader();
        return m_reader.GetRegionNArea(&Data());
    }
    TQData& D() { return Data(); }
};

TEST(SystemRecordsets, EveryClassOpensWithItsQueriesOnTheTemplate) {
    SystemFixture fixture;
    fixture.OpenReader();
    tq::db::Connection& db = fixture.m_reader.Database();
    struct Case {
        std::unique_ptr<EngineRecordset> set;
        const char* filter;
        const char* sort;
        const char* sql;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<RstShape>(db), "", "", ""});
    cases.push_back({std::make_unique<RstShape>(db), "", "", "Select * FROM Shape ORDER BY ShapeID"});
    cases.push_back({std::make_unique<RstRegion>(db), "", "RegionID", ""});
    cases.push_back({std::make_unique<RstLoadArea>(db), "", "LoadAreaID", ""});
    cases.push_back({std::make_unique<RstLoadAreaLoad>(db), "Year >= 2010 AND Year <= 2012", "LoadAreaID,Year", ""});
    cases.push_back({std::make_unique<RstCombinedAreaRegion>(db), "", "CombinedAreaRegionID", ""});
    cases.push_back(
        {std::make_unique<RstCombinedAreaRegionDefinition>(db), "", "CombinedAreaRegionID, Type, AreaOrRegionID", ""});
    // Bus.Type and Region.ExternalSys belong to other tables, so these filters work only if the
    // query of the class joins them. The two entries differ in ExternalSys alone and split the
    // loads into internal and external ones.
    cases.push_back({std::make_unique<RstPSSELoad>(db),
                     "(Bus.Type<=3) AND (PSSELoad.Status<>0) AND (Region.ExternalSys=0)",
                     "PSSELoad.BusID, PSSELoad.LoadID", ""});
    cases.push_back({std::make_unique<RstPSSELoad>(db),
                     "(Bus.Type<=3) AND (PSSELoad.Status<>0) AND (Region.ExternalSys<>0)",
                     "PSSELoad.BusID, PSSELoad.LoadID", ""});
    for (Case& c : cases) {
        c.set->m_strFilter = c.filter;
        c.set->m_strSort = c.sort;
        // The tables are empty, so a pass means that the query is accepted and ends at once; it
        // says nothing about how the columns are bound.
        EXPECT_NO_THROW(c.set->Open(c.sql)) << c.set->GetDefaultSQL();
        EXPECT_TRUE(c.set->IsEOF()) << c.set->m_strSQL;
        EXPECT_EQ(fixture.m_reader.GetRecordCount(*c.set), 0);
    }
}

TEST(SystemRecordsets, PsseLoadJoinsBusAreaAndRegionAndBindsByPosition) {
    SystemFixture fixture;
    auto& w = fixture.Db();
    // The load reaches its region in steps: bus 7 lies in area 2, which lies in region 1. If a row
    // on the way were missing, the filter on Region.ExternalSys would not let the load through.
    w.Execute("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'R', 0)");
    w.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (2, 'A', 1)");
    w.Execute("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (7, 1, 2)");
    // PL, YP and MWAdderNILA get different values, so columns bound in the wrong order would show
    // in the checks below. Status -1 is read as true.
    w.Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL, YP, MWAdderNILA) VALUES (7, '1', -1, 50, 2, 3)");
    fixture.OpenReader();
    RstPSSELoad set(fixture.m_reader.Database());
    set.m_strFilter = "(Bus.Type<=3) AND (PSSELoad.Status<>0) AND (Region.ExternalSys=0)";
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_BusID, 7);
    EXPECT_EQ(set.m_LoadID, "1");
    EXPECT_TRUE(set.m_Status);
    EXPECT_EQ(set.m_PL, 50.0f);
    EXPECT_EQ(set.m_YP, 2.0f);
    EXPECT_EQ(set.m_MWAdderNILA, 3.0f);
}

TEST(RegionNArea, FillsRegionsAreasKeyTablesMembershipAndLoadFiles) {
    AreaCase c;
    // The unknown area costs a log line but not the load, which still returns 0.
    c.AddLoadFile(11, 2010, "x.dat", false);  // no such area
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();

    ASSERT_EQ(d.m_regionCount, 3);
    EXPECT_EQ(d.m_minRegionID, 1);
    EXPECT_EQ(d.m_maxRegionID, 6);
    // The slot is the ID minus 1, the smallest ID: region 4 sits in slot 3 and has position 1,
    // while the slots of 2, 3 and 5 hold -1.
    EXPECT_EQ(d.m_regionIndex, (std::vector<int>{0, -1, -1, 1, -1, 2}));
    EXPECT_TRUE(d.RegionV[1].m_externalSys);
    EXPECT_TRUE(d.RegionV[0].m_enforceReserve);
    EXPECT_FLOAT_EQ(d.RegionV[0].m_reserveFactor, 2.0f);

    ASSERT_EQ(d.m_loadAreaCount, 3);
    EXPECT_EQ(d.m_minLoadAreaID, 10);
    EXPECT_EQ(d.m_maxLoadAreaID, 15);
    // The slot is the ID minus 10: area 12 is in slot 2 with position 1, area 15 in slot 5 with
    // position 2.
    EXPECT_EQ(d.m_loadAreaIndex, (std::vector<int>{0, -1, 1, -1, -1, 2}));
    EXPECT_EQ(d.LoadAreaV[1].m_regionPosition, 1);
    EXPECT_EQ(d.LoadAreaV[2].m_regionPosition, 0);
    EXPECT_EQ(d.LoadAreaV[0].m_costBlocks, 3);
    EXPECT_EQ(d.LoadAreaV[2].m_costBlocks, 1);  // 0 is stored as 1
    EXPECT_FLOAT_EQ(d.LoadAreaV[0].m_reserveFactor, 6.0f);
    EXPECT_EQ(d.LoadAreaV[0].m_lookAheadValues.size(), static_cast<size_t>(d.TQControl.m_lookAheadDays * 24 + 48));

    EXPECT_EQ(d.RegionV[0].m_areaCount, 2);
    // Only the first m_areaCount entries are members, here areas 10 and 15. The last 0 is unused
    // space and not area 10 again, so a loop has to stop at the count and not at the size.
    EXPECT_EQ(d.RegionV[0].m_areaPositions, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(d.RegionV[1].m_areaCount, 1);
    EXPECT_EQ(d.RegionV[2].m_areaCount, 0);

    EXPECT_EQ(d.m_numStudyYears, 2);
    // One slot for each study year, counted from 2010; the file of 2009 shows up nowhere.
    EXPECT_EQ(d.LoadAreaV[0].m_loadFiles, (std::vector<std::string>{"L10_2010.dat", "L10_2011.dat"}));
    EXPECT_EQ(d.LoadAreaV[1].m_loadFiles, (std::vector<std::string>{"", ""}));  // external: never checked
    EXPECT_EQ(d.m_internalLoadAreaCount, 2);
    EXPECT_TRUE(Contains(c.ConsoleText(), "Data extraction on region and area definition successful."));
    EXPECT_TRUE(Contains(c.LogText(), "LoadAreaLoad: the row of year 2010 names an unknown LoadAreaID 11"));
}

TEST(RegionNArea, MissingRefusedOrUnnamedLoadFilesFailTheLoadAfterEveryCheck) {
    AreaCase c;
    // Three problems of different kinds follow: a file that is gone, a name that leaves the case
    // folder, and a missing row. All have to be reported in a single run, so the check must go on
    // after the first.
    std::remove(c.Files().File("L15_2011.dat").c_str());
    c.Db().Execute("UPDATE LoadAreaLoad SET LoadFile = '../x.dat' WHERE LoadAreaID = 10 AND Year = 2011");
    c.Db().Execute("DELETE FROM LoadAreaLoad WHERE LoadAreaID = 15 AND Year = 2010");
    EXPECT_EQ(c.Load(), 1);
    const std::string console = c.ConsoleText();
    EXPECT_TRUE(Contains(console, "Error: Can't open file: " + c.Files().File("L15_2011.dat") + " \n"));
    EXPECT_TRUE(Contains(console, "Error: Can't open load file for area: A15. Table LoadAreaLoad, column LoadFile of "
                                  "area 'A15': "));  // no row for 2010
    EXPECT_TRUE(Contains(console, "../x.dat"));
    // This text is about the definitions and appears beside a return of 1, so success has to be
    // judged by the return value.
    EXPECT_TRUE(Contains(console, "Data extraction on region and area definition successful."));
}

TEST(RegionNArea, EmptyTablesAndUnknownRegionsAreReported) {
    {
        // A new case in each block keeps the console and log text of one failure out of the next.
        AreaCase c;
        c.Db().Execute("DELETE FROM Region");
        EXPECT_EQ(c.Load(), 1);
        EXPECT_TRUE(Contains(c.ConsoleText(), "Error: Region table empty. "));
    }
    {
        AreaCase c;
        c.Db().Execute("DELETE FROM LoadArea");
        EXPECT_EQ(c.Load(), 1);
        EXPECT_TRUE(Contains(c.ConsoleText(), "Error: LoadArea table empty. "));
    }
    {
        AreaCase c;
        c.Db().Execute("UPDATE LoadAreaLoad SET Year = 2005");
        // Areas 10 and 15 both lack a row in the study years now: the message names the first and
        // counts the other one.
        EXPECT_EQ(c.Load(), 1);
        // The stop names the first load area left without a profile (area 12 is external and needs none).
        EXPECT_TRUE(Contains(c.ConsoleText(),
                             "Error: No load files were found for the speciffied simulation years. Table LoadAreaLoad "
                             "has no row of the years 2010 to 2011 for load area LoadAreaID 10 'A10' nor for the 1 "
                             "other load areas of internal regions. \n"))
            << c.ConsoleText();
    }
    {
        AreaCase c;
        // The skipped area was external, so no load file is missed and the load returns 0. Area 15
        // moves up to position 1, while the key table still spans the IDs 10 to 15.
        c.Db().Execute("UPDATE LoadArea SET RegionID = 9 WHERE LoadAreaID = 12");
        EXPECT_EQ(c.Load(), 0);
        EXPECT_EQ(c.D().m_loadAreaCount, 2);
        EXPECT_EQ(c.D().m_loadAreaIndex, (std::vector<int>{0, -1, -1, -1, -1, 1}));
        EXPECT_TRUE(Contains(c.LogText(), "load area 12 (A12) names an unknown RegionID 9; the row is skipped."));
    }
}

TEST(RegionNArea, CombinedAreasAndRegionsRecordTheirMembersBothWays) {
    for (bool asModelled : {false, true}) {
        AreaCase c;
        // Set before Load, because the memberships of the areas depend on it: when it is on, an
        // area also takes over the groups of its region.
        c.D().TQControl.m_asEnabled = asModelled;
        auto& w = c.Db();
        w.Execute("INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (3, 'G3'), (5, 'G5')");
        // The columns are group, member type and member ID. Type 1 names a region and type 2 an
        // area; type 7 is neither and adds no member. Area 99 and group 8 do not exist, and their
        // rows are skipped with a log line.
        const int rows[][3] = {{3, 2, 10}, {5, 1, 1}, {5, 2, 15}, {5, 2, 15}, {5, 7, 10}, {5, 2, 99}, {8, 2, 10}};
        for (const auto& r : rows)
            w.Execute("INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) "
                      "VALUES (?1, ?2, ?3)",
                      {r[0], r[1], r[2]});
        ASSERT_EQ(c.Load(), 0);
        TQData& d = c.D();
        ASSERT_EQ(d.m_combinedAreaRegionCount, 2);
        EXPECT_EQ(d.m_combinedAreaRegionIndex, (std::vector<int>{0, -1, 1}));
        const CombinedAreaRegion& g3 = d.CombinedAreaRegionV[0];
        const CombinedAreaRegion& g5 = d.CombinedAreaRegionV[1];
        // G3 consists of one area. G5 also has region North as a member, which clears this flag.
        EXPECT_TRUE(g3.m_areasOnly);
        EXPECT_EQ(g3.m_areaPositions, (std::vector<int>{0}));
        EXPECT_FALSE(g5.m_areasOnly);
        EXPECT_EQ(g5.m_memberRegionPositions, (std::vector<int>{0}));
        EXPECT_EQ(g5.m_areaCount, 2);  // the repeated row counts twice
        EXPECT_EQ(g5.m_areaPositions, (std::vector<int>{2, 2}));
        EXPECT_EQ(d.RegionV[0].m_combinedPositions, (std::vector<int>{1}));
        if (asModelled) {
            // A10 is in the group at position 0 by its own row and in the one at position 1
            // through North. A15 has two rows of its own and gets a third entry through North;
            // repeats are not removed.
            EXPECT_EQ(d.LoadAreaV[0].m_combinedPositions, (std::vector<int>{0, 1}));
            EXPECT_EQ(d.LoadAreaV[2].m_combinedPositions, (std::vector<int>{1, 1, 1}));
        } else {
            // Here the rows that name an area are all that counts for it, and the membership of
            // North stays with the region.
            EXPECT_EQ(d.LoadAreaV[0].m_combinedPositions, (std::vector<int>{0}));
            EXPECT_EQ(d.LoadAreaV[2].m_combinedPositions, (std::vector<int>{1, 1}));
        }
        const std::string log = c.LogText();
        EXPECT_TRUE(Contains(log, "group 5 names an unknown LoadAreaID 99; the row is skipped."));
        EXPECT_TRUE(Contains(log, "names an unknown CombinedAreaRegionID 8; the row is skipped."));
    }
}

TEST(RegionNArea, TemporalDataGoesToTheSeriesOfItsKeywordAndIsRolled) {
    AreaCase c;
    auto& w = c.Db();
    w.Execute("INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (3, 'G3')");
    w.Execute("INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (3, 2, 10)");
    struct Row {
        const char* name;
        const char* type;
        const char* attribute;
        const char* date;
        int hour;
        double value;
    };
    // Hour h becomes the time h - 1 of the day, so 24 gives 23:00 and 5 gives 04:00. The hours 0
    // and 25 are outside 1 to 24 and give 00:00. The year 9999 is replaced by the start year, here
    // 2010.
    const Row rows[] = {
        {"A10", "AREA", "AREA_LOAD_ADDER", "2010-07-04 00:00:00", 0, 1},
        {"A10", "AREA", "AREA_LOAD_ADDER", "2010-07-04 00:00:00", 25, 2},
        {"A10", "AREA", "AREA_LOAD_ADDER", "2010-07-04 00:00:00", 24, 3},
        {"A10", "AREA", "AREA_LOAD_ADDER", "2011-01-01 00:00:00", 1, 4},  // after the start year: dropped
        {"A10", "AREA", "AS_NSR_MWADDER", "9999-03-01 00:00:00", 5, 5},
        {"A10", "AREA", "WIND_COEFFICIENT_FACTOR", "2010-01-01 00:00:00", 1, 6},
        {"A15", "area", "AREA_LOAD_ADDER", "2010-01-01 00:00:00", 1, 7},  // type not exact: skipped silently
        {"North", "REGION", "WIND_COEFFICIENT_FACTOR", "2010-06-01 00:00:00", 1, 0.5},
        {"North", "REGION", "AREA_LOAD_ADDER", "2010-06-01 00:00:00", 1, 8},
        {"G3", "COMBINED", "RESERVE_PROFILE", "2010-02-30 00:00:00", 1, 9},
        {"Nowhere", "AREA", "RESERVE_PROFILE", "2010-01-01 00:00:00", 1, 10},
        {"Nowhere", "REGION", "RESERVE_PROFILE", "2010-01-01 00:00:00", 1, 10},
        {"Nowhere", "COMBINED", "RESERVE_PROFILE", "2010-01-01 00:00:00", 1, 10},
    };
    for (const Row& r : rows)
        w.Execute("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                  {r.name, r.type, r.attribute, r.date, r.hour, r.value});
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();

    const LoadArea& a10 = d.LoadAreaV[0];
    EXPECT_TRUE(a10.m_hasTemporalData);
    // Of the four rows with this attribute the one of 2011 is dropped, which leaves the hours 0,
    // 25 and 24.
    ASSERT_EQ(a10.m_areaLoadAdderSeries.size(), 3u);
    for (const TemporalDataItem& item : a10.m_areaLoadAdderSeries) {
        // Going by the hour of the item and not by its place leaves the order within the series
        // open.
        if (item.m_hour == 24)
            EXPECT_EQ(item.m_date, OleDateTime(2010, 7, 4, 23));
        else
            EXPECT_EQ(item.m_date, OleDateTime(2010, 7, 4, 0));
    }
    const TemporalDataSeries& nsr = a10.m_asRequirementSeries[kASRequirementNSR][kASRequirementMWAdder];
    ASSERT_EQ(nsr.size(), 1u);
    EXPECT_EQ(nsr[0].m_date, OleDateTime(2010, 3, 1, 4));
    // The one row for A15 has its type in lower case and is ignored, so the flag stays off.
    EXPECT_FALSE(d.LoadAreaV[2].m_hasTemporalData);

    const Region& north = d.RegionV[0];
    ASSERT_EQ(north.m_windCoefficientFactorSeries.size(), 1u);
    EXPECT_EQ(north.m_windCoefficientFactorSeries[0].m_value, 0.5);
    ASSERT_EQ(d.CombinedAreaRegionV[0].m_reserveProfileSeries.size(), 1u);
    // February 30 is no date, yet the item is kept, so code that walks a series has to test
    // IsValid before it relies on the date.
    EXPECT_FALSE(d.CombinedAreaRegionV[0].m_reserveProfileSeries[0].m_date.IsValid());

    const std::string log = c.LogText();
    EXPECT_TRUE(Contains(log, "The area in Temporal_Data table can not be found : Nowhere\n"));
    EXPECT_TRUE(Contains(log, "The region in Temporal_Data table can not be found : Nowhere\n"));
    EXPECT_TRUE(Contains(log, "The combined areas and regions in Temporal_Data table can not be found : Nowhere\n"));
    // Areas and regions take different attributes: WIND_COEFFICIENT_FACTOR is accepted for North
    // but unknown for A10, and AREA_LOAD_ADDER the other way round.
    EXPECT_TRUE(Contains(log, "The Attribute can not be found in Temporal_Data table: WIND_COEFFICIENT_FACTOR\n"));
    EXPECT_TRUE(Contains(log, "The Attribute can not be found in Temporal_Data table: AREA_LOAD_ADDER\n"));
    EXPECT_FALSE(Contains(c.ConsoleText(), "Nowhere"));  // log file only
}

TEST(RegionNArea, ReserveShapesAreReadForTheElementsThatNameThem) {
    AreaCase c;
    auto& w = c.Db();
    w.Execute("INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (2, 'Peak', 'res.dat')");
    w.Execute("UPDATE LoadArea SET ShapeAdderID = 2 WHERE LoadAreaID = 15");
    w.Execute("UPDATE Region SET ShapeAdderID = 2 WHERE RegionID = 6");
    // The section of 2009 serves the study that starts in 2010, being the latest earlier one. Its
    // line n holds 7 + n, so slot 0 is 7 and slot 12 is 8.
    c.Files().Write("res.dat", "**, 2009, \n" + NarrowYearLines(365, 7));
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();
    EXPECT_EQ(d.LoadAreaV[2].m_shapeFile, "res.dat");
    EXPECT_EQ(d.LoadAreaV[2].m_reserveShape[12], 8.0f);
    EXPECT_EQ(d.RegionV[2].m_reserveShape[0], 7.0f);
    // An area that was given no ShapeAdderID ends up with this file name and a shape of zeros.
    EXPECT_EQ(d.LoadAreaV[0].m_shapeFile, "Shape_None.dat");
    EXPECT_EQ(d.LoadAreaV[0].m_reserveShape[0], 0.0f);

    AreaCase missing;
    // No row is inserted here, so the update acts on what the template brings, and the load fails
    // although no ShapeAdderID was set by the test.
    missing.Db().Execute("UPDATE AreaRegionReserveShape SET ShapeFile = 'gone.dat'");
    EXPECT_EQ(missing.Load(), 1);
    EXPECT_TRUE(Contains(missing.ConsoleText(), "Error: Can't open file: " + missing.Files().File("gone.dat") + " "));
    // A missing load file still lets this text appear; a missing reserve shape file does not.
    EXPECT_FALSE(Contains(missing.ConsoleText(), "Data extraction on region and area definition successful."));
}

TEST(RegionNArea, LoadPatternsAreReadOnlyForMonteCarloLoadModelOne) {
    for (bool monteCarlo : {false, true}) {
        AreaCase c;
        c.D().TQControl.m_monteCarlo = monteCarlo;
        c.D().TQControl.m_loadUncertaintyModel = 1;
        auto& w = c.Db();
        w.Execute("INSERT INTO LoadAreaLoadPattern (AreaName, PatternName, M1, M7) VALUES ('A15', 'High', 1.05, 0.95)");
        w.Execute("INSERT INTO LoadAreaLoadPattern (AreaName, PatternName, M1) VALUES ('Nowhere', 'High', 2)");
        // The same area and pattern name again: the row becomes a second pattern and does not
        // replace the first. The row for the unknown area above is passed over without failing the
        // load.
        w.Execute("INSERT INTO LoadAreaLoadPattern (AreaName, PatternName, M1) VALUES ('A15', 'High', 3)");
        w.Execute("INSERT INTO LoadAreaLoadPatternProb (PatternName, Probability) VALUES ('High', 0.25)");
        ASSERT_EQ(c.Load(), 0);
        TQData& d = c.D();
        // With Monte Carlo off the rows exist all the same, so empty vectors prove that the tables
        // were not read.
        if (!monteCarlo) {
            EXPECT_TRUE(d.LoadAreaV[2].m_loadPatterns.empty());
            EXPECT_TRUE(d.m_loadPatternProbabilities.empty());
            continue;
        }
        ASSERT_EQ(d.LoadAreaV[2].m_loadPatterns.size(), 2u);
        EXPECT_EQ(d.LoadAreaV[2].m_loadPatterns[0].m_patternName, "High");
        EXPECT_FLOAT_EQ(d.LoadAreaV[2].m_loadPatterns[0].m_monthlyMultipliers[0], 1.05f);
        EXPECT_FLOAT_EQ(d.LoadAreaV[2].m_loadPatterns[0].m_monthlyMultipliers[6], 0.95f);
        EXPECT_FLOAT_EQ(d.LoadAreaV[2].m_loadPatterns[1].m_monthlyMultipliers[0], 3.0f);
        ASSERT_EQ(d.m_loadPatternProbabilities.size(), 1u);
        EXPECT_FLOAT_EQ(d.m_loadPatternProbabilities[0].m_probability, 0.25f);
    }
}

TEST(RegionNArea, EmptyLoadPatternTablesLogOneLineEachOnlyWhenRead) {
    const std::string noPattern = "No area load uncertainty pattern is found.";
    const std::string noProbability = "No area load uncertainty pattern probability is found.";
    struct Case {
        bool monteCarlo;
        int model;
        bool read;
    };
    // Monte Carlo and model 1 must both hold for the tables to be read; the other two cases break
    // one condition each. Empty tables do not fail the load, they are just reported.
    for (const Case& k : {Case{true, 1, true}, Case{true, 2, false}, Case{false, 1, false}}) {
        SCOPED_TRACE(std::to_string(k.monteCarlo) + " model " + std::to_string(k.model));
        AreaCase c;
        c.D().TQControl.m_monteCarlo = k.monteCarlo;
        c.D().TQControl.m_loadUncertaintyModel = k.model;
        ASSERT_EQ(c.Load(), 0);
        EXPECT_EQ(Contains(c.ConsoleText(), noPattern), k.read);
        EXPECT_EQ(Contains(c.ConsoleText(), noProbability), k.read);
        EXPECT_TRUE(c.D().m_loadPatternProbabilities.empty());
        for (const LoadArea& area : c.D().LoadAreaV) EXPECT_TRUE(area.m_loadPatterns.empty());
    }
}

TEST(PricingZone, ZonesInKeyOrderOrAWarningWhenThereAreNone) {
    SystemFixture c;
    // Zones that the template may bring would upset the count of 2 and the positions, so the table
    // is emptied first.
    c.Db().Execute("DELETE FROM PricingZone");
    c.Db().Execute("INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (5, 'East'), (2, 'West')");
    c.OpenReader();
    ASSERT_EQ(c.m_reader.GetPricingZone(&c.Data()), 0);
    ASSERT_EQ(c.Data().m_pricingZoneCount, 2);
    EXPECT_EQ(c.Data().PricingZoneV[0].m_pricingZoneID, 2);
    EXPECT_EQ(c.Data().PricingZoneV[0].m_pricingZoneName, "West");
    EXPECT_EQ(c.Data().PricingZoneV[1].m_position, 1);
    EXPECT_TRUE(Contains(c.ConsoleText(), "Data extraction on pricing zone definition successful."));

    SystemFixture empty;
    empty.Db().Execute("DELETE FROM PricingZone");
    empty.OpenReader();
    // Having no zones is allowed: the result is 0 and the log gets a warning.
    ASSERT_EQ(empty.m_reader.GetPricingZone(&empty.Data()), 0);
    EXPECT_EQ(empty.Data().m_pricingZoneCount, 0);
    EXPECT_TRUE(Contains(empty.LogText(), "Warning: No pricing zone defined. \n"));
}

TEST(Shape, KeyTableAndAFileCheckOfEveryShape) {
    SystemFixture c;
    // The rows go in as 9, 3, 5, and only s5.dat gets a file. Both other files must be reported,
    // so the check may not stop at s3.dat, the first in key order.
    for (const auto& [id, file] : std::vector<std::pair<int, std::string>>{{9, "s9.dat"}, {3, "s3.dat"}, {5, "s5.dat"}})
        c.Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (?1, 'n', ?2)", {id, file});
    c.Files().Write("s5.dat", NarrowYearLines(365, 1));
    c.OpenReader();
    EXPECT_EQ(c.m_reader.GetShape(&c.Data()), 1);
    TQData& d = c.Data();
    ASSERT_EQ(d.m_shapeCount, 3);
    EXPECT_EQ(d.m_minShapeID, 3);
    EXPECT_EQ(d.m_maxShapeID, 9);
    // The slot is the ShapeID minus 3: shape 5 in slot 2 has position 1 and shape 9 in slot 6 has
    // position 2. The table is complete even though the call returned 1.
    EXPECT_EQ(d.m_shapeIndex, (std::vector<int>{0, -1, 1, -1, -1, -1, 2}));
    EXPECT_EQ(d.ShapeV[0].m_shapeFile, "s3.dat");
    const std::string console = c.ConsoleText();
    EXPECT_TRUE(Contains(console, "Error: Can't open file: " + c.Files().File("s3.dat") + " "));
    EXPECT_TRUE(Contains(console, "Error: Can't open file: " + c.Files().File("s9.dat") + " "));
    EXPECT_FALSE(Contains(console, "s5.dat"));
    EXPECT_TRUE(Contains(console, "Data extraction on Shape Definition successful."));

    SystemFixture none;
    none.OpenReader();
    // A case without shapes is valid, in contrast to one whose shapes lack their files.
    EXPECT_EQ(none.m_reader.GetShape(&none.Data()), 0);
    EXPECT_EQ(none.Data().m_shapeCount, 0);
    EXPECT_TRUE(Contains(none.ConsoleText(), "No Shape defined."));

    SystemFixture empty;
    empty.Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'n', '')");
    empty.OpenReader();
    EXPECT_EQ(empty.m_reader.GetShape(&empty.Data()), 1);  // the case folder is no file

    // A ShapeID that repeats: both rows are shapes, the key names the later.
    SystemFixture twice;
    for (const char* file : {"a.dat", "b.dat"})
        twice.Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (4, 'n', ?1)", {file});
    twice.Files().Write("a.dat", NarrowYearLines(365, 1));
    twice.Files().Write("b.dat", NarrowYearLines(365, 1));
    twice.OpenReader();
    EXPECT_EQ(twice.m_reader.GetShape(&twice.Data()), 0);
    ASSERT_EQ(twice.Data().m_shapeCount, 2);
    // The smallest and the largest ID are both 4, so the table has a single slot, and it holds
    // position 1, the later row.
    EXPECT_EQ(twice.Data().m_shapeIndex, (std::vector<int>{1}));
    EXPECT_TRUE(Contains(twice.LogText(), "Warning: Shape: ShapeID 4 repeats; the later row keeps it. \n"));
}

TEST(PSSELoad, LoadsSummedPerBusExternalLoadsAndDistributionFactors) {
    AreaCase c;
    auto& w = c.Db();
    // Pairs of bus and area: 10 and 12 lie in A10, 14 in A15, and 20 in A12, whose region is
    // external. The load of bus 20 therefore has to end up among the external loads.
    const int buses[][2] = {{10, 10}, {12, 10}, {14, 15}, {20, 12}};
    for (const auto& b : buses)
        w.Execute("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (?1, 1, ?2)", {b[0], b[1]});
    struct Load {
        int bus;
        const char* id;
        bool status;
        double pl, ip, nila;
    };
    // Bus 10 sums its two active loads to 50 + 30 + 5 = 85; the third is switched off and its 99
    // is left out. The 10 percent of the first load stays 0.1 for the bus. Weighted by load it
    // would be 5 / 85, about 0.059.
    const Load loads[] = {{10, "1", true, 50, 0, 10}, {10, "2", true, 30, 5, 0}, {10, "3", false, 99, 0, 0},
                          {12, "1", true, 20, 0, 2.3}, {14, "1", true, -5, 0, 0}, {20, "1", true, 7, 0, 0}};
    for (const Load& l : loads)
        w.Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL, IP, YP, PercentNILA, MWAdderNILA) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, 0)",
                  {l.bus, l.id, l.status, l.pl, l.ip, l.nila});
    // Distributions of a study from October 2010 to March 2011.
    const std::tuple<const char*, int, int> defs[] = {{"D1", 1, 1}, {"D1", 11, 2}, {"D6", 6, 1}, {"O'Brien", 2, 1}};
    // Months 1, 2 and 11 fall into the study from October to March and month 6 does not, so D6 is
    // dropped. Binding the name keeps the apostrophe in O'Brien from ending an SQL string.
    for (const auto& [name, month, tou] : defs)
        w.Execute("INSERT INTO BusLoadDistDef (Name, Month, TOU) VALUES (?1, ?2, ?3)", {name, month, tou});
    // D1 counts 30 + 10 = 40, so bus 10 gets 0.75 and bus 12 gets 0.25. The row of bus 14 is off;
    // with it the total would be 90.
    const std::tuple<const char*, int, double, bool> rows[] = {
        {"D1", 10, 30, true}, {"D1", 12, 10, true}, {"D1", 14, 50, false}, {"O'Brien", 12, 4, true}};
    for (const auto& [name, bus, total, status] : rows)
        w.Execute("INSERT INTO BusLoadDist (Name, BusID, PTotal, Status) VALUES (?1, ?2, ?3, ?4)",
                  {name, bus, total, status});
    // Areas and regions have to be loaded first, since a bus load records the position of its
    // area.
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();
    d.TQControl.m_startDate = CalendarDate(2010, 10, 1);
    d.TQControl.m_endDate = CalendarDate(2011, 3, 31);
    d.TQControl.m_busLoadDistribution = true;
    std::vector<int> keys;
    // The buses are in ascending order of ID, and keys lists them in the same order as BusV,
    // because the key table has to give positions in BusV.
    for (const auto& b : buses) {
        Bus bus;
        bus.BusID = b[0];
        bus.LoadAreaID = b[1];
        d.BusV.push_back(bus);
        keys.push_back(b[0]);
    }
    d.m_busCount = static_cast<int>(d.BusV.size());
    BuildKeyIndex(keys, d.m_minBusID, d.m_maxBusID, d.m_busIndex);

    ASSERT_EQ(c.m_reader.GetPSSELoad(&d), 0);
    // Four single loads on three buses: the two of bus 10 share one entry in BusLoadV. The load
    // that is switched off and the external one are not counted.
    ASSERT_EQ(d.m_psseLoadCount, 4);
    ASSERT_EQ(d.m_busLoadCount, 3);
    EXPECT_FLOAT_EQ(d.BusLoadV[0].m_p, 85.0f);
    EXPECT_FLOAT_EQ(d.BusLoadV[0].m_nilaFraction, 0.1f);
    // The percentage times 0.01 rounds once, to the float nearest 0.023.
    EXPECT_EQ(d.BusLoadV[1].m_nilaFraction, 0.023f);
    // A negative load is kept with its sign; the log warns of it.
    EXPECT_FLOAT_EQ(d.BusLoadV[2].m_p, -5.0f);
    EXPECT_EQ(d.BusLoadV[2].m_loadAreaPosition, 2);
    EXPECT_EQ(d.PSSELoadV[1].m_busLoadEntry, 0);
    EXPECT_EQ(d.PSSELoadV[2].m_busLoadEntry, 1);
    EXPECT_EQ(d.BusV[1].m_busLoad, 1);
    // The slot is the BusID minus 10. Bus 20 exists but has -1 in slot 10, because its load is
    // external and has no entry in BusLoadV.
    EXPECT_EQ(d.m_busLoadIndex, (std::vector<int>{0, -1, 1, -1, 2, -1, -1, -1, -1, -1, -1}));
    ASSERT_EQ(d.m_externalPsseLoadCount, 1);
    EXPECT_FLOAT_EQ(d.ExternalPSSELoadV[0].m_totalP, 7.0f);
    EXPECT_TRUE(Contains(c.LogText(), "Warning: Negative load found: Bus ID 14 Load ID 1 \n"));

    ASSERT_EQ(d.BusLoadDistributionV.size(), 3u);  // D1, O'Brien, BASE (D6 is not in use)
    const BusLoadDistribution& d1 = d.BusLoadDistributionV[0];
    EXPECT_EQ(d1.m_name, "D1");
    EXPECT_EQ(d1.m_months, (std::vector<int>{1, 11}));
    EXPECT_FALSE(d1.m_active);
    EXPECT_FLOAT_EQ(d1.m_busFactor.at(10), 0.75f);
    EXPECT_FLOAT_EQ(d1.m_busFactor.at(12), 0.25f);
    EXPECT_EQ(d1.m_busFactor.count(14), 0u);
    EXPECT_EQ(d.BusLoadDistributionV[1].m_name, "O'Brien");
    EXPECT_FLOAT_EQ(d.BusLoadDistributionV[1].m_busFactor.at(12), 1.0f);
    // BASE carries the summed bus loads themselves, comes after the named distributions and is the
    // active one after reading, while D1 starts inactive.
    const BusLoadDistribution& base = d.BusLoadDistributionV[2];
    EXPECT_EQ(base.m_name, "BASE");
    EXPECT_TRUE(base.m_active);
    EXPECT_FLOAT_EQ(base.m_busLoad.at(10), 85.0f);
    EXPECT_TRUE(Contains(c.ConsoleText(), "Data extraction on PSSE load in successful."));
}

TEST(PSSELoad, NoInternalLoadFailsAndAnEmptyDistributionTableSwitchesParameter76Off) {
    AreaCase c;
    // There is a bus but no row in PSSELoad, so Load succeeds and the failure comes from
    // GetPSSELoad.
    c.Db().Execute("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (10, 1, 10)");
    ASSERT_EQ(c.Load(), 0);
    EXPECT_EQ(c.m_reader.GetPSSELoad(&c.D()), 1);
    EXPECT_TRUE(Contains(c.ConsoleText(), "Error: No PSSE Load found. "));

    AreaCase e;
    e.Db().Execute("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (10, 1, 10)");
    e.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (10, '1', -1, 5)");
    ASSERT_EQ(e.Load(), 0);
    TQData& d = e.D();
    Bus bus;
    bus.BusID = 10;
    bus.LoadAreaID = 10;
    d.BusV.push_back(bus);
    BuildKeyIndex({10}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    // The distribution is asked for, but its tables got no rows. The reader then clears the flag
    // itself and still returns 0, so code that depends on the flag has to test it after this call.
    d.TQControl.m_busLoadDistribution = true;
    ASSERT_EQ(e.m_reader.GetPSSELoad(&d), 0);
    EXPECT_FALSE(d.TQControl.m_busLoadDistribution);
    EXPECT_TRUE(Contains(e.ConsoleText(), "No bus load distribution data is found."));
}

TEST(Ownership, OwnersUnitBusAndBranchSharesWithInheritedBranchShares) {
    AreaCase c;
    auto& w = c.Db();
    // The owners go in as 9, 4, 7 and get the positions 2, 0 and 1 by ID; the expected owner lists
    // below hold these positions.
    w.Execute("INSERT INTO Owner (ID, Name, Type) VALUES (9, 'C', 1), (4, 'A', 1), (7, 'B', 2)");
    for (int bus : {10, 12}) w.Execute("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (?1, 1, 10)", {bus});
    // Owner 7 appears twice for bus 10 and must count once. Owner 5 does not exist, so its row has
    // to be skipped with a log line.
    w.Execute("INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (4, 10, 60), (7, 10, 40), (7, 10, 40), "
              "(9, 12, 100), (5, 12, 1)");
    w.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, Status) VALUES (1, 10, 12, -1), (2, 10, 12, -1)");
    // Branch 2 has rows of its own, and branch 1 has none and takes its shares from its two end
    // buses.
    w.Execute("INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (9, 2, 10), (9, 2, 10)");
    // Generator 101 has a type that the reader reports as invalid, and 102 is out of service. Just
    // 100 is put into TGenV below.
    w.Execute("INSERT INTO Generator (GeneratorKey, BusID, LoadAreaID, GeneratorType, ServiceStatus) VALUES "
              "(100, 10, 10, 1, -1), (101, 10, 10, 7, -1), (102, 10, 10, 1, 0)");
    w.Execute("INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (4, 100, 70), (7, 100, 30), "
              "(4, 101, 100), (4, 102, 100)");
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();
    for (int id : {10, 12}) {
        Bus bus;
        bus.BusID = id;
        d.BusV.push_back(bus);
    }
    BuildKeyIndex({10, 12}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    for (int id : {1, 2}) {
        Branch branch;
        branch.BranchID = id;
        // These are positions in BusV, not IDs: 0 is bus 10 and 1 is bus 12. The inherited shares
        // depend on them.
        branch.m_fromBusIndex = 0;
        branch.m_toBusIndex = 1;
        d.BranchV.push_back(branch);
    }
    BuildKeyIndex({1, 2}, d.m_minBranchID, d.m_maxBranchID, d.m_branchIndex);
    ThermalUnit unit;
    unit.GeneratorKey = 100;
    d.TGenV.push_back(unit);
    BuildKeyIndex({100}, d.m_minThermalKey, d.m_maxThermalKey, d.m_thermalKeyIndex);

    // The key tables have to be complete before this call, as the ownership rows name buses,
    // branches and generators by ID.
    ASSERT_EQ(c.m_reader.GetOwnership(&d), 0);
    ASSERT_EQ(d.m_ownerCount, 3);
    EXPECT_EQ(d.OwnerV[0].m_ownerID, 4);
    EXPECT_EQ(d.m_ownerIndex, (std::vector<int>{0, -1, -1, 1, -1, 2}));
    EXPECT_EQ(d.TGenV[0].m_ownerPositions, (std::vector<int>{0, 1}));
    EXPECT_EQ(d.TGenV[0].m_ownerShares, (std::vector<float>{70, 30}));
    EXPECT_EQ(d.m_busOwnerShares[0].m_ownerPositions, (std::vector<int>{0, 1}));  // the repeated pair once
    EXPECT_EQ(d.m_branchOwnerShares[0].m_ownerPositions, (std::vector<int>{0, 1, 2}));
    // Each end bus passes on half of its shares: 60 / 2 and 40 / 2 from bus 10 and 100 / 2 from
    // bus 12, together 100.
    EXPECT_EQ(d.m_branchOwnerShares[0].m_ownerShares, (std::vector<float>{30, 20, 50}));
    // The repeated row of a branch is kept twice, in contrast to the repeated bus row above.
    EXPECT_EQ(d.m_branchOwnerShares[1].m_ownerShares, (std::vector<float>{10, 10}));
    const std::string log = c.LogText();
    EXPECT_TRUE(Contains(log, "Invalid generator type for generator key: 101\n"));
    EXPECT_TRUE(Contains(log, "Ownership_Bus: the row of BusID 12 names an unknown OwnerID 5; the row is skipped."));
    EXPECT_TRUE(Contains(c.ConsoleText(), "Data extraction on Owner successful."));
}

TEST(LossInterface, BorderBranchesOfMonitoredAreasAndRegions) {
    AreaCase c;
    // A row belongs to an area or region by its name with _Area or _Region added, and 'a15_area'
    // shows that upper and lower case do not matter. A12 is not monitored, and South has no row.
    c.Db().Execute("INSERT INTO LossInterface (LossInterfaceName, Monitored) VALUES ('A10_Area', -1), "
                       "('a15_area', -1), ('A12_Area', 0), ('North_Region', -1), ('Ext_Region', -1)");
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();
    const int buses[][2] = {{10, 10}, {15, 15}, {12, 12}};
    for (const auto& b : buses) {
        Bus bus;
        bus.BusID = b[0];
        bus.LoadAreaID = b[1];
        d.BusV.push_back(bus);
    }
    // BranchID, then the positions of the from bus and the to bus. Branch 1 joins areas 10 and 15
    // inside North, branch 2 leads from 15 to 12 across the region border, and branch 3 stays
    // within area 10.
    const int branches[][3] = {{1, 0, 1}, {2, 1, 2}, {3, 0, 0}};
    for (const auto& b : branches) {
        Branch branch;
        branch.BranchID = b[0];
        branch.m_fromBusIndex = b[1];
        branch.m_toBusIndex = b[2];
        d.BranchV.push_back(branch);
    }
    ASSERT_EQ(c.m_reader.GetLossInterface(&d), 0);
    const LossInterface& a10 = d.LoadAreaV[0].m_lossInterface;
    const LossInterface& a12 = d.LoadAreaV[1].m_lossInterface;
    const LossInterface& a15 = d.LoadAreaV[2].m_lossInterface;
    EXPECT_TRUE(a10.m_monitored);
    EXPECT_EQ(a10.m_name, "A10");
    EXPECT_EQ(a10.m_branchIDs, (std::vector<int>{1}));
    // The coefficient is 1 when the from bus lies inside and -1 when the to bus does. Branch 1
    // starts in A10 and ends in A15, so the two areas hold it with opposite signs.
    EXPECT_EQ(a10.m_coefficients, (std::vector<float>{1.0f}));
    EXPECT_EQ(a15.m_branchIDs, (std::vector<int>{1, 2}));
    EXPECT_EQ(a15.m_coefficients, (std::vector<float>{-1.0f, 1.0f}));
    // Branch 2 ends in A12, but an interface that is not monitored gets no members.
    EXPECT_FALSE(a12.m_monitored);
    EXPECT_EQ(a12.m_memberCount, 0);
    // Branch 1 joins two areas of North and is no border of the region; branch 2, at position 1,
    // is.
    EXPECT_EQ(d.RegionV[0].m_lossInterface.m_branchPositions, (std::vector<int>{1}));
    EXPECT_EQ(d.RegionV[1].m_lossInterface.m_coefficients, (std::vector<float>{-1.0f}));
    // South has no row, which leaves its ID at -1.
    EXPECT_EQ(d.RegionV[2].m_lossInterface.m_lossInterfaceID, -1);
    // Branch 1 is in the lists of two areas and still has 1 here, so the value is a mark and not a
    // count. Branch 3 crosses no border and stays at 0.
    EXPECT_EQ(d.BranchV[0].m_recorded, 1);
    EXPECT_EQ(d.BranchV[2].m_recorded, 0);
}

TEST(LossInterface, TheFirstRowOfARepeatedNameCountsAndQuotesNeedNoEscape) {
    AreaCase c;
    // The first two names differ only in case. Row 5 wins although it is not monitored and row 9
    // is, so the first match has to stand.
    c.Db().Execute("INSERT INTO LossInterface (LossInterfaceID, LossInterfaceName, Monitored) VALUES "
                   "(5, 'A10_Area', 0), (9, 'a10_AREA', -1), (11, 'O''Neil_Region', -1)");
    ASSERT_EQ(c.Load(), 0);
    TQData& d = c.D();
    // The name changes in memory after the load, so the lookup must go by RegionV and not by the
    // Region table. Its apostrophe would break a query that had the name pasted into its text.
    d.RegionV[0].m_regionName = "O'Neil";
    ASSERT_EQ(c.m_reader.GetLossInterface(&d), 0);
    EXPECT_EQ(d.LoadAreaV[0].m_lossInterface.m_lossInterfaceID, 5);
    EXPECT_FALSE(d.LoadAreaV[0].m_lossInterface.m_monitored);
    EXPECT_EQ(d.RegionV[0].m_lossInterface.m_lossInterfaceID, 11);
    EXPECT_TRUE(d.RegionV[0].m_lossInterface.m_monitored);
    EXPECT_EQ(d.RegionV[0].m_lossInterface.m_name, "O'Neil");
}

}  // namespace
