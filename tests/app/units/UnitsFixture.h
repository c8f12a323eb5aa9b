// A small case for the unit editors: the builder's network layout (regions
// NORTH and SOUTH, areas A1 and A2, buses 101, 102 and 201) with an
// external region EXT (area 3 "AX", bus 301), a bus 401 without load area,
// and fuels 3 "Coal" and 5 "Gas" in place of the template's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"

namespace tq::test {

class UnitsCase : public ::testing::Test {
protected:
    void SetUp() override {
        m_case = std::make_unique<CaseBuilder>(CaseLayout::Network);
        CaseBuilder& c = *m_case;
        c.AddRegion(3, "EXT", true);
        c.Exec("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (3, 'AX', 3)");
        c.AddBus(301, 1, 3, "Far");
        c.AddBus(401, 1, 99, "Lost");
        c.Exec("DELETE FROM Fuel");
        c.AddFuel(3, "Coal", 2015, 2.0);
        c.AddFuel(5, "Gas", 2015, 4.0);
        m_context.CaseConnection = std::move(c.Db());
    }
    void TearDown() override { m_context.CaseConnection.Close(); }

    tq::db::Connection& Db() { return m_context.CaseConnection; }
    long long Count(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsInt64(); }
    std::string Text(const std::string& sql, const tq::db::Params& p = {}) { return Db().Scalar(sql, p).AsText(); }
    // A Generator row of `type` at `bus` in `area`.
    void Unit(long long key, const std::string& name, int type, long long bus, long long area,
              const std::string& id = "1") {
        Db().Execute(
            "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, SubType) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'S')",
            {key, name, bus, id, type, area});
    }

    std::unique_ptr<CaseBuilder> m_case;
    app::AppContext m_context;
    app::ScriptedPrompt m_prompt;
};

}  // namespace tq::test
