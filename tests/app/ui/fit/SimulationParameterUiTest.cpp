// The Simulation Parameter form on a laptop screen: opened from the main
// window on a new case, as "OK" (Edit > Simulation Parameter) and as "Go"
// (Simulation > Start Simulation), it fits the screen's available area with
// its buttons inside it; the summer days sit beside their months.
#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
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
#include "app/ui/Screenshot.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/shell/TarvolenWindow.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The part of a widget that lies on the screen's available area.
bool Inside(QWidget* w, const QRect& area) {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return area.contains(r);
}

}  // namespace

TEST(SimulationParameterScreenshot, TheFormShowsOKAndGoOnALaptopScreen) {
    const fs::path root = TempDir("tq_fit_");
    const std::string project = (root / "P1").string();
    ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}, 60000).exitCode, 0);
    ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-case", project + "/C1"}, 60000).exitCode, 0);

    app::AppContext context;
    context.folders.programs = (root / "bin").string();
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    auto forms = ui::RegisterAllForms(*window, context, prompt, openers);
    window->show();
    window->LoadWindow();
    OpenProjectAndCase(*window, prompt, project + "/TQ Project.mdb", project + "/C1/" + app::kCaseDBName);
    if (::testing::Test::HasFatalFailure()) return;

    for (const auto& [menu, caption] : {std::pair{"mnuSimulationParameter", "OK"}, {"mnuStartSimulation", "Go"}}) {
        bool seen = false;
        QTimer::singleShot(0, [&, caption = std::string(caption)] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->objectName(), "SimulationControl");
            ShowForScreenshot(*form, "SimulationParameter" + caption);
            const QRect area = form->screen()->availableGeometry();
            auto* update = form->findChild<QPushButton*>("cmdUpdate");
            auto* cancel = form->findChild<QPushButton*>("cmdClose");
            ASSERT_NE(update, nullptr);
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(update->text().toStdString(), caption);
            EXPECT_TRUE(update->isVisible());
            EXPECT_TRUE(Inside(update, area)) << caption << " lies outside the screen";
            EXPECT_TRUE(Inside(cancel, area));

            // Each summer day list shares its month's row and caption.
            for (const char* day : {"cmbSummerStartDay", "cmbSummerEndDay"}) {
                auto* box = form->findChild<QComboBox*>(day);
                ASSERT_NE(box, nullptr);
                auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
                ASSERT_NE(grid, nullptr);
                int row = 0, column = 0, rs = 0, cs = 0;
                grid->getItemPosition(grid->indexOf(box), &row, &column, &rs, &cs);
                auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text().toStdString(),
                          std::string(day) == "cmbSummerStartDay" ? "Start Date:" : "End Date:");
            }
            // No commitment file yet: the Output tab says so instead of "0".
            EXPECT_EQ(form->findChild<QLabel*>("txtReadCmtFile")->text().toStdString(), "(none)");
            if (caption == "OK") {
                auto* tabs = form->findChild<QTabWidget*>();
                ASSERT_NE(tabs, nullptr);
                tabs->setCurrentIndex(tabs->count() - 1);
                ShowForScreenshot(*form, "SimulationParameterOutputTab");
            }
            seen = true;
            cancel->click();
        });
        window->Action(menu)->trigger();
        EXPECT_TRUE(seen) << menu;
    }
    window->close();
    forms.reset();
    window.reset();
    fs::remove_all(root);
}
