// The run summary from result files laid out as the writers lay them out:
// two hours of a system and two units of two fuels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/results/ResultFileLayout.h"
#include "engine/core/TempFolder.h"
#include "tools/tqsummary/ResultSummary.h"

using namespace tq::results;

namespace {

void Put(std::string& bytes, const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
}
void PutInt(std::string& bytes, std::int32_t value) { Put(bytes, &value, 4); }
void PutFloat(std::string& bytes, float value) { Put(bytes, &value, 4); }
void PutText(std::string& bytes, const std::string& text, std::size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    bytes += field;
}
std::string Header() {
    std::string bytes;
    for (std::int32_t v : {2020, 1, 1, 2020, 1, 1}) PutInt(bytes, v);
    return bytes;
}

// A run with `emissionTypes` monitored emission types (emissions modelled)
// and `asTypes` ancillary services on: the records carry one value per type
// for each expanded variable, as the engine writes them.
void CheckSummary(int emissionTypes, int asTypes) {
    SCOPED_TRACE("E=" + std::to_string(emissionTypes) + " A=" + std::to_string(asTypes));
    TempFolder folder;
    tq::schema::CreateCaseDatabase(folder.Path());
    {
        tq::db::Connection db(folder.File("TQ Case Template.mdb"));
        db.Execute("INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (11, 'Gas', 0)");
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (1, 'G1', 1, 11)");
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelType) "
                   "VALUES (2, 'W1', 4, 'Wind')");
        // A battery (pumped-storage kind) and a hydro unit with its monthly energy.
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (3, 'B1', 3)");
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (4, 'H1', 2)");
        db.Execute("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2) "
                   "VALUES (4, 5, 2020, 744, 696)");
        db.Execute("UPDATE SimulationControl SET Value = '1/1/2020' WHERE ParameterID = 11");
        // Every variable recorded (parameters 201 to 205 choose them).
        db.Execute("UPDATE SimulationControl SET Value = '" + std::string(40, '1') +
                   "' WHERE ParameterID BETWEEN 201 AND 205");
        db.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (701, 801)");
        db.Execute("INSERT INTO SimulationControl (ParameterID, Value) VALUES (701, ?1)",
                   {std::string(emissionTypes > 0 ? "1" : "0")});
        db.Execute("INSERT INTO SimulationControl (ParameterID, Value) VALUES (801, ?1)",
                   {std::string(std::size_t(asTypes), '1') + std::string(std::size_t(6 - asTypes), '0')});
        db.Execute("DELETE FROM EmissionType");
        // A type that is not monitored does not count.
        db.Execute("INSERT INTO EmissionType (ID, Name, Type, Monitor) VALUES (9, 'Off', 0, 0)");
        for (int t = 0; t < emissionTypes; ++t) {
            db.Execute("INSERT INTO EmissionType (ID, Name, Type, Monitor) VALUES (?1, ?2, 0, -1)",
                       {t + 1, "E" + std::to_string(t + 1)});
        }
    }
    const bool all[40] = {true, true, true, true, true, true, true, true, true, true, true, true, true, true,
                          true, true, true, true, true, true, true, true, true, true, true, true, true, true,
                          true, true, true, true, true, true, true, true, true, true, true, true};
    const int perEntity = AreaValuesPerEntity(all, kAreaRegionZoneFlags, emissionTypes, asTypes);
    const int perUnit = GeneratorValuesPerUnit(all, kGeneratorFlags, emissionTypes, asTypes);

    std::string system = Header();
    PutInt(system, 1);
    PutInt(system, 1);
    PutText(system, "System", 20);
    std::string units = Header();
    PutInt(units, 4);
    for (const char* name : {"G1", "W1", "B1", "H1"}) {
        PutText(units, name, 20);
        PutInt(units, 1);
        PutText(units, "1", 2);
    }
    const float prices[2] = {20.0f, 30.0f};
    const float costs[2] = {1500.0f, 2500.0f};            // k$
    const float generation[2][4] = {{100.0f, 50.0f, -40.0f, 10.0f}, {200.0f, 150.0f, 30.0f, 20.0f}};  // MWh
    for (int h = 0; h < 2; ++h) {
        for (int v = 0; v < perEntity; ++v) PutFloat(system, v == 1 ? prices[h] : v == 11 ? costs[h] : 7.0f);
        PutFloat(units, prices[h]);
        for (int u = 0; u < 4; ++u) {
            for (int v = 0; v < perUnit; ++v) PutFloat(units, v == 4 ? generation[h][u] : 3.0f);
        }
    }
    folder.Write(ResultFileName(ResultFile::HourlySystem, 2020, false), system);
    folder.Write(ResultFileName(ResultFile::HourlyGenerator, 2020, false), units);

    std::vector<YearSummary> years;
    std::string error;
    ASSERT_TRUE(SummarizeRun(folder.Path(), years, error)) << error;
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0].hours, 2);
    EXPECT_DOUBLE_EQ(years[0].totalCostMillions, 4.0);
    EXPECT_DOUBLE_EQ(years[0].meanSystemPrice, 25.0);
    EXPECT_DOUBLE_EQ(years[0].energyByFuelGWh["Gas"], 0.3);
    EXPECT_DOUBLE_EQ(years[0].energyByFuelGWh["Wind"], 0.2);
    const std::string text = FormatSummary(years);
    EXPECT_NE(text.find("Total generation cost          4.000 M$"), std::string::npos) << text;
    EXPECT_NE(text.find("Mean system price              25.00 $/MWh"), std::string::npos) << text;
    // The battery stored 40 MWh and released 30; the hydro unit's January.
    ASSERT_EQ(years[0].storage.size(), 1u);
    EXPECT_DOUBLE_EQ(years[0].storage[0].chargedMWh, 40.0);
    EXPECT_DOUBLE_EQ(years[0].storage[0].releasedMWh, 30.0);
    ASSERT_EQ(years[0].hydro.size(), 1u);
    EXPECT_EQ(years[0].hydro[0].month, 1);
    EXPECT_DOUBLE_EQ(years[0].hydro[0].targetMWh, 744.0);
    EXPECT_DOUBLE_EQ(years[0].hydro[0].generatedMWh, 30.0);
    // Every system value not looked at is 7: unserved load and dump in both hours.
    EXPECT_NE(text.find("Dumped energy                   14.0 MWh in 2 hours: 1-2"), std::string::npos) << text;
    EXPECT_NE(text.find("Shed load                       14.0 MWh in 2 hours: 1-2"), std::string::npos) << text;
}

TEST(ResultSummary, SumsCostAndEnergyByFuelAndAveragesThePrice) {
    for (const auto& [emissionTypes, asTypes] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{1, 2}}) {
        CheckSummary(emissionTypes, asTypes);
    }
}

TEST(ResultSummary, AFolderWithoutResultsIsAnErrorNamingIt) {
    TempFolder folder;
    tq::schema::CreateCaseDatabase(folder.Path());
    std::vector<YearSummary> years;
    std::string error;
    EXPECT_FALSE(SummarizeRun(folder.Path(), years, error));
    EXPECT_NE(error.find("no HourlySystem_<year>.bin result file"), std::string::npos) << error;
}

}  // namespace
