// Reserve zones of the one-bus dispatch cases: load areas in regions, every
// unit in the first area; a pumped-storage unit there.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"

// Adds `areas` load areas (area a in region regionOf[a]) to a one-bus case;
// every unit sits in area 0 and region regionOf[0], the bus in area 0.
inline void AddZones(TQData& data, const std::vector<int>& regionOf) {
    int regions = 0;
    for (int r : regionOf) regions = std::max(regions, r + 1);
    data.m_loadAreaCount = int(regionOf.size());
    data.LoadAreaV.resize(regionOf.size());
    data.m_regionCount = regions;
    data.RegionV.resize(std::size_t(regions));
    for (std::size_t a = 0; a < regionOf.size(); ++a) {
        data.LoadAreaV[a].m_loadAreaName = "A" + std::to_string(a);
        data.LoadAreaV[a].m_regionPosition = regionOf[a];
        Region& r = data.RegionV[std::size_t(regionOf[a])];
        r.m_areaPositions.push_back(int(a));
        r.m_areaCount = int(r.m_areaPositions.size());
    }
    for (int r = 0; r < regions; ++r) data.RegionV[std::size_t(r)].m_regionName = "R" + std::to_string(r);
    data.BusV[0].m_loadArea = 0;
    for (ThermalUnit& u : data.TGenV) {
        u.LoadAreaIndex = 0;
        u.RegionIndex = regionOf[0];
    }
    SizeDispatchRecords(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int j = 0; j < data.m_thermalCount; ++j) {
        dr.m_loadAreas[0].m_plants.m_thermalPlants.Append(j);
        dr.m_regions[std::size_t(regionOf[0])].m_plants.m_thermalPlants.Append(j);
    }
}

// Adds one pumped-storage unit in area 0 (after the case's zones exist),
// with its ancillary-service record after the thermal units'.
inline void AddPumpedStorage(TQData& data, float gcap, float pcap, float contribution) {
    data.m_psUnitCount = 1;
    data.PSGenV.resize(1);
    PumpedStorageUnit& p = data.PSGenV[0];
    p.GeneratorName = "PS";
    p.InService = true;
    p.BusID = 1;
    p.GCap = gcap;
    p.PCap = pcap;
    p.ReserveContribution = contribution;
    p.LoadAreaIndex = 0;
    p.RegionIndex = 0;
    p.PlantID = 1;
    data.m_psPlantCount = 1;
    data.PSPlantV.resize(1);
    data.PSPlantV[0].PlantID = 1;
    data.PSPlantV[0].NumUnits = 1;
    data.PSPlantV[0].m_unitIndex = {0};
    data.m_minPSPlantID = data.m_maxPSPlantID = 1;
    data.m_psPlantIndex = {0};
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_loadAreas[0].m_plants.m_psPlants.Append(0);
    const std::size_t services = std::size_t(std::max(0, data.TQControl.m_asTypeCount));
    data.m_asResources.resize(data.TGenV.size() + 1, ASResource{std::vector<ASOffer>(services)});
}
