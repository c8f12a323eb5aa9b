// "Create real-time case:": a real-time companion of a day-ahead case in the
// same project, replaying the day-ahead commitment.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

class Tarvolen;
struct ShellServices;

// What a real-time companion is built from: read from the day-ahead case
// before anything is written.
struct RTCompanionPlan {
    std::string dayAheadFolder, rtFolder, rtName;
    std::string commitmentFile;          // in the day-ahead folder
    std::vector<std::string> scenarios;  // applied again to the copy
    bool copyAllDatabases = false;       // every *.MDB, or only the case database
    std::string scenarioLog;             // appended to by the scenarios; empty: no log
};

// Fills commitmentFile and scenarios from the day-ahead case database.
// Throws std::runtime_error naming what is wrong: the commitment file
// missing, a scenario name holding "/" or "..", scenarios named while no
// scenario engine is registered (services.applyScenario empty).
void ReadDayAheadCase(RTCompanionPlan& plan, const ShellServices& services);

// The shared steps of a companion: folder, *.dat files, the database(s) and
// the commitment file copied; the project's Cases row added (Author "TQ")
// or, when a row of that name exists in any letter case, reused; its two
// dates refreshed; the scenarios applied; parameters 72 "1", 78 the
// commitment file and 16 "2" set in the copy. Throws std::runtime_error
// naming the failed step; addedRow tells whether a Cases row was added.
void BuildRTCompanion(const RTCompanionPlan& plan, const std::string& projectDatabasePath,
                      const ShellServices& services, bool& addedRow);

class CreateRTDialog {
public:
    explicit CreateRTDialog(Tarvolen& window) : m_window(window) {}

    // Fills both lists; false (CreateRTReady 0) when there is no project.
    bool Init();
    const std::vector<std::string>& DayAheadCases() const { return m_dayAhead; }
    const std::vector<std::string>& RealTimeCases() const { return m_realTime; }
    int DayAheadSelection() const { return m_daSelection; }
    int RealTimeSelection() const { return m_rtSelection; }

    // Create RT Case. True when the case was made.
    bool Create(const std::string& dayAhead, const std::string& realTime);

private:
    Tarvolen& m_window;
    std::vector<std::string> m_dayAhead, m_realTime;
    int m_daSelection = -1, m_rtSelection = -1;
};

// "UC_<d>-<m>-<yyyy>_<d>-<m>-<yyyy>.SAV" from the study's date texts.
// Throws std::invalid_argument for a text that is no date.
std::string CommitmentFileName(const std::string& startDate, const std::string& endDate);

}  // namespace tq::app
