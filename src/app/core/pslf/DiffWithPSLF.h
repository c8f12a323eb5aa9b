// The network change report of a PSLF EPC file: a workbook of four sheets
// (buses, generators, loads, branches with DC lines) listing side by side
// what the file has that the case lacks and what the case has that the file
// lacks. Branches and DC lines compare by ends (either direction), circuit,
// status and impedance. The case is only read; the workbook is written into
// a private temporary folder and shown, left unsaved.
#pragma once

#include <functional>
#include <string>

#include "app/core/pslf/ReportWorkbook.h"

namespace tq::exchange {

struct ExchangeContext;

class DiffWithPSLF {
public:
    explicit DiffWithPSLF(ExchangeContext& context);

    // Shows the written workbook (the desktop opens it in its spreadsheet
    // program).
    std::function<void(const std::string&)> openReport;

    // Builds, writes and shows the report of the file (version "14" to "17";
    // for "14" and "15" transformers use their own MVA base for every
    // impedance). False after a failure ("Error Occured. Err=...", shown).
    bool DiffFromPSLF(const std::string& path, const std::string& version);

    const ReportWorkbook& Workbook() const { return m_book; }
    // The written workbook ("" before a report was written).
    const std::string& WrittenPath() const { return m_written; }

private:
    ExchangeContext& m_context;
    ReportWorkbook m_book;
    std::string m_written;
};

}  // namespace tq::exchange
