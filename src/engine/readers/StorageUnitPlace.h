// What the readers of energy storage, dispatchable loads and CAES units share:
// the load area (ScheduleMode 1) or region (ScheduleMode 2) that a unit's
// IndexAreaRegion names, and the join of a kind's own table to the in-service
// units of internal regions.
#pragma once

#include <string>

class TQData;

// The position IndexAreaRegion names under `scheduleMode`, or `current` for
// other modes. An identifier without an element logs the row and gives -1.
int ResolveIndexAreaRegion(const TQData& data, const char* table, int row, int scheduleMode, int id, int current);

// "SELECT <columns> FROM ... WHERE ... ORDER BY Generator.GeneratorKey": the
// rows of `table` whose units are in service, of GeneratorType `type`, in
// internal regions (and, unless parameter 18 is 1, on buses of a Type other
// than 4). `table` and `columns` are constant texts of the readers.
std::string UnitTableQuery(const TQData& data, const std::string& table, const std::string& columns, int type);
