/*
 * Opens, fills and closes the files that live as long as a run. A Report value both indexes
 * m_reports and selects the file name and header, and one mutex covers opening, appending and
 * closing, so texts appended from several threads do not mix. The status file stays outside that
 * lock: it is created empty and receives bytes only in WriteSuccessMark, so an empty one means
 * that call was not reached with the file open.
 */
#include "engine/core/RunFiles.h"

#include "common/Log.h"

const char* RunFiles::ReportFileName(Report report) {
    switch (report) {
        case RampingConstraintSP: return "RampingConstraintSP.csv";
        case RandomOutageSummaryMC: return "RandomOutage_Summary_MC.csv";
        case LoadSheddingSummaryMC: return "LoadShedding_Summary_MC.csv";
        case EnergySpillage: return "EnergySpillage.csv";
        case kReportCount: break;
    }
    return "";
}

const char* RunFiles::ReportHeader(Report report) {
    switch (report) {
        case RampingConstraintSP: return "Num_Iteration,Date,Hour,Unit,ShadowPrice";
        case RandomOutageSummaryMC: return "Num_Iteration,Date,Hour";
        case LoadSheddingSummaryMC:
            return "Num_Iteration,Date,Hour,Unserved_Load_Amount,Unserved_Load_Area,Num_Gen_Outage,"
                   "List_Gen_Outage,Num_Transmission_Outage,List_Transmission_Outage,"
                   "List_Transmission_ShadowPrice,List_Interface_ShadowPrice,"
                   "List_Contingency_ShadowPrice,System_Commited_Cap,System_Load,"
                   "System_Fixed_Net_Export,Random_Outage_Gen_Cap,Bus_Load_Shedding,";
        case EnergySpillage: return "MC_Trial,Date,Hour,Generator,Amount";
        case kReportCount: break;
    }
    return "";
}

int RunFiles::OpenStatusFile(const std::string& caseFolder) {
    std::string error;
    if (!m_status.TryOpen(caseFolder + "TQStatus.txt", WriteMode::Truncate, error)) {
        LogOpenError(error);
        LogError("Can't open file: TQStatus.txt");
        return 1;
    }
    return 0;
}

void RunFiles::WriteSuccessMark() {
    if (!m_status.is_open()) return;
    const char zero[4] = {0, 0, 0, 0};  // the integer 0, little-endian
    // The explicit length is needed because the bytes are zeros, which text output would take as
    // the end of the string.
    m_status.write(zero, 4);
    m_status.close();
}

int RunFiles::OpenReport(Report report, const std::string& caseFolder) {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    FileWriter& stream = m_reports[report];
    std::string error;
    if (!stream.TryOpen(caseFolder + ReportFileName(report), WriteMode::Truncate, error)) {
        LogOpenError(error);
        return 1;
    }
    stream << ReportHeader(report) << '\n';
    // Pushes the header out at once instead of leaving it in the buffer until rows arrive.
    stream.flush();
    return 0;
}

void RunFiles::AppendReport(Report report, std::string_view text) {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    FileWriter& stream = m_reports[report];
    // Text for a report that was not opened is dropped without an error, so callers such as
    // RunTrials can append without testing first.
    if (stream.is_open()) stream << text;
}

void RunFiles::CloseReport(Report report) {
    std::lock_guard<std::mutex> lock(m_reportMutex);
    if (m_reports[report].is_open()) m_reports[report].close();
}

void RunFiles::CloseAll() {
    // CloseReport takes m_reportMutex itself, and std::mutex is not recursive, so the lock must
    // not be held around this loop.
    for (int i = 0; i < kReportCount; ++i) CloseReport(static_cast<Report>(i));
    m_commitStatus.Close();
    if (m_status.is_open()) m_status.close();
}
