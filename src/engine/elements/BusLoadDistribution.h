// BusLoadDistribution: a named way of sharing each load area's load over its
// buses (tables BusLoadDistDef and BusLoadDist), selected by month and
// time-of-use period; the last entry, "BASE", is the case's own bus loads.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

struct BusLoadDistribution {
    std::string m_name;
    std::vector<int> m_months;               // parallel to m_touPeriods: one per BusLoadDistDef row
    std::vector<int> m_touPeriods;           // 1 peak, 2 off-peak
    bool m_active = false;
    std::unordered_map<int, float> m_busLoad;    // BusID -> distribution load (MW)
    std::vector<std::vector<float>> m_gsfRows;   // filled by the network model
    std::vector<float> m_areaLoad;           // one per load area
    std::unordered_map<int, float> m_busFactor;  // BusID -> share of its area's load
};
