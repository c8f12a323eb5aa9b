// The dialogs of the simulation set-up forms (internal to this folder).
#pragma once

#include <array>
#include <string>

#include <QString>

class QWidget;

namespace tq::db {
class Connection;
}

namespace tq::app {
struct AppContext;
class Prompt;
class RunHost;
class ProgramLauncher;
class BatchRun;
}  // namespace tq::app

namespace tq::ui {

// Setting dialogs of the configuration form; each shows modally.
// The hourly output selection edits the five strings in place.
void ShowHourVarSetting(QWidget* parent, std::array<std::string, 5>& settings);
void ShowAreaLossSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt);
void ShowHTCSettings(QWidget* parent, db::Connection& db);
void ShowLookAheadSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt);
void ShowMonteCarloSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt);
void ShowASRamping(QWidget* parent, db::Connection& db, app::Prompt& prompt);
// Forms of the menus.
void ShowTimeOfUse(QWidget* parent, db::Connection& db, app::Prompt& prompt);
void ShowHourConverter(QWidget* parent, app::Prompt& prompt);
void ShowMergeCases(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowDebugTool(QWidget* parent, app::AppContext& context, app::Prompt& prompt);

// Short helpers shared by the dialogs.
QString Q(const std::string& text);

}  // namespace tq::ui
