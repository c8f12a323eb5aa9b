#include "engine/core/wiring/EngineLoopSteps.h"

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"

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

int EngineLoopSteps::CheckMonthlyVariables(TQData& data) {
    const bool ok = CheckUnits(data.TGenV) && CheckUnits(data.HydroGenV) && CheckUnits(data.PSGenV) &&
                    CheckUnits(data.HourlyResourceV) && CheckUnits(data.EnergyStorageV) &&
                    CheckUnits(data.PHEVLoadV) && CheckUnits(data.CAESV) &&
                    (data.TQControl.m_marketType != 1 || CheckUnits(data.VirtualBidV));
    return ok ? 0 : 1;
}

int EngineLoopSteps::UpdateAnnualData(TQData& data) { return data.UpdateAnnualData(); }
int EngineLoopSteps::UpdateMonthlyData(TQData& data) { return data.UpdateMonthlyData(); }
int EngineLoopSteps::OpenOutputFiles(TQData& data) { return data.OpenOutputFiles(); }
int EngineLoopSteps::WriteOutputHeaders(TQData& data) { return data.WriteOutputHeaders(); }
int EngineLoopSteps::WriteHourlyOutput(TQData& data) { return data.WriteHourlyOutput(); }
int EngineLoopSteps::WriteYearlySummaries(TQData& data) { return data.WriteYearlySummaries(); }
int EngineLoopSteps::CloseOutputFiles(TQData& data) { return data.CloseOutputFiles(); }

int EngineLoopSteps::CalcPSSELoadDistribution(TQData& data) { return ::CalcPSSELoadDistribution(data); }
int EngineLoopSteps::RegisterPlantToAreaAndRegion(TQData& data) { return ::RegisterPlantToAreaAndRegion(data); }
int EngineLoopSteps::ApplyCommitAll(TQData& data) { return ::ApplyCommitAll(data); }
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
