// The record tokenizer's fixed behaviour, its edge cases as one table.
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
    // GetNextToken rewrites its first argument as well as filling the other two, so the end test
    // reads text after the call: a record of blanks comes back as an empty text. Testing token
    // instead would stop at the empty field in "1,,2".
    std::string rest;
    while (true) {
        GetNextToken(text, token, rest);
        if (text.empty()) break;
        out.push_back(token);
        text = rest;
    }
    return out;
}

// A slot as the table writes it: "-" untouched, "#0" the integer 0, else the text.
std::string Slot(const Field& f) {
    // An omitted number is stored as the kind Zero, which differs from a field holding the text
    // "0"; the "#0" mark keeps the two apart in a failure message.
    if (f.kind == Field::Kind::Empty) return "-";
    if (f.kind == Field::Kind::Zero) return "#0";
    return f.text;
}

// One row type serves four kinds of check, so the meaning of expected and rest depends on kind,
// and the fields a kind does not use stay at their defaults.
struct EdgeCase {
    enum Kind { Split, Parse, Next, Double } kind;
    std::string input;
    int count = 0;        // Parse: fields asked for
    int stringField = 0;  // Parse: the untrimmed slot
    std::vector<std::string> expected;  // Split: tokens; Parse: slots 1..count; Next: token, rest, text after
    std::string rest;     // Parse: the returned rest; Double: the result
};

// The slot named by stringField changes how a record is read. In "101,102,,0.01" the empty third
// field stays untouched when slot 3 is the string slot and becomes integer 0 when slot 2 is.
// Likewise 'BUS ONE   ' keeps its trailing blanks only as the string slot.
const std::vector<EdgeCase> kEdgeCases = {
    {EdgeCase::Split, "101,'BUS ONE   ',138.0", 0, 0, {"101", "BUS ONE   ", "138.0"}, ""},
    {EdgeCase::Parse, "101,'BUS ONE   ',138.0", 3, 2, {"101", "BUS ONE   ", "138.0"}, ""},
    {EdgeCase::Parse, "101,'BUS ONE   ',138.0", 3, 0, {"101", "BUS ONE", "138.0"}, ""},
    {EdgeCase::Split, "1  2,,3", 0, 0, {"1", "2", "", "3"}, ""},
    {EdgeCase::Split, "1, ,2", 0, 0, {"1", "", "2"}, ""},
    {EdgeCase::Split, "1 , 2", 0, 0, {"1", "2"}, ""},
    {EdgeCase::Split, "a , b", 0, 0, {"a", "b"}, ""},
    {EdgeCase::Split, "a,b", 0, 0, {"a", "b"}, ""},
    {EdgeCase::Split, "a  b", 0, 0, {"a", "b"}, ""},
    {EdgeCase::Split, ",5", 0, 0, {"", "5"}, ""},
    {EdgeCase::Split, "'abc", 0, 0, {"'abc"}, ""},
    {EdgeCase::Split, "\"X Y\",1", 0, 0, {"X Y", "1"}, ""},
    {EdgeCase::Split, "'it''s'", 0, 0, {"it", "s"}, ""},
    {EdgeCase::Split, "0 / END OF BUS DATA", 0, 0, {"0", "/", "END", "OF", "BUS", "DATA"}, ""},
    {EdgeCase::Next, "'A', 5", 0, 0, {"A", " 5", "'A', 5"}, ""},
    {EdgeCase::Parse, "1,\t,2", 3, 1, {"1", "#0", "2"}, ""},
    {EdgeCase::Parse, "1,\t,2", 3, 0, {"1", "\t", "2"}, ""},
    {EdgeCase::Parse, "1,2", 5, 0, {"1", "2", "-", "-", "-"}, ""},
    {EdgeCase::Parse, "1,2,3,4", 2, 0, {"1", "2"}, "3,4"},
    {EdgeCase::Parse, "101,102,,0.01", 4, 3, {"101", "102", "-", "0.01"}, ""},
    {EdgeCase::Parse, "101,102,,0.01", 4, 2, {"101", "102", "#0", "0.01"}, ""},
    {EdgeCase::Next, "", 0, 0, {"", "", ""}, ""},
    {EdgeCase::Next, "    ", 0, 0, {"", "", ""}, ""},
    {EdgeCase::Double, "O'Neil's", 0, 0, {}, "O''Neil''s"},
    {EdgeCase::Double, "''", 0, 0, {}, "''''"},
    {EdgeCase::Double, "plain", 0, 0, {}, "plain"},
};

}  // namespace

TEST(Tokenizer, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE("input <" + c.input + ">");
        switch (c.kind) {
        case EdgeCase::Split: EXPECT_EQ(Tokens(c.input), c.expected); break;
        case EdgeCase::Parse: {
            // Slots count from 1, as the loop below reads them, so slot k is the k-th field of the
            // record.
            FieldSet fields(c.count);
            const std::string record = c.input;
            EXPECT_EQ(ParseRecordFields(record, fields, c.count, c.stringField), c.rest);
            EXPECT_EQ(record, c.input);
            std::vector<std::string> slots;
            for (int k = 1; k <= c.count; ++k) slots.push_back(Slot(fields[k]));
            EXPECT_EQ(slots, c.expected);
            break;
        }
        case EdgeCase::Next: {
            std::string text = c.input;
            // Both outputs start with a value so that the blank rows prove they are cleared and
            // not just left alone.
            std::string token = "x";
            std::string rest = "y";
            GetNextToken(text, token, rest);
            EXPECT_EQ((std::vector<std::string>{token, rest, text}), c.expected);
            break;
        }
        case EdgeCase::Double: {
            std::string text = c.input;
            // The doubled text is both returned and written back into the argument, so both are
            // compared.
            EXPECT_EQ(DoubleApostrophes(text), c.rest);
            EXPECT_EQ(text, c.rest);
            break;
        }
        }
    }
}

TEST(Tokenizer, SlotsBeyondTheRecordKeepWhatTheCallerPutThere) {
    FieldSet s(5);
    // The record has two tokens for five slots. Slots 1 and 2 are filled, slot 3 keeps its preset
    // text and slot 4 stays empty, which joins to "12keep-". A caller reusing a FieldSet therefore
    // still sees old values beyond a short record.
    s[3] = Field{Field::Kind::Text, "keep"};
    EXPECT_EQ(ParseRecordFields("  1 2  ", s, 5, 0), "");
    EXPECT_EQ(Slot(s[1]) + Slot(s[2]) + Slot(s[3]) + Slot(s[4]), "12keep-");
}
