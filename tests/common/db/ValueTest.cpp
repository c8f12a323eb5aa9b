/*
 * Builds database values from C++ types and checks how they convert, act as yes/no flags and
 * compare. Conversions parse text and throw std::invalid_argument when it does not read as the
 * wanted type, while a null yields a default. Ordering through CompareValues and matching through
 * ValuesMatch are separate rules, and the last test sets them side by side.
 */
#include "common/db/Value.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tq::db {
namespace {

TEST(ValueTest, ConstructorsStoreYesNoAsMinusOneAndDatesAsText) {
    EXPECT_EQ(Value(true), Value(-1));
    EXPECT_EQ(Value(false), Value(0));
    EXPECT_EQ(Value(OleDateTime(2016, 5, 1, 13, 4, 5)), Value("2016-05-01 13:04:05"));
    EXPECT_TRUE(Value(OleDateTime::Null()).IsNull());
    EXPECT_THROW(Value(OleDateTime::Invalid()), std::invalid_argument);
}

TEST(ValueTest, Conversions) {
    EXPECT_EQ(Value(" 42 ").AsInt64(), 42);
    // Halves round away from zero, where a plain cast to an integer would give 2 and -2.
    EXPECT_EQ(Value(2.5).AsInt64(), 3);
    EXPECT_EQ(Value(-2.5).AsInt64(), -3);
    EXPECT_DOUBLE_EQ(Value("1.25").AsDouble(), 1.25);
    EXPECT_EQ(Value(0.1).AsText(), "0.1");
    EXPECT_EQ(Value(7).AsText(), "7");
    EXPECT_EQ(Value().AsText(), "");
    // A null converts to 0 without throwing, but empty text is refused as a number below.
    EXPECT_EQ(Value().AsInt64(), 0);
    EXPECT_THROW(Value("abc").AsInt64(), std::invalid_argument);
    EXPECT_THROW(Value("").AsDouble(), std::invalid_argument);
    EXPECT_THROW(Value("12abc").AsInt64(), std::invalid_argument);
}

TEST(ValueTest, BoolTakesAnyNonZeroAsTrue) {
    struct Case { Value value; bool expected; };
    const Case cases[] = {{-1, true}, {0, false}, {1, true}, {5, true},  {0.0, false},
                          {"True", true}, {"no", false}, {"-1", true}, {"0", false},
                          {Value(), false}};
    for (const Case& c : cases) EXPECT_EQ(c.value.AsBool(), c.expected) << c.value.AsText();
    EXPECT_THROW(Value("maybe").AsBool(), std::invalid_argument);
}

TEST(ValueTest, JetComparison) {
    EXPECT_EQ(CompareValues(Value("abc"), Value("ABC")), 0);
    EXPECT_LT(CompareValues(Value(), Value(0)), 0);
    EXPECT_LT(CompareValues(Value(2), Value(2.5)), 0);
    EXPECT_LT(CompareValues(Value(1000), Value("1")), 0);  // numbers before text
    // Text "401" and the number 401 match, although the ordering above puts numbers before text.
    EXPECT_TRUE(ValuesMatch(Value("401"), Value(401)));
    EXPECT_TRUE(ValuesMatch(Value(401.0), Value(401)));
    EXPECT_FALSE(ValuesMatch(Value(), Value(0)));
    EXPECT_TRUE(ValuesMatch(Value(), Value()));
    EXPECT_FALSE(ValuesMatch(Value("x"), Value(0)));
}

}  // namespace
}  // namespace tq::db
