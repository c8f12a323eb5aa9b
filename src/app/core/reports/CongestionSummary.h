// The congestion summary: for the first study year of the last run, the
// congestion cost and congested hours of every monitored branch, interface,
// branch monitored under a contingency and nomogram (the whole system or
// the shares of chosen owners), as a workbook of five sheets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/pslf/ReportWorkbook.h"
#include "common/db/Connection.h"

namespace tq::app {

enum class CongestionKind { Branch = 0, Interface = 1, Contingency = 2, Nomogram = 3 };
inline constexpr int kCongestionKinds = 4;

struct CongestionSummarySettings {
    bool ownerReport = false;
    std::vector<std::string> owners;  // owner report: the owners chosen, in list order
    std::string groupName;            // cell A1 of "Summary"
};

// One reported element (one per owner share in an owner report).
struct CongestionRow {
    std::string owner = "System";
    float percentage = 100.0f;
    std::int32_t id = 0;  // branch or interface id
    std::string name;     // interface, contingency or nomogram name
    std::int32_t fromBus = 0, toBus = 0;
    std::string fromName, toName, circuit;
    float cost = 0.0f;  // $
    std::int32_t hours = 0;
    std::int64_t position = 0;  // 1-based in the file's directory (monitored lines), 0 = not found
};

inline constexpr const char* kNoOwnerSelected = "Please selected at least one owner.";

// The prefix of a kind's error message ("Export_Branch Error: ", ...).
const char* CongestionErrorPrefix(CongestionKind kind);
// "Processing Branch...", ...
const char* CongestionStatusText(CongestionKind kind);

class CongestionSummary {
public:
    CongestionSummary(db::Connection& db, std::string casePath);

    // The warning that stops a run before anything is done, "" when none.
    static std::string CheckSettings(const CongestionSummarySettings& settings);

    // Builds the rows of each kind, sums the first study year's hourly file
    // and fills the workbook. A kind that fails keeps its message (prefix and
    // description) in Errors(), tells it to `error` at once, and the run goes
    // on with the next kind. `status` gets each progress text ("" at the end).
    void Run(const CongestionSummarySettings& settings, const std::function<void(const std::string&)>& status = {},
             const std::function<void(const std::string&)>& error = {});

    const std::vector<CongestionRow>& Rows(CongestionKind kind) const { return m_rows[Index(kind)]; }
    bool NoRows(CongestionKind kind) const { return m_noRows[Index(kind)]; }
    const std::vector<std::string>& Errors() const { return m_errors; }
    const exchange::ReportWorkbook& Workbook() const { return m_book; }
    // Total cost of a kind in $ (0 for a kind without rows).
    double Total(CongestionKind kind) const;

private:
    static std::size_t Index(CongestionKind kind) { return static_cast<std::size_t>(kind); }
    void BuildRows(CongestionKind kind, const CongestionSummarySettings& settings);
    void Accumulate(CongestionKind kind, bool ownerReport);
    void WriteSheet(CongestionKind kind);
    void WriteSummary(const std::string& groupName);

    db::Connection& m_db;
    std::string m_casePath;
    std::array<std::vector<CongestionRow>, kCongestionKinds> m_rows;
    std::array<bool, kCongestionKinds> m_noRows{};
    std::vector<std::string> m_errors;
    exchange::ReportWorkbook m_book;
};

}  // namespace tq::app
