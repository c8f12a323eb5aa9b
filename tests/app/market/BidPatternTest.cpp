/*
 * Tests the bid pattern editor, which holds adders and multipliers per hour, weekday and month for
 * each bid block of one generator. The constructor reads the unit and opens a transaction level;
 * Ok writes the patterns and commits, while Cancel or destruction without Ok rolls back. Dialogs
 * are answered from a queue, so answers must be queued in the order the editor asks. Several tests
 * use an inner scope so that one editor has ended before the database is checked or another editor
 * is opened.
 */
#include "MarketFixture.h"

#include "app/core/market/BidPattern.h"

#include <fstream>

using tq::app::MsgResult;
using tq::app::market::BidPattern;

namespace tq::test {

// Unit 10 gets three blocks with an IO curve and a bid curve; unit 11 gets neither and stands for
// the undefined case. The first base bid of unit 10 is 20, which equals 1000 / 50, and the other
// two are stored as they are.
class BidPatternTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        m_db.ExecuteScript(
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType) VALUES (10,'U10',101,1),"
            "(11,'U11',102,1);"
            "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (10, 3, 50, 400);"
            "INSERT INTO BidCurve (GeneratorKey, MinInputBid, Bid2, Bid3) VALUES (10, 1000, 25, 30);");
    }
    // Gives each row as pattern/sequence/modifier:values, so 1/1/1 is week, Monday, multiplier.
    // The query sets no order, so only results of a single row can be compared reliably.
    std::string Modifiers() {
        return Text("SELECT GROUP_CONCAT(PatternType || '/' || Seq || '/' || ModifierType || ':' || V1 || ',' || V2 "
                    "|| ',' || V3, ' ') FROM BidModifier WHERE GeneratorKey = 10");
    }
};

TEST_F(BidPatternTest, MondayMultiplierOfBlockTwoWritesOneRow) {
    BidPattern form(m_db, m_prompt, 10, "U10");
    ASSERT_EQ(form.Blocks(), 3);
    EXPECT_EQ(form.BaseBids(), (std::vector<double>{20, 25, 30}));
    form.block = 2;
    m_prompt.QueueText(std::nullopt);  // Cancel: the adder is asked again
    m_prompt.QueueText("0");
    m_prompt.QueueText("x");  // asked again until a number comes
    m_prompt.QueueText("");
    m_prompt.QueueText(std::nullopt);
    m_prompt.QueueText("1.1");
    // Two answers go to the adder and four to the multiplier. Neither cancelling nor typing a
    // non-number leaves a dialog; it is shown again until a number comes.
    ASSERT_TRUE(form.EditWeek(0));
    EXPECT_EQ(m_prompt.Shown().size(), 6u);
    EXPECT_EQ(m_prompt.Shown()[1].text, "Change Adder to:");
    EXPECT_EQ(m_prompt.Shown()[2].title, "Multiplier Input");
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    ASSERT_TRUE(form.Ok());
    // Block is counted from 1 and the arrays from 0, so block 2 is the second value. The adder
    // stayed 0 in every block and therefore has no row.
    EXPECT_EQ(Modifiers(), "1/1/1:1.0,1.1,1.0");
    EXPECT_EQ(m_db.TransDepth(), 0);

    // A neutral pattern leaves no row.
    BidPattern again(m_db, m_prompt, 10, "U10");
    EXPECT_DOUBLE_EQ(again.weekMultiplier[0][1], 1.1);
    again.weekMultiplier[0][1] = 1;
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidModifier WHERE GeneratorKey = 10"), 0);
}

// Of two rows for one hour, weekday or month and modifier, the first read
// fills the grid.
TEST_F(BidPatternTest, TheFirstRowOfASequenceNumberCounts) {
    m_db.Execute("INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3) VALUES "
                 "(10, 0, 3, 0, 4, 0, 0), (10, 0, 3, 0, 9, 9, 9), (10, 2, 5, 1, 2, 2, 2), (10, 2, 5, 1, 3, 3, 3)");
    BidPattern form(m_db, m_prompt, 10, "U10");
    EXPECT_EQ(form.hourAdder[2][0], 4);
    // The first row counts as a whole: its zero stands and is not filled from the 9 of the second
    // row.
    EXPECT_EQ(form.hourAdder[2][1], 0);
    EXPECT_EQ(form.monthMultiplier[4][2], 2);
}

TEST_F(BidPatternTest, DrawnPricesAndPointCounts) {
    BidPattern form(m_db, m_prompt, 10, "U10");
    form.hourAdder[17][0] = 5;
    // 1 January 2024 is a Monday.
    form.weekMultiplier[0][0] = 2;
    form.weekAdder[0][0] = 1;
    const auto curves = form.Curve(2024);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].size(), 8784u);
    // The weekday multiplier acts on the hour's adder, not on the base bid: 5 * 2 + 1 = 11 on top
    // of 20. An hour without an adder gets 0 * 2 + 1 = 1, as the next check shows.
    EXPECT_DOUBLE_EQ(curves[0][17], 20 + 11);  // hour 18 of Monday
    EXPECT_DOUBLE_EQ(curves[0][16], 20 + 1);
    EXPECT_DOUBLE_EQ(curves[0][24 + 17], 20 + 5);  // Tuesday
    EXPECT_DOUBLE_EQ(curves[1][17], 25);
    EXPECT_EQ(form.Curve(2023)[2].size(), 8760u);
    EXPECT_EQ(form.CurveTitle(2023), "Bid Curve Pattern for Generator U10 in Year 2023");
}

TEST_F(BidPatternTest, CancelUndoesEverythingInsideTheEditor) {
    m_db.Execute("INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3) VALUES "
                 "(10, 0, 18, 0, 5, 0, 0)");
    {
        BidPattern form(m_db, m_prompt, 10, "U10");
        EXPECT_DOUBLE_EQ(form.hourAdder[17][0], 5);
        // What the nested unit editor saves is inside this editor's level.
        m_db.BeginTrans();
        m_db.Execute("UPDATE BidCurve SET Bid2 = 99 WHERE GeneratorKey = 10");
        // This commit closes only the inner level. The new bid stays subject to the editor's own
        // level, so Cancel can still undo it.
        m_db.CommitTrans();
        form.LoadUnit();
        EXPECT_EQ(form.BaseBids()[1], 99);
        form.hourAdder[17][0] = 7;
        // Answering No keeps the editor open with its level intact, which is why Cancel can be
        // called again.
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(form.Cancel());
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(form.Cancel());
    }
    // The value is back at 25 although the nested level had committed 99.
    EXPECT_EQ(Count("SELECT Bid2 FROM BidCurve WHERE GeneratorKey = 10"), 25);
    EXPECT_EQ(Modifiers(), "0/18/0:5.0,0.0,0.0");
    {
        BidPattern closed(m_db, m_prompt, 10, "U10");  // the close box without OK
        closed.hourAdder[0][0] = 3;
    }
    EXPECT_EQ(Modifiers(), "0/18/0:5.0,0.0,0.0");
    EXPECT_EQ(m_db.TransDepth(), 0);
}

TEST_F(BidPatternTest, UnitWithoutCurvesAndHourlyFiles) {
    {
        BidPattern form(m_db, m_prompt, 11, "U11");
        EXPECT_FALSE(form.Defined());
        EXPECT_EQ(LastMessage(), "IO/BaseBid curves not defined.");
        EXPECT_EQ(m_prompt.Shown().back().title, "Bid Pattern Editor Warning");
    }
    BidPattern form(m_db, m_prompt, 10, "U10");
    form.useCurveFile = true;
    EXPECT_FALSE(form.Ok());
    EXPECT_EQ(LastMessage(), "No hourly bid curve is assigned to the current unit.");
    m_prompt.QueuePath("/elsewhere/bids.csv");
    EXPECT_FALSE(form.AssignCurveFile(m_folder.string()));
    EXPECT_EQ(LastMessage(), "Please select the file from present case folder.");
    m_prompt.QueuePath((m_folder / "bids.csv").string());
    // Assigning checks the folder only, not that the file can be read: reading fails until the
    // file is written below.
    ASSERT_TRUE(form.AssignCurveFile(m_folder.string()));
    EXPECT_EQ(form.curveFile, "bids.csv");
    EXPECT_FALSE(form.ReadCurveFile(m_folder.string()));
    // The quoted comma must not split its field, or the price would no longer be the third column.
    std::ofstream(m_folder / "bids.csv") << "Date,X,Price\n1/1/2020 1,a,10.5\n1/1/2020 2,\"b,c\",11\n";
    const auto curve = form.ReadCurveFile(m_folder.string());
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->values, (std::vector<double>{10.5, 11}));
    EXPECT_EQ(curve->title, "Bid Curve 'bids.csv' From 1/1/2020 1 to 1/1/2020 2");
    ASSERT_TRUE(form.Ok());
    EXPECT_EQ(Text("SELECT Curve FROM BidHourlyCurve WHERE GenKey = 10"), "bids.csv");
}

}  // namespace tq::test
