// A case of two regions (R1, R2), two load areas (A1 in R1, A2 in R2) and two
// buses (1 in A1, 2 in A2), with the data object's system tables filled to
// match; tests add units and their tables, then run readers on it.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "common/db/Connection.h"
#include "engine/core/TempFolder.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"

class UnitCaseFixture {
public:
    UnitCaseFixture();
    ~UnitCaseFixture();

    void Exec(const std::string& sql, const tq::db::Params& params = {});
    // A Generator row of `type` on bus `bus` (its load area follows the bus).
    void AddGenerator(int key, const std::string& name, int type, int bus = 1, float maxCap = 100.0f,
                      int devStatus = 0);
    // Opens the reader on the case (after the rows are in).
    DBReader& Reader();
    // Log file text so far (lines written only to the log included).
    std::string LogText();
    std::string ConsoleText() const { return m_console.str(); }

    TempFolder m_folder;
    TQData m_data;

private:
    std::unique_ptr<tq::db::Connection> m_db;
    std::unique_ptr<DBReader> m_reader;
    std::ostringstream m_console;
};
