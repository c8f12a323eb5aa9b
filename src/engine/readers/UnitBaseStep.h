// The first step of every reader of a unit kind other than thermal: the
// in-service units of the kind from the Generator table (through
// RstGenerator, with the kind's filter, the development-status limit and
// sorted by key), copied into the Generator part of the kind's records, with
// the kind's key range and key-to-index table and the derived location
// members.
#pragma once

#include <string>
#include <vector>

#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstGenerator.h"

// The filter of unit kind `generatorType`: in-service units of internal
// regions (and, unless parameter 18 is 1, on buses of Type 3 or less) whose
// development status is within parameter 19.
std::string UnitKindFilter(const TQData& data, int generatorType);

// Copies the Generator columns of the recordset's current row into `unit`
// and derives its load-area, region and pricing-zone positions.
void CopyGeneratorRow(const RstGenerator& row, const TQData& data, Generator& unit);

// Reads the units of `generatorType` into `units`. 0 on success; 1 after an
// error line (the recordset could not be opened: the database's message).
template <class Unit>
int ReadUnitBaseRows(DBReader& reader, TQData* data, int generatorType, std::vector<Unit>& units, int& count,
                     int& minKey, int& maxKey, std::vector<int>& keyIndex) {
    count = 0;
    units.clear();
    keyIndex.clear();
    minKey = 0;
    maxKey = -1;
    CheckUnitJoinColumns(reader.Database());
    RstGenerator rs(reader.Database());
    rs.SetData(data);
    rs.m_strFilter = UnitKindFilter(*data, generatorType);
    rs.m_strSort = "Generator.GeneratorKey";
    try {
        rs.Open();
    } catch (const tq::db::DbError& e) {
        LogError(e.what());
        return 1;
    }
    std::vector<int> keys;
    const int windowHours = data->TQControl.m_stageWindow[3];
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Unit unit;
        CopyGeneratorRow(rs, *data, unit);
        unit.m_lookAheadValues.assign(static_cast<std::size_t>(windowHours > 0 ? windowHours : 0), 0.0f);
        keys.push_back(unit.GeneratorKey);
        units.push_back(std::move(unit));
    }
    rs.Close();
    count = static_cast<int>(units.size());
    checked_read::CheckKeySpan("Generator", "GeneratorKey", keys);
    if (count > 0) BuildKeyIndex(keys, minKey, maxKey, keyIndex);
    return 0;
}
