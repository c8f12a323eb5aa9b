// The logic of the dialog "PSLF Contingency Comparision": a contingency
// report of the PSLF program (";"-separated lines) is read, two of its base
// cases are ticked, and the branches overloaded in one and not the other, or
// loaded differently by at least a lower bound, are written into a workbook
// that is shown. The Qt form frmComparePSLFCont shows these members.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/core/pslf/ReportWorkbook.h"

namespace tq::app {
class Prompt;
}

namespace tq::exchange {

struct ContingencyViolation {
    std::string contingency, equipment, rating;
    float loading = 0;
    std::int16_t area = 0;
    float amps = 0, mva = 0;
    std::string baseCase;
};

struct DivergedContingency {
    std::string contingency, baseCase;
};

class ComparePSLFContForm {
public:
    ComparePSLFContForm(std::string caseFolder, app::Prompt& prompt);

    // Form_Load: no file, lower bound "3".
    void Load();
    // Keys txtDiffLimit takes: digits, ".", Backspace (8) and Delete (127).
    static bool AcceptsKey(char key);
    // cmdSeleFile: the open dialog, then the read; a cancelled dialog does
    // nothing.
    void SelectFile();
    // Reads the report into the lists and the base cases; false after an
    // error ("Reading File Error: ...", shown; base cases left empty).
    bool ReadContingencyReport(const std::string& path);
    // A tick in the base case list; a third tick is refused with a warning.
    void CheckBaseCase(std::size_t index, bool checked);
    // cmdGenReport: builds, writes and shows the workbook; false when it
    // stopped (a message was shown).
    bool GenerateReport();

    std::string fileName;
    std::string diffLimit = "3";
    std::vector<std::string> baseCases;
    std::vector<bool> ticked;

    std::vector<ContingencyViolation> violations;
    std::vector<DivergedContingency> diverged;

    // Shows the written workbook; today's date for the footer (the clock).
    std::function<void(const std::string&)> openReport;
    std::function<std::tm()> today;
    // The hourglass while the report file is read and while the comparison
    // is built: on (true) and back to normal (false, before any error
    // message).
    std::function<void(bool)> hourglass;

    const ReportWorkbook& Workbook() const { return m_book; }
    const std::string& WrittenPath() const { return m_written; }

private:
    void Hourglass(bool on) const {
        if (hourglass) hourglass(on);
    }

    std::string m_caseFolder;
    app::Prompt& m_prompt;
    ReportWorkbook m_book;
    std::string m_written;
};

}  // namespace tq::exchange
