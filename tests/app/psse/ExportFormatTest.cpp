/*
 * Pins the exact text that the number, name and date formatters return, comparing whole strings so
 * that padding counts. Numbers and quoted text that are longer than their width run over it uncut,
 * while FitName cuts to its width.
 */
#include <gtest/gtest.h>

#include "app/core/psse/ExportFormat.h"

using namespace tq::exchange;

TEST(ExportFormat, FixedAndWidths) {
    struct Case { double value; int decimals; int width; const char* text; };
    const Case cases[] = {
        {138.0, 4, 9, " 138.0000"},  {-4.5, 4, 10, "   -4.5000"}, {150.0, 3, 10, "   150.000"},
        {0.00001, 3, 10, "     0.000"}, {-0.0001, 3, 8, "   0.000"}, {2.8647889, 3, 8, "   2.865"},
        {123456789.0, 2, 6, "123456789.00"},  // longer than its width: whole
        {0.5, 0, 3, "  0"},  {1.5, 0, 1, "2"}, {-150.0, 2, 10, "   -150.00"},
    };
    // A negative value that rounds to zero loses its sign: -0.0001 at 3 decimals is expected as
    // 0.000. The ties 0.5 and 1.5 at 0 decimals give 0 and 2, so they go to the even digit.
    for (const Case& c : cases) EXPECT_EQ(FixedW(c.value, c.decimals, c.width), c.text) << c.value;
    EXPECT_EQ(Fixed(1.02, 5), "1.02000");
}

TEST(ExportFormat, TextFields) {
    EXPECT_EQ(RightW(101, 5), "  101");
    EXPECT_EQ(RightW("1234567", 5), "1234567");
    EXPECT_EQ(QuotedLeftW("BUS A", 8), "'BUS A   '");
    EXPECT_EQ(QuotedLeftW("A LONG BUS NAME", 8), "'A LONG BUS NAME'");
    EXPECT_EQ(QuotedLeftW("", 2), "'  '");
    EXPECT_EQ(LeftW("ab", 4), "ab  ");
    EXPECT_EQ(FitName("ABCDEFGHIJ", 8), "ABCDEFGH");
    EXPECT_EQ(FitName("ABC", 8), "ABC     ");
    EXPECT_EQ(ShortDate(2010, 2, 21), "2/21/2010");
}

TEST(ExportFormat, PlainSinglePrecision) {
    struct Case { float value; const char* text; };
    const Case cases[] = {{100.0f, "100"}, {0.5f, "0.5"},         {-4.25f, "-4.25"}, {0.1f, "0.1"},
                          {0.0f, "0"},     {-0.0f, "0"},          {1234567.0f, "1234567"},
                          {12345678.0f, "12345680"}, {3.14159265f, "3.141593"}, {1e20f, "1E+20"}};
    for (const Case& c : cases) EXPECT_EQ(Plain(c.value), c.text) << c.value;
    // PlainDouble stops at 15 significant digits, so the binary error of 0.1 does not show; the
    // float cases above stop at 7, which turns 12345678 into 12345680.
    EXPECT_EQ(PlainDouble(0.1), "0.1");
    EXPECT_EQ(PlainDouble(1.0 / 3.0), "0.333333333333333");
}

TEST(ExportFormat, EpcFields) {
    EXPECT_EQ(EpcFloat("138", 6, 2), "138.00");
    EXPECT_EQ(EpcFloat(1.05, 10, 5), "   1.05000");
    EXPECT_EQ(EpcFloat("", 6, 2), "      ");
    EXPECT_EQ(EpcFloat("abc", 6, 2), "   abc");
    EXPECT_EQ(EpcString("abc", 12), "\"abc         \"");
    EXPECT_EQ(EpcString("", 12), "\"            \"");
    EXPECT_EQ(EpcInt("123", 2), "123");
    EXPECT_EQ(EpcInt(":", 2), " :");
    EXPECT_EQ(EpcInt("", 3), "   ");
}
