// PSSELoadRecord: one load of table PSSELoad (MW and MVAr as stored), with
// the position of the bus-load entry of its bus. Stored by value in
// TQData::PSSELoadV (internal loads) and ExternalPSSELoadV (loads of external
// systems), in BusID, LoadID order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PSSELoadRecord {
    std::int32_t m_busID = -1;
    std::string m_loadID;
    std::int32_t m_psseLoadAreaID = -1;
    std::int32_t m_psseLoadZoneID = -1;
    float m_pl = 0.0f, m_ql = 0.0f;          // constant power part
    float m_ip = 0.0f, m_iq = 0.0f;          // constant current part
    float m_yp = 0.0f, m_yq = 0.0f;          // constant admittance part
    float m_totalP = 0.0f;                   // IP + PL + YP
    float m_percentNILA = 0.0f;
    float m_mwAdderNILA = 0.0f;
    std::int32_t m_busLoadEntry = -1;        // position in BusLoadV (internal loads)
    // Set by the contingency reader.
    bool m_outage = false;
    std::vector<float> m_hourlyValues;       // 24 when set
};
