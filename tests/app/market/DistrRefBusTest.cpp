/*
 * Drives the form that chooses distributed reference buses, from the search for candidates to the
 * rows written to DistributedReference. The form reads the database when it is constructed, so a
 * test that needs other stored rows changes them first. Search fills the candidates, and the move
 * methods carry rows between candidates and reference; both lists live in memory, where the tests
 * also edit them directly. Save then writes the reference list to the table. Messages and typed
 * answers pass through m_prompt, and focus names the field that a failed search points to.
 */
#include "MarketFixture.h"

#include "app/core/market/EditDistrRefBus.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using tq::app::market::EditDistrRefBus;
using tq::app::market::RefBusFilter;

namespace tq::test {

class DistrRefBusTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        // Units on 101 (120 MW) and 104 (two of 60 MW), loads on 102 and 201
        // (two records of 30 MW on 201), 202 out of service.
        m_db.ExecuteScript(
            "UPDATE Bus SET Type = 1; UPDATE Bus SET Type = 4 WHERE BusID = 202;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, LoadAreaID, PSSEMaxCap, "
            "InitialDispatch, ServiceStatus) VALUES (1,'G1',101,1,1,120,50,-1),(2,'G2',104,1,2,60,10,-1),"
            "(3,'G3',104,1,2,60,20,-1);"
            "INSERT INTO PSSELoad (BusID, LoadID, PL, IP, YP, Status) VALUES (102,'1',40,0,0,-1),"
            "(201,'1',30,0,0,-1),(201,'2',30,0,0,-1);");
    }
    static std::vector<std::string> Ids(const std::vector<tq::app::market::ListRow>& rows) {
        std::vector<std::string> ids;
        for (const auto& r : rows) ids.push_back(r.cells[0]);
        return ids;
    }
    // Leaves the other filter fields at their defaults. A kv of 0 lets each voltage through,
    // because the filter asks for a BaseKV at or above it.
    RefBusFilter Only(bool empty, bool gen, bool load) {
        RefBusFilter f;
        f.emptyBus = empty;
        f.genBus = gen;
        f.loadBus = load;
        f.kv = "0";
        return f;
    }
    using V = std::vector<std::string>;
};

TEST_F(DistrRefBusTest, CandidatesByKind) {
    EditDistrRefBus form(m_db, m_prompt);
    EXPECT_EQ(form.AreaNames(), (V{"All", "N1", "N2", "S1"}));
    EXPECT_EQ(form.Voltages(), (V{"115", "230", "345"}));
    struct Case {
        RefBusFilter filter;
        V ids;
    };
    // Bus 104 has 60 + 60 = 120 MW, which would pass as a sum, but neither unit is above 100; only
    // the 120 MW unit on 101 is.
    RefBusFilter gen100 = Only(false, true, false);
    gen100.genRelation = ">";
    gen100.genCap = "100";  // one unit above 100 MW, not the sum
    RefBusFilter load35 = Only(false, false, true);
    load35.load = "35";  // each load record on its own: 201 has 2 x 30
    RefBusFilter high = Only(true, true, true);
    high.kv = "230";  // BaseKV >= 230
    RefBusFilter south = Only(true, true, true);
    south.areas = {"S1"};
    RefBusFilter north = Only(true, true, true);
    north.regions = {"North"};
    const std::vector<Case> cases{
        {Only(true, false, false), {"103"}},
        {Only(false, true, false), {"101", "104"}},
        {gen100, {"101"}},
        {load35, {"102"}},
        {Only(false, false, true), {"102", "201"}},
        {Only(true, true, true), {"101", "102", "103", "104", "201"}},
        {high, {"101", "102", "104", "201"}},
        {south, {"201"}},
        {north, {"101", "102", "103", "104"}},
        {Only(false, false, false), {}},
    };
    // One form serves all the cases, so each search has to replace the candidates of the one
    // before.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(form.Search(cases[i].filter)) << i << " " << LastMessage();
        EXPECT_EQ(Ids(form.candidates), cases[i].ids) << i;
    }
    RefBusFilter bad = Only(true, true, true);
    bad.voltageRelation = "= 0 OR 1 =";
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(LastMessage().rfind("Filter Error: ", 0), 0u);
    EXPECT_EQ(m_prompt.Shown().back().icon, tq::app::MsgIcon::None);
    bad = Only(true, true, true);
    bad.load = "";
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(LastMessage(), "Please fill out the base load value.");
    EXPECT_EQ(form.focus, "txtLoad");
    bad = Only(true, true, true);
    bad.genCap = "";
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(LastMessage(), "Please fill out the base unit capacity value.");
    EXPECT_EQ(form.focus, "txtGenCap");
    bad = Only(true, true, true);
    bad.load = "1.2.3";
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(LastMessage(), "Filter Error: The base load value '1.2.3' is not a number.");
    bad = Only(true, true, true);
    bad.kv = "";  // a case without buses offers no voltage: the filter fails as a query would
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(LastMessage(), "Filter Error: The voltage value '' is not a number.");
    bad = Only(true, true, true);
    bad.areas.clear();
    EXPECT_FALSE(form.Search(bad));
    EXPECT_EQ(form.focus, "");
}

// A database error while the form loads is told as "Form_Load: " and its
// description; the form keeps what was read.
TEST_F(DistrRefBusTest, LoadingErrorIsToldAsFormLoad) {
    m_db.Execute("DROP TABLE DistributedReference");
    EditDistrRefBus form(m_db, m_prompt);
    EXPECT_EQ(LastMessage().rfind("Form_Load: ", 0), 0u) << LastMessage();
    EXPECT_EQ(m_prompt.Shown().back().icon, tq::app::MsgIcon::None);
    // More than one name means that areas were read besides All before the missing table stopped
    // the loading.
    EXPECT_GT(form.AreaNames().size(), 1u);
    EXPECT_TRUE(form.reference.empty());
}

TEST_F(DistrRefBusTest, MovesWeightsAndLabels) {
    EditDistrRefBus form(m_db, m_prompt);
    EXPECT_EQ(form.AvailableLabel(), "No Available Bus:");
    EXPECT_EQ(form.SelectedLabel(), "No Distributed Reference Bus:");
    ASSERT_TRUE(form.Search(Only(true, true, true)));
    form.AddCandidates({0, 1});
    // The second search lists 101 and 102 again although they are already chosen. Adding row 0
    // then takes 101 off the candidates, 5 - 1 = 4, without a second reference row.
    ASSERT_TRUE(form.Search(Only(true, true, true)));
    form.AddCandidates({0});  // 101 again: still one row
    EXPECT_EQ(Ids(form.reference), (V{"101", "102"}));
    EXPECT_EQ(form.AvailableLabel(), " Available Buses:4");
    EXPECT_EQ(form.SelectedLabel(), "Distributed Reference Buses: 2");
    EXPECT_EQ(form.reference[0].cells[3], "1");

    // Each EditWeight call takes the next answer. The text and the negative number are refused
    // with a message, zero is accepted, and the empty answer changes nothing and gives no message.
    m_prompt.QueueText("abc");
    m_prompt.QueueText("-1");
    m_prompt.QueueText("0");
    m_prompt.QueueText("");
    EXPECT_FALSE(form.EditWeight(0));
    EXPECT_FALSE(form.EditWeight(0));
    EXPECT_TRUE(form.EditWeight(0));
    EXPECT_FALSE(form.EditWeight(0));
    EXPECT_EQ(m_prompt.Messages(), (V{"Please input numeric value!", "Please input positive value!"}));
    EXPECT_EQ(form.reference[0].cells[3], "0");

    form.RemoveReference(1);  // 102 is among the candidates already
    EXPECT_EQ(Ids(form.reference), (V{"101"}));
    EXPECT_EQ(form.candidates.size(), 4u);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Text("SELECT BusID || ':' || Weight FROM DistributedReference"), "101:0.0");
    form.RemoveAll();
    // Bus 101 had left the candidates, so it comes back as the fifth: 4 + 1.
    EXPECT_EQ(form.candidates.size(), 5u);
    // ">>" takes the candidates from the last to the first.
    const V before = Ids(form.candidates);
    form.AddAll();
    EXPECT_TRUE(form.candidates.empty());
    EXPECT_EQ(Ids(form.reference), V(before.rbegin(), before.rend()));
    // "<<" puts every row back without looking for the bus among the
    // candidates; ">>" then takes each bus once.
    ASSERT_TRUE(form.Search(Only(true, true, true)));
    form.RemoveAll();
    EXPECT_TRUE(form.reference.empty());
    // The search gave 5 candidates and the 5 reference rows were added to them, so each bus is
    // listed twice.
    EXPECT_EQ(form.candidates.size(), 10u);
    form.AddAll();
    EXPECT_TRUE(form.candidates.empty());
    EXPECT_EQ(Ids(form.reference).size(), 5u);
}

TEST_F(DistrRefBusTest, SaveIsAllOrNothing) {
    m_db.Execute("INSERT INTO DistributedReference (BusID, Weight) VALUES (104, 2)");
    EditDistrRefBus form(m_db, m_prompt);
    ASSERT_EQ(Ids(form.reference), (V{"104"}));
    // Rows pushed straight into the list do not pass through AddCandidates, so the same bus can
    // reach Save twice.
    form.reference.push_back({{"101", "A", "230", "1"}});
    form.reference.push_back({{"101", "A", "230", "1"}});
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(LastMessage().rfind("Search: ", 0), 0u);
    form.reference.pop_back();
    form.reference.back().cells[3] = "heavy";
    EXPECT_FALSE(form.Save());
    // Both failed saves leave the stored row for 104 as it was. Joining the rows into one string
    // checks their number and content together.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BusID || ':' || Weight) FROM DistributedReference"), "104:2.0");
    form.reference.back().cells[3] = " 0.5 ";
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BusID || ':' || Weight) FROM DistributedReference"), "104:2.0,101:0.5");
}

TEST_F(DistrRefBusTest, ExportAndImport) {
    // With 9999 as its maximum, a unit is counted by its InitialDispatch: the export shows 10 + 20
    // = 30 for 104, while 101 keeps its 120.
    m_db.Execute("UPDATE Generator SET PSSEMaxCap = 9999 WHERE BusID = 104");
    m_db.Execute("INSERT INTO DistributedReference (BusID, Weight) VALUES (101, 0.25), (104, 1), (201, 2)");
    EditDistrRefBus form(m_db, m_prompt);
    const auto path = (m_folder / "DistrRefBuses.csv").string();
    form.ExportTo(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "DISTRIBUTED_REFERENCE_BUS,Please don't change this row, otherwise this file may not be valid "
              "anymore!\r\n"
              "BusID,Name,Voltage,Total_PSSELoad,Total_Gen_Cap,Weighting Factor\r\n"
              "101,A,230,0,120,0.25\r\n"
              "104,D,345,0,30,1\r\n"
              "201,E,230,60,0,2\r\n");

    form.reference.clear();
    ASSERT_TRUE(form.ImportFrom(path));
    EXPECT_EQ(Ids(form.reference), (V{"101", "104", "201"}));
    EXPECT_EQ(form.reference[0].cells[3], "0.25");

    // The keyword on the first line is matched with its letter case, and a refused file leaves the
    // three rows in place.
    std::ofstream(m_folder / "lower.csv") << "distributed_reference_bus,x\nBusID\n202,F,115,0,0,1\n";
    EXPECT_FALSE(form.ImportFrom((m_folder / "lower.csv").string()));
    EXPECT_EQ(LastMessage(), "Selected file is not in the proper format!");
    EXPECT_EQ(form.reference.size(), 3u);

    // The comma inside the quotes belongs to the name, and lines may end in \n alone. A successful
    // import replaces the three rows with this one; the two totals in the file are not kept in the
    // row.
    std::ofstream(m_folder / "quoted.csv") << "DISTRIBUTED_REFERENCE_BUS,x\nBusID\n\"202\",\"F, south\",115,0,0,3\n";
    ASSERT_TRUE(form.ImportFrom((m_folder / "quoted.csv").string()));
    ASSERT_EQ(form.reference.size(), 1u);
    EXPECT_EQ(form.reference[0].cells, (V{"202", "F, south", "115", "3"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DistributedReference"), 3);  // only OK writes

    std::ofstream(m_folder / "short.csv") << "DISTRIBUTED_REFERENCE_BUS,x\nBusID\n202,F\n";
    EXPECT_FALSE(form.ImportFrom((m_folder / "short.csv").string()));
    EXPECT_NE(LastMessage().find("line 3"), std::string::npos) << LastMessage();
    EXPECT_EQ(form.reference.size(), 1u);
}

}  // namespace tq::test
