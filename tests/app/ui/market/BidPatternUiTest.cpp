// The bid pattern editor on a three-block unit of the six-bus case.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include "app/ui/ColumnWidths.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/market/BidPatternForm.h"

namespace tq::test {

class BidPatternUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        Db().ExecuteScript(
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType) VALUES (10,'U10',101,1);"
            "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (10, 3, 50, 400);"
            "INSERT INTO BidCurve (GeneratorKey, MinInputBid, Bid2, Bid3) VALUES (10, 1000, 25, 30);"
            "INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1, V2, V3) VALUES "
            "(10, 0, 18, 0, 5, 0, 0);");
    }
    ui::MarketEnv Env() { return ui::MarketEnv{nullptr, m_context, m_prompt, m_openers}; }
};

TEST_F(BidPatternUi, EditorScreenshotAndCancel) {
    {
        ui::BidPatternForm form(Env(), 10, "U10");
        EXPECT_EQ(form.DayGrid()->item(17, 1)->text(), "5");
        EXPECT_TRUE(form.DayGrid()->isColumnHidden(2));
        m_prompt.QueueText("8");
        emit form.DayGrid()->cellDoubleClicked(0, 1);
        EXPECT_EQ(form.DayGrid()->item(0, 1)->text(), "8");
        ShowForScreenshot(form, "market_bid_pattern");
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&form, "cmdCancel");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidModifier WHERE GeneratorKey = 10"), 1);
    {
        ui::BidPatternForm form(Env(), 10, "U10");
        m_prompt.QueueText("8");
        emit form.DayGrid()->cellDoubleClicked(0, 1);
        ClickButton(&form, "cmdOK");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidModifier WHERE GeneratorKey = 10"), 2);
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The chart shows one curve per block over the hours of the chosen year,
// the unsaved pattern included.
TEST_F(BidPatternUi, ShowCurveDrawsEveryBlockOverTheYear) {
    ui::BidPatternForm form(Env(), 10, "U10");
    auto* view = form.findChild<QChartView*>("BidPatternChart");
    ASSERT_NE(view, nullptr);
    auto* year = form.findChild<QComboBox*>("cmbYear");
    ASSERT_NE(year, nullptr);
    year->setCurrentText("2020");
    ClickButton(&form, "cmdGraph");
    view = form.findChild<QChartView*>("BidPatternChart");
    ASSERT_NE(view, nullptr);
    const QList<QAbstractSeries*> series = view->chart()->series();
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series[0]->name(), "Capacity Block 1");
    EXPECT_EQ(series[2]->name(), "Capacity Block 3");
    EXPECT_GT(static_cast<QXYSeries*>(series[0])->count(), 0);
    EXPECT_TRUE(view->chart()->title().contains("Bid Curve Pattern for Generator U10 in Year 2020"));
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// "Seq #" is 800 twips wide; the chosen block's adder and multiplier
// columns 1200 (15 twips to a pixel), the other blocks' hidden.
TEST_F(BidPatternUi, ChosenBlockColumnsTakeTheirTwips) {
    ui::BidPatternForm form(Env(), 10, "U10");
    auto* week = form.findChild<QTableWidget*>("WeekList");
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(ColumnPixels(form.DayGrid()), (std::vector<int>{53, 80, 0, 0}));
    EXPECT_EQ(ColumnPixels(week), (std::vector<int>{53, 80, 0, 0, 80, 0, 0}));
    form.findChild<QComboBox*>("cmbBlock")->setCurrentIndex(2);
    EXPECT_EQ(ColumnPixels(form.DayGrid()), (std::vector<int>{53, 0, 0, 80}));
    EXPECT_EQ(ColumnPixels(week), (std::vector<int>{53, 0, 0, 80, 0, 0, 80}));
    // Picking the block shown again gives its resized columns their width back.
    week->setColumnWidth(3, 120);
    emit form.findChild<QComboBox*>("cmbBlock")->activated(2);
    EXPECT_EQ(ColumnPixels(week), (std::vector<int>{53, 0, 0, 80, 0, 0, 80}));
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
}

// A unit without blocks is warned of, its OK and "Show Curve" disabled; the
// block list, the year and the grids follow the check box; "Base Bid"
// loads the unit again with the blocks the unit editor gave it and enables
// the block list, ticked or not.
TEST_F(BidPatternUi, BaseBidLoadsTheUnitAgain) {
    Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType) VALUES (11,'U11',101,1)");
    m_openers.Register("ThermalGenerator", [this](const app::FormRequest&) {
        Db().Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (11, 2, 50, 400)");
    });
    ui::BidPatternForm form(Env(), 11, "U11");
    EXPECT_EQ(FirstMessage(), "IO/BaseBid curves not defined.");
    auto* block = form.findChild<QComboBox*>("cmbBlock");
    auto* ok = form.findChild<QPushButton*>("cmdOK");
    auto* week = form.findChild<QTableWidget*>("WeekList");
    ASSERT_TRUE(block && ok && week);
    EXPECT_TRUE(block->isEnabled());  // empty
    EXPECT_EQ(block->count(), 0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdGraph")->isEnabled());
    EXPECT_TRUE(form.findChild<QComboBox*>("cmbYear")->isEnabled());
    EXPECT_TRUE(form.DayGrid()->isEnabled());
    EXPECT_EQ(form.DayGrid()->columnCount(), 1);
    form.findChild<QCheckBox*>("chkBidCurve")->setChecked(true);
    EXPECT_FALSE(block->isEnabled());
    EXPECT_FALSE(form.DayGrid()->isEnabled());
    ClickButton(&form, "cmdBaseBid");
    EXPECT_EQ(block->count(), 2);
    EXPECT_EQ(block->currentIndex(), 0);
    EXPECT_TRUE(block->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(ColumnPixels(form.DayGrid()), (std::vector<int>{53, 80, 0}));
    EXPECT_EQ(ColumnPixels(week), (std::vector<int>{53, 80, 0, 80, 0}));
    EXPECT_EQ(week->item(0, 3)->text(), "1");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdCancel");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = 11"), 0);
}

TEST_F(BidPatternUi, OpenedByNameWithTheCurrentGenerator) {
    ui::RegisterMarketForms(nullptr, m_context, m_prompt, m_openers);
    EXPECT_TRUE(m_openers.Has("frmBidPattern"));
}

}  // namespace tq::test
