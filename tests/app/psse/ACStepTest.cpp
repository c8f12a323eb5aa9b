// The AC step of an hour's RAW snapshot: ACPara.DAT, the program run through
// a runner (a fake, or Quarvin's library in this process), and the rewrite
// of the RAW file with the solution.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/PSSEReader.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"
#include "common/results/ResultFileLayout.h"
#include "tools/quarvin/Quarvin.h"

using namespace tq::exchange;

namespace {

// Records the runs; writes `solution` into the case folder as the program.
class FakeRunner : public ProgramRunner {
public:
    explicit FakeRunner(ExchangeCase& c) : m_case(c) {}
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) override {
        runs.push_back(argv);
        solutionWasThere = m_case.builder.Files().Exists(kACSolutionFile);
        if (!startable) {
            error = "Quarvin cannot be started";
            return false;
        }
        if (!solution.empty()) m_case.Write(kACSolutionFile, solution);
        exitCode = solution.empty() ? 1 : 0;
        return true;
    }
    std::vector<std::vector<std::string>> runs;
    std::string solution;
    bool startable = true;
    bool solutionWasThere = false;

private:
    ExchangeCase& m_case;
};

// Runs Quarvin's program in this process.
class InProcessQuarvin : public ProgramRunner {
public:
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string&) override {
        log.clear();
        exitCode = tq::quarvin::Run(std::vector<std::string>(argv.begin() + 1, argv.end()), log);
        return true;
    }
    std::vector<std::string> log;
};

const char* kRaw =
    "0, 100, 30\nLINE 2\nLINE 3\n"
    "  101,'BUS A   ', 138.0000, 3,     0.000,     0.000,   5,   7,1.02000,    0.0000,   3\n"
    "  102,'BUS B   ', 138.0000, 2,     0.000,     0.000,   5,   7,1.00000,   -1.5000,   3\n"
    "0 / END OF BUS DATA, BEGIN LOAD DATA\n"
    "  102,'1 ',1,   5,   7,    80.1234,    20.000,     0.000,     0.000,     0.000,     0.000,   3\n"
    "0 / END OF LOAD DATA, BEGIN GENERATOR DATA\n"
    "  101,'1 ',   0.000,     0.000,  9999.000, -9999.000,1.02000,    0,   100.000,   0.00000,   1.00000,   0.00000,   "
    "0.00000,1.00000,1,  100.0,  9999.000, -9999.000,    3,1.0000\n"
    "  102,'1 ',    50.000,     5.000,  9999.000, -9999.000,1.00000,    0,   100.000,   0.00000,   1.00000,   0.00000,   "
    "0.00000,1.00000,1,  100.0,  9999.000, -9999.000,    3,1.0000\n"
    "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n"
    "  101,   102,'1 ',   0.00000,   0.10000,   0.00000,  100.00,  100.00,  100.00,   0.00000,   0.00000,   0.00000,   "
    "0.00000,1,   0.00,    3,1.0000\n"
    "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA\n"
    "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA\n"
    "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA\n"
    "0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA\n"
    "0 / END OF VSC DC LINE DATA, BEGIN SWITCHED SHUNT DATA\n"
    "0 / END OF SWITCHED SHUNT DATA, BEGIN IMPEDANCE CORRECTION DATA\n"
    "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA\n"
    "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA\n"
    "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA\n"
    "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA\n"
    "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA\n"
    "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA\n"
    "0 / END OF FACTS CONTROL DEVICE DATA\n";

std::vector<std::string> Lines(const std::string& text) { return TextLines(text); }

void SetACParameters(ExchangeCase& c) {
    for (const auto& [id, value] : std::vector<std::pair<int, std::string>>{
             {901, "20 "}, {902, " 1"}, {903, "0"}, {904, "0"}, {905, "0"}, {906, "1"}, {907, "1"}, {908, " 0.001 "}})
        c.builder.SetParameter(id, value);
}

}  // namespace

TEST(ACStep, ParametersProgramAndMissingSolution) {
    ExchangeCase c;
    SetACParameters(c);
    const std::string raw = c.Write("hour.raw", kRaw);
    c.Write(kACSolutionFile, "Bus,1\n101,1.5,0\n");  // stale
    FakeRunner runner(c);
    ACLoadFlowStep step(c.context, runner, "/opt/tq/bin");
    int pauses = 0;
    step.SetPause([&] { ++pauses; });
    // Messages shown when the caller's pointer was put back: every way out
    // puts it back, an error before its box.
    std::vector<std::size_t> backs;
    step.pointerBack = [&] { backs.push_back(c.host.messages.size()); };
    EXPECT_FALSE(step.CallACPF("  " + raw + " "));
    EXPECT_EQ(backs, std::vector<std::size_t>{0});
    EXPECT_FALSE(runner.solutionWasThere);  // the stale solution went first
    EXPECT_EQ(c.Read(kACParameterFile),
              "MaxIteration,20 \r\nTapAdjustment,1\r\nPhaseShifterAdjustment,0\r\nVarLimits,0\r\n"
              "SwitchedShuntAdjustment,0\r\nVAcc,1\r\nAAcc,1\r\nTolerance,0.001\r\n");
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0], (std::vector<std::string>{"/opt/tq/bin/Quarvin", c.context.caseFolder, raw, "0"}));
    EXPECT_EQ(pauses, 5);  // five looks, a pause after each miss (no sleep in tests)
    EXPECT_EQ(c.Read("hour.raw"), kRaw);

    runner.solution = "Bus,1\n101,1.01,0\n";
    EXPECT_TRUE(step.CallACPF(raw));
    runner.startable = false;
    c.host.messages.clear();
    EXPECT_FALSE(step.CallACPF(raw));
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages[0], "CallACPF=-2147467259 Quarvin cannot be started");
    EXPECT_EQ(backs, (std::vector<std::size_t>{0, 0, 0}));
    c.Db().Execute("DELETE FROM SimulationControl WHERE ParameterID = 907");
    EXPECT_FALSE(step.CallACPF(raw));
    EXPECT_EQ(c.host.messages.back(), "CallACPF=-2147467259 SimulationControl has no row of parameter 907");
}

TEST(ACStep, PostContingencyParameterLines) {
    ExchangeCase c;
    SetACParameters(c);
    const std::string path = c.context.CaseFile(kACParameterFile);
    ACContingencyParameters pc;
    pc.rating = 3;
    pc.multiplier = " 1.2 ";
    pc.threshold = "90";
    pc.vmax = "1.05";
    pc.vmin = " 0.95";
    WriteACParameterFile(c.Db(), path, &pc);
    const std::string text = c.Read(kACParameterFile);
    EXPECT_EQ(text,
              "MaxIteration,20 \r\nTapAdjustment,1\r\nPhaseShifterAdjustment,0\r\nVarLimits,0\r\n"
              "SwitchedShuntAdjustment,0\r\nVAcc,1\r\nAAcc,1\r\nTolerance,0.001\r\n"
              "Rating,3\r\nLineRatingMultiplier,1.2\r\nOverloadThreshold,90\r\nVmax,1.05\r\nVmin,0.95\r\n");
    // Quarvin reads all thirteen lines.
    const tq::quarvin::Parameters read = tq::quarvin::ParseParameters(text, kACParameterFile);
    EXPECT_EQ(read.rating, 3);
    EXPECT_DOUBLE_EQ(read.ratingMultiplier, 1.2);
    EXPECT_DOUBLE_EQ(read.overloadThreshold, 90);
    EXPECT_DOUBLE_EQ(read.vmax, 1.05);
    EXPECT_DOUBLE_EQ(read.vmin, 0.95);
    EXPECT_DOUBLE_EQ(read.tolerance, 0.001);
    // Without the post-contingency part: the snapshot's eight lines.
    WriteACParameterFile(c.Db(), path);
    EXPECT_EQ(Lines(c.Read(kACParameterFile)).size(), 8u);
}

TEST(ACStep, RewriteWithTheSolution) {
    ExchangeCase c;
    const std::string raw = c.Write("hour.raw", kRaw);
    FakeRunner runner(c);
    ACLoadFlowStep step(c.context, runner, "bin");
    // Only buses: voltages and angles change, units keep their outputs.
    c.Write(kACSolutionFile, "Bus,2\r\n101,1.02,0\r\n102,0.987654,-2.86598\r\nignored,line\r\n");
    ASSERT_TRUE(step.ExportACPSSE(raw));
    auto lines = Lines(c.Read("hour.raw"));
    ASSERT_EQ(lines.size(), Lines(kRaw).size());
    EXPECT_EQ(lines[0], "0, 100, 30");
    EXPECT_EQ(lines[4], "  102,'BUS B   ', 138.0000, 2,     0.000,     0.000,   5,   7,0.98765,   -2.8660,   3");
    EXPECT_EQ(lines[6], "  102,'1 ',1,   5,   7,    80.123,    20.000,     0.000,     0.000,     0.000,     0.000,   3");
    EXPECT_EQ(lines[9].substr(0, 32), "  102,'1 ',    50.000,     5.000");
    // Owners the line leaves out take the RAW reader's defaults (O 0, F 0).
    const std::string owners = ",    3,1.0000,    0,0.0000,    0,0.0000,    0,0.0000";
    EXPECT_EQ(lines[9].substr(lines[9].size() - owners.size()), owners);
    EXPECT_FALSE(c.builder.Files().Exists(kACSolutionFile));
    EXPECT_FALSE(c.builder.Files().Exists(kACRawFile));
    for (std::size_t i = 10; i < lines.size(); ++i) EXPECT_EQ(lines[i], Lines(kRaw)[i]);

    // Unit "1" of the solution matches the file's '1 '.
    c.Write(kACSolutionFile, "Generator,1\n102,1,49.5,1.25\n");
    ASSERT_TRUE(step.ExportACPSSE(raw));
    lines = Lines(c.Read("hour.raw"));
    EXPECT_EQ(lines[9].substr(0, 32), "  102,'1 ',    49.500,     1.250");
    EXPECT_EQ(lines[4].substr(62, 18), "0.98765,   -2.8660");

    // No RAW file: nothing happens; a broken solution line: the message,
    // what was read before it applies, and the file is left where it is.
    EXPECT_FALSE(step.ExportACPSSE(c.context.caseFolder + "/none.raw"));
    c.Write(kACSolutionFile, "Bus,2\n101,1.03,0\n102,x,0\n");
    c.host.messages.clear();
    ASSERT_TRUE(step.ExportACPSSE(raw));
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_NE(c.host.messages[0].find("ReadACSolution:"), std::string::npos);
    EXPECT_NE(c.host.messages[0].find("ACSolution.DAT, line 3"), std::string::npos);
    EXPECT_EQ(Lines(c.Read("hour.raw"))[3].substr(62, 7), "1.03000");
    // Only a solution read through is deleted; the next run deletes a broken one before it starts.
    EXPECT_TRUE(c.builder.Files().Exists(kACSolutionFile));
}

TEST(ACStep, SnapshotSolvedByQuarvinReimports) {
    // An exported V30 hour, solved by Quarvin's program and rewritten. The
    // buses' area 5 is a PSS/E area of the file, so it becomes their load area.
    ExchangeCase c;
    SetACParameters(c);
    std::string text = kRaw;
    const std::string areaSection = "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA\n";
    text.insert(text.find(areaSection) + areaSection.size(), "    5,   101,     0.000,    10.000,'AREA 5'\n");
    const std::string source = c.Write("case.raw", text);
    {
        ImportPSSE import(c.context);
        import.ImportPSSERAW(source, "30");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    }
    c.Write("SimulationControl.txt", hourfiles::ControlFile());
    const std::string folder = c.context.caseFolder + "/";
    hourfiles::File gen;
    gen.count = 2;
    gen.directory = hourfiles::GeneratorDirectory({{"U101", 101, "1"}, {"U102", 102, "1"}});
    gen.recordBytes = 4 * 7;
    gen.records.push_back({10, {25.0f, 30.0f, 0, 1, 50.0f, 0, 1}});
    gen.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyGenerator, 2010, false), 8760);
    hourfiles::File shifter;
    shifter.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyShifter, 2010, false), 0);
    const long long areas = c.Count("LoadArea");
    hourfiles::File area;
    area.count = static_cast<std::int32_t>(areas);
    area.directory = hourfiles::AreaDirectory(area.count);
    area.recordBytes = 4 * static_cast<std::uint64_t>(areas);
    area.records.push_back({10, std::vector<float>(static_cast<std::size_t>(areas), 80.0f)});
    area.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyArea, 2010, false), 8760);
    hourfiles::WriteBusAngles(folder + "BusAngle.bin", {{101, 0.0f, 3}, {102, -2.3f, 2}});
    const std::string target = folder + "hour.raw";
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(target, {2010, 1, 1}, 10, "V30"), 0) << exporter.ErrorMessage();

    InProcessQuarvin quarvin;
    ACLoadFlowStep step(c.context, quarvin, "bin");
    ASSERT_TRUE(step.CallACPF(target)) << (quarvin.log.empty() ? "" : quarvin.log.back());
    ASSERT_TRUE(step.ExportACPSSE(target));
    // Bus 102 takes 80 MW of load less its unit's 50 MW: 30 MW over X 0.1
    // from 1.02 pu to the unit's 1.00 pu, sin(delta) = 0.3 x 0.1 / 1.02.
    const auto lines = Lines(c.Read("hour.raw"));
    const double expected = -std::asin(0.3 * 0.1 / 1.02) * 180 / 3.14159265358979323846;
    EXPECT_NEAR(std::stod(lines[4].substr(62 + 8, 10)), expected, 1e-4) << lines[4];

    ExchangeCase again;
    ImportPSSE reimport(again.context);
    reimport.ImportPSSERAW(again.Write("hour.raw", c.Read("hour.raw")), "30");
    ASSERT_FALSE(reimport.Failed()) << reimport.ErrorMessage();
    EXPECT_NEAR(again.Scalar("SELECT VA FROM Bus WHERE BusID = 102").AsDouble(), expected, 1e-4);
    EXPECT_EQ(again.Count("Generator"), 2);
}

TEST(ACStep, SolutionBlocksAndRecordSearch) {
    ExchangeCase c;
    FakeRunner runner(c);
    ACLoadFlowStep step(c.context, runner, "bin");
    // A later block of a kind replaces the earlier one.
    c.Write(kACSolutionFile, "Bus,1\n101,1.1,1\nGenerator,1\n101, 2 ,5,6\nBus,1\n102,0.9,-2\n");
    step.ReadACSolution();
    ASSERT_EQ(step.BusSolution().size(), 1u);
    EXPECT_EQ(step.BusSolution()[0].bus, 102);
    ASSERT_EQ(step.GeneratorSolution().size(), 1u);
    EXPECT_EQ(step.GeneratorSolution()[0].id, "2");

    // Records 101, 102, 103, 102 and the terminator; the search starts after
    // the entry found last and tries one place after, then one before, ...
    std::vector<RAWRecord> records(5);
    const int buses[] = {101, 102, 103, 102, 0};
    for (std::size_t k = 0; k < records.size(); ++k) {
        records[k].numbers[1] = buses[k];
        records[k].texts[2] = k == 1 ? "1 " : "2";
    }
    const struct {
        bool generator;
        std::int32_t bus;
        const char* id;
        long found;
    } cases[] = {
        {false, 102, "", 2},  // nothing found yet: from entry 1, one place after
        {false, 102, "", 4},  // from entry 3: one place after
        {false, 102, "", 4},  // from entry 5 (the last): one place before
        {false, 999, "", 0},  // a miss keeps entry 4
        {false, 101, "", 1},  // from entry 5: one place after, around the end
        {true, 102, "1", 2},  // trimmed identifier
        {true, 102, "2", 4},
        {true, 103, "1", 0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(step.FindRecord(records, t.generator, t.bus, t.id), t.found) << t.bus << " " << t.id;
}

TEST(ACStep, RewriteReadsSectionsAsTheReaderDoes) {
    ExchangeCase c;
    std::string raw = kRaw;
    // A unit line that gives a negative PT and PB, and a closing line with a comment.
    const std::string unit = "  102,'1 ',    50.000,     5.000,  9999.000, -9999.000,1.00000,    0,   100.000,   0.00000,   "
                             "1.00000,   0.00000,   0.00000,1.00000,1,  100.0,  9999.000, -9999.000,    3,1.0000";
    const std::size_t at = raw.find(unit);
    ASSERT_NE(at, std::string::npos);
    raw.replace(at, unit.size(),
                "  102,'1 ',    -4.000,     5.000,  9999.000, -9999.000,1.00000,    0,   100.000,   0.00000,   "
                "1.00000,   0.00000,   0.00000,1.00000,1,  100.0,    -3.000,   -20.000,    3,1.0000");
    const std::string path = c.Write("hour.raw", raw);
    FakeRunner runner(c);
    ACLoadFlowStep step(c.context, runner, "bin");
    c.Write(kACSolutionFile, "Bus,1\n102,0.99,-1\n");
    ASSERT_TRUE(step.ExportACPSSE(path));
    const auto lines = Lines(c.Read("hour.raw"));
    EXPECT_EQ(lines[9].substr(0, 22), "  102,'1 ',     0.000,");
    EXPECT_NE(lines[9].find(",     0.000,     0.000,    3,"), std::string::npos) << lines[9];
    EXPECT_EQ(lines[5], "0 / END OF BUS DATA, BEGIN LOAD DATA");
    EXPECT_EQ(lines[10], "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA");

    // A file that ends inside the generator section: the reader's message,
    // no second one, and the RAW file keeps the DC snapshot.
    const std::string cut = raw.substr(0, raw.find("0 / END OF GENERATOR DATA"));
    c.Write("hour.raw", cut);
    c.Write(kACSolutionFile, "Bus,1\n102,0.99,-1\n");
    c.host.messages.clear();
    EXPECT_FALSE(step.ExportACPSSE(path));
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages[0].rfind("Error Occured. Error = ", 0), 0u) << c.host.messages[0];
    EXPECT_EQ(c.Read("hour.raw"), cut);
}
