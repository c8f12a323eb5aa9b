/*
 * Exercises the rules for writing output files: which names and targets are refused, and that an
 * earlier file stays as it was until its replacement is committed. The fixture builds a throwaway
 * case folder beside an outside folder and joins them with links, so path checks also meet files
 * reached indirectly. Most checks compare a snapshot of the whole tree before and after an
 * operation, which catches stray temporary files as well as changed contents. OutputPathProblem
 * returns a refusal as text, and WriteOutputFile is expected to throw an error carrying that same
 * text.
 */
#include "common/ReplaceFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream closes on return, so the text is flushed before the next statement of the caller
// looks at the file.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Every file under a folder with its contents (links as their target text).
std::vector<std::pair<std::string, std::string>> Snapshot(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    // The iterator doesn't descend into linked folders by default, so linkdir is listed as one
    // link and the files behind it appear only under outside.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // The link test must come first: is_regular_file follows links and would record the
        // contents of the target instead of the link itself.
        if (e.is_symlink()) files.emplace_back(e.path().string(), "-> " + fs::read_symlink(e.path()).string());
        else if (e.is_regular_file()) files.emplace_back(e.path().string(), ReadAll(e.path()));
    }
    // Directory iteration has no specified order, so two snapshots can be compared only after
    // sorting.
    std::sort(files.begin(), files.end());
    return files;
}

class ReplaceFileCase : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time in separate folders.
        root = fs::temp_directory_path() / ("tq_replace_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left this folder behind after a crash, and
        // create_symlink would then fail on the existing links.
        fs::remove_all(root);
        caseFolder = root / "case";
        outside = root / "outside";
        fs::create_directories(caseFolder / "sub");
        fs::create_directories(outside);
        // Each file holds "old " and its own name, so a check can tell an untouched file from one
        // that was overwritten or swapped.
        for (const char* name : {"TQ Case Template.mdb", "TQ Case Template.mdb-journal", "TQ Case Template.mdb.users",
                                 "SimulationControl.txt",
                                 "HourlyBus_2012.bin", "TQStatus.txt", "OutputRecording_Log.txt", "m.rec",
                                 "kept.csv"})
            Write(caseFolder / name, std::string("old ") + name);
        Write(outside / "victim.csv", "outside");
        // Three kinds of link: to a file outside the case, to a folder outside it, and to the
        // case's own database under a harmless-looking .csv name.
        fs::create_symlink(outside / "victim.csv", caseFolder / "link.csv");
        fs::create_symlink(outside, caseFolder / "linkdir");
        fs::create_symlink(caseFolder / "TQ Case Template.mdb", caseFolder / "db.csv");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root, caseFolder, outside;
};

TEST(FileNames, ControlCharactersAndOneComponent) {
    struct Case {
        std::string name;
        bool part;     // one safe component
        bool control;  // holds a control character
    };
    // The two answers are separate: "a/b" is refused as a component but holds no control
    // character, while "tab\there" fails both. The name with an embedded zero needs its explicit
    // length of 11, because construction from a plain literal would stop at the zero.
    const Case cases[] = {
        {"Grand Coulee", true, false},  {"Load_2012.dat", true, false}, {"", false, false},
        {"a/b", false, false},          {"a\\b", false, false},         {"..", false, false},
        {"x..y", false, false},         {".", false, false},            {"-rf", false, false},
        {"c:x", false, false},          {"tab\there", false, true},     {"new\nline", false, true},
        {std::string("db.mdb\0.dat", 11), false, true},                {"del\x7f", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeFileNamePart(c.name), c.part) << ShownFileName(c.name);
        EXPECT_EQ(HasControlCharacter(c.name), c.control) << ShownFileName(c.name);
    }
    // Each control byte is shown as \x and two uppercase hex digits, so the line feed, byte 10,
    // becomes \x0A and the refusal stays on one line.
    EXPECT_EQ(ShownFileName(std::string("a\0b\n", 4)), "a\\x00b\\x0A");
}

// Each target: may it be written, and what the refusal says. After every
// refusal no file anywhere changed.
TEST_F(ReplaceFileCase, RefusedTargetsChangeNothing) {
    struct Case {
        std::string path;               // relative to the case folder unless absolute
        std::vector<std::string> allowed;  // "case" for the case folder; empty: the target's own folder
        std::string problem;            // part of the refusal; "" when it is written
    };
    const std::string db = "TQ Case Template.mdb";
    // Rows run in order on one shared tree, and files written by the first three stay there for
    // the refusals that follow. Database names are refused in another letter case and through a
    // link too, so the check can't rest on comparing the spelling given.
    const Case cases[] = {
        {"out.csv", {"case"}, ""},
        {"sub/out.csv", {"case"}, ""},
        {"kept.csv", {}, ""},
        {db, {"case"}, "is a file of the case"},
        {db, {}, "is a file of the case"},
        {"tq case template.MDB", {}, "is a file of the case"},
        {db + "-journal", {"case"}, "is a file of the case"},
        {db + ".users", {"case"}, "is a file of the case"},  // the desktop's list of the case's users
        {"SimulationControl.txt", {"case"}, "is a file of the case"},
        {"HourlyBus_2012.bin", {"case"}, "is a file of the case"},
        {"TQStatus.txt", {"case"}, "is a file of the case"},
        {"OutputRecording_Log.txt", {"case"}, "is a file of the case"},
        {"db.csv", {"case"}, "is a file of the case"},  // a link to the database
        {"link.csv", {"case"}, "lies outside"},           // a link to a file outside
        {"link.csv", {}, "lies outside"},
        {"linkdir/new.csv", {"case"}, "lies outside"},   // a linked folder
        {"sub/../../outside/x.csv", {"case"}, "lies outside"},
        {"sub", {"case"}, "is a folder"},
        {"sub/", {"case"}, "names a folder"},
        {"nofolder/x.csv", {"case"}, "does not exist"},
        {std::string("TQ Case Template.mdb\0.dat", 25), {"case"}, "control character"},
        {"a\nb.csv", {"case"}, "control character"},
        {"", {"case"}, "No output file"},
    };
    // Taken once, before any row writes; the comparison below therefore has to leave out the files
    // of the accepted rows.
    const auto before = Snapshot(root);
    for (const Case& c : cases) {
        const fs::path path = !c.path.empty() && c.path[0] == '/' ? fs::path(c.path) : caseFolder / c.path;
        std::vector<std::string> allowed;
        for (const auto& a : c.allowed) allowed.push_back(a == "case" ? caseFolder.string() : a);
        // An empty name is passed on as it is, because joining it to the case folder would name
        // that folder and reach a different refusal.
        const std::string target = c.path.empty() ? std::string() : path.string();
        const std::string problem = OutputPathProblem(target, allowed);
        const std::string shown = ShownFileName(c.path);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << shown;
            WriteOutputFile(target, "new", allowed);
            EXPECT_EQ(ReadAll(path), "new") << shown;
            continue;
        }
        // Only a part of the message is fixed here, which leaves its wording free to carry the
        // path or other details.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << shown << ": " << problem;
        try {
            WriteOutputFile(target, "new", allowed);
            ADD_FAILURE() << "written: " << shown;
        } catch (const OutputFileError& e) {
            EXPECT_EQ(std::string(e.what()), problem);
        }
        auto now = Snapshot(root);
        // The written cases add or change only their own files.
        std::erase_if(now, [&](const auto& f) {
            return f.first == (caseFolder / "out.csv").string() || f.first == (caseFolder / "sub/out.csv").string() ||
                   f.first == (caseFolder / "kept.csv").string();
        });
        auto expected = before;
        // Only kept.csv is removed from the earlier snapshot, since out.csv and sub/out.csv did
        // not exist when it was taken.
        std::erase_if(expected, [&](const auto& f) { return f.first == (caseFolder / "kept.csv").string(); });
        EXPECT_EQ(now, expected) << shown;
    }
    EXPECT_EQ(ReadAll(caseFolder / db), "old " + db);
    EXPECT_EQ(ReadAll(outside / "victim.csv"), "outside");
}

// A file held by a scope (the running macro) is protected while it lives;
// the application's own files are written by ReplaceFileContents.
TEST_F(ReplaceFileCase, HeldFilesAndTheApplicationsOwnFiles) {
    const std::string macro = (caseFolder / "m.rec").string();
    {
        // The inner block sets the lifetime of the hold: its closing brace releases the macro, and
        // the same write that threw inside succeeds after it.
        const ProtectedFileScope held(macro);
        EXPECT_TRUE(IsProtectedCaseFile(macro));
        // The detour through sub/.. must lead to the same held file, so protection follows the
        // file and not the text of its path.
        EXPECT_TRUE(IsProtectedCaseFile((caseFolder / "sub/../m.rec").string()));
        EXPECT_THROW(WriteOutputFile(macro, "x"), OutputFileError);
    }
    EXPECT_FALSE(IsProtectedCaseFile(macro));
    WriteOutputFile(macro, "x");
    EXPECT_EQ(ReadAll(macro), "x");
    // WriteOutputFile refuses this name in the test above, while ReplaceFileContents accepts it,
    // so callers choose between the two by who owns the target.
    ReplaceFileContents((caseFolder / "SimulationControl.txt").string(), "control");
    EXPECT_EQ(ReadAll(caseFolder / "SimulationControl.txt"), "control");
    EXPECT_THROW(ReplaceFileContents((caseFolder / "sub").string(), "x"), std::runtime_error);
    EXPECT_TRUE(IsSameFile((caseFolder / "db.csv").string(), (caseFolder / "TQ Case Template.mdb").string()));
    EXPECT_FALSE(IsSameFile((caseFolder / "kept.csv").string(), (caseFolder / "m.rec").string()));
}

// A stream left without Commit, a discarded file and staged files that are
// dropped leave the earlier file and no temporary file; a file written again
// keeps its permissions.
TEST_F(ReplaceFileCase, UnfinishedWritesLeaveTheEarlierFile) {
    const fs::path kept = caseFolder / "kept.csv";
    const auto before = Snapshot(root);
    {
        // No Commit is called before the block ends, so the destructor has to drop the 200000
        // characters together with the temporary file.
        OutputFile out(kept.string(), {caseFolder.string()});
        out.Stream() << std::string(200000, 'x');
        EXPECT_TRUE(fs::exists(out.TemporaryPath()));
        EXPECT_EQ(fs::path(out.TemporaryPath()).parent_path(), caseFolder);
    }
    {
        OutputFile out(kept.string());
        out.Stream() << "y";
        // Discard is final: a later Commit throws instead of putting the dropped text in place.
        out.Discard();
        EXPECT_THROW(out.Commit(), std::runtime_error);
    }
    {
        StagedOutputFiles staged;
        staged.Add(kept.string(), "a", {caseFolder.string()});
        staged.Add((caseFolder / "new.dat").string(), "b", {caseFolder.string()});
        // The third target is refused when it is added, before any file is replaced. The two
        // already staged are then dropped with the object, so kept.csv keeps its text and new.dat
        // never appears.
        EXPECT_THROW(staged.Add((caseFolder / "SimulationControl.txt").string(), "c", {caseFolder.string()}),
                     OutputFileError);
    }
    EXPECT_EQ(Snapshot(root), before);

    StagedOutputFiles staged;
    staged.Add(kept.string(), "a", {caseFolder.string()});
    staged.Add((caseFolder / "new.dat").string(), "b", {caseFolder.string()});
    // Add leaves the target alone; the new text becomes visible only with Commit.
    EXPECT_EQ(ReadAll(kept), "old kept.csv");
    staged.Commit();
    EXPECT_EQ(ReadAll(kept), "a");
    EXPECT_EQ(ReadAll(caseFolder / "new.dat"), "b");

    // Owner read and write plus group read is mode 0640. Snapshot doesn't record permissions, so
    // they are compared on their own after the rewrite.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteOutputFile(kept.string(), std::string(100000, 'z'));
    EXPECT_EQ(ReadAll(kept), std::string(100000, 'z'));
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left behind.
    for (const auto& e : fs::directory_iterator(caseFolder))
        EXPECT_EQ(e.path().extension().string() == ".tmp", false) << e.path();
}

}  // namespace
