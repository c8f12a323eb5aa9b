// The charts the interface, nomogram, contingency and phase-shifter forms
// make with their limit box on a real two-day run of a network that has
// each of them, as their windows show them.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "../../results/NetworkRunCase.h"
#include "../Screenshot.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementViewForm.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/PlotWindow.h"
#include "engine/fixtures/CaseRun.h"

namespace tq::ui {
namespace {

TEST(NetworkViewCharts, Screenshot_LimitCurvesOfEachKind) {
    CaseBuilder builder;
    app::testing::BuildNetworkCase(builder, false);
    const CaseRun run = RunCase(TARVOLEN_PATH, builder);
    ASSERT_EQ(run.exitCode, 0) << run.log << run.console;
    app::AppContext context;
    context.CasePath = builder.Folder();
    context.CaseName = "Network";
    context.CaseConnection.Open(builder.DatabasePath(), db::OpenMode::ReadOnly);
    app::ScriptedPrompt prompt;
    app::RecordedChartWindows charts;
    struct Case {
        app::ElementKind kind;
        const char* name;
        const char* limitCurve;  // the start of the limit curve's name
    };
    for (const Case& c : {Case{app::ElementKind::Interface, "PlotInterface_Limits", "Max Limit of Interface 'IF1'"},
                          Case{app::ElementKind::Nomogram, "PlotNomogram_Limit", "Limit of Nomogram 'NG1'"},
                          Case{app::ElementKind::Contingency, "PlotContingency_Rating", "Limit of Line 'C1_2_3_1'"},
                          Case{app::ElementKind::Shifter, "PlotShifter_AngleLimits", "Max Angle of Shifter '"}}) {
        SCOPED_TRACE(c.name);
        ElementViewForm form(c.kind, context, prompt, charts, {});
        ASSERT_GT(form.Lists()->AvailableList()->topLevelItemCount(), 0);
        form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
        form.Lists()->AddButton()->click();
        form.Options().limit.enabled = form.Options().limit.checked = true;
        const std::size_t before = charts.shown.size();
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), before + 1) << ::testing::PrintToString(prompt.Messages());
        const app::PlotRequest& chart = charts.shown.back();
        EXPECT_GE(chart.NumPlot(), 2) << "the limit curves";
        EXPECT_EQ(chart.DataPoints(), 48);
        bool named = false;
        for (const std::string& n : chart.names) named = named || n.rfind(c.limitCurve, 0) == 0;
        EXPECT_TRUE(named) << ::testing::PrintToString(chart.names);
        PlotWindow w(chart, prompt);
        ShowForScreenshot(w, c.name);
        w.close();
    }
    context.CaseConnection.Close();
}

}  // namespace
}  // namespace tq::ui
