/*
 * Checks how checked sources and sinks are combined into candidates and how chosen candidates are
 * stored. Create pairs non-empty groups of sources with non-empty groups of sinks, and it reads
 * sourceChecked and sinkChecked, so these are set first. Display brings one candidate into the
 * source and sink lists, EditWeight changes a weight of the displayed one, and AddSelected writes
 * the checked candidates to FTR with their parts in FTR_Element. The available sources and sinks
 * are read at construction, so rows are inserted before the form is made.
 */
#include "MarketFixture.h"

#include "app/core/market/FTRCombination.h"

using tq::app::market::FTRCombination;

namespace tq::test {

class FTRCombinationTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        // The sink ID 40000 is above 32767, the largest signed 16-bit value, so an ID narrowed to
        // 16 bits would not come back unchanged.
        m_db.ExecuteScript(
            "INSERT INTO FTR_Source (ID, Name, SubType) VALUES (1,'s1','Hub'),(2,'s2','Hub'),(3,'s3','Hub');"
            "INSERT INTO FTR_Sink (ID, Name, SubType) VALUES (1,'k1','Load'),(40000,'k2','Load');");
    }
    // Gives text such as s1+s2/k1+k2 for sources 1 and 2 with sinks 1 and 40000. The sinks need
    // their own flag, because the string is no longer empty when they start.
    static std::string Describe(const tq::app::market::CRRCombination& c) {
        std::string s;
        for (long id : c.sources) s += (s.empty() ? "s" : "+s") + std::to_string(id);
        s += "/";
        bool first = true;
        for (long id : c.sinks) {
            s += (first ? "k" : "+k") + std::to_string(id == 40000 ? 2 : id);
            first = false;
        }
        return s;
    }
};

TEST(FTRCombinationSubsets, ByIncreasingBitPattern) {
    using L = std::vector<std::vector<long>>;
    // With the first item as the lowest bit, the pairs have the patterns 011, 101 and 110, that is
    // 3, 5 and 6. A size above the number of items gives no subset.
    EXPECT_EQ(FTRCombination::ListSubsets(2, {1, 2, 3}), (L{{1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(FTRCombination::ListSubsets(1, {5, 6}), (L{{5}, {6}}));
    EXPECT_EQ(FTRCombination::ListSubsets(3, {1, 2}), L{});
}

TEST_F(FTRCombinationTest, NineCandidatesInOrder) {
    FTRCombination form(m_db, m_prompt);
    EXPECT_FALSE(form.Create());
    EXPECT_EQ(LastMessage(), "NO source was selected. Please select source to generation combination.");
    form.sourceChecked = {1, 1, 0};
    EXPECT_FALSE(form.Create());
    EXPECT_EQ(LastMessage(), "NO sink was selected. Please select sink to generation combination.");
    form.sinkChecked = {1, 1};
    ASSERT_TRUE(form.Create());
    std::vector<std::string> got, titles;
    for (const auto& c : form.candidates) {
        got.push_back(Describe(c));
        titles.push_back(c.title);
    }
    // Two sources give 3 non-empty groups and so do two sinks: 3 x 3 = 9. Smaller groups of
    // sources come first, then smaller groups of sinks.
    EXPECT_EQ(got, (std::vector<std::string>{"s1/k1", "s1/k2", "s2/k1", "s2/k2", "s1/k1+k2", "s2/k1+k2", "s1+s2/k1",
                                             "s1+s2/k2", "s1+s2/k1+k2"}));
    EXPECT_EQ(titles.front(), "CRRCombination_1");
    EXPECT_EQ(titles.back(), "CRRCombination_9");
    form.baseTitle = "  ";
    ASSERT_TRUE(form.Create());
    // A base title of blanks leaves the candidate's number alone as its title.
    EXPECT_EQ(form.candidates[8].title, "9");
    // The list keeps itself sorted by the text of its numbers: 21
    // candidates run 1, 10 .. 19, 2, 20, 21, 3 .. 9.
    form.sourceChecked = {1, 1, 1};
    ASSERT_TRUE(form.Create());
    // Three sources give 7 groups, and 7 x 3 = 21.
    ASSERT_EQ(form.candidates.size(), 21u);
    std::vector<long> numbers;
    for (const auto& c : form.candidates) numbers.push_back(c.number);
    EXPECT_EQ(numbers, (std::vector<long>{1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20, 21, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(FTRCombinationTest, StoresCheckedCandidatesAfterTheLargestID) {
    m_db.Execute("INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern) VALUES "
                 "(10,'Old','2020-01-01','2020-12-31',1,'All')");
    FTRCombination form(m_db, m_prompt);
    form.sourceChecked = {1, 1, 0};
    form.sinkChecked = {1, 1};
    ASSERT_TRUE(form.Create());
    for (auto& c : form.candidates) c.checked = c.number == 2 || c.number == 5;
    form.Display(4);
    EXPECT_EQ(form.FrameCaption(), "CRRCombination_5");
    ASSERT_EQ(form.DisplayedSinks().size(), 2u);
    // The cell shows the answer as typed (trimmed) until the candidate is displayed again.
    m_prompt.QueueText(" 0.50 ");
    // The first argument selects the sinks here (the next test passes false for the sources), and
    // row 1 is sink 40000.
    ASSERT_TRUE(form.EditWeight(true, 1));
    EXPECT_EQ(form.DisplayedSinks()[1].cells[3], "0.50");
    form.Display(4);
    EXPECT_EQ(form.DisplayedSinks()[1].cells[3], "0.5");
    ASSERT_TRUE(form.AddSelected());
    // New IDs are the largest stored ID plus the candidate's number, not a running count: 10 + 2 =
    // 12 and 10 + 5 = 15.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ID || ':' || Name || ':' || TimePattern || ':' || FTRType || ':' || FTRMW) "
                   "FROM FTR WHERE ID > 10"),
              "12:CRRCombination_2:All:Obligation:100.0,15:CRRCombination_5:All:Obligation:100.0");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementType || ElementID || '=' || ElementWeight) FROM FTR_Element "
                   "WHERE FTRID = 15"),
              "Source1=1.0,Sink1=1.0,Sink40000=0.5");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ElementType || ElementID || '=' || ElementWeight) FROM FTR_Element "
                   "WHERE FTRID = 12"),
              "Source1=1.0,Sink40000=1.0");
}

// A candidate displayed again shows its weights as single-precision numbers:
// seven significant digits.
TEST_F(FTRCombinationTest, WeightShownAgainWithSevenDigits) {
    FTRCombination form(m_db, m_prompt);
    form.sourceChecked = {1, 0, 0};
    form.sinkChecked = {1, 0};
    ASSERT_TRUE(form.Create());
    struct Case {
        const char *typed, *shown;
    };
    for (const Case& c : {Case{"0.123456789", "0.1234568"}, Case{"2.50", "2.5"}, Case{"1234567.8", "1234568"}}) {
        // EditWeight works on the displayed candidate, so it is displayed before the edit, and
        // again afterwards to replace the typed text by the stored number.
        form.Display(0);
        m_prompt.QueueText(c.typed);
        ASSERT_TRUE(form.EditWeight(false, 0));
        form.Display(0);
        EXPECT_EQ(form.DisplayedSources()[0].cells[3], c.shown) << c.typed;
    }
}

// Building again empties the PNode lists and leaves the frame's caption;
// with no row selected the candidate numbered 1 is displayed, wherever the
// list's sort put it.
TEST_F(FTRCombinationTest, RebuildKeepsTheCaptionAndNoSelectionShowsCandidateOne) {
    FTRCombination form(m_db, m_prompt);
    EXPECT_EQ(form.FrameCaption(), "CRR: ");
    form.sourceChecked = {1, 1, 0};
    form.sinkChecked = {1, 1};
    ASSERT_TRUE(form.Create());
    form.Display(4);
    ASSERT_TRUE(form.Create());
    EXPECT_TRUE(form.DisplayedSources().empty());
    EXPECT_TRUE(form.DisplayedSinks().empty());
    EXPECT_EQ(form.FrameCaption(), "CRRCombination_5");
    form.SortCandidates(0);
    form.SortCandidates(0);  // descending
    // If candidate 1 were in front, showing it could not be told from showing the first row.
    ASSERT_NE(form.candidates.front().number, 1);
    form.Display(-1);
    EXPECT_EQ(form.FrameCaption(), "CRRCombination_1");
    ASSERT_EQ(form.DisplayedSources().size(), 1u);
    EXPECT_EQ(form.DisplayedSources()[0].cells[0], "1");
}

TEST_F(FTRCombinationTest, FailingStoreLeavesNoRowAndEmptyTableStartsAtOne) {
    FTRCombination form(m_db, m_prompt);
    form.sourceChecked = {1, 0, 0};
    form.sinkChecked = {1, 0};
    ASSERT_TRUE(form.Create());
    ASSERT_EQ(form.candidates.size(), 1u);
    form.mw = "lots";
    EXPECT_FALSE(form.AddSelected());
    EXPECT_EQ(LastMessage().rfind("AddCRR Error: ", 0), 0u);
    form.mw = "100";
    form.candidates[0].title = std::string(61, 'x');  // wider than the column
    EXPECT_FALSE(form.AddSelected());
    // The counts are added, so 0 means that both tables are empty after the two failed attempts.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR") + Count("SELECT COUNT(*) FROM FTR_Element"), 0);
    form.candidates[0].title = "One";
    ASSERT_TRUE(form.AddSelected());
    // The query returns the ID itself: an empty table counts as 0, plus candidate 1 gives 1, and
    // the failed attempts used up no number.
    EXPECT_EQ(Count("SELECT ID FROM FTR"), 1);
}

// Many candidates are built without a question; more than memory holds at
// once are refused.
TEST_F(FTRCombinationTest, ManyCandidatesBuiltAndTooManyRefused) {
    for (int i = 4; i <= 14; ++i)
        m_db.Execute("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (?1, ?2, 'Hub')", {i, "s" + std::to_string(i)});
    FTRCombination form(m_db, m_prompt);
    form.sourceChecked.assign(form.sources.size(), 1);  // 14 sources: 16383 x 3
    form.sinkChecked = {1, 1};
    const std::size_t shown = m_prompt.Shown().size();
    ASSERT_TRUE(form.Create());
    EXPECT_EQ(form.candidates.size(), 49149u);
    EXPECT_EQ(m_prompt.Shown().size(), shown);

    for (int i = 15; i <= 24; ++i)
        m_db.Execute("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (?1, ?2, 'Hub')", {i, "s" + std::to_string(i)});
    // A new form is needed because the first one holds the 14 sources read when it was made.
    FTRCombination many(m_db, m_prompt);
    many.sourceChecked.assign(many.sources.size(), 1);  // 24 sources: 16777215 x 1
    many.sinkChecked = {1, 0};
    EXPECT_FALSE(many.Create());
    EXPECT_TRUE(many.candidates.empty());
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("Create Combination Error: The selection gives 16777215", 0), 0u)
        << m_prompt.Shown().back().text;
}

}  // namespace tq::test
