// Adjusting every load area of a region for one year to a regional peak and
// energy forecast: each area gets the forecast in proportion to its share of
// the region's coincident peak and energy, is reshaped by AdjustLoadProfile
// and written to "Temp_<area>_<year>.dat" in the case folder; OK copies the
// temporary files over the areas' load files, and closing deletes exactly
// the temporary files this run wrote.
#pragma once

#include "common/OleDateTime.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct LoadStats {
    float peak = 0;
    double energy = 0;
    double loadFactor = 0;  // energy / (hours x peak + 0.001)
};

class RegionalLoadAdjust {
public:
    RegionalLoadAdjust(tq::db::Connection& db, Prompt& prompt, std::string caseFolder, long long regionId,
                       std::string regionName);
    ~RegionalLoadAdjust();

    // The region's areas and the years in which every area has its own file.
    void FillAreasAndYears();
    const std::vector<std::string>& Areas() const { return m_areas; }
    const std::vector<int>& Years() const { return m_years; }
    bool CanAdjust() const { return !m_areas.empty() && !m_years.empty(); }

    // Reads every area file of the year: the shares, the statistics before
    // and after (temporary files of this run), the curves of the area.
    // False (after the message) when the table or a file fails. When the
    // table has no file for the year nothing changes (FilesListed() false).
    bool Select(int areaIndex, int year);
    bool FilesListed() const { return m_filesListed; }
    // The regional sum of the selected year as the chart's curves (empty when
    // not even the first file reads). False (after the message) when the
    // table has no file for the year.
    bool ShowRegion();
    LoadStats areaBefore, regionBefore, areaAfter, regionAfter;
    std::vector<float> curve, adjustedCurve;  // the chart's two curves
    std::string chartTitle;

    // The target boxes: percentages (50-150) and the targets they give.
    std::string peakPct = "100", energyPct = "100", targetPeak, targetEnergy, targetLF;
    void UpdateTargets();

    // The input checks, then under the hourglass every area of the year.
    // The statistics and curves change only when the run reaches its last
    // area; showResults (when set) then runs before "Load curve adjusted!".
    bool Adjust(bool atSmallest);
    std::function<void()> showResults;
    // The hourglass on (true) and off.
    std::function<void(bool)> hourglass;
    // Asks, then replaces the area files of every year adjusted and notes it
    // in their history. True when replaced.
    bool Ok(const OleDateTime& now);
    // The temporary files written so far (deleted by Close or destruction).
    const std::set<std::string>& TempFiles() const { return m_written; }
    void Close();

    std::string TempFile(const std::string& areaName, int year) const;

private:
    struct AreaFile {
        std::string area, file;
    };
    bool AreaFiles(int year, std::vector<AreaFile>& rows);
    bool ReadArea(const std::string& file, std::vector<float>& hours, bool report = true);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::string m_caseFolder;
    long long m_regionId;
    std::string m_regionName;
    std::vector<std::string> m_areas;
    std::vector<int> m_years;
    int m_year = 0;
    int m_area = -1;
    int m_hours = 0;
    bool m_filesListed = false;
    std::vector<float> m_peakShare;
    std::vector<double> m_energyShare;
    std::set<std::string> m_written;
};

}  // namespace tq::app
