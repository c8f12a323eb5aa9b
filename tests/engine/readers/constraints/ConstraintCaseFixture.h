// A small network case for the constraint readers: regions NORTH (1) and
// SOUTH (2), load areas A1 (in NORTH) and A2 (in SOUTH), buses 101 and 102
// in A1 and 201 in A2, branches 1 (101-102 "1"), 2 (102-201 "1") and 3
// (101-201 "1"). The data object's bus, branch, area and region tables are
// filled to match; tests add rows and units, then run readers.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "common/db/Connection.h"
#include "engine/core/TempFolder.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"

class ConstraintCaseFixture {
public:
    ConstraintCaseFixture();
    ~ConstraintCaseFixture();

    void Exec(const std::string& sql, const tq::db::Params& params = {});
    // Loaded units of the data object (key tables rebuilt).
    void AddThermal(int key, const std::string& name, int busID);
    void AddHydro(int key, const std::string& name, int busID);
    void AddCAES(int key, const std::string& name, int busID);
    DBReader& Reader();
    std::string LogText();

    TempFolder m_folder;
    TQData m_data;

private:
    std::unique_ptr<tq::db::Connection> m_db;
    std::unique_ptr<DBReader> m_reader;
    std::ostringstream m_console;
};
