// Hydro, storage, other unit, emission and ancillary-service readers: not loaded by this build yet.
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderPlaceholder.h"

// Gives each of these unit, emission and reserve readers a body that reads no table and leaves
// TQData as it was, handing back the result of ReaderNotAvailable instead. The methods do not
// depend on each other and share no state, so they can be replaced one at a time and in any order.
// When one is replaced, its line here has to be removed in the same step, since two definitions of
// a method cannot be linked into one program.
int DBReader::GetMC_Corr(TQData*) { return ReaderNotAvailable("DBReader::GetMC_Corr"); }
int DBReader::GetHydro(TQData*) { return ReaderNotAvailable("DBReader::GetHydro"); }
int DBReader::GetHydroCurve(TQData*) { return ReaderNotAvailable("DBReader::GetHydroCurve"); }
int DBReader::GetHydroFixedSchedule(TQData*) { return ReaderNotAvailable("DBReader::GetHydroFixedSchedule"); }
int DBReader::GetHydroSchedRegion(TQData*) { return ReaderNotAvailable("DBReader::GetHydroSchedRegion"); }
int DBReader::GetPStorage(TQData*) { return ReaderNotAvailable("DBReader::GetPStorage"); }
int DBReader::GetHourlyResource(TQData*) { return ReaderNotAvailable("DBReader::GetHourlyResource"); }
int DBReader::GetEnergyStorage(TQData*) { return ReaderNotAvailable("DBReader::GetEnergyStorage"); }
int DBReader::GetDispatchableLoadPHEV(TQData*) { return ReaderNotAvailable("DBReader::GetDispatchableLoadPHEV"); }
int DBReader::GetCAEStorage(TQData*) { return ReaderNotAvailable("DBReader::GetCAEStorage"); }
int DBReader::GetVirtualBid(TQData*) { return ReaderNotAvailable("DBReader::GetVirtualBid"); }
int DBReader::GetGeneratorTemporalData(TQData*) { return ReaderNotAvailable("DBReader::GetGeneratorTemporalData"); }
int DBReader::GetEmission(TQData*) { return ReaderNotAvailable("DBReader::GetEmission"); }
int DBReader::GetAncillaryService(TQData*) { return ReaderNotAvailable("DBReader::GetAncillaryService"); }
int DBReader::GetGenerationDistribution(TQData*) { return ReaderNotAvailable("DBReader::GetGenerationDistribution"); }
int DBReader::GetGenerationReserveDistribution(TQData*) { return ReaderNotAvailable("DBReader::GetGenerationReserveDistribution"); }
