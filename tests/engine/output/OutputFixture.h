// A tiny case built straight into a data object, with one element of every
// kind the result files record, and a captured log.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"

class TQOutputAccumulator;

class OutputFixture {
public:
    OutputFixture();
    ~OutputFixture();

    TQData& Data() { return *m_data; }
    const TempFolder& Folder() const { return m_folder; }
    std::string Log() const { return m_log.str(); }
    // The bytes of a file of the case folder ("" when absent).
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const { return m_folder.Exists(name); }
    // Opens the year's set, writes its headers (trial 1) and closes it: 0, or 1
    // when a step failed.
    int WriteYear(int year);
    // Makes `acc` the data object's accumulator with its yearly sums at 0,
    // opens the year's set and writes its headers: 0, or 1 when a step failed.
    int StartYear(TQOutputAccumulator& acc, int year);

private:
    TempFolder m_folder;
    std::unique_ptr<TQData> m_data;
    std::ostringstream m_log;
};
