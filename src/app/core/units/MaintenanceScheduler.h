// The maintenance scheduler: for one region and year, the region's hourly
// load from its areas' load files plus the capacity that fixed ('USER')
// maintenance takes out, then every 'TQ' request placed, largest
// capacity-days per window day first, at the start day of its window where
// the 24-hour average of that pseudo load is lowest. The placing itself is
// headless (curves and requests in; dates and the four series out); the
// scheduler around it reads the case and writes MaintStart and MaintEnd in
// one savepoint level that OK commits and Cancel rolls back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

class Prompt;

// The four series over hours 1..N (index 0 is hour 1).
struct MaintenanceCurves {
    int year = 0;
    int hours = 0;                // N
    std::vector<float> load;      // L: the original load curve
    std::vector<float> pseudo;    // P: load plus capacity out of service
    float capacity = 0.0f;        // K: the original capacity
    std::vector<float> modified;  // M: K minus capacity out of service
};

struct MaintenanceRequest {
    long long genMaintId = 0;
    long long row = 0;            // the GenMaint row (rowid) that is written
    int duration = 0;             // days
    float maxCap = 0.0f;          // PSSEMaxCap
    OleDateTime windowStart, windowEnd;  // in the year scheduled (a recurring window moved into it)
    OleDateTime commission, retirement;  // Null when empty
};

struct MaintenancePlacement {
    long long genMaintId = 0;
    long long row = 0;
    OleDateTime start, end;
};

// Called after each placement with the hours taken (first, last).
using PlacementShown = std::function<void(int k, int n, int firstHour, int lastHour)>;
// Called as the k-th of n requests is taken up, placed or not.
using RequestTaken = std::function<void(int k, int n)>;

// Places the requests against the curves (which receive the placed
// capacity); the placements of the requests that got dates, in the order
// they were placed.
std::vector<MaintenancePlacement> PlaceMaintenance(MaintenanceCurves& curves,
                                                   const std::vector<MaintenanceRequest>& requests,
                                                   const PlacementShown& shown = {}, const RequestTaken& taken = {});

class MaintenanceScheduler {
public:
    // Begins the level; "Please define regions first!" when the case has
    // none (then only Cancel is left). Otherwise the first region is
    // refreshed, pointerBack as SelectRegion takes it.
    MaintenanceScheduler(tq::db::Connection& db, Prompt& prompt, std::string caseFolder,
                         const std::function<void()>& pointerBack = {});
    ~MaintenanceScheduler();
    MaintenanceScheduler(const MaintenanceScheduler&) = delete;
    MaintenanceScheduler& operator=(const MaintenanceScheduler&) = delete;

    // Regions, the external system last.
    const std::vector<std::pair<long long, std::string>>& Regions() const { return m_regions; }
    // Years of the selected region with one load file per area.
    const std::vector<int>& Years() const { return m_years; }
    const MaintenanceCurves& Curves() const { return m_curves; }
    const std::string& RegionName() const { return m_regionName; }
    bool ScheduleEnabled() const { return m_scheduleEnabled; }
    bool OkEnabled() const { return m_okEnabled; }

    // The region refresh: areas and usable years; loads the first year.
    // pointerBack runs where the refresh gives the pointer back: before its
    // message when the region has nothing to schedule.
    void SelectRegion(int index, const std::function<void()>& pointerBack = {});
    // The year load: curves from the files and the 'USER' rows. False after
    // a message (the year cannot be scheduled).
    bool LoadYear(int year);
    // Places the year's requests and writes their dates. shown: redraw and
    // progress after each placement.
    // taken: the request counter before each request.
    void Schedule(const PlacementShown& shown = {}, const RequestTaken& taken = {});
    void Ok();
    // Asks; true when rolled back (the dialog closes).
    bool Cancel();
    // Re-reads the region after the area editor ("Edit Area").
    void RefreshRegion(const std::function<void()>& pointerBack = {}) { SelectRegion(m_regionIndex, pointerBack); }

private:
    void End(bool commit);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::string m_caseFolder;
    int m_level = 0;
    std::vector<std::pair<long long, std::string>> m_regions;
    int m_regionIndex = -1;
    long long m_region = 0;
    std::string m_regionName;
    std::vector<int> m_years;
    MaintenanceCurves m_curves;
    bool m_scheduleEnabled = false;
    bool m_okEnabled = false;
};

}  // namespace tq::app
