// The run summary from result files laid out as the writers lay them out:
// two hours of a system and units of several kinds, and three hours of five
// lines and two buses for the congestion.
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

// The network's files of three hours: five lines, of which a shadow price
// above 0.001 $/MWh binds (hour 1: lines 1 and 4; hour 2: none; hour 3: lines
// 2, 4 and 5), and two buses monitored for prices.
void WriteNetworkFiles(TempFolder& folder) {
    const int perLine = 4, perBus = 8;  // every variable recorded
    std::string lines = Header();
    const std::int32_t ends[5][2] = {{101, 102}, {102, 103}, {103, 101}, {101, 104}, {104, 201}};
    PutInt(lines, 5);
    for (const auto& end : ends) {
        PutInt(lines, end[0]);
        PutInt(lines, end[1]);
        PutText(lines, "1", 2);
        PutFloat(lines, 100.0f);
    }
    const float shadow[3][5] = {{-5.0f, 0.0f, 0.0005f, 12.0f, 0.0f}, {}, {0.0f, 2.0f, 0.0f, 4.0f, -1.0f}};
    std::string buses = Header();
    PutInt(buses, 2);
    for (std::int32_t bus : {101, 102}) {
        PutInt(buses, bus);
        PutFloat(buses, 230.0f);
        PutText(buses, "B" + std::to_string(bus), 20);
    }
    const float lmp[3][2] = {{20.0f, 25.0f}, {18.0f, -4.0f}, {41.0f, 40.0f}};
    for (int h = 0; h < 3; ++h) {
        for (int l = 0; l < 5; ++l)
            for (int v = 0; v < perLine; ++v) PutFloat(lines, v == 1 ? shadow[h][l] : 90.0f);
        PutFloat(buses, 22.0f);
        for (int b = 0; b < 2; ++b)
            for (int v = 0; v < perBus; ++v) PutFloat(buses, v == 0 ? lmp[h][b] : 1.0f);
    }
    folder.Write(ResultFileName(ResultFile::HourlyBranch, 2020, false), lines);
    folder.Write(ResultFileName(ResultFile::HourlyBus, 2020, false), buses);
}

// A run with `emissionTypes` monitored emission types (emissions modelled)
// and `asTypes` ancillary services on: the records carry one value per type
// for each expanded variable, as the engine writes them. With `network` the
// run also left its hourly line and bus files.
void CheckSummary(int emissionTypes, int asTypes, bool network) {
    SCOPED_TRACE("E=" + std::to_string(emissionTypes) + " A=" + std::to_string(asTypes) +
                 (network ? " with lines and buses" : ""));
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
    if (network) WriteNetworkFiles(folder);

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

    const CongestionYear& c = years[0].congestion;
    EXPECT_EQ(c.linesRecorded, network);
    EXPECT_EQ(c.pricesRecorded, network);
    if (!network) {
        EXPECT_NE(text.find("  Congestion\n    Lines                not recorded (the run wrote no line shadow prices)\n"
                            "    Bus LMP              not recorded (the run wrote no bus prices)\n"),
                  std::string::npos)
            << text;
        return;
    }
    EXPECT_EQ(c.bindingHours, 2);
    EXPECT_EQ(c.bindingLineHours, 5);
    EXPECT_NE(text.find("  Congestion\n"
                        "    Hours with a binding line          2\n"
                        "    Line-hours at the limit            5\n"
                        "    Most congested lines      101_104_1 (2 h), 101_102_1 (1 h), 102_103_1 (1 h)\n"
                        "    Lowest hourly bus LMP          -4.00 $/MWh (bus 102, hour 2)\n"
                        "    Highest hourly bus LMP         41.00 $/MWh (bus 101, hour 3)\n"),
              std::string::npos)
        << text;
}

// Cost, energy by fuel and the mean price; and the congestion: the hours
// with a binding line, the line-hours at the limit, the three lines most
// often at their limit and the lowest and highest bus price, or the note that
// the run did not record them.
TEST(ResultSummary, SumsCostAndEnergyByFuelAndAveragesThePrice) {
    for (const auto& [emissionTypes, asTypes] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{1, 2}}) {
        CheckSummary(emissionTypes, asTypes, emissionTypes == 0);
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
