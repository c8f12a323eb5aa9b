// Pumped storage plants: the list (add, edit, delete) and the edit dialog's
// checks. The list hands a PSPlantRecord value to the edit dialog and takes
// it back when the dialog accepted it; the list then writes the plant, the
// efficiency of its units and, when the plant's ID changed, its units' plant
// in one savepoint.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/units/UnitFieldText.h"
#include "common/db/Connection.h"

namespace tq::app {

class Prompt;

struct PSPlantRecord {
    long long PlantID = 0;
    std::string PlantName;
    long long NumUnits = 0;
    double MaxPondSize = 0, MinPondSize = 0, StartVolume = 0, EndVolume = 0;
    double PlantEfficiency = 0, PlantCapFactor = 0, CostBenefitRatio = 0;
    bool IsEdit = false, IsNew = false, IsAccepted = false;
    int ScheduleMode = 3;  // 3 "Load Curve", 4 "Price Curve"
    bool FixedPumping = false;
};

// The list's columns, in order.
const std::vector<std::string>& PSPlantHeaders();

// The edit dialog: texts of its eight fields, its options, the plant's unit
// names, and OK's checks.
class PSPlantEdit {
public:
    PSPlantEdit(tq::db::Connection& db, Prompt& prompt, PSPlantRecord record);
    // Texts in field order: ID, name, max pond, min pond, start volume,
    // efficiency, capacity factor, cost benefit ratio.
    std::vector<std::string> texts;
    int scheduleOption = -1;  // 0 "Load Curve", 1 "Price Curve", -1 neither
    bool fixedPumping = false;
    std::vector<std::string> unitNames;
    // The field OK's last stop puts the focus on (a texts index), -1 none.
    int focus = -1;
    // True when accepted; Record() then holds the values.
    bool Ok();
    const PSPlantRecord& Record() const { return m_record; }

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    PSPlantRecord m_record;
    unitfields::KeptFields m_kept;  // the numbers behind the texts of an edited plant
    long long m_openedId = 0;
    std::string m_openedName;
};

// The edit dialog as the list shows it: the record in, the accepted record
// out (IsAccepted false on Cancel).
using PSPlantDialogFn = std::function<PSPlantRecord(const PSPlantRecord&)>;

class PSPlants {
public:
    // `record` is the one plant record of the program run: what an Add
    // does not set (the schedule mode when neither option is chosen) carries
    // over from its last use, by this list or an earlier one.
    PSPlants(tq::db::Connection& db, Prompt& prompt, PSPlantRecord& record);
    const std::vector<PSPlantRecord>& Rows() const { return m_rows; }
    int current = -1;
    bool Add(const PSPlantDialogFn& dialog);
    bool Edit(const PSPlantDialogFn& dialog);
    bool Delete();

private:
    void Reload();
    // Reads the rows again and puts them in `order` (plant IDs; rows not in
    // it come last): the list keeps the order it showed, an added plant at
    // its end, as one open recordset does.
    void Reload(const std::vector<long long>& order);
    std::vector<long long> ShownOrder() const;

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::vector<PSPlantRecord> m_rows;
    PSPlantRecord& m_record;
};

}  // namespace tq::app
