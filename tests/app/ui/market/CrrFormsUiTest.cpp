// The CRR forms on the six-bus case with two sources, a sink and one CRR.
#include <QComboBox>
#include <QTest>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "app/ui/ColumnWidths.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/market/CrrForms.h"
#include "app/ui/shell/DateField.h"

namespace tq::test {

// Drives the CRR forms through their widgets against a small case in the database and checks both
// what they show and what they store. SetUp runs before each test and leaves one CRR with ID 7,
// two sources and a sink, so the counts in the tests start from there. A test opens a form on
// Env(), finds widgets by type and object name, works them by clicks or emitted signals, then
// reads the widgets, the recorded messages or the tables. Answers to a prompt have to be queued in
// m_prompt before the click that asks for them.
class CrrFormsUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        // Clearing ClearingPriceMonitored lets later counts of -1 show the forms' own writes.
        // Source 1 weighs 1 + 0.5 = 1.5 over two elements while source 2 has none, so a change of
        // source is visible in the list and in the total. CRR 7 starts with two FTR_Element rows,
        // one source and one sink, which is the baseline of the stored counts.
        Db().ExecuteScript(
            "UPDATE Bus SET ClearingPriceMonitored = 0;"
            "INSERT INTO FTR_Source (ID, Name, SubType) VALUES (1,'S1','Hub'),(2,'S2','Gen');"
            "INSERT INTO FTR_Sink (ID, Name, SubType) VALUES (1,'K1','Load');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,101,1),(1,1,102,0.5);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (1,1,201,1);"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
            "(7,'C7','2020-01-01','2020-12-31',10,'All','Obligation');"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (7,'Source',1,1),"
            "(7,'Sink',1,1);");
    }
    // A form built on this shares the fixture's prompt and openers, so answers queued and handlers
    // registered by a test reach it.
    ui::MarketEnv Env() { return ui::MarketEnv{nullptr, m_context, m_prompt, m_openers}; }
};

TEST_F(CrrFormsUi, RegisteredUnderTheirNames) {
    ui::RegisterMarketForms(nullptr, m_context, m_prompt, m_openers);
    for (const char* name : {"frmFTRPair", "frmFTRDef", "frmFTRCombination", "frmExternalLMP"}) EXPECT_TRUE(m_openers.Has(name)) << name;
}

TEST_F(CrrFormsUi, SourceSinkEditorScreenshot) {
    ui::FTRDefForm form(Env());
    EXPECT_EQ(form.findChild<QLabel*>("lblTotWeight_SR")->text(), "1.5");
    EXPECT_EQ(form.findChild<QTreeWidget*>("lstSource")->topLevelItemCount(), 2);
    EXPECT_EQ(form.findChild<QListWidget*>("cmbSource")->count(), 2);
    ShowForScreenshot(form, "market_crr_source_sink");
}

// A click on the source shown reads its elements again: edits not saved go.
TEST_F(CrrFormsUi, AClickOnTheSourceShownReloadsIt) {
    ui::FTRDefForm form(Env());
    // The list has to be laid out, as clickName aims at the rectangle of a row.
    form.show();
    auto* names = form.findChild<QListWidget*>("cmbSource");
    auto* elements = form.findChild<QTreeWidget*>("lstSource");
    auto* total = form.findChild<QLabel*>("lblTotWeight_SR");
    ASSERT_EQ(names->currentRow(), 0);
    ASSERT_EQ(elements->topLevelItemCount(), 2);
    // One element of weight 1 or 0.5 goes, so the total must leave 1.5 whichever row comes first.
    elements->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(form.findChild<QPushButton*>("cmdDelFromSource"), Qt::LeftButton);
    ASSERT_EQ(elements->topLevelItemCount(), 1);
    ASSERT_NE(total->text(), "1.5");
    // A real mouse click is needed here: setCurrentRow(0) on the row that is already current would
    // change nothing and send no signal.
    const auto clickName = [&](int row) {
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(row)).center());
    };
    clickName(0);
    EXPECT_EQ(names->currentRow(), 0);
    EXPECT_EQ(elements->topLevelItemCount(), 2);
    EXPECT_EQ(total->text(), "1.5");
    clickName(1);
    EXPECT_EQ(names->currentRow(), 1);
    EXPECT_EQ(elements->topLevelItemCount(), 0);
    EXPECT_EQ(form.findChild<QLabel*>("lblSubType_SR")->text(), "Gen");
}

TEST_F(CrrFormsUi, AllocationScreenshotAndFrameClose) {
    {
        ui::FTRPairForm form(Env());
        ASSERT_EQ(form.CRRs()->topLevelItemCount(), 1);
        // The frame of the current CRR holds its PNode lists.
        auto* frame = form.findChild<QGroupBox*>("frame_FTR");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), "CRR: C7");
        EXPECT_NE(frame->findChild<QTreeWidget*>("lvwCurCRR_SR"), nullptr);
        EXPECT_NE(frame->findChild<QTreeWidget*>("lvwCurCRR_SK"), nullptr);
        auto* sources = form.findChild<QTreeWidget*>("lstAvlb_SR");
        // Row 1 is S2, which C7 does not hold yet; S1 is already its source.
        sources->topLevelItem(1)->setSelected(true);
        ClickButton(&form, "cmdAdd_SR");
        EXPECT_EQ(form.findChild<QTreeWidget*>("lvwCurCRR_SR")->topLevelItemCount(), 2);
        ShowForScreenshot(form, "market_crr_allocation");
        form.close();  // the window frame: the added PNode is not stored
    }
    // The seeded source and sink rows; a stored S2 would make it 3.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7"), 2);
    // The count matches buses 101, 102 and 201, the elements of S1 and K1; S2 has no elements to
    // add. The flags are set even though the PNode was dropped.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored = -1"), 3);
}

// Close writes the current CRR back before the form unloads; Escape, as
// the window frame, does not.
TEST_F(CrrFormsUi, AllocationCloseStoresEscapeDrops) {
    struct Case {
        bool closeButton;
        int stored;
    };
    for (const Case& c : {Case{true, 3}, Case{false, 2}}) {
        // Both rounds share one database, so the S2 row stored by the first is removed before the
        // second; the seeded rows have ElementID 1 and stay. The bus flags are cleared again so
        // that each round has to set them itself.
        Db().ExecuteScript("DELETE FROM FTR_Element WHERE FTRID = 7 AND ElementID = 2; UPDATE Bus SET ClearingPriceMonitored = 0;");
        ui::FTRPairForm form(Env());
        form.show();
        form.findChild<QTreeWidget*>("lstAvlb_SR")->topLevelItem(1)->setSelected(true);
        ClickButton(&form, "cmdAdd_SR");
        if (c.closeButton)
            ClickButton(&form, "cmdClose");
        else
            QTest::keyClick(&form, Qt::Key_Escape);
        // The form is hidden but not yet destroyed here, so the counts that follow show what
        // closing did, not the destructor.
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7"), c.stored) << c.closeButton;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored = -1"), 3) << c.closeButton;
    }
}

TEST_F(CrrFormsUi, CombinationScreenshot) {
    ui::FTRCombinationForm form(Env());
    auto* sources = form.findChild<QTreeWidget*>("lvwAvailable_SR");
    auto* sinks = form.findChild<QTreeWidget*>("lvwAvailable_SK");
    // Two ticked sources and one sink give three candidates: S1, S2, and S1 with S2, each to K1.
    sources->topLevelItem(0)->setCheckState(0, Qt::Checked);
    sources->topLevelItem(1)->setCheckState(0, Qt::Checked);
    sinks->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ClickButton(&form, "cmdCreateCRRComb");
    EXPECT_EQ(form.findChild<QTreeWidget*>("lvwCRR")->topLevelItemCount(), 3);
    ShowForScreenshot(form, "market_crr_combination");
    ClickButton(&form, "cmdAddCRR");
    // New candidates come ticked, so the three are added without further clicks: 1 + 3 = 4.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR"), 4);
}

// A refused new CRR puts the focus on the box to mend: the title, the MW,
// the start date; the ID message leaves it where it was.
TEST_F(CrrFormsUi, AllocationAddFocusesTheBoxToMend) {
    ui::FTRPairForm form(Env());
    form.show();
    auto* id = form.findChild<QLineEdit*>("txtFTRID");
    auto* title = form.findChild<QLineEdit*>("txtFTRTitle");
    auto* mw = form.findChild<QLineEdit*>("txtFTRMW");
    auto* start = form.findChild<QWidget*>("dtpStartDate");
    auto* end = form.findChild<ui::DateField*>("dtpEndDate");
    // 8 is free, as the case holds only CRR 7, so the refusals below come from the other boxes.
    id->setText("8");
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(m_prompt.Messages().back(), "Please give a name for the new CRR/FTR.");
    // focusWidget() names the child that was last given the focus within the form, so it does not
    // depend on the window being active.
    EXPECT_EQ(form.focusWidget(), title);
    title->setText("C8");
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(m_prompt.Messages().back(), "Please give the MW value for the new CRR/FTR.");
    EXPECT_EQ(form.focusWidget(), mw);
    mw->setText("5");
    // Title and MW now pass, so the dates are reached: 1 January 2021 is after 1 January 2020.
    static_cast<ui::DateField*>(start)->setDate(QDate(2021, 1, 1));
    end->setDate(QDate(2020, 1, 1));
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(m_prompt.Messages().back(), "Start date cannot be later than end date for the new CRR/FTR.\nPlease modify.");
    EXPECT_EQ(form.focusWidget(), start);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR"), 1);
}

// Returning from the PNode definition loads the form again: the first time
// pattern and hedge type and the study dates, whatever was chosen before.
TEST_F(CrrFormsUi, AllocationReloadResetsPatternHedgeAndDates) {
    // Rows of these names are deleted first so that the inserted values are the ones read. They
    // are written month first: 9/30/2024 is 30 September.
    Db().ExecuteScript(
        "DELETE FROM SimulationControl WHERE Name IN ('Simulation Start Date', 'Simulation End Date');"
        "INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (9001, 'Simulation Start Date', '3/1/2024'),"
        "(9002, 'Simulation End Date', '9/30/2024');");
    // An empty handler stands in for the definition form and returns at once, so the click on
    // cmdSRSKDef goes straight on to the reload.
    m_openers.Register("frmFTRDef", [](const app::FormRequest&) {});
    ui::FTRPairForm form(Env());
    auto* pattern = form.findChild<QComboBox*>("cmbOnOffPeak");
    auto* hedge = form.findChild<QComboBox*>("cmbType");
    auto* start = form.findChild<ui::DateField*>("dtpStartDate");
    auto* end = form.findChild<ui::DateField*>("dtpEndDate");
    EXPECT_EQ(start->date(), QDate(2024, 3, 1));
    pattern->setCurrentIndex(2);
    hedge->setCurrentIndex(1);
    start->setDate(QDate(2021, 1, 1));
    end->setDate(QDate(2021, 2, 1));
    ClickButton(&form, "cmdSRSKDef");
    EXPECT_EQ(pattern->currentIndex(), 0);
    EXPECT_EQ(hedge->currentText().toStdString(), "Obligation");
    EXPECT_EQ(start->date(), QDate(2024, 3, 1));
    EXPECT_EQ(end->date(), QDate(2024, 9, 30));
}

// Header clicks sort the combination form's lists; the ticks move with
// their rows and the sorted candidates keep their numbers (and so their
// CRR IDs).
TEST_F(CrrFormsUi, CombinationListsSortWithTheirTicks) {
    ui::FTRCombinationForm form(Env());
    auto* sources = form.findChild<QTreeWidget*>("lvwAvailable_SR");
    auto* sinks = form.findChild<QTreeWidget*>("lvwAvailable_SK");
    auto* candidates = form.findChild<QTreeWidget*>("lvwCRR");
    ASSERT_EQ(sources->topLevelItem(0)->text(1), "S1");
    sources->topLevelItem(0)->setCheckState(0, Qt::Checked);  // S1
    emit sources->header()->sectionClicked(1);  // by name, ascending
    emit sources->header()->sectionClicked(1);  // descending: S2, S1
    EXPECT_EQ(sources->topLevelItem(0)->text(1), "S2");
    EXPECT_EQ(sources->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(sources->topLevelItem(1)->checkState(0), Qt::Checked);
    sources->topLevelItem(0)->setCheckState(0, Qt::Checked);
    sinks->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ClickButton(&form, "cmdCreateCRRComb");
    ASSERT_EQ(candidates->topLevelItemCount(), 3);
    emit candidates->header()->sectionClicked(0);  // by number, ascending
    emit candidates->header()->sectionClicked(0);  // descending
    EXPECT_EQ(candidates->topLevelItem(0)->text(0), "3");
    EXPECT_EQ(candidates->topLevelItem(2)->text(0), "1");
    candidates->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // candidate 3
    ClickButton(&form, "cmdAddCRR");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR WHERE ID IN (8, 9)"), 2);  // 7 + 1, 7 + 2
    // Candidate 3 would have become 7 + 3 = 10, and unticked it is left out.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR WHERE ID = 10"), 0);
}

// A changed weight shows in its cell and the PNode stays selected.
TEST_F(CrrFormsUi, CombinationWeightEditKeepsThePNodeSelected) {
    ui::FTRCombinationForm form(Env());
    auto* sources = form.findChild<QTreeWidget*>("lvwAvailable_SR");
    auto* sinks = form.findChild<QTreeWidget*>("lvwAvailable_SK");
    auto* candidates = form.findChild<QTreeWidget*>("lvwCRR");
    auto* current = form.findChild<QTreeWidget*>("lvwCurCRR_SR");
    for (int i = 0; i < 2; ++i) sources->topLevelItem(i)->setCheckState(0, Qt::Checked);
    sinks->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ClickButton(&form, "cmdCreateCRRComb");
    ASSERT_EQ(candidates->topLevelItemCount(), 3);
    candidates->topLevelItem(2)->setSelected(true);  // candidate 3: S1 and S2
    // setSelected sends no itemClicked, so the signal is emitted to have the candidate's PNodes
    // listed.
    emit candidates->itemClicked(candidates->topLevelItem(2), 0);
    ASSERT_EQ(current->topLevelItemCount(), 2);
    current->topLevelItem(1)->setSelected(true);
    // Queued before the double click, which asks for the weight; the blanks around it must not
    // reach the cell.
    m_prompt.QueueText(" 0.25 ");
    emit current->itemDoubleClicked(current->topLevelItem(1), 0);
    // The rows are fetched again after the edit instead of through a kept pointer, which a refill
    // of the list would leave dangling.
    ASSERT_EQ(current->topLevelItemCount(), 2);
    EXPECT_EQ(current->topLevelItem(1)->text(3), "0.25");
    EXPECT_TRUE(current->topLevelItem(1)->isSelected());
    EXPECT_FALSE(current->topLevelItem(0)->isSelected());
    // Building again empties the PNode lists; the frame keeps its caption.
    ClickButton(&form, "cmdCreateCRRComb");
    EXPECT_EQ(current->topLevelItemCount(), 0);
    auto* frame = form.findChild<QGroupBox*>("Frame_CurCRR");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "CRRCombination_3");
    EXPECT_EQ(current->parentWidget(), frame);  // the frame holds the candidate's PNode lists
    EXPECT_EQ(frame->findChild<QTreeWidget*>("lvwCurCRR_SK")->parentWidget(), frame);
}

TEST_F(CrrFormsUi, ExternalPricesScreenshot) {
    ui::ExternalLMPForm form(Env());
    ASSERT_EQ(form.Nodes()->topLevelItemCount(), 2);
    EXPECT_EQ(ColumnPixels(form.Nodes()), (std::vector<int>{133, 80}));  // 2000 and 1200 twips
    EXPECT_FALSE(LastColumnStretches(form.Nodes()));
    form.Nodes()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ShowForScreenshot(form, "market_external_lmp");
    m_prompt.QueuePath(std::nullopt);  // the file dialog cancelled
    ClickButton(&form, "cmdImportLMP");
    // The proposed name is built from the ticked node, S1; the dialog is recorded although it was
    // cancelled.
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "S1_LMP.csv");
}

}  // namespace tq::test
