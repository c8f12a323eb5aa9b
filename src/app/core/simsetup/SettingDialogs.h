// The small setting dialogs of the configuration: hourly output selection,
// area loss factors, hydro-thermal coordination, look-ahead commitment,
// Monte Carlo options and correlations, time of use and holidays, and the
// ancillary-service ramping minutes. Each loads its rows of
// SimulationControl (adding those the dialog adds), checks its fields and
// saves them; a failed check gives its message and writes nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/core/simsetup/SimulationConfig.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

// Hourly output selection: the five flag strings as boxes, 26, 8, 4, 3 and
// 28 of them.
struct HourVarSetting {
    static constexpr std::array<int, 5> kCounts = {26, 8, 4, 3, 28};
    std::array<std::vector<bool>, 5> boxes;
    // Boxes from the strings (characters past a group's count ignored).
    void Show(const std::array<std::string, 5>& settings);
    void SelectAll(bool on);
    // The strings OK stores, each exactly its group's count long.
    std::array<std::string, 5> Ok() const;
};

// Area loss factors (rows 405, 406).
struct AreaLossSettings {
    std::string quadratic, linear;
    void Load(db::Connection& db);  // adds a missing row with "0.5"
    // "The field should be numeric !" for a text that is no number.
    std::optional<ConfigError> Save(db::Connection& db) const;
};

// Hydro-thermal coordination (rows 68, 69).
struct HTCSettings {
    int methodIndex = 0;      // 0 rectangle, 1 triangle, -1 none
    int iterationIndex = 0;   // 0 ("2"), 1 ("1"), -1 none
    long loadedIteration = 2;
    void Load(db::Connection& db);
    void Save(db::Connection& db) const;
};

// Look-ahead commitment (rows 1108, 1110-1116).
struct LookAheadSettings {
    int daysIndex = 0;  // 0..8
    std::string baseMUT, baseMDT, peakerMUT, peakerMDT;
    void Load(db::Connection& db);
    std::optional<ConfigError> Save(db::Connection& db) const;
};

// Monte Carlo options (rows 23-30, 33-35).
struct MonteCarloSettings {
    bool randomStart = false;
    std::string seed = "100";
    std::array<bool, 5> components{};  // generator, branch, load, fuel, wind
    bool oneTransCont = false, oneGenCont = false;
    std::string maxTransOutage, maxGenOutage, maxTransOutageHourly, maxGenOutageHourly;
    bool tqRating = true;
    int ratingIndex = 0;  // A, B, C; -1 none
    int loadUncertainty = 0;  // 1 user pattern, 2 distribution, 0 none
    bool tempDerate = false, interfaceLimit = false;

    // Load areas and fuel groups (name, id), as read.
    std::vector<std::pair<std::string, long>> areas, fuelGroups;

    // Throws std::runtime_error "There is no load area information. Please
    // define load area." after the seed rows when the case has no load area.
    void Load(db::Connection& db);
    std::optional<ConfigError> Save(db::Connection& db) const;
    bool Enabled(const std::string& control) const;
    // Type lists of the correlation editor ("AreaLoad", "FuelGroup").
    std::vector<std::string> CorrelationTypes() const;
    // Adds a correlation pair; its refusal message otherwise. A value that is
    // no number throws std::runtime_error "Type mismatch".
    std::optional<std::string> AddCorrelation(db::Connection& db, const std::string& typeA, const std::string& nameA,
                                              const std::string& typeB, const std::string& nameB,
                                              const std::string& value) const;
    long ItemID(const std::string& name, int type) const;

    // One row of the correlation grid; key is the row's identity in the table.
    struct Correlation {
        long long key = 0;
        int aType = 0, bType = 0;
        std::string aTypeName, aName, bTypeName, bName;
        long long aId = 0, bId = 0;
        double value = 0;
    };
    // The grid's rows for the component boxes, in table order: area-load pairs
    // (Load only), fuel-group pairs (Fuel only), every pair (both); none when
    // neither box is checked.
    std::vector<Correlation> Correlations(db::Connection& db) const;
    static void DeleteCorrelation(db::Connection& db, long long key);
    // Sets a row's value from an input box answer: nullopt when stored, an
    // empty text for an empty answer (nothing changed), else the refusal.
    static std::optional<std::string> UpdateCorrelation(db::Connection& db, long long key, const std::string& answer);
};
// A correlation value typed into the input box: nullopt when accepted.
std::optional<std::string> CheckCorrelationValue(const std::string& text);
// Leaving the correlation box: the refusal of a number below 0 or above 1
// (nullopt for anything else, an empty or non-numeric text included).
std::optional<std::string> CorrelationBoxRefusal(const std::string& text);

// Time of use and holidays.
struct TimeOfUseSettings {
    bool satAndSun = false;
    std::array<int, 6> hours{};  // weekday start/end, weekend start/end, holiday start/end
    struct Holiday {
        std::string name, date;  // date as m/d/yyyy text
    };
    std::vector<Holiday> holidays;  // kept sorted by name
    std::string pickerDate;

    void Load(db::Connection& db);
    // Adds a holiday (date m/d/yyyy); its refusal or an extra message
    // (14 February) in messages, false when refused.
    bool Add(const std::string& name, int month, int day, int year, std::vector<std::string>& messages);
    std::optional<ConfigError> Save(db::Connection& db) const;
};

// Ancillary-service ramping minutes (rows 810-815): RD, FD, RU, SR, NS, FU.
struct ASRampingSettings {
    std::array<std::string, 6> minutes;
    void Load(db::Connection& db);
    std::optional<ConfigError> Save(db::Connection& db) const;
};

}  // namespace tq::app
