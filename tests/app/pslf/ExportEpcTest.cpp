// The EPC export of one simulated hour: a reference EPC file kept by the
// record store, a case built in code and synthetic hourly result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "app/core/pslf/ExportPSLF.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/pslf/EpcText.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

using namespace tq::exchange;

namespace {

const char* kHeader = "title\nReference case\n!\nsolution parameters\nsbase 100.0\n!\n";

std::string Q(const std::string& text) { return "\"" + text + "\""; }
std::string N(double v) { return NumberText(v); }

std::string BusRec(int id, int type, int area = 1) {
    return Rec(21, {{1, N(id)}, {2, Q("B" + N(id))}, {3, "138"}, {4, ":"}, {5, N(type)}, {6, "1.0"}, {7, "1.01"},
                    {8, "-2.0"}, {9, N(area)}, {10, "1"}, {13, "400101"}, {14, "391231"}, {17, "1"}});
}
std::string LineRec(int from, int to, int section, int status, double r, double x, double b, double rate4 = 99) {
    return Rec(51, {{1, N(from)}, {2, Q("F")}, {3, "138"}, {4, N(to)}, {5, Q("T")}, {6, "138"}, {7, Q("1 ")},
                    {8, N(section)}, {9, Q("")}, {10, ":"}, {11, N(status)}, {12, N(r)}, {13, N(x)}, {14, N(b)},
                    {15, "100"}, {16, "110"}, {17, "120"}, {18, N(rate4)}, {20, "1"}});
}
// Two-winding (star 0) or three-winding (star bus, third bus) transformer.
std::string XfmrRec(int from, int to, int star, int third, double f46 = 0) {
    return Rec(93, {{1, N(from)}, {2, Q("F")}, {3, "138"}, {4, N(to)}, {5, Q("T")}, {6, "69"}, {7, Q("1")},
                    {8, Q("")}, {9, ":"}, {10, "1"}, {11, "1"}, {16, N(star)}, {17, Q("S")}, {19, N(third)},
                    {20, Q("C")}, {24, "100"}, {25, "0.01"}, {26, "0.1"}, {31, "138"}, {32, "69"}, {37, "100"},
                    {38, "100"}, {46, N(f46)}, {47, "1"}, {48, "1"}, {49, "1"}, {50, "1"}});
}
std::string GenRec(int bus, const std::string& id, double p, double pmax, double qmax, double qmin, int f61 = 0) {
    return Rec(62, {{1, N(bus)}, {2, Q("B")}, {3, "138"}, {4, Q(id)}, {5, Q("")}, {6, ":"}, {7, "1"}, {8, N(bus)},
                    {9, Q("R")}, {10, "138"}, {13, "9"}, {14, "9"}, {15, N(p)}, {16, N(pmax)}, {18, "7"},
                    {19, N(qmax)}, {20, N(qmin)}, {61, N(f61)}});
}
std::string LoadRec(int bus, const std::string& id) {
    return Rec(26, {{1, N(bus)}, {2, Q("B")}, {3, "138"}, {4, Q(id)}, {5, Q("")}, {6, ":"}, {7, "1"}, {8, "1"},
                    {14, "1"}, {15, "1"}, {16, "400101"}, {17, "391231"}, {18, "55"}});
}

// The fields of a written record, read back with the tokenizer.
std::string Token(const std::string& line, int k) {
    FieldSet f(k);
    NetworkDataExIm::ParseRecordFields(line, f, k, 0);
    return f[k].Text();
}
double Value(const std::string& line, int k) { return std::atof(Token(line, k).c_str()); }

std::vector<std::string> Lines(const std::string& text) { return TextLines(text); }

// The records of a section ("bus", "load" ...), without its header line.
std::vector<std::string> SectionLines(const std::vector<std::string>& lines, const std::string& keyword, std::string* header = nullptr) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(keyword + " data  [", 0) != 0) continue;
        if (header) *header = lines[i];
        const int count = std::atoi(lines[i].c_str() + keyword.size() + 8);
        for (int k = 1; k <= count && i + static_cast<std::size_t>(k) < lines.size(); ++k)
            out.push_back(lines[i + static_cast<std::size_t>(k)]);
        return out;
    }
    return out;
}

struct UnitHour {
    int busOrKey;
    std::string id;
    float mw, commitment;
};
struct DCHour {
    int from, to;
    float flow;
};
struct Hour {
    std::vector<UnitHour> units;
    std::vector<float> areaLoads;
    std::vector<DCHour> dcLines;
    std::vector<hourfiles::Angle> angles;
};

// Result files of 2010 (the whole year) with `h` at record `hour`.
void WriteHour(ExchangeCase& c, int hour, const Hour& h, bool keys = false, bool monteCarlo = false) {
    c.Write("SimulationControl.txt", hourfiles::ControlFile(keys));
    const std::string folder = c.context.caseFolder + "/";
    auto name = [monteCarlo](tq::results::ResultFile f) { return tq::results::ResultFileName(f, 2010, monteCarlo); };
    const std::uint64_t hours = 8760;
    hourfiles::File gen;
    gen.count = static_cast<std::int32_t>(h.units.size());
    std::vector<hourfiles::Unit> dir;
    std::vector<float> values = {25.0f};
    for (const UnitHour& u : h.units) {
        dir.push_back({"U" + u.id, u.busOrKey, u.id});
        values.insert(values.end(), {u.mw, 0.0f, u.commitment});
    }
    gen.directory = hourfiles::GeneratorDirectory(dir);
    gen.recordBytes = 4 * (3 * h.units.size() + 1);
    gen.records.push_back({static_cast<std::uint64_t>(hour), values});
    gen.Write(folder + name(tq::results::ResultFile::HourlyGenerator), hours);
    hourfiles::File shifter;
    shifter.Write(folder + name(tq::results::ResultFile::HourlyShifter), 0);
    hourfiles::File area;
    area.count = static_cast<std::int32_t>(h.areaLoads.size());
    area.directory = hourfiles::AreaDirectory(area.count);
    area.recordBytes = 4 * h.areaLoads.size();
    area.records.push_back({static_cast<std::uint64_t>(hour), h.areaLoads});
    area.Write(folder + name(tq::results::ResultFile::HourlyArea), hours);
    hourfiles::File dc;
    dc.count = static_cast<std::int32_t>(h.dcLines.size());
    std::vector<hourfiles::DCLine> lines;
    std::vector<float> flows;
    for (const DCHour& d : h.dcLines) {
        lines.push_back({d.from, d.to, "1"});
        flows.insert(flows.end(), {d.flow, 0.0f, 0.0f, 0.0f});
    }
    dc.directory = hourfiles::DCLineDirectory(lines);
    dc.recordBytes = 16 * h.dcLines.size();
    if (!flows.empty()) dc.records.push_back({static_cast<std::uint64_t>(hour), flows});
    dc.Write(folder + name(tq::results::ResultFile::HourlyDCLine), h.dcLines.empty() ? 0 : hours);
    hourfiles::WriteBusAngles(folder + "BusAngle.bin", h.angles);
}

// A case built in code: one region and load area 1, PSS/E area 1 (and the
// given extra areas), the buses given.
struct Fixture {
    ExchangeCase c;
    explicit Fixture(std::vector<int> areas = {1}) {
        c.builder.SetParameter(21, "0");
        c.builder.SetParameter(401, "1");
        c.builder.SetParameter(76, "0");
        c.builder.AddRegion(1, "R1");
        c.builder.AddLoadArea(1, "LA1", 1);
        for (int a : areas) c.Db().Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (?, ?)", {a, "AREA" + N(a)});
    }
    void Bus(int id, int type, const std::string& name = "", int area = 1) {
        c.Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, VM, VA, PSSEAreaID, PSSEZoneID, Owner, LoadAreaID, "
                       "Latitude, Longitude) VALUES (?, ?, 138, ?, 1.02, -1.5, ?, 7, 3, 1, 45.5, -93.25)",
                       {id, name.empty() ? "BUS" + N(id) : name, type, area});
    }
    void Gen(int key, const std::string& name, int bus, const std::string& id, double pmax, double pmin = 0) {
        c.Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, PSSEMaxCap, PSSEMinCap, "
                       "ServiceStatus, LongID) VALUES (?, ?, ?, ?, ?, ?, -1, 'L')",
                       {key, name, bus, id, pmax, pmin});
    }
    void Load(int bus, const std::string& id, double pl, double ql = 0, double adder = 0, double ip = 0) {
        c.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Name, Status, PSSELoadAreaID, PSSELoadZoneID, PL, QL, IP, "
                       "IQ, YP, YQ, Owner, MWAdderNILA) VALUES (?, ?, NULL, -1, 1, 7, ?, ?, ?, 0, 0, 0, 3, ?)",
                       {bus, id, pl, ql, ip, adder});
    }
    void Branch(int id, int from, int to, bool status, double ratio = 0, const std::string& ckt = "1") {
        c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, Ratio, Status, "
                       "Length, DCLineNumber) VALUES (?, ?, ?, ?, 0.02, 0.2, 0.05, 200, 210, 220, ?, ?, 4, 0)",
                       {id, from, to, ckt, ratio, status});
    }
    void Store(const std::string& sections, const std::string& version = "16") {
        ImportPSLF_Old store(c.context);
        store.SavePSLFEpcRecords(c.Write("ref.epc", std::string(kHeader) + sections + "end\n"), version);
        ASSERT_FALSE(store.Failed()) << store.ErrorMessage();
    }
    // Exports hour 100 of 2010; the file's lines.
    std::vector<std::string> Export(const Hour& h, const std::string& version = "16", int expect = 0) {
        WriteHour(c, 100, h);
        ExportPSLF exporter(c.context);
        exporter.SetCaseName("Case1");
        exporter.SetProjectName("Proj");
        EXPECT_EQ(exporter.ExportPLSF(c.context.caseFolder + "/out.epc", {2010, 1, 5}, 100, version), expect)
            << exporter.ErrorMessage();
        return Lines(c.Read("out.epc"));
    }
};

}  // namespace

TEST(ExportEpc, HeaderBusesAndSectionOrder) {
    Fixture f;
    f.Bus(1, 1, "ALPHA-LONGNAME");
    f.Bus(2, 2);
    f.Bus(5, 3);
    f.Store(Section("bus data", {BusRec(1, 2), BusRec(3, 1), BusRec(5, 1)}) + Section("zone data", {"7 \"Z\"\n"}));
    Hour h;
    h.areaLoads = {0};
    h.angles = {{1, -4.5f, 1}, {2, 1.25f, 2}, {5, 0.0f, 3}};
    const auto lines = f.Export(h);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "# Tarvolen Case 'Case1' in Project 'Proj'");
    EXPECT_EQ(lines[1], "# output at hour of the year [100] on date [1/5/2010]");
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(lines[3], "title");
    std::string header;
    const auto buses = SectionLines(lines, "bus", &header);
    EXPECT_EQ(header, "bus data  [3]");
    ASSERT_EQ(buses.size(), 3u);
    // Stored record of bus 1 with the case's name, voltage, hour type, area,
    // zone, owner and coordinates; voltage and angle as stored.
    EXPECT_EQ(buses[0],
              "       1  \"ALPHA-LO    \"  138.00   :   1     1.00000     1.01000    -2.00000   1   7     0.00000     "
              "0.00000  400101  391231   0   0    3    0    45.50000   -93.25000  ");
    // Bus 2 is new: the template (bus 1 as written) with the case's values.
    EXPECT_EQ(Token(buses[1], 1), "2");
    EXPECT_NE(buses[1].find("\"BUS2        \""), std::string::npos);
    EXPECT_EQ(Token(buses[1], 5), "2");
    EXPECT_DOUBLE_EQ(Value(buses[1], 7), 1.02);
    EXPECT_DOUBLE_EQ(Value(buses[1], 8), -1.5);
    // The reference bus of the island is written as the swing (0).
    EXPECT_EQ(Token(buses[2], 1), "5");
    EXPECT_EQ(Token(buses[2], 5), "0");
    // The angles stay in the working columns.
    EXPECT_EQ(f.c.Rows("SELECT BusID, CurAngle, CurType, ExportFlag FROM Bus ORDER BY BusID"),
              "1|-4.5|1|0\n2|1.25|2|0\n5|0|3|0\n");
    // Section order; the copied sections are written even when empty; no DC
    // converter section without stored converters; no closing line.
    std::vector<std::string> order;
    for (const std::string& l : lines)
        if (l.find(" data  [") != std::string::npos) order.push_back(l.substr(0, l.find(" data  [")));
    EXPECT_EQ(order, (std::vector<std::string>{"bus", "load", "shunt", "svd", "area", "zone", "interface",
                                               "interface branch", "dc bus", "dc line", "z table", "transaction",
                                               "owner", "qtable"}));
    EXPECT_EQ(SectionLines(lines, "zone"), std::vector<std::string>{"7 \"Z\""});
    EXPECT_EQ(lines.back(), "qtable data  [0]");

    // A bus the power flow does not list is written with type 0, stored or
    // new; a type other than 0 to 3 keeps the stored (or template) value;
    // version 18 keeps the stored coordinates.
    struct TypeCase {
        std::vector<hourfiles::Angle> angles;
        const char* types[3];
    } typeCases[] = {{{{2, 1.25f, 2}, {5, 0.0f, 3}}, {"0", "2", "0"}},
                     {{{1, -4.5f, 1}, {5, 0.0f, 3}}, {"1", "0", "0"}},
                     {{{1, -4.5f, 7}, {2, 1.25f, 9}}, {"2", "2", "0"}}};
    for (const TypeCase& k : typeCases) {
        h.angles = k.angles;
        const auto typed = SectionLines(f.Export(h, "18"), "bus");
        ASSERT_EQ(typed.size(), 3u);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(Token(typed[static_cast<std::size_t>(b)], 5), k.types[b]) << b;
    }
    h.angles = {{2, 1.25f, 2}, {5, 0.0f, 3}};
    const auto again = SectionLines(f.Export(h, "18"), "bus");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(Token(again[0], 19), "0.00000");
    EXPECT_EQ(f.c.Scalar("SELECT CurType FROM Bus WHERE BusID = 1").AsInt64(), 0);
    // Version 17 has the field counts of 16 but keeps the stored
    // coordinates too.
    const auto v17 = SectionLines(f.Export(h, "17"), "bus");
    ASSERT_EQ(v17.size(), 3u);
    EXPECT_EQ(Token(v17[0], 19), "0.00000");

    // A null that a typed field of the record would hold stops the export
    // (never written as 0); a null that the version does not write is no
    // matter.
    struct NullCase {
        const char* update;
        const char* version;
        int result;
    } nulls[] = {{"UPDATE Bus SET Latitude = NULL WHERE BusID = 1", "18", 0},
                 {"UPDATE Bus SET Latitude = NULL WHERE BusID = 1", "16", 1},
                 {"UPDATE Bus SET PSSEAreaID = NULL WHERE BusID = 2", "18", 1},
                 {"UPDATE Bus SET Name = NULL WHERE BusID = 5", "18", 1}};
    for (const NullCase& k : nulls) {
        Fixture g;
        g.Bus(1, 1);
        g.Bus(2, 2);
        g.Bus(5, 3);
        g.Store(Section("bus data", {BusRec(1, 2), BusRec(5, 1)}));
        g.c.Db().Execute(k.update);
        g.c.host.messages.clear();
        g.Export(h, k.version, k.result);
        if (k.result == 1) {
            ASSERT_FALSE(g.c.host.messages.empty()) << k.update;
            EXPECT_NE(g.c.host.messages.back().find("Invalid use of Null"), std::string::npos)
                << g.c.host.messages.back();
        }
    }
}

// A null case value that a typed field of a line record would hold ends the
// line section with its box (never written as 0); the export goes on.
// BusAngle.bin is read for as many records as the case has buses: what
// follows them (a repeated bus, a cut record) is not read; a file cut inside
// those records stops the export.
TEST(ExportEpc, BusAnglesAreReadForAsManyRecordsAsBuses) {
    Fixture f;
    f.Bus(1, 1);
    f.Bus(2, 2);
    f.Bus(5, 3);
    f.Store(Section("bus data", {BusRec(1, 2), BusRec(5, 1)}));
    Hour h;
    h.areaLoads = {0};
    h.angles = {{1, -4.5f, 1}, {2, 1.25f, 2}, {5, 0.0f, 3}, {1, 9.0f, 2}};
    const std::string angles = f.c.context.caseFolder + "/BusAngle.bin";
    struct Case {
        const char* what;
        std::size_t keep;  // bytes kept of the four records (and 5 more bytes when 53)
        int result;
        const char* rows;
    } cases[] = {{"a fourth record and 5 more bytes", 53, 0, "1|-4.5|1\n2|1.25|2\n5|0|3\n"},
                 {"three records", 36, 0, "1|-4.5|1\n2|1.25|2\n5|0|3\n"},
                 {"two records", 24, 0, "1|-4.5|1\n2|1.25|2\n5|0|0\n"},
                 {"cut inside the third record", 30, 1, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteHour(f.c, 100, h);
        if (k.keep > 48) std::ofstream(angles, std::ios::binary | std::ios::app) << "abcde";
        else ASSERT_EQ(truncate(angles.c_str(), static_cast<off_t>(k.keep)), 0);
        ExportPSLF exporter(f.c.context);
        f.c.host.messages.clear();
        EXPECT_EQ(exporter.ExportPLSF(f.c.context.caseFolder + "/out.epc", {2010, 1, 5}, 100, "16"), k.result)
            << exporter.ErrorMessage();
        if (k.result != 0) {
            ASSERT_FALSE(f.c.host.messages.empty());
            EXPECT_NE(f.c.host.messages.back().find("ends inside a record"), std::string::npos)
                << f.c.host.messages.back();
            continue;
        }
        EXPECT_EQ(f.c.Rows("SELECT BusID, CurAngle, CurType FROM Bus ORDER BY BusID"), k.rows);
        const auto buses = SectionLines(Lines(f.c.Read("out.epc")), "bus");
        ASSERT_EQ(buses.size(), 3u);
        EXPECT_EQ(Token(buses[0], 5), "1");
    }
}

TEST(ExportEpc, ANullLineValueEndsTheBranchSection) {
    for (const char* update : {"UPDATE Branch SET R = NULL WHERE BranchID = 2",
                               "UPDATE Branch SET RateA = NULL WHERE BranchID = 1"}) {
        Fixture f;
        for (int b : {1, 2, 3}) f.Bus(b, 1);
        f.Branch(1, 1, 2, true);
        f.Branch(2, 2, 3, true);
        f.Store(Section("bus data", {BusRec(1, 1), BusRec(2, 1), BusRec(3, 1)}) +
                Section("branch data", {LineRec(1, 2, 1, 1, 0.01, 0.1, 0.3)}));
        Hour h;
        h.areaLoads = {0};
        EXPECT_EQ(SectionLines(f.Export(h), "branch").size(), 2u) << update;
        f.c.Db().Execute(update);
        f.c.host.messages.clear();
        const auto lines = f.Export(h);
        EXPECT_TRUE(SectionLines(lines, "branch").empty()) << update;
        ASSERT_FALSE(f.c.host.messages.empty()) << update;
        EXPECT_EQ(f.c.host.messages[0], "Export Branch Error: \nInvalid use of Null") << update;
    }
}

// A null case value meant for a typed field of the generator or load section takes that section's error path; the export goes on.
TEST(ExportEpc, ANullCaseValueTakesItsSectionsErrorPath) {
    struct Case {
        const char* update;
        const char* section;
        std::size_t lines;             // records of the section still written
        const char* header;            // "" when the section has no header
        std::vector<std::string> said;  // the first messages, in order
    } cases[] = {
        {"UPDATE PSSELoad SET PSSELoadZoneID = NULL WHERE LoadID = '1'", "load", 0, "load data  [2]",
         {"Export Load Error: \nInvalid use of Null"}},
        {"UPDATE PSSELoad SET Owner = NULL WHERE LoadID = '2'", "load", 1, "load data  [2]",
         {"Export Load Error: \nInvalid use of Null"}},
        {"UPDATE PSSELoad SET QL = NULL WHERE LoadID = '2'", "load", 2, "load data  [2]",
         {"PopulateLoadArray: -2147467259 Invalid use of Null"}},
        // The capacity leaves a gap in the row for the work table: the row is
        // refused and the generator skipped.
        {"UPDATE Generator SET PSSEMaxCap = NULL WHERE GeneratorKey = 1", "generator", 1, "generator data  [1]",
         {"Export Generator Error: \nSyntax error in INSERT INTO statement.3134",
          "Export Generator Error: Please check the name for generator 'A-UNIT for potential single quotation. It's "
          "not allowed for SQL"}},
    };
    for (const Case& k : cases) {
        Fixture f;
        for (int b : {1, 3, 4}) f.Bus(b, 1);
        f.Branch(1, 3, 4, true, 1.0);
        f.Gen(1, "A-UNIT", 1, "1", 100);
        f.Gen(2, "B-UNIT", 1, "2", 50);
        f.Load(1, "1", 10);
        f.Load(1, "2", 20);
        f.Store(Section("bus data", {BusRec(1, 1)}) + Section("transformer data", {XfmrRec(3, 4, 0, 0)}) +
                Section("generator data", {GenRec(1, "1", 10, 100, 30, -30)}) +
                Section("load data", {LoadRec(1, "1")}));
        Hour h;
        h.units = {{1, "1", 60, 1}, {1, "2", 20, 1}};
        h.areaLoads = {30};
        f.c.Db().Execute(k.update);
        const auto lines = f.Export(h);
        // The records that follow the header (up to the next header).
        std::string header;
        std::size_t written = 0;
        for (const std::string& r : SectionLines(lines, k.section, &header)) {
            if (r.find(" data  [") != std::string::npos || r == "end") break;
            ++written;
        }
        EXPECT_EQ(written, k.lines) << k.update;
        EXPECT_EQ(header, k.header) << k.update;
        const auto& said = f.c.host.messages;
        const auto first = std::find(said.begin(), said.end(), k.said.front());
        ASSERT_NE(first, said.end()) << k.update;
        for (std::size_t i = 1; i < k.said.size(); ++i) {
            ASSERT_LT(static_cast<std::size_t>(first - said.begin()) + i, said.size()) << k.update;
            EXPECT_EQ(*(first + static_cast<std::ptrdiff_t>(i)), k.said[i]) << k.update;
        }
    }
}

// A Null in a row the export's lookups read (a bus's area or zone, a load
// area's number or name) ends that lookup with its message, and the export
// fails without leaving a file.
TEST(ExportEpc, ANullInALookupRowIsReportedAndFailsTheExport) {
    const char* updates[] = {"UPDATE Bus SET PSSEAreaID = NULL WHERE BusID = 3",
                             "UPDATE Bus SET PSSEZoneID = NULL WHERE BusID = 4",
                             "UPDATE LoadArea SET LoadAreaName = NULL"};
    for (const char* update : updates) {
        Fixture f;
        for (int b : {1, 3, 4}) f.Bus(b, 1);
        f.Branch(1, 3, 4, true, 1.0);
        f.Gen(1, "A-UNIT", 1, "1", 100);
        f.Load(1, "1", 10);
        f.Store(Section("bus data", {BusRec(1, 1)}) + Section("generator data", {GenRec(1, "1", 10, 100, 30, -30)}) +
                Section("load data", {LoadRec(1, "1")}));
        Hour h;
        h.units = {{1, "1", 60, 1}};
        h.areaLoads = {10};
        f.c.Db().Execute(update);
        const auto lines = f.Export(h, "16", 1);
        const auto& said = f.c.host.messages;
        EXPECT_NE(std::find(said.begin(), said.end(), "-2147467259 Invalid use of Null"), said.end()) << update;
        EXPECT_TRUE(lines.empty()) << update;
    }
}

// Line impedances, ratings and length are single-precision case values:
// written as their 7-digit value (1234.5649 is 1234.565, written 1234.57).
TEST(ExportEpc, LineValuesAreWrittenInSinglePrecision) {
    Fixture f;
    for (int b : {1, 2}) f.Bus(b, 1);
    f.Branch(1, 1, 2, true);
    f.c.Db().Execute("UPDATE Branch SET RateA = 1234.5649 WHERE BranchID = 1");
    f.Store(Section("bus data", {BusRec(1, 1), BusRec(2, 1)}) +
            Section("branch data", {LineRec(1, 2, 1, 1, 0.01, 0.1, 0.3)}));
    Hour h;
    h.areaLoads = {0};
    const auto lines = SectionLines(f.Export(h), "branch");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Token(lines[0], 15), "1234.57");
}

TEST(ExportEpc, SectionsWithoutAStoredRecordReportAndTheExportGoesOn) {
    // The reference case holds buses only: each section with case rows fails
    // with its own box (only the generator's ends with the error's number)
    // and the export goes on to the end.
    Fixture f;
    f.Bus(1, 1);
    f.Bus(2, 2);
    f.Branch(1, 1, 2, true);
    f.Branch(2, 1, 2, true, 1.0, "2");
    f.Gen(1, "G1", 1, "1", 50);
    f.Load(2, "1", 30);
    f.Store(Section("bus data", {BusRec(1, 1), BusRec(2, 2)}));
    Hour h;
    h.areaLoads = {30};
    h.angles = {{1, 0.0f, 3}, {2, -1.0f, 1}};
    h.units = {{1, "1", 30, 1}};
    const auto lines = f.Export(h);
    EXPECT_EQ(lines.back(), "qtable data  [0]");
    struct Box {
        const char* prefix;
        const char* description;
        bool numbered;
    } boxes[] = {{"Export Branch Error: \n", "EPC_Branch", false},
                 {"Export Transformer Error: \n", "EPC_Transformer", false},
                 {"Export Generator Error: \n", "EPC_Generator", true},
                 {"Export Load Error: \n", "EPC_Load", false}};
    ASSERT_EQ(f.c.host.messages.size(), std::size(boxes)) << f.c.host.messages.back();
    for (std::size_t k = 0; k < std::size(boxes); ++k) {
        const std::string& text = f.c.host.messages[k];
        EXPECT_EQ(text.rfind(boxes[k].prefix, 0), 0u) << text;
        EXPECT_NE(text.find(boxes[k].description), std::string::npos) << text;
        EXPECT_EQ(text.ends_with("-2147467259"), boxes[k].numbered) << text;
    }
}

TEST(ExportEpc, ATwoWindingRecordWithoutPosition46EndsTheTransformerSection) {
    Fixture f;
    f.Bus(1, 1);
    f.Bus(2, 2);
    f.Branch(1, 1, 2, true, 1.0);
    const std::string shortRecord = Rec(45, {{1, "1"}, {2, Q("F")}, {3, "138"}, {4, "2"}, {5, Q("T")}, {6, "69"},
                                             {7, Q("1")}, {8, Q("")}, {9, ":"}, {10, "1"}, {11, "1"}, {16, "0"},
                                             {24, "100"}, {25, "0.01"}, {26, "0.1"}});
    f.Store(Section("bus data", {BusRec(1, 1), BusRec(2, 2)}) + Section("transformer data", {shortRecord}));
    Hour h;
    h.areaLoads = {0};
    h.angles = {{1, 0.0f, 3}, {2, -1.0f, 1}};
    const auto lines = f.Export(h);
    std::string header;
    SectionLines(lines, "transformer", &header);
    EXPECT_EQ(header, "");
    bool reported = false;
    for (const std::string& m : f.c.host.messages)
        reported = reported || m.rfind("Export Transformer Error: \n", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST(ExportEpc, LinesWithSectionsAndTransformerStatus) {
    Fixture f;
    for (int b : {1, 2, 3, 4, 5, 6, 7, 8, 9}) f.Bus(b, 1);
    f.Branch(1, 1, 2, true);   // stored in three sections
    f.Branch(2, 2, 3, false);  // one section: case values
    f.Branch(3, 3, 4, true);   // new: the template
    // Two-winding transformer 4-5 and the windings 6-9, 7-9, 8-9 of a
    // three-winding transformer with star bus 9.
    f.Branch(4, 4, 5, false, 1.0);
    f.Branch(6, 6, 9, true, 1.0);
    f.Branch(7, 7, 9, false, 1.0);
    f.Branch(8, 8, 9, true, 1.0);
    f.Store(Section("bus data", {BusRec(1, 1)}) +
            Section("branch data", {LineRec(1, 2, 1, 1, 0.01, 0.1, 0.3), LineRec(1, 2, 2, 2, 0.02, 0.2, 0.3),
                                    LineRec(1, 2, 3, 1, 0.03, 0.3, 0.3), LineRec(2, 3, 1, 1, 0.5, 0.6, 0.7, 77)}) +
            Section("transformer data", {XfmrRec(4, 5, 0, 0, -0.25), XfmrRec(6, 7, 9, 8)}));
    Hour h;
    h.areaLoads = {0};
    const auto lines = f.Export(h);
    // Counting texts: the line and transformer sections count from 0, the
    // others only at every 100th record.
    const auto& said = f.c.host.statuses;
    auto saidText = [&](const std::string& text) { return std::find(said.begin(), said.end(), text) != said.end(); };
    EXPECT_TRUE(saidText("Exporting ... 0 branch records exported."));
    EXPECT_TRUE(saidText("Exporting ... 0 transformer records exported."));
    for (const char* what : {"bus", "generator", "load", "area"})
        EXPECT_FALSE(saidText(std::string("Exporting ... 0 ") + what + " records exported.")) << what;
    std::string header;
    const auto branches = SectionLines(lines, "branch", &header);
    EXPECT_EQ(header, "branch data  [5]");
    ASSERT_EQ(branches.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Token(branches[static_cast<std::size_t>(k)], 8), N(k + 1));
        EXPECT_NE(branches[static_cast<std::size_t>(k)].find("\"BUS1        \""), std::string::npos);
        EXPECT_DOUBLE_EQ(Value(branches[static_cast<std::size_t>(k)], 12), 0.01 * (k + 1));
    }
    EXPECT_EQ(Token(branches[0], 11), "1");
    EXPECT_EQ(Token(branches[1], 11), "2");  // a section stored at status 2 keeps it
    // One section: the case's status, R, X, ratings and length; the stored
    // charging and fourth rating.
    EXPECT_EQ(Token(branches[3], 11), "0");
    EXPECT_DOUBLE_EQ(Value(branches[3], 12), 0.02);
    EXPECT_DOUBLE_EQ(Value(branches[3], 14), 0.7);
    EXPECT_DOUBLE_EQ(Value(branches[3], 15), 200);
    EXPECT_DOUBLE_EQ(Value(branches[3], 18), 77);
    EXPECT_DOUBLE_EQ(Value(branches[3], 20), 4);
    // New: the template (the line written last) with the case's values.
    EXPECT_EQ(Token(branches[4], 1), "3");
    EXPECT_EQ(Token(branches[4], 4), "4");
    EXPECT_DOUBLE_EQ(Value(branches[4], 14), 0.05);
    EXPECT_DOUBLE_EQ(Value(branches[4], 18), 220);
    EXPECT_EQ(branches[4].substr(branches[4].size() - 2), "  ");

    const auto transformers = SectionLines(lines, "transformer", &header);
    EXPECT_EQ(header, "transformer data  [2]");
    ASSERT_EQ(transformers.size(), 2u);
    EXPECT_EQ(Token(transformers[0], 10), "0");
    EXPECT_EQ(Token(transformers[0], 46), "0.25");
    EXPECT_EQ(Token(transformers[1], 1), "6");
    EXPECT_EQ(Token(transformers[1], 10), "2");  // winding 2 out

    // The combined status of the three windings.
    struct Case {
        bool w1, w2, w3;
        const char* status;
    } cases[] = {{true, true, true, "1"},   {true, false, true, "2"}, {true, true, false, "3"},
                 {false, true, true, "4"},  {false, false, true, "0"}, {false, false, false, "0"}};
    for (const Case& k : cases) {
        f.c.Db().Execute("UPDATE Branch SET Status = ? WHERE BranchID = 6", {k.w1});
        f.c.Db().Execute("UPDATE Branch SET Status = ? WHERE BranchID = 7", {k.w2});
        f.c.Db().Execute("UPDATE Branch SET Status = ? WHERE BranchID = 8", {k.w3});
        const auto t = SectionLines(f.Export(h), "transformer");
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(Token(t[1], 10), k.status) << k.w1 << k.w2 << k.w3;
    }
    // A winding without its case row: 0.
    f.c.Db().Execute("UPDATE Branch SET Status = -1");
    f.c.Db().Execute("DELETE FROM Branch WHERE BranchID = 7");
    EXPECT_EQ(Token(SectionLines(f.Export(h), "transformer")[1], 10), "0");
}

TEST(ExportEpc, GeneratorsDistributionCondensersAndAreaTotals) {
    Fixture f({1, 2});
    f.Bus(10, 2);
    f.Bus(20, 2, "O'NEIL", 2);
    f.Bus(30, 2);
    f.Gen(1, "A-UNIT", 10, "1", 200, 20);   // on its stored record
    f.Gen(2, "B-UNIT", 10, "3", 100);       // stored records at its bus, none with its id
    f.Gen(3, "C-UNIT", 30, "1", 80);        // no stored record at its bus: the template
    f.Gen(4, "D-UNIT", 10, "4", 50);        // not committed
    f.Gen(5, "E'UNIT", 20, "1", 100);       // distributed over buses 10 and 20
    f.c.Db().Execute("INSERT INTO GenerationDistribution (GeneratorKey, GeneratorID, Type, Name, Percentage) VALUES "
                     "(5, '5', 'BUS', '10', 60), (5, '6', 'BUS', '20', 40), (5, '', 'AREA', '1', 100)");
    f.Store(Section("bus data", {BusRec(10, 2)}) +
            Section("generator data",
                    {GenRec(10, "1", 150, 210, 60, -60, 1), GenRec(10, "2", 10, 90, 30, -30),
                     GenRec(10, "9", 10, 400, 30, -30),
                     // Condensers: (P, Pmax, Qmax, Qmin) at the thresholds.
                     GenRec(40, "C1", -0.1, 0, 5, 0), GenRec(41, "C2", -0.1, 0, 5.01, 0), GenRec(42, "C3", -1, 0, 9.9, 0),
                     GenRec(43, "C4", -1, 0, 10, 0), GenRec(44, "C5", -2, 0, 50, 0), GenRec(45, "C6", 0, 1, 50, 0)}));
    Hour h;
    h.units = {{10, "1", 120, 1}, {10, "3", 40, 111}, {30, "1", 70, 1}, {10, "4", 30, 0}, {20, "1", 90, 1}};
    h.areaLoads = {0};
    const auto lines = f.Export(h);
    std::string header;
    const auto gens = SectionLines(lines, "generator", &header);
    EXPECT_EQ(header, "generator data  [8]");  // two condensers, six work rows
    ASSERT_EQ(gens.size(), 8u);
    EXPECT_EQ(Token(gens[0], 1), "41");
    EXPECT_EQ(Token(gens[1], 1), "43");
    std::map<std::string, std::string> byName;
    for (std::size_t i = 2; i < gens.size(); ++i) byName[Token(gens[i], 5) + "@" + Token(gens[i], 1)] = gens[i];
    // On its stored record: regulated bus, area, zone and Q as stored; field
    // 61 set cleared, Q limits +-Pmax.
    const std::string& a = byName.at("A-UNIT@10");
    EXPECT_EQ(Token(a, 7), "1");
    EXPECT_DOUBLE_EQ(Value(a, 15), 120);
    EXPECT_DOUBLE_EQ(Value(a, 16), 200);
    EXPECT_DOUBLE_EQ(Value(a, 17), 20);
    EXPECT_EQ(Token(a, 13), "9");
    EXPECT_EQ(Token(a, 18), "7");
    EXPECT_DOUBLE_EQ(Value(a, 19), 200);
    EXPECT_DOUBLE_EQ(Value(a, 20), -200);
    EXPECT_EQ(Token(a, 61), "0");
    // Nearest maximum power (90 of 100) among the bus's records, any
    // commitment code of 1 or more is on.
    const std::string& b = byName.at("B-UNIT@10");
    EXPECT_EQ(Token(b, 4), "3");
    EXPECT_DOUBLE_EQ(Value(b, 19), 30);
    EXPECT_EQ(Token(b, 7), "1");
    // The template: own regulated bus, case area and zone, Q 0 and +-Pmax.
    const std::string& c = byName.at("C-UNIT@30");
    EXPECT_EQ(Token(c, 8), "30");
    EXPECT_EQ(Token(c, 13), "1");
    EXPECT_EQ(Token(c, 14), "7");
    EXPECT_EQ(Token(c, 18), "0");
    EXPECT_DOUBLE_EQ(Value(c, 19), 80);
    EXPECT_DOUBLE_EQ(Value(c, 20), -80);
    // Not committed: status 0 and no output.
    const std::string& d = byName.at("D-UNIT@10");
    EXPECT_EQ(Token(d, 7), "0");
    EXPECT_DOUBLE_EQ(Value(d, 15), 0);
    // 60/40 with an area entry of 100: shares 0.3 and 0.2.
    const std::string& e10 = byName.at("E'UNIT@10");
    const std::string& e20 = byName.at("E'UNIT@20");
    EXPECT_EQ(Token(e10, 4), "5");
    EXPECT_NEAR(Value(e10, 15), 27, 1e-4);
    EXPECT_NEAR(Value(e20, 16), 20, 1e-4);
    EXPECT_EQ(Token(e20, 2), "O NEIL");  // written without the apostrophe ...
    // ... and so stored in the case, bus 20 being the unit's own bus.
    EXPECT_EQ(f.c.Scalar("SELECT Name FROM Bus WHERE BusID = 20").AsText(), "O NEIL");
    EXPECT_EQ(f.c.Count("GeneratorEPCExport"), 6);
    // Area 1 gets 120 + 40 + 70 + 27 MW, area 2 the 18 MW at bus 20.
    const auto areas = SectionLines(lines, "area");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], "     1  \"AREA1                           \"         0        0.00      1.00      257.00      0.00  ");
    EXPECT_NEAR(Value(areas[1], 6), 18, 1e-3);

    // A unit's results under its generator key resolve to its bus.
    for (UnitHour& u : h.units) u.busOrKey = u.id == "1" && u.busOrKey == 10 ? 1 : u.busOrKey;
    h.units = {{1, "1", 55, 1}};
    WriteHour(f.c, 100, h, true);
    ExportPSLF exporter(f.c.context);
    ASSERT_EQ(exporter.ExportPLSF(f.c.context.caseFolder + "/k.epc", {2010, 1, 5}, 100, "16"), 0);
    const auto keyed = SectionLines(Lines(f.c.Read("k.epc")), "generator");
    bool found = false;
    for (const std::string& l : keyed)
        if (Token(l, 5) == "A-UNIT") found = Value(l, 15) == 55;
    EXPECT_TRUE(found);
}

// Distribution percentages of a generator that add up to 0 end the generator
// section while its work table is built (before its header); the export goes
// on with the loads.
TEST(ExportEpc, DistributionPercentagesAddingUpToZeroEndTheGeneratorSection) {
    struct Case {
        const char* percentages;
        const char* error;
    } cases[] = {{"(1, '1', 'BUS', '10', 0)", "Overflow"},
                 {"(1, '1', 'BUS', '10', 50), (1, '2', 'AREA', '1', -50)", "Division by zero"}};
    for (const Case& k : cases) {
        Fixture f;
        f.Bus(10, 2);
        f.Gen(1, "A-UNIT", 10, "1", 100);
        f.c.Db().Execute(std::string("INSERT INTO GenerationDistribution (GeneratorKey, GeneratorID, Type, Name, "
                                     "Percentage) VALUES ") + k.percentages);
        f.Store(Section("bus data", {BusRec(10, 2)}) + Section("generator data", {GenRec(10, "1", 50, 100, 30, -30)}));
        Hour h;
        h.units = {{10, "1", 50, 1}};
        h.areaLoads = {0};
        const auto lines = f.Export(h);
        std::string header;
        EXPECT_TRUE(SectionLines(lines, "generator", &header).empty()) << k.error;
        EXPECT_EQ(header, "") << k.error;
        SectionLines(lines, "load", &header);
        EXPECT_EQ(header, "load data  [0]") << k.error;
        EXPECT_EQ(f.c.host.messages,
                  std::vector<std::string>{"Export Generator Error: \n" + std::string(k.error) +
                                           ": the distribution percentages of 'A-UNIT' add up to 0.-2147467259"});
    }
}

TEST(ExportEpc, LoadSpreadingOverTheAreaHourLoad) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, double, double>> loads;  // id, PL, adder
        std::vector<double> expected;
    } cases[] = {
        {"proportional", {{"1", 300, 0}, {"2", 100, 0}}, {750, 250}},
        {"adder", {{"1", 300, 20}, {"2", 100, 0}}, {742.105, 257.895}},
        {"negative load", {{"1", 300, 0}, {"2", 100, 0}, {"3", -50, 0}}, {787.5, 262.5, -50}},
    };
    for (const Case& k : cases) {
        Fixture f;
        f.Bus(1, 1);
        for (const auto& [id, pl, adder] : k.loads) f.Load(1, id, pl, pl / 2, adder);
        f.Store(Section("bus data", {BusRec(1, 1)}) + Section("load data", {LoadRec(1, "1")}), "18");
        Hour h;
        h.areaLoads = {1000};
        std::string header;
        const auto loads = SectionLines(f.Export(h, "18"), "load", &header);
        EXPECT_EQ(header, "load data  [" + N(static_cast<double>(k.loads.size())) + "]") << k.name;
        ASSERT_EQ(loads.size(), k.expected.size()) << k.name;
        for (std::size_t i = 0; i < loads.size(); ++i) {
            EXPECT_NEAR(Value(loads[i], 8), k.expected[i], 1e-3) << k.name << " " << i;
            EXPECT_NEAR(Value(loads[i], 9), k.expected[i] / 2, 1e-3) << k.name << " " << i;  // Q keeps its ratio
        }
        // Stored record kept where it exists, the template elsewhere; the
        // non-interruptible flag only with an adder.
        EXPECT_EQ(Token(loads[0], 18), "55");
        EXPECT_EQ(Token(loads[1], 4), "2");
        EXPECT_EQ(Token(loads[0], 22), std::get<2>(k.loads[0]) != 0 ? "1" : "0");
        EXPECT_EQ(loads[0].substr(loads[0].size() - 2), "  ");
    }
    // Bus load distribution on: a load listed with its bus and id takes the
    // month's value, one listed by its bus only the first value of its bus,
    // one whose bus is not listed 0 MW; the listed values share the hour.
    {
        Fixture f;
        for (int b : {1, 2, 3}) f.Bus(b, 1);
        f.Load(1, "1", 10, 5);
        f.Load(2, "7", 10, 5);
        f.Load(3, "1", 10, 5);
        f.c.builder.SetParameter(76, "1");
        f.c.Db().Execute("INSERT INTO BusLoadDistDef (Name, Month) VALUES ('JAN', 1), ('FEB', 2)");
        f.c.Db().Execute("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES "
                         "('JAN', 1, '1', 300, -1), ('JAN', 2, '2', 100, -1), ('FEB', 3, '1', 999, -1), "
                         "('JAN', 1, '1', 5, 0)");
        f.Store(Section("bus data", {BusRec(1, 1)}) + Section("load data", {LoadRec(1, "1")}));
        Hour h;
        h.areaLoads = {1000};
        const auto loads = SectionLines(f.Export(h), "load");
        ASSERT_EQ(loads.size(), 3u);
        EXPECT_NEAR(Value(loads[0], 8), 750, 1e-3);
        EXPECT_NEAR(Value(loads[0], 9), 375, 1e-3);  // Q keeps its ratio to the stored P
        EXPECT_NEAR(Value(loads[1], 8), 250, 1e-3);
        EXPECT_NEAR(Value(loads[2], 8), 0, 1e-6);
    }
    // Version 16 writes 20 fields; no in-service load: an empty section.
    Fixture f;
    f.Bus(1, 1);
    f.Load(1, "1", 10);
    f.Store(Section("bus data", {BusRec(1, 1)}) + Section("load data", {LoadRec(1, "1")}));
    Hour h;
    h.areaLoads = {100};
    EXPECT_EQ(Token(SectionLines(f.Export(h), "load")[0], 21), "");
    f.c.Db().Execute("UPDATE PSSELoad SET Status = 0");
    const auto lines = f.Export(h);
    std::string header;
    EXPECT_TRUE(SectionLines(lines, "load", &header).empty());
    EXPECT_EQ(header, "load data  [0]");
}

// The month's distribution row of a load is found by its bus and its id
// without regard to letter case: load "a" takes the row of "A", not the
// bus's first row.
TEST(ExportEpc, TheDistributionRowOfALoadIgnoresLetterCase) {
    Fixture f;
    for (int b : {1, 2}) f.Bus(b, 1);
    f.Load(1, "a", 10, 5);
    f.Load(2, "7", 10, 5);
    f.c.builder.SetParameter(76, "1");
    f.c.Db().Execute("INSERT INTO BusLoadDistDef (Name, Month) VALUES ('JAN', 1)");
    f.c.Db().Execute("INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES "
                     "('JAN', 1, 'x', 100, -1), ('JAN', 1, 'A ', 300, -1), ('JAN', 2, '7', 100, -1)");
    f.Store(Section("bus data", {BusRec(1, 1)}) + Section("load data", {LoadRec(1, "a")}));
    Hour h;
    h.areaLoads = {1000};
    const auto loads = SectionLines(f.Export(h), "load");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NEAR(Value(loads[0], 8), 750, 1e-3);
    EXPECT_NEAR(Value(loads[1], 8), 250, 1e-3);
}

// The area's loads are summed in single precision in the order the load
// table holds them (not in bus order): 2^24 + 1 + 1 stays 2^24, so the
// large load takes the whole hour load (summed in bus order it would get
// 2^24 - 2).
TEST(ExportEpc, LoadsAreSummedInTheLoadTablesOrder) {
    Fixture f;
    for (int b : {1, 2, 3}) f.Bus(b, 1);
    f.Load(3, "1", 16777216);
    f.Load(1, "1", 1);
    f.Load(2, "1", 1);
    f.Store(Section("bus data", {BusRec(1, 1)}) + Section("load data", {LoadRec(1, "1")}));
    Hour h;
    h.areaLoads = {16777216};
    const auto loads = SectionLines(f.Export(h), "load");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(Token(loads[2], 1), "3");
    EXPECT_DOUBLE_EQ(Value(loads[2], 8), 16777220);  // 2^24 to seven digits
    EXPECT_DOUBLE_EQ(Value(loads[0], 8), 1);
}

TEST(ExportEpc, DCConvertersFollowTheHourFlows) {
    auto converter = [](int ac, double kv = 500) {
        return Rec(75, {{1, N(ac)}, {2, Q("AC")}, {5, Q("DC")}, {7, Q("x")}, {8, Q("y")}, {12, "1"}, {16, Q("z")},
                        {23, N(kv)}, {26, "9"}});
    };
    {
        Fixture f;
        f.Bus(1, 1);
        f.Store(Section("bus data", {BusRec(1, 1)}) + Section("dc converter data", {converter(100), converter(200)}));
        Hour h;
        h.areaLoads = {0};
        h.dcLines = {{100, 200, -40}};
        std::string header;
        const auto rows = SectionLines(f.Export(h), "dc converter", &header);
        EXPECT_EQ(header, "dc converter data  [2]");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(Token(rows[0], 12), "3");
        EXPECT_EQ(Token(rows[0], 26), "9");
        EXPECT_EQ(Token(rows[1], 12), "2");
        EXPECT_EQ(Token(rows[1], 26), "40");
        EXPECT_EQ(rows[1].substr(0, 14), "200  \"AC\"  0  ");
    }
    {
        // The four-terminal rule: 3260 MW from 41311 split 1100 / 2160.
        Fixture f;
        f.Bus(1, 1);
        f.Store(Section("bus data", {BusRec(1, 1)}) +
                Section("dc converter data", {converter(41311), converter(41312), converter(41313), converter(41314),
                                              converter(26097)}));
        Hour h;
        h.areaLoads = {0};
        h.dcLines = {{41311, 26097, 3260}};
        const auto rows = SectionLines(f.Export(h), "dc converter");
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(Token(rows[0], 26), "1100");
        EXPECT_EQ(Token(rows[2], 26), "2160");
        EXPECT_EQ(Token(rows[4], 26), "3260");
        EXPECT_EQ(Token(rows[0], 22), "2200");  // 1100 x 1000 / 500 kV
        EXPECT_EQ(Token(rows[1], 26), "0");
    }
}

// The area totals are single-precision sums: from 2^23 MW on, half a MW
// adds nothing (a double sum would write 8388609).
TEST(ExportEpc, AreaTotalsAddInSinglePrecision) {
    Fixture f;
    f.Bus(1, 2);
    f.Gen(1, "G1", 1, "1", 20000000);
    f.Gen(2, "G2", 1, "2", 10);
    f.Gen(3, "G3", 1, "3", 10);
    f.Store(Section("bus data", {BusRec(1, 2)}) + Section("generator data", {GenRec(1, "1", 0, 600, 0, 0)}) +
            Section("area data", {Rec(7, {{1, "1"}, {2, Q("OLD")}, {5, "2"}})}));
    Hour h;
    h.units = {{1, "1", 8388608.0f, 1}, {1, "2", 0.5f, 1}, {1, "3", 0.5f, 1}};
    h.areaLoads = {0};
    const auto areas = SectionLines(f.Export(h), "area");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(Token(areas[0], 6), "8388608.00");
}

TEST(ExportEpc, AreaNetExportAndHourErrors) {
    Fixture f({1, 3});
    f.Bus(1, 2);
    f.Gen(1, "G", 1, "1", 600);
    f.Load(1, "1", 100);
    f.Store(Section("bus data", {BusRec(1, 2)}) + Section("generator data", {GenRec(1, "1", 0, 600, 0, 0)}) +
            Section("load data", {LoadRec(1, "1")}) + Section("area data", {Rec(7, {{1, "1"}, {2, Q("OLD")}, {5, "2"}})}));
    Hour h;
    h.units = {{1, "1", 500, 1}};
    h.areaLoads = {650};
    const auto areas = SectionLines(f.Export(h), "area");
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0], "     1  \"AREA1                           \"         0        0.00      2.00     -150.00      0.00  ");
    EXPECT_EQ(areas[1], "     3  \"AREA3                           \"         0        0.00      1.00        0.00      0.00  ");
    // Stored area numbers compare as numbers: "3.4" is no area's record; a
    // null area name stops the export.
    for (const bool nullName : {false, true}) {
        Fixture g({3});
        g.Bus(1, 2, "", 3);
        g.Store(Section("bus data", {BusRec(1, 2)}) + Section("area data", {Rec(7, {{1, "3.4"}, {2, Q("OLD")}, {5, "2"}})}));
        if (nullName) g.c.Db().Execute("UPDATE PSSEArea SET PSSEAreaName = NULL");
        const auto lines = g.Export(h, "16", nullName ? 1 : 0);
        if (nullName) {
            ASSERT_FALSE(g.c.host.messages.empty());
            EXPECT_NE(g.c.host.messages.back().find("Invalid use of Null"), std::string::npos) << g.c.host.messages.back();
        } else {
            const auto written = SectionLines(lines, "area");
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(Token(written[0], 1), "3");
            EXPECT_EQ(Token(written[0], 5), "1.00");
        }
    }

    // Each area walks the stored records from the first to its own: a record
    // that holds no number stops the export only when a walk reaches it.
    for (const bool badFirst : {false, true}) {
        Fixture g({3});
        g.Bus(1, 2, "", 3);
        const std::string good = Rec(7, {{1, "3"}, {2, Q("OLD")}, {5, "2"}});
        const std::string bad = Rec(7, {{1, "x"}, {2, Q("BAD")}, {5, "2"}});
        g.Store(Section("bus data", {BusRec(1, 2)}) + Section("area data", badFirst ? std::vector<std::string>{bad, good}
                                                                                      : std::vector<std::string>{good, bad}));
        const auto lines = g.Export(h, "16", badFirst ? 1 : 0);
        if (badFirst) {
            ASSERT_FALSE(g.c.host.messages.empty());
            EXPECT_NE(g.c.host.messages.back().find("Type mismatch"), std::string::npos) << g.c.host.messages.back();
        } else {
            const auto written = SectionLines(lines, "area");
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(Token(written[0], 5), "2.00");
        }
    }

    // Generation for losses: added from a total of 0.5 on, not at 0.4.
    f.c.builder.SetParameter(401, "0");
    for (const auto& [total, mw] : std::vector<std::pair<float, double>>{{0.4f, 500}, {0.5f, 507}}) {
        hourfiles::WriteGenForLoss(f.c.context.caseFolder + "/GenForLoss.bin", total, {7});
        EXPECT_DOUBLE_EQ(Value(SectionLines(f.Export(h), "generator")[0], 15), mw) << total;
    }
    f.c.builder.SetParameter(401, "1");

    // A Monte Carlo run: its own files, the hour of the first trial.
    f.c.builder.SetParameter(21, "1");
    {
        Hour trial = h;
        trial.units[0].mw = 321;
        WriteHour(f.c, 100, trial, false, true);
        ExportPSLF exporter(f.c.context);
        ASSERT_EQ(exporter.ExportPLSF(f.c.context.caseFolder + "/mc.epc", {2010, 1, 5}, 100, "16"), 0)
            << exporter.ErrorMessage();
        EXPECT_DOUBLE_EQ(Value(SectionLines(Lines(f.c.Read("mc.epc")), "generator")[0], 15), 321);
    }
    f.c.builder.SetParameter(21, "0");

    // The parameters are numbers: a value that is not one stops the export
    // (no leading-number reading); a Monte Carlo flag that single precision
    // takes as 0 is off.
    for (const auto& [value, result] : std::vector<std::pair<std::string, int>>{{"1abc", 1}, {"1e-50", 0}}) {
        f.c.builder.SetParameter(21, value);
        ExportPSLF exporter(f.c.context);
        f.c.host.messages.clear();
        EXPECT_EQ(exporter.ExportPLSF(f.c.context.caseFolder + "/p.epc", {2010, 1, 5}, 100, "16"), result) << value;
        if (result == 1) {
            ASSERT_FALSE(f.c.host.messages.empty());
            EXPECT_NE(f.c.host.messages.back().find("Type mismatch: '1abc'"), std::string::npos)
                << f.c.host.messages.back();
        } else {
            EXPECT_DOUBLE_EQ(Value(SectionLines(Lines(f.c.Read("p.epc")), "generator")[0], 15), 500);
        }
    }
    f.c.builder.SetParameter(21, "0");

    // The hour after the file's last: the reader's message, the stop, 1.
    WriteHour(f.c, 100, h);
    ExportPSLF exporter(f.c.context);
    f.c.host.messages.clear();
    EXPECT_EQ(exporter.ExportPLSF(f.c.context.caseFolder + "/x.epc", {2010, 12, 31}, 8761, "16"), 1);
    ASSERT_EQ(f.c.host.messages.size(), 2u);
    EXPECT_EQ(f.c.host.messages[0], std::string("Err=0 ") + kHourNotFound);
    EXPECT_EQ(f.c.host.messages[1], "ExportPLSF: 0 There is no record or record is corrupted for this hour.");

    // Broken result files: the reader's message and 1, never a crash.
    const std::string gen = f.c.context.caseFolder + "/" +
                            tq::results::ResultFileName(tq::results::ResultFile::HourlyGenerator, 2010, false);
    const std::string area = f.c.context.caseFolder + "/" +
                             tq::results::ResultFileName(tq::results::ResultFile::HourlyArea, 2010, false);
    struct Broken {
        const char* name;
        std::string path;
        std::size_t keep;  // bytes kept (std::string::npos: file removed)
    } broken[] = {{"generator header", gen, 10}, {"generator record", gen, 28 + 26 + 8}, {"generator missing", gen, std::string::npos},
                  {"area record", area, 30}, {"angles", f.c.context.caseFolder + "/BusAngle.bin", 5}};
    for (const Broken& b : broken) {
        WriteHour(f.c, 100, h);
        if (b.keep == std::string::npos) std::remove(b.path.c_str());
        else ASSERT_EQ(truncate(b.path.c_str(), static_cast<off_t>(b.keep)), 0);
        ExportPSLF e(f.c.context);
        f.c.host.messages.clear();
        EXPECT_EQ(e.ExportPLSF(f.c.context.caseFolder + "/x.epc", {2010, 1, 5}, 100, "16"), 1) << b.name;
        ASSERT_FALSE(f.c.host.messages.empty()) << b.name;
        EXPECT_EQ(f.c.host.messages.back().rfind("ExportPLSF: ", 0), 0u) << b.name;
        // The reader's own box before it: "Err=", the number, a blank, the description.
        if (b.path != f.c.context.caseFolder + "/BusAngle.bin")
            EXPECT_EQ(f.c.host.messages.front().rfind("Err=-2147467259 ", 0), 0u) << f.c.host.messages.front();
    }
    // A run-time error of the driver: its number, a blank, its description.
    EXPECT_EQ(f.c.host.messages.back().rfind("ExportPLSF: -2147467259 ", 0), 0u) << f.c.host.messages.back();

    // The phase-shifter file is checked only for the hour: shifters whose
    // records the file does not hold pass; a period without the hour stops
    // the export with the reader's message.
    const std::string shifterPath = f.c.context.caseFolder + "/" +
                                    tq::results::ResultFileName(tq::results::ResultFile::HourlyShifter, 2010, false);
    for (const bool holdsHour : {true, false}) {
        WriteHour(f.c, 100, h);
        hourfiles::File shifter;
        shifter.count = 2;
        shifter.directory = hourfiles::ShifterDirectory({{1, 2}, {2, 3}});
        if (!holdsHour) shifter.header.startMonth = 2;
        shifter.Write(shifterPath, 0);
        f.c.host.messages.clear();
        EXPECT_EQ(ExportPSLF(f.c.context).ExportPLSF(f.c.context.caseFolder + "/s.epc", {2010, 1, 5}, 100, "16"),
                  holdsHour ? 0 : 1);
        if (holdsHour) continue;
        ASSERT_EQ(f.c.host.messages.size(), 2u);
        EXPECT_EQ(f.c.host.messages[0], std::string("Err=0 ") + kHourNotFound);
    }

    // Without the control file the reader says so, the generator results
    // then fail and the export stops.
    WriteHour(f.c, 100, h);
    std::remove((f.c.context.caseFolder + "/SimulationControl.txt").c_str());
    f.c.host.messages.clear();
    EXPECT_EQ(ExportPSLF(f.c.context).ExportPLSF(f.c.context.caseFolder + "/x.epc", {2010, 1, 5}, 100, "16"), 1);
    ASSERT_GE(f.c.host.messages.size(), 3u);
    EXPECT_EQ(f.c.host.messages[0].rfind("Error Occured. Err=", 0), 0u) << f.c.host.messages[0];
    // A reader's run-time error: "Err=", its number, a blank, its description.
    EXPECT_EQ(f.c.host.messages[1].rfind("Err=-2147467259 The hourly generator results do not record", 0), 0u)
        << f.c.host.messages[1];
    EXPECT_EQ(f.c.host.messages.back(), "ExportPLSF: 0 There is no record or record is corrupted for this hour.");
    // The hour is looked for first: an hour outside the file says so, recorded variables or not.
    f.c.host.messages.clear();
    EXPECT_EQ(ExportPSLF(f.c.context).ExportPLSF(f.c.context.caseFolder + "/x.epc", {2010, 12, 31}, 8761, "16"), 1);
    ASSERT_GE(f.c.host.messages.size(), 3u);
    EXPECT_EQ(f.c.host.messages[1], std::string("Err=0 ") + kHourNotFound);
}

namespace {

// Network tables compared after a round trip, rows on natural keys.
std::string NetworkRows(ExchangeCase& c) {
    return c.Rows("SELECT BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, Owner FROM Bus ORDER BY BusID") + "--\n" +
           c.Rows("SELECT FromBus, ToBus, TRIM(CKT), ROUND(R, 6), ROUND(X, 6), ROUND(B, 6), RateA, RateB, RateC, "
                  "ROUND(Ratio, 5), Status, DCLineNumber <> 0 FROM Branch ORDER BY FromBus, ToBus, TRIM(CKT)") +
           "--\n" +
           c.Rows("SELECT BusID, TRIM(GeneratorID), ROUND(PSSEMaxCap, 3), ROUND(PSSEMinCap, 3), ROUND(InitialDispatch, 3), "
                  "ServiceStatus FROM Generator ORDER BY BusID, TRIM(GeneratorID)") +
           "--\n" +
           c.Rows("SELECT BusID, TRIM(LoadID), Status, ROUND(PL, 3), ROUND(QL, 3), ROUND(IP, 3), PSSELoadAreaID FROM "
                  "PSSELoad ORDER BY BusID, TRIM(LoadID)") +
           "--\n" + c.Rows("SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea ORDER BY PSSEAreaID");
}

}  // namespace

TEST(ExportEpc, RoundTripThroughImportStoreExportImport) {
    auto bus = [](int id, int type, double kv) {
        return Rec(21, {{1, N(id)}, {2, Q("N" + N(id))}, {3, N(kv)}, {4, ":"}, {5, N(type)}, {6, "1.0"}, {7, "1.0"},
                        {9, "1"}, {10, "2"}, {13, "400101"}, {14, "391231"}, {17, "4"}});
    };
    auto line = [](int from, int to, int section, double r, double x, double rate) {
        return Rec(51, {{1, N(from)}, {2, Q("A")}, {3, "138"}, {4, N(to)}, {5, Q("B")}, {6, "138"}, {7, Q("1")},
                        {8, N(section)}, {9, Q("")}, {10, ":"}, {11, "1"}, {12, N(r)}, {13, N(x)}, {14, "0.01"},
                        {15, N(rate)}, {16, N(rate)}, {17, N(rate)}, {20, "1"}});
    };
    auto xfmr = [](int from, int to, int star, int third) {
        return Rec(93, {{1, N(from)}, {2, Q("A")}, {3, "138"}, {4, N(to)}, {5, Q("B")}, {6, "69"}, {7, Q("1")},
                        {8, Q("")}, {9, ":"}, {10, "1"}, {11, star ? "14" : "1"}, {16, N(star)}, {19, N(third)},
                        {21, third ? "13.8" : "0"}, {24, "100"}, {25, "0.01"}, {26, "0.1"}, {27, "0.01"}, {28, "0.1"},
                        {29, "0.01"}, {30, "0.1"}, {31, "138"}, {32, "69"}, {33, "13.8"}, {37, "150"}, {38, "160"},
                        {39, "170"}, {47, "1"}, {48, "1"}, {49, "1"}, {50, "1"}});
    };
    auto gen = [](int bus, const std::string& id, double p, double pmax) {
        return Rec(62, {{1, N(bus)}, {2, Q("G")}, {3, "138"}, {4, Q(id)}, {5, Q("")}, {6, ":"}, {7, "1"}, {8, N(bus)},
                        {9, Q("G")}, {10, "138"}, {13, "1"}, {14, "2"}, {15, N(p)}, {16, N(pmax)}, {17, "10"},
                        {19, "50"}, {20, "-50"}});
    };
    auto load = [](int bus, const std::string& id, double p, double q) {
        return Rec(20, {{1, N(bus)}, {2, Q("L")}, {3, "138"}, {4, Q(id)}, {5, Q("")}, {6, ":"}, {7, "1"}, {8, N(p)},
                        {9, N(q)}, {14, "1"}, {15, "2"}, {20, "4"}});
    };
    const std::string text =
        std::string(kHeader) +
        Section("bus data", {bus(1, 0, 138), bus(2, 1, 138), bus(3, 2, 138), bus(4, 1, 69), bus(5, 1, 69),
                             bus(6, 1, 13.8), bus(9, 1, 69), bus(11, 1, 500), bus(12, 1, 500)}) +
        Section("branch data", {line(1, 2, 1, 0.01, 0.1, 100), line(1, 2, 2, 0.02, 0.2, 90), line(2, 3, 1, 0.03, 0.3, 120)}) +
        Section("transformer data", {xfmr(3, 4, 0, 0), xfmr(4, 5, 9, 6)}) +
        Section("generator data", {gen(1, "1", 150, 300), gen(3, "2", 50, 100)}) +
        Section("load data", {load(2, "1", 120, 30), load(5, "1", 80, 20)}) +
        Section("area data", {Rec(7, {{1, "1"}, {2, Q("AREA ONE")}})}) +
        Section("zone data", {"2 \"Z2\"\n"}) +
        Section("dc bus data", {"11 \"D1\" 500 1 1\n", "12 \"D2\" 500 1 1\n"}) +
        Section("dc line data", {Rec(21, {{1, "11"}, {3, "500"}, {4, "12"}, {7, Q("1")}, {10, "1"}, {13, "10"}, {20, "100"}})}) +
        Section("dc converter data", {Rec(75, {{1, "2"}, {4, "11"}, {11, "1"}, {23, "500"}, {26, "200"}}),
                                      Rec(75, {{1, "5"}, {4, "12"}, {11, "2"}, {23, "500"}, {26, "0"}})}) +
        "end\n";
    ExchangeCase first;
    const std::string source = first.Write("ref.epc", text);
    {
        ImportPSLF_Old import(first.context);
        import.ImportPSLFEPC(source, 0, "16");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        ImportPSLF_Old store(first.context);
        store.SavePSLFEpcRecords(source, "16");
        ASSERT_FALSE(store.Failed()) << store.ErrorMessage();
    }
    ASSERT_EQ(first.Count("Branch", "DCLineNumber <> 0"), 1);
    first.builder.SetParameter(21, "0");
    first.builder.SetParameter(401, "1");
    // The hour equal to the file's dispatch and loads.
    Hour h;
    h.units = {{1, "1", 150, 1}, {3, "2", 50, 1}};
    h.areaLoads = {200};
    h.dcLines = {{2, 5, 200}};
    tq::db::Statement st = first.Db().Prepare("SELECT BusID, Type FROM Bus WHERE Type <> 4 ORDER BY BusID");
    while (st.Step()) h.angles.push_back({static_cast<std::int32_t>(st.GetInt64(0)), 0.0f, static_cast<std::int32_t>(st.GetInt64(1))});
    WriteHour(first, 100, h);
    ExportPSLF exporter(first.context);
    const std::string target = first.context.caseFolder + "/hour.epc";
    ASSERT_EQ(exporter.ExportPLSF(target, {2010, 1, 5}, 100, "16"), 0) << exporter.ErrorMessage();
    const std::string written = first.Read("hour.epc");
    const auto lines = Lines(written);
    EXPECT_EQ(SectionLines(lines, "branch").size(), 3u);
    EXPECT_EQ(SectionLines(lines, "transformer").size(), 2u);
    EXPECT_EQ(Token(SectionLines(lines, "dc converter")[0], 26), "200");

    ExchangeCase second;
    ImportPSLF_Old again(second.context);
    again.ImportPSLFEPC(second.Write("hour.epc", written), 0, "16");
    ASSERT_FALSE(again.Failed()) << again.ErrorMessage();
    EXPECT_EQ(NetworkRows(second), NetworkRows(first));
}
