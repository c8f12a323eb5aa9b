// Contingency, interface, nomogram, wheeling and transaction readers: not loaded by this build yet.
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderPlaceholder.h"

// Answers each reader call with the result of ReaderNotAvailable, without touching the TQData
// argument. A program may hold only one definition of a method, so an entry has to go when a real
// reader of that name is linked in.
int DBReader::GetInterface(TQData*) { return ReaderNotAvailable("DBReader::GetInterface"); }
int DBReader::GetContingency(TQData*) { return ReaderNotAvailable("DBReader::GetContingency"); }
int DBReader::GetPostContingency(TQData*) { return ReaderNotAvailable("DBReader::GetPostContingency"); }
int DBReader::GetNomogram(TQData*) { return ReaderNotAvailable("DBReader::GetNomogram"); }
int DBReader::GetTransMM(TQData*) { return ReaderNotAvailable("DBReader::GetTransMM"); }
int DBReader::GetTransInternalP2P(TQData*) { return ReaderNotAvailable("DBReader::GetTransInternalP2P"); }
int DBReader::GetConditionalConstraint(TQData*) { return ReaderNotAvailable("DBReader::GetConditionalConstraint"); }
