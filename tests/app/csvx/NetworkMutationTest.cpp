// Every network kind's exported file, mutated with a fixed seed, read back:
// no crash; either the import ends normally, or it stops with the case as it
// was and an error names the file and the line.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace tq::test {
namespace {

// Damages exported CSV text at random and checks how the importer copes. Mutate applies one to
// three small edits to a copy of the text, drawing from the caller's generator, so the sequence of
// draws carries on from call to call. The test exports each listed kind once, then imports twelve
// mutated copies, comparing dumps of the case around each import that fails.
std::string Mutate(std::string text, std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // A char array without a terminating zero, so sizeof gives exactly the number of candidate
    // bytes.
    const char kBytes[] = {',', '"', '#', '\r', '\n', 'x', '-', '9', ' ', '.', ':'};
    const int edits = 1 + static_cast<int>(pick(3));
    // A cut at position 0 empties the text, which ends the edits early because no position is left
    // to pick.
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = pick(text.size());
        switch (pick(5)) {
            case 0: text.erase(at, 1); break;
            case 1: text[at] = kBytes[pick(sizeof kBytes)]; break;
            case 2: text.insert(at, 1, kBytes[pick(sizeof kBytes)]); break;
            case 3: text.resize(at); break;
            default: {  // a line repeated
                // With "a\nbc\nd" and at = 2, from is 2 and end is 4, so "bc\n" goes in at 5 and
                // gives "a\nbc\nbc\nd". A last line without a newline is not repeated.
                const std::size_t start = text.rfind('\n', at);
                const std::size_t end = text.find('\n', at);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                if (end != std::string::npos) text.insert(end + 1, text.substr(from, end + 1 - from));
            }
        }
    }
    return text;
}

TEST_F(CsvxCase, MutatedFilesOfEveryNetworkKindNeverCorruptTheCase) {
    FillNetworkCase(m_db);
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    // One generator serves all kinds, so adding, removing or reordering entries changes the
    // mutations of those that follow.
    std::mt19937 random(20261214);
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"BusGeneralCsv", ""}, {"BusCoordinateCsv", ""}, {"BranchXABCCsv", ""}, {"BranchRatingCsv", ""},
        {"TransmissionSchedulingCsv", ""}, {"TransmissionForcedOutageCsv", ""}, {"BranchGroupDefinitionCsv", ""},
        {"DCLossFunctionCsv", ""}, {"AreaGeneralCsv", ""}, {"LoadAreaBusAssignmentCsv", ""}, {"RegionGeneralCsv", ""},
        {"MultiMarketTransactionsCsv", ""}, {"AreaLevelLoadCsv", ""}, {"BusLoadDistributionCsv", ""},
        {"CombinedAreaRegionGeneralCsv", ""}, {"CombinedAreaRegionAssignmentCsv", ""}, {"PricingZoneLMPWeightCsv", ""},
        {"AreaLoadUncertaintyPatternCsv", ""}, {"TemporalDataCsv", "All"}, {"TemporalDataCsv", "Area"}};
    int runs = 0;
    for (const auto& [kind, itemText] : kinds) {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        // An empty item text falls back to the catalogue entry's own item; TemporalDataCsv is
        // listed twice to cover two items.
        const std::string item = itemText.empty() ? e->item : itemText;
        prompt.file = Path("original.csv");
        ASSERT_EQ(csvx::StartExport(env, *e, item), csvx::Outcome::Exported) << kind;
        const std::string original = ReadFile(prompt.file);
        for (int i = 0; i < 12; ++i, ++runs) {
            const std::string mutated = Mutate(original, random);
            prompt.file = Path("mutated.csv");
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the import. Binary mode keeps stray \r and \n bytes as mutated.
            std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << mutated;
            // Taken anew each round, since an earlier mutated file may have been imported into the
            // same case.
            const std::string before = Dump();
            prompt.messages.clear();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, item)) << kind << "\n" << mutated;
            if (outcome == csvx::Outcome::Failed) {
                EXPECT_EQ(DumpDifference(before, Dump()), "") << kind << "\n" << mutated;
                ASSERT_FALSE(prompt.messages.empty()) << kind;
                for (const std::string& m : prompt.messages) {
                    if (m.find("error:") != std::string::npos || m.find("System error") != std::string::npos) {
                        EXPECT_NE(m.find("mutated.csv line "), std::string::npos) << kind << ": " << m;
                    }
                }
            } else {
                EXPECT_TRUE(outcome == csvx::Outcome::Imported || outcome == csvx::Outcome::Rejected)
                    << kind << " " << static_cast<int>(outcome);
            }
        }
    }
    // Twenty entries times twelve mutations; change the 20 along with the list.
    EXPECT_EQ(runs, 20 * 12);
}

}  // namespace
}  // namespace tq::test
