// The state the time loops keep around hours, repeated days, trials and runs,
// beside the element records: the day-start commitment state of each thermal
// unit, the day's hourly histories that a repeated day replays,
// banked hydro energy, storage levels at the start of the day, the price
// lines and hourly prices of pumped storage and compressed air, the saved
// branch and phase-shifter settings of the day, and the hour types of the
// year. One vector per element table, parallel to it (sized by
// TQData::PrepareRun and TQData::InitTrial); copied with the data object.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A thermal unit's commitment status is the dispatch's
// (DispatchRecords::m_thermal), its hours in that status the unit's
// HoursInState; the loops keep their day-start copies.
struct ThermalLoopState {
    std::int32_t m_dayStartStatus = 0;
    std::int32_t m_dayStartStatusHours = 0;
    float m_dayStartOutput = 0.0f;
    bool m_inServiceForRun = true;
    // The day's hourly histories (position hour - 1): the status code and
    // three hour values (output, Monte Carlo outage state, available capacity).
    std::array<std::int32_t, 24> m_hourStatus{};
    std::array<std::array<float, 3>, 24> m_hourValues{};
    // Daily histories of the final pass (position day of year - 1), filled by
    // the stage threads' hour record.
    std::vector<std::array<float, 3>> m_dailyValues;
    // First- and second-stage arrays of the pipeline, by hour of the year:
    // the three hour values and the status code. Sized on first use.
    std::vector<std::array<float, 4>> m_stage1;
    std::vector<std::array<float, 4>> m_stage2;
};

struct HydroLoopState {
    float m_bankedEnergyEnd = 0.0f;    // banked energy at the end of the day
    float m_bankedEnergyStart = 0.0f;  // banked energy at the start of the day
    float m_lastHourOutput = 0.0f;     // output in the last hour of the previous day
    std::array<float, 24> m_hourPrice{};   // under hydro-thermal coordination
    std::array<float, 24> m_hourOutput{};
};

struct StorageLoopState {
    float m_storageEnd = 0.0f;        // storage at the end of the hour
    float m_storageDayStart = 0.0f;
    float m_charging = 0.0f;          // charging of the last hour, MW
    bool m_generatedLastHour = true;
    bool m_chargedLastHour = true;
    // The day schedule's working values (engine/hydro/EnergyStorageSchedule):
    // input and stored energy at the end of each hour (MWh), the input-free
    // hours before the first input of the day and of the next day, and the
    // spill of the last accounted hour.
    std::array<float, 24> m_input{};
    std::array<float, 24> m_level{};
    int m_hoursBeforeInput = 0;
    int m_nextHoursBeforeInput = 0;
    float m_hourSpill = 0.0f;
};

struct CAESLoopState {
    float m_trialStartStorage = 0.0f;  // MaxPumpPrice / PumpRequired x InitialStorage
    float m_trialStartPrice = 0.0f;    // MaxPumpPrice
    float m_pumpLine = 0.0f;           // day price lines
    float m_genLine = 200.0f;
    float m_lastPumpLine = -100.0f;    // previous-adjustment lines
    float m_lastGenLine = -100.0f;
    std::array<float, 24> m_hourPrice{};
};

struct PSUnitLoopState {
    float m_energy = 0.0f;
    float m_dayStartEnergy = 0.0f;
};

struct PSPlantLoopState {
    float m_storageChange = 0.0f;
    float m_storageVolume = 0.0f;
    float m_pumpLine = 0.0f;
    float m_genLine = 200.0f;
    float m_lastPumpLine = -100.0f;
    float m_lastGenLine = -100.0f;
    std::array<float, 24> m_hourPrice{};
    std::vector<float> m_plannedHourly;   // by hour of the year, sized on first use
};

// Plants registered with a region or a load area by the region (load area)
// of their first unit: positions in PSPlantV and ThermalPlantV.
struct PlantRegistration {
    std::int32_t m_psPlantCount = 0;
    std::vector<std::int32_t> m_psPlants;
    std::int32_t m_thermalPlantCount = 0;
    std::vector<std::int32_t> m_thermalPlants;
};

struct LoopState {
    std::vector<PlantRegistration> m_regionPlants;  // parallel to RegionV
    std::vector<PlantRegistration> m_areaPlants;    // LoadAreaV (thermal plants only)
    std::vector<ThermalLoopState> m_thermal;   // parallel to TGenV
    std::vector<HydroLoopState> m_hydro;       // HydroGenV
    std::vector<StorageLoopState> m_storage;   // EnergyStorageV
    std::vector<CAESLoopState> m_caes;         // CAESV
    std::vector<PSUnitLoopState> m_psUnit;     // PSGenV
    std::vector<PSPlantLoopState> m_psPlant;   // PSPlantV
    std::vector<bool> m_hydroInService, m_psInService, m_hourlyInService, m_storageInService,
        m_phevInService, m_caesInService, m_virtualBidInService;
    // Start-of-day phase-shifter settings (InternalShifterV, ExternalShifterV).
    std::vector<double> m_internalShifterDayStart, m_externalShifterDayStart;
    // Two daily violation flags per interface, cleared when a day repeats.
    std::vector<std::array<bool, 2>> m_interfaceViolated;
    // Per-trial values: three per region, six per load area.
    std::vector<std::array<double, 3>> m_regionTrialValues;
    std::vector<std::array<double, 6>> m_areaTrialValues;
    // The system's unserved load of each hour of the day's latest pass, MW;
    // after a first pass it tells the pumped-storage price lines of a shortage.
    std::array<float, 24> m_hourlyUnservedLoad{};
    bool m_branchAvailabilityChanged = false;  // recorded by the hourly update
    bool m_lossesIncluded = false;
    // Per-region-and-island arrays of the run (regions + islands values).
    std::vector<double> m_regionIslandValues1, m_regionIslandValues2;
    // Hour types of the year (1 off-peak, 2 shoulder, 3 peak) and the day's
    // hydro, pumped-storage and net-load MW beside them; the fourth array is
    // the hourly value that the hour typing subtracts besides those two.
    std::vector<std::int32_t> m_hourType = std::vector<std::int32_t>(8784, 0);
    std::vector<float> m_hydroHourly = std::vector<float>(8784, 0.0f);
    std::vector<float> m_psHourly = std::vector<float>(8784, 0.0f);
    std::vector<float> m_netLoadHourly = std::vector<float>(8784, 0.0f);
    std::vector<float> m_otherHourly = std::vector<float>(8784, 0.0f);
};
