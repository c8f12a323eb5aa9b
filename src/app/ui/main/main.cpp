// TQ, the desktop application: the command-line mode when the program gets
// a non-blank command line, else the splash and the main window.
#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/allservices/AllServices.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CommandLine.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/shell/QtPrompt.h"
#include "app/ui/shell/SplashForm.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/allforms/AllForms.h"

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string commandLine = tq::app::JoinCommandLine(args);
    tq::app::AppContext context;
    context.folders = tq::app::DefaultAppFolders();
    tq::app::FormOpeners openers;
    if (tq::app::IsCommandLineMode(commandLine)) {
        // Without a window, boxes go to standard error; questions are answered No.
        tq::app::HeadlessPrompt prompt([](const std::string& text) { std::cerr << text << "\n"; });
        tq::app::RegisterAllServices(context, prompt, openers.services);
        // Replayed charts are drawn offscreen, so pictures save without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication offscreen(argc, argv);
        tq::ui::RegisterCommandLineForms(context, prompt, openers);
        std::string err;
        const int code = tq::app::RunCommandLine(context, prompt, openers.services, commandLine, err);
        if (!err.empty()) std::cerr << err << "\n";
        return code;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolen");
    tq::ui::QtPrompt prompt;
    tq::app::RegisterAllServices(context, prompt, openers.services);
    std::unique_ptr<tq::ui::TarvolenWindow> window;
    std::unique_ptr<tq::ui::AllForms> forms;
    tq::ui::SplashForm splash([&] {
        window = std::make_unique<tq::ui::TarvolenWindow>(context, prompt, openers);
        forms = tq::ui::RegisterAllForms(*window, context, prompt, openers);
        prompt.SetParent(window.get());
        window->show();
        window->LoadWindow();
    });
    splash.Start();
    const int code = app.exec();
    forms.reset();
    window.reset();
    return code;
}
