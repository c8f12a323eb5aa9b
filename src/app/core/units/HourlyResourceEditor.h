// The hourly resource editor (wind, solar and other resources given as an
// hourly shape): the unit's Generator row, the commitment and dispatch shapes
// with their multipliers, variations and distributions, its capacity, type
// and spillage. The edit is one savepoint level: Load begins it, Ok commits
// it once, Cancel (or destruction) rolls it back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/UnitFieldText.h"
#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class Prompt;

const std::vector<std::string>& HourlyResourceTypes();  // "1-Solar", "2-Wind", "3-Others"
const std::vector<std::string>& ShapeDistributions();   // "0-Uniform Distribution", ...

struct HourlyFields {
    std::string name, bus, unitId, longId, longName, subType, initialDispatch;
    bool inService = true, saveToBinary = true, spillage = false;
    int area = -1;  // index into areas
    OleDateTime commission, retirement;
    int type = 2;  // index into HourlyResourceTypes (-1: none, stored as 3)
    // Unit commitment [0] and economic dispatch [1].
    int shape[2] = {-1, -1};  // index into shapes
    std::string multiplier[2], variation[2];
    int pdf[2] = {0, 0};
    std::string capacity;
};

class HourlyResourceEditor {
public:
    HourlyResourceEditor(AppContext& context, Prompt& prompt);
    ~HourlyResourceEditor();
    HourlyResourceEditor(const HourlyResourceEditor&) = delete;
    HourlyResourceEditor& operator=(const HourlyResourceEditor&) = delete;

    // False after "Error in database table HourlyResource" (no joined row).
    bool Load();
    HourlyFields f;
    std::vector<std::pair<long long, std::string>> areas;   // by name
    std::vector<std::pair<long long, std::string>> shapes;  // by name

    // "New Shape" (either frame): asks the name, adds the Shape row and
    // writes its zero file. Both lists select the unit's stored shapes again.
    bool NewShape();
    // "Edit Shape" of frame `which` (0 commitment, 1 dispatch): the
    // ShapeEditForm members, nullopt when no shape is chosen there.
    std::optional<std::vector<std::pair<std::string, std::string>>> EditShapeMembers(int which);
    void RefreshAreas();

    bool Validate();
    bool Ok();
    void Cancel();

    // After a refusal of Validate: the control that gets the focus ("" none)
    // and whether its text is selected.
    std::string focus;
    bool selectText = false;

private:
    void RefreshShapes();

    AppContext& m_context;
    Prompt& m_prompt;
    long long m_key = 0;
    long long m_storedArea = 0;
    long long m_storedShape[2] = {0, 0};
    int m_level = 0;
    unitfields::KeptFields m_kept;  // the stored values behind the fields
};

}  // namespace tq::app
