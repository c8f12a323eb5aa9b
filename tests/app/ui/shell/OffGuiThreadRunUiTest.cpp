// Long work the main window runs off its GUI thread: the work runs on a
// worker thread and reaches the window through the GUI thread, a second run
// is refused meanwhile, and the commands come back as they were, also when
// the work fails.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/GuiThreadHost.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/TarvolenWindow.h"

using namespace tq;

TEST(OffGuiThreadRunUi, WorkRunsOnAWorkerAndTheWindowComesBackAsItWas) {
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::TarvolenWindow window(context, prompt, openers);
    window.show();
    QAction* off = window.Action("mnuRunCaseMngtMacro");
    ASSERT_NE(off, nullptr);
    off->setEnabled(false);  // a command that was off stays off

    const std::thread::id gui = std::this_thread::get_id();
    bool onWorker = false, refused = false, commandsOff = false;
    std::string panelSeen;
    ui::GuiThreadHost host(window);
    ASSERT_TRUE(window.RunOffGuiThread([&] {
        onWorker = std::this_thread::get_id() != gui;
        host.SetStatusPanel(2, "step 1", true);
        ui::RunOnGuiThread([&] {
            panelSeen = window.StatusLabel(2)->text().toStdString();
            commandsOff = !window.menuBar()->isEnabled() && !window.Tree()->isEnabled() && !window.isHidden();
            refused = !window.RunOffGuiThread([] { ADD_FAILURE() << "a second run started"; });
        });
        ui::GuiThreadPrompt worker(prompt);
        static_cast<app::Prompt&>(worker).MessageBox("from the worker");
    }));
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(panelSeen, "step 1");
    EXPECT_TRUE(commandsOff);
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"from the worker"});
    EXPECT_FALSE(window.RunningOffGuiThread());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    EXPECT_TRUE(window.Tree()->isEnabled());
    EXPECT_FALSE(off->isEnabled());

    // A failing work: its exception comes back here, the window whole again.
    EXPECT_THROW(window.RunOffGuiThread([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
    EXPECT_FALSE(window.RunningOffGuiThread());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    EXPECT_TRUE(window.Tree()->isEnabled());
    EXPECT_TRUE(window.close());
}
