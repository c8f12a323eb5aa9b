/*
 * Turns the areas' yearly load files into one load figure per period of a run. AreaLoadReader
 * finds an area's file through LoadAreaLoad, parses it and keeps the year in memory; Hours joins
 * years into one span, SumHours adds such a span up, and CreateLoadProfile picks the spans for the
 * horizon. VerifyInputData is a separate check that lists missing rows and files together, where
 * the reader throws at the first. It does not parse the files, so one that passes can still make
 * the reader throw.
 */
#include "app/core/hydrothermal/LoadProfiles.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/CaseFiles.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace tq::app::hydro {

// Load stays empty here; CreateLoadProfile fills it.
std::vector<RunArea> ReadRunAreas(db::Connection& caseDb) {
    std::vector<RunArea> areas;
    db::Statement st(caseDb, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
    while (st.Step()) areas.push_back({static_cast<long>(st.GetInt64(0)), st.GetText(1), {}});
    return areas;
}

// Only a reference to the connection is kept, so the connection must outlive the reader.
AreaLoadReader::AreaLoadReader(db::Connection& caseDb, std::string caseFolder)
    : m_db(caseDb), m_folder(std::move(caseFolder)) {}

// The returned reference stays good while more years are added, because std::map does not move its
// elements. A failed year is not stored, so the next call tries again.
const std::vector<float>& AreaLoadReader::Year(const RunArea& area, int year) {
    auto key = std::make_pair(area.AreaID, year);
    auto it = m_years.find(key);
    if (it != m_years.end()) return it->second;
    db::Statement st(m_db, "SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID=? AND Year=?");
    st.BindInt64(1, area.AreaID);
    st.BindInt64(2, year);
    if (!st.Step())
        throw std::runtime_error("Load profile of " + area.AreaName + " for year " +
                                 std::to_string(year) + " cannot be found.");
    std::string path, error;
    if (!ResolveCaseFile(m_folder, st.GetText(0), path, error)) throw std::runtime_error(error);
    if (!std::filesystem::exists(path))
        throw std::runtime_error("Load profile of " + area.AreaName + " for year " +
                                 std::to_string(year) + " cannot be found (" + path + ").");
    auto contents = ReadEEIFile(path);
    // A file without sections serves any year with its first section; a sectioned one must have a
    // section for this year, or section stays null and the check below throws.
    const EEISection* section = nullptr;
    for (const auto& s : contents.sections)
        if (!contents.sectioned || s.year == year) { section = &s; break; }
    const size_t hours = static_cast<size_t>(GetDaysInYear(year)) * 24;
    // A 365-day year needs 8760 hours, or 730 lines of twelve. A negative line count skips the
    // line test.
    if (!section || section->hours.size() < hours || (section->lines >= 0 && section->lines * 12 < static_cast<int>(hours)))
        throw std::runtime_error(path + " holds fewer lines than the " + std::to_string(year) +
                                 " year has half-days");
    // Cut to exactly the year's hours, so that Hours passes to the next year at the right point.
    std::vector<float> v(section->hours.begin(), section->hours.begin() + static_cast<long>(hours));
    return m_years.emplace(key, std::move(v)).first->second;
}

std::vector<float> AreaLoadReader::Hours(const RunArea& area, const OleDateTime& start, int numHours) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(std::max(numHours, 0)));
    int year = start.GetYear();
    // The day of the year counts from 1: 1 February is day 32, so its first hour is at 31 * 24 =
    // 744.
    int index = (GetDayOfYear(start.GetMonth(), start.GetDay(), year) - 1) * 24;
    // The next year is read only while hours are still wanted, so a span ending on 31 December
    // does not need its file. 48 hours from 31 December take 24 from each year.
    while (static_cast<int>(out.size()) < numHours) {
        const auto& hours = Year(area, year);
        while (index < static_cast<int>(hours.size()) && static_cast<int>(out.size()) < numHours)
            out.push_back(hours[static_cast<size_t>(index++)]);
        ++year;
        index = 0;
    }
    return out;
}

double AreaLoadReader::SumHours(const RunArea& area, const OleDateTime& start, int numHours) {
    double sum = 0;
    for (float v : Hours(area, start, numHours)) sum += v;
    return sum;
}

std::vector<std::string> VerifyInputData(db::Connection& caseDb, const std::string& caseFolder,
                                         const std::vector<RunArea>& areas,
                                         const std::vector<StageRecord>& stages) {
    std::vector<int> years;
    // Keeps each year once, in the order met, which is also the order of the log.
    auto add = [&](int y) {
        if (std::find(years.begin(), years.end(), y) == years.end()) years.push_back(y);
    };
    if (!stages.empty()) add(stages[0].StartDate.GetYear());
    for (const auto& s : stages) {
        add(s.StartDate.GetYear());
        add(s.EndDate.GetYear());
    }
    std::vector<std::string> log;
    for (int y : years) {
        db::Statement any(caseDb, "SELECT COUNT(*) FROM LoadAreaLoad WHERE Year=?");
        any.BindInt64(1, y);
        // COUNT(*) always yields a row, so the result of Step needs no test.
        any.Step();
        if (any.GetInt64(0) == 0) {
            log.push_back("All load profiles for year " + std::to_string(y) + " cannot be found.");
            // One line stands for the whole year instead of one for each area.
            continue;
        }
        for (const auto& a : areas) {
            db::Statement st(caseDb, "SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID=? AND Year=?");
            st.BindInt64(1, a.AreaID);
            st.BindInt64(2, y);
            std::string path, error;
            // The order matters: the text is read only when there is a row, and path is tested
            // only after it was resolved.
            bool found = st.Step() && ResolveCaseFile(caseFolder, st.GetText(0), path, error) &&
                         std::filesystem::exists(path);
            if (!found)
                log.push_back("Load profile of " + a.AreaName + " for year " + std::to_string(y) +
                              " cannot be found.");
        }
    }
    return log;
}

void CreateLoadProfile(AreaLoadReader& reader, std::vector<RunArea>& areas, Horizon horizon,
                       const std::vector<StageRecord>& stages, int stageIndex) {
    for (auto& a : areas) {
        // Cleared first, so a repeated run replaces the loads instead of adding to them.
        a.Load.clear();
        if (horizon == Horizon::LongTerm) {
            // Covers all stages and ignores stageIndex. A steady 100 MW over 30 days is 720 h *
            // 100 = 72000 MWh, stored as 72 GWh.
            for (const auto& s : stages)
                a.Load.push_back(static_cast<float>(reader.SumHours(a, s.StartDate, s.NumDays * 24) / 1000));
        } else if (horizon == Horizon::MidTerm) {
            // at() throws std::out_of_range when stageIndex names no stage.
            const auto& s = stages.at(static_cast<size_t>(stageIndex));
            for (int d = 0; d < s.NumDays; ++d)
                a.Load.push_back(static_cast<float>(reader.SumHours(a, s.StartDate.AddDays(d), 24)));
        } else {
            const auto& s = stages.at(static_cast<size_t>(stageIndex));
            a.Load = reader.Hours(a, s.StartDate, s.NumDays * 24);
        }
    }
}

}  // namespace tq::app::hydro
