/*
 * Keeps every plant's hydro values as floats by type and period, beside a text copy of the one
 * type on show. ShowInputType is where the two meet: it parses the texts back into the floats,
 * then formats the next type. The bulk readers and FillFromStage write the floats first and
 * rebuild the texts afterwards, so edits not yet stored are lost there. Reset has to size both
 * copies before a grid can take data. The free functions move mid-term texts in and out of a list
 * of grids, one per stage, and read storage records independently of them.
 */
#include "app/core/hydrothermal/ScheduleGrid.h"

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/db/Statement.h"

#include <cmath>
#include <cstdlib>

namespace tq::app::hydro {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The whole trimmed text must be one finite number. Empty text leaves out untouched, while a
// rejected text such as "12x" returns false with 12 already written to out.
bool Number(const std::string& text, double& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

}  // namespace

std::vector<HydroPlantItem> ScheduleGrid::ReadPlants(db::Connection& caseDb) {
    std::vector<HydroPlantItem> plants;
    db::Statement st(caseDb, "SELECT PlantID, PlantName FROM HydroPlant ORDER BY PlantID");
    while (st.Step()) plants.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1)});
    return plants;
}

void ScheduleGrid::Reset(std::vector<HydroPlantItem> plants, int numPeriods) {
    m_plants = std::move(plants);
    m_periods = numPeriods;
    // No type is on show yet, so the first ShowInputType formats cells without storing the
    // placeholder "0" texts anywhere.
    m_shown = -1;
    m_data.clear();
    for (const auto& p : m_plants) {
        PlantStageData d{p.PlantID, p.PlantName, {}};
        for (auto& v : d.Values) v.assign(static_cast<size_t>(numPeriods), 0.0f);
        m_data.push_back(std::move(d));
    }
    m_cells.assign(m_plants.size(), std::vector<std::string>(static_cast<size_t>(numPeriods), "0"));
}

void ScheduleGrid::ShowInputType(int type) {
    if (m_shown >= 0)
        for (size_t i = 0; i < m_data.size(); ++i)
            for (int j = 0; j < m_periods; ++j) {
                // A blank cell leaves v at this 0 and is stored as 0.
                double v = 0;
                Number(m_cells[i][static_cast<size_t>(j)], v);
                m_data[i].Values[static_cast<size_t>(m_shown)][static_cast<size_t>(j)] = static_cast<float>(v);
            }
    // A negative type only stores. The cells and m_shown stay as they are, so editing can go on
    // and a later call stores again.
    if (type < 0) return;
    for (size_t i = 0; i < m_data.size(); ++i)
        for (int j = 0; j < m_periods; ++j)
            m_cells[i][static_cast<size_t>(j)] =
                GeneralSingle(m_data[i].Values[static_cast<size_t>(type)][static_cast<size_t>(j)]);
    m_shown = type;
}

std::string ScheduleGrid::EnterValue(int row, int column, const std::string& typed) {
    double v = 0;
    if (!IsNumericText(typed) || !Number(typed, v)) return "Please input numeric value!";
    if (v < 0) return "Please input positive value!";
    // Formatting goes through float, the type the cells are stored as, so a typed text gets the
    // same form as one shown from stored data.
    const std::string text = GeneralSingle(static_cast<float>(v));
    // A negative index matches every row or column: row -1 with column 2 fills period index 2 of
    // all plants. Only the texts change here; the floats follow at the next ShowInputType.
    for (int i = 0; i < static_cast<int>(m_cells.size()); ++i)
        for (int j = 0; j < m_periods; ++j)
            if ((row < 0 || row == i) && (column < 0 || column == j))
                m_cells[static_cast<size_t>(i)][static_cast<size_t>(j)] = text;
    return "";
}

void ScheduleGrid::ReadLongtermInput(const std::string& text) {
    auto lines = SplitLines(text);
    // Returning here also skips Reshow, so a text with another keyword leaves even unstored edits
    // in place.
    if (lines.empty() || SplitFields(lines[0])[0] != "SELVANELONGTERMINPUT") return;
    // Data starts at the third line; the second is skipped unread. Field 0 is the type label,
    // field 1 the plant name, and the values start at field 3.
    for (size_t l = 2; l < lines.size(); ++l) {
        auto f = SplitFields(lines[l]);
        if (f.size() < 3) continue;
        int type = HydroTypeIndex(Trim(f[0]));
        if (type < 0) continue;
        for (auto& d : m_data) {
            if (d.PlantName != Trim(f[1])) continue;
            // A short line fills only the periods it reaches: 5 fields set periods 0 and 1, and
            // the later ones keep their values. An unreadable field also keeps the old value.
            for (int j = 0; j < m_periods && static_cast<size_t>(j + 3) < f.size(); ++j) {
                double v = 0;
                if (Number(f[static_cast<size_t>(j + 3)], v))
                    d.Values[static_cast<size_t>(type)][static_cast<size_t>(j)] = static_cast<float>(v);
            }
            break;
        }
    }
    Reshow();
}

// Clearing m_shown makes ShowInputType skip its store step, which would otherwise write the old
// texts over the floats just changed.
void ScheduleGrid::Reshow() {
    if (m_shown < 0) return;
    int shown = m_shown;
    m_shown = -1;
    ShowInputType(shown);
}

void ScheduleGrid::SetValue(size_t plant, int type, int period, float value) {
    // Plant and period are checked, type is not: callers must pass a valid type index.
    if (plant >= m_data.size() || period < 0 || period >= m_periods) return;
    m_data[plant].Values[static_cast<size_t>(type)][static_cast<size_t>(period)] = value;
    // Without this the next store would parse the old text back over the new value.
    if (type == m_shown) m_cells[plant][static_cast<size_t>(period)] = GeneralSingle(value);
}

void ScheduleGrid::FillFromStage(const ScheduleGrid& longTerm, int stageIndex) {
    for (size_t i = 0; i < m_data.size(); ++i) {
        const PlantStageData* source = nullptr;
        // Plants are matched by PlantID because their positions in the two grids need not agree.
        for (const auto& d : longTerm.Data())
            if (d.PlantID == m_data[i].PlantID) source = &d;
        for (int k = 0; k < kNumHydroTypes; ++k) {
            // A plant the long-term grid lacks, or a stage past its values, gives 0. A negative
            // stageIndex turns into a huge size_t and fails the same bound.
            float v = source && static_cast<size_t>(stageIndex) < source->Values[static_cast<size_t>(k)].size()
                          ? source->Values[static_cast<size_t>(k)][static_cast<size_t>(stageIndex)]
                          : 0.0f;
            m_data[i].Values[static_cast<size_t>(k)].assign(static_cast<size_t>(m_periods), v);
        }
    }
    Reshow();
}

void ReadMidtermInput(const std::string& text, std::vector<ScheduleGrid>& days) {
    auto lines = SplitLines(text);
    if (lines.empty() || SplitFields(lines[0])[0] != "SELVANEMIDTERMINPUT") return;
    for (size_t l = 2; l < lines.size(); ++l) {
        auto f = SplitFields(lines[l]);
        if (f.size() < 4) continue;
        int type = HydroTypeIndex(Trim(f[0]));
        // The stage number as an Integer takes it: rounded half to even.
        double number = 0;
        // The range check comes before the cast, since converting a double too large for int is
        // undefined.
        if (!Number(f[3], number) || std::fabs(number) > 32767) continue;
        const int stage = static_cast<int>(std::nearbyint(number));
        if (type < 0 || stage < 1 || stage > static_cast<int>(days.size())) continue;
        // Stages count from 1 and grids from 0, so a field "2.5" rounds to stage 2 and fills
        // days[1].
        ScheduleGrid& g = days[static_cast<size_t>(stage - 1)];
        for (size_t i = 0; i < g.Plants().size(); ++i) {
            if (g.Plants()[i].PlantName != Trim(f[1])) continue;
            for (int d = 0; d < g.NumPeriods() && static_cast<size_t>(d + 4) < f.size(); ++d) {
                double v = 0;
                if (Number(f[static_cast<size_t>(d + 4)], v)) g.SetValue(i, type, d, static_cast<float>(v));
            }
            break;
        }
    }
}

std::string MidtermInputOf(std::vector<ScheduleGrid>& days) {
    std::vector<std::vector<PlantStageData>> byStage;
    for (auto& g : days) {
        // Stores any texts still being edited, so that Data() is current; this is why the grids
        // are not const.
        g.ShowInputType(-1);
        byStage.push_back(g.Data());
    }
    return MidtermInputText(byStage);
}

std::map<long, std::vector<float>> ReadHorizonStorage(const std::string& text, int numPeriods, bool* complete,
                                                      std::size_t maxRecords,
                                                      std::vector<std::pair<long, std::vector<float>>>* inFileOrder) {
    std::map<long, std::vector<float>> out;
    if (complete) *complete = true;
    if (inFileOrder) inFileOrder->clear();
    auto fail = [&] {
        if (complete) *complete = false;
        return out;
    };
    std::size_t records = 0;
    for (const auto& line : SplitLines(text)) {
        auto f = SplitFields(line);
        if (f[0] != "Hydro Storage") continue;
        // A record beyond the plants, a missing field or one that is no
        // number ends the reading; what was read so far stays.
        if (++records > maxRecords) return fail();
        double id = 0;
        if (f.size() < 3 || !Number(f[2], id)) return fail();
        // The map entry exists before its values are read, so a record that breaks off stays in
        // the map with the values it had. A repeated PlantID replaces the earlier values in the
        // map, while inFileOrder keeps both records.
        std::vector<float>& v = out[static_cast<long>(std::nearbyint(id))];
        v.clear();
        for (int j = 0; j < numPeriods; ++j) {
            double x = 0;
            if (static_cast<size_t>(j + 3) >= f.size() || !Number(f[static_cast<size_t>(j + 3)], x)) return fail();
            v.push_back(static_cast<float>(x));
        }
        if (inFileOrder) inFileOrder->emplace_back(static_cast<long>(std::nearbyint(id)), v);
    }
    return out;
}

}  // namespace tq::app::hydro
