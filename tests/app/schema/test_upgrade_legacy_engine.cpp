// The engine on a case of the oldest layout after its upgrade and on the
// twin made from the current template: the same outcome and the same log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/UpdateCaseDatabase.h"
#ifdef TARVOLEN_PATH
#include "engine/fixtures/ProgramRun.h"
#endif

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

#ifdef TARVOLEN_PATH
// The log with the case folder, clock times and durations masked (with the
// blanks that pad a duration to its width, which vary with its digits).
std::string Masked(std::string log, const std::string& folder) {
    for (std::size_t at = log.find(folder); at != std::string::npos; at = log.find(folder, at))
        log.replace(at, folder.size(), "<case>");
    log = std::regex_replace(log, std::regex(R"(\d{1,2}:\d{2}:\d{2}(\.\d+)?)"), "<time>");
    log = std::regex_replace(log, std::regex(R"( *\d+(\.\d+)?( ?(s|sec|seconds|ms)\b))"), " <duration>$2");
    log = std::regex_replace(log, std::regex(R"((Elapsed time in seconds: )[0-9.]+)"), "$1<duration>");
    return log;
}
#endif

TEST(LegacyUpgradeEngine, UpgradedCaseRunsAsItsTwin) {
#ifndef TARVOLEN_PATH
    GTEST_SKIP() << "the engine is not part of this build";
#else
    if (!fs::exists(TARVOLEN_PATH)) GTEST_SKIP() << "the engine program " << TARVOLEN_PATH << " has not been built";
    const fs::path root = fs::temp_directory_path() / ("tq_legacy_engine_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path project = root / "Project", data = root / "Data";
    const fs::path upgraded = project / "Case", twin = root / "Twin";
    testing::WriteOldProject(project.string(), data.string());
    testing::WriteLegacyCase(upgraded.string(), testing::kOldestLayout);
    testing::WriteExpectedCase(twin.string());
    const auto result = UpgradeCaseFile((upgraded / kCaseDatabaseName).string(), 1,
                                        UpgradeFolders{data.string(), project.string()});
    ASSERT_EQ(result.outcome, UpgradeOutcome::Completed);

    auto run = [](const fs::path& folder) {
        const std::string path = folder.string() + "/";
        const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, path, {(folder / kCaseDatabaseName).string()});
        const std::string log = fs::exists(folder / "Tarvolen_Log.txt") ? ReadWholeFile(folder / "Tarvolen_Log.txt") : "";
        return std::pair{outcome.exitCode, Masked(log, folder.string())};
    };
    const auto [upgradedExit, upgradedLog] = run(upgraded);
    const auto [twinExit, twinLog] = run(twin);
    EXPECT_EQ(upgradedExit, twinExit);
    EXPECT_FALSE(twinLog.empty());
    EXPECT_EQ(upgradedLog, twinLog);
    if (!HasFailure()) fs::remove_all(root);
#endif
}

}  // namespace
}  // namespace tq::schema
