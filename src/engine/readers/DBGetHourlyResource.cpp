// Hourly resource units.
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstHourly.h"
#include "engine/readers/ReaderSkip.h"
#include "engine/readers/UnitBaseStep.h"

namespace {
// Loads the hourly resource units: first their common generator data, then their own table, whose
// rows are matched to units through the key index. Shape identifiers are turned into positions in
// the loaded shapes, so the shapes have to be loaded before the units. A missing shape is logged
// and tolerated, while a row count that differs from the unit count, or a row of an unknown unit,
// ends the step with 1.
int ShapePosition(const TQData& data, int row, const char* column, int shapeID) {
    const int position = LookupKeyIndex(shapeID, data.m_minShapeID, data.m_maxShapeID, data.m_shapeIndex);
    if (position < 0) LogSkippedRow("HourlyResource", row, column, std::to_string(shapeID));
    return position;
}
}  // namespace

int DBReader::GetHourlyResource(TQData* data) {
    // Has to come first, since the count, key range and key index passed here are what the rest of
    // the method checks and looks up against.
    if (ReadUnitBaseRows(*this, data, kGenHourlyResource, data->HourlyResourceV, data->m_hourlyResourceCount,
                         data->m_minHourlyResourceKey, data->m_maxHourlyResourceKey,
                         data->m_hourlyResourceKeyIndex) != 0)
        return 1;
    RstHourly rs(Database());
    rs.SetData(data);
    if (!OpenRecordsetReported(rs)) return 1;
    if (GetRecordCount(rs) != data->m_hourlyResourceCount) {
        // Both queries serve only the wording of the message. The second one runs when the first
        // finds no row that points to a missing generator.
        std::string detail = DanglingReference(Database(), "HourlyResource", "GeneratorKey",
                                               "SELECT GeneratorKey FROM Generator WHERE GeneratorType = 4",
                                               "hourly resource's key");
        if (detail.empty())
            detail = UnitRowMismatch(Database(), "HourlyResource", "hourly-resource", UnitKeys(data->HourlyResourceV));
        LogError(WithDetail("Missing Hourly Resource data records", detail));
        return 1;
    }
    // The row number starts at 1 and is used only in messages.
    for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
        const int i = LookupKeyIndex(rs.m_GeneratorKey, data->m_minHourlyResourceKey, data->m_maxHourlyResourceKey,
                                     data->m_hourlyResourceKeyIndex);
        // Unlike a missing shape, an unknown key is fatal, because there is no unit to store the
        // row in.
        if (i < 0) {
            LogError("Missing Hourly Resource data records. Table HourlyResource, row " + std::to_string(row) +
                     ": GeneratorKey " + std::to_string(rs.m_GeneratorKey) + " is no hourly-resource unit the run loads.");
            return 1;
        }
        HourlyResourceUnit& unit = data->HourlyResourceV[i];
        // A shape that is not loaded leaves the unit without that shape (-1).
        unit.CommitmentShapeIndex = ShapePosition(*data, row, "CommitmentShapeID", rs.m_CommitmentShapeID);
        unit.CommitmentMultiplier = rs.m_CommitmentMultiplier;
        unit.DispatchShapeIndex = ShapePosition(*data, row, "DispatchShapeID", rs.m_DispatchShapeID);
        unit.DispatchMultiplier = rs.m_DispatchMultiplier;
        unit.Capacity = rs.m_Capacity;
        unit.Spillage = rs.m_Spillage;
        unit.CommitmentPdf = rs.m_CommitmentPdf;
        unit.CommitmentVariation = rs.m_CommitmentVariation;
        unit.DispatchPdf = rs.m_DispatchPdf;
        unit.DispatchVariation = rs.m_DispatchVariation;
        unit.Type = rs.m_Type;
    }
    rs.Close();
    return 0;
}
