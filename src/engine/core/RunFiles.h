// The run-long files of a full run, opened at its start and closed at its
// normal end: the status file TQStatus.txt, the CSV reports other subsystems
// append rows to, and the unit-commitment status file. One object serves the
// run; every data object points to it (TQDataState::m_runFiles).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "common/OpenForWriting.h"
#include "engine/core/CommitStatusFile.h"

class RunFiles {
public:
    enum Report {
        RampingConstraintSP,    // "RampingConstraintSP.csv", parameter 61
        RandomOutageSummaryMC,  // "RandomOutage_Summary_MC.csv", Monte Carlo
        LoadSheddingSummaryMC,  // "LoadShedding_Summary_MC.csv", Monte Carlo
        EnergySpillage,         // "EnergySpillage.csv", parameter 430
        kReportCount
    };

    static const char* ReportFileName(Report report);
    static const char* ReportHeader(Report report);  // the header line without its line end

    // Creates TQStatus.txt empty in the case folder. 1 after logging why and
    // "Can't open file: TQStatus.txt", else 0.
    int OpenStatusFile(const std::string& caseFolder);
    bool IsStatusFileOpen() const { return m_status.is_open(); }
    // The normal end: the 4 bytes of the integer 0 into TQStatus.txt, closed.
    void WriteSuccessMark();

    // Opens (truncating) a report in the case folder and writes its header
    // line. 1 after logging why when it cannot be opened (the run ends).
    int OpenReport(Report report, const std::string& caseFolder);
    bool IsReportOpen(Report report) const { return m_reports[report].is_open(); }
    // Appends text (whole lines, with their line ends) to an open report.
    void AppendReport(Report report, std::string_view text);
    void CloseReport(Report report);

    CommitStatusFile& CommitStatus() { return m_commitStatus; }

    // Closes every file still open (an empty status file stays empty).
    void CloseAll();

private:
    FileWriter m_status;
    FileWriter m_reports[kReportCount];
    std::mutex m_reportMutex;
    CommitStatusFile m_commitStatus;
};
