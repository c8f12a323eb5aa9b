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
                // A refusal names the line, or the unit a file leaves out.
                if (last.rfind("System error", 0) == 0) {
                    EXPECT_TRUE(last.find("mutated.csv line ") != std::string::npos ||
                                last.find("mutated.csv has no line for unit ") != std::string::npos)
                        << e->kind << ": " << last;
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

#include "ImportChecks.h"

namespace tq::test {
namespace {

// Every kind's export of a case with rows for every kind, its first record
// with each field in turn set to a value of one of the classes (text where a
// number stands, a key that names nothing, #NULL#, empty, a negative number)
// or given twice: an import that refuses the file names it and the line in
// its message, or else in the lines of the log that its message offers, each
// with the column at fault; one that rejects records names each record's file
// and line in its log.
TEST_F(CsvxCase, EveryRefusalOfEveryKindNamesTheFileAndTheLine) {
    FillUnitCase(m_db);
    FillNetworkCase(m_db);
    FillConstraintCase(m_db);
    FillMarketCase(m_db);
    AnsweringPrompt prompt;
    std::vector<std::string> logged;
    csvx::ExchangeEnv env{m_db, prompt, m_folder.string(), {}, {}, {}, {}};
    env.logEcho = [&](const std::string& line) { logged.push_back(line); };
    const char* const kValues[] = {"xyz", "99999", "#NULL#", "", "-7"};
    std::vector<std::string> unnamed;
    int refusals = 0;
    for (const csvx::CatalogueEntry& e : csvx::ExchangeCatalogue().Entries()) {
        if (!e.writer || !e.reader || e.linesSkipped < 0) continue;
        const std::string item = e.item == "*" ? "Generator" : e.item;
        prompt.file = Path("original.csv");
        if (csvx::StartExport(env, e, item) != csvx::Outcome::Exported) continue;
        const std::vector<std::string> lines = Lines(ReadFile(prompt.file));
        const std::size_t first = static_cast<std::size_t>(e.linesSkipped);
        if (lines.size() <= first || lines[first].empty()) continue;
        std::vector<std::vector<std::string>> variants;
        const std::vector<std::string> fields = RawFields(lines[first]);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const char* value = kValues[(f + e.kind.size()) % std::size(kValues)];
            std::vector<std::string> changed = fields;
            if (changed[f] == value) continue;
            changed[f] = value;
            std::vector<std::string> file(lines.begin(), lines.begin() + static_cast<long>(first) + 1);
            file.back() = Joined(changed);
            variants.push_back(file);
        }
        std::vector<std::string> twice(lines.begin(), lines.begin() + static_cast<long>(first) + 1);
        twice.push_back(lines[first]);
        variants.push_back(twice);
        for (const auto& variant : variants) {
            prompt.file = Path("mutated.csv");
            std::ofstream(prompt.file, std::ios::binary | std::ios::trunc) << [&] {
                std::string text;
                for (const std::string& line : variant) text += line + "\r\n";
                return text;
            }();
            prompt.messages.clear();
            logged.clear();
            csvx::Outcome outcome{};
            ASSERT_NO_THROW(outcome = csvx::StartImport(env, e, item)) << e.kind;
            if (outcome != csvx::Outcome::Failed && outcome != csvx::Outcome::Rejected) continue;
            ++refusals;
            const std::string last = prompt.messages.empty() ? std::string() : prompt.messages.back();
            // The lines of the log about a record (not its head lines).
            std::vector<std::string> records;
            for (const std::string& line : logged)
                if (line.rfind("mutated.csv line ", 0) == 0) records.push_back(line);
            bool named = false;
            for (const std::string& m : prompt.messages) named = named || m.find("mutated.csv line ") != std::string::npos;
            // A file the kind finds no record in names no line.
            named = named || last == "mutated.csv holds no records; nothing was imported";
            if (!named && outcome == csvx::Outcome::Rejected) named = !records.empty();
            if (!named && !records.empty()) {
                named = true;
                for (const std::string& line : records) named = named && line.find(", column ") != std::string::npos;
            }
            if (!named)
                unnamed.push_back(e.kind + " (" + item + "): " + variant.back() + "\n    message: " + last +
                                  (records.empty() ? std::string() : "\n    log: " + records.front()));
        }
    }
    EXPECT_GT(refusals, 200);
    std::string report;
    for (const std::string& u : unnamed) report += u + "\n";
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " refusals name no line:\n" << report;
}

}  // namespace
}  // namespace tq::test
