// The CRR forms on the six-bus case with two sources, a sink and one CRR.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/market/CrrForms.h"

namespace tq::test {

class CrrFormsUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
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

TEST_F(CrrFormsUi, AllocationScreenshotAndFrameClose) {
    {
        ui::FTRPairForm form(Env());
        ASSERT_EQ(form.CRRs()->topLevelItemCount(), 1);
        EXPECT_EQ(form.findChild<QLabel*>("frame_FTR")->text(), "CRR: C7");
        auto* sources = form.findChild<QTreeWidget*>("lstAvlb_SR");
        sources->topLevelItem(1)->setSelected(true);
        ClickButton(&form, "cmdAdd_SR");
        EXPECT_EQ(form.findChild<QTreeWidget*>("lvwCurCRR_SR")->topLevelItemCount(), 2);
        ShowForScreenshot(form, "market_crr_allocation");
        form.close();  // the window frame
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR_Element WHERE FTRID = 7"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored = -1"), 3);
}

TEST_F(CrrFormsUi, CombinationScreenshot) {
    ui::FTRCombinationForm form(Env());
    auto* sources = form.findChild<QTreeWidget*>("lvwAvailable_SR");
    auto* sinks = form.findChild<QTreeWidget*>("lvwAvailable_SK");
    sources->topLevelItem(0)->setCheckState(0, Qt::Checked);
    sources->topLevelItem(1)->setCheckState(0, Qt::Checked);
    sinks->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ClickButton(&form, "cmdCreateCRRComb");
    EXPECT_EQ(form.findChild<QTreeWidget*>("lvwCRR")->topLevelItemCount(), 3);
    ShowForScreenshot(form, "market_crr_combination");
    ClickButton(&form, "cmdAddCRR");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FTR"), 4);
}

TEST_F(CrrFormsUi, ExternalPricesScreenshot) {
    ui::ExternalLMPForm form(Env());
    ASSERT_EQ(form.Nodes()->topLevelItemCount(), 2);
    form.Nodes()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    ShowForScreenshot(form, "market_external_lmp");
    m_prompt.QueuePath(std::nullopt);  // the file dialog cancelled
    ClickButton(&form, "cmdImportLMP");
    EXPECT_EQ(m_prompt.Shown().back().proposedName, "S1_LMP.csv");
}

}  // namespace tq::test
