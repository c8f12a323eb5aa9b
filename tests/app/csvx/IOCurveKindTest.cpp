// The I/O curve exchange: own blocks and templates, the row checks, fuels.
#include "CsvxFixture.h"

#include "app/core/csvx/ExchangeFile.h"

#include <gtest/gtest.h>
#include <map>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class IOCurveExchange : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        std::string shares = "PctPrim_MinCap, PctSecd_MinCap", values = "100, 0";
        for (int k = 2; k <= 7; ++k) {
            shares += ", PctPrim_IncCap" + std::to_string(k) + ", PctSecd_IncCap" + std::to_string(k);
            values += ", 100, 0";
        }
        m_db.ExecuteScript(
            "DELETE FROM Fuel; DELETE FROM Generator; DELETE FROM IOCurve; DELETE FROM FuelSwitch; DELETE FROM "
            "FuelAssignment; DELETE FROM IOTemplate;"
            "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (1, 'Coal', 0), (2, 'Gas', 0);"
            "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID, PSSEMaxCap) VALUES"
            " (10, 'U10', 1, 1, 100), (11, 'U11', 1, 2, 50);"
            "INSERT INTO IOTemplate (IOCurveTemplateID, NumBlock, MinCap, MinInput, IncCap2, IncHR2) VALUES (3, 2, 0.5, 400,"
            " 0.5, 9);"
            "INSERT INTO IOCurve (GeneratorKey, NumBlock, IOCurveTemplateID, MinCap, MinInput, IncCap2, IncHR2, IncCap3,"
            " IncHR3, SummerCapMultiplier, CommitmentType, \"Estimated CF\", UseBid, STCAP, RampRate, SpinMW, RampDownRate,"
            " QuickStart, ReserveTypeProvided) VALUES (10, 3, 0, 40, 400, 30, 9, 30, 10, 1, 0, 0.5, 0, 0, 50, 10, 60, -1, 3),"
            " (11, 2, 3, 25, 400, 25, 9, NULL, NULL, 1, 0, 0.5, -1, 0, 50, 10, 60, 0, 1);"
            "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL) VALUES"
            " (10, 2, -1, 1, 1.1, 0), (11, 2, 0, 1, 1, 0);"
            "INSERT INTO FuelAssignment (GeneratorKey, " + shares + ") VALUES (10, " + values + "), (11, " + values + ");");
    }
    // The exported line of unit 10 (its record-th line), with field i (0-based) replaced.
    std::string Unit10(std::map<std::size_t, std::string> replace, int record = 0) {
        csvx::ExchangeReader r(Path("base.csv"));
        r.SkipLines(3);
        std::vector<std::string> f;
        for (int i = 0; i <= record; ++i) r.ReadRecord(49, f);
        for (auto& [i, v] : replace) f[i] = v;
        std::vector<csvx::XValue> x;
        for (std::size_t i = 0; i < f.size(); ++i)
            x.push_back(i == 1 || i == 19 || i == 27 ? csvx::XValue::Text(f[i]) : csvx::XValue{csvx::XValue::Kind::Number, f[i], false});
        return csvx::QuotedLine(x);
    }
    std::string File(const std::vector<std::string>& records) {
        std::vector<std::string> lines{"\"IOCURVE\",\"x\"", "\"note\"", "header"};
        lines.insert(lines.end(), records.begin(), records.end());
        return WriteFile("io.csv", lines);
    }
};

TEST_F(IOCurveExchange, ReadsBackItsOwnFileUnchanged) {
    const std::string before = Dump();
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    const auto lines = FileLines(Path("base.csv"));
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_EQ(Import("IOCurveCsv", Path("base.csv")), Outcome::Imported) << LogText();
    EXPECT_EQ(m_prompt.Shown()[2].proposedName, "IOCurve");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The template unit's curve comes from the template, scaled by MaxCap.
    m_db.Execute("UPDATE IOCurve SET MinCap = 1, IncCap2 = 2 WHERE GeneratorKey = 11");
    ASSERT_EQ(Import("IOCurveCsv", Path("base.csv")), Outcome::Imported);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // A unit whose secondary or default fuel is not in Fuel has no line.
    for (const char* gone : {"UPDATE FuelSwitch SET SecondaryFuel = 99 WHERE GeneratorKey = 11",
                             "UPDATE Generator SET FuelID = 99 WHERE GeneratorKey = 11"}) {
        m_db.ExecuteScript("UPDATE FuelSwitch SET SecondaryFuel = 2; UPDATE Generator SET FuelID = 2 WHERE "
                           "GeneratorKey = 11;");
        m_db.Execute(gone);
        ASSERT_EQ(Export("IOCurveCsv", Path("less.csv")), Outcome::Exported);
        const auto less = FileLines(Path("less.csv"));
        ASSERT_EQ(less.size(), 4u) << gone;
        EXPECT_EQ(less[3].rfind("10,", 0), 0u) << gone;
    }
}

TEST_F(IOCurveExchange, RowChecks) {
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    const std::string file = File({
        Unit10({{4, "101"}}),                 // blocks off by 1
        Unit10({{4, "100.5"}, {26, "11"}}),   // off by 0.5: accepted
        Unit10({{10, "8"}}),                  // heat rate falls
        Unit10({{9, "0"}}),                   // block 3 of 3 is empty
        Unit10({{6, "-1"}}),                  // negative
        Unit10({{6, "x"}}),                   // not a number
        Unit10({{19, "Peat"}, {4, "100.2"}, {26, "12"}}),  // unknown fuel: the rest applies
        Unit10({{0, "77"}}),                  // no such unit: nothing to change
    });
    EXPECT_EQ(Import("IOCurveCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_prompt.Shown().back().text, "Error in importing! Do you want to see what went wrong?");
    const auto log = FileLines(Path("Import_Log.txt"));
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "If you use IO curve templates or fuels different than the DefaultFuel, you must define them first. "
                      "Otherwise this importing function will not work properly.");
    EXPECT_EQ(log[1], std::string(166, '='));
    const std::vector<std::string> reasons = {
        ": sum of capacity blocks does not match maximum capacity", ": Heat rate is not incremental",
        ": Inconsistence between NumBlock and actual number of blocks", ": Except for IOCurveID, all data should be positive",
        ": Except for 'GeneratorKey' and 'Generator Name', all data fields should be a number"};
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        csvx::ExchangeReader r(Path("Import_Log.txt"));
        r.SkipLines(2 + static_cast<int>(i));
        std::vector<std::string> f;
        ASSERT_TRUE(r.ReadRecord(28, f));
        EXPECT_EQ(f[27], reasons[i]);
    }
    EXPECT_EQ(m_db.Scalar("SELECT PSSEMaxCap || '/' || SpinMW FROM Generator g JOIN IOCurve c USING (GeneratorKey) "
                          "WHERE GeneratorKey = 10")
                  .AsText(),
              "100.5/12");
    EXPECT_EQ(m_db.Scalar("SELECT FuelID FROM Generator WHERE GeneratorKey = 10").AsInt64(), 1);
}

// The staging table holds the accepted rows of the last import as read; a
// unit lacking a fuel-switch row still takes its curve and operating values.
TEST_F(IOCurveExchange, StagesTheAcceptedRowsAndAppliesWhatItFinds) {
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    m_db.Execute("DELETE FROM FuelSwitch WHERE GeneratorKey = 10");
    const std::string file = File({Unit10({{25, "41"}, {29, "0.75"}}), Unit10({{6, "-1"}}), Unit10({{0, "77"}})});
    EXPECT_EQ(Import("IOCurveCsv", file, {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_db.Scalar("SELECT RampRate FROM IOCurve WHERE GeneratorKey = 10").AsInt64(), 41);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM FuelSwitch WHERE GeneratorKey = 10").AsInt64(), 0);
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey || '/' || FuelName || '/' || RampRate, ' ') FROM "
                          "(SELECT * FROM zzzThermalIOImport ORDER BY rowid)")
                  .AsText(),
              "10/Coal/41 77/Coal/50");
    // Only unknown units and nothing rejected: the import succeeds and the
    // staging table holds just this file's row.
    ASSERT_EQ(Import("IOCurveCsv", File({Unit10({{0, "78"}})})), Outcome::Imported) << LogText();
    EXPECT_EQ(m_prompt.Messages().back(), "Importing successful!");
    EXPECT_EQ(m_db.Scalar("SELECT group_concat(GeneratorKey) FROM zzzThermalIOImport").AsText(), "78");
}

// The bar counts the staged rows against the curve rows, raises its maximum
// only when a staged row finds it full, shows the closing updates as a
// third, two thirds and full, and goes after the closing box; the hourglass
// goes before it.
TEST_F(IOCurveExchange, TheBarCountsCurveRowsAndShowsTheClosingUpdates) {
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    struct Case {
        const char* name;
        std::vector<std::string> records;
        Outcome outcome;
        std::vector<std::string> bar;  // value/maximum, "@" the boxes shown after the dialogs
    };
    const Case cases[] = {
        {"all staged", {Unit10({}), Unit10({}), Unit10({})}, Outcome::Imported,
         {"0/2@0", "1/2@0", "2/2@0", "3/52@0", "0/100@0", "33/100@0", "66/100@0", "100/100@0", "100/100@0", "hidden@1"}},
        {"one rejected", {Unit10({}), Unit10({{6, "-1"}}), Unit10({}), Unit10({})}, Outcome::Rejected,
         {"0/2@0", "1/2@0", "2/2@0", "3/52@0", "0/100@0", "33/100@0", "66/100@0", "100/100@0", "100/100@0", "hidden@1"}},
    };
    std::vector<std::string> pointer;
    m_env.hourglass = [&](bool on) { pointer.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size())); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.records);
        m_progress.clear();
        m_prompt.ClearShown();
        pointer.clear();
        std::vector<std::size_t> boxes;
        m_env.progress = [&](const csvx::ProgressState& st) {
            m_progress.push_back(st);
            boxes.push_back(m_prompt.Shown().size());
        };
        const std::vector<MsgResult> later =
            c.outcome == Outcome::Rejected ? std::vector<MsgResult>{MsgResult::No} : std::vector<MsgResult>{};
        ASSERT_EQ(Import("IOCurveCsv", file, later), c.outcome) << LogText();
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < m_progress.size(); ++i) {
            const auto& st = m_progress[i];
            // The question and the open dialog come before the bar.
            const std::string at = "@" + std::to_string(boxes[i] - 2);
            shown.push_back(st.visible ? std::to_string(st.value) + "/" + std::to_string(st.maximum) + at
                                       : "hidden" + at);
        }
        EXPECT_EQ(shown, c.bar);
        EXPECT_EQ(m_prompt.Shown().size(), 3u);
        EXPECT_EQ(pointer, (std::vector<std::string>{"on@2", "off@2"})) << testing::PrintToString(pointer);
    }
}

TEST_F(IOCurveExchange, YesNoColumnsAreStoredAsTheDatabaseTakesThem) {
    // UseBid, FSWEnabled and QuickStart: the Yes/No words and any number (not 0 is Yes).
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    const struct {
        const char* useBid;
        const char* fswEnabled;
        const char* quickStart;
        const char* stored;
    } cases[] = {{"2", "yes", "-3", "-1/-1/-1"}, {"0", "#FALSE#", " No ", "0/0/0"}, {"0.5", "True", "1", "-1/-1/-1"}};
    const char* query =
        "SELECT c.UseBid || '/' || s.FSWEnabled || '/' || c.QuickStart FROM IOCurve c JOIN FuelSwitch s "
        "USING (GeneratorKey) WHERE GeneratorKey = 10";
    for (const auto& c : cases) {
        ASSERT_EQ(Import("IOCurveCsv", File({Unit10({{23, c.useBid}, {28, c.fswEnabled}, {47, c.quickStart}})})),
                  Outcome::Imported)
            << c.stored << LogText();
        EXPECT_EQ(m_db.Scalar(query).AsText(), c.stored) << c.useBid << " " << c.fswEnabled << " " << c.quickStart;
    }
    // A text that is no Yes/No word nor number is refused and changes nothing.
    const std::string before = Dump();
    EXPECT_EQ(Import("IOCurveCsv", File({Unit10({{28, "maybe"}})})), Outcome::Failed);
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

TEST_F(IOCurveExchange, SinglePrecisionColumnsHoldTheirSingles) {
    // Own blocks, operating values, fuel-switch factors and shares as read; a
    // template's capacities scaled by MaxCap: each kept as a single.
    m_db.ExecuteScript("UPDATE Generator SET PSSEMaxCap = 3 WHERE GeneratorKey = 11;"
                       "UPDATE IOTemplate SET MinCap = 0.1, IncCap2 = 0.9;");
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    auto lines = FileLines(Path("base.csv"));
    lines[3] = Unit10({{5, "40.123456789"}, {20, "0.987654321"}, {29, "1.23456789"}, {32, "99.99999999"}});
    ASSERT_EQ(Import("IOCurveCsv", WriteFile("io.csv", lines)), Outcome::Imported) << LogText();
    EXPECT_EQ(m_db.Scalar("SELECT c.MinCap || ' ' || c.SummerCapMultiplier || ' ' || s.CAP_Multiplier || ' ' || "
                          "a.PctPrim_MinCap FROM IOCurve c, FuelSwitch s, FuelAssignment a WHERE c.GeneratorKey = 10 "
                          "AND s.GeneratorKey = 10 AND a.GeneratorKey = 10")
                  .AsText(),
              "40.12346 0.9876543 1.234568 100.0");
    EXPECT_EQ(m_db.Scalar("SELECT MinCap || ' ' || IncCap2 FROM IOCurve WHERE GeneratorKey = 11").AsText(), "0.3 2.7");
    // Written back with seven significant digits.
    m_db.Execute("UPDATE IOCurve SET MinCap = 40.123456789, \"Estimated CF\" = 0.1 + 0.2 WHERE GeneratorKey = 10");
    ASSERT_EQ(Export("IOCurveCsv", Path("again.csv")), Outcome::Exported);
    const std::string line = FileLines(Path("again.csv"))[3];
    EXPECT_EQ(line.rfind("10,\"U10\",0,3,100,40.12346,400,", 0), 0u) << line;
    EXPECT_NE(line.find(",0,0.3,"), std::string::npos) << line;
}

// A unit with several curve (or fuel-switch, fuel-share) rows is exported as
// one line per combination of its rows; read back, each line goes to its own
// rows, so every dated curve keeps its values. When the unit's lines do not
// match its rows one by one, every row takes each line (the last wins).
TEST_F(IOCurveExchange, SeveralRowsOfAUnitKeepTheirOwnValues) {
    m_db.ExecuteScript(
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, IOCurveTemplateID, MinCap, MinInput, IncCap2, IncHR2,"
        " SummerCapMultiplier, CommitmentType, \"Estimated CF\", UseBid, STCAP, RampRate, SpinMW, RampDownRate,"
        " QuickStart, ReserveTypeProvided) VALUES (10, 2, 0, 70, 700, 30, 12, 0.9, 2, 0.25, -1, 3, 40, 5, 45, 0, 1);"
        "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled, CAP_Multiplier, HR_Multiplier, FSW_TOL)"
        " VALUES (10, 1, 0, 0.5, 1.5, 2);");
    const std::string before = Dump();
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    auto lines = FileLines(Path("base.csv"));
    ASSERT_EQ(lines.size(), 8u);  // unit 10: two curves times two switches; unit 11
    ASSERT_EQ(Import("IOCurveCsv", Path("base.csv")), Outcome::Imported) << LogText();
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    const char* curves = "SELECT group_concat(MinCap || '/' || RampRate, ' ') FROM "
                         "(SELECT * FROM IOCurve WHERE GeneratorKey = 10 ORDER BY rowid)";
    const char* switches = "SELECT group_concat(CAP_Multiplier, ' ') FROM "
                           "(SELECT * FROM FuelSwitch WHERE GeneratorKey = 10 ORDER BY rowid)";
    // An edited line changes its own rows alone: the unit's fourth line is its
    // second curve with its second switch (and the last line of each).
    lines[6] = Unit10({{25, "41"}, {29, "0.75"}}, 3);  // RampUpRate, CAP_Multiplier
    ASSERT_EQ(Import("IOCurveCsv", WriteFile("edited.csv", lines)), Outcome::Imported) << LogText();
    EXPECT_EQ(m_db.Scalar(curves).AsText(), "40.0/50 70.0/41");
    EXPECT_EQ(m_db.Scalar(switches).AsText(), "1.0 0.75");
    // A rejected line still holds its place: the others go to their own rows.
    lines[3] = Unit10({{6, "-1"}});
    lines[6] = Unit10({{25, "42"}, {29, "0.75"}}, 3);
    ASSERT_EQ(Import("IOCurveCsv", WriteFile("edited.csv", lines), {MsgResult::No}), Outcome::Rejected);
    EXPECT_EQ(m_db.Scalar(curves).AsText(), "40.0/50 70.0/42");
    // A single line for the unit: every row takes it.
    ASSERT_EQ(Import("IOCurveCsv", File({Unit10({})})), Outcome::Imported) << LogText();
    EXPECT_EQ(m_db.Scalar(curves).AsText(), "40.0/50 40.0/50");
    EXPECT_EQ(m_db.Scalar(switches).AsText(), "1.0 1.0");
}

TEST_F(IOCurveExchange, AFieldThatDoesNotConvertRollsBack) {
    ASSERT_EQ(Export("IOCurveCsv", Path("base.csv")), Outcome::Exported);
    const std::string before = Dump();
    EXPECT_EQ(Import("IOCurveCsv", File({Unit10({{26, "5"}}), Unit10({{20, "abc"}})})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error: io.csv line 5, SumCapMultiplier: 'abc' is not a number");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
    // The field test's own message for this kind, given after the head
    // lines; a file shorter than them ends in the error report.
    EXPECT_EQ(Import("IOCurveCsv", WriteFile("w.csv", {"\"IOCURVEX\"", "a", "b", "c", "d", "e"})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Selected file is not in proper format!");
    EXPECT_EQ(Import("IOCurveCsv", WriteFile("w.csv", {"\"IOCURVEX\""})), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "System error: w.csv line 1, Input past end of file");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

}  // namespace
}  // namespace tq::test

namespace tq::test {
namespace {

// The I/O curve writer assembles its rows from single reads of the tables:
// the file must hold what the joined query gives, for units lacking a fuel
// switch or assignment row, of another type, with unknown or Null fuels, and
// when a unit has two curve rows (the database's grouping then decides).
TEST_F(IOCurveExchange, RowsFollowTheJoinedQuery) {
    std::string shares, values = "10";
    for (int k = 1; k <= 7; ++k) {
        const std::string block = k == 1 ? "MinCap" : "IncCap" + std::to_string(k);
        shares += ", a.PctPrim_" + block + ", a.PctSecd_" + block;
        values += ", 60, 40";
    }
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID, PSSEMaxCap) VALUES"
        " (5, 'U5', 1, NULL, 10), (6, 'U6', 1, 7, 20), (7, 'U7', 2, 1, 30), (8, 'U8', 1, 1, 40);"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap) VALUES (5, 1, 5), (6, 1, 6), (7, 1, 7), (8, 1, 8);"
        "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (5, NULL), (6, 1), (7, 2);"
        "INSERT INTO FuelAssignment (GeneratorKey) VALUES (5), (6), (7), (8);");
    const std::string sql =
        "SELECT g.GeneratorKey, g.GeneratorName, c.IOCurveTemplateID, c.NumBlock, g.PSSEMaxCap, c.MinCap, "
        "c.MinInput, c.IncCap2, c.IncHR2, c.IncCap3, c.IncHR3, c.IncCap4, c.IncHR4, c.IncCap5, c.IncHR5, c.IncCap6, "
        "c.IncHR6, c.IncCap7, c.IncHR7, f.FuelName, c.SummerCapMultiplier, c.CommitmentType, c.\"Estimated CF\", "
        "c.UseBid, c.STCAP, c.RampRate, c.SpinMW, f1.FuelName, s.FSWEnabled, s.CAP_Multiplier, s.HR_Multiplier, "
        "s.FSW_TOL" + shares + ", c.RampDownRate, c.QuickStart, c.ReserveTypeProvided "
        "FROM Generator g INNER JOIN IOCurve c ON c.GeneratorKey = g.GeneratorKey "
        "INNER JOIN FuelSwitch s ON s.GeneratorKey = g.GeneratorKey "
        "INNER JOIN FuelAssignment a ON a.GeneratorKey = g.GeneratorKey "
        "INNER JOIN Fuel f ON f.FuelID = g.FuelID INNER JOIN Fuel f1 ON f1.FuelID = s.SecondaryFuel "
        "WHERE g.GeneratorType = 1 ORDER BY g.GeneratorKey, c.rowid, s.rowid, a.rowid";
    const auto expected = [&] {
        std::vector<std::string> lines;
        for (const auto& r : csvx::QueryRows(m_db, sql)) {
            std::vector<csvx::XValue> line;
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (i == 19 || i == 27) line.push_back(csvx::XValue::Text(r[i].IsNull() ? std::string() : r[i].AsText()));
                else if (i == 23 || i == 28 || i == 47)
                    line.push_back(r[i].IsNull() ? csvx::XValue::Null() : csvx::XValue::Bool(r[i].AsBool()));
                else line.push_back(csvx::XValue::Of(r[i]));
            }
            lines.push_back(csvx::QuotedLine(line));
        }
        return lines;
    };
    for (const char* step : {"single rows", "a second curve row"}) {
        if (std::string(step) == "a second curve row")
            m_db.Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap) VALUES (10, 1, 99)");
        ASSERT_EQ(Export("IOCurveCsv", Path("io.csv")), Outcome::Exported) << step;
        auto lines = FileLines(Path("io.csv"));
        lines.erase(lines.begin(), lines.begin() + 3);
        const auto want = expected();
        EXPECT_EQ(lines, want) << step;
        // 10 and 11 (5 and 6 lack their fuels); the second curve row of 10 is
        // a line of its own
        EXPECT_EQ(want.size(), std::string(step) == "single rows" ? 2u : 3u) << step;
    }
}

}  // namespace
}  // namespace tq::test
