// The hydro schedule editor and the older emission rate grid.
#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/core/fuels/HydroSchedule.h"
#include "app/core/fuels/OlderEmissionRates.h"
#include "app/fuels/FuelsFixture.h"

namespace tq::test {
namespace {

using tq::app::MsgResult;

// Checks the hydro schedule in its two storage forms, rows of HydroFixedSchedule or a text file in
// the case folder, and the yearly grid of older emission rates. The text in CurveFile picks the
// form: '0' means the table, a name means that file. Either way the hours land in a grid of 732
// rows by 12 columns, two rows for each of 366 days, so hour h is at row h / 12, column h % 12.
// Tests load, edit through queued answers, save, and then read the table or file back.
class HydroSchedules : public FuelsCase {
protected:
    // Load throws when the stored data ends early or holds a null, so tests of those cases build
    // the editor themselves to keep hold of it. The showFile callback is replaced by one that does
    // nothing.
    app::HydroSchedule Editor(long long id) {
        app::HydroSchedule h(Db(), m_prompt, Folder(), id, "C" + std::to_string(id));
        h.showFile = [](const std::string&) {};
        h.Load();
        return h;
    }
};

TEST_F(HydroSchedules, TableModeSavesAYearOfRoundedHoursInOneGo) {
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (5, 'C5', '0')");
    {
        // One transaction around the 8784 inserts spares a commit for each row. It ends before the
        // editor is created.
        tq::db::Transaction t(Db());
        for (int h = 0; h < 8784; ++h)
            Db().Execute("INSERT INTO HydroFixedSchedule (CurveID, Year, Value1) VALUES (5, 2008, ?1)", {h % 50});
        t.Commit();
    }
    auto e = Editor(5);
    ASSERT_TRUE(e.TableMode());
    // Row 0, column 7 is hour 7, and 7 % 50 = 7.
    EXPECT_EQ(e.Grid().Value(0, 7), 7.0f);
    // Together with the 13.5 below this shows how halves are rounded when saved: to the even
    // neighbour, so 12.5 becomes 12 and 13.5 becomes 14. Rounding up would give 13 and 14.
    m_prompt.QueueText("12.5");
    ASSERT_TRUE(e.EditCell(0, 0));
    m_prompt.QueueText("13.5");
    ASSERT_TRUE(e.EditCell(0, 1));
    // The negative value is refused and EditCell returns false, while the two edits before it stay
    // pending for Save.
    m_prompt.QueueText("-2");
    EXPECT_FALSE(e.EditCell(0, 2));
    EXPECT_EQ(m_prompt.Messages().back(), "Please input positive value!");
    ASSERT_TRUE(e.Save());
    EXPECT_FALSE(e.DataChanged());
    // Still 8784 rows, so Save replaced the old year instead of adding a second one. The queries
    // below rely on the rows being written in hour order, as they sort by rowid.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroFixedSchedule WHERE CurveID = 5"), 8784);
    EXPECT_EQ(Number("SELECT Value1 FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid LIMIT 1"), 12.0);
    EXPECT_EQ(Number("SELECT Value1 FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid LIMIT 1 OFFSET 1"), 14.0);
    const auto first = Db().Scalar("SELECT Date_Time FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid LIMIT 1").AsDate();
    const auto last = Db().Scalar("SELECT Date_Time FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid DESC LIMIT 1").AsDate();
    EXPECT_EQ(first.GetMonth(), 1);
    EXPECT_EQ(first.GetHour(), 0);
    EXPECT_EQ(last.GetMonth(), 12);
    EXPECT_EQ(last.GetDay(), 31);
    EXPECT_EQ(last.GetHour(), 23);
}

TEST_F(HydroSchedules, ATableShorterThanTheYearOrWithANullValueStopsTheReading) {
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (7, 'C7', '0'), (8, 'C8', '0')");
    // Each pass writes the value h + 1 for both curves. Curve 7 simply ends after 100 hours, while
    // curve 8 has a null at hour 60.
    for (int h = 0; h < 100; ++h)
        Db().Execute("INSERT INTO HydroFixedSchedule (CurveID, Year, Value1) VALUES (7, 2008, ?1), (8, 2008, ?2)",
                     {h + 1, h == 60 ? tq::db::Value() : tq::db::Value(h + 1)});
    const std::pair<long long, const char*> cases[] = {{7, "No current record"}, {8, "Invalid use of Null"}};
    for (const auto& [id, message] : cases) {
        app::HydroSchedule e(Db(), m_prompt, Folder(), id, "C");
        try {
            // Load has to throw; if it returns, the next line records a failure. The message is
            // compared by its beginning only, so text after it may vary.
            e.Load();
            ADD_FAILURE() << id;
        } catch (const std::exception& x) {
            EXPECT_EQ(std::string(x.what()).rfind(message, 0), 0u) << x.what();
        }
        // Row 4, column 1 is hour 4 * 12 + 1 = 49, which holds 50. It lies before both stopping
        // points, hour 60 and hour 100, so both curves must show it.
        EXPECT_EQ(e.Grid().Value(4, 1), 50.0f);  // the grid keeps what was read
        EXPECT_EQ(e.Grid().Rows(), 732);
    }
    // A curve without rows shows an empty year without a message.
    Db().Execute("DELETE FROM HydroFixedSchedule");
    EXPECT_EQ(Editor(7).Grid().Value(0, 0), 0.0f);
}

TEST_F(HydroSchedules, FileModeImportChecksTheLeapYearAndWaitsForSave) {
    app::WriteEEIYearFile(FilePath("curve.dat"), 2008, std::vector<float>(8784, 4.0f), app::EEIWidthRule::Always5);
    app::WriteEEIYearFile(FilePath("y2009.dat"), 2009, std::vector<float>(8760, 9.0f), app::EEIWidthRule::Always5);
    app::WriteEEIYearFile(FilePath("y2012.dat"), 2012, std::vector<float>(8784, 7.0f), app::EEIWidthRule::Always5);
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (6, 'C6', 'curve.dat')");
    auto e = Editor(6);
    EXPECT_EQ(e.Grid().Value(10, 3), 4.0f);
    m_prompt.QueuePath(FilePath("y2009.dat"));
    // 2009 has 8760 hours and cannot fill a grid of 366 days, so the import is refused. 2012 has
    // 8784 and fits.
    EXPECT_FALSE(e.Import());
    EXPECT_EQ(m_prompt.Shown().back().title, "Error Message");
    m_prompt.QueuePath(FilePath("y2012.dat"));
    ASSERT_TRUE(e.Import());
    // An import alone leaves nothing to save: Exit neither asks nor writes.
    EXPECT_FALSE(e.DataChanged());
    // The number of prompts is taken before Exit, so that even a question answered by default
    // would show up as a difference.
    const std::size_t shown = m_prompt.Shown().size();
    e.Exit();
    EXPECT_EQ(m_prompt.Shown().size(), shown);
    // The file still holds 4 at hour 100 although the grid already shows the imported 7, because
    // an import changes the grid alone.
    EXPECT_EQ(app::ReadEEIFile(FilePath("curve.dat")).sections[0].hours[100], 4.0f);
    // The titles carry the file's dates as MM/DD/YY.
    EXPECT_EQ(e.RowTitle(0), "Day: 1 (01/01/12) AM");
    // Even rows are mornings and odd rows afternoons: row 731 is day 731 / 2 + 1 = 366, PM.
    EXPECT_EQ(e.RowTitle(731), "Day: 366 (12/31/12) PM");
    // After a cell edit Exit asks, and Yes saves.
    m_prompt.QueueText("7");
    ASSERT_TRUE(e.EditCell(0, 0));
    m_prompt.QueueAnswer(MsgResult::Yes);
    e.Exit();
    EXPECT_EQ(m_prompt.Messages().back(), "Hydro Schedule profile saved!");
    EXPECT_FALSE(e.DataChanged());
    const auto back = app::ReadEEIFile(FilePath("curve.dat"));
    EXPECT_EQ(back.sections[0].year, 2008);  // the heads of the existing file stay
    // Hour 100 was never edited, so its 7 shows that the save wrote the whole imported year and
    // not just the changed cell.
    EXPECT_EQ(back.sections[0].hours[100], 7.0f);
    // An export that cannot be written shows the error's number, a blank and
    // its description.
    m_prompt.QueuePath(FilePath("no such folder/out.csv"));
    // The folder in the path doesn't exist, which makes the write fail on any platform.
    EXPECT_FALSE(e.Export());
    EXPECT_THAT(m_prompt.Messages().back(), ::testing::ContainsRegex("^-?[0-9]+ [^0-9]"));
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
}

// A plain curve file gives its first 732 lines; a shorter one stops the
// reading at its end with the file's name and line, the grid keeping the
// lines read and zeros after them.
TEST_F(HydroSchedules, FileModeReadsTheFirst732LinesAndStopsAtAShortFilesEnd) {
    // Makes plain curve lines: a head of 20 characters, then twelve values of five digits. The
    // first two lines hold 4 and the rest 3, so a line read into the wrong row shows up.
    const auto lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += i % 2 == 0 ? "0101081             " : "0101082             ";
            for (int c = 0; c < 12; ++c) text += i < 2 ? "00004" : "00003";
            text += "\r\n";
        }
        return text;
    };
    const struct {
        const char* file;
        int count;
        const char* error;  // "" for none
    } cases[] = {{"whole.dat", 732, ""},
                 {"longer.dat", 740, ""},
                 {"short.dat", 100, "Input past end of file: '"},
                 {"empty.dat", 0, "Input past end of file: '"}};
    long long id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        {
            // Binary mode keeps the line ends as built, and the block closes the file before Load
            // reads it.
            std::ofstream out(FilePath(c.file), std::ios::binary);
            out << lines(c.count);
        }
        Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (?1, 'C', ?2)", {id, c.file});
        // The identifier moves on only here, after the insert has used it, so each case gets its
        // own curve.
        app::HydroSchedule e(Db(), m_prompt, Folder(), id++, "C");
        std::string error;
        try {
            e.Load();
        } catch (const std::exception& x) {
            error = x.what();
        }
        if (*c.error) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_THAT(error, ::testing::HasSubstr(c.file));
            EXPECT_THAT(error, ::testing::HasSubstr("after line " + std::to_string(c.count) + " of 732"));
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(e.Grid().Rows(), 732);
        // The four cells sit on the borders: row 1 is the last with 4, row 99 the last line of the
        // short file, row 100 the first one past it, and row 731 the end of the grid. With 100
        // lines row 99 holds 3 and row 100 holds 0.
        EXPECT_EQ(e.Grid().Value(1, 11), c.count > 1 ? 4.0f : 0.0f);
        EXPECT_EQ(e.Grid().Value(99, 0), c.count >= 100 ? 3.0f : 0.0f);
        EXPECT_EQ(e.Grid().Value(100, 0), c.count > 100 ? 3.0f : 0.0f);
        EXPECT_EQ(e.Grid().Value(731, 11), c.count >= 732 ? 3.0f : 0.0f);
    }
}

// A file-mode save keeps each line's head as the file has it (its first 20
// characters) and writes whole numbers after it; a file with fewer lines
// than the leap-year grid is left as it was.
TEST_F(HydroSchedules, FileModeSaveKeepsTheHeadsOfTheFile) {
    // The printed part has 7 characters, for example "0101081", and the tail passed in has 13, so
    // the values start at position 20.
    const auto lines = [](int count, const std::string& tail) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char head[32];
            std::snprintf(head, sizeof head, "0101%02d%d", 8, i % 2 + 1);
            text += std::string(head) + tail;
            for (int c = 0; c < 12; ++c) text += "00003";
            text += "\r\n";
        }
        return text;
    };
    const struct {
        const char* file;
        int count;
        bool saved;
    } cases[] = {{"kept.dat", 732, true}, {"short.dat", 730, false}};
    long long id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = lines(c.count, "  curve head ");
        {
            std::ofstream out(FilePath(c.file), std::ios::binary);
            out << before;
        }
        Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (?1, 'C', ?2)", {id, c.file});
        app::HydroSchedule e(Db(), m_prompt, Folder(), id++, "C");
        e.showFile = [](const std::string&) {};
        try {
            // The short file makes Load throw, but the editor stays usable: the cell edit below
            // works for both files, and only Save tells them apart.
            e.Load();
            EXPECT_TRUE(c.saved);
        } catch (const std::exception&) {
            EXPECT_FALSE(c.saved);
        }
        m_prompt.QueueText("12.5");
        ASSERT_TRUE(e.EditCell(0, 0));
        EXPECT_EQ(e.Save(), c.saved);
        std::ifstream in(FilePath(c.file), std::ios::binary);
        // The whole file is read back, so heads, line ends and untouched values are compared byte
        // for byte.
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!c.saved) {
            EXPECT_EQ(after, before);
            EXPECT_THAT(m_prompt.Messages().back(), ::testing::HasSubstr("Input past end of file"));
            continue;
        }
        std::string expected = before;
        // Position 20 is the first value of the first line, five characters wide. Nothing else in
        // the file may change.
        expected.replace(20, 5, "00012");  // 12.5 rounds to the even 12
        EXPECT_EQ(after, expected);
    }
}

// An EEI file of 2012 imported into a table-mode curve: Save writes the
// year 2012 and its dates.
TEST_F(HydroSchedules, TableModeSaveAfterAnImportWritesTheImportedYear) {
    app::WriteEEIYearFile(FilePath("y2012.dat"), 2012, std::vector<float>(8784, 7.0f), app::EEIWidthRule::Always5);
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (5, 'C5', '0')");
    // The curve has no rows yet, so the grid starts as an empty year and everything saved below
    // comes from the import.
    auto e = Editor(5);
    m_prompt.QueuePath(FilePath("y2012.dat"));
    ASSERT_TRUE(e.Import());
    ASSERT_TRUE(e.Save());
    // All 8784 hours carry the imported year and value.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroFixedSchedule WHERE CurveID = 5 AND Year = 2012 AND Value1 = 7"), 8784);
    const auto first = Db().Scalar("SELECT Date_Time FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid LIMIT 1").AsDate();
    const auto last =
        Db().Scalar("SELECT Date_Time FROM HydroFixedSchedule WHERE CurveID = 5 ORDER BY rowid DESC LIMIT 1").AsDate();
    EXPECT_EQ(first.GetYear(), 2012);
    EXPECT_EQ(last.GetYear(), 2012);
    EXPECT_EQ(last.GetMonth(), 12);
    EXPECT_EQ(last.GetDay(), 31);
    EXPECT_EQ(last.GetHour(), 23);
}

// A failed save tells its error after the hourglass has gone; the saved
// message comes while it still shows.
TEST_F(HydroSchedules, SaveTellsItsErrorAfterTheHourglass) {
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (6, 'C6', 'curve.dat')");
    // The curve file does not exist at this point. Load gets by without it, and the error comes
    // only from Save.
    auto e = Editor(6);
    std::vector<std::pair<bool, std::size_t>> hook;  // (on, messages shown by then)
    // Notes how many messages had been shown each time the hourglass went on or off, which gives
    // the order of the two events.
    e.hourglass = [&](bool on) { hook.emplace_back(on, m_prompt.Messages().size()); };
    EXPECT_FALSE(e.Save());  // no file to take the heads from
    ASSERT_EQ(hook.size(), 2u);
    // The hourglass went off with no message shown yet, so the one error counted below came after
    // it.
    EXPECT_EQ(hook[1], std::make_pair(false, std::size_t{0}));
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_THAT(m_prompt.Messages().back(), ::testing::HasSubstr("curve.dat"));
    app::WriteEEIYearFile(FilePath("curve.dat"), 2008, std::vector<float>(8784, 4.0f), app::EEIWidthRule::Always5);
    hook.clear();
    EXPECT_TRUE(e.Save());
    ASSERT_EQ(hook.size(), 2u);
    // Two messages by the time the hourglass goes off: the error of the first save and "saved"
    // from this one. The second was therefore shown while it was still on.
    EXPECT_EQ(hook[1], std::make_pair(false, std::size_t{2}));
    EXPECT_EQ(m_prompt.Messages().back(), "Hydro Schedule profile saved!");
}

// The form has one file dialog: Import starts where the dialog was last put,
// nowhere in particular until Export has set the case folder.
TEST_F(HydroSchedules, ImportStartsInTheFolderExportLeftTheDialogIn) {
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (6, 'C6', 'curve.dat')");
    auto e = Editor(6);
    // Walks backwards past plain messages, because a cancelled dialog is followed by one. If no
    // dialog was shown it returns a default entry, which would fail the checks on kind.
    const auto lastDialog = [&] {
        for (auto it = m_prompt.Shown().rbegin(); it != m_prompt.Shown().rend(); ++it)
            if (it->kind != app::ShownPrompt::Kind::Message) return *it;
        return app::ShownPrompt{};
    };
    m_prompt.QueuePath(std::nullopt);
    EXPECT_FALSE(e.Import());
    EXPECT_EQ(m_prompt.Messages().back(), "Import cancelled!");
    EXPECT_EQ(lastDialog().kind, app::ShownPrompt::Kind::OpenFile);
    EXPECT_EQ(lastDialog().proposedName, "HydroScheduleOutput.csv");
    EXPECT_EQ(lastDialog().folder, "");
    // Even a cancelled Export sets the folder, as the Import after it shows.
    m_prompt.QueuePath(std::nullopt);
    EXPECT_FALSE(e.Export());
    const std::string caseFolder = lastDialog().folder;
    EXPECT_FALSE(caseFolder.empty());
    m_prompt.QueuePath(std::nullopt);
    EXPECT_FALSE(e.Import());
    EXPECT_EQ(lastDialog().folder, caseFolder);
}

class OlderRates : public FuelsCase {
protected:
    void SetUp() override {
        // Must come first: it creates the case that the statements below write to.
        FuelsCase::SetUp();
        m_case->AddFuel(2, "Coal", 0, 3.0);
        Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (10, 'U10', 1, 2)");
        Db().Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (10, 1)");
        // One unit and year takes three table rows, for emission types 0, 1 and 2 with the rates
        // 1, 2 and 3. The grid shows them as a single row.
        Db().Execute("INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, EmissionUnit, "
                     "CostAdder) VALUES (10, 0, 2, 0, 1, 2, 0), (10, 0, 2, 1, 2, 2, 0), (10, 0, 2, 2, 3, 2, 0)");
    }
};

TEST_F(OlderRates, YearsAreUniquePerUnitAndRatesPositive) {
    app::OlderEmissionRates grid(Db(), m_prompt, 10);
    grid.Load();
    ASSERT_EQ(grid.Rows().size(), 1u);
    // The rate of type 2 is at index 2, so the three rows were folded into one by their type.
    EXPECT_EQ(grid.Rows()[0].rates[2], 3.0f);
    const std::pair<const char*, const char*> years[] = {
        {"95", "Please the length of year should be 4 !"},
        {"20120", "Please the length of year should be 4 !"},
        {"2012", ""},
    };
    for (const auto& [answer, message] : years) {
        m_prompt.ClearShown();
        m_prompt.QueueText(answer);
        grid.AddYearRow(0);
        EXPECT_EQ(m_prompt.Messages().empty() ? "" : m_prompt.Messages().back(), message) << answer;
    }
    // 2012 was accepted in the loop above, so now it is taken.
    m_prompt.QueueText("2012");
    grid.AddYearRow(1);
    EXPECT_EQ(m_prompt.Messages().back(), "[2012] is duplicate, please select another year!");
    // Zero is refused as well as negative numbers, and the row keeps its values.
    m_prompt.QueueText("0");
    grid.Apply(1, app::OlderEmissionRates::kCo2);
    EXPECT_EQ(m_prompt.Messages().back(), "emission rate cannot be negative!");
    m_prompt.QueueText("3.5");
    // Sets the three rates and the cost adder together, which is why the count after Ok looks for
    // 3.5 in both columns and finds three rows.
    grid.Apply(1, app::OlderEmissionRates::kWholeRow);
    grid.DeleteRow(0);
    EXPECT_EQ(m_prompt.Messages().back(), "cannot delete the year 0 data!");
    grid.Ok();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE Year = 2012 AND EmissionRate = 3.5 AND CostAdder = 3.5"), 3);
    // Added rows keep the default unit.
    EXPECT_TRUE(Db().Scalar("SELECT EmissionUnit FROM EmissionRate WHERE Year = 2012 LIMIT 1").IsNull() ||
                Count("SELECT EmissionUnit FROM EmissionRate WHERE Year = 2012 LIMIT 1") != 2);
}

// The years taken are those of the grid's rows: a year the unit holds only
// for another pollutant may be added. A database error is worded by step
// (number and description when a number is applied, the description alone
// on Delete) and the grid keeps what the table holds.
TEST_F(OlderRates, OnlyTheGridsYearsAreTakenAndErrorsAreWordedByStep) {
    // Type 5 is not one of the three in the grid, so this year exists in the table but not among
    // the grid's rows.
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate, EmissionUnit, "
                 "CostAdder) VALUES (10, 2015, 2, 5, 1, 2, 0)");
    app::OlderEmissionRates grid(Db(), m_prompt, 10);
    grid.Load();
    m_prompt.QueueText("2015");
    grid.AddYearRow(1);
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Messages().back();
    ASSERT_EQ(grid.Rows().size(), 2u);
    // The triggers are created after the 2015 row was added, and they leave inserts alone.
    for (const char* event : {"UPDATE", "DELETE"})
        Db().Execute(std::string("CREATE TRIGGER lock_") + event + " BEFORE " + event +
                     " ON EmissionRate BEGIN SELECT RAISE(ABORT, 'rates locked'); END");
    m_prompt.QueueText("4");
    grid.Apply(0, app::OlderEmissionRates::kWholeRow);
    EXPECT_THAT(m_prompt.Messages().back(), ::testing::ContainsRegex("^-?[0-9]+ rates locked"));
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None);
    // The failed update must not leave the typed 4 on screen: the rate of type 2 is still 3.
    EXPECT_EQ(grid.Rows()[0].rates[2], 3.0f);
    grid.DeleteRow(1);
    EXPECT_THAT(m_prompt.Messages().back(), ::testing::ContainsRegex("^rates locked"));
    EXPECT_EQ(grid.Rows().size(), 2u);
}

TEST_F(OlderRates, CancelYesRollsBack) {
    app::OlderEmissionRates grid(Db(), m_prompt, 10);
    grid.Load();
    m_prompt.QueueText("2013");
    grid.AddYearRow(0);
    m_prompt.QueueAnswer(MsgResult::Yes);
    grid.Cancel();
    // Just the three seeded rows remain, so all rows written for 2013 were rolled back.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE GeneratorKey = 10"), 3);
}

}  // namespace
}  // namespace tq::test
