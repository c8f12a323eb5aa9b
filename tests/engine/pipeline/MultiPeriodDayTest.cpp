// Whole multi-period days through Tarvolen (parameter 57 on, commitment by
// the program): one load area on two buses, unit A 100 MW at 20 $/MWh and
// unit B 100 MW at 30 $/MWh, both without minimum output, start-up or fixed
// cost; the load 50 MW, 150 MW in hours 9-20. The hourly results, the day's
// cost and the commitment status file are read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ResultRecords.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::results;

namespace {

// Half-day lines of the load file: month, blanks to column 20, twelve values;
// every day takes `day`.
std::string LoadLines(int year, const std::vector<double>& day) {
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string text;
    char field[32];
    for (int month = 1; month <= 12; ++month) {
        const int days = kDays[month - 1] - (month == 2 && year % 4 != 0 ? 1 : 0);
        for (int d = 1; d <= days; ++d) {
            for (int half = 0; half < 2; ++half) {
                std::snprintf(field, sizeof field, "%02d%-18s", month, "");
                text += field;
                for (int k = 0; k < 12; ++k) {
                    std::snprintf(field, sizeof field, "%5.0f", day[std::size_t(half * 12 + k)]);
                    text += field;
                }
                text += "\r\n";
            }
        }
    }
    return text;
}

std::vector<double> DayLoad(int highFrom, int highTo) {
    std::vector<double> load(24, 50.0);
    for (int h = highFrom; h <= highTo; ++h) load[std::size_t(h - 1)] = 150.0;
    return load;
}

struct DayCase {
    std::vector<double> load = DayLoad(9, 20);
    bool multiPeriod = true;
    int horizon = 24;
    int days = 1;
    bool withC = false;             // C: 60 MW, minimum 60, 10 $/MWh, MUT = MDT = 24
    double cMW = 60.0, cInput = 240.0, cVOM = 2.0;
    float mutB = 1.0f;
    double startupB = 0.0;
};

// A thermal unit on bus 1 with one block from 0 MW to `mw` at `heatRate`
// MMBtu/MWh (fuel 2 $/MMBtu, VOM 2 $/MWh), or one fixed block of `mw` costing
// `fixedInput` MMBtu/h.
void AddUnit(CaseBuilder& c, int key, const std::string& name, double mw, double heatRate, float mut, float mdt,
             double fixedInput = -1.0) {
    if (fixedInput < 0.0) {
        c.AddThermal(key, name, 1, 2, {0.0, mw}, 1, 2020);
        c.Exec("UPDATE IOCurve SET MinInput = 0, IncHR2 = ? WHERE GeneratorKey = ?", {heatRate, key});
    } else {
        c.AddThermal(key, name, 1, 2, {mw}, 1, 2020);
        c.Exec("UPDATE IOCurve SET MinInput = ? WHERE GeneratorKey = ?", {fixedInput, key});
    }
    c.Exec("UPDATE Generator SET MinimumUpTime = ?, MinimumDownTime = ?, FOR = 0, PSSEMaxCap = ?, PSSEMinCap = 0 "
           "WHERE GeneratorKey = ?",
           {double(mut), double(mdt), mw, key});
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
           "V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
           {key});
}

void BuildCase(CaseBuilder& c, const DayCase& d) {
    c.SetParameter(11, "1/1/2020");
    c.SetParameter(12, "1/" + std::to_string(d.days) + "/2020");
    c.AddRegion(1, "R1");
    c.AddLoadArea(1, "A1", 1, 100.0, 2020);
    c.AddBus(1, 3);
    c.AddBus(2, 1);
    c.AddBranch(1, 1, 2, 0.01);
    c.AddBusLoad(1, "1", 100);
    c.AddFuel(2, "Gas", 2020, 2.0, 0);
    AddUnit(c, 10, "A", 100, 9.0, 1.0f, 1.0f);             // 9 x 2 + 2 = 20 $/MWh
    AddUnit(c, 11, "B", 100, 14.0, d.mutB, 1.0f);          // 14 x 2 + 2 = 30 $/MWh
    if (d.withC) {
        AddUnit(c, 12, "C", d.cMW, 0.0, 24.0f, 24.0f, d.cInput);  // (240 x 2 + 60 x 2) / 60 = 10 $/MWh
        c.Exec("UPDATE MonthlyVariableSchedule SET V1 = ? WHERE GeneratorKey = 12 AND DataTypeID = 1", {d.cVOM});
    }
    if (d.startupB > 0.0) {
        c.Exec("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, Alpha, StartupTime) "
               "VALUES (11, ?, 0, 0, 0)",
               {d.startupB});
    }
    std::ofstream(c.Folder() + "A1.dat", std::ios::binary | std::ios::trunc) << LoadLines(2020, d.load);
    c.SetParameter(71, "0");
    c.SetParameter(72, "0");
    // The schema upgrade of the application removes row 57; a case that
    // holds it is written here.
    for (const auto& [id, name, value] : {std::tuple<int, const char*, std::string>{57, "Multi-Period Commitment", d.multiPeriod ? "1" : "0"},
                                          {58, "Multi-Period Hours", std::to_string(d.horizon)}}) {
        c.Exec("DELETE FROM SimulationControl WHERE ParameterID = ?", {id});
        c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?, ?, ?)", {id, name, value});
    }
}

// What a run left: exit code, log, and per hour the system price and cost
// (k$) and each unit's generation (MW, by name); the status file's codes.
struct DayResult {
    int exitCode = -1;
    std::string log;
    std::vector<double> price, cost;
    std::map<std::string, std::vector<double>> generation;
    std::vector<std::vector<int>> codes;  // per hour line, per listed unit
};

// The codes of the commitment status file's hour lines, per line and listed unit.
std::vector<std::vector<int>> StatusCodes(CaseBuilder& c, const DayCase& d) {
    std::vector<std::vector<int>> lines;
    const std::string file = "UC_1-1-2020_" + std::to_string(d.days) + "-1-2020.SAV";
    if (!c.Files().Exists(file)) return lines;
    std::istringstream in(c.Files().Read(file));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::vector<int> codes;
        std::istringstream fields(line.substr(colon + 1));
        std::string field;
        while (std::getline(fields, field, ',')) {
            if (!field.empty() && field != "\r") codes.push_back(std::stoi(field));
        }
        lines.push_back(codes);
    }
    return lines;
}

// Runs Tarvolen on a built and closed case.
DayResult RunCase(CaseBuilder& c, const DayCase& d, const OutputSelection& selection) {
    DayResult r;
    r.exitCode = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()}).exitCode;
    r.log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    if (r.exitCode != 0) return r;
    ResultDirectory systemDir, unitDir;
    const bool* a = selection.areaRegionZone;
    for (const std::vector<float>& s : HourRecords(c.Folder() + "HourlySystem_2020.bin", ResultFile::HourlySystem,
                                                   DirectoryKind::System, selection, systemDir)) {
        r.price.push_back(s[std::size_t(SelectionOffset(a, 1))]);
        r.cost.push_back(s[std::size_t(SelectionOffset(a, 11))]);
    }
    const auto units = HourRecords(c.Folder() + "HourlyGenerator_2020.bin", ResultFile::HourlyGenerator,
                                   DirectoryKind::Generator, selection, unitDir);
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int at = SelectionOffset(selection.generator, 4);
    for (const std::vector<float>& u : units) {
        for (std::size_t k = 0; k < unitDir.generators.size(); ++k) {
            r.generation[unitDir.generators[k].name].push_back(
                u[kLeadingSystemPriceValues + k * std::size_t(perUnit) + std::size_t(at)]);
        }
    }
    r.codes = StatusCodes(c, d);
    return r;
}

DayResult RunDay(const DayCase& d) {
    CaseBuilder c;
    BuildCase(c, d);
    const OutputSelection selection = SelectionOfCase(c);
    c.Close();
    return RunCase(c, d, selection);
}

double Sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(MultiPeriodDay, CheapUnitServesUpToItsCapacityAndMatchesTheHourByHourRun) {
    DayCase d;
    const DayResult mp = RunDay(d);
    ASSERT_EQ(mp.exitCode, 0) << mp.log;
    EXPECT_NE(mp.log.find("Commit Process - 2020/1/1 Hour 24 done in "), std::string::npos) << mp.log;
    EXPECT_NE(mp.log.find("Dispatch Process - 2020/1/1 Hour 24 done in "), std::string::npos) << mp.log;
    // One island: the log's timing lines end with " ms", without the console's blank.
    EXPECT_TRUE(std::regex_search(mp.log, std::regex("Commit Process - 2020/1/1 Hour 24 done in +[0-9.]+ ms\r?\n")))
        << mp.log;
    EXPECT_EQ(mp.log.find(" ms \n"), std::string::npos);
    d.multiPeriod = false;
    const DayResult hourly = RunDay(d);
    ASSERT_EQ(hourly.exitCode, 0) << hourly.log;
    ASSERT_EQ(mp.price.size(), 24u);
    for (int h = 0; h < 24; ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        const double load = d.load[std::size_t(h)];
        EXPECT_NEAR(mp.generation.at("A")[std::size_t(h)], std::min(load, 100.0), 1e-3);
        EXPECT_NEAR(mp.generation.at("B")[std::size_t(h)], load - std::min(load, 100.0), 1e-3);
        EXPECT_NEAR(mp.price[std::size_t(h)], load > 100.0 ? 30.0 : 20.0, 1e-3);
        EXPECT_NEAR(mp.generation.at("A")[std::size_t(h)], hourly.generation.at("A")[std::size_t(h)], 1e-3);
        EXPECT_NEAR(mp.generation.at("B")[std::size_t(h)], hourly.generation.at("B")[std::size_t(h)], 1e-3);
        EXPECT_NEAR(mp.price[std::size_t(h)], hourly.price[std::size_t(h)], 1e-3);
    }
    EXPECT_NEAR(Sum(mp.cost) * 1000.0, 54000.0, 1.0);
}

TEST(MultiPeriodDay, InflexibleUnitTooBigForTheValleyIsBlackListedForTheDay) {
    DayCase d;
    d.withC = true;
    const DayResult r = RunDay(d);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_NE(r.log.find(" Thermal black list : 0 iG = 2 Name = C"), std::string::npos) << r.log;
    ASSERT_EQ(r.generation.at("C").size(), 24u);
    for (int h = 0; h < 24; ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        const double load = d.load[std::size_t(h)];
        EXPECT_NEAR(r.generation.at("C")[std::size_t(h)], 0.0, 1e-6);
        EXPECT_NEAR(r.generation.at("A")[std::size_t(h)], std::min(load, 100.0), 1e-3);
        EXPECT_NEAR(r.generation.at("B")[std::size_t(h)], load - std::min(load, 100.0), 1e-3);
    }
}

TEST(MultiPeriodDay, ValleyThatNoFixingMakesSolvableEndsTheCheckAfterItsIterations) {
    // C pays for its output beyond the dump penalty: the valley trial runs
    // it at twice the load (dumping the half), within 1 MW of its fixed
    // output, which the dump cannot take.
    DayCase d;
    d.withC = true;
    d.cMW = 58.5;
    d.cInput = 0.0;
    d.cVOM = -100000.0;
    d.load = std::vector<double>(24, 100.0);
    for (int h = 0; h < 8; ++h) d.load[std::size_t(h)] = 29.0;
    const DayResult r = RunDay(d);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const std::string message = "MultiPeriod_CheckPMin Error! Can't make Valley hour solvable!";
    const std::size_t at = r.log.find(message);
    ASSERT_NE(at, std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(message, at + 1), std::string::npos);  // once: the peak trial was solvable
}

TEST(MultiPeriodDay, StartedUnitStaysOnForItsMinimumUpTimeWithTheReasonInTheStatusFile) {
    DayCase d;
    d.load = DayLoad(9, 10);
    d.mutB = 4.0f;
    d.startupB = 1200.0;
    const DayResult r = RunDay(d);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    ASSERT_EQ(r.codes.size(), 24u) << r.log;
    double energyCost = 0.0;
    int starts = 0;
    for (int h = 0; h < 24; ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        ASSERT_EQ(r.codes[std::size_t(h)].size(), 2u);
        const int code = r.codes[std::size_t(h)][1];
        const int expected = h == 8 || h == 9 ? 1 : (h == 10 || h == 11 ? 160 : 0);
        EXPECT_EQ(code, expected);
        const double b = r.generation.at("B")[std::size_t(h)];
        EXPECT_NEAR(b, h == 8 || h == 9 ? 50.0 : 0.0, 1e-3);
        energyCost += 20.0 * r.generation.at("A")[std::size_t(h)] + 30.0 * b;
        const bool on = code != 0, before = h > 0 && r.codes[std::size_t(h - 1)][1] != 0;
        starts += on && !before ? 1 : 0;
    }
    EXPECT_NEAR(energyCost, 29000.0, 1.0);
    EXPECT_EQ(starts, 1);
}

TEST(MultiPeriodDay, LongerHorizonCommitsIntoTheNextDayAndWritesOnlyTheDaysHours) {
    DayCase d;
    d.days = 2;
    d.horizon = 30;
    const DayResult r = RunDay(d);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    ASSERT_EQ(r.price.size(), 48u);
    ASSERT_EQ(r.codes.size(), 48u);
    for (int h = 0; h < 48; ++h) {
        const double load = d.load[std::size_t(h % 24)];
        EXPECT_NEAR(r.generation.at("A")[std::size_t(h)], std::min(load, 100.0), 1e-3) << "hour " << h + 1;
    }
    EXPECT_NEAR(Sum(r.cost) * 1000.0, 2 * 54000.0, 2.0);
}

TEST(MultiPeriodDay, MonteCarloTrialsCommitAndDispatchEveryDayWithTheirOutageDraws) {
    // Two trials of two days, both units with forced outages.
    DayCase d;
    d.days = 2;
    CaseBuilder c;
    BuildCase(c, d);
    c.SetParameter(21, "1");
    c.SetParameter(22, "2");
    c.SetParameter(23, "0");
    c.SetParameter(24, "7");
    c.Exec("UPDATE Generator SET FOR = 0.1, OutageDuration = 10 WHERE GeneratorKey IN (10, 11)");
    c.Close();
    const int exitCode = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()}).exitCode;
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_EQ(exitCode, 0) << log;
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    // Per trial and day: two commitment passes and one dispatch pass of 24 steps.
    EXPECT_EQ(count("Commit Process - 2020/1/"), 2 * 2 * 48) << log;
    EXPECT_EQ(count("Dispatch Process - 2020/1/"), 2 * 2 * 24) << log;
    EXPECT_EQ(count("Error"), 0) << log;
    EXPECT_TRUE(c.Files().Exists("HourlySystem_2020_MonteCarlo.bin"));

    // The seed's draws of trial 2 (its trial log lists each unit's outage
    // states with the hour of the run they start): B out in hour 23 and in
    // hours 40-42 (2 January, hours 16-18); A never.
    const std::string draws = c.Files().Read("LogFile_2.csv");
    ASSERT_NE(draws.find("2,Generator with adj,B,1,23"), std::string::npos) << draws;
    ASSERT_NE(draws.find("2,Generator with adj,B,0,24"), std::string::npos) << draws;
    ASSERT_NE(draws.find("2,Generator with adj,B,1,40"), std::string::npos) << draws;
    ASSERT_NE(draws.find("2,Generator with adj,B,0,43"), std::string::npos) << draws;
    ASSERT_EQ(draws.find("2,Generator with adj,A,0"), std::string::npos) << draws;
    // Every pass of the day keeps the hour's draw: B is committed for the
    // high-load hours 9-20 except while it is out, and an outage in the last
    // hour of the day does not keep it off the rest of the day.
    const std::vector<std::vector<int>> codes = StatusCodes(c, d);
    ASSERT_EQ(codes.size(), 2u * 48u);
    for (int trial = 1; trial <= 2; ++trial) {
        for (int hour = 1; hour <= 48; ++hour) {
            const std::vector<int>& line = codes[std::size_t((trial - 1) * 48 + hour - 1)];
            ASSERT_EQ(line.size(), 2u);
            const int h = (hour - 1) % 24 + 1;
            const bool out = trial == 2 && (hour == 23 || (hour >= 40 && hour <= 42));
            EXPECT_EQ(line[1] != 0, h >= 9 && h <= 20 && !out) << "trial " << trial << ", hour " << hour;
        }
    }
}

TEST(MultiPeriodDay, HorizonShorterThanADayStopsTheRunNamingParameter58) {
    DayCase d;
    d.horizon = 20;
    const DayResult r = RunDay(d);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.log.find("parameter 58"), std::string::npos) << r.log;
}

}  // namespace

namespace {

TEST(MultiPeriodDay, ReplayTakesEachStepsOwnLineAndNamesAMissingOne) {
    DayCase d;
    d.load = DayLoad(9, 10);
    d.mutB = 4.0f;
    d.startupB = 1200.0;
    CaseBuilder c;
    BuildCase(c, d);
    const OutputSelection selection = SelectionOfCase(c);
    c.Close();
    const DayResult saved = RunCase(c, d, selection);
    ASSERT_EQ(saved.exitCode, 0) << saved.log;
    {
        tq::db::Connection db(c.DatabasePath());
        db.Execute("UPDATE SimulationControl SET Value = '1' WHERE ParameterID = 72");
    }
    const std::string file = "UC_1-1-2020_1-1-2020.SAV";
    const std::string text = c.Files().Read(file);
    const DayResult replayed = RunCase(c, d, selection);
    ASSERT_EQ(replayed.exitCode, 0) << replayed.log;
    for (const char* unit : {"A", "B"}) {
        ASSERT_EQ(replayed.generation.at(unit).size(), 24u);
        for (int h = 0; h < 24; ++h) {
            EXPECT_NEAR(replayed.generation.at(unit)[std::size_t(h)], saved.generation.at(unit)[std::size_t(h)], 1e-3)
                << unit << " hour " << h + 1;
        }
    }
    // Without the line of hour 11 the run stops and says which line is missing.
    const std::size_t at = text.find("1-1-2020-11:");
    ASSERT_NE(at, std::string::npos);
    c.Files().Write(file, text.substr(0, at) + text.substr(text.find('\n', at) + 1));
    const DayResult missing = RunCase(c, d, selection);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.log.find("has no line for 1-1-2020-11"), std::string::npos) << missing.log;
}

}  // namespace
