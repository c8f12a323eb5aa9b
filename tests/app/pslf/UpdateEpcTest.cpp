// The EPC reader of the update and change report, and the update of a case
// from an EPC file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/core/pslf/PSLFReading.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/pslf/EpcText.h"
#include "app/psse/ExchangeCase.h"

using namespace tq::exchange;

namespace {

std::string Epc(const std::string& sections, const std::string& sbase = "sbase 100.0\n") {
    return "title\nA case\n!\ncomments\nnone\n!\nsolution parameters\n" + sbase + "!\n" + sections + "end\n";
}

// A line section record: from, to, circuit, section, status, R, X, B, ratings, length.
std::string Line(int from, int to, const char* ckt, int section, int status, double r, double x, double b,
                 double ra, double rb, double rc, double length = 0) {
    return Rec(51, {{1, std::to_string(from)}, {4, std::to_string(to)}, {7, ckt}, {8, std::to_string(section)},
                    {9, ":"}, {11, std::to_string(status)}, {12, std::to_string(r)}, {13, std::to_string(x)},
                    {14, std::to_string(b)}, {15, std::to_string(ra)}, {16, std::to_string(rb)},
                    {17, std::to_string(rc)}, {20, std::to_string(length)}});
}

std::string Bus(int n, const char* name, int type, double kv = 138) {
    return Rec(17, {{1, std::to_string(n)}, {2, std::string("\"") + name + "\""}, {3, std::to_string(kv)},
                    {4, ":"}, {5, std::to_string(type)}, {7, "1.01"}, {8, "-2.5"}, {9, "1"}, {10, "1"}, {17, "1"}});
}

std::string Gen(int bus, const char* id, double pgen, double pmax, double qmax, double qmin) {
    return Rec(62, {{1, std::to_string(bus)}, {2, "\"G\""}, {4, id}, {6, ":"}, {7, "1"}, {15, std::to_string(pgen)},
                    {16, std::to_string(pmax)}, {17, "0"}, {19, std::to_string(qmax)}, {20, std::to_string(qmin)}});
}

// A transformer record: windings 1-2 (and 3 at tertiary), star bus, status, type.
std::string Xfmr(int w1, int w2, int w3, int star, int status, int type, double base = 100,
                 const std::string& unit = "0") {
    return Rec(92, {{75, unit}, {1, std::to_string(w1)}, {3, "138"}, {4, std::to_string(w2)}, {6, "138"}, {7, "\"1\""},
                    {10, std::to_string(status)}, {11, std::to_string(type)}, {16, std::to_string(star)},
                    {19, std::to_string(w3)}, {21, "69"}, {24, std::to_string(base)}, {25, "0.01"}, {26, "0.1"},
                    {27, "0.01"}, {28, "0.1"}, {29, "0.01"}, {30, "0.1"}, {31, "138"}, {32, "138"}, {33, "69"},
                    {37, "100"}, {38, "110"}, {39, "0"}, {42, "30"}, {43, "-30"}, {44, "200"}, {45, "-200"},
                    {47, "1"}, {48, "1"}, {49, "1"}, {50, "1"}});
}

RawUpdateRequest All(const std::string& path) { return RawUpdateRequest::Everything(path, "18"); }

}  // namespace

TEST(EpcReader, RecordsContinueAcrossLinesAndSectionsAreFoundByKeyword) {
    ExchangeCase c;
    const std::string text = Epc("bus [2]\n1 2 3 /\n4 5 /\n6\n7/\n8\n"
                                 "dc bus [1]\n9 9 9\n"
                                 "dc line [2]\n1 a\n2 b\n"
                                 "bus [1]\n10 \"X\"\n");
    const std::string path = c.Write("a.epc", text);
    const EPCSection buses = ReadEPCSection("bus", path);
    ASSERT_EQ(buses.table.Count(), 3u);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(buses.table.Text(k, 0), std::to_string(k));
    EXPECT_EQ(buses.table.Text(1, 1), "78");
    EXPECT_EQ(buses.table.Text(2, 2), "X");
    EXPECT_EQ(ReadEPCSection("dcline", path).table.Count(), 2u);
    EXPECT_EQ(ReadEPCSection("load", path).table.Count(), 0u);
    EXPECT_THROW(ReadEPCSection("bogus", path), ImportError);
    // Fewer records than announced: the error names the file.
    const std::string shortFile = c.Write("s.epc", "solution parameters\n!\nbus [3]\n1\n");
    try {
        ReadEPCSection("bus", shortFile);
        FAIL();
    } catch (const ImportError& e) {
        EXPECT_NE(std::string(e.what()).find(shortFile), std::string::npos) << e.what();
    }
}

TEST(EpcReader, SectionsOfALineMerge) {
    struct Case {
        int status2;
        double r;
        int status;
    } cases[] = {{1, 0.06, 1}, {0, 0.06, 0}, {2, 0.04, 1}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string path = c.Write(
            "l.epc", Epc(Section("branch data", {Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0.02, 100, 100, 100, 1),
                                                  Line(1, 2, "\"1\"", 2, k.status2, 0.02, 0.1, 0.5, 80, 120, 90, 2),
                                                  Line(1, 2, "\"1\"", 3, 1, 0.03, 0.1, 0.5, 90, 90, 90, 3)})));
        const EPCSectionTable t = ReadEPCSection("branch", path).table;
        ASSERT_EQ(t.Count(), 1u);
        EXPECT_NEAR(t.Num(12, 0), k.r, 1e-9) << k.status2;
        EXPECT_NEAR(t.Num(14, 0), 0.02, 1e-9);
        EXPECT_EQ(t.Num(15, 0), 80);
        EXPECT_EQ(t.Num(17, 0), 90);
        EXPECT_EQ(t.Num(11, 0), k.status);
    }
    ExchangeCase c;
    const std::string bypassed = c.Write("b.epc", Epc(Section("branch", {Line(1, 2, "1", 1, 2, 0.5, 0.5, 0, 1, 1, 1)})));
    EXPECT_EQ(ReadEPCSection("branch", bypassed).table.Num(12, 0), 1e-8);
}

TEST(EpcReader, TransformersBecomeBranchRecords) {
    struct Case {
        std::string record;
        std::vector<std::string> ends;  // "from-to-status" per record
        double shifter;
    } cases[] = {
        {Xfmr(1, 2, 0, 0, 1, 14), {"1-2-1"}, 1},
        {Xfmr(1, 2, 3, 9, 2, 2), {"1-9-1", "2-9-0", "3-9-1"}, 0},
        {Xfmr(1, 2, 0, 9, 1, 2), {"1-9-1", "2-9-1"}, 0},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        const EPCSection s = ReadEPCSection("transformer", c.Write("t.epc", Epc(Section("transformer", {k.record}))));
        ASSERT_EQ(s.table.Count(), k.ends.size());
        for (std::size_t r = 0; r < k.ends.size(); ++r) {
            EXPECT_EQ(std::to_string(s.table.Whole(1, r)) + "-" + std::to_string(s.table.Whole(2, r)) + "-" +
                          std::to_string(s.table.Whole(4, r)),
                      k.ends[r]);
            EXPECT_EQ(s.table.Num(16, r), k.shifter);
            EXPECT_EQ(s.table.Num(17, r), k.shifter * 0.001);
            EXPECT_EQ(s.table.Num(10, r), 110);  // rating 3 of 0 falls back to rating 2
        }
    }
    // Two windings on 100 MVA: X 0.1 on the system base; without "sbase" 100 is used.
    ExchangeCase c;
    for (const std::string& sbase : {std::string("sbase 100\n"), std::string()}) {
        const EPCSection s =
            ReadEPCSection("transformer", c.Write("t.epc", Epc(Section("transformer", {Xfmr(1, 2, 0, 0, 1, 2)}), sbase)));
        EXPECT_NEAR(s.table.Num(7, 0), 0.1, 1e-6);
        EXPECT_EQ(s.sbaseGiven, !sbase.empty());
    }
    EXPECT_THROW(ReadEPCSection("transformer",
                                c.Write("z.epc", Epc(Section("transformer", {Xfmr(1, 2, 0, 0, 1, 2, 0)})))),
                 ImportError);
}

TEST(EpcUpdate, GeneratorIdsAndCondensers) {
    EXPECT_EQ(EPCGeneratorKey(" 01 "), "1");
    EXPECT_EQ(EPCGeneratorKey("0A"), "0a");
    EXPECT_EQ(EPCGeneratorKey("10"), "10");
    struct Case {
        double pgen, pmax, qmax, qmin;
        bool condenser;
    } cases[] = {{0, 0, 50, -50, true},  {-1, 0, 4, -4, false},     {-1, 0, 5, -5, true},
                 {-0.05, 0, 2.5, -2.5, false}, {0, 10, 50, -50, false}, {-2, 0, 50, -50, false}};
    for (const Case& k : cases)
        EXPECT_EQ(IsCondenser(k.pgen, k.pmax, k.qmax, k.qmin), k.condenser) << k.pgen << " " << k.qmax - k.qmin;
}

TEST(EpcUpdate, AnUnmatchedIdListsTheBusIdsInSearchOrder) {
    // The binary search over the buses 1 5 5 5 9 lands on the middle row of
    // bus 5: its ID first, the rows after it, then the rows before it.
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorType) VALUES "
                   "(1, 1, '1', 1), (2, 5, '1', 1), (3, 5, '2', 1), (4, 5, 'C', 1), (5, 9, '1', 1)");
    const std::string path = c.Write("g.epc", Epc(Section("generator", {Gen(5, "4", 10, 20, 5, -5),
                                                                        Gen(7, "1", 10, 20, 5, -5)})));
    RawUpdateRequest r = All(path);
    r.buses = r.loads = r.branches = false;
    r.addNew = r.modify = r.remove = false;
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_TRUE(update.UpdateFromEPC(r, log, notAdded));
    EXPECT_TRUE(notAdded);
    ASSERT_EQ(log.size(), 1u);  // a bus the case lacks gives no note
    EXPECT_EQ(log[0], "Generator 4 on bus 5 cannot be found in Tarvolen. Potential mapped generators on the same "
                      "bus are: 2, c, 1");
}

// Keys and whole-number fields take the whole text as a number (half to
// even) and fail on anything else; the other fields take a leading number.
TEST(EpcReader, WholeNumbersAndNumericFields) {
    ExchangeCase c;
    const std::string path =
        c.Write("w.epc", Epc(Section("bus", {"12\n", "2.5\n", "3.5\n", "-4.5\n", "12abc\n", "abc\n", "1 x\n"})));
    const EPCSectionTable t = ReadEPCSection("bus", path).table;
    struct Case {
        std::size_t record;
        long key;  // -1: the conversion fails
        double numeric;
    } cases[] = {{0, 12, 12}, {1, 2, 2.5}, {2, 4, 3.5}, {3, -4, -4.5}, {4, -1, 12}, {5, -1, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(t.Num(1, k.record), k.numeric) << k.record;
        if (k.key == -1) {
            try {
                t.WholeKey(1, k.record);
                ADD_FAILURE() << k.record;
            } catch (const ImportError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Type mismatch: '", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find("record " + std::to_string(k.record + 1)), std::string::npos);
            }
        } else {
            EXPECT_EQ(t.WholeKey(1, k.record), k.key) << k.record;
        }
    }
    // A field the record does not supply is empty: 0 as a number, no key.
    EXPECT_EQ(t.Num(3, 6), 0);
    EXPECT_THROW(t.WholeKey(3, 6), ImportError);
    // The impedance unit flag in ohms from its whole number on: 0.5 rounds
    // to 0 (per unit), 0.6 and 1 to 1 (ohms; the base is 138 kV on 100 MVA).
    const double ohm = 100.0 / (138.0 * 138.0);
    for (const auto& [unit, x] : std::vector<std::pair<std::string, double>>{
             {"0", 0.1}, {"0.5", 0.1}, {"0.6", 0.1 * ohm}, {"1", 0.1 * ohm}, {"1.5", 0.1 * ohm}}) {
        const EPCSection s = ReadEPCSection(
            "transformer", c.Write("u.epc", Epc(Section("transformer", {Xfmr(1, 2, 0, 0, 1, 2, 100, unit)}))));
        EXPECT_NEAR(s.table.Num(7, 0), x, 1e-7) << unit;
    }
}

TEST(EpcUpdate, AKeyThatIsNotANumberStopsItsStepBeforeAnyChange) {
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type) VALUES (1, 'A', 138, 1)");
    const std::string path =
        c.Write("k.epc", Epc(Section("bus data", {Bus(1, "NEW", 1), Rec(17, {{1, "2x"}, {2, "\"B\""}, {4, ":"}})})));
    RawUpdateRequest r = All(path);
    r.loads = r.generators = r.branches = false;
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_FALSE(update.UpdateFromEPC(r, log, notAdded));
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages[0].rfind("Error occured. Err=Type mismatch: '2x'", 0), 0u) << c.host.messages[0];
    // Every key is read before the first change: the bus before the failing
    // record keeps its name.
    EXPECT_EQ(c.Rows("SELECT BusID, Name FROM Bus"), "1|A\n");
    // The bus step's failure puts the pointer back before its box.
    EXPECT_EQ(c.host.pointerBackAt, std::vector<std::size_t>{0});
}

// The bus and load steps add the new elements first and then modify the
// matched ones, each in file order: a failure stops the step where it
// happens, a key that is no number before any change.
TEST(EpcUpdate, BusesAndLoadsAreAddedBeforeTheyAreModified) {
    const auto bus = [](const char* n, const char* name, const char* owner) {
        return Rec(17, {{1, n}, {2, std::string("\"") + name + "\""}, {3, "138"}, {4, ":"}, {5, "1"}, {17, owner}});
    };
    const auto load = [](const char* n, const char* id, const char* mw) {
        return Rec(26, {{1, n}, {4, std::string("\"") + id + "\""}, {5, ":"}, {7, "1"}, {8, mw}});
    };
    struct Case {
        const char* what;
        std::vector<std::string> buses, loads;
        const char* busRows;   // BusID|Name afterwards
        const char* loadRows;  // BusID|LoadID|PL afterwards
        const char* failure;   // start of the one message, "" when none
    } cases[] = {
        {"all well", {bus("9", "NEW", "1"), bus("1", "A2", "1")}, {load("1", "2", "7"), load("1", "1", "11")},
         "1|A2\n9|NEW\n", "1|1|11\n1|2|7\n", ""},
        // The case bus fails while it is modified: the new bus after it in
        // the file was added before.
        {"modify fails", {bus("1", "A2", "3x"), bus("9", "NEW", "1")}, {}, "1|A\n9|NEW\n", "1|1|10\n",
         "Error occured. Err=Type mismatch: '3x'"},
        // The new bus fails while it is added: nothing is modified.
        {"add fails", {bus("1", "A2", "1"), bus("9", "NEW", "3x")}, {}, "1|A\n", "1|1|10\n",
         "Error occured. Err=Type mismatch: '3x'"},
        {"bad load key", {}, {load("1", "1", "11"), load("1", "2", "7"), load("2x", "1", "5")}, "1|A\n",
         "1|1|10\n", "Error occured. Err=Type mismatch: '2x'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExchangeCase c;
        c.Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type) VALUES (1, 'A', 138, 1)");
        c.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, PL) VALUES (1, '1', 10)");
        std::string sections;
        if (!k.buses.empty()) sections += Section("bus data", k.buses);
        if (!k.loads.empty()) sections += Section("load data", k.loads);
        RawUpdateRequest r = All(c.Write("o.epc", Epc(sections)));
        r.generators = r.branches = r.remove = false;
        r.buses = !k.buses.empty();
        r.loads = !k.loads.empty();
        UpdateTQWithPSLF update(c.context);
        std::vector<std::string> log;
        bool notAdded = false;
        EXPECT_EQ(update.UpdateFromEPC(r, log, notAdded), std::string(k.failure).empty());
        EXPECT_EQ(c.Rows("SELECT BusID, Name FROM Bus ORDER BY BusID"), k.busRows);
        EXPECT_EQ(c.Rows("SELECT BusID, LoadID, PL FROM PSSELoad ORDER BY BusID, LoadID"), k.loadRows);
        if (std::string(k.failure).empty()) {
            EXPECT_TRUE(c.host.messages.empty()) << c.host.messages.front();
        } else {
            ASSERT_EQ(c.host.messages.size(), 1u);
            EXPECT_EQ(c.host.messages[0].rfind(k.failure, 0), 0u) << c.host.messages[0];
        }
    }
}

// A load column that cannot be filled shows the error's description alone;
// the row is saved with the columns filled before it and the step goes on.
TEST(EpcUpdate, ALoadColumnThatCannotBeFilledSavesTheRowAsFarAsItWasFilled) {
    const auto load = [](const char* n, const char* id, const char* area, const char* owner) {
        return Rec(26, {{1, n}, {4, std::string("\"") + id + "\""}, {5, ":"}, {7, "0"}, {8, "30"}, {14, area},
                        {15, "4"}, {20, owner}, {22, "1"}});
    };
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type) VALUES (1, 'A', 138, 1)");
    c.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, Owner, "
                   "PercentNILA, MWAdderNILA) VALUES (1, '1', -1, 2, 2, 10, 5, 50, 1), (1, '2', -1, 2, 2, 10, 5, 50, 1)");
    const std::string path =
        c.Write("l.epc", Epc(Section("load data", {load("1", "1", "1e12", "6"), load("1", "2", "3", "1e12"),
                                                   load("1", "3", "1e12", "6"), load("1", "4", "3", "6")})));
    RawUpdateRequest r = All(path);
    r.buses = r.generators = r.branches = r.remove = false;
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_TRUE(update.UpdateFromEPC(r, log, notAdded));
    // One box per failed column, the added load's first.
    EXPECT_EQ(c.host.messages, (std::vector<std::string>{"Overflow", "Overflow", "Overflow"}));
    EXPECT_EQ(c.Rows("SELECT LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, Owner, PercentNILA, MWAdderNILA "
                     "FROM PSSELoad ORDER BY LoadID"),
              "1|0|2|2|10|5|50|1\n"      // modified up to the area
              "2|0|3|4|30|5|50|1\n"      // up to the owner
              "3|0|NULL|NULL|NULL|NULL|NULL|NULL\n"  // added with the columns before the area
              "4|0|3|4|30|6|100|30\n");  // the next loads as usual
}

// The bus owner and the unit capacities are stored as their fields stand:
// a field that is not a number fails its step ("Type mismatch") and changes
// nothing; a number is rounded as its column holds it.
TEST(EpcUpdate, OwnerAndCapacitiesMustBeNumbers) {
    struct Case {
        const char* owner;
        const char* pmax;
        const char* pmin;
        const char* stored;  // Owner|PSSEMaxCap|PSSEMinCap afterwards
        const char* failure;  // start of the one message, "" when none
    } cases[] = {
        {"2.5", "12.3456789", "-1.5", "2|12.34567928314209|-1.5\n", ""},
        // A failed step changes nothing of its own and the next step goes on.
        {"3x", "50", "0", "9|50|0\n", "Error occured. Err=Type mismatch: '3x'"},
        // What the steps before a failed one changed stays changed.
        {"4", "50abc", "0", "4|7|1\n", "Error occured. Err=Type mismatch: '50abc'"},
        {"4", "50", "1e", "4|7|1\n", "Error occured. Err=Type mismatch: '1e'"},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        c.Db().Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, Owner) VALUES (1, 'A', 138, 1, 9)");
        c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName, GeneratorType, "
                       "PSSEMaxCap, PSSEMinCap) VALUES (1, 1, '1', 'U', 1, 7, 1)");
        const std::string path = c.Write(
            "o.epc",
            Epc(Section("bus data", {Rec(17, {{1, "1"}, {2, "\"A\""}, {3, "138"}, {4, ":"}, {5, "1"}, {17, k.owner}})}) +
                Section("generator data",
                        {Rec(62, {{1, "1"}, {2, "\"G\""}, {4, "1"}, {6, ":"}, {7, "1"}, {15, "5"}, {16, k.pmax},
                                  {17, k.pmin}}),
                         // A condenser's capacities are never stored: no number needed.
                         Rec(62, {{1, "1"}, {2, "\"G\""}, {4, "9"}, {6, ":"}, {7, "1"}, {15, "0"}, {16, "0"},
                                  {17, "x"}, {19, "50"}, {20, "-50"}})})));
        RawUpdateRequest r = All(path);
        r.loads = r.branches = false;
        r.remove = false;
        UpdateTQWithPSLF update(c.context);
        std::vector<std::string> log;
        bool notAdded = false;
        EXPECT_EQ(update.UpdateFromEPC(r, log, notAdded), std::string(k.failure).empty()) << k.owner << k.pmax;
        EXPECT_EQ(c.Rows("SELECT Owner, PSSEMaxCap, PSSEMinCap FROM Bus, Generator"), k.stored) << k.owner << k.pmax;
        if (std::string(k.failure).empty()) {
            EXPECT_TRUE(c.host.messages.empty()) << c.host.messages.front();
        } else {
            ASSERT_EQ(c.host.messages.size(), 1u) << k.owner << k.pmax;
            EXPECT_EQ(c.host.messages[0].rfind(k.failure, 0), 0u) << c.host.messages[0];
        }
    }
}

TEST(EpcUpdate, ComponentsFollowTheFile) {
    ExchangeCase c;
    auto& db = c.Db();
    db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, GL, BL, PricingZoneID, PZLMPWeight) VALUES "
               "(1, 'A', 138, 1, 5, 5, 7, 0.5), (2, 'B', 138, 1, 0, 0, 1, 1), (3, 'C', 138, 1, 0, 0, 1, 1)");
    db.Execute("INSERT INTO PSSELoad (BusID, LoadID, PL) VALUES (1, '1', 10), (3, '1', 5)");
    db.Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName, GeneratorType, "
               "InitialDispatch) VALUES (1, 1, '1', 'Unit one', 1, 5), (2, 3, '1', 'At C', 1, 5)");
    db.Execute("INSERT INTO BidCurve (GeneratorKey, MinInputBid) VALUES (2, 0)");
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio, Status) VALUES "
               "(1, 2, 1, '1', 0, 0, 0), (2, 2, 3, '1', 0, 0, -1), (3, 1, 2, 'T', 0, 1.0, -1)");
    const std::string path = c.Write(
        "u.epc",
        Epc(Section("bus data", {Bus(1, "NEW A", 0), Bus(2, "B", -2), Bus(4, "D", 1)}) +
            Section("branch data", {Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0, 100, 90, 0, 1)}) +
            Section("transformer data", {Xfmr(1, 2, 0, 0, 1, 2)}) +
            Section("generator data", {Gen(1, "01", 20, 50, 10, -10), Gen(4, "1", 0, 0, 50, -50),
                                       Gen(2, "2", 30, 40, 10, -10)}) +
            Section("load data", {Rec(26, {{1, "1"}, {4, "\"1 \""}, {5, ":"}, {7, "1"}, {8, "25"}, {12, "5"},
                                           {22, "1"}})})));
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_TRUE(update.UpdateFromEPC(All(path), log, notAdded)) << (log.empty() ? "" : log.back());
    // Buses: modified (shunts, pricing zone and LMP weight 0, type 0 -> 3),
    // added, and bus 3 deleted with its load, unit (and its bid curve) and
    // branch.
    EXPECT_EQ(c.Rows("SELECT Name, Type, GL, BL, PricingZoneID, PZLMPWeight FROM Bus WHERE BusID = 1"),
              "NEW A|3|0|0|0|0\n");
    EXPECT_EQ(c.Rows("SELECT Type FROM Bus WHERE BusID = 2"), "2\n");
    EXPECT_EQ(c.Count("Bus", "BusID = 4"), 1);
    EXPECT_EQ(c.Count("Bus", "BusID = 3"), 0);
    EXPECT_EQ(c.Count("PSSELoad", "BusID = 3") + c.Count("Generator", "BusID = 3") +
                  c.Count("Branch", "FromBus = 3 OR ToBus = 3"),
              0);
    // Load: blank-padded id matches; the impedance part turns sign; NILA adder.
    EXPECT_EQ(c.Rows("SELECT PL, YP, PercentNILA, MWAdderNILA FROM PSSELoad WHERE BusID = 1"), "25|-5|100|25\n");
    // Generators: "01" matches "1" and keeps its name; the condenser at 4 is
    // left out with a note; the new unit at 2 gets the default data.
    EXPECT_EQ(c.Rows("SELECT GeneratorName, InitialDispatch, PSSEMaxCap FROM Generator WHERE BusID = 1"),
              "Unit one|20|50\n");
    EXPECT_EQ(c.Count("Generator", "BusID = 4"), 0);
    EXPECT_TRUE(notAdded);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("is not added becuase it's a condenser."), std::string::npos) << log.back();
    EXPECT_EQ(c.Rows("SELECT GeneratorName, LongName FROM Generator WHERE BusID = 2"), "Gen@BUS_2_ID_2|NA\n");
    EXPECT_EQ(c.Count("BidCurve", "GeneratorKey = (SELECT GeneratorKey FROM Generator WHERE BusID = 2)"), 1);
    EXPECT_EQ(c.Count("BidCurve"), 1);  // the deleted unit's bid curve went with it
    // The line stored 2-1 takes the file's direction and rating fallback; the
    // transformer 'T' does not match circuit "1" exactly: replaced.
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, Status, RateC FROM Branch WHERE Ratio = 0"), "1|2|-1|90\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, CKT FROM Branch WHERE Ratio <> 0"), "1|2|1\n");
}

// A file that lists an element twice finds the case's row both times: the
// row is rewritten twice (the later record wins) and no second row is added.
TEST(EpcUpdate, ARepeatedElementRewritesTheOneCaseRow) {
    ExchangeCase c;
    auto& db = c.Db();
    db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type) VALUES (1, 'A', 138, 1), (2, 'B', 138, 1)");
    db.Execute("INSERT INTO PSSELoad (BusID, LoadID, PL) VALUES (1, '1', 10)");
    db.Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName, GeneratorType, "
               "InitialDispatch) VALUES (1, 1, '1', 'Unit one', 1, 5)");
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio, Status) VALUES "
               "(1, 1, 2, '1', 0, 0, 0)");
    auto load = [](const char* mw) { return Rec(26, {{1, "1"}, {4, "\"1\""}, {5, ":"}, {7, "1"}, {8, mw}}); };
    const std::string path = c.Write(
        "u.epc", Epc(Section("bus data", {Bus(1, "A", 1), Bus(2, "B", 1)}) +
                     Section("branch data", {Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0, 100, 90, 0),
                                             Line(2, 1, "\"1\"", 1, 1, 0.02, 0.2, 0, 120, 90, 0)}) +
                     Section("generator data", {Gen(1, "1", 20, 50, 10, -10), Gen(1, "1", 30, 60, 10, -10)}) +
                     Section("load data", {load("25"), load("35")})));
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_TRUE(update.UpdateFromEPC(All(path), log, notAdded)) << (log.empty() ? "" : log.back());
    EXPECT_EQ(c.Rows("SELECT BusID, LoadID, PL FROM PSSELoad"), "1|1|35\n");
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, InitialDispatch, PSSEMaxCap FROM Generator"), "1|30|60\n");
    EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus, RateA FROM Branch"), "1|2|1|120\n");
    EXPECT_FALSE(notAdded);
}

// The case holds the same line as 1-2 and as 2-1: each file line updates the
// row stored in its own direction, and neither row is left unmatched.
TEST(EpcUpdate, ALineGivenBothWaysInTheCaseUpdatesTheRowInItsOwnDirection) {
    const struct {
        std::vector<std::string> lines;
        const char* rows;  // BranchID|FromBus|ToBus|RateA
    } cases[] = {
        {{Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0, 100, 90, 0), Line(2, 1, "\"1\"", 1, 1, 0.02, 0.2, 0, 120, 90, 0)},
         "1|1|2|100\n2|2|1|120\n"},
        {{Line(2, 1, "\"1\"", 1, 1, 0.02, 0.2, 0, 120, 90, 0)}, "2|2|1|120\n"},
        {{Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0, 100, 90, 0)}, "1|1|2|100\n"},
    };
    for (const auto& k : cases) {
        ExchangeCase c;
        auto& db = c.Db();
        db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type) VALUES (1, 'A', 138, 1), (2, 'B', 138, 1)");
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio, Status, RateA) VALUES "
                   "(1, 1, 2, '1', 0, 0, -1, 5), (2, 2, 1, '1', 0, 0, -1, 5)");
        const std::string path = c.Write("u.epc", Epc(Section("bus data", {Bus(1, "A", 1), Bus(2, "B", 1)}) +
                                                      Section("branch data", k.lines)));
        UpdateTQWithPSLF update(c.context);
        std::vector<std::string> log;
        bool notAdded = false;
        EXPECT_TRUE(update.UpdateFromEPC(All(path), log, notAdded)) << (log.empty() ? "" : log.back());
        EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus, RateA FROM Branch ORDER BY BranchID"), k.rows)
            << k.lines.size();
    }
}

TEST(EpcUpdate, ATransformerWithoutMVABaseStopsItsStepWithTwoMessages) {
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Bus (BusID) VALUES (1), (2)");
    c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio, R) VALUES "
                   "(1, 1, 2, '1', 0, 0, 0.5)");
    const std::string path =
        c.Write("z.epc", Epc(Section("branch", {Line(1, 2, "1", 1, 1, 0.01, 0.1, 0, 100, 90, 0)}) +
                             Section("transformer", {Xfmr(1, 2, 0, 0, 1, 2, 0)})));
    RawUpdateRequest r = All(path);
    r.buses = r.loads = r.generators = false;
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_FALSE(update.UpdateFromEPC(r, log, notAdded));
    ASSERT_EQ(c.host.messages.size(), 2u);
    EXPECT_EQ(c.host.messages[0].rfind("Error occured. Err=", 0), 0u);
    EXPECT_TRUE(c.host.messages[0].ends_with("Division by zero11")) << c.host.messages[0];
    EXPECT_EQ(c.host.messages[1], "The MAVBase of some transformer is zero. Please change and re-update the case.");
    // The pointer is back before the first of the two boxes.
    EXPECT_EQ(c.host.pointerBackAt, std::vector<std::size_t>{0});
    // The line updated before the transformer step failed stays updated.
    EXPECT_NEAR(c.Scalar("SELECT R FROM Branch").AsDouble(), 0.01, 1e-7);
    EXPECT_EQ(update.lines.modified, 1);
    EXPECT_EQ(c.Db().TransDepth(), 0);
}

TEST(EpcUpdate, OnlyTheTransformerStepsBoxEndsWithTheErrorNumber) {
    // A file that cannot be read fails the line step and the transformer
    // step alike; only the transformer step writes the error's number
    // directly after the description.
    ExchangeCase c;
    c.Db().Execute("INSERT INTO Bus (BusID) VALUES (1), (2)");
    c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio, R) VALUES "
                   "(1, 1, 2, '1', 0, 0, 0.5)");
    RawUpdateRequest r = All(c.context.caseFolder + "/missing.epc");
    r.buses = r.loads = r.generators = false;
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_FALSE(update.UpdateFromEPC(r, log, notAdded));
    ASSERT_EQ(c.host.messages.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string& text = c.host.messages[k];
        EXPECT_EQ(text.rfind("Error occured. Err=", 0), 0u) << text;
        EXPECT_EQ(text.ends_with("-2147467259"), k == 1) << text;
        EXPECT_EQ(c.host.icons[k], tq::app::MsgIcon::None) << text;
    }
    // These steps put the pointer back before their boxes; the load step
    // puts it back after its box.
    EXPECT_EQ(c.host.pointerBackAt, (std::vector<std::size_t>{0, 1}));
    c.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID) VALUES (1, '1')");
    r = All(c.context.caseFolder + "/missing.epc");
    r.buses = r.generators = r.branches = false;
    EXPECT_FALSE(update.UpdateFromEPC(r, log, notAdded));
    ASSERT_EQ(c.host.messages.size(), 3u);
    EXPECT_EQ(c.host.messages[2].rfind("Error occured. Err=", 0), 0u) << c.host.messages[2];
    EXPECT_EQ(c.host.pointerBackAt, (std::vector<std::size_t>{0, 1, 3}));
}

TEST(EpcUpdate, AnEmptyCaseStopsEachStepWithTheCriticalMessage) {
    ExchangeCase c;
    const std::string path = c.Write("e.epc", Epc(Section("bus", {Bus(1, "A", 1)})));
    UpdateTQWithPSLF update(c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_TRUE(update.UpdateFromEPC(All(path), log, notAdded));
    EXPECT_EQ(c.host.messages, (std::vector<std::string>{
                                   "There is no bus data in present Tarvolen system. Please check data.",
                                   "There is no load in present Tarvolen system. Please check data.",
                                   "There is no generator in present Tarvolen system. Please check data.",
                                   "There is no branch in present Tarvolen system. Please check data."}));
    EXPECT_EQ(c.host.icons, std::vector<tq::app::MsgIcon>(4, tq::app::MsgIcon::Critical));
    EXPECT_EQ(c.Count("Bus"), 0);
}

// ---- The EPC change report.

#include <fstream>

#include "app/core/pslf/DiffWithPSLF.h"
#include "app/core/psse/FieldValues.h"

namespace {

std::string CellText(const ReportSheet& sheet, int row, int col) {
    const ReportCell* c = sheet.Cell(row, col);
    if (c == nullptr) return "-";
    return c->isNumber ? NumberText(c->number) : c->text;
}

}  // namespace

TEST(EpcChangeReport, SheetsListWhatOnlyOneSideHas) {
    ExchangeCase c;
    auto& db = c.Db();
    db.Execute("INSERT INTO Bus (BusID, Name, BaseKV) VALUES (1, 'A', 138), (2, 'B', 138), (5, 'E', 13.8)");
    db.Execute("INSERT INTO PSSELoad (BusID, LoadID) VALUES (1, 'A')");
    db.Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName) VALUES (1, 1, '1', ' G1 ')");
    // 2-1 equals the file's 1-2; 1-5 has another X in the file.
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, X, R, Status, DCLineNumber) VALUES "
               "(1, 2, 1, '1', 0.1, 0, -1, 0), (2, 1, 5, 'A', 0.2, 0, -1, 0), (3, 1, 2, '7', 0, 0.01, -1, 7)");
    const std::string path = c.Write(
        "d.epc", Epc(Section("bus", {Bus(1, "RENAMED", 0), Bus(2, "B", 1), Bus(3, "C", 1, 69)}) +
                     Section("branch", {Line(1, 2, "\"1\"", 1, 1, 0.01, 0.1, 0, 100, 90, 0),
                                        Line(1, 5, "\"a\"", 1, 1, 0.01, 0.25, 0, 100, 90, 0)}) +
                     Section("generator", {Gen(1, "01", 20, 50, 10, -10)}) +
                     Section("load", {Rec(26, {{1, "1"}, {4, "\"a \""}})}) +
                     Section("dc line", {Rec(45, {{1, "11"}, {4, "12"}, {7, "\"7\""}, {10, "1"}, {13, "0.01"}})}) +
                     Section("dc converter", {Rec(75, {{1, "1"}, {4, "11"}, {11, "1"}}),
                                              Rec(75, {{1, "2"}, {4, "12"}, {11, "2"}})})));
    DiffWithPSLF diff(c.context);
    std::string shown;
    diff.openReport = [&](const std::string& p) { shown = p; };
    ASSERT_TRUE(diff.DiffFromPSLF(path, "17")) << (c.host.messages.empty() ? "" : c.host.messages.back());
    const auto& sheets = diff.Workbook().Sheets();
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0].Name(), "Buses Difference");
    EXPECT_EQ(CellText(sheets[0], 1, 1), "Buses in the epc file but not in the Tarvolen database:");
    EXPECT_EQ(CellText(sheets[0], 3, 3), "BasekV");
    EXPECT_TRUE(sheets[0].IsBoldItalic(3));
    EXPECT_EQ(CellText(sheets[0], 4, 1) + "|" + CellText(sheets[0], 4, 2) + "|" + CellText(sheets[0], 4, 3), "3|C|69");
    EXPECT_EQ(CellText(sheets[0], 4, 5) + "|" + CellText(sheets[0], 4, 7) + "|" + CellText(sheets[0], 5, 5),
              "5|13.8|-");
    // "01" is not "1" here: both sides.
    EXPECT_EQ(CellText(sheets[1], 4, 2) + "|" + CellText(sheets[1], 4, 6) + "|" + CellText(sheets[1], 4, 7),
              "01|1|G1");
    EXPECT_EQ(CellText(sheets[2], 4, 1), "-");  // 'a ' matches 'A'
    // Branch 1-5 listed on both sides, 2-1 on neither; DC line equal.
    const ReportSheet& b = sheets[3];
    EXPECT_EQ(CellText(b, 3, 1) + "-" + CellText(b, 3, 2) + " " + CellText(b, 3, 3) + " " + CellText(b, 3, 5),
              "1-5 a 0.25");
    EXPECT_EQ(CellText(b, 3, 7) + "-" + CellText(b, 3, 8) + " " + CellText(b, 4, 7), "1-5 -");
    EXPECT_EQ(b.ColumnFormatOf(5), "0.000000");
    EXPECT_EQ(CellText(b, 5, 1), "DC Line in the epc file but not in Tarvolen database:");
    EXPECT_EQ(CellText(b, 7, 1) + CellText(b, 7, 7), "--");
    // Shown from a private temporary folder: nothing goes into the case folder.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(std::filesystem::path(shown).filename(), "Network Changes - PSLF.xlsx");
    EXPECT_NE(std::filesystem::path(shown).parent_path(), std::filesystem::path(c.context.caseFolder));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(c.context.caseFolder) / "Network Changes - PSLF.xlsx"));
    std::ifstream in(shown, std::ios::binary);
    char magic[2] = {0, 0};
    in.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK");
    std::filesystem::remove_all(std::filesystem::path(shown).parent_path());
}

TEST(EpcChangeReport, AnEmptyCaseTellsEachMissingKindWithTheCriticalIcon) {
    ExchangeCase c;
    const std::string path = c.Write("e.epc", Epc(Section("bus", {Bus(1, "A", 1)})));
    DiffWithPSLF diff(c.context);
    diff.openReport = [](const std::string&) {};
    diff.DiffFromPSLF(path, "17");
    ASSERT_GE(c.host.messages.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(c.host.messages.begin(), c.host.messages.begin() + 4),
              (std::vector<std::string>{"There is no bus in present Tarvolen system. Please check data.",
                                        "There is no generator in present Tarvolen system. Please check data.",
                                        "There is no load in present Tarvolen system. Please check data.",
                                        "There is no branch in present Tarvolen system. Please check data."}));
    EXPECT_EQ(std::vector<tq::app::MsgIcon>(c.host.icons.begin(), c.host.icons.begin() + 4),
              std::vector<tq::app::MsgIcon>(4, tq::app::MsgIcon::Critical));
}

TEST(EpcChangeReport, TheDCLineTitleStandsBelowTheLongerBranchList) {
    ExchangeCase c;
    auto& db = c.Db();
    db.Execute("INSERT INTO Bus (BusID) VALUES (1)");
    for (int k = 1; k <= 20; ++k)
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, X, Status, DCLineNumber) VALUES (?1, 1, ?2, '1', "
                   "0.1, -1, 0)",
                   {k, 100 + k});
    std::vector<std::string> lines;
    for (int k = 1; k <= 5; ++k) lines.push_back(Line(1, 200 + k, "1", 1, 1, 0, 0.1, 0, 1, 1, 1));
    DiffWithPSLF diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSLF(c.Write("d.epc", Epc(Section("branch", lines))), "17"));
    const ReportSheet& b = diff.Workbook().Sheets()[3];
    EXPECT_EQ(CellText(b, 22, 7), "1");
    EXPECT_EQ(CellText(b, 23, 1), "-");
    EXPECT_EQ(CellText(b, 24, 1), "DC Line in the epc file but not in Tarvolen database:");
    // The case had no generator or load: those sheets stay untouched.
    EXPECT_EQ(diff.Workbook().Sheets()[1].Name(), "Sheet2");
    EXPECT_EQ(c.host.messages.size(), 2u);
    std::filesystem::remove_all(std::filesystem::path(diff.WrittenPath()).parent_path());
}

TEST(EpcChangeReport, EachFileElementMarksOneCaseRow) {
    ExchangeCase c;
    auto& db = c.Db();
    db.Execute("INSERT INTO Bus (BusID) VALUES (1)");
    // Two case loads with the same bus and ID: the file's one load marks one
    // of them, the other stays on the case's side.
    db.Execute("INSERT INTO PSSELoad (BusID, LoadID) VALUES (1, '1'), (1, '1'), (3, '1')");
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, X, R, Status, DCLineNumber) VALUES "
               "(1, 21, 22, '1', 0, 0.01, -1, 1)");
    // A DC line without converters keeps the buses of its fields 43 and 44.
    const std::string path =
        c.Write("d.epc", Epc(Section("load", {Rec(26, {{1, "1"}, {4, "1"}}), Rec(26, {{1, "3"}, {4, "1"}})}) +
                             Section("dc line", {Rec(45, {{1, "11"}, {4, "12"}, {7, "\"1\""}, {10, "1"},
                                                          {13, "0.01"}, {43, "-21"}, {44, "22"}})})));
    DiffWithPSLF diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSLF(path, "17"));
    const ReportSheet& loads = diff.Workbook().Sheets()[2];
    EXPECT_EQ(CellText(loads, 4, 1) + "|" + CellText(loads, 4, 5) + "|" + CellText(loads, 5, 5), "-|1|-");
    const ReportSheet& b = diff.Workbook().Sheets()[3];
    EXPECT_EQ(CellText(b, 4, 1), "DC Line in the epc file but not in Tarvolen database:");
    EXPECT_EQ(CellText(b, 6, 1) + CellText(b, 6, 7), "--");
    std::filesystem::remove_all(std::filesystem::path(diff.WrittenPath()).parent_path());

    // The file is read before any comparison: a bad file gives its error
    // alone, before the case's missing rows are told.
    ExchangeCase empty;
    DiffWithPSLF bad(empty.context);
    EXPECT_FALSE(bad.DiffFromPSLF(empty.Write("b.epc", "bus [1]\n1\n"), "17"));
    ASSERT_EQ(empty.host.messages.size(), 1u);
    EXPECT_EQ(empty.host.messages[0].rfind("Error Occured. Err=", 0), 0u) << empty.host.messages[0];
    // The normal pointer is back before the box.
    EXPECT_EQ(empty.host.pointerBackAt, std::vector<std::size_t>{0});
}

TEST(EpcChangeReport, ALineGivenBothWaysInTheCaseMarksTheRowLeavingTheFilesFromBus) {
    // The case holds the same line as 1-2 and as 2-1: the file's line marks
    // the row that leaves its own from bus, and the other row is listed.
    const struct {
        int from, to;
        const char* listed;
    } cases[] = {{1, 2, "2-1"}, {2, 1, "1-2"}};
    for (const auto& k : cases) {
        ExchangeCase c;
        auto& db = c.Db();
        db.Execute("INSERT INTO Bus (BusID) VALUES (1), (2)");
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, X, R, Status, DCLineNumber) VALUES "
                   "(1, 1, 2, '1', 0.1, 0, -1, 0), (2, 2, 1, '1', 0.1, 0, -1, 0)");
        DiffWithPSLF diff(c.context);
        ASSERT_TRUE(diff.DiffFromPSLF(
            c.Write("d.epc", Epc(Section("branch", {Line(k.from, k.to, "\"1\"", 1, 1, 0, 0.1, 0, 1, 1, 1)}))), "17"));
        const ReportSheet& b = diff.Workbook().Sheets()[3];
        EXPECT_EQ(CellText(b, 3, 1), "-") << k.from;
        EXPECT_EQ(CellText(b, 3, 7) + "-" + CellText(b, 3, 8) + " " + CellText(b, 4, 7), std::string(k.listed) + " -")
            << k.from;
        std::filesystem::remove_all(std::filesystem::path(diff.WrittenPath()).parent_path());
    }
}
