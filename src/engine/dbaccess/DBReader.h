// DBReader: the one reader of the case database. It holds the read-only
// connection while the case loads, and one Get<Family> method per data family;
// each fills the given TQData, returns 0 on success and 1 on failure.
// TQData::RetrieveSystemData calls the readers in their fixed order.
#pragma once

#include <memory>

class EngineRecordset;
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
    bool IsOpen() const { return m_database != nullptr; }

    // Rows of the open recordset's statement (its filter and sort included):
    // "SELECT COUNT(*) AS Total FROM (<m_strSQL>)". Database errors propagate.
    int GetRecordCount(EngineRecordset& recordset);

    // ---- System data ----
    int GetSimControl(TQData* data);
    int GetGSFRecordTime(TQData* data);
    int GetRegionNArea(TQData* data);
    int GetPricingZone(TQData* data);
    int GetPSSELoad(TQData* data);
    int GetShape(TQData* data);
    int GetOwnership(TQData* data);
    // Steps of GetRegionNArea (and of GetInterface for the loss interfaces).
    int GetLoadAreaLoadPattern(TQData* data);
    int GetLoadAreaLoadPatternProb(TQData* data);
    int GetCombinedAreaRegion(TQData* data);
    int GetReserveShapes(TQData* data);
    int GetAreaRegionTemporalData(TQData* data);
    int GetLossInterface(TQData* data);
    // What the stop on a study without load files adds: the first load area
    // of an internal region, which has no LoadAreaLoad row of the study years.
    std::string AreasWithoutLoadFiles(int startYear, int endYear);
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
    // Steps of the readers above.
    int GetBranchGroups(TQData* data);
    int GetContingencyTemporalData(TQData* data);
    int GetInterfaceList(TQData* data);
    int GetInterfaceBranches(TQData* data);
    int GetInterfaceLimitMonthly(TQData* data, const char* mode);  // "MAX" or "MIN"
    int GetInterfaceLimitHourly(TQData* data, const char* mode);
    int GetInterfaceTemporalData(TQData* data);
    int GetInterfaceTransitionRate(TQData* data);
    int GetInterfaceRampingRate(TQData* data);
    int GetWheelingCharge(TQData* data);
    int GetWheelingChargeDefinition(TQData* data);
    int GetWheelingTemporalData(TQData* data);
    int GetNomogramTemporalData(TQData* data);
    int GetTransGenGroupDef(TQData* data);
    int GetTransGenGroup(TQData* data);
    int GetTransLoadGroupDef(TQData* data);
    int GetTransLoadGroup(TQData* data);
    int GetTransInternalP2PList(TQData* data);
    // ---- end contingencies, interfaces, nomograms, wheeling, transactions ----

private:
    std::unique_ptr<tq::db::Connection> m_database;
};
