// The GSF output form offscreen on a shift-factor file of the six-bus case:
// flags, the report through the Save dialog, and its screenshot.
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/core/results/MacroReplay.h"
#include "app/ui/postcont/PostContForms.h"
#include "app/ui/results/ResultForms.h"

using namespace tq;
using tq::test::ClickButton;

namespace {

// Rows: branches 101-102 and 201-202, interfaces "Path 1" and "alpha";
// columns: buses 101 and 102. Factor of row r, column c: 0.1 r - 0.25 c.
void WriteGSF(const std::filesystem::path& path) {
    std::string b;
    auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](const std::string& s, std::size_t w) {
        std::string f(w, '\0');
        std::memcpy(f.data(), s.data(), std::min(w, s.size()));
        b += f;
    };
    for (std::int32_t v : {1, 0, 2, 2, 0, 0, 2, 0, 0, 0}) i32(v);
    i32(101), text("A", 20), i32(102), text("B", 20), text("1", 3);
    i32(201), text("E", 20), i32(202), text("F", 20), text("1", 3);
    text("Path 1", 50);
    text("alpha", 50);
    i32(101), text("A", 20), f32(230.0f);
    i32(102), text("B", 20), f32(230.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) f32(0.1f * static_cast<float>(r) - 0.25f * static_cast<float>(c));
    std::ofstream(path, std::ios::binary) << b;
}

}  // namespace

using GSFOutputUi = tq::test::NetworkFormsUi;

TEST_F(GSFOutputUi, FlagsAndReport) {
    WriteGSF(m_folder / "GSF.bin");
    auto form = ui::MakeGSFOutputForm(nullptr, m_context, m_prompt);
    auto* tabs = form->findChild<QTabWidget*>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 8);
    auto* branches = form->findChild<QTreeWidget*>("ListViewArr0");
    ASSERT_EQ(branches->topLevelItemCount(), 2);
    EXPECT_EQ(form->findChild<QLabel*>("lblStatArr0")->text().toStdString(), "  2 in total , 0 reported items.");
    // Lists sort as text without regard to letter case.
    auto* interfaces = form->findChild<QTreeWidget*>("ListViewArr1");
    ASSERT_EQ(interfaces->topLevelItemCount(), 2);
    EXPECT_EQ(interfaces->topLevelItem(0)->text(0).toStdString(), "alpha");
    EXPECT_EQ(interfaces->topLevelItem(1)->text(0).toStdString(), "Path 1");

    // While a recording is made, a report (and only one that is written)
    // appends its block.
    auto recording = std::make_shared<std::ostringstream>();
    m_context.IsRecording = true;
    m_context.RecordingStream = recording;
    ClickButton(form.get(), "cmdReport");
    EXPECT_EQ(FirstMessage(), "There is no constraint to report. Please make your selection.");
    EXPECT_EQ(recording->str(), "");

    tabs->setCurrentIndex(0);
    branches->topLevelItem(1)->setSelected(true);  // 201-202
    ClickButton(form.get(), "cmdSetFlag");
    EXPECT_EQ(branches->topLevelItem(1)->text(5).toStdString(), "Yes");
    EXPECT_EQ(form->findChild<QLabel*>("lblStatArr0")->text().toStdString(), "  2 in total , 1 reported items.");
    tabs->setCurrentIndex(4);
    ClickButton(form.get(), "cmdSetFlagForAll");

    const auto csv = m_folder / "GSF_Report.csv";
    m_prompt.QueuePath(csv.string());
    ClickButton(form.get(), "cmdReport");
    const auto& shown = m_prompt.Shown();
    const auto dialog = std::find_if(shown.begin(), shown.end(), [](const app::ShownPrompt& p) {
        return p.kind == app::ShownPrompt::Kind::SaveFile;
    });
    ASSERT_NE(dialog, shown.end());
    EXPECT_EQ(dialog->text, "");  // the platform's own title
    std::ifstream in(csv, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("\r\n\r\n,201_202_1,\r\nBUS:101,0.1000,\r\nBUS:102,-0.1500,\r\n"), std::string::npos)
        << s.str();
    const std::string block = recording->str();
    EXPECT_EQ(block.rfind("<GSF Start>\r\n\t@Reporting Format:\r\n\t\tInjections as Rows\r\n\t@Export:\r\n\t\t"
                          "Report\r\n\t@File Name:\r\n\t\tGSF_Report.csv\r\n",
                          0),
              0u)
        << block;
    EXPECT_NE(block.find("\t\tC2\t,\t\t201\t,E\t,202\t,F\t,1\t,Yes\r\n"), std::string::npos) << block;
    EXPECT_EQ(block.find("<GSF End>\r\n"), block.size() - 11);
    m_context.IsRecording = false;
    m_context.RecordingStream.reset();

    // Header clicks sort a list ascending, then descending (one direction per list).
    emit branches->header()->sectionClicked(2);
    EXPECT_EQ(branches->topLevelItem(0)->text(2).toStdString(), "102");
    emit branches->header()->sectionClicked(0);
    EXPECT_EQ(branches->topLevelItem(0)->text(0).toStdString(), "201");

    // A double click toggles the first selected item in the list's order,
    // whichever was selected first.
    branches->clearSelection();
    branches->topLevelItem(1)->setSelected(true);
    branches->topLevelItem(0)->setSelected(true);
    emit branches->itemDoubleClicked(branches->topLevelItem(1), 0);
    EXPECT_EQ(branches->topLevelItem(0)->text(5).toStdString(), "No");  // was Yes
    EXPECT_EQ(branches->topLevelItem(1)->text(5).toStdString(), "No");
}

// Whatever fails while the form loads is told with the advice to run the
// calculation again; the form opens with what was read.
TEST_F(GSFOutputUi, ALoadErrorAdvisesANewCalculation) {
    WriteGSF(m_folder / "GSF.bin");
    m_context.CaseConnection.Execute("DROP TABLE Interface");
    auto form = ui::MakeGSFOutputForm(nullptr, m_context, m_prompt);
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    const app::ShownPrompt& m = m_prompt.Shown().front();
    EXPECT_EQ(m.text.rfind("Error Occured. Err = ", 0), 0u) << m.text;
    EXPECT_NE(m.text.find("Interface"), std::string::npos) << m.text;
    EXPECT_EQ(m.text.substr(m.text.find("\r\n")),
              "\r\nThe GSF is from a previous version and you need to re-run the GSF calculation.");
    EXPECT_EQ(m.icon, app::MsgIcon::None);
    EXPECT_EQ(form->findChild<QComboBox*>("cmbGSFSelection")->count(), 1);
}

// The desktop program's replay steps (registered with the result forms)
// replay a GSF block into its report.
TEST_F(GSFOutputUi, RecordedBlockReplaysThroughTheProgramsReplaySteps) {
    WriteGSF(m_folder / "GSF.bin");
    auto registry = std::make_shared<app::ReplayRegistry>();
    QWidget window;
    ui::RegisterResultForms(&window, m_context, m_prompt, m_openers, registry);
    const auto macro = m_folder / "gsf.rec";
    std::ofstream(macro, std::ios::binary)
        << "<GSF Start>\r\n\t@Reporting Format:\r\n\t\tInjections as Rows\r\n\t@Export:\r\n\t\tReport\r\n"
           "\t@File Name:\r\n\t\tReplayed.csv\r\n\t@Constraint Branch:\r\n"
           "\t\tC2\t,\t\t201\t,E\t,202\t,F\t,1\t,Yes\r\n\t@Injection Bus:\r\n"
           "\t\tI2\t,\t\t102\t,B\t,230\t,Yes\r\n<GSF End>\r\n";
    ASSERT_TRUE(app::RunAutomaticOutput(m_context, *registry, macro.string(), false));
    std::ifstream in(m_folder / "Replayed.csv", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("\r\n\r\n,201_202_1,\r\nBUS:102,-0.1500,\r\n"), std::string::npos) << s.str();
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(GSFOutputUi, ScreenshotGSFOutput) {
    WriteGSF(m_folder / "GSF.bin");
    auto form = ui::MakeGSFOutputForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmGSFOutput");
    form->close();
}
