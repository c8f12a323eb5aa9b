// The GIS data collector on the six-bus case with a small substation
// database in the install folder.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include "app/core/gis/GisCollector.h"
#include "app/ui/ColumnWidths.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/gis/GisDataForm.h"
#include "app/ui/gis/MapCanvas.h"

namespace tq::test {
namespace {

using namespace app::gis;

class GisDataUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        m_context.folders.install = m_folder.string();
        const std::string store = (m_folder / kSubstationDatabase).string();
        CreateSubstationDatabase(store);
        db::Connection s(store);
        s.ExecuteScript(
            "INSERT INTO SubCoordinates VALUES ('ALPHA NORTH',345,1,32.0,-97.0),('ALPHA SOUTH',500,2,30.0,-97.5),"
            "('ALPHA EAST',345,3,31.0,-96.0),('ALPINE',115,4,33,-98),('BRAVO',345,5,35,-99);"
            "INSERT INTO TransCoordinates VALUES (1,2,31.0,-97.25),(2,3,30.5,-96.75),(3,5,33,-97.5);");
        Db().ExecuteScript(
            "UPDATE Bus SET PSSEAreaID = 1, PSSEZoneID = 7, GISConfidence = 0, SearchStr = NULL, BaseKV = 345;"
            "UPDATE Bus SET Name = 'ALPHA ' || BusID WHERE BusID < 200;"
            "UPDATE Bus SET Name = 'O''NEIL' WHERE BusID = 201;");
    }
    template <class W>
    W* Child(QWidget& form, const char* name) {
        auto* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

TEST_F(GisDataUi, AutomaticSearchEnterAndDone) {
    // A bus of another kV with the same name as a listed one: Enter places
    // the listed bus only.
    Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, PSSEAreaID, PSSEZoneID, GISConfidence, Latitude, Longitude) "
                 "VALUES (99, 'ALPHA 101', 138, 1, 7, 0, 0, 0)");
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded()) << FirstMessage();
    auto* buses = Child<QComboBox>(form, "cmbBusList");
    ASSERT_EQ(buses->count(), 6);
    EXPECT_EQ(buses->currentText(), "ALPHA 101");
    // "ALPHA 101*" ... "ALPHA 1*" list nothing; "ALPHA*" lists the three of 345 kV or more.
    EXPECT_EQ(Child<QLineEdit>(form, "TxtSearchStr")->text(), "ALPHA*");
    EXPECT_EQ(form.Listed().size(), 3u);
    // The progress bar went through the three listed substations and is hidden again.
    auto* bar = Child<QProgressBar>(form, "ProgressBar1");
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 3);
    // The map shows the listed substations' lines only: one painted item for
    // the whole line layer, no marks of the substations themselves.
    EXPECT_EQ(form.Canvas().ItemCount(), 1);

    // Enter within 0.01 degree of ALPHA SOUTH.
    Child<QLineEdit>(form, "TxtLatitude")->setText("30.004");
    Child<QLineEdit>(form, "TxtLongitude")->setText("-97.503");
    form.Enter();
    EXPECT_EQ(Db().Scalar("SELECT SubID FROM Bus WHERE BusID = 101").AsInt64(), 2);
    EXPECT_EQ(Db().Scalar("SELECT GISConfidence FROM Bus WHERE BusID = 99").AsDouble(), 0.0);
    EXPECT_EQ(form.SelectedSubID(), 0);  // the next bus was chosen
    EXPECT_NEAR(Db().Scalar("SELECT GISConfidence FROM Bus WHERE BusID = 101").AsDouble(), 100.0 / 3, 1e-9);
    EXPECT_EQ(buses->count(), 5);
    EXPECT_EQ(buses->currentText(), "ALPHA 102");

    // A bad latitude: the message, nothing stored, the bus stays.
    Child<QLineEdit>(form, "TxtLatitude")->setText("91");
    form.Enter();
    EXPECT_EQ(FirstMessage(), "The latitude field must belong to [-90,90]!");
    EXPECT_EQ(buses->count(), 5);

    Child<QLineEdit>(form, "TxtLatitude")->setText("32.0");
    Child<QLineEdit>(form, "TxtLongitude")->setText("-97.0");
    form.Enter();
    EXPECT_EQ(Db().Scalar("SELECT SubID FROM Bus WHERE BusID = 102").AsInt64(), 1);

    // A name with a quote searches and stores like any other; a typed "%" is a plain character.
    buses->setCurrentIndex(buses->findText("O'NEIL"));
    Child<QLineEdit>(form, "TxtSearchStr")->setText("%*");
    form.Search();
    EXPECT_TRUE(form.Listed().empty());
    Child<QLineEdit>(form, "TxtLatitude")->setText("36");
    Child<QLineEdit>(form, "TxtLongitude")->setText("-95");
    form.Enter();
    EXPECT_EQ(Db().Scalar("SELECT SearchStr FROM Bus WHERE BusID = 201").AsText(), "N/A");

    form.Done();
    EXPECT_TRUE(bar->isHidden());
    // Branch 1 (101 -> 102, substations 2 -> 1): only 1 -> 2 is known, so the bus midpoint.
    EXPECT_DOUBLE_EQ(Db().Scalar("SELECT Latitude FROM Branch WHERE BranchID = 1").AsDouble(), 31.002);
}

// The substation list sorts its cells as text, by its first column at the
// start; header clicks sort ascending first, then alternate, whatever column.
TEST_F(GisDataUi, SubstationListSortsAsText) {
    {
        db::Connection s((m_folder / kSubstationDatabase).string());
        s.Execute("INSERT INTO SubCoordinates VALUES ('ALPHA WEST',1000,10,29,-95)");
    }
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded()) << FirstMessage();
    auto* list = Child<QTreeWidget>(form, "SubList");
    EXPECT_EQ(ColumnPixels(list), (std::vector<int>{60, 126, 40, 80, 80}));  // 900, 1900, 600, 1200, 1200 twips
    EXPECT_FALSE(LastColumnStretches(list));
    const auto column = [list](int c) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{"1", "10", "2", "3"}));
    emit list->header()->sectionClicked(2);
    EXPECT_EQ(column(2), (QStringList{"1000", "345", "345", "500"}));
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(column(0), (QStringList{"3", "2", "10", "1"}));
}

// Two listed substations near the typed position: the last one in the
// list's order (SubID sorted as text) is stored.
TEST_F(GisDataUi, EnterTakesTheLastNearRowAsListed) {
    {
        db::Connection s((m_folder / kSubstationDatabase).string());
        s.Execute("INSERT INTO SubCoordinates VALUES ('ALPHA WEST',1000,10,30.005,-97.505)");
    }
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded()) << FirstMessage();
    auto* list = Child<QTreeWidget>(form, "SubList");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    Child<QLineEdit>(form, "TxtLatitude")->setText("30.004");
    Child<QLineEdit>(form, "TxtLongitude")->setText("-97.503");
    form.Enter();
    EXPECT_EQ(Db().Scalar("SELECT SubID FROM Bus WHERE BusID = 101").AsInt64(), 2);
    EXPECT_DOUBLE_EQ(Db().Scalar("SELECT GISConfidence FROM Bus WHERE BusID = 101").AsDouble(), 25.0);
}

// "Reset" loads the bus group again whatever the answer; only Yes clears the places.
TEST_F(GisDataUi, ResetReloadsTheGroupOnEitherAnswer) {
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded()) << FirstMessage();
    auto* buses = Child<QComboBox>(form, "cmbBusList");
    Child<QLineEdit>(form, "TxtLatitude")->setText("30.004");
    Child<QLineEdit>(form, "TxtLongitude")->setText("-97.503");
    form.Enter();
    ASSERT_EQ(buses->currentText(), "ALPHA 102");
    buses->setCurrentIndex(2);
    ASSERT_NE(buses->currentText(), "ALPHA 102");
    m_prompt.QueueAnswer(app::MsgResult::No);
    Child<QPushButton>(form, "cmdReset")->click();
    EXPECT_EQ(buses->currentText(), "ALPHA 102");
    EXPECT_EQ(Db().Scalar("SELECT SubID FROM Bus WHERE BusID = 101").AsInt64(), 2);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    Child<QPushButton>(form, "cmdReset")->click();
    EXPECT_EQ(buses->currentText(), "ALPHA 101");
    EXPECT_EQ(Db().Scalar("SELECT SubID FROM Bus WHERE BusID = 101").AsInt64(), 0);
}

TEST_F(GisDataUi, CaseWithoutBusesRefuses) {
    Db().Execute("DELETE FROM Branch");
    Db().Execute("DELETE FROM Bus");
    ui::GisDataForm form(m_context, m_prompt);
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(FirstMessage(), "No bus was defined!");
}

TEST_F(GisDataUi, ToolbarHoldsTheFourMapTools) {
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded()) << FirstMessage();
    auto* bar = Child<QWidget>(form, "Toolbar1");
    ASSERT_NE(bar, nullptr);
    const auto buttons = bar->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 4);
    const char* tips[4] = {"Arrow Tool", "Zoom In Tool", "Zoom Out Tool", "Pan Tool"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->toolTip(), tips[i]);
        EXPECT_EQ(buttons[i]->isChecked(), i == 0) << tips[i];
    }
    buttons[3]->click();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buttons[i]->isChecked(), i == 3) << tips[i];
}

TEST_F(GisDataUi, GisDataScreenshot) {
    ui::GisDataForm form(m_context, m_prompt);
    ASSERT_TRUE(form.Loaded());
    form.findChild<QTreeWidget*>("SubList")->topLevelItem(0)->setSelected(true);
    ShowForScreenshot(form, "frmGISData");
    form.close();
}

}  // namespace
}  // namespace tq::test
