// CSP and compressed-air storage, dispatchable loads and virtual bids.
#include "CsvxFixture.h"
#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using csvx::Outcome;

class StorageExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Fuel; DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Generator; DELETE FROM Shape;"
            "DELETE FROM EnergyStorage; DELETE FROM CAEStorage; DELETE FROM DispatchableLoad_PHEV; DELETE FROM VirtualBid;"
            "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (3, 'Gas', 0);"
            "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A4', 1);"
            "INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (7, 'Solar', 'solar.shp');"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES"
            " (50, 'CSP1', 5), (51, 'CSP2', 5), (60, 'PHEV1', 6), (80, 'CAES1', 8), (90, 'VB1', 9), (91, 'VB2', 9),"
            " (92, 'VB3', 9);"
            "INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, ScheduleMode, IndexAreaRegion,"
            " InitialStorage) VALUES (50, 7, 1.5, 100, 1, 4, 10), (51, 0, 1, 50, 2, 1, 0);"
            "INSERT INTO CAEStorage (GeneratorKey, MaxStorage, FuelID, ScheduleMode, IndexAreaRegion, CostBenefitRatio)"
            " VALUES (80, 500, 3, 0, 0, 90);"
            "INSERT INTO DispatchableLoad_PHEV (GeneratorKey, DailyEnergyReqmt, ScheduleMode, IndexAreaRegion)"
            " VALUES (60, 24, 1, 4);"
            "INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (90, 'VBType', 2), (90, 'CAP0', 10),"
            " (90, 'PRICE0', 30), (90, 'CAP1', 5), (90, 'PRICE1', 20.5), (91, 'VBType', 1), (92, 'VBType', 1);");
    }
};

TEST_F(StorageExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    // Every name is found: CSP2's profile too.
    m_db.Execute("UPDATE EnergyStorage SET InCurve = 7 WHERE GeneratorKey = 51");
    for (const char* kind : {"CSPStorageGeneralInfoCsv", "CAESGeneralInfoCsv", "DispatchableLoadPHEVGeneralInfoCsv",
                             "VirtualBidGeneralInfoCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(FileLines(Path("CSPStorageGeneralInfoCsv.csv"))[2], "CSP1,10,Solar,1.5,100,0,0,0,0.9,0,0,0,0,0,0,0,Area,A4,");
    EXPECT_EQ(FileLines(Path("CSPStorageGeneralInfoCsv.csv"))[3], "CSP2,0,Solar,1,50,0,0,0,0.9,0,0,0,0,0,0,0,Region,North,");
    // Neither area nor region: two empty fields keep the ratio in column 18.
    EXPECT_EQ(FileLines(Path("CAESGeneralInfoCsv.csv"))[2], "CAES1,500,0,0,0,0,100,100,0,0,0,0,Gas,0,0,,,90,");
    EXPECT_EQ(FileLines(Path("VirtualBidGeneralInfoCsv.csv"))[2], "VB1,2,10,30,5,20.5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

// A unit without an input profile (or a compressed-air unit without a fuel)
// is written "N/A"; reading that file back stops at the unit with the name's
// message and changes nothing.
TEST_F(StorageExchange, NotApplicableProfileOrFuelIsWrittenButNotReadBack) {
    m_db.Execute("UPDATE CAEStorage SET FuelID = 99");
    struct Case {
        const char* kind;
        std::size_t line;
        const char* written;
        const char* box;
    };
    const Case cases[] = {
        {"CSPStorageGeneralInfoCsv", 3, "CSP2,0,N/A,1,50,0,0,0,0.9,0,0,0,0,0,0,0,Region,North,",
         "ShapeName is not valid: CSP2"},
        {"CAESGeneralInfoCsv", 2, "CAES1,500,0,0,0,0,100,100,0,0,0,0,N/A,0,0,,,90,", "FuelName is not valid: CAES1"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        const std::string file = Path(std::string(c.kind) + ".csv");
        ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        EXPECT_EQ(FileLines(file)[c.line], c.written) << c.kind;
        EXPECT_EQ(Import(c.kind, file), Outcome::Failed) << c.kind;
        EXPECT_EQ(m_prompt.Messages().back(), c.box) << c.kind;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.kind;
    }
    // A shape that is named "N/A" is found like any other.
    m_db.Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (8, 'N/A', 'na.shp')");
    m_db.Execute("UPDATE EnergyStorage SET InCurve = 8 WHERE GeneratorKey = 51");
    const std::string file = Path("na.csv");
    ASSERT_EQ(Export("CSPStorageGeneralInfoCsv", file), Outcome::Exported);
    EXPECT_EQ(Import("CSPStorageGeneralInfoCsv", file), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT InCurve FROM EnergyStorage WHERE GeneratorKey = 51").AsInt64(), 8);
}

TEST_F(StorageExchange, ValuesAreSinglePrecision) {
    // Stored and written as single-precision reals (seven significant digits); hours stay whole numbers.
    ASSERT_EQ(Import("DispatchableLoadPHEVGeneralInfoCsv",
                     WriteFile("p.csv", {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "PHEV1,0.123456789,2,3,4,18,6,7,Area,A4,"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT DailyEnergyReqmt || '/' || ChargingStartTime FROM DispatchableLoad_PHEV").AsText(),
              "0.1234568/18");
    m_db.Execute("UPDATE EnergyStorage SET StorageMAX = 0.987654321 WHERE GeneratorKey = 50");
    ASSERT_EQ(Export("CSPStorageGeneralInfoCsv", Path("c.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("c.csv"))[2], "CSP1,10,Solar,1.5,0.9876543,0,0,0,0.9,0,0,0,0,0,0,0,Area,A4,");

    std::string zeros;
    for (int i = 0; i < 18; ++i) zeros += ",0";
    ASSERT_EQ(Import("VirtualBidGeneralInfoCsv",
                     WriteFile("v.csv", {"VIRTUAL_BID_GENERAL_INFO", "h", "VB1,2,0.123456789,2.000000001" + zeros})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Type || '=' || Value, ' ') FROM VirtualBid").AsText(),
              "VBType=2.0 CAP0=0.1234568 PRICE0=2.0");
    m_db.Execute("UPDATE VirtualBid SET Value = 0.987654321 WHERE Type = 'PRICE0'");
    ASSERT_EQ(Export("VirtualBidGeneralInfoCsv", Path("v2.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("v2.csv"))[2], "VB1,2,0.1234568,0.9876543" + zeros);
}

TEST_F(StorageExchange, ScheduleWordsAndStops) {
    const std::string file = WriteFile("p.csv", {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "PHEV1,1,2,3,4,5,6,7,  aREA ,A4,",
                                                 "CSP1,1,2,3,4,5,6,7,Other,A4,"});
    EXPECT_EQ(Import("DispatchableLoadPHEVGeneralInfoCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().front().text, "Continue to import may change all the existing data!\r\nContinue?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Import Data");
    // A unit of another type is accepted; another word gives mode 0 and index 0.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || ':' || ScheduleMode || ':' || IndexAreaRegion, ';') "
                          "FROM DispatchableLoad_PHEV")
                  .AsText(),
              "60:1:4;50:0:0");

    // An unknown area stops the import, naming the unit; the table comes back.
    const std::string before = Dump();
    const std::string bad = WriteFile("b.csv", {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "PHEV1,1,2,3,4,5,6,7,Area,A4,",
                                                "CSP1,1,2,3,4,5,6,7,Region,South,"});
    EXPECT_EQ(Import("DispatchableLoadPHEVGeneralInfoCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "RegionName is not valid: CSP1");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A short line is a system error naming file and line.
    EXPECT_EQ(Import("DispatchableLoadPHEVGeneralInfoCsv", WriteFile("s.csv", {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "PHEV1,1"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:s.csv line 3, the line has 2 fields, 10 expected");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// A field is needed when the reader comes to it: a short line whose unit or
// profile is unknown gets the name's message, and a line that ends before
// an unused schedule name is read.
TEST_F(StorageExchange, ShortLinesFailWhereTheyAreRead) {
    struct Case {
        const char* kind;
        std::string line;
        const char* box;  // "" when imported
    };
    const Case cases[] = {
        {"DispatchableLoadPHEVGeneralInfoCsv", "Nobody,1", "GeneratorName is not valid: Nobody"},
        {"DispatchableLoadPHEVGeneralInfoCsv", "PHEV1,1,2,3,4,5,6,7,Area",
         "System error:n.csv line 3, the line has 9 fields, 10 expected"},
        {"DispatchableLoadPHEVGeneralInfoCsv", "PHEV1,1,2,3,4,5,6,7,", ""},
        {"CSPStorageGeneralInfoCsv", "CSP1,1,Wind", "ShapeName is not valid: CSP1"},
        {"CSPStorageGeneralInfoCsv", "CSP1,1,Solar", "System error:n.csv line 3, the line has 3 fields, 18 expected"},
        {"CAESGeneralInfoCsv", "CAES1,1,1,1,1,1,1,1,1,1,1,1,Coal", "FuelName is not valid: CAES1"},
        {"VirtualBidGeneralInfoCsv", "Nobody", "GeneratorName is not valid: Nobody"},
        {"VirtualBidGeneralInfoCsv", "VB1", "System error:n.csv line 3, the line has 1 fields, 22 expected"},
        {"VirtualBidGeneralInfoCsv", "VB1,1,4", "System error:n.csv line 3, the line has 3 fields, 22 expected"},
        // A block's capacity or price left empty is no number.
        {"VirtualBidGeneralInfoCsv", "VB1,1,,5", "System error:n.csv line 3, Cap0: Type mismatch: '' is not a number"},
        {"VirtualBidGeneralInfoCsv", "VB1,1,5,#NULL#", "System error:n.csv line 3, Price0: Type mismatch: '#NULL#' is not a number"},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        const auto* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        ASSERT_NE(e, nullptr);
        const Outcome outcome = Import(c.kind, WriteFile("n.csv", {e->keyword, "h", c.line}));
        if (std::string(c.box).empty()) {
            EXPECT_EQ(outcome, Outcome::Imported) << c.line << ": " << m_prompt.Messages().back();
            continue;
        }
        EXPECT_EQ(outcome, Outcome::Failed) << c.line;
        EXPECT_EQ(m_prompt.Messages().back(), c.box) << c.line;
    }
    EXPECT_EQ(m_db.Scalar("SELECT GeneratorKey || ':' || ScheduleMode || ':' || IndexAreaRegion FROM DispatchableLoad_PHEV")
                  .AsText(),
              "60:0:0");
}

// A line's names are resolved before its values are read, each as the line
// writes it (a blank before a name makes another name); every box comes
// with the normal pointer.
TEST_F(StorageExchange, NamesFirstAsWrittenAndBoxesWithoutTheHourglass) {
    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) {
        events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size()));
    };
    struct Case {
        const char* kind;
        std::string line;
        const char* box;
    };
    const Case cases[] = {
        // StorageEfficiency is no number, and the profile is unknown.
        {"CSPStorageGeneralInfoCsv", "CSP1,1,Wind,1,1,1,1,1,x,1,1,1,1,1,1,1,,,", "ShapeName is not valid: CSP1"},
        {"CSPStorageGeneralInfoCsv", "CSP1,1,Solar,1,1,1,1,1,x,1,1,1,1,1,1,1,Area,A4,", "System error:"},
        {"DispatchableLoadPHEVGeneralInfoCsv", "PHEV1,1,2,3,4,5,6,7,Area, A4,", "LoadAreaName is not valid: PHEV1"},
        {"DispatchableLoadPHEVGeneralInfoCsv", " PHEV1,1,2,3,4,5,6,7,Area,A4,", "GeneratorName is not valid:  PHEV1"},
        {"CAESGeneralInfoCsv", "CAES1,1,1,1,1,1,1,1,1,1,1,1, Gas,1,1,,,1,", "FuelName is not valid: CAES1"},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        events.clear();
        m_prompt.ClearShown();
        const auto* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Import(c.kind, WriteFile("n.csv", {e->keyword, "h", c.line})), Outcome::Failed) << c.line;
        ASSERT_EQ(m_prompt.Shown().size(), 3u) << c.line;
        EXPECT_EQ(m_prompt.Shown().back().text.rfind(c.box, 0), 0u) << c.line << ": " << m_prompt.Shown().back().text;
        // A name's box under the hourglass, which goes after it; a system
        // error's box after the pointer is back.
        const bool system = std::string(c.box) == "System error:";
        EXPECT_EQ(events, (std::vector<std::string>{"on@2", system ? "off@2" : "off@3"})) << c.line;
    }
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(StorageExchange, VirtualBids) {
    std::string zeros;
    for (int i = 0; i < 18; ++i) zeros += ",0";
    const std::string before = Dump();
    EXPECT_EQ(Import("VirtualBidGeneralInfoCsv", WriteFile("v.csv", {"VIRTUAL_BID_GENERAL_INFO", "h", "VB1, 1,1,1" + zeros})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Virtual bid yype is not valid:  1");
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    // Block 0 of 0, 0: the VBType row only, later blocks ignored; capacity 0 with a price is stored.
    const std::string file = WriteFile(
        "w.csv", {"VIRTUAL_BID_GENERAL_INFO", "h", "VB1,2,0,0,5,5" + std::string(",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
                  "VB2,1,0,7" + zeros});
    EXPECT_EQ(Import("VirtualBidGeneralInfoCsv", file), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || Type || Value, ';') FROM VirtualBid").AsText(),
              "90VBType2.0;91VBType1.0;91CAP00.0;91PRICE07.0");

    // A unit without a "VBType" row is written as type 1.
    m_db.Execute("DELETE FROM VirtualBid WHERE GeneratorKey = 91 AND Type = 'VBType'");
    m_db.Execute("UPDATE VirtualBid SET Value = 2 WHERE GeneratorKey = 90");
    ASSERT_EQ(Export("VirtualBidGeneralInfoCsv", Path("out.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("out.csv"))[3].substr(0, 10), "VB2,1,0,7,");
}

}  // namespace
}  // namespace tq::test
