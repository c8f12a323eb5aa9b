#include "app/ui/results/ResultForms.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "app/core/postcont/GSFReplay.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/ReportReplays.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementViewForm.h"
#include "app/ui/results/GeneratorViewForm.h"
#include "app/ui/results/OutputRecordingForm.h"
#include "app/ui/results/PlotWindow.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    RegisterResultForms(parent, context, prompt, openers, std::make_shared<app::ReplayRegistry>());
}

void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
                         std::shared_ptr<app::ReplayRegistry> registry) {
    // The replay steps by block type; the report steps log that a report
    // is not available until the report forms give their entry points.
    app::RegisterReportReplays(*registry, {}, context.folders.programs);
    // A replay shows its steps' texts: after a run in panel 3 of the main
    // window, and in the label of the Output Recording form while it runs
    // one.
    auto replayLabel = std::make_shared<std::function<void(const std::string&)>>();
    app::ShellHost* host = dynamic_cast<app::ShellHost*>(parent);
    if (!openers.services.runAutomaticOutput)
        openers.services.runAutomaticOutput = [&context, &prompt, registry, host, replayLabel](
                                                  const std::string& folder, const std::string& file, bool afterRun,
                                                  bool unattended) {
            const auto status = [host, replayLabel, afterRun](const std::string& panel, const std::string& label) {
                if (host && afterRun) host->SetStatusPanel(3, panel, !panel.empty());
                if (*replayLabel) (*replayLabel)(label);
                if (host || *replayLabel) QCoreApplication::processEvents();
            };
            // Only the Run button asks before writing outside the case folder.
            std::function<bool(const std::string&)> allowOutside;
            if (!afterRun && !unattended)
                allowOutside = [&context, &prompt](const std::string& path) {
                    return prompt.Question(app::OutsideOutputQuestion(path, context.CasePath),
                                           app::MsgIcon::Exclamation);
                };
            // The hourglass for the length of the replay; the outcome is told after it.
            const BusyPointer busy;
            return app::RunAutomaticOutput(context, *registry, folder + file, afterRun, status, unattended,
                                           allowOutside);
        };
    // The menu entry shows that a recording runs.
    QPointer<QWidget> window = parent ? parent->window() : nullptr;
    context.RecordingChanged = [window](bool recording) {
        if (!window) return;
        if (auto* action = window->findChild<QAction*>("menuOutputRecording"))
            action->setText(recording ? app::kRecordingRunningCaption : app::kRecordingCaption);
    };
    // The network-element views: their forms and replay steps share the
    // chart windows.
    auto charts = std::make_shared<QtChartWindows>(prompt, parent);
    app::RegisterElementReplays(*registry, context, prompt, charts);
    app::RegisterGSFReplay(*registry, context, prompt);
    // "New On/Off Peak Pattern" of the result forms opens the time-of-use
    // and holiday settings.
    app::FormOpeners* all = &openers;
    const auto newPattern = [all, &prompt] { all->Open({"frmHoliday", "Time-Of-Use and Holiday", {}}, prompt); };
    const auto showView = [parent, &context, &prompt, charts, newPattern](app::ElementKind kind) {
        ElementViewForm view(kind, context, prompt, *charts,
                             [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); }, parent,
                             newPattern);
        view.exec();
    };
    const auto viewOf = [showView](app::ElementKind kind) {
        return [showView, kind](const app::FormRequest&) { showView(kind); };
    };
    openers.Register("PlotBus", viewOf(app::ElementKind::Bus));
    openers.Register("PlotLine", viewOf(app::ElementKind::Line));
    openers.Register("PlotContingency", viewOf(app::ElementKind::Contingency));
    openers.Register("PlotInterface", viewOf(app::ElementKind::Interface));
    openers.Register("PlotNomogram", viewOf(app::ElementKind::Nomogram));
    // One form for both kinds; the menu entry's type chooses it.
    openers.Register("PlotShifter_HVDC", [showView, &prompt](const app::FormRequest& request) {
        app::ElementKind kind = app::ElementKind::Shifter;
        if (!app::SetShifterType(kind, std::atoi(request.Member("setType").c_str()), prompt)) return;
        showView(kind);
    });
    // The unit form and the aggregate form of the menu entry's setType.
    openers.Register("PlotGenerator", [parent, &context, &prompt, charts, newPattern](const app::FormRequest&) {
        SummaryViewForm view(nullptr, context, prompt, *charts,
                             [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); }, parent,
                             newPattern);
        view.exec();
    });
    openers.Register("PlotAZR", [parent, &context, &prompt, charts, newPattern](const app::FormRequest& request) {
        int code = 0;
        if (!app::SetAggregateType(code, std::atoi(request.Member("setType").c_str()), prompt)) return;
        SummaryViewForm view(app::AggregateKindOf(code), context, prompt, *charts,
                             [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); }, parent,
                             newPattern);
        view.exec();
    });
    openers.Register("frmOutputRecording", [parent, &context, &prompt, all, replayLabel](const app::FormRequest&) {
        OutputRecordingForm form(context, prompt, all->services.runAutomaticOutput, parent);
        QLabel* label = form.StatusLabel();
        *replayLabel = [label](const std::string& text) { label->setText(QString::fromStdString(text)); };
        form.exec();
        *replayLabel = nullptr;
    });
}

std::shared_ptr<app::ReplayRegistry> RegisterCommandLineReplay(app::AppContext& context, app::Prompt& prompt,
                                                               app::FormOpeners& openers) {
    auto registry = std::make_shared<app::ReplayRegistry>();
    app::RegisterReportReplays(*registry, {}, context.folders.programs);
    app::RegisterElementReplays(*registry, context, prompt, std::make_shared<QtChartWindows>(prompt, nullptr), true);
    app::RegisterGSFReplay(*registry, context, prompt, true);
    openers.services.runAutomaticOutput = [&context, registry](const std::string& folder, const std::string& file,
                                                               bool afterRun, bool) {
        return app::RunAutomaticOutput(context, *registry, folder + file, afterRun, {}, true);
    };
    return registry;
}

}  // namespace tq::ui
