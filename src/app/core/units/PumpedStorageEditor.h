// The pumped storage unit editor: the unit's Generator row and its
// PumpedStorage row (capacities, minimums, prices, weekly energy, plant and
// the plant's efficiency as the cycle efficiency). OK checks in a fixed
// order, writes both rows, finds the area's region, then writes the dates
// and recounts the plants, each step final as it is written. Cancel writes
// nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/UnitFieldText.h"
#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct PumpedStorageFields {
    std::string name, unitId, longId, longName, subType, initialDispatch, bus;
    bool inService = true, saveToBinary = true;
    OleDateTime commission, retirement;
    int area = -1;   // index into areas
    int plant = -1;  // index into plants
    std::string cycleEfficiency;
    std::string pCap, pCapMin, gCap, gCapMin, pumpingPrice, generatingPrice, weeklyEnergy;
};

struct PlantChoice {
    long long id = 0;
    std::string name;
    std::string efficiency;          // as shown
    tq::db::Value storedEfficiency;  // PlantEfficiency as stored
};

// Every plant's NumUnits set to the count of its PumpedStorage rows.
void RecountPumpedStoragePlants(tq::db::Connection& db);

class PumpedStorageEditor {
public:
    PumpedStorageEditor(AppContext& context, Prompt& prompt);
    // False after the message of a missing PumpedStorage or Generator row.
    bool Load();
    PumpedStorageFields f;
    std::vector<std::pair<long long, std::string>> areas;  // table order
    std::vector<PlantChoice> plants;                       // table order

    // A plant chosen: the cycle efficiency shows the plant's.
    void ChoosePlant(int index);
    // The cycle efficiency field's warning (the field cannot be edited).
    void CycleEfficiencyFocused();
    // Before the plant list opens: writes the numbers and the chosen plant
    // at once and recounts. False (nothing written) when the list has plants
    // and none is chosen, or a number is refused.
    bool SaveBeforePlantList();
    // After the plant list closed: plants again, the unit's plant chosen.
    void RefreshPlants();
    void RefreshAreas();

    bool Validate();
    bool Ok();

    // After a refusal of Validate or SaveBeforePlantList: the control that
    // gets the focus ("" none) and whether its text is selected.
    std::string focus;
    bool selectText = false;

private:
    bool CheckNumbers();
    void WriteStorageRow();

    AppContext& m_context;
    Prompt& m_prompt;
    long long m_key = 0;
    long long m_storedArea = 0;
    long long m_plantId = 0;
    // A number field as written: its stored value while untouched; throws
    // "Type mismatch" for a text that holds no number.
    tq::db::Value Kept(const std::string& field) const;
    unitfields::KeptFields m_kept;  // the stored values behind the fields
};

}  // namespace tq::app
