// The hourly schedule of one hydro curve: 8784 values on a leap-year
// calendar, kept in the curve's EEI file or, when HydroCurve.CurveFile is
// "0", in HydroFixedSchedule rows. Saving writes whole numbers: the file in
// its plain form, or the table in one transaction level.
#pragma once

#include "app/core/fuels/HalfDayGrid.h"

#include <functional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class HydroSchedule {
public:
    HydroSchedule(tq::db::Connection& db, Prompt& prompt, std::string caseFolder, long long curveId,
                  std::string curveName);

    void Load();
    std::string Caption() const { return "Curve: " + m_curveName; }
    bool TableMode() const { return m_curveFile == "0"; }
    bool HasCurve() const { return !m_curveFile.empty(); }
    // HydroCurve.CurveFile of the curve ("0" for the table).
    const std::string& CurveFile() const { return m_curveFile; }
    HalfDayGrid& Grid() { return m_grid; }
    // "Day: 1 (1/1/2008) AM" (after an import: the source's dates).
    std::string RowTitle(int row) const;
    bool DataChanged() const { return m_changed; }

    bool EditCell(int row, int column);
    bool Save();
    void Exit();
    bool Import();
    bool Export();

    std::function<void(const std::string&)> showFile;
    // The hourglass on (true) and off: Save holds it until its end.
    std::function<void(bool)> hourglass;

private:
    // The grid into the file or the table; throws on a failure.
    void WriteBack();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::string m_caseFolder;
    long long m_curveId;
    std::string m_curveName;
    std::string m_curveFile;
    std::string m_path;
    // The folder the form's file dialog starts in: none until Export sets
    // the case folder.
    std::string m_dialogFolder;
    bool m_changed = false;
    std::vector<std::string> m_importDates;  // per day, after an import
    HalfDayGrid m_grid;
};

}  // namespace tq::app
