/*
 * Drives the FTRPair form, which lists CRRs and attaches sources and sinks to the current one.
 * PNode edits stay in curSources and curSinks until the form writes them back, which happens on
 * switching to another CRR, on Add and on Close, but not on Unload. Close and Unload also mark the
 * buses behind the PNodes for clearing price monitoring. Each test seeds rows, builds the form,
 * queues prompt answers and then compares the lists with the tables.
 */
#include "MarketFixture.h"

#include "app/core/market/FTRPair.h"

using tq::app::market::FTRPair;

namespace tq::test {

class FTRPairTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        // Monitoring is cleared on all buses first, so a mark found later comes from the form. CRR
        // 7 refers to source 5, which has no FTR_Source row, and source 2 holds an element of type
        // 2, not a bus.
        m_db.ExecuteScript(
            "UPDATE Bus SET ClearingPriceMonitored = 0;"
            "INSERT INTO FTR_Source (ID, Name, SubType) VALUES (1,'S1','Hub'),(2,'S2','Gen');"
            "INSERT INTO FTR_Sink (ID, Name, SubType) VALUES (1,'K1','Load');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID) VALUES (1,1,101),(2,2,102);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID) VALUES (1,1,201);"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
            "(7,'C7','2020-01-01','2020-12-31',10,'All','Obligation'),(9,'C9','2020-01-01','2020-06-30',5,'All','Option');"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (7,'Source',1,1),"
            "(7,'Sink',1,1),(7,'Source',5,1);");
    }
    using V = std::vector<std::string>;
};

TEST_F(FTRPairTest, TimePatternsByParameter90) {
    struct Case {
        const char* value;
        V patterns;
    };
    for (const Case& c : {Case{"1", {"All", "PeakWD", "PeakWE", "Offpeak"}}, Case{"0", {"All", "Onpeak", "Offpeak"}},
                          Case{nullptr, {"All", "Onpeak", "Offpeak"}}}) {
        // The row is removed on every pass, so the nullptr case runs with no parameter at all; it
        // must give the same patterns as "0".
        m_db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 90");
        if (c.value)
            m_db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (90, 'CRR Peak', ?1)",
                         {c.value});
        // A new form is needed for each case because the patterns are filled in on construction.
        FTRPair form(m_db, m_prompt);
        EXPECT_EQ(form.timePatterns, c.patterns) << (c.value ? c.value : "none");
        EXPECT_EQ(form.hedgeTypes, (V{"Obligation", "Option"}));
    }
}

TEST_F(FTRPairTest, ShowsTheFirstCRRAndWritesBackOnSwitch) {
    FTRPair form(m_db, m_prompt);
    ASSERT_EQ(form.crrs.size(), 2u);
    EXPECT_EQ(form.FrameCaption(), "CRR: C7");
    ASSERT_EQ(form.curSources.size(), 1u);  // source 5 no longer exists
    EXPECT_EQ(form.curSources[0].cells, (V{"1", "S1", "Hub", "1"}));
    // The first argument picks the side, false for sources and true for sinks, and the indices are
    // rows of the picker.
    form.AddPNodes(false, {0, 1});  // S1 again: one row
    EXPECT_EQ(form.curSources.size(), 2u);
    m_prompt.QueueText(" 0.5 ");
    ASSERT_TRUE(form.EditWeight(false, 1));
    // Leaving a CRR writes its PNodes back before the lists are refilled, so the 0.5 can be read
    // again after returning to row 0.
    form.ClickCRR(1);
    EXPECT_EQ(form.FrameCaption(), "CRR: C9");
    EXPECT_TRUE(form.curSources.empty());
    form.ClickCRR(0);
    ASSERT_EQ(form.curSources.size(), 2u);
    EXPECT_EQ(form.curSources[1].cells[3], "0.5");
    // The write-back replaces the stored rows with those shown, which also drops the reference to
    // the missing source 5.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7 AND ElementID = 5"), 0);

    // Close keeps the edits and marks the buses.
    m_prompt.QueueText("0.25");
    ASSERT_TRUE(form.EditWeight(true, 0));
    form.Close();
    EXPECT_EQ(Text("SELECT ElementWeight FROM FTR_Element WHERE FTRID = 7 AND ElementType = 'Sink'"), "0.25");
    // The inner query sorts because GROUP_CONCAT alone promises no order. Bus 102 stays unmarked
    // even with S2 attached, since that element is not of the bus type.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BusID) FROM (SELECT BusID FROM Bus WHERE ClearingPriceMonitored = -1 "
                   "ORDER BY BusID)"),
              "101,201");
}

// The window frame runs only the unload step: the current CRR's unsaved
// PNode edits are dropped, the element buses are marked all the same.
TEST_F(FTRPairTest, UnloadMarksBusesWithoutWritingBack) {
    FTRPair form(m_db, m_prompt);
    form.AddPNodes(false, {1});
    m_prompt.QueueText("0.25");
    ASSERT_TRUE(form.EditWeight(true, 0));
    form.Unload();
    // The three seeded rows remain, the one for the missing source 5 included, because nothing was
    // written back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7 AND ElementID = 2"), 0);
    EXPECT_EQ(Text("SELECT ElementWeight FROM FTR_Element WHERE FTRID = 7 AND ElementType = 'Sink'"), "1");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(BusID) FROM (SELECT BusID FROM Bus WHERE ClearingPriceMonitored = -1 "
                   "ORDER BY BusID)"),
              "101,201");
}

// A PNode's stored weight shows as the default text of a double.
TEST_F(FTRPairTest, PNodeWeightsShowAsDoubles) {
    // The sum is stored as 0.30000000000000004, so the raw value would show more digits than the
    // expected 0.3.
    m_db.Execute("UPDATE FTR_Element SET ElementWeight = ?1 WHERE FTRID = 7 AND ElementType = 'Sink'", {0.1 + 0.2});
    FTRPair form(m_db, m_prompt);
    ASSERT_EQ(form.curSinks.size(), 1u);
    EXPECT_EQ(form.curSinks[0].cells[3], "0.3");
}

// The MW column shows the stored amount as a single-precision number: seven
// significant digits.
TEST_F(FTRPairTest, MWShownAsSingle) {
    struct Case {
        double stored;
        const char* shown;
    };
    // Seven digits cut 1234.5678 to 1234.568 and 2/3 to 0.6666667.
    for (const Case& c : {Case{10, "10"}, Case{1234.5678, "1234.568"}, Case{0.1, "0.1"}, Case{2.0 / 3, "0.6666667"}}) {
        // CRR 9 is the second row, hence crrs[1] below; the form must be built after the update to
        // see it.
        m_db.Execute("UPDATE FTR SET FTRMW = ?1 WHERE ID = 9", {c.stored});
        FTRPair form(m_db, m_prompt);
        ASSERT_EQ(form.crrs.size(), 2u);
        EXPECT_EQ(form.crrs[1].cells[4], c.shown) << c.stored;
    }
}

TEST_F(FTRPairTest, AddChecksInOrder) {
    FTRPair form(m_db, m_prompt);
    const OleDateTime jan(2020, 1, 1), dec(2020, 12, 31);
    struct Case {
        const char *id, *title, *mw;
        OleDateTime start, end;
        const char* message;
    };
    // Each row has a single fault and is otherwise valid, so the message tells which check refused
    // it.
    const std::vector<Case> cases{
        {"", "T", "1", jan, dec, "Please give a interger number for the new CRR/FTR ID."},
        {"8", " ", "1", jan, dec, "Please give a name for the new CRR/FTR."},
        {"7", "T", "1", jan, dec, "The ID of the new CRR is duplicate with existing CRRs.\nPlease rename it."},
        {"8", "T", "", jan, dec, "Please give the MW value for the new CRR/FTR."},
        {"8", "T", "1", dec, jan, "Start date cannot be later than end date for the new CRR/FTR.\nPlease modify."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(form.Add(c.id, c.title, c.start, c.end, c.mw, "All", "Obligation"));
        EXPECT_EQ(LastMessage(), c.message);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR"), 2);
    // This edit to CRR 7 is left pending, so that the Add below has something to write back.
    form.AddPNodes(false, {1});
    // Equal start and end dates pass, since only a start after the end is refused. The ID is
    // listed as "08" but stored as the number 8.
    ASSERT_TRUE(form.Add(" 08 ", "New", jan, jan, "12.5", "Onpeak", "Option"));
    EXPECT_EQ(form.crrs.back().cells[0], "08");  // the ID as typed, trimmed
    EXPECT_EQ(form.crrs.back().cells[4], "12.5");
    EXPECT_EQ(Text("SELECT Name || ',' || StartDate || ',' || FTRMW || ',' || TimePattern || ',' || FTRType FROM FTR "
                   "WHERE ID = 8"),
              "New,2020-01-01 00:00:00,12.5,Onpeak,Option");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7 AND ElementID = 2"), 1);  // written back
    EXPECT_EQ(*form.Current(), 8);

    // The three answers serve the three ChangeMW calls in turn: not a number, negative, then
    // valid. Row 0 is CRR 7.
    m_prompt.QueueText("abc");
    m_prompt.QueueText("-2");
    m_prompt.QueueText("3");
    EXPECT_FALSE(form.ChangeMW(0));
    EXPECT_FALSE(form.ChangeMW(0));
    EXPECT_TRUE(form.ChangeMW(0));
    // The amount is read straight from the table: ChangeMW stores it at once, without waiting for
    // a switch or Close.
    EXPECT_EQ(Count("SELECT FTRMW FROM FTR WHERE ID = 7"), 3);

    // Removing a CRR takes its FTR_Element rows along but leaves the sources, which other CRRs may
    // use.
    ASSERT_TRUE(form.Remove(0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR WHERE ID = 7"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Source"), 2);
    // No CRR is current afterwards, even though the one removed was 7 and the current one was 8.
    // Callers must test Current before they dereference it.
    EXPECT_FALSE(form.Current());
    EXPECT_EQ(form.FrameCaption(), "CRR: ");
}

}  // namespace tq::test
