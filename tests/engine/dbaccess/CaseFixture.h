// A fresh case database (the template) in a temporary folder, a writable
// connection to put rows into it, and a data object pointing at it.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "common/db/Connection.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"

class CaseFixture {
public:
    CaseFixture();
    ~CaseFixture();

    std::string DatabasePath() const;
    tq::db::Connection& Writer() { return m_writer; }
    // Closes the writer (so the engine's read-only open sees every row).
    void CloseWriter() { m_writer.Close(); }
    // Replaces every SimulationControl row.
    void SetParameters(const std::vector<std::tuple<int, std::string, std::string>>& rows);
    // Log lines written to the console while the fixture lives.
    std::string Console() const { return m_console.str(); }

    TempFolder m_folder;
    std::unique_ptr<TQData> m_data;

private:
    tq::db::Connection m_writer;
    std::ostringstream m_console;
};
