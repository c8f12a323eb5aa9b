/*
 * Exercises the database connection against real SQLite files in a temporary folder: nested
 * transactions, value conversion, error reporting, open modes and recovery after failures. Fixture
 * tests start from a new file holding one table t and judge the outcome through queries, a second
 * connection or the raw bytes of the file. The failure tests run their damage in a forked child,
 * because a sudden stop or a file size limit would otherwise hit the test runner itself. The child
 * reports through its exit code, and the parent then inspects the file and the journal beside it.
 */
#include "TestFiles.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"
#include "common/db/TempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace tq::db {
namespace {

using test::TempFolder;

// Sorted by id, so a test can compare the result with a plain list whatever the order of
// insertion. An empty table gives an empty vector.
std::vector<std::int64_t> Ids(Connection& db) {
    std::vector<std::int64_t> ids;
    Statement st = db.Prepare("SELECT id FROM t ORDER BY id");
    while (st.Step()) ids.push_back(st.GetInt64(0));
    return ids;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder.File("case.mdb");
        m_db.Open(m_path, OpenMode::Create);
        // The name column ignores case and the exact column does not, which lets one row show both
        // comparisons. As the primary key, id also serves to provoke a duplicate.
        m_db.ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, "
                           "exact TEXT, flag INTEGER, stamp TEXT)");
    }
    // Declared before m_db on purpose: members are destroyed in reverse order, so the connection
    // is closed before the folder that holds its file goes away.
    TempFolder m_folder;
    std::string m_path;
    Connection m_db;
};

TEST_F(ConnectionTest, NestedTransactionsBehaveAsSavepoints) {
    struct Case {
        const char* name;
        std::function<void(Connection&)> run;
        // Ids a second connection must find afterwards, in ascending order.
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"inner rollback keeps the outer writes",
         [](Connection& db) {
             db.BeginTrans();
             db.Execute("INSERT INTO t (id) VALUES (1)");
             db.BeginTrans();
             db.Execute("INSERT INTO t (id) VALUES (2)");
             // The result is the depth that remains. Undoing level 2 leaves 1, so row 2 is gone
             // while row 1 is still pending, and row 3 joins it in the outer level.
             EXPECT_EQ(db.RollbackTrans(), 1);
             db.Execute("INSERT INTO t (id) VALUES (3)");
             EXPECT_EQ(db.CommitTrans(), 0);
         },
         {1, 3}},
        {"outer rollback discards a committed inner level",
         [](Connection& db) {
             db.BeginTrans();
             db.Execute("INSERT INTO t (id) VALUES (1)");
             // BeginTrans returns the new depth, here 2.
             EXPECT_EQ(db.BeginTrans(), 2);
             db.Execute("INSERT INTO t (id) VALUES (2)");
             // An inner commit only hands its rows to the level around it: the depth drops to 1
             // and the rollback that follows still discards rows 1 and 2.
             EXPECT_EQ(db.CommitTrans(), 1);
             EXPECT_EQ(db.RollbackTrans(), 0);
         },
         {}},
        {"both levels committed",
         [](Connection& db) {
             db.BeginTrans();
             db.BeginTrans();
             db.Execute("INSERT INTO t (id) VALUES (2)");
             db.CommitTrans();
             // Runs at depth 1, after the inner level has ended, so it belongs to the outer
             // transaction alone.
             db.Execute("INSERT INTO t (id) VALUES (1)");
             db.CommitTrans();
         },
         {1, 2}},
        {"a guard left without Commit rolls back its level and the ones inside",
         [](Connection& db) {
             // Written outside any level and therefore committed at once; the guard's rollback
             // below must not reach it.
             db.Execute("INSERT INTO t (id) VALUES (1)");
             {
                 // The guard opens level 1 and the bare BeginTrans below makes level 2. Leaving
                 // the scope has to unwind both, which removes rows 2 and 3 and brings the depth
                 // back to 0.
                 Transaction tx(db);
                 db.Execute("INSERT INTO t (id) VALUES (2)");
                 db.BeginTrans();  // left open by mistake
                 db.Execute("INSERT INTO t (id) VALUES (3)");
             }
             EXPECT_EQ(db.TransDepth(), 0);
         },
         {1}},
        {"a committed guard keeps its writes",
         [](Connection& db) {
             Transaction tx(db);
             db.Execute("INSERT INTO t (id) VALUES (4)");
             // Once committed, the guard must do nothing more when it goes out of scope; a
             // rollback there would lose row 4 or fail for want of a level.
             tx.Commit();
         },
         {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, so each starts by emptying it. This also relies on the case
        // before having ended at depth 0, otherwise the delete would be part of its open
        // transaction.
        m_db.Execute("DELETE FROM t");
        c.run(m_db);
        EXPECT_EQ(m_db.TransDepth(), 0);
        // What a second connection sees is what was made durable.
        Connection other(m_path, OpenMode::ReadOnly);
        EXPECT_EQ(Ids(other), c.expected);
    }
}

TEST_F(ConnectionTest, AnOuterRollbackLeavesTheFileUntouched) {
    m_db.Execute("INSERT INTO t (id) VALUES (1)");
    // Taken after row 1 is committed. Comparing bytes is stricter than comparing rows: a file with
    // the same rows but rewritten pages would fail.
    const std::string before = ReadWholeFile(m_path);
    m_db.BeginTrans();
    m_db.BeginTrans();
    m_db.Execute("INSERT INTO t (id) VALUES (2)");
    // Goes from depth 2 to 1 without ending the real transaction, so the rollback on the next line
    // can still take row 2 back.
    m_db.CommitTrans();
    m_db.RollbackTrans();
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(ReadWholeFile(m_path), before);
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{1});
}

TEST_F(ConnectionTest, CommitOrRollbackWithoutLevelIsAnError) {
    // At depth 0 there is no level to end, and both calls must throw instead of passing silently.
    EXPECT_THROW(m_db.CommitTrans(), DbError);
    EXPECT_THROW(m_db.RollbackTrans(), DbError);
}

TEST_F(ConnectionTest, ValuesRoundTrip) {
    // Quotes, a semicolon and a comment mark would break or extend a statement built by joining
    // strings. Bound as a parameter the text is stored as it is, and t is still there for the
    // queries below.
    const std::string tricky = "O'Brien's \"bus\"; DROP TABLE t; --";
    m_db.Execute("INSERT INTO t (id, name, flag, stamp) VALUES (?, ?, ?, ?)",
                 {1, tricky, true, OleDateTime(2016, 5, 1, 23, 59, 59)});
    m_db.Execute("INSERT INTO t (id, name, flag, stamp) VALUES (?, ?, ?, ?)",
                 {2, "x", false, OleDateTime::Null()});
    // The 7 is written in the SQL itself and so bypasses the conversion of a bound bool, giving a
    // true value that is not -1.
    m_db.Execute("INSERT INTO t (id, flag) VALUES (3, 7)");

    Statement st = m_db.Prepare("SELECT name, flag, typeof(flag), stamp FROM t ORDER BY id");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.GetText(0), tricky);
    // A bound true is stored as the integer -1 and false as 0, so SQL that compares flag with 1
    // would miss these rows.
    EXPECT_EQ(st.GetInt64(1), -1);
    EXPECT_EQ(st.GetText(2), "integer");
    EXPECT_TRUE(st.GetBool(1));
    // Dates are kept as text in this fixed form, and GetDate parses the same column back into an
    // equal value.
    EXPECT_EQ(st.GetText(3), "2016-05-01 23:59:59");
    EXPECT_EQ(st.GetDate(3), OleDateTime(2016, 5, 1, 23, 59, 59));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.GetInt64(1), 0);
    EXPECT_FALSE(st.GetBool(1));
    // A null date is bound as SQL NULL, and reading it as a date gives a null date again, not an
    // error.
    EXPECT_TRUE(st.IsNull(3));
    EXPECT_TRUE(st.GetDate(3).IsNull());
    ASSERT_TRUE(st.Step());
    EXPECT_TRUE(st.GetBool(1));  // any non-zero is true
    EXPECT_FALSE(st.Step());
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM t").AsInt64(), 3);
}

TEST_F(ConnectionTest, DateTextOleTextRoundTrip) {
    // In the OLE convention 1899-12-30 is day 0, and before it the time of day still counts
    // forwards: 1850-07-04 18:00 is -18076.75, not -18075.25. The times ending in 23:59:59 would
    // show a rounding error by slipping into the next day.
    const char* texts[] = {"1899-12-30 00:00:00", "1900-01-01 06:00:00", "2000-02-29 12:30:15",
                           "2016-12-31 23:59:59", "1850-07-04 18:00:00", "9999-12-31 23:59:59"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        m_db.Execute("DELETE FROM t");
        // Goes in as plain text, so the first read tests parsing alone; the update below then
        // writes the parsed date, which tests formatting.
        m_db.Execute("INSERT INTO t (id, stamp) VALUES (1, ?)", {text});
        const OleDateTime date = m_db.Scalar("SELECT stamp FROM t").AsDate();
        ASSERT_TRUE(date.IsValid());
        m_db.Execute("UPDATE t SET stamp = ?", {date});
        EXPECT_EQ(m_db.Scalar("SELECT stamp FROM t").AsText(), text);
    }
}

TEST_F(ConnectionTest, NoCaseColumnsCompareWithoutCase) {
    m_db.Execute("INSERT INTO t (id, name, exact) VALUES (1, 'abc', 'abc')");
    // The collation belongs to the column, so the bound 'ABC' needs no treatment of its own. The
    // exact column has SQLite's default comparison by bytes and finds nothing.
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM t WHERE name = ?", {"ABC"}).AsInt64(), 1);
    EXPECT_EQ(m_db.Scalar("SELECT count(*) FROM t WHERE exact = ?", {"ABC"}).AsInt64(), 0);
}

TEST_F(ConnectionTest, ErrorsAreClassifiedAndNameFileAndStatement) {
    // Kind and number go together: both missing columns give -2147217904 and both missing tables
    // -2147217865, whether the statement reads or writes.
    struct Case { const char* sql; DbErrorKind kind; long number; };
    const Case cases[] = {
        {"SELECT missing FROM t", DbErrorKind::ColumnMissing, -2147217904L},
        {"SELECT * FROM nothere", DbErrorKind::TableMissing, -2147217865L},
        {"INSERT INTO t (id, nope) VALUES (1, 2)", DbErrorKind::ColumnMissing, -2147217904L},
        {"UPDATE nothere SET a = 1", DbErrorKind::TableMissing, -2147217865L},
        {"SELEC 1", DbErrorKind::Other, -2147467259L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            m_db.Execute(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), c.kind);
            EXPECT_EQ(e.Number(), c.number);
            // The message has to carry the path of the file and the statement as it was passed in.
            EXPECT_NE(std::string(e.what()).find(m_path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.sql), std::string::npos) << e.what();
        }
    }
    m_db.Execute("INSERT INTO t (id) VALUES (1)");
    try {
        m_db.Execute("INSERT INTO t (id) VALUES (1)");
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::Constraint);
    }
}

TEST_F(ConnectionTest, ExecuteCountsChangedRows) {
    // The result is the number of rows the statement itself changed: three inserted by one
    // statement, then two of them with an id above 1.
    EXPECT_EQ(m_db.Execute("INSERT INTO t (id) VALUES (1), (2), (3)"), 3);
    EXPECT_EQ(m_db.Execute("UPDATE t SET flag = 0 WHERE id > ?", {1}), 2);
    // SQLite's change counter keeps its last value across a CREATE TABLE, so passing it on
    // unchecked would give the 2 of the update before. The expected result is 0.
    EXPECT_EQ(m_db.Execute("CREATE TABLE u (a)"), 0);
    EXPECT_EQ(m_db.Execute("DELETE FROM t WHERE id = 99"), 0);
    EXPECT_EQ(m_db.Execute("DELETE FROM t"), 3);
}

TEST_F(ConnectionTest, WriteProtectedFileIsRefusedForWriting) {
    // Closes the fixture's writable connection first, so the opens below are the only ones on the
    // protected file.
    m_db.Close();
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read);
    // Root may write in spite of the permission bits, and the refusal could then not be seen.
    // Append mode probes for this without truncating or changing the file.
    if (std::ofstream(m_path, std::ios::app))
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_NO_THROW(Connection(m_path, OpenMode::ReadOnly));
    try {
        // SQLite alone would quietly fall back to read-only access on a protected file. The
        // connection must fail at the open, not at the first write.
        Connection db(m_path, OpenMode::ReadWrite);
        ADD_FAILURE() << "opened for writing";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::CannotOpen);
        EXPECT_NE(std::string(e.what()).find(m_path), std::string::npos);
    }
}

TEST_F(ConnectionTest, StatementMisuseIsRefused) {
    // SQLite prepares only the first statement of a text and hands back the rest, so a second
    // statement would be dropped unnoticed if it were not refused.
    EXPECT_THROW(m_db.Execute("DELETE FROM t; DELETE FROM t"), DbError);
    // SQLite treats a parameter without a value as NULL, so too few values must be caught by
    // count, and so must too many.
    EXPECT_THROW(m_db.Execute("INSERT INTO t (id) VALUES (?)", {}), DbError);
    EXPECT_THROW(m_db.Execute("INSERT INTO t (id) VALUES (?)", {1, 2}), DbError);
    // A closing semicolon with white space after it is not a second statement.
    EXPECT_NO_THROW(m_db.Execute("DELETE FROM t;  \n"));
}

TEST_F(ConnectionTest, AutoIncrementKeysAreNeverReused) {
    // AUTOINCREMENT makes SQLite remember the highest key it ever gave out. With a plain INTEGER
    // PRIMARY KEY, deleting row 3 would let the next insert take 3 again.
    m_db.ExecuteScript("CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
    for (int i = 0; i < 3; ++i) m_db.Execute("INSERT INTO a (v) VALUES ('x')");
    EXPECT_EQ(m_db.LastInsertId(), 3);
    m_db.Execute("DELETE FROM a WHERE id = 3");
    m_db.Execute("INSERT INTO a (v) VALUES ('y')");
    EXPECT_EQ(m_db.LastInsertId(), 4);
    m_db.Execute("DELETE FROM a");
    // Even with the table emptied the count goes on, to 5 and not back to 1.
    m_db.Execute("INSERT INTO a (v) VALUES ('z')");
    EXPECT_EQ(m_db.LastInsertId(), 5);
}

TEST_F(ConnectionTest, ForeignKeysAreEnforced) {
    m_db.ExecuteScript("CREATE TABLE child (id INTEGER PRIMARY KEY, "
                       "tid INTEGER REFERENCES t(id))");
    try {
        // Table t is empty, so 99 refers to nothing. SQLite by default leaves foreign keys
        // unchecked until a connection asks for them; the error shows that this one does.
        m_db.Execute("INSERT INTO child (id, tid) VALUES (1, 99)");
        ADD_FAILURE() << "dangling reference accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::Constraint);
    }
    m_db.BeginTrans();
    // SQLite ignores a change of the foreign key setting inside a transaction without reporting
    // it. Throwing keeps the caller from believing the checks are off.
    EXPECT_THROW(m_db.SetForeignKeys(false), DbError);
    m_db.RollbackTrans();
    m_db.SetForeignKeys(false);
    EXPECT_NO_THROW(m_db.Execute("INSERT INTO child (id, tid) VALUES (1, 99)"));
}

TEST_F(ConnectionTest, ReadOnlyConnectionRefusesWritesNamingTheFile) {
    m_db.Execute("INSERT INTO t (id, name) VALUES (1, 'keep')");
    Connection ro(m_path, OpenMode::ReadOnly);
    EXPECT_TRUE(ro.IsReadOnly());
    // Covers changes to rows and to the schema. A temporary table would not touch the file itself,
    // yet it is refused with the same kind of error.
    const char* writes[] = {"INSERT INTO t (id) VALUES (2)", "UPDATE t SET name = 'gone'",
                            "DELETE FROM t", "DROP TABLE t", "CREATE TABLE u (a)",
                            "CREATE TEMP TABLE u (a)"};
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        try {
            ro.Execute(sql);
            ADD_FAILURE() << "write accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::ReadOnly);
            EXPECT_NE(std::string(e.what()).find(m_path), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ro.Scalar("SELECT name FROM t").AsText(), "keep");
    EXPECT_EQ(ro.Scalar("SELECT count(*) FROM t").AsInt64(), 1);
}

TEST(ConnectionOpenTest, OpeningWhatIsNotAnSqliteDatabaseFailsNamingThePath) {
    TempFolder folder;
    const std::string missing = folder.File("missing.mdb");
    const std::string text = folder.File("notes.mdb");
    const std::string empty = folder.File("empty.mdb");
    const std::string jet = folder.File("jet.mdb");
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // any open is tried.
    std::ofstream(text) << "this is not a database\n";
    // Leaves a file of zero bytes. SQLite accepts one as a new, empty database, so the connection
    // has to reject it itself.
    std::ofstream(empty).flush();
    {
        std::ofstream out(jet, std::ios::binary);
        // The length must be given because the literal starts with a zero byte; without it the
        // string would end up empty.
        out << std::string("\0\1\0\0Standard Jet DB\0", 19) << std::string(2000, '\0');
    }
    const std::string before = ReadWholeFile(text);
    struct Case { std::string path; OpenMode mode; };
    // The text file is tried in all four modes, since the modes that may create a file must not
    // take over one that is something else.
    const Case cases[] = {
        {missing, OpenMode::ReadWrite}, {missing, OpenMode::ReadOnly},
        {text, OpenMode::ReadWrite},    {text, OpenMode::ReadOnly},
        {text, OpenMode::OpenOrCreate}, {text, OpenMode::Create},
        {empty, OpenMode::ReadWrite},   {empty, OpenMode::ReadOnly},
        {jet, OpenMode::ReadWrite},     {folder.File(""), OpenMode::ReadWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Declared outside the try block so that its state can be checked after Open has thrown.
        Connection db;
        try {
            db.Open(c.path, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::CannotOpen);
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(db.IsOpen());
    }
    // A failed open must leave nothing behind: no new file at the missing path, and no changed
    // byte in the text file.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(ReadWholeFile(text), before);
}

// Runs `body` in a child process (a program of its own, ended with _exit and
// the body's result) and gives its exit code, -1 when it did not exit.
int InChildProcess(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int code = 99;
        // An exception must not leave this block: it would unwind into the child's copy of the
        // test runner, which would then carry on with the tests a second time. It becomes 98, a
        // code that no body here returns.
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int status = 0;
    // Waiting also reaps the child. One killed by a signal did not exit, so it gives -1 and not a
    // code that could pass for a result.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A case of 4000 rows of 200 bytes (about 1 MB).
void FillRows(const std::string& path) {
    // Create refuses a path that already exists, so the caller must pass a new one.
    Connection db(path, OpenMode::Create);
    db.ExecuteScript("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    // One transaction for all the rows; otherwise each of the 4000 inserts would be committed to
    // disk on its own.
    Transaction fill(db);
    for (int i = 1; i <= 4000; ++i) db.Execute("INSERT INTO t (id, name) VALUES (?1, ?2)", {i, std::string(200, 'a')});
    fill.Commit();
}

// Changes every row and adds as many again, in one transaction on a small
// page cache, so SQLite writes changed pages into the file before the end.
void ChangeEverything(Connection& db) {
    // A negative cache size is counted in KiB. At 64 KiB against about 1 MB of changes, pages must
    // spill into the file long before a commit.
    db.ExecuteScript("PRAGMA cache_size = -64");
    // The new text starts with another letter, so a query for 'a%' can tell old rows from changed
    // ones.
    db.Execute("UPDATE t SET name = ?1", {std::string(210, 'b')});
    // Starts at 4001 because FillRows has used the keys 1 to 4000.
    for (int i = 4001; i <= 8000; ++i) db.Execute("INSERT INTO t (id, name) VALUES (?1, ?2)", {i, std::string(200, 'c')});
}

// A program that stops in the middle of changing everything (a crash): the
// file is left changed, the journal beside it.
int StopInTheMiddleOfAChange(const std::string& path) {
    return InChildProcess([&] {
        Connection db(path);
        db.BeginTrans();
        // The exit that follows skips the destructor of the connection, so nothing rolls back and
        // the journal stays on disk.
        ChangeEverything(db);
        ::_exit(0);
        // Gives the lambda its int result type; the process has already ended above.
        return 0;
    });
}

// A disk that fills during a transaction: the failed transaction is undone
// before its level returns, so the program that ran it leaves the file as it
// was, without a journal, however it ends afterwards. The full disk is a
// file size limit of the process (the signal it raises ignored).
TEST(ConnectionFailureTest, ATransactionOnAFullDiskIsUndoneBeforeItsLevelReturns) {
    TempFolder folder;
    const std::string path = folder.File("case.mdb");
    FillRows(path);
    const std::string before = ReadWholeFile(path);
    const int code = InChildProcess([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Leaves room for 200000 more bytes, while the added rows alone need over 800000 (4000
        // rows of 200 bytes), so the change fails partway. With the signal ignored, a write past
        // the limit returns an error and does not kill the child.
        const rlimit limit{static_cast<rlim_t>(before.size() + 200000), RLIM_INFINITY};
        // Set in the child only, so the parent can still write freely.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        Connection db(path);
        try {
            // When a write fails, this guard is destroyed before the handler below is entered, so
            // the checks after it see the file as the rollback left it.
            Transaction change(db);
            ChangeEverything(db);
            change.Commit();
            return 4;  // the disk did not fill
        } catch (const DbError&) {
        }
        // Nothing of the change is left, while the connection is still open.
        if (std::filesystem::exists(path + "-journal")) return 5;
        if (ReadWholeFile(path) != before) return 6;
        ::_exit(0);  // ends at once: no close tidies up after the level
    });
    // Comes before the assertions, so a system that does not allow the limit counts as skipped and
    // not as failed.
    if (code == 3) GTEST_SKIP() << "the file size limit cannot be set";
    ASSERT_NE(code, 4) << "the file size limit did not stop the transaction";
    EXPECT_EQ(code, 0) << "5: the journal was left; 6: the file was left changed";
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(ReadWholeFile(path), before);
    Connection reader(path, OpenMode::ReadOnly);
    EXPECT_EQ(reader.Scalar("SELECT count(*) FROM t").AsInt64(), 4000);
}

// A program that stopped in the middle of a change left the file changed and
// the journal beside it: a read-only open (the engine's, a dump's) puts the
// file back as it was before that change and reads it.
TEST(ConnectionFailureTest, AReadOnlyOpenUndoesTheChangeOfAProgramThatStoppedMidWrite) {
    TempFolder folder;
    const std::string path = folder.File("case.mdb");
    FillRows(path);
    const std::string before = ReadWholeFile(path);
    ASSERT_EQ(StopInTheMiddleOfAChange(path), 0);
    // These two checks prove that there is something to undo. Without a journal and a changed
    // file, the rest would pass without testing recovery.
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    ASSERT_NE(ReadWholeFile(path), before) << "the change was not written into the file";
    {
        Connection reader(path, OpenMode::ReadOnly);
        // Changed rows start with 'b' and added ones with 'c', so 4000 matches mean that each
        // original row is back. That the added rows are gone is shown by the byte comparison at
        // the end.
        EXPECT_EQ(reader.Scalar("SELECT count(*) FROM t WHERE name LIKE 'a%'").AsInt64(), 4000);
        // Restoring the file had to write to it, but the connection still refuses writes from its
        // caller.
        EXPECT_THROW(reader.Execute("DELETE FROM t"), DbError);
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(ReadWholeFile(path), before);
}

// When the change cannot be undone (still no room on the disk), the open
// says what happened and what to do; once there is room, the next open
// undoes it.
TEST(ConnectionFailureTest, AChangeThatCannotBeUndoneIsExplainedInPlainWords) {
    TempFolder folder;
    const std::string path = folder.File("case.mdb");
    FillRows(path);
    const std::string before = ReadWholeFile(path);
    ASSERT_EQ(StopInTheMiddleOfAChange(path), 0);
    // Only an exit code comes back from the child, so the text of the error travels through this
    // file.
    const std::string message = folder.File("message.txt");
    const int code = InChildProcess([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, RLIM_INFINITY};  // no page past the first can be written back
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            Connection reader(path, OpenMode::ReadOnly);
            return 4;
        } catch (const DbError& e) {
            // The size limit applies to this file too, so the message has to fit in 4096 bytes. A
            // wrong kind puts a prefix in front, which makes the parent's check of the beginning
            // fail.
            std::ofstream(message) << (e.Kind() == DbErrorKind::CannotOpen ? "" : "not CannotOpen: ") << e.what();
        }
        return 0;
    });
    if (code == 3) GTEST_SKIP() << "the file size limit cannot be set";
    ASSERT_EQ(code, 0) << "4: opened although the change could not be undone";
    const std::string what = ReadWholeFile(message);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the message begins with this text. The cause given in the brackets is left open.
    EXPECT_EQ(what.rfind("Cannot open database '" + path + "': it holds an unfinished change of a program that "
                         "stopped while writing it (the journal \"case.mdb-journal\" beside it), and the change could "
                         "not be undone (",
                         0),
              0u)
        << what;
    EXPECT_NE(what.find("Make room on the disk and give write access to the folder, then open it again: the change "
                        "is undone then and the database is as it was before it"),
              std::string::npos)
        << what;
    // The parent has no size limit, so the same read-only open now succeeds and puts the file
    // back.
    Connection reader(path, OpenMode::ReadOnly);
    EXPECT_EQ(reader.Scalar("SELECT count(*) FROM t WHERE name LIKE 'a%'").AsInt64(), 4000);
    EXPECT_EQ(ReadWholeFile(path), before);
}

TEST(ConnectionOpenTest, CreateAndOpenModes) {
    TempFolder folder;
    const std::string path = folder.File("new.mdb");
    {
        Connection db(path, OpenMode::Create);
        db.ExecuteScript("CREATE TABLE x (a INTEGER)");
    }
    // Create is for new files only; OpenOrCreate below takes the existing one and finds table x
    // still in it.
    EXPECT_THROW(Connection(path, OpenMode::Create), DbError);
    Connection again(path, OpenMode::OpenOrCreate);
    EXPECT_EQ(again.Scalar("SELECT count(*) FROM x").AsInt64(), 0);
    // The move hands over the open database: the source reports itself closed, and only the target
    // is left to close it.
    Connection moved = std::move(again);
    EXPECT_FALSE(again.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    Connection memory(":memory:", OpenMode::Create);
    EXPECT_EQ(memory.Scalar("SELECT 1 + 1").AsInt64(), 2);
}

}  // namespace
}  // namespace tq::db
