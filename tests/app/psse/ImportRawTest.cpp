// The RAW import: each section reader on small files built in code, the
// driver's order, files and errors, and the default data after it.
#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"

using namespace tq::exchange;
using rawfix::File;

namespace {

const char* kTwoBuses = "101,'BUS A',138.0,3,0,0,1,1,1,1.0,0.0\n102,'BUS B',138.0,1,0,0,1,1,1,1.0,0.0\n";

int Import(ExchangeCase& c, const std::string& text, const std::string& version) {
    const std::string path = c.Write("case.raw", text);
    ImportPSSE import(c.context);
    const int result = import.ImportPSSERAW(path, version);
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    return result;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

double Num(ExchangeCase& c, const std::string& sql) { return c.Scalar(sql).AsDouble(); }

}  // namespace

TEST(ImportRaw, BusRecordsOfVersions30And32GiveTheSameRow) {
    ExchangeCase v32;
    Import(v32, File(32, {{rawfix::Bus, "101,'BUS A',138.0,1,5,7,3,1.02,-4.5\n"}}), "32");
    ExchangeCase v30;
    Import(v30, File(30, {{rawfix::Bus, "101,'BUS A',138.0,1,0.0,0.0,5,7,1.02,-4.5,3\n"}}), "30");
    const std::string sql = "SELECT BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, Owner, VM, VA FROM Bus";
    EXPECT_EQ(v32.Rows(sql), v30.Rows(sql));
    EXPECT_EQ(v32.Count("Bus"), 1);
    EXPECT_EQ(v32.Scalar("SELECT PSSEAreaID || '/' || PSSEZoneID || '/' || Owner FROM Bus").AsText(), "5/7/3");
    EXPECT_NEAR(Num(v32, "SELECT VM FROM Bus"), 1.02, 1e-6);
    EXPECT_NEAR(Num(v32, "SELECT VA FROM Bus"), -4.5, 1e-6);
}

TEST(ImportRaw, StarBusNumbersFollowTheLargestBus) {
    struct Case {
        const char* largest;
        long long star;
    } cases[] = {{"959999", 999999}, {"960000", 1960000}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string buses = std::string("101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n") + k.largest +
                                  ",'C',69,1,0,0,1,1,1,1,0\n";
        const std::string xf = std::string("101,102,") + k.largest +
                               ",'1 ',1,1,1,0,0,2,'X',1,1,1\n0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                               "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                               "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                               "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
        ImportPSSE import(c.context);
        const std::string path = c.Write("s.raw", File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}));
        import.ImportPSSERAW(path, "30");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        EXPECT_EQ(c.Count("Bus", "BusID = " + std::to_string(k.star)), 1) << k.largest;
        EXPECT_EQ(c.Count("Branch", "ToBus = " + std::to_string(k.star)), 3);
        EXPECT_EQ(import.StarBusNumber(), k.star - 1);
    }
}

TEST(ImportRaw, GeneratorCapacitiesAndWarnings) {
    ExchangeCase c;
    const std::string gens = "101,'1 ',100,0,0,0,1,0,100,0,1,0,0,1,1,100,9999,0\n"
                             "101,'2 ',40,0,0,0,1,0,100,0,1,0,0,1,1,100,50,60\n"
                             "101,'3',-5,0,0,0,1,0,100,0,1,0,0,1,1,100,9000,0\n"
                             "101,'4',80,0,0,0,1,0,100,0,1,0,0,1,0,100,100,0\n";
    const int warnings = Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::Generator, gens}}), "30");
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(c.Rows("SELECT GeneratorKey, GeneratorName, GeneratorID, PSSEMaxCap, PSSEMinCap, InitialDispatch, "
                     "ServiceStatus FROM Generator ORDER BY GeneratorKey"),
              "1|Gen@BUS_101_ID_1 |1 |110|0|100|-1\n"
              "2|Gen@BUS_101_ID_2 |2 |50|50|40|-1\n"
              "3|Gen@BUS_101_ID_3|3|9000|0|0|-1\n"
              "4|Gen@BUS_101_ID_4|4|100|0|0|-1\n");
    const std::string log = c.Read(kPsseLogName);
    EXPECT_EQ(log, "MaxCap < MinCap for generator: 'Gen@BUS_101_ID_2 '\r\n"
                   "Negative Initial Dispatch for generator: 'Gen@BUS_101_ID_3'\r\n"
                   "Load area 1 'DummyArea' has no hourly load profile yet; add one before running the case.\r\n");
    EXPECT_EQ(c.Count("NT_Generator"), 4);
}

TEST(ImportRaw, TwoWindingTransformerFoldsRatioIntoImpedance) {
    ExchangeCase c;
    const std::string xf = "101,102,0,'1 ',1,1,1,0,0,2,'T',1,1,1\n"
                           "0.001,0.1,100\n"
                           "1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1.0,138\n";
    Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::Transformer, xf}}), "30");
    ASSERT_EQ(c.Count("Branch"), 1);
    EXPECT_NEAR(Num(c, "SELECT Ratio FROM Branch"), 1.05, 1e-6);
    EXPECT_NEAR(Num(c, "SELECT R FROM Branch"), 0.00105, 1e-8);
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch"), 0.105, 1e-7);
    EXPECT_EQ(c.Rows("SELECT RateA, RateB, RateC, Status, CKT FROM Branch"), "100|100|500|-1|1 \n");
    // The version-30 export reads the transformer's lines back.
    EXPECT_EQ(c.Rows("SELECT ID, SubID, I, J, K FROM NT_Transformer ORDER BY rowid"),
              "1|1|101|102|0\n1|2|101|102|0\n1|3|101|102|0\n1|4|101|102|0\n");
    EXPECT_EQ(c.Count("NT_Branch"), 0);
}

TEST(ImportRaw, ThreeWindingStatusFourTakesOnlyWindingOneOutAndTheStarBusIsALoadBus) {
    ExchangeCase c;
    const std::string buses = std::string(kTwoBuses) + "103,'C',69,1,0,0,1,1,1,1,0\n";
    const std::string xf = "101,102,103,'1 ',1,1,1,0,0,2,'X',4,1,1\n"
                           "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}), "30");
    EXPECT_EQ(c.Rows("SELECT BusID, Name, Type FROM Bus WHERE BusID = 999999"), "999999|999999|1\n");
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus, Status FROM Branch ORDER BY BranchID"),
              "101|999999|0\n102|999999|-1\n103|999999|-1\n");
    EXPECT_EQ(c.Count("Bus", "Type = 3"), 1);
    EXPECT_NEAR(Num(c, "SELECT X FROM Branch WHERE FromBus = 101"), 0.05, 1e-7);
}

TEST(ImportRaw, BranchLengthAndOwnersByVersion) {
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
        EXPECT_EQ(c.Scalar("SELECT Owner_Fraction FROM NT_Branch").AsText(), k.owners) << k.version;
    }
}

TEST(ImportRaw, TwoTerminalDCLineOfVersion30) {
    ExchangeCase c;
    const std::string dc = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n"
                           "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                           "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::TwoTermDC, dc}}), "30");
    EXPECT_EQ(c.Rows("SELECT DCLineNumber, CKT, DCLineMWLevel, RateA, RateB, RateC, FromBus, ToBus FROM Branch"),
              "7|7|250|250|250|250|101|102\n");
    EXPECT_EQ(c.Rows("SELECT I, SecondRecord FROM NT_TwoTermDC_RAW"), "7|101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0 \n");
}

TEST(ImportRaw, MultiTerminalDCLinesOfVersion32NumberDCBusesAcrossLines) {
    ExchangeCase c;
    std::string mtdc;
    for (int line = 0; line < 2; ++line) {
        mtdc += "'M" + std::to_string(line) + "',2,3,2,1,500,500,0\n";
        mtdc += "101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n";
        mtdc += "102,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,-500,0,0,2\n";
        mtdc += "1,101,1,1,'D1',0,0,1\n2,102,1,1,'D2',0,0,1\n3,0,1,1,'D3',0,0,1\n";
        mtdc += "1,2,'1',1,10,1000\n2,3,'1',1,10,1000\n";
    }
    Import(c, File(32, {{rawfix::Bus, "101,'A',138,3,1,1,1,1,0\n102,'B',138,1,1,1,1,1,0\n"},
                        {rawfix::MultiTermDC, mtdc}}),
           "32");
    EXPECT_EQ(c.Rows("SELECT BusID FROM DC_Bus ORDER BY rowid"), "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(c.Rows("SELECT BranchID, FromBus, ToBus FROM DC_Branch ORDER BY rowid"), "1|1|2\n2|2|3\n3|4|5\n4|5|6\n");
    EXPECT_EQ(c.Rows("SELECT ID, AC_BusID, DC_BusID FROM DC_Converter ORDER BY rowid"),
              "1|101|1\n2|102|2\n3|101|4\n4|102|5\n");
    EXPECT_NEAR(Num(c, "SELECT R FROM DC_Branch WHERE BranchID = 1"), 0.004, 1e-7);
    EXPECT_EQ(c.Count("NT_MultiTermDC_RAW"), 0);
}

TEST(ImportRaw, AnEmptyFileClearsTheCaseAndStillGivesItDefaults) {
    ExchangeCase c;
    c.builder.AddBus(5, 3);
    c.Db().Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (1, 9)");
    const int result = Import(c, File(30, {}, "0, 100.0, 30"), "30");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(c.Count("Bus"), 0);
    EXPECT_EQ(c.Count("FuelSwitch"), 0);
    EXPECT_EQ(c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 101").AsText(), "100");
    EXPECT_EQ(c.Rows("SELECT LoadAreaID, LoadAreaName, RegionID FROM LoadArea"), "1|DummyArea|1\n");
    EXPECT_EQ(c.Rows("SELECT Value, Comments FROM NT_GenInfo WHERE ID = 0"), "PSSE|30\n");
    const std::string backup = c.Read(kPsseBackupName);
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
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages[0].rfind("ImportPSSERAW: " + path + ", line 19: ", 0), 0u) << c.host.messages[0];
    EXPECT_NE(c.host.messages[0].find("past end of file"), std::string::npos);
    EXPECT_EQ(c.Count("Bus"), 0);
    EXPECT_FALSE(std::filesystem::exists(c.context.CaseFile(kPsseLogName)));
    EXPECT_FALSE(std::filesystem::exists(c.context.CaseFile(kPsseBackupName)));
}

TEST(ImportRaw, BadInputNamesTheLineAndLeavesTheCaseWhenTheFileCannotBeRead) {
    ExchangeCase c;
    c.builder.AddBus(5, 3);
    ImportPSSE missing(c.context);
    EXPECT_EQ(missing.ImportPSSERAW(c.builder.Folder() + "none.raw", "30"), 0);
    EXPECT_TRUE(missing.Failed());
    EXPECT_EQ(c.Count("Bus"), 1);

    ImportPSSE bad(c.context);
    const std::string path = c.Write("bad.raw", File(30, {{rawfix::Bus, "101,'A',138,x,0,0,1,1,1,1,0\n"}}));
    EXPECT_EQ(bad.ImportPSSERAW(path, "30"), 0);
    EXPECT_EQ(bad.ErrorMessage(), "ImportPSSERAW: " + path + ", line 4, field 4: Type mismatch: 'x' is not a number");

    ImportPSSE reserved(c.context);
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
    EXPECT_EQ(Import(c, text, "26"), 2);
    EXPECT_EQ(c.Read(kPsseLogName), firstLog);
    EXPECT_EQ(c.Count("Bus"), 2);
    EXPECT_EQ(c.Count("NT_InterareaTransfer_RAW"), 1);
    EXPECT_EQ(c.Count("NT_MultiTermDC_RAW"), 3);
    EXPECT_NE(firstLog.find("Negative load found at Bus:101 -- Load:1\r\n"), std::string::npos);
}

TEST(ImportRaw, CheckRawBaseCaseRefusesWhatTheMenuRefuses) {
    ExchangeCase c;
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("a.raw", "1, 100\n")), "The specified file is not a PSSE base case.");
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("b.raw", "0, 0.4\n")),
              "The specified PSSE base case does not have a valid system base MVA.");
    float mva = 0;
    EXPECT_EQ(CheckRawBaseCase(c.context, c.Write("c.raw", "0, 250.0, 33\n"), &mva), std::nullopt);
    EXPECT_EQ(mva, 250.0f);
}

TEST(ImportRaw, CrLfInputGivesTheSameRowsAndLongLinesAreKeptWhole) {
    const std::string facts = "'F1'," + std::string(300, '9');
    ExchangeCase lf;
    Import(lf, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::FACTS, facts + "\n"}}), "30");
    ExchangeCase crlf;
    Import(crlf, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::FACTS, facts + "\n"}}, "0, 100.0", "\r\n"), "30");
    const std::string sql = "SELECT BusID, Name, VM FROM Bus ORDER BY BusID";
    EXPECT_EQ(lf.Rows(sql), crlf.Rows(sql));
    EXPECT_EQ(crlf.Rows("SELECT Record FROM NT_FACTS_RAW"), facts + "\n");
    EXPECT_EQ(lf.Read(kPsseBackupName), crlf.Read(kPsseBackupName));
    EXPECT_EQ(crlf.Read(kPsseBackupName).find("\r\r"), std::string::npos);
}

TEST(ImportRaw, AStarBusOfAnIsolatedBusIsIsolated) {
    ExchangeCase c;
    const std::string buses = "101,'A',138,4,0,0,1,1,1,1,0\n102,'B',138,3,0,0,1,1,1,1,0\n103,'C',69,1,0,0,1,1,1,1,0\n";
    const std::string xf = "101,102,103,'1 ',1,1,1,0,0,2,'X',1,1,1\n"
                           "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                           "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
    Import(c, File(30, {{rawfix::Bus, buses}, {rawfix::Transformer, xf}}), "30");
    EXPECT_EQ(c.Rows("SELECT Type FROM Bus WHERE BusID = 999999"), "4\n");
}

TEST(ImportRaw, Version26AdjustmentsMakePhaseShifters) {
    ExchangeCase c;
    const std::string branches = "101,102,'1 ',0.01,0.1,0,100,0,0,1.0,5,0,0,0,0,1,0\n"
                                 "101,102,'2',0.01,0.1,0,100,0,0,1.0,0,0,0,0,0,1,0\n";
    const std::string adjustments = "101,102,'1',0,30,-30,200,-200,0.1,0,1,0,0\n"
                                    "101,102,'2',0,1.1,0.9,1.1,0.9,0.1,0,1,0,0\n"
                                    "101,109,'1',0,30,-30,200,-200,0.1,0,1,0,0\n";
    Import(c, File(26, {{rawfix::Bus, kTwoBuses}, {rawfix::Branch, branches}, {rawfix::XfmrAdj, adjustments}}), "26");
    EXPECT_EQ(c.Rows("SELECT BranchID, CKT, PhaseShiftUB, PhaseShiftLB, PhaseShiftMWUB, PhaseShiftMWLB, "
                     "LineFlowMonitored, Cost > 0 FROM Branch ORDER BY BranchID"),
              "1|1|30|-30|200|-200|-1|1\n2|2|0|0|0|0|0|0\n");
    EXPECT_EQ(c.Rows("SELECT BranchID, RMA, RMI FROM NT_Xfmr_RAW ORDER BY BranchID"),
              "1|30|-30\n2|1.100000023841858|0.8999999761581421\n");
    EXPECT_EQ(c.Read(kPsseLogName).find("109"), std::string::npos);
}

TEST(ImportRaw, TwoTerminalLevelsByControlMode) {
    struct Case {
        const char* mdc;
        const char* setvl;
        const char* vschd;
        const char* level;
    } cases[] = {{"1", "-250", "500", "250"}, {"2", "1000", "500", "500"}, {"0", "1000", "500", "0"}};
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string dc = std::string("7,") + k.mdc + ",5.0," + k.setvl + "," + k.vschd +
                               ",0,0,0,'R',0,20,1\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                               "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
        Import(c, File(30, {{rawfix::Bus, kTwoBuses}, {rawfix::TwoTermDC, dc}}), "30");
        EXPECT_EQ(c.Scalar("SELECT DCLineMWLevel FROM Branch").AsText(), k.level) << k.mdc;
    }
}
