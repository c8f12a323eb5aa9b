// The expanded variable lists of the generator and aggregate files, their
// addressing and the aggregate kinds.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ResultFixture.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "common/results/ResultFileReader.h"

namespace tq::app {
namespace {

// Checks the rules that turn a string of recording flags into a list of variables, and that list
// into byte offsets in the result files. A base flag yields one variable, but an emission or AS
// flag yields one per type, so flag numbers, variable numbers and positions in a record drift
// apart. Expansion comes first: its value count K sizes the records and its positions place a
// value inside them. Most expected offsets are spelled out as sums, so a change of the file layout
// shows up here.
std::string Ones(int n) { return std::string(static_cast<std::size_t>(n), '1'); }

TEST(GeneratorAddressing, RecordAndSummaryOffsets) {
    // N 3, K 5: record 0 after the directory, 64-byte records, trial 3 of a
    // 365-day part 2 x 24 x 365 records on.
    EXPECT_EQ(GeneratorRecordOffset(3, 5, 0), 106);
    // The 28 bytes of dates and count plus 3 directory entries of 26 bytes give the 106 above; a
    // record is one 4-byte reference price plus 4 x 3 x 5 bytes of values.
    EXPECT_EQ(GeneratorRecordBytes(3, 5), 64);
    results::DateHeader year2015{2015, 1, 1, 2015, 12, 31};
    // Two trials of 8,760 hours put 17,520 records of 64 bytes in front: 106 + 1,121,280 =
    // 1,121,386.
    EXPECT_EQ(GeneratorRecordOffset(3, 5, *HourRecordIndex(year2015, 1, 1, 2015, 1, 3)), 1121386);
    // N 5,000, K 26, a leap year, trial 10: far beyond 4 GiB, exact.
    results::DateHeader year2016{2016, 1, 1, 2016, 12, 31};
    // Header and directory take 130,028 bytes, and 9 x 8,784 = 79,056 records of 520,004 bytes
    // follow. The sum needs 64-bit arithmetic at each step, as a 32-bit product would overflow.
    EXPECT_EQ(GeneratorRecordOffset(5000, 26, *HourRecordIndex(year2016, 1, 1, 2016, 1, 10)), 41109566252LL);
    // Average LMP of unit g, trial t.
    for (int t : {1, 2, 7})
        for (int g : {1, 3})
            EXPECT_EQ(GeneratorSummaryOffset(4, t, g), 28 + 26 * 4 + 48 * 4 * (t - 1) + 48 * (g - 1));
    // The last argument picks one of the unit's 12 four-byte values, counted from 1, so value 12
    // starts 11 x 4 = 44 bytes in. Left out, it means the first value, the average LMP.
    EXPECT_EQ(GeneratorSummaryOffset(4, 1, 1, 12), 28 + 26 * 4 + 44);
}

TEST(ExpandedVariablesTest, GeneratorListFollowsFlagsEmissionAndASTypes) {
    // All flags on, E 2 (model on), A 2 ("101000": RD and RU).
    ExpandedVariables v = ExpandVariables(ExpandedKind::Generator, Ones(26), "1", "0110", "101000");
    EXPECT_EQ(v.emissionTypes, 2);
    EXPECT_EQ(v.asTypes, 2);
    EXPECT_EQ(v.asTypeNames, (std::vector<std::string>{"RD", "RU"}));
    EXPECT_EQ(v.lastEmissionVar, 25);
    // 21 base variables, two emission flags with 2 types each and three AS flags with 2 types
    // each.
    EXPECT_EQ(v.Count(), 21 + 4 + 6);
    EXPECT_EQ(v.values, 31);
    EXPECT_EQ(v.FirstOfFlag(22), 22);
    EXPECT_EQ(v.FirstOfFlag(23), 24);
    // Flags 22 and 23 fill variables 22 to 25, so flag 24 starts at 26, flag 25 at 28 and flag 26
    // at 30.
    EXPECT_EQ(v.FirstOfFlag(24), 26);
    EXPECT_EQ(v.FirstOfFlag(26), 30);
    EXPECT_EQ(v.Position(31), 31);

    // Emission model off: no emission variable although the indices hold "1"s;
    // the AS variables follow the base variables directly.
    ExpandedVariables off = ExpandVariables(ExpandedKind::Generator, Ones(26), "0", "111", "11");
    EXPECT_EQ(off.emissionTypes, 0);
    EXPECT_EQ(off.emissionOption, 0);
    EXPECT_EQ(off.lastEmissionVar, 21);
    EXPECT_EQ(off.FirstOfFlag(24), 22);
    EXPECT_EQ(off.Position(22), 22);
    EXPECT_EQ(off.values, 21 + 6);

    // A "0" flag reads -1 and the next recorded variables close ranks.
    ExpandedVariables gaps = ExpandVariables(ExpandedKind::Generator, "10101", "1", "1", "");
    EXPECT_EQ(gaps.Position(1), 1);
    EXPECT_EQ(gaps.Position(2), -1);
    // Variables 1, 3 and 5 are recorded and take positions 1, 2 and 3.
    EXPECT_EQ(gaps.Position(5), 3);
    EXPECT_EQ(gaps.FlagPosition(5), 3);
    EXPECT_EQ(gaps.Position(6), -1);  // missing characters are off
    EXPECT_EQ(gaps.values, 3);
    // A "1" after the sixth AS character counts with an empty name.
    EXPECT_EQ(ExpandVariables(ExpandedKind::Generator, "", "", "", "0000011").asTypeNames,
              (std::vector<std::string>{"FU", ""}));
}

TEST(ExpandedVariablesTest, AggregateListAndFlagPositions) {
    // Flag 2 "0": box 2 off, variable 3 at position 2.
    ExpandedVariables v = ExpandVariables(ExpandedKind::Aggregate, "1011", "0", "", "");
    EXPECT_EQ(v.FlagPosition(2), -1);
    EXPECT_EQ(v.FlagPosition(3), 2);
    EXPECT_EQ(v.Position(3), 2);
    EXPECT_EQ(v.flagCount, 28);
    // E 2, flags 24-25 on, 26-28 off: K = base + 4.
    const std::string flags = Ones(23) + "11000";
    ExpandedVariables e = ExpandVariables(ExpandedKind::Aggregate, flags, "2", "11", "1111");
    // An aggregate has 23 base variables, so its emission flags are 24 and 25, against 22 and 23
    // for a generator. Each covers 2 types here, which makes variable 27 the last emission
    // variable.
    EXPECT_EQ(e.values, 23 + 4);
    EXPECT_EQ(e.lastEmissionVar, 27);
    EXPECT_EQ(e.Position(28), -1);  // AS requirement of type 1
    EXPECT_EQ(e.FlagPosition(25), 25);
    EXPECT_EQ(e.FlagPosition(26), -1);
}

TEST(ExpandedVariablesTest, KEqualsTheWritersCount) {
    // The readers' K must be the engine writers' K for every selection.
    const std::string patterns[] = {Ones(28), "1010110011100101111010101101", "0000000000000000000001111111",
                                    "1", ""};
    for (const std::string& p : patterns)
        for (int e : {0, 1, 3})
            for (int a : {0, 2, 6}) {
                const std::string eIdx = Ones(e), aIdx = Ones(a);
                // Flags beyond the end of a short pattern stay false, just as ExpandVariables
                // treats missing characters. The third pattern sets no generator base flag: with E
                // 3 and A 6 its K is 2 x 3 + 3 x 6 = 24.
                bool flags[results::kAreaRegionZoneFlags] = {};
                for (std::size_t i = 0; i < p.size() && i < 28; ++i) flags[i] = p[i] == '1';
                EXPECT_EQ(ExpandVariables(ExpandedKind::Generator, p, "1", eIdx, aIdx).values,
                          results::GeneratorValuesPerUnit(flags, results::kGeneratorFlags, e, a))
                    << p << " E " << e << " A " << a;
                EXPECT_EQ(ExpandVariables(ExpandedKind::Aggregate, p, "1", eIdx, aIdx).values,
                          results::AreaValuesPerEntity(flags, results::kAreaRegionZoneFlags, e, a))
                    << p << " E " << e << " A " << a;
            }
}

TEST(AggregateKindsTest, KindsFilesAndOffsets) {
    ScriptedPrompt prompt;
    int code = 4;
    // A type outside the known kinds is reported through the prompt and leaves the caller's code
    // as it was.
    EXPECT_FALSE(SetAggregateType(code, 7, prompt));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Error Occured. Wrong Type for Plotting."});
    EXPECT_TRUE(SetAggregateType(code, 6, prompt));
    EXPECT_EQ(code, 6);
    EXPECT_EQ(AggregateKindOf(0), nullptr);

    struct Case {
        int type;
        const char* file;
        int entry, column;
    };
    const Case cases[] = {{1, "HourlyArea_2020.bin", 44, 3},
                          {2, "HourlyPricingZone_2020.bin", 24, 2},
                          {3, "HourlyRegion_2020.bin", 24, 2},
                          {4, "HourlySystem_2020.bin", 24, 2},
                          {5, "HourlyOwner_2020.bin", 54, 2},
                          {6, "HourlyCombinedAreaRegion_2020.bin", 24, 2}};
    for (const Case& c : cases) {
        // AggregateKindOf returns null for an unknown type, so the dereference relies on the table
        // holding only types 1 to 6.
        const AggregateKind& k = *AggregateKindOf(c.type);
        EXPECT_EQ(AggregateHourlyFileName(k, 2020, false), c.file);
        EXPECT_EQ(k.entryBytes, c.entry);
        EXPECT_EQ(k.plotColumn, c.column);
        // No leading value: 28 + N D + 4 N K h.
        EXPECT_EQ(AggregateRecordOffset(k, 3, 4, 2), 28 + 3 * c.entry + 4 * 3 * 4 * 2);
    }
    EXPECT_EQ(AggregateHourlyFileName(*AggregateKindOf(5), 2020, true), "HourlyOwner_2020_MonteCarlo.bin");
    ExpandedVariables v = ExpandVariables(ExpandedKind::Aggregate, "1011", "0", "", "");
    const AggregateKind& area = *AggregateKindOf(1);
    // Two area entries of 44 bytes give the 88. K is 3, so one earlier record holds 2 x 3 values;
    // entity 2 skips 3 more, and variable 3 at position 2 skips 1.
    EXPECT_EQ(AggregateValueOffset(area, v, 2, 1, 2, 3), 28 + 88 + 4 * (2 * 3 * 1 + 3 + 1));
    // Variable 2 is not recorded. The -1 is no offset, so a caller has to test for it before
    // seeking.
    EXPECT_EQ(AggregateValueOffset(area, v, 2, 1, 2, 2), -1);
}

TEST(AggregateKindsTest, OwnerNameOfFiftyBytesReadWhole) {
    const auto path = std::filesystem::temp_directory_path() / ("tq_owner_" + std::to_string(::getpid()) + ".bin");
    const std::string longName(50, 'O');
    testing::ResultBytes b;
    // The name fills its field to the last byte. The second entry proves the entry size too: a
    // reader that stepped by the 24 bytes of the other kinds would not find "Small".
    b.Header(2020, 1, 1, 2020, 1, 1).I32(2).Named(1, longName).Named(2, "Small");
    b.Save(path.string());
    results::ResultDirectory dir;
    std::string error;
    ASSERT_TRUE(results::ReadResultDirectory(path, results::DirectoryKind::Owner, dir, error)) << error;
    ASSERT_EQ(dir.positioned.size(), 2u);
    EXPECT_EQ(dir.positioned[0].name, longName);
    EXPECT_EQ(dir.positioned[1].name, "Small");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST(ExpandedVariablesTest, CountsFormAndFlagPositionsAgreeWithTheTextForm) {
    // 28 flags with number 3 and number 27 off. The second is an AS flag for aggregates and lies
    // beyond the 26 flags of a generator.
    const std::string flags = "110111" + std::string(20, '1') + "01";
    for (ExpandedKind kind : {ExpandedKind::Generator, ExpandedKind::Aggregate}) {
        const ExpandedVariables text = ExpandVariables(kind, flags, "1", "11", "1100");
        const ExpandedVariables counts = ExpandVariables(kind, flags, 2, 2);
        EXPECT_EQ(counts.positions, text.positions);
        EXPECT_EQ(counts.values, text.values);
        EXPECT_EQ(counts.lastEmissionVar, text.lastEmissionVar);
    }
    // A flag that is off gives 0 here, where FlagPosition gives -1; numbers outside the string
    // give 0 as well. Flag 5 is the fourth one set, after 1, 2 and 4.
    EXPECT_EQ(SelectedFlagPosition(flags, 3), 0);
    EXPECT_EQ(SelectedFlagPosition(flags, 5), 4);
    EXPECT_EQ(SelectedFlagPosition(flags, 40), 0);
    EXPECT_EQ(SelectedFlagPosition(flags, 0), 0);
}

}  // namespace
}  // namespace tq::app
