// SummaryResultBlock: the yearly result sums of a load area or region, added
// to once per written hour by the output accumulator and turned into the
// yearly summary blocks. Units: pu of the MVA base, $, $/MWh as marked.
// Plain record; copies are deep.
#pragma once

struct SummaryResultBlock {
    float m_avgLmpByLoadSum = 0;            // $/MWh
    float m_lmpCongestionSum = 0;           // $/MWh
    float m_lmpLossSum = 0;                 // $/MWh
    float m_generationSum = 0;              // pu
    float m_generationRevenueSum = 0;       // $
    float m_servedLoadSum = 0;              // pu
    float m_loadPaymentSum = 0;             // $
    float m_unservedLoadSum = 0;            // pu
    float m_unservedLoadCostSum = 0;        // $
    float m_loadSum = 0;                    // pu
    float m_generationCostSum = 0;          // $
    float m_startupCostSum = 0;             // $
    float m_fuelCostSum = 0;                // $
    float m_pumpingSum = 0;                 // pu
    float m_loadCongestionPayment = 0;      // $
    float m_lossPayment = 0;                // $
    float m_generatorCongestionPayment = 0; // $
    float m_spillageSum = 0;                // MW
    float m_netLoadSum = 0;                 // pu

    // Start of a year or trial: every sum to 0.
    void ResetSums() { *this = SummaryResultBlock{}; }
};
