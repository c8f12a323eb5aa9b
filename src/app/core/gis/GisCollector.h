// The GIS data collector's logic: the substation database (a small SQLite
// file beside the program, opened read-only), the automatic name search,
// the checks of typed coordinates, and the writes of a bus's place
// ("Enter"), of all buses ("Reset") and of the branches' label points
// ("Done"), each in one transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/gis/MapLayers.h"
#include "common/db/Connection.h"

namespace tq::app::gis {

inline constexpr const char* kSubstationDatabase = "USAGISData.mdb";

struct Substation {
    long long subId = 0;
    std::string name;
    double maxKv = 0.0;
    double latitude = 0.0, longitude = 0.0;
};

struct TransmissionLine {
    long long fromSub = 0, toSub = 0;
    double y1 = 0, x1 = 0, midY = 0, midX = 0, y2 = 0, x2 = 0;
};

// Creates the tables of a substation database at `path` (a new file).
void CreateSubstationDatabase(const std::string& path);

class SubstationStore {
public:
    // Opens the database read-only; throws naming the file.
    explicit SubstationStore(const std::string& path);
    // Substations whose name is like `pattern` (`*` any text; `%` and `_`
    // are plain characters) and whose highest voltage is at least `minKv`.
    std::vector<Substation> Find(const std::string& pattern, double minKv);
    // The lines with `subId` at their from end, then those at their to end.
    std::vector<TransmissionLine> LinesOf(long long subId);
    // The first line from `fromSub` to `toSub` (that direction only).
    std::optional<TransmissionLine> LineBetween(long long fromSub, long long toSub);

private:
    db::Connection m_db;
};

// The automatic search's patterns for a bus name: the first L characters
// and "*", L from the length down to 3, skipping an L whose L-th character
// is a blank.
std::vector<std::string> SearchPatterns(const std::string& name);
// `*` -> `%`, with `%`, `_` and the escape character escaped by `\`.
std::string LikePattern(const std::string& pattern);

// Empty when the text is a latitude (longitude) in range, else the message.
std::string CheckLatitude(const std::string& text);
std::string CheckLongitude(const std::string& text);

// Groups of 1000 bus records: Int(count / 1000) + 1.
int GroupCount(long long records);

struct BusChoice {
    long long busId = 0;
    std::string name;
    double baseKv = 0.0;
    double latitude = 0.0, longitude = 0.0;
};

// The buses of a group still to be placed (0 <= GISConfidence < 100, the
// given kV and area, the zone unless empty), ordered by name; their names
// with a blank SearchStr only for the list.
std::vector<BusChoice> LoadBusGroup(db::Connection& db, double kv, long long area, std::optional<long long> zone);
std::vector<std::string> BusListOfGroup(db::Connection& db, double kv, long long area,
                                        std::optional<long long> zone, int group);

// "Enter": stores the typed place of bus `busId` (the bus record the
// collector found by its name in the bus group); the last listed substation
// within 0.01 degree gives SubID and 100 / listed as confidence, else SubID
// 0, confidence 100 and "N/A". Returns the SubID (0 none), or nullopt when
// no bus has that identifier.
std::optional<long long> EnterBusPlace(db::Connection& db, long long busId, double latitude,
                                       double longitude, const std::vector<Substation>& listed,
                                       const std::string& searchPattern);
// "Reset": every bus unplaced.
void ResetBusPlaces(db::Connection& db);
// "Done": every branch with both ends placed gets the midpoint of the line
// between their substations, else the midpoint of the buses. Returns the
// branches placed. The progress counts the branches.
int PlaceBranchLabels(db::Connection& db, SubstationStore& store, const Progress& progress = {});

}  // namespace tq::app::gis
