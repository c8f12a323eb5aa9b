// A case held by one process is refused to every other, which is told who
// holds it; the hold goes with its process, however that process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CaseHeldElsewhere.h"
#include "TestFiles.h"
#include "common/CaseLock.h"

namespace {

namespace fs = std::filesystem;

TEST(CaseLock, AHeldCaseIsRefusedNamingItsHolderAndFreedWhenTheHoldingProcessDies) {
    const fs::path folder = fs::temp_directory_path() / ("tq_case_lock_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string database = (folder / "TQ Case Template.mdb").string();
    std::ofstream(database) << "bytes";

    {
        // Another process holds the case as a study would.
        const CaseHeldElsewhere study(database);
        const std::string held = study.Holder();
        EXPECT_EQ(held.rfind("Tarvolen running a study (process ", 0), 0u) << held;
        EXPECT_NE(held.find(" on " + HostName() + ", since "), std::string::npos) << held;
        CaseHold mine;
        std::string refusal;
        EXPECT_FALSE(mine.Take(database, "tqexchange csv-import", "tqexchange csv-import", refusal));
        EXPECT_FALSE(mine.IsHeld());
        EXPECT_EQ(refusal, "tqexchange csv-import was refused: the case '" + folder.string() + "' is in use by " +
                               held + ". Try again when it has finished.");
        EXPECT_EQ(ReadWholeFile(database), "bytes");
    }
    // The kernel lets the case go with the killed process; the lock file it
    // left behind is no hold.
    EXPECT_TRUE(fs::exists(CaseLockFile(database)));
    EXPECT_EQ(CaseHolder(database), "");
    CaseHold mine;
    std::string refusal;
    ASSERT_TRUE(mine.Take(database, "tqschema upgrade", "tqschema upgrade", refusal)) << refusal;
    EXPECT_EQ(ReadWholeFile(CaseLockFile(database)).rfind("tqschema upgrade (process " + std::to_string(::getpid()), 0), 0u);
    // This process's own hold does not refuse it, and is held once more.
    EXPECT_EQ(CaseHolder(database), "");
    {
        CaseHold again;
        EXPECT_TRUE(again.Take(database, "tqexchange update", "tqexchange update", refusal)) << refusal;
    }
    EXPECT_TRUE(fs::exists(CaseLockFile(database)));
    mine.Release();
    EXPECT_FALSE(fs::exists(CaseLockFile(database)));
    EXPECT_EQ(ReadWholeFile(database), "bytes");
    fs::remove_all(folder);
}

}  // namespace
