// Every form fits a laptop screen: on the real X11 platform at 1366 x 768
// (the Xvfb screenshot run), each form the menus open on a new case, and each
// setting dialog of the Simulation Parameter form, lies within the screen's
// available area when shown; the two tallest setting dialogs are saved as
// pictures.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/prompt/Prompt.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/NewCaseWindow.h"
#include "app/ui/Screenshot.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/simsetup/SimsetupDialogs.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

// Opens a form with `open`; once it shows, checks that it fits, saves its
// picture when `picture` is named, and closes it (a form whose Cancel asks
// whether to lose the changes is answered Yes). False when none showed.
bool OpensAndFits(app::ScriptedPrompt& prompt, const std::string& name, const std::function<void()>& open,
                  const std::string& picture = {}) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QPointer<QDialog> form = WaitForModal<QDialog>();
        if (!form) return;
        shown = true;
        if (!picture.empty()) ShowForScreenshot(*form, picture);
        QTest::qWaitForWindowExposed(form, 5000);
        const QRect area = form->screen()->availableGeometry();
        EXPECT_LE(form->frameGeometry().width(), area.width()) << name << " is wider than the screen";
        EXPECT_LE(form->frameGeometry().height(), area.height()) << name << " is taller than the screen";
        const std::size_t pending = prompt.PendingAnswers();
        prompt.QueueAnswer(app::MsgResult::Yes);
        form->reject();
        // A form that closed without asking leaves the answer: take it back.
        if (prompt.PendingAnswers() > pending) prompt.MessageBox({}, app::MsgButtons::YesNo);
    });
    open();
    QTest::qWait(50);
    return shown;
}


}  // namespace

TEST(EveryFormScreenshot, EachFormAndSettingDialogFitsTheScreen) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs the real X11 platform at 1366 x 768 (the Xvfb screenshot run)";
    app::ScriptedPrompt prompt;
    NewCaseWindow w;
    w.Open(prompt, "tq_fit_all_");
    if (::testing::Test::HasFatalFailure()) return;
    app::FormOpeners& openers = w.openers;

    // The forms that open on a new case without a question first.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> named = {
        {"AboutTQ", {}}, {"AutomaticDownload", {}}, {"Branch", {}}, {"Bus", {}}, {"CSV2MDB", {}},
        {"CombinedAreaRegion", {}}, {"Region", {}}, {"SimulationControl", {{"cmdUpdate", "Go"}}},
        {"WorkspaceNew", {}}, {"ProjectNew", {}}, {"frmACPFPara", {}}, {"frmAssignProj", {}},
        {"frmBatchMode", {}}, {"frmBusLoadDistribution", {}}, {"frmCaseDefinition", {}},
        {"frmComparePSLFCont", {}}, {"frmConnViewer", {}}, {"frmDatYearShift", {}}, {"frmEditOwner", {}},
        {"frmFilter", {{"setType", "1"}}}, {"frmFilter", {{"setType", "6"}}}, {"frmHoliday", {}},
        {"frmHourFormatConverter", {}}, {"frmLoad", {}}, {"frmLoadArea", {}}, {"frmMergeCaseResults", {}},
        {"frmOutputToPSSE", {}}, {"frmUpdateTQWithPSSE", {}},
    };
    for (const auto& [name, members] : named) {
        ASSERT_TRUE(openers.Has(name)) << name;
        EXPECT_TRUE(OpensAndFits(prompt, name, [&] { openers.Open(app::FormRequest{name, name, members}, prompt); })) << name;
    }

    db::Connection& db = w.context.CaseConnection;
    db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1)");
    std::array<std::string, 5> selection{"1111101111111111", "11111", "1111", "111", "1111111111"};
    QWidget* parent = w.window.get();
    EXPECT_TRUE(OpensAndFits(prompt, "frmHourVarSetting", [&] { ui::ShowHourVarSetting(parent, selection); },
                             "HourlyOutputSetting"));
    EXPECT_TRUE(OpensAndFits(prompt, "frmMonteCarloSetting", [&] { ui::ShowMonteCarloSettings(parent, db, prompt); },
                             "MonteCarloSetting"));
    EXPECT_TRUE(OpensAndFits(prompt, "frmDeleteLossSettings", [&] { ui::ShowAreaLossSettings(parent, db, prompt); }));
    EXPECT_TRUE(OpensAndFits(prompt, "frmHTCSettings", [&] { ui::ShowHTCSettings(parent, db); }));
    EXPECT_TRUE(OpensAndFits(prompt, "frmLookAheadSetting", [&] { ui::ShowLookAheadSettings(parent, db, prompt); }));
    EXPECT_TRUE(OpensAndFits(prompt, "FrmASRamping", [&] { ui::ShowASRamping(parent, db, prompt); }));
}

// Time-Of-Use and Holiday and the connectivity viewer have no "Close" button
// of their own: their window's close box leaves them (offscreen).
TEST(CloseButtonsUi, FormsWithoutACloseButtonLeaveByTheirCloseBox) {
    app::ScriptedPrompt prompt;
    NewCaseWindow w;
    w.Open(prompt, "tq_close_buttons_");
    if (::testing::Test::HasFatalFailure()) return;
    w.context.CaseConnection.Execute("INSERT INTO Bus (BusID, Name, BaseKV) VALUES (1, 'B1', 138)");
    for (const std::string name : {"frmHoliday", "frmConnViewer"}) {
        bool hasClose = true;
        QTimer::singleShot(0, [&] {
            QPointer<QDialog> form = WaitForModal<QDialog>();
            if (!form) return;
            hasClose = false;
            for (QPushButton* b : form->findChildren<QPushButton*>()) hasClose = hasClose || b->text() == "Close";
            form->reject();
        });
        w.openers.Open(app::FormRequest{name, name, {}}, prompt);
        QTest::qWait(20);
        EXPECT_FALSE(hasClose) << name;
    }
}
