/*
 * Raises the hour's thermal offers by a zone markup formed from a first dispatch, then has the
 * hour solved again with the raised offers. The statistics steps hand their results on through
 * member arrays, so their order matters: net import before import flow, owner capacity before the
 * largest supplier and the hedged sum, and these before the two ratios that ApplyMarkup reads.
 * Loads and flows are per unit while owner capacities are in MW, so the ratios divide capacity by
 * the base MVA. Computed markups are also kept by hour of the day, which lets the final pass of a
 * repeated day reload them instead of computing them.
 */
#include "engine/pipeline/BidMarkupModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Log.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

constexpr int kLoadServing = 1;  // owner Type of a load-serving entity
constexpr int kSupplier = 0;     // owner Type whose units are marked up

double ZoneLoad(const TQData& data, std::size_t z) { return data.PricingZoneV[z].m_hourlyResult.m_load; }

}  // namespace

// Replaces the old contents as well as the sizes, so a call in mid-run drops the import history
// and the stored hour markups. m_hoursRun is left as it is.
void BidMarkupModel::Size(const TQData& data) {
    const std::size_t zones = data.PricingZoneV.size();
    const std::size_t owners = data.OwnerV.size();
    m_netImportHistory.assign(zones, std::vector<double>(kHistoryHours, 0.0));
    m_importFlow.assign(zones, 0.0);
    m_supplierCapacity.assign(zones, std::vector<double>(owners, 0.0));
    m_ownerHedgedCapacity.assign(zones, std::vector<double>(owners, 0.0));
    m_largestSupplierCapacity.assign(zones, 0.0);
    m_hedgedCapacity.assign(zones, 0.0);
    m_residualSupplyIndex.assign(zones, 0.0);
    m_percentUnhedged.assign(zones, 0.0);
    m_markup.assign(zones, 0.0);
    m_markupValid.assign(zones, false);
    m_hourMarkup.assign(zones, std::vector<double>(24, 0.0));
    // Until ApplyMarkup has computed an hour, its slot stays invalid, and reloading that slot
    // marks up nothing.
    m_hourMarkupValid.assign(zones, std::vector<bool>(24, false));
    m_unitMarkup.assign(data.TGenV.size(), 0.0f);
}

int BidMarkupModel::AllocateZoneArrays(const TQData& data) {
    Size(data);
    return 0;
}

void BidMarkupModel::RecordNetImport(const TQData& data, int historyHour) {
    // The second modulo brings a negative hour into range: 725 gives slot 5, and -1 gives -1 + 720
    // = 719. After 720 hours the oldest entry is overwritten.
    const std::size_t slot = static_cast<std::size_t>(((historyHour % kHistoryHours) + kHistoryHours) % kHistoryHours);
    for (std::size_t z = 0; z < m_netImportHistory.size() && z < data.PricingZoneV.size(); ++z) {
        const HourlyResultBlock& block = data.PricingZoneV[z].m_hourlyResult;
        // Positive when the zone imports, negative when it exports.
        m_netImportHistory[z][slot] = static_cast<double>(block.m_load) - static_cast<double>(block.m_generation);
    }
}

void BidMarkupModel::CalcImportFlow() {
    for (std::size_t z = 0; z < m_netImportHistory.size(); ++z) {
        // Starting at 0 keeps exports out of the result: a history of -0.2, 0.35 and 0.1 gives
        // 0.35, and a zone that only exported gives 0. Slots not yet filled hold 0 and cannot
        // raise the maximum.
        double largest = 0.0;
        for (double value : m_netImportHistory[z]) largest = std::max(largest, value);
        m_importFlow[z] = largest;
    }
}

void BidMarkupModel::AccumulateOwnerCapacity(const TQData& data) {
    // The sums below are added onto the rows, so without this reset the capacity of earlier hours
    // would pile up.
    for (auto& row : m_supplierCapacity) std::fill(row.begin(), row.end(), 0.0);
    for (auto& row : m_ownerHedgedCapacity) std::fill(row.begin(), row.end(), 0.0);
    const auto add = [&](const Generator& unit, double capacityMW) {
        // A unit outside the known zones counts nowhere; the test also guards the row index below.
        if (unit.m_pricingZone < 0 || static_cast<std::size_t>(unit.m_pricingZone) >= m_supplierCapacity.size()) return;
        const std::size_t z = static_cast<std::size_t>(unit.m_pricingZone);
        for (std::size_t k = 0; k < unit.m_ownerPositions.size() && k < unit.m_ownerShares.size(); ++k) {
            const int o = unit.m_ownerPositions[k];
            if (o < 0 || static_cast<std::size_t>(o) >= data.OwnerV.size()) continue;
            // Shares are percentages: 25 of a 400 MW unit adds 100 MW to that owner.
            const double share = unit.m_ownerShares[k] * capacityMW / 100.0;
            // Any owner type other than load-serving lands on the supplier side, so the largest
            // supplier may be an owner whose type ApplyMarkup does not mark up.
            if (data.OwnerV[static_cast<std::size_t>(o)].m_ownerType == kLoadServing) {
                m_ownerHedgedCapacity[z][static_cast<std::size_t>(o)] += share;
            } else {
                m_supplierCapacity[z][static_cast<std::size_t>(o)] += share;
            }
        }
    };
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        // A unit without a dispatch record is read as status 0 and therefore counted. Status -100
        // is left out here and again in ApplyMarkup, so such a unit neither adds capacity nor
        // receives a markup.
        const int status = i < data.m_dispatchRecords.m_thermal.size() ? data.m_dispatchRecords.m_thermal[i].m_commitStatus : 0;
        if (status == -100) continue;
        add(data.TGenV[i], data.TGenV[i].m_hour.AvailableCap);
    }
    // Hydro units count with their plain Capacity and no status test, while thermal units count
    // with the hour's AvailableCap.
    for (const HydroUnit& unit : data.HydroGenV) add(unit, unit.Capacity);
}

void BidMarkupModel::CalcLargestSupplier() {
    for (std::size_t z = 0; z < m_supplierCapacity.size(); ++z) {
        double largest = 0.0;
        for (double value : m_supplierCapacity[z]) largest = std::max(largest, value);
        m_largestSupplierCapacity[z] = largest;
    }
}

void BidMarkupModel::CalcHedgedCapacity() {
    for (std::size_t z = 0; z < m_ownerHedgedCapacity.size(); ++z) {
        double sum = 0.0;
        for (double value : m_ownerHedgedCapacity[z]) sum += value;
        m_hedgedCapacity[z] = sum;
    }
}

void BidMarkupModel::CalcPercentUnhedged(const TQData& data) {
    const double base = data.TQControl.m_baseMVA;
    for (std::size_t z = 0; z < m_percentUnhedged.size() && z < data.PricingZoneV.size(); ++z) {
        const double load = ZoneLoad(data, z);
        // The result is a fraction, not a percentage. With a load of 20 pu, 500 MW hedged and a
        // base of 100 it is (20 - 5) / 20 = 0.75; it turns negative when the hedged capacity
        // exceeds the load. The load test avoids a division by zero.
        m_percentUnhedged[z] = std::fabs(load) > 1e-6 ? (load - m_hedgedCapacity[z] / base) / load : 0.0;
    }
}

// Measures how much of the load could be met without the largest supplier. With an import flow of
// 2 pu, 2500 MW available, 700 MW held by the largest supplier, a base of 100 and a load of 20 pu,
// the index is (2 + 25 - 7) / 20 = 1.0.
void BidMarkupModel::CalcResidualSupplyIndex(const TQData& data) {
    const double base = data.TQControl.m_baseMVA;
    for (std::size_t z = 0; z < m_residualSupplyIndex.size() && z < data.PricingZoneV.size(); ++z) {
        const double load = ZoneLoad(data, z);
        // A zone without load has no defined index; it is reported as 0.
        m_residualSupplyIndex[z] =
            std::fabs(load) > 1e-6 ? (m_importFlow[z] + data.PricingZoneV[z].m_hourlyResult.m_availableCapacity / base -
                                      m_largestSupplierCapacity[z] / base) /
                                         load
                                   : 0.0;
    }
}

// Scales the offers in place, so a second call on the same offers would compound the factor. With
// compute set, the zone ratios and owner capacities must already belong to the current hour.
int BidMarkupModel::ApplyMarkup(TQData& data, bool compute) {
    const TQControl& c = data.TQControl;
    // Hours run from 1 to 24 and slots from 0 to 23; the clamp keeps an hour outside that range
    // from indexing past the row.
    const int hourSlot = std::clamp(data.m_hour - 1, 0, 23);
    if (compute) {
        const double peak = data.m_isPeakHour ? 1.0 : 0.0;
        const double summer = data.m_dailyUpdate.m_summerPeriod ? 1.0 : 0.0;
        for (std::size_t z = 0; z < m_markup.size(); ++z) {
            const double l = c.m_bidMarkupA + c.m_bidMarkupB * m_residualSupplyIndex[z] + c.m_bidMarkupC * m_percentUnhedged[z] +
                             c.m_bidMarkupD * peak + c.m_bidMarkupE * summer;
            // A zone without load or with a Lerner index of exactly 1 has no
            // defined markup: 0 is reported and none is applied. A Lerner
            // index above 1 gives a negative markup, which applies none.
            const bool valid = std::fabs(ZoneLoad(data, z)) > 1e-6 && l != 1.0;
            // An index of 0.2 gives 0.2 / 0.8 = 0.25, a price a quarter above cost. An index below
            // 0 also gives a negative markup, which the unit loop skips.
            m_markup[z] = valid ? l / (1.0 - l) : 0.0;
            m_markupValid[z] = valid;
            m_hourMarkup[z][static_cast<std::size_t>(hourSlot)] = m_markup[z];
            m_hourMarkupValid[z][static_cast<std::size_t>(hourSlot)] = valid;
        }
        // Rows are written only where markups are computed, so an hour that reloads them adds no
        // second row. A failed write returns before any offer has been changed.
        if (WriteHourlyBidMarkup(data) != 0) return 1;
    } else {
        for (std::size_t z = 0; z < m_markup.size(); ++z) {
            m_markup[z] = m_hourMarkup[z][static_cast<std::size_t>(hourSlot)];
            m_markupValid[z] = m_hourMarkupValid[z][static_cast<std::size_t>(hourSlot)];
        }
    }

    // Units skipped below then report 0 rather than the markup of an earlier hour.
    m_unitMarkup.assign(data.TGenV.size(), 0.0f);
    for (std::size_t i = 0; i < data.TGenV.size() && i < data.m_dispatchRecords.m_thermal.size(); ++i) {
        ThermalUnit& unit = data.TGenV[i];
        ThermalDispatch& record = data.m_dispatchRecords.m_thermal[i];
        if (record.m_commitStatus == -100 || unit.m_pricingZone < 0 ||
            static_cast<std::size_t>(unit.m_pricingZone) >= m_markup.size()) {
            continue;
        }
        const std::size_t z = static_cast<std::size_t>(unit.m_pricingZone);
        // Without supplier capacity in the zone no owner has a share of it.
        if (!m_markupValid[z] || m_markup[z] < 0.0 || !(m_largestSupplierCapacity[z] > 0.0)) continue;
        // A value of -1 stands for no supplier owner found; such a unit keeps its offers.
        double m = -1.0;
        for (std::size_t k = 0; k < unit.m_ownerPositions.size(); ++k) {
            const int o = unit.m_ownerPositions[k];
            if (o < 0 || static_cast<std::size_t>(o) >= data.OwnerV.size()) continue;
            if (data.OwnerV[static_cast<std::size_t>(o)].m_ownerType != kSupplier) continue;
            // The last supplier owner in the unit's list decides.
            m = m_supplierCapacity[z][static_cast<std::size_t>(o)] * m_markup[z] / m_largestSupplierCapacity[z];
        }
        if (m < 0.0) continue;
        const double factor = 1.0 + m;
        // Block prices, segment costs and average costs take the same factor, so their proportions
        // within the unit stay the same.
        for (float& price : record.m_blockPrice) price = static_cast<float>(price * factor);
        record.m_firstSegmentCost *= factor;
        record.m_secondSegmentCost *= factor;
        unit.m_hour.FullLoadAvgCost = static_cast<float>(unit.m_hour.FullLoadAvgCost * factor);
        unit.m_hour2.FullLoadAvgCost = static_cast<float>(unit.m_hour2.FullLoadAvgCost * factor);
        m_unitMarkup[i] = static_cast<float>(m);
    }
    return 0;
}

// The zone index must lie within the arrays, as it is not checked here. The row shows the zone
// counted from 1 but the hour from 0, so hour 1 prints as 00. Values pass through float and so
// print with single precision, and the load is turned from per unit into MW.
std::string BidMarkupModel::FormatRow(const TQData& data, int zone) const {
    const std::size_t z = static_cast<std::size_t>(zone);
    char row[256];
    const int head = std::snprintf(row, sizeof row, "\"%02d/%02d/%04d\",\"%02d\",", data.m_month, data.m_day, data.m_year,
                                   data.m_hour - 1);
    std::snprintf(row + head, sizeof row - static_cast<std::size_t>(head),
                  "\"%4d\",\"%10.6f\",\"%10.6f\",\"%10.6f\",\"%10.6f\",\"%10.6f\",\r\n", zone + 1,
                  static_cast<double>(static_cast<float>(m_importFlow[z])),
                  static_cast<double>(static_cast<float>(m_residualSupplyIndex[z])),
                  static_cast<double>(static_cast<float>(m_percentUnhedged[z])),
                  static_cast<double>(static_cast<float>(m_markup[z])),
                  static_cast<double>(static_cast<float>(ZoneLoad(data, z) * data.TQControl.m_baseMVA)));
    return row;
}

int BidMarkupModel::WriteHourlyBidMarkup(TQData& data) {
    // Only the object that writes the results writes the rows.
    if (!data.TQControl.m_bidMarkupModel || !data.TQControl.m_writesResults) return 0;
    std::FILE* file = data.m_outputFiles[tq::results::ResultFile::HourlyBidMarkup];
    // A file that is not open counts as success, so the hour goes on without rows.
    if (file == nullptr) return 0;
    for (std::size_t z = 0; z < data.PricingZoneV.size() && z < m_markup.size(); ++z) {
        const std::string row = FormatRow(data, static_cast<int>(z));
        if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
            LogError("Cannot write the hourly bid markup of pricing zone " + std::to_string(z + 1) + ".");
            return 1;
        }
    }
    return 0;
}

int BidMarkupModel::RunHour(TQData& data, LoopSteps& steps) {
    // Catches a first run without AllocateZoneArrays and a change in the number of zones or
    // thermal units.
    if (m_importFlow.size() != data.PricingZoneV.size() || m_unitMarkup.size() != data.TGenV.size()) Size(data);
    if (data.m_psOption == 4 && data.m_finalPass) {
        if (ApplyMarkup(data, false) != 0) return 1;
    } else {
        // The flag is false for the first solution of the hour and true for the marked-up one, and
        // it stays true after the return.
        data.m_markupPass = false;
        if (steps.UCEDForEnergyAndAS(data) != 0) return 1;
        // The statistics below read the zones' hourly results, so the dispatch and this step have
        // to come first.
        if (steps.AccumulateHour(data, false) != 0) return 1;
        const TQOutputAccumulator* accumulator = data.m_outputAccumulator;
        // Without an accumulator the model's own count places the hour in the history. That count
        // advances in either case.
        const int historyHour = accumulator != nullptr ? accumulator->m_summaryHours : m_hoursRun;
        ++m_hoursRun;
        RecordNetImport(data, historyHour);
        CalcImportFlow();
        AccumulateOwnerCapacity(data);
        CalcLargestSupplier();
        CalcHedgedCapacity();
        CalcPercentUnhedged(data);
        CalcResidualSupplyIndex(data);
        if (ApplyMarkup(data, true) != 0) return 1;
        // This hour has already been committed once, so its commitment status is initialised again
        // before the second solution. The reuse branch has made no first commitment and skips
        // this.
        if (steps.InitializeCommitStatus(data) != 0) return 1;
    }
    data.m_markupPass = true;
    return steps.UCEDForEnergyAndAS(data) != 0 ? 1 : 0;
}
