// A main window with every form, on a new project and case made by tqschema
// and opened as a user opens them (Project > Load, Case > Load).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/allforms/AllForms.h"
#include "app/ui/shell/TarvolenWindow.h"

struct NewCaseWindow {
    std::filesystem::path root;
    tq::app::AppContext context;
    tq::app::FormOpeners openers;
    std::unique_ptr<tq::ui::TarvolenWindow> window;
    std::unique_ptr<tq::ui::AllForms> forms;

    // Fatal test failures when the case cannot be made or opened. The folder
    // is a new temporary one named from `stem`, removed with the window.
    void Open(tq::app::ScriptedPrompt& prompt, const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        const std::string project = (root / "P1").string();
        ASSERT_EQ(tq::app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}, 60000).exitCode, 0);
        ASSERT_EQ(tq::app::RunAndCapture({TQSCHEMA_PROGRAM, "create-case", project + "/C1"}, 60000).exitCode, 0);
        context.folders.programs = (root / "bin").string();
        context.folders.install = TQ_INSTALL_DIR;
        context.folders.user = (root / "home").string();
        window = std::make_unique<tq::ui::TarvolenWindow>(context, prompt, openers);
        forms = tq::ui::RegisterAllForms(*window, context, prompt, openers);
        window->show();
        window->LoadWindow();
        OpenProjectAndCase(*window, prompt, project + "/TQ Project.mdb", project + "/C1/" + tq::app::kCaseDBName);
    }
    ~NewCaseWindow() {
        if (window) window->close();
        forms.reset();
        window.reset();
        if (!root.empty()) std::filesystem::remove_all(root);
    }
};
