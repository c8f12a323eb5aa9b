/*
 * Tests SimulationConfig, which holds the main configuration dialog as text values keyed by
 * control name. Load fills the controls from SimulationControl rows, Set and Change alter them,
 * Validate looks for the first problem and Save writes the rows back. The database tests compare
 * both sides, the controls through Get and the table through Row. The field tests need no database
 * and cover stepping, range limits and the text made from picked files.
 */
#include <gtest/gtest.h>

#include "SimsetupFixture.h"
#include "app/core/simsetup/SimulationConfig.h"
#include "common/db/Connection.h"

namespace tq::app::testing {
namespace {

using SimulationConfigTest = SimsetupFixture;

// Loading shows missing rows with their defaults and writes nothing; the
// save adds them, removes row 57 and stores the loss switches as shown.
TEST_F(SimulationConfigTest, LoadingWritesNothingAndTheSaveCompletesTheRows) {
    db::Connection& c = context.CaseConnection;
    // With these rows gone, Load has to supply defaults, and the save has to add the rows again
    // with those values: "0" for row 61 and "1" for row 1108.
    c.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (61, 1108)");
    c.Execute("DELETE FROM SimulationControl WHERE Name = 'CommitAll'");
    SetRow(57, "Old", "x");
    // Values above 1 in rows 401 and 403 are shown as "1", and the save then stores that "1" in
    // place of the 2 and the 3.
    SetRow(401, "Use Loss Model", "2");
    SetRow(403, "Use Distributed Reference Buses", "3");
    SetRow(51, "Summer Start", "1231");
    SetRow(301, "Look-Ahead Hours", "48");
    // Joins ids and values in row order into one text, so a row added, removed or changed by Load
    // would show up in a single comparison.
    const auto rows = [&] { return c.Scalar("SELECT group_concat(ParameterID || '=' || Value) FROM "
                                            "(SELECT * FROM SimulationControl ORDER BY rowid)").AsText(); };
    const std::string before = rows();
    SimulationConfig cfg;
    cfg.Load(c);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(cfg.Get("chkRamp"), "0");
    EXPECT_EQ(cfg.Get("chkCommit"), "1");
    EXPECT_EQ(cfg.Get("cmbLossOption"), "1");
    EXPECT_EQ(cfg.Get("chkDistrRefBus"), "1");
    cfg.Save(c);
    EXPECT_EQ(Row(61), "0");
    EXPECT_EQ(Row(71), "1");
    EXPECT_EQ(Row(1108), "1");
    EXPECT_TRUE(c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = 57").IsNull());
    EXPECT_EQ(Row(401), "1");
    EXPECT_EQ(Row(403), "1");
    // The stored 1231 is split into month 12 and day 31.
    EXPECT_EQ(cfg.Get("cmbSummer0"), "12");
    EXPECT_EQ(cfg.Get("cmbSummer1"), "31");
    // Changing the month puts the day back to 1, so the 31 kept from December cannot stay in
    // February. SummerDays takes no year and gives February 28 days.
    cfg.Change("cmbSummer0", "2");
    EXPECT_EQ(cfg.Get("cmbSummer1"), "1");
    EXPECT_EQ(SimulationConfig::SummerDays(2), 28);
    // The stored 48 matches no choice, which the control shows as -1.
    EXPECT_EQ(cfg.Get("cmbLookAhead"), "-1");
}

// The market type shows as two boxes; real-time only disables the day-ahead box.
TEST_F(SimulationConfigTest, MarketTypeBoxes) {
    // The stored number adds 1 for day-ahead and 2 for real-time, so 3 ticks both boxes. The
    // day-ahead box is disabled for 2 alone, and the caption names day-ahead when both are ticked.
    const struct {
        const char* stored;
        const char* dayAhead;
        const char* realTime;
        bool dayAheadEnabled;
        const char* caption;
    } cases[] = {
        {"0", "0", "0", true, "Simulation Configuration"},
        {"1", "1", "0", true, "Simulation Control - Running Day-Ahead Market Simulation..."},
        {"2", "0", "1", false, "Simulation Control - Running Real-Time Market Simulation..."},
        {"3", "1", "1", true, "Simulation Control - Running Day-Ahead Market Simulation..."},
    };
    for (const auto& k : cases) {
        SetRow(16, "Market Type", k.stored);
        SimulationConfig cfg;
        cfg.Load(context.CaseConnection);
        EXPECT_EQ(cfg.Get("chkDayAheadMarketSelection"), k.dayAhead) << k.stored;
        EXPECT_EQ(cfg.Get("chkRealTimeMarketSelection"), k.realTime) << k.stored;
        EXPECT_EQ(cfg.Enabled("chkDayAheadMarketSelection"), k.dayAheadEnabled) << k.stored;
        EXPECT_EQ(cfg.Caption(), k.caption) << k.stored;
    }
}

// The multiplier field is kept within 0.8-1.0 when left and by its
// stepper; the load-shedding penalties step by 100, never below 0.
TEST(SimulationConfigFields, MultiplierRangeAndSteppers) {
    const char* const message = "Line rating multiplier is forced in the range from 1.0 to 0.8.";
    // The message appears only when the text was replaced. Text that is no number stays as typed
    // without a message, while blanks around a number do not matter: " 1.01 " is read as 1.01 and
    // becomes "1".
    struct Leave {
        const char* typed;
        const char* kept;
        bool told;
    } leaves[] = {{"0.9", "0.9", false}, {"1", "1", false},      {"0.8", "0.8", false}, {"1.2", "1", true},
                  {"0.5", "0.8", true},  {"-3", "0.8", true},    {"abc", "abc", false}, {" 1.01 ", "1", true}};
    for (const Leave& l : leaves) {
        SimulationConfig cfg;
        cfg.Set("txtLineRatingMultiplier", l.typed);
        const auto shown = cfg.ForceLineRatingMultiplier();
        EXPECT_EQ(cfg.Get("txtLineRatingMultiplier"), l.kept) << l.typed;
        EXPECT_EQ(shown.has_value(), l.told) << l.typed;
        if (shown) EXPECT_EQ(*shown, message);
    }
    // The multiplier moves by 0.01 and is then brought into its range, so 1.1 stepped up gives 1
    // and 0.5 stepped down gives 0.8. A penalty keeps its fraction: 250.5 plus 100 is 350.5.
    struct StepCase {
        const char* stepper;
        const char* field;
        const char* before;
        bool up;
        const char* after;
    } steps[] = {
        {"UpDown1", "txtLineRatingMultiplier", "0.95", true, "0.96"},
        {"UpDown1", "txtLineRatingMultiplier", "1", true, "1"},
        {"UpDown1", "txtLineRatingMultiplier", "1.1", true, "1"},
        {"UpDown1", "txtLineRatingMultiplier", "0.95", false, "0.94"},
        {"UpDown1", "txtLineRatingMultiplier", "0.8", false, "0.8"},
        {"UpDown1", "txtLineRatingMultiplier", "0.5", false, "0.8"},
        {"UpDownLSP1", "txtLoadSheddingPenalty", "1000", true, "1100"},
        {"UpDownLSP1", "txtLoadSheddingPenalty", "50", false, "-50"},
        {"UpDownLSP1", "txtLoadSheddingPenalty", "0", false, "0"},
        {"UpDownLSP2", "txtLoadSheddingPenalty2", "-5", false, "0"},
        {"UpDownLSP2", "txtLoadSheddingPenalty2", "250.5", true, "350.5"},
    };
    for (const StepCase& c : steps) {
        SimulationConfig cfg;
        cfg.Set(c.field, c.before);
        cfg.Step(c.stepper, c.up);
        EXPECT_EQ(cfg.Get(c.field), c.after) << c.stepper << " " << c.before << (c.up ? " up" : " down");
    }
}

// Several recording files and scripts chosen at once fill their fields.
TEST(SimulationConfigFields, PickedFileLists) {
    // Recording files keep their full path and are quoted, so the blank in "b b.rec" does not
    // split the name. Scripts are cut to the file name; a single one has no line end, while
    // several have one after each name, the last included.
    EXPECT_EQ(SimulationConfig::AutoOutputText({"/c/a.rec"}), "\"/c/a.rec\"");
    EXPECT_EQ(SimulationConfig::AutoOutputText({"/c/a.rec", "/c/b b.rec"}), "\"/c/a.rec\" \"/c/b b.rec\"");
    EXPECT_EQ(SimulationConfig::PythonScriptText({"/c/one.py"}), "one.py");
    EXPECT_EQ(SimulationConfig::PythonScriptText({"/c/one.py", "/d/two.py"}), "one.py\ntwo.py\n");
}

TEST_F(SimulationConfigTest, DevelopmentStatusSelection) {
    SimulationConfig cfg;
    // The codes have gaps and are in ascending order. The index is that of the last code not above
    // the one asked for: 4 falls between 2 and 5 and gives index 2, and 9 gives the last entry.
    // When even the first code is larger, as with 1 against 2, the result is -1.
    cfg.devStatuses = {{0, "a"}, {1, "b"}, {2, "c"}, {5, "d"}};
    EXPECT_EQ(cfg.DevStatusIndex(4), 2);
    EXPECT_EQ(cfg.DevStatusIndex(9), 3);
    EXPECT_EQ(cfg.DevStatusIndex(0), 0);
    cfg.devStatuses = {{2, "c"}, {5, "d"}};
    EXPECT_EQ(cfg.DevStatusIndex(1), -1);
}

TEST_F(SimulationConfigTest, ChecksInOrder) {
    SimulationConfig base;
    base.Load(context.CaseConnection);
    // The first case shows that the trials text must be a number even with Monte Carlo off; the
    // minimum of 1 applies once it is on. That minimum is tested on the rounded value: 0.4 and 0.5
    // become 0 and fail, 0.6 becomes 1 and 1.5 becomes 2. Emission option 2 clashes with Monte
    // Carlo, option 3 does not. Equal start and end dates are accepted.
    struct Case {
        std::vector<std::pair<std::string, std::string>> set;
        std::string message;  // "" passes
    } cases[] = {
        {{{"txtMontTrials", "x"}, {"chkMonte", "0"}}, "Number of Monte Carlo trials must be a positive integer!"},
        {{{"DTPickerStr", "1/2/2020"}, {"DTPickerEnd", "1/1/2020"}},
         "Simulation end date cannot be earlier than simulation start date!"},
        {{{"DTPickerStr", "1/1/2020"}, {"DTPickerEnd", "1/1/2020"}}, ""},
        {{{"cmbSummer2", "5"}}, "Summer end date cannot be earlier than summer start date!"},
        {{{"chkMonte", "1"}, {"txtMontTrials", "0.4"}}, "The trials of Monte Carlo simulation must be >= 1!"},
        {{{"chkMonte", "1"}, {"txtMontTrials", "0.6"}}, ""},
        // Rounded as CInt rounds: halves to the even neighbour.
        {{{"chkMonte", "1"}, {"txtMontTrials", "0.5"}}, "The trials of Monte Carlo simulation must be >= 1!"},
        {{{"chkMonte", "1"}, {"txtMontTrials", "1.5"}}, ""},
        {{{"chkMonte", "1"}, {"cmbUseEmOption", "2"}}, "Monte Carlo simulation and Emission cannot be both selected!"},
        {{{"chkMonte", "1"}, {"cmbUseEmOption", "3"}}, ""},
        {{{"txtPenaltyMCA", "-1"}}, "Penalty factor for Mulit-Market Transaction must be non-negative!"},
        {{{"chkReadComt", "1"}, {"chkSaveCommitment", "1"}}, "Save and read commitment cannot be chosen at the same time."},
        {{{"chkReadComt", "1"}, {"chkSaveCommitment", "0"}, {"txtReadCmtFile", "none.SAV"}},
         "The file 'none.SAV' saving unit commitment status is not existing in present case folder.\r\n"
         "Please specify the commitment file."},
        // Without a path the whole text, quotes and all, names a file of the case folder.
        {{{"chkReadComt", "0"}, {"chkAutoOutput", "1"}, {"txtAutoOutput", "\"none.py\""}},
         "The file '\"none.py\"' for post-processing does not exist in present case folder.\r\nPlease specify the file."},
        {{{"chkReadComt", "0"}, {"chkAutoOutput", "1"}, {"txtAutoOutput", "\"/nowhere/none.py\" \"\""}},
         "The file for post-processing does not exist in present case folder.\r\nPlease specify the file."},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the loaded controls, so settings from one case cannot
        // cause or hide an error in the next.
        SimulationConfig cfg = base;
        for (const auto& [k, v] : c.set) cfg.Set(k, v);
        const auto err = cfg.Validate(context.CasePath);
        EXPECT_EQ(err ? err->message : "", c.message);
    }
}

TEST_F(SimulationConfigTest, SaveStoresTheControls) {
    SimulationConfig cfg;
    cfg.Load(context.CaseConnection);
    cfg.Set("chkMonte", "1");
    // The trials are stored as typed, "0.6", although Validate judges them by their rounded value.
    cfg.Set("txtMontTrials", "0.6");
    cfg.Set("DTPickerStr", "1/1/49");
    cfg.Set("DTPickerEnd", "1/2/2049");
    // No choice, -1, is stored as "0" in row 301.
    cfg.Set("cmbLookAhead", "-1");
    // The bank hydro box counts only together with chkSpill: it is ticked here, but row 431 still
    // gets "0".
    cfg.Set("chkSpill", "0");
    cfg.Set("chkBankHydroSpill", "1");
    cfg.Set("chkRealTimeMarketSelection", "1");
    cfg.Set("chkDayAheadMarketSelection", "1");
    cfg.Save(context.CaseConnection);
    EXPECT_EQ(Row(21), "1");
    EXPECT_EQ(Row(22), "0.6");
    EXPECT_EQ(Row(11), "1/1/2049");
    EXPECT_EQ(Row(301), "0");
    EXPECT_EQ(Row(431), "0");
    EXPECT_EQ(Row(16), "3");
    // The save also records the stored market type in the object, 1 for day-ahead plus 2 for
    // real-time.
    EXPECT_EQ(cfg.savedMarketType, 3);
}

// The multi-market penalty shows its text as stored and is saved rounded;
// the save finds the rows 301, 67, 430 and 431 by their names: a row 431
// under another name is not found, the error names it and nothing is saved.
TEST_F(SimulationConfigTest, PenaltyShownAsStoredAndRowsSavedByName) {
    db::Connection& c = context.CaseConnection;
    SetRow(502, "Penalty for Multiple Control Area Transaction", "100.5");
    SetRow(431, "Bank Hydro Spillage", "0");
    SimulationConfig cfg;
    cfg.Load(c);
    EXPECT_EQ(cfg.Get("txtPenaltyMCA"), "100.5");
    // Loading kept the fraction of 100.5, but saving rounds, so 102.6 is stored as 103.
    cfg.Set("txtPenaltyMCA", "102.6");
    cfg.Set("chkSpill", "1");
    cfg.Set("chkBankHydroSpill", "1");
    cfg.Save(c);
    EXPECT_EQ(Row(502), "103");
    EXPECT_EQ(Row(431), "1");

    // The id stays and the name changes, so a lookup by name must fail while one by id would still
    // succeed.
    c.Execute("UPDATE SimulationControl SET Name = 'Bank Spill' WHERE ParameterID = 431");
    cfg.Set("txtPenaltyMCA", "7");
    cfg.Set("chkBankHydroSpill", "0");
    try {
        cfg.Save(c);
        FAIL() << "saved without the row \"Bank Hydro Spillage\"";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SimulationControl row 431 \"Bank Hydro Spillage\" not found.");
    }
    // The penalty of 7 was valid, but row 502 still holds 103: the failed save leaves no part of
    // its changes behind.
    EXPECT_EQ(Row(502), "103");
    EXPECT_EQ(Row(431), "1");
}

TEST_F(SimulationConfigTest, SizeEstimate) {
    // The estimate needs no Load; it works from the controls set here and the counts passed in.
    SimulationConfig cfg;
    cfg.Set("GeneratorSetting", "11111111110000000000000000");
    cfg.Set("chkMonte", "1");
    cfg.Set("txtMontTrials", "5");
    SizeCounts n;
    n.generators = 30000;
    EXPECT_EQ(cfg.CheckBinaryFileSizes(n), "");
    // Ten flags are on, with 5 trials and a factor of 4, so each generator adds 200. The limit
    // 1073741824 divided by 200 is about 5368709, and one more generator crosses it, whereas 30000
    // generators come to only 6000000.
    n.generators = 1073741824.0 / (10 * 5 * 4) + 1;
    EXPECT_EQ(cfg.CheckBinaryFileSizes(n), "' Generator '");
    // Names of oversized outputs are joined without a separator, generators before buses.
    n.buses = 1e9;
    cfg.Set("BusSetting", "1");
    EXPECT_EQ(cfg.CheckBinaryFileSizes(n), "' Generator '' Bus '");
}

}  // namespace
}  // namespace tq::app::testing
