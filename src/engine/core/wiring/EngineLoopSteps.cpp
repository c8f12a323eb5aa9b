/*
 * Hands each step of the time loops to the free function, updater or model that does the work and
 * passes back a status, where 0 means success. An output accumulator, a bid mark-up model and a
 * look-ahead are kept for each data object, found by the object's address, so stage copies do not
 * mix their state. Two mutexes guard those maps, and only while an entry is looked up or made.
 * Dispatch passes also receive a hooks object, through which they call back for outages, hourly
 * resources, delivery factors and the reserve margin.
 */
#include "engine/core/wiring/EngineLoopSteps.h"

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/core/wiring/AccumulatorInputs.h"
#include "engine/elements/hourly/DeliveryFactors.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/pipeline/BidMarkupModel.h"
#include "engine/pipeline/NewLookAhead.h"
#include "engine/pipeline/MultiPeriod.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/hydro/DailyUpdater.h"
#include "engine/hydro/EnergyStorageSchedule.h"
#include "engine/hydro/HydroServices.h"
#include "engine/network/service/NetworkLease.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

// Every unit of a kind passes its monthly series check; false at the first
// unit that does not (it has logged why).
template <class Unit>
bool CheckUnits(std::vector<Unit>& units) {
    for (Unit& unit : units) {
        if (!unit.CheckMonthlyVariables()) return false;
    }
    return true;
}

}  // namespace

// The && chain stops at the first kind with a failing unit, so later kinds are then not checked at
// all. Virtual bids count only when m_marketType is 1; for another value the last term is true
// without looking at them.
int EngineLoopSteps::CheckMonthlyVariables(TQData& data) {
    const bool ok = CheckUnits(data.TGenV) && CheckUnits(data.HydroGenV) && CheckUnits(data.PSGenV) &&
                    CheckUnits(data.HourlyResourceV) && CheckUnits(data.EnergyStorageV) &&
                    CheckUnits(data.PHEVLoadV) && CheckUnits(data.CAESV) &&
                    (data.TQControl.m_marketType != 1 || CheckUnits(data.VirtualBidV));
    return ok ? 0 : 1;
}

int EngineLoopSteps::SampleTrial(TQData& data, int trial) { return data.DrawTrial(trial); }
// The leading :: picks the free function. Without it the name would find this member first and the
// call would recurse without end; the same holds for the other forwards below that share a name
// with their callee.
int EngineLoopSteps::CalcAreaBranchLosses(TQData& data) { return ::CalcAreaBranchLosses(data); }
int EngineLoopSteps::UpdateAnnualData(TQData& data) { return data.UpdateAnnualData(); }
int EngineLoopSteps::UpdateMonthlyData(TQData& data) { return data.UpdateMonthlyData(); }
namespace {

CalendarDate ClockDay(const TQData& data) { return CalendarDate(data.m_year, data.m_month, data.m_day); }

// Shared by the loop step and the dispatch hook, so both redraw through the same updater call for
// the clock's day.
int RedrawOutages(TQData& data) {
    EngineHourlyCallees callees;
    return TQHourlyUpdater().updateMonteCarloOutages(data, callees, ClockDay(data));
}

}  // namespace

EngineLoopSteps::EngineLoopSteps() {
    // The accumulator accounts an energy-storage hour with the storage schedules.
    TQOutputAccumulator::SetEnergyStorageHourStep(&EnergyStorage_CalcHour);
}
// Defined here and not in the header, because the unique_ptr maps need the full types of the
// accumulator and the models to delete them, and the header only forward-declares these.
EngineLoopSteps::~EngineLoopSteps() = default;

// The lock covers both look-up and creation, so two stage threads asking at once cannot make two
// accumulators for one object. The reference stays valid after the lock is released, since
// inserting into a std::map moves no existing entry and the accumulator itself sits on the heap.
TQOutputAccumulator& EngineLoopSteps::AccumulatorOf(TQData& data) {
    std::lock_guard<std::mutex> lock(m_accumulatorMutex);
    std::unique_ptr<TQOutputAccumulator>& slot = m_accumulators[&data];
    if (!slot) slot = std::make_unique<TQOutputAccumulator>(data);
    return *slot;
}

// Runs again for a later year on the same accumulator, where ResetYearlySums clears the sums of
// the year before. The pointer is set before the data object opens its files, so that code can
// already reach the accumulator.
int EngineLoopSteps::OpenOutputFiles(TQData& data) {
    TQOutputAccumulator& accumulator = AccumulatorOf(data);
    accumulator.Bind(data);
    accumulator.Prepare();
    accumulator.ResetYearlySums();
    data.m_outputAccumulator = &accumulator;
    return data.OpenOutputFiles();
}

int EngineLoopSteps::AccumulateHour(TQData& data, bool finalPass) {
    TQOutputAccumulator& accumulator = AccumulatorOf(data);
    // Stage copies that write no files read their hour results here too.
    data.m_outputAccumulator = &accumulator;
    // Must come before run, which works on the inputs placed in the accumulator here.
    FillAccumulatorInputs(data, accumulator);
    // Buses, units, transmission and zones; a final pass adds the yearly
    // sums and the Monte Carlo rows.
    if (accumulator.run(finalPass) != 0) return 1;
    // The extra commitment of the hour, which the commitment stage looks up.
    if (finalPass && data.m_instanceName == "DispatchData") {
        // Each unit at its generator price of the hour, as the results give it.
        const auto& units = accumulator.m_units[std::size_t(kUnitThermal)];
        // Prices keep the order of the thermal units: units at 20, 25 and 30 give {20, 25, 30}, so
        // position i is the price of unit i.
        std::vector<float> prices(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) prices[i] = units[i].m_lmp;
        ::IdentifyExtraCommitment(data, &prices);
    }
    return 0;
}

int EngineLoopSteps::UpdateRegionsMonthly(TQData& data) {
    ::UpdateRegionsMonthly(data, data.m_month, data.m_year);
    return 0;
}

int EngineLoopSteps::ApplyBranchMaintenance(TQData& data) {
    return TQHourlyUpdater().applyBranchMaintenance(data, 1);
}

int EngineLoopSteps::UpdateHourlyData(TQData& data) { return TQHourlyUpdater::Run(data, ClockDay(data), data.m_hour); }
// A failed hand-off returns 1 before any banked energy is copied, so the loop state then keeps its
// earlier values.
int EngineLoopSteps::HandOff(TQData& data) {
    if (TQHourlyUpdater::RunHandOff(data) != 0) return 1;
    // The banked hydro energy at the end of the day, which the day's end
    // carries into the next day's start.
    if (data.m_hour == 24) {
        std::vector<HydroLoopState>& loops = data.m_loopState.m_hydro;
        const std::vector<HydroHourState>& hours = data.m_hourlyState.m_hydro;
        // The loop state is sized to the hydro units, but the copy stops at the shorter list. With
        // 5 units and 3 hourly states, entries 0 to 2 are updated, while 3 and 4 keep what they
        // held or the default if resize has just added them.
        loops.resize(data.HydroGenV.size());
        for (std::size_t i = 0; i < loops.size() && i < hours.size(); ++i) loops[i].m_bankedEnergyEnd = hours[i].m_bankedEnergy;
    }
    return 0;
}
int EngineLoopSteps::UpdateHourlyResource(TQData& data) {
    return TQHourlyUpdater().updateHourlyResource(data, ClockDay(data));
}
int EngineLoopSteps::WriteOutputHeaders(TQData& data) { return data.WriteOutputHeaders(); }
int EngineLoopSteps::WriteHourlyOutput(TQData& data) { return data.WriteHourlyOutput(); }
int EngineLoopSteps::WriteYearlySummaries(TQData& data) { return data.WriteYearlySummaries(); }
int EngineLoopSteps::CloseOutputFiles(TQData& data) { return data.CloseOutputFiles(); }

int EngineLoopSteps::CalcPSSELoadDistribution(TQData& data) { return ::CalcPSSELoadDistribution(data); }
int EngineLoopSteps::RegisterPlantToAreaAndRegion(TQData& data) { return ::RegisterPlantToAreaAndRegion(data); }
int EngineLoopSteps::ApplyCommitAll(TQData& data) { return ::ApplyCommitAll(data); }
// The step interface wants a status, so this gives 0 once the free function has returned;
// SetTransmissionLimits and ApplyConditionalConstraints do the same.
int EngineLoopSteps::InitializeCommitStatus(TQData& data) {
    ::InitializeCommitStatus(data);
    return 0;
}
int EngineLoopSteps::UpdateCommitHistory(TQData& data) { return ::UpdateCommitHistory(data); }
int EngineLoopSteps::SetTransmissionLimits(TQData& data) {
    ::SetTransmissionLimits(data);
    return 0;
}
int EngineLoopSteps::ApplyConditionalConstraints(TQData& data) {
    ::ApplyConditionalConstraints(data);
    return 0;
}
int EngineLoopSteps::PrepareQuickStartUnits(TQData& data) { return ::PrepareQuickStartUnits(data); }
int EngineLoopSteps::QuickStartReDispatch(TQData& data) { return ::QuickStartReDispatch(data); }

// Same work as the loop step of this name, reached from inside a dispatch pass through the hooks.
int EngineDispatchHooks::UpdateHourlyResource(TQData& data) {
    return TQHourlyUpdater().updateHourlyResource(data, ClockDay(data));
}

int EngineLoopSteps::UCEDForEnergyAndAS(TQData& data) { return ::UCEDForEnergyAndAS(data, m_dispatchHooks); }
int EngineLoopSteps::RunMultiPeriodSimulation(TQData& data) { return ::RunMultiPeriodSimulation(data); }
int EngineLoopSteps::RunUnitCommitment(TQData& data) { return ::RunUnitCommitment(data, m_dispatchHooks); }
int EngineLoopSteps::RunEconomicDispatch(TQData& data) { return ::RunEconomicDispatch(data, m_dispatchHooks); }
int EngineLoopSteps::RunLookAheadDispatch(TQData& data) { return ::RunLookAheadDispatch(data, m_dispatchHooks); }
// The times and the row count are asked for without a data object, so they are not split by stage
// copy. True tells the caller that the three outputs were filled.
bool EngineLoopSteps::DispatchStepFigures(double& flowSeconds, double& priceSeconds, long long& rows) {
    const DispatchStepTimes times = GetDispatchStepTimes();
    flowSeconds = times.flowSeconds;
    priceSeconds = times.priceSeconds;
    rows = GetViolationRowCount();
    return true;
}

// The sign is tested before the cast, as -1 would turn into a huge unsigned index. An index
// outside the buses gives 0: with 3 buses, both -1 and 3 return 0.0.
float EngineLoopSteps::BusLMP(const TQData& data, int busIndex) {
    return busIndex >= 0 && static_cast<std::size_t>(busIndex) < data.BusV.size()
               ? data.BusV[static_cast<std::size_t>(busIndex)].m_lmp
               : 0.0f;
}
int EngineDispatchHooks::UpdateMonteCarloOutages(TQData& data) { return RedrawOutages(data); }
int EngineDispatchHooks::CalcDeliveryFactors(TQData& data) { return CalcDispatchDeliveryFactors(data); }
// The pointer is set by OpenOutputFiles or AccumulateHour; while it is still null there is nothing
// to compute from and the hook reports 0.
int EngineDispatchHooks::CalcReserveMargin(TQData& data) {
    return data.m_outputAccumulator != nullptr ? data.m_outputAccumulator->calcReserveMargin() : 0;
}
int EngineLoopSteps::UpdateMonteCarloOutages(TQData& data) { return RedrawOutages(data); }

int EngineLoopSteps::CheckCommitmentReserve(TQData& data) { return ::CheckCommitmentReserve(data); }
int EngineLoopSteps::InitializeASSchedule(TQData& data) { return data.TQASSchedule.Initialize(data); }

int EngineLoopSteps::HydroPSDispatch(TQData& data) { return HydroPSDispatchStep(data); }
int EngineLoopSteps::PHEVDispatch(TQData& data) { return PHEVDispatchStep(data); }
int EngineLoopSteps::AdjustPSPriceDay(TQData& data) { return AdjustPSPriceDayStep(data); }
int EngineLoopSteps::HydroReDispatchDay(TQData& data) { return HydroReDispatchDayStep(data); }
int EngineLoopSteps::UpdateDailyData(TQData& data) { return DailyUpdater::update(ClockDay(data), data); }

// A new model gets its zone arrays while the lock is still held, so no other thread can obtain it
// before that call has finished.
BidMarkupModel& EngineLoopSteps::BidMarkupOf(const TQData& data) {
    std::lock_guard<std::mutex> lock(m_modelMutex);
    std::unique_ptr<BidMarkupModel>& slot = m_bidMarkupModels[&data];
    if (!slot) {
        slot = std::make_unique<BidMarkupModel>();
        slot->AllocateZoneArrays(data);
    }
    return *slot;
}

// Unlike BidMarkupOf, this makes the object without any set-up; InitializeLookAhead does that with
// the year.
NewLookAhead& EngineLoopSteps::LookAheadOf(const TQData& data) {
    std::lock_guard<std::mutex> lock(m_modelMutex);
    std::unique_ptr<NewLookAhead>& slot = m_lookAheads[&data];
    if (!slot) slot = std::make_unique<NewLookAhead>();
    return *slot;
}

// On the first call for an object the arrays are allocated while the model is made and then once
// more here; the status returned is that of the second call.
int EngineLoopSteps::AllocateBidMarkupZoneArrays(TQData& data) { return BidMarkupOf(data).AllocateZoneArrays(data); }
// The model gets these steps to call back into during the hour. The model mutex is already
// released by then, which matters because std::mutex cannot be locked twice by one thread and a
// callback may ask for a model again.
int EngineLoopSteps::RunBidMarkupHour(TQData& data) { return BidMarkupOf(data).RunHour(data, *this); }
int EngineLoopSteps::InitializeLookAhead(TQData& data, int year) { return LookAheadOf(data).Initialize(data, year); }
int EngineLoopSteps::LookAheadLoadPersistence(TQData& data, int year) {
    return LookAheadOf(data).CalcLoadPersistence(data, year);
}
int EngineLoopSteps::RunLookAheadHour(TQData& data, bool firstHourOfYear) {
    return LookAheadOf(data).Run(data, *this, firstHourOfYear);
}
