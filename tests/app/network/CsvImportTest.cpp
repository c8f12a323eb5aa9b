/*
 * Imports CSV files into a new or existing SQLite database and checks the column types, values and
 * messages that result. Each test works in its own folder, and a scripted prompt supplies the
 * answers and records the texts shown. Answers must be queued before the call that asks for them.
 * The refusals share one database, so the table count at the end also shows that none of them left
 * a table behind.
 */
#include "app/core/shell/CsvImport.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace tq::app;
namespace fs = std::filesystem;

class CsvImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID and test name keep tests that run at the same time apart; a folder left by an
        // earlier run is removed first.
        m_dir = fs::temp_directory_path() /
                ("tq_csv_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_csv = (m_dir / "data.csv").string();
        m_mdb = (m_dir / "out.mdb").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Binary mode keeps the line ends exactly as given, and the temporary stream closes the file
    // before the next statement.
    void Write(const std::string& text) { std::ofstream(m_csv, std::ios::binary) << text; }

    fs::path m_dir;
    std::string m_csv, m_mdb;
    ScriptedPrompt m_prompt;
};

TEST_F(CsvImportTest, HeaderRowTypesAndValues) {
    Write("title line\r\nsaved by hand\r\nID,Name,MW,Note,\r\n1,\"North, A\",10.5,x,\r\n2,South,11,,\r\n3,\"say \"\"hi\"\"\",1e2,7,\r\n");
    m_prompt.QueueAnswer(MsgResult::OK);  // create the database
    ASSERT_TRUE(CSV2MDB(m_prompt, m_csv, m_mdb, "data", " 3 "));
    tq::db::Connection db(m_mdb);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM data").AsInt64(), 3);
    tq::db::Statement info = db.Prepare("SELECT name, type FROM pragma_table_info('data') ORDER BY cid");
    std::vector<std::string> cols;
    while (info.Step()) cols.push_back(info.GetText(0) + ":" + info.GetText(1));
    // Types follow the values: 10.5, 11 and 1e2 make REAL, x and 7 make TEXT. The nameless column
    // is called F5 and, holding nothing at all, becomes INTEGER.
    EXPECT_EQ(cols, (std::vector<std::string>{"ID:INTEGER", "Name:TEXT", "MW:REAL", "Note:TEXT", "F5:INTEGER"}));
    EXPECT_EQ(db.Scalar("SELECT Name FROM data WHERE ID = 1").AsText(), "North, A");
    EXPECT_EQ(db.Scalar("SELECT Name FROM data WHERE ID = 3").AsText(), "say \"hi\"");
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT MW FROM data WHERE ID = 3").AsDouble(), 100.0);
    // An empty field is stored as NULL, not as an empty text.
    EXPECT_TRUE(db.Scalar("SELECT Note FROM data WHERE ID = 2").IsNull());
    EXPECT_EQ(m_prompt.Messages().back(), "Data in Excel CSV file is successfully imported into Access database.");
}

TEST_F(CsvImportTest, RefusalsChangeNothing) {
    Write("A,B\n1,2\n");
    EXPECT_EQ(ProposeCsvTableName(m_csv, "  "), "data");
    EXPECT_EQ(ProposeCsvTableName(m_csv, "Mine"), "Mine");
    // A "." among the last five characters drops the last four; none keeps the name.
    for (const auto& [file, proposed] : std::vector<std::pair<std::string, std::string>>{
             {"/d/prices.xlsx", "prices."}, {"/d/prices.c", "pric"}, {"/d/prices.backup", "prices.backup"}})
        EXPECT_EQ(ProposeCsvTableName(file, ""), proposed) << file;

    EXPECT_FALSE(CSV2MDB(m_prompt, (m_dir / "none.csv").string(), m_mdb, "t", "1"));
    EXPECT_EQ(m_prompt.Messages().back(), "The selected CSV file does not exist.");

    m_prompt.QueueAnswer(MsgResult::Cancel);  // do not create
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "t", "1"));
    EXPECT_FALSE(fs::exists(m_mdb));
    EXPECT_EQ(m_prompt.Messages().back(),
              "The selected MDB file does not exist.\r\nContinue to create one based on the selection?");
    // The database question comes before the table name is looked at.
    m_prompt.QueueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, " ", "1"));
    EXPECT_EQ(m_prompt.Messages().back().rfind("The selected MDB file does not exist.", 0), 0u);

    {
        // The inner block closes this connection before the import opens the same database.
        tq::db::Connection db(m_mdb, tq::db::OpenMode::Create);
        db.Execute("CREATE TABLE t (x INTEGER)");
        db.Execute("INSERT INTO t VALUES (5)");
    }
    // SQLite table names ignore letter case, so T clashes with t.
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "T", "1"));
    EXPECT_EQ(m_prompt.Messages().back(),
              "The selected table name existes in the Access database.\r\nPlease select any other one.");
    // SQLite reserves names that begin with sqlite_, and a blank name is refused too.
    for (const char* name : {"sqlite_master", "", "  "}) EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, name, "1"));
    for (const char* row : {"x", "1.5"}) EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "u", row));
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "u", "9"));  // past the end

    // A and a would be the same column to SQLite, so the heading is refused. In the next case a
    // line has more fields than the heading, and the message names that line.
    Write("A,a\n1,2\n");
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "u", "1"));
    Write("A,B\n1,2,3\n");
    EXPECT_FALSE(CSV2MDB(m_prompt, m_csv, m_mdb, "u", "1"));
    EXPECT_NE(m_prompt.Messages().back().find("line 2"), std::string::npos);

    // A header row below 1 is line 1.
    Write("A,B\n1,2\n");
    EXPECT_TRUE(CSV2MDB(m_prompt, m_csv, m_mdb, "zero", "0"));
    EXPECT_EQ(tq::db::Connection(m_mdb).Scalar("SELECT B FROM zero").AsInt64(), 2);

    // A hostile table name is only a name.
    Write("A,B\n1,2\n");
    EXPECT_TRUE(CSV2MDB(m_prompt, m_csv, m_mdb, "x\"; DROP TABLE t; --", "1"));
    tq::db::Connection db(m_mdb);
    EXPECT_EQ(db.Scalar("SELECT x FROM t").AsInt64(), 5);
    // Three tables: t, zero and the oddly named one. No refused import left a table u.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").AsInt64(), 3);
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

}  // namespace
