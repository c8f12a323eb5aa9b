// A template case (CaseBuilder) with a scripted prompt and the shared
// selected-fuel record, for the fuel, emission and load editors.
#pragma once

#include "app/core/fuels/LoadModule.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/db/Connection.h"
#include "common/db/Value.h"
#include "engine/fixtures/CaseBuilder.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tq::test {

// Gives each test a fresh template database in its own case, a prompt that answers from a queue,
// and helpers that read one value by SQL. Editors get Db(), m_prompt and, for fuels, m_currentFuel
// by the test, so what they write and show can be checked from here. A derived SetUp must call
// this one first, since Db() and Folder() go through m_case.
class FuelsCase : public ::testing::Test {
protected:
    void SetUp() override { m_case = std::make_unique<CaseBuilder>(); }
    tq::db::Connection& Db() { return m_case->Db(); }
    long long Count(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsInt64(); }
    std::string Text(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsText(); }
    double Number(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsDouble(); }
    // Returns "" when nothing was shown, which tests compare with to mean accepted.
    std::string LastMessage() const {
        const auto m = m_prompt.Messages();
        return m.empty() ? "" : m.back();
    }
    std::string Folder() const { return m_case->Folder(); }
    std::string FilePath(const std::string& name) const { return (std::filesystem::path(Folder()) / name).string(); }
    // A daily shape: low (60) at night, high (100) from 8:00 to 20:00, scaled.
    static std::vector<float> DailyShape(int year, float scale = 1.0f) {
        std::vector<float> h(24 * static_cast<std::size_t>(DaysInYear(year)));
        for (std::size_t i = 0; i < h.size(); ++i) {
            const std::size_t hour = i % 24;
            // The remainder adds a ripple of 0 to 2, so neighbouring hours differ: hour 0 gives
            // 60, hour 8 gives 60 + 40 + 2 = 102 and hour 20 gives 62, before scaling.
            h[i] = scale * (60.0f + 40.0f * static_cast<float>(hour >= 8 && hour < 20) + static_cast<float>(hour % 3));
        }
        return h;
    }
    // A load area with its row of the year and the file "Load_<name>_<year>.dat".
    void AddAreaProfile(int id, const std::string& name, int region, int year, const std::vector<float>& hours,
                        bool withArea = true) {
        // Pass false to give an existing area another year without inserting the area twice.
        if (withArea)
            Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, ?3)", {id, name, region});
        const std::string file = "Load_" + name + "_" + std::to_string(year) + ".dat";
        tq::app::WriteEEIYearFile(FilePath(file), year, hours, tq::app::EEIWidthRule::ProfileSave);
        Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, ?2, ?3)", {id, year, file});
    }
    static std::vector<std::string> Months() {
        return {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    }

    std::unique_ptr<CaseBuilder> m_case;
    tq::app::ScriptedPrompt m_prompt;
    std::array<tq::db::Value, 4> m_currentFuel{};
};

}  // namespace tq::test
