// The record tokenizer's fixed behaviour: one table of its edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/psse/NetworkDataExIm.h"

using namespace tq::exchange;
using namespace tq::exchange::NetworkDataExIm;

namespace {

// All tokens of a record, splitting until the rest is empty.
std::vector<std::string> Tokens(std::string text) {
    std::vector<std::string> out;
    std::string token;
    std::string rest;
    while (true) {
        GetNextToken(text, token, rest);
        if (text.empty()) break;
        out.push_back(token);
        text = rest;
    }
    return out;
}

struct TokenCase {
    const char* record;
    std::vector<std::string> tokens;
};

}  // namespace

TEST(Tokenizer, SplitsRecordsIntoTokens) {
    const TokenCase cases[] = {
        {"101,'BUS ONE   ',138.0", {"101", "BUS ONE   ", "138.0"}},
        {"1  2,,3", {"1", "2", "", "3"}},
        {"1, ,2", {"1", "", "2"}},
        {"1 , 2", {"1", "2"}},
        {",5", {"", "5"}},
        {"'abc", {"'abc"}},
        {"\"X Y\",1", {"X Y", "1"}},
        {"'it''s'", {"it", "s"}},
        {"a , b", {"a", "b"}},
        {"a,b", {"a", "b"}},
        {"a  b", {"a", "b"}},
        {"0 / END OF BUS DATA", {"0", "/", "END", "OF", "BUS", "DATA"}},
        {"1,\t,2", {"1", "\t", "2"}},
    };
    for (const TokenCase& c : cases) EXPECT_EQ(Tokens(c.record), c.tokens) << c.record;
}

TEST(Tokenizer, GetNextTokenTrimsTheCallersTextAndKeepsTheBlankAfterAQuotedToken) {
    std::string text = "'A', 5";
    std::string token;
    std::string rest;
    GetNextToken(text, token, rest);
    EXPECT_EQ(token, "A");
    EXPECT_EQ(rest, " 5");

    text = "   ";
    token = "x";
    rest = "y";
    GetNextToken(text, token, rest);
    EXPECT_EQ(text, "");
    EXPECT_EQ(token, "");
    EXPECT_EQ(rest, "");

    text = "  a b  ";
    GetNextToken(text, token, rest);
    EXPECT_EQ(text, "a b");
}

TEST(Tokenizer, ParseRecordFieldsFillsSlotsByTheStringFieldRule) {
    FieldSet f(3);
    ParseRecordFields("101,'BUS ONE   ',138.0", f, 3, 2);
    EXPECT_EQ(f[2].Text(), "BUS ONE   ");
    FieldSet g(3);
    ParseRecordFields("101,'BUS ONE   ',138.0", g, 3, 0);
    EXPECT_EQ(g[2].Text(), "BUS ONE");

    // A lone tab: the integer 0 with a string field, the tab itself without.
    FieldSet t1(3);
    ParseRecordFields("1,\t,2", t1, 3, 1);
    EXPECT_EQ(t1[2].kind, Field::Kind::Zero);
    FieldSet t2(3);
    ParseRecordFields("1,\t,2", t2, 3, 0);
    EXPECT_EQ(t2[2].Text(), "\t");

    // Slots beyond the record stay as the caller left them.
    FieldSet s(5);
    s[3] = Field{Field::Kind::Text, "keep"};
    EXPECT_EQ(ParseRecordFields("1,2", s, 5, 0), "");
    EXPECT_EQ(s[1].Text(), "1");
    EXPECT_EQ(s[2].Text(), "2");
    EXPECT_EQ(s[3].Text(), "keep");
    EXPECT_TRUE(s[4].IsEmpty());

    FieldSet r(2);
    EXPECT_EQ(ParseRecordFields("1,2,3,4", r, 2, 0), "3,4");

    // An empty string token leaves its slot; elsewhere it stores 0.
    FieldSet e3(4);
    ParseRecordFields("101,102,,0.01", e3, 4, 3);
    EXPECT_TRUE(e3[3].IsEmpty());
    FieldSet e2(4);
    ParseRecordFields("101,102,,0.01", e2, 4, 2);
    EXPECT_EQ(e2[3].kind, Field::Kind::Zero);
    EXPECT_EQ(e2[3].Text(), "0");

    const std::string record = "  1 2  ";
    FieldSet u(1);
    ParseRecordFields(record, u, 1, 0);
    EXPECT_EQ(record, "  1 2  ");
}

TEST(Tokenizer, DoubleApostrophesDoublesEachOnceInPlace) {
    std::string a = "O'Neil's";
    EXPECT_EQ(DoubleApostrophes(a), "O''Neil''s");
    EXPECT_EQ(a, "O''Neil''s");
    std::string b = "''";
    EXPECT_EQ(DoubleApostrophes(b), "''''");
    std::string c = "plain";
    EXPECT_EQ(DoubleApostrophes(c), "plain");
}
