// Holidays and shift-factor recording hours: round trips, the first holiday
// kept, the keyword tests, and a failing line that leaves the table as it was.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using csvx::Outcome;

class MiscellaneousExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript("DELETE FROM Holiday; DELETE FROM GSFRecordTime;"
                           "INSERT INTO Holiday (Name, Date) VALUES ('New Year', '1/1/2021'), ('Labor Day', 'first Monday');");
        m_db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 5), (?2, 17)",
                     {db::Value(OleDateTime(2021, 3, 5)), db::Value(OleDateTime(2021, 1, 2, 13, 30, 0))});
    }
};

TEST_F(MiscellaneousExchange, BothKindsReadBackTheirOwnFilesUnchanged) {
    for (const char* kind : {"HolidayDefinitionCsv", "GSFRecordTimeCsv"}) {
        const std::string before = Dump();
        const std::string file = Path(std::string(kind) + ".csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        ASSERT_EQ(Import(kind, file), Outcome::Imported) << kind << "\n" << ReadFile(file);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << ReadFile(file);
    }
    EXPECT_EQ(FileLines(Path("HolidayDefinitionCsv.csv")),
              (std::vector<std::string>{"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", "New Year,1/1/2021",
                                        "Labor Day,first Monday"}));
    EXPECT_EQ(FileLines(Path("GSFRecordTimeCsv.csv")),
              (std::vector<std::string>{"GSF_RECORD_TIME", "Date,Hour", "1/2/2021 1:30:00 PM,17", "3/5/2021,5"}));
}

TEST_F(MiscellaneousExchange, KeywordTestsTrimmingAndFailingLines) {
    const std::string holidays = WriteFile("h.csv", {"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", " Xmas , 12/25/2021 "});
    ASSERT_EQ(Import("HolidayDefinitionCsv", holidays), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(Name || '|' || Date) FROM Holiday").AsText(), "Xmas|12/25/2021");

    const std::string before = Dump();
    const std::string late = WriteFile("g.csv", {"x GSF_RECORD_TIME", "Date,Hour", "3/5/2021,1"});
    EXPECT_EQ(Import("GSFRecordTimeCsv", late), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "The selected import file is not in proper format.");
    const std::string bad = WriteFile("b.csv", {"GSF_RECORD_TIME", "Date,Hour", "3/5/2021,1", "someday,2"});
    EXPECT_EQ(Import("GSFRecordTimeCsv", bad), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error:b.csv line 4, Date: 'someday' is not a date");
    const std::string cut = WriteFile("c.csv", {"\"HOLIDAY_DEFINITION\"", "\"Name\",\"Date\"", "A,1/1/2022", "\"B\""});
    EXPECT_EQ(Import("HolidayDefinitionCsv", cut), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("ImportHolidayDefinition error:", 0), 0u);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    ASSERT_EQ(Import("GSFRecordTimeCsv", WriteFile("e.csv", {"GSF_RECORD_TIME", "Date,Hour"})), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM GSFRecordTime").AsInt64(), 0);
}

}  // namespace
}  // namespace tq::test
