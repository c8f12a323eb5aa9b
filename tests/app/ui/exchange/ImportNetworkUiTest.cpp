// Im/Ex > "Import Network Data - PSS/E" and "- PSLF": the entries open their
// form through the registry, and the form's Import runs the menu's question,
// file chooser and messages on the exchange readers (the RTS-GMLC RAW file of
// the shared data; skipped when it is absent).
#include <QComboBox>
#include <QDialog>
#include <QLabel>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/core/pslf/NetworkImports.h"
#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/exchange/ExchangeForms.h"

using namespace tq;
using tq::test::WhenShown;

namespace {

using ImportNetworkUi = tq::test::NetworkFormsUi;

std::string RtsRaw() {
    const std::filesystem::path path =
        std::filesystem::path(TQ_SHARED_DATA_DIR) / "rts-gmlc" / "FormattedData" / "PSSE" / "RTS-GMLC.RAW";
    return std::filesystem::exists(path) ? path.string() : std::string();
}

}  // namespace

TEST_F(ImportNetworkUi, EveryImportEntryOpensItsFormWithItsVersion) {
    ui::RegisterExchangeForms(nullptr, m_context, m_prompt, m_openers);
    const std::tuple<const char*, const char*, const char*> entries[] = {
        {"menuImportPSSERAW26", "ImportPSSERAW", "V26"},   {"menuImportPSSERAW30", "ImportPSSERAW", "V30"},
        {"menuImportPSSERAW32", "ImportPSSERAW", "V32"},   {"menuImportPSLFEPC_V14", "ImportPSLFEPC", "V14"},
        {"menuImportPSLFEPC_V17", "ImportPSLFEPC", "V17"}, {"menuImportPSLFEPC_V18", "ImportPSLFEPC", "V18"}};
    for (const auto& [menu, name, version] : entries) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        QString shown;
        QString chosen;
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            if (auto* box = d.findChild<QComboBox*>("cboVersion")) chosen = box->currentText();
            d.reject();
        });
        EXPECT_TRUE(m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
        EXPECT_EQ(shown, name);
        EXPECT_EQ(chosen, version);
    }
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(ImportNetworkUi, ImportPSSERAWScreenshot) {
    auto form = ui::MakeImportNetworkForm(nullptr, m_context, m_prompt, false, "32");
    ShowForScreenshot(*form, "ImportPSSERAW");
    EXPECT_EQ(form->windowTitle(), "Import Network Data - PSS/E");
    form->close();
}

TEST_F(ImportNetworkUi, ImportPSLFEPCScreenshot) {
    auto form = ui::MakeImportNetworkForm(nullptr, m_context, m_prompt, true, "17");
    ShowForScreenshot(*form, "ImportPSLFEPC");
    EXPECT_EQ(form->findChild<QComboBox*>("cboVersion")->currentText(), "V17");
    form->close();
}

TEST_F(ImportNetworkUi, TheFormImportsTheRtsGmlcRawAndABadFileChangesNothing) {
    const std::string rts = RtsRaw();
    if (rts.empty()) GTEST_SKIP() << "RTS-GMLC.RAW not found under the shared data folder";
    auto form = ui::MakeImportNetworkForm(nullptr, m_context, m_prompt, false, "32");
    // Cancelled at the question: nothing runs.
    m_prompt.QueueAnswer(app::MsgResult::Cancel);
    EXPECT_FALSE(ui::RunImportNetworkForm(*form));
    EXPECT_GT(Count("SELECT COUNT(*) FROM Bus"), 0);
    EXPECT_NE(Count("SELECT COUNT(*) FROM Bus"), 73);

    m_prompt.QueueAnswer(app::MsgResult::OK);
    m_prompt.QueuePath(rts);
    EXPECT_TRUE(ui::RunImportNetworkForm(*form));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus"), 73);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 120);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator"), 160);
    EXPECT_EQ(m_prompt.Messages().back(), "Import from '" + rts + "' was successfully completed.");
    EXPECT_TRUE(std::filesystem::exists(m_folder / "ImportPSSELog.txt"));
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);

    // A file that fails in the bus section: the reader's message, then the
    // menu's error; the case keeps the imported network.
    const std::string bad = (m_folder / "bad.raw").string();
    {
        std::ofstream out(bad);
        out << "0, 100.0, 33\nH2\nH3\n101,'A',Drop,1\n0\n";
    }
    m_prompt.QueueAnswer(app::MsgResult::OK);
    m_prompt.QueuePath(bad);
    EXPECT_FALSE(ui::RunImportNetworkForm(*form));
    const auto messages = m_prompt.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[messages.size() - 2].find(bad + ", line 4, field 3: Type mismatch"), std::string::npos)
        << messages[messages.size() - 2];
    EXPECT_EQ(messages.back(), std::string("ImportPSSERAW Err: ") + exchange::kNothingImported);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus"), 73);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 120);
}

TEST_F(ImportNetworkUi, AFirstLineOfBlankFieldsIsABaseCaseOf100MVA) {
    auto form = ui::MakeImportNetworkForm(nullptr, m_context, m_prompt, false, "32");
    const std::string path = (m_folder / "blank.raw").string();
    {
        std::ofstream out(path);
        out << " ,  ,  ,\nH2\nH3\n101,'NORTH',138.0,3,1,1,1,1.0,0.0\n0 / END OF BUS DATA\nQ\n";
    }
    m_prompt.QueueAnswer(app::MsgResult::OK);
    m_prompt.QueuePath(path);
    EXPECT_TRUE(ui::RunImportNetworkForm(*form));
    EXPECT_EQ(m_prompt.Messages().back(), "Import from '" + path + "' was successfully completed.");
    EXPECT_EQ(Text("SELECT Name FROM Bus"), "NORTH");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 101"), "100");
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}
