// The RAW import: each section reader on small files built in code, the
// driver's order, files and errors, and the default data after it.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"

using namespace tq::exchange;
using rawfix::File;

namespace {

// Bus records in the eleven-field shape of versions 26 and 30, with two shunt fields after the
// type. Bus 101 is type 3 and bus 102 type 1. Version-32 files need kBuses32, whose records leave
// the shunts out.
const char* kTwoBuses = "101,'BUS A',138.0,3,0,0,1,1,1,1.0,0.0\n102,'BUS B',138.0,1,0,0,1,1,1,1.0,0.0\n";

// Runs a whole import that is meant to succeed and returns the count from ImportPSSERAW, which
// callers compare with the number of warnings. A failed import returns 0 too, so Failed() has to
// be checked apart from the result.
int Import(ExchangeCase& c, const std::string& text, const std::string& version) {
    const std::string path = c.Write("case.raw", text);
    ImportPSSE import(c.context);
    const int result = import.ImportPSSERAW(path, version);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    return result;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test comes first because the unsigned subtraction would wrap when the text is
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

double Num(ExchangeCase& c, const std::string& sql) { return c.Scalar(sql).AsDouble(); }

}  // namespace

TEST(ImportRaw, BusRecordsOfVersions30And32GiveTheSameRow) {
    ExchangeCase v32;
    // Version 32 puts the owner right after area and zone (5, 7, 3) and has no shunt fields;
    // version 30 has two shunts before the area and the owner at the end. Reading one with the
    // other's layout would shift area, zone, owner and voltage.
    Import(v32, File(32, {{rawfix::Bus, "101,'BUS A',138.0,1,5,7,3,1.02,-4.5\n"}}), "32");
    ExchangeCase v30;
    Import(v30, File(30, {{rawfix::Bus, "101,'BUS A',138.0,1,0.0,0.0,5,7,1.02,-4.5,3\n"}}), "30");
    const std::string sql = "SELECT BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, Owner, VM, VA FROM Bus";
    EXPECT_EQ(v32.Rows(sql), v30.Rows(sql));
    EXPECT_EQ(v32.Count("Bus"), 1);
    // Equal rows could still both be wrong, so the values are also checked against the text of the
    // record.
    EXPECT_EQ(v32.Scalar("SELECT PSSEAreaID || '/' || PSSEZoneID || '/' || Owner FROM Bus").AsText(), "5/7/3");
    EXPECT_NEAR(Num(v32, "SELECT VM FROM Bus"), 1.02, 1e-6);
    EXPECT_NEAR(Num(v32, "SELECT VA FROM Bus"), -4.5, 1e-6);
}

TEST(ImportRaw, StarBusNumbersFollowTheLargestBus) {
    struct Case {
        const char* largest;
        // The two cases sit on either side of a limit: with 959999 as the largest bus the star bus
        // is 999999, while 960000 moves it a million up, to 1960000, clear of the file's own
        // numbers.
        long long star;
    } cases[] = {{"959999", 999999}, {"960000", 1960000}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string buses = std::string("101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n") + k.largest +
                                  ",'C',69,1,0,0,1,1,1,1,0\n";
        // A three-winding transformer takes five lines: the buses and status, the three impedance
        // pairs, then one line for each winding. The largest bus is the third winding, so it is in
        // use as well as present.
        const std::string xf = std::string("101,102,") + k.largest +
                               ",'1 ',1,1,1,0,0,2,'X',1,1,1\n0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                               "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                               "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                               "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
        // The importer is made here and not through Import(), because StarBusNumber() is asked of
        // the same object after the run.
        ImportPSSE import(c.context);
        const std::string path = c.Write("s.raw", File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}));
        import.ImportPSSERAW(path, "30");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        EXPECT_EQ(c.Count("Bus", "BusID = " + std::to_string(k.star)), 1) << k.largest;
        // The transformer becomes three branches, each running from a winding's bus to the star
        // bus.
        EXPECT_EQ(c.Count("Branch", "ToBus = " + std::to_string(k.star)), 3);
        // Star buses are numbered downwards, so after one transformer the counter stands one below
        // the number just used: 999998 after 999999.
        EXPECT_EQ(import.StarBusNumber(), k.star - 1);
    }
}

TEST(ImportRaw, GeneratorCapacitiesAndWarnings) {
    ExchangeCase c;
    // The third field is the output, the fifteenth the status, and the last two the maximum and
    // minimum. The four machines cover an open-ended maximum of 9999, a maximum below the minimum,
    // a negative output, and a machine that is switched off.
    const std::string gens = "101,'1 ',100,0,0,0,1,0,100,0,1,0,0,1,1,100,9999,0\n"
                             "101,'2 ',40,0,0,0,1,0,100,0,1,0,0,1,1,100,50,60\n"
                             "101,'3',-5,0,0,0,1,0,100,0,1,0,0,1,1,100,9000,0\n"
                             "101,'4',80,0,0,0,1,0,100,0,1,0,0,1,0,100,100,0\n";
    const int warnings = Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::Generator, gens}}), "30");
    EXPECT_EQ(warnings, 2);
    // A maximum of 9999 with an output of 100 is stored as 110, whereas 9000 is kept. The minimum
    // of 60 over a maximum of 50 is lowered to 50, and the output of -5 becomes 0. The fourth
    // machine, with status 0, loses its output of 80 but keeps a ServiceStatus of -1, so the
    // dispatch is what shows that it is off.
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, GeneratorName, GeneratorID, PSSEMaxCap, PSSEMinCap, InitialDispatch, "
                     "ServiceStatus FROM Generator ORDER BY GeneratorKey"),
              "1|Gen@BUS_101_ID_1 |1 |110|0|100|-1\n"
              "2|Gen@BUS_101_ID_2 |2 |50|50|40|-1\n"
              "3|Gen@BUS_101_ID_3|3|9000|0|0|-1\n"
              "4|Gen@BUS_101_ID_4|4|100|0|0|-1\n");
    const std::string log = c.Read(kPsseLogName);
    // The whole log is compared, which fixes the order of the warnings, their CRLF endings and the
    // absence of others. The second name ends in a blank because the identifier '2 ' keeps it.
    EXPECT_EQ(log, "MaxCap < MinCap for generator: 'Gen@BUS_101_ID_2 '\r\n"
                   "Negative Initial Dispatch for generator: 'Gen@BUS_101_ID_3'\r\n");
    EXPECT_EQ(c.Count("NT_Generator"), 4);
}

TEST(ImportRaw, TwoWindingTransformerFoldsRatioIntoImpedance) {
    ExchangeCase c;
    // The third bus number is 0, which makes this a two-winding transformer of four lines. Its
    // ratio is 1.05 over the 1.0 on the last line.
    const std::string xf = "101,102,0,'1 ',1,1,1,0,0,2,'T',1,1,1\n"
                           "0.001,0.1,100\n"
                           "1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1.0,138\n";
    Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::Transformer, xf}}), "30");
    ASSERT_EQ(c.Count("Branch"), 1);
    EXPECT_NEAR(Num(c, "SELECT Ratio FROM Branch"), 1.05, 1e-6);
    // The impedance is multiplied by the ratio once: 0.001 * 1.05 = 0.00105 and 0.1 * 1.05 =
    // 0.105. Multiplying by its square would give 0.0011025, well outside the tolerance.
    EXPECT_NEAR(Num(c, "SELECT R FROM Branch"), 0.00105, 1e-8);
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch"), 0.105, 1e-7);
    // The winding line gives ratings 100, 0 and 500; the zero second rating takes the first one's
    // 100. A status of 1 is stored as -1, and the circuit keeps the blank from its quotes.
    EXPECT_EQ(c.Rows("SELECT RateA, RateB, RateC, Status, CKT FROM Branch"), "100|100|500|-1|1 \n");
    // The version-30 export reads the transformer's lines back.
    EXPECT_EQ(c.Rows("SELECT ID, SubID, I, J, K FROM NT_Transformer ORDER BY rowid"),
              "1|1|101|102|0\n1|2|101|102|0\n1|3|101|102|0\n1|4|101|102|0\n");
    // A transformer goes into Branch with the lines, but its extra data belongs to NT_Transformer,
    // so the line table stays empty.
    EXPECT_EQ(c.Count("NT_Branch"), 0);
}

TEST(ImportRaw, ThreeWindingStatusFourTakesOnlyWindingOneOutAndTheStarBusIsALoadBus) {
    ExchangeCase c;
    const std::string buses = std::string(kTwoBuses) + "103,'C',69,1,0,0,1,1,1,1,0\n";
    // The status after the name 'X' is 4, which takes out winding one and leaves the other two in
    // service.
    const std::string xf = "101,102,103,'1 ',1,1,1,0,0,2,'X',4,1,1\n"
                           "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}), "30");
    // The star bus has its number as its name and is type 1, although winding one is at bus 101,
    // which is type 3.
    EXPECT_EQ(c.Rows("SELECT BusID, Name, Type FROM Bus WHERE BusID = 999999"), "999999|999999|1\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, Status FROM Branch ORDER BY BranchID"),
              "101|999999|0\n102|999999|-1\n103|999999|-1\n");
    // The case must still have one type-3 bus after the star bus is added; copying the type of bus
    // 101 would give it two.
    EXPECT_EQ(c.Count("Bus", "Type = 3"), 1);
    // The pairwise reactances are split into a star: winding one gets (0.1 + 0.1 - 0.1) / 2 =
    // 0.05.
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch WHERE FromBus = 101"), 0.05, 1e-7);
}

TEST(ImportRaw, ThreeWindingBusNumbersAreTakenAsWritten) {
    // A negative bus number of a three-winding transformer names no bus: the
    // import ends, naming it, and keeps nothing of the run.
    const std::string buses = std::string(kTwoBuses) + "103,'C',69,1,0,0,1,1,1,1,0\n";
    const std::string lines = "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                              "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                              "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                              "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
    // The bad number is tried on the first and on the third winding. The sign stays in the
    // message, so it was neither dropped nor taken as a metered-end mark.
    for (const auto& [first, named] : {std::pair{"-101,102,103,'1 ',1,1,1,0,0,2,'X',1,1,1\n", "Bus -101"},
                                       std::pair{"101,102,-103,'1 ',1,1,1,0,0,2,'X',1,1,1\n", "Bus -103"}}) {
        ExchangeCase c;
        // Bus 5 is in the case before the import and not in the file, so finding it alone
        // afterwards proves that both the clearing of the case and the new rows were undone.
        c.builder.AddBus(5, 3);
        const std::string path = c.Write("w3.raw", File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, first + lines}}));
        ImportPSSE import(c.context);
        EXPECT_EQ(import.ImportPSSERAW(path, "30"), 0);
        EXPECT_TRUE(import.Failed());
        EXPECT_NE(import.ErrorMessage().find(std::string(named) + " is not in the Bus table."), std::string::npos)
            << import.ErrorMessage();
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "5\n");
    }
}

TEST(ImportRaw, BranchLengthAndOwnersByVersion) {
    // The records carry the same data with the length in a different place. Version 30 has it in
    // field 15, right after the status; version 32 puts one more field between them, so it is
    // field 16; version 26 has two more fields before the status, so it is field 17.
    struct Case {
        int version;
        const char* record;
        double length;
        const char* owners;
    } cases[] = {
        {30, "101,102,'1 ',0.003,0.014,0.461,175,175,175,0,0,0,0,1,3.0,1,1.0\n", 3.0, "1,1.0"},
        {32, "101,102,'1 ',0.003,0.014,0.461,175,175,175,0,0,0,0,1,1,3.0,1,1.0\n", 3.0, "1,1.0"},
        {26, "101,102,'1 ',0.003,0.014,0.461,175,175,175,0,0,0,0,0,0,1,3.0,1,1.0\n", 3.0, "1,1.0"},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, File(k.version, {{rawfix::Bus, kTwoBuses}, {rawfix::Branch, k.record}}), std::to_string(k.version));
        EXPECT_NEAR(Num(c, "SELECT Length FROM Branch"), k.length, 1e-6) << k.version;
        EXPECT_EQ(c.Rows("SELECT Status, RateA FROM Branch"), "-1|175\n") << k.version;
        // The owner pairs after the length are kept as text just as written, so an offset that is
        // one field out would show here as well.
        EXPECT_EQ(c.Scalar("SELECT Owner_Fraction FROM NT_Branch").AsText(), k.owners) << k.version;
    }
}

TEST(ImportRaw, TwoTerminalDCLineOfVersion30) {
    ExchangeCase c;
    // The first line holds the line number 7, control mode 1, the resistance, the set value -250
    // and the voltage 500. The two converter lines that follow start with the AC buses, which
    // become FromBus and ToBus.
    const std::string dc = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n"
                           "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                           "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::TwoTermDC, dc}}), "30");
    // The level is the size of the set value without its sign, and it serves as the three ratings
    // too. The circuit identifier is the DC line's number.
    EXPECT_EQ(c.Rows("SELECT DCLineNumber, CKT, DCLineMWLevel, RateA, RateB, RateC, FromBus, ToBus FROM Branch"),
              "7|7|250|250|250|250|101|102\n");
    // The converter line is stored with a blank added at its end. That blank counts towards the
    // column's 255 characters.
    EXPECT_EQ(c.Rows("SELECT I, SecondRecord FROM NT_TwoTermDC_RAW"), "7|101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0 \n");
}

TEST(ImportRaw, MultiTerminalDCLinesOfVersion32NumberDCBusesAcrossLines) {
    ExchangeCase c;
    // Both DC lines number their DC buses 1 to 3 and use the same AC buses, so whatever tells
    // their rows apart has to come from the import.
    std::string mtdc;
    for (int line = 0; line < 2; ++line) {
        mtdc += "'M" + std::to_string(line) + "',2,3,2,1,500,500,0\n";
        mtdc += "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n";
        mtdc += "102,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,-500,0,0,2\n";
        // Two DC buses name an AC bus in their second field. The third has 0 there and is joined
        // to the others by a link alone.
        mtdc += "1,101,1,1,'D1',0,0,1\n2,102,1,1,'D2',0,0,1\n3,0,1,1,'D3',0,0,1\n";
        mtdc += "1,2,'1',1,10,1000\n2,3,'1',1,10,1000\n";
    }
    Import(c, File(32, {{rawfix::Bus, "101,'A',138,3,1,1,1,1,0\n102,'B',138,1,1,1,1,1,0\n"},
                        {rawfix::MultiTermDC, mtdc}}),
           "32");
    // Numbers run on from line to line: DC buses 1 to 3 of the second line are stored as 4 to 6,
    // and its links 1-2 and 2-3 as 4-5 and 5-6.
    EXPECT_EQ(c.Rows("SELECT BusID FROM DC_Bus ORDER BY rowid"), "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus FROM DC_Branch ORDER BY rowid"), "1|1|2\n2|2|3\n3|4|5\n4|5|6\n");
    // A converter finds its DC bus through the AC bus they share. The search has to stay within
    // the line: the second line's converter at 101 belongs to DC bus 4, not to bus 1 of the first
    // line.
    EXPECT_EQ(c.Rows("SELECT ID, AC_BusID, DC_BusID FROM DC_Converter ORDER BY rowid"),
              "1|101|1\n2|102|2\n3|101|4\n4|102|5\n");
    // With 500 kV and a base of 100 MVA the base resistance is 500 * 500 / 100 = 2500 ohms, and 10
    // / 2500 = 0.004.
    EXPECT_NEAR(Num(c, "SELECT R FROM DC_Branch WHERE BranchID = 1"), 0.004, 1e-7);
    // Version-32 lines are taken apart into the DC tables, so no raw lines are kept for them;
    // version 26 and 30 files fill this table instead.
    EXPECT_EQ(c.Count("NT_MultiTermDC_RAW"), 0);
}

TEST(ImportRaw, AnEmptyFileClearsTheCaseAndStillGivesItDefaults) {
    ExchangeCase c;
    c.builder.AddBus(5, 3);
    // The row names a generator the case does not have. It shows that the clearing reaches tables
    // the RAW file itself has no section for.
    c.Db().Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (1, 9)");
    const int result = Import(c, File(30, {}, "0, 100.0, 30"), "30");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(c.Count("Bus"), 0);
    EXPECT_EQ(c.Count("FuelSwitch"), 0);
    // The stored value is the same 100 as the system base on the identification line.
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101").AsText(), "100");
    // The file has no areas, and yet the case ends with one load area in region 1, put in by the
    // default data.
    EXPECT_EQ(c.Rows("SELECT LoadAreaID, LoadAreaName, RegionID FROM LoadArea"), "1|DummyArea|1\n");
    EXPECT_EQ(c.Rows("SELECT Value, Comments FROM NT_GenInfo WHERE ID = 0"), "PSSE|30\n");
    const std::string backup = c.Read(kPsseBackupName);
    // The backup has its last section's end line even though the file holds no records, and its
    // lines end in CRLF whatever the input used.
    EXPECT_TRUE(EndsWith(backup, "\r\n0 / END OF SECTION 16\r\n")) << backup;
    EXPECT_TRUE(c.host.messages.empty());
}

TEST(ImportRaw, ATruncatedFileNamesFileAndLineAndKeepsNothingOfTheRun) {
    ExchangeCase c;
    std::string text = File(30, {{rawfix::Bus, kTwoBuses}});
    text = text.substr(0, text.find("0 / END OF SECTION 14"));
    const std::string path = c.Write("cut.raw", text);
    ImportPSSE import(c.context);
    EXPECT_EQ(import.ImportPSSERAW(path, "30"), 0);
    EXPECT_TRUE(import.Failed());
    // This is an ASSERT because the next lines index the first message.
    ASSERT_EQ(c.host.messages.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix; the rest of the message may follow.
    EXPECT_EQ(c.host.messages[0].rfind("ImportPSSERAW: " + path + ", line 19: ", 0), 0u) << c.host.messages[0];
    EXPECT_NE(c.host.messages[0].find("past end of file"), std::string::npos);
    EXPECT_EQ(c.Count("Bus"), 0);
    // Neither output file may be left behind by a run that failed, or it would look like the
    // record of an import that took place.
    EXPECT_FALSE(std::filesystem::exists(c.context.CaseFile(kPsseLogName)));
    EXPECT_FALSE(std::filesystem::exists(c.context.CaseFile(kPsseBackupName)));
}

TEST(ImportRaw, BadInputNamesTheLineAndLeavesTheCaseWhenTheFileCannotBeRead) {
    ExchangeCase c;
    c.builder.AddBus(5, 3);
    // A file that cannot be opened ends the import before the case is touched, so the bus added
    // above is still there.
    ImportPSSE missing(c.context);
    EXPECT_EQ(missing.ImportPSSERAW(c.builder.Folder() + "none.raw", "30"), 0);
    EXPECT_TRUE(missing.Failed());
    EXPECT_EQ(c.Count("Bus"), 1);

    ImportPSSE bad(c.context);
    const std::string path = c.Write("bad.raw", File(30, {{rawfix::Bus, "101,'A',138,x,0,0,1,1,1,1,0\n"}}));
    EXPECT_EQ(bad.ImportPSSERAW(path, "30"), 0);
    EXPECT_EQ(bad.ErrorMessage(), "ImportPSSERAW: " + path + ", line 4, field 4: Type mismatch: 'x' is not a number");

    ImportPSSE reserved(c.context);
    // The import writes its backup under this very name in the case folder, so a file of that name
    // is refused as input before it is read.
    const std::string backup = c.Write(kPsseBackupName, File(30, {}));
    EXPECT_EQ(reserved.ImportPSSERAW(backup, "30"), 0);
    EXPECT_EQ(reserved.ErrorMessage(), "The file is reserved for backup purpose. Please rename it to continue.");
}

TEST(ImportRaw, ImportingTwiceLeavesNothingOfTheFirstAndWritesTheSameLog) {
    ExchangeCase c;
    const std::string text =
        File(26, {{rawfix::Bus, kTwoBuses},
                  {rawfix::Load, "101,'1',1,1,1,5,0,-10,0,0,0,1\n"},
                  {rawfix::Interarea, "1,2,'A',100\n"},
                  {rawfix::MultiTermDC, "1,1,1,0,1,500,500,0\n101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n"
                                        "1,101,1,1,'D1',0,0,1\n"}});
    EXPECT_EQ(Import(c, text, "26"), 2);
    const std::string firstLog = c.Read(kPsseLogName);
    // The second run must count its own warnings only: a counter or a log that carried on would
    // give 4 here or a log of twice the length.
    EXPECT_EQ(Import(c, text, "26"), 2);
    EXPECT_EQ(c.Read(kPsseLogName), firstLog);
    EXPECT_EQ(c.Count("Bus"), 2);
    EXPECT_EQ(c.Count("NT_InterareaTransfer_RAW"), 1);
    // The DC line has three lines, a header, a converter and a DC bus, and each is a row. Six rows
    // would mean that the first import's were not cleared.
    EXPECT_EQ(c.Count("NT_MultiTermDC_RAW"), 3);
    EXPECT_NE(firstLog.find("Negative load found at Bus:101 -- Load:1\r\n"), std::string::npos);
}

TEST(ImportRaw, CheckRawBaseCaseRefusesWhatTheMenuRefuses) {
    ExchangeCase c;
    // The first field of a base case is 0; a 1 there is refused before the system base is
    // considered.
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("a.raw", "1, 100\n")), "The specified file is not a PSSE base case.");
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("b.raw", "0, 0.4\n")),
              "The specified PSSE base case does not have a valid system base MVA.");
    float mva = 0;
    // No value means that the file is accepted. The system base comes back through the optional
    // pointer, which the calls above leave out.
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("c.raw", "0, 250.0, 33\n"), &mva), std::nullopt);
    EXPECT_EQ(mva, 250.0f);
    // A header value that does not fit is named by its line and field.
    const std::string big = c.Write("d.raw", "0, 1e39, 33\n");
    // 1e39 is a valid double but lies above the largest float, about 3.4e38.
    EXPECT_EQ(CheckRawBaseCase(c.context, big), big + ", line 1, field 2: the number '1e39' does not fit its field (Overflow)");
    // 1e400 is beyond even a double, whose largest value is about 1.8e308. The field is reported
    // as an overflow and not as a code other than 0.
    const std::string code = c.Write("e.raw", "1e400, 100, 33\n");
    EXPECT_EQ(CheckRawBaseCase(c.context, code),
              code + ", line 1, field 1: the number '1e400' does not fit its field (Overflow)");
}

TEST(ImportRaw, CrLfInputGivesTheSameRowsAndRawLinesFillTheirColumn) {
    // A kept line may fill its 255-character column.
    const std::string facts = "'F1',101,0,1," + std::string(255 - 13, '9');
    ExchangeCase lf;
    Import(lf, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::FACTS, facts + "\n"}}), "30");
    ExchangeCase crlf;
    // If the carriage return were kept as part of the line, it would have 256 characters here and
    // the import would fail.
    Import(crlf, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::FACTS, facts + "\n"}}, "0, 100.0", "\r\n"), "30");
    const std::string sql = "SELECT BusID, Name, VM FROM Bus ORDER BY BusID";
    EXPECT_EQ(lf.Rows(sql), crlf.Rows(sql));
    EXPECT_EQ(crlf.Rows("SELECT Record FROM NT_FACTS_RAW"), facts + "\n");
    // The input's line endings must not reach the backup. A carriage return kept from the input,
    // followed by the writer's own CRLF, would show up as two in a row.
    EXPECT_EQ(lf.Read(kPsseBackupName), crlf.Read(kPsseBackupName));
    EXPECT_EQ(crlf.Read(kPsseBackupName).find("\r\r"), std::string::npos);
}

TEST(ImportRaw, ALineLongerThanItsColumnEndsTheImport) {
    // One character more than the Record column holds: in a section kept
    // whole and in a two-terminal DC line, which keeps its lines as read.
    const std::string longFacts = "'F1',101,0,1," + std::string(256 - 13, '9');
    std::string longDC = "7,1,5.0,-250,500,0,0,0,'R',0,20,1";
    while (longDC.size() < 256) longDC += longDC.size() < 255 ? ",0" : "0";
    longDC += "\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    for (const auto& [section, text, column] :
         {std::tuple{rawfix::FACTS, longFacts + "\n", "NT_FACTS_RAW.Record"},
          std::tuple{rawfix::TwoTermDC, longDC, "NT_TwoTermDC_RAW.FirstRecord"}}) {
        ExchangeCase c;
        c.builder.AddBus(5, 3);
        const std::string path = c.Write("long.raw", File(30, {{rawfix::Bus, kTwoBuses}, {section, text}}));
        ImportPSSE import(c.context);
        EXPECT_EQ(import.ImportPSSERAW(path, "30"), 0);
        EXPECT_TRUE(import.Failed());
        // The number of the line is left open, since the two sections fail on different ones; the
        // prefix and the column name are what both must give.
        EXPECT_EQ(import.ErrorMessage().rfind("ImportPSSERAW: " + path + ", line ", 0), 0u) << import.ErrorMessage();
        EXPECT_NE(import.ErrorMessage().find(std::string("The field ") + column +
                                             " is too small to accept the amount of data: 256 characters"),
                  std::string::npos)
            << import.ErrorMessage();
        // Nothing of the run is kept.
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "5\n");
    }
}

TEST(ImportRaw, AStarBusOfAnIsolatedBusIsIsolated) {
    ExchangeCase c;
    // Bus 101 is type 4, isolated. Otherwise the transformer is in service, with status 1 for the
    // three windings.
    const std::string buses = "101,'A',138,4,0,0,1,1,1,1,0\n102,'B',138,3,0,0,1,1,1,1,0\n103,'C',69,1,0,0,1,1,1,1,0\n";
    const std::string xf = "101,102,103,'1 ',1,1,1,0,0,2,'X',1,1,1\n"
                           "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}), "30");
    // One isolated winding bus is enough to make the star bus type 4. In the other three-winding
    // test, where no bus is isolated, it is type 1.
    EXPECT_EQ(c.Rows("SELECT Type FROM Bus WHERE BusID = 999999"), "4\n");
}

TEST(ImportRaw, Version26AdjustmentsMakePhaseShifters) {
    ExchangeCase c;
    // Fields 10 and 11 are the ratio and the angle. The first branch has an angle of 5 and the
    // second none.
    const std::string branches = "101,102,'1 ',0.01,0.1,0,100,0,0,1.0,5,0,0,0,0,1,0\n"
                                 "101,102,'2',0.01,0.1,0,100,0,0,1.0,0,0,0,0,0,1,0\n";
    // An adjustment finds its branch by both buses and the circuit. The first gives angle limits
    // of 30 and -30 with a flow range of 200 to -200, the second ratio limits of 1.1 and 0.9, and
    // the third names a branch that is not in the file.
    const std::string adjustments = "101,102,'1',0,30,-30,200,-200,0.1,0,1,0,0\n"
                                    "101,102,'2',0,1.1,0.9,1.1,0.9,0.1,0,1,0,0\n"
                                    "101,109,'1',0,30,-30,200,-200,0.1,0,1,0,0\n";
    Import(c, File(26, {{rawfix::Bus, kTwoBuses}, {rawfix::Branch, branches}, {rawfix::XfmrAdj, adjustments}}), "26");
    // Only the first branch becomes a phase shifter, with its limits, monitoring and a cost. The
    // second keeps zeros, so its 1.1 and 0.9 are not mistaken for angles.
    EXPECT_EQ(c.Rows("SELECT BranchID, CKT, PhaseShiftUB, PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB, "
                     "LineFlowMonitored, Cost > 0 FROM Branch ORDER BY BranchID"),
              "1|1|30|-30|200|-200|-1|1\n2|2|0|0|0|0|0|0\n");
    // Both matched adjustments are kept here, phase shifter or not. The limits are stored in
    // single precision, which is why 1.1 reads back as 1.100000023841858.
    EXPECT_EQ(c.Rows("SELECT BranchID, RMA, RMI FROM NT_Xfmr_RAW ORDER BY BranchID"),
              "1|30|-30\n2|1.100000023841858|0.8999999761581421\n");
    // The adjustment for the branch from 101 to 109 is passed over without a word in the log.
    EXPECT_EQ(c.Read(kPsseLogName).find("109"), std::string::npos);
}

// The adjustment reader and the version-32 multi-terminal DC reader report
// their own errors: the rows stored before the error stay, and the run reads
// on from the line after the failing one to its end and is kept.
TEST(ImportRaw, ASectionThatReportsItsOwnErrorKeepsItsRowsAndTheRunGoesOn) {
    const std::string branches = "101,102,'1 ',0.01,0.1,0,100,0,0,1.0,5,0,0,0,0,1,0\n"
                                 "101,102,'2',0.01,0.1,0,100,0,0,1.0,0,0,0,0,0,1,0\n";
    // The first adjustment is good and is to be kept; the 'x' in the fourth field of the second
    // one raises the error.
    const std::string adjustments = "101,102,'1',0,30,-30,200,-200,0.1,0,1,0,0\n"
                                    "101,102,'2',x,1.1,0.9,1.1,0.9,0.1,0,1,0,0\n";
    const std::string converter = "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n";
    // Line 'G' is complete. Line 'M' has one DC bus, but its link goes to DC bus 4, so the error
    // comes after a whole line has been stored.
    const std::string lines = "'G',1,1,0,1,101,500,0\n" + converter + "1,101,1,1,'D0',0,0,1\n" +
                              "'M',1,1,1,1,101,500,0\n" + converter + "1,101,1,1,'D1',0,0,1\n1,4,'1',1,10,0\n";
    struct Case {
        const char* name;
        int version;
        std::string text;
        const char* reader;
        const char* kept;  // SQL whose rows the section stored before the error
        const char* rows;
    } cases[] = {
        {"transformer adjustments", 26,
         File(26, {{rawfix::Bus, kTwoBuses}, {rawfix::Branch, branches}, {rawfix::XfmrAdj, adjustments}}),
         "ImportXfmrAdj: ", "SELECT BranchID, RMA FROM NT_Xfmr_RAW", "1|30\n"},
        {"multi-terminal DC lines", 32,
         File(32, {{rawfix::Bus, "101,'A',138,3,1,1,1,1,0\n102,'B',138,1,1,1,1,1,0\n"},
                   {rawfix::MultiTermDC, lines}}),
         // The failing line stores nothing: its DC bus D1 is not in.
         "ImportMultiTerminalDC: ",
         "SELECT 'bus ' || Name FROM DC_Bus UNION ALL SELECT 'converter ' || ID FROM DC_Converter", "bus D0\nconverter 1\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExchangeCase c;
        c.builder.AddBus(5, 3);
        const std::string path = c.Write("part.raw", k.text);
        ImportPSSE import(c.context);
        // The result is 0 and Failed() is false: an error that the section reports by itself
        // reaches the user as a message and does not count as a warning.
        EXPECT_EQ(import.ImportPSSERAW(path, std::to_string(k.version)), 0);
        EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_EQ(c.host.messages[0].rfind(std::string(k.reader) + path + ", line ", 0), 0u) << c.host.messages[0];
        EXPECT_EQ(c.Rows(k.kept), k.rows);
        // The run read on to its end: the file's buses and the default data are in.
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "101\n102\n");
        EXPECT_GT(c.Count("LoadArea"), 0);
        // The log file exists but is empty, since the section's error went to the host's messages
        // alone.
        EXPECT_EQ(c.Read(kPsseLogName), "");
        // Leaving a section early must still close the transaction it opened, or later work on the
        // connection would run inside it.
        EXPECT_EQ(c.Db().TransDepth(), 0);
        // The re-read below is checked for the adjustment section, which belongs to version 26.
        if (k.version != 26) continue;
        // The re-read of the same file keeps its adjustment rows the same way.
        c.host.messages.clear();
        ImportPSSE reread(c.context);
        reread.SavePSSERawNonTQInfo(path, "V26");
        EXPECT_FALSE(reread.Failed()) << reread.ErrorMessage();
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_EQ(c.host.messages[0].rfind(std::string(k.reader) + path + ", line ", 0), 0u) << c.host.messages[0];
        EXPECT_EQ(c.Rows(k.kept), k.rows);
        EXPECT_EQ(c.Db().TransDepth(), 0);
    }
}

TEST(ImportRaw, TwoTerminalLevelsByControlMode) {
    struct Case {
        const char* mdc;
        const char* setvl;
        const char* vschd;
        // Mode 1 takes the set value as power, so -250 gives 250. Mode 2 takes it as a current:
        // 1000 A * 500 kV / 1000 = 500 MW. Mode 0 is a blocked line with a level of 0. Rounding
        // 2.5 up to 3 or 0.5 up to 1 would leave these modes and change the level.
        const char* level;
    } cases[] = {{"1", "-250", "500", "250"}, {"2", "1000", "500", "500"}, {"0", "1000", "500", "0"},
                 // MDC is a whole number, halves going to the even one.
                 {"1.5", "1000", "500", "500"}, {"2.5", "1000", "500", "500"}, {"0.5", "1000", "500", "0"},
                 // A blank SETVL or VSCHD reads 0.
                 {"1", "", "500", "0"}, {"2", "1000", "", "0"}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string dc = std::string("7,") + k.mdc + ",5.0," + k.setvl + "," + k.vschd +
                               ",0,0,0,'R',0,20,1\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                               "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::TwoTermDC, dc}}), "30");
        EXPECT_EQ(c.Scalar("SELECT DCLineMWLevel FROM Branch").AsText(), k.level) << k.mdc << "/" << k.setvl;
    }
}

namespace {

// The number of the line of text that holds needle (1-based).
long LineOf(const std::string& text, const std::string& needle) {
    // The first match counts, so the text looked for must not occur in an earlier line of the
    // file.
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    // The newlines before the match are the complete lines above it; adding 1 gives its own
    // number, so text in the first line gives 1.
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// The same two buses as kTwoBuses in the nine-field shape of version 32: area, zone and owner
// follow the type directly.
const char* kBuses32 = "101,'A',138,3,1,1,1,1,0\n102,'B',138,1,1,1,1,1,0\n";

// A record the import refuses, in a file of the two buses of its version.
struct Refused {
    const char* name;
    int version;
    rawfix::Section section;
    std::string records;
    // It needs just enough text to be found first on the right line, because LineOf searches the
    // whole file, header and buses included.
    const char* line;  // the text of the line the message names
    // Fields are counted from 1 on the named line, not from the start of a record that spans
    // several lines.
    int field;
    const char* what;
};

// The import of the file ends naming the reader, file, line and field, and
// the case keeps its bus and gets no log. The version-32 multi-terminal DC
// reader reports its own errors instead: the import goes on and keeps the
// file's buses.
void ExpectRefused(const Refused& k) {
    ExchangeCase c;
    c.builder.AddBus(5, 3);
    const std::string text =
        File(k.version, {{rawfix::Bus, k.version == 32 ? kBuses32 : kTwoBuses}, {k.section, k.records}});
    const std::string path = c.Write("bad.raw", text);
    ImportPSSE import(c.context);
    EXPECT_EQ(import.ImportPSSERAW(path, std::to_string(k.version)), 0) << k.name;
    // Both conditions matter: in version 30 the same section is kept as raw lines, and an error in
    // it ends the import like any other.
    const bool handled = k.version == 32 && k.section == rawfix::MultiTermDC;
    const std::string message = std::string(handled ? "ImportMultiTerminalDC: " : "ImportPSSERAW: ") + path +
                                ", line " + std::to_string(LineOf(text, k.line)) + ", field " +
                                std::to_string(k.field) + ": " + k.what;
    if (handled) {
        EXPECT_FALSE(import.Failed()) << k.name << ": " << import.ErrorMessage();
        ASSERT_FALSE(c.host.messages.empty()) << k.name;
        // The last message is compared in full, so the line and the field have to be exact.
        EXPECT_EQ(c.host.messages.back(), message) << k.name;
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "101\n102\n") << k.name;
        // The run went through to its end, so the log is written even though a section reported an
        // error.
        EXPECT_TRUE(std::filesystem::exists(c.context.CaseFile(kPsseLogName))) << k.name;
        return;
    }
    EXPECT_TRUE(import.Failed()) << k.name;
    EXPECT_EQ(import.ErrorMessage(), message) << k.name;
    // Bus 5 alone means that the buses read before the refused record were rolled back too.
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "5\n") << k.name;
    EXPECT_FALSE(std::filesystem::exists(c.context.CaseFile(kPsseLogName))) << k.name;
}

}  // namespace

// The DC line record tables hold lines of 255 characters: a longer line
// (a converter line with the blank stored after it counts that blank) ends
// the import naming the file and line, and the case keeps nothing of it.
TEST(ImportRaw, DCLineRecordsLongerThanTheirColumnEndTheImport) {
    // The line padded with a trailing field to exactly `width` characters.
    auto padded = [](const std::string& line, std::size_t width) {
        // The added field is one long number made of zeros, which needs a line shorter than the
        // width. For the 33 characters of the first DC line and a width of 255 it has 221 zeros.
        return line + "," + std::string(width - line.size() - 1, '0');
    };
    const std::string first = "7,1,5.0,-250,500,0,0,0,'R',0,20,1";
    const std::string rectifier = "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0";
    const std::string inverter = "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0";
    const std::string mtdc = "1,1,1,0,1,500,500,0";
    const std::string converter = "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1";
    // The cases come in pairs around the limit. A first line fits with 255 characters and fails
    // with 256, while a converter line fits with 254 and fails with 255, since its added blank
    // makes it 256.
    struct Case {
        const char* name;
        rawfix::Section section;
        std::string records;
        std::string line;   // the line the message names ("" for a clean import)
        const char* field;  // the column it does not fit
        // The message gives the length as it would be stored, so for the converter line it is one
        // more than the length in the file.
        std::size_t length; // the characters it would hold
    } cases[] = {
        {"first line of 255", rawfix::TwoTermDC, padded(first, 255) + "\n" + rectifier + "\n" + inverter + "\n", "",
         "", 0},
        {"first line of 256", rawfix::TwoTermDC, padded(first, 256) + "\n" + rectifier + "\n" + inverter + "\n",
         padded(first, 256), "NT_TwoTermDC_RAW.FirstRecord", 256},
        {"rectifier of 254", rawfix::TwoTermDC, first + "\n" + padded(rectifier, 254) + "\n" + inverter + "\n", "",
         "", 0},
        {"rectifier of 255 and its blank", rawfix::TwoTermDC,
         first + "\n" + padded(rectifier, 255) + "\n" + inverter + "\n", padded(rectifier, 255),
         "NT_TwoTermDC_RAW.SecondRecord", 256},
        {"multi-terminal DC bus line of 256", rawfix::MultiTermDC,
         mtdc + "\n" + converter + "\n" + padded("1,101,1,1,'D1',0,0,1", 256) + "\n",
         padded("1,101,1,1,'D1',0,0,1", 256), "NT_MultiTermDC_RAW.Record", 256},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExchangeCase c;
        c.builder.AddBus(5, 3);
        const std::string text = File(30, {{rawfix::Bus, kTwoBuses}, {k.section, k.records}});
        const std::string path = c.Write("long.raw", text);
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "30");
        if (k.line.empty()) {
            EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
            // The line at the limit must really be stored; an import that dropped it without an
            // error would pass the check above.
            EXPECT_EQ(c.Count("NT_TwoTermDC_RAW"), 1);
            continue;
        }
        EXPECT_TRUE(import.Failed());
        // The message names a line but no field of the record, because it is the line as a whole
        // that does not fit.
        EXPECT_EQ(import.ErrorMessage(), "ImportPSSERAW: " + path + ", line " + std::to_string(LineOf(text, k.line)) +
                                             ": The field " + k.field + " is too small to accept the amount of data: " +
                                             std::to_string(k.length) + " characters, at most 255 are allowed.");
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "5\n");
    }
}

// A load and a machine identifier keep the blanks inside their quotes (the
// generator's name too); so do the circuit identifiers of version-30/32
// branches and transformers, while the version-26 branch reader trims its
// circuit.
TEST(ImportRaw, IdentifiersKeepTheirBlanksAsEachReaderSays) {
    const char* buses26 = "101,'A',138,3,0,0,1,1,1,0,1\n102,'B',138,1,0,0,1,1,1,0,1\n103,'C',138,1,0,0,1,1,1,0,1\n";
    const std::string buses32 = std::string(kBuses32) + "103,'C',138,1,1,1,1,1,0\n";
    const std::string load = "101,'1 ',1,1,1,5,0,0,0,0,0,1\n";
    // The four lines of a two-winding transformer from 101 to 103 with the circuit 'T '. It uses
    // another bus pair than the branch, so the two rows cannot be mixed up.
    const std::string xf2 = "101,103,0,'T ',1,1,1,0,0,2,'X',1,1,1\n0.001,0.1,100\n1,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,"
                            "33,0,0,0\n1,0\n";
    struct Case {
        int version;
        std::string buses, branch, transformer;
        const char* circuits;  // CKT of the branch, then of the transformer
    } cases[] = {
        {26, buses26, "101,102,'A ',0.003,0.014,0.461,175,175,175,0,0,0,0,0,0,1,3.0,1,1.0\n", "", "A\n"},
        {30, buses26, "101,102,'A ',0.003,0.014,0.461,175,175,175,0,0,0,0,1,3.0,1,1.0\n", xf2, "A \nT \n"},
        // The negative number marks the metered end of the branch.
        {32, buses32, "101,-102,'A ',0.003,0.014,0.461,175,175,175,0,0,0,0,1,1,3.0,1,1.0\n", xf2, "A \nT \n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        ExchangeCase c;
        // The sections are gathered in a map so that the transformer can be left out: the
        // version-26 case has none and expects a single circuit.
        std::map<rawfix::Section, std::string> sections{
            {rawfix::Bus, k.buses},
            {rawfix::Load, load},
            {rawfix::Generator, "101,'G2 ',100,0,0,0,1,0,100,0,1,0,0,1,1,100,200,0\n"},
            {rawfix::Branch, k.branch}};
        if (!k.transformer.empty()) sections[rawfix::Transformer] = k.transformer;
        Import(c, File(k.version, sections), std::to_string(k.version));
        // The brackets make a blank at the end visible in the compared text.
        EXPECT_EQ(c.Rows("SELECT BusID, '[' || LoadID || ']' FROM PSSELoad"), "101|[1 ]\n");
        EXPECT_EQ(c.Rows("SELECT '[' || GeneratorID || ']', '[' || GeneratorName || ']' FROM Generator"),
                  "[G2 ]|[Gen@BUS_101_ID_G2 ]\n");
        // The branch is stored before the transformer, so ordering by BranchID gives the circuits
        // in the order of the expected text.
        EXPECT_EQ(c.Rows("SELECT CKT FROM Branch ORDER BY BranchID"), k.circuits);
        // In the version-32 case the second bus is written as -102; the sign has to be gone from
        // the stored number.
        EXPECT_EQ(c.Rows("SELECT FromBus, ToBus FROM Branch ORDER BY BranchID LIMIT 1"), "101|102\n");
    }
}

// Every record that names a bus is checked against the bus section: the
// import ends naming the file, line and field, and keeps nothing.
TEST(ImportRaw, RecordsOnBusesOutsideTheBusSectionEndTheImport) {
    const std::string dcLine = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n";
    const std::string rectifier = "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    // A minus sign is treated by its place. On a branch's second bus or a controlled bus it is a
    // mark, so -112 and -114 are looked up and reported as 112 and 114. A generator's own bus has
    // no such mark, so -101 is refused as it stands even though bus 101 exists. Where a record has
    // several lines, the named line is the one that holds the bus, such as the third for the
    // inverter.
    const Refused cases[] = {
        {"load", 30, rawfix::Load, "112,'1',1,1,1,5,0,0,0,0,0,1\n", "112,'1'", 1, "bus 112 is not in the bus section."},
        {"generator at a negative bus", 30, rawfix::Generator, "-101,'1',10,0,0,0,1,0,100,0,1,0,0,1,1,100,20,0\n",
         "-101,'1'", 1, "bus -101 is not a bus number."},
        {"branch at a metered end", 30, rawfix::Branch, "101,-112,'1',0.01,0.1,0,100,0,0,0,0,0,0,1,3,1,1.0\n",
         "101,-112", 2, "bus 112 is not in the bus section."},
        {"three-winding transformer", 30, rawfix::Transformer, "101,102,112,'1',1,1,1,0,0,2,'X',1,1,1\n", "101,102,112",
         3, "bus 112 is not in the bus section."},
        {"transformer controlling a missing bus", 30, rawfix::Transformer,
         "101,102,0,'1',1,1,1,0,0,2,'T',1,1,1\n0.001,0.1,100\n1.05,138,0,100,0,500,1,-114,1.1,0.9,1.1,0.9,33,0,0,0\n"
         "1.0,138\n",
         "1.05,138,0,100,0,500,1,-114", 8, "bus 114 is not in the bus section."},
        {"area swing bus", 30, rawfix::Area, "1,112,0,10,'West'\n", "1,112", 2, "bus 112 is not in the bus section."},
        {"two-terminal DC inverter", 30, rawfix::TwoTermDC,
         dcLine + rectifier + "112,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
         "112,2,30", 1, "bus 112 is not in the bus section."},
        {"switched shunt", 30, rawfix::SwitchedShunt, "112,0,1.05,0.95,0,100,'',-100,1,-100\n", "112,0", 1,
         "bus 112 is not in the bus section."},
        {"multi-terminal DC converter", 30, rawfix::MultiTermDC,
         "1,1,1,0,1,500,500,0\n112,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n1,101,1,1,'D1',0,0,1\n", "112,2,20", 1,
         "bus 112 is not in the bus section."},
        {"multi-section line", 30, rawfix::MultiSection, "101,102,'&1',112\n", "101,102,'&1'", 4,
         "bus 112 is not in the bus section."},
        {"FACTS device", 30, rawfix::FACTS, "'F1',112,0,1\n", "'F1',112", 2, "bus 112 is not in the bus section."},
    };
    for (const Refused& k : cases) ExpectRefused(k);
}

// A generator's regulated bus (IREG) and a switched shunt's remote bus
// (SWREM) play no part in a DC study: one missing from the bus section is
// kept as read, and the import has nothing to warn of.
TEST(ImportRaw, RegulatedAndRemoteBusesOutsideTheBusSectionAreKeptAsRead) {
    ExchangeCase c;
    // Neither 113, the generator's regulated bus, nor 114, the shunt's remote bus, is in the file.
    // The buses the two devices stand on, 101 and 102, are.
    const std::string text = File(30, {{rawfix::Bus, kTwoBuses},
                                       {rawfix::Generator, "101,'1',10,0,0,0,1,113,100,0,1,0,0,1,1,100,20,0\n"},
                                       {rawfix::SwitchedShunt, "102,1,1.05,0.95,114,100,'',10,1,10\n"}});
    const std::string path = c.Write("remote.raw", text);
    ImportPSSE import(c.context);
    EXPECT_EQ(import.ImportPSSERAW(path, "30"), 0);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, BusID FROM Generator"), "1|101\n");
    // The missing bus is stored as written and not replaced by 0, so an export can give it back.
    EXPECT_EQ(c.Rows("SELECT IREG_igregbus FROM NT_Generator"), "113\n");
    EXPECT_EQ(c.Count("NT_SwitchedShunt_RAW"), 1);
    const std::string log = c.Read(kPsseLogName);
    // The two searches would find a warning that names either bus, even though the import itself
    // succeeded.
    EXPECT_EQ(log.find("bus 113"), std::string::npos) << log;
    EXPECT_EQ(log.find("bus 114"), std::string::npos) << log;
}

// The DC branch line of a file written by another tool, blank fields that
// take the format's defaults (fields left off a record's end are empty, as
// in every section), and a mode switch voltage VCMOD of 0: the DC voltage of
// the line comes from its voltage-controlling converter.
TEST(ImportRaw, MultiTerminalDCRecordsTakeTheFormatsDefaults) {
    ExchangeCase c;
    // VCONV is 101 and VCMOD 0, so the voltage has to come from converter 101, whose scheduled
    // value is 500. The record for DC bus 2 stops after its name, and the second link leaves out
    // its circuit.
    const std::string mtdc = "'MTDC',2,3,2,1,101,0.0,0\n"
                             "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n"
                             "102,2,20,10,0.5,8,230,,,,,,-100,,,\n"
                             "1,101,,,'D1',,,1\n"
                             "2,102,,,'D2'\n"
                             "3,0,2,2,' ',0,0,4\n"
                             "1, 2,'1',1, 0.0007, 0.00\n"
                             "2,3,,,10,\n";
    Import(c, File(32, {{rawfix::Bus, kBuses32}, {rawfix::MultiTermDC, mtdc}}), "32");
    EXPECT_TRUE(c.host.messages.empty()) << c.host.messages.front();
    // The voltage of 500 goes to all three DC buses. A blank area becomes 1, a missing owner stays
    // 0, and values that are given, such as area 2 and owner 4 of the third bus, are kept. The
    // name ' ' is stored empty.
    EXPECT_EQ(c.Rows("SELECT BusID, Name, BaseKV, LoadAreaID, OwnerID FROM DC_Bus ORDER BY BusID"),
              "1|D1|500|1|1\n2|D2|500|1|0\n3||500|2|4\n");
    // The link without a circuit gets circuit 1, the same as the one that names it.
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, CKT, RateA FROM DC_Branch ORDER BY BranchID"), "1|2|1|0\n2|3|1|0\n");
    // The base resistance is 500 * 500 / 100 = 2500 ohms, so the result is 2.8e-7. The tolerance
    // has to be far below that, or a stored 0 would pass.
    EXPECT_NEAR(Num(c, "SELECT R FROM DC_Branch WHERE BranchID = 1"), 0.0007 / 2500, 1e-12);
    EXPECT_NEAR(Num(c, "SELECT R FROM DC_Branch WHERE BranchID = 2"), 10.0 / 2500, 1e-9);
    // The rating is the converter's scheduled value with its sign, which is why the second one is
    // -100.
    EXPECT_EQ(c.Rows("SELECT ID, AC_BusID, DC_BusID, RateA FROM DC_Converter ORDER BY ID"),
              "1|101|1|500\n2|102|2|-100\n");
}

// A version-32 multi-terminal DC line is read whole before its DC buses, then
// its links, then its converters are stored: a line that fails while it is
// read stores nothing of it, one that fails while it is stored keeps the rows
// stored before. The lines before it stay in either case.
TEST(ImportRaw, AMultiTerminalDCLineThatFailsKeepsWhatWasStoredBeforeTheFailure) {
    // This line is complete and has one DC bus, so the DC buses of the next line are stored from
    // number 2 on.
    const std::string good = "'G',1,1,0,1,101,500,0\n101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n"
                             "1,101,1,1,'G1',0,0,1\n";
    const std::string head = "'M',2,2,1,1,101,500,0\n101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n";
    const std::string buses = "1,101,1,1,'M1',0,0,1\n2,102,1,1,'M2',0,0,1\n";
    struct Case {
        const char* name;
        std::string lines;
        const char* rows;
    } cases[] = {
        {"a link to a DC bus the line lacks", good + head + "102,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n" +
                                                  buses + "1,3,'1',1,10,0\n",
         "bus G1\nconverter 1|101|1\n"},
        {"a second converter without a base voltage",
         good + head + "102,2,20,10,0.5,8,0,1,1,1.2,0.8,0.01,500,0,0,1\n" + buses + "1,2,'1',1,10,0\n",
         "bus G1\nbus M1\nbus M2\nlink 2|3\nconverter 1|101|1\nconverter 2|101|2\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExchangeCase c;
        const std::string path =
            c.Write("mtdc.raw", File(32, {{rawfix::Bus, kBuses32}, {rawfix::MultiTermDC, k.lines}}));
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "32");
        EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_EQ(c.host.messages[0].rfind("ImportMultiTerminalDC: " + path + ", line ", 0), 0u) << c.host.messages[0];
        // One query lists the three tables as text in the order in which they are filled. The
        // inner queries sort the DC buses and the converters by number.
        EXPECT_EQ(c.Rows("SELECT 'bus ' || Name FROM (SELECT Name FROM DC_Bus ORDER BY BusID) "
                         "UNION ALL SELECT 'link ' || FromBus || '|' || ToBus FROM DC_Branch "
                         "UNION ALL SELECT 'converter ' || ID || '|' || AC_BusID || '|' || DC_BusID "
                         "FROM (SELECT * FROM DC_Converter ORDER BY ID)"),
                  k.rows);
    }
}

// Blank fields the format gives no default for, and values the model cannot
// take: the message names the reader, file, line and field; nothing is kept.
TEST(ImportRaw, BlankFieldsWithoutDefaultsAndZerosTheModelCannotTakeAreNamed) {
    const std::string converter = "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n";
    // The needles are chosen to match first on the intended line: "0,138" is not found in the bus
    // records, where a quote stands before the 138, nor in the winding line, which has 1.05 there.
    // The impedance case sets the code after the 1 to 2, so that the impedance is converted from
    // the transformer's own base, here 0. The line without a voltage has VCMOD 0 and a VCONV of
    // 999, which matches no converter.
    const Refused cases[] = {
        {"blank NCONV", 32, rawfix::MultiTermDC, "'M',,1,0,1,101,500,0\n", "'M',,1", 2,
         "the field is blank and the format gives it no default."},
        {"blank NDCBS of a kept line", 30, rawfix::MultiTermDC, "1,1,,0,1,500,500,0\n" + converter, "1,1,,0", 3,
         "the field is blank and the format gives it no default."},
        {"a link to a DC bus the line does not have", 32, rawfix::MultiTermDC,
         "'M',1,1,1,1,101,500,0\n" + converter + "1,101,1,1,'D1',0,0,1\n1,4,'1',1,10,0\n", "1,4,'1'", 2,
         "DC bus 4 is not one of the 1 DC buses of this DC line."},
        {"a converter without a base voltage", 32, rawfix::MultiTermDC,
         "'M',1,0,0,1,101,500,0\n101,2,20,10,0.5,8,0,1,1,1.2,0.8,0.01,500,0,0,1\n", "101,2,20,10,0.5,8,0", 7,
         "the converter's base voltage EBAS is 0; its resistance needs one."},
        {"a line without a DC voltage", 32, rawfix::MultiTermDC,
         "'M',1,2,1,1,999,0,0\n" + converter + "1,101,1,1,'D1',0,0,1\n2,0,1,1,'D2',0,0,1\n1,2,'1',1,10,0\n",
         "'M',1,2,1", 7,
         "the DC line has no base voltage for its links' resistance: VCMOD is 0 and VCONV names no converter with a "
         "scheduled DC voltage."},
        {"an area without its number", 30, rawfix::Area, ",0,0,10,'West'\n", ",0,0,10", 1,
         "the field is blank and the format gives it no default."},
        {"a transformer impedance on a base of 0", 30, rawfix::Transformer,
         "101,102,0,'1',1,2,1,0,0,2,'T',1,1,1\n0.001,0.1,0\n"
         "1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,138\n",
         "0.001,0.1,0", 3, "SBASE1-2 is 0; the transformer's conversion divides by it."},
        {"a transformer ratio over a WINDV2 of 0", 30, rawfix::Transformer,
         "101,102,0,'1',1,1,1,0,0,2,'T',1,1,1\n0.001,0.1,100\n"
         "1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n0,138\n",
         "0,138", 1, "WINDV2 is 0; the transformer's conversion divides by it."},
    };
    for (const Refused& k : cases) ExpectRefused(k);
}

// The revision on the identification line (after "@!" comment lines): one the
// import does not read is refused at once unless the version is forced; a
// number that does not fit is refused naming its field.
TEST(ImportRaw, TheFilesRevisionIsReadAndOnesNotReadAreRefused) {
    // The second comment line starts with blanks, so the mark has to be recognised after them as
    // well.
    const std::string comments = "@!IC,SBASE,REV,XFRRAT,NXFRAT,BASFRQ\n  @! a second comment line\n";
    // The file is built in the version-32 layout but says revision 33, one of those read as
    // version 32.
    const std::string body = File(32, {{rawfix::Bus, kBuses32}}, "0, 100.00, 33, 0, 1, 60.00");
    struct Case {
        const char* name;
        std::string text;
        bool forced;
        std::string error;  // after the path; "" for a clean import
    } cases[] = {
        {"revision 33 after comment lines", comments + body, false, ""},
        {"revision 35 after comment lines", comments + "0, 100.00, 35, 0, 1, 60.00 / PSS(R)E-35\nH2\nH3\n", false,
         ", line 3, field 3: revision 35 is not supported; revisions 26 and 29 to 33 are read (29 and 30 as version "
         "30, 31 to 33 as version 32)."},
        {"revision 34 forced", "0, 100.00, 34" + body.substr(body.find('\n')), true, ""},
        {"a revision that does not fit", "0, 100.0, 1e309\nH2\nH3\n", false,
         ", line 1, field 3: the revision '1e309' is too large a number."},
        {"a system base that does not fit", "0, 1e309, 33\nH2\nH3\n", false,
         ", line 1, field 2: the number '1e309' does not fit its field (Overflow)"},
    };
    for (const Case& k : cases) {
        // Bus 5 tells the outcomes apart: a clean import replaces it by the file's buses, and a
        // refused one leaves it alone.
        ExchangeCase c;
        c.builder.AddBus(5, 3);
        const std::string path = c.Write("rev.raw", k.text);
        ImportPSSE import(c.context);
        import.ForceVersion(k.forced);
        import.ImportPSSERAW(path, "32");
        if (k.error.empty()) {
            EXPECT_FALSE(import.Failed()) << k.name << ": " << import.ErrorMessage();
            EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "101\n102\n") << k.name;
        } else {
            EXPECT_EQ(import.ErrorMessage(), "ImportPSSERAW: " + path + k.error) << k.name;
            EXPECT_EQ(c.Rows("SELECT BusID FROM Bus"), "5\n") << k.name;
        }
    }
}

TEST(ImportRaw, NumbersThatDoNotFitNameTheirField) {
    struct Case {
        const char* bus;
        int field;
        const char* number;
    } cases[] = {{"101,'A',1e39,3,0,0,1,1,1,1,0", 3, "1e39"}, {"3000000000,'A',138,3,0,0,1,1,1,1,0", 1, "3000000000"},
                 {"101,'A',138,1e999,0,0,1,1,1,1,0", 4, "1e999"}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string path = c.Write("big.raw", File(30, {{rawfix::Bus, std::string(k.bus) + "\n"}}));
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "30");
        EXPECT_EQ(import.ErrorMessage(), "ImportPSSERAW: " + path + ", line 4, field " + std::to_string(k.field) +
                                             ": the number '" + k.number + "' does not fit its field (Overflow)")
            << k.bus;
    }
}

// The sections the import reads past (version-32 fixed shunts, VSC DC lines)
// reach neither the case nor its checks: their lines are only copied to the
// backup, whatever buses they name.
TEST(ImportRaw, SectionsReadPastAreOnlyCopied) {
    struct Case {
        const char* name;
        int version;
        rawfix::Section section;
        std::string records;
    } cases[] = {
        {"fixed shunt on a bus outside the bus section", 32, rawfix::FixedShunt, "112,'1',1,0,10\n"},
        {"fixed shunt without a bus number", 32, rawfix::FixedShunt, "X,'1',1,0,10\n"},
        {"VSC converter on a bus outside the bus section", 30, rawfix::VSC,
         "'V1',1,0.5\n112,1,1,0,1\n102,1,1,0,1\n"},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string text =
            File(k.version, {{rawfix::Bus, k.version == 32 ? kBuses32 : kTwoBuses}, {k.section, k.records}});
        Import(c, text, std::to_string(k.version));
        EXPECT_EQ(c.Rows("SELECT BusID FROM Bus ORDER BY BusID"), "101\n102\n") << k.name;
        // The first line of the records is looked for in the backup. One line is enough, and it
        // avoids comparing line endings, which the backup writes as CRLF.
        EXPECT_NE(c.Read(kPsseBackupName).find(k.records.substr(0, k.records.find('\n'))), std::string::npos)
            << k.name;
    }
}

// Blank fields of the DC records read 0 where the format's meaning allows it:
// a two-terminal line's RDC and a multi-terminal line's converter values, DC
// bus number and link resistance.
TEST(ImportRaw, BlankDCValuesReadZero) {
    ExchangeCase two;
    // The resistance is blank and the converter lines stop after their second field; the level
    // still comes from the set value, 250.
    Import(two,
           File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::TwoTermDC, "7,1,,-250,500,0,0,0,'R',0,20,1\n101,2\n102,2\n"}}),
           "30");
    EXPECT_EQ(two.Rows("SELECT DCLineNumber, R, DCLineMWLevel FROM Branch"), "7|0|250\n");

    ExchangeCase multi;
    // The converter has no scheduled value, so the line's voltage has to come from VCMOD, which is
    // 500 here. The first DC bus has no number and the link no resistance.
    const std::string mtdc = "'M',1,2,1,1,101,500,0\n"
                             "101,,20,,,,230,1,1,1.2,0.8,0.01,,0,0,1\n"
                             ",101,1,1,'D1',0,0,1\n2,0,1,1,'D2',0,0,1\n"
                             "1,2,'1',1,,0\n";
    Import(multi, File(32, {{rawfix::Bus, kBuses32}, {rawfix::MultiTermDC, mtdc}}), "32");
    EXPECT_TRUE(multi.host.messages.empty()) << multi.host.messages.front();
    // The DC bus with the blank number is stored as 1, its place in the line, and the link from 1
    // to 2 reaches it.
    EXPECT_EQ(multi.Rows("SELECT BusID, Name FROM DC_Bus ORDER BY BusID"), "1|D1\n2|D2\n");
    EXPECT_EQ(multi.Rows("SELECT FromBus, ToBus, R FROM DC_Branch"), "1|2|0\n");
    EXPECT_EQ(multi.Rows("SELECT AC_BusID, DC_BusID, R, Loss, RateA FROM DC_Converter"), "101|1|0|0|0\n");
}

// Status and code fields compared as whole numbers are 16-bit: halves go to
// the even number, and a value past 32767 ends the import as one that does
// not fit.
TEST(ImportRaw, StatusAndCodeFieldsAreSixteenBitWholeNumbers) {
    // It starts with a newline because the first line of the record ends at the status, with the
    // owner fields left off. The other three lines are the same in each transformer case.
    const std::string xfTail = "\n0.001,0.1,100\n1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,138\n";
    struct Case {
        const char* name;
        rawfix::Section section;
        std::string records;
        // The expected values follow from the rounding. 1.5 becomes 2, which is not the in-service
        // code 1, so the status is 0; 0.5 becomes 0; 1.4 becomes 1 and is stored as -1. 40000 does
        // not fit into 16 bits.
        const char* status;  // the stored Status; "" when the import ends
    } cases[] = {
        {"load STATUS 1.5", rawfix::Load, "101,'1',1.5,1,1,5\n", "0"},
        {"load STATUS 0.5", rawfix::Load, "101,'1',0.5,1,1,5\n", "0"},
        {"load STATUS 1.4", rawfix::Load, "101,'1',1.4,1,1,5\n", "-1"},
        {"load STATUS 40000", rawfix::Load, "101,'1',40000,1,1,5\n", ""},
        {"transformer STAT 0.5", rawfix::Transformer, "101,102,0,'1',1,1,1,0,0,2,'T',0.5" + xfTail, "0"},
        {"transformer STAT 1.5", rawfix::Transformer, "101,102,0,'1',1,1,1,0,0,2,'T',1.5" + xfTail, "0"},
        {"transformer STAT 40000", rawfix::Transformer, "101,102,0,'1',1,1,1,0,0,2,'T',40000" + xfTail, ""},
        {"transformer CZ 40000", rawfix::Transformer, "101,102,0,'1',1,40000,1,0,0,2,'T',1" + xfTail, ""},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string text = File(30, {{rawfix::Bus, kTwoBuses}, {k.section, k.records}});
        const std::string path = c.Write("codes.raw", text);
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "30");
        const char* table = k.section == rawfix::Load ? "PSSELoad" : "Branch";
        if (*k.status != '\0') {
            EXPECT_FALSE(import.Failed()) << k.name << ": " << import.ErrorMessage();
            EXPECT_EQ(c.Rows(std::string("SELECT Status FROM ") + table), std::string(k.status) + "\n") << k.name;
        } else {
            EXPECT_TRUE(import.Failed()) << k.name;
            EXPECT_EQ(import.ErrorMessage(), "ImportPSSERAW: " + path + ", line " +
                                                 std::to_string(LineOf(text, k.records.substr(0, 20))) +
                                                 ": Overflow")
                << k.name;
            // No row may be left, as the failing record ends the whole import.
            EXPECT_EQ(c.Count(table), 0) << k.name;
        }
    }
}
