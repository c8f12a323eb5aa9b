// Creating the load files of a new year for many load areas from a base
// year: each ticked area's base profile is reshaped to its peak and energy
// percentages (median mode), shifted onto the new year's calendar so that
// weekdays stay weekdays, written as "Load_<area>_<year>.dat" and
// registered in LoadAreaLoad. Problems go to "LoadArea_Log.txt".
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct CreationRow {
    std::string id, name, region, peakPct = "100", energyPct = "100";
    bool checked = false;
};

class LoadProfileCreator {
public:
    LoadProfileCreator(tq::db::Connection& db, Prompt& prompt, std::string caseFolder);

    // Every area with its region, by name.
    void Load();
    std::vector<CreationRow> rows;
    void ApplyChecked(const std::string& peak, const std::string& energy);
    void ApplyAll(const std::string& peak, const std::string& energy);
    void CheckAll(bool checked) {
        for (auto& r : rows) r.checked = checked;
    }
    // "Export" / "Import" of Load_Profile_Creation.csv. True when done.
    bool Export();
    bool Import();
    static std::string FormatCsv(const std::vector<CreationRow>& rows);

    // "Create". replace: "Replace by new load" (else "Ignore"). The number
    // of files written.
    int Create(int baseYear, int newYear, bool replace);
    bool Partial() const { return m_partial; }
    std::string LogPath() const;
    std::function<void(const std::string&)> showFile;  // export viewer
    std::function<void(const std::string&)> showLog;   // log viewer

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::string m_caseFolder;
    bool m_partial = false;
};

}  // namespace tq::app
