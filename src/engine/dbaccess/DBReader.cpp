#include "engine/dbaccess/DBReader.h"

#include "common/db/Connection.h"

DBReader::DBReader() = default;
DBReader::~DBReader() = default;

int DBReader::OpenDatabase(TQData*) { return 1; }
int DBReader::CloseDatabase() { return 0; }
