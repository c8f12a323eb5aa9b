// Report work off the GUI thread: buttons off while it runs, status texts
// in order, failures thrown again on the GUI thread.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>
#include <thread>

#include "app/ui/reports/ReportWorker.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {
namespace {

TEST(ReportWorkerUi, RunsOffTheGuiThreadWithTheButtonsOff) {
    QDialog form;
    auto* run = new QPushButton("Run", &form);
    auto* off = new QPushButton("Off", &form);
    off->setEnabled(false);
    auto* label = new QLabel(&form);
    bool running = false;
    bool sawRunning = false, sawRunOff = false, otherThread = false;
    const auto gui = std::this_thread::get_id();
    RunReportWork(&form, running, [&] {
        otherThread = std::this_thread::get_id() != gui;
        const auto status = PostedStatus(label);
        status("first");
        // What the form shows meanwhile, looked at on the GUI thread.
        RunOnGuiThread([&] {
            sawRunning = running;
            sawRunOff = !run->isEnabled();
        });
        status("last");
    });
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(sawRunning);
    EXPECT_TRUE(sawRunOff);
    EXPECT_FALSE(running);
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(off->isEnabled());  // off before the run, off after it
    EXPECT_EQ(label->text(), "last");

    EXPECT_THROW(RunReportWork(&form, running, [] { throw std::runtime_error("bad file"); }), std::runtime_error);
    EXPECT_FALSE(running);
    EXPECT_TRUE(run->isEnabled());
}

}  // namespace
}  // namespace tq::ui
