// A case folder with a case database from the template, a system and a
// project database registering it, and a scripted prompt.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"

namespace tq::app::testing {

class SimsetupFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Generator, branch, bus, load, fuel, area and region rows that pass the data check.
    void FillCleanCase();
    void SetRow(long id, const std::string& name, const std::string& value);
    std::string Row(long id);
    static std::string ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);

    std::filesystem::path root;
    AppContext context;
    ScriptedPrompt prompt;
};

}  // namespace tq::app::testing
