// ASOffer: one resource's offer of one ancillary service: whether it is
// offered, its price and its amount, then the dispatch's working values;
// ASResource: a unit's offers; ASAreaSettings: a zone's requirement inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ASOffer {
    bool m_available = true;
    float m_price = 0;                    // BidPrice($/MWh)
    float m_amount = 0;                   // BidAmount, MW
    std::int32_t m_column = -1;           // filled by the dispatch
    float m_award = 0;
    float m_cost = 0;
    std::int32_t m_flag = 0;
};

// The ancillary-service record of one thermal, hydro or pumped-storage unit:
// its offers, one per modelled service position.
struct ASResource {
    std::vector<ASOffer> m_offers;
    bool m_offlineReserve = false;  // cleared before a commitment; no step sets it
};

// The ancillary-service inputs of one load area, region or combined
// area/region (AreaRegionAS rows), one entry per service type code 0..5
// (RDR, FDR, RUR, SR, NSR, FUR), and its hourly shape adders. Every zone
// element carries them.
struct ASAreaSettings {
    bool m_asEnforce[6] = {};
    float m_asBaseLoadPercent[6] = {};
    float m_asGenerationPercent[6] = {};
    float m_asMWReserve[6] = {};
    bool m_asLargestOnLineUnit[6] = {};
    float m_asCapMultiplier[6] = {};
    bool m_asShapeAdderFlag[6] = {};
    float m_asShapeAdderMultiplier[6] = {};
    std::vector<float> m_asShape[6];       // 8784 hours once a shape applies
    std::string m_asShapeFile[6];
    std::int32_t m_asShapeAdderID[6] = {-1, -1, -1, -1, -1, -1};
};
