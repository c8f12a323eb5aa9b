// Cases older than 20141001: every layout from the oldest on reaches the
// layout and data of a fresh template holding the same data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/UpdateCaseDatabase.h"

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

class LegacyUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / "tq_legacy_test" / (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(root);
        project = root / "Project";
        data = root / "Data";
        caseFolder = project / "Case";
        expectedFolder = root / "Expected";
        testing::WriteOldProject(project.string(), data.string());
        testing::WriteExpectedCase(expectedFolder.string());
    }
    void TearDown() override { fs::remove_all(root); }

    std::string CaseFile() const { return (caseFolder / kCaseDatabaseName).string(); }
    HeadlessUpgradeResult Open(int mode) {
        return UpgradeCaseFile(CaseFile(), mode, UpgradeFolders{data.string(), project.string()}, true, "tester");
    }
    // Lines of one dump missing from the other, both ways, allowed tables left out.
    std::string Differences() {
        const auto got = testing::DumpByName(CaseFile());
        const auto want = testing::DumpByName((expectedFolder / kCaseDatabaseName).string());
        auto allowed = [](const std::string& line) {
            for (const auto& a : testing::AllowedDifferences())
                if (line.rfind(a.prefix, 0) == 0) return true;
            return false;
        };
        std::ostringstream out;
        for (const auto& l : got)
            if (!allowed(l) && std::find(want.begin(), want.end(), l) == want.end()) out << "+ " << l << "\n";
        for (const auto& l : want)
            if (!allowed(l) && std::find(got.begin(), got.end(), l) == got.end()) out << "- " << l << "\n";
        return out.str();
    }
    std::string Bytes() const {
        std::ifstream in(CaseFile(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root, project, data, caseFolder, expectedFolder;
};

TEST_F(LegacyUpgradeTest, OldestLayoutReachesTheTemplate) {
    testing::WriteLegacyCase(caseFolder.string(), testing::kOldestLayout);
    const auto result = Open(1);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages[0].rfind("The data of this case must be updated", 0), 0u);
    for (std::size_t i = 1; i < result.messages.size(); ++i) ADD_FAILURE() << result.messages[i];
    ASSERT_EQ(result.outcome, UpgradeOutcome::Completed);
    EXPECT_EQ(Differences(), "");
}

}  // namespace
}  // namespace tq::schema
