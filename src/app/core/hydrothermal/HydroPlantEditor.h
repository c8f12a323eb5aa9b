// The hydro plant editor's rules over table HydroPlant: new plants, the
// checks of Update, Delete with the plant's variable rows, the close check.
#pragma once

#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tq::app::hydro {

struct HydroPlantRow {
    long PlantID = 0;
    std::string PlantName;
    long NumUnits = 0;
    double MaxHydroCap = 0, MinHydroCap = 0, StartVolume = 0, EndVolume = 0, Efficiency = 1;
    std::optional<long> LoadAreaID;
    double RampingRate = 9999;  // a single-precision column
};

// The detail frame as typed; an empty area name is no selection.
struct PlantDetail {
    std::string name, maxCap, minCap, startVol, endVol, efficiency, ramping, areaName;
};

class HydroPlantEditor {
public:
    explicit HydroPlantEditor(db::Connection& caseDb) : m_db(caseDb) {}
    // The areas, then the plants; a failed read of the plants leaves none.
    void Load();
    const std::vector<HydroPlantRow>& Plants() const { return m_plants; }
    const std::vector<std::pair<long, std::string>>& Areas() const { return m_areas; }
    long GetLoadAreaID(const std::string& name) const;
    std::string GetLoadAreaName(long id) const;
    std::vector<std::string> Units(long plantID) const;
    PlantDetail Detail(size_t row) const;

    // Stores a new plant ("HYPlant<id>", id = largest + 1); its index.
    size_t Add();
    // "" or the message that refused the values.
    std::string Update(size_t row, const PlantDetail& d);
    // "Close" answered Yes: the frame as shown goes into the plant, the
    // name as typed, without the efficiency and area checks of Update (no
    // area chosen stores 0). "" or the message that refused the values.
    std::string StoreShown(size_t row, const PlantDetail& d);
    // Asks first; false when nothing was deleted (message shown).
    bool Delete(size_t row, Prompt& prompt);
    bool Differs(size_t row, const PlantDetail& d) const;
    // The first plant without a valid load area.
    std::optional<size_t> FirstWithoutArea() const;

private:
    void ReadPlants();
    std::string Store(size_t row, const std::string& name, const double (&v)[6], long areaID);
    db::Connection& m_db;
    std::vector<HydroPlantRow> m_plants;
    std::vector<std::pair<long, std::string>> m_areas;
};

}  // namespace tq::app::hydro
