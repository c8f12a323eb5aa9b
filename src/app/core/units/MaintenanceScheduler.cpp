/*
 * Finds dates for generator outages in one region and year by putting each where the load is low.
 * Choosing a region finds its usable years and loads the first; loading a year builds hourly
 * curves of the load, of the load plus the capacity already out, and of the capacity left.
 * Scheduling collects the requests, places them one after another on those curves and writes the
 * resulting dates to GenMaint. A year must have loaded successfully before scheduling does
 * anything. The database writes sit in a transaction level opened by the constructor, which Ok
 * commits and Cancel or destruction rolls back.
 */
#include "app/core/units/MaintenanceScheduler.h"

#include <cmath>
#include <stdexcept>

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"
#include "common/CaseFiles.h"
#include "common/db/Recordset.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

int DayOfYear(const OleDateTime& d) { return GetDayOfYear(d.GetMonth(), d.GetDay(), d.GetYear()); }

OleDateTime DateOfHour(int hour, int year) {
    const int day = GetDayOfHour(hour);
    return OleDateTime(year, GetMonthOfDay(day, year), GetDayOfMonth(day, year));
}

const char* kTitle = "Maintenance Scheduler";

}  // namespace

// A greedy pass: each request is placed once, on curves that already carry the earlier placements,
// and is never moved afterwards. The curves are changed in place. A request that finds no room or
// fails the date check is missing from the result, so the caller leaves its row's dates alone.
std::vector<MaintenancePlacement> PlaceMaintenance(MaintenanceCurves& c, const std::vector<MaintenanceRequest>& requests,
                                                   const PlacementShown& shown, const RequestTaken& taken) {
    const int n = static_cast<int>(requests.size());
    const int N = c.hours;
    std::vector<MaintenancePlacement> placed;
    if (n == 0) return placed;
    std::vector<float> keys(static_cast<std::size_t>(n));
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const MaintenanceRequest& r = requests[static_cast<std::size_t>(i)];
        const int s = DayOfYear(r.windowStart), e = DayOfYear(r.windowEnd);
        // The key is duration times capacity per day of window, a measure of how tight the request
        // is. Ten days at capacity 200 give 20 in a 100-day window but 100 in a 20-day window.
        keys[static_cast<std::size_t>(i)] =
            static_cast<float>(static_cast<float>(r.duration) * r.maxCap / static_cast<float>(e - s + 1));
        order[static_cast<std::size_t>(i)] = i;
    }
    // Sorts the keys and carries order along. The loop below reads order from its end (k = 1 takes
    // entry n - 1), so the requests with the largest keys choose their hours first.
    QuickSort(keys, order, 0, n - 1);
    // Hour h of the pseudo load; hours past N (at most 24 of them) wrap to hour 1.
    const auto P = [&](int h) {
        const int i = h - 1 < N ? h - 1 : h - 1 - N;
        return c.pseudo[static_cast<std::size_t>(i)];
    };
    for (int k = 1; k <= n; ++k) {
        const MaintenanceRequest& r = requests[static_cast<std::size_t>(order[static_cast<std::size_t>(n - k)])];
        // Called for each request, also for those dropped further down; shown is called only after
        // the curves have changed.
        if (taken) taken(k, n);
        const int S = DayOfYear(r.windowStart), E = DayOfYear(r.windowEnd);
        // A request without a duration gets 1 January as both dates and leaves the curves
        // untouched.
        if (r.duration <= 0) {
            placed.push_back({r.genMaintId, r.row, OleDateTime(c.year, 1, 1), OleDateTime(c.year, 1, 1)});
            continue;
        }
        // A window dated in a leap year can end on day 366 while the curves hold only 8760 hours,
        // so such an end is cut to N.
        const int last = E > 365 ? N : 24 * E;
        // First hour of day S, counting hours from 1: day 1 gives 1, day 32 gives 745. A window
        // that ends before it starts makes last smaller than c0 and is skipped.
        const int c0 = 24 * S - 23;
        if (last < c0) continue;
        // The average pseudo load over the 24 hours from each candidate hour on
        // (past hour N it wraps to hour 1). Each sum is taken afresh over its own
        // hours, so equal hours give equal averages wherever they lie.
        std::vector<float> average(static_cast<std::size_t>(last - c0 + 1));
        // Candidates are compared by the 24 hours that follow them, whatever the length of the
        // outage.
        for (int h = c0; h <= last; ++h) {
            double sum = 0.0;
            for (int i = 0; i < 24; ++i) sum += static_cast<double>(P(h + i));
            average[static_cast<std::size_t>(h - c0)] = static_cast<float>(sum / 24.0);
        }
        const int best = c0 + FindMinimum(average, 0, last - c0).second;
        // Moves the best hour to the start of a day: 49 to 71 give 49, while 72 gives 73, since
        // nearly all of the 24 hours averaged from 72 lie in the next day. Hour N gives N + 1,
        // which the next check pulls back.
        int start = 24 * (best / 24) + 1;
        const int dur = 24 * r.duration;
        if (start + dur - 1 > N) start = N - dur + 1;
        // Pulls the outage back to end with its window. For days 10 to 12, a two-day outage and
        // best hour 270, the start 265 would run to 312, so it becomes 241 and ends at 288.
        if (start + dur - 1 > 24 * E) start = 24 * E - dur + 1;
        // A start before the window now means the outage is longer than the window. Five days in
        // days 10 to 12 would start at 169, before hour 217, so the request is not placed.
        if (start < c0) continue;
        const int end = start + dur - 1;
        const OleDateTime startDate = DateOfHour(start, c.year), endDate = DateOfHour(end, c.year);
        // The outage must start after the commission date, not on it, but may end on the
        // retirement date. This comes before the curves are changed, so a refused request leaves
        // no trace in them.
        if (!r.commission.IsValid() || !r.retirement.IsValid() || !(startDate > r.commission) ||
            endDate > r.retirement)
            continue;
        // Raising the pseudo load over these hours makes them look busier to the requests still to
        // come, which spreads the outages out.
        for (int h = start; h <= end; ++h) {
            c.pseudo[static_cast<std::size_t>(h - 1)] += r.maxCap;
            c.modified[static_cast<std::size_t>(h - 1)] -= r.maxCap;
        }
        placed.push_back({r.genMaintId, r.row, startDate, endDate});
        if (shown) shown(k, n, start, end);
    }
    return placed;
}

MaintenanceScheduler::MaintenanceScheduler(tq::db::Connection& db, Prompt& prompt, std::string caseFolder,
                                           const std::function<void()>& pointerBack)
    : m_db(db), m_prompt(prompt), m_caseFolder(std::move(caseFolder)) {
    if (!m_caseFolder.empty() && m_caseFolder.back() != '/') m_caseFolder += '/';
    m_level = m_db.BeginTrans();
    tq::db::Recordset rs;
    // The first region in this order is the one selected at the start.
    rs.Open(m_db, "SELECT RegionID, RegionName FROM Region ORDER BY ExternalSys DESC, rowid");
    for (; !rs.IsEOF(); rs.MoveNext()) m_regions.emplace_back(rs.GetLong(0), rs.GetText(1));
    if (m_regions.empty()) {
        m_prompt.MessageBox("Please define regions first!", MsgButtons::OK, MsgIcon::Exclamation,
                            "Generator Maintenance Scheduler");
        return;
    }
    SelectRegion(0, pointerBack);
}

MaintenanceScheduler::~MaintenanceScheduler() {
    try {
        End(false);
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

// Anything still open above the scheduler's own level is rolled back before the level itself is
// committed or rolled back. With m_level at 0 later calls do nothing, so destruction after Ok
// keeps the results.
void MaintenanceScheduler::End(bool commit) {
    while (m_level > 0 && m_db.TransDepth() > m_level) m_db.RollbackTrans();
    if (m_level > 0 && m_db.TransDepth() == m_level) commit ? m_db.CommitTrans() : m_db.RollbackTrans();
    m_level = 0;
}

// An index outside the list changes nothing. Otherwise the region's years are rebuilt and the
// first of them is loaded.
void MaintenanceScheduler::SelectRegion(int index, const std::function<void()>& pointerBack) {
    if (index < 0 || index >= static_cast<int>(m_regions.size())) return;
    m_regionIndex = index;
    m_region = m_regions[static_cast<std::size_t>(index)].first;
    m_regionName = m_regions[static_cast<std::size_t>(index)].second;
    const long long areas = m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE RegionID = ?1", {m_region}).AsInt64();
    m_years.clear();
    tq::db::Recordset years;
    years.Open(m_db,
               "SELECT DISTINCT LoadAreaLoad.Year FROM LoadArea INNER JOIN LoadAreaLoad ON LoadArea.LoadAreaID = "
               "LoadAreaLoad.LoadAreaID WHERE LoadArea.RegionID = ?1",
               {m_region});
    for (; !years.IsEOF(); years.MoveNext()) {
        const int y = years.GetInt(0);
        const long long files =
            m_db.Scalar("SELECT COUNT(DISTINCT LoadAreaLoad.LoadFile) FROM LoadArea INNER JOIN LoadAreaLoad ON "
                        "LoadArea.LoadAreaID = LoadAreaLoad.LoadAreaID WHERE LoadArea.RegionID = ?1 AND "
                        "LoadAreaLoad.Year = ?2",
                        {m_region, y})
                .AsInt64();
        // A year counts only when it has as many distinct load files as the region has areas: with
        // four areas, a year with three files is left out.
        if (files == areas) m_years.push_back(y);
    }
    if (areas == 0 || m_years.empty()) {
        m_years.clear();
        m_scheduleEnabled = m_okEnabled = false;
        // Runs before the message box opens, so the caller's pointer is restored while the message
        // waits for its answer.
        if (pointerBack) pointerBack();
        m_prompt.MessageBox("There is no area or enough area load information in selected region.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    // Set before the year is loaded and not taken back if loading fails; only scheduling depends
    // on the result of LoadYear.
    m_okEnabled = true;
    LoadYear(m_years.front());
}

// Builds the curves in a local object and moves it to m_curves only at the end. Each failure shows
// a message and returns false with scheduling disabled, so a half-built set of curves is never
// used.
bool MaintenanceScheduler::LoadYear(int year) {
    m_scheduleEnabled = false;
    const int N = 24 * GetDaysInYear(year);
    MaintenanceCurves c;
    c.year = year;
    c.hours = N;
    tq::db::Recordset caps;
    caps.Open(m_db,
              "SELECT Generator.PSSEMaxCap, Generator.GeneratorName FROM Generator INNER JOIN (LoadArea INNER JOIN "
              "Region ON LoadArea.RegionID = Region.RegionID) ON Generator.LoadAreaID = LoadArea.LoadAreaID WHERE "
              "Region.RegionID = ?1 AND Generator.GeneratorType < 4",
              {m_region});
    for (; !caps.IsEOF(); caps.MoveNext()) {
        if (caps.IsNull(0)) {
            m_prompt.MessageBox("Generator " + caps.GetText(1) + " has no capacity (PSSEMaxCap).", MsgButtons::OK,
                                MsgIcon::Exclamation, kTitle);
            return false;
        }
        c.capacity += static_cast<float>(caps.GetDouble(0));
    }
    c.load.assign(static_cast<std::size_t>(N), 0.0f);
    // The capacity must be fully summed by now, because the curve of remaining capacity starts
    // flat at that total.
    c.modified.assign(static_cast<std::size_t>(N), c.capacity);
    tq::db::Recordset files;
    files.Open(m_db,
               "SELECT LoadArea.LoadAreaName, LoadAreaLoad.LoadFile FROM LoadAreaLoad INNER JOIN LoadArea ON "
               "LoadArea.LoadAreaID = LoadAreaLoad.LoadAreaID WHERE LoadAreaLoad.Year = ?1 AND LoadArea.RegionID = ?2",
               {year, m_region});
    if (files.IsEOF()) {
        m_prompt.MessageBox("Error in Table LoadAreaLoad!", MsgButtons::OK, MsgIcon::Exclamation, kTitle);
        return false;
    }
    for (; !files.IsEOF(); files.MoveNext()) {
        std::string path, error;
        const bool inside = ResolveCaseFile(m_caseFolder, files.GetText(1), path, error);
        CaseTextFile file;
        if (!inside || !file.Open(path)) {
            m_prompt.MessageBox("File " + path + " not found!", MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            return false;
        }
        std::string line;
        // Each line holds 12 hourly values, so a year needs 730 lines, or 732 in a leap year;
        // further lines are not read. The fifth value of the third line (i = 2, v = 4) goes to
        // index 28, which is hour 29. Values are added, so the files of several areas sum to the
        // region's load.
        for (int i = 0; i < N / 12; ++i) {
            if (!file.ReadLine(line)) {
                m_prompt.MessageBox("File " + path + " has " + std::to_string(i) + " lines; " +
                                        std::to_string(N / 12) + " are needed for the year " + std::to_string(year) +
                                        ".",
                                    MsgButtons::OK, MsgIcon::Exclamation, kTitle);
                return false;
            }
            std::array<float, 12> values{};
            try {
                values = ParseEEILine(line);
            } catch (const std::exception& e) {
                m_prompt.MessageBox("File " + path + " line " + std::to_string(i + 1) + ": " + e.what(),
                                    MsgButtons::OK, MsgIcon::Exclamation, kTitle);
                return false;
            }
            for (int v = 0; v < 12; ++v) c.load[static_cast<std::size_t>(i * 12 + v)] += values[static_cast<std::size_t>(v)];
        }
    }
    // Copied only after the last file has been added; the outages below then raise this curve
    // while load keeps the plain sum.
    c.pseudo = c.load;
    tq::db::Recordset user;
    // Outages with the option USER have fixed dates. They are put on the curves here so that the
    // requests placed later steer around them.
    user.Open(m_db,
              "SELECT Generator.PSSEMaxCap, GenMaint.MaintStart, GenMaint.MaintEnd, GenMaint.DeratedCap, GenMaint.ID "
              "FROM Region INNER JOIN (LoadArea INNER JOIN (GenMaint INNER JOIN Generator ON GenMaint.GeneratorKey = "
              "Generator.GeneratorKey) ON LoadArea.LoadAreaID = Generator.LoadAreaID) ON Region.RegionID = "
              "LoadArea.RegionID WHERE GenMaint.MaintStart >= ?1 AND GenMaint.MaintEnd < ?2 AND "
              "GenMaint.ScheduleOption = 'USER' AND Region.RegionID = ?3",
              {OleDateTime(year, 1, 1), OleDateTime(year + 1, 1, 1), m_region});
    for (; !user.IsEOF(); user.MoveNext()) {
        if (user.IsNull(0) || user.IsNull(3)) {
            m_prompt.MessageBox("Maintenance row " + user.GetText(4) + " has an empty PSSEMaxCap or DeratedCap.",
                                MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            return false;
        }
        // Only the capacity lost counts: a unit of 300 derated to 100 takes out 200.
        const float out = static_cast<float>(user.GetDouble(0)) - static_cast<float>(user.GetDouble(3));
        const OleDateTime a = user.GetDate(1), b = user.GetDate(2);
        const int first = a.GetYear() < year ? 1 : GetDayOfYear(a.GetMonth(), a.GetDay(), year);
        const int last = b.GetYear() > year ? GetDaysInYear(year) : GetDayOfYear(b.GetMonth(), b.GetDay(), year);
        // Both days are included in full: days 3 to 4 cover hours 49 to 96.
        for (int h = 24 * first - 23; h <= 24 * last; ++h) {
            c.pseudo[static_cast<std::size_t>(h - 1)] += out;
            c.modified[static_cast<std::size_t>(h - 1)] -= out;
        }
    }
    m_curves = std::move(c);
    m_scheduleEnabled = true;
    return true;
}

// Works once per loaded year. Placing changes m_curves, so a second run would count the same
// outages twice; the flag is cleared at the end and LoadYear must build fresh curves first.
// Leaving early for a bad start date keeps the flag set, because nothing has been placed.
void MaintenanceScheduler::Schedule(const PlacementShown& shown, const RequestTaken& taken) {
    if (!m_scheduleEnabled) return;
    const int Y = m_curves.year;
    tq::db::Recordset start;
    start.Open(m_db, "SELECT Value FROM SimulationControl WHERE ParameterID = 11");
    const OleDateTime startDate = start.IsEOF() ? OleDateTime::Invalid() : ParseDateText(start.GetText(0));
    if (!startDate.IsValid()) {
        m_prompt.MessageBox("The simulation start date (SimulationControl parameter 11) is missing or no date.",
                            MsgButtons::OK, MsgIcon::Exclamation, kTitle);
        return;
    }
    const int w = startDate.GetYear();
    tq::db::Recordset rs;
    // Takes TQ requests of units in service whose window lies inside the loaded year, or whose two
    // window dates both carry the year 9999.
    rs.Open(m_db,
            "SELECT GenMaint.ID, GenMaint.Duration, GenMaint.WindowStart, GenMaint.WindowEnd, Generator.PSSEMaxCap, "
            "Generator.CommissionDate, Generator.RetirementDate, GenMaint.rowid FROM GenMaint INNER JOIN Generator ON "
            "GenMaint.GeneratorKey = Generator.GeneratorKey INNER JOIN LoadArea ON LoadArea.LoadAreaID = "
            "Generator.LoadAreaID INNER JOIN Region ON Region.RegionID = LoadArea.RegionID WHERE GenMaint.ScheduleOption = 'TQ' AND "
            "Generator.ServiceStatus <> 0 AND Region.RegionID = ?1 AND ((GenMaint.WindowStart >= ?2 AND "
            "GenMaint.WindowEnd < ?3 AND substr(GenMaint.WindowStart, 1, 4) <> '9999' AND substr(GenMaint.WindowEnd, "
            "1, 4) <> '9999') OR (substr(GenMaint.WindowStart, 1, 4) = '9999' AND substr(GenMaint.WindowEnd, 1, 4) = "
            "'9999')) ORDER BY GenMaint.rowid",
            {m_region, OleDateTime(Y, 1, 1), OleDateTime(Y + 1, 1, 1)});
    std::vector<MaintenanceRequest> requests;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        MaintenanceRequest r;
        r.genMaintId = rs.GetLong(0);
        // Only this row is left out, with a message; the remaining requests are still scheduled.
        if (rs.IsNull(1) || rs.IsNull(4)) {
            m_prompt.MessageBox("Maintenance row " + std::to_string(r.genMaintId) +
                                    " has an empty Duration or PSSEMaxCap; it is not scheduled.",
                                MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            continue;
        }
        r.duration = rs.GetInt(1);
        r.maxCap = static_cast<float>(rs.GetDouble(4));
        r.windowStart = rs.GetDate(2);
        r.windowEnd = rs.GetDate(3);
        // A window with the year 9999 gives just month and day, so both dates move to the year the
        // simulation starts. With a start in 2004, 1 March becomes day 61. Testing the end alone
        // is enough, because the query admits 9999 only in both dates.
        if (r.windowEnd.GetYear() == 9999) {
            r.windowStart = OleDateTime(w, r.windowStart.GetMonth(), r.windowStart.GetDay());
            r.windowEnd = OleDateTime(w, r.windowEnd.GetMonth(), r.windowEnd.GetDay());
        }
        r.commission = rs.GetDate(5);
        r.retirement = rs.GetDate(6);
        r.row = rs.GetLong(7);
        requests.push_back(r);
    }
    // Each request's own row, found by its rowid (GenMaint has no index on ID).
    tq::db::Statement write = m_db.Prepare("UPDATE GenMaint SET MaintStart = ?1, MaintEnd = ?2 WHERE rowid = ?3 AND ID = ?4");
    // All placements are worked out before the first row is written.
    for (const MaintenancePlacement& p : PlaceMaintenance(m_curves, requests, shown, taken)) {
        write.Reset();
        write.BindAll({p.start, p.end, p.row, p.genMaintId});
        write.Execute();
    }
    m_scheduleEnabled = false;
}

void MaintenanceScheduler::Ok() { End(true); }

// With any answer but Yes the level stays open and the results are kept, so the caller can carry
// on.
bool MaintenanceScheduler::Cancel() {
    if (m_prompt.MessageBox("You will lose all the results. Are you sure to continue?", MsgButtons::YesNo,
                            MsgIcon::None, kTitle) != MsgResult::Yes)
        return false;
    End(false);
    return true;
}

}  // namespace tq::app
