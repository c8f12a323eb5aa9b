/*
 * Pins the starting values and assignment of the limit violation record, and the order of the
 * ancillary service names.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ASTypeNames.h"
#include "engine/core/LimitViolation.h"

namespace {

TEST(LimitViolation, DefaultsAndCopy) {
    const LimitViolation fresh;
    EXPECT_EQ(fresh.m_kind, -1);
    EXPECT_EQ(fresh.m_index, -1);
    EXPECT_EQ(fresh.m_subIndex, -1);
    EXPECT_EQ(fresh.m_upperLimit, 0.0f);
    EXPECT_EQ(fresh.m_lowerLimit, 0.0f);
    EXPECT_EQ(fresh.m_amount, 0.0f);
    EXPECT_TRUE(fresh.m_isAbove);

    // The indices, limits, amount and flag all differ from a fresh record's, so the copy cannot
    // match by keeping its defaults.
    const LimitViolation source{LimitViolation::ContingencyCheckLine, 4, 2, 1.5f, -1.5f, -0.25f, false};
    LimitViolation copy;
    copy = source;
    EXPECT_EQ(copy, source);
}

TEST(ASTypeNames, OneNamePerServiceCode) {
    // The position is the service code, so code 3 must give "spin"; reordering the names would
    // relabel services.
    const char* expected[6] = {"regulation down", "flexible down", "regulation up",
                               "spin", "non spin", "flexible up"};
    for (int code = 0; code < 6; ++code) EXPECT_EQ(std::string(ASTypeNames[code]), expected[code]);
}

}  // namespace
