// Bus, branch, thermal and fuel readers: not loaded by this build yet.
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderPlaceholder.h"

// Lets callers of these network, fuel and thermal readers link while no table is read: the TQData
// argument is unnamed and unused, and the caller gets whatever ReaderNotAvailable returns. The
// text passed along is the only thing that tells one reader from another there, so it has to
// follow a renamed method.
int DBReader::GetFuelData(TQData*) { return ReaderNotAvailable("DBReader::GetFuelData"); }
int DBReader::GetBusData(TQData*) { return ReaderNotAvailable("DBReader::GetBusData"); }
int DBReader::GetBranchData(TQData*) { return ReaderNotAvailable("DBReader::GetBranchData"); }
int DBReader::GetBranchMER(TQData*) { return ReaderNotAvailable("DBReader::GetBranchMER"); }
int DBReader::GetFOTransmission(TQData*) { return ReaderNotAvailable("DBReader::GetFOTransmission"); }
int DBReader::GetFixedGen(TQData*) { return ReaderNotAvailable("DBReader::GetFixedGen"); }
int DBReader::GetThermal(TQData*) { return ReaderNotAvailable("DBReader::GetThermal"); }
int DBReader::GetMaint(TQData*) { return ReaderNotAvailable("DBReader::GetMaint"); }
int DBReader::GetMonthlyVar(TQData*) { return ReaderNotAvailable("DBReader::GetMonthlyVar"); }
int DBReader::GetIOnBid(TQData*) { return ReaderNotAvailable("DBReader::GetIOnBid"); }
int DBReader::GetBidModifier(TQData*) { return ReaderNotAvailable("DBReader::GetBidModifier"); }
