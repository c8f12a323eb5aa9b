// The pumped storage unit editor: its checks in order, the plant change and
// the unit counts, the save in one level.
#include "app/core/shell/AppContext.h"
#include "app/core/units/PumpedStorageEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Drives the pumped storage editor against a case database: a test loads the editor, changes its
// public fields in `f`, calls Ok(), then reads the recorded prompts and the tables. The setup
// makes two plants and two units on one bus and puts the first unit's key in CurrentGenerator[0],
// which decides the row an editor loads, so that slot has to be set before Load(). The tests share
// the fixture's prompt record, so an expected message is looked for at its end.
class PumpedStorageUnit : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        // The two efficiencies differ so that a plant change is visible in the cycle efficiency
        // field.
        Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, PlantEfficiency) VALUES "
                     "(1, 'Upper', 2, 0.75), (2, 'Lower', 0, 0.8)");
        // Both units sit on bus 102 and differ only in name and ID, so typing the other's name or
        // ID "2" is enough to cause a clash.
        m_key = AddUnit(Db(), m_prompt, {"PS 1", "1", 102, 3})->key;
        m_other = AddUnit(Db(), m_prompt, {"PS 2", "2", 102, 3})->key;
        // Without a WHERE both units join plant 1, which agrees with its NumUnits of 2.
        Db().Execute("UPDATE PumpedStorage SET PlantID = 1, WeeklyEnergy = 0");
        m_context.CurrentGenerator[0] = m_key;
    }
    long long m_key = 0, m_other = 0;
};

// Each case breaks one field of an otherwise valid set, so the last message shown belongs to that
// field's check alone.
TEST_F(PumpedStorageUnit, ChecksInOrder) {
    PumpedStorageEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    // The field is a position in the plant list, not a PlantID: PlantID 1 is at position 0, and -1
    // means no plant.
    EXPECT_EQ(e.f.plant, 0);
    EXPECT_EQ(e.f.cycleEfficiency, "0.75");
    const PumpedStorageFields good = e.f;
    struct Case {
        void (*change)(PumpedStorageFields&);
        const char* message;
        const char* title;
    } cases[] = {
        {[](PumpedStorageFields& f) { f.longId = std::string(30, '1'); },
         "Gernerator Long ID must be less than 30 charactors.", ""},
        {[](PumpedStorageFields& f) { f.longName = std::string(60, 'n'); },
         "Gernerator Long Name must be less than 60 charactors!", ""},
        {[](PumpedStorageFields& f) { f.name = "PS 2"; },
         "The generator name was already assigned to another generator!\nPlease specify an other generator name.",
         "Generator Name Error"},
        {[](PumpedStorageFields& f) { f.unitId = "2"; },
         "The BusID/CKT combination was already assigned to another generator!\nPlease specify an other BusID/CKT "
         "Combination.",
         "Generator BusID/CKT Error"},
        {[](PumpedStorageFields& f) { f.pumpingPrice.clear(); }, "Please specify pumping price.", "Input validation"},
        {[](PumpedStorageFields& f) { f.gCapMin.clear(); }, "Please specify pumped storage capacity.",
         "Input validation"},
        {[](PumpedStorageFields& f) { f.plant = -1; }, "Please assign a plant for current pumped storage generator.",
         ""},
        {[](PumpedStorageFields& f) { f.weeklyEnergy = "lots"; }, "Weekly Energy field should be a number!",
         "Input validation"},
        // A minimum is not checked: the save stops where it cannot be stored.
        {[](PumpedStorageFields& f) { f.pCapMin = "."; }, "Type mismatch", ""},
    };
    for (const Case& c : cases) {
        // The refused save leaves the editor usable with the bad value still in it, so the valid
        // fields are put back before the next change.
        e.f = good;
        c.change(e.f);
        EXPECT_FALSE(e.Ok());
        ASSERT_FALSE(m_prompt.Shown().empty());
        EXPECT_EQ(m_prompt.Shown().back().text, c.message);
        EXPECT_EQ(m_prompt.Shown().back().title, c.title);
    }
    // A bus and generator ID that another unit holds are refused though
    // nothing was typed.
    Db().Execute("UPDATE Generator SET BusID = 102, GeneratorID = '1' WHERE GeneratorKey = ?1", {m_other});
    e.f = good;
    EXPECT_FALSE(e.Ok());
    EXPECT_EQ(m_prompt.Shown().back().title, "Generator BusID/CKT Error");
    // The other unit gets its own ID back; otherwise the save below would be refused for the same
    // clash.
    Db().Execute("UPDATE Generator SET GeneratorID = '2' WHERE GeneratorKey = ?1", {m_other});
    // The edges that pass: 29 and 59 characters, the unit's own name.
    e.f = good;
    // The limits are exclusive: 30 and 60 characters were refused above, one less of each is
    // accepted.
    e.f.longId = std::string(29, '1');
    e.f.longName = std::string(59, 'n');
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    // 29 + 59 = 88, so both texts are stored uncut.
    EXPECT_EQ(Count("SELECT length(LongID) + length(LongName) FROM Generator WHERE GeneratorKey = ?1", {m_key}), 88);
}

TEST_F(PumpedStorageUnit, PlantChangeSavesItsEfficiencyAndRecountsBothPlants) {
    PumpedStorageEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    // Position 1 is PlantID 2, and its 0.8 replaces the 0.75 in the field at once, before any
    // save.
    e.ChoosePlant(1);
    EXPECT_EQ(e.f.cycleEfficiency, "0.8");
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_EQ(Text("SELECT PlantID || '/' || round(CycleEfficiency, 3) FROM PumpedStorage WHERE GeneratorKey = ?1",
                   {m_key}),
              "2/0.8");
    // The inner SELECT fixes the order of the joined counts. One unit moved, so plant 1 goes from
    // 2 to 1 and plant 2 from 0 to 1.
    EXPECT_EQ(Text("SELECT group_concat(NumUnits, ',') FROM (SELECT NumUnits FROM PumpedStoragePlant ORDER BY PlantID)"),
              "1,1");
    EXPECT_EQ(m_context.CurrentGenerator[14].AsText(), "A1");
}

TEST_F(PumpedStorageUnit, UnknownPlantOpensWithNoneAndMissingRowsDoNotOpen) {
    // No plant has ID 9, so the editor finds no list entry for the stored value and shows neither
    // a plant nor an efficiency.
    Db().Execute("UPDATE PumpedStorage SET PlantID = 9 WHERE GeneratorKey = ?1", {m_key});
    {
        PumpedStorageEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        EXPECT_EQ(e.f.plant, -1);
        EXPECT_EQ(e.f.cycleEfficiency, "");
        EXPECT_FALSE(e.Ok());
        EXPECT_EQ(m_prompt.Messages().back(), "Please assign a plant for current pumped storage generator.");
        EXPECT_FALSE(e.SaveBeforePlantList());
    }
    // Only the PumpedStorage row goes; the Generator row stays, so the refusal has to name the
    // PumpedStorage table.
    Db().Execute("DELETE FROM PumpedStorage WHERE GeneratorKey = ?1", {m_key});
    PumpedStorageEditor gone(m_context, m_prompt);
    EXPECT_FALSE(gone.Load());
    EXPECT_EQ(m_prompt.Shown().back().title, "Error in database -- Table PumpedStorage");
}

// An area without a region: the Generator and PumpedStorage rows are
// saved, the dates and the plants' unit counts are not; the dialog stays.
TEST_F(PumpedStorageUnit, AreaWithoutRegionKeepsTheDialogOpen) {
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'Orphan', 99)");
    PumpedStorageEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    e.RefreshAreas();
    // Takes the last list entry for the new area; the stored LoadAreaID of 9 checked below
    // confirms that it was the one chosen.
    e.f.area = static_cast<int>(e.areas.size()) - 1;
    e.f.name = "Renamed";
    // A year no other value here uses, so the LIKE '2061%' query below can tell whether the dates
    // were written.
    e.f.retirement = OleDateTime(2061, 1, 1);
    e.ChoosePlant(1);
    EXPECT_FALSE(e.Ok());
    EXPECT_EQ(m_prompt.Messages().back(), "Cannot find load areas and Region for the AreaID!");
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Information);
    EXPECT_EQ(m_prompt.Shown().back().title, "");  // the box has no title of its own
    EXPECT_EQ(Text("SELECT GeneratorName || '/' || LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              "Renamed/9");
    // Count returns the number the query selects, here the PlantID 2, not a number of rows.
    EXPECT_EQ(Count("SELECT PlantID FROM PumpedStorage WHERE GeneratorKey = ?1", {m_key}), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator WHERE GeneratorKey = ?1 AND RetirementDate LIKE '2061%'", {m_key}),
              0);
    // The counts are still the initial 2 and 0 although the unit's own row already names plant 2.
    EXPECT_EQ(Text("SELECT group_concat(NumUnits, ',') FROM (SELECT NumUnits FROM PumpedStoragePlant ORDER BY PlantID)"),
              "2,0");
    // The name slot is updated even though Ok() returned false.
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Renamed");
}

}  // namespace
