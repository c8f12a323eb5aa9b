// PostContingencyEvent: one event of the single-hour post-contingency analysis
// (run mode 1): the circuits it switches, the unit capacity changes, the load
// transfers and the branches whose flows are reported. Plain records, stored
// by value; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PostContingencyCircuit {
    std::int32_t m_branchID = 0;
    std::int32_t m_fromBus = 0;
    std::int32_t m_toBus = 0;
    std::string m_ckt;
    bool m_close = false;              // true closes the branch, false opens it
};

struct PostContingencyUnit {
    std::int32_t m_generatorType = 0;
    std::int32_t m_bus = 0;
    std::string m_unitID;
    std::int32_t m_capChangeUnit = 0;  // 1 percent of capacity, 2 MW
    double m_capChangeInPer = 0.0;
    double m_capChangeInMW = 0.0;
};

struct PostContingencyLoad {
    std::int32_t m_busID = 0;
    std::int32_t m_toBusID = 0;
    double m_loadChangeInPer = 0.0;    // share of the load at m_busID moved to m_toBusID
};

struct PostContingencyEvent {
    std::int32_t m_id = 0;
    std::string m_name;
    std::string m_description;
    std::int32_t m_circuitCount = 0;
    std::int32_t m_unitCount = 0;
    std::int32_t m_loadCount = 0;
    std::int32_t m_monitoredBranchCount = 0;
    std::string m_monTerrName;         // "[N/A]" without a monitored territory
    double m_frequency = 0.0;
    double m_duration = 0.0;
    std::vector<PostContingencyCircuit> m_circuits;
    std::vector<PostContingencyUnit> m_units;
    std::vector<PostContingencyLoad> m_loads;
    std::vector<std::int32_t> m_monitoredBranchIDs;
};
