// Mapping the case's units to the plants of the outside data set PowerDat:
// PowerDat.mdb in the case folder (an SQLite file of that name) holds the
// plants (Plant) and the mapping (MapResult, one row per unit of the case).
// The mapper lists the buses by their units' total capacity, scores the
// plants against a search text, records matches and exports the mapping.
// The case database is only read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/db/Connection.h"

namespace tq::app {

struct AppContext;
class Prompt;

// How many characters of the text (blanks skipped) appear in the name in the
// same order, without regard to case; one character of the name may count
// for several equal characters of the text in a row.
int ScorePlantName(const std::string& name, const std::string& text);
// The capacity ranges, widest first ("MaxCap Undefined", "> 500MW", ...).
const std::vector<std::string>& BusCapacityRanges();
// Whether a bus total t belongs to range `position`.
bool InCapacityRange(int position, double total);
// PowerDat.mdb in the case folder, its name compared without regard to case;
// nullopt when there is none.
std::optional<std::string> FindPowerDat(const std::string& caseFolder);

struct MapBusRow {
    long long busId = 0;
    std::string name, type, baseKV;
    double capacity = 0;
    std::string area, zone, matched;
};

struct MapUnitRow {
    std::string name, status, dispatch, capacity, plantName, allowUpdate, matched, pm;
};

struct CandidateRow {
    long long id = 0;
    std::string plantName, capacity, pm, state, subNerc, company;
    int score = 0;
};

class PowerDatMapper {
public:
    // Opens the data set; std::runtime_error naming the file when it is no
    // SQLite database or lacks Plant or MapResult. Fills an empty MapResult.
    PowerDatMapper(AppContext& context, Prompt& prompt, const std::string& path);

    std::vector<MapBusRow> buses;
    std::vector<MapUnitRow> units;
    std::vector<CandidateRow> candidates;
    std::string searchText;
    // The hourglass on (true) and off while Restart refills the results and
    // while Export writes them.
    std::function<void(bool)> hourglass;

    int Range() const { return m_range; }
    // A range chosen: the bus list again. False after the message that no bus
    // has PSS/E area and zone data (the list stays as it was).
    bool SetRange(int position);
    // A bus clicked: its units; its name becomes the search text.
    void SelectBus(int row);
    // "Search": every plant, scored against the search text.
    void Search();
    // A double-click on a unit row: unlocks a matched row, or asks for the
    // candidate ID to match.
    void DoubleClickUnit(int row);
    // "Apply": the unit rows stored for the bus clicked last (nothing before
    // any bus).
    void Apply();
    // "Restart": asks, then refills MapResult from the case. True when done.
    bool Restart();
    // "Export": asks for the file and writes MapResult by capacity, the
    // header line always.
    bool Export();
    tq::db::Connection& Data() { return m_data; }

private:
    void InitMapResult();
    bool SetupBuses();

    AppContext& m_context;
    Prompt& m_prompt;
    tq::db::Connection m_data;
    std::string m_path;
    int m_range = 1;
    int m_bus = -1;
};

}  // namespace tq::app
