/*
 * Checks splitting text at any character of a delimiter set, with empty fields kept.
 */
#include "common/SplitString.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitString, Fields) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> fields;
    };
    // Each delimiter found adds one field, so three commas in "a,b,,d" give four; an empty set
    // leaves the text whole.
    const Case cases[] = {
        {"a,b,,d", ",", {"a", "b", "", "d"}},
        {",a,b", ",", {"", "a", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a,b", "", {"a,b"}},
        {"25-12-2003", "-", {"25", "12", "2003"}},
        {"x y\tz", " \t", {"x", "y", "z"}},
        {"1, 2", ",", {"1", " 2"}},
    };
    for (const Case& c : cases) {
        // The old entry must disappear, as results replace the vector's contents.
        std::vector<std::string> result = {"left over"};
        SplitString(result, c.text, c.delimiters);
        EXPECT_EQ(result, c.fields) << '"' << c.text << "\" on \"" << c.delimiters << '"';
    }
}

}  // namespace
