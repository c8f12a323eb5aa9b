/*
 * Runs five ways of opening an input against six kinds of name, then checks that the stream can
 * seek and be opened again. A lambda brings each opener to one shape, which returns the start of
 * the file, or an empty string with the error text set, so a single loop can judge them all. The
 * fixture gives each test a new folder with a 14-byte file of one CRLF line and one LF line, and
 * the offsets in the second test depend on those bytes.
 */
#include "common/OpenForReading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "common/CaseFiles.h"

namespace fs = std::filesystem;

namespace {

class OpenForReadingCase : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tq_openread_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id and test name may have left, such as
        // after a crash before TearDown.
        fs::remove_all(root);
        fs::create_directories(root);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test opens it.
        std::ofstream(root / "plain.txt", std::ios::binary) << "first\r\nsecond\n";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Every way of opening an input, on every kind of name: a regular file (or a
// link to one) is read; a folder, a pipe (no writer: an open that waited
// would never return), a link to a pipe and a missing name are refused
// naming the file, at once.
TEST_F(OpenForReadingCase, OnlyRegularFilesAreOpened) {
    struct Name {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;  // part of the refusal; nullptr: read
    };
    const Name names[] = {
        {"a regular file", [&](const fs::path& p) { fs::copy_file(root / "plain.txt", p); }, nullptr},
        {"a link to a regular file", [&](const fs::path& p) { fs::create_symlink(root / "plain.txt", p); }, nullptr},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to a pipe",
         [&](const fs::path& p) {
             // ASSERT_EQ leaves just this lambda: if mkfifo fails, the link isn't made, the
             // failure is recorded and the loop goes on.
             ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
             fs::create_symlink(root / "pipe", p);
         },
         "not a regular file"},
        {"a missing name", [](const fs::path&) {}, "No such file"},
    };
    struct Opener {
        const char* what;
        // The first line read, or "" with `error` set.
        std::function<std::string(const std::string&, std::string&)> read;
    };
    const Opener openers[] = {
        {"descriptor", [](const std::string& p, std::string& e) {
             const int fd = TryOpenForReading(p, e);
             if (fd < 0) return std::string();
             char text[5] = {};
             // A failed or short read becomes "?", which is neither "first" nor empty and so fails
             // whichever result the loop expects.
             const bool ok = ::read(fd, text, 5) == 5;
             ::close(fd);
             return ok ? std::string(text, 5) : std::string("?");
         }},
        {"throwing", [](const std::string& p, std::string& e) {
             try {
                 ::close(OpenForReading(p));
                 // Nothing is read here. This opener shows whether an exception came, and an
                 // opened file returns the text the loop looks for.
                 return std::string("first");
             } catch (const OpenForReadingError& error) {
                 e = error.what();
                 return std::string();
             }
         }},
        {"stdio", [](const std::string& p, std::string& e) {
             std::FILE* f = OpenStdioForReading(p, e);
             if (!f) return std::string();
             // Room for five characters and the terminator, so fgets stops before the line end.
             char text[6] = {};
             const bool ok = std::fgets(text, 6, f) != nullptr;
             std::fclose(f);
             return ok ? std::string(text) : std::string("?");
         }},
        {"stream", [](const std::string& p, std::string& e) {
             FileReader in(p);
             e = in.Error();
             std::string line;
             if (!in || !std::getline(in, line)) return std::string();
             // getline stops at the '\n' but keeps the '\r' before it; five characters leave it
             // out.
             return line.substr(0, 5);
         }},
        {"case text file", [](const std::string& p, std::string& e) {
             CaseTextFile file;
             std::string line;
             if (!file.Open(p)) {
                 // Open tells no reason here, so the lambda builds a message that holds the path.
                 // That is why the loop skips the check of the reason for this opener.
                 e = "Cannot read \"" + p + "\": refused";
                 return std::string();
             }
             // The line is compared whole with "first", so ReadLine has to drop the '\r' itself.
             return file.ReadLine(line) ? line : std::string("?");
         }},
    };
    int n = 0;
    for (const Name& name : names) {
        for (const Opener& opener : openers) {
            SCOPED_TRACE(std::string(name.what) + " / " + opener.what);
            // The link to a pipe uses this fixed name, and mkfifo fails on a name that exists, so
            // the pipe of the round before has to go first.
            fs::remove(root / "pipe");
            // The counter gives the 30 pairs of name and opener a path each, so no round meets
            // what another one made.
            const fs::path path = root / ("SimulationControl_" + std::to_string(n++) + ".txt");
            name.make(path);
            std::string error;
            const std::string read = opener.read(path.string(), error);
            if (name.reason == nullptr) {
                EXPECT_EQ(read, "first") << error;
                continue;
            }
            EXPECT_EQ(read, "");
            EXPECT_NE(error.find(path.string()), std::string::npos) << error;
            if (std::string(opener.what) != "case text file") {
                EXPECT_NE(error.find(name.reason), std::string::npos) << error;
            }
        }
    }
}

// The stream reads as std::ifstream does: lines, seeks back and forth, the
// end of the file, and a second file after the first.
TEST_F(OpenForReadingCase, TheStreamSeeksAndReopens) {
    FileReader in((root / "plain.txt").string());
    ASSERT_TRUE(in.is_open());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "first\r");
    in.seekg(0, std::ios::end);
    // 7 bytes of "first\r\n" and 7 of "second\n".
    EXPECT_EQ(static_cast<long>(in.tellg()), 14);
    in.clear();
    // The first byte after "first\r\n".
    in.seekg(7);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "second");
    // The file ends in a newline, so nothing is left after "second"; this read fails and sets both
    // the fail and the end-of-file state.
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_TRUE(in.eof());
    std::ofstream(root / "other.bin", std::ios::binary) << "xyz";
    // Opening again has to clear the states left by the failed read above, or good() would be
    // false and the new file would seem empty.
    ASSERT_TRUE(in.open((root / "other.bin").string()));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "xyz");
    in.close();
    EXPECT_FALSE(in.is_open());
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_FALSE(in.open((root / "none").string()));
    EXPECT_NE(in.Error().find("none"), std::string::npos);
}

}  // namespace
