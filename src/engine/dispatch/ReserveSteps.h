// The commitment reserve of the hour: capacity accounting of load areas,
// regions and combined areas/regions, the transfer estimate and reserve
// obligation adjustment, the reserve rows of the dispatch LP with the zones'
// generation totals, and the read-back of the unserved reserve.
//
// Each operation works on one TQData and touches only that object. Steps
// return 0 (done) or 1 (stop) unless noted.
#pragma once

class TQData;
struct Generator;

// ---- Accounting ----
// Installed, available and committed capacity, committed minimum, spin and
// largest unit of every zone, from the units' current state.
int AcctCapForReserveAndReport(TQData& data);
// The same accounting of a dispatch stage: no spin but that of energy
// storage, and the hydro and pumped-storage spin contributions untouched.
int CheckCommitmentReserve(TQData& data);
int EstimateTransferAfterUC_AreaAndRegion(TQData& data);
// Adds the largest-unit part and corrects the capacity obligation by exports
// and losses; every call of an hour starts from the hourly update's values.
int AdjustReserveObligation(TQData& data);

// ---- Rows of the dispatch LP (ancillary services off) ----
// The share of `unit` credited to load area `area` in reserve rows and
// generation totals: 1 in home mode, the sum of its distribution entries for
// the area otherwise (0: no item).
float ReserveCredit(const TQData& data, const Generator& unit, int area);
int MarkReserveAreasAndRegions(TQData& data);
int MakeupGenerationTotals(TQData& data);
int MakeupSpinReserve(TQData& data);
int MakeupNonSpinReserve(TQData& data);
int MakeupUnitReserveLimits(TQData& data);
int GetUnservedReserve(TQData& data);
