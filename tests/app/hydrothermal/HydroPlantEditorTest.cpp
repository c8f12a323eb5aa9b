/*
 * Exercises the editor of hydro plants against a case database built afresh in each test. Load
 * reads plants and load areas, and the other calls address a plant by its index in that list.
 * Detail turns a plant into a frame of text fields, Differs compares a frame with the plant, and
 * Update or StoreShown writes it back and returns a message that is empty on success. Changes made
 * by SQL behind the editor are seen only after another Load.
 */
#include "CoordinationFixture.h"

#include "app/core/hydrothermal/HydroPlantEditor.h"
#include "app/prompt/Prompt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tq::app::hydro;
using tq::app::MsgResult;
using tq::app::ScriptedPrompt;

TEST(HydroPlantEditorTest, NewPlantsTakeTheNextIDAndItsName) {
    CaseBuilder b;
    HydroPlantEditor ed(b.Db());
    ed.Load();
    size_t first = ed.Add();
    EXPECT_EQ(ed.Plants()[first].PlantID, 1);
    EXPECT_EQ(ed.Plants()[first].PlantName, "HYPlant1");
    // IDs 2 and 7 are taken, so the next ID is 8: the highest plus one, not the first gap. The
    // name follows from that ID alone, which is why the new plant repeats the name already held by
    // plant 7.
    b.Exec("INSERT INTO HydroPlant (PlantID, PlantName) VALUES (2, 'B'), (7, 'HYPlant8')");
    ed.Load();
    size_t next = ed.Add();
    EXPECT_EQ(ed.Plants()[next].PlantID, 8);
    EXPECT_EQ(ed.Plants()[next].PlantName, "HYPlant8");
    // A new plant has area 0: the close check holds the form on it.
    b.AddRegion(1, "R");
    b.AddLoadArea(1, "North", 1);
    ed.Load();
    ASSERT_TRUE(ed.FirstWithoutArea().has_value());
    EXPECT_EQ(*ed.FirstWithoutArea(), 0u);
}

TEST(HydroPlantEditorTest, UpdateChecks) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    HydroPlantEditor ed(b.Db());
    ed.Load();
    PlantDetail d = ed.Detail(0);
    EXPECT_EQ(d.areaName, "North");
    EXPECT_FALSE(ed.Differs(0, d));
    struct Case {
        const char* what;
        std::function<void(PlantDetail&)> change;
        std::string message;
    } cases[] = {
        {"efficiency 1 stored", [](PlantDetail& x) { x.efficiency = "1"; }, ""},
        {"efficiency 1.01 refused", [](PlantDetail& x) { x.efficiency = "1.01"; },
         "Efficiency of hydro plant should be less than one.\r\nPlease verify it."},
        {"empty box", [](PlantDetail& x) { x.maxCap = ""; }, "Please fill out all information for Hydro Plant."},
        {"no area", [](PlantDetail& x) { x.areaName = ""; }, "Please select a load area for present hydro plant."},
        {"two points", [](PlantDetail& x) { x.minCap = "1..2"; }, "\"1..2\" is no number."},
        {"efficiency before the other numbers",
         [](PlantDetail& x) {
             x.minCap = "1..2";
             x.efficiency = "1.01";
         },
         "Efficiency of hydro plant should be less than one.\r\nPlease verify it."},
        {"name with a slash", [](PlantDetail& x) { x.name = "a/b"; },
         "A hydro plant name cannot hold \"/\", \"\\\", \"..\" or a control character."},
    };
    // Each case changes one fresh copy of d, so no change carries over into the next frame.
    for (const auto& c : cases) {
        PlantDetail x = d;
        c.change(x);
        EXPECT_EQ(ed.Update(0, x), c.message) << c.what;
    }
    // Only the first case was accepted. A value other than 1 here would mean that a refused frame
    // had still written its efficiency.
    EXPECT_EQ(ed.Plants()[0].Efficiency, 1.0);
    PlantDetail moved = d;
    moved.areaName = "South";
    // Update trims the blanks around the name, unlike StoreShown, and turns the area name into its
    // ID, here 2.
    moved.name = "  Upper  ";
    EXPECT_TRUE(ed.Differs(0, moved));
    EXPECT_EQ(ed.Update(0, moved), "");
    EXPECT_EQ(ed.Plants()[0].PlantName, "Upper");
    EXPECT_EQ(*ed.Plants()[0].LoadAreaID, 2);
}

// The frame stored as shown (Close answered Yes) keeps the name's blanks and
// skips Update's efficiency and area checks; the ramping rate is a single.
TEST(HydroPlantEditorTest, StoreShownTakesTheFrameAsItStands) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    HydroPlantEditor ed(b.Db());
    ed.Load();
    PlantDetail d = ed.Detail(0);
    d.name = "  Upper  ";
    d.efficiency = "1.5";
    d.ramping = "0.1";
    d.areaName = "";
    EXPECT_EQ(ed.StoreShown(0, d), "");
    EXPECT_EQ(ed.Plants()[0].PlantName, "  Upper  ");
    EXPECT_EQ(ed.Plants()[0].Efficiency, 1.5);
    // An empty area name is stored as ID 0, not as a missing value, so the dereference is valid.
    EXPECT_EQ(*ed.Plants()[0].LoadAreaID, 0);
    // 0.1 as a float widened to double is about 0.1000000015. The exact comparison would fail if
    // the rate were stored in double precision.
    EXPECT_EQ(b.Db().Scalar("SELECT RampingRate FROM HydroPlant WHERE PlantID = ?", {tq::db::Value(static_cast<std::int64_t>(ed.Plants()[0].PlantID))}).AsDouble(),
              static_cast<double>(0.1f));
    // The rounded rate is shown as 0.1 again, so a plant just stored does not count as changed.
    PlantDetail shown = ed.Detail(0);
    EXPECT_EQ(shown.ramping, "0.1");
    EXPECT_FALSE(ed.Differs(0, shown));
    // Numbers must still parse here: an empty box is refused as no number, not with the fill-out
    // message of Update.
    d.maxCap = "";
    EXPECT_EQ(ed.StoreShown(0, d), "\"\" is no number.");
}

// A plant without an area ID differs from the frame in no area; a plant
// list that cannot be read is left empty, the areas kept.
TEST(HydroPlantEditorTest, NoAreaIDAndAFailedRead) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Exec("UPDATE HydroPlant SET LoadAreaID = NULL");
    HydroPlantEditor ed(b.Db());
    ed.Load();
    ASSERT_FALSE(ed.Plants().empty());
    PlantDetail d = ed.Detail(0);
    for (const char* area : {"", "South"}) {
        d.areaName = area;
        EXPECT_FALSE(ed.Differs(0, d)) << area;
    }
    // The area still reads South, so the difference comes from the volume alone: a missing area ID
    // takes only the area out of the comparison.
    d.startVol = "12345";
    EXPECT_TRUE(ed.Differs(0, d));
    // The renamed column breaks the reading of the plants but not of the areas. The list held
    // plants before, so finding it empty shows that no stale rows survive the exception.
    b.Exec("ALTER TABLE HydroPlant RENAME COLUMN RampingRate TO Gone");
    EXPECT_ANY_THROW(ed.Load());
    EXPECT_TRUE(ed.Plants().empty());
    EXPECT_FALSE(ed.Areas().empty());
}

TEST(HydroPlantEditorTest, DeleteRefusesPlantsWithUnitsAndTakesTheVariableRows) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Exec("UPDATE HydroPlant SET NumUnits=2 WHERE PlantID=1");
    b.Exec("INSERT INTO HydroPlantMonthlyVariable (PlantID, YearID, DataTypeID, ScenarioID) VALUES (2, 2011, 1, 1)");
    HydroPlantEditor ed(b.Db());
    ed.Load();
    ScriptedPrompt prompt;
    // The unit count in the plant's row is enough to refuse, and no answer is queued because this
    // path asks nothing.
    EXPECT_FALSE(ed.Delete(0, prompt));
    EXPECT_EQ(prompt.Messages().back(), "There are generators in current plant, you cannot delete the hydro plant.");
    // Answering No leaves the list as it was, so index 1 still means the same plant in the next
    // call.
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(ed.Delete(1, prompt));
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(ed.Delete(1, prompt));
    EXPECT_EQ(ed.Plants().size(), 1u);
    EXPECT_EQ(b.Db().Scalar("SELECT COUNT(*) FROM HydroPlantMonthlyVariable").AsInt64(), 0);
}
