// The callees of the post-load preparation and the time loops in the engine
// program: each operation whose subsystem is built calls it; the others keep
// the placeholder behaviour (PlaceholderLoopSteps).
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "engine/core/LoopSteps.h"
#include "engine/core/wiring/EngineEmissionSteps.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/ReserveSteps.h"

class TQOutputAccumulator;
class BidMarkupModel;
class NewLookAhead;

// The dispatch's hooks as the engine wires them: the commitment reserve, the
// hourly resources and the Monte Carlo redraw of the hour from the hourly
// driver; every other hook keeps its placeholder.
class EngineDispatchHooks final : public CommitmentReserveHooks {
public:
    int UpdateHourlyResource(TQData& data) override;
    int UpdateMonteCarloOutages(TQData& data) override;
    int CalcReserveMargin(TQData& data) override;
    // Loss model: the delivery factors after a solve at the start-date hour.
    int CalcDeliveryFactors(TQData& data) override;
};

class EngineLoopSteps : public PlaceholderLoopSteps {
public:
    EngineLoopSteps();
    ~EngineLoopSteps() override;
    int CheckMonthlyVariables(TQData& data) override;
    // Loss model: the areas' branch losses at the start of a run.
    int CalcAreaBranchLosses(TQData& data) override;
    // The Monte Carlo draws of a trial and its trial log.
    int SampleTrial(TQData& data, int trial) override;
    // Emission option 2: the run's emission model.
    EmissionIterationSteps* EmissionSteps() override { return &m_emissionSteps; }
    int AllocateEmissionArrays(TQData& data) override { return m_emissionSteps.Allocate(data); }
    // Emission option 3: the credit costs of the data object's day.
    int UpdateEmissionDaily(TQData& data) override { return EngineEmissionSteps::UpdateDailyCredits(data); }
    int UpdateAnnualData(TQData& data) override;
    int UpdateMonthlyData(TQData& data) override;
    int OpenOutputFiles(TQData& data) override;
    int WriteOutputHeaders(TQData& data) override;
    int WriteHourlyOutput(TQData& data) override;
    int WriteYearlySummaries(TQData& data) override;
    int CloseOutputFiles(TQData& data) override;
    // Element models: regions' monthly values, the hourly driver and hand-off.
    int UpdateRegionsMonthly(TQData& data) override;
    int ApplyBranchMaintenance(TQData& data) override;
    int UpdateHourlyData(TQData& data) override;
    int HandOff(TQData& data) override;
    int UpdateHourlyResource(TQData& data) override;
    int UpdateMonteCarloOutages(TQData& data) override;
    // Hydro, pumped storage and dispatchable loads: the month's schedules
    // and the day's price lines and hydro re-dispatch.
    int HydroPSDispatch(TQData& data) override;
    int PHEVDispatch(TQData& data) override;
    int AdjustPSPriceDay(TQData& data) override;
    int HydroReDispatchDay(TQData& data) override;
    // The daily update of the clock's day.
    int UpdateDailyData(TQData& data) override;
    // Result accumulation of the hour (the accumulator of each data object is
    // made, bound and sized at its first year's files).
    int AccumulateHour(TQData& data, bool finalPass) override;
    // The hour's commitment and dispatch, and the stages' passes.
    int UCEDForEnergyAndAS(TQData& data) override;
    // Parameter 57: the study committed over multi-period horizons.
    int RunMultiPeriodSimulation(TQData& data) override;
    int RunUnitCommitment(TQData& data) override;
    int RunEconomicDispatch(TQData& data) override;
    int RunLookAheadDispatch(TQData& data) override;
    float BusLMP(const TQData& data, int busIndex) override;
    bool DispatchStepFigures(double& flowSeconds, double& priceSeconds, long long& rows) override;
    // Dispatch LP steps.
    int CalcPSSELoadDistribution(TQData& data) override;
    int RegisterPlantToAreaAndRegion(TQData& data) override;
    int ApplyCommitAll(TQData& data) override;
    int InitializeCommitStatus(TQData& data) override;
    int UpdateCommitHistory(TQData& data) override;
    int SetTransmissionLimits(TQData& data) override;
    int ApplyConditionalConstraints(TQData& data) override;
    // Quick start around the dispatch pass of an hour.
    int PrepareQuickStartUnits(TQData& data) override;
    int QuickStartReDispatch(TQData& data) override;
    // The reserve accounts of a dispatch stage's hour.
    int CheckCommitmentReserve(TQData& data) override;
    // The ancillary-service schedule's set-up after loading.
    int InitializeASSchedule(TQData& data) override;
    // The bid mark-up model and the look-ahead commitment of each data object.
    int AllocateBidMarkupZoneArrays(TQData& data) override;
    int RunBidMarkupHour(TQData& data) override;
    int InitializeLookAhead(TQData& data, int year) override;
    int LookAheadLoadPersistence(TQData& data, int year) override;
    int RunLookAheadHour(TQData& data, bool firstHourOfYear) override;

private:
    // The output accumulator of each data object of the run, made at its
    // first year's files (stage threads may ask at once).
    TQOutputAccumulator& AccumulatorOf(TQData& data);
    std::mutex m_accumulatorMutex;
    std::map<const TQData*, std::unique_ptr<TQOutputAccumulator>> m_accumulators;
    // The bid mark-up model and look-ahead commitment of each data object,
    // made at its first use.
    BidMarkupModel& BidMarkupOf(const TQData& data);
    NewLookAhead& LookAheadOf(const TQData& data);
    std::mutex m_modelMutex;
    std::map<const TQData*, std::unique_ptr<BidMarkupModel>> m_bidMarkupModels;
    std::map<const TQData*, std::unique_ptr<NewLookAhead>> m_lookAheads;
    EngineDispatchHooks m_dispatchHooks;
    EngineEmissionSteps m_emissionSteps;
};
