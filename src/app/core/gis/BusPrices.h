// Bus price labels of the map view: the buses listed in BusLMP_InGIS.txt
// with their average price over the first study year, written "($35.46)"
// after their names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/results/StudySettings.h"

namespace tq::app::gis {

inline constexpr const char* kBusPriceListFile = "BusLMP_InGIS.txt";

// "#.##": integer digits without leading zeros, the point, at most two
// decimals without trailing zeros (35.456 -> "35.46", 40 -> "40.", 0.5 -> ".5").
std::string FormatPrice(double value);

class BusPriceList {
public:
    struct Entry {
        long long busId = 0;
        long long element = -1;  // position in the result file, -1 not found
        double average = 0.0;
    };
    // The count then the bus ids, separated by commas or line ends. Any
    // failure leaves the list empty.
    bool Read(const std::string& path);
    // Averages the first value of each listed bus's block over the hours of
    // the file (trial 1 in a Monte Carlo file). False with `error`. The
    // hourglass hook is on from the directory to the end (not for a file
    // without buses).
    bool Compute(const std::string& hourlyBusPath, int values, std::string& error,
                 const std::function<void(bool)>& hourglass = {});
    // "($<average>)" for a listed bus found in the file, else "".
    std::string Label(long long busId) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

}  // namespace tq::app::gis
