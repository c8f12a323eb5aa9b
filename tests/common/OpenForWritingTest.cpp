/*
 * Tries eight ways of opening a file for writing on six kinds of name that must be refused, then
 * checks what the modes do to plain files and how a copy treats its target. The fixture lays out a
 * case folder and a folder outside it, each with a file of known text. The first test reads both
 * back after every attempt, to see that nothing was written through the name. Refusals arrive as a
 * bad descriptor, a null pointer, false or an exception, and the lambdas turn them into false with
 * the message in e.
 */
#include "common/OpenForWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Goes through a plain std::ofstream so that the preparation doesn't rest on the code under test.
// The stream closes on return, so the bytes are in the file when the caller goes on.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class OpenForWritingCase : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tq_openwrite_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "case");
        fs::create_directories(root / "outside");
        database = root / "case" / "TQ Case Template.mdb";
        victim = root / "outside" / "victim.csv";
        Write(database, "the database");
        Write(victim, "outside");
    }
    void TearDown() override { fs::remove_all(root); }
    // Set by SetUp: root holds everything, database lies in the case folder and victim outside it.
    fs::path root, database, victim;
};

// Every way a name can lead somewhere else, for every way of opening: the
// open is refused naming the file, the targets keep their bytes and nothing
// is made at the name.
TEST_F(OpenForWritingCase, LinksFoldersPipesAndSecondNamesAreRefused) {
    struct Target {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;  // part of the refusal
    };
    // The dangling link is a case of its own because an ordinary creating open follows it and
    // would make none.txt outside the case. A hard link is a regular file by type, so it takes the
    // number of its names to tell it from a plain file.
    const Target targets[] = {
        {"a link to the database", [&](const fs::path& p) { fs::create_symlink(database, p); }, "symbolic link"},
        {"a link outside the case", [&](const fs::path& p) { fs::create_symlink(victim, p); }, "symbolic link"},
        {"a dangling link", [&](const fs::path& p) { fs::create_symlink(root / "outside" / "none.txt", p); },
         "symbolic link"},
        {"a hard link to the database", [&](const fs::path& p) { fs::create_hard_link(database, p); }, "names"},
        {"a folder", [&](const fs::path& p) { fs::create_directory(p); }, "folder"},
        {"a pipe", [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    struct Opener {
        const char* what;
        std::function<bool(const std::string&, std::string&)> open;
    };
    const Opener openers[] = {
        {"Truncate", [](const std::string& p, std::string& e) {
             const int fd = TryOpenForWriting(p, WriteMode::Truncate, e);
             // An open that succeeds fails the test, but the descriptor is still closed so that it
             // doesn't stay open for the rounds after it.
             if (fd >= 0) ::close(fd);
             return fd >= 0;
         }},
        {"Append", [](const std::string& p, std::string& e) {
             const int fd = TryOpenForWriting(p, WriteMode::Append, e);
             if (fd >= 0) ::close(fd);
             return fd >= 0;
         }},
        {"Update", [](const std::string& p, std::string& e) {
             const int fd = TryOpenForWriting(p, WriteMode::Update, e);
             if (fd >= 0) ::close(fd);
             return fd >= 0;
         }},
        {"stdio wb", [](const std::string& p, std::string& e) {
             std::FILE* f = OpenStdioForWriting(p, "wb", e);
             if (f) std::fclose(f);
             return f != nullptr;
         }},
        {"stdio a+b", [](const std::string& p, std::string& e) {
             std::FILE* f = OpenStdioForWriting(p, "a+b", e);
             if (f) std::fclose(f);
             return f != nullptr;
         }},
        {"FileWriter", [](const std::string& p, std::string& e) {
             FileWriter w;
             const bool ok = w.TryOpen(p, WriteMode::Truncate, e);
             // Should the open get through, this text would show up in the files that are read
             // back.
             if (ok) w << "written";
             return ok;
         }},
        {"FileWriter throwing", [](const std::string& p, std::string& e) {
             try {
                 FileWriter w(p, WriteMode::Append);
                 return true;
             } catch (const OpenForWritingError& error) {
                 e = error.what();
                 return false;
             }
         }},
        {"CopyFileContents", [&](const std::string& p, std::string& e) {
             try {
                 // The source is the same file that one of the links leads to. Following that link
                 // and emptying the target first would lose the text before it was copied.
                 CopyFileContents(victim.string(), p);
                 return true;
             } catch (const std::exception& error) {
                 e = error.what();
                 return false;
             }
         }},
    };
    int n = 0;
    for (const Target& t : targets) {
        for (const Opener& o : openers) {
            // Each of the 48 pairs of target and opener gets a name of its own.
            const fs::path name = root / "case" / ("Import_Log_" + std::to_string(n++) + ".txt");
            t.make(name);
            // symlink_status looks at the name itself and doesn't follow it, so a link replaced by
            // a plain file would show as a changed type.
            const auto before = fs::symlink_status(name).type();
            std::string error;
            EXPECT_FALSE(o.open(name.string(), error)) << t.what << " / " << o.what;
            EXPECT_NE(error.find(name.string()), std::string::npos) << t.what << " / " << o.what << ": " << error;
            EXPECT_NE(error.find(t.reason), std::string::npos) << t.what << " / " << o.what << ": " << error;
            EXPECT_EQ(ReadWholeFile(database), "the database") << t.what << " / " << o.what;
            EXPECT_EQ(ReadWholeFile(victim), "outside") << t.what << " / " << o.what;
            EXPECT_EQ(fs::symlink_status(name).type(), before) << t.what << " / " << o.what;
            // Matters for the dangling link, where a followed open would have made this file.
            EXPECT_FALSE(fs::exists(root / "outside" / "none.txt")) << t.what << " / " << o.what;
        }
    }
}

// A plain file or a new name: each mode keeps, empties or appends as it says.
TEST_F(OpenForWritingCase, ModesWriteAsTheySay) {
    const fs::path file = root / "case" / "Tarvolen_Log.txt";
    struct Case {
        const char* mode;  // stdio mode
        bool existed;
        const char* expected;
    };
    // When existed is set, the file holds "old\n" beforehand. "r+b" writes from the start without
    // emptying, so "new" covers "old" and the old newline stays, which gives "new\n". The modes
    // with "a" keep the old line and add to it.
    const Case cases[] = {
        {"wb", true, "new"},  {"w", false, "new"},       {"ab", true, "old\nnew"},
        {"a", false, "new"},  {"a+b", true, "old\nnew"}, {"r+b", true, "new\n"},
        {"w+b", true, "new"},
    };
    for (const Case& c : cases) {
        fs::remove(file);
        if (c.existed) Write(file, "old\n");
        std::string error;
        std::FILE* f = OpenStdioForWriting(file.string(), c.mode, error);
        // fputs needs a stream, so a failed open ends the test here.
        ASSERT_NE(f, nullptr) << c.mode << ": " << error;
        std::fputs("new", f);
        // fclose writes out what stdio still buffers, so its result counts as much as that of
        // fputs, and the file can be read only after it.
        EXPECT_EQ(std::fclose(f), 0);
        EXPECT_EQ(ReadWholeFile(file), c.expected) << c.mode;
    }
    std::string error;
    // The file still exists from the last round, so the refusal has to come from the mode.
    EXPECT_EQ(OpenStdioForWriting(file.string(), "rb", error), nullptr);
    EXPECT_NE(error.find("not a mode that writes"), std::string::npos) << error;

    // The stream: more than its buffer at once and in small pieces, then appended.
    const std::string big(200000, 'x');
    {
        // The last case left "new" in the file. No mode is given here, and the full comparison
        // below shows that the writer then empties the file.
        FileWriter out(file.string());
        out << "head,";
        out.write(big.data(), static_cast<std::streamsize>(big.size()));
        for (int i = 0; i < 70000; ++i) out << 'y';
        // Closed by hand to get the result, which the destructor can't return.
        EXPECT_TRUE(out.close());
        EXPECT_FALSE(out.is_open());
    }
    EXPECT_EQ(ReadWholeFile(file), "head," + big + std::string(70000, 'y'));
    {
        FileWriter out(file.string(), WriteMode::Append);
        // There is no close() here, so the destructor has to write out the buffer before the file
        // is read below.
        out << "\r\ntail";
    }
    // Skips "head," with its 5 characters, 200000 x and 70000 y, so the tail starts at 270005.
    EXPECT_EQ(ReadWholeFile(file).substr(5 + big.size() + 70000), "\r\ntail");
}

// A copy makes its target with the source's permissions, empties a shorter
// target first, and leaves a refused target as it was.
TEST_F(OpenForWritingCase, CopyFileContentsCopiesOntoPlainFilesOnly) {
    const fs::path source = root / "outside" / "Area1_Load_2020.dat";
    Write(source, "load lines");
    // This is mode 0640. A new file commonly gets 0644, so a copy that ignored the source's
    // permissions would be noticed.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path target = root / "case" / "Area1_Load_2020.dat";
    CopyFileContents(source.string(), target.string());
    EXPECT_EQ(ReadWholeFile(target), "load lines");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Longer than the 10 bytes of the source: if the target weren't emptied first, its end would
    // remain after the copied text.
    Write(target, "a much longer text than the source holds");
    CopyFileContents(source.string(), target.string());
    EXPECT_EQ(ReadWholeFile(target), "load lines");
    // A missing source has to be noticed before the target is emptied, or the text checked below
    // would be gone.
    EXPECT_THROW(CopyFileContents((root / "outside" / "missing").string(), target.string()), std::runtime_error);
    EXPECT_EQ(ReadWholeFile(target), "load lines");
}

}  // namespace
