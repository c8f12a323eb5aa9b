// The yearly result sums of the output accumulator and the yearly summary
// blocks written from them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/writers/RecordedSets.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using tq::results::ResultFile;

namespace {

// Resizes only on a difference, so a vector that already has the right length keeps its values;
// growing keeps the old elements and value-initialises the new ones.
template <typename T>
void SizeTo(std::vector<T>& v, std::size_t n) {
    if (v.size() != n) v.resize(n);
}

// Gives the constraint one payment slot per load area. The payments step in accumulateYearlySums
// indexes this vector by area position without a check of its own, so it must be sized before any
// hour is added.
void SizeSums(ConstraintYearSums& s, std::size_t areas) { SizeTo(s.m_loadCongestionPayment, areas); }

void Write(std::FILE* file, float value) { WriteFloat32(file, value); }

// sum / N; 0 for a year without accumulated hours.
// A year without accumulated hours gives the float quotient of a division by 0.
float Average(float sum, float n) { return sum / n; }

// Writes one constraint as five floats in a fixed order: congested hours, congestion cost in
// millions, average flow times 100, average shadow price, load payment in millions.
// WriteYearlySummaries writes five zeros for each recorded-only line to match, so a change in the
// count must be made in both places. The flow sum is a parameter because the monitored lines keep
// theirs in m_lineFlowSums.
void WriteConstraint(std::FILE* f, const ConstraintYearSums& s, float flowSum, float n) {
    // The area payments are added in double and narrowed once at the write, so small areas are not
    // lost beside large ones.
    double payment = 0.0;
    for (double v : s.m_loadCongestionPayment) payment += v;
    Write(f, static_cast<float>(s.m_congestedHours));
    Write(f, s.m_congestionCostSum / 1000000.0f);
    Write(f, Average(flowSum * 100.0f, n));
    Write(f, Average(s.m_shadowPriceSum, n));
    Write(f, static_cast<float>(payment / 1000000.0));
}

}  // namespace

// Takes its lengths from the hour vectors, not only from the data object, so Prepare must have
// sized those first. It also clears the yearly results kept in the load areas and regions, so that
// every sum covers the same hours as m_summaryHours.
void TQOutputAccumulator::ResetYearlySums() {
    TQData& d = *m_owner;
    m_summaryHours = 0;
    m_busLmpSum.assign(d.BusV.size(), 0.0f);
    for (int k = 0; k < kUnitKinds; ++k) {
        m_unitSums[static_cast<std::size_t>(k)].assign(m_units[static_cast<std::size_t>(k)].size(), UnitYearSums{});
    }
    const std::size_t areas = d.LoadAreaV.size();
    // Assigning fresh records also empties their inner vectors, so the payment slots have to be
    // sized again for each record afterwards.
    const auto fresh = [&](std::vector<ConstraintYearSums>& v, std::size_t n) {
        v.assign(n, ConstraintYearSums{});
        for (ConstraintYearSums& s : v) SizeSums(s, areas);
    };
    fresh(m_lineSums, m_monitoredLines.size());
    m_lineFlowSums.assign(m_monitoredLines.size(), 0.0f);
    fresh(m_interfaceSums, m_interfaces.size());
    m_checkLineSums.resize(m_checkLines.size());
    for (std::size_t c = 0; c < m_checkLines.size(); ++c) fresh(m_checkLineSums[c], m_checkLines[c].size());
    fresh(m_nomogramSums, m_nomograms.size());
    // The ramp vectors are empty after the fresh records above and get one slot per ramp entry
    // here. A negative entry count is taken as 0, because converting it to an unsigned size would
    // ask for a huge vector.
    for (std::size_t i = 0; i < d.InterfaceV.size() && i < m_interfaceSums.size(); ++i) {
        const std::size_t ramps = static_cast<std::size_t>(std::max(d.InterfaceV[i].m_rampEntryCount, 0));
        m_interfaceSums[i].m_rampCongestedHours.assign(ramps, 0);
        m_interfaceSums[i].m_rampCongestionCostSum.assign(ramps, 0.0f);
        m_interfaceSums[i].m_rampShadowPriceSum.assign(ramps, 0.0f);
    }
    for (LoadArea& a : d.LoadAreaV) a.m_yearlyResult.ResetSums();
    for (Region& r : d.RegionV) r.m_yearlyResult.ResetSums();
}

// Adds one finished hour to the sums. It reads the shadow prices, costs, unit money and area
// results the hour's steps have written, so it must follow them, and it must run once per hour
// since each call adds again.
int TQOutputAccumulator::accumulateYearlySums() {
    TQData& d = *m_owner;
    // A length that differs means the sums were never set up or belong to other element counts.
    // The reset then drops everything added so far, the hour count included, and this hour becomes
    // the first.
    if (m_busLmpSum.size() != d.BusV.size() || m_lineSums.size() != m_monitoredLines.size() ||
        m_lineFlowSums.size() != m_monitoredLines.size()) {
        ResetYearlySums();
    }
    const float mva = d.TQControl.m_baseMVA;
    const bool lossModel = d.TQControl.m_useLossModel;

    // The areas whose load pays for congestion: those of the region "BRELK".
    const auto payments = [&](ConstraintYearSums& sums, int row, float price) {
        // A negative row means the constraint has no shift factors. It then adds no load payment,
        // though its congested hour, cost and shadow price have already been counted by the
        // caller.
        if (row < 0) return;
        // With the loss model the table of the loss model of the reference
        // mode: the second one when the network has a loss-reference bus.
        const GSFMatrix& gsf =
            lossModel ? d.m_lossModels[d.m_hasAltSwingBus != 0 ? 1 : 0].m_storedGSF : d.m_network.m_gsf;
        if (row >= gsf.RowCount()) return;
        const std::vector<float>& factors = gsf.Row(row);
        for (std::size_t a = 0; a < d.LoadAreaV.size(); ++a) {
            LoadArea& area = d.LoadAreaV[a];
            const int r = area.m_regionPosition;
            // Areas outside the region keep 0 in their slot. The range checks come first so that
            // the region vector is never indexed with a bad position.
            if (r < 0 || r >= static_cast<int>(d.RegionV.size()) || d.RegionV[static_cast<std::size_t>(r)].m_regionName != "BRELK")
                continue;
            // Served load is per unit and becomes MW here. Estimated losses are added only without
            // the loss model, and are not multiplied by the base.
            float load = mva * area.m_hourlyResult.m_servedLoad;
            if (!lossModel) load += area.m_hourlyResult.m_estimatedLosses;
            // An area without a column, or with one beyond the row's length, gets factor 0 and so
            // pays nothing for this constraint.
            const int column = a < d.m_network.m_loadAreas.size() ? d.m_network.m_loadAreas[a].m_column : -1;
            const float s = column >= 0 && column < static_cast<int>(factors.size()) ? factors[static_cast<std::size_t>(column)] : 0.0f;
            // Shift factor times shadow price times load: 0.2 * 10 * 50 gives 100. The same amount
            // goes to the constraint's slot for the area, to the area and to its region, so the
            // three totals stay consistent.
            const float v = s * price * load;
            sums.m_loadCongestionPayment[a] += v;
            area.m_yearlyResult.m_loadCongestionPayment += v;
            d.RegionV[static_cast<std::size_t>(r)].m_yearlyResult.m_loadCongestionPayment += v;
        }
    };
    // `row()` gives the constraint's shift-factor row, which only a
    // congested hour needs.
    const auto constraint = [&](ConstraintYearSums& sums, float& flowSum, float shadow, float cost, float flow, auto row) {
        // The absolute value is tested, so a negative shadow price counts as congestion too. The
        // sums are later divided by all hours, not just the congested ones: a price of 20 in 10 of
        // 100 hours averages 2.
        if (std::fabs(shadow) > 1e-6f) {
            ++sums.m_congestedHours;
            sums.m_congestionCostSum += cost;
            sums.m_shadowPriceSum += shadow;
            payments(sums, row(), shadow);
        }
        // Outside the test, because the average flow covers uncongested hours as well.
        flowSum += flow;
    };

    // 1. Recorded buses.
    // The same pass over the bus records builds the hour's bus record.
    if (m_buses.size() == d.BusV.size()) {
        // BuildBusRecord relies on bus results parallel to BusV, hence the size check. When the
        // sizes differ, the other branch still adds the prices of the monitored buses but builds
        // no record.
        BuildBusRecord(&m_busLmpSum);
    } else {
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            if (d.BusV[b].m_priceMonitored != 0) m_busLmpSum[b] += d.BusV[b].m_lmp;
        }
    }
    // 2. Units.
    const int kinds = d.TQControl.m_marketType == 1 ? kUnitKinds : kUnitVirtualBid;
    // Virtual bids are the last kind, so using their index as the exclusive bound leaves out just
    // them when the market type is not 1.
    for (int kind = 0; kind < kinds; ++kind) {
        const std::vector<UnitHour>& hours = m_units[static_cast<std::size_t>(kind)];
        std::vector<UnitYearSums>& sums = m_unitSums[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < hours.size() && i < sums.size(); ++i) {
            const UnitHour& h = hours[i];
            UnitYearSums& s = sums[i];
            // Money and prices come from the hour record, while the output is kept in the unit's
            // own record; both are found by the same kind and index.
            const Generator& unit = UnitOf(d, RecordedUnit{kind, static_cast<std::int32_t>(i)});
            const float o = unit.m_output;
            // Pumping is negative output, and the correction terms turn the scheduled value into
            // the net one. An output of -1.0 with 0.2 unserved pumping gives -0.8, and 0.1 of
            // added pumping makes it -0.9. UnitUpdatesBeforeWriters uses the same expression for
            // CAES, so the two must stay alike.
            const float output = kind == kUnitPumpedStorage || kind == kUnitCAES
                                     ? h.m_unservedPump + o - h.m_unusedGen + h.m_addGen - h.m_addPump
                                     : o;
            const float mw = output * mva;
            // Type 2 bids enter energy and money with a minus sign: 50 MW adds -50 MWh. The price
            // sums are not signed, since they are averaged over hours. MW can be added as MWh
            // because each record covers one hour.
            const float sign = kind == kUnitVirtualBid && d.VirtualBidV[i].m_vbType == 2 ? -1.0f : 1.0f;
            s.m_lmpSum += h.m_lmp;
            s.m_lmpCongestionSum += h.m_lmpCongestion;
            s.m_lmpLossSum += h.m_lmpLoss;
            s.m_energySum += sign * mw;
            s.m_totalCostSum += sign * h.m_totalCost;
            s.m_revenueSum += sign * h.m_revenue;
            s.m_netRevenueSum += sign * h.m_netRevenue;
            // A thermal unit counts only with status 200; virtual bids never count, and the
            // remaining kinds count in each accumulated hour.
            if (kind == kUnitThermal ? h.m_status == 200 : kind != kUnitVirtualBid) ++s.m_committedHours;
            if (h.m_marginalCode > 0) ++s.m_marginalHours;
            if (kind == kUnitThermal) {
                // Only state 0 counts; an hour in which a window merely derates the unit (state 1)
                // is not a maintenance hour.
                if (h.m_maintenanceState == 0) ++s.m_maintenanceHours;
                if (h.m_outageState > 0) ++s.m_forcedOutageHours;
                s.m_fullLoadAverageCostSum += h.m_fullLoadAverageCost;
            }
            // Uses only the congestion part of the unit's price: 100 MW at 3 $/MWh gives 300 $. A
            // pumping unit has negative MW, so its payment changes sign.
            const float payment = sign * mw * h.m_lmpCongestion;
            const int area = unit.LoadAreaIndex;
            // The region is reached through the area, so a unit without a valid area adds to
            // neither.
            if (area >= 0 && area < static_cast<int>(d.LoadAreaV.size())) {
                LoadArea& a = d.LoadAreaV[static_cast<std::size_t>(area)];
                a.m_yearlyResult.m_generatorCongestionPayment += payment;
                if (a.m_regionPosition >= 0 && a.m_regionPosition < static_cast<int>(d.RegionV.size()))
                    d.RegionV[static_cast<std::size_t>(a.m_regionPosition)].m_yearlyResult.m_generatorCongestionPayment += payment;
            }
        }
    }
    // 3. Monitored lines.
    const GSFLayout& layout = d.m_network.m_layout;
    for (std::size_t l = 0; l < m_monitoredLines.size(); ++l) {
        const LineHour& h = m_monitoredLines[l];
        constraint(m_lineSums[l], m_lineFlowSums[l], h.m_shadowPrice, h.m_congestionCost, h.m_flow, [&] {
            // The row is found in two steps, from the layout's line to its branch and from the
            // branch to its row. A gap in either step gives -1, which the payment step skips.
            const int branch = l < layout.m_monitoredLines.size() ? layout.m_monitoredLines[l].m_branchIndex : -1;
            return branch >= 0 && branch < static_cast<int>(d.BranchV.size()) ? d.BranchV[static_cast<std::size_t>(branch)].m_gsfRow : -1;
        });
    }
    // 4. Interfaces and their ramp entries.
    for (std::size_t i = 0; i < m_interfaces.size() && i < d.InterfaceV.size(); ++i) {
        const InterfaceHour& h = m_interfaces[i];
        ConstraintYearSums& s = m_interfaceSums[i];
        const int row = d.InterfaceV[i].m_gsfRow;
        constraint(s, s.m_flowSum, h.m_shadowPrice, h.m_congestionCost, h.m_flow, [row] { return row; });
        // Without ramp rows this hour, the ramp sums stay as they are and only the interface's own
        // constraint has been added.
        if (!h.m_hasRampRows) continue;
        for (std::size_t k = 0; k < h.m_rampShadowPrice.size() && k < s.m_rampCongestedHours.size(); ++k) {
            if (std::fabs(h.m_rampShadowPrice[k]) <= 1e-6f) continue;
            ++s.m_rampCongestedHours[k];
            s.m_rampCongestionCostSum[k] += h.m_rampCongestionCost[k];
            s.m_rampShadowPriceSum[k] += h.m_rampShadowPrice[k];
            // The ramp entries have their own hours, costs and prices but no payment vector, so
            // their payments join those of the interface, using the interface's shift-factor row.
            payments(s, row, h.m_rampShadowPrice[k]);
        }
    }
    // 5. Selected check lines.
    for (std::size_t c = 0; c < m_checkLines.size() && c < d.ContingencyV.size(); ++c) {
        const Contingency& contingency = d.ContingencyV[c];
        for (std::size_t k = 0; k < m_checkLines[c].size() && k < contingency.m_checkLines.size(); ++k) {
            // Unselected check lines are skipped, so their sums keep the zeros from the reset; the
            // summary writes selected lines only.
            if (contingency.m_checkLines[k].m_selected == 0) continue;
            const LineHour& h = m_checkLines[c][k];
            const int row = contingency.m_checkLines[k].m_gsfRow;
            ConstraintYearSums& sums = m_checkLineSums[c][k];
            constraint(sums, sums.m_flowSum, h.m_shadowPrice, h.m_congestionCost, h.m_flow, [row] { return row; });
        }
    }
    // 6. Nomograms.
    for (std::size_t n = 0; n < m_nomograms.size() && n < d.NomogramV.size(); ++n) {
        const NomogramHour& h = m_nomograms[n];
        const int row = d.NomogramV[n].m_gsfRow;
        ConstraintYearSums& sums = m_nomogramSums[n];
        // The left-hand side of the nomogram's row takes the place of a flow, so its average lands
        // in the flow column of the summary.
        constraint(sums, sums.m_flowSum, h.m_shadowPrice, h.m_congestionCost, h.m_value, [row] { return row; });
    }
    // 7. Load areas and regions of internal regions.
    const auto add = [&](SummaryResultBlock& s, const HourlyResultBlock& b) {
        s.m_avgLmpByLoadSum += b.m_avgLmpByLoad;
        s.m_lmpCongestionSum += b.m_lmpCongestion;
        s.m_lmpLossSum += b.m_lmpLoss;
        s.m_generationSum += b.m_generation;
        s.m_generationRevenueSum += b.m_generationRevenue;
        s.m_servedLoadSum += b.m_servedLoad;
        s.m_loadPaymentSum += b.m_loadPayment;
        s.m_unservedLoadSum += b.m_unservedLoad;
        s.m_unservedLoadCostSum += b.m_unservedLoadCost;
        s.m_loadSum += b.m_load;
        s.m_generationCostSum += b.m_generationCost;
        s.m_startupCostSum += b.m_startupCost;
        s.m_fuelCostSum += b.m_fuelCost;
        s.m_pumpingSum += b.m_pumping;
        // The product is taken hour by hour because it cannot be rebuilt from the yearly sums.
        // Loads of 1 and 2 pu at loss prices of 3 and 1 give 3 + 2 = 5, while the product of the
        // sums would be 12. The base is already included, so the summary only scales to millions.
        s.m_lossPayment += b.m_load * b.m_lmpLoss * mva;
        s.m_spillageSum += b.m_spillage;
        s.m_netLoadSum += b.m_netLoad;
    };
    // One member vector serves as the list of areas and then of regions, which avoids allocating
    // each hour. From the RecordedRegions call on it holds region positions.
    std::vector<int>& areas = m_recordedAreas;
    RecordedAreas(d, areas);
    for (int a : areas) {
        LoadArea& area = d.LoadAreaV[static_cast<std::size_t>(a)];
        add(area.m_yearlyResult, area.m_hourlyResult);
        // The system's net load is completed here, from the recorded areas only, and is added to
        // whatever the field holds. Code that needs the total must run after this step.
        m_systemHourlyResults.m_netLoad += area.m_hourlyResult.m_netLoad;
    }
    RecordedRegions(d, areas);
    for (int r : areas) add(d.RegionV[static_cast<std::size_t>(r)].m_yearlyResult, d.RegionV[static_cast<std::size_t>(r)].m_hourlyResult);
    // 8. A written hour counts here when the pumped-storage option is below
    //    4 or the bid mark-up model is off; with option 4 and the model on
    //    the generator step counts it, with a larger option nothing does.
    if (d.m_psOption < 4 || !d.TQControl.m_bidMarkupModel) ++m_summaryHours;
    return 0;
}

// Returns 1 with an error line when the files are not open or there is no accumulator. Otherwise
// it writes bare floats, so their meaning rests on the order of the recorded sets and columns.
// Several sums are replaced by their averages on the way, so it must run once, after the last
// hour, and the sums need a reset before more hours are added.
int TQData::WriteYearlySummaries() {
    if (!m_outputFiles.open || m_outputAccumulator == nullptr) {
        LogError("The result files of " + std::to_string(m_year) + " are not open.");
        return 1;
    }
    TQOutputAccumulator& acc = *m_outputAccumulator;
    // Makes sure the sums have the lengths that the indexing below depends on. The hour count is
    // read only after this, since the reset sets it to 0.
    if (acc.m_busLmpSum.size() != BusV.size()) acc.ResetYearlySums();
    const float n = static_cast<float>(acc.m_summaryHours);
    const float mva = TQControl.m_baseMVA;
    const ResultFileHandles& files = m_outputFiles;

    // Lines: the monitored ones, then five zeros per recorded-only line.
    std::FILE* f = files[ResultFile::SummaryBranch];
    for (std::size_t l = 0; l < acc.m_lineSums.size(); ++l) {
        WriteConstraint(f, acc.m_lineSums[l], l < acc.m_lineFlowSums.size() ? acc.m_lineFlowSums[l] : 0.0f, n);
    }
    for (std::size_t l = 0; l < m_network.m_layout.m_recordedLines.size(); ++l)
        for (int k = 0; k < 5; ++k) Write(f, 0.0f);

    f = files[ResultFile::SummaryInterface];
    const int interfaces = RecordedInterfaceCount(*this);
    // The recorded interfaces are taken as the first ones of the vector, so position i here is
    // also the position in InterfaceV.
    for (int i = 0; i < interfaces; ++i) {
        const ConstraintYearSums& s = acc.m_interfaceSums[static_cast<std::size_t>(i)];
        WriteConstraint(f, s, s.m_flowSum, n);
    }
    std::vector<RampPseudoInterface> ramps;
    RampPseudoInterfaces(*this, ramps);
    for (const RampPseudoInterface& ramp : ramps) {
        const ConstraintYearSums& s = acc.m_interfaceSums[static_cast<std::size_t>(ramp.interfaceIndex)];
        const std::size_t k = static_cast<std::size_t>(ramp.window);
        // A ramp row has the same five columns as WriteConstraint. Hours, cost and shadow price
        // belong to the ramp entry, while flow and payment are those of its interface. An entry
        // without a slot in the ramp sums writes 0 in its own three columns.
        double payment = 0.0;
        for (double v : s.m_loadCongestionPayment) payment += v;
        Write(f, k < s.m_rampCongestedHours.size() ? static_cast<float>(s.m_rampCongestedHours[k]) : 0.0f);
        Write(f, k < s.m_rampCongestionCostSum.size() ? s.m_rampCongestionCostSum[k] / 1000000.0f : 0.0f);
        Write(f, Average(s.m_flowSum * 100.0f, n));
        Write(f, k < s.m_rampShadowPriceSum.size() ? Average(s.m_rampShadowPriceSum[k], n) : 0.0f);
        Write(f, static_cast<float>(payment / 1000000.0));
    }

    f = files[ResultFile::SummaryContingency];
    std::vector<SelectedCheckLine> selected;
    for (std::size_t c = 0; c < ContingencyV.size(); ++c) {
        SelectedCheckLines(*this, static_cast<int>(c), selected);
        for (const SelectedCheckLine& s : selected) {
            // The selected list gives the line's position among all check lines of the
            // contingency, which is how the sums are stored.
            const ConstraintYearSums& sums = acc.m_checkLineSums[c][static_cast<std::size_t>(s.checkLine)];
            WriteConstraint(f, sums, sums.m_flowSum, n);
        }
    }

    f = files[ResultFile::SummaryNomogram];
    for (const ConstraintYearSums& s : acc.m_nomogramSums) WriteConstraint(f, s, s.m_flowSum, n);

    // Buses: the average replaces the sum.
    f = files[ResultFile::SummaryBus];
    std::vector<int> members;
    RecordedBuses(*this, members);
    for (int b : members) {
        // A reference, so the average is stored back: 300 over 10 hours becomes 30, and dividing
        // again would give 3. Buses that are not recorded keep their sums.
        float& sum = acc.m_busLmpSum[static_cast<std::size_t>(b)];
        sum = Average(sum, n);
        Write(f, sum);
    }

    f = files[ResultFile::SummaryGenerator];
    std::vector<RecordedUnit> units;
    RecordedUnits(*this, units);
    for (const RecordedUnit& ref : units) {
        UnitYearSums& s = acc.m_unitSums[static_cast<std::size_t>(ref.kind)][static_cast<std::size_t>(ref.index)];
        s.m_lmpSum = Average(s.m_lmpSum, n);
        s.m_lmpCongestionSum = Average(s.m_lmpCongestionSum, n);
        s.m_lmpLossSum = Average(s.m_lmpLossSum, n);
        if (ref.kind == kUnitThermal) s.m_fullLoadAverageCostSum = Average(s.m_fullLoadAverageCostSum, n);
        // The column order is part of the file's layout. Money is scaled to millions, energy stays
        // in MWh and the hour counts are written as floats. The kinds other than thermal have 0 in
        // the maintenance, outage and full-load cost columns.
        const float values[12] = {s.m_lmpSum, s.m_lmpCongestionSum, s.m_lmpLossSum, s.m_energySum,
                                  s.m_totalCostSum / 1000000.0f, s.m_revenueSum / 1000000.0f,
                                  s.m_netRevenueSum / 1000000.0f, static_cast<float>(s.m_maintenanceHours),
                                  static_cast<float>(s.m_committedHours), static_cast<float>(s.m_forcedOutageHours),
                                  static_cast<float>(s.m_marginalHours), s.m_fullLoadAverageCostSum};
        for (float v : values) Write(f, v);
    }

    // Areas into SummaryArea, then regions into SummaryRegion.
    const auto block = [&](std::FILE* file, SummaryResultBlock& s) {
        // The averages overwrite the sums in the element's own yearly result, so later readers of
        // these three fields see averages, while the other fields remain sums.
        s.m_avgLmpByLoadSum = Average(s.m_avgLmpByLoadSum, n);
        s.m_lmpCongestionSum = Average(s.m_lmpCongestionSum, n);
        s.m_lmpLossSum = Average(s.m_lmpLossSum, n);
        // Energy sums are per unit and are scaled by the base, then to thousands: 5000 at a base
        // of 100 becomes 500 GWh. Spillage is divided by 1000 without the base, and the payment
        // sums already contain it.
        const float values[15] = {s.m_avgLmpByLoadSum, s.m_lmpCongestionSum, s.m_lmpLossSum,
                                  s.m_generationSum * mva / 1000.0f, s.m_loadSum * mva / 1000.0f,
                                  s.m_servedLoadSum * mva / 1000.0f, s.m_unservedLoadSum * mva / 1000.0f,
                                  s.m_spillageSum / 1000.0f, s.m_loadPaymentSum / 1000000.0f,
                                  s.m_generationRevenueSum / 1000000.0f, s.m_generationCostSum / 1000000.0f,
                                  s.m_unservedLoadCostSum / 1000000.0f,
                                  s.m_loadCongestionPayment / 1000000.0f,
                                  s.m_lossPayment / 1000000.0f, s.m_generatorCongestionPayment / 1000000.0f};
        for (float v : values) Write(file, v);
    };
    RecordedAreas(*this, members);
    for (int a : members) block(files[ResultFile::SummaryArea], LoadAreaV[static_cast<std::size_t>(a)].m_yearlyResult);
    RecordedRegions(*this, members);
    for (int r : members) block(files[ResultFile::SummaryRegion], RegionV[static_cast<std::size_t>(r)].m_yearlyResult);
    return 0;
}

// Must run once per written hour and before the writers. It adds to the owners' results and moves
// the CAES stored-energy balance, so a second call would count the hour twice.
void TQOutputAccumulator::UnitUpdatesBeforeWriters() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    std::vector<UnitHour>& hydro = m_units[kUnitHydro];
    for (std::size_t i = 0; i < hydro.size() && i < d.HydroGenV.size(); ++i) {
        UnitHour& h = hydro[i];
        const float o = d.HydroGenV[i].m_output;
        // The shortfall against the schedule is banked: previous 2.0, schedule 1.0 and output 0.6
        // give 2.4. A shortfall of 0.001 or less leaves the banked energy as it was.
        if (h.m_scheduledOutput - o > 0.001f) h.m_bankedEnergy = h.m_previousBankedEnergy + h.m_scheduledOutput - o;
    }
    // Hands each valid owner of the unit its result block and share. Positions and shares are
    // parallel lists, and shares are percentages, so 25 is passed on as 0.25. An owner position
    // outside OwnerV is skipped.
    const auto toOwners = [&](const Generator& unit, auto&& add) {
        for (std::size_t k = 0; k < unit.m_ownerPositions.size() && k < unit.m_ownerShares.size(); ++k) {
            const int o = unit.m_ownerPositions[k];
            if (o < 0 || o >= static_cast<int>(d.OwnerV.size())) continue;
            add(d.OwnerV[static_cast<std::size_t>(o)].m_results, unit.m_ownerShares[k] / 100.0f);
        }
    };
    std::vector<UnitHour>& storage = m_units[kUnitEnergyStorage];
    for (std::size_t i = 0; i < storage.size() && i < d.EnergyStorageV.size(); ++i) {
        const float value = storage[i].m_storageValue;
        // The value must be read here, since UnitUpdatesAfterWriters sets it back to 0.
        toOwners(d.EnergyStorageV[i], [&](HourlyResultBlock& b, float share) { b.m_ownerSpillage += share * value; });
    }
    std::vector<UnitHour>& caes = m_units[kUnitCAES];
    for (std::size_t i = 0; i < caes.size() && i < d.CAESV.size(); ++i) {
        UnitHour& h = caes[i];
        const float f = h.m_unservedPump + d.CAESV[i].m_output - h.m_unusedGen + h.m_addGen - h.m_addPump;
        if (f < 0.0f) {
            // While charging, f is negative, so the subtractions raise cost and energy. With f
            // -0.5, a price of 20, base 100 and charging factor 0.8, cost rises by 1000 and energy
            // by 40; from an empty store the average is 25, unless the cap is lower.
            h.m_storedEnergyCost -= f * h.m_lmp * mva;
            h.m_storedEnergy -= f * h.m_chargingFactor * mva;
            // The average is held between 0 and the cap. With almost no stored energy the cap is
            // used instead, which avoids dividing by zero.
            h.m_averageStoredEnergyPrice =
                std::fabs(h.m_storedEnergy) > 1e-6f
                    ? std::max(0.0f, std::min(h.m_priceCap, h.m_storedEnergyCost / h.m_storedEnergy))
                    : h.m_priceCap;
        } else if (f > 1e-6f) {
            // Discharge takes energy out at the current average price, so that price need not be
            // recomputed: f 0.2 at 25 with base 100 removes 500 of cost and 20 of energy, again 25
            // each.
            h.m_storedEnergyCost -= f * h.m_averageStoredEnergyPrice * mva;
            h.m_storedEnergy -= f * mva;
        }
        // The net output is added with its sign, so a charging hour lowers the owner's generation.
        toOwners(d.CAESV[i], [&](HourlyResultBlock& b, float share) {
            b.m_generation += share * f;
            b.m_generationRevenue += share * h.m_revenue;
            b.m_generationCost += share * h.m_totalCost;
            b.m_committedCapacity += share * h.m_capacity;
        });
    }
}

// Clears values that belong to one hour so they do not carry into the next. The writers and
// UnitUpdatesBeforeWriters must have read them first.
void TQOutputAccumulator::UnitUpdatesAfterWriters() {
    for (UnitHour& h : m_units[kUnitHydro]) {
        h.m_reusedEnergy = 0;
        h.m_spillage = 0;
    }
    for (UnitHour& h : m_units[kUnitHourlyResource]) h.m_spillage = 0;
    for (UnitHour& h : m_units[kUnitEnergyStorage]) h.m_storageValue = 0;
}
