// Every unit kind's exported file, mutated with a fixed seed, read back: no
// crash; either the import ends normally, or it stops with the case as it
// was and, for an error, a message naming the file and the line.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/schema/DatabaseDump.h"

#include <gtest/gtest.h>
#include <fstream>
#include <random>

namespace tq::test {
namespace {

std::string Mutate(std::string text, std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const char kBytes[] = {',', '"', '#', '\r', '\n', 'x', '-', '9', ' ', '.', '\0'};
    const int edits = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = pick(text.size());
        switch (pick(5)) {
            case 0: text.erase(at, 1); break;
            case 1: text[at] = kBytes[pick(sizeof kBytes)]; break;
            case 2: text.insert(at, 1, kBytes[pick(sizeof kBytes)]); break;
            case 3: text.resize(at); break;
            default: {  // a line repeated
                const std::size_t start = text.rfind('\n', at);
                const std::size_t end = text.find('\n', at);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                if (end != std::string::npos) text.insert(end + 1, text.substr(from, end + 1 - from));
            }
        }
    }
    return text;
}

TEST_F(CsvxCase, MutatedFilesOfEveryUnitKindNeverCorruptTheCase) {
    FillUnitCase(m_db);
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    std::mt19937 random(20261214);
    int runs = 0;
    for (const csvx::CatalogueEntry* e : UnitKindEntries()) {
        if (!e->writer || !e->reader) continue;
        prompt.file = Path("original.csv");
        ASSERT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << e->kind;
        const std::string original = ReadFile(prompt.file);
        for (int i = 0; i < 8; ++i, ++runs) {
            const std::string mutated = Mutate(original, random);
            prompt.file = Path("mutated.csv");
            {
                std::ofstream out(prompt.file, std::ios::binary | std::ios::trunc);
                out << mutated;
            }
            const std::string before = Dump();
            prompt.messages.clear();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, *e, e->item)) << e->kind << "\n" << mutated;
            if (outcome == csvx::Outcome::Failed) {
                EXPECT_EQ(DumpDifference(before, Dump()), "") << e->kind << "\n" << mutated;
                ASSERT_FALSE(prompt.messages.empty());
                const std::string& last = prompt.messages.back();
                if (last.rfind("System error", 0) == 0) {
                    EXPECT_NE(last.find("mutated.csv line "), std::string::npos) << e->kind << ": " << last;
                }
            } else {
                EXPECT_TRUE(outcome == csvx::Outcome::Imported || outcome == csvx::Outcome::Rejected)
                    << e->kind << " " << static_cast<int>(outcome);
            }
        }
    }
    EXPECT_GE(runs, 40 * 8);
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
// The same mutations for the tests of the other kind families.
std::string MutateExchangeFile(std::string text, std::mt19937& random) { return Mutate(std::move(text), random); }
}  // namespace tq::test
