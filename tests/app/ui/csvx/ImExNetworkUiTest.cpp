// The Import and Export dialog on the network categories: a refused bus file
// through the dialog, and its look with each network category selected.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <fstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/csvx/ImExForms.h"
#include "app/ui/shell/QtPrompt.h"

namespace tq::test {
namespace {

class ImExNetworkUi : public NetworkFormsUi {
protected:
    std::unique_ptr<QDialog> Open(const std::string& strCat) {
        return ui::MakeTQImExForm(nullptr, m_context, m_prompt, m_openers, strCat, [](const std::string&) {});
    }
};

TEST_F(ImExNetworkUi, ARefusedBusFileAsksAboutTheLog) {
    auto form = Open("Bus");
    auto* items = form->findChild<QListWidget*>("lstItem");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->currentItem()->text(), "General");
    const std::string file = (m_folder / "Bus.csv").string();
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the import opens it.
    std::ofstream(file, std::ios::binary) << "BUS_GENERAL\r\nheader\r\n1,A,138,1,1,0,0,0,True,Nowhere,N/A,N/A,N/A,1\r\n";
    // Queued in the order the import needs them: Yes to its opening question, then the file, then
    // No to the log question, so that the log is not opened.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    m_prompt.QueuePath(file);
    m_prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(form.get(), "cmdImport");
    EXPECT_EQ(m_prompt.Messages().back(), "Error was found from import file.\r\nOpen log file?");
}

// A main window that records what its status panels show.
class RecordingHost : public QWidget, public app::ShellHost {
public:
    // Keeps the calls for panel 3 in order, with text and visibility, so a test can check the
    // whole sequence; calls for other panels are dropped.
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel == 3) shown.emplace_back(text, visible);
    }
    void SetProgress(int, bool) override {}
    void SetBusy(bool) override {}
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
    std::vector<std::pair<std::string, bool>> shown;
};

// The area-level load import counts its records on the main window's third
// status panel while it runs from the dialog, then hides the panel.
TEST_F(ImExNetworkUi, AreaLevelLoadCountsRecordsOnTheMainWindowStatusPanel) {
    // The load record for the import to update; the last check reads its PercentNILA.
    Db().ExecuteScript("INSERT INTO PSSELoad (BusID, LoadID) VALUES (101, '1');");
    // Declared before the form so that it is destroyed after it, as the form reports to this
    // window.
    RecordingHost host;
    auto form = ui::MakeTQImExForm(&host, m_context, m_prompt, m_openers, "Bus Load", [](const std::string&) {});
    auto* items = form->findChild<QListWidget*>("lstItem");
    ASSERT_NE(items, nullptr);
    const auto found = items->findItems("Area Level Load Assignment", Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    items->setCurrentItem(found.front());
    const std::string file = (m_folder / "AreaLevel_Load.csv").string();
    {
        // The inner block closes the stream, so that all rows are written out before the import
        // starts.
        std::ofstream out(file, std::ios::binary);
        // Eight lines come before the data: the title, five blank lines, an empty quoted field and
        // a heading.
        out << "\"AREALEVEL_LOAD\",\"x\"\r\n\r\n\r\n\r\n\r\n\r\n\"\"\r\nh\r\n";
        // 250 is no multiple of 100, so the run shows both the regular counts, 100 and 200, and
        // the final one, 250. Every row names the same load with the same 50, so the repeats do
        // not alter the result.
        for (int i = 0; i < 250; ++i) out << "101,\"A\",50,0\r\n";
    }
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    m_prompt.QueuePath(file);
    ClickButton(form.get(), "cmdImport");
    // Delivers panel updates that may still be queued for this thread before they are counted.
    QApplication::processEvents();
    // The panel is shown as the records start, then counts them.
    ASSERT_EQ(host.shown.size(), 5u);
    EXPECT_EQ(host.shown[0], std::make_pair(std::string(), true));
    EXPECT_EQ(host.shown[1], std::make_pair(std::string("Has imported    100 records."), true));
    EXPECT_EQ(host.shown[2].first, "Has imported    200 records.");
    EXPECT_EQ(host.shown[3].first, "Has imported    250 records.");
    EXPECT_EQ(host.shown[4], std::make_pair(std::string(), false));
    EXPECT_EQ(Db().Scalar("SELECT PercentNILA FROM PSSELoad WHERE BusID = 101").AsDouble(), 50.0);
}

// Scripted answers, but the log question after a refused file is shown as
// the application shows it.
class LogQuestionPrompt : public app::ScriptedPrompt {
public:
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        // Matched on the exact text, so a change of wording would send the question back to the
        // scripted answers and no box would appear. Other questions still use the queue.
        if (text == "Error was found from import file.\r\nOpen log file?") return m_qt.MessageBox(text, buttons, icon, title);
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }

private:
    ui::QtPrompt m_qt;
};

TEST_F(ImExNetworkUi, ScreenshotOfTheLogQuestionAfterARefusedBusFile) {
    LogQuestionPrompt prompt;
    auto form = ui::MakeTQImExForm(nullptr, m_context, prompt, m_openers, "Bus", [](const std::string&) {});
    const std::string file = (m_folder / "Bus.csv").string();
    std::ofstream(file, std::ios::binary) << "BUS_GENERAL\r\nheader\r\n1,A,138,1,1,0,0,0,True,Nowhere,N/A,N/A,N/A,1\r\n";
    // Only the opening question needs a queued answer here; the log question goes to the real box
    // and is answered by the timer below.
    prompt.QueueAnswer(app::MsgResult::Yes);
    prompt.QueuePath(file);
    bool seen = false;
    // Owned by the form, so it needs no deletion of its own. It must be running before the click,
    // which does not return while the log question is open.
    auto* timer = new QTimer(form.get());
    int left = 250;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Gives up after 250 ticks of 20 ms, five seconds; seen then stays false and the test
        // fails on it.
        if (!box && --left > 0) return;
        timer->stop();
        if (!box) return;
        seen = true;
        ShowForScreenshot(*box, "frmTQImEx-Bus-log-question");
        box->button(QMessageBox::No)->click();
    });
    timer->start(20);
    ClickButton(form.get(), "cmdImport");
    EXPECT_TRUE(seen);
    // The file's one data row has bus number 1, so a refused file must leave no such bus behind.
    EXPECT_EQ(Count("SELECT count(*) FROM Bus WHERE BusID = 1"), 0);
}

TEST_F(ImExNetworkUi, ScreenshotOfEachNetworkCategory) {
    for (const char* category : {"Bus", "Branch", "Area", "Region", "Combined Areas and Regions", "Pricing Zone",
                                 "Bus Load", "Temporal Data", "Miscellaneous"}) {
        auto form = Open(category);
        auto* cats = form->findChild<QListWidget*>("lstCat");
        ASSERT_NE(cats, nullptr);
        ASSERT_NE(cats->currentItem(), nullptr) << category;
        EXPECT_EQ(cats->currentItem()->text().toStdString(), category);
        std::string name = std::string("frmTQImEx-") + category;
        // Spaces are the only characters to replace in these categories: "Bus Load" gives
        // "frmTQImEx-Bus_Load".
        for (char& c : name)
            if (c == ' ') c = '_';
        ShowForScreenshot(*form, name);
        form->close();
    }
}

}  // namespace
}  // namespace tq::test
