// The reserve settings and obligations that load areas, regions and combined
// areas/regions share (columns of the same names in their three tables).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/ASOffer.h"

struct ReserveSettings : ASAreaSettings {
    bool m_enforceReserve = false;          // EnforceReserve holds 1
    bool m_largestOnLineUnit = false;
    float m_capMultiplier = 1.0f;
    bool m_ifApplyUC = false;
    bool m_ifApplyED = false;
    bool m_shapeAdderFlag = false;
    float m_shapeAdderMultiplier = 0.0f;
    std::int32_t m_shapeAdderID = 0;
    std::string m_shapeFile;                // ShapeFile of its AreaRegionReserveShape row
    std::vector<float> m_reserveShape = std::vector<float>(8784, 0.0f);  // MW adder per hour of year

    float m_commitmentReserve = 0.0f;
    float m_baseLoadPercent = 0.0f;
    float m_mwReserve = 0.0f;
    float m_spinPortion = 0.0f;
    float m_reserveFactor = 0.0f;           // BaseLoadPercent x CommitmentReserve
    float m_generationPercent = 0.0f;
    float m_spinObligation = 0.0f;
    float m_nonSpinObligation = 0.0f;
    float m_capacityObligation = 0.0f;
    // The previous hour's load and capacity obligation (kept by the hand-off).
    double m_prevHourLoad = 0.0;
    float m_prevCapacityObligation = 0.0f;

    // ---- Reserve accounts of the hour (reserve accounting; MW) ----
    float m_capInstalled = 0.0f;
    float m_capAvailable = 0.0f;
    float m_capCommitted = 0.0f;            // fixed generation + available capacity of committed units
    float m_reserveCapCommitted = 0.0f;     // accumulated like m_capCommitted
    float m_capMinCommitted = 0.0f;         // fixed generation + minimum capacity of committed units
    float m_committedSpin = 0.0f;
    float m_largestUnitCap = 0.0f;
    // Output of the hour's available hourly resources (per unit; areas and
    // regions, recomputed by the accounting).
    float m_hrDispatch = 0.0f;
    // Transfer estimate after the commitment (per unit) and the capacity
    // obligation corrected by exports and losses (MW).
    double m_servedLoadAfterUC = 0.0;
    double m_totalDispAfterUC = 0.0;
    double m_estExportAfterUC = 0.0;
    float m_capObligationAdj = 0.0f;
    // The obligations as the hourly update left them and as the adjustment
    // left them (capacity, spin, non-spin), so that every adjustment of an
    // hour starts from the hourly update's values.
    bool m_obligationAdjusted = false;
    float m_hourObligation[3] = {};
    float m_adjustedObligation[3] = {};
    // Commitment reserve read back from the solved LP (per unit).
    float m_unservedSpin = 0.0f;
    float m_unservedNonSpin = 0.0f;
    float m_totalSpin = 0.0f;
    float m_totalNonSpin = 0.0f;
    // Ancillary services read back from the solved LP (MW): the supply total
    // of every modelled service by position, and the generation total.
    float m_asSupplied[6] = {};
    float m_genTotal = 0.0f;
};
