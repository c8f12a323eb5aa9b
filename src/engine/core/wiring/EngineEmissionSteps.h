// The emission iteration's steps in the engine program: the emission model
// of the run's main data object, built from the loaded emission data at the
// first year, fed every hour from the output accumulation.
#pragma once

#include <string>

#include "engine/core/EmissionIterationSteps.h"
#include "engine/hydro/EmissionModel.h"

class EngineEmissionSteps final : public EmissionIterationSteps {
public:
    int SaveIterationState(TQData& data) override;
    int RestoreIterationState(TQData& data) override;
    int SaveMERBaseState(TQData& data) override;
    int RestoreMERBaseState(TQData& data) override;
    int StartYear(TQData& data) override;
    int ResetAccumulators(TQData& data) override;
    int PerturbLoadForMER(TQData& data, int year) override;
    int AccumulateHourlyEmission(TQData& data) override;
    int FinishPass(TQData& data, bool& converged) override;
    int UpdateCostAdders(TQData& data) override;
    int StoreBaseEmission(TQData& data) override;
    int FinishMERPass(TQData& data) override;
    int IterationNumber() const override { return m_model.m_iteration; }

    const EmissionModel& Model() const { return m_model; }
    // Emission option 3, each day after the daily update: the credit costs in
    // force on the object's clock date for its units. Works on `data` alone
    // (stage copies call it on their own threads). 0.
    static int UpdateDailyCredits(TQData& data);
    // The model's groups and counts from the loaded emission data (after
    // loading, emission option 2 or more); 1 after its message on failure.
    int Allocate(TQData& data);

private:
    // The units' cost adders into TQData::m_emissionGroupCostAdder.
    void PublishCostAdders(TQData& data) const;
    EmissionModel m_model;
    std::vector<EmissionUnitHour> m_unitHours;  // the hour's thermal units, kept between hours
    bool m_built = false;
};
