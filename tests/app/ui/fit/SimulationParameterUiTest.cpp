// The Simulation Parameter form on a laptop screen: opened from the main
// window on a new case, as "OK" (Edit > Simulation Parameter) and as "Go"
// (Simulation > Start Simulation), it fits the screen's available area with
// its buttons inside it; the summer days sit beside their months.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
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
#include "app/ui/NewCaseWindow.h"
#include "app/ui/Screenshot.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/shell/TarvolenWindow.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

// The part of a widget that lies on the screen's available area.
bool Inside(QWidget* w, const QRect& area) {
    // mapToGlobal turns the widget's own origin into screen coordinates, the system
    // availableGeometry uses, so a button deep inside a frame or a tab compares directly with the
    // area.
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    // True only when the whole rectangle lies within the area: a button cut off by one pixel
    // fails, while one that touches the edge from inside still passes.
    return area.contains(r);
}

}  // namespace

// The form is modal, so the menu action does not return until the form closes. The checks
// therefore run in a timer callback inside the form's own event loop, and `seen` carries the
// outcome back to the test body.
TEST(SimulationParameterScreenshot, TheFormShowsOKAndGoOnALaptopScreen) {
    app::ScriptedPrompt prompt;
    NewCaseWindow opened;
    opened.Open(prompt, "tq_fit_");
    // An ASSERT that fails inside Open only leaves Open, so the test has to look for a fatal
    // failure itself before it uses the window.
    if (::testing::Test::HasFatalFailure()) return;
    ui::TarvolenWindow* window = opened.window.get();

    // The first element fixes the pair type for the whole list; the second, a bare brace list, is
    // converted to it.
    for (const auto& [menu, caption] : {std::pair{"mnuEditSystemConfigurationItem", "OK"}, {"mnuStartSimulationItem", "Go"}}) {
        bool seen = false;
        // The timer must be queued before the action is triggered, since nothing after trigger()
        // runs while the form is open. The caption is copied into a std::string because two plain
        // character pointers could not be joined with `+` below.
        QTimer::singleShot(0, [&, caption = std::string(caption)] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->objectName(), "SimulationControl");
            // Showing the form comes before the measurements: positions and isVisible() mean
            // something only once the window is laid out and on the screen. The caption in the
            // picture's name keeps the OK and the Go picture apart.
            ShowForScreenshot(*form, "SimulationParameter" + caption);
            const QRect area = form->screen()->availableGeometry();
            auto* update = form->findChild<QPushButton*>("cmdUpdate");
            auto* cancel = form->findChild<QPushButton*>("cmdClose");
            ASSERT_NE(update, nullptr);
            ASSERT_NE(cancel, nullptr);
            // Both menu entries open the same form; the text of this one button tells the two uses
            // apart. The test never presses it and leaves through cmdClose.
            EXPECT_EQ(update->text().toStdString(), caption);
            EXPECT_TRUE(update->isVisible());
            EXPECT_TRUE(Inside(update, area)) << caption << " lies outside the screen";
            EXPECT_TRUE(Inside(cancel, area));

            // Each summer day list shares its month's row and caption.
            for (const char* day : {"cmbSummer1", "cmbSummer3"}) {
                // The label is found by its place in the grid and not by name: the day list gives
                // the row, and column 0 of that row must hold the month's caption. For cmbSummer1
                // that caption is "Start Date:", for cmbSummer3 "End Date:".
                auto* box = form->findChild<QComboBox*>(day);
                ASSERT_NE(box, nullptr);
                auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
                ASSERT_NE(grid, nullptr);
                int row = 0, column = 0, rs = 0, cs = 0;
                // getItemPosition fills all four numbers, but only the row is used here; the spans
                // are there because the call asks for them.
                grid->getItemPosition(grid->indexOf(box), &row, &column, &rs, &cs);
                auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text().toStdString(),
                          std::string(day) == "cmbSummer1" ? "Start Date:" : "End Date:");
            }
            // A list that opens its frame has no caption of its own: the
            // frame's title is the only text about it.
            for (const char* list : {"cmbDCFlowOption", "cmbLossOption", "cmbPSOption", "cmbUseEmOption"}) {
                auto* box = form->findChild<QComboBox*>(list);
                ASSERT_NE(box, nullptr) << list;
                auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
                ASSERT_NE(grid, nullptr);
                int row = 0, column = 0, rs = 0, cs = 0;
                grid->getItemPosition(grid->indexOf(box), &row, &column, &rs, &cs);
                // Column 0 is where a caption would stand, so a list that begins there leaves no
                // room for one in front of it.
                EXPECT_EQ(column, 0) << list;
                // The whole row is searched, not only the cell before the list. Empty cells give
                // no item and are passed over, and an item that is no label casts to null, which
                // is what the check wants.
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (QLayoutItem* item = grid->itemAtPosition(row, c))
                        EXPECT_EQ(qobject_cast<QLabel*>(item->widget()), nullptr) << list;
            }
            for (QLabel* label : form->findChildren<QLabel*>())
                EXPECT_NE(label->text(), "Loss Model");
            // Every titled frame is one the form names; the other groups have no title.
            const std::set<std::string> frames = {
                "Simulation Period", "Monte Carlo Simulation", "Load Shedding Penalty", "Trans. Constraint Ratings",
                "Summer Period", "General Options", "Pumped Storage", "Loss Options", "Hydro Thermal Coordination",
                "Multi-Market (Region) Simulation", "HVDC and PAR Control", "Generator Bid Markup", "Emission",
                "Ancillary Services And Penalty", "Retrieve Pre-Simulated Data", "Automatic Post-processing",
                "Python Script", "Market Type Selection"};
            // A set counts a title as 0 or 1, so 1 means the title is known. The check runs one
            // way: an unexpected frame fails, while a listed frame that is absent from the form
            // goes unnoticed.
            for (QGroupBox* frame : form->findChildren<QGroupBox*>())
                if (!frame->title().isEmpty()) EXPECT_EQ(frames.count(frame->title().toStdString()), 1u)
                                                   << frame->title().toStdString();
            // The commitment file label shows row 78 as stored ("0": no file yet).
            EXPECT_EQ(form->findChild<QLabel*>("txtReadCmtFile")->text().toStdString(), "0");
            // One picture of the last tab is enough, so it is taken only in the OK pass; count() -
            // 1 is the last index however many tabs there are.
            if (caption == "OK") {
                auto* tabs = form->findChild<QTabWidget*>();
                ASSERT_NE(tabs, nullptr);
                tabs->setCurrentIndex(tabs->count() - 1);
                ShowForScreenshot(*form, "SimulationParameterOutputTab");
            }
            // Reached only when no ASSERT above has left the callback, so `seen` also tells that
            // the checks ran to their end. The click then closes the form and lets trigger()
            // return.
            seen = true;
            cancel->click();
        });
        window->Action(menu)->trigger();
        EXPECT_TRUE(seen) << menu;
    }
}

namespace {

// Several files chosen at once in the open dialogs that allow it.
class ManyFilesPrompt : public app::ScriptedPrompt {
public:
    // One entry for each dialog to come, used from the front, so a test must list its picks in the
    // order in which it opens the dialogs.
    std::vector<std::vector<std::string>> picks;
    // Titles are noted in call order, also for a call that finds no pick left.
    std::vector<std::string> titles;
    std::vector<std::string> OpenFilesDialog(const std::string& title, const std::string&,
                                             const std::string&) override {
        titles.push_back(title);
        if (picks.empty()) return {};
        // The entry is copied out before the erase, which would otherwise destroy the list being
        // returned.
        auto files = picks.front();
        picks.erase(picks.begin());
        return files;
    }
};

}  // namespace

// Leaving the multiplier keeps it within 0.8-1.0 with the form's message; the
// three steppers move their fields; the recording and script pickers take
// several files at once.
TEST(SimulationParameterUi, MultiplierSteppersAndFilePickers) {
    ManyFilesPrompt prompt;
    NewCaseWindow opened;
    opened.Open(prompt, "tq_fit_");
    if (::testing::Test::HasFatalFailure()) return;
    // Messages from opening the case are dropped here, so the exact comparison of the message list
    // below sees only what the form says.
    prompt.ClearShown();

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        auto* multiplier = form->findChild<QLineEdit*>("txtLineRatingMultiplier");
        ASSERT_NE(multiplier, nullptr);
        // setText does not send textEdited as a user's typing does, so both signals are sent by
        // hand: the edit first, then the end of editing that stands for leaving the field. The
        // result is the text the form has put there.
        const auto leave = [&](const char* typed) {
            multiplier->setText(typed);
            emit multiplier->textEdited(typed);
            emit multiplier->editingFinished();
            return multiplier->text().toStdString();
        };
        // The three values cover both limits and the inside: 1.3 is cut to 1, 0.6 is raised to
        // 0.8, and 0.9 stays. Only the first two bring the message, hence exactly two copies of it
        // below.
        EXPECT_EQ(leave("1.3"), "1");
        EXPECT_EQ(leave("0.6"), "0.8");
        EXPECT_EQ(leave("0.9"), "0.9");
        EXPECT_EQ(prompt.Messages(), (std::vector<std::string>(2, "Line rating multiplier is forced in the range from 1.0 to 0.8.")));
        // An ASSERT needs a function without a result and leaves only this lambda, so a missing
        // stepper is reported and the rest of the test goes on.
        const auto click = [&](const char* stepper, const char* arrow) {
            auto* box = form->findChild<QWidget*>(stepper);
            ASSERT_NE(box, nullptr) << stepper;
            auto* button = box->findChild<QToolButton*>(arrow);
            ASSERT_NE(button, nullptr) << stepper << " " << arrow;
            button->click();
        };
        // The step is 0.01, starting from the 0.9 that the last call of `leave` left in the field.
        click("UpDown1", "up");
        EXPECT_EQ(multiplier->text().toStdString(), "0.91");
        for (const char* stepper : {"UpDownLSP1", "UpDownLSP2"}) {
            auto* penalty = form->findChild<QLineEdit*>(std::string(stepper) == "UpDownLSP1" ? "txtLoadSheddingPenalty"
                                                                                             : "txtLoadSheddingPenalty2");
            ASSERT_NE(penalty, nullptr);
            // Each penalty moves by 100: 300 goes up to 400, and two steps down give 200. The
            // starting value is typed in the same way as above, with its signal sent by hand.
            penalty->setText("300");
            emit penalty->textEdited("300");
            click(stepper, "up");
            EXPECT_EQ(penalty->text().toStdString(), "400") << stepper;
            click(stepper, "down");
            click(stepper, "down");
            EXPECT_EQ(penalty->text().toStdString(), "200") << stepper;
        }
        // A field's caption labels are enabled with the field ("Penalty:" and "$/MWh" with the
        // multi-market box).
        const auto labelEnabled = [&](const QString& text) {
            // The first label with this text decides. A missing label uses ADD_FAILURE because the
            // lambda returns a value, which ASSERT does not allow.
            for (QLabel* l : form->findChildren<QLabel*>())
                if (l->text() == text) return l->isEnabled();
            ADD_FAILURE() << "no label " << text.toStdString();
            return false;
        };
        auto* multiMarket = form->findChild<QCheckBox*>("chkMultiMarketTrans");
        ASSERT_NE(multiMarket, nullptr);
        // Both states are set in turn, so labels that are simply always enabled or always disabled
        // fail one of the two rounds.
        for (const bool on : {true, false}) {
            multiMarket->setChecked(on);
            EXPECT_EQ(labelEnabled("Penalty:"), on);
            EXPECT_EQ(labelEnabled("$/MWh"), on);
        }
        // The boxes are ticked before their pickers are used, since click() does nothing on a
        // disabled button.
        for (const char* box : {"chkAutoOutput", "chkPythonScript"}) form->findChild<QCheckBox*>(box)->setChecked(true);
        // The first pair goes to the recording picker and the second to the script picker. The
        // fields differ in form: full paths in quotes with a blank between them, against bare file
        // names that each end in a line break.
        prompt.picks = {{"/c/a.rec", "/c/b.rec"}, {"/c/x.py", "/c/y.py"}};
        form->findChild<QPushButton*>("cmdAutoOutput")->click();
        form->findChild<QPushButton*>("cmdPythonScript")->click();
        EXPECT_EQ(form->findChild<QLineEdit*>("txtAutoOutput")->text().toStdString(), "\"/c/a.rec\" \"/c/b.rec\"");
        EXPECT_EQ(form->findChild<QLineEdit*>("txtPythonScript")->text().toStdString(), "x.py\ny.py\n");
        EXPECT_EQ(prompt.titles, (std::vector<std::string>{"Open", "Open Python Files:"}));
        seen = true;
        form->findChild<QPushButton*>("cmdClose")->click();
    });
    opened.window->Action("mnuEditSystemConfigurationItem")->trigger();
    EXPECT_TRUE(seen);
}

// Output > Python Post Processing runs the chosen script, by its name as
// chosen (a blank at its start kept), while the user goes on working: the
// configuration form opens from the menu while the script waits, and the
// elapsed time is shown in panel 3 until the script ends.
TEST(SimulationParameterUi, PythonScriptsLeaveTheOtherCommandsOpen) {
    ManyFilesPrompt prompt;
    NewCaseWindow opened;
    opened.Open(prompt, "tq_fit_");
    if (::testing::Test::HasFatalFailure()) return;
    prompt.ClearShown();
    const fs::path casePath = opened.context.CasePath;
    {
        std::ofstream status(casePath / "TQStatus.txt", std::ios::binary);
        // The length is given because the data are zero bytes; written as a C string, the text
        // would end at the first of them. The enclosing block closes the stream before the menu
        // command runs.
        status.write("\0\0\0\0", 4);
        std::ofstream(casePath / "SimulationControl.txt") << "\"Simulation Start Date\" 1/1/2020\n";
    }
    const fs::path scripts = opened.root / "scripts";
    fs::create_directories(scripts);
    // A shell script that waits until a file `stop` appears in its working folder and then creates
    // `done`. Both names are relative, so the test also relies on the script running in its own
    // folder.
    std::ofstream(scripts / " wait.py") << "while [ ! -e stop ]; do sleep 0.1; done\n: > done\n";
    const char* before = std::getenv("TQ_PYTHON");
    // The value is copied before setenv, which may make the pointer from getenv invalid.
    // Afterwards `before` only tells whether the variable was set at all.
    const std::string kept = before ? before : "";
    // The shell is named as the interpreter, which is why the .py file above can hold shell
    // commands.
    setenv("TQ_PYTHON", "/bin/sh", 1);
    prompt.picks = {{(scripts / " wait.py").string()}};
    opened.window->Action("menuPythonPostProcess")->trigger();
    // The command has come back with the script still waiting for its `stop` file, and it has
    // shown no message.
    EXPECT_TRUE(prompt.Shown().empty());

    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = form->objectName() == "SimulationControl";
        form->findChild<QPushButton*>("cmdClose")->click();
    });
    opened.window->Action("mnuEditSystemConfigurationItem")->trigger();
    EXPECT_TRUE(seen);

    const QString label = "Python post processing has been running for ";
    // Waits at most 100 times 100 ms, about ten seconds, and stops as soon as the text appears.
    // qWait keeps the event loop running, without which no timer could update the panel.
    for (int i = 0; i < 100 && !opened.window->StatusLabel(3)->text().startsWith(label); ++i) QTest::qWait(100);
    EXPECT_TRUE(opened.window->StatusLabel(3)->text().startsWith(label));
    // Creating the file ends the script's loop; only the file's existence counts, not its content.
    std::ofstream(scripts / "stop").put('\n');
    for (int i = 0; i < 100 && !fs::exists(scripts / "done"); ++i) QTest::qWait(100);
    EXPECT_TRUE(fs::exists(scripts / "done"));
    QTest::qWait(1100);  // the next second collects the ended script
    // The environment belongs to the whole test process, so it is put back as it was: the old
    // value if there was one, otherwise no variable at all.
    if (before) setenv("TQ_PYTHON", kept.c_str(), 1);
    else unsetenv("TQ_PYTHON");
}
