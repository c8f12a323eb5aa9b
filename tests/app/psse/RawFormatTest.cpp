// The RAW format's own reading rules, each on a small file written for it:
// the Q record, quotes, comments, blank separators and blank fields.
#include <gtest/gtest.h>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"

using namespace tq::exchange;

namespace {

// One file and what its import must leave behind. When error is set, buses and branches are not
// compared, since the test then expects an empty Bus table.
struct RawCase {
    const char* name;
    std::string text;
    std::string buses;     // BusID|Name|BaseKV|Type|PSSEAreaID|PSSEZoneID|Owner|VM per row
    std::string branches;  // FromBus|ToBus|CKT|Status (-1: in service) per row
    std::string error;     // a part of the error message; "" for a clean import
    // Expected system base as stored in parameter 101. It stands last with a default so that most
    // cases can leave it out; 100 is also what the usual first line gives.
    std::string sbase = "100";
};

const std::string kBuses = "101,'NORTH',138.0,3,1,1,1,1.5,0.0\n102,'SOUTH',138.0,1,1,1,1,1.0,-2.0\n";
const std::string kLine = "101,102,'1',0.01,0.1,0.02,100,110,120,0,0,0,0,1,1,5.0\n";
// The rows kBuses must give, in the column order noted at RawCase::buses. Numbers come back
// without trailing zeros, and the angle is not among the columns.
const std::string kTwoBuses = "101|NORTH|138|3|1|1|1|1.5\n102|SOUTH|138|1|1|1|1|1\n";

std::vector<RawCase> Cases() {
    using namespace rawfix;
    std::vector<RawCase> cases;
    cases.push_back({"plain file", File(32, {{Bus, kBuses}, {Branch, kLine}}), kTwoBuses, "101|102|1|-1\n", ""});
    {
        // Q right after the bus section: the sections after it are empty.
        const std::string text = "0, 100.0\nHEADING 2\nHEADING 3\n" + kBuses + "0 / END OF BUS DATA\nQ\n";
        cases.push_back({"Q after the bus section", text, kTwoBuses, "", ""});
    }
    {
        // Q where a branch record would stand: the branches before it stay.
        std::string text = File(32, {{Bus, kBuses}, {Branch, kLine}});
        // Cuts right after the branch record, so no end line closes the section and Q is the next
        // line read.
        text = text.substr(0, text.find(kLine) + kLine.size()) + "Q\n";
        cases.push_back({"Q inside the branch section", text, kTwoBuses, "101|102|1|-1\n", ""});
    }
    // Two quotes inside a quoted name stand for one: '1'' DROP' is stored as 1' DROP.
    cases.push_back({"doubled quote in a name",
                     File(32, {{Bus, "101,'1'' DROP',138.0,3,1,1,1,1.5,0.0\n"}}), "101|1' DROP|138|3|1|1|1|1.5\n",
                     "", ""});
    cases.push_back({"comma and slash inside quotes", File(32, {{Bus, "101,',/,',138.0,3,1,1,1,1.5,0.0\n"}}),
                     "101|,/,|138|3|1|1|1|1.5\n", "", ""});
    // A run of blanks counts as one separator. The second bus line has doubled blanks and must
    // still give the same fields.
    cases.push_back({"blank-separated fields",
                     File(32, {{Bus, "101 'NORTH' 138.0 3 1 1 1 1.5 0.0\n102  'SOUTH'  138.0  1 1 1 1 1.0 -2.0\n"},
                               {Branch, "101 102 '1' 0.01 0.1 0.02 100 110 120 0 0 0 0 1 1 5.0\n"}}),
                     kTwoBuses, "101|102|1|-1\n", ""});
    cases.push_back({"tab-separated fields", File(32, {{Bus, "101\t'NORTH'\t138.0\t3\t1\t1\t1\t1.5\t0.0\n"}}),
                     "101|NORTH|138|3|1|1|1|1.5\n", "", ""});
    // With its base field blank, the first line falls back to a base of 100.
    cases.push_back({"first line of blank fields", File(32, {{Bus, kBuses}}, " ,  ,  ,"), kTwoBuses, "", ""});
    // The second field is the base, and the first slash starts the comment, so the slash in the
    // text after it has no effect.
    cases.push_back({"first line with its own base", File(32, {{Bus, kBuses}}, "0, 250.0, 33 / PSS/E 33"),
                     kTwoBuses, "", "", "250"});
    // A line of comment only is no record and must not end the section: bus 102 after it is still
    // read.
    cases.push_back({"comment after data",
                     File(32, {{Bus, "101,'NORTH',138.0,3,1,1,1,1.5,0.0 / first bus, 'quoted' / again\n"
                                     "/ a line of comment only\n"
                                     "102,'SOUTH',138.0,1,1,1,1,1.0,-2.0/no blank before it\n"}}),
                     kTwoBuses, "", ""});
    // Expected defaults are 1 for type, area, zone, owner and voltage, circuit 1 for the branch,
    // and in service for its blank status.
    cases.push_back({"blank fields take the defaults",
                     File(32, {{Bus, "101,'NORTH',138.0,,,,,,\n102,'SOUTH',138.0,1,,,,1.0,-2.0\n"},
                               {Branch, "101,102,,0.01,0.1,0.02,100,110,120,0,0,0,0,,,5.0\n"}}),
                     "101|NORTH|138|1|1|1|1|1\n102|SOUTH|138|1|1|1|1|1\n", "101|102|1|-1\n", ""});
    // The blanks cover the circuit, codes, status, base and both winding voltages. With every
    // default in place the reactance stays 0.1 and the ratio is 1, which the test checks
    // separately.
    cases.push_back({"blank transformer fields take the defaults",
                     File(32, {{Bus, kBuses},
                               {Transformer, "101,102,0,,,,,0,0,,'T1',,1,1.0\n0.0,0.1,\n,0,0,100,100,100,0,0,1.1,0.9,1.1,"
                                             "0.9,33,0,0,0\n,0\n"}}),
                     kTwoBuses, "101|102|1|-1\n", ""});
    cases.push_back(
        {"Q as the first line", "Q\nH2\nH3\n" + kBuses + "0\n", "", "", ", line 7: Input past end of file"});
    cases.push_back({"a word where a number stands", File(32, {{Bus, "101,'NORTH',Drop,3,1,1,1,1.5,0.0\n"}}), "",
                     "", ", line 4, field 3: Type mismatch: 'Drop' is not a number"});
    return cases;
}

}  // namespace

TEST(RawFormat, RecordsAreReadByTheFormatsRules) {
    for (const RawCase& k : Cases()) {
        // A fresh database for each file, so row counts and contents come from that import alone.
        ExchangeCase c;
        const std::string path = c.Write("case.raw", k.text);
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "32");
        if (!k.error.empty()) {
            EXPECT_TRUE(import.Failed()) << k.name;
            EXPECT_NE(import.ErrorMessage().find(path + k.error), std::string::npos)
                << k.name << ": " << import.ErrorMessage();
            // A failed import leaves no rows, even if it had already read good records, as the
            // Q-first file does with its two buses.
            EXPECT_EQ(c.Count("Bus"), 0) << k.name;
            continue;
        }
        // Stops the whole test, so cases after the first unexpected failure are not run.
        ASSERT_FALSE(import.Failed()) << k.name << ": " << import.ErrorMessage();
        EXPECT_EQ(c.Rows("SELECT BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, Owner, VM FROM Bus ORDER BY BusID"),
                  k.buses)
            << k.name;
        EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, CKT, Status FROM Branch ORDER BY BranchID"), k.branches) << k.name;
        EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101").AsText(), k.sbase)
            << k.name;
        // Chosen by the case's name: renaming that case without "transformer" would silently drop
        // this check.
        if (std::string(k.name).find("transformer") != std::string::npos)  // CW, CZ, SBASE, WINDV defaults
            EXPECT_EQ(c.Rows("SELECT Ratio, ROUND(X, 4) FROM Branch"), "1|0.1\n") << k.name;
        // The backup holds the file's lines as they were written.
        const auto backup = TextLines(c.Read(kPsseBackupName));
        ASSERT_GE(backup.size(), 4u) << k.name;
        EXPECT_EQ(backup[3], TextLines(k.text)[3]) << k.name;
    }
}

TEST(RawFormat, NormalizedRecords) {
    // A doubled quote is undone by switching the field to double quotes, unless it contains one
    // itself, as in the it's "x" line. Q quits in either case, but only as an unquoted word of its
    // own.
    struct {
        std::string line, record;
        bool quit;
    } cases[] = {
        {"101,'1'' DROP',138", "101,\"1' DROP\",138", false},
        {"101,',/,',138 / comment", "101,',/,',138 ", false},
        {"101\t'A'\t138", "101 'A' 138", false},
        {"Q", "Q", true},
        {"  q / end of data", "  q ", true},
        {"'Q',1", "'Q',1", false},
        {"QUIT,1", "QUIT,1", false},
        {"101,'it''s \"x\"',1", "101,'it's \"x\"',1", false},
        {"101,'open", "101,'open", false},
    };
    for (const auto& k : cases) {
        // Reset for each record, so a Q seen earlier cannot leak into the next check.
        bool quit = false;
        EXPECT_EQ(NormalizeRawRecord(k.line, &quit), k.record) << k.line;
        EXPECT_EQ(quit, k.quit) << k.line;
    }
}
