// The scenario databases of the project at a mode-1 opening: old information
// layouts become _Info_RevisionHistory, change tables get their "_", and a
// file that cannot be converted is reported and left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/prompt/Prompt.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::schema::upgrade {
namespace {

// Whether the file still holds exactly the bytes it held before.
::testing::AssertionResult Unchanged(const fs::path& path, const std::string& before) {
    const std::string now = ReadWholeFile(path);
    if (now == before) return ::testing::AssertionSuccess();
    // Counts the matching prefix; when one text is a prefix of the other, this ends at the shorter
    // length.
    std::size_t at = 0;
    while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
    return ::testing::AssertionFailure() << path.filename() << " changed: " << before.size() << " -> " << now.size()
                                         << " bytes, first difference at byte " << at;
}

// Uses the same local, fixed-width form as the converted dates, so comparing two of them as text
// orders them by time.
std::string LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// A change table as old versions wrote it, under the case table's plain name.
const char* kChangeTable =
    "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);"
    "INSERT INTO Bus VALUES (7, 'North', 'A');";

// Rows of key, value and comment. The comments all differ, so the expected record shows which one
// went where. The closing semicolon ends the INSERT and lets another script follow directly.
const char* kKeyValueRows =
    "('Property', 'Peak', 'p'), ('Created Time', '2010-01-02', 't'), ('Author', 'ann', 'x'),"
    "('DB_A', 'c:\\a.mdb', 'ca'), ('DB_B', 'c:\\b.mdb', 'cb');";

const char* kSingleRecordColumns = "(ID INTEGER, Property TEXT, CreatedTime TEXT, Author TEXT, DB_A TEXT, DB_B TEXT)";

// Only the row with ID 1 has its DB_A and DB_B carried into the notes; rows 2 and 3 hold x and y
// to show that theirs are dropped.
const char* kHistoryRows =
    "(1, '2011-01-01 00:00:00', 'ann', 'Org', 'first', 'a.mdb', 'b.mdb'),"
    "(2, '2012-02-02 00:00:00', 'bob', 'Org', 'second', 'x', 'y'),"
    "(3, '2013-03-03 00:00:00', 'cy', 'NA', 'third', 'x', 'y');";

// Sets up a project folder with a Scenario subfolder and an in-memory case database. Tests write
// old files with Make, convert them with Run, and inspect the results through Tables, History or a
// byte comparison. The prompt records the messages shown, so an empty list means that no file was
// complained about.
class ScenarioFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = schema::testing::NewTestFolder("tq_upgrade_scenarios");
        scenarios = project / "Scenario";
        fs::create_directories(scenarios);
        caseDb.Open(":memory:", db::OpenMode::Create);
        host.prompt = &prompt;
        host.projectFolder = project.string();
        // Keeps only the last text, which tells how far the step got: an early end leaves
        // "Updating scenario files..." in place.
        host.setStatusText = [this](const std::string& t) { statusText = t; };
    }
    void TearDown() override { schema::testing::RemoveTestFolder(project.string()); }

    // The connection is local, so it is gone by the time a caller reads the file's bytes or lets
    // the step open it.
    fs::path Make(const std::string& name, const std::string& script) {
        const fs::path path = scenarios / name;
        db::Connection db(path.string(), db::OpenMode::Create);
        db.ExecuteScript(script);
        return path;
    }
    // Runs the step; true when it marked the upgrade incomplete (a file failed).
    bool Run() {
        UpgradeContext ctx(caseDb, host, 1);
        // True is expected even when files fail or an empty information table ends the step early,
        // so the return value says nothing about single files. Failures show in the incomplete
        // flag and the prompt.
        EXPECT_TRUE(UpdateScenarioFiles(ctx));
        return ctx.TakeIncomplete();
    }
    // Opens read-only so that looking cannot alter the bytes compared later. The expected lists
    // are in byte order, capitals before "_", and leave out the sqlite_sequence table that SQLite
    // adds for AUTOINCREMENT.
    static std::vector<std::string> Tables(const fs::path& path) {
        db::Connection db(path.string(), db::OpenMode::ReadOnly);
        return db::ListTables(db);
    }
    // The rows of _Info_RevisionHistory as "ID|Date|Author|Organization|
    // Description|Note1|Note2", Null shown as "~".
    static std::vector<std::string> History(const fs::path& path) {
        db::Connection db(path.string(), db::OpenMode::ReadOnly);
        auto st = db.Prepare(
            "SELECT ID, Date, Author, Organization, Description, Note1, Note2 FROM _Info_RevisionHistory ORDER BY ID");
        std::vector<std::string> rows;
        while (st.Step()) {
            std::string row;
            for (int i = 0; i < 7; ++i) {
                const db::Value v = st.GetValue(i);
                // The separator goes before every field but the first. Showing Null as "~" keeps
                // it apart from empty text: a converted single record has an empty organization,
                // "ann||Peak", not "ann|~|Peak".
                row += (i ? "|" : "") + (v.IsNull() ? std::string("~") : v.AsText());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Only the start of the message; the error text that follows differs per file and is checked
    // separately.
    std::string StreamliningMessage(const fs::path& path) const {
        return "Error has been detected while streamlining the change file " + path.string() + " &. Error: ";
    }

    fs::path project, scenarios;
    db::Connection caseDb;
    app::ScriptedPrompt prompt;
    UpgradeHost host;
    std::string statusText;
};

// Crosses the three old table names with the three old layouts, plus a single record with an empty
// date. Every file also has a Bus table, so the move to _Info_RevisionHistory and the renaming to
// Bus_ are checked together. A second run then has to leave the converted files byte for byte as
// they are.
TEST_F(ScenarioFilesTest, EveryOldLayoutIsConvertedWithItsRows) {
    struct Case {
        const char* file;
        std::string script;
        std::vector<std::string> rows;  // "<now>" stands for the date of the conversion
    };
    const std::string s = kSingleRecordColumns;
    const std::string history = "(ID INTEGER, Date TEXT, Author TEXT, Organization TEXT, Description TEXT, "
                                "DB_A TEXT, DB_B TEXT)";
    // Value and comment are joined with "_", so 'ann' and 'x' give ann_x. The description is built
    // from Property and Created Time, with the latter's comment appearing twice: Peak_p
    // (2010-01-02_t)_t. The created time stays inside that text, and the record's own date is the
    // moment of conversion.
    const std::vector<std::string> keyValueRow = {
        "1|<now>|ann_x||Peak_p (2010-01-02_t)_t|DB_A: c:\\a.mdb_ca|DB_B: c:\\b.mdb_cb"};
    const std::vector<std::string> historyRows = {"1|2011-01-01 00:00:00|ann|Org|first|DB_A: a.mdb|DB_B: b.mdb",
                                                  "2|2012-02-02 00:00:00|bob|Org|second|~|~",
                                                  "3|2013-03-03 00:00:00|cy|NA|third|~|~"};
    // For single records the row with ID 1 counts, wherever it stands in the table;
    // single_info.mdb puts ID 2 first to prove it. An empty date becomes the current time, a bare
    // day becomes midnight, and 3/4/2015 5:06:07 PM is read month first on a 12-hour clock, giving
    // 2015-03-04 17:06:07. The label in Note2 depends on the table: Info gives "DB_b", the other
    // two names "DB_B", and the comparison is case-sensitive.
    const Case cases[] = {
        {"kv_info.mdb", std::string("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
                                    "INSERT INTO Info VALUES ") + kKeyValueRows, keyValueRow},
        {"kv_info_info.mdb", std::string("CREATE TABLE Info_RevisionHistory_Info (Key TEXT, Value TEXT, Comment TEXT);"
                                         "INSERT INTO Info_RevisionHistory_Info VALUES ") + kKeyValueRows, keyValueRow},
        {"kv_history.mdb", std::string("CREATE TABLE Info_RevisionHistory (Key TEXT, Value TEXT, Comment TEXT);"
                                       "INSERT INTO Info_RevisionHistory VALUES ") + kKeyValueRows, keyValueRow},
        {"single_info.mdb", "CREATE TABLE Info " + s + ";"
                            "INSERT INTO Info VALUES (2, 'other', '', 'z', 'z', 'z'),"
                            "(1, 'Peak', '2015-03-04 05:06:07', 'ann', 'a.mdb', 'b.mdb');",
         {"1|2015-03-04 05:06:07|ann||Peak|DB_A: a.mdb|DB_b: b.mdb"}},
        {"single_info_empty_date.mdb", "CREATE TABLE Info " + s + ";"
                                       "INSERT INTO Info VALUES (1, 'Peak', '', 'ann', 'a.mdb', 'b.mdb');",
         {"1|<now>|ann||Peak|DB_A: a.mdb|DB_b: b.mdb"}},
        {"single_info_info.mdb", "CREATE TABLE Info_RevisionHistory_Info " + s + ";"
                                 "INSERT INTO Info_RevisionHistory_Info VALUES "
                                 "(1, 'Peak', '3/4/2015 5:06:07 PM', 'ann', 'a.mdb', 'b.mdb');",
         {"1|2015-03-04 17:06:07|ann||Peak|DB_A: a.mdb|DB_B: b.mdb"}},
        {"single_history.mdb", "CREATE TABLE Info_RevisionHistory " + s + ";"
                               "INSERT INTO Info_RevisionHistory VALUES "
                               "(1, 'Peak', '2015-03-04', 'ann', 'a.mdb', 'b.mdb');",
         {"1|2015-03-04 00:00:00|ann||Peak|DB_A: a.mdb|DB_B: b.mdb"}},
        {"hist_info.mdb", "CREATE TABLE Info " + history + "; INSERT INTO Info VALUES " + kHistoryRows, historyRows},
        {"hist_info_info.mdb", "CREATE TABLE Info_RevisionHistory_Info " + history +
                                   "; INSERT INTO Info_RevisionHistory_Info VALUES " + kHistoryRows,
         historyRows},
        {"hist_history.mdb", "CREATE TABLE Info_RevisionHistory " + history +
                                 "; INSERT INTO Info_RevisionHistory VALUES " + kHistoryRows,
         historyRows},
    };
    for (const auto& c : cases) Make(c.file, c.script + kChangeTable);

    // The two readings bracket the run, so a date stamped by the conversion has to lie between
    // them, ends included.
    const std::string before = LocalNow();
    EXPECT_FALSE(Run());
    const std::string after = LocalNow();
    // The streamed part is evaluated only on failure, when the list has an entry, so front() is
    // not called on an empty list.
    EXPECT_TRUE(prompt.Shown().empty()) << prompt.Messages().front();
    EXPECT_EQ(statusText, "Checking and running automatic updates...");

    std::vector<std::string> converted;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = scenarios / c.file;
        EXPECT_EQ(Tables(path), (std::vector<std::string>{"Bus_", "_Info_RevisionHistory"}));
        auto rows = History(path);
        // Stops here on a mismatch, because the loop below indexes both lists by the same number.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string expected = c.rows[i];
            if (const auto at = expected.find("<now>"); at != std::string::npos) {
                // "<now>" starts where the date does, after "1|", so the actual date is the
                // stretch as long as a LocalNow text from the same position. Once it is known to
                // be in range it replaces the mark, and the whole row can be compared exactly.
                const std::string date = rows[i].substr(at, before.size());
                EXPECT_GE(date, before);
                EXPECT_LE(date, after);
                expected.replace(at, 5, date);
            }
            EXPECT_EQ(rows[i], expected);
        }
        db::Connection db(path.string(), db::OpenMode::ReadOnly);
        EXPECT_EQ(db.Scalar("SELECT BusName FROM Bus_ WHERE BusID = 7").AsText(), "North");
        db.Close();
        // Taken after the first run, in the order of cases, as the reference for the second.
        converted.push_back(ReadWholeFile(path));
    }

    // The next opening finds every file current and changes nothing.
    EXPECT_FALSE(Run());
    EXPECT_TRUE(prompt.Shown().empty());
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(Unchanged(scenarios / cases[i].file, converted[i]));
}

// Each bad file must yield one message and must not stop the files after it. Work committed before
// the error stays in the file; a file where nothing was committed keeps its exact bytes.
TEST_F(ScenarioFilesTest, FilesThatCannotBeConvertedAreReportedAndKeepWhatCommitted) {
    struct Case {
        const char* file;
        const char* script;  // nullptr: not a database at all
        const char* error;   // part of the description
        std::vector<std::string> kept;  // tables after a failure that committed work; empty: unchanged
    };
    // In the first file the rows have already moved to Info when the lack of DB_B is noticed, and
    // Bus still has its plain name because the failure comes before the renaming. In
    // d_two_layouts.mdb the history record in Info is converted first; the key/value table is then
    // copied to Info, and its conversion fails because _Info_RevisionHistory is there already. The
    // second and third files fail before anything is committed: one has no row with ID 1, the
    // other a date that cannot be read.
    const Case cases[] = {
        {"a_missing_key.mdb",
         "CREATE TABLE Info_RevisionHistory_Info (Key TEXT, Value TEXT, Comment TEXT);"
         "INSERT INTO Info_RevisionHistory_Info VALUES ('Property', 'p', ''), ('Created Time', 't', ''),"
         "('Author', 'a', ''), ('DB_A', 'x', '');"
         "CREATE TABLE Bus (BusID INTEGER);",
         "Info_RevisionHistory_Info has no row with the key 'DB_B'",
         {"Bus", "Info"}},  // the copy to Info committed
        {"b_no_first_row.mdb",
         "CREATE TABLE Info (ID INTEGER, Property TEXT, CreatedTime TEXT, Author TEXT, DB_A TEXT, DB_B TEXT);"
         "INSERT INTO Info VALUES (2, 'p', '', 'a', 'x', 'y');",
         "ID 1", {}},
        {"c_bad_date.mdb",
         "CREATE TABLE Info (ID INTEGER, Property TEXT, CreatedTime TEXT, Author TEXT, DB_A TEXT, DB_B TEXT);"
         "INSERT INTO Info VALUES (1, 'p', 'last spring', 'a', 'x', 'y');",
         "last spring", {}},
        {"d_two_layouts.mdb",
         "CREATE TABLE Info (ID INTEGER, Date TEXT, Author TEXT, Organization TEXT, Description TEXT, DB_A TEXT,"
         " DB_B TEXT);"
         "INSERT INTO Info VALUES (1, '2011-01-01 00:00:00', 'a', '', 'd', 'x', 'y');"
         "CREATE TABLE Info_RevisionHistory_Info (Key TEXT, Value TEXT, Comment TEXT);"
         "INSERT INTO Info_RevisionHistory_Info VALUES ('Property', 'p', ''), ('Created Time', 't', ''),"
         "('Author', 'a', ''), ('DB_A', 'x', ''), ('DB_B', 'y', '');",
         "already exists",
         {"Info", "_Info_RevisionHistory"}},  // the history record and the copy to Info committed
        {"e_not_a_database.mdb", nullptr, "e_not_a_database.mdb", {}},
    };
    std::vector<std::string> bytes;
    for (const auto& c : cases) {
        if (c.script) {
            Make(c.file, c.script);
        } else {
            // The temporary stream closes at the end of this statement, so the bytes are on disk
            // before they are read back below.
            std::ofstream(scenarios / c.file, std::ios::binary) << "Standard Jet DB, but not ours";
        }
        bytes.push_back(ReadWholeFile(scenarios / c.file));
    }
    // The leading letters fix the order by name: the messages are matched to cases by index, and
    // this file has to come after all the failing ones.
    const fs::path good = Make("z_good.mdb", std::string("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
                                                         "INSERT INTO Info VALUES ") + kKeyValueRows);

    // A failed file keeps the group's stamp from being recorded.
    EXPECT_TRUE(Run());
    const auto messages = prompt.Messages();
    // One message per bad file and none for the good one; a different count would make the
    // indexing below meaningless.
    ASSERT_EQ(messages.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const fs::path path = scenarios / cases[i].file;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(messages[i].rfind(StreamliningMessage(path), 0), 0u) << messages[i];
        EXPECT_NE(messages[i].find(cases[i].error), std::string::npos) << messages[i];
        if (cases[i].kept.empty())
            EXPECT_TRUE(Unchanged(path, bytes[i]));
        else
            EXPECT_EQ(Tables(path), cases[i].kept);
    }
    // The files after a failing one are still converted.
    EXPECT_EQ(History(good).size(), 1u);
    EXPECT_EQ(statusText, "Checking and running automatic updates...");
}

// An information table without rows is treated differently from a failed file: one message is
// shown and the whole step ends. The later file, which could be converted, stays untouched, and
// the final status text is not reached.
TEST_F(ScenarioFilesTest, EmptyInformationTableEndsTheStep) {
    struct Case {
        const char* table;
        const char* columns;
        // Whether the message quotes the file's path; for Info_RevisionHistory it speaks only of
        // the selected scenario file.
        bool namesFile;
    };
    const Case cases[] = {
        {"Info", "(Key TEXT, Value TEXT, Comment TEXT)", true},
        {"Info_RevisionHistory_Info", kSingleRecordColumns, true},
        {"Info_RevisionHistory", kSingleRecordColumns, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Every round reuses the names a.mdb and b.mdb, so the old files must go first or CREATE
        // TABLE would run into tables from the round before.
        fs::remove_all(scenarios);
        fs::create_directories(scenarios);
        prompt.ClearShown();
        const fs::path empty =
            Make("a.mdb", std::string("CREATE TABLE ") + c.table + " " + c.columns + ";" + kChangeTable);
        const fs::path later = Make("b.mdb", std::string("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
                                                         "INSERT INTO Info VALUES ") + kKeyValueRows);
        const std::string emptyBytes = ReadWholeFile(empty), laterBytes = ReadWholeFile(later);
        Run();
        const std::string expected = c.namesFile
                                         ? "The structure of scenario file:" + empty.string() +
                                               " is not correct. Please check!"
                                         : "The structure of selected scenario file is not correct. Please check!";
        EXPECT_EQ(prompt.Messages(), std::vector<std::string>{expected});
        EXPECT_TRUE(Unchanged(empty, emptyBytes));
        // b.mdb has a complete key/value table, so unchanged bytes show that the step stopped
        // rather than skipped one file.
        EXPECT_TRUE(Unchanged(later, laterBytes));
        EXPECT_EQ(statusText, "Updating scenario files...");
    }
}

// Puts apostrophes in the file name, the values and a table name, since each of them can end up
// inside an SQL statement. The text that looks like SQL must arrive in the description as plain
// data, and "Dan's table" must still gain its suffix.
TEST_F(ScenarioFilesTest, NamesWithApostrophesRoundTrip) {
    const fs::path path = scenarios / "O'Brien's plan.mdb";
    {
        db::Connection db(path.string(), db::OpenMode::Create);
        db.Execute(std::string("CREATE TABLE Info ") + kSingleRecordColumns);
        // Bound values go into the table exactly as written, without any quoting that could hide a
        // mistake in the step.
        db.Execute("INSERT INTO Info VALUES (1, ?1, '2015-03-04', ?2, ?3, ?4)",
                   {"Joe's peak'); DROP TABLE Bus; --", "O'Neil", "/cases/O'Hara/TQ Case Template.mdb", "b'"});
        db.Execute("CREATE TABLE \"Dan's table\" (X INTEGER)");
    }
    Run();
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(History(path), (std::vector<std::string>{
                                 "1|2015-03-04 00:00:00|O'Neil||Joe's peak'); DROP TABLE Bus; --|"
                                 "DB_A: /cases/O'Hara/TQ Case Template.mdb|DB_b: b'"}));
    EXPECT_EQ(Tables(path), (std::vector<std::string>{"Dan's table_", "_Info_RevisionHistory"}));
}

TEST_F(ScenarioFilesTest, FilesThatAreNotOldScenariosKeepTheirLayout) {
    // The current layout, with only Date and Description filled in; the columns left Null must
    // still be Null after the step.
    const std::string history =
        "CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY AUTOINCREMENT, Date TEXT, Author TEXT,"
        " Organization TEXT, Description TEXT, Note1 TEXT, Note2 TEXT);"
        "INSERT INTO _Info_RevisionHistory (Date, Description) VALUES ('2016-05-01 00:00:00', 'Scenario');";
    const fs::path suffixed = Make("current.mdb", history + "CREATE TABLE Bus_ (BusID INTEGER);");
    // The _Info_CaseDefinition table marks this as a case and not a scenario, so its plain Bus
    // must not gain a suffix.
    const fs::path caseFile = Make("case.mdb", history + "CREATE TABLE _Info_CaseDefinition (Type INTEGER);" +
                                                   "CREATE TABLE Bus (BusID INTEGER);");
    // The upper-case extension has to be accepted as well, or Bus would keep its plain name here.
    const fs::path plain = Make("plain.MDB", history + kChangeTable + "CREATE TABLE MSysInfo (X INTEGER);");
    // Holds a table that would be converted in an .mdb file, so only the extension keeps it out.
    const fs::path other = Make("notes.txt.bak", "CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);");
    const std::string suffixedBytes = ReadWholeFile(suffixed), caseBytes = ReadWholeFile(caseFile),
                      otherBytes = ReadWholeFile(other);
    Run();
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_TRUE(Unchanged(suffixed, suffixedBytes));
    EXPECT_TRUE(Unchanged(caseFile, caseBytes));
    EXPECT_TRUE(Unchanged(other, otherBytes));
    // A current scenario whose change tables still have their plain names
    // gets only the suffix; system tables keep their names.
    EXPECT_EQ(Tables(plain), (std::vector<std::string>{"Bus_", "MSysInfo", "_Info_RevisionHistory"}));
    EXPECT_EQ(History(plain), (std::vector<std::string>{"1|2016-05-01 00:00:00|~|~|Scenario|~|~"}));
}

// The case's own history goes through the same copy as a history-record
// scenario, with notes that default to "NA".
TEST_F(ScenarioFilesTest, CaseHistoryWithOrganizationKeepsItsRowsAndGainsNotes) {
    // The IDs are out of order and have a gap, there are no note columns, and Extra is unknown to
    // the new layout; the copy must keep the IDs and the additional column with its values.
    caseDb.ExecuteScript(
        "CREATE TABLE Info_RevisionHistory (ID INTEGER, Date TEXT, Author TEXT, Organization TEXT, Description TEXT,"
        " Extra TEXT);"
        "INSERT INTO Info_RevisionHistory VALUES (4, '2012-02-02 00:00:00', 'bob', 'Org', 'second', 'x'),"
        "(1, '2011-01-01 00:00:00', 'ann', 'NA', 'first', 'y');");
    UpgradeContext ctx(caseDb, host, 2);
    EXPECT_TRUE(UpdateRevisionHistory(ctx));
    EXPECT_FALSE(db::TableExists(caseDb, "Info_RevisionHistory"));
    // Leaves out the ID, organization and notes to show that the new table fills them in: the ID
    // continues after the highest copied one, 4, giving 5, and the other three become "NA".
    caseDb.Execute("INSERT INTO _Info_RevisionHistory (Author, Extra) VALUES ('cy', 'z')");
    auto st = caseDb.Prepare("SELECT ID, Author, Organization, Extra FROM _Info_RevisionHistory ORDER BY ID");
    std::vector<std::string> rows;
    while (st.Step()) rows.push_back(st.GetText(0) + "|" + st.GetText(1) + "|" + st.GetText(2) + "|" + st.GetText(3));
    EXPECT_EQ(rows, (std::vector<std::string>{"1|ann|NA|y", "4|bob|Org|x", "5|cy|NA|z"}));
    // Joining with || gives Null in SQLite if either side is Null, so "NANA" proves both defaults
    // at once.
    EXPECT_EQ(caseDb.Scalar("SELECT Note1 || Note2 FROM _Info_RevisionHistory WHERE ID = 5").AsText(), "NANA");
}

TEST_F(ScenarioFilesTest, ProjectWithoutScenarioFolderOnlySetsTheStatus) {
    fs::remove_all(scenarios);
    std::vector<std::string> texts;
    // Replaces the fixture's handler, which remembers just the last text, because the order of
    // both texts matters here. The list is captured by reference, so the step must run while it is
    // in scope.
    host.setStatusText = [&texts](const std::string& t) { texts.push_back(t); };
    Run();
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Updating scenario files...", "Checking and running automatic updates..."}));
}

}  // namespace
}  // namespace tq::schema::upgrade
