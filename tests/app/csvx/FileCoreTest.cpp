// The exchange file core: field reading across lines, the plain splitter,
// the writers, the keyword tests, the numeric helpers and the progress rule.
#include "CsvxFixture.h"

#include "app/core/csvx/ExchangeFile.h"
#include "app/core/csvx/ExchangeProtocol.h"
#include "app/core/csvx/KindHelpers.h"

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using csvx::ExchangeReader;
using csvx::XValue;
using Fields = std::vector<std::string>;

// The loop stops when ReadRecord reports no further record. One Fields object is refilled on each
// call and copied into the result. An ExchangeError is not caught here, so it ends the calling
// test.
std::vector<Fields> ReadAll(const std::string& path, int count) {
    ExchangeReader r(path);
    std::vector<Fields> out;
    Fields f;
    while (r.ReadRecord(count, f)) out.push_back(f);
    return out;
}

TEST_F(CsvxCase, QuotedRecordsAreReadFieldByFieldAcrossLines) {
    struct Case {
        std::vector<std::string> lines;
        int count;
        std::vector<Fields> records;
    };
    // In the first row the blanks before the quote and the x after the closing quote are dropped,
    // while the quoted comma stays in the field. In the last row "a,," supplies all three fields,
    // the final one empty. The blank line supplies none, or the second record would start with an
    // empty field instead of "b".
    const Case cases[] = {
        {{"  \"a,b\" x ,c"}, 2, {{"a,b", "c"}}},
        {{"\"Coal\",12", "0.5"}, 3, {{"Coal", "12", "0.5"}}},                   // a record over two lines
        {{"1,\"x\",2,\"y\""}, 2, {{"1", "x"}, {"2", "y"}}},                       // two records on one line
        {{"1,2", "3,4,5", "6"}, 3, {{"1", "2", "3"}, {"4", "5", "6"}}},          // one short: next one's first field
        {{"#2010-01-01#,#TRUE#"}, 2, {{"#2010-01-01#", "#TRUE#"}}},              // markers kept
        {{"\"say \"\"hi\"\"\",  7  "}, 2, {{"say \"hi\"", "7"}}},               // doubled quote read as one
        {{"a,,", "", "b,c,d"}, 3, {{"a", "", ""}, {"b", "c", "d"}}},             // empty fields; blank line between records
    };
    for (const Case& c : cases) {
        // Each case writes r.csv again. The reader lives inside ReadAll, so it is gone before the
        // next write.
        const std::string path = WriteFile("r.csv", c.lines);
        EXPECT_EQ(ReadAll(path, c.count), c.records) << c.lines[0];
    }
}

TEST_F(CsvxCase, FileEndingInsideARecordIsAnErrorNamingFileAndLine) {
    const std::string path = WriteFile("short.csv", {"1,2,3", "4"});
    ExchangeReader r(path);
    Fields f;
    ASSERT_TRUE(r.ReadRecord(3, f));
    try {
        r.ReadRecord(3, f);
        FAIL() << "no error";
    } catch (const csvx::ExchangeError& e) {
        EXPECT_NE(std::string(e.what()).find("short.csv line 2"), std::string::npos) << e.what();
    }
}

TEST_F(CsvxCase, WritersFollowTheQuotedAndPlainRules) {
    const std::string path = Path("w.csv");
    csvx::ExchangeWriter w(path);
    // Null and Empty differ on paper: Null gives the marker #NULL#, while Empty gives nothing,
    // which leaves the first row ending in a comma. A date at midnight is written without a time,
    // and one with a time gets it after a blank.
    w.Quoted({XValue::Text("Coal"), XValue::Number(12), XValue::Number(0.5), XValue::Bool(true),
              XValue::Date(OleDateTime(2012, 3, 7)), XValue::Null(), XValue::Empty()});
    w.Quoted({XValue::Text("say \"hi\""), XValue::Bool(false), XValue::Date(OleDateTime(2012, 3, 7, 13, 5, 9))});
    w.Plain({"KEY", "1", "", "x y"});
    // The writer is closed before the file is read, so that the comparison sees all of its text.
    w.Close();
    EXPECT_EQ(ReadFile(path),
              "\"Coal\",12,0.5,#TRUE#,#2012-03-07#,#NULL#,\r\n"
              "\"say \"\"hi\"\"\",#FALSE#,#2012-03-07 13:05:09#\r\n"
              "KEY,1,,x y\r\n");
    // The doubled quote reads back as the text written.
    ExchangeReader r(path);
    Fields f;
    // Skipping one line passes over the seven-field row, so the count of 3 fits the row that
    // follows.
    r.SkipLines(1);
    ASSERT_TRUE(r.ReadRecord(3, f));
    EXPECT_EQ(f[0], "say \"hi\"");
}

// Numbers are written in the runtime's form ("1E-09", not "1e-09"; a double
// with every digit that reads back the same value, a single with its seven),
// in both forms; a time of day alone (the day 0) as its time, and read back
// as a value.
TEST_F(CsvxCase, WritersWriteNumbersAndTimesAsTheRuntimeConvertsThem) {
    // Widening 0.1f to a double exposes the single's rounding, hence 0.10000000149011612. The same
    // value through SingleGeneralText further down gives "0.1", because seven digits cut that tail
    // off.
    const struct {
        db::Value value;
        const char* written;
    } numbers[] = {
        {db::Value(1e-9), "1E-09"},
        {db::Value(static_cast<double>(0.1f)), "0.10000000149011612"},
        {db::Value(123456789012345678LL), "123456789012345678"},
        {db::Value(1.5e20), "1.5E+20"},
        {db::Value(-0.25), "-0.25"},
    };
    for (const auto& n : numbers) {
        // Each number takes three routes that must agree: marked as a number, classified by
        // XValue::Of, and as plain text.
        EXPECT_EQ(csvx::QuotedLine({XValue::Number(n.value)}), n.written) << n.written;
        EXPECT_EQ(csvx::QuotedLine({XValue::Of(n.value)}), n.written) << n.written;
        EXPECT_EQ(csvx::PlainValueText(n.value), n.written) << n.written;
    }
    // A single-precision column: seven significant digits.
    EXPECT_EQ(csvx::SingleGeneralText(db::Value(static_cast<double>(0.1f)), ""), "0.1");
    EXPECT_EQ(csvx::SingleGeneralText(db::Value(1e-9), ""), "1E-09");
    // 1899-12-30 is day 0 of OLE dates, so 13:30 on that day is written as a bare time. The second
    // value is the opposite case, a real day at midnight, which is written as a bare date.
    EXPECT_EQ(csvx::QuotedLine({XValue::Date(OleDateTime(1899, 12, 30, 13, 30, 0)),
                                XValue::Date(OleDateTime(2012, 3, 7, 0, 0, 0))}),
              "#13:30:00#,#2012-03-07#");
    // ValueProblem answers with an empty text when the value is acceptable and with a description
    // when it is not, as for hour 25.
    EXPECT_EQ(csvx::ValueProblem("#13:30:00#", true, false), "");
    EXPECT_NE(csvx::ValueProblem("#25:30:00#", true, false), "");
}

TEST_F(CsvxCase, PlainSplitterHasNoQuoting) {
    // Every comma splits, so a quoted "b,c" falls into two fields that keep their quote
    // characters, and the blank after d stays. The number of fields is the number of commas plus
    // one, which is why an empty line still gives one empty field.
    EXPECT_EQ(csvx::SplitPlain("a,\"b,c\",,d "), (Fields{"a", "\"b", "c\"", "", "d "}));
    EXPECT_EQ(csvx::SplitPlain(""), (Fields{""}));
    EXPECT_EQ(csvx::SplitPlain("x,"), (Fields{"x", ""}));
}

TEST_F(CsvxCase, KeywordTests) {
    struct Case {
        std::string line;
        bool field;
        bool line_;
    };
    // Both tests want the keyword as the whole first field, quoted or not, with blanks around it
    // ignored. A longer word, other letter case or a later position fails.
    const Case cases[] = {
        {"\"FUELLIST\",\"Please don't change this row\"", true, true},
        {"\"fuellist\",\"x\"", false, false},
        {"FUELLIST", true, true},
        {"  FUELLIST  ,x", true, true},
        {"\"FUELLIST_X\"", false, false},
        {"\"X\",\"FUELLIST\"", false, false},
        {"FuelID,Fuel Name", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csvx::KeywordFieldTest(c.line, "FUELLIST"), c.field) << c.line;
        EXPECT_EQ(csvx::KeywordLineTest(c.line, "FUELLIST"), c.line_) << c.line;
    }
}

TEST_F(CsvxCase, NumericHelpers) {
    for (const char* yes : {"1", " -1.5 ", "+2e3", ".5", "5.", "1E-2"}) EXPECT_TRUE(csvx::IsNumberText(yes)) << yes;
    // Several of these would pass a plain strtod call: it accepts inf, nan and 0x10, and it stops
    // quietly after the 12 of "12abc". IsNumberText must refuse them.
    for (const char* no : {"", " ", "abc", "1.2.3", "inf", "nan", "0x10", "1e", "12abc", "--1"})
        EXPECT_FALSE(csvx::IsNumberText(no)) << no;
    // The "x" at index 0 lies outside the tested range and does no harm, while an empty field
    // inside the range counts as not numeric.
    EXPECT_TRUE(csvx::AreFieldsNumeric({"x", "1", "2"}, 1, 2));
    EXPECT_FALSE(csvx::AreFieldsNumeric({"x", "1", ""}, 1, 2));

    // The two indexes are the first and last field, both included. With false as the last argument
    // the value is rounded to a 16-bit integer before its sign is tested, so -0.6 becomes -1 and
    // fails. With true the value itself is tested, so -0.1 fails.
    EXPECT_TRUE(csvx::AreFieldsNonNegative({"0", "-0.4", "3"}, 0, 2, false));  // -0.4 rounds to 0
    EXPECT_FALSE(csvx::AreFieldsNonNegative({"0", "-0.6"}, 0, 1, false));
    EXPECT_FALSE(csvx::AreFieldsNonNegative({"-0.1"}, 0, 0, true));
    // 40000 is above the 16-bit limit of 32767. Overflow and non-numeric text throw instead of
    // returning false, so a caller has to expect both outcomes.
    EXPECT_THROW(csvx::AreFieldsNonNegative({"40000"}, 0, 0, false), csvx::ExchangeError);
    EXPECT_THROW(csvx::AreFieldsNonNegative({"abc"}, 0, 0, true), csvx::ExchangeError);
    try {
        csvx::ToInt16("40000");
    } catch (const csvx::ExchangeError& e) {
        EXPECT_NE(std::string(e.what()).find("Overflow"), std::string::npos);
    }
    EXPECT_EQ(csvx::ToInt16("2.5"), 2);  // half to even
    EXPECT_EQ(csvx::ToInt16("3.5"), 4);
    EXPECT_EQ(csvx::ToInt16("-32768"), -32768);

    // LeadingNumber takes the longest numeric start and ignores the rest. Its 0 for "abc" cannot
    // be told from a real 0.
    EXPECT_EQ(LeadingNumber("12abc"), 12.0);
    EXPECT_EQ(LeadingNumber(" -3.5x"), -3.5);
    EXPECT_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_EQ(LeadingNumber(""), 0.0);

    // The marker and a blank field both mean null, whereas other text that is not a number throws.
    EXPECT_TRUE(csvx::NumberField("#NULL#").IsNull());
    EXPECT_TRUE(csvx::NumberField(" ").IsNull());
    EXPECT_EQ(csvx::NumberField("12"), db::Value(12));
    EXPECT_EQ(csvx::NumberField("0.5"), db::Value(0.5));
    EXPECT_THROW(csvx::NumberField("abc"), csvx::ExchangeError);
    EXPECT_EQ(csvx::YesNoField(" #true# "), db::Value(true));
    EXPECT_EQ(csvx::YesNoField("#FALSE#"), db::Value(false));
    EXPECT_TRUE(csvx::YesNoField("#NULL#").IsNull());
}

TEST_F(CsvxCase, ProgressGrowsItsMaximumBy50AndEndsHidden) {
    std::vector<csvx::ProgressState> seen;
    std::function<void(const csvx::ProgressState&)> sink = [&](const csvx::ProgressState& s) { seen.push_back(s); };
    csvx::Progress p(sink);
    p.Start();
    EXPECT_TRUE(seen.back().visible);
    EXPECT_EQ(seen.back().maximum, 100);
    // The maximum grows at the moment the value reaches it: step 99 still shows 100, step 100
    // shows 150 and step 150 shows 200. The bar therefore does not look full while work goes on.
    for (int i = 0; i < 150; ++i) {
        p.Step();
        if (seen.back().value == 99) {
            EXPECT_EQ(seen.back().maximum, 100);
        } else if (seen.back().value == 100) {
            EXPECT_EQ(seen.back().maximum, 150);
        } else if (seen.back().value == 150) {
            EXPECT_EQ(seen.back().maximum, 200);
        }
    }
    // After 150 steps the value is 150 of 200. Finish moves it up to the maximum and hides the
    // bar.
    p.Finish();
    EXPECT_EQ(seen.back().value, 200);
    EXPECT_EQ(seen.back().maximum, 200);
    EXPECT_FALSE(seen.back().visible);
}

}  // namespace
}  // namespace tq::test
