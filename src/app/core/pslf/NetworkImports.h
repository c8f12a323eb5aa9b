// The main window's network imports (Im/Ex > "Import Network Data - PSS/E"
// V26/V30/V32 and "Import Network Data - PSLF" V14 to V18) on the exchange
// readers: the menu's question, file chooser, checks and reports of the
// shell's network data commands, with the RAW and EPC imports doing the work
// under the window's hourglass and their progress in its third status panel.
// An import that fails keeps nothing (the readers roll the case back) and the
// menu's error message says so.
#pragma once

#include <string>

#include "app/core/shell/NetworkDataCommands.h"

namespace tq::app {
class Prompt;
class ShellHost;
}  // namespace tq::app

namespace tq::exchange {

struct ExchangeContext;

// The readers as the shell's commands call them. A failed run throws
// ImportError "Nothing was imported; the case was left as it was." after the
// reader's own message, or, when only a file of the run could not be put in
// place after the network was kept, kImportedWithoutFile.
class CaseImporters : public app::NetworkImporters {
public:
    explicit CaseImporters(ExchangeContext& context) : m_context(context) {}
    int ImportPSSERAW(const std::string& file, const std::string& version) override;
    int ImportPSLFEPC(const std::string& file, bool append, const std::string& version) override;

private:
    ExchangeContext& m_context;
};

inline constexpr const char* kNothingImported = "Nothing was imported; the case was left as it was.";
inline constexpr const char* kImportedWithoutFile =
    "The network was imported, but a file of the import could not be written (see the message before).";

// One menu entry's import on the open case: version "26", "30", "32" (RAW)
// or "14" to "18" (EPC). True when the reader ran and succeeded. With a
// window, once the checks have passed the window shows the hourglass and its
// third status panel (where context's host puts the reader's progress) until
// the outcome has been reported.
bool RunPSSEImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version,
                   app::ShellHost* window = nullptr);
bool RunPSLFImport(app::Prompt& prompt, ExchangeContext& context, const std::string& version,
                   app::ShellHost* window = nullptr);

}  // namespace tq::exchange
