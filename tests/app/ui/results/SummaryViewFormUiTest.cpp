// The unit and aggregate result forms on the files of a real two-day engine
// run: the buttons chart and export through the results core, the menu's
// form names open them, and their screenshots.
#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "../Screenshot.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/GeneratorViewForm.h"
#include "app/ui/results/ResultForms.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

namespace tq::ui {
namespace {

class SummaryViewRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        builder = new CaseBuilder;
        builder->BuildMinimalCase(2020);
        builder->SetParameter(12, "1/2/2020");
        builder->AddBusLoad(1, "1", 60);
        builder->AddBusLoad(2, "1", 40);
        for (int key : {10, 11})
            builder->Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, "
                          "V6, V7, V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                          {key});
        exitCode = RunCase(TARVOLEN_PATH, *builder).exitCode;
    }
    static void TearDownTestSuite() {
        delete builder;
        builder = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(exitCode, 0);
        context.CasePath = builder->Folder();
        context.CaseName = "TwoDays";
        context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadOnly);
    }
    void TearDown() override { context.CaseConnection.Close(); }
    static int Lines(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) ++n;
        return n;
    }
    static CaseBuilder* builder;
    static int exitCode;
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::RecordedChartWindows charts;
    std::vector<std::string> opened;
};
CaseBuilder* SummaryViewRun::builder = nullptr;
int SummaryViewRun::exitCode = -1;

TEST_F(SummaryViewRun, GeneratorButtonsChartAndExportTheRunsUnits) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    ASSERT_GE(form.List()->count(), 2) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    // Nothing marked: the core's refusal, no chart.
    form.PlotButton()->click();
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_TRUE(charts.shown.empty());
    form.List()->item(0)->setSelected(true);
    form.List()->item(1)->setSelected(true);
    form.VariableBox()->setCurrentIndex(4);  // generation
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u) << prompt.Messages().back();
    EXPECT_EQ(charts.shown[0].NumPlot(), 2);
    const std::string out = context.CasePath + "/HourlyData_Generator_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{out});
    EXPECT_GT(Lines(out), 48);
}

TEST_F(SummaryViewRun, AggregateFormsOfEveryKindOpenOnTheRunsFiles) {
    for (int type : {1, 3, 4}) {
        SCOPED_TRACE(type);
        SummaryViewForm form(app::AggregateKindOf(type), context, prompt, charts, {});
        ASSERT_GE(form.List()->count(), 1) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        form.List()->item(0)->setSelected(true);
        const std::size_t before = charts.shown.size();
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), before + 1) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        EXPECT_EQ(charts.shown.back().NumPlot(), 1);
        EXPECT_EQ(form.VariableBox()->count(), 28);
    }
}

TEST_F(SummaryViewRun, Screenshot_PlotGenerator) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    ShowForScreenshot(form, "PlotGenerator");
    form.close();
}

TEST_F(SummaryViewRun, AggregateExportWritesAnHourPerLine) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts,
                         [this](const std::string& p) { opened.push_back(p); });
    ASSERT_GE(form.List()->count(), 1);
    form.List()->item(0)->setSelected(true);
    const std::string out = context.CasePath + "/HourlyData_Area_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{out}) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_GT(Lines(out), 48);
}

TEST_F(SummaryViewRun, AnUnknownSetTypeOpensNoForm) {
    app::FormOpeners openers;
    RegisterResultForms(nullptr, context, prompt, openers);
    ASSERT_TRUE(openers.Has("PlotGenerator"));
    ASSERT_TRUE(openers.Has("PlotAZR"));
    app::FormRequest request;
    request.form = "PlotAZR";
    request.members = {{"setType", "9"}};
    openers.Open(request, prompt);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Error Occured. Wrong Type for Plotting."});
}

TEST_F(SummaryViewRun, Screenshot_PlotAZR) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    ShowForScreenshot(form, "PlotAZR");
    form.close();
}

}  // namespace
}  // namespace tq::ui
