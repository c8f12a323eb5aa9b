// The two-day engine run of two units the result form tests read: the case
// built and run once for a suite, and opened read-only for each test.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

namespace tq::ui {

// The two-day case of two units; `trials` > 1 runs it as a Monte Carlo
// study with a fixed seed.
inline CaseBuilder* BuildAndRunTwoDays(int trials, int& exitCode) {
    auto* builder = new CaseBuilder;
    builder->BuildMinimalCase(2020);
    builder->SetParameter(12, "1/2/2020");
    builder->AddBusLoad(1, "1", 60);
    builder->AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        builder->Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, "
                      "V6, V7, V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                      {key});
    if (trials > 1) {
        builder->SetParameter(21, "1");
        builder->SetParameter(22, std::to_string(trials));
        builder->SetParameter(23, "0");
        builder->SetParameter(24, "7");
    }
    exitCode = RunCase(TARVOLEN_PATH, *builder).exitCode;
    return builder;
}

// A suite over one plain two-day run ("TwoDays"); each suite (`Suite`) has
// its own run.
template <class Suite>
class TwoDayRunSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { builder = BuildAndRunTwoDays(1, exitCode); }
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
    static inline CaseBuilder* builder = nullptr;
    static inline int exitCode = -1;
    app::AppContext context;
    app::ScriptedPrompt prompt;
};

}  // namespace tq::ui
