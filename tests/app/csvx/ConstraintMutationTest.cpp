// Every constraint, ownership and miscellaneous kind's exported file, mutated
// with a fixed seed, read back: no crash; either the import ends normally, or
// it stops with the case as it was and, for an error, a message naming the
// file and the line.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/core/csvx/Catalogue.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace tq::test {

std::string MutateExchangeFile(std::string text, std::mt19937& random);

namespace {

const char* const kKinds[] = {
    "InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv",
    "InterfaceRampingCsv", "InterfaceTransitionRateCsv", "NomogramGeneralCsv", "NomogramDefinitionCsv",
    "ContingencyNameCsv", "BranchOutageDefinitionCsv", "GeneratorOutageDefinitionCsv", "LoadOutageDefinitionCsv",
    "GeneratorSubstituteBusListCsv", "ContingencyMonitoredLinesCsv", "ContingencyMonitoredInterfacesCsv",
    "N1ContingencyCsv", "OwnerDefinitionCsv", "GeneratorOwnershipCsv", "BranchOwnershipCsv", "BusLoadOwnershipCsv",
    "LoadAreaOwnershipCsv", "InterfaceOwnershipCsv", "ContingencyOwnershipCsv", "NomogramOwnershipCsv",
    "HolidayDefinitionCsv", "GSFRecordTimeCsv", "LossMonitorCsv", "ConditionalConstraintCsv", "PostContingencyEventsCsv",
    "WheelingChargeGeneralCsv", "WheelingChargeAssignmentCsv"};

const char* const kMarketKinds[] = {"ASBidCsv", "ASRequirementCsv", "CRR_GeneralCsv", "CRRSourceSinkListCsv",
                                    "CRRPairCsv", "CRRDefCsv"};

// Exports each kind from the filled case, then reads four mutations of the
// file back: no throw; a failed import leaves the case as it was and a
// system error names the line.
class ExchangeMutation : public CsvxCase {
protected:
    void MutateEveryKind(const std::vector<const char*>& kinds, void (*fill)(db::Connection&), std::mt19937& random);
};

TEST_F(ExchangeMutation, MutatedFilesOfEveryMarketKindNeverCorruptTheCase) {
    FillMarketCase(m_db);
    std::mt19937 random(20261216);
    MutateEveryKind({std::begin(kMarketKinds), std::end(kMarketKinds)}, FillMarketCase, random);
}

TEST_F(ExchangeMutation, MutatedFilesOfEveryConstraintKindNeverCorruptTheCase) {
    FillConstraintCase(m_db);
    std::mt19937 random(20261215);
    MutateEveryKind({std::begin(kKinds), std::end(kKinds)}, FillConstraintCase, random);
}

void ExchangeMutation::MutateEveryKind(const std::vector<const char*>& kinds, void (*fill)(db::Connection&),
                                       std::mt19937& random) {
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    int runs = 0;
    for (const char* kind : kinds) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        ASSERT_TRUE(e->reader && e->writer) << kind;
        prompt.file = Path("original.csv");
        ASSERT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << kind;
        const std::string original = ReadFile(prompt.file);
        std::string before = Dump();
        for (int i = 0; i < 4; ++i, ++runs) {
            const std::string mutated = MutateExchangeFile(original, random);
            prompt.file = Path("mutated.csv");
            {
                std::ofstream out(prompt.file, std::ios::binary | std::ios::trunc);
                out << mutated;
            }
            prompt.messages.clear();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, e->item)) << kind << "\n" << mutated;
            if (outcome == csvx::Outcome::Failed) {
                EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << mutated;
                ASSERT_FALSE(prompt.messages.empty());
                const std::string& last = prompt.messages.back();
                if (last.rfind("System error", 0) == 0) {
                    EXPECT_NE(last.find("mutated.csv line "), std::string::npos) << kind << ": " << last;
                }
            } else {
                EXPECT_TRUE(outcome == csvx::Outcome::Imported || outcome == csvx::Outcome::Rejected ||
                            outcome == csvx::Outcome::Cancelled)
                    << kind << " " << static_cast<int>(outcome);
            }
            // Back to the case as filled, for the next mutation.
            if (outcome != csvx::Outcome::Failed && outcome != csvx::Outcome::Cancelled) {
                fill(m_db);
                before = Dump();
            }
        }
    }
    EXPECT_EQ(runs, static_cast<int>(kinds.size()) * 4);
}

}  // namespace
}  // namespace tq::test
