// Driving the main window's forms on the RTS-GMLC demo case as a user does:
// a scratch folder, the demo case built in it, a prompt that closes what it
// was not told to answer, a project in the main window, the modal form a
// command shows and its buttons. For the tests of app_ui_test (TQSCHEMA_PROGRAM,
// TQ_INSTALL_DIR and the demo builder's definitions).
#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "engine/fixtures/RtsCase.h"

namespace tq::test::demo {

inline std::filesystem::path TempDir(const std::string& stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The demo case of the days from `start` to `end` (M/D/YYYY) built in
// <root>/<name> (the builder's console in <root>); "" (and a test failure)
// when the builder fails.
inline std::string BuildDemoCase(const std::filesystem::path& root, const std::string& name, const std::string& start,
                                 const std::string& end) {
    const ProgramOutcome built = BuildRtsCase(root.string() + "/", (root / name).string() + "/", RtsDataFolder(),
                                              {"--start", start, "--end", end});
    EXPECT_EQ(built.exitCode, 0) << built.console;
    return built.exitCode == 0 ? (root / name).string() : std::string();
}

// A user who looks and closes: every question is closed unanswered (the
// close box), every dialog cancelled; queued answers still come first.
class LookingPrompt : public app::ScriptedPrompt {
public:
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        return Or(app::MsgResult::Cancel, [&] { return ScriptedPrompt::MessageBox(text, buttons, icon, title); });
    }
    std::optional<std::string> InputBox(const std::string& text, const std::string& title,
                                        const std::string& defaultText) override {
        return Or(std::optional<std::string>{}, [&] { return ScriptedPrompt::InputBox(text, title, defaultText); });
    }
    std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& name) override {
        return Or(std::optional<std::string>{},
                  [&] { return ScriptedPrompt::OpenFileDialog(title, filter, initialFolder, name); });
    }
    std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& name) override {
        return Or(std::optional<std::string>{},
                  [&] { return ScriptedPrompt::SaveFileDialog(title, filter, initialFolder, name); });
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<app::PickedDate> PickDate(const std::string&, const app::PickedDate&) override {
        return std::nullopt;
    }
    std::optional<app::PickedColor> PickColor(const std::string&, const app::PickedColor&) override {
        return std::nullopt;
    }

private:
    // The queued answer, or `closed` when none is queued.
    template <class T, class F>
    static T Or(T closed, F answer) {
        try {
            return answer();
        } catch (const std::logic_error&) {
            return closed;
        }
    }
};

// Runs `open`, and `driven` on the modal dialog (other than `over`) that it
// shows; rejects the dialog if `driven` leaves it open. False when none shows.
inline bool DriveModal(const std::function<void()>& open, const std::function<void(QDialog&)>& driven,
                       const QWidget* over = nullptr) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QDialog* form = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return form && form != over && form->isVisible();
            },
            5000));
        if (!form || form == over) return;
        shown = true;
        driven(*form);
        if (form->isVisible()) form->reject();
    });
    open();
    return shown;
}

// Clicks the visible button captioned "OK" (an "&" mark aside).
inline void ClickOk(QDialog& form) {
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == "OK" && b->isVisible()) {
            b->click();
            return;
        }
    ADD_FAILURE() << form.objectName().toStdString() << " has no OK button";
}

// A double click as the mouse makes it: press, release, the double click
// and its release (an item view takes a double click only on the item the
// press was on).
inline void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Clicks the button of that object name.
inline void Click(QWidget& form, const char* button) {
    auto* b = form.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// A new project in a scratch folder and the main window with every form;
// TearDown closes the window and removes the folder.
class DemoProjectWindow : public ::testing::Test {
protected:
    // m_root and m_project (<m_root>/P1 with its project database).
    void MakeProject(const std::string& stem) {
        m_root = TempDir(stem);
        m_project = (m_root / "P1").string();
        ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", m_project + "/TQ Project.mdb"}, 60000).exitCode,
                  0);
    }
    // The window with every form, its programs folder <m_root>/bin.
    void ShowWindow() {
        m_context.folders.programs = (m_root / "bin").string();
        m_context.folders.install = TQ_INSTALL_DIR;
        m_context.folders.user = (m_root / "home").string();
        m_window = std::make_unique<ui::TarvolenWindow>(m_context, m_prompt, m_openers);
        m_forms = ui::RegisterAllForms(*m_window, m_context, m_prompt, m_openers);
        m_window->show();
        m_window->LoadWindow();
    }
    void TearDown() override {
        if (m_window) m_window->close();
        m_forms.reset();
        m_window.reset();
        m_context.CaseConnection.Close();
        if (!m_root.empty()) std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    std::string m_project;
    app::AppContext m_context;
    LookingPrompt m_prompt;
    app::FormOpeners m_openers;
    std::unique_ptr<ui::TarvolenWindow> m_window;
    std::unique_ptr<ui::AllForms> m_forms;
};

}  // namespace tq::test::demo
