// Start of a trial: the per-trial values of regions and load areas, the
// units' monthly series check and start values, the interfaces' limit rows,
// and in a Monte Carlo run the trial's draws.
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

int TQData::InitTrial(int trial) {
    LoopState& state = m_loopState;
    state.m_regionTrialValues.assign(RegionV.size(), {});
    state.m_areaTrialValues.assign(LoadAreaV.size(), {});
    for (LoadArea& area : LoadAreaV) {
        area.m_mcDraw = 0.0;
        area.m_mcLoadFactor = 1.0;
    }

    if (m_loopSteps->CheckMonthlyVariables(*this) != 0) return 1;
    state.m_thermal.resize(TGenV.size());
    for (ThermalUnit& unit : TGenV) unit.HoursInState = -9999;
    state.m_storage.resize(EnergyStorageV.size());
    for (std::size_t i = 0; i < EnergyStorageV.size(); ++i) {
        StorageLoopState& unit = state.m_storage[i];
        unit.m_storageDayStart = EnergyStorageV[i].InitialStorage;
        unit.m_generatedLastHour = true;
        unit.m_chargedLastHour = true;
    }
    state.m_caes.resize(CAESV.size());
    for (std::size_t i = 0; i < CAESV.size(); ++i) {
        const CAESUnit& unit = CAESV[i];
        state.m_caes[i].m_trialStartStorage = unit.MaxPumpPrice / unit.m_pumpRequired * unit.InitialStorage;
        state.m_caes[i].m_trialStartPrice = unit.MaxPumpPrice;
    }
    for (Interface& item : InterfaceV) item.ResetLimitRows();

    if (!TQControl.m_monteCarlo) return 0;
    return m_loopSteps->SampleTrial(*this, trial);
}
