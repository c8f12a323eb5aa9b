// Im/Ex > "Import Network Data - PSS/E" and "- PSLF": each entry asks the
// menu's question at once, then shows the file chooser and runs the import
// of its version on the exchange readers, with the hourglass and the
// reader's progress in the main window's third status panel (the RTS-GMLC
// RAW file of the shared data; skipped when it is absent).
#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/pslf/NetworkImports.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/exchange/ExchangeForms.h"

using namespace tq;

namespace {

using ImportNetworkUi = tq::test::NetworkFormsUi;

std::string RtsRaw() {
    const std::filesystem::path path =
        std::filesystem::path(TQ_SHARED_DATA_DIR) / "rts-gmlc" / "FormattedData" / "PSSE" / "RTS-GMLC.RAW";
    return std::filesystem::exists(path) ? path.string() : std::string();
}

// A main window that records its third status panel and its hourglass.
class RecordingWindow : public QWidget, public app::ShellHost {
public:
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) panel3.emplace_back(text, visible);
        if (panel == 3) events.push_back(visible ? "panel '" + text + "'" : "hide");
        if (panel == 3 && !visible && onHide) onHide();
    }
    std::function<void()> onHide;
    void SetProgress(int, bool) override {}
    void SetBusy(bool on) override {
        busy = on;
        if (on) ++busyCount;
        events.push_back(on ? "hourglass" : "pointer");
    }
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
    bool Shown(const std::string& text) const {
        for (const auto& [t, visible] : panel3)
            if (t == text && visible) return true;
        return false;
    }
    std::vector<std::pair<std::string, bool>> panel3;
    std::vector<std::string> events;  // panel texts, hides and pointer changes in order
    bool busy = false;
    int busyCount = 0;
};

}  // namespace

// Every entry goes straight to the menu's question (no form of its own) and
// imports its own version; Cancel stops before anything else.
TEST_F(ImportNetworkUi, EveryImportEntryAsksTheMenuQuestionFirst) {
    ui::RegisterExchangeForms(nullptr, m_context, m_prompt, m_openers);
    const std::string raw = "New network data import will delete all existing network and generator data of present "
                            "case.\r\nDo you want to continue?\r\nNote: Please make sure all data in raw file are "
                            "divided by COMMA (NOT SPACE).";
    const std::string epc =
        "Are you importing a base case and building a new Tarvolen database?\r\nYes - Program will build a new "
        "Tarvolen case and delete all existing network and generator data.\r\nNo - Program will import append "
        "network data and keep existing records in database.";
    const std::pair<const char*, const std::string*> entries[] = {
        {"menuImportPSSERAW26", &raw},   {"menuImportPSSERAW30", &raw},   {"menuImportPSSERAW32", &raw},
        {"menuImportPSLFEPC_V14", &epc}, {"menuImportPSLFEPC_V17", &epc}, {"menuImportPSLFEPC_V18", &epc}};
    for (const auto& [menu, question] : entries) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        const std::size_t before = m_prompt.Messages().size();
        m_prompt.QueueAnswer(app::MsgResult::Cancel);
        EXPECT_TRUE(m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const auto messages = m_prompt.Messages();
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back(), *question);
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
}

TEST_F(ImportNetworkUi, TheCommandImportsTheRtsGmlcRawWithItsProgressOnTheWindow) {
    const std::string rts = RtsRaw();
    if (rts.empty()) GTEST_SKIP() << "RTS-GMLC.RAW not found under the shared data folder";
    RecordingWindow window;
    // Cancelled at the question: nothing runs and the window stays as it was.
    m_prompt.QueueAnswer(app::MsgResult::Cancel);
    EXPECT_FALSE(ui::ImportNetworkData(&window, m_context, m_prompt, false, "32"));
    EXPECT_TRUE(window.panel3.empty());
    EXPECT_EQ(window.busyCount, 0);
    EXPECT_GT(Count("SELECT COUNT(*) FROM Bus"), 0);
    EXPECT_NE(Count("SELECT COUNT(*) FROM Bus"), 73);

    m_prompt.QueueAnswer(app::MsgResult::OK);
    m_prompt.QueuePath(rts);
    EXPECT_TRUE(ui::ImportNetworkData(&window, m_context, m_prompt, false, "32"));
    // The reader's progress went to the window's third panel, under the
    // hourglass; both are gone once the outcome has been reported.
    EXPECT_TRUE(window.Shown("Clearing network data of database... "));
    EXPECT_TRUE(window.Shown("Importing bus data..."));
    EXPECT_TRUE(window.Shown("Set default Emission related data..."));
    EXPECT_EQ(window.busyCount, 1);
    EXPECT_FALSE(window.busy);
    ASSERT_FALSE(window.panel3.empty());
    EXPECT_FALSE(window.panel3.back().second);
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
    EXPECT_FALSE(ui::ImportNetworkData(&window, m_context, m_prompt, false, "32"));
    EXPECT_FALSE(window.busy);
    EXPECT_FALSE(window.panel3.back().second);
    const auto messages = m_prompt.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[messages.size() - 2].find(bad + ", line 4, field 3: Type mismatch"), std::string::npos)
        << messages[messages.size() - 2];
    EXPECT_EQ(messages.back(), std::string("ImportPSSERAW Err: ") + exchange::kNothingImported);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus"), 73);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Branch"), 120);
}

// The EPC import hides its panel before it reports the outcome.
TEST_F(ImportNetworkUi, TheEpcImportHidesItsPanelBeforeItsOutcome) {
    const std::string epc = (m_folder / "two_buses.epc").string();
    std::filesystem::copy_file(std::string(TQ_TEST_DATA_DIR) + "/../../psse/data/two_buses_v17.epc", epc);
    RecordingWindow window;
    std::size_t messagesAtHide = 0;
    window.onHide = [&] { messagesAtHide = m_prompt.Messages().size(); };
    m_prompt.QueueAnswer(app::MsgResult::Yes);  // a new case from the file
    m_prompt.QueuePath(epc);
    m_prompt.QueueAnswer(app::MsgResult::No);  // not the log, should warnings be offered
    EXPECT_TRUE(ui::ImportNetworkData(&window, m_context, m_prompt, true, "17"));
    EXPECT_TRUE(window.Shown("Importing bus data..."));
    ASSERT_FALSE(window.panel3.empty());
    EXPECT_FALSE(window.panel3.back().second);
    const auto messages = m_prompt.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages.back().starts_with("Import")) << messages.back();
    EXPECT_EQ(messagesAtHide, messages.size() - 1);
    EXPECT_FALSE(window.busy);
}

TEST_F(ImportNetworkUi, AFirstLineOfBlankFieldsIsABaseCaseOf100MVA) {
    const std::string path = (m_folder / "blank.raw").string();
    {
        std::ofstream out(path);
        out << " ,  ,  ,\nH2\nH3\n101,'NORTH',138.0,3,1,1,1,1.0,0.0\n0 / END OF BUS DATA\nQ\n";
    }
    m_prompt.QueueAnswer(app::MsgResult::OK);
    m_prompt.QueuePath(path);
    EXPECT_TRUE(ui::ImportNetworkData(nullptr, m_context, m_prompt, false, "32"));
    EXPECT_EQ(m_prompt.Messages().back(), "Import from '" + path + "' was successfully completed.");
    EXPECT_EQ(Text("SELECT Name FROM Bus"), "NORTH");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 101"), "100");
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

// The change reports of the same menu show the hourglass and their progress
// in the window's third panel; after a failure the panel keeps its last text.
TEST_F(ImportNetworkUi, AChangeReportShowsItsProgressOnTheWindow) {
    RecordingWindow window;
    ui::RegisterExchangeForms(&window, m_context, m_prompt, m_openers);
    const app::MenuEntry* entry = app::FindMenuEntry("menuDiffFromPSLF_V17");
    ASSERT_NE(entry, nullptr);
    m_prompt.QueuePath((m_folder / "missing.epc").string());
    EXPECT_TRUE(m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
    EXPECT_TRUE(window.Shown("Reading data from epc file..."));
    EXPECT_EQ(window.busyCount, 1);
    EXPECT_FALSE(window.busy);
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured. Err=", 0), 0u) << m_prompt.Messages().back();
    ASSERT_FALSE(window.panel3.empty());
    EXPECT_TRUE(window.panel3.back().second);
}

// The end of a finished change report: the RAW report empties and hides its
// panel before the normal pointer is back, the EPC report puts the pointer
// back first. The RAW report takes the hourglass only once its files are
// open, so a file it cannot open leaves the pointer alone.
TEST_F(ImportNetworkUi, AChangeReportEndsInItsOwnOrder) {
    const std::string raw = (m_folder / "empty.raw").string();
    {
        std::ofstream out(raw);
        out << "0, 100.0, 30\nH2\nH3\n0 / END OF BUS DATA\n0 / END OF LOAD DATA\n0 / END OF GENERATOR DATA\n"
               "0 / END OF BRANCH DATA\nQ\n";
    }
    const std::string epc = (m_folder / "two_buses.epc").string();
    std::filesystem::copy_file(std::string(TQ_TEST_DATA_DIR) + "/../../psse/data/two_buses_v17.epc", epc);
    struct Case {
        const char* menu;
        std::string file;
        std::vector<std::string> ending;
    };
    const Case cases[] = {
        {"menuDiffFromPSSE", raw, {"panel 'Processing Branches...'", "panel ''", "hide", "pointer"}},
        {"menuDiffFromPSLF_V17", epc, {"panel 'Comparing branch data...'", "panel ''", "pointer", "hide"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        RecordingWindow window;
        app::FormOpeners openers;
        ui::RegisterExchangeForms(&window, m_context, m_prompt, openers);
        const app::MenuEntry* entry = app::FindMenuEntry(c.menu);
        ASSERT_NE(entry, nullptr);
        m_prompt.QueuePath(c.file);
        EXPECT_TRUE(openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
        ASSERT_GE(window.events.size(), c.ending.size());
        EXPECT_EQ(window.events.front(), "hourglass");
        EXPECT_EQ(std::vector<std::string>(window.events.end() - static_cast<long>(c.ending.size()),
                                           window.events.end()),
                  c.ending);
        EXPECT_EQ(window.busyCount, 1);
        EXPECT_FALSE(window.busy);
    }

    RecordingWindow window;
    app::FormOpeners openers;
    ui::RegisterExchangeForms(&window, m_context, m_prompt, openers);
    const app::MenuEntry* entry = app::FindMenuEntry("menuDiffFromPSSE");
    m_prompt.QueuePath((m_folder / "missing.raw").string());
    EXPECT_TRUE(openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
    EXPECT_EQ(window.busyCount, 0);
    EXPECT_FALSE(window.busy);
    EXPECT_TRUE(window.panel3.empty());
    ASSERT_FALSE(m_prompt.Messages().empty());
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured. Err=", 0), 0u) << m_prompt.Messages().back();
}
