// Area-level shares of bus loads, base loads and bus load distributions.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class BusLoadExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Bus; DELETE FROM LoadArea; DELETE FROM Region; DELETE FROM PSSELoad; DELETE FROM BusLoadDist;"
            "DELETE FROM BusLoadDistDef;"
            "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'East');"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'North', 1);"
            "INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (10, 'A', 1), (20, 'B', 1), (30, 'C', 1);"
            "INSERT INTO PSSELoad (BusID, LoadID, Status, PL, IP, YP, PercentNILA, MWAdderNILA) VALUES"
            " (10, '1', -1, 50, 0, 0, 100, 0), (10, '2', 0, 20, 0, 0, 100, 0), (20, '1', -1, 30, 5, NULL, 40, 2.5);"
            "INSERT INTO BusLoadDistDef (Name, Month, TOU) VALUES ('Summer', 7, 1);"
            "INSERT INTO BusLoadDist (Name, BusID, LoadID, PTotal, Status) VALUES ('Summer', 10, '1', 45, -1),"
            " ('Summer', 20, '1', 33.5, 0);");
    }
};

TEST_F(BusLoadExchange, FilesReadBackTheirOwnData) {
    const std::string before = Dump();
    ASSERT_EQ(Export("AreaLevelLoadCsv", Path("al.csv")), Outcome::Exported);
    ASSERT_EQ(Import("AreaLevelLoadCsv", Path("al.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Import Successful. ");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    EXPECT_EQ(FileLines(Path("al.csv"))[8], "10,\"A\",100,0");
    EXPECT_EQ(FileLines(Path("al.csv"))[9], "20,\"B\",40,2.5");

    ASSERT_EQ(Export("BusLoadDistributionCsv", Path("d.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("d.csv")),
              (std::vector<std::string>{"DistName, BusID, BusName, LoadID, LoadArea, Region, PTotal, Status",
                                        "Base, 10,A,1,North,East,50,-1", "Base, 10,A,2,North,East,20,0",
                                        "Base, 20,B,1,North,East,35,-1", "Summer,10,A,1,North,East,45,True",
                                        "Summer,20,B,1,North,East,33.5,False"}));
    // No question: the file is read at once; base loads become PL = PL + IP + YP, IP = 0 and YP = 0.
    m_prompt.QueuePath(Path("d.csv"));
    const auto* e = csvx::ExchangeCatalogue().FindKind("BusLoadDistributionCsv");
    ASSERT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Import successfully.");
    EXPECT_EQ(m_db.Scalar("SELECT PL || '|' || IP || '|' || coalesce(YP, 'null') FROM PSSELoad WHERE BusID = 20").AsText(),
              "35.0|0.0|0.0");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || BusID || LoadID || PTotal || Status) FROM BusLoadDist").AsText(),
              "Summer10145.0-1,Summer20133.50");
}

// The pointer is back before the box of a failing record, as before the success box.
TEST_F(BusLoadExchange, DistributionPointerIsBackBeforeEveryClosingBox) {
    const auto* e = csvx::ExchangeCatalogue().FindKind("BusLoadDistributionCsv");
    for (const char* record : {"Summer,10,A,1,x,y,5,True", "Summer,ten,A,1,x,y,5,True"}) {
        std::vector<std::string> pointer;
        m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
        m_prompt.ClearShown();
        m_prompt.QueuePath(WriteFile("p.csv", {"h", record}));
        csvx::StartImport(m_env, *e, e->item);
        m_env.hourglass = {};
        // The open dialog, then the closing box.
        ASSERT_EQ(m_prompt.Shown().size(), 2u) << record;
        EXPECT_EQ(pointer, (std::vector<std::string>{"on@1", "off@1"})) << record << ": " << m_prompt.Messages().back();
    }
}

TEST_F(BusLoadExchange, MissingBaseLoadsAreLoggedAndNothingElseIsLost) {
    const std::string file = WriteFile("d.csv", {"h", " base , 10,A, 2 ,x,y,12,0", "Base, 42,Z,1,x,y,5,-1", "0,10,A,1,x,y,1,0",
                                                 "Winter,30,C,1,x,y,7,True", "Winter,99,Q,1,x,y,3,True"});
    const auto* e = csvx::ExchangeCatalogue().FindKind("BusLoadDistributionCsv");
    m_prompt.QueuePath(file);
    m_prompt.QueueAnswer(MsgResult::No);
    ASSERT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Rejected);
    EXPECT_EQ(LogText(), "d.csv line 3: Load 1 at bus 42 cannot be found: Base,42,Z,1,x,y,5,-1\r\n");
    // The question that offers the log is untitled, as this reader's other boxes.
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    EXPECT_EQ(m_db.Scalar("SELECT PL FROM PSSELoad WHERE BusID = 10 AND LoadID = '2'").AsDouble(), 12);
    // A distribution line naming a bus the case lacks is stored as it stands.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || BusID || PTotal) FROM BusLoadDist").AsText(),
              "Winter307.0,Winter993.0");

    // A status that is no number: the error names file and line; the table keeps its rows.
    const std::string before = Dump();
    const std::string bad = WriteFile("d2.csv", {"h", "Winter,30,C,1,x,y,7,True", "Winter,x,C,1,x,y,7,True"});
    m_prompt.QueuePath(bad);
    EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "d2.csv line 3, BusID: Type mismatch: 'x' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A distribution's name of more than 50 characters, or a load identifier
    // of more than 2, does not fit its column: the import stops there.
    for (const std::string& line : {std::string(51, 'W') + ",30,C,1,x,y,7,True", std::string("Winter,30,C,123,x,y,7,True")}) {
        const std::string wide = WriteFile("d3.csv", {"h", "Winter,30,C,1,x,y,7,True", line});
        m_prompt.QueuePath(wide);
        EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), Outcome::Failed) << line;
        EXPECT_EQ(m_prompt.Messages().back().rfind("d3.csv line 3, ", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << line;
    }

    // An area-level record sets every load of its bus.
    const std::string al = WriteFile("al.csv", {"\"AREALEVEL_LOAD\",\"x\"", "", "", "", "", "", "\"\"", "h", "10,\"A\",25,1",
                                                "\"\",\"\",1,1"});
    ASSERT_EQ(Import("AreaLevelLoadCsv", al), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(PercentNILA || '/' || MWAdderNILA) FROM PSSELoad WHERE BusID = 10").AsText(),
              "25.0/1.0,25.0/1.0");
    // A bus without loads changes nothing and is not reported; the other records are taken.
    const std::string none = WriteFile("al2.csv", {"\"AREALEVEL_LOAD\",\"x\"", "", "", "", "", "", "\"\"", "h", "10,\"A\",20,1",
                                                   "30,\"C\",5,5"});
    ASSERT_EQ(Import("AreaLevelLoadCsv", none), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Import Successful. ");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(BusID || ':' || PercentNILA || '/' || MWAdderNILA) FROM PSSELoad").AsText(),
              "10:20.0/1.0,10:20.0/1.0,20:40.0/2.5");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

TEST_F(BusLoadExchange, AreaLevelLoadCountsItsRecordsOnTheStatusPanel) {
    std::vector<std::string> lines{"\"AREALEVEL_LOAD\",\"x\"", "", "", "", "", "", "\"\"", "h"};
    for (int i = 0; i < 250; ++i) lines.push_back("10,\"A\",50,0");
    const std::string file = WriteFile("al.csv", lines);
    std::vector<std::pair<std::string, bool>> panel;
    std::size_t boxesBeforeHide = 0;
    m_env.statusPanel = [&](const std::string& text, bool visible) {
        panel.emplace_back(text, visible);
        if (!visible) boxesBeforeHide = m_prompt.Messages().size();
    };
    ASSERT_EQ(Import("AreaLevelLoadCsv", file), Outcome::Imported);
    ASSERT_EQ(panel.size(), 5u);
    // Shown as the records start, then the count.
    EXPECT_EQ(panel[0], std::make_pair(std::string(), true));
    EXPECT_EQ(panel[1].first, "Has imported    100 records.");
    EXPECT_EQ(panel[2].first, "Has imported    200 records.");
    EXPECT_EQ(panel[3].first, "Has imported    250 records.");
    EXPECT_FALSE(panel[4].second);
    // The count stays on the panel until the success box has been answered.
    EXPECT_EQ(m_prompt.Messages().back(), "Import Successful. ");
    EXPECT_EQ(boxesBeforeHide, m_prompt.Messages().size());
}

TEST_F(BusLoadExchange, FieldsConvertAsTheirColumnsDo) {
    // Area-level multiplier and adder are strict singles: an empty field is
    // no number and stops the import, naming file, line and column; the
    // writer's own #NULL# reads back null.
    struct Share {
        std::string multiplier, adder;
        const char* stored;  // PercentNILA/MWAdderNILA of bus 20, or the error
    };
    const std::vector<Share> shares{
        {"12.5", "1E-09", "12.5/1.0e-09"},
        {"#NULL#", "3", "null/3.0"},
        {"", "3", "System error:al.csv line 9, Multiplier(%): Type mismatch: '' is not a number"},
        {"7", "  ", "System error:al.csv line 9, Adder(MW): Type mismatch: '' is not a number"},
        {"abc", "3", "System error:al.csv line 9, Multiplier(%): Type mismatch: 'abc' is not a number"},
    };
    for (const Share& c : shares) {
        const std::string file = WriteFile("al.csv", {"\"AREALEVEL_LOAD\",\"x\"", "", "", "", "", "", "\"\"", "h",
                                                      "20,\"B\"," + c.multiplier + "," + c.adder});
        const std::string before = Dump();
        const Outcome got = Import("AreaLevelLoadCsv", file);
        if (std::string(c.stored).starts_with("System error:")) {
            EXPECT_EQ(got, Outcome::Failed) << c.multiplier << "," << c.adder;
            EXPECT_EQ(m_prompt.Messages().back(), c.stored);
            EXPECT_EQ(DumpDifference(before, Dump()), "");
        } else {
            ASSERT_EQ(got, Outcome::Imported) << c.multiplier << "," << c.adder << ": " << m_prompt.Messages().back();
            EXPECT_EQ(m_db.Scalar("SELECT coalesce(PercentNILA, 'null') || '/' || coalesce(MWAdderNILA, 'null') FROM "
                                  "PSSELoad WHERE BusID = 20")
                          .AsText(),
                      c.stored);
        }
    }

    // Single-precision loads are written in their seven-digit general form.
    m_db.Execute("UPDATE PSSELoad SET PL = 1e-9, IP = 0, YP = 0 WHERE BusID = 20");
    m_db.Execute("UPDATE BusLoadDist SET PTotal = 0.1 + 2e-9 WHERE BusID = 20");
    ASSERT_EQ(Export("BusLoadDistributionCsv", Path("d.csv")), Outcome::Exported);
    const auto lines = FileLines(Path("d.csv"));
    EXPECT_EQ(lines[3], "Base, 20,B,1,North,East,1E-09,-1");
    EXPECT_EQ(lines[5], "Summer,20,B,1,North,East,0.1,False");
}


}  // namespace
}  // namespace tq::test
