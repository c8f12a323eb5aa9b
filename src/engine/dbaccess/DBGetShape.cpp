// Shapes: the records of table Shape and a check that every shape file opens;
// the values are read by the yearly update.
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstShape.h"
#include "engine/dbaccess/ReaderSupport.h"

// Goes on through every shape after a file fails, so that one load logs all the bad paths, and
// only then returns 1.
int DBReader::GetShape(TQData* data) {
    RstShape shapeSet(*m_database);
    if (!OpenRecordsetReported(shapeSet, "Select * FROM Shape ORDER BY ShapeID")) return 1;

    // Cleared before the test for an empty table, so a table without rows leaves no shapes and
    // zero ID bounds, and still counts as success.
    data->ShapeV.clear();
    data->m_shapeIndex.clear();
    data->m_minShapeID = 0;
    data->m_maxShapeID = 0;
    data->m_shapeCount = 0;
    if (shapeSet.IsEOF()) {
        LogInfo("No Shape defined.");
        return 0;
    }
    std::vector<int> keys;
    for (; !shapeSet.IsEOF(); shapeSet.MoveNext()) {
        ShapeRecord shape;
        shape.m_shapeID = shapeSet.m_ShapeID;
        shape.m_shapeFile = shapeSet.m_ShapeFile;
        keys.push_back(shape.m_shapeID);
        data->ShapeV.push_back(std::move(shape));
    }
    shapeSet.Close();
    data->m_shapeCount = static_cast<int>(data->ShapeV.size());
    // The keys were pushed together with the records, so position i in keys is element i of
    // ShapeV.
    BuildReportedKeyIndex("Shape", "ShapeID", keys, data->m_minShapeID, data->m_maxShapeID, data->m_shapeIndex);

    bool failed = false;
    for (ShapeRecord& shape : data->ShapeV) {
        std::string path;
        std::string error;
        const std::string source = " Table Shape, column ShapeFile of ShapeID " + std::to_string(shape.m_shapeID) + ".";
        if (!ResolveCaseFile(data->TQControl.m_caseFolder, shape.m_shapeFile, path, error)) {
            LogError(error + source);
            failed = true;
        } else {
            // Opened only to prove that it can be; no value is read from it here.
            CaseTextFile file;
            if (!file.Open(path)) {
                LogError("Can't open file: " + path + source);
                failed = true;
            }
        }
        // Peak and energy start at zero for every shape, also for one whose file failed.
        shape.m_peak = 0.0f;
        shape.m_energy = 0.0f;
    }
    LogInfo("Data extraction on Shape Definition successful.");
    return failed ? 1 : 0;
}
