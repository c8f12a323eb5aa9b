// HourlyResultBlock: the results of one hour of a load area, region, combined
// area/region, pricing zone, owner or the whole system, gathered by the
// output accumulator and written to the hourly area, region, zone, owner and
// system files. Units: pu of the MVA base, $, $/MWh or MW as marked. Plain
// record; copies are deep.
#pragma once

#include <algorithm>
#include <vector>

struct HourlyResultBlock {
    float m_avgLmpByGeneration = 0;     // $/MWh: generation revenue / generation
    float m_avgLmpByLoad = 0;           // $/MWh: load-weighted price
    float m_avgLmpByEnergy = 0;         // $/MWh: (revenue + payment) / (generation + served load)
    float m_avgLmpSimple = 0;           // $/MWh: plain (zones: weighted) average of the bus LMPs
    float m_lmpWeight = 0;              // buses in the simple average (zones: sum of weights)
    float m_weightedLmpLoss = 0;        // pricing zones: weighted loss component
    float m_weightedLmpCongestion = 0;  // pricing zones: weighted congestion component
    float m_weightedDeliveryFactor = 0; // pricing zones: weighted delivery factor
    float m_lmpLoss = 0;                // $/MWh, load-weighted
    float m_lmpCongestion = 0;          // $/MWh, load-weighted
    float m_deliveryFactor = 0;         // load-weighted
    std::vector<float> m_emissionAmount;  // one per emission type
    std::vector<float> m_emissionCost;    // $, one per emission type
    float m_estimatedLosses = 0;        // MW
    float m_installedCapacity = 0;      // MW
    float m_availableCapacity = 0;      // MW
    float m_committedCapacity = 0;      // MW
    float m_reserveMargin = 0;          // %
    float m_generation = 0;             // pu
    float m_generationRevenue = 0;      // $
    float m_generationCost = 0;         // $
    float m_startupCost = 0;            // $
    float m_fuelCost = 0;               // $
    float m_pumping = 0;                // pu
    float m_fixedNetExport = 0;         // pu
    float m_estimatedExport = 0;        // pu
    float m_load = 0;                   // pu
    float m_servedLoad = 0;             // pu
    float m_loadPayment = 0;            // $
    float m_unservedLoad = 0;           // pu
    float m_unservedLoadCost = 0;       // $
    float m_outageCapacity = 0;         // MW
    float m_maintenanceCapacity = 0;    // MW
    float m_ownerSpillage = 0;          // MW, owners
    float m_netLoad = 0;                // pu
    float m_spillage = 0;               // MW
    float m_dumpEnergy = 0;             // pu, system

    // Start of an hour: every scalar to 0; the two per-emission-type vectors
    // keep their length.
    void Reset() {
        std::vector<float> amount = std::move(m_emissionAmount);
        std::vector<float> cost = std::move(m_emissionCost);
        *this = HourlyResultBlock{};
        m_emissionAmount = std::move(amount);
        m_emissionCost = std::move(cost);
    }
    // Both vectors to `types` zeros (no allocation once they have the length).
    void ZeroEmissions(int types) {
        m_emissionAmount.resize(static_cast<std::size_t>(types > 0 ? types : 0));
        m_emissionCost.resize(m_emissionAmount.size());
        std::fill(m_emissionAmount.begin(), m_emissionAmount.end(), 0.0f);
        std::fill(m_emissionCost.begin(), m_emissionCost.end(), 0.0f);
    }
};
