// Pumped-storage units, plants, option-2 tables, hourly resources and the
// monthly schedules of both.
#include "CsvxFixture.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

// Gives the tests a small known case of one pumped-storage unit, one plant and two hourly
// resources. Each test drives exports and imports through the fixture's helpers and then checks
// three things: the outcome, the boxes shown, and the tables, either by a query or by comparing
// whole dumps. Within a test the steps share one database, so a later import often relies on rows
// an earlier one stored.
class StorageUnitExchange : public CsvxCase {
protected:
    // GoogleTest runs this before every test. The deletes come first so that the inserts meet no
    // earlier rows and the exact row counts and joined texts below hold.
    void SetUp() override {
        CsvxCase::SetUp();
        // Several values are chosen for particular checks. Unit 10 exists but has type 1, so it
        // can stand for a wrong kind of unit. The plant has equal start and end volumes, cycle 24
        // and curves 1, the values its import sets, or its round trip could not be unchanged. The
        // schedule of data type 7 runs from 1 to 12, so swapped months would show.
        m_db.ExecuteScript(
            "DELETE FROM Generator; DELETE FROM PumpedStorage; DELETE FROM PumpedStoragePlant; DELETE FROM Shape;"
            "DELETE FROM \"PS Option2 Monthly Mode\"; DELETE FROM \"PS Option2 Hourly Cap\"; DELETE FROM HourlyResource;"
            "DELETE FROM MonthlyVariableSchedule;"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (30, 'P30', 3), (40, 'W40', 4),"
            " (41, 'S41', 4), (10, 'U10', 1);"
            "INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'Wind', 'w.shp'), (2, 'Sun', 's.shp');"
            "INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PCapMin, GCapMin, PlantID,"
            " PumpingPrice, GeneratingPrice, ReserveContribution) VALUES (30, 0.75, 100, 90, 1000, 10, 9, 1, 20, 200, 1);"
            "INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, EndVolume,"
            " PlantEfficiency, PlantCapFactor, ScheduleMode, ScheduleCycle, LoadCurveID, PriceCurveID, CostBenefitRatio,"
            " FixedPumping) VALUES (1, 'Pond', 1, 5000, 100, 2500, 2500, 0.8, 0.5, 3, 24, 1, 1, 100, 0);"
            "INSERT INTO \"PS Option2 Monthly Mode\" (GeneratorKey, Year, Jan, Feb, Mar, Apr, May, June, July, Aug, Sept,"
            " Oct, Nov, Dec) VALUES (30, 2020, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1, 1, 1);"
            "INSERT INTO \"PS Option2 Hourly Cap\" (GeneratorKey, Mode, Hour1, Hour24) VALUES (30, 1, 50, 60);"
            "INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier,"
            " DispatchShapeID, CommitmentVariation, CommitmentPdf, DispatchVariation, DispatchPdf, Capacity, Spillage, Type)"
            " VALUES (40, 1, 1, 1.5, 1, 5, 1, 5, 1, 200, -1, 2), (41, 1, 2, 1, 2, 0, 0, 0, 0, 100, 0, 1);"
            "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10,"
            " V11, V12) VALUES (30, 7, 2020, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12), (30, 3, 2020, 1, 1, 1, 1, 1, 1, 1, 1,"
            " 1, 1, 1, 1), (40, 9, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2.5);");
    }
};

// Exports each kind and imports that same file, expecting no table to differ. Fixed lines are then
// checked as well, because a reader and a writer with the same mistake would still agree with each
// other.
TEST_F(StorageUnitExchange, EveryKindReadsBackItsOwnFileUnchanged) {
    for (const char* kind : {"PumpedStorageGeneralCsv", "PumpedStoragePlantCsv", "PumpedStorageMonthlyModeCsv",
                             "PumpedStorageHourlyCapCsv", "PumpedStorageMonthlyScheduleCsv", "HourlyResourceGeneralCsv",
                             "HourlyResourceMonthlyScheduleCsv"}) {
        // Taken before the export, so a change made by either direction counts as a difference.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        // An assertion rather than an expectation, since the import that follows has nothing to
        // read if the export fails.
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(FileLines(Path("PumpedStorageGeneralCsv.csv"))[0], "\"PS_GENERAL\",\"PS_GENERAL\"");
    // Index 2 is the first data line, after two head lines. The unit is written by name, and data
    // type 7 as a word in exactly this mix of cases.
    EXPECT_EQ(FileLines(Path("PumpedStorageMonthlyScheduleCsv.csv"))[2], "P30,Storage LEVEL,2020,1,2,3,4,5,6,7,8,9,10,11,12");
    // Unlike the pumped-storage schedule, this one has no year column: the twelve values follow
    // the data type directly. The 2.5 in last place shows that December ends the line.
    EXPECT_EQ(FileLines(Path("HourlyResourceMonthlyScheduleCsv.csv"))[2], "W40,DispatchCost,2,2,2,2,2,2,2,2,2,2,2,2.5");
    // Unit 41 comes before unit 40 here. Its type 1 is written as "Solar", and its commitment
    // shape appears as ID 2 followed by the name from Shape. The 24 characters compared end just
    // after "Sun".
    EXPECT_EQ(FileLines(Path("HourlyResourceGeneralCsv.csv"))[2].substr(0, 24), "41,\"S41\",\"Solar\",2,\"Sun\"");
}

TEST_F(StorageUnitExchange, OptionTwoTitles) {
    // The first and last boxes of an import have separate fields because their titles can differ:
    // the hourly kind opens with "Cap" and closes with "Capacity".
    const struct {
        const char* kind;
        const char* question;
        const char* closing;
        const char* exportError;
    } kinds[] = {
        {"PumpedStorageMonthlyModeCsv", "Import Pumped Storage - Monthly Mode", "Import Pumped Storage - Monthly Mode",
         "Export Pumped Storage - Monthly Mode"},
        {"PumpedStorageHourlyCapCsv", "Import Pumped Storage - Hourly Cap", "Import Pumped Storage - Hourly Capacity",
         "Export Pumped Storage - ourly Capacity"},
    };
    for (const auto& k : kinds) {
        const std::string file = Path(std::string(k.kind) + ".csv");
        ASSERT_EQ(Export(k.kind, file), Outcome::Exported) << k.kind;
        // Drops the boxes shown so far, so that front() below is the import's own first question.
        m_prompt.ClearShown();
        ASSERT_EQ(Import(k.kind, file), Outcome::Imported) << k.kind;
        EXPECT_EQ(m_prompt.Shown().front().title, k.question);
        EXPECT_EQ(m_prompt.Shown().back().text, "Importing successful!");
        EXPECT_EQ(m_prompt.Shown().back().title, k.closing);
        // The folder does not exist, so the file cannot be created and the export has to end in
        // its error box.
        EXPECT_EQ(Export(k.kind, Path("no such folder/x.csv")), Outcome::Failed) << k.kind;
        EXPECT_EQ(m_prompt.Shown().back().title, k.exportError);
    }
}

// The steps build on one another: plant 2, stored by the first import, is the plant that the
// general lines further down refer to.
TEST_F(StorageUnitExchange, PumpedStorageRules) {
    // A plant's end volume is its start volume; cycle 24, curves 1.
    const std::string plant = WriteFile("p.csv", {"\"PS_PLANT\",\"PS_PLANT\"", "n", "n", "h", "2,\"Lake\",3,10,1,7,0.9,0.4,4,90"});
    // The plant file has four lines ahead of its data, where the other kinds in these tests have
    // two.
    EXPECT_EQ(Import("PumpedStoragePlantCsv", plant), Outcome::Imported);
    // Joining the columns checks all five in one comparison. The single volume 7 of the line
    // appears twice, as 7.0 because volumes are stored as reals.
    EXPECT_EQ(m_db.Scalar("SELECT StartVolume || '/' || EndVolume || '/' || ScheduleCycle || '/' || LoadCurveID || '/' || "
                          "PriceCurveID FROM PumpedStoragePlant")
                  .AsText(),
              "7.0/7.0/24/1/1");
    // A row of a pumped-storage unit and a plant of the case is stored; a key
    // or a plant that names nothing refuses the file (the engine would stop
    // on it), naming line and column.
    const std::string general = WriteFile(
        "g.csv", {"\"PS_GENERAL\",\"PS_GENERAL\"", "h", "30,\"P30\",0.7,1,1,1,1,1,2,\"Lake\",1,1,1"});
    EXPECT_EQ(Import("PumpedStorageGeneralCsv", general), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT GeneratorKey FROM PumpedStorage").AsInt64(), 30);
    // Three ways to name nothing: key 99 is no generator at all, key 10 is a generator of another
    // type, and plant 9 does not exist although unit 30 does.
    const struct {
        const char* line;
        const char* named;
    } dangling[] = {
        {"99,\"X\",0.7,1,1,1,1,1,2,\"Lake\",1,1,1", "g.csv line 3, column 1 (GeneratorKey): '99' names no pumped-storage unit"},
        {"10,\"U10\",0.7,1,1,1,1,1,2,\"Lake\",1,1,1", "g.csv line 3, column 1 (GeneratorKey): '10' names no pumped-storage unit"},
        {"30,\"P30\",0.7,1,1,1,1,1,9,\"Lake\",1,1,1", "g.csv line 3, column 9 (PlantID): '9' names no pumped-storage plant"},
    };
    for (const auto& d : dangling) {
        SCOPED_TRACE(d.line);
        const std::string before = Dump();
        // Writes over g.csv, so the path held in general stays valid and the expected messages can
        // name the same file each time.
        WriteFile("g.csv", {"\"PS_GENERAL\",\"PS_GENERAL\"",
                            "\"GeneratorKey\",\"GeneratorName\",\"CycleEfficiency\",\"PCap\",\"GCap\",\"WeeklyEnergy\","
                            "\"PCapMin\",\"GCapMin\",\"PlantID\",\"PlantName\",\"PumpingPrice\",\"GeneratingPrice\","
                            "\"ReserveContribution\"",
                            d.line});
        EXPECT_EQ(Import("PumpedStorageGeneralCsv", general), Outcome::Failed);
        EXPECT_NE(m_prompt.Messages().back().find(d.named), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
    // Keys and plant IDs are 16-bit integers: a key beyond 32767 stops the
    // import with the system error, even for a pumped-storage unit.
    m_db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType) VALUES (40000, 'P40000', 3)");
    // The first line's unit was just inserted with type 3, so it cannot fail for lack of a unit,
    // only for its size. The second keeps the valid unit 30 and puts the oversized number in the
    // plant ID.
    for (const char* line : {"40000,\"P40000\",0.7,1,1,1,1,1,2,\"Lake\",1,1,1", "30,\"P30\",0.7,1,1,1,1,1,40000,\"Lake\",1,1,1"}) {
        SCOPED_TRACE(line);
        const std::string before = Dump();
        WriteFile("g.csv", {"\"PS_GENERAL\",\"PS_GENERAL\"", "h", line});
        EXPECT_EQ(Import("PumpedStorageGeneralCsv", general), Outcome::Failed);
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix. The rest of the message is left open.
        EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(before, Dump()), "");
    }
    // A new monthly-mode row is noted in its own log; the import still succeeds.
    const std::string mode = WriteFile("m.csv", {"\"PS_MONTHLYMODE\",\"x\"", "h", "030,2020,2,2,2,2,2,2,2,2,2,2,2,2",
                                                 "30,2021,1,1,1,1,1,1,1,1,1,1,1,1"});
    // The key "030" is read as 30, so the first line updates the existing 2020 row. Only the 2021
    // line adds a row.
    EXPECT_EQ(Import("PumpedStorageMonthlyModeCsv", mode), Outcome::Imported);
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // The whole log is compared: one entry, for the added row, and none for the updated one.
    EXPECT_EQ(ReadFile(Path("PS_MonthlyMode.txt")),
              "\"GeneratorKey: 30 not found in the [PS Option2 Monthly Mode] Table. Insert it into the table\"\r\n");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Year || ':' || Jan) FROM \"PS Option2 Monthly Mode\"").AsText(),
              "2020:2,2021:1");
}

// Type words and spillage flags are read without regard to case or surrounding blanks.
TEST_F(StorageUnitExchange, HourlyResourceTypesAndSpillage) {
    const std::string file = WriteFile(
        "h.csv", {"\"HR_GENERAL\",\"HR_GENERAL\"", "h", "40,\"W40\",\" solar \",1,\"\",1,1,\"\",1,0,0,0,0,10, #true# ",
                  "41,\"S41\",\"Others\",1,\"\",1,1,\"\",1,0,0,0,0,10,#FALSE#"});
    EXPECT_EQ(Import("HourlyResourceGeneralCsv", file), Outcome::Imported);
    // " solar " gives type 1 and "Others" type 3; " #true# " is stored as -1 and #FALSE# as 0.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || ':' || Type || ':' || Spillage) FROM HourlyResource").AsText(),
              "40:1:-1,41:3:0");
    // Type 5 has no word of its own and is exported as "Others". Since that word reads back as 3,
    // such a code does not survive a round trip.
    m_db.Execute("UPDATE HourlyResource SET Type = 5 WHERE GeneratorKey = 41");
    ASSERT_EQ(Export("HourlyResourceGeneralCsv", Path("out.csv")), Outcome::Exported);
    EXPECT_NE(FileLines(Path("out.csv"))[2].find("\"Others\""), std::string::npos);
    // A file that leaves out a unit with a row would take away the row a run
    // needs: refused naming the unit, and nothing changes.
    const std::string before = Dump();
    EXPECT_EQ(Import("HourlyResourceGeneralCsv",
                     WriteFile("w.csv", {"\"HR_GENERAL\",\"HR_GENERAL\"", "h",
                                         "40,\"W40\",\"Wind\",1,\"\",1,1,\"\",1,0,0,0,0,10,#TRUE#"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:w.csv has no line for unit 'S41' (GeneratorKey 41), whose row of "
                                          "HourlyResource a run needs; nothing was imported");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The hourly file lists both units even where only one matters, because a file that leaves out a
// unit with a row is refused.
TEST_F(StorageUnitExchange, NumbersAreSinglePrecision) {
    // Hourly-resource data and monthly schedules are stored as single-precision
    // reals; the schedules are written as such.
    ASSERT_EQ(Import("HourlyResourceGeneralCsv",
                     WriteFile("h.csv", {"\"HR_GENERAL\",\"HR_GENERAL\"", "h",
                                         "40,\"W40\",\"Wind\",1,\"\",1,1,\"\",1,0,0,0,0,0.123456789,#TRUE#",
                                         "41,\"S41\",\"Solar\",1,\"\",1,1,\"\",1,0,0,0,0,10,#FALSE#"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT Capacity FROM HourlyResource WHERE GeneratorKey = 40").AsText(), "0.1234568");
    // These are the single-precision neighbours of 0.1 and 1.1 spelled out as doubles. The export
    // must write them short again, as 0.1 and 1.1.
    m_db.Execute("UPDATE HourlyResource SET Capacity = 0.100000001490116, DispatchMultiplier = 1.10000002384186 "
                 "WHERE GeneratorKey = 41");
    ASSERT_EQ(Export("HourlyResourceGeneralCsv", Path("hr.csv")), Outcome::Exported);
    EXPECT_NE(ReadFile(Path("hr.csv")).find(",1.1,0,0,0,0,0.1,#FALSE#"), std::string::npos) << ReadFile(Path("hr.csv"));
    ASSERT_EQ(Import("PumpedStorageMonthlyScheduleCsv",
                     WriteFile("g.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h",
                                         "P30,storage level,2021,0.123456789,5,5,5,5,5,5,5,5,5,5,5"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT V1 FROM MonthlyVariableSchedule WHERE GeneratorKey = 30 AND DataTypeID = 7").AsText(),
              "0.1234568");
    // Set by SQL, the value skips the import's rounding and is stored in full, so the 0.9876543
    // expected below must come from the export.
    m_db.Execute("UPDATE MonthlyVariableSchedule SET V2 = 0.987654321 WHERE GeneratorKey = 30 AND DataTypeID = 7");
    ASSERT_EQ(Export("PumpedStorageMonthlyScheduleCsv", Path("s.csv")), Outcome::Exported);
    EXPECT_NE(ReadFile(Path("s.csv")).find(",2021,0.1234568,0.9876543,5,"), std::string::npos) << ReadFile(Path("s.csv"));
}

// The year goes into a 16-bit column: a fraction is rounded half to even as
// the column takes it; a year outside the column's range or no number stops
// the import and changes nothing.
TEST_F(StorageUnitExchange, MonthlyScheduleYearIsASixteenBitWhole) {
    // The two halves tell the rounding rules apart: rounding half up would make 2020.5 into 2021,
    // and cutting off the fraction would make 2021.5 into 2021.
    const struct {
        const char* year;
        const char* stored;  // nullptr: refused
    } cases[] = {{"2020", "2020"}, {" 2019 ", "2019"}, {"2020.5", "2020"}, {"2021.5", "2022"}, {"40000", nullptr}, {"", nullptr},
                 {"20x", nullptr}};
    for (const auto& c : cases) {
        const std::string before = Dump();
        const Outcome got = Import("PumpedStorageMonthlyScheduleCsv",
                                   WriteFile("y.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h",
                                                       std::string("P30,VOMCost,") + c.year + ",1,1,1,1,1,1,1,1,1,1,1,1"}));
        if (c.stored == nullptr) {
            EXPECT_EQ(got, Outcome::Failed) << c.year;
            EXPECT_EQ(DumpDifference(before, Dump()), "") << c.year;
            // A refused case leaves the row of the previous case in place, so the year query below
            // would read a stale value.
            continue;
        }
        ASSERT_EQ(got, Outcome::Imported) << c.year;
        const db::Value year =
            m_db.Scalar("SELECT Year FROM MonthlyVariableSchedule WHERE GeneratorKey = 30 AND DataTypeID = 1");
        // The text alone could not tell a stored integer from the same digits stored as text.
        EXPECT_EQ(year.Type(), db::ValueType::Integer) << c.year;
        EXPECT_EQ(year.AsText(), c.stored) << c.year;
    }
}

// All names and data types are checked before anything is stored, and every bad line is logged
// instead of stopping at the first.
TEST_F(StorageUnitExchange, MonthlySchedulesCheckNamesAndWordsFirst) {
    const std::string before = Dump();
    const std::string bad = WriteFile("b.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h",
                                                "P99,VOMCost,2020,1,1,1,1,1,1,1,1,1,1,1,1",
                                                "P30,Head,2020,1,1,1,1,1,1,1,1,1,1,1,1"});
    EXPECT_EQ(Import("PumpedStorageMonthlyScheduleCsv", bad, {MsgResult::No}), Outcome::Failed);
    // Each entry puts the offending word first, so the second line reads "Head,P30" although the
    // file has "P30,Head".
    EXPECT_EQ(FileLines(Path("Import_Log.txt")),
              (std::vector<std::string>{"b.csv line 3, column 1: Invalid generator name: P99,VOMCost,2020,1",
                                        "b.csv line 4, column 2: Invalid data type: Head,P30,2020,1"}));
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // " storage level " gives 7; the rows of data type 3 stay.
    const std::string good = WriteFile("g.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h",
                                                 "P30, storage level ,2021,5,5,5,5,5,5,5,5,5,5,5,5"});
    EXPECT_EQ(Import("PumpedStorageMonthlyScheduleCsv", good), Outcome::Imported);
    // The 2020 row of type 7 is gone: an import replaces the rows of the types it carries and does
    // not merge years.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(DataTypeID || ':' || Year, ',') FROM MonthlyVariableSchedule "
                          "WHERE GeneratorKey = 30")
                  .AsText(),
              "3:2020,7:2021");
    // A value that is no number stops the import; everything comes back.
    const std::string now = Dump();
    // The bad value stands in the last month, after a valid name, data type and eleven good
    // numbers, so only the number conversion can refuse the line.
    EXPECT_EQ(Import("HourlyResourceMonthlyScheduleCsv",
                     WriteFile("h.csv", {"HOURLY_RESOURCE_MONTHLY_SCHEDULE", "h", "W40,VOMCost,1,1,1,1,1,1,1,1,1,1,1,x"})),
              Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:h.csv line 3, M12: 'x' is not a number");
    EXPECT_EQ(DumpDifference(now, Dump()), "");
    // A line given twice is stored twice; a file of its two head lines alone
    // empties the schedules the kind carries.
    const std::string twice = "P30,VOMCost,2022,1,1,1,1,1,1,1,1,1,1,1,1";
    ASSERT_EQ(Import("PumpedStorageMonthlyScheduleCsv",
                     WriteFile("t.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h", twice, twice})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = 30 AND DataTypeID = 1")
                  .AsInt64(),
              2);
    ASSERT_EQ(Import("PumpedStorageMonthlyScheduleCsv", WriteFile("e.csv", {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    // Type 3 survives even the empty file, as it is not among the types this kind carries.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(DataTypeID || ':' || Year, ',') FROM MonthlyVariableSchedule "
                          "WHERE GeneratorKey = 30")
                  .AsText(),
              "3:2020");
}

// The monthly schedule readers put the pointer (on for their second pass)
// back before their system-error box.
TEST_F(StorageUnitExchange, MonthlySchedulesPointerBackBeforeErrorBox) {
    std::vector<std::string> events;
    // Notes each pointer change with the number of boxes shown by then, which gives the order of
    // pointer and boxes without a clock.
    m_env.hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    // Names and data types are valid, so the first pass succeeds and the failure falls in the
    // second, while the pointer is on.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"PumpedStorageMonthlyScheduleCsv",
         {"PUMPED_STORAGE_MONTHLY_SCHEDULE", "h", "P30,VOMCost,2020,1,1,1,1,1,1,1,1,1,1,1,x"}},
        {"HourlyResourceMonthlyScheduleCsv",
         {"HOURLY_RESOURCE_MONTHLY_SCHEDULE", "h", "W40,VOMCost,1,1,1,1,1,1,1,1,1,1,1,x"}},
    };
    for (const auto& [kind, lines] : cases) {
        events.clear();
        m_prompt.ClearShown();
        EXPECT_EQ(Import(kind, WriteFile("x.csv", lines)), Outcome::Failed) << kind;
        ASSERT_EQ(m_prompt.Shown().size(), 3u) << kind;
        EXPECT_EQ(m_prompt.Shown().back().text.rfind("System error:", 0), 0u) << m_prompt.Shown().back().text;
        // Of the three boxes, two come before the pointer goes on. It is off again while the count
        // is still 2, so before the third, the error box; "off@3" would mean the box came first.
        EXPECT_EQ(events, (std::vector<std::string>{"on@2", "off@2"})) << kind;
    }
}

}  // namespace
}  // namespace tq::test
