// The commitment reserve of the hour: capacity accounting of load areas,
// regions and combined areas/regions, the transfer estimate and reserve
// obligation adjustment, the reserve rows of the dispatch LP with the zones'
// generation totals, and the read-back of the unserved reserve.
//
// Each operation works on one TQData and touches only that object. Steps
// return 0 (done) or 1 (stop) unless noted.
#pragma once

#include "engine/dispatch/DispatchSteps.h"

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
// Pass 1 (start-up time at most 5 hours) or 2 (longer): units that are off
// become commitment candidates in every element whose committed capacity is
// below its adjusted obligation (the system, regions with multiple control
// areas, islands); true when such an element was found.
bool CommitForCapacityShortage(TQData& data, int pass);
// The combined areas/regions by ascending installed capacity (ties by
// index), split into those made of load areas only and those with a region.
int SortCombinedAreaRegions(TQData& data);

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

// The hour step's hooks with the commitment reserve steps (and the clearing
// of the ancillary-service results) bound; the other hooks keep their
// behaviour.
class CommitmentReserveHooks : public DispatchHooks {
public:
    int MakeupSpinReserve(TQData& data) override;
    int MakeupNonSpinReserve(TQData& data) override;
    int MakeupUnitReserveLimits(TQData& data) override;
    int EstimateTransferAfterUC(TQData& data) override;
    int AcctCapForReserveAndReport(TQData& data) override;
    int AdjustReserveObligation(TQData& data) override;
    bool CommitForCapacityShortage(TQData& data, int pass) override;
    int GetUnservedReserve(TQData& data) override;
    // The ancillary-service results cleared before a commitment, the
    // schedule's rows and columns of a pass, and their read-back.
    int ClearASCap(TQData& data) override;
    int MakeupAS(TQData& data) override;
    int GetDispResultForAS(TQData& data) override;
    int GetASPriceAndSlack(TQData& data) override;
};
