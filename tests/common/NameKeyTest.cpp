// Names that only look alike give one key; names that differ give two.
#include "common/NameKey.h"

#include <gtest/gtest.h>

namespace {

TEST(LookAlikeKey, NamesThatDifferOnlyInWidthInvisibleCharactersOrLookAlikeLettersGiveOneKey) {
    const std::string region = LookAlikeKey("Region 1");
    EXPECT_EQ(region, "region 1");
    const char* const lookAlikes[] = {
        "region 1",                    // case
        "  Region 1\t",                // blanks around
        "Region\xE2\x80\x8B 1",        // a zero-width space
        "Region\xE2\x80\xAF" "1",      // a narrow no-break space
        "Region\xE3\x80\x80" "1",      // an ideographic space
        "\xEF\xBB\xBFRegion 1",        // a byte order mark
        "Re\xC2\xADgion 1",            // a soft hyphen
        "R\xD0\xB5gion 1",             // a Cyrillic small ie
        "Regi\xCE\xBFn 1",             // a Greek small omicron
        "\xEF\xBC\xB2\xEF\xBD\x85gion \xEF\xBC\x91",  // fullwidth letters and digit
        "Region\xC2\xA0" "1",          // a no-break space
        "Region\xA0" "1",              // the same in Latin-1
        "Region 1\xE2\x80\x8E",        // a left-to-right mark
    };
    for (const char* name : lookAlikes) EXPECT_EQ(LookAlikeKey(name), region) << name;

    const char* const others[] = {"Region 2", "Region  1", "Regionl", "Region l", "Bam", "Region 10", "Re gion 1"};
    for (const char* name : others) EXPECT_NE(LookAlikeKey(name), region) << name;
    // Latin look-alikes are names of their own: "rn" is not "m", "0" not "O".
    EXPECT_NE(LookAlikeKey("Barn"), LookAlikeKey("Bam"));
    EXPECT_NE(LookAlikeKey("IF_0"), LookAlikeKey("IF_O"));
    EXPECT_EQ(LookAlikeKey("IF_A"), LookAlikeKey("IF_\xD0\x90"));      // Cyrillic capital a
    EXPECT_EQ(LookAlikeKey("Power"), LookAlikeKey("\xD0\xA0" "ower"));  // Cyrillic capital er
}

TEST(LookAlikeKey, NamesOfOtherScriptsAndLatin1TextKeepTheirLetters) {
    // Two Cyrillic names that differ in a letter without a Latin look-alike.
    EXPECT_NE(LookAlikeKey("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"),   // Москва
              LookAlikeKey("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB0"));  // Москиа
    EXPECT_EQ(LookAlikeKey("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"),
              LookAlikeKey("\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"));  // in lower case
    // Latin-1 bytes that are not UTF-8 are letters of their own.
    EXPECT_NE(LookAlikeKey("Caf\xE9"), LookAlikeKey("Caf\xE8"));
    EXPECT_EQ(LookAlikeKey("Caf\xE9"), LookAlikeKey("CAF\xC3\x89"));
    EXPECT_EQ(LookAlikeKey(""), "");
    EXPECT_EQ(LookAlikeKey("\xE2\x80\x8B"), "");
}

}  // namespace
