// "Create real-time case:": a real-time companion of a day-ahead case in the
// same project, replaying the day-ahead commitment.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

class Tarvolen;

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
