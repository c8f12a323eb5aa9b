// DBReader: the one reader of the case database. It holds the read-only
// connection while the case loads, and one Get<Family> method per data family;
// each fills the given TQData, returns 0 on success and 1 on failure.
// TQData::RetrieveSystemData calls the readers in their fixed order.
#pragma once

#include <memory>

class TQData;
namespace tq::db {
class Connection;
}

class DBReader {
public:
    DBReader();
    ~DBReader();
    DBReader(const DBReader&) = delete;
    DBReader& operator=(const DBReader&) = delete;

    int OpenDatabase(TQData* data);
    int CloseDatabase();
    tq::db::Connection& Database() { return *m_database; }

    // ---- System data ----
    int GetSimControl(TQData* data);
    int GetGSFRecordTime(TQData* data);
    int GetRegionNArea(TQData* data);
    int GetPricingZone(TQData* data);
    int GetPSSELoad(TQData* data);
    int GetShape(TQData* data);
    int GetOwnership(TQData* data);
    // ---- end system data ----

    // ---- Buses, branches, thermal units and fuels ----
    int GetFuelData(TQData* data);
    int GetBusData(TQData* data);
    int GetBranchData(TQData* data);
    int GetBranchMER(TQData* data);
    int GetFOTransmission(TQData* data);
    int GetFixedGen(TQData* data);
    int GetThermal(TQData* data);
    int GetMaint(TQData* data);
    int GetMonthlyVar(TQData* data);
    int GetIOnBid(TQData* data);
    int GetBidModifier(TQData* data);
    // ---- end buses, branches, thermal units and fuels ----

    // ---- Hydro, storage, other unit kinds, emissions, ancillary services ----
    int GetMC_Corr(TQData* data);
    int GetHydro(TQData* data);
    int GetHydroCurve(TQData* data);
    int GetHydroFixedSchedule(TQData* data);
    int GetHydroSchedRegion(TQData* data);
    int GetPStorage(TQData* data);
    int GetHourlyResource(TQData* data);
    int GetEnergyStorage(TQData* data);
    int GetDispatchableLoadPHEV(TQData* data);
    int GetCAEStorage(TQData* data);
    int GetVirtualBid(TQData* data);
    int GetGeneratorTemporalData(TQData* data);
    int GetEmission(TQData* data);
    int GetAncillaryService(TQData* data);
    int GetGenerationDistribution(TQData* data);
    int GetGenerationReserveDistribution(TQData* data);
    // ---- end hydro, storage, other unit kinds, emissions, ancillary services ----

    // ---- Contingencies, interfaces, nomograms, wheeling, transactions ----
    int GetInterface(TQData* data);
    int GetContingency(TQData* data);
    int GetPostContingency(TQData* data);
    int GetNomogram(TQData* data);
    int GetTransMM(TQData* data);
    int GetTransInternalP2P(TQData* data);
    int GetConditionalConstraint(TQData* data);
    // ---- end contingencies, interfaces, nomograms, wheeling, transactions ----

private:
    std::unique_ptr<tq::db::Connection> m_database;
};
