// The thermal unit editor: load, checks, the save's writes, blocks and bids,
// templates, default bids, the edit's savepoint level, and the monthly grid.
#include "app/core/units/ThermalUnitEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Tests the thermal editor from Load() to Ok() or Cancel(), and the monthly grid both inside it
// and alone. Load() opens a transaction level that holds the whole edit. Save() checks the fields
// and writes them, Ok() saves and ends the level, and Cancel() or the editor's destruction undoes
// it. The helpers give a loaded editor with a valid two-block curve and reduce a save to its last
// message, so a test changes only what it is about. TransDepth() shows whether a level was left
// open.
class ThermalEditorTest : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        const auto made = AddUnit(Db(), m_prompt, {"T1", "1", 102, 1});
        // A fatal failure here keeps the test body from running, so no test works with a key of 0.
        ASSERT_TRUE(made);
        m_key = made->key;
        m_context.CurrentGenerator[0] = m_key;
    }
    // An editor loaded on the unit with a valid two-block curve.
    std::unique_ptr<ThermalUnitEditor> Open() {
        auto e = std::make_unique<ThermalUnitEditor>(m_context, m_prompt);
        // EXPECT and not ASSERT, because the fatal macros return void and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(e->Load());
        // The count is set before the block's values. The minimum is block 1, so the second block
        // is at index 2 and the curve reaches 50 + 100 = 150 MW.
        e->SetBlockCount(2);
        e->f.minCap = "50";
        e->f.minFuel = "500";
        e->f.incCap[2] = "100";
        e->f.heatRate[2] = "9";
        e->f.minInputBid = "0";
        return e;
    }
    // The message of a refused save ("" when it saved).
    std::string SaveMessage(ThermalUnitEditor& e) {
        // Cleared so that the message returned belongs to this save and not to an earlier one.
        m_prompt.ClearShown();
        if (e.Save()) return "";
        const auto m = m_prompt.Messages();
        // Keeps a refusal without a message apart from a successful save, which returns the empty
        // string.
        return m.empty() ? "(no message)" : m.back();
    }
    long long m_key = 0;
};

TEST_F(ThermalEditorTest, MissingRowsKeepTheEditorClosed) {
    const struct {
        // The table named in the message is not always the one emptied: a missing FuelSwitch row
        // is reported under Generator.
        const char* table;
        const char* message;
    } cases[] = {{"FuelSwitch", "Error in database table Generator"},
                 {"IOCurve", "Error in database table IOCurve"},
                 {"FuelAssignment", "Error in database table FuelAssignment"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // An outer level lets the rollback below restore the deleted rows for the next case. The
        // editor's level nests inside it, so a depth of 1 after the failed load means that only
        // this one is open.
        Db().BeginTrans();
        Db().Execute(std::string("DELETE FROM ") + c.table);
        ThermalUnitEditor e(m_context, m_prompt);
        m_prompt.ClearShown();
        EXPECT_FALSE(e.Load());
        // Compares the whole list, so a second message would fail the test as well.
        EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(e.InEdit());
        EXPECT_EQ(Db().TransDepth(), 1);  // the failed load's own level is gone
        Db().RollbackTrans();
    }
}

TEST_F(ThermalEditorTest, LoadShowsTheUnit) {
    ThermalUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    EXPECT_TRUE(e.InEdit());
    EXPECT_EQ(e.Caption(), "Edit Thermal Generator -- T1");
    EXPECT_EQ(e.f.bus, "102");
    EXPECT_EQ(e.f.numBlock, 1);
    EXPECT_EQ(e.ShownFuel()->second, "Coal");
    // The names and values handed to the fuel cost dialog, in this order; 3 is the ID of the shown
    // fuel.
    EXPECT_EQ(e.FuelCostMembers(), (std::vector<std::pair<std::string, std::string>>{
                                       {"activeFuelID", "3"}, {"activeFuelName", "Coal"},
                                       {"activeFuelGroupID", "0"}, {"newOrEdit", "0"}}));
    EXPECT_EQ(e.lists.areas[static_cast<std::size_t>(e.f.area)].second, "A1");
    EXPECT_EQ(e.f.startupFuel, "Coal");
    EXPECT_EQ(e.f.primShare[3], "100");
    EXPECT_EQ(e.Schedules().Rows().size(), 1u);
}

TEST_F(ThermalEditorTest, ChecksOfTheGeneralFields) {
    // A second unit for the name clash. The case below types "other" in lower case and is still
    // refused, so names are compared without regard to case.
    Unit(50, "Other", 1, 101, 1, "7");
    struct Case {
        std::function<void(ThermalFields&)> edit;
        const char* message;  // "" saved
    };
    // The bounds of the outage rate belong to the range: 0 and 1 save, 1.01 and -0.01 do not.
    // Equal commission and retirement dates save too; only an earlier retirement is refused.
    const Case cases[] = {
        {[](ThermalFields& f) { f.forcedOutageRate = "1.01"; }, "Forced Outage Rate should be a number between 0 and 1!"},
        {[](ThermalFields& f) { f.forcedOutageRate = "-0.01"; }, "Forced Outage Rate should be a number between 0 and 1!"},
        {[](ThermalFields& f) { f.forcedOutageRate = "1"; }, ""},
        {[](ThermalFields& f) { f.forcedOutageRate = "0"; }, ""},
        {[](ThermalFields& f) { f.name = ""; }, "Gernerator Name is blank!"},
        {[](ThermalFields& f) { f.name = "other"; }, "The generator name was already assigned to another generator!"},
        {[](ThermalFields& f) { f.longId = std::string(255, 'x'); }, "Gernerator Long ID should be less than 255 characters!"},
        {[](ThermalFields& f) { f.bus = "abc"; }, "The Bus ID is not a numeric number."},
        {[](ThermalFields& f) { f.bus = "999"; }, "The Bus ID is not existing in Bus list."},
        {[](ThermalFields& f) { f.unitId = ""; }, "Gernerator ID is blank!"},
        {[](ThermalFields& f) { f.rampDownRate = "x"; }, "Ramping Down Rate should be a number!"},
        // An empty number field is no number either, and a negative ramp
        // rate is a number.
        {[](ThermalFields& f) { f.forcedOutageRate = ""; }, "Forced Outage Rate should be a number between 0 and 1!"},
        {[](ThermalFields& f) { f.spinMW = ""; }, "Spinning Reserve should be a number!"},
        {[](ThermalFields& f) { f.rampRate = "-50"; }, ""},
        {[](ThermalFields& f) { f.retirement = f.commission; }, ""},
        {[](ThermalFields& f) { f.retirement = OleDateTime(1949, 1, 1); },
         "Commission Date cannot be later than Retirement Date!"},
    };
    for (const Case& c : cases) {
        auto e = Open();
        e->f.forcedOutageRate = "0";
        e->f.rampRate = e->f.rampDownRate = e->f.spinMW = e->f.summer = e->f.estimatedCF = e->f.stcap = "1";
        // An empty number field is refused, so those the load left empty are filled; otherwise
        // their message would hide the one under test. Fields with a value keep it.
        for (std::string* t : {&e->f.outageDuration, &e->f.initialDispatch, &e->f.mdt, &e->f.mut, &e->f.mutBid,
                               &e->f.mdtBid, &e->f.startCostBid})
            if (t->empty()) *t = "1";
        // Applied after the fillers, so that a case can set one of those fields to something
        // invalid.
        c.edit(e->f);
        EXPECT_EQ(SaveMessage(*e), c.message) << c.message;
    }
}

TEST_F(ThermalEditorTest, BlockAndBidChecks) {
    struct Case {
        int blocks;
        // Block 1 has no entry here, so block i is at index i - 2.
        std::vector<const char*> bids;     // blocks 2..n
        std::vector<const char*> rates;    // blocks 2..n
        const char* minInputBid;
        bool zeroMin;
        const char* message;
        int focus;  // the field the refusal points at: -1 none, 1 the minimum input bid, 2-7 that base bid
    };
    // A zero bid is refused beside others that are not zero, but a row of zeros saves. Bids and
    // heat rates must rise strictly: 12 after 12 and 9 after 9 are both refused. With a zero
    // minimum block an input bid of 5 is refused while -1 passes.
    const Case cases[] = {
        {4, {"10", "0", "12"}, {"9", "10", "11"}, "0", false,
         "No base bid can be zero. Please give small number instead of zero, if necessary.", -1},
        {4, {"0", "0", "0"}, {"9", "10", "11"}, "0", false, "", -1},
        // Block 4's bid is not above block 3's: the focus goes to block 3's.
        {4, {"10", "12", "12"}, {"9", "10", "11"}, "0", false, " Base bid should be incremental.", 3},
        {3, {"10", "12"}, {"9", "9"}, "0", false, "Incremental Heat Rates should increase!", -1},
        {3, {"10", "x"}, {"9", "10"}, "0", false, "Base Bid should be a number!", -1},
        {2, {"10"}, {"9"}, "5", true, "Min input bid must be zero, if Min capacity and Min fuel input are zero.", 1},
        {2, {"10"}, {"9"}, "-1", true, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto e = Open();
        e->f.forcedOutageRate = "0";
        e->f.rampRate = e->f.rampDownRate = e->f.spinMW = e->f.summer = e->f.estimatedCF = e->f.stcap = "1";
        e->SetBlockCount(c.blocks);
        e->f.useBid = true;
        for (int i = 2; i <= c.blocks; ++i) {
            // The same capacity for each block, so that only the bids and heat rates can decide
            // the outcome.
            e->f.incCap[static_cast<std::size_t>(i)] = "10";
            e->f.baseBid[static_cast<std::size_t>(i)] = c.bids[static_cast<std::size_t>(i - 2)];
            e->f.heatRate[static_cast<std::size_t>(i)] = c.rates[static_cast<std::size_t>(i - 2)];
        }
        e->f.minInputBid = c.minInputBid;
        if (c.zeroMin) e->f.minCap = e->f.minFuel = "0";
        EXPECT_EQ(SaveMessage(*e), c.message);
        // FailedField() returns the address of a field inside the editor, so the comparison is
        // between pointers. It holds only while this editor exists.
        const std::string* focus = c.focus < 0   ? nullptr
                                   : c.focus == 1 ? &e->f.minInputBid
                                                  : &e->f.baseBid[static_cast<std::size_t>(c.focus)];
        EXPECT_EQ(e->FailedField(), focus);
    }
}

TEST_F(ThermalEditorTest, SaveWritesEveryTableAndOkHandsBackTheSlots) {
    Db().Execute("INSERT INTO GenCapacityDeration (UnitName) VALUES ('T1')");
    // These rows are tied to the unit by name, so a rename has to carry them along. The BRANCH row
    // of the same name belongs to something else and must keep it.
    Db().Execute("INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('T1', 'THERMAL', 1), ('T1', 'BRANCH', 1)");
    auto e = Open();
    e->f.forcedOutageRate = "0.05";
    e->f.rampRate = e->f.rampDownRate = e->f.spinMW = e->f.summer = e->f.estimatedCF = e->f.stcap = "1";
    e->f.name = "T1 new";
    e->f.longId = std::string(40, 'L');
    e->f.subType = "";
    e->f.quickStart = true;
    e->SetBlockCount(5);
    e->f.useBid = true;
    // Heat rates run from 10 to 13 and bids from 22 to 25, rising as the checks demand. Blocks 4
    // and 5 thus have stored bids of 24 and 25 to look for later.
    for (int i = 2; i <= 5; ++i) {
        e->f.incCap[static_cast<std::size_t>(i)] = "10";
        e->f.heatRate[static_cast<std::size_t>(i)] = std::to_string(8 + i);
        e->f.baseBid[static_cast<std::size_t>(i)] = std::to_string(20 + i);
    }
    // Saving with five blocks first gives the cut to three something to clear.
    ASSERT_EQ(SaveMessage(*e), "");
    // 5 -> 3 blocks: blocks 4 and 5 go to 0 MW, their bids stay stored.
    e->SetBlockCount(3);
    EXPECT_EQ(e->f.primShare[4], "100");
    // Ok() saves again and ends the edit, so the transaction depth is back to 0.
    ASSERT_TRUE(e->Ok());
    EXPECT_FALSE(e->InEdit());
    EXPECT_EQ(Db().TransDepth(), 0);
    // The blocks above the count hold 0 MW, and the quick start flag is stored as -1 for true.
    EXPECT_EQ(Text("SELECT IncCap4 || '/' || IncCap5 || '/' || NumBlock || '/' || QuickStart || '/' || "
                   "IOCurveTemplateID FROM IOCurve WHERE GeneratorKey = ?1",
                   {m_key}),
              "0.0/0.0/3/-1/0");
    EXPECT_EQ(Text("SELECT Bid4 || '/' || Bid5 FROM BidCurve WHERE GeneratorKey = ?1", {m_key}), "24.0/25.0");
    // 50 + 10 + 10 = 70 for the three blocks left, and 50 for the minimum. The 40-letter long ID
    // is cut to 29 and the empty subtype becomes "NA". FOR is an SQL keyword, hence the quotes.
    EXPECT_EQ(Text("SELECT PSSEMaxCap || '/' || PSSEMinCap || '/' || LongID || '/' || SubType || '/' || \"FOR\" FROM "
                   "Generator WHERE GeneratorKey = ?1",
                   {m_key}),
              "70.0/50.0/" + std::string(29, 'L') + "/NA/0.05");
    EXPECT_EQ(Text("SELECT UnitName FROM GenCapacityDeration"), "T1 new");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Type || ':' || Name) FROM Temporal_Data"), "THERMAL:T1 new,BRANCH:T1");
    // Ok() hands the saved values back through the shared slots: name in 1, bus in 2, area name in
    // 14 and region name in 15.
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "T1 new");
    EXPECT_EQ(m_context.CurrentGenerator[2].AsText(), "102");
    EXPECT_EQ(m_context.CurrentGenerator[14].AsText(), "A1");
    EXPECT_EQ(m_context.CurrentGenerator[15].AsText(), "NORTH");
}

// The long ID and the subtype keep their first 29 characters, counted as
// characters: 40 accented letters keep 29 of them whole.
TEST_F(ThermalEditorTest, TextWidthsCountCharacters) {
    auto e = Open();
    e->f.forcedOutageRate = "0.05";
    e->f.rampRate = e->f.rampDownRate = e->f.spinMW = e->f.summer = e->f.estimatedCF = e->f.stcap = "1";
    std::string letters;
    // Each letter takes two bytes in UTF-8, so the text has 40 characters in 80 bytes. A cut at 29
    // bytes would split the fifteenth letter.
    for (int i = 0; i < 40; ++i) letters += "\u00e9";
    e->f.longId = letters;
    e->f.subType = letters.substr(0, 2 * 29);  // 29 characters, 58 bytes: taken
    ASSERT_EQ(SaveMessage(*e), "");
    ASSERT_TRUE(e->Ok());
    EXPECT_EQ(Text("SELECT LongID || '/' || SubType FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              letters.substr(0, 2 * 29) + "/" + letters.substr(0, 2 * 29));
}

// The subtype, long ID and long name are stored as the save writes them
// also when left as loaded: empty (from Null or '') as "NA", at most 29
// characters for the subtype and long ID.
TEST_F(ThermalEditorTest, UntouchedTextsAreStoredAsTheSaveWritesThem) {
    const tq::db::Value null;
    // 26 letters and 4 digits, one more than the subtype and long ID keep. The long ID loses the
    // final 4, while the long name is stored with all 30.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const struct {
        tq::db::Value subType, longId, longName;  // as stored
        const char* expected;                     // SubType/LongID/LongName after OK
    } cases[] = {{null, null, null, "NA/NA/NA"},
                 {std::string(), std::string(), std::string(), "NA/NA/NA"},
                 {std::string("Peaker"), thirty, thirty, "Peaker/ABCDEFGHIJKLMNOPQRSTUVWXYZ123/ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The texts are put into the row before the load, and no field is touched afterwards. The
        // numbers set here and below only let the save pass its checks.
        Db().Execute("UPDATE Generator SET SubType = ?1, LongID = ?2, LongName = ?3, \"FOR\" = 0 WHERE GeneratorKey = ?4",
                     {c.subType, c.longId, c.longName, m_key});
        Db().Execute("UPDATE IOCurve SET RampRate = 1, RampDownRate = 1, SpinMW = 1, SummerCapMultiplier = 1, "
                     "\"Estimated CF\" = 1, STCAP = 1 WHERE GeneratorKey = ?1",
                     {m_key});
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // The texts are written twice, by this save and again by Ok(), and the second write must
        // not alter the result of the first.
        ASSERT_EQ(SaveMessage(e), "");
        ASSERT_TRUE(e.Ok());
        EXPECT_EQ(Text("SELECT SubType || '/' || LongID || '/' || LongName FROM Generator WHERE GeneratorKey = ?1",
                       {m_key}),
                  c.expected);
    }
}

// Single-precision columns show the single they hold (a double stored by
// another program, 69.99999999999999 or 3582.8748115999997, shows as 70 and
// 3582.8748); a save without edits writes every stored value back to the
// last bit, and a typed value is stored as typed.
TEST_F(ThermalEditorTest, SingleColumnsShowWhatTheyHoldAndKeepTheirBytesUntouched) {
    // MinCap and IncCap2 each lie a few units in the last place away from 20 and 50, which is
    // enough to show whether a save wrote the displayed text back instead of the stored value.
    Db().Execute("UPDATE IOCurve SET NumBlock = 2, MinCap = 20.000000000000004, MinInput = 200, IncCap2 = "
                 "49.99999999999999, IncHR2 = 3582.8748115999997 WHERE GeneratorKey = ?1",
                 {m_key});
    Db().Execute("UPDATE Generator SET \"FOR\" = 0.05000000074505806 WHERE GeneratorKey = ?1", {m_key});
    // Every number field the save checks holds a number.
    Db().Execute("UPDATE Generator SET OutageDuration = COALESCE(OutageDuration, 1), InitialDispatch = "
                 "COALESCE(InitialDispatch, 1), MinimumUpTime = COALESCE(MinimumUpTime, 1), MinimumDownTime = "
                 "COALESCE(MinimumDownTime, 1) WHERE GeneratorKey = ?1",
                 {m_key});
    Db().Execute("UPDATE IOCurve SET SpinMW = COALESCE(SpinMW, 1), SummerCapMultiplier = COALESCE(SummerCapMultiplier, 1), "
                 "RampRate = COALESCE(RampRate, 1), RampDownRate = COALESCE(RampDownRate, 1), \"Estimated CF\" = "
                 "COALESCE(\"Estimated CF\", 1), STCAP = COALESCE(STCAP, 1) WHERE GeneratorKey = ?1",
                 {m_key});
    // The `!` flag makes SQLite print more than its usual 16 significant digits, so a difference
    // in the last bit shows in the text.
    const auto stored = [&] {
        return Text("SELECT printf('%!.17g/%!.17g/%!.17g', MinCap, IncCap2, IncHR2) FROM IOCurve WHERE GeneratorKey = ?1",
                    {m_key}) +
               Text("SELECT printf('/%!.17g', \"FOR\") FROM Generator WHERE GeneratorKey = ?1", {m_key});
    };
    const std::string before = stored();
    {
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        EXPECT_EQ(e.f.minCap, "20");
        EXPECT_EQ(e.f.incCap[2], "50");
        // 20 + 50, the sum of the two blocks as shown.
        EXPECT_EQ(e.f.capacity, "70");
        EXPECT_EQ(e.f.heatRate[2], "3582.8748");
        EXPECT_EQ(e.f.forcedOutageRate, "0.05");
        m_prompt.ClearShown();
        ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    }
    EXPECT_EQ(stored(), before);
    // The capacities follow the blocks at every save: the single of their sum.
    EXPECT_EQ(Text("SELECT printf('%!.17g/%!.17g', PSSEMaxCap, PSSEMinCap) FROM Generator WHERE GeneratorKey = ?1",
                   {m_key}),
              "70.0/20.000000000000004");
    {
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // Two of the three curve values are typed anew. MinCap is left alone and must keep its
        // 20.000000000000004 although its neighbours change.
        e.f.heatRate[2] = "3600.5";
        e.f.incCap[2] = "50.1";
        ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    }
    // 50.100000000000001 is the double 50.1 printed to 17 digits, not the wider error a single
    // would show.
    EXPECT_EQ(Text("SELECT printf('%!.17g/%!.17g/%!.17g', MinCap, IncCap2, IncHR2) FROM IOCurve WHERE GeneratorKey = ?1",
                   {m_key}),
              "20.000000000000004/50.100000000000001/3600.5");
    // The capacity of changed blocks is the single of their sum.
    EXPECT_EQ(Text("SELECT printf('%!.17g', PSSEMaxCap) FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              "70.099999999999994");
}

// A save stores the curve as the tab shows it, changed or not: no template
// id, 0 in the blocks above the count, and the capacities of the blocks.
TEST_F(ThermalEditorTest, EverySaveStoresTheCurveAsShown) {
    // Blocks 3 and 4 hold capacity although the count is 2, so the stored curve and the one on
    // display disagree from the start.
    Db().Execute("UPDATE IOCurve SET NumBlock = 2, IOCurveTemplateID = 4, MinCap = 30, MinInput = 300, IncCap2 = 20, "
                 "IncHR2 = 9, IncCap3 = 15, IncHR3 = 11, IncCap4 = 5 WHERE GeneratorKey = ?1",
                 {m_key});
    // Capacities that do not fit the blocks; the save has to replace them with 50 and 30.
    Db().Execute("UPDATE Generator SET PSSEMaxCap = 250, PSSEMinCap = 1 WHERE GeneratorKey = ?1", {m_key});
    Db().Execute("UPDATE BidCurve SET Bid3 = 33 WHERE GeneratorKey = ?1", {m_key});
    {
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        e.f.forcedOutageRate = "0";
        e.f.outageDuration = e.f.initialDispatch = e.f.mut = e.f.mdt = "1";
        e.f.rampRate = e.f.rampDownRate = e.f.spinMW = e.f.summer = e.f.estimatedCF = e.f.stcap = "1";
        EXPECT_EQ(e.f.incCap[3], "0");
        // "Capacity (MW):" is the sum of the stored blocks at load, those
        // above the count too; the accrued capacities above it show 0.
        EXPECT_EQ(e.f.capacity, "70");
        // 30 + 20 up to block 2. The 70 in the capacity field also includes the stored 15 and 5 of
        // blocks 3 and 4.
        EXPECT_EQ(e.f.accrued[2], "50");
        EXPECT_EQ(e.f.accrued[3], "0");
        EXPECT_EQ(e.f.blockCap[3], "0");
        m_prompt.ClearShown();
        ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    }
    EXPECT_EQ(Text("SELECT IOCurveTemplateID || '/' || IncCap3 || '/' || IncHR3 || '/' || IncCap4 FROM IOCurve "
                   "WHERE GeneratorKey = ?1",
                   {m_key}),
              "0/0.0/0.0/0.0");
    EXPECT_EQ(Text("SELECT PSSEMaxCap || '/' || PSSEMinCap FROM Generator WHERE GeneratorKey = ?1", {m_key}), "50.0/30.0");
    // The bids above the count keep their stored values.
    EXPECT_EQ(Count("SELECT Bid3 FROM BidCurve WHERE GeneratorKey = ?1", {m_key}), 33);
}

TEST_F(ThermalEditorTest, AnAreaWithoutRegionKeepsTheEditOpen) {
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'Orphan', 99)");
    auto e = Open();
    e->f.forcedOutageRate = "0";
    e->f.rampRate = e->f.rampDownRate = e->f.spinMW = e->f.summer = e->f.estimatedCF = e->f.stcap = "1";
    e->RefreshAreas();
    // Looks the area up by name, so the test does not depend on where the refreshed list puts it.
    for (std::size_t i = 0; i < e->lists.areas.size(); ++i)
        if (e->lists.areas[i].second == "Orphan") e->f.area = static_cast<int>(i);
    m_prompt.ClearShown();
    EXPECT_FALSE(e->Ok());
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Cannot find load areas and Region for the AreaID!"});
    // The edit is saved and committed before the area is looked at; the
    // dialog stays open, and OK again saves once more.
    EXPECT_FALSE(e->InEdit());
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}), 9);
    // The editor needs no second Load(): with a valid area the same object saves again and leaves
    // no level open.
    e->f.area = 0;
    EXPECT_TRUE(e->Ok());
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_NE(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}), 9);
}

TEST_F(ThermalEditorTest, TemplatesAndDefaultBids) {
    // The template's capacities are fractions of this value: 0.5 * 200 = 100 and 0.2 * 200 = 40.
    // Its minimum input 333 and heat rate 9.5 are taken over unscaled.
    Db().Execute("UPDATE Generator SET PSSEMaxCap = 200 WHERE GeneratorKey = ?1", {m_key});
    Db().Execute("INSERT INTO IOTemplate (IOCurveTemplateID, NumBlock, MinCap, MinInput, IncCap2, IncHR2) VALUES "
                 "(4, 2, 0.5, 333, 0.2, 9.5)");
    // The price for the unit's fuel, ID 3, in the Year 0 row; the default bids below are computed
    // from it.
    Db().Execute("INSERT INTO FuelCostSchedule (FuelID, Year, V1) VALUES (3, 0, 2.5)");
    auto e = Open();
    // ApplyTemplate returns the template's number of blocks, or 0 when there is no template with
    // the ID.
    EXPECT_EQ(e->ApplyTemplate(9), 0);
    EXPECT_EQ(e->ApplyTemplate(4), 2);
    EXPECT_EQ(e->f.minCap, "100");
    EXPECT_EQ(e->f.incCap[2], "40");
    EXPECT_EQ(e->f.minFuel, "333");
    EXPECT_EQ(e->f.heatRate[2], "9.5");
    e->SetBlockCount(3);
    e->f.minFuel = "400";
    e->f.heatRate[2] = "9";
    e->f.heatRate[3] = "10";
    e->f.startupFixed = "77";
    // Bids are fuel use times the price of 2.5: 400 * 2.5 = 1000 for the minimum, 9 * 2.5 = 22.5
    // and 10 * 2.5 = 25 for the blocks. The start cost bid is the fixed startup cost, 77.
    e->DefaultBaseBid();
    EXPECT_EQ(e->f.minInputBid, "1000");
    EXPECT_EQ(e->f.baseBid[2], "22.5");
    EXPECT_EQ(e->f.baseBid[3], "25");
    EXPECT_EQ(e->f.startCostBid, "77");
    e->SetCommitType(3);
    EXPECT_EQ(e->f.estimatedCF, "0.2");
    // Without a fuel there is no price to multiply by, so the method asks for one.
    e->f.fuel = -1;
    m_prompt.ClearShown();
    e->DefaultBaseBid();
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"You must choose a fuel first to set the base bid!"});
}

// The rows the load finds missing are added inside the edit: Cancel takes
// them away with the rest, so looking at a unit writes nothing.
TEST_F(ThermalEditorTest, CancelUndoesTheEditAndTheRowsItsLoadAdded) {
    // The tables are emptied so that the load finds its rows missing and has to add them.
    Db().Execute("DELETE FROM GenStartupCost");
    Db().Execute("DELETE FROM MonthlyVariableSchedule");
    {
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // A fuel dialog writing on the same connection.
        Db().Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (9, 'Oil')");
        e.Schedules().Select(1);  // the fixed-cost Year 0 row, inside the edit
        // Cancel() asks first. No keeps the edit open and returns false; Yes undoes it and returns
        // true.
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(e.Cancel());
        EXPECT_TRUE(e.InEdit());
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(e.Cancel());
    }
    EXPECT_EQ(Db().TransDepth(), 0);
    // The fuel goes too, since it was written on the same connection inside the editor's
    // transaction level.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel WHERE FuelID = 9"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenStartupCost WHERE GeneratorKey = ?1", {m_key}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {m_key}), 0);
    {
        // No answer is queued here: leaving the block destroys the editor, which undoes the edit
        // without Cancel().
        ThermalUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        Db().Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (9, 'Oil')");
    }  // the close box
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel WHERE FuelID = 9"), 0);
}

TEST_F(ThermalEditorTest, MonthlyGrid) {
    // The grid is used without an editor, straight on the database, so no edit level surrounds its
    // writes.
    MonthlySchedules s(Db(), m_prompt, m_key, ThermalScheduleTypes());
    s.Select(0);
    ASSERT_EQ(s.Rows().size(), 1u);
    // An answer is queued before each Add(). The first 2012 makes a row, the second is refused as
    // a duplicate year, and nullopt stands for a prompt the user cancelled.
    m_prompt.QueueText("2012");
    EXPECT_TRUE(s.Add());
    m_prompt.QueueText("2012");
    EXPECT_FALSE(s.Add());
    m_prompt.QueueText(std::nullopt);
    EXPECT_FALSE(s.Add());
    ASSERT_EQ(s.Rows().size(), 2u);
    EXPECT_EQ(s.Rows()[1].months[0].AsDouble(), 0.0);
    const std::string title = "Unit: 'T1'";
    struct Case {
        const char* answer;
        // Column 0 is the year and column n is month n, at index n - 1 of `months`. With -1 the
        // value goes into all twelve months.
        int column;
        const char* message;  // last message, "" none
    };
    // The cases run in order on one row. "123456" is dropped without a message, as the 12.5 found
    // in that month afterwards shows. "150" brings a message about the limit of 100 but is stored
    // all the same.
    const Case cases[] = {
        {"12.5", -1, ""},
        {"0", 3, "Cost cannot be negative!"},
        {"-3", 3, "Cost cannot be negative!"},
        {"abc", 3, "Please input proper data type!"},
        {"123456", 3, ""},
        {"150", 2, "Input value exceed the predefined cost limit 100!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_prompt.ClearShown();
        m_prompt.QueueText(c.answer);
        s.DoubleClick(1, c.column, title);
        const auto m = m_prompt.Messages();
        EXPECT_EQ(m.empty() ? "" : m.back(), c.message);
    }
    // Index 1 is column 2, which took the 150. The other months still have the 12.5 of the first
    // case, so none of the values tried in column 3 was kept.
    for (int m = 0; m < 12; ++m)
        EXPECT_DOUBLE_EQ(s.Rows()[1].months[static_cast<std::size_t>(m)].AsDouble(), m == 1 ? 150.0 : 12.5);
    // A failed write shows the error's number, a blank and its description
    // under the grid's title.
    Db().Execute("CREATE TRIGGER NoWrite BEFORE UPDATE ON MonthlyVariableSchedule BEGIN SELECT RAISE(ABORT, 'held'); END");
    m_prompt.ClearShown();
    m_prompt.QueueText("7");
    s.DoubleClick(1, 3, title);
    Db().Execute("DROP TRIGGER NoWrite");
    ASSERT_FALSE(m_prompt.Shown().empty());
    const ShownPrompt& failed = m_prompt.Shown().back();
    // Takes the text up to the first blank, which has to be a number, possibly negative.
    const std::string number = failed.text.substr(0, failed.text.find(' '));
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("-0123456789"), std::string::npos) << failed.text;
    // The search starts right after the number and must match at that very place, so nothing may
    // stand between the number and the description.
    EXPECT_EQ(failed.text.find(" held", number.size()), number.size()) << failed.text;
    EXPECT_EQ(failed.title, title);
    // The first row, present before any Add(), cannot be deleted; the added 2012 row can.
    EXPECT_FALSE(s.Delete(0));
    EXPECT_TRUE(s.Delete(1));
    EXPECT_EQ(s.Rows().size(), 1u);
    s.DoubleClick(0, 0, title);
    EXPECT_EQ(m_prompt.Messages().back(), "You cannot change the Year!");
}

}  // namespace

namespace {

using namespace tq::app;

class ThermalFuelListsTest : public tq::test::UnitsCase {};

// After the fuel list editor ("New ") only "Default Fuel:" is read again,
// back on the unit's stored fuel; the secondary fuel chosen meanwhile and
// its list stay as they were.
TEST_F(ThermalFuelListsTest, NewFuelRefillsTheDefaultFuelListOnly) {
    const auto made = AddUnit(Db(), m_prompt, {"T1", "1", 102, 1});
    ASSERT_TRUE(made);
    m_context.CurrentGenerator[0] = made->key;
    ThermalUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    ASSERT_EQ(e.lists.fuels.size(), 2u);
    // A choice that is not saved. The refresh discards it and goes back to the stored fuel, while
    // the secondary choice survives.
    e.f.fuel = 1;
    e.f.fuel2 = 0;
    Db().Execute("INSERT INTO Fuel (FuelID, FuelName) VALUES (8, 'Oil')");
    e.RefreshFuels();
    EXPECT_EQ(e.lists.fuels.size(), 3u);
    EXPECT_EQ(e.lists.fuels2.size(), 2u);
    EXPECT_EQ(e.lists.startupFuels.size(), 2u);
    // Compared by ID, because the position of the stored fuel may change when the list is read
    // again.
    EXPECT_EQ(e.lists.fuels[static_cast<std::size_t>(e.f.fuel)].first, 3);  // the stored fuel
    EXPECT_EQ(e.f.fuel2, 0);
}

}  // namespace
