/*
 * Runs the FTRDef form against a seeded database and checks both what it shows and what it stores.
 * Rows are written before the form is constructed, because the constructor fills the pickers and
 * the PNode lists. Edits then live in the side objects returned by Of until Save writes them, so
 * the tests read the tables back with Count and Text. Answers must be queued in m_prompt before
 * the call that asks for them.
 */
#include "MarketFixture.h"

#include "app/core/market/FTRDef.h"

using tq::app::MsgResult;
using tq::app::market::FTRDef;
using tq::app::market::PNodeSide;

namespace tq::test {

class FTRDefTest : public MarketCase {
protected:
    // The base SetUp has to come first: the script updates a Region row and refers to buses that
    // must exist already.
    void SetUp() override {
        MarketCase::SetUp();
        // Generators on 101 and 102 and loads on 101 and 103 give the four bus kinds: 101 both,
        // 102 generator, 103 load, 104 neither. Element 999 has no bus, and number 3 serves as
        // both a Source and a Sink in FTR_Element so that a delete by number alone would show.
        m_db.ExecuteScript(
            "UPDATE Region SET ExternalSys = -1 WHERE RegionID = 2;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (1,'G',101),(2,'H',102);"
            "INSERT INTO PSSELoad (BusID, LoadID, PL, Status) VALUES (101,'1',5,-1),(103,'1',5,-1);"
            "INSERT INTO FTR_Source (ID, Name, SubType, Description) VALUES (3,'S3','Hub',' '),(7,'S7','Hub',' ');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (3,1,101,1),(3,1,999,2);"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern) VALUES "
            "(1,'C1','2020-01-01','2020-12-31',10,'All');"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (1,'Source',3,1),"
            "(1,'Sink',3,1),(1,'Source',7,1);");
    }
    // The index is not checked, so c must be below the number of cells in each row.
    std::vector<std::string> Column(const std::vector<tq::app::market::ListRow>& rows, std::size_t c) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.cells[c]);
        return out;
    }
    using V = std::vector<std::string>;
};

TEST_F(FTRDefTest, PickersAndStoredElements) {
    FTRDef form(m_db, m_prompt);
    // Buses of the external region South are not offered; its area is.
    EXPECT_EQ(Column(form.buses, 0), (V{"101", "102", "103", "104"}));
    EXPECT_EQ(Column(form.buses, 3), (V{"MIX", "GEN", "LOD", "NONE"}));
    EXPECT_EQ(form.areas.size(), 3u);
    auto& src = form.Of(PNodeSide::Source);
    ASSERT_EQ(src.entries.size(), 2u);
    EXPECT_EQ(src.selected, 0);
    EXPECT_EQ(src.subType, "Hub");
    ASSERT_EQ(src.elements.size(), 2u);
    EXPECT_EQ(src.elements[0].cells, (V{"101", "A", "BUS", "1"}));
    EXPECT_EQ(src.elements[1].cells[1], "");  // a bus that no longer exists
    // The missing bus still counts: 1 + 2 = 3.
    EXPECT_EQ(src.totalWeight, "3");
    EXPECT_TRUE(form.Of(PNodeSide::Sink).entries.empty());
}

// Stored weights show as the default text of a double: fifteen significant
// digits, an exponent in capitals.
TEST_F(FTRDefTest, StoredWeightsShowAsDoubles) {
    struct Case {
        double stored;
        const char* shown;
    };
    // 0.1 + 0.2 is stored as 0.30000000000000004, and rounding to fifteen digits leaves 0.3.
    for (const Case& c : {Case{2, "2"}, Case{0.1 + 0.2, "0.3"}, Case{1.0 / 3, "0.333333333333333"}, Case{0.00001, "1E-05"}}) {
        // The update comes before the form is built because stored weights are read on
        // construction; an open form would keep the old text.
        m_db.Execute("UPDATE FTR_Source_Element SET Weight = ?1 WHERE ElementID = 999", {c.stored});
        FTRDef form(m_db, m_prompt);
        const auto& src = form.Of(PNodeSide::Source);
        ASSERT_EQ(src.elements.size(), 2u);
        EXPECT_EQ(src.elements[1].cells[3], c.shown) << c.stored;
    }
}

TEST_F(FTRDefTest, ElementsWeightsAndOneCategory) {
    FTRDef form(m_db, m_prompt);
    auto& src = form.Of(PNodeSide::Source);
    // Removal goes by row in the element list, so {1} is the missing bus 999, not a bus number.
    form.RemoveElements(PNodeSide::Source, {1});
    // The 1 asks for buses and the indices are rows of the bus picker: 101 is skipped as a
    // duplicate and 102 is appended.
    form.AddElements(PNodeSide::Source, 1, {0, 1});  // 101 is there already
    EXPECT_EQ(Column(src.elements, 0), (V{"101", "102"}));
    m_prompt.QueueText("0.5");
    ASSERT_TRUE(form.EditWeight(PNodeSide::Source, 1));
    EXPECT_EQ(src.totalWeight, "1.5");
    // The sum shows as a single's default text.
    m_prompt.QueueText("12345678");
    ASSERT_TRUE(form.EditWeight(PNodeSide::Source, 1));
    // 1 + 12345678 = 12345679, which seven significant digits turn into 1.234568E+07.
    EXPECT_EQ(src.totalWeight, "1.234568E+07");
    m_prompt.QueueText("0.5");
    ASSERT_TRUE(form.EditWeight(PNodeSide::Source, 1));
    // A refused answer leaves the weight alone: row 1 is still 0.5 when it is saved below.
    for (const char* bad : {"abc", "-1"}) {
        m_prompt.QueueText(bad);
        EXPECT_FALSE(form.EditWeight(PNodeSide::Source, 1));
    }
    EXPECT_EQ(m_prompt.Messages(), (V{"Please input numeric value!", "Please input positive value!"}));
    // Zero is accepted, so the lower bound is inclusive.
    m_prompt.QueueText("0");
    EXPECT_TRUE(form.EditWeight(PNodeSide::Source, 0));

    form.AddElements(PNodeSide::Source, 2, {0});  // area 1: another category
    EXPECT_FALSE(form.Save(PNodeSide::Source));
    EXPECT_EQ(LastMessage(), "Program only allow selections in one category.\nPlease modify the selection.");
    // The refused Save wrote nothing: the table still holds 999, although the form dropped it
    // above.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementID) FROM FTR_Source_Element WHERE SourceID = 3"), "101,999");

    form.RemoveElements(PNodeSide::Source, {2});
    ASSERT_TRUE(form.Save(PNodeSide::Source));
    // Save replaces the whole set of rows: 999 is gone, 102 is new, and the weights come back as
    // reals.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementID || ':' || ElementType || ':' || Weight) FROM FTR_Source_Element "
                   "WHERE SourceID = 3"),
              "101:1:0.0,102:1:0.5");
    // Switching away and back keeps what was saved, drops what was not.
    m_prompt.QueueText("2");
    // This edit is never saved. Selecting the other entry and returning reloads the elements from
    // the table, so row 0 shows 0 again and not 2.
    form.EditWeight(PNodeSide::Source, 0);
    form.SelectPNode(PNodeSide::Source, 1);
    form.SelectPNode(PNodeSide::Source, 0);
    EXPECT_EQ(Column(src.elements, 3), (V{"0", "0.5"}));

    // An empty list is a valid state to save and clears the stored elements; the one-category
    // check does not refuse it.
    src.elements.clear();
    ASSERT_TRUE(form.Save(PNodeSide::Source));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Source_Element WHERE SourceID = 3"), 0);
}

TEST_F(FTRDefTest, AddAndDeletePNodes) {
    FTRDef form(m_db, m_prompt);
    // The name is asked first, then the subtype; both are trimmed before they are stored.
    m_prompt.QueueText(" New ");
    m_prompt.QueueText(" Hub ");
    ASSERT_TRUE(form.AddPNode(PNodeSide::Source));
    // The largest source ID is 7, so the new one gets 8.
    EXPECT_EQ(Text("SELECT ID || ':' || Name || ':' || SubType FROM FTR_Source WHERE Name = 'New'"), "8:New:Hub");
    EXPECT_EQ(form.Of(PNodeSide::Source).entries[form.Of(PNodeSide::Source).selected].name, "New");
    // Both answers are taken before the name is compared. Otherwise "x" would still be queued and
    // become the name of the sink added next.
    m_prompt.QueueText("S3");
    m_prompt.QueueText("x");
    EXPECT_FALSE(form.AddPNode(PNodeSide::Source));
    EXPECT_EQ(LastMessage(), "The new source name is already exsiting in present source list.\nPlease change the name.");
    m_prompt.QueueText("K");
    m_prompt.QueueText("Hub");
    ASSERT_TRUE(form.AddPNode(PNodeSide::Sink));
    // Count returns the ID itself here: the first sink in an empty table gets 1.
    EXPECT_EQ(Count("SELECT ID FROM FTR_Sink WHERE Name = 'K'"), 1);

    form.SelectPNode(PNodeSide::Source, 1);  // S3 (names: New, S3, S7)
    ASSERT_EQ(form.Of(PNodeSide::Source).entries[1].name, "S3");
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.DeletePNode(PNodeSide::Source));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Source WHERE ID = 3"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Source_Element WHERE SourceID = 3"), 0);
    // Only the pair Source and 3 is removed from FTR_Element. Sink 3 shares the number and stays,
    // as does the CRR that used the source.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementType || ElementID) FROM FTR_Element"), "Sink3,Source7");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR"), 1);
}

TEST_F(FTRDefTest, StoredElementsOfAnotherTypeAreSavedWithTheirType) {
    // A type this form never writes is shown by its number and written back as it
    // was; only a mixed list is refused.
    m_db.Execute(
        "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (5,4,101,1),(5,4,102,2)");
    m_db.Execute("INSERT INTO FTR_Sink (ID, Name, SubType, Description) VALUES (5,'K5','Hub',' ')");
    FTRDef form(m_db, m_prompt);
    auto& sink = form.Of(PNodeSide::Sink);
    ASSERT_EQ(Column(sink.elements, 2), (V{"4", "4"}));
    m_prompt.QueueText("3");
    ASSERT_TRUE(form.EditWeight(PNodeSide::Sink, 1));
    ASSERT_TRUE(form.Save(PNodeSide::Sink));
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementID || ':' || ElementType || ':' || Weight) FROM FTR_Sink_Element "
                   "WHERE SinkID = 5"),
              "101:4:1.0,102:4:3.0");
    // Bus row 2 has type 1, which makes the list 4, 4, 1 and therefore mixed.
    form.AddElements(PNodeSide::Sink, 1, {2});
    EXPECT_FALSE(form.Save(PNodeSide::Sink));
    EXPECT_EQ(LastMessage(), "Program only allow selections in one category.\nPlease modify the selection.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Sink_Element WHERE SinkID = 5"), 2);
}

TEST_F(FTRDefTest, ElementsWithImportedPrices) {
    m_db.Execute("INSERT INTO LMP_Element_NonSimulation (ID, Name, Type, Year) VALUES (9,'Ext','Bus',2020),"
                 "(4,'Hub','Zone',2020),(5,'Far','Area',2020),(6,'Odd','Other',2020)");
    // The form opens with the network's own pickers; the load call replaces their rows with the
    // imported ones, sorted by Type. The row of type 'Other' appears in none of the three lists.
    FTRDef form(m_db, m_prompt);
    form.LoadNonSimulationElements();
    EXPECT_EQ(Column(form.buses, 0), (V{"9"}));
    EXPECT_EQ(Column(form.zones, 1), (V{"Hub"}));
    EXPECT_EQ(Column(form.areas, 1), (V{"Far"}));
}

}  // namespace tq::test
