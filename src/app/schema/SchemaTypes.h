// The one declaration of a database's tables. Every table and column of the
// case, system and project databases is declared once with these types; the
// template databases, the upgrade steps, the exchanges and the editors read it.
#pragma once

#include <string>
#include <vector>

namespace tq::schema {

// Access field types. They map to SQLite as:
//   Byte/Integer/Long -> INTEGER; Single/Double/Currency -> REAL;
//   Text(n)/Memo -> TEXT COLLATE NOCASE (unless exactCompare);
//   AutoNumber -> INTEGER PRIMARY KEY AUTOINCREMENT; YesNo -> INTEGER (-1/0);
//   DateTime -> TEXT 'YYYY-MM-DD HH:MM:SS'.
enum class FieldType { Byte, Integer, Long, Single, Double, Currency, Text, Memo, YesNo, DateTime, AutoNumber };

struct ColumnDef {
    std::string name;
    FieldType type = FieldType::Long;
    int size = 0;                  // Text width in characters; 0 means 255 for Text
    std::string defaultValue;      // SQL literal ("0", "-1", "'N/A'"); empty: no default
    bool required = false;         // NOT NULL
    bool allowZeroLength = true;   // a Text column may hold ''
    bool exactCompare = false;     // Text compared with regard to case (no NOCASE)
    int added = 0;                 // version stamp of the step that adds it; 0 = template
    std::string caption;           // what editors and reports call it; empty: the name
    int storedWidth = 0;           // older layouts only: a narrow Text column as an old file
                                   // stores it, TEXT(n); 0 in every current declaration
};

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;     // in declaration order
    std::vector<std::string> primaryKey; // empty: none (an AutoNumber column is its own key)
    std::vector<IndexDef> indexes;
    int added = 0;                      // stamp of the step that creates it; 0 = template
    std::string primaryKeyName;         // name of the key constraint; empty: unnamed

    const ColumnDef* FindColumn(const std::string& column) const {
        for (const auto& c : columns)
            if (c.name == column) return &c;
        return nullptr;
    }
};

}  // namespace tq::schema
