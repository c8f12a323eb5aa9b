// The report forms on the six-bus network case.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

#include "../NetworkUiFixture.h"
#include "../Screenshot.h"
#include "app/results/ResultFixture.h"
#include "app/ui/reports/ReportForms.h"
#include "app/core/reports/SystemSummary.h"
#include "app/core/shell/MenuTable.h"

namespace tq::test {
namespace {

// Drives the system summary and congestion report forms against the fixture's network database and
// checks their texts, owner list, messages and finished workbook. SetUp replaces the rows the
// expected values rest on, so a change to its script can change what the tests must expect. The
// congestion tests that generate first call WriteBranchResults for result files in the case
// folder, then set the form's child widgets by object name and call Generate directly. The
// openReport hook catches the workbook's path during that call, and the tests delete the workbook
// folders themselves. The last test ties the registered form names to the menu table.
class ReportFormsUi : public NetworkFormsUi {
protected:
    void SetUp() override {
        NetworkFormsUi::SetUp();
        // Branch and Bus rows are only updated here, not created, so the base SetUp has to run
        // first. Beta gets ID 1 and Alpha ID 2, which makes ID order differ from name order. Only
        // branch 1 gets -1 as LineFlowMonitored, and only bus 101 gets type 3, the bus the summary
        // test expects as swing bus.
        Db().ExecuteScript(
            "DELETE FROM Owner; DELETE FROM Ownership_Branch; DELETE FROM Interface; DELETE FROM Contingency;"
            "DELETE FROM NomogramList;"
            "INSERT INTO Owner (ID, Name) VALUES (1,'Beta'),(2,'Alpha');"
            "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1,1,40),(2,1,60);"
            "UPDATE Branch SET LineFlowMonitored = CASE BranchID WHEN 1 THEN -1 ELSE 0 END;"
            "UPDATE Bus SET Type = CASE BusID WHEN 101 THEN 3 ELSE 1 END;");
    }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    void WriteBranchResults() {
        app::testing::WriteText(Path("SimulationControl.txt"),
                                app::testing::ControlText(0, 1, "1/1/2010", "12/31/2010"));
        app::testing::ResultBytes b;
        // The results cover a single day, although the control file spans the whole year 2010.
        b.Header(2010, 1, 1, 2010, 1, 1).I32(1).Branch(101, 102, "1", 100);
        // The third float is 1000 for h = 0 to 9 and 0 for h = 10 to 23, so 10 of the 24 hours
        // carry the high value.
        for (int h = 0; h < 24; ++h) b.Floats({1, 2, h < 10 ? 1000.0f : 0.0f, 0});
        b.Save(Path("HourlyBranch_2010.bin"));
    }
};

TEST_F(ReportFormsUi, SysSumShowsTheCounts) {
    ui::SysSumForm form(m_context);
    const QString text = form.Text();
    EXPECT_TRUE(text.startsWith("Bus: 6\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Branch: 6\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Swing Bus ID=101, Name='A'\n")) << text.toStdString();
    // The form has its label and "OK" only.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(form.findChild<QPushButton*>("Command1")->text(), "OK");
}

TEST_F(ReportFormsUi, CongestionReportOwnersAndWorkbook) {
    WriteBranchResults();
    ui::CongestionReportForm form(m_context, m_prompt);
    std::string opened;
    form.openReport = [&](const std::string& path) { opened = path; };
    auto* owners = form.findChild<QListWidget*>("lstOwner");
    ASSERT_NE(owners, nullptr);
    ASSERT_EQ(owners->count(), 2);
    // Alpha was inserted second with ID 2, so finding it at row 0 shows the list in name order.
    EXPECT_EQ(owners->item(0)->text(), "Alpha");
    EXPECT_FALSE(owners->isEnabled());
    // Checking the option enables the list but selects nothing, which is the state the warning
    // below needs.
    form.findChild<QRadioButton*>("optOwner")->setChecked(true);
    EXPECT_TRUE(owners->isEnabled());
    // No owner chosen: the warning, no workbook.
    EXPECT_EQ(form.Generate(), "");
    EXPECT_EQ(FirstMessage(), "Please selected at least one owner.");
    owners->item(1)->setSelected(true);
    // Interface, contingency and nomogram have no rows: no errors, no files needed.
    const std::string path = form.Generate();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The one message is still the warning from the first attempt; the successful run added none.
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
    // Shown, never saved into the case folder: each run's workbook in a
    // folder of its own; the status is cleared at the end of the run.
    EXPECT_EQ(std::filesystem::path(path).filename().string(), "Congestion Summary.xlsx");
    EXPECT_NE(std::filesystem::path(path).parent_path(), m_folder);
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_NE(entry.path().extension(), ".xlsx") << entry.path();
    const std::string again = form.Generate();
    EXPECT_NE(again, path);
    // Checked after the second run, so a run that cleared or replaced the earlier workbook would
    // fail here.
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(std::filesystem::path(again).parent_path());
    EXPECT_EQ(form.findChild<QLabel*>("labStatus")->text().toStdString(), "");
}

// The main window keeps the hourglass until the workbook is shown.
TEST_F(ReportFormsUi, CongestionReportShowsTheWorkbookUnderTheHourglass) {
    WriteBranchResults();
    QWidget main;
    ui::CongestionReportForm form(m_context, m_prompt, &main);
    bool busyWhenShown = false;
    std::string opened;
    // The cursor has to be sampled inside the hook, because Generate has already restored it by
    // the time it returns. WA_SetCursor shows that the widget has a cursor of its own and does not
    // just report an inherited one.
    form.openReport = [&](const std::string& path) {
        opened = path;
        busyWhenShown = main.testAttribute(Qt::WA_SetCursor) && main.cursor().shape() == Qt::WaitCursor;
    };
    form.findChild<QRadioButton*>("optOwner")->setChecked(true);
    form.findChild<QListWidget*>("lstOwner")->item(1)->setSelected(true);
    const std::string path = form.Generate();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(busyWhenShown);
    EXPECT_NE(main.cursor().shape(), Qt::WaitCursor);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST_F(ReportFormsUi, Screenshot_frmSysSum) {
    ui::SysSumForm form(m_context);
    ShowForScreenshot(form, "frmSysSum");
    form.close();
}

TEST_F(ReportFormsUi, Screenshot_frmCongestionReport) {
    // No result files are written first, since the form is only shown and Generate is not called.
    ui::CongestionReportForm form(m_context, m_prompt);
    ShowForScreenshot(form, "frmCongestionReport");
    form.close();
}

TEST_F(ReportFormsUi, RegisteredUnderTheMenuNames) {
    app::FormOpeners openers;
    ui::RegisterReportForms(nullptr, m_context, m_prompt, openers);
    EXPECT_TRUE(openers.Has("frmSysSum"));
    EXPECT_TRUE(openers.Has("frmCongestionReport"));
    // Output > "System Data Summary" opens the summary under the hourglass.
    const app::MenuEntry* entry = app::FindMenuEntry("menuSysSum");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->caption, "System Data Summary");
    // The menu entry refers to its form by name, so this text must equal the name registered
    // above.
    EXPECT_EQ(entry->form, "frmSysSum");
    EXPECT_TRUE(entry->busy);
}

}  // namespace
}  // namespace tq::test
