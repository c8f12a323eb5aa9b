/*
 * Prepares the contour map's input, from the database's placed buses to the exchange text and the
 * ramp's breakpoints. ReadGisBusList makes the list, CollectBusValues fills in its values from the
 * hourly results, and BusValueFileText writes it out. CollectBusValues checks the request before
 * it opens the file and stores values only after the last record has been read, so a failure
 * leaves the list as it was. BreakpointsFromValues needs neither the database nor the file, just
 * the values.
 */
#include "app/core/gis/ContourData.h"

#include <algorithm>
#include <cmath>

#include "app/core/results/ResultFileAccess.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app::gis {

std::vector<GisBus> ReadGisBusList(db::Connection& db) {
    std::vector<GisBus> out;
    // A coordinate of 0 means the bus has no place. NULL fails these tests too, so such buses are
    // left out as well.
    db::Statement q = db.Prepare(
        "SELECT BusID, Name, BaseKV, Latitude, Longitude FROM Bus WHERE Latitude <> 0 AND Longitude <> 0 AND"
        " ClearingPriceMonitored <> 0 ORDER BY BusID");
    // GisBus holds longitude before latitude, the reverse of the query, hence column 4 before
    // column 3.
    while (q.Step())
        out.push_back(GisBus{q.GetInt64(0), q.GetText(1), static_cast<float>(q.GetDouble(2)),
                             static_cast<float>(q.GetDouble(4)), static_cast<float>(q.GetDouble(3)), 0.0});
    return out;
}

namespace {

std::string Lower(std::string s) {
    // The unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

int DayOfYear(const OleDateTime& d) { return GetDayOfYear(d.GetMonth(), d.GetDay(), d.GetYear()); }

}  // namespace

bool CollectBusValues(std::vector<GisBus>& buses, const BusValueRequest& request, std::string& error) {
    const bool individual = request.period == ContourPeriod::IndividualHour;
    // Only whole days are compared, so a start later on the same day than the end is accepted.
    if (request.periodStart.IsValid() && request.periodEnd.IsValid() &&
        std::floor(request.periodStart.Value()) > std::floor(request.periodEnd.Value())) {
        error = kExportDateOrder;
        return false;
    }
    if (request.monteCarlo && request.trial < 1) {
        error = "The values need one trial; \"All\" cannot be used.";
        return false;
    }
    const int column = request.map.Position(request.variable);
    if (column <= 0) {
        error = "The chosen bus variable was not recorded by the run.";
        return false;
    }
    ResultFileAccess file;
    if (!file.OpenHourly(request.path, ElementKind::Bus, request.map.values, error)) return false;
    // Both end days count: days 32 to 34 of the year give 24 x 3 = 72 hours.
    const long long hours = individual ? 24 : 24LL * (DayOfYear(request.end) - DayOfYear(request.start) + 1);
    // Directory entry -> list position.
    std::vector<long long> match(static_cast<std::size_t>(file.Count()), -1);
    const auto& dir = file.Directory().buses;
    // Id and name must both agree, and the first such list entry wins. Directory entries without
    // one keep -1 and are passed over when values are taken.
    for (std::size_t i = 0; i < dir.size(); ++i)
        for (std::size_t j = 0; j < buses.size(); ++j)
            if (buses[j].busId == dir[i].busId && Lower(buses[j].name) == Lower(dir[i].name)) {
                match[i] = static_cast<long long>(j);
                break;
            }
    // The record of the range's first hour; the loop counts from 1 and so reads first + i - 1. A
    // Monte Carlo run moves it on to the chosen trial's hours.
    long long first = StartHourIndex(file.Header(), request.start.GetMonth(), request.start.GetDay(),
                                     request.start.GetYear());
    if (request.monteCarlo) first += TrialHourOffset(file.Header(), request.trial);
    const std::size_t lead = static_cast<std::size_t>(KindInfo(ElementKind::Bus).leadingValues);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    std::vector<double> sums(buses.size(), 0.0), picked(buses.size(), 0.0);
    long long taken = 0;
    std::vector<float> record;
    for (long long i = 1; i <= hours; ++i) {
        const int hourOfDay = static_cast<int>(((i - 1) % 24) + 1);
        bool use = true;
        if (individual) {
            use = hourOfDay == request.hour;
        } else if (request.period != ContourPeriod::AllHours) {
            // The integer division gives the day: hours 1 to 24 fall on the start day, hour 25 is
            // hour 1 of the next.
            const OleDateTime day = request.start.AddDays(static_cast<double>((i - 1) / 24));
            // Without an onPeak function every hour counts as off-peak.
            const bool peak = request.onPeak && request.onPeak(day.GetMonth(), DayOfYear(day), day.GetYear(), hourOfDay);
            use = request.period == ContourPeriod::OnPeak ? peak : !peak;
        }
        // Every hour of the range is read, the hours not taken too.
        if (!file.ReadRecord(first + i - 1, record, error)) return false;
        if (!use) continue;
        ++taken;
        for (std::size_t e = 0; e < match.size(); ++e) {
            if (match[e] < 0) continue;
            // A record holds the leading values, then k values per bus in directory order. With k
            // = 3, column 2 of the second bus (e = 1) lies at lead + 3 + 1.
            const std::size_t at = lead + e * k + static_cast<std::size_t>(column - 1);
            // Each hour is rounded before it is summed, so a period's average is one of rounded
            // values; 0.125 counts as 0.12.
            const double v = std::nearbyint(static_cast<double>(record[at]) * 100.0) / 100.0;  // 2 decimals, halves to even
            sums[static_cast<std::size_t>(match[e])] += v;
            picked[static_cast<std::size_t>(match[e])] = v;
        }
    }
    // A period in which no hour was taken gives 0 instead of a division by zero.
    for (std::size_t j = 0; j < buses.size(); ++j)
        buses[j].value = individual ? picked[j] : (taken > 0 ? sums[j] / static_cast<double>(taken) : 0.0);
    return true;
}

std::string BusValueFileText(const std::vector<GisBus>& buses) {
    // Coordinates as single-precision texts, the value as a double-precision one.
    std::string text = "ID, Latitude, Longitude, Value\r\n";
    for (const GisBus& b : buses)
        text += std::to_string(b.busId) + "," + GeneralSingle(b.latitude) + "," + GeneralSingle(b.longitude) + "," +
                GeneralDouble(b.value) + "\r\n";
    return text;
}

std::array<double, 5> BreakpointsFromValues(std::vector<double> values) {
    std::array<double, 5> out{};
    // std::clamp below needs an upper bound of at least 1, which an empty list would not give.
    if (values.empty()) return out;
    for (double& v : values) v = static_cast<float>(v);
    std::sort(values.begin(), values.end());
    const double fractions[5] = {0.975, 0.9, 0.5, 0.1, 0.025};
    const long long n = static_cast<long long>(values.size());
    for (int i = 0; i < 5; ++i) {
        // Positions count from 1. Ten values give 9.75, 9, 5, 1 and 0.25, so positions 10, 9, 5, 1
        // and, after clamping, 1.
        const long long p = std::clamp(static_cast<long long>(std::nearbyint(static_cast<double>(n) * fractions[i])), 1LL, n);
        out[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(p - 1)];
    }
    return out;
}

}  // namespace tq::app::gis
