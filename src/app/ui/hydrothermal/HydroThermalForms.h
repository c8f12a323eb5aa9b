// Hydro-thermal coordination: the launcher and the data editors.
#pragma once

#include <memory>

#include <QDialog>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"

namespace tq::ui {

// The Make functions hand the new dialog to the caller, who owns it through the unique_ptr. This
// one and MakeLongTermForm also take the openers; the other dialogs get only context and prompt.
std::unique_ptr<QDialog> MakeHydroThermalCoodForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                  app::FormOpeners& openers);
std::unique_ptr<QDialog> MakeHydroPlantForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
std::unique_ptr<QDialog> MakeHydroCascadingSystemForm(QWidget* parent, app::AppContext& context,
                                                      app::Prompt& prompt);
std::unique_ptr<QDialog> MakeAreaEnergyExchangeForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
// Loads the first plant's profile while building, so a message can appear before the dialog is
// shown. The handlers keep a reference to prompt, which must outlive the dialog, while context is
// read only during the call. The dialog is a Qt child of parent, so it must be destroyed before
// parent, which would otherwise delete it too.
std::unique_ptr<QDialog> MakeHydroInflowProfileForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
std::unique_ptr<QDialog> MakeLongTermForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                          app::FormOpeners& openers);
std::unique_ptr<QDialog> MakeDailyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
std::unique_ptr<QDialog> MakeHourlyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
std::unique_ptr<QDialog> MakeStageDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);

// 0 when Selvane_StageDef.csv is in the case folder; 1 after the warning.
int CheckStageFile(app::AppContext& context, app::Prompt& prompt);

void RegisterHydroThermalForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                               app::FormOpeners& openers);

}  // namespace tq::ui
