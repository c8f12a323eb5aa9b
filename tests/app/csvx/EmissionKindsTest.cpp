// Emission types, fuel and unit rates, groups and allowances.
#include "CsvxFixture.h"

#include "app/core/csvx/EmissionKinds.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Replaces the case's emission data with a small known set that the tests share. Type 0 (SO2) and
// type 1 (NOx) are fuel based, type 2 (CO2) is unit based. The three allowances use different
// group types: 0 points to area 4, 3 to emission group 5, and 2 is stored with group 0.
class EmissionExchange : public CsvxCase {
protected:
    void SetUp() override {
        // The base set-up runs first so that the deletes below also remove rows it leaves in these
        // tables.
        CsvxCase::SetUp();
        // The tables are emptied before the inserts because later checks count rows and look at
        // the last line of a file. Flags are stored as -1 for true and 0 for false.
        m_db.ExecuteScript(
            "DELETE FROM Fuel; DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Generator;"
            "DELETE FROM EmissionType; DELETE FROM EmissionFuel; DELETE FROM EmissionGroupDef;"
            "DELETE FROM EmissionGroup; DELETE FROM EmissionAllowance; DELETE FROM EmissionRateForSingleUnit;"
            "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (1, 'Coal', 0), (2, 'Gas', 0);"
            "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'North', 0);"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A4', 1);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES"
            " (10, 'U10', 1), (11, 'U11', 1), (20, 'H20', 2);"
            "INSERT INTO EmissionType (ID, Name, Monitor, Type) VALUES (0, 'SO2', -1, 0), (1, 'NOx', 0, 0),"
            " (2, 'CO2', -1, 1);"
            "INSERT INTO EmissionFuel (FuelID, EmissionID, Year, EmissionRate) VALUES (1, 0, 2020, 1.5), (2, 1, 0, 0.25);"
            "INSERT INTO EmissionRateForSingleUnit (GeneratorKey, EmissionID, FuelID, Year, CostAdder, NumBlock, MinCap,"
            " IncEmissionRate1, IncCap2, IncEmissionRate2) VALUES (10, 2, 1, 2020, 0.5, 2, 20, 900, 30, 950);"
            "INSERT INTO EmissionGroupDef (EmGroupID, EmissionID, EmGroupName) VALUES (5, 0, 'East');"
            "INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (5, 0, 10, 0.5),"
            " (5, 0, 11, 1);"
            "INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], StartDate,"
            " EndDate, [Tolerance(%)], CreditCost) VALUES (4, 0, 0, -1, 1000, '2020-01-01 00:00:00',"
            " '2020-12-31 00:00:00', 5, 0.25), (5, 3, 0, 0, 20, '2020-03-01 00:00:00', '2020-03-01 00:00:00', 0, 0),"
            " (0, 2, 2, -1, 7, '2021-01-01 00:00:00', '2021-06-30 00:00:00', 1, 2);");
    }
};

// A group or allowance line without its first field is passed over unread:
// its other fields may hold anything.
TEST_F(EmissionExchange, GroupAndAllowanceLinesWithoutAFirstFieldAreNotRead) {
    // One line has a blank first field, the other an empty one. The remaining fields hold text
    // such as nan and #x# that would not convert to a number or a date, so reading them would show
    // up as a failed import.
    const struct {
        const char* kind;
        const char* line;
    } cases[] = {{"EmissionGroupCsv", "\" \",nan,#x#,1e300,-inf"},
                 {"EmissionAllowanceCsv", ",\"A4\",nan,#x#,1e300,#soon#,-inf,nan,inf"}};
    for (const auto& c : cases) {
        // The snapshot is taken before the export, and the odd line is appended to the exported
        // file. The proper lines are therefore imported too, and must bring back the same rows.
        const std::string before = Dump();
        const std::string file = Path(std::string(c.kind) + ".csv");
        ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        auto lines = FileLines(file);
        lines.push_back(c.line);
        ASSERT_EQ(Import(c.kind, WriteFile("x.csv", lines)), Outcome::Imported) << c.kind << ": " << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.kind;
    }
}

TEST_F(EmissionExchange, EveryEmissionKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind :
         {"EmissionTypeCsv", "FuelEmissionRateCsv", "UnitEmissionRateCsv", "EmissionGroupCsv", "EmissionAllowanceCsv"}) {
        // Taken afresh for each kind, so a difference is reported against the kind that caused it
        // and not carried into the next pass.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        // The fuel-rate file holds fuel-based types only: CO2 (unit based) has no fuel rates here.
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // Row (2, 'CO2', -1, 1) is written in words: Monitor -1 becomes True and Type 1 becomes Unit
    // Based.
    EXPECT_EQ(FileLines(Path("EmissionTypeCsv.csv")).back(), "2,CO2,True,Unit Based");
    // Keys are written as names: generator 10 is U10, emission 2 is CO2, fuel 1 is Coal. The block
    // columns that the insert left out come out as 0.
    EXPECT_EQ(FileLines(Path("UnitEmissionRateCsv.csv")).back(), "U10,CO2,Coal,2020,0.5,2,20,900,30,950,0,0,0,0,0,0,0,0,0,0");
    // Six heading lines come first, so index 6 is the first allowance. Group 4 of type 0 is
    // written as the area name A4, and Enforced -1 as YES.
    EXPECT_EQ(FileLines(Path("EmissionAllowanceCsv.csv"))[6], "0,\"A4\",0,\"YES\",1000,\"1/1/2020\",\"12/31/2020\",5,0.25");
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // Single-precision rates are written with seven significant digits.
    m_db.ExecuteScript("UPDATE EmissionFuel SET EmissionRate = 0.1 + 0.2;"
                       "UPDATE EmissionRateForSingleUnit SET CostAdder = 0.123456789, IncCap2 = 1e-7;");
    ASSERT_EQ(Export("FuelEmissionRateCsv", Path("f.csv")), Outcome::Exported);
    // Cutting from the last comma compares the whole field, so a longer form such as 0.3000000001
    // would not pass.
    EXPECT_EQ(FileLines(Path("f.csv")).back().substr(FileLines(Path("f.csv")).back().rfind(',')), ",0.3");
    ASSERT_EQ(Export("UnitEmissionRateCsv", Path("u.csv")), Outcome::Exported);
    // 0.123456789 is rounded to 0.1234568, and 1e-7 is written with a capital E and a two-digit
    // exponent.
    EXPECT_EQ(FileLines(Path("u.csv")).back(), "U10,CO2,Coal,2020,0.1234568,2,20,900,1E-07,950,0,0,0,0,0,0,0,0,0,0");
}

TEST_F(EmissionExchange, TypesAndFuelRates) {
    // Covers loose spelling: blanks and lower case are accepted in the words, while "yes" and an
    // empty type test what happens to words the reader does not know.
    const std::string types = WriteFile("t.csv", {"\"EMISSION_TYPE\",\"x\"", "n", "e", "h", "7,Hg, true , fuel based ",
                                                  "8,Pb,yes,"});
    EXPECT_EQ(Import("EmissionTypeCsv", types), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().text, "Import successfully completed.");
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    // Reads as ID, Name, Monitor, Type. Hg gives 7, Hg, -1, 0; for Pb "yes" does not count as true
    // and gives 0, and the empty type gives 1. The three types of the set-up are gone, so the
    // import replaces the table.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || Name || Monitor || Type, ';') FROM EmissionType").AsText(),
              "7Hg-10;8Pb01");

    const std::string rates = WriteFile("r.csv", {"\"EMISSION_FUEL\",\"x\"", "e", "h", "Coal,Hg,2020,1", "Peat,Hg,2020,1",
                                                  "Coal,SO2,2020,1", "Gas,Hg,2021,-0.5"});
    // Three heading lines precede the data, so the refused lines are 5 to 7. SO2 is unknown here
    // because the type import above removed it. The queued No answers the question about opening
    // the log.
    EXPECT_EQ(Import("FuelEmissionRateCsv", rates, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Import partially completed.\r\nOpen log file?");
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              // Printed lines: the fields in print zones, then the message.
              (std::vector<std::string>{
                  "r.csv line 5: Peat          Hg            2020          1: Fuel cannot be found.",
                  "r.csv line 6: Coal          SO2           2020          1: Emission type cannot be found.",
                  "r.csv line 7: Gas           Hg            2021          -0.5: Emission rate should not be negative"}));
    // The two rates of the set-up are replaced and the one good line, Coal with Hg, is stored
    // although the import as a whole is Rejected.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM EmissionFuel").AsInt64(), 1);

    // A unit rate line: its first seven fields, then the message.
    const std::string unitRates = WriteFile("u.csv", {"\"EMISSION_RATE\",\"x\"", "e", "h",
                                                      "U10,Hg,Peat,2020,0.5,2,20,900,30,950,0,0,0,0,0,0,0,0,0,0"});
    EXPECT_EQ(Import("UnitEmissionRateCsv", unitRates, {MsgResult::No}), Outcome::Rejected);
    // The log holds this one line, so an import starts it anew instead of adding to the three
    // lines of the rates import. Fields are padded to 14 characters, as in "U10" followed by 11
    // blanks.
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              std::vector<std::string>{"u.csv line 4: U10           Hg            Peat          2020          "
                                       "0.5           2             20: Fuel cannot be found."});

    // An error of these readers shows its description alone: no title, no icon.
    const std::string badType = WriteFile("b.csv", {"\"EMISSION_TYPE\",\"x\"", "n", "e", "h", "70000,Hg,true,fuel based"});
    // Apart from blanks, the line differs from the accepted Hg line just in its ID. 70000 does not
    // fit a 16-bit integer, and the result is Failed, not Rejected with a log entry.
    EXPECT_EQ(Import("EmissionTypeCsv", badType), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error", 0), std::string::npos) << m_prompt.Shown().back().text;

    // A stop message after the table was emptied: the table comes back.
    m_db.Execute("DELETE FROM Fuel");
    // Taken after the fuels are deleted, so the comparison covers the import alone. EmissionFuel
    // still has the row stored above, which must survive the stop.
    const std::string before = Dump();
    EXPECT_EQ(Import("FuelEmissionRateCsv", rates), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Fuel is not defined. Input stops.");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The readers drop blanks around a word; a tab inside the quotes is part of
// the text: "\ttrue" is not TRUE, "\tYES" not YES, and a group keeps it in
// its name.
TEST_F(EmissionExchange, OnlyBlanksAroundQuotedWordsAreDropped) {
    // The first line has blanks inside the quotes and must be read as true and fuel based. The
    // second has a tab before "true" and one after "fuel based", so neither word is recognised.
    const std::string types = WriteFile("t.csv", {"\"EMISSION_TYPE\",\"x\"", "n", "e", "h",
                                                  "7,Hg,\" TRUE \",\" Fuel Based \"",
                                                  "8,Pb,\"\ttrue\",\"fuel based\t\""});
    ASSERT_EQ(Import("EmissionTypeCsv", types), Outcome::Imported) << m_prompt.Messages().back();
    // Pb falls back to Monitor 0 and Type 1, the same values that an unknown word and an empty
    // type give in TypesAndFuelRates.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(ID || Name || Monitor || Type, ';') FROM EmissionType").AsText(),
              "7Hg-10;8Pb01");
    // The type import left just Hg and Pb, and the group file below names SO2, so that type has to
    // be put back first.
    m_db.ExecuteScript("INSERT INTO EmissionType (ID, Name, Monitor, Type) VALUES (0, 'SO2', -1, 0);");
    const std::string groups = WriteFile("g.csv", {"\"EMISSION_GROUP\",\"x\"", "1", "2", "3", "4", "5", "\"\"", "h",
                                                   "9,\" \tWest \",\"SO2\",\"U10\",0.4"});
    ASSERT_EQ(Import("EmissionGroupCsv", groups), Outcome::Imported) << LogText();
    // From " \tWest " the outer blanks go and the tab stays, because trimming stops at the first
    // character that is not a blank.
    EXPECT_EQ(m_db.Scalar("SELECT EmGroupName FROM EmissionGroupDef").AsText(), "\tWest");
    const std::string allowances =
        WriteFile("a.csv", {"\"EMISSION_ALLOWANCE\",\"x\"", "1", "2", "3", "\"\",\"\"", "h",
                            "2,\"SYSTEM\",0,\" yes \",1,\"1/1/2020\",\"1/2/2020\",0,0",
                            "2,\"SYSTEM\",1,\"\tYES\",1,\"1/1/2020\",\"1/2/2020\",0,0"});
    ASSERT_EQ(Import("EmissionAllowanceCsv", allowances), Outcome::Imported) << LogText();
    // The inner query sorts by EmType so that the joined text has a fixed order. Emission type 0
    // has " yes " and is enforced with -1; emission type 1 has a tab before YES and gets 0.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(EmType || ':' || Enforced, ';') FROM (SELECT * FROM EmissionAllowance "
                          "ORDER BY EmType)")
                  .AsText(),
              "0:-1;1:0");
}

// Calls the reader and writer functions directly instead of going through the catalogue, so the
// queued answers and the opening question can be checked as well.
TEST_F(EmissionExchange, GroupsThroughThePublicReader) {
    const std::string file =
        WriteFile("g.csv", {"\"EMISSION_GROUP\",\"x\"", "1", "2", "3", "4", "5", "\"\"", "h", "9,\" West \",\"SO2\",\"U10\",0.4",
                            "9,\"Other\",\"NOx\",\"U11\",0.6", "9,\"West\",\"SO2\",\"H20\",1", "\" \",\"x\",\"SO2\",\"U10\",1"});
    // Answers are queued in the order they are asked for: Yes to the opening question, the file to
    // read, then No to opening the log.
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueuePath(file);
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_EQ(csvx::ImportEmissionGroup(m_env), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown()[0].title, "Import Emission Group");
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Critical);
    // Two rows of one ID: one definition (the first name and type), two members.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(EmGroupID || EmGroupName || EmissionID) FROM EmissionGroupDef").AsText(),
              "9West0");
    // Members keep the emission type of their own line: U10 has 0 from SO2 and U11 has 1 from NOx,
    // although both belong to group 9.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || ':' || EmissionID, ';') FROM EmissionGroup").AsText(),
              "10:0;11:1");
    // H20 exists in the Generator table but with GeneratorType 2, and the reader reports it as not
    // found; U10 and U11 have type 1 and are accepted. The line with a blank first field leaves no
    // log entry.
    EXPECT_EQ(LogText(), "g.csv line 11: \"9\",\"West\",\"SO2\",\"H20\",\"1\",\": Generator can't be found! \"\r\n");

    m_prompt.QueuePath(Path("out.csv"));
    EXPECT_EQ(csvx::ExportEmissionGroup(m_env), Outcome::Exported);
    // The writer names the group's own emission type on every member row.
    EXPECT_EQ(FileLines(Path("out.csv")).back(), "9,\"West\",\"SO2\",\"U11\",0.6");
}

TEST_F(EmissionExchange, Allowances) {
    const std::string file = WriteFile(
        "a.csv", {"\"EMISSION_ALLOWANCE\",\"x\"", "1", "2", "3", "\"\",\"\"", "h",
                  "2.5,\"Anything\",1.5,\"yes\",0.123456789,\"1/1/2020\",\"1/1/2020\",2.000000001,0.987654321",
                  "0,\"Nowhere\",0,\"NO\",10,\"1/1/2020\",\"2/1/2020\",0,0",
                  "1,\"North\",0,\"NO\",10,\"3/2/2020\",\"3/1/2020\",0,0",
                  "1,\"north\",0,\"NO\",10,\"3/2/2020\",\"3/1/2020 12:00\",0,0"});
    EXPECT_EQ(Import("EmissionAllowanceCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{
                  "a.csv line 8: \"Unmatched name : 'Nowhere'at record: \",\"0\",\"Nowhere\",\"0\",\"NO\",\"10\","
                  "\"1/1/2020\",\"2/1/2020\",\"0\",\"0\"",
                  "a.csv line 9: Begin Date > End Date for 'EmGroupID=1EmGroupOption=NorthEmType=0'"}));
    // Type 2 stores group 0 whatever its name; a name not found is logged and
    // stored with group 0; an end less than a day before the start is stored.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(EmGroupType || ':' || EmGroupID || ':' || Enforced, ';') "
                          "FROM EmissionAllowance")
                  .AsText(),
              "2:0:-1;0:0:0;1:1:0");
    // The type and the emission type are 32-bit integers: halves go to the even one.
    EXPECT_EQ(m_db.Scalar("SELECT EmType FROM EmissionAllowance WHERE EmGroupType = 2").AsText(), "2");
    // Allowance, tolerance and credit cost are single-precision reals.
    EXPECT_EQ(m_db.Scalar("SELECT \"Allowance(Ton)\" || '/' || \"Tolerance(%)\" || '/' || CreditCost FROM EmissionAllowance "
                          "WHERE EmGroupType = 2")
                  .AsText(),
              "0.1234568/2.0/0.9876543");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// The group writer joins and orders its rows itself: the file must hold what
// the joined query ordered by group and table order gives, also for members
// of groups, emissions or units that do not exist, groups out of order and
// a group without definition.
TEST_F(EmissionExchange, GroupRowsFollowTheOrderOfTheJoinedQuery) {
    // Five of the ten members can be joined. The others lack a unit (99 or NULL), a type (group 9
    // uses type 4), a definition (group 8) or an ID, as NULL never equals NULL in a join. Group
    // IDs are inserted out of order so that a writer that does not sort is noticed.
    m_db.ExecuteScript(
        "DELETE FROM EmissionGroupDef; DELETE FROM EmissionGroup;"
        "INSERT INTO EmissionGroupDef (EmGroupID, EmissionID, EmGroupName) VALUES (7, 1, ' West '), (3, 2, 'Zed'),"
        " (5, 0, 'East'), (9, 4, 'NoType'), (NULL, 0, 'NoID');"
        "INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (7, 1, 10, 0.5),"
        " (5, 0, 11, 1), (3, 2, 20, 0.25), (7, 1, 11, 0.75), (5, 0, 99, 1), (9, 4, 10, 1), (8, 0, 10, 1),"
        " (5, 0, 10, 0.125), (NULL, 0, 10, 1), (3, 2, NULL, 1);");
    ASSERT_EQ(Export("EmissionGroupCsv", Path("g.csv")), Outcome::Exported);
    // The reference result. Sorting by rowid within a group keeps the insertion order, so in group
    // 5 U11 comes before U10 although its key is higher.
    const auto rows = csvx::QueryRows(m_db,
                                      "SELECT d.EmGroupID, trim(d.EmGroupName), t.Name, g.GeneratorName, m.Percentage "
                                      "FROM EmissionGroup m INNER JOIN EmissionGroupDef d ON m.EmGroupID = d.EmGroupID "
                                      "INNER JOIN EmissionType t ON d.EmissionID = t.ID "
                                      "INNER JOIN Generator g ON m.GeneratorKey = g.GeneratorKey "
                                      "ORDER BY d.EmGroupID, m.rowid");
    // A fixed count keeps the comparison from passing on an empty result. The size check after it
    // protects the iterator arithmetic, which needs at least that many lines in the file.
    ASSERT_EQ(rows.size(), 5u);
    auto lines = FileLines(Path("g.csv"));
    ASSERT_GE(lines.size(), rows.size());
    // Drops the heading by keeping as many lines from the end as the query has rows, so the test
    // does not depend on the heading's length.
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(rows.size()));
    std::vector<std::string> expected;
    // Numbers go through XValue::Number and come out bare, names through XValue::Of and come out
    // quoted, which is the form the writer uses.
    for (const auto& r : rows)
        expected.push_back(csvx::QuotedLine({csvx::XValue::Number(r[0]), csvx::XValue::Of(r[1]), csvx::XValue::Of(r[2]),
                                            csvx::XValue::Of(r[3]), csvx::XValue::Number(r[4])}));
    EXPECT_EQ(lines, expected);
    // A literal line checks the format without the help of QuotedLine. Group 3 is defined second
    // but has to come first in the file.
    EXPECT_EQ(lines.front(), "3,\"Zed\",\"CO2\",\"H20\",0.25");
}

}  // namespace
}  // namespace tq::test
