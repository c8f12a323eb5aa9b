// The case loader of the engine: the readers of the case database in their
// fixed order (TQData::RetrieveSystemData). The post-load preparation is
// handed on to the loader this one replaces.
#pragma once

#include "engine/core/EngineServices.h"
#include "engine/dbaccess/DBReader.h"

class CaseDatabaseLoader final : public CaseLoader {
public:
    // `preparation` runs PrepareLoadedData; it must outlive this loader.
    explicit CaseDatabaseLoader(CaseLoader& preparation) : m_preparation(preparation) {}

    // Opens the database, runs every reader once (a reader that fails, or an
    // exception in a step, ends the load with 1: "Unknown exception in
    // <activity>."), closes the database and returns 0.
    int RetrieveSystemData(TQData& data) override;
    int PrepareLoadedData(TQData& data) override { return m_preparation.PrepareLoadedData(data); }

    DBReader& Reader() { return m_reader; }

private:
    CaseLoader& m_preparation;
    DBReader m_reader;
};
