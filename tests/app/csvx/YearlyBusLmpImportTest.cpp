// The yearly bus price import: the price file and its element row, the line
// after the bus skipped as it stands, the year question's Cancel, a bus and
// year imported again, and bad input that writes nothing.
#include "CsvxFixture.h"

#include "app/core/csvx/ConstraintKinds.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace tq::test {

std::string MutateExchangeFile(std::string text, std::mt19937& random);

namespace {

using csvx::Outcome;

class YearlyBusLmp : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.Execute("DELETE FROM LMP_Element_NonSimulation");
    }
    // Runs the import with the year and the file chosen.
    Outcome Run(const std::string& year, const std::string& file) {
        m_prompt.QueueText(year);
        m_prompt.QueuePath(file);
        return csvx::ImportYearlyBusLMP(m_env);
    }
    std::string Elements() {
        return m_db.Scalar("SELECT group_concat(ID || '|' || Name || '|' || Type || '|' || Year, ';') FROM"
                           " (SELECT * FROM LMP_Element_NonSimulation ORDER BY rowid)")
            .AsText();
    }
};

// The price file is named by the bus number as the file writes it (blanks around aside).
TEST_F(YearlyBusLmp, ThePriceFileTakesTheBusNumberAsWritten) {
    struct Case {
        const char* first;
        const char* name;
    };
    for (const Case& c : {Case{"1234", "LMP_Bus_1234_2012.DAT"}, Case{" 0042 ", "LMP_Bus_0042_2012.DAT"},
                          Case{"+7", "LMP_Bus_+7_2012.DAT"}}) {
        const std::string file = WriteFile("p.csv", {std::string(c.first) + ",BUS", "h", "d,1,5,0,0"});
        ASSERT_EQ(Run("2012", file), Outcome::Imported) << c.first;
        EXPECT_EQ(ReadFile(Path(c.name)), "5,0,0\r\n") << c.first;
    }
}

TEST_F(YearlyBusLmp, CopiesThePricesOfEveryRecordAfterTheSkippedLine) {
    const std::string file = WriteFile("prices.csv", {"1234,BUS A", "Date,Hour,LMP,Loss,Congestion",
                                                      "1/1/2012,1,25.5,0.5,1", "1/1/2012,2,\"26\",  0.25 ,\"1,5\""});
    ASSERT_EQ(Run("2012", file), Outcome::Imported);
    EXPECT_EQ(ReadFile(Path("LMP_Bus_1234_2012.DAT")), "25.5,0.5,1\r\n26,0.25,1,5\r\n");
    EXPECT_EQ(Elements(), "1234|BUS A|Bus|2012");
    EXPECT_TRUE(m_prompt.Messages().empty());
    // The dialogs: the year question, then the open dialog in the case folder.
    ASSERT_EQ(m_prompt.Shown().size(), 2u);
    EXPECT_EQ(m_prompt.Shown()[0].title, "Year Selection");
    EXPECT_EQ(m_prompt.Shown()[1].kind, app::ShownPrompt::Kind::OpenFile);

    // A first line of five fields: only its rest is skipped, line 2 is the
    // first record. The same bus and year again replaces file and row.
    const std::string again = WriteFile("again.csv", {" 1234 , \"BUS A2\",x,y,z", "d,1,30,0,0"});
    ASSERT_EQ(Run("2012", again), Outcome::Imported);
    EXPECT_EQ(ReadFile(Path("LMP_Bus_1234_2012.DAT")), "30,0,0\r\n");
    EXPECT_EQ(Elements(), "1234|BUS A2|Bus|2012");
    ASSERT_EQ(Run("2013", again), Outcome::Imported);
    EXPECT_EQ(Elements(), "1234|BUS A2|Bus|2012;1234|BUS A2|Bus|2013");
}

TEST_F(YearlyBusLmp, NoYearEndsBeforeTheFileDialog) {
    m_prompt.QueueText(std::nullopt);
    EXPECT_EQ(csvx::ImportYearlyBusLMP(m_env), Outcome::Cancelled);
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    m_prompt.QueueText("2012");
    m_prompt.QueuePath(std::nullopt);
    EXPECT_EQ(csvx::ImportYearlyBusLMP(m_env), Outcome::Cancelled);
    EXPECT_EQ(Elements(), "");
}

// A bus that is no whole number (a path among them), a name with a quote, and
// a file ending inside a record: the first two are checked before anything is
// written; nothing is added and no price file appears or changes.
TEST_F(YearlyBusLmp, BadInputWritesNothing) {
    const std::string good = WriteFile("good.csv", {"7,Seven", "h", "a,b,1,2,3"});
    ASSERT_EQ(Run("2020", good), Outcome::Imported);
    const std::string before = Dump();
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"../1,X", "h", "a,b,1,2,3"}, "ImportYearlyBusLMP error: bad.csv line 1, bus number: '../1' is not a whole number"},
        {{"12.5,X", "h", "a,b,1,2,3"}, "ImportYearlyBusLMP error: bad.csv line 1, bus number: '12.5' is not a whole number"},
        {{"99999999999,X", "h"}, "ImportYearlyBusLMP error: bad.csv line 1, bus number: '99999999999' is not a whole number"},
        {{"7,Seven", "h", "a,b,9,9,9", "a,b,9"}, "ImportYearlyBusLMP error: bad.csv line 4: input past end of file (3 of 5 fields)"},
    };
    for (const Case& c : cases) {
        const std::string bad = WriteFile("bad.csv", c.lines);
        EXPECT_EQ(Run("2020", bad), Outcome::Failed) << c.lines[0];
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Information);
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.lines[0];
        EXPECT_EQ(ReadFile(Path("LMP_Bus_7_2020.DAT")), "1,2,3\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.parent_path() / "LMP_Bus_1_2020.DAT"));
    // A quote in the name is a plain character.
    ASSERT_EQ(Run("2021", WriteFile("q.csv", {"8,O'Hare", "h"})), Outcome::Imported);
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM LMP_Element_NonSimulation WHERE ID = 8").AsText(), "O'Hare");
    EXPECT_EQ(ReadFile(Path("LMP_Bus_8_2021.DAT")), "");
}

// Mutated price files: no crash; an import either ends normally, or fails
// with its message, no row added and no price file written.
TEST_F(YearlyBusLmp, MutatedPriceFilesNeverHalfImport) {
    std::string original = "1234,BUS A\r\nDate,Hour,LMP,Loss,Congestion\r\n";
    for (int h = 1; h <= 24; ++h) original += "1/1/2012," + std::to_string(h) + ",25.5,0.5,1\r\n";
    std::mt19937 random(20261217);
    int failed = 0, imported = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string text = MutateExchangeFile(original, random);
        const std::string file = Path("mutated.csv");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().filename().string().rfind("LMP_Bus_", 0) == 0) std::filesystem::remove(entry.path());
        m_db.Execute("DELETE FROM LMP_Element_NonSimulation");
        Outcome outcome{};
        ASSERT_NO_THROW(outcome = Run("2012", file)) << text;
        bool written = false;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            written = written || entry.path().filename().string().rfind("LMP_Bus_", 0) == 0;
        ++(outcome == Outcome::Failed ? failed : imported);
        if (outcome == Outcome::Failed) {
            EXPECT_EQ(m_prompt.Messages().back().rfind("ImportYearlyBusLMP error: ", 0), 0u) << text;
            EXPECT_EQ(Elements(), "") << text;
            EXPECT_FALSE(written) << text;
        } else {
            EXPECT_EQ(outcome, Outcome::Imported) << text;
            EXPECT_NE(Elements(), "") << text;
            EXPECT_TRUE(written) << text;
        }
    }
    // The seed gives both ends.
    EXPECT_GT(failed, 0);
    EXPECT_GT(imported, 0);
}

}  // namespace
}  // namespace tq::test
