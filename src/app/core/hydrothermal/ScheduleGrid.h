// The input grid of the scheduling forms: six data types of every plant and
// period, one type shown at a time as texts; the shown texts are stored back
// before another type is shown.
#pragma once

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "common/db/Connection.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tq::app::hydro {

class ScheduleGrid {
public:
    // Plants in PlantID order, numPeriods zeros for every type.
    void Reset(std::vector<HydroPlantItem> plants, int numPeriods);
    static std::vector<HydroPlantItem> ReadPlants(db::Connection& caseDb);

    const std::vector<HydroPlantItem>& Plants() const { return m_plants; }
    const std::vector<PlantStageData>& Data() const { return m_data; }
    int NumPeriods() const { return m_periods; }
    int ShownType() const { return m_shown; }
    const std::vector<std::vector<std::string>>& Cells() const { return m_cells; }

    // Stores the shown texts into their type; type >= 0 then shows that one.
    void ShowInputType(int type);
    // A typed value for a cell (plant row, period column); row -1 is the
    // header row (the whole column), column -1 the name column (the whole
    // row). "" when taken, else the message.
    std::string EnterValue(int row, int column, const std::string& typed);
    void SetCell(int row, int column, const std::string& text) { m_cells.at(row).at(column) = text; }

    // "SELVANELONGTERMINPUT" lines matched by label and plant name.
    void ReadLongtermInput(const std::string& text);

    // One stored value (the shown texts follow when its type is shown).
    void SetValue(size_t plant, int type, int period, float value);
    // Every day of this grid takes the plant's value of stage stageIndex of
    // the long-term grid, for all six types; unstored texts are dropped.
    void FillFromStage(const ScheduleGrid& longTerm, int stageIndex);

private:
    void Reshow();
    std::vector<HydroPlantItem> m_plants;
    std::vector<PlantStageData> m_data;
    std::vector<std::vector<std::string>> m_cells;
    int m_periods = 0;
    int m_shown = -1;
};

// "SELVANEMIDTERMINPUT" lines into the daily grids (index stage - 1),
// matched by label, plant name and stage.
void ReadMidtermInput(const std::string& text, std::vector<ScheduleGrid>& days);
std::string MidtermInputOf(std::vector<ScheduleGrid>& days);
// The "Hydro Storage" rows of a horizon solution file: PlantID -> values.
// A missing or non-numeric field, or a record beyond maxRecords, ends the
// reading (complete turns false); the values read until then stay.
// inFileOrder, when given, receives the records read whole in file order.
std::map<long, std::vector<float>> ReadHorizonStorage(
    const std::string& text, int numPeriods, bool* complete = nullptr,
    std::size_t maxRecords = static_cast<std::size_t>(-1),
    std::vector<std::pair<long, std::vector<float>>>* inFileOrder = nullptr);

}  // namespace tq::app::hydro
