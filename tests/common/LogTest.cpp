/*
 * Checks what the logging calls write to the log file and what they copy to the console. The
 * fixture makes a folder for the log and swaps the console for a string stream, so both outputs
 * can be compared as text. The log is reached through free functions and is shared by the whole
 * process: a test opens it, writes, and closes or flushes it before reading the file back.
 * TearDown closes the log and takes the stream away again before the fixture object goes.
 */
#include "TestFiles.h"
#include "common/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A final newline gives no extra empty entry: "a\nb\n" gives two lines, and an empty text gives
// none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share the folder name, which works because TearDown removes the folder.
        m_dir = fs::temp_directory_path() / ("tq_log_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_logPath = m_dir / "Tarvolen_Log.txt";
        SetLogConsole(&m_console);
    }
    void TearDown() override {
        CloseLogFile();
        SetLogConsole(nullptr);
        std::error_code ec;
        // The error_code overload reports a failed removal through ec rather than by throwing, so
        // leftovers don't fail the test.
        fs::remove_all(m_dir, ec);
    }

    fs::path m_dir;
    fs::path m_logPath;
    // SetLogConsole holds its address, so it has to outlive the logging calls made while it is
    // set.
    std::ostringstream m_console;
};

TEST_F(LogTest, LineFormatsAndTargets) {
    struct Case {
        const char* name;
        std::function<void()> write;
        std::string logText;
        std::string consoleText;
    };
    // Errors and warnings end in a space before the newline, so an empty error has two spaces
    // after its colon. Warnings and quiet lines have no console copy.
    const std::vector<Case> cases = {
        {"LogError", [] { LogError("Can't open file: x.bin"); }, "Error: Can't open file: x.bin \n",
         "Error: Can't open file: x.bin \n"},
        {"LogError empty", [] { LogError(""); }, "Error:  \n", "Error:  \n"},
        {"LogError std::string", [] { LogError(std::string("bad bus")); }, "Error: bad bus \n", "Error: bad bus \n"},
        {"LogPrefixedError", [] { LogPrefixedError("DispatchData_2", "no solution"); },
         "DispatchData_2Error: no solution \n", "DispatchData_2Error: no solution \n"},
        {"LogWarning", [] { LogWarning("unit ignored"); }, "Warning: unit ignored \n", ""},
        {"LogInfo", [] { LogInfo("Hour  1 done"); }, "Hour  1 done\n", "Hour  1 done\n"},
        {"LogInfo empty", [] { LogInfo(""); }, "\n", "\n"},
        {"LogQuiet", [] { LogQuiet("quiet line"); }, "quiet line\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is emptied and the file opened anew for each case, so the exact comparisons
        // see just this case's line.
        m_console.str("");
        ASSERT_TRUE(OpenLogFile(m_logPath.string()));
        c.write();
        CloseLogFile();
        EXPECT_EQ(ReadWholeFile(m_logPath), c.logText);
        EXPECT_EQ(m_console.str(), c.consoleText);
    }
}

TEST_F(LogTest, InfoAndQuietLinesAreFlushedAtOnce) {
    ASSERT_TRUE(OpenLogFile(m_logPath.string()));
    LogInfo("first");
    // The log is still open here, so a line held back in a buffer would be missing from the file.
    EXPECT_EQ(ReadWholeFile(m_logPath), "first\n");
    LogQuiet("second");
    EXPECT_EQ(ReadWholeFile(m_logPath), "first\nsecond\n");
    LogError("third");
    // The test asks for a flush before it looks for an error line, so it makes no demand on when
    // LogError itself reaches the file.
    FlushLog();
    EXPECT_EQ(ReadWholeFile(m_logPath), "first\nsecond\nError: third \n");
}

TEST_F(LogTest, OpeningTruncates) {
    {
        // The inner block closes the stream, so the old line is in the file before the log is
        // opened.
        std::ofstream old(m_logPath);
        old << "a line of the previous run\n";
    }
    ASSERT_TRUE(OpenLogFile(m_logPath.string()));
    LogQuiet("new run");
    CloseLogFile();
    EXPECT_EQ(ReadWholeFile(m_logPath), "new run\n");
}

// A link or a second name at the log's name is refused naming it, and the
// refusal itself reaches the console as an error line and marks the process
// as failed.
TEST_F(LogTest, RefusesALinkNamingIt) {

    const fs::path database = m_dir / "TQ Case Template.mdb";
    {
        std::ofstream db(database);
        db << "database bytes";
    }
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        // Takes away the link of the previous round. fs::remove deletes the name itself, so the
        // database behind a link stays; in the first round there is nothing to delete and it
        // returns false.
        fs::remove(m_logPath);
        if (hard) fs::create_hard_link(database, m_logPath);
        else fs::create_symlink(database, m_logPath);
        std::string error;
        EXPECT_FALSE(OpenLogFile(m_logPath.string(), &error));
        EXPECT_NE(error.find(m_logPath.string()), std::string::npos) << error;
        m_console.str("");
        LogOpenError(error);
        EXPECT_EQ(m_console.str(), "Error: " + error + " \n");
        EXPECT_TRUE(OpenErrorLogged());
        // With the open refused, this line must not find its way through the link into the
        // database.
        LogInfo("a line");
        EXPECT_EQ(ReadWholeFile(database), "database bytes");
    }
    fs::remove(m_logPath);
    ASSERT_TRUE(OpenLogFile(m_logPath.string()));
    EXPECT_FALSE(OpenErrorLogged());  // a new log starts clean
    // A log is open this time, so the error line has to reach the file.
    LogOpenError("Cannot write \"x.bin\": it is a folder.");
    CloseLogFile();
    EXPECT_EQ(ReadWholeFile(m_logPath), "Error: Cannot write \"x.bin\": it is a folder. \n");
}

TEST_F(LogTest, FailedLogFileKeepsConsoleCopies) {
    // The parent folder doesn't exist, so the open fails and the next lines have no file to go to.
    EXPECT_FALSE(OpenLogFile((m_dir / "missing" / "Tarvolen_Log.txt").string()));
    LogError("still shown");
    LogWarning("lost");
    LogInfo("shown too");
    EXPECT_EQ(m_console.str(), "Error: still shown \nshown too\n");
    // After closing, lines reach only the console.
    ASSERT_TRUE(OpenLogFile(m_logPath.string()));
    CloseLogFile();
    LogInfo("after close");
    EXPECT_EQ(ReadWholeFile(m_logPath), "");
}

TEST_F(LogTest, ConcurrentLinesNeverTear) {
    constexpr int kLines = 10000;
    ASSERT_TRUE(OpenLogFile(m_logPath.string()));
    // A message is the tag 40 times followed by the loop number. The fixed length lets the check
    // below split the two, and the parity of the number tells which call wrote it.
    auto writer = [](char tag) {
        const std::string message(40, tag);
        for (int i = 0; i < kLines; ++i) {
            if (i % 2 == 0) LogError(message + std::to_string(i));
            else LogInfo(message + std::to_string(i));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    CloseLogFile();

    const std::vector<std::string> logLines = Lines(ReadWholeFile(m_logPath));
    const std::vector<std::string> consoleLines = Lines(m_console.str());
    // ASSERT stops here if a line or a newline was lost, since two threads of 10000 lines must
    // give 20000.
    ASSERT_EQ(logLines.size(), 2u * kLines);
    // Both outputs show the lines of both threads in the same order.
    EXPECT_EQ(logLines, consoleLines);
    // The number expected next from each thread, with 'a' at index 0 and 'b' at index 1.
    int next[2] = {0, 0};
    for (const std::string& line : logLines) {
        std::string body = line;
        const bool error = body.rfind("Error: ", 0) == 0;
        if (error) {
            ASSERT_EQ(body.back(), ' ') << line;
            // Drops the 7 characters of "Error: " and the space at the end, 8 in all: "Error: aaa0
            // " has 12 characters, so 4 are taken from position 7, "aaa0".
            body = body.substr(7, body.size() - 8);
        }
        // 40 tag letters and at least one digit; checked first so that the indexing and substr
        // calls below stay in range.
        ASSERT_GE(body.size(), 41u) << line;
        const char tag = body[0];
        ASSERT_TRUE(tag == 'a' || tag == 'b') << line;
        ASSERT_EQ(body.substr(0, 40), std::string(40, tag)) << line;
        // Each thread's lines arrive whole and in its own order.
        const int n = std::stoi(body.substr(40));
        int& expected = next[tag - 'a'];
        ASSERT_EQ(n, expected) << line;
        ASSERT_EQ(error, n % 2 == 0) << line;
        ++expected;
    }
}

}  // namespace
