// SimulationControl.txt, the echo of the case's parameters that every run
// leaves in the case folder: one line `"<Name>" <Value>` per row whose name
// is not blank, in the recordset's (ParameterID) order, then the lines of the
// two program files; CR LF line ends. A file that cannot be opened (a link
// at its name, a second name of another file, which is never written
// through) is left out without a message, and the load goes on.
#pragma once

#include <string>

class RstSimulationCtrl;

// Walks `rows` from its first row for `rowCount` rows.
void WriteSimulationControlEcho(const std::string& caseFolder, RstSimulationCtrl& rows, int rowCount);
