// A template case (CaseBuilder) with a scripted prompt and the shared
// selected-fuel record, for the fuel, emission and load editors.
#pragma once

#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Value.h"
#include "engine/fixtures/CaseBuilder.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tq::test {

class FuelsCase : public ::testing::Test {
protected:
    void SetUp() override { m_case = std::make_unique<CaseBuilder>(); }
    tq::db::Connection& Db() { return m_case->Db(); }
    long long Count(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsInt64(); }
    std::string Text(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsText(); }
    double Number(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsDouble(); }
    std::string LastMessage() const {
        const auto m = m_prompt.Messages();
        return m.empty() ? "" : m.back();
    }
    static std::vector<std::string> Months() {
        return {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    }

    std::unique_ptr<CaseBuilder> m_case;
    tq::app::ScriptedPrompt m_prompt;
    std::array<tq::db::Value, 4> m_currentFuel{};
};

}  // namespace tq::test
