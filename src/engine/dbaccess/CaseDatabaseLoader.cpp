/*
 * Loads a case from the database into the data object by running the reader's methods in a fixed
 * order, each under a named guarded step. Tables hold the steps that are always run, and control
 * settings decide on the optional ones between and after them. The first step that fails ends the
 * load with 1.
 */
#include "engine/dbaccess/CaseDatabaseLoader.h"

#include <exception>
#include <string>

#include "common/Log.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/TQData.h"

int CaseDatabaseLoader::RetrieveSystemData(TQData& data) {
    DBReader& r = m_reader;
    TQData* d = &data;
    // A reference and not a copy, so the tests further down see the control values as they stand
    // after the leading steps; a copy taken here would keep those from before the load.
    const ::TQControl& control = data.TQControl;

    if (GuardedStep("opening Tarvolen database", [&] { return r.OpenDatabase(d); })) return 1;
    LogInfo("Retrieving system data...");

    // One guarded activity with one or two reader methods; second may be null.
    struct Step {
        const char* activity;
        int (DBReader::*first)(TQData*);
        int (DBReader::*second)(TQData*);
    };
    // Steps 3 to 28 of the load, each always run.
    static const Step kLeadingSteps[] = {
        {"getting sumulation control data", &DBReader::GetSimControl, &DBReader::GetGSFRecordTime},
        {"getting fuel data", &DBReader::GetFuelData, nullptr},
        {"getting region and area data", &DBReader::GetRegionNArea, nullptr},
        {"getting Monte Carlo Correlation data", &DBReader::GetMC_Corr, nullptr},
        {"getting pricing zone data", &DBReader::GetPricingZone, nullptr},
        {"getting bus data", &DBReader::GetBusData, nullptr},
        {"getting load data", &DBReader::GetPSSELoad, nullptr},
        {"getting branch data", &DBReader::GetBranchData, nullptr},
        {"getting branch MER data", &DBReader::GetBranchMER, nullptr},
        {"getting Transmission Forced Outage data", &DBReader::GetFOTransmission, nullptr},
        {"getting interface data", &DBReader::GetInterface, nullptr},
        {"getting thermal generator data", &DBReader::GetFixedGen, nullptr},
        {"getting thermal generator data", &DBReader::GetThermal, nullptr},
        {"getting hydro generator data", &DBReader::GetHydro, nullptr},
        {"getting hydrocurve  data", &DBReader::GetHydroCurve, nullptr},
        {"getting hydro fixed schedule  data", &DBReader::GetHydroFixedSchedule, nullptr},
        {"getting hydro Scheduled Region  data", &DBReader::GetHydroSchedRegion, nullptr},
        {"getting storage generator data", &DBReader::GetPStorage, nullptr},
        {"getting maintenance data", &DBReader::GetMaint, nullptr},
        {"getting Shape data", &DBReader::GetShape, nullptr},
        {"getting Hourly Resource data", &DBReader::GetHourlyResource, nullptr},
        {"getting Energy Storage data", &DBReader::GetEnergyStorage, nullptr},
        {"getting Dispatchable Load PHEV data", &DBReader::GetDispatchableLoadPHEV, nullptr},
        {"getting Compressed Air Energy Storage data", &DBReader::GetCAEStorage, nullptr},
        {"getting Virtual Bids data", &DBReader::GetVirtualBid, nullptr},
        {"getting contingency data", &DBReader::GetContingency, nullptr},
    };
    // A nonzero status from the first method gives 1 and skips the second. For the control data
    // step, GetGSFRecordTime therefore runs only after GetSimControl has returned 0.
    auto run = [&](const Step& step) {
        return GuardedStep(step.activity, [&] {
            if ((r.*step.first)(d) != 0) return 1;
            return step.second ? (r.*step.second)(d) : 0;
        });
    };
    for (const Step& step : kLeadingSteps) {
        if (run(step)) return 1;
    }
    // Runs after the whole leading table, whose last entry reads the contingencies, and only in
    // run mode 1; in other modes the && skips the read.
    if (control.m_runMode == 1 &&
        run({"getting post-contingency data", &DBReader::GetPostContingency, nullptr}))
        return 1;

    static const Step kLaterSteps[] = {
        {"getting Generator Temporal data", &DBReader::GetGeneratorTemporalData, nullptr},
        {"getting monthly data", &DBReader::GetMonthlyVar, nullptr},
        {"getting base bid data", &DBReader::GetIOnBid, nullptr},
        {"getting bid modifier data", &DBReader::GetBidModifier, nullptr},
        {"getting nomogram data", &DBReader::GetNomogram, nullptr},
        {"getting transaction data", &DBReader::GetTransMM, &DBReader::GetTransInternalP2P},
    };
    for (const Step& step : kLaterSteps) {
        if (run(step)) return 1;
    }
    // Emission option 0 skips this read, while options 1, 2 and 3 all run it.
    if (control.m_modelEmission >= 1 && run({"getting emission data", &DBReader::GetEmission, nullptr})) return 1;
    if (control.m_asEnabled &&
        run({"getting ancillary service data", &DBReader::GetAncillaryService, nullptr}))
        return 1;
    if (run({"getting ownership data", &DBReader::GetOwnership, nullptr})) return 1;

    // The reader's status is carried out in this variable while the lambda itself returns 0, so
    // the guard does not treat a nonzero status as a failed step. A status of 2, for example,
    // passes the guard, and the test below then closes the database and returns 1.
    int conditional = 0;
    if (GuardedStep("getting Conditional Constraint data", [&] {
            conditional = r.GetConditionalConstraint(d);
            return 0;
        })) {
        return 1;
    }
    if (conditional != 0) {
        r.CloseDatabase();
        return 1;
    }

    // The distribution readers and the close share the last step's handler.
    return GuardedStep("closing Tarvolen database", [&] {
        if (r.GetGenerationDistribution(d) != 0) return 1;
        if (r.GetGenerationReserveDistribution(d) != 0) return 1;
        return r.CloseDatabase();
    });
}
