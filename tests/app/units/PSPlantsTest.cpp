// Pumped storage plants: the edit dialog's checks and questions, adding,
// editing (with an ID change that takes the units along) and deleting.
#include "app/core/units/PSPlants.h"
#include "app/core/units/PumpedStorageEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

class PSPlantList : public tq::test::UnitsCase {
protected:
    // The edit dialog answered with texts.
    PSPlantDialogFn Dialog(std::vector<std::string> texts, int option = 0) {
        return [this, texts, option](const PSPlantRecord& in) {
            PSPlantEdit edit(Db(), m_prompt, in);
            edit.texts = texts;
            edit.scheduleOption = option;
            edit.Ok();
            return edit.Record();
        };
    }
    PSPlantRecord m_record;  // the run's one plant record
};

TEST_F(PSPlantList, ChecksOfTheEditDialog) {
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits) VALUES (1, 'Taken', 0)");
    struct Case {
        std::vector<std::string> texts;
        std::vector<MsgResult> answers;
        const char* message;  // the last message; "" none
        bool accepted;
        int focus;  // the field focused after the stop; -1 none
    } cases[] = {
        {{"2", "P", "100", "10", "50", "0.95", "0.2", "1"}, {MsgResult::No}, "", true, -1},
        {{"2", "P", "100", "10", "50", "0.95", "0.2", "1"}, {MsgResult::Yes}, "", false, 5},
        {{"2", "P", "100", "10", "50", "0.8", "0.5", "1"}, {MsgResult::Yes}, "", false, 6},
        {{"2", "P", "100", "10", "50", "0.8", "0.2", "2"}, {MsgResult::Yes}, "", false, 7},
        {{"2", "P", "100", "10", "100", "0.8", "0.2", "1"}, {}, "", true, -1},  // start = max pond
        {{"2", "P", "100", "10", "10", "0.8", "0.2", "1"}, {}, "", true, -1},   // start = min pond
        {{"2", "P", "100", "10", "101", "0.8", "0.2", "1"}, {},
         "Start volume and end volume should be between maximum pond size and minimum pond size.\nPlease modify the "
         "start volume (end volume) value.",
         false, -1},
        {{"2", "P", "", "10", "50", "0.8", "0.2", "1"}, {}, "Please specify the value of every item.", false, -1},
        {{"2", "  ", "100", "10", "50", "0.8", "0.2", "1"}, {}, "", true, -1},  // blanks are a name
        {{"2", "P", ".", "10", "50", "0.8", "0.2", "1"}, {}, "The value '.' of Maximum Pond Size is not a number.",
         false, 2},
        {{"1", "P", "100", "10", "50", "0.8", "0.2", "1"}, {},
         "Cannot save current setting: A plant ID with the ID you specified already exists. Please specify a "
         "different plant ID.",
         false, 0},
        {{"2", "Taken", "100", "10", "50", "0.8", "0.2", "1"}, {},
         "Cannot save current setting: A plant name with the name you specified already exists. Please specify a "
         "different plant Name.",
         false, 0},
        {{"2", "TAKEN", "100", "10", "50", "0.8", "0.2", "1"}, {}, "", true, -1},  // names compare as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[4] + c.texts[5] + c.texts[2] + c.texts[0] + c.texts[1]);
        m_prompt.ClearShown();
        for (MsgResult a : c.answers) m_prompt.QueueAnswer(a);
        PSPlantRecord in;
        in.IsNew = true;
        PSPlantEdit edit(Db(), m_prompt, in);
        edit.texts = c.texts;
        EXPECT_EQ(edit.Ok(), c.accepted);
        EXPECT_EQ(edit.focus, c.focus);
        if (*c.message) {
            ASSERT_FALSE(m_prompt.Messages().empty());
            EXPECT_EQ(m_prompt.Messages().back(), c.message);
        }
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
}

TEST_F(PSPlantList, AddEditWithNewIdAndDelete) {
    PSPlants list(Db(), m_prompt, m_record);
    ASSERT_TRUE(list.Add(Dialog({"5", "Hill", "100", "10", "40", "0.8", "0.2", "1"})));
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].NumUnits, 0);
    EXPECT_EQ(list.Rows()[0].EndVolume, 40.0);
    EXPECT_EQ(list.Rows()[0].ScheduleMode, 3);
    // Two units in the plant.
    for (const char* name : {"U1", "U2"}) {
        const auto made = AddUnit(Db(), m_prompt, {name, name, 102, 3});
        Db().Execute("UPDATE PumpedStorage SET PlantID = 5 WHERE GeneratorKey = ?1", {made->key});
    }
    Db().Execute("UPDATE PumpedStoragePlant SET NumUnits = 2");
    PSPlants again(Db(), m_prompt, m_record);
    again.current = 0;
    // The edit dialog lists the units; the ID change takes them along.
    PSPlantRecord seen;
    ASSERT_TRUE(again.Edit([&](const PSPlantRecord& in) {
        PSPlantEdit edit(Db(), m_prompt, in);
        EXPECT_EQ(edit.unitNames, (std::vector<std::string>{"U1", "U2"}));
        EXPECT_EQ(edit.texts[0], "5");
        edit.texts[0] = "6";
        edit.texts[5] = "0.7";
        edit.Ok();
        return edit.Record();
    }));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PumpedStorage WHERE PlantID = 6"), 2);
    EXPECT_EQ(Text("SELECT group_concat(round(CycleEfficiency, 2)) FROM PumpedStorage"), "0.7,0.7");
    EXPECT_EQ(again.Rows()[0].NumUnits, 2);
    EXPECT_FALSE(again.Delete());
    EXPECT_EQ(m_prompt.Messages().back(),
              "There are generators in current plant, you cannot delete the pumped storage plant.");
    Db().Execute("DELETE FROM PumpedStorage");
    RecountPumpedStoragePlants(Db());
    PSPlants last(Db(), m_prompt, m_record);
    last.current = 0;
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(last.Delete());
    EXPECT_TRUE(last.Rows().empty());
    EXPECT_FALSE(last.Edit(Dialog({})));  // an empty list: nothing
    // Delete on an empty list asks, and Yes deletes nothing.
    m_prompt.ClearShown();
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(last.Delete());
    EXPECT_EQ(m_prompt.Messages(),
              (std::vector<std::string>{"Are you sure you want to delete current pumped storage plant?"}));
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

// The list opens by plant ID; an added plant comes last and the first row is
// current, an edited ID keeps its row's place, a delete keeps the order of
// the rest; the list opened again is by plant ID.
TEST_F(PSPlantList, RowsKeepTheOrderShownUntilTheListOpensAgain) {
    const auto ids = [](const PSPlants& list) {
        std::vector<long long> out;
        for (const auto& r : list.Rows()) out.push_back(r.PlantID);
        return out;
    };
    using L = std::vector<long long>;
    PSPlants list(Db(), m_prompt, m_record);
    const struct {
        const char* id;
        const char* name;
        L after;
    } adds[] = {{"5", "Hill", {5}}, {"2", "Lake", {5, 2}}, {"9", "Dam", {5, 2, 9}}, {"1", "Pond", {5, 2, 9, 1}}};
    for (const auto& add : adds) {
        ASSERT_TRUE(list.Add(Dialog({add.id, add.name, "100", "10", "40", "0.8", "0.2", "1"}))) << add.id;
        EXPECT_EQ(ids(list), add.after) << add.id;
        EXPECT_EQ(list.current, 0);
    }
    list.current = 2;
    ASSERT_TRUE(list.Edit([&](const PSPlantRecord& in) {
        PSPlantEdit edit(Db(), m_prompt, in);
        edit.texts[0] = "3";
        edit.Ok();
        return edit.Record();
    }));
    EXPECT_EQ(ids(list), (L{5, 2, 3, 1}));
    EXPECT_EQ(list.current, 2);
    list.current = 1;
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(list.Delete());
    EXPECT_EQ(ids(list), (L{5, 3, 1}));
    EXPECT_EQ(list.current, 0);
    EXPECT_EQ(ids(PSPlants(Db(), m_prompt, m_record)), (L{1, 3, 5}));
}

// The record lives for the run: a plant added with neither schedule option
// takes the mode the record last held, from the previous list's edit even
// when that edit was cancelled.
TEST_F(PSPlantList, NewPlantWithoutScheduleOptionTakesTheRecordsLastMode) {
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, ScheduleMode) VALUES (1, 'Price', 0, 4)");
    {
        PSPlants first(Db(), m_prompt, m_record);
        first.current = 0;
        EXPECT_FALSE(first.Edit([](const PSPlantRecord& in) { return in; }));  // cancelled
    }
    EXPECT_EQ(m_record.ScheduleMode, 4);
    PSPlants second(Db(), m_prompt, m_record);
    ASSERT_TRUE(second.Add(Dialog({"2", "New", "100", "10", "40", "0.8", "0.2", "1"}, -1)));
    EXPECT_EQ(Count("SELECT ScheduleMode FROM PumpedStoragePlant WHERE PlantID = 2"), 4);
    ASSERT_TRUE(second.Add(Dialog({"3", "Load", "100", "10", "40", "0.8", "0.2", "1"}, 0)));
    EXPECT_EQ(m_record.ScheduleMode, 3);
    EXPECT_EQ(Count("SELECT ScheduleMode FROM PumpedStoragePlant WHERE PlantID = 3"), 3);
}

}  // namespace
