// Mapping units to PowerDat plants: the data set is an SQLite file named
// powerdat.MDB in the case folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/shell/AppContext.h"
#include "app/core/units/PowerDatMapper.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// The fixture builds a case with four units on three buses and, beside it, an SQLite data set of
// plants. The mapper opens both and copies the units into the data set's MapResult table. From
// there a capacity range selects the buses, a bus gives its units and a search text, Search ranks
// the plants, a double-click assigns one to a unit, and Apply writes the assignments to MapResult,
// which Export turns into CSV. Each step needs the one before it.
class PowerDat : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        m_context.CasePath = m_case->Folder();
        Db().Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'East')");
        Db().Execute("INSERT INTO PSSEZone (PSSEZoneID, PSSEZoneName) VALUES (1, 'Z1')");
        Db().Execute("UPDATE Bus SET PSSEAreaID = 1, PSSEZoneID = 1, Name = 'Bay Bend'");
        // Bus 101: 300 + 200 = 500 MW; bus 102: 2000.5 MW; bus 201: 700 MW.
        const struct {
            long long key;
            const char* name;
            long long bus;
            double cap;
        } units[] = {{1, "Bay Bend 1", 101, 300}, {2, "Bay Bend 2", 101, 200}, {3, "O'Brien", 102, 2000.5},
                     {4, "Mid", 201, 700}};
        for (const auto& u : units) {
            Unit(u.key, u.name, 1, u.bus, 1, std::to_string(u.key));
            // The status of -1 stands for true and comes out as "True" in the export.
            Db().Execute("UPDATE Generator SET PSSEMaxCap = ?1, ServiceStatus = -1 WHERE GeneratorKey = ?2",
                         {u.cap, u.key});
        }
        m_path = m_case->Folder() + "/powerdat.MDB";
        // This connection is local, so it is closed before a test opens the mapper on the same
        // file.
        tq::db::Connection data(m_path, tq::db::OpenMode::Create);
        // MapResult starts empty so that the mapper has to fill it. One plant starts as used,
        // which lets a test see that mark being cleared.
        data.ExecuteScript(
            "CREATE TABLE Plant (PlantName TEXT, Capacity DOUBLE, PM TEXT, State TEXT, SubNERC TEXT, Company TEXT, "
            "Used BOOLEAN);"
            "CREATE TABLE MapResult (TQUnitName TEXT, BusID INTEGER, UnitID TEXT, Status BOOLEAN, Dispatch DOUBLE, "
            "Capacity DOUBLE, Matched BOOLEAN, PlantName TEXT, PM TEXT);"
            "INSERT INTO Plant VALUES ('Big Bend', 1800, 'ST', 'FL', 'FRCC', 'TECO, Inc', -1);"
            "INSERT INTO Plant VALUES ('Crist', 900, 'CT', 'FL', 'SERC', 'Gulf', 0);");
    }
    std::string m_path;
};

TEST_F(PowerDat, ScoresCountCharactersInOrder) {
    // The text is walked once, ignoring case, and each character is looked for after the last
    // match in the name. In "cab" the c uses up all of "ABC", so a and b find nothing and the
    // score is 1. In "a c" the blank is passed over and both letters count.
    struct Case {
        const char* name;
        const char* text;
        int score;
    } cases[] = {{"Bay Bend", "bb", 2}, {"Big Bend", "bb", 2}, {"ABC", "cab", 1}, {"ABC", "a c", 2}, {"ABC", "", 0}};
    for (const Case& c : cases) EXPECT_EQ(ScorePlantName(c.name, c.text), c.score) << c.name << "/" << c.text;
}

TEST_F(PowerDat, RangesAndTheFileFoundWhateverItsCase) {
    // Lower bounds are exclusive and upper ones inclusive: 500 belongs to range 2 and not to range
    // 1, while 2000 is still in range 1 and 2000.5 falls in range 0.
    EXPECT_TRUE(InCapacityRange(2, 500));
    EXPECT_FALSE(InCapacityRange(1, 500));
    EXPECT_TRUE(InCapacityRange(0, 2000.5));
    EXPECT_TRUE(InCapacityRange(1, 2000));
    EXPECT_FALSE(InCapacityRange(7, 0));
    const auto found = FindPowerDat(m_case->Folder());
    ASSERT_TRUE(found);
    EXPECT_EQ(std::filesystem::path(*found).filename(), "powerdat.MDB");
    std::filesystem::remove(*found);
    EXPECT_FALSE(FindPowerDat(m_case->Folder()));
}

TEST_F(PowerDat, AnEmptyMappingIsFilledAndTheBusesListed) {
    PowerDatMapper m(m_context, m_prompt, m_path);
    EXPECT_EQ(m.Data().Scalar("SELECT COUNT(*) FROM MapResult").AsInt64(), 4);
    // The plant stored as used is free again, because the new mapping has no matches yet.
    EXPECT_EQ(m.Data().Scalar("SELECT COUNT(*) FROM Plant WHERE Used <> 0").AsInt64(), 0);
    ASSERT_EQ(m.buses.size(), 1u);  // "> 500MW": bus 201
    EXPECT_EQ(m.buses[0].busId, 201);
    EXPECT_EQ(m.buses[0].matched, "0 out of 1");
    // The range applies to the total of a bus: 300 + 200 = 500 MW puts bus 101 here.
    ASSERT_TRUE(m.SetRange(2));
    ASSERT_EQ(m.buses.size(), 1u);
    EXPECT_EQ(m.buses[0].busId, 101);
    ASSERT_TRUE(m.SetRange(0));
    ASSERT_EQ(m.buses.size(), 1u);
    EXPECT_EQ(m.buses[0].busId, 102);
    // The case is only read.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator"), 4);
}

TEST_F(PowerDat, MatchApplyAndExport) {
    PowerDatMapper m(m_context, m_prompt, m_path);
    m.Apply();  // before any bus: nothing
    ASSERT_TRUE(m.SetRange(0));
    m.SelectBus(0);
    ASSERT_EQ(m.units.size(), 1u);
    EXPECT_EQ(m.units[0].allowUpdate, "Yes");
    EXPECT_EQ(m.searchText, "Bay Bend");
    m.Search();
    // Both plants are listed, even the one that shares no letter with the search text. The best
    // score comes first.
    ASSERT_EQ(m.candidates.size(), 2u);
    EXPECT_EQ(m.candidates[0].score, 5);  // "Bay Bend" in "Big Bend": B, B, e, n, d
    // Answers that name no candidate's ID match nothing.
    for (const char* answer : {"1.5", "0", "", "abc", "3"}) {
        m_prompt.QueueText(std::string(answer));
        m.DoubleClickUnit(0);
        EXPECT_EQ(m.units[0].matched, "No") << answer;
        EXPECT_EQ(m.units[0].allowUpdate, "Yes") << answer;
    }
    m_prompt.QueueText(std::string("1"));
    m.DoubleClickUnit(0);
    EXPECT_EQ(m.units[0].plantName, "Big Bend");
    EXPECT_EQ(m.units[0].matched, "Yes");
    m.Apply();  // the name holds an apostrophe
    EXPECT_EQ(m.buses[0].matched, "1 out of 1");
    EXPECT_EQ(m.Data().Scalar("SELECT PlantName || '/' || PM FROM MapResult WHERE TQUnitName = 'O''Brien'").AsText(),
              "Big Bend/ST");
    // A matched row's first double-click only unlocks it.
    m.SelectBus(0);
    EXPECT_EQ(m.units[0].allowUpdate, "No");
    // No answer is queued, since this click opens no input box.
    m.DoubleClickUnit(0);
    EXPECT_EQ(m.units[0].allowUpdate, "Yes");
    EXPECT_EQ(m.units[0].matched, "Yes");
    // Apply stores " " for an empty name.
    ASSERT_TRUE(m.SetRange(2));
    m.SelectBus(0);
    m.Apply();
    EXPECT_EQ(m.Data().Scalar("SELECT PlantName || '|' || PM FROM MapResult WHERE TQUnitName = 'Bay Bend 1'").AsText(),
              " | ");

    const std::string out = m_case->Folder() + "/MapPowerDat.csv";
    m_prompt.QueuePath(out);
    ASSERT_TRUE(m.Export());
    EXPECT_EQ(m_prompt.Messages().back(), "Data exported successfully!");
    // Binary mode keeps the carriage returns on every platform. getline removes only the line
    // feed, so the expected lines end in "\r".
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream lines(text.str());
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    EXPECT_EQ(header, "TQUnitName,BusID,UnitID,Status,Dispatch,Capacity,Matched,PlantName,PM\r");
    EXPECT_EQ(first, "O'Brien,102,3,True,,2000.5,True,Big Bend,ST\r");
}

TEST_F(PowerDat, EmptyExportWritesNoFileAndBadFilesAreNamed) {
    {
        PowerDatMapper m(m_context, m_prompt, m_path);
        // The constructor has just filled the table, so it must be emptied afterwards to get an
        // export without rows.
        m.Data().Execute("DELETE FROM MapResult");
        const std::string out = m_case->Folder() + "/empty.csv";
        m_prompt.QueuePath(out);
        ASSERT_TRUE(m.Export());
        EXPECT_EQ(m_prompt.Messages().back(), "Data exported successfully!");
        EXPECT_FALSE(std::filesystem::exists(out));
        m_prompt.QueuePath(std::nullopt);
        EXPECT_FALSE(m.Export());
        // The success message of the first export is still in the list, so this holds only if the
        // cancelled export shows something newer.
        EXPECT_NE(m_prompt.Messages().back(), "Data exported successfully!");
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // mapper opens the file.
    std::ofstream(m_case->Folder() + "/PowerDat.mdb", std::ios::binary) << "Standard Jet DB";
    try {
        PowerDatMapper bad(m_context, m_prompt, m_case->Folder() + "/PowerDat.mdb");
        // FAIL ends the test by returning, not by throwing, so the handler below sees only the
        // mapper's own error.
        FAIL() << "opened a file that is no SQLite database";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("PowerDat.mdb"), std::string::npos) << e.what();
    }
}

}  // namespace
