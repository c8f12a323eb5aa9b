/*
 * Scales the load curves of a region's areas to a regional peak and energy, keeping the results in
 * temporary files until they are confirmed. Select reads the area files of a year, computes the
 * statistics and each area's share of the region, and fills the target texts; Adjust splits the
 * targets by those shares and writes one temporary file per area that succeeds. Ok copies the
 * temporary files over the real ones, and Close, also called by the destructor, deletes them. The
 * set m_written links these steps: a temporary file not named there is ignored.
 */
#include "app/core/fuels/RegionalLoadAdjust.h"

#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/LoadProfileAdjust.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/CaseFiles.h"
#include "common/ReplaceFile.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tq::app {

namespace {

constexpr const char* kTitle = "Load Curve Adjustment";
constexpr const char* kCheckTitle = "Load Curve Adjustment Input Check";

// The load factor is the energy divided by the peak held for n hours: 438000 over 8760 hours at
// peak 100 gives 0.5. The added 0.001 keeps an all-zero curve from dividing by zero, giving 0
// instead.
LoadStats StatsOf(const std::vector<float>& hours, int n) {
    LoadStats s;
    if (hours.empty()) return s;
    s.peak = FindMaximum(hours, 0, static_cast<int>(hours.size()) - 1).first;
    s.energy = SumArray(hours, 0, static_cast<int>(hours.size()) - 1);
    s.loadFactor = s.energy / (static_cast<double>(n) * s.peak + 0.001);
    return s;
}

// An empty sum grows to the length of the first curve, so callers can start without knowing the
// number of hours. A shorter curve leaves the tail of the sum unchanged.
void AddInto(std::vector<float>& sum, const std::vector<float>& hours) {
    if (sum.size() < hours.size()) sum.resize(hours.size(), 0.0f);
    for (std::size_t h = 0; h < hours.size(); ++h) sum[h] += hours[h];
}

}  // namespace

RegionalLoadAdjust::RegionalLoadAdjust(tq::db::Connection& db, Prompt& prompt, std::string caseFolder,
                                       long long regionId, std::string regionName)
    : m_db(db), m_prompt(prompt), m_caseFolder(std::move(caseFolder)), m_regionId(regionId),
      m_regionName(std::move(regionName)) {
    // TempFile appends its name directly, so the folder must end in a slash. An empty folder stays
    // empty, which makes the names relative.
    if (!m_caseFolder.empty() && m_caseFolder.back() != '/') m_caseFolder += '/';
}

RegionalLoadAdjust::~RegionalLoadAdjust() { Close(); }

// The resulting string is also the key in m_written, so Select, ShowRegion, Adjust and Ok must
// build it here from the same area name and year.
std::string RegionalLoadAdjust::TempFile(const std::string& areaName, int year) const {
    return m_caseFolder + "Temp_" + areaName + "_" + std::to_string(year) + ".dat";
}

void RegionalLoadAdjust::FillAreasAndYears() {
    m_areas.clear();
    m_years.clear();
    tq::db::Recordset rs;
    rs.Open(m_db, "SELECT LoadAreaName FROM LoadArea WHERE RegionID = ?1 ORDER BY rowid", {m_regionId});
    for (; !rs.IsEOF(); rs.MoveNext()) m_areas.push_back(rs.GetText(0));
    rs.Open(m_db,
            "SELECT DISTINCT LoadAreaLoad.Year FROM LoadArea INNER JOIN LoadAreaLoad ON LoadArea.LoadAreaID = "
            "LoadAreaLoad.LoadAreaID WHERE LoadArea.RegionID = ?1 ORDER BY LoadAreaLoad.Year",
            {m_regionId});
    std::vector<int> years;
    for (; !rs.IsEOF(); rs.MoveNext()) years.push_back(rs.GetInt(0));
    for (int y : years) {
        // A year is offered only when every area has a file of its own for it.
        const auto files = m_db.Scalar(
            "SELECT COUNT(DISTINCT LoadAreaLoad.LoadFile) FROM LoadArea INNER JOIN LoadAreaLoad ON "
            "LoadArea.LoadAreaID = LoadAreaLoad.LoadAreaID WHERE LoadArea.RegionID = ?1 AND LoadAreaLoad.Year = ?2",
            {m_regionId, y});
        // Areas that share a file count once: three areas on a.dat, a.dat and b.dat give 2, not 3,
        // and the year is left out.
        if (files.AsInt64() == static_cast<long long>(m_areas.size())) m_years.push_back(y);
    }
}

// Lists the region's area files for a year in rowid order. Select stores the shares by position in
// this list and Adjust reads them back by position, so both depend on the order staying the same.
bool RegionalLoadAdjust::AreaFiles(int year, std::vector<AreaFile>& rows) {
    rows.clear();
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT LoadArea.LoadAreaName, LoadAreaLoad.LoadFile FROM LoadAreaLoad INNER JOIN LoadArea ON "
            "LoadArea.LoadAreaID = LoadAreaLoad.LoadAreaID WHERE LoadAreaLoad.Year = ?1 AND LoadArea.RegionID = ?2 "
            "ORDER BY LoadAreaLoad.rowid",
            {year, m_regionId});
    for (; !rs.IsEOF(); rs.MoveNext()) rows.push_back({rs.GetText(0), rs.GetText(1)});
    if (rows.empty()) {
        m_prompt.MessageBox("Error in Table LoadAreaLoad!", MsgButtons::OK, MsgIcon::Exclamation, kTitle);
        return false;
    }
    return true;
}

// Reads the first section of a load file, cut or padded with zeros to m_hours, which Select must
// have set. False means the file could not be used; `report` decides whether the user is told why.
bool RegionalLoadAdjust::ReadArea(const std::string& file, std::vector<float>& hours, bool report) {
    std::string path, error;
    const bool inside = ResolveCaseFile(m_caseFolder, file, path, error);
    if (!inside || !IsRegularFile(path)) {
        if (report)
            m_prompt.MessageBox(inside ? "File " + path + " not found!" : error, MsgButtons::OK, MsgIcon::Exclamation,
                                kTitle);
        return false;
    }
    try {
        EEIFileContents c = ReadEEIFile(path);
        if (c.sections.empty()) throw EEIFormatError("'" + path + "' holds no load.");
        hours = std::move(c.sections.front().hours);
        hours.resize(static_cast<std::size_t>(m_hours), 0.0f);
    } catch (const std::exception& e) {
        if (report) m_prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Exclamation, kTitle);
        return false;
    }
    return true;
}

bool RegionalLoadAdjust::Select(int areaIndex, int year) {
    m_area = areaIndex;
    m_year = year;
    m_hours = 24 * DaysInYear(year);
    std::vector<AreaFile> rows;
    // Reset first, so that it stays false if AreaFiles throws.
    m_filesListed = false;
    m_filesListed = AreaFiles(year, rows);
    // Without a file for the year the statistics and curves stay as shown.
    if (!m_filesListed) return false;
    areaBefore = regionBefore = areaAfter = regionAfter = LoadStats{};
    curve.clear();
    adjustedCurve.clear();
    const std::string selected = areaIndex >= 0 && areaIndex < static_cast<int>(m_areas.size()) ? m_areas[areaIndex] : "";
    // These hold the plain peak and energy of each area during the loop, and become shares at the
    // end, once the regional totals are known.
    m_peakShare.assign(rows.size(), 0.0f);
    m_energyShare.assign(rows.size(), 0.0);
    std::vector<float> regional, regionalAdjusted;
    bool complete = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<float> hours;
        if (!ReadArea(rows[i].file, hours)) {
            complete = false;
            break;
        }
        AddInto(regional, hours);
        const LoadStats s = StatsOf(hours, m_hours);
        m_peakShare[i] = s.peak;
        m_energyShare[i] = s.energy;
        if (rows[i].area == selected) {
            areaBefore = s;
            curve = hours;
        }
        const std::string temp = TempFile(rows[i].area, year);
        // Looks at results written through this object, not at what lies in the folder, so a
        // temporary file left there earlier is not shown as a result.
        if (m_written.count(temp)) {
            std::vector<float> adjusted;
            EEIFileContents c = ReadEEIFile(temp);
            adjusted = c.sections.front().hours;
            AddInto(regionalAdjusted, adjusted);
            if (rows[i].area == selected) {
                areaAfter = StatsOf(adjusted, m_hours);
                adjustedCurve = adjusted;
            }
        }
    }
    if (!complete) {
        // A missing file: the statistics read so far without load factors, the region's stay 0 and
        // the shares are not divided.
        areaBefore.loadFactor = areaAfter.loadFactor = 0;
    } else {
        // The region's peak is taken from the hourly sum, not from adding the area peaks, which
        // may fall in different hours. regionAfter sums just the areas that have a temporary file.
        regionBefore = StatsOf(regional, m_hours);
        regionAfter = StatsOf(regionalAdjusted, m_hours);
    }
    if (complete)
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Peak shares can add up to more than 1. With area peaks of 60 and 50 and a regional
            // peak of 100 they are about 0.6 and 0.5, so a regional target of 110 gives the areas
            // about 66 and 55, and the curves keep their differing peak hours.
            m_peakShare[i] = static_cast<float>(m_peakShare[i] / (regionBefore.peak + 0.001));
            m_energyShare[i] = m_energyShare[i] / (regionBefore.energy + 0.001);
        }
    chartTitle = "Load Curve for Area '" + selected + "' of Region '" + m_regionName + "' in Year " + std::to_string(year);
    // Back to 100 percent, so the targets start at the region's own figures. UpdateTargets needs
    // regionBefore, so it comes after it. When a file was missing, regionBefore is 0, and so are
    // the targets, which Adjust refuses.
    peakPct = "100";
    energyPct = "100";
    UpdateTargets();
    return complete;
}

// Puts the regional sums into the chart without touching the statistics. It needs an earlier
// Select, as year 0 is refused. A file that cannot be read ends the summing, and the areas read up
// to there are shown.
bool RegionalLoadAdjust::ShowRegion() {
    std::vector<AreaFile> rows;
    if (m_year == 0 || !AreaFiles(m_year, rows)) return false;
    std::vector<float> regional, regionalAdjusted;
    bool lastHasTemp = false;
    for (const AreaFile& r : rows) {
        std::vector<float> hours;
        if (!ReadArea(r.file, hours)) break;
        AddInto(regional, hours);
        const std::string temp = TempFile(r.area, m_year);
        // Overwritten for each area, so after the loop it speaks for the last one read.
        lastHasTemp = m_written.count(temp) != 0;
        if (lastHasTemp) AddInto(regionalAdjusted, ReadEEIFile(temp).sections.front().hours);
    }
    curve = regional;
    // The adjusted sum is drawn only when the last area read has a temporary file.
    adjustedCurve = lastHasTemp ? regionalAdjusted : std::vector<float>{};
    chartTitle = "Load Curve for Region '" + m_regionName + "' in Year " + std::to_string(m_year);
    return true;
}

// Derives the target texts from the percentages: with a regional peak of 100 and "110" the target
// peak is 110. Raising both percentages alike leaves the load factor nearly unchanged. Going
// through float limits the texts to single precision.
void RegionalLoadAdjust::UpdateTargets() {
    const float peak = static_cast<float>(regionBefore.peak * std::strtod(peakPct.c_str(), nullptr) / 100.0);
    const float energy = static_cast<float>(regionBefore.energy * std::strtod(energyPct.c_str(), nullptr) / 100.0);
    targetPeak = GeneralSingle(peak);
    targetEnergy = GeneralSingle(energy);
    targetLF = GeneralSingle(static_cast<float>(energy / (static_cast<double>(peak) * m_hours + 0.001)));
}

// Applies the target texts to the areas of the selected year. False covers refused input, an
// aborted run and a finished run in which some area failed; in the last case the form is still
// updated.
bool RegionalLoadAdjust::Adjust(bool atSmallest) {
    const auto refuse = [&](const std::string& text) {
        m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation, kCheckTitle);
        return false;
    };
    if (!IsNumericText(targetPeak)) return refuse("Targeted peak must be a number!");
    const float peak = std::strtof(targetPeak.c_str(), nullptr);
    // Written as a negation so that a NaN is refused as well.
    if (!(peak > 0)) return refuse("Targeted peak must be a positive number!");
    if (!IsNumericText(targetEnergy)) return refuse("Targeted energy must be a number!");
    const double energy = std::strtod(targetEnergy.c_str(), nullptr);
    if (!(energy > 0)) return refuse("Targeted energy must be a positive number!");
    // The energies are compared as numbers, each as its box shows it: the
    // target to seven significant digits, the region's in double precision.
    const double shownTarget = static_cast<float>(energy);
    const double shownRegional = std::strtod(GeneralDouble(regionBefore.energy).c_str(), nullptr);
    // Refused when both figures match; a change in one of them is enough to go on.
    if (peak == regionBefore.peak && shownTarget == shownRegional)
        return refuse("Targeted statistics are the same as the original statistics!\r\nNo need to adjust load curves!");
    if (std::strtof(targetLF.c_str(), nullptr) > 1.0f)
        return refuse("Target load factor is higher than 1. Load curve adjustment not possible!");

    const HourglassOn busy(hourglass);
    std::vector<AreaFile> rows;
    if (!AreaFiles(m_year, rows)) return false;
    // Every file name is made from an area name: refuse one that is no plain name.
    for (const AreaFile& r : rows)
        if (!FolderNameProblem(r.area).empty() || r.area.find('\\') != std::string::npos) {
            m_prompt.MessageBox("The load area name '" + r.area + "' cannot name a file: " +
                                    (FolderNameProblem(r.area).empty() ? "it holds \\" : FolderNameProblem(r.area)),
                                MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            return false;
        }
    const std::string selected = m_area >= 0 && m_area < static_cast<int>(m_areas.size()) ? m_areas[m_area] : "";
    std::vector<float> regionalAdjusted;
    bool all = true;
    // What the form shows changes only when the run reaches its end: a run
    // stopped by a missing file leaves the statistics and the chart as they were.
    std::vector<float> selectedCurve = curve, selectedAdjusted;
    LoadStats selectedAfter;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        std::vector<float> hours;
        // An early return here keeps the temporary files of the areas already done, and they stay
        // in m_written.
        if (!ReadArea(rows[j].file, hours)) return false;
        if (rows[j].area == selected) selectedCurve = hours;
        // An area beyond the shares stored by Select gets a target of 0 instead of a read past the
        // end.
        const float areaPeak = static_cast<float>(peak * (j < m_peakShare.size() ? m_peakShare[j] : 0.0f));
        const double areaEnergy = energy * (j < m_energyShare.size() ? m_energyShare[j] : 0.0);
        std::vector<float> result;
        const std::string temp = TempFile(rows[j].area, m_year);
        if (!AdjustLoadProfile(hours, areaPeak, areaEnergy, atSmallest, result)) {
            m_prompt.MessageBox("Adjustment for area '" + rows[j].area + "' is not successful!\r\n"
                                "This may be caused by a load area with zero load profiles.\r\n"
                                "Adjustment will continue with the next area.\r\n"
                                "However, you may want to fix the problem of cause and try again later!",
                                MsgButtons::OK, MsgIcon::Exclamation, "Load Curve Adjustment not Successful");
            // The area's file is not written; an earlier result of this run stays.
            all = false;
            // The area is also missing from regionalAdjusted, so regionAfter then covers the
            // successful areas alone. If it is the selected one, its adjusted curve comes out
            // empty and its statistics are 0.
            continue;
        }
        if (rows[j].area == selected) {
            selectedAfter = StatsOf(result, m_hours);
            selectedAdjusted = result;
        }
        AddInto(regionalAdjusted, result);
        try {
            WriteEEIYearFile(temp, m_year, result, EEIWidthRule::Always5);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            return false;
        }
        // Recorded after the write has succeeded, so a file whose writing threw is not newly
        // listed for Ok to copy.
        m_written.insert(temp);
    }
    curve = std::move(selectedCurve);
    adjustedCurve = std::move(selectedAdjusted);
    areaAfter = selectedAfter;
    regionAfter = StatsOf(regionalAdjusted, m_hours);
    // The results are on the form before the closing message.
    if (showResults) showResults();
    if (all) m_prompt.MessageBox("Load curve adjusted!");
    return all;
}

// Replaces the real load files by the temporary ones and notes the adjustment in the database.
// True when at least one file was replaced. The temporary files stay until Close.
bool RegionalLoadAdjust::Ok(const OleDateTime& now) {
    if (!m_prompt.Question("Your are going to replace your area load curve files for region '" + m_regionName +
                               "'\r\nThis will have permanent effect. Are you sure to continue?",
                           MsgIcon::Exclamation, "File Replacement Confirmation"))
        return false;
    tq::db::Recordset rs;
    // Not limited to m_year: results for several years, made by selecting and adjusting one after
    // the other, are all taken over in one go.
    rs.Open(m_db,
            "SELECT LoadArea.LoadAreaName, LoadAreaLoad.Year, LoadAreaLoad.LoadFile, LoadAreaLoad.SourceLoadFiles, "
            "LoadAreaLoad.rowid FROM LoadArea INNER JOIN LoadAreaLoad ON LoadArea.LoadAreaID = LoadAreaLoad.LoadAreaID "
            "WHERE LoadArea.RegionID = ?1",
            {m_regionId});
    // Built once, so the rows changed in this call carry the same time.
    const std::string stamp = " Adjusted on " + FormatShortDate(now) + "  " + ShortTimeText(now) + ";";
    bool replaced = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string temp = TempFile(rs.GetText(0), rs.GetInt(1));
        // An area that was not adjusted, or whose adjustment failed without an earlier result,
        // keeps its file and its note.
        if (!m_written.count(temp)) continue;
        std::string path, error;
        // A path that cannot be resolved skips this row; the remaining rows are still handled.
        if (!ResolveCaseFile(m_caseFolder, rs.GetText(2), path, error)) {
            m_prompt.MessageBox(error);
            continue;
        }
        std::ifstream in(temp, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        WriteOutputFile(path, text.str(), {m_caseFolder});
        const std::string old = rs.IsNull(3) ? "" : rs.GetText(3);
        // The stamp is appended, so the column gathers one entry per adjustment. The rowid picks
        // out the one area and year whose file was replaced.
        m_db.Execute("UPDATE LoadAreaLoad SET SourceLoadFiles = ?1 WHERE rowid = ?2", {old + stamp, rs.GetLong(4)});
        replaced = true;
    }
    return replaced;
}

// Deletes the temporary files. The error code overload keeps a missing or locked file from
// throwing, which matters because the destructor runs this. With the set emptied a second call
// does nothing, and a later Select shows no adjusted curves.
void RegionalLoadAdjust::Close() {
    for (const std::string& temp : m_written) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
    m_written.clear();
}

}  // namespace tq::app
