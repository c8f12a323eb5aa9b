// System data readers: not loaded by this build yet.
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderPlaceholder.h"

int DBReader::GetSimControl(TQData*) { return ReaderNotAvailable("DBReader::GetSimControl"); }
int DBReader::GetGSFRecordTime(TQData*) { return ReaderNotAvailable("DBReader::GetGSFRecordTime"); }
int DBReader::GetRegionNArea(TQData*) { return ReaderNotAvailable("DBReader::GetRegionNArea"); }
int DBReader::GetPricingZone(TQData*) { return ReaderNotAvailable("DBReader::GetPricingZone"); }
int DBReader::GetPSSELoad(TQData*) { return ReaderNotAvailable("DBReader::GetPSSELoad"); }
int DBReader::GetShape(TQData*) { return ReaderNotAvailable("DBReader::GetShape"); }
int DBReader::GetOwnership(TQData*) { return ReaderNotAvailable("DBReader::GetOwnership"); }
