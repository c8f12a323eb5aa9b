// Short forms for writing table declarations as tables of columns:
//   Col("vs", Double, 0, "0", 20070514)
//   Col("BusID", Long, 0, "", 20070514, kRequired)
// Used only by the files that declare tables.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/schema/SchemaTypes.h"

namespace tq::schema::build {

enum ColumnFlag : unsigned {
    kRequired = 1u,      // NOT NULL
    kNoZeroLength = 2u,  // a Text column may not hold ''
    kExactCompare = 4u,  // Text compared with regard to case
};

inline ColumnDef Col(std::string name, FieldType type, int size = 0, std::string defaultValue = {},
                     int added = 0, unsigned flags = 0) {
    ColumnDef c;
    c.name = std::move(name);
    c.type = type;
    c.size = (type == FieldType::Text && size == 0) ? 255 : size;
    c.defaultValue = std::move(defaultValue);
    c.added = added;
    c.required = (flags & kRequired) != 0;
    c.allowZeroLength = (flags & kNoZeroLength) == 0;
    c.exactCompare = (flags & kExactCompare) != 0;
    return c;
}

inline TableDef Table(std::string name, int added, std::vector<ColumnDef> columns,
                      std::vector<std::string> primaryKey = {}, std::vector<IndexDef> indexes = {}) {
    TableDef t;
    t.name = std::move(name);
    t.added = added;
    t.columns = std::move(columns);
    t.primaryKey = std::move(primaryKey);
    t.indexes = std::move(indexes);
    return t;
}

// Columns <prefix><first> .. <prefix><last> of one type, e.g. V1 .. V12.
inline void AddNumbered(TableDef& table, const std::string& prefix, int first, int last, FieldType type,
                        std::string defaultValue = {}, int added = 0) {
    for (int i = first; i <= last; ++i)
        table.columns.push_back(Col(prefix + std::to_string(i), type, 0, defaultValue, added));
}

}  // namespace tq::schema::build
