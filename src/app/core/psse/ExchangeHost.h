// What the power-flow exchanges need of the application around them: the
// open case (its folder and connection), the status panel that shows their
// progress, a way to let the window system run during long sections, and the
// message boxes that report errors. The desktop application implements the
// host on its shell; tests and the command-line tool use their own.
#pragma once

#include <string>

#include "app/prompt/Prompt.h"

namespace tq::db {
class Connection;
}

namespace tq::exchange {

class ExchangeHost {
public:
    virtual ~ExchangeHost() = default;
    // The third panel of the main window's status bar.
    virtual void ShowStatus(const std::string& text) = 0;
    // Hides that panel again (a host without one does nothing).
    virtual void HideStatus() {}
    // Lets pending window messages run (called every 100 records).
    virtual void Yield() {}
    // A message box with an OK button and the given icon (none unless told).
    virtual void ShowMessage(const std::string& text, app::MsgIcon icon = app::MsgIcon::None) = 0;
    // Puts the main window's pointer back to the default (a host without one
    // does nothing).
    virtual void PointerBack() {}
};

// One open case as the exchanges see it.
struct ExchangeContext {
    db::Connection& db;
    std::string caseFolder;  // without a trailing separator
    ExchangeHost& host;

    // caseFolder + "/" + name
    std::string CaseFile(const std::string& name) const;
};

}  // namespace tq::exchange
