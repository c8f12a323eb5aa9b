// TQ, the desktop application: the command-line mode when the program gets
// a non-blank command line, else the splash and the main window.
#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CommandLine.h"
#include "app/core/shell/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/shell/QtPrompt.h"
#include "app/ui/shell/SplashForm.h"
#include "app/ui/shell/TarvolenWindow.h"

namespace {

// Without a window, boxes go to standard error; questions are answered No.
class ConsolePrompt : public tq::app::Prompt {
public:
    tq::app::MsgResult MessageBox(const std::string& text, tq::app::MsgButtons buttons, tq::app::MsgIcon,
                                  const std::string&) override {
        std::cerr << text << "\n";
        return buttons == tq::app::MsgButtons::OK ? tq::app::MsgResult::OK : tq::app::MsgResult::No;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }
};

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string commandLine = tq::app::JoinCommandLine(args);
    tq::app::AppContext context;
    context.folders = tq::app::DefaultAppFolders();
    tq::app::FormOpeners openers;
    if (tq::app::IsCommandLineMode(commandLine)) {
        ConsolePrompt prompt;
        std::string err;
        const int code = tq::app::RunCommandLine(context, prompt, openers.services, commandLine, err);
        if (!err.empty()) std::cerr << err << "\n";
        return code;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvolen");
    tq::ui::QtPrompt prompt;
    std::unique_ptr<tq::ui::TarvolenWindow> window;
    tq::ui::SplashForm splash([&] {
        window = std::make_unique<tq::ui::TarvolenWindow>(context, prompt, openers);
        prompt.SetParent(window.get());
        window->show();
        window->LoadWindow();
    });
    splash.Start();
    const int code = app.exec();
    window.reset();
    return code;
}
