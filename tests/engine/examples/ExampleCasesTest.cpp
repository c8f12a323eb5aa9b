// The RTS-GMLC example case: its builder turns the public source data into a
// case that the engine's readers load whole; bad source data is refused with
// the file, line and column named. Tests that need the data skip without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"
#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileReader.h"

namespace {

const std::string kRtsData = RtsDataFolder();

bool HaveRtsData() { return std::filesystem::is_directory(kRtsData + "/SourceData"); }

// The ancillary-service types that parameter 801 ("111101": one flag per
// type) turns on: each adds its values to the result records.
int ServiceTypeCount(const std::string& flags) {
    if (flags.size() != 6 || flags.find_first_not_of("01") != std::string::npos) return 0;
    return int(std::count(flags.begin(), flags.end(), '1'));
}

// The result variables a case records (parameters 201 to 205, and 801 for
// its ancillary services).
tq::results::OutputSelection CaseOutputSelection(const std::string& caseFolder) {
    std::map<int, std::string> texts;
    {
        tq::db::Connection db;
        db.Open(caseFolder + "TQ Case Template.mdb", tq::db::OpenMode::ReadOnly);
        tq::db::Statement st(db, "SELECT ParameterID, Value FROM SimulationControl WHERE ParameterID BETWEEN 201 AND 205 "
                                 "OR ParameterID = 801");
        while (st.Step()) texts[static_cast<int>(st.GetInt64(0))] = st.GetText(1);
    }
    return tq::results::OutputSelection::FromTexts(texts[201], texts[202], texts[203], texts[204], texts[205], 0,
                                                   ServiceTypeCount(texts[801]));
}

// Reads the case's system data the way the engine does, its log in the case
// folder; a failed load fails the test showing that log.
void LoadSystemData(const std::string& caseFolder, TQData& data) {
    data.TQControl.m_databasePath = caseFolder + "TQ Case Template.mdb";
    data.TQControl.m_caseFolder = caseFolder;
    OpenLogFile(caseFolder + "Tarvolen_Log.txt");
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    const int loaded = loader.RetrieveSystemData(data);
    FlushLog();
    CloseLogFile();
    ASSERT_EQ(loaded, 0) << ReadWholeFile(caseFolder + "Tarvolen_Log.txt");
}

TEST(RtsGmlcExample, BuildsACaseThatTheReadersLoadWhole) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts") + "/";
    const ProgramOutcome built = BuildRtsCase(work.Path(), caseFolder, kRtsData);
    ASSERT_EQ(built.exitCode, 0) << built.console;
    EXPECT_NE(built.console.find("Left out (7): 114_SYNC_COND_1 (synchronous condenser)"), std::string::npos)
        << built.console;
    EXPECT_NE(built.console.find("reserve Reg_Up"), std::string::npos) << built.console;
    EXPECT_NE(built.console.find("Note: regulation and flexible reserve"), std::string::npos) << built.console;
    EXPECT_NE(built.console.find("  Generator                   155\n"), std::string::npos) << built.console;
    // Every line is monitored and costs 1000 $/MWh to overload, between the
    // dearest unit's marginal cost and the load-shedding penalty.
    EXPECT_NE(built.console.find("Monitored branches: 121, overloading penalty 1000 $/MWh (above the costliest unit's "
                                 "marginal cost 133.64 $/MWh (115_STEAM_1), below the load-shedding penalty 2000 "
                                 "$/MWh)\n"),
              std::string::npos)
        << built.console;

    TQData data;
    ASSERT_NO_FATAL_FAILURE(LoadSystemData(caseFolder, data));

    EXPECT_EQ(data.m_regionCount, 3);
    EXPECT_EQ(data.m_loadAreaCount, 3);
    EXPECT_EQ(data.m_busCount, 73);
    EXPECT_EQ(data.m_branchCount, 121);
    EXPECT_EQ(data.m_internalDCLineCount + data.m_externalDCLineCount, 1);
    EXPECT_EQ(data.m_thermalCount, 73);
    // Thermal units keep their capacity through the summer months.
    for (const ThermalUnit& unit : data.TGenV) EXPECT_EQ(unit.SummerCapMultiplier, 1.0f) << unit.GeneratorName;
    // Lines keep their ratings in summer, and their limits cost to pass.
    for (const Branch& branch : data.BranchV) {
        EXPECT_EQ(branch.DerateA, 1.0f);
        EXPECT_EQ(branch.DerateC, 1.0f);
        EXPECT_EQ(branch.Penalty, 1000.0f);
    }
    // Wind, PV and rooftop PV as hourly resources; the hydro units (one of
    // them run of river), the CSP plant as energy storage with its inflow
    // shape, and the battery as a pumped-storage unit with its plant.
    EXPECT_EQ(data.m_hourlyResourceCount, 60);
    EXPECT_EQ(data.m_shapeCount, 61);
    EXPECT_EQ(data.m_hydroCount, 20);
    EXPECT_EQ(data.m_energyStorageCount, 1);
    EXPECT_EQ(data.m_psUnitCount, 1);
    int runOfRiver = 0;
    for (const HydroUnit& unit : data.HydroGenV) runOfRiver += unit.ScheduleMode == 1 ? 1 : 0;
    EXPECT_EQ(runOfRiver, 1);
    ASSERT_EQ(data.EnergyStorageV.size(), 1u);
    EXPECT_EQ(data.EnergyStorageV[0].StorageMAX, 1200.0f);
    EXPECT_EQ(data.EnergyStorageV[0].Gen_Min, 30.0f);
    EXPECT_EQ(data.EnergyStorageV[0].MaxToStorage, 100.0f);
    ASSERT_GE(data.m_swingBusIndex, 0);
    EXPECT_EQ(data.BusV[data.m_swingBusIndex].BusID, 113);
    EXPECT_EQ(data.TQControl.m_startDate.GetYear(), 2020);
    EXPECT_EQ(data.TQControl.m_numStudyHours, 8784);
    EXPECT_EQ(data.TQControl.m_readCommitment, "0");

    // Each bus and load is in its RTS-GMLC area and zone as a power-flow file
    // numbers them, the areas named as the load areas: a RAW or EPC export
    // writes them, and a case built from that file gets its load areas again.
    tq::db::Connection db;
    db.Open(caseFolder + "TQ Case Template.mdb", tq::db::OpenMode::ReadOnly);
    const auto count = [&](const char* sql) { return db.Scalar(sql).AsInt64(); };
    EXPECT_EQ(count("SELECT count(*) FROM Bus WHERE PSSEAreaID IS NOT LoadAreaID OR PSSEZoneID IS NULL"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM PSSELoad l INNER JOIN Bus b ON b.BusID = l.BusID WHERE "
                    "l.PSSELoadAreaID IS NOT b.PSSEAreaID OR l.PSSELoadZoneID IS NOT b.PSSEZoneID"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM PSSEArea a INNER JOIN LoadArea l ON l.LoadAreaID = a.PSSEAreaID AND "
                    "l.LoadAreaName = a.PSSEAreaName"),
              3);
    EXPECT_EQ(count("SELECT count(*) FROM PSSEZone"), count("SELECT count(DISTINCT PSSEZoneID) FROM Bus"));
    EXPECT_EQ(count("SELECT count(*) FROM PSSEZone WHERE PSSEZoneName = 'Zone 11'"), 1);
}

// With --ancillary-services only the unit kinds that reserves.csv lists as
// eligible offer reserves: the engine offers a unit without an offer row its
// whole capacity at no cost, so the nuclear unit, the hydro units and the
// battery get an unavailable offer for every product.
TEST(RtsGmlcExample, OnlyTheEligibleUnitKindsOfferReserves) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts") + "/";
    const ProgramOutcome built = BuildRtsCase(work.Path(), caseFolder, kRtsData,
                                              {"--ancillary-services", "--start", "1/1/2020", "--end", "1/2/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    EXPECT_NE(built.console.find("Note: Hydro, Nuclear, Storage units carry no reserve"), std::string::npos)
        << built.console;

    TQData data;
    ASSERT_NO_FATAL_FAILURE(LoadSystemData(caseFolder, data));

    const std::size_t T = data.TGenV.size(), H = data.HydroGenV.size(), P = data.PSGenV.size();
    ASSERT_EQ(data.m_asResources.size(), T + H + P);
    ASSERT_EQ(data.TQControl.m_asTypeCount, 5);
    int nuclear = 0;
    for (std::size_t r = 0; r < T + H + P; ++r) {
        const bool thermal = r < T;
        const bool eligible = thermal && data.TGenV[r].GeneratorName.find("NUCLEAR") == std::string::npos;
        nuclear += thermal && !eligible ? 1 : 0;
        const std::string unit = thermal ? data.TGenV[r].GeneratorName
                                 : r < T + H ? data.HydroGenV[r - T].GeneratorName
                                             : data.PSGenV[r - T - H].GeneratorName;
        const std::vector<ASOffer>& offers = data.m_asResources[r].m_offers;
        ASSERT_EQ(offers.size(), 5u) << unit;
        for (std::size_t p = 0; p < offers.size(); ++p) {
            EXPECT_EQ(offers[p].m_available, eligible) << unit << " product " << p;
            if (!eligible) {
                EXPECT_EQ(offers[p].m_amount, 0.0f) << unit << " product " << p;
            }
        }
    }
    EXPECT_EQ(nuclear, 1);
    EXPECT_EQ(H, 20u);
    EXPECT_EQ(P, 1u);
}

// The case writer every builder uses refuses an overloading penalty that a
// unit's marginal cost reaches (a line would be overloaded rather than
// relieved) or that reaches the load-shedding penalty (a line would be held
// by shedding load), naming the case, the table and the values.
TEST(CaseWriter, RefusesAnOverloadPenaltyOutsideTheUnitCostsAndTheSheddingPenalty) {
    struct Bad {
        const char* build;
        const char* message;
    };
    const Bad cases[] = {
        {"case.thermal(1, 'PEAKER', 1, 1, 11, 2020, [10, 10], min_input=100, inc_hr=[120.0], vom=0, fuel_price=10.0)",
         "table Branch: the overloading penalty 1000 $/MWh is not above the marginal cost 1200.00 $/MWh of unit "
         "PEAKER; a line would be overloaded rather than relieved by a unit"},
        {"case.set_parameter(31, '1000')",
         "table Branch: the overloading penalty 1000 $/MWh is not below the load-shedding penalty 1000 $/MWh "
         "(parameter 31); a line would be held by shedding load"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.build);
        TempFolder work;
        const std::string script = "import sys\nsys.path.insert(0, '" + std::string(TQ_EXAMPLES_DIR) +
                                   "')\nimport tqcase\n"
                                   "def build(case):\n"
                                   "    case.insert('Branch', {'BranchID': 1, 'FromBus': 1, 'ToBus': 2, "
                                   "'LineFlowMonitored': -1})\n"
                                   "    " + std::string(bad.build) + "\n"
                                   "sys.exit(tqcase.write_case(sys.argv[1], sys.argv[2], '.', 'Test', build)[0])\n";
        work.Write("make.py", script);
        const ProgramOutcome made =
            RunProgram(TQ_PYTHON3_PATH, work.Path(), {work.File("make.py"), work.File("case"), TQSCHEMA_PATH});
        EXPECT_EQ(made.exitCode, 1) << made.console;
        EXPECT_NE(made.console.find("error: " + work.File("case") + "/TQ Case Template.mdb: " + bad.message),
                  std::string::npos)
            << made.console;
        EXPECT_EQ(made.console.find("case written"), std::string::npos) << made.console;
    }
}

TEST(RtsGmlcExample, BadSourceDataIsRefusedNamingFileLineAndColumn) {
    TempFolder work;
    std::filesystem::create_directories(work.File("data/SourceData"));
    work.Write("data/SourceData/bus.csv",
               "Bus ID,Bus Name,BaseKV,Bus Type,MW Load,Area,Zone,lat,lng\n"
               "101,Abel,138.0,Ref,108.0,1,11.0,33.3,-113.8\n"
               "102,Adams,138.0,PV,many,1,11.0,33.3,-113.8\n");
    const ProgramOutcome bad = BuildRtsCase(work.Path(), work.File("case") + "/", work.File("data"));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.console.find("bus.csv:3: column 'MW Load': 'many' is not a number"), std::string::npos)
        << bad.console;

    const ProgramOutcome missing = BuildRtsCase(work.Path(), work.File("case2") + "/", work.File("nowhere"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.console.find("error: no RTS-GMLC data: expected the folder " + work.File("nowhere")),
              std::string::npos)
        << missing.console;
}

// Three days of January through the engine: a normal end, one timing line
// and one commitment line per hour, 72 hour records in the hourly files and
// a finite value in every field of the system's records. While a subsystem
// the run needs is a placeholder in this build the test is skipped, naming it.
// Three days of the case built with `options` run through the engine: every
// result file has its hours, and the energy of every hour balances.
void CheckThreeDaysOfJanuary(const std::vector<std::string>& options) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts") + "/";
    std::vector<std::string> arguments = {"--start", "1/1/2020", "--end", "1/3/2020"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramOutcome built = BuildRtsCase(work.Path(), caseFolder, kRtsData, arguments);
    ASSERT_EQ(built.exitCode, 0) << built.console;
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseFolder + "TQ Case Template.mdb"});
    const std::string log = ReadWholeFile(caseFolder + "Tarvolen_Log.txt");
    const std::size_t placeholder = log.find(" is not available in this build.");
    if (run.exitCode == 1 && placeholder != std::string::npos) {
        const std::size_t from = log.rfind('\n', placeholder) + 1;
        GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << log.substr(from, placeholder - from);
    }
    ASSERT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(ReadWholeFile(caseFolder + "TQStatus.txt"), std::string(4, '\0'));
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

    const auto countLines = [](const std::string& text, const std::regex& pattern) {
        int count = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) count += std::regex_search(line, pattern) ? 1 : 0;
        return count;
    };
    // Hydro-thermal coordination runs each day twice: its first pass and one
    // repeat after the hydro re-dispatch.
    EXPECT_EQ(countLines(log, std::regex("^Hour +[0-9]+ done in")), 144);
    const std::string commitment = ReadWholeFile(caseFolder + "UC_1-1-2020_3-1-2020.SAV");
    EXPECT_EQ(countLines(commitment, std::regex("^[0-9]+-[0-9]+-[0-9]+-[0-9]+:")), 144);

    using namespace tq::results;
    // The case's own variable selection (parameter 1105 picks the recorded
    // units, not the variables).
    const OutputSelection all = CaseOutputSelection(caseFolder);
    for (ResultFile file : {ResultFile::HourlySystem, ResultFile::HourlyBus, ResultFile::HourlyGenerator}) {
        const ResultFileInfo& info = ResultFileInfoOf(file);
        const std::string path = caseFolder + ResultFileName(file, 2020, false);
        ResultDirectory dir;
        std::string error;
        ASSERT_TRUE(ReadResultDirectory(path, info.directory, dir, error)) << error;
        const std::uint64_t recordBytes = RecordBytes(file, dir, all);
        ASSERT_GT(recordBytes, 0u) << info.name;
        EXPECT_EQ(RecordCount(dir, recordBytes), 72u) << info.name;
        if (file != ResultFile::HourlySystem) continue;
        const std::string bytes = ReadWholeFile(path);
        for (std::uint64_t hour = 0; hour < 72; ++hour) {
            std::vector<float> values;
            ASSERT_TRUE(ReadRecord(bytes, dir, recordBytes, hour, values, error)) << error;
            for (float value : values) EXPECT_TRUE(std::isfinite(value)) << "hour " << hour + 1;
        }
    }

    // The energy of every hour balances: the units' generation with what the
    // storage units release equals the load plus what they charge plus the
    // dumped energy minus the shed load.
    const auto records = [&](ResultFile file, ResultDirectory& dir) {
        const std::string path = caseFolder + ResultFileName(file, 2020, false);
        std::string error;
        EXPECT_TRUE(ReadResultDirectory(path, ResultFileInfoOf(file).directory, dir, error)) << error;
        const std::string bytes = ReadWholeFile(path);
        const std::uint64_t recordBytes = RecordBytes(file, dir, all);
        std::vector<std::vector<float>> out(RecordCount(dir, recordBytes));
        for (std::uint64_t h = 0; h < out.size(); ++h) EXPECT_TRUE(ReadRecord(bytes, dir, recordBytes, h, out[h], error));
        return out;
    };
    const auto offset = [](const bool* flags, int variable) {
        int at = 0;
        for (int k = 0; k < variable; ++k) at += flags[k] ? 1 : 0;
        return at;
    };
    ResultDirectory unitDir, systemDir;
    const auto units = records(ResultFile::HourlyGenerator, unitDir);
    const auto system = records(ResultFile::HourlySystem, systemDir);
    ASSERT_EQ(units.size(), 72u);
    ASSERT_EQ(system.size(), 72u);
    ASSERT_TRUE(all.generator[4] && all.areaRegionZone[8] && all.areaRegionZone[10] && all.areaRegionZone[20]);
    const std::size_t perUnit = std::size_t(GeneratorValuesPerUnit(all.generator, kGeneratorFlags, 0, 0));
    const std::size_t generationAt = std::size_t(offset(all.generator, 4));
    double released = 0.0, charged = 0.0;
    // The battery (150 MWh, half full at the start, 85 % round trip) keeps
    // its store within its bounds.
    double batteryStore = 75.0;
    for (std::size_t h = 0; h < 72; ++h) {
        double generation = 0.0, charging = 0.0;
        for (std::size_t u = 0; u < unitDir.generators.size(); ++u) {
            const double mw = units[h][kLeadingSystemPriceValues + u * perUnit + generationAt];
            (mw >= 0 ? generation : charging) += std::fabs(mw);
            const std::string& name = unitDir.generators[u].name;
            if (name == "212_CSP_1" || name == "313_STORAGE_1") (mw >= 0 ? released : charged) += std::fabs(mw);
            if (name == "313_STORAGE_1") batteryStore -= mw >= 0 ? mw : 0.85 * mw;
        }
        EXPECT_GE(batteryStore, -0.5) << "hour " << h + 1;
        EXPECT_LE(batteryStore, 150.5) << "hour " << h + 1;
        const double shed = system[h][std::size_t(offset(all.areaRegionZone, 8))];
        const double load = system[h][std::size_t(offset(all.areaRegionZone, 10))];
        const double dump = system[h][std::size_t(offset(all.areaRegionZone, 20))];
        EXPECT_NEAR(generation, load + charging + dump - shed, 0.1) << "hour " << h + 1;
    }
    // The storage units really ran.
    EXPECT_GT(released, 100.0);
    EXPECT_GT(charged, 10.0);
}

TEST(RtsGmlcExample, ThreeDaysOfJanuaryRunThroughTheEngine) { CheckThreeDaysOfJanuary({}); }

// The demo as scripts/demo builds it: every reserve product as an ancillary
// service.
TEST(RtsGmlcExample, ThreeDaysOfTheDemoRunThroughTheEngine) { CheckThreeDaysOfJanuary({"--ancillary-services"}); }

// With --ancillary-services every reserve product is one of the engine's
// services (spinning per region, regulation and flexible reserve over the
// system, offered by the eligible thermal units); the first seventeen days
// run through (on the 17th a re-solve of the kept dispatch model once started
// from a solver status left by an earlier hour and stopped the program).
TEST(RtsGmlcExample, EveryReserveProductAsAnAncillaryServiceRuns) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts") + "/";
    const ProgramOutcome built = BuildRtsCase(work.Path(), caseFolder, kRtsData,
                                              {"--ancillary-services", "--start", "1/1/2020", "--end", "1/17/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    EXPECT_NE(built.console.find("Left out (3): "), std::string::npos) << built.console;
    EXPECT_NE(built.console.find("  AreaRegionAS                       7\n"), std::string::npos) << built.console;
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseFolder + "TQ Case Template.mdb"});
    const std::string log = ReadWholeFile(caseFolder + "Tarvolen_Log.txt");
    ASSERT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Ancillary service is disabled"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(caseFolder + "HourlyAncillaryService.csv"));
}

// The shed load (MW) of every hour of a case's 2020 system file, read with the
// case's own variable selection.
std::vector<double> HourlyShedLoad(const std::string& caseFolder) {
    using namespace tq::results;
    const OutputSelection all = CaseOutputSelection(caseFolder);
    EXPECT_TRUE(all.areaRegionZone[8]);
    int shedAt = 0;
    for (int k = 0; k < 8; ++k) shedAt += all.areaRegionZone[k] ? 1 : 0;
    const std::string path = caseFolder + ResultFileName(ResultFile::HourlySystem, 2020, false);
    ResultDirectory dir;
    std::string error;
    EXPECT_TRUE(ReadResultDirectory(path, ResultFileInfoOf(ResultFile::HourlySystem).directory, dir, error)) << error;
    const std::string bytes = ReadWholeFile(path);
    const std::uint64_t recordBytes = RecordBytes(ResultFile::HourlySystem, dir, all);
    std::vector<double> shed;
    for (std::uint64_t h = 0; recordBytes > 0 && h < RecordCount(dir, recordBytes); ++h) {
        std::vector<float> values;
        EXPECT_TRUE(ReadRecord(bytes, dir, recordBytes, h, values, error)) << error;
        shed.push_back(std::size_t(shedAt) < values.size() ? values[std::size_t(shedAt)] : NAN);
    }
    return shed;
}

// The repeat of a coordinated day commits every hour anew around the hydro
// the coordination moved: two weeks shed no load (a repeat that kept the
// first pass's commitment shed load on 9 and 14 January).
TEST(RtsGmlcExample, TwoCoordinatedWeeksShedNoLoad) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts") + "/";
    const ProgramOutcome built = BuildRtsCase(work.Path(), caseFolder, kRtsData, {"--start", "1/1/2020", "--end", "1/14/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseFolder + "TQ Case Template.mdb"});
    ASSERT_EQ(run.exitCode, 0) << ReadWholeFile(caseFolder + "Tarvolen_Log.txt");
    const std::vector<double> shed = HourlyShedLoad(caseFolder);
    ASSERT_EQ(shed.size(), 14u * 24u);
    for (std::size_t h = 0; h < shed.size(); ++h) EXPECT_LE(shed[h], 0.01) << "hour " << h + 1;
}

// A week of the demo (every reserve product as an ancillary service, as
// scripts/demo builds it) gives the same result files for one pool worker and
// for ten.
TEST(RtsGmlcExample, AWeekGivesTheSameBytesForOneAndTenPoolWorkers) {
    if (!HaveRtsData()) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string built = work.File("built") + "/";
    const ProgramOutcome made =
        BuildRtsCase(work.Path(), built, kRtsData, {"--start", "1/1/2020", "--end", "1/7/2020", "--ancillary-services"});
    ASSERT_EQ(made.exitCode, 0) << made.console;
    std::map<std::string, std::string> first;
    for (const char* workers : {"1", "10"}) {
        SCOPED_TRACE(workers);
        const std::string caseFolder = work.File(std::string("run") + workers) + "/";
        std::filesystem::copy(built, caseFolder, std::filesystem::copy_options::recursive);
        ASSERT_EQ(setenv("TQ_POOL_WORKERS", workers, 1), 0);
        const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseFolder + "TQ Case Template.mdb"});
        unsetenv("TQ_POOL_WORKERS");
        ASSERT_EQ(run.exitCode, 0) << ReadWholeFile(caseFolder + "Tarvolen_Log.txt");
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(caseFolder)) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (ext == ".bin" || ext == ".csv" || ext == ".SAV") files[name] = ReadWholeFile(entry.path().string());
        }
        ASSERT_GT(files.size(), 10u);
        if (first.empty()) {
            first = files;
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [name, bytes] : first) EXPECT_TRUE(files[name] == bytes) << name << " differs";
    }
}

}  // namespace
