// BidMarkupModel: every hour committed and dispatched twice. The first
// dispatch gives each pricing zone its load, net import, the capacity its
// suppliers hold and what its load-serving owners hold; from these the model
// forms a residual supply index and the unhedged share of load, turns them
// with five coefficients into a price-cost markup per zone, marks up the
// thermal units' offers by their owners' share of it and commits and
// dispatches the hour again. One model belongs to each data object that runs
// hours (the main object and every pipeline stage copy).
#pragma once

#include <string>
#include <vector>

class LoopSteps;
class TQData;

class BidMarkupModel {
public:
    static constexpr int kHistoryHours = 720;

    // Sizes the zone and owner arrays of the data object's case (history
    // zeroed). 0.
    int AllocateZoneArrays(const TQData& data);
    // The hour: first dispatch, statistics, markup, second dispatch (see the
    // class comment); on the final pass of a re-dispatched day the stored
    // markups of the hour are reused. 0, or 1 when a step failed.
    int RunHour(TQData& data, LoopSteps& steps);

    // ---- Steps (public for tests) ----
    // `historyHour` is the hour's position in the year (slot = mod 720).
    void RecordNetImport(const TQData& data, int historyHour);
    void CalcImportFlow();
    void AccumulateOwnerCapacity(const TQData& data);
    void CalcLargestSupplier();
    void CalcHedgedCapacity();
    void CalcPercentUnhedged(const TQData& data);
    void CalcResidualSupplyIndex(const TQData& data);
    // Markups of the zones (computed, or the stored ones of the hour) and the
    // marked-up offers of the thermal units. 1 when the row writer failed.
    int ApplyMarkup(TQData& data, bool compute);
    // One zone's row of the HourlyBidMarkup file.
    std::string FormatRow(const TQData& data, int zone) const;

    std::vector<std::vector<double>> m_netImportHistory;     // zone x 720, pu
    std::vector<double> m_importFlow;                        // pu
    std::vector<std::vector<double>> m_supplierCapacity;     // zone x owner, MW
    std::vector<std::vector<double>> m_ownerHedgedCapacity;  // zone x owner, MW
    std::vector<double> m_largestSupplierCapacity;           // MW
    std::vector<double> m_hedgedCapacity;                    // MW
    std::vector<double> m_residualSupplyIndex;
    std::vector<double> m_percentUnhedged;
    std::vector<double> m_markup;
    std::vector<bool> m_markupValid;                         // a zone without a defined markup gets none
    std::vector<std::vector<double>> m_hourMarkup;           // zone x 24
    std::vector<std::vector<bool>> m_hourMarkupValid;
    std::vector<float> m_unitMarkup;                         // per thermal unit, the hour's
    int m_hoursRun = 0;                                      // hours since the year started (no accumulator)

private:
    void Size(const TQData& data);
    int WriteHourlyBidMarkup(TQData& data);
};
