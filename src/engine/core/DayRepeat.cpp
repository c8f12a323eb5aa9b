// Unit state around runs, hours and repeated days: the start-of-run
// preparation, the hour record of the pipeline stages, and the three steps
// around a repeated day (store the end of a pass, prepare the repeat or, in
// the pipeline, type the day's hours, and carry the final state on).
#include <sstream>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/LoopRules.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

namespace {

// A date column that holds a date (an empty column reads as a null date); the
// zero date, 30 December 1899, is a date like any other.
bool HasDate(const OleDateTime& date) { return date.IsValid(); }

// A unit is in service for the run unless it is commissioned after the study
// end or retired before the study start.
template <class Unit>
void MarkInServiceForRun(std::vector<Unit>& units, const OleDateTime& start, const OleDateTime& end) {
    // Both ends are inclusive: a unit commissioned on the study's end date or retired on its start
    // date still serves. A null date sets no limit.
    for (Unit& unit : units) {
        const bool late = HasDate(unit.CommissionDate) && unit.CommissionDate > end;
        const bool gone = HasDate(unit.RetirementDate) && unit.RetirementDate < start;
        unit.InService = !late && !gone;
    }
}

// Thermal units take their initial state: from the data with parameter 79,
// otherwise committed for 999 hours.
void TakeInitialThermalState(TQData& data) {
    const bool fromData = data.TQControl.m_updateInitialCommitment;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalUnit& unit = data.TGenV[i];
        ThermalDispatch& commit = data.m_dispatchRecords.m_thermal[i];
        ThermalLoopState& state = data.m_loopState.m_thermal[i];
        commit.m_commitStatus = fromData ? unit.InitialCommitStatus : kCommitOn;
        unit.HoursInState = fromData ? unit.InitialAccumulateCommitHours : 999;
        // Without initial data the day-start fields keep what they held, for example the off
        // status and -9999 hours that PrepareRun sets for option 4.
        if (fromData) {
            state.m_dayStartStatus = commit.m_commitStatus;
            state.m_dayStartStatusHours = unit.HoursInState;
        }
    }
}

// Banked hydro energy of the day's end becomes the next day's start, with a
// log line for every unit banking more than 0.1.
void CarryBankedHydro(TQData& data, bool withLines) {
    for (std::size_t i = 0; i < data.m_loopState.m_hydro.size(); ++i) {
        HydroLoopState& hydro = data.m_loopState.m_hydro[i];
        // The end value is copied, not cleared, so a second call before the next day is run gives
        // the same start.
        hydro.m_bankedEnergyStart = hydro.m_bankedEnergyEnd;
        if (!withLines || hydro.m_bankedEnergyEnd <= 0.1f) continue;
        std::ostringstream line;
        line << "\t" << data.m_instanceName << " Bank Hydro Energy " << i << "  "
             << data.HydroGenV[i].GeneratorName << "   " << hydro.m_bankedEnergyEnd;
        LogQuiet(line.str());
    }
}

// The level at the day's end becomes the next day's start, and the last hour's output and charging
// are reduced to flags. The 0.000001 limit keeps rounding residue from counting as operation.
void CarryStorage(TQData& data) {
    for (std::size_t i = 0; i < data.m_loopState.m_storage.size() && i < data.EnergyStorageV.size(); ++i) {
        StorageLoopState& storage = data.m_loopState.m_storage[i];
        storage.m_storageDayStart = storage.m_storageEnd;
        storage.m_generatedLastHour = data.EnergyStorageV[i].m_output >= 0.000001f;
        storage.m_chargedLastHour = storage.m_charging >= 0.000001f;
    }
}

// Fits the state lists to the unit lists. resize keeps existing entries, so calling this at the
// head of every step loses no state while the lists keep their length, and the index loops that
// follow stay in range. The dispatch records only grow here.
void SizeLoopState(TQData& data) {
    LoopState& state = data.m_loopState;
    state.m_thermal.resize(data.TGenV.size());
    if (data.m_dispatchRecords.m_thermal.size() < data.TGenV.size()) data.m_dispatchRecords.m_thermal.resize(data.TGenV.size());
    state.m_hydro.resize(data.HydroGenV.size());
    state.m_storage.resize(data.EnergyStorageV.size());
    state.m_caes.resize(data.CAESV.size());
    state.m_psUnit.resize(data.PSGenV.size());
    state.m_psPlant.resize(data.PSPlantV.size());
    state.m_interfaceViolated.resize(data.InterfaceV.size());
}

}  // namespace

// Brings the data object to its state before the first day. Sizing comes first because the later
// loops index the loop state by unit position. The only failure is that of the branch loss
// calculation, which returns 1 before any unit is touched.
int TQData::PrepareRun() {
    ::TQControl& control = TQControl;
    LoopState& state = m_loopState;
    SizeLoopState(*this);
    // One value for each region plus one for each island; a negative island count is taken as
    // none.
    const std::size_t regionIslands =
        RegionV.size() + static_cast<std::size_t>(std::max(0, m_network.m_sysTopo.IslandCount()));
    state.m_regionIslandValues1.assign(regionIslands, 0.0);
    state.m_regionIslandValues2.assign(regionIslands, 0.0);

    state.m_lossesIncluded = control.m_useLossModel;
    m_useEstimatedLosses = control.m_useLossModel;
    if (control.m_useLossModel && m_loopSteps->CalcAreaBranchLosses(*this) != 0) return 1;

    if (m_psOption == 4) {
        // Must stay ahead of TakeInitialThermalState, which replaces status and hours again when
        // the initial commitment is taken from the data.
        for (ThermalLoopState& unit : state.m_thermal) {
            unit.m_dayStartStatus = kCommitOff;
            unit.m_dayStartStatusHours = -9999;
            unit.m_dayStartOutput = 0.0f;
        }
    }

    const OleDateTime start = control.m_startDate.ToOleDateTime();
    const OleDateTime end = control.m_endDate.ToOleDateTime();
    MarkInServiceForRun(TGenV, start, end);
    MarkInServiceForRun(HydroGenV, start, end);
    MarkInServiceForRun(PSGenV, start, end);
    MarkInServiceForRun(HourlyResourceV, start, end);
    MarkInServiceForRun(EnergyStorageV, start, end);
    MarkInServiceForRun(PHEVLoadV, start, end);
    MarkInServiceForRun(CAESV, start, end);
    // In other market types the InService flags of the virtual bids are left as they are.
    if (control.m_marketType == 1) MarkInServiceForRun(VirtualBidV, start, end);
    for (std::size_t i = 0; i < TGenV.size(); ++i) state.m_thermal[i].m_inServiceForRun = TGenV[i].InService;

    TakeInitialThermalState(*this);
    for (HydroLoopState& hydro : state.m_hydro) {
        hydro.m_bankedEnergyEnd = 0.0f;
        hydro.m_bankedEnergyStart = 0.0f;
        hydro.m_lastHourOutput = 0.0f;
    }
    return 0;
}

int TQData::SaveHourUnitState() {
    const int k = TQControl.m_hourIndex;
    // 8784 is 366 * 24, the hours of a leap year. An index outside it stores nothing and is not
    // treated as an error.
    if (k < 0 || k >= 8784) return 0;
    SizeLoopState(*this);
    // The slot is the hour within the day: index 49 gives 49 % 24 = 1. The next day overwrites the
    // same 24 slots.
    const std::size_t slot = static_cast<std::size_t>(k % 24);
    for (std::size_t i = 0; i < TGenV.size(); ++i) {
        ThermalLoopState& unit = m_loopState.m_thermal[i];
        unit.m_hourStatus[slot] = m_dispatchRecords.m_thermal[i].m_commitStatus;
        unit.m_hourValues[slot] = {TGenV[i].m_output, static_cast<float>(TGenV[i].OutageState),
                                   TGenV[i].m_hour.AvailableCap};
    }
    const ::TQControl& control = TQControl;
    // The daily record is taken only from a pass whose result stands. That is the final pass of
    // option 4 when neither coordination nor multi-period is on, or the last coordination pass,
    // which with multi-period must also be in dispatch mode.
    const bool psFinal = m_psOption == 4 && m_finalPass && !control.m_hydroThermalCoordination && !control.m_multiPeriod;
    const bool htcFinal = control.m_hydroThermalCoordination && control.m_htcPass >= control.m_htcIterations &&
                          (!control.m_multiPeriod || m_dispatchMode);
    if (m_hour == 24 && (psFinal || htcFinal)) {
        for (std::size_t i = 0; i < TGenV.size(); ++i) {
            ThermalLoopState& unit = m_loopState.m_thermal[i];
            // 366 entries hold a leap year. The entry is the day counted from 0, so hour index 47,
            // the end of the second day, goes to 47 / 24 = 1.
            if (unit.m_dailyValues.size() < 366) unit.m_dailyValues.resize(366);
            unit.m_dailyValues[static_cast<std::size_t>(k / 24)] = {
                static_cast<float>(TGenV[i].HoursInState),
                static_cast<float>(m_dispatchRecords.m_thermal[i].m_commitStatus), TGenV[i].m_output};
        }
    }
    return 0;
}

// Closes one pass of a day. What is carried on depends on whether the day will be run again: with
// option 4, only the final pass moves storage and compressed-air levels forward.
int TQData::StoreDayEndState() {
    SizeLoopState(*this);
    if (m_psOption != 4 || m_finalPass) {
        CarryBankedHydro(*this, true);
        // A day that hydro-thermal coordination repeats runs every pass from
        // the same stored energy; its final pass carries the store on
        // (FinishDayRepeat). Carried after an earlier pass, the energy the
        // unit stored that day would be stored a second time.
        if (!TQControl.m_hydroThermalCoordination || m_finalPass) CarryStorage(*this);
        for (CAESUnit& unit : CAESV) unit.m_storageLevelDayStart = unit.m_storageLevel;
    }
    // Under coordination the banked energy moves on after every pass, also the earlier passes of
    // option 4 that skip the block above. After that block it repeats the same copy, and it writes
    // no log lines.
    if (TQControl.m_hydroThermalCoordination) CarryBankedHydro(*this, false);
    if (m_psOption == 4 || TQControl.m_hydroThermalCoordination) {
        // Winds pumped storage back to its energy at the start of the day, so that another pass
        // does not begin with what this one left.
        for (PSUnitLoopState& unit : m_loopState.m_psUnit) unit.m_energy = unit.m_dayStartEnergy;
    }
    return 0;
}

// Does one of two jobs. With look-ahead logic it builds the day's net load, types its 24 hours and
// returns without touching unit state. Otherwise it counts the pass and puts thermal units,
// branches and interface flags back to the start of the day.
int TQData::PrepareDayRepeat() {
    ::TQControl& control = TQControl;
    SizeLoopState(*this);
    if (control.m_lookAheadLogic) {
        // Hour typing of the day by net load, for the pipeline stages.
        LoopState& state = m_loopState;
        // Index of the day's first hour in the year's series: 1 February is day 32, so (32 - 1) *
        // 24 = 744.
        const int d0 = (DayOfYear(m_year, m_month, m_day) - 1) * 24;
        if (d0 < 0 || d0 + 24 > 8784) return 0;
        std::array<float, 24> netLoad{};
        for (int h = 0; h < 24; ++h) {
            const std::size_t at = static_cast<std::size_t>(d0 + h);
            state.m_hydroHourly[at] = 0.0f;
            state.m_psHourly[at] = 0.0f;
            for (std::size_t i = 0; i < HydroGenV.size(); ++i) {
                const HydroUnit& unit = HydroGenV[i];
                if (!unit.InService) continue;
                // A unit with a monthly P value takes its hourly output from the loop state,
                // scaled by the base MVA to match the MW of the series. Other units use their
                // yearly series, and hours beyond its end count as 0.
                const bool redispatched = unit.GetMonthlyPValue(m_month) >= 0.000001f;
                const float mw = redispatched && i < state.m_hydro.size()
                                     ? state.m_hydro[i].m_hourOutput[static_cast<std::size_t>(h)] * control.m_baseMVA
                                     : (at < unit.m_yearHourly.size() ? unit.m_yearHourly[at] : 0.0f);
                state.m_hydroHourly[at] += mw;
            }
            for (std::size_t i = 0; i < PSGenV.size(); ++i) {
                const PumpedStorageUnit& unit = PSGenV[i];
                if (unit.InService && at < unit.m_yearHourly.size()) state.m_psHourly[at] += unit.m_yearHourly[at];
            }
            float systemLoad = 0.0f;
            for (const LoadArea& area : LoadAreaV) {
                // Load of external regions is left out; an area without a region position counts
                // as internal.
                const bool external = area.m_regionPosition >= 0 &&
                                      RegionV[static_cast<std::size_t>(area.m_regionPosition)].m_externalSys;
                if (!external && at < area.m_hourlyLoad.size()) systemLoad += area.m_hourlyLoad[at];
            }
            // A load of 1000 with hydro 150, pumped storage 50 and other 100 leaves 700. Hydro and
            // pumped storage were summed afresh above, but m_otherHourly is only read, so it must
            // be filled before this call.
            const float net = systemLoad - state.m_hydroHourly[at] - state.m_psHourly[at] - state.m_otherHourly[at];
            state.m_netLoadHourly[at] = net;
            netLoad[static_cast<std::size_t>(h)] = net;
        }
        // Classification takes the whole day at once, so it waits until all 24 net loads are
        // known.
        const std::array<int, 24> types = ClassifyDayHours(netLoad);
        for (int h = 0; h < 24; ++h) state.m_hourType[static_cast<std::size_t>(d0 + h)] = types[static_cast<std::size_t>(h)];
        return 0;
    }

    if (!control.m_hydroThermalCoordination) {
        m_finalPass = true;
    } else {
        // The counter is raised before the test: with 3 iterations, the call that takes it from 2
        // to 3 marks the final pass. Without coordination the repeat is itself the final pass.
        ++control.m_htcPass;
        m_finalPass = control.m_htcPass >= control.m_htcIterations;
    }
    const CalendarDate& start = control.m_startDate;
    // On the first study day no earlier day has gone through FinishDayRepeat to fill the day-start
    // fields, so the initial state is taken once more.
    if (m_year == start.GetYear() && m_month == start.GetMonth() && m_day == start.GetDay()) {
        TakeInitialThermalState(*this);
    } else {
        for (std::size_t i = 0; i < TGenV.size(); ++i) {
            const ThermalLoopState& unit = m_loopState.m_thermal[i];
            m_dispatchRecords.m_thermal[i].m_commitStatus = unit.m_dayStartStatus;
            TGenV[i].HoursInState = unit.m_dayStartStatusHours;
            TGenV[i].m_output = unit.m_dayStartOutput;
        }
    }
    for (Branch& branch : BranchV) {
        // The previous pass may have changed the availability flags; the saved copies give the
        // repeat the same starting point.
        branch.m_availablePrevPass = branch.m_savedAvailable1;
        branch.m_availableThisHour = branch.m_savedAvailable2;
    }
    // Violations found in the earlier pass must not count in the repeat.
    for (std::array<bool, 2>& flags : m_loopState.m_interfaceViolated) flags = {false, false};
    return 0;
}

// Turns the state after the day's last pass into the start of the next day. PrepareDayRepeat reads
// these thermal fields back when that next day is repeated, so they must not be refreshed between
// its passes.
int TQData::FinishDayRepeat() {
    SizeLoopState(*this);
    for (std::size_t i = 0; i < TGenV.size(); ++i) {
        ThermalLoopState& unit = m_loopState.m_thermal[i];
        unit.m_dayStartStatus = m_dispatchRecords.m_thermal[i].m_commitStatus;
        unit.m_dayStartStatusHours = TGenV[i].HoursInState;
        unit.m_dayStartOutput = TGenV[i].m_output;
    }
    for (std::size_t i = 0; i < HydroGenV.size(); ++i) m_loopState.m_hydro[i].m_lastHourOutput = HydroGenV[i].m_output;
    CarryBankedHydro(*this, true);
    // StoreDayEndState may already have carried the store after the final pass. Copying the same
    // end values again leaves the same result.
    CarryStorage(*this);
    return 0;
}
