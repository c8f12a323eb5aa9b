/*
 * Opens and closes the one database connection that the Get methods read through, and counts the
 * rows of their queries. OpenDatabase has to succeed first, because the recordsets are built on
 * *m_database without a test.
 */
#include "engine/dbaccess/DBReader.h"

#include <exception>

#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/EngineRecordset.h"

DBReader::DBReader() = default;
// Defined here, where Connection is a complete type; the header only declares it, and unique_ptr
// can't delete an incomplete type.
DBReader::~DBReader() = default;

int DBReader::OpenDatabase(TQData* data) {
    const std::string& path = data->TQControl.m_databasePath;
    try {
        auto database = std::make_unique<tq::db::Connection>();
        database->Open(path, tq::db::OpenMode::ReadOnly);
        // Taken over only after Open has succeeded, so a failed attempt leaves the member as it
        // was.
        m_database = std::move(database);
    } catch (const tq::db::DbError& error) {
        // The driver's own text first, then the engine's line.
        LogError(error.what());
        LogError("Database can't be opened.");
        return 1;
    }
    LogInfo("Tarvolen database object created successfully.");
    return 0;
}

int DBReader::CloseDatabase() {
    if (m_database) m_database->Close();
    m_database.reset();
    LogInfo("TQ Data base closed ..");
    LogInfo("Retrieving system data successful!");
    return 0;
}

int DBReader::GetRecordCount(EngineRecordset& recordset) {
    EngineRecordset count(*m_database);
    // Uses the statement text that Open stored, and leaves the cursor of the counted recordset
    // alone.
    count.Open("SELECT COUNT(*) AS Total FROM (" + recordset.m_strSQL + ")");
    return static_cast<int>(count.GetLong("Total"));
}
