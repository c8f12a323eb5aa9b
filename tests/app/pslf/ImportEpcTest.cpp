// The EPC import: the driver's modes and header, each section reader on small
// files built in code, and the DC lines made from lines and converters.
#include <filesystem>
#include <gtest/gtest.h>

#include <map>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/pslf/EpcText.h"
#include "app/psse/ExchangeCase.h"
#include "common/db/Connection.h"

using namespace tq::exchange;

namespace {

const char* kHeader = "title\nA test case\n!\ncomments\nnone\n!\nsolution parameters\nsbase 100.0\ntol 0.1\n!\n";

// Pairs are field position and text, with positions counted from 1. The quotes around the name are
// part of the text in the file. The area goes to position 9 and comes back as PSSEAreaID;
// std::to_string writes kv with six decimals, so 230 becomes 230.000000.
std::string Bus(int id, double kv, int area = 1) {
    return Rec(21, {{1, std::to_string(id)}, {2, "\"B" + std::to_string(id) + "\""}, {3, std::to_string(kv)},
                    {4, ":"}, {5, "1"}, {7, "1.0"}, {9, std::to_string(area)}, {10, "1"}, {17, "1"}});
}

// The circuit at position 7 is fixed, so two records between the same buses differ only by their
// section number and are candidates for merging into one branch. The ratings a, b and c go to
// positions 15 to 17 and come back as RateA, RateB and RateC. Six decimals are written, so an
// impedance below about 1e-6 would reach the file as zero.
std::string Line(int from, int to, int section, int status, double r, double x, double a, double b, double c,
                 double length = 1) {
    return Rec(51, {{1, std::to_string(from)}, {3, "230"}, {4, std::to_string(to)}, {7, "\"1 \""},
                    {8, std::to_string(section)}, {9, ":"}, {11, std::to_string(status)}, {12, std::to_string(r)},
                    {13, std::to_string(x)}, {15, std::to_string(a)}, {16, std::to_string(b)},
                    {17, std::to_string(c)}, {20, std::to_string(length)}});
}

// The reactive limits are passed upper first, then lower, which matters when reading the calls:
// Gen(1, "2", -0.05, 100, 3, 0) has a reactive range of 0 to 3. Position 5 is an empty quoted text
// and ends up as the LongID "NA".
std::string Gen(int bus, const std::string& id, double p, double pmax, double qmax, double qmin, int status = 1) {
    return Rec(62, {{1, std::to_string(bus)}, {4, "\"" + id + "\""}, {5, "\"\""}, {7, std::to_string(status)}, {8, ":"},
                    {15, std::to_string(p)}, {16, std::to_string(pmax)}, {19, std::to_string(qmax)},
                    {20, std::to_string(qmin)}});
}

// Returns the importer's result, which the tests read as the number of warnings. A refused or
// aborted import also returns 0, so Failed() is checked here to tell that apart from a run without
// warnings. The check is non-fatal, so the caller still gets the result. An append of 0 starts a
// new case; -1 adds to the one already in the database.
int Import(ExchangeCase& c, const std::string& text, int append = 0, const std::string& version = "16") {
    ImportPSLF_Old import(c.context);
    const int result = import.ImportPSLFEPC(c.Write("case.epc", text), append, version);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    return result;
}

// For values compared with a tolerance: the importer stores them in single precision, so 0.06 does
// not come back exactly as the double 0.06.
double Num(ExchangeCase& c, const std::string& sql) { return c.Scalar(sql).AsDouble(); }

}  // namespace

// Series sections add up their impedance and length, while the weakest section sets the rating. R
// is 0.01 + 0.02 + 0.03 = 0.06, the length 2 + 3 + 4 = 9, and RateA the least of 100, 90 and 95.
// The middle section has a third rating of 0, which stands for "not given" and takes its second
// rating, 110; RateC is therefore the least of 130, 110 and 140 rather than 0.
TEST(ImportEpc, SectionsOfALineMergeIntoOneBranch) {
    ExchangeCase c;
    const std::string text = std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 230)}) +
                             Section("branch data", {Line(1, 2, 1, 1, 0.01, 0.1, 100, 120, 130, 2),
                                                     Line(1, 2, 2, 1, 0.02, 0.2, 90, 110, 0, 3),
                                                     Line(1, 2, 3, 1, 0.03, 0.3, 95, 130, 140, 4)}) +
                             "end\nbus data [1]\n" + Bus(3, 230);
    EXPECT_EQ(Import(c, text), 0) << c.Read(kPslfLogName);
    // An in-service branch is stored with Status -1, not 1.
    EXPECT_EQ(c.Rows("SELECT BranchID, RateA, RateB, RateC, Status FROM Branch"), "1|90|110|110|-1\n");
    EXPECT_NEAR(Num(c, "SELECT R FROM Branch"), 0.06, 1e-6);
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch"), 0.6, 1e-6);
    EXPECT_NEAR(Num(c, "SELECT Length FROM Branch"), 9, 1e-6);
    // Nothing after the end line is read or copied.
    EXPECT_EQ(c.Count("Bus"), 2);
    // The input has bare "\n" line ends, so this also shows that the backup is written with
    // "\r\n". The five characters taken are "end" plus that line end; a backup shorter than five
    // would make substr throw.
    const std::string backup = c.Read(kPslfBackupName);
    EXPECT_EQ(backup.substr(backup.size() - 5), "end\r\n");

    // One open section opens the whole chain: the middle record has status 0, so the merged branch
    // gets Status 0. Its impedance is still added, which keeps R at 0.06.
    ExchangeCase out;
    Import(out, std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 230)}) +
                    Section("branch data", {Line(1, 2, 1, 1, 0.01, 0.1, 100, 100, 100), Line(1, 2, 2, 0, 0.02, 0.2, 100, 100, 100),
                                            Line(1, 2, 3, 1, 0.03, 0.3, 100, 100, 100)}) +
                    "end\n");
    EXPECT_EQ(out.Rows("SELECT Status FROM Branch"), "0\n");
    EXPECT_NEAR(Num(out, "SELECT R FROM Branch"), 0.06, 1e-6);
}

// The base impedance is 230 x 230 / 100 = 529 ohms, so 5.29 ohms becomes 0.01 and 52.9 ohms
// becomes 0.1. The charging value of 100 is taken in millionths of a siemens: 100e-6 x 529 =
// 0.0529. The 1 at position 51 is what marks the record as being in ohms; the other line records
// in these tests leave it out and are taken as per unit.
TEST(ImportEpc, ImpedancesInOhmsAreConvertedOnTheSystemBase) {
    ExchangeCase c;
    const std::string line = Rec(51, {{1, "1"}, {3, "230"}, {4, "2"}, {7, "1"}, {8, "1"}, {11, "1"}, {12, "5.29"}, {13, "52.9"},
                    {14, "100"}, {15, "100"}, {16, "120"}, {51, "1"}});
    Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 230)}) + Section("branch data", {line}) +
                  "end\n");
    EXPECT_NEAR(Num(c, "SELECT R FROM Branch"), 0.01, 1e-7);
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch"), 0.1, 1e-6);
    EXPECT_NEAR(Num(c, "SELECT B FROM Branch"), 0.0529, 1e-7);
    // Position 17 is absent from this record, so RateC falls back to the second rating, 120.
    EXPECT_EQ(c.Rows("SELECT RateA, RateB, RateC FROM Branch"), "100|120|120\n");
}

// With winding voltages equal to the bus voltages, a tap of 1.05 at position 49 scales R and X
// once, not squared: 0.01 becomes 0.0105, where the square would give 0.011025. The tolerance is
// tight enough to tell the two apart. Ratio stays 1, so the tap shows up in the impedance alone.
TEST(ImportEpc, TransformerTapsFoldIntoTheImpedance) {
    struct Case {
        const char* tap2;
        double factor;
    } cases[] = {{"1.0", 1.0}, {"1.05", 1.05}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string xf = Rec(92, {{1, "1"}, {3, "230"}, {4, "2"}, {6, "115"}, {7, "\"1\""}, {10, "1"},
                                        {11, "1"}, {16, "0"}, {24, "100"}, {25, "0.01"}, {26, "0.1"}, {31, "230"},
                                        {32, "115"}, {34, "0"}, {37, "200"}, {38, "250"}, {47, "1.0"}, {48, "1.0"},
                                        {49, k.tap2}, {50, "1.0"}});
        Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 115)}) +
                      Section("transformer data", {xf}) + "end\n");
        EXPECT_NEAR(Num(c, "SELECT R FROM Branch"), 0.01 * k.factor, 1e-7) << k.tap2;
        EXPECT_NEAR(Num(c, "SELECT X FROM Branch"), 0.1 * k.factor, 1e-6) << k.tap2;
        EXPECT_EQ(c.Rows("SELECT Ratio, RateA, RateB, RateC, Status, LineFlowMonitored FROM Branch"),
                  "1|200|250|250|-1|0\n");
    }
}

// A three-winding transformer becomes three branches that meet at the bus in position 16, here 9,
// from buses 1, 2 and the third winding's bus in position 19. Status 14 keeps the first two in
// service and takes the third out, hence -1, -1 and 0. The phase shifter limits are copied to the
// three branches alike.
TEST(ImportEpc, ThreeWindingTransformerStatusAndPhaseShifter) {
    ExchangeCase c;
    const std::string xf = Rec(92, {{1, "1"}, {3, "230"}, {4, "2"}, {6, "115"}, {7, "1"}, {10, "3"}, {11, "14"},
                                    {16, "9"}, {19, "3"}, {21, "13.8"}, {24, "100"}, {25, "0.01"}, {26, "0.1"},
                                    {27, "0.01"}, {28, "0.1"}, {29, "0.01"}, {30, "0.1"}, {31, "230"}, {32, "115"},
                                    {33, "13.8"}, {37, "100"}, {38, "100"}, {42, "30"}, {43, "-30"}, {44, "200"},
                                    {45, "-200"}, {47, "1"}, {48, "1"}, {49, "1"}, {50, "1"}});
    Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 115), Bus(3, 13.8), Bus(9, 230)}) +
                  Section("transformer data", {xf}) + "end\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, Status, PhaseShiftUB, PhaseShiftMWLB, Cost > 0 FROM Branch "
                     "ORDER BY BranchID"),
              "1|9|-1|30|-200|1\n2|9|-1|30|-200|1\n3|9|0|30|-200|1\n");
    // The record gives impedances between pairs of windings, which are turned into one per leg:
    // (0.1 + 0.1 - 0.1) / 2 = 0.05. Storing the pair value unchanged would give 0.1, and twice the
    // reactance between buses 1 and 2.
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch WHERE FromBus = 1"), 0.05, 1e-6);
}

TEST(ImportEpc, GeneratorsWithoutCondensers) {
    ExchangeCase c;
    const std::vector<std::string> gens = {
        Gen(1, "1", 0, 100, 50, -50),     Gen(1, "2", -0.05, 100, 3, 0), Gen(1, "3", -1, 100, 20, -20),
        Gen(1, "4", -2, 100, 20, -20),    Gen(1, "5", -0.1, 100, 5, 0),  Gen(1, "6", -0.1, 100, 5.5, 0),
        Gen(1, "7", 80, 9999, 10, -10),   Gen(1, "8", 50, 100, 10, -10, 0)};
    // The three warnings match the units that are kept with a negative output: 2, 4 and 5. Units
    // dropped as condensers do not add to the count, although 3 and 6 are negative as well.
    EXPECT_EQ(Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230)}) + Section("generator data", gens) +
                            "end\n"),
              3);
    // Unit 7 shows the placeholder capacity of 9999 replaced by 110% of its output, 80 x 1.1 = 88.
    // Unit 8 is out of service, so its dispatch becomes 0 while its capacity stays 100. The long
    // decimals are -0.05 and -0.1 after being stored in single precision.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, GeneratorID, InitialDispatch, PSSEMaxCap, LongID, SubType FROM Generator "
                     "ORDER BY GeneratorKey"),
              "1|2|-0.05000000074505806|100|NA|NA\n2|4|-2|100|NA|NA\n3|5|-0.10000000149011612|100|NA|NA\n"
              "4|7|80|88|NA|NA\n5|8|0|100|NA|NA\n");
    EXPECT_NE(c.Read(kPslfLogName).find("Negative Initial Dispatch for generator: 'Gen@BUS_1_ID_4'\r\n"),
              std::string::npos);
    EXPECT_EQ(c.Count("IOCurve"), 5);  // defaults after a new case
}

TEST(ImportEpc, AppendedGeneratorsContinueTheKeysAndGetTheirDefaultsAtOnce) {
    ExchangeCase c;
    c.builder.BuildMinimalCase();  // units 10 and 11
    // Unit 11 is removed from the dependent tables too. Rows left behind would be counted with
    // those of the imported unit that takes over key 11, and the counts of 2 below would no longer
    // hold.
    for (const char* table : {"Generator", "IOCurve", "BidCurve", "FuelAssignment", "FuelSwitch",
                              "MonthlyVariableSchedule"})
        c.Db().Execute(std::string("DELETE FROM ") + table + " WHERE GeneratorKey = 11");
    for (int key = 1; key <= 9; ++key) c.builder.AddGenerator(key, "U" + std::to_string(key), 1);
    // Parameter 101 holds the system base in MVA. It is set by hand because the appended text has
    // no solution parameters to supply it.
    c.builder.SetParameter(101, "100");
    ASSERT_EQ(c.Scalar("SELECT MAX(GeneratorKey) FROM Generator").AsInt64(), 10);
    // Unit B has 0 MW and a reactive range of 100, so it is left out as a condenser. A and C then
    // take 11 and 12, the keys following the highest one in the table.
    Import(c, Section("generator data", {Gen(1, "A", 10, 50, 1, 0), Gen(1, "B", 0, 100, 50, -50),
                                         Gen(2, "C", 20, 60, 1, 0)}) + "end\n", -1);
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, BusID, LoadAreaID FROM Generator WHERE GeneratorKey > 10 "
                     "ORDER BY GeneratorKey"),
              "11|1|1\n12|2|1\n");
    EXPECT_EQ(c.Count("GenStartupCost", "GeneratorKey IN (11, 12)"), 2);
    EXPECT_EQ(c.Count("IOCurve", "GeneratorKey IN (11, 12)"), 2);
    EXPECT_EQ(c.Count("FuelSwitch", "GeneratorKey IN (11, 12)"), 2);
    EXPECT_EQ(c.Count("Bus"), 2);  // an appending import keeps the case
}

TEST(ImportEpc, LoadsAndTheirDuplicates) {
    ExchangeCase c;
    // The ID is passed as raw file text, so the caller decides about quotes: "\"\"" is an empty
    // quoted ID. Such an ID is stored as "1", which is what makes the duplicate further down
    // possible.
    auto load = [](int bus, const std::string& id, double mw, double ip, int nonInterruptible) {
        return Rec(26, {{1, std::to_string(bus)}, {4, id}, {5, ":"}, {7, "1"}, {8, std::to_string(mw)},
                        {10, std::to_string(ip)}, {12, "-1"}, {13, "-2"}, {14, "3"}, {22, std::to_string(nonInterruptible)}});
    };
    const std::vector<std::string> loads{load(7, "\"\"", 40, 0, 1), load(7, "\"2\"", -10, 5, 0)};
    const int warnings =
        Import(c, std::string(kHeader) + Section("bus data", {Bus(7, 230)}) + Section("load data", loads) + "end\n");
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(c.Rows("SELECT BusID, LoadID, MWAdderNILA, PercentNILA, YP, YQ, PSSELoadAreaID FROM PSSELoad ORDER BY rowid"),
              "7|1|40|100|-1|-2|3\n7|2|0|100|-1|-2|3\n");
    // The message is 40 characters plus "\r\n". Comparing from position 0 also proves that nothing
    // is logged before it.
    EXPECT_EQ(c.Read(kPslfLogName).substr(0, 42), "Negative load found at Bus:7 -- LoadID:2\r\n");
    EXPECT_TRUE(c.host.messages.empty());
    // A duplicate is a warning with its message: the section ends, the loads
    // before it stay and the import goes on with the sections after it.
    std::vector<std::string> withDuplicate = loads;
    // An empty ID counts as "1", so this record collides with the first load although neither
    // spells out an ID. The load with ID 3 after it is valid but is not stored, because the
    // section has already ended.
    withDuplicate.push_back(load(7, "\"\"", 1, 0, 0));
    withDuplicate.push_back(load(7, "\"3\"", 1, 0, 0));
    ImportPSLF_Old import(c.context);
    EXPECT_EQ(import.ImportPSLFEPC(c.Write("dup.epc", std::string(kHeader) + Section("bus data", {Bus(7, 230)}) +
                                                          Section("load data", withDuplicate) +
                                                          Section("bus data", {Bus(8, 230)}) + "end\n"),
                                   0, "16"),
              2);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages.back(), "Duplicated load at Bus:7 -- LoadID:1\r\nPlease correct your load data first.");
    EXPECT_EQ(c.Rows("SELECT BusID, LoadID FROM PSSELoad ORDER BY rowid"), "7|1\n7|2\n");
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "7\n8\n");
    EXPECT_NE(c.Read(kPslfLogName).find("Negative load found at Bus:7 -- LoadID:2\r\nDuplicated load at Bus:7 -- LoadID:1\r\n"),
              std::string::npos)
        << c.Read(kPslfLogName);
    // The section stops in the middle of its records, so this checks that the early exit does not
    // leave a transaction open on the connection.
    EXPECT_EQ(c.Db().TransDepth(), 0);
}

TEST(ImportEpc, DCLinesFromLinesAndConverters) {
    ExchangeCase c;
    // Numbering goes on from the highest values present: 40 and 6 here lead to BranchID 41 and
    // DCLineNumber 7. This row has no FromBus, which is how the query below filters it out.
    c.Db().Execute("INSERT INTO Branch (BranchID, DCLineNumber) VALUES (40, 6)");
    auto dcLine = [](int a, int b) {
        return Rec(21, {{1, std::to_string(a)}, {3, "500"}, {4, std::to_string(b)}, {7, "\"1 \""}, {10, "1"},
                        {13, "1"}, {20, "100"}});
    };
    auto converter = [](int ac, int dc, int type, double mw) {
        return Rec(26, {{1, std::to_string(ac)}, {4, std::to_string(dc)}, {11, std::to_string(type)},
                        {26, std::to_string(mw)}});
    };
    c.builder.SetParameter(101, "100");
    // The converters' AC buses (the import appends to the case).
    for (int bus : {100, 200, 300, 400}) c.builder.AddBus(bus, 1);
    const int warnings = Import(c, Section("dc line data", {dcLine(1, 2), dcLine(3, 4)}) +
                                       Section("dc converter data", {converter(100, 1, 1, -500), converter(200, 2, 2, 0),
                                                                     converter(300, 3, 2, 0), converter(400, 4, 2, 0)}) +
                                       "end\n",
                                -1);
    EXPECT_EQ(warnings, 1);
    // The converter's power of -500 is stored without its sign, both as the DC level and as the
    // rating.
    EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus, CKT, DCLineNumber, RateA, DCLineMWLevel, Length FROM Branch "
                     "WHERE FromBus IS NOT NULL"),
              "41|100|200|1|7|500|500|100\n");
    // R x base / kV / kV taken whole, then stored in single precision.
    EXPECT_EQ(Num(c, "SELECT R FROM Branch WHERE BranchID = 41"), static_cast<double>(static_cast<float>(0.0004)));
    EXPECT_NE(c.Read(kPslfLogName).find("AC bus can not be matched for DC line: 3 -- 4"), std::string::npos);
}

// A DC section that fails keeps its count of entries: the records read so far
// and zeros for the rest. An unread line is a line without AC buses (logged
// as between DC buses 0 and 0); an unread converter still makes the list one
// to match against.
TEST(ImportEpc, UnreadDCRecordsAreZeroEntries) {
    auto dcLine = [](int a, int b) {
        return Rec(21, {{1, std::to_string(a)}, {3, "500"}, {4, std::to_string(b)}, {7, "\"1\""}, {10, "1"},
                        {13, "1"}});
    };
    auto converter = [](int ac, int dc, int type) {
        return Rec(26, {{1, std::to_string(ac)}, {4, std::to_string(dc)}, {11, std::to_string(type)}, {26, "300"}});
    };
    // Each file ends inside the failing section: its next record is past the
    // end of the file.
    struct Case {
        const char* name;
        std::string sections;
        // Counts the DC lines left without AC buses. The failure of the section itself shows up as
        // a message and is not part of this number: the last case has one message and 0 warnings.
        int warnings;
        const char* rows;
        std::vector<std::string> logged;
    };
    const std::string linesOk = Section("dc line data", {dcLine(1, 2)});
    const std::string convertersOk = Section("dc converter data", {converter(100, 1, 1), converter(200, 2, 2)});
    // The first case puts the converters before the lines and the others do the reverse. Matching
    // must therefore wait until both sections have been read, since neither order may lose the
    // branch 100 to 200.
    const Case cases[] = {
        {"lines 2 and 3 unread", convertersOk + "dc line data [3]\n" + dcLine(1, 2), 2, "100|200|1\n",
         {"AC bus can not be matched for DC line: 0 -- 0", "AC bus can not be matched for DC line: 0 -- 0"}},
        {"every converter unread", linesOk + "dc converter data [2]\n", 1, "",
         {"AC bus can not be matched for DC line: 1 -- 2"}},
        {"the last converter unread",
         linesOk + "dc converter data [3]\n" + converter(100, 1, 1) + converter(200, 2, 2), 0, "100|200|1\n", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ExchangeCase c;
        c.builder.SetParameter(101, "100");
        for (int bus : {100, 200}) c.builder.AddBus(bus, 1);
        EXPECT_EQ(Import(c, k.sections, -1), k.warnings) << c.Read(kPslfLogName);
        ASSERT_EQ(c.host.messages.size(), 1u);
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // The rest of the message varies with the path and the line.
        EXPECT_EQ(c.host.messages[0].rfind("Error Occured. Err=", 0), 0u) << c.host.messages[0];
        EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, DCLineNumber FROM Branch WHERE DCLineNumber > 0"), k.rows);
        const std::string log = c.Read(kPslfLogName);
        // The search moves past each hit, so two identical expected lines need two separate
        // occurrences in the log. The last find, after the loop, then makes sure that no further
        // unmatched line follows.
        std::size_t at = 0;
        for (const auto& line : k.logged) {
            at = log.find(line + "\r\n", at);
            ASSERT_NE(at, std::string::npos) << log;
            at += line.size();
        }
        EXPECT_EQ(log.find("AC bus can not be matched", at), std::string::npos) << log;
    }
}

// A section header that announces more DC records than any network holds is
// refused as the section's error; the rest of the file is read on.
TEST(ImportEpc, ADCCountBeyondAnyNetworkIsRefused) {
    // Both headers promise records that are not there, so the count must be refused before space
    // is reserved or a record is read. The refusal is a message and not a warning, hence the
    // result of 0. 1000001 is refused; whether 1000000 is accepted is not tested here.
    for (const char* header : {"dc line data [2000000000]\n", "dc converter data [1000001]\n"}) {
        SCOPED_TRACE(header);
        ExchangeCase c;
        EXPECT_EQ(Import(c, std::string(kHeader) + header + Section("bus data", {Bus(1, 230)}) + "end\n"), 0);
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_NE(c.host.messages[0].find("Out of memory: the section announces"), std::string::npos)
            << c.host.messages[0];
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "1\n");
    }
}

// An area numbered 0 moves the area numbers up by one: 0 and 1 become 1 and 2, on the buses and
// the load as well as in the area table. The area section comes last of these in the file, so
// records stored earlier have to be shifted too.
TEST(ImportEpc, AreasZonesOwnersAndAreaZero) {
    ExchangeCase c;
    const std::string text =
        std::string(kHeader) + Section("bus data", {Bus(1, 230, 0), Bus(2, 230, 1)}) +
        Section("load data", {Rec(26, {{1, "1"}, {4, "1"}, {7, "1"}, {8, "5"}, {14, "0"}})}) +
        Section("area data", {Rec(20, {{1, "0"}, {2, "\"Slack\""}}),
                              Rec(20, {{1, "1"}, {2, "\"ABCDEFGHIJKLMNOPQRSTUVWXY\""}})}) +
        Section("zone data", {Rec(20, {{1, "4"}, {2, "\"O'HARE, NORTH\""}}), Rec(20, {{1, "5"}, {2, "\"\""}})}) +
        Section("owner data", {Rec(20, {{1, "8"}, {2, "''"}})}) + "end\n";
    Import(c, text);
    // A long area name keeps its last 19 characters: the 25 letters lose A to F.
    EXPECT_EQ(c.Rows("SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea ORDER BY rowid"),
              "1|Slack\n2|GHIJKLMNOPQRSTUVWXY\n");
    EXPECT_EQ(c.Rows("SELECT BusID, PSSEAreaID, LoadAreaID FROM Bus ORDER BY BusID"), "1|1|1\n2|2|2\n");
    EXPECT_EQ(c.Rows("SELECT PSSELoadAreaID FROM PSSELoad"), "1\n");
    // Zone names are stored with their quotes, and the apostrophe and the comma each turn into a
    // blank. The comma was followed by a blank already, which gives the two blanks before NORTH.
    // Empty zone and owner names get a default built from their number.
    EXPECT_EQ(c.Rows("SELECT PSSEZoneName FROM PSSEZone ORDER BY rowid"), "\"O HARE  NORTH\"\n\"PSSE_Zone_5\"\n");
    EXPECT_EQ(c.Rows("SELECT ID, Name, Type FROM Owner"), "8|Owner_8|0\n");
}

TEST(ImportEpc, DriverModesHeaderAndErrors) {
    // No system base: 100 MVA and a warning.
    ExchangeCase c;
    EXPECT_EQ(Import(c, "solution parameters\ntol 0.1\n!\nend\n"), 1);
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101").AsText(), "100");

    // The backup's own name is refused before anything is emptied.
    ExchangeCase r;
    // This bus is the witness: the import is called with append 0, which would empty the case, so
    // finding the bus afterwards shows that the name was refused first.
    r.builder.AddBus(5, 3);
    ImportPSLF_Old reserved(r.context);
    EXPECT_EQ(reserved.ImportPSLFEPC(r.Write(kPslfBackupName, "end\n"), 0, "16"), 0);
    EXPECT_EQ(reserved.ErrorMessage(), "The file name is reserved for backup purpose. Please rename it to continue.");
    EXPECT_EQ(r.Count("Bus"), 1);
    EXPECT_EQ(r.host.icons, std::vector<tq::app::MsgIcon>{tq::app::MsgIcon::Exclamation});

    // An unbalanced bracket ends the import with the line and where it is.
    ExchangeCase b;
    ImportPSLF_Old bad(b.context);
    const std::string path = b.Write("b.epc", std::string(kHeader) + "bus data [3\nend\n");
    EXPECT_EQ(bad.ImportPSLFEPC(path, 0, "16"), 0);
    EXPECT_EQ(bad.ErrorMessage().rfind("Error Occured when importing bus data [3\r\nErr=" + path + ", line 11: ", 0), 0u)
        << bad.ErrorMessage();

    // Blanks inside the brackets are ignored, a header without brackets counts as 0, and with
    // several pairs the first one decides.
    EXPECT_EQ(ImportPSLF_Old::GetSectionCount("bus data [ 12 ]"), 12);
    EXPECT_EQ(ImportPSLF_Old::GetSectionCount("bus data"), 0);
    EXPECT_EQ(ImportPSLF_Old::GetSectionCount("a [1] [2]"), 1);

    // A huge count at the end of the file: the generator section stops at the
    // end of the file with one message and one warning line, and the import
    // ends normally.
    ExchangeCase h;
    ImportPSLF_Old huge(h.context);
    EXPECT_EQ(huge.ImportPSLFEPC(h.Write("h.epc", std::string(kHeader) + "generator data [2000000000]\n"), 0, "16"), 1);
    EXPECT_FALSE(huge.Failed());
    EXPECT_EQ(h.host.messages.size(), 1u);
    EXPECT_EQ(h.Count("Generator"), 0);
}

// The rows put in before the import stand for an earlier case. The minimal case also brings units
// 10 and 11, so a FuelSwitch table holding just key 1 shows both that their rows are gone and that
// a new case numbers its units from 1 again.
TEST(ImportEpc, ANewCaseClearsTheRawTablesAndWhatWasKeyedToOldUnits) {
    ExchangeCase c;
    c.builder.BuildMinimalCase();
    c.Db().Execute("INSERT INTO NT_FACTS_RAW (Record) VALUES ('old')");
    c.Db().Execute("INSERT INTO DC_Bus (BusID) VALUES (1)");
    c.Db().Execute("UPDATE NT_GenInfo SET Value = 'PSSE' WHERE ID = 0");
    Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230)}) +
                  Section("generator data", {Gen(1, "1", 10, 50, 1, 0)}) + "end\n");
    EXPECT_EQ(c.Count("NT_FACTS_RAW"), 0);
    EXPECT_EQ(c.Count("DC_Bus"), 0);
    // The value is reset, but the table is not left empty: the count below still expects 14 rows.
    EXPECT_TRUE(c.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0").IsNull());
    EXPECT_EQ(c.Rows("SELECT GeneratorKey FROM FuelSwitch"), "1\n");
    EXPECT_EQ(c.Count("NT_GenInfo"), 14);
}

// The bus type is translated: 0 in the file is stored as 3, -2 as 2, and 1 stays 1. Positions 19
// and 20 are taken as coordinates under version 16 and left NULL under 18. The records are the
// same in both runs, so the version passed by the caller makes the difference.
TEST(ImportEpc, BusTypesAndCoordinatesByVersion) {
    struct Case {
        const char* version;
        const char* rows;
    } cases[] = {{"16", "1|3|45.5|-120.25\n2|2|45.5|-120.25\n3|1|45.5|-120.25\n"},
                 {"18", "1|3|NULL|NULL\n2|2|NULL|NULL\n3|1|NULL|NULL\n"}};
    for (const Case& k : cases) {
        ExchangeCase c;
        std::vector<std::string> buses;
        for (const auto& [id, type] : std::vector<std::pair<int, const char*>>{{1, "0"}, {2, "-2"}, {3, "1"}})
            buses.push_back(Rec(21, {{1, std::to_string(id)}, {2, "\"B\""}, {3, "230"}, {4, ":"}, {5, type},
                                     {19, "45.5"}, {20, "-120.25"}}));
        Import(c, std::string(kHeader) + Section("bus data", buses) + "end\n", 0, k.version);
        EXPECT_EQ(c.Rows("SELECT BusID, Type, Latitude, Longitude FROM Bus ORDER BY BusID"), k.rows) << k.version;
    }
}

// Inside quotes a slash, colon or comma belongs to the name; outside them a trailing slash joins
// the next line to the record. Bus 3 covers three lines but must count as one of the four records,
// or bus 4 would not be reached.
TEST(ImportEpc, QuotedNamesAndContinuedRecordsAsPslfWritesThem) {
    ExchangeCase c;
    // Names with blanks, commas, colons, slashes and apostrophes; a record
    // continued over three lines with " /"; a section header with its column
    // titles after the count.
    const std::string buses =
        "bus data  [    4]             ty  vsched   volt     angle   ar zone  vmax   vmin   date_in date_out pid L own\n"
        "    1 \"O'HARE, N\"   230.00 : 1 0 1.0 0 1 1 0 0 0 0 0 0 1\n"
        "    2 \"A: B / C\"    230.00 : 1 0 1.0 0 1 1 0 0 0 0 0 0 1\n"
        "    3 \"WEST 3\"      138.00 : 1 0 /\n"
        "   1.0 0 1 1 /\n"
        "   0 0 0 0 0 0 1\n"
        "    4 \"\"            138.00 : 1 0 1.0 0 2 1 0 0 0 0 0 0 1\n";
    // A loose check that passes for any number of warnings; the rows compared below carry the
    // test.
    EXPECT_GE(Import(c, std::string(kHeader) + buses + "end\n"), 0);
    // Unlike zone names, bus names keep the apostrophe and comma, lose their quotes, and may stay
    // empty.
    EXPECT_EQ(c.Rows("SELECT BusID, Name, BaseKV, PSSEAreaID FROM Bus ORDER BY BusID"),
              "1|O'HARE, N|230|1\n2|A: B / C|230|1\n3|WEST 3|138|1\n4||138|2\n");
}

// Loads, generators and DC converters are stored as read whether or not the
// bus table holds their buses.
TEST(ImportEpc, UnitsLoadsAndConvertersOnMissingBusesAreStored) {
    ExchangeCase c;
    const std::string text =
        std::string(kHeader) + Section("bus data", {Bus(1, 230)}) +
        Section("generator data", {Gen(9, "1", 50, 100, 10, -10)}) +
        Section("load data", {Rec(26, {{1, "8"}, {4, "\"1\""}, {7, "1"}, {8, "5"}})}) +
        Section("dc line data", {Rec(21, {{1, "11"}, {3, "500"}, {4, "12"}, {7, "\"1 \""}, {10, "1"}, {13, "1"}})}) +
        Section("dc converter data", {Rec(26, {{1, "7"}, {4, "11"}, {11, "1"}, {26, "300"}}),
                                      Rec(26, {{1, "6"}, {4, "12"}, {11, "2"}})}) +
        "end\n";
    EXPECT_EQ(Import(c, text), 0) << c.Read(kPslfLogName);
    EXPECT_TRUE(c.host.messages.empty());
    EXPECT_EQ(c.Rows("SELECT BusID FROM Generator"), "9\n");
    EXPECT_EQ(c.Rows("SELECT BusID, PL FROM PSSELoad"), "8|5\n");
    // The second converter gives no power, so the level of 300 comes from the first. The ends 7
    // and 6 are AC buses that are not in the bus table.
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, DCLineMWLevel FROM Branch"), "7|6|300\n");
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "1\n");
}

// A section that fails shows "Error Occured. Err=" and ends; the rows it
// stored before stay, its remaining lines are read past, and the later
// sections are imported. A generator record that fails is a warning line of
// the log and the section goes on.
TEST(ImportEpc, AFailedSectionKeepsItsRowsAndTheImportGoesOn) {
    ExchangeCase c;
    const std::string text =
        std::string(kHeader) + Section("bus data", {Bus(1, 230), Bus(2, 230), Bus(1, 230), Bus(3, 230)}) +
        Section("branch data", {Line(1, 2, 1, 1, 0.01, 0.1, 100, 100, 100)}) + "generator data [3]\n" +
        Gen(1, "1", 10, 50, 5, -5) + "end\n";
    const std::string path = c.Write("case.epc", text);
    ImportPSLF_Old import(c.context);
    // The generator section's second record is the "end" line (read as a
    // generator at bus 0), its third the end of the file: one warning.
    EXPECT_EQ(import.ImportPSLFEPC(path, 0, "16"), 1);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    ASSERT_EQ(c.host.messages.size(), 2u);
    EXPECT_EQ(c.host.messages[0].rfind("Error Occured. Err=" + path + ", line 14", 0), 0u) << c.host.messages[0];
    EXPECT_NE(c.host.messages[0].find("Bus 1 is already in the Bus table."), std::string::npos);
    EXPECT_EQ(c.host.messages[1].rfind("Error Occured. Err=", 0), 0u) << c.host.messages[1];
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "1\n2\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus FROM Branch"), "1|2\n");
    EXPECT_EQ(c.Rows("SELECT BusID FROM Generator ORDER BY GeneratorKey"), "1\n0\n");
    const std::string log = c.Read(kPslfLogName);
    EXPECT_NE(log.find("Error Occured. " + path), std::string::npos) << log;
}

// Lines and transformers are stored as read whether or not the bus table
// holds their buses.
TEST(ImportEpc, LinesAndTransformersOnMissingBusesAreStored) {
    // The negative bus number -8 is stored as 8, as is done for the line from -9 below; the sign
    // is dropped.
    const std::string xf2 = Rec(92, {{1, "1"}, {3, "230"}, {4, "-8"}, {6, "115"}, {7, "\"2\""}, {10, "1"},
                                     {11, "1"}, {16, "0"}, {24, "100"}, {25, "0.01"}, {26, "0.1"}, {31, "230"},
                                     {32, "115"}, {37, "200"}, {38, "250"}, {47, "1"}, {48, "1"}, {49, "1"}, {50, "1"}});
    // Position 19, the third winding's bus, is -1 here, and the transformer gives two branches to
    // bus 6 instead of three. The sign is not dropped in this case: -1 means that there is no such
    // bus, and does not refer to bus 1.
    const std::string xf3 = Rec(92, {{1, "7"}, {3, "230"}, {4, "1"}, {6, "230"}, {7, "\"3\""}, {10, "1"}, {11, "1"},
                                     {16, "6"}, {19, "-1"}, {21, "230"}, {24, "100"}, {25, "0.01"}, {26, "0.1"},
                                     {27, "0.01"}, {28, "0.1"}, {29, "0.01"}, {30, "0.1"}, {31, "230"}, {32, "230"},
                                     {33, "230"}, {37, "100"}, {38, "100"}, {47, "1"}, {48, "1"}, {49, "1"},
                                     {50, "1"}});
    ExchangeCase c;
    Import(c, std::string(kHeader) + Section("bus data", {Bus(1, 230)}) +
                  Section("branch data", {Line(1, 9, 1, 1, 0.01, 0.1, 100, 100, 100), Line(-9, 1, 1, 1, 0.01, 0.1, 90, 90, 90)}) +
                  Section("transformer data", {xf2, xf3}) + "end\n");
    // Lines and transformers share one run of BranchID values: 1 and 2 for the lines, 3 for the
    // two-winding unit, 4 and 5 for the legs of the other.
    EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus, RateA FROM Branch ORDER BY BranchID"),
              "1|1|9|100\n2|9|1|90\n3|1|8|200\n4|7|6|100\n5|1|6|100\n");
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "1\n");
}
