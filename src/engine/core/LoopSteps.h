// The operations of the other engine subsystems that the post-load
// preparation and the time loops call on a data object, one interface so the
// loops can run on recording stand-ins in tests. Every operation returns 0 on
// success and non-zero on failure.
//
// PlaceholderLoopSteps answers each with the engine's placeholder error
// ("Error: <operation> is not available in this build. ", result 1), except
// where the case does not use the feature: the branch maintenance update
// without maintenance windows, the monthly hydro and
// pumped-storage allocation without hydro or pumped-storage units, the
// dispatchable-load schedule without dispatchable loads and the bid mark-up
// model's zone arrays with the model off have nothing to do and succeed. The engine registers an implementation that overrides the
// operations whose subsystem is built.
#pragma once

class TQData;
class EmissionIterationSteps;

class LoopSteps {
public:
    virtual ~LoopSteps() = default;

    // ---- Post-load preparation ----
    virtual int CalcPSSELoadDistribution(TQData& data) = 0;   // each load area's bus loads and shares
    virtual int ApplyBranchMaintenance(TQData& data) = 0;     // availability flags of the clock's day
    virtual int RegisterPlantToAreaAndRegion(TQData& data) = 0;
    virtual int ApplyCommitAll(TQData& data) = 0;
    virtual int InitializeASSchedule(TQData& data) = 0;       // only with ancillary services
    virtual int AllocateEmissionArrays(TQData& data) = 0;     // emission mode 2 or more
    virtual int AllocateBidMarkupZoneArrays(TQData& data) = 0;

    // ---- Trials and runs ----
    // Every unit's check of its monthly series (ends the run when one is
    // empty); resets the current-row indexes.
    virtual int CheckMonthlyVariables(TQData& data) = 0;
    // The Monte Carlo draws of a trial and its trial log (Monte Carlo on).
    virtual int SampleTrial(TQData& data, int trial) = 0;
    virtual int RunMultiPeriodSimulation(TQData& data) = 0;   // parameter 57 on
    virtual int CalcAreaBranchLosses(TQData& data) = 0;       // loss model on, at the run start

    // ---- Years, months and days ----
    virtual int UpdateAnnualData(TQData& data) = 0;
    virtual int InitializeLookAhead(TQData& data, int year) = 0;  // look-ahead hours on
    // The look-ahead's load persistence of the year again (the emission
    // iteration's marginal-rate pass, on its raised loads).
    virtual int LookAheadLoadPersistence(TQData& data, int year) = 0;
    virtual int OpenOutputFiles(TQData& data) = 0;
    virtual int WriteOutputHeaders(TQData& data) = 0;
    virtual int WriteYearlySummaries(TQData& data) = 0;
    virtual int CloseOutputFiles(TQData& data) = 0;
    virtual int UpdateMonthlyData(TQData& data) = 0;
    virtual int UpdateRegionsMonthly(TQData& data) = 0;       // Region::UpdateMonthly of every region
    virtual int HydroPSDispatch(TQData& data) = 0;
    virtual int PHEVDispatch(TQData& data) = 0;
    virtual int UpdateDailyData(TQData& data) = 0;
    virtual int UpdateEmissionDaily(TQData& data) = 0;        // emission mode 3
    virtual int AdjustPSPriceDay(TQData& data) = 0;           // pumped-storage option 4, first pass
    virtual int HydroReDispatchDay(TQData& data) = 0;         // hydro-thermal coordination

    // ---- Hours ----
    virtual int UpdateHourlyData(TQData& data) = 0;
    virtual int InitializeCommitStatus(TQData& data) = 0;
    virtual int RunLookAheadHour(TQData& data, bool firstHourOfYear) = 0;
    virtual int RunBidMarkupHour(TQData& data) = 0;
    virtual int UCEDForEnergyAndAS(TQData& data) = 0;
    virtual int AccumulateHour(TQData& data, bool finalPass) = 0;
    virtual int WriteHourlyOutput(TQData& data) = 0;
    virtual int UpdateCommitHistory(TQData& data) = 0;
    virtual int HandOff(TQData& data) = 0;

    // ---- Hour steps of the pipeline stages ----
    virtual int UpdateHourlyResource(TQData& data) = 0;
    virtual int SetTransmissionLimits(TQData& data) = 0;
    virtual int UpdateMonteCarloOutages(TQData& data) = 0;
    virtual int RunUnitCommitment(TQData& data) = 0;
    virtual int CheckCommitmentReserve(TQData& data) = 0;
    virtual int ApplyConditionalConstraints(TQData& data) = 0;
    virtual int PrepareQuickStartUnits(TQData& data) = 0;
    virtual int QuickStartReDispatch(TQData& data) = 0;
    virtual int RunEconomicDispatch(TQData& data) = 0;
    // The look-ahead commitment's dispatch of a committed hour (the economic
    // dispatch without its loss re-estimate); a stand-in without one runs
    // its economic dispatch.
    virtual int RunLookAheadDispatch(TQData& data) { return RunEconomicDispatch(data); }

    // ---- Emission option 2 ----
    // The emission model's steps of the emission iteration; none where the
    // model is not in the build.
    virtual EmissionIterationSteps* EmissionSteps() { return nullptr; }

    // ---- Values the loops read ----
    virtual float BusLMP(const TQData& data, int busIndex) = 0;  // the hour's LMP at a bus position
    virtual int IslandCount(const TQData& data) = 0;              // islands of the object's topology
    // The run's dispatch step figures for the closing log line: seconds in
    // the flow and the price runs, violation rows added. False where the
    // build keeps none.
    virtual bool DispatchStepFigures(double& /*flowSeconds*/, double& /*priceSeconds*/, long long& /*rows*/) {
        return false;
    }
};

class PlaceholderLoopSteps : public LoopSteps {
public:
    int CalcPSSELoadDistribution(TQData& data) override;
    int ApplyBranchMaintenance(TQData& data) override;
    int RegisterPlantToAreaAndRegion(TQData& data) override;
    int ApplyCommitAll(TQData& data) override;
    int InitializeASSchedule(TQData& data) override;
    int AllocateEmissionArrays(TQData& data) override;
    int AllocateBidMarkupZoneArrays(TQData& data) override;
    int CheckMonthlyVariables(TQData& data) override;
    int SampleTrial(TQData& data, int trial) override;
    int RunMultiPeriodSimulation(TQData& data) override;
    int CalcAreaBranchLosses(TQData& data) override;
    int UpdateAnnualData(TQData& data) override;
    int InitializeLookAhead(TQData& data, int year) override;
    int LookAheadLoadPersistence(TQData& data, int year) override;
    int OpenOutputFiles(TQData& data) override;
    int WriteOutputHeaders(TQData& data) override;
    int WriteYearlySummaries(TQData& data) override;
    int CloseOutputFiles(TQData& data) override;
    int UpdateMonthlyData(TQData& data) override;
    int UpdateRegionsMonthly(TQData& data) override;
    int HydroPSDispatch(TQData& data) override;
    int PHEVDispatch(TQData& data) override;
    int UpdateDailyData(TQData& data) override;
    int UpdateEmissionDaily(TQData& data) override;
    int AdjustPSPriceDay(TQData& data) override;
    int HydroReDispatchDay(TQData& data) override;
    int UpdateHourlyData(TQData& data) override;
    int InitializeCommitStatus(TQData& data) override;
    int RunLookAheadHour(TQData& data, bool firstHourOfYear) override;
    int RunBidMarkupHour(TQData& data) override;
    int UCEDForEnergyAndAS(TQData& data) override;
    int AccumulateHour(TQData& data, bool finalPass) override;
    int WriteHourlyOutput(TQData& data) override;
    int UpdateCommitHistory(TQData& data) override;
    int HandOff(TQData& data) override;
    int UpdateHourlyResource(TQData& data) override;
    int SetTransmissionLimits(TQData& data) override;
    int UpdateMonteCarloOutages(TQData& data) override;
    int RunUnitCommitment(TQData& data) override;
    int CheckCommitmentReserve(TQData& data) override;
    int ApplyConditionalConstraints(TQData& data) override;
    int PrepareQuickStartUnits(TQData& data) override;
    int QuickStartReDispatch(TQData& data) override;
    int RunEconomicDispatch(TQData& data) override;
    float BusLMP(const TQData& data, int busIndex) override;
    int IslandCount(const TQData& data) override;
};
