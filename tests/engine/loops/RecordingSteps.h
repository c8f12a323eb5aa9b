// A recording stand-in for the callees of the time loops: every call is
// counted (and, for the period steps, noted with the clock), any step can be
// made to fail or throw, and the LMPs and island count are set by the test.
#pragma once

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

class RecordingSteps : public LoopSteps {
public:
    std::map<std::string, int> counts;
    std::vector<std::string> periods;   // "Y2020", "M2020-3", "D2020-3-15", in call order
    std::string failing;                // the step that returns 1
    std::string throwing;               // the step that throws
    std::vector<float> lmps;            // by bus position
    int islands = 1;
    std::vector<bool> estimatedLossesAtSolve;  // m_useEstimatedLosses at each hour solve

    int Count(const std::string& step) const {
        const auto it = counts.find(step);
        return it == counts.end() ? 0 : it->second;
    }

    int CalcPSSELoadDistribution(TQData&) override { return Step("CalcPSSELoadDistribution"); }
    int ApplyBranchMaintenance(TQData&) override { return Step("ApplyBranchMaintenance"); }
    int RegisterPlantToAreaAndRegion(TQData&) override { return Step("RegisterPlantToAreaAndRegion"); }
    int ApplyCommitAll(TQData&) override { return Step("ApplyCommitAll"); }
    int InitializeASSchedule(TQData&) override { return Step("InitializeASSchedule"); }
    int AllocateEmissionArrays(TQData&) override { return Step("AllocateEmissionArrays"); }
    int AllocateBidMarkupZoneArrays(TQData&) override { return Step("AllocateBidMarkupZoneArrays"); }
    int CheckMonthlyVariables(TQData&) override { return Step("CheckMonthlyVariables"); }
    int SampleTrial(TQData&, int) override { return Step("SampleTrial"); }
    int RunMultiPeriodSimulation(TQData&) override { return Step("RunMultiPeriodSimulation"); }
    int CalcAreaBranchLosses(TQData&) override { return Step("CalcAreaBranchLosses"); }
    int UpdateAnnualData(TQData& data) override {
        periods.push_back("Y" + std::to_string(data.m_year));
        return Step("UpdateAnnualData");
    }
    int InitializeLookAhead(TQData&, int) override { return Step("InitializeLookAhead"); }
    int LookAheadLoadPersistence(TQData&, int) override { return Step("LookAheadLoadPersistence"); }
    int OpenOutputFiles(TQData&) override { return Step("OpenOutputFiles"); }
    int WriteOutputHeaders(TQData&) override { return Step("WriteOutputHeaders"); }
    int WriteYearlySummaries(TQData&) override { return Step("WriteYearlySummaries"); }
    int CloseOutputFiles(TQData&) override { return Step("CloseOutputFiles"); }
    int UpdateMonthlyData(TQData& data) override {
        periods.push_back("M" + std::to_string(data.m_year) + "-" + std::to_string(data.m_month));
        return Step("UpdateMonthlyData");
    }
    int UpdateRegionsMonthly(TQData&) override { return Step("UpdateRegionsMonthly"); }
    int HydroPSDispatch(TQData&) override { return Step("HydroPSDispatch"); }
    int PHEVDispatch(TQData&) override { return Step("PHEVDispatch"); }
    int UpdateDailyData(TQData&) override { return Step("UpdateDailyData"); }
    int UpdateEmissionDaily(TQData&) override { return Step("UpdateEmissionDaily"); }
    // Each price-line call notes the day's recorded hourly unserved load (MW).
    std::vector<std::array<float, 24>> unservedAtPriceLines;
    int AdjustPSPriceDay(TQData& data) override {
        unservedAtPriceLines.push_back(data.m_loopState.m_hourlyUnservedLoad);
        return Step("AdjustPSPriceDay");
    }
    int HydroReDispatchDay(TQData&) override { return Step("HydroReDispatchDay"); }
    // At hour 1 of every pass: the coordination iteration, "F"irst or "R"epeat
    // pass, and "T" when the day's topology counts as changed; every hour then
    // marks it changed, as a branch outage would.
    std::vector<std::string> hourOnePasses;
    int UpdateHourlyData(TQData& data) override {
        HourlyRunState& state = data.m_hourlyState;
        if (data.m_hour == 1) {
            hourOnePasses.push_back(std::to_string(state.m_htcIteration) + (state.m_dayRepeatPass ? "R" : "F") +
                                    (state.m_topologyChangedToday ? "T" : "-"));
        }
        state.m_topologyChangedToday = true;
        return Step("UpdateHourlyData");
    }
    int InitializeCommitStatus(TQData&) override { return Step("InitializeCommitStatus"); }
    // "month-day" of every look-ahead hour told it is the first one.
    std::vector<std::string> lookAheadFirstHours;
    int RunLookAheadHour(TQData& data, bool firstHour) override {
        if (firstHour) lookAheadFirstHours.push_back(std::to_string(data.m_month) + "-" + std::to_string(data.m_day));
        return Step("RunLookAheadHour");
    }
    int RunBidMarkupHour(TQData&) override { return Step("RunBidMarkupHour"); }
    // Unserved load (per unit) the solve reports at a day and hour, every pass.
    std::map<std::pair<int, int>, float> unserved;
    int UCEDForEnergyAndAS(TQData& data) override {
        estimatedLossesAtSolve.push_back(data.m_useEstimatedLosses);
        const auto it = unserved.find({data.m_day, data.m_hour});
        data.m_dispatchRecords.m_totalUnservedEnergy = it == unserved.end() ? 0.0f : it->second;
        return Step("UCEDForEnergyAndAS");
    }
    int AccumulateHour(TQData&, bool) override { return Step("AccumulateHour"); }
    int WriteHourlyOutput(TQData&) override { return Step("WriteHourlyOutput"); }
    int UpdateCommitHistory(TQData&) override { return Step("UpdateCommitHistory"); }
    int HandOff(TQData&) override { return Step("HandOff"); }
    int UpdateHourlyResource(TQData&) override { return Step("UpdateHourlyResource"); }
    int SetTransmissionLimits(TQData&) override { return Step("SetTransmissionLimits"); }
    int UpdateMonteCarloOutages(TQData&) override { return Step("UpdateMonteCarloOutages"); }
    int RunUnitCommitment(TQData&) override { return Step("RunUnitCommitment"); }
    int CheckCommitmentReserve(TQData&) override { return Step("CheckCommitmentReserve"); }
    int ApplyConditionalConstraints(TQData&) override { return Step("ApplyConditionalConstraints"); }
    int PrepareQuickStartUnits(TQData&) override { return Step("PrepareQuickStartUnits"); }
    int QuickStartReDispatch(TQData&) override { return Step("QuickStartReDispatch"); }
    int RunEconomicDispatch(TQData&) override { return Step("RunEconomicDispatch"); }
    float BusLMP(const TQData&, int bus) override {
        return bus >= 0 && static_cast<std::size_t>(bus) < lmps.size() ? lmps[static_cast<std::size_t>(bus)] : 0.0f;
    }
    int IslandCount(const TQData&) override { return islands; }

private:
    int Step(const std::string& step) {
        ++counts[step];
        if (step == throwing) throw std::runtime_error("stand-in failure in " + step);
        return step == failing ? 1 : 0;
    }
};
