// Hydro units, hydro curves, fixed hydro schedules and scheduling regions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/CaseFiles.h"
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstHydro.h"
#include "engine/dbaccess/RstHydroCurve.h"
#include "engine/dbaccess/RstHydroFixedSchedule.h"
#include "engine/dbaccess/RstHydroSchedRegion.h"
#include "engine/readers/ReaderSkip.h"
#include "engine/readers/UnitBaseStep.h"

// Loads hydro units, the curves they refer to, the hourly values of those curves and the regions
// each unit is scheduled for. The four readers share state through the case data: GetHydro sets up
// the units and key index that GetHydroSchedRegion searches, and GetHydroCurve sets up the curves
// and index that GetHydroFixedSchedule fills. They must therefore run in that order within each
// pair. Unit rows have to match the loaded units, while schedule and region rows that match
// nothing are logged and skipped.
int DBReader::GetHydro(TQData* data) {
    if (ReadUnitBaseRows(*this, data, kGenHydro, data->HydroGenV, data->m_hydroCount, data->m_minHydroKey,
                         data->m_maxHydroKey, data->m_hydroKeyIndex) != 0)
        return 1;
    const int days = data->TQControl.m_stageWindow[2], hours = data->TQControl.m_stageWindow[3];
    for (HydroUnit& unit : data->HydroGenV) {
        // A negative window length is raised to 0 before the cast, as it would otherwise become a
        // huge size. The buffers start at zero.
        unit.m_lookAheadDays.assign(static_cast<std::size_t>(std::max(days, 0)), 0.0f);
        unit.m_lookAheadHours1.assign(static_cast<std::size_t>(std::max(hours, 0)), 0.0f);
        unit.m_lookAheadHours2.assign(static_cast<std::size_t>(std::max(hours, 0)), 0.0f);
    }

    RstHydro rs(Database());
    rs.SetData(data);
    if (!OpenRecordsetReported(rs)) return 1;
    // The table must hold as many rows as there are units, so that no unit is left with unread
    // fields.
    if (GetRecordCount(rs) != data->m_hydroCount) {
        // Name a row of no hydro unit, else the first loaded unit the table
        // has no row for (or more than one).
        std::string detail = DanglingReference(Database(), "Hydro", "GeneratorKey",
                                               "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 2",
                                               "hydro unit's key");
        if (detail.empty()) detail = UnitRowMismatch(Database(), "Hydro", "hydro", UnitKeys(data->HydroGenV));
        LogError(WithDetail("Missing Hydro data records", detail));
        return 1;
    }
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int i = LookupKeyIndex(rs.m_GeneratorKey, data->m_minHydroKey, data->m_maxHydroKey, data->m_hydroKeyIndex);
        if (i < 0) {
            // Same filter as the units, so every row has its unit; a unit
            // without a row has been reported by the count above.
            LogError("Missing Hydro data records. Table Hydro, row " + std::to_string(row) + ": GeneratorKey " +
                     std::to_string(rs.m_GeneratorKey) + " is no hydro unit the run loads.");
            return 1;
        }
        HydroUnit& unit = data->HydroGenV[i];
        unit.ScheduleMode = rs.m_ScheduleMode;
        unit.CurveID = rs.m_CurveID;
        unit.Multiplier = rs.m_Multiplier;
        unit.Capacity = rs.m_Capacity;
        unit.Spillage = rs.m_Spillage;
        unit.RampUpRate = rs.m_RampUpRate;
        unit.RampDownRate = rs.m_RampDownRate;
        unit.ReserveContribution = rs.m_ReserveContribution;
    }
    rs.Close();
    return 0;
}

// Reads the curve definitions, builds the index from CurveID to position and then checks that the
// files they name can be opened. The hourly values come later, from GetHydroFixedSchedule.
int DBReader::GetHydroCurve(TQData* data) {
    RstHydroCurve rs(Database());
    // The order by CurveID is required: the lowest and highest identifiers are taken from the
    // first and last curve below.
    if (!OpenRecordsetReported(rs, "SELECT CurveID, CurveName, CurveFile FROM HydroCurve ORDER BY CurveID")) return 1;
    data->HydroCurveV.clear();
    data->m_hydroCurveIndex.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        HydroCurve curve;
        curve.CurveID = rs.m_CurveID;
        curve.CurveName = rs.m_CurveName;
        curve.CurveFile = rs.m_CurveFile;
        // A low start lets the first schedule value replace it, even a zero or a small negative
        // one. A curve without schedule rows keeps -9999.
        curve.LargestValue = -9999.0f;
        curve.m_sumValue = 0.0f;
        data->HydroCurveV.push_back(std::move(curve));
    }
    rs.Close();
    data->m_hydroCurveCount = static_cast<int>(data->HydroCurveV.size());
    // The identifier range is not set in this case, so later code has to test the curve count
    // before using it, as GetHydroFixedSchedule does.
    if (data->m_hydroCurveCount == 0) {
        LogInfo("Data extraction on HydroCurve definition successful.");
        return 0;
    }
    data->m_minCurveID = data->HydroCurveV.front().CurveID;
    data->m_maxCurveID = data->HydroCurveV.back().CurveID;
    // Identifiers without a curve find the first curve (0).
    checked_read::CheckKeyRange("HydroCurve", "CurveID", data->m_minCurveID, data->m_maxCurveID);
    // The index has one entry per identifier in the range. Curves 3, 5 and 8 give 6 entries:
    // entries 0, 2 and 5 hold positions 0, 1 and 2, and the gaps for 4, 6 and 7 hold 0.
    data->m_hydroCurveIndex.assign(static_cast<std::size_t>(data->m_maxCurveID - data->m_minCurveID + 1), 0);
    // If a CurveID occurs twice, the later curve wins the entry.
    for (int i = 0; i < data->m_hydroCurveCount; ++i)
        data->m_hydroCurveIndex[data->HydroCurveV[i].CurveID - data->m_minCurveID] = i;

    // The loop goes on after a failure so that one run reports every bad file. The result is
    // returned at the end.
    bool failed = false;
    for (const HydroCurve& curve : data->HydroCurveV) {
        // A file name of "0" marks a curve without a file, so there is nothing to check.
        if (curve.CurveFile == "0") continue;
        std::string path, error;
        if (!ResolveCaseFile(data->TQControl.m_caseFolder, curve.CurveFile, path, error)) {
            LogError(error + " Table HydroCurve, column CurveFile of CurveID " + std::to_string(curve.CurveID) + ".");
            failed = true;
            continue;
        }
        if (path.empty()) {
            LogError("Can't find hydro curve file: " + path);
            failed = true;
        }
        CaseTextFile file;
        if (!file.Open(path)) {
            LogError("Can't open file: " + path);
            failed = true;
        }
    }
    LogInfo("Data extraction on HydroCurve definition successful.");
    return failed ? 1 : 0;
}

// Fills the hourly values of each curve and keeps its maximum and sum up to date. The hour is the
// rank of a row within its curve and is not taken from Date_Time.
int DBReader::GetHydroFixedSchedule(TQData* data) {
    RstHydroFixedSchedule rs(Database());
    // The sort is what makes the counting work: the rows of a curve must be adjacent and in time
    // order. A missing hour would move each later value one position forward.
    rs.m_strSort = " CurveID, Date_Time";
    if (!OpenRecordsetReported(rs)) return 1;
    if (data->m_hydroCurveCount == 0) {
        rs.Close();
        LogInfo("Data extraction on HydroFixedSchedule definition successful.");
        return 0;
    }
    int rows = 0;
    int previousCurveID = -1;
    int curve = -1;
    int hour = 0;
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        ++rows;
        // The test for the first row makes sure a curve is started even if its CurveID equals the
        // initial -1.
        if (row == 1 || rs.m_CurveID != previousCurveID) {
            hour = 0;
            previousCurveID = rs.m_CurveID;
            curve = LookupKeyIndex(rs.m_CurveID, data->m_minCurveID, data->m_maxCurveID, data->m_hydroCurveIndex);
            // The lookup runs only when the CurveID changes, so an unknown curve is logged once
            // and its other rows are dropped silently.
            if (curve < 0) LogSkippedRow("HydroFixedSchedule", row, "CurveID", std::to_string(rs.m_CurveID));
        } else {
            ++hour;
        }
        if (curve < 0) continue;
        HydroCurve& c = data->HydroCurveV[curve];
        // Rows past the end of the array are left out of the maximum and the sum as well. The
        // message counts hours from 1.
        if (hour >= static_cast<int>(c.m_hourlyValue.size())) {
            LogSkippedRow("HydroFixedSchedule", row, "hour", std::to_string(hour + 1) + " of CurveID " +
                                                                  std::to_string(rs.m_CurveID));
            continue;
        }
        c.m_hourlyValue[hour] = rs.m_Value1;
        if (rs.m_Value1 > c.LargestValue) c.LargestValue = rs.m_Value1;
        c.m_sumValue += rs.m_Value1;
    }
    rs.Close();
    // With no rows, the count keeps its earlier value.
    if (rows > 0) data->m_hydroFixedScheduleCount = rows;
    LogInfo("Data extraction on HydroFixedSchedule definition successful.");
    return 0;
}

// Collects the regions and weights of each hydro unit, then scales the weights so that they add up
// to 1.
int DBReader::GetHydroSchedRegion(TQData* data) {
    RstHydroSchedRegion rs(Database());
    if (!OpenRecordsetReported(rs)) return 1;
    // Clearing first keeps a repeated read from adding the same regions again.
    for (HydroUnit& unit : data->HydroGenV) {
        unit.m_schedRegionCount = 0;
        unit.m_schedRegion.clear();
        unit.m_schedRegionWeight.clear();
    }
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int i = LookupKeyIndex(rs.m_GeneratorKey, data->m_minHydroKey, data->m_maxHydroKey, data->m_hydroKeyIndex);
        if (i < 0) {
            LogSkippedRow("HydroSchedRegion", row, "GeneratorKey", std::to_string(rs.m_GeneratorKey));
            continue;
        }
        const int region = LookupKeyIndex(rs.m_RegionID, data->m_minRegionID, data->m_maxRegionID, data->m_regionIndex);
        if (region < 0) {
            LogSkippedRow("HydroSchedRegion", row, "RegionID", std::to_string(rs.m_RegionID));
            continue;
        }
        HydroUnit& unit = data->HydroGenV[i];
        // The count and the two lists must grow together, since entry k of one belongs to entry k
        // of the other.
        ++unit.m_schedRegionCount;
        unit.m_schedRegion.push_back(region);
        unit.m_schedRegionWeight.push_back(static_cast<float>(rs.m_Weight));
    }
    rs.Close();
    for (HydroUnit& unit : data->HydroGenV) {
        if (unit.m_schedRegionCount <= 0) continue;
        float sum = 0.0f;
        for (float w : unit.m_schedRegionWeight) sum += w;
        // Weights 1 and 3 become 0.25 and 0.75. Only rows that were kept count, so a skipped
        // region does not lower the total. A sum near zero leaves the weights as read, which
        // avoids a division by zero.
        if (std::fabs(sum) > 1e-6f)
            for (float& w : unit.m_schedRegionWeight) w /= sum;
    }
    return 0;
}
