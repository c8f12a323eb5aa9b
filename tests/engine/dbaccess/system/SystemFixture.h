// A fresh case (CaseBuilder, log captured) with helpers
// that write load and shape files, and a reader on the case database.
#pragma once

#include <string>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

// Day lines of one year: `days` x 2 lines of twelve 5-character values; every
// value of line n (from 0) is `base` + n.
std::string NarrowYearLines(int days, int base, const std::string& lineEnd = "\n");
// The head of a data line: month in columns 1-2, then blanks to column 20.
std::string LineHead(int month);

class SystemFixture : public CaseBuilder {
public:
    SystemFixture();

    // Study period and the simulation parameters the system readers use.
    void SetStudy(int startYear, int endYear);
    // Closes the writer and opens the engine's read-only connection.
    void OpenReader();

    DBReader m_reader;
};
