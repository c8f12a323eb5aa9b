// The imports against mutated files (fixed seed): bit flips, truncation,
// doubled and deleted lines, huge counts, NUL, CR and tab characters. Every
// input must end with a result, never a crash, a hang or an escaped error.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/psse/ExchangeFuzz.h"
#include "app/psse/RawFixtures.h"
#include "TestFiles.h"

namespace {

// Splits at '\n' and drops the newlines. A newline at the very end adds no empty last line:
// "a\nb\n" and "a\nb" both give {"a", "b"}, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Ends every line with a newline, so a text that lacked its last newline comes back from Lines and
// Join with one.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// Applies one mutation, drawn from nine kinds, to a copy of the seed. The mutations do not build
// on each other: each call starts again from the seed text it is given.
std::string Mutate(const std::string& seed, std::mt19937& rng) {
    std::string text = seed;
    // Draws an index from 0 to n - 1. For n = 0 it gives 0 instead of dividing by zero, so callers
    // that index with the result must still rule out an empty text or list.
    auto pick = [&rng](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    switch (rng() % 9) {
    case 0:  // bit flips
        // Two of the four flips can hit the same bit and cancel out, so a round may change fewer
        // than four bits. Bytes above 127 can arise as well.
        for (int k = 0; k < 4 && !text.empty(); ++k) text[pick(text.size())] ^= static_cast<char>(1 << (rng() % 8));
        break;
    case 1:  // truncation
        // The new length is below the old one, so at least one character goes from a text that has
        // any. The cut can fall inside a record, a quote or a section's end line, or leave
        // nothing.
        text.resize(pick(text.size()));
        break;
    case 2: {  // a doubled line
        auto lines = Lines(text);
        if (!lines.empty()) {
            const std::size_t i = pick(lines.size());
            // The copy lands directly beside its original, which gives a duplicate record, a
            // second section end or a repeated heading. Inserting an element of the vector into
            // the same vector is allowed by the standard.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
        }
        text = Join(lines);
        break;
    }
    case 3: {  // a deleted line
        auto lines = Lines(text);
        if (!lines.empty()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size())));
        text = Join(lines);
        break;
    }
    case 4: {  // huge counts and numbers
        const char* huge[] = {"[2147483647]", "99999999999999999999", "1e309", "-2147483649", "[ -5 ]", "65536",
                              "1e300", "-3.5e38"};
        // Picking from size + 1 positions lets the text also land at the very end. It is pushed in
        // without separators, so it often merges with a field: "65536" after the first digit of
        // "101" makes "16553601".
        text.insert(pick(text.size() + 1), huge[rng() % 8]);
        break;
    }
    // The count-and-character form is needed for the NUL, since a "\0" literal passed as a C
    // string would count as empty and insert nothing.
    case 5: text.insert(pick(text.size() + 1), 1, '\0'); break;
    case 6: text.insert(pick(text.size() + 1), 1, '\r'); break;
    case 7: text.insert(pick(text.size() + 1), 1, '\t'); break;
    default: {  // a quote or a slash that changes how a record splits
        const char marks[] = {'\'', '"', '/', ',', ' '};
        text.insert(pick(text.size() + 1), 1, marks[rng() % 5]);
        break;
    }
    }
    return text;
}

// Bus records of eleven fields for the version 26 and 30 seeds. The version 32 seed writes its
// own, as its bus records have nine.
const char* kRawBody = "101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n";

// One small file for each of the section orders 26, 30 and 32. Between them they fill sections
// whose records span several lines or carry counts, where a lost or doubled line shifts everything
// read after it.
std::vector<std::string> RawSeeds() {
    using namespace rawfix;
    // A two-winding transformer, marked by 0 as its third bus, is one record of four lines.
    const std::string xf = "101,102,0,'1 ',1,1,1,0,0,2,'T',1,1,1\n0.001,0.1,100\n"
                           "1.05,138,0,100,0,500,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,138\n";
    const std::string dc = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                           "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    // The counts 2, 2, 1 after the name announce two converter lines, two DC bus lines and one DC
    // link line, which follow in that order. A mutated count or a missing line makes the reader
    // take a line for the wrong kind.
    const std::string mtdc = "'M',2,2,1,1,500,500,0\n101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n"
                             "102,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,-500,0,0,2\n"
                             "1,101,1,1,'D1',0,0,1\n2,102,1,1,'D2',0,0,1\n1,2,'1',1,10,1000\n";
    const std::string gens = "101,'1 ',100,0,0,0,1,0,100,0,1,0,0,1,1,100,9999,0,1,1\n";
    return {
        File(26, {{Bus, std::string(kRawBody).replace(33, 0, "")},
                  {Generator, gens},
                  {Branch, "101,102,'1',0.01,0.1,0,100,0,0,0,0,0,0,0,0,1,3\n"},
                  {XfmrAdj, "101,102,'1',0,30,-30,100,-100,0.1,0,1,0,0\n"},
                  {MultiTermDC, "1,1,1,0,1,500,500,0\n101,2,20,10,0.5,8,230,1,1,1.2,0.8,0.01,500,0,0,1\n1,101,1,1\n"}},
             "0, 100.0, 26"),
        File(30, {{Bus, kRawBody}, {Load, "101,'1',1,1,1,5,0,0,0,0,0,1\n"}, {Generator, gens},
                  {Transformer, xf}, {Area, "1,101,0,10,'A'\n"}, {TwoTermDC, dc}, {Zone, "1,'Z'\n"},
                  {Owner, "1,'O'\n"}},
             "0, 100.0, 30"),
        File(32, {{Bus, "101,'A',138,3,1,1,1,1,0\n102,'B',138,1,1,1,1,1,0\n"},
                  {Branch, "101,102,'1',0.003,0.014,0.461,175,175,175,0,0,0,0,1,1,3.0,1,1.0\n"},
                  {MultiTermDC, mtdc}, {SwitchedShunt32, "101,0,0,1,1.05,0.95,0,100,'',-100,1,-100\n"}},
             "0, 100.0, 33"),
    };
}

// One EPC file with a few records in many sections. The number in brackets after each section name
// agrees with the records below it, so that the unmutated file is consistent and mutations break
// the agreement.
std::string EpcSeed() {
    // Builds a record of count fields, "0" unless given. Keys are field numbers from 1, so rec(3,
    // {{2, "7"}}) gives "0 7 0 " and a newline; a key must lie between 1 and count, as nothing
    // checks it.
    auto rec = [](int count, std::vector<std::pair<int, std::string>> given) {
        std::vector<std::string> f(static_cast<std::size_t>(count), "0");
        for (auto& [k, v] : given) f[static_cast<std::size_t>(k - 1)] = v;
        std::string t;
        for (auto& v : f) t += v + " ";
        return t + "\n";
    };
    // Some records are awkward on purpose of the data: two branch records share buses and circuit
    // and differ in field 8, two loads at bus 1 hold 10 and -10, a zone name contains an
    // apostrophe and a comma, and the interface record is broken by a slash.
    return "title\nx\n!\nsolution parameters\nsbase 100\n!\n"
           "bus data [2]\n" + rec(21, {{1, "1"}, {2, "\"A\""}, {3, "230"}, {4, ":"}, {5, "0"}}) +
           rec(21, {{1, "2"}, {2, "\"B\""}, {3, "230"}, {4, ":"}, {5, "1"}}) +
           "branch data [2]\n" + rec(51, {{1, "1"}, {3, "230"}, {4, "2"}, {7, "\"1\""}, {8, "1"}, {11, "1"},
                                          {12, "0.01"}, {13, "0.1"}, {15, "100"}}) +
           rec(51, {{1, "1"}, {3, "230"}, {4, "2"}, {7, "\"1\""}, {8, "2"}, {11, "1"}, {12, "0.01"}, {13, "0.1"},
                    {15, "90"}, {51, "1"}}) +
           "transformer data [1]\n" + rec(92, {{1, "1"}, {3, "230"}, {4, "2"}, {6, "230"}, {16, "3"}, {19, "4"},
                                               {21, "13.8"}, {24, "100"}, {25, "0.01"}, {26, "0.1"}, {31, "230"},
                                               {32, "230"}, {33, "13.8"}, {47, "1"}, {49, "1"}, {50, "1"}}) +
           "generator data [1]\n" + rec(62, {{1, "1"}, {4, "\"1\""}, {7, "1"}, {15, "50"}, {16, "9999"}}) +
           "load data [2]\n" + rec(26, {{1, "1"}, {4, "\"\""}, {7, "1"}, {8, "10"}}) +
           rec(26, {{1, "1"}, {4, "\"\""}, {7, "1"}, {8, "-10"}}) +
           "area data [1]\n" + rec(20, {{1, "0"}}) + "zone data [1]\n" + rec(20, {{1, "1"}, {2, "\"O'H, N\""}}) +
           "dc line data [1]\n" + rec(21, {{1, "1"}, {3, "500"}, {4, "2"}, {13, "10"}}) +
           "dc converter data [2]\n" + rec(26, {{1, "1"}, {4, "1"}, {11, "1"}, {26, "500"}}) +
           rec(26, {{1, "2"}, {4, "2"}, {11, "2"}}) + "interface data [1]\nx /\ny\nend\n";
}

// Walks the seeds in turn with one generator for all rounds, so changing the seed number, the seed
// list or the order of draws changes every later input. The list must not be empty, because the
// round is taken modulo its size.
void RunMutations(ExchangeTarget target, const std::vector<std::string>& seeds, unsigned seed, int rounds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        const std::string& base = seeds[static_cast<std::size_t>(round) % seeds.size()];
        // Each input starts with one random byte, and the file text follows from offset 1.
        std::string input(1, static_cast<char>(rng() % 256));
        // The first pass over the seeds is left unmutated. With three seeds, rounds 0 to 2 run the
        // plain files and round 3 is the first mutated one.
        input += round < static_cast<int>(seeds.size()) ? base : Mutate(base, rng);
        SCOPED_TRACE("round " + std::to_string(round));
        // The result is not looked at; only an escaping exception fails here. The loop then goes
        // on, and the trace above names the round.
        EXPECT_NO_THROW(RunExchangeInput(target, reinterpret_cast<const std::uint8_t*>(input.data()), input.size()));
    }
}

}  // namespace

TEST(ExchangeMutation, RawImportSurvivesMutatedFiles) { RunMutations(ExchangeTarget::RawImport, RawSeeds(), 26101, 300); }

TEST(ExchangeMutation, RawReReadSurvivesMutatedFiles) { RunMutations(ExchangeTarget::RawReRead, RawSeeds(), 26109, 200); }

TEST(ExchangeMutation, EpcImportSurvivesMutatedFiles) { RunMutations(ExchangeTarget::EpcImport, {EpcSeed()}, 27106, 300); }

TEST(ExchangeMutation, FuzzCorpusAndCrashFixturesRun) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(TQ_TEST_DATA_DIR) / "fuzz";
    // Passes the file's bytes as they are, without the extra first byte that RunMutations puts in
    // front.
    auto run = [](ExchangeTarget target, const fs::path& file) {
        const std::string bytes = ReadWholeFile(file);
        return RunExchangeInput(target, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(root / "raw")) {
        EXPECT_GE(run(ExchangeTarget::RawImport, entry.path()), 0) << entry.path();
        EXPECT_GE(run(ExchangeTarget::RawReRead, entry.path()), 0) << entry.path();
        ++seeds;
    }
    for (const auto& entry : fs::directory_iterator(root / "epc")) {
        // Seeds holding duplicate records are refused as a whole (-1); the
        // harness checks that the case is then as it was.
        EXPECT_GE(run(ExchangeTarget::EpcImport, entry.path()), -1) << entry.path();
        ++seeds;
    }
    // Counts both folders together, so that emptied folders cannot let the test pass with nothing
    // run.
    EXPECT_GE(seeds, 5);
    for (const auto& entry : fs::directory_iterator(root / "crashes")) {
        if (entry.path().extension() == ".md") continue;
        // Each crash file goes through all four of these targets, whichever format it holds, and
        // only has to end without an exception.
        for (ExchangeTarget t : {ExchangeTarget::RawImport, ExchangeTarget::RawReRead, ExchangeTarget::EpcImport,
                                 ExchangeTarget::RawReader})
            EXPECT_NO_THROW(run(t, entry.path())) << entry.path();
    }
}

// The readers of the update, the change reports and the AC step.
TEST(ExchangeMutation, RawReaderUpdateAndReportSurviveMutatedFiles) {
    RunMutations(ExchangeTarget::RawReader, RawSeeds(), 26120, 120);
}

TEST(ExchangeMutation, EpcReaderAndUpdateSurviveMutatedFiles) {
    RunMutations(ExchangeTarget::EpcReader, {EpcSeed()}, 27101, 150);
}

TEST(ExchangeMutation, SolutionAndContingencyReportsSurviveMutatedFiles) {
    // The numbers after "Bus" and "Generator" announce the rows that follow, so a doubled or
    // deleted line makes them disagree.
    RunMutations(ExchangeTarget::ACSolution, {"Bus,2\n101,1.0,0.0\n102,0.98,-2.5\nGenerator,1\n101,1,50.0,12.5\n"},
                 26119, 200);
    // The adjacent literals form a single seed of three rows. C1;L1 appears once ending in A with
    // 100.0 and once ending in B with 103.0, while the diverged C9 appears only with B.
    RunMutations(ExchangeTarget::ContingencyReport,
                 {"C1;L1; RateA ;100.0;1;;500;100;;x;y;;;;A\nC1;L1; RateA ;103.0;1;;500;100;;x;y;;;;B\n"
                  "C9;DIVERGE Excessive P/Q mismatch;;;;;;;;;;;;;B\n"},
                 27123, 200);
}
