// Reserve shapes: the hourly reserve adder of each load area, region and
// combined area/region, from the file of its AreaRegionReserveShape row.
#include <string>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/LoadFileReader.h"
#include "engine/dbaccess/ReaderSupport.h"

namespace {

// Reads the shape of row `id` into every element that names it; false when a
// file could not be read.
template <typename Element>
bool ApplyReserveShape(TQData& data, std::vector<Element>& elements, int id, const std::string& shapeFile) {
    const std::string source = " Table AreaRegionReserveShape, column ShapeFile of ID " + std::to_string(id) + ".";
    for (Element& element : elements) {
        if (element.m_shapeAdderID != id) continue;
        element.m_shapeFile = shapeFile;
        if (!ReadShapeFileYear(data, shapeFile, element.m_reserveShape.data(), source)) return false;
    }
    return true;
}

}  // namespace

int DBReader::GetReserveShapes(TQData* data) {
    EngineRecordset shapeSet(*m_database);
    // A database error is not caught here: it ends the load step.
    shapeSet.Open("SELECT ID, ShapeName, ShapeFile FROM AreaRegionReserveShape Order By ID");
    for (; !shapeSet.IsEOF(); shapeSet.MoveNext()) {
        const std::string shapeFile = shapeSet.GetFieldValue("ShapeFile").AsText();
        const int id = static_cast<int>(shapeSet.GetLong("ID"));
        if (!ApplyReserveShape(*data, data->LoadAreaV, id, shapeFile) ||
            !ApplyReserveShape(*data, data->RegionV, id, shapeFile) ||
            !ApplyReserveShape(*data, data->CombinedAreaRegionV, id, shapeFile))
            return 1;
    }
    return 0;
}
