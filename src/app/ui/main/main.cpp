// TQ, the desktop application: the command-line mode when the program gets
// a non-blank command line, else the splash and the main window.
#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/allservices/AllServices.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CommandLine.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/ui/shell/DialogButtons.h"
#include "app/ui/shell/QtPrompt.h"
#include "app/ui/shell/SplashForm.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/allforms/AllForms.h"

namespace {

// Files written by exports, reports and jobs: a box when no program opens
// one (also when the opener fails only after its caller stopped waiting:
// looked for every second).
void TellWrittenFiles(QMainWindow& window, tq::app::Prompt& prompt) {
    QPointer<QMainWindow> w(&window);
    const auto onWindowThread = [w](std::function<void()> f) {
        if (!w) return;
        if (QThread::currentThread() == w->thread()) f();
        else QMetaObject::invokeMethod(w, std::move(f), Qt::QueuedConnection);
    };
    tq::app::WrittenFileNotices notices;
    notices.message = [&prompt, onWindowThread](const std::string& text) {
        onWindowThread([&prompt, text] { prompt.MessageBox(text, tq::app::MsgButtons::OK, tq::app::MsgIcon::Information); });
    };
    tq::app::SetWrittenFileNotices(std::move(notices));
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [&prompt] {
        static bool showing = false;  // a box's own event loop runs this timer too
        if (showing) return;
        showing = true;
        for (const std::string& text : tq::app::LateWrittenFileMessages())
            prompt.MessageBox(text, tq::app::MsgButtons::OK, tq::app::MsgIcon::Information);
        showing = false;
    });
    timer->start(1000);
}

}  // namespace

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
    tq::ui::InstallFormButtonRule();
    tq::ui::QtPrompt prompt;
    tq::app::RegisterAllServices(context, prompt, openers.services);
    std::unique_ptr<tq::ui::TarvolenWindow> window;
    std::unique_ptr<tq::ui::AllForms> forms;
    tq::ui::SplashForm splash([&] {
        window = std::make_unique<tq::ui::TarvolenWindow>(context, prompt, openers);
        forms = tq::ui::RegisterAllForms(*window, context, prompt, openers);
        prompt.SetParent(window.get());
        TellWrittenFiles(*window, prompt);
        // The window is loaded first and then shown.
        window->LoadWindow();
        window->show();
    });
    splash.Start();
    const int code = app.exec();
    forms.reset();
    window.reset();
    return code;
}
