/*
 * Stands in for the steps that the time loops call through LoopSteps. Nearly every step logs one
 * error line through NotAvailable and returns 1, and the caller decides whether that ends the run
 * of hours. Four steps first check whether the case has anything for them to do and return 0 if
 * not. BusLMP and IslandCount return plain values and log nothing. With these steps RunHoursOfDay
 * ends in hour 1, because UpdateHourlyData is the first step it calls.
 */
#include "engine/core/LoopSteps.h"

#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"

namespace {

// The result is positive on purpose of the callers' tests: some hour steps check for a value above
// 0 and others for any nonzero value, and 1 counts as a failure in both.
int NotAvailable(const char* operation) {
    LogError(std::string(operation) + " is not available in this build.");
    return 1;
}

}  // namespace

int PlaceholderLoopSteps::CalcPSSELoadDistribution(TQData&) { return NotAvailable("TQData::CalcPSSELoadDistribution"); }
// Both settings must be 0 for the update to pass; either one alone is enough to make it fail.
int PlaceholderLoopSteps::ApplyBranchMaintenance(TQData& data) {
    // Without maintenance windows the update has nothing to do.
    if (data.TQControl.m_hasBranchMaintenance == 0 && data.TQControl.m_hasBranchMER == 0) return 0;
    return NotAvailable("TQHourlyUpdater::applyBranchMaintenance");
}
int PlaceholderLoopSteps::RegisterPlantToAreaAndRegion(TQData&) {
    return NotAvailable("TQData::RegisterPlantToAreaAndRegion");
}
int PlaceholderLoopSteps::ApplyCommitAll(TQData&) { return NotAvailable("TQData::ApplyCommitAll"); }
int PlaceholderLoopSteps::InitializeASSchedule(TQData&) { return NotAvailable("ASSchedule::Initialize"); }
int PlaceholderLoopSteps::AllocateEmissionArrays(TQData&) {
    return NotAvailable("EmissionModel::AllocateMemoryForEMVar");
}
// Zone arrays matter only to the bid mark-up model, so a case without it passes.
int PlaceholderLoopSteps::AllocateBidMarkupZoneArrays(TQData& data) {
    if (!data.TQControl.m_bidMarkupModel) return 0;
    return NotAvailable("BidMarkupModel::AllocateZoneArrays");
}
int PlaceholderLoopSteps::CheckMonthlyVariables(TQData&) { return NotAvailable("The units' monthly series check"); }
int PlaceholderLoopSteps::SampleTrial(TQData&, int) { return NotAvailable("Monte Carlo outage sampling"); }
int PlaceholderLoopSteps::RunMultiPeriodSimulation(TQData&) {
    return NotAvailable("TQData::RunMultiPeriodSimulation");
}
int PlaceholderLoopSteps::CalcAreaBranchLosses(TQData&) { return NotAvailable("LossModel::CalcAreaBranchLosses"); }
int PlaceholderLoopSteps::UpdateAnnualData(TQData&) { return NotAvailable("TQData::UpdateAnnualData"); }
int PlaceholderLoopSteps::InitializeLookAhead(TQData&, int) { return NotAvailable("NewLookAhead::Initialize"); }
int PlaceholderLoopSteps::LookAheadLoadPersistence(TQData&, int) {
    return NotAvailable("NewLookAhead::CalcLoadPersistence");
}
int PlaceholderLoopSteps::OpenOutputFiles(TQData&) { return NotAvailable("TQData::OpenOutputFiles"); }
int PlaceholderLoopSteps::WriteOutputHeaders(TQData&) { return NotAvailable("TQData::WriteOutputHeaders"); }
int PlaceholderLoopSteps::WriteYearlySummaries(TQData&) { return NotAvailable("TQData::WriteYearlySummaries"); }
int PlaceholderLoopSteps::CloseOutputFiles(TQData&) { return NotAvailable("TQData::CloseOutputFiles"); }
int PlaceholderLoopSteps::UpdateMonthlyData(TQData&) { return NotAvailable("TQData::UpdateMonthlyData"); }
int PlaceholderLoopSteps::UpdateRegionsMonthly(TQData&) { return NotAvailable("Region::UpdateMonthly"); }
// One hydro unit or one pumped-storage unit is enough to make this fail; a purely thermal case
// goes through.
int PlaceholderLoopSteps::HydroPSDispatch(TQData& data) {
    if (data.m_hydroCount == 0 && data.m_psUnitCount == 0) return 0;
    return NotAvailable("HydroPSDispatchMonth");
}
// Passes when the case has no such loads, so their absence does not stop a run.
int PlaceholderLoopSteps::PHEVDispatch(TQData& data) {
    if (data.m_phevLoadCount == 0) return 0;
    return NotAvailable("DispatchableLoadPHEVDispatch");
}
int PlaceholderLoopSteps::UpdateDailyData(TQData&) { return NotAvailable("TQData::UpdateDailyData"); }
int PlaceholderLoopSteps::UpdateEmissionDaily(TQData&) { return NotAvailable("EmissionModel::DailyUpdate"); }
int PlaceholderLoopSteps::AdjustPSPriceDay(TQData&) { return NotAvailable("TQData::AdjustPSPriceLines"); }
int PlaceholderLoopSteps::HydroReDispatchDay(TQData&) { return NotAvailable("TQData::ReDispatchHydroByPrice"); }
int PlaceholderLoopSteps::UpdateHourlyData(TQData&) { return NotAvailable("TQData::UpdateHourlyData"); }
int PlaceholderLoopSteps::InitializeCommitStatus(TQData&) { return NotAvailable("TQData::InitializeCommitStatus"); }
// RunHoursOfDay does not stop on this result: it adds a warning with the date and hour, then goes
// on to accumulate the hour.
int PlaceholderLoopSteps::RunLookAheadHour(TQData&, bool) { return NotAvailable("NewLookAhead::Run"); }
int PlaceholderLoopSteps::RunBidMarkupHour(TQData&) { return NotAvailable("BidMarkupModel::RunHour"); }
int PlaceholderLoopSteps::UCEDForEnergyAndAS(TQData&) { return NotAvailable("TQData::UCEDForEnergyAndAS"); }
int PlaceholderLoopSteps::AccumulateHour(TQData&, bool) { return NotAvailable("TQOutputAccumulator::run"); }
int PlaceholderLoopSteps::WriteHourlyOutput(TQData&) { return NotAvailable("TQData::WriteHourlyOutput"); }
int PlaceholderLoopSteps::UpdateCommitHistory(TQData&) { return NotAvailable("TQData::UpdateCommitHistory"); }
int PlaceholderLoopSteps::HandOff(TQData&) { return NotAvailable("TQHourlyUpdater::handOff"); }
// Both RunHourCommitment and RunHourDispatch call this first and return 1 on its result, so
// neither reaches its later steps.
int PlaceholderLoopSteps::UpdateHourlyResource(TQData&) {
    return NotAvailable("TQHourlyUpdater::updateHourlyResource");
}
// The same result has two effects: RunHourCommitment returns 1 on it, while RunHourDispatch
// carries on.
int PlaceholderLoopSteps::SetTransmissionLimits(TQData&) { return NotAvailable("TQData::SetTransmissionLimits"); }
int PlaceholderLoopSteps::UpdateMonteCarloOutages(TQData&) {
    return NotAvailable("TQHourlyUpdater::updateMonteCarloOutages");
}
int PlaceholderLoopSteps::RunUnitCommitment(TQData&) { return NotAvailable("TQData::RunUnitCommitment"); }
// RunHourDispatch does not use the result, so the logged line is the only trace of this step.
int PlaceholderLoopSteps::CheckCommitmentReserve(TQData&) { return NotAvailable("TQData::CheckCommitmentReserve"); }
int PlaceholderLoopSteps::ApplyConditionalConstraints(TQData&) {
    return NotAvailable("TQData::ApplyConditionalConstraints");
}
// Called only with quick-start commitment on; its result is not tested, so the dispatch is still
// attempted.
int PlaceholderLoopSteps::PrepareQuickStartUnits(TQData&) { return NotAvailable("TQData::PrepareQuickStartUnits"); }
int PlaceholderLoopSteps::QuickStartReDispatch(TQData&) { return NotAvailable("TQData::QuickStartReDispatch"); }
// A failure here leaves two lines, the error from NotAvailable and the caller's warning, and
// RunHourDispatch still returns 0.
int PlaceholderLoopSteps::RunEconomicDispatch(TQData&) { return NotAvailable("TQData::RunEconomicDispatch"); }
// A price of 0 is also what LMPAtBus gives for a bus without a position, and CapturePrice keeps it
// at 0, since floor(0.49) is 0.
float PlaceholderLoopSteps::BusLMP(const TQData&, int) { return 0.0f; }
// Answers from the network's topology, so it needs no solved hour. FormatHourTiming mentions the
// count only from 2 upward.
int PlaceholderLoopSteps::IslandCount(const TQData& data) { return data.m_network.m_sysTopo.IslandCount(); }
