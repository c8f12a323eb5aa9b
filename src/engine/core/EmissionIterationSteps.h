// The emission model's operations that the emission iteration calls on a data
// object, one interface so the driver runs on recording stand-ins in tests.
// Every operation returns 0 on success and 1 after its message on failure.
#pragma once

#include <string>

class TQData;

class EmissionIterationSteps {
public:
    virtual ~EmissionIterationSteps() = default;
    // The state each pass of a year starts from (with the year's hourly
    // loads) / the state at the end of the last converged year.
    virtual int SaveIterationState(TQData& data) = 0;
    virtual int RestoreIterationState(TQData& data) = 0;
    virtual int SaveMERBaseState(TQData& data) = 0;
    virtual int RestoreMERBaseState(TQData& data) = 0;
    // The year's first pass: counters, totals and adders cleared, the year's
    // requirements and unit emission information, allowances prorated.
    virtual int StartYear(TQData& data) = 0;
    virtual int ResetAccumulators(TQData& data) = 0;
    virtual int PerturbLoadForMER(TQData& data, int year) = 0;
    // After the hour's output accumulation.
    virtual int AccumulateHourlyEmission(TQData& data) = 0;
    // End of a regular pass: counts it, tests convergence, prices the
    // shortage and writes the year's report. `converged` as the model counts
    // it.
    virtual int FinishPass(TQData& data, bool& converged) = 0;
    virtual int UpdateCostAdders(TQData& data) = 0;
    virtual int StoreBaseEmission(TQData& data) = 0;
    // End of the marginal-rate pass: the rates and their report.
    virtual int FinishMERPass(TQData& data) = 0;
    virtual int IterationNumber() const = 0;
};
