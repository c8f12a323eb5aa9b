// The CRR workbench's shared core: the selected CRRs with their source and
// sink definitions, the report date check, the simulated bus price series
// of the report period, and the valuation report (one row per CRR and day,
// month, quarter or year).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/shell/PublicCalendar.h"
#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

// One entry of the selected CRR list: its texts as the list shows them.
struct CrrListEntry {
    std::int32_t id = 0;
    std::string name, startDate, endDate, mw, pattern, hedge;
};

enum class CrrPeriod { Daily, Monthly, Quarterly, Yearly };

struct CrrSide {
    std::int32_t id = 0;
    std::string name;
    float weight = 0;
};

struct CrrElement {
    std::int32_t id = 0;
    int type = 0;  // 1 bus, 2 load area, 3 pricing zone
    float weight = 0;
    int busIndex = -1;  // in CrrPrices::ElementBus, -1 until found
};

struct CrrDefinition {
    std::int32_t id = 0;
    std::vector<CrrElement> elements;
    float weightSum = 0;
};

struct SelectedCrr {
    std::int32_t id = 0;
    std::string name;
    std::vector<CrrSide> sources, sinks;
    float sourceWeightSum = 0, sinkWeightSum = 0;
    OleDateTime start, end;
    std::int32_t mw = 0;
    int pattern = 0;  // 1 All, 2 Onpeak, 3 Offpeak, 4 PeakWD, 5 PeakWE, 0 other
    int hedge = 0;    // 1 Obligation, 2 Option, 0 other
    // optionHours[day][hour - 1]: 1 when the hour pays an option.
    std::vector<std::array<std::uint8_t, 24>> optionHours;
};

int CrrPatternCode(const std::string& text);  // exact letter case
int CrrHedgeCode(const std::string& text);
// A MW figure as a whole number: nearest, a half to the even neighbour
// (2.5 gives 2, 3.5 gives 4).
double WholeMegawatts(double mw);
// The MW text as a whole number, rounded as above; a text that is not a
// number or lies outside -32768 .. 32767 is refused.
std::int32_t CrrMegawatts(const std::string& text);

// The selected CRRs and the distinct definitions they use.
struct CrrSelection {
    std::vector<SelectedCrr> crrs;
    std::vector<CrrDefinition> sourceDefs, sinkDefs;
    bool hasOption = false;
    std::vector<std::string> log;  // lines of OutputCRR_Log.txt
    std::string refusal;           // a message that stops the report at once

    const CrrDefinition* Source(std::int32_t id) const;
    const CrrDefinition* Sink(std::int32_t id) const;
};

// Reads the definitions of the entries (IDs bound, never spliced). `kind`
// "OptimizeCRR" refuses a CRR with more than one sink. With
// `applyReportDates` every CRR takes the report dates. Throws
// std::runtime_error naming the entry for a date or MW text it cannot read.
// `logLine` (may be empty) is told each log line as it is found, so the
// lines found before such an error are not lost.
CrrSelection ReadCrrSelection(db::Connection& db, const std::vector<CrrListEntry>& entries, const std::string& kind,
                              bool applyReportDates, const OleDateTime& reportStart, const OleDateTime& reportEnd,
                              const std::function<void(const std::string&)>& logLine = {});

// The date check every report button runs first.
struct CrrDateCheck {
    bool ok = true;
    bool applyReportDates = false;
    bool askCoverage = false;  // the coverage question must be asked (Yes: apply the dates)
    std::string message;       // a refusal
    // How the refusal is shown: the period checks are errors, the others
    // warnings; the focus goes to the report start date or to the selected
    // list.
    bool error = false;
    enum class Focus { None, ReportStart, SelectedList } focus = Focus::None;
};
inline constexpr const char* kCrrCoverageQuestion =
    "Dates of the selected CRR are not fully covered by the dates in report setting.\r\n"
    "Do you want to apply the dates in report setting to the selected CRR?\r\n"
    "Otherwise dates of the selected CRR must be modified.\r\n"
    "Yes: apply the dates in report setting and CRR calculation will be continued.\r\n"
    "No: program stops.";
// `coverageAnswer` is asked when needed (true = Yes).
CrrDateCheck CheckCrrReportDates(const std::vector<CrrListEntry>& entries, const OleDateTime& start,
                                 const OleDateTime& end, CrrPeriod period,
                                 const std::function<bool()>& coverageAnswer);

// Simulated bus prices of the report period: LMP and congestion of every
// bus that is an element of a definition, indexed by ReportHourIndex - 1.
class CrrPrices {
public:
    // Reads the hourly bus files of the years the report dates span (trial
    // 0: no Monte Carlo offset). Sets the definitions' bus indexes and adds
    // a log line for each bus element not in the file. Throws
    // std::runtime_error naming a file it cannot read.
    void ReadBuses(const std::string& casePath, CrrSelection& selection, const OleDateTime& reportStart,
                   const OleDateTime& reportEnd, int trial, std::vector<std::string>& log);
    // Also usable by tests: series set directly.
    void SetBus(std::int32_t busId, std::vector<float> lmp, std::vector<float> congestion);
    void Bind(CrrSelection& selection, std::vector<std::string>& log);

    // Adds the generation of the units at element buses (HourlyGenerator,
    // every year of the report dates) to their buses. Call after ReadBuses.
    void ReadGeneration(const std::string& casePath, const OleDateTime& reportStart, const OleDateTime& reportEnd,
                        int trial);
    // Appends the series of the load areas and pricing zones that elements
    // name (HourlyArea, HourlyPricingZone), matched by name; call after
    // ReadBuses. An element whose name is not in the file keeps prices 0.
    void ReadAreasZones(db::Connection& db, const std::string& casePath, CrrSelection& selection,
                        const OleDateTime& reportStart, const OleDateTime& reportEnd, int trial);
    void SetBusLossAndGeneration(std::int32_t busId, std::vector<float> loss, std::vector<double> generation);

    // Value at hour index x (1-based) of the element bus `index`.
    float Lmp(int index, std::int64_t x) const;
    float Congestion(int index, std::int64_t x) const;
    float Loss(int index, std::int64_t x) const;
    double Generation(int index, std::int64_t x) const;

private:
    struct Series {
        std::int32_t busId = 0;
        std::vector<float> lmp, congestion, loss;
        std::vector<double> generation;
    };
    std::vector<Series> m_buses;
};

// Weighted congestion of a CRR's sources and sinks at hour index x; fills
// each CRR's option hours (1 when the source value is not greater).
void ComputeOptionHours(CrrSelection& selection, const CrrPrices& prices, const OleDateTime& reportStart);

// Imported pricing-node prices: the rows (TotalLMP, Congestion) of a node
// for a date in hour order, as the imported price store gives them.
using ExternalDayRows =
    std::function<std::vector<std::pair<double, double>>(const std::string& node, const OleDateTime& date)>;

struct ExternalDayFigures {
    float average = 0, onPeakAverage = 0, offPeakAverage = 0;
    float congestion = 0, onPeakCongestion = 0, offPeakCongestion = 0;
};
// The six daily figures of a node: zeros unless the day has exactly 24
// rows; on-peak by the weekday or weekend window; a holiday wholly
// off-peak.
ExternalDayFigures ExternalDayPrices(const ExternalDayRows& rows, const std::string& node, const OleDateTime& date,
                                     const TimeOfUse& tou);
// The on-peak hours (index 1..24) of a weekday or a weekend day, holidays
// set aside.
std::array<bool, 25> DayTypeWindow(const TimeOfUse& tou, bool weekday);

struct CrrReportOptions {
    CrrPeriod period = CrrPeriod::Daily;
    OleDateTime reportStart, reportEnd;
    bool monteCarlo = false;
    // The optimised valuation's row table: monthly PeakWD and PeakWE rows
    // carry the ALL group, yearly ones end with ",", period on-peak
    // averages in single precision.
    bool optimised = false;
    bool blankBeforeCrr = true;  // an empty line ahead of each CRR's rows
    // Imported prices in place of the simulated series (no option rule).
    const ExternalDayRows* external = nullptr;
    // Told each day of each CRR as it is valued (`CrrDayLabel`; may be empty).
    std::function<void(const std::string&)> status;
};

// The label of a CRR's day k (from 1) while it is valued:
// "Calculating <name> on # <k>day ...".
std::string CrrDayLabel(const std::string& name, int k);

// Whole days from `from` to `to`.
int DaysBetweenReport(const OleDateTime& from, const OleDateTime& to);

// The header line of the valuation report (no line end).
std::string CrrValuationHeader(bool ercot);
// The actual congestion cost report: header lines of the main file and of
// the two side files, and one trial's rows into them (`pnodes` may be null).
std::string CongestionCostHeader(bool ercot);
inline constexpr const char* kCongestionDetailHeader =
    "MC_Trial, NumDay, Hour, SR_Gen, SR_LMP, SR_LMP_Cong, SR_LMP_Loss, SK_LMP, SK_LMP_Cong, SK_LMP_Loss";
inline constexpr const char* kPNodeHeader =
    "MC_Trial, Date, Hour, TOU, CRR, PNode_Type, PNode_Name, LMP_Total, LMP_Energy, LMP_Congestion, LMP_Loss";
void WriteCongestionCost(std::ostream& main, std::ostream& detail, std::ostream* pnodes, int trial,
                         const CrrSelection& selection, const CrrPrices& prices, const TimeOfUse& tou,
                         const CrrReportOptions& options);

// The MW ladder of "Allocate CRR": 0, step, 2 x step, ... up to MW, step =
// MW / 20 (a half to the even neighbour), at least 1.
std::vector<std::int32_t> CrrLadder(std::int32_t mw);
inline constexpr const char* kAllocationHeader =
    "CRR_MW_Allocation, Congestion_Cost_24HR, Congestion_Cost_OnPeak, Congestion_Cost_OffPeak";
// Writes the header, an empty line and one line per ladder size of the
// first CRR of the selection: the congestion cost the source generation
// still bears with x MW covered, in total, on-peak (weekday window of a
// weekday that is no holiday) and off-peak.
void WriteMwAllocation(std::ostream& out, const CrrSelection& selection, const CrrPrices& prices,
                       const TimeOfUse& tou, const OleDateTime& reportStart,
                       const std::function<void(const std::string&)>& status = {});

// Writes one trial's rows: per CRR an empty line, then its rows. Lines end
// with CR LF.
void WriteCrrValuation(std::ostream& out, int trial, const CrrSelection& selection, const CrrPrices& prices,
                       const TimeOfUse& tou, const CrrReportOptions& options);

}  // namespace tq::app
