// Tier interfaces of the wheeling charges: for each charge with tariffs, the
// load areas of its two sides, the tie branches between them and one interface
// per tier appended to the interface list.
#pragma once

class TQData;

// Always 0; no database access.
int BuildWheelingChargeInterfaces(TQData* data);
