// Holidays and shift-factor recording hours: round trips, the first holiday
// kept, the keyword tests, and a failing line that leaves the table as it was.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using csvx::Outcome;

// Drives CSV export and import of four kinds of data (holidays, shift-factor hours, loss monitors,
// conditional constraints) against database tables that two fixtures clear and seed before each
// test. A test exports or hand-writes a file, imports it, then looks at the outcome, the last
// message box, the log text and the table contents. Failing imports are judged by a dump taken
// before and compared after, where an empty difference means nothing changed. Steps inside one
// test build on each other: what the last successful import left is the state the next failing one
// must keep, so reordering them changes what is proved.
class MiscellaneousExchange : public CsvxCase {
protected:
    void SetUp() override {
        // Runs first, so that the deletes below also clear whatever the base set-up may have put
        // into these two tables.
        CsvxCase::SetUp();
        // The holiday dates are text: 'first Monday' is no calendar date and still has to survive
        // the round trip as it stands.
        m_db.ExecuteScript("DELETE FROM Holiday; DELETE FROM GSFRecordTime;"
                           "INSERT INTO Holiday (Name, Date) VALUES ('New Year', '1/1/2021'), ('Labor Day', 'first Monday');");
        // The later date goes in first, so a file in date order shows that the export sorts. One
        // date is a plain day and the other carries 13:30, which covers both ways a date is
        // written.
        m_db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 5), (?2, 17)",
                     {db::Value(OleDateTime(2021, 3, 5)), db::Value(OleDateTime(2021, 1, 2, 13, 30, 0))});
    }
};

TEST_F(MiscellaneousExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"HolidayDefinitionCsv", "GSFRecordTimeCsv"}) {
        // Taken anew for each kind, so a difference points at the kind just imported and not at
        // the one before.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    // The holiday file quotes its two head lines but not its records, and New Year stays ahead of
    // Labor Day, so the records are not sorted by name.
    EXPECT_EQ(FileLines(Path("HolidayDefinitionCsv.csv")),
              (std::vector<std::string>{"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", "New Year,1/1/2021",
                                        "Labor Day,first Monday"}));
    // Here the head lines carry no quotes. 1/2/2021 comes before 3/5/2021 although it was inserted
    // second, and the time of day is written only for the date that has one.
    EXPECT_EQ(FileLines(Path("GSFRecordTimeCsv.csv")),
              (std::vector<std::string>{"GSF_RECORD_TIME", "Date,Hour", "1/2/2021 1:30:00 PM,17", "3/5/2021,5"}));
}

TEST_F(MiscellaneousExchange, KeywordTestsTrimmingAndFailingLines) {
    // Blanks sit on both sides of each field. The result below holds Xmas alone, so the import
    // trims the fields and also replaces the two seeded holidays.
    const std::string holidays = WriteFile("h.csv", {"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", " Xmas , 12/25/2021 "});
    ASSERT_EQ(Import("HolidayDefinitionCsv", holidays), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || '|' || Date) FROM Holiday").AsText(), "Xmas|12/25/2021");
    // A holiday import that succeeds ends without a message: the last box is its question.
    EXPECT_EQ(m_prompt.Messages().back(), "Are you sure to continue?");

    // The shift-factor keyword may stand anywhere in line 1; a line 1
    // without it changes nothing.
    const std::string late = WriteFile("g.csv", {"x GSF_RECORD_TIME", "Date,Hour", "3/5/2021,1"});
    ASSERT_EQ(Import("GSFRecordTimeCsv", late), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Hour) FROM GSFRecordTime").AsText(), "1");
    // This one snapshot serves every failing import down to the file without its header line, so
    // no import that succeeds may be put between here and the last comparison with it.
    const std::string before = Dump();
    const std::string none = WriteFile("n.csv", {"GSF_RECORD, TIME", "Date,Hour", "3/5/2021,2"});
    EXPECT_EQ(Import("GSFRecordTimeCsv", none), Outcome::Failed);
    EXPECT_EQ(m_prompt.Shown().back().text, "The selected import file is not in proper format.");
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    // A failing line: the pointer is back before the error box.
    std::vector<std::string> pointer;
    // Each change of the pointer is noted with the number of boxes shown by then, which turns the
    // order of pointer and boxes into text that can be compared.
    m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    // The counts in the callback start from zero only because the boxes of the earlier imports are
    // dropped here.
    m_prompt.ClearShown();
    const std::string bad = WriteFile("b.csv", {"GSF_RECORD_TIME", "Date,Hour", "3/5/2021,1", "someday,2"});
    EXPECT_EQ(Import("GSFRecordTimeCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:b.csv line 4, Date: 'someday' is not a date");
    // Two boxes come up before the pointer turns busy. It goes back at the same count, so the
    // error is the third box; had the box come first, the entry would read off@3.
    EXPECT_EQ(pointer, (std::vector<std::string>{"on@2", "off@2"}));
    // The callback holds a reference to the local list, so it is taken out before the list goes
    // out of scope; the imports below also no longer add to it.
    m_env.hourglass = {};
    // The last record has a name and no date. The good record before it must not get in either,
    // which the dump comparison below confirms.
    const std::string cut = WriteFile("c.csv", {"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", "A,1/1/2022", "\"B\""});
    EXPECT_EQ(Import("HolidayDefinitionCsv", cut), Outcome::Failed);
    // A search from the end limited to position 0 can match only at the start, so this tests the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(m_prompt.Messages().back().rfind("ImportHolidayDefinition error:", 0), 0u);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A file of its head lines alone empties the times; a shorter one is read past its end.
    EXPECT_EQ(Import("GSFRecordTimeCsv", WriteFile("s.csv", {"GSF_RECORD_TIME"})), Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("Input past end of file"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    EXPECT_EQ(Import("GSFRecordTimeCsv", WriteFile("e.csv", {"GSF_RECORD_TIME", "Date,Hour"})), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM GSFRecordTime").AsInt64(), 0);
    // The hour goes into its Long column rounded half to even.
    const std::string halves = WriteFile("r.csv", {"GSF_RECORD_TIME", "Date,Hour", "3/5/2021,2.5", "3/6/2021,3.5"});
    ASSERT_EQ(Import("GSFRecordTimeCsv", halves), Outcome::Imported) << m_prompt.Messages().back();
    // 2.5 goes to 2 and 3.5 to 4, where rounding halves up would give 3 and 4. The type is read as
    // well, to show that a whole number is stored, and the inner query fixes the order of the
    // joined text.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(typeof(Hour) || ':' || Hour, ' ') FROM "
                          "(SELECT Hour FROM GSFRecordTime ORDER BY Date)").AsText(),
              "integer:2 integer:4");
}

// Each line after the header is one record split at every comma: fields
// after the hour are not read, while an empty line, a line without an hour
// and a date in # marks stop the import with the hours as they were.
TEST_F(MiscellaneousExchange, ShiftFactorLinesAreSplitAtEveryComma) {
    ASSERT_EQ(Import("GSFRecordTimeCsv", WriteFile("x.csv", {"GSF_RECORD_TIME", "Date,Hour", "3/5/2021,7,extra,9",
                                                             "3/6/2021,8,"})),
              Outcome::Imported)
        << m_prompt.Messages().back();
    // The third and fourth fields of the first record and the empty third field after the trailing
    // comma in the second are passed over. These two hours are also what the failing files below
    // must leave in place.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Hour) FROM (SELECT Hour FROM GSFRecordTime ORDER BY Date)").AsText(),
              "7,8");
    const struct {
        std::vector<std::string> records;
        const char* message;
    } failing[] = {
        {{"3/5/2021,1", "", "3/6/2021,2"}, "System error:f.csv line 4, the line is empty, a date and an hour expected"},
        {{"3/5/2021,1", "3/6/2021,2", ""}, "System error:f.csv line 5, the line is empty, a date and an hour expected"},
        {{"3/5/2021,1", "  "}, "System error:f.csv line 4, the line is empty, a date and an hour expected"},
        {{"3/5/2021"}, "System error:f.csv line 3, the line has 1 field, 2 expected"},
        {{"#3/5/2021#,4"}, "System error:f.csv line 3, Date: '#3/5/2021#' is not a date"},
        {{"3/5/2021,"}, nullptr},
    };
    for (const auto& c : failing) {
        const std::string before = Dump();
        std::vector<std::string> lines{"GSF_RECORD_TIME", "Date,Hour"};
        lines.insert(lines.end(), c.records.begin(), c.records.end());
        EXPECT_EQ(Import("GSFRecordTimeCsv", WriteFile("f.csv", lines)), Outcome::Failed) << c.records.back();
        if (c.message) EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(m_prompt.Shown().back().title, "");
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.records.back();
    }
}

// Seeds one area, one region and one generator, so that the element names in the constraint rows
// can be found, together with loss monitors for the area and the region. The monitor IDs 3 and 8
// matter: a later check relies on 8 being the highest.
class LossAndConditionalExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM LossInterface; DELETE FROM ConditionalConstraint; DELETE FROM LoadArea; DELETE FROM Generator;"
            "DELETE FROM Region;"
            "INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'EAST');"
            "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1');"
            "INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (10, 'GEN_A');"
            "INSERT INTO LossInterface (LossInterfaceID, LossInterfaceName, Monitored) VALUES (3, 'EAST_Area', -1),"
            " (8, 'R1_Region', 0);"
            "INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName,"
            " Coefficient) VALUES ('CC1', 'IF', '1', 'GENERATOR', 'MW', 'GEN_A', 0.5), ('CC1', 'THEN', '1', 'AREA',"
            " 'LOAD', 'EAST', -2), ('CC1', 'THEN', '1', 'RIGHT HAND SIDE', '', '', 100);");
    }
};

TEST_F(LossAndConditionalExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    // Joins names and flags in name order and leaves the IDs out, so the text stays the same when
    // the entries are replaced under new IDs. The seeded rows give EAST_Area-1,R1_Region0.
    const auto monitors = [&] {
        return m_db.Scalar("SELECT group_concat(LossInterfaceName || Monitored) FROM (SELECT * FROM LossInterface "
                           "ORDER BY LossInterfaceName)").AsText();
    };
    const std::string entries = monitors();
    for (const char* kind : {"LossMonitorCsv", "ConditionalConstraintCsv"}) {
        // Taken inside the loop because the loss monitor import changes the IDs; the constraint
        // round has to be compared with the state after that.
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file) << LogText();
        // The loss monitors are replaced whole: the same names and flags as new entries.
        if (std::string(kind) != "LossMonitorCsv") EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(monitors(), entries);
    // The re-imported entries get IDs above the old highest one, so numbers of deleted entries are
    // not used again.
    EXPECT_EQ(m_db.Scalar("SELECT min(LossInterfaceID) > 8 FROM LossInterface").AsInt64(), 1);
    // Index 4 is the first record, after four head lines; the constraint file has a single head
    // line, hence index 1 below. The stored -1 is written as True.
    EXPECT_EQ(FileLines(Path("LossMonitorCsv.csv"))[4], "EAST_Area,True");
    EXPECT_EQ(FileLines(Path("ConditionalConstraintCsv.csv"))[1], "CC1,IF,1,GENERATOR,MW,GEN_A,0.5");
}

TEST_F(LossAndConditionalExchange, LossMonitorsAreReplacedWholeAndNeedAreas) {
    // No area WEST is seeded, yet its monitor is accepted further down: the names are not matched
    // against the area table.
    const std::string file = WriteFile("l.csv", {"\"LOSS_MONITOR\",\"x\"", "\"\",\"n\"", "\"\"", "\"h\"",
                                                 "R1_Region, TrUe ", "WEST_Area,no"});
    // Only TRUE (any case, blanks around) is Yes; yes, -1 and 1 are No.
    ASSERT_EQ(Import("LossMonitorCsv", WriteFile("y.csv", {"\"LOSS_MONITOR\",\"x\"", "\"\",\"n\"", "\"\"", "\"h\"",
                                                           "WEST_Area,yes", "EAST_Area,-1", "R1_Region,1"})),
              Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT sum(Monitored != 0) FROM LossInterface").AsInt64(), 0);
    ASSERT_EQ(Import("LossMonitorCsv", file), Outcome::Imported);
    EXPECT_EQ(m_prompt.Shown().back().text, "Import successfully completed.");
    // The entries the file lacks are gone; the file's are added in its order.
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(LossInterfaceName || Monitored) FROM (SELECT * FROM LossInterface "
                          "ORDER BY LossInterfaceID)")
                  .AsText(),
              "R1_Region-1,WEST_Area0");
    // A name longer than its 50 characters stops the import with nothing changed.
    {
        // 51 characters fail and exactly 50 pass, which pins the limit from both sides. The last
        // import in this block puts the R1 and WEST entries back.
        const std::string kept = Dump();
        EXPECT_EQ(Import("LossMonitorCsv", WriteFile("w.csv", {"\"LOSS_MONITOR\",\"x\"", "\"\",\"n\"", "\"\"", "\"h\"",
                                                               std::string(51, 'N') + ",TRUE"})),
                  Outcome::Failed);
        EXPECT_NE(m_prompt.Messages().back().find("LossInterfaceName"), std::string::npos) << m_prompt.Messages().back();
        EXPECT_EQ(DumpDifference(kept, Dump()), "");
        ASSERT_EQ(Import("LossMonitorCsv", WriteFile("w50.csv", {"\"LOSS_MONITOR\",\"x\"", "\"\",\"n\"", "\"\"",
                                                                 "\"h\"", std::string(50, 'N') + ",TRUE"})),
                  Outcome::Imported);
        ASSERT_EQ(Import("LossMonitorCsv", file), Outcome::Imported);
    }
    // The same file went in just before, so the emptied area table is the only cause of the
    // failure. The region is still there, which shows that regions alone are not enough.
    m_db.ExecuteScript("DELETE FROM LoadArea;");
    const std::string before = Dump();
    EXPECT_EQ(Import("LossMonitorCsv", file), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "LoadArea is not defined. Input stops.");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(LossAndConditionalExchange, ConditionalConstraintsAreCheckedWholeBeforeAnythingChanges) {
    const std::string before = Dump();
    const std::string bad = WriteFile("c.csv", {"header", "N,if,1,generator,mw,GEN_X,1", "", "N,then,1,XYZ,a,b,2",
                                                "N,then,1,area,load,east,3"});
    // Rejected is the outcome when the check finds unknown elements or types and logs them; a
    // value that cannot be converted or stored gives Failed, as the next imports show.
    EXPECT_EQ(Import("ConditionalConstraintCsv", bad), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Error was found in the import file.\r\nImport was terminated.");
    // Both errors are logged in one run, so the check goes on after the first. The record is
    // quoted with its fields joined without commas and in the file's own case.
    EXPECT_EQ(LogText(), "c.csv line 2, column 6:  No found for element 'GEN_X' from record: Nif1generatormwGEN_X1\r\n"
                         "c.csv line 4, column 4:  No support for Type 'XYZ' from record: Nthen1XYZab2\r\n");
    // Two errors add just one entry here, so it is made once per import and not once per error.
    ASSERT_EQ(m_notepad.size(), 1u);
    EXPECT_EQ(Import("ConditionalConstraintCsv", WriteFile("n.csv", {"h", "N,if,1,BRANCH,x,y,abc"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:n.csv line 2, Coefficient: Type mismatch: 'abc' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A text longer than its 255 characters stops the import with nothing changed.
    EXPECT_EQ(Import("ConditionalConstraintCsv", WriteFile("long.csv", {"h", "N,if,1,BRANCH," + std::string(256, 'a') + ",y,1"})),
              Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("ElementAttribute"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // 0.1 has no exact binary form: widened straight from single precision it would read about
    // 0.100000001, so the exact comparison at the end of this test can tell the two ways of
    // storing it apart.
    ASSERT_EQ(Import("ConditionalConstraintCsv", WriteFile("ok.csv", {"h", " N ,if, 2 ,area,load,east,0.1", ""})),
              Outcome::Imported);
    // IF, AREA and LOAD are stored in capitals, while the element name keeps the file's lower case
    // even though it was matched with EAST. The file's one record has replaced the three seeded
    // ones.
    EXPECT_EQ(m_db.Scalar("SELECT Name || IFTHEN || EquationID || ElementType || ElementAttribute || ElementName "
                          "FROM ConditionalConstraint")
                  .AsText(),
              "NIF2AREALOADeast");
    // An element name is matched as the case compares names: case aside, blanks around it count.
    EXPECT_EQ(Import("ConditionalConstraintCsv", WriteFile("b.csv", {"h", "N,if,1,GENERATOR,mw,\" gen_a \",1"})),
              Outcome::Rejected);
    // The text matches in full, so the log holds this import's errors only and none from the first
    // file. The rejected file also leaves the record from ok.csv in place, and its coefficient is
    // read next.
    EXPECT_EQ(LogText(), "b.csv line 2, column 6:  No found for element ' gen_a ' from record: Nif1GENERATORmw gen_a 1\r\n");
    // A single-precision coefficient goes into the Double column as its seven-digit general text.
    EXPECT_EQ(m_db.Scalar("SELECT Coefficient FROM ConditionalConstraint").AsDouble(), 0.1);
}

// The readers drop blanks around a word; a tab inside the quotes is part
// of the text: the flag "\tTRUE" is no TRUE, the type "\tAREA" no AREA.
TEST_F(LossAndConditionalExchange, OnlyBlanksAroundQuotedWordsAreDropped) {
    const std::string head[] = {"\"LOSS_MONITOR\",\"x\"", "\"\",\"n\"", "\"\"", "\"h\""};
    struct Case {
        const char* flag;
        int monitored;
    };
    // Blanks inside the quotes are dropped before the flag is compared, a tab is not, whichever
    // side it is on. An element name differs: there the quoted blanks count.
    const Case cases[] = {{"\" true \"", -1}, {"\"TRUE\"", -1}, {"\"\tTRUE\"", 0}, {"\"TRUE\t\"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::vector<std::string> lines(std::begin(head), std::end(head));
        // With a single record in the file and the table replaced whole, the query below has just
        // one row to read.
        lines.push_back(std::string("EAST_Area,") + c.flag);
        ASSERT_EQ(Import("LossMonitorCsv", WriteFile("t.csv", lines)), Outcome::Imported) << LogText();
        EXPECT_EQ(m_db.Scalar("SELECT Monitored FROM LossInterface").AsInt64(), c.monitored);
    }
    EXPECT_EQ(Import("ConditionalConstraintCsv", WriteFile("tab.csv", {"h", "N,if,1,\"\tAREA\",load,EAST,1"})),
              Outcome::Rejected);
    EXPECT_EQ(LogText(), "tab.csv line 2, column 4:  No support for Type '\tAREA' from record: Nif1\tAREAloadEAST1\r\n");
    // Only the type is free of tabs, since it must match a known word. The other fields are
    // accepted with theirs, so the second field is not held to the bare words IF and THEN.
    ASSERT_EQ(Import("ConditionalConstraintCsv",
                     WriteFile("ok.csv", {"h", "\" N\t \",\"\tif \",\" 2\t\", AREA ,\"\tload\",EAST,1"})),
              Outcome::Imported);
    // The bars between the fields show on which side each tab was kept: \" N\t \" loses its blanks
    // and becomes N with the tab, and \"\tif \" becomes the tab and IF.
    EXPECT_EQ(m_db.Scalar("SELECT Name || '|' || IFTHEN || '|' || EquationID || '|' || ElementType || '|' || "
                          "ElementAttribute FROM ConditionalConstraint")
                  .AsText(),
              "N\t|\tIF|2\t|AREA|\tLOAD");
}

}  // namespace
}  // namespace tq::test
