#include "engine/dbaccess/SimulationControlEcho.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <ostream>
#include <string_view>

#include "common/OpenForWriting.h"
#include "engine/dbaccess/RstSimulationCtrl.h"

namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The modification line of one program file: its ctime text, or the status
// call's result when the file cannot be looked at. Programs of this platform
// carry no version resource, so no version line follows.
void WriteProgramLines(std::ostream& out, const std::string& program) {
    out << '"' << program << " Last Modified Date\" ";
    struct stat status {};
    const int result = ::stat(program.c_str(), &status);
    if (result != 0) {
        out << " error code: " << result << "\r\n";
        return;
    }
    char text[32] = {};
    const std::time_t modified = status.st_mtime;
    std::tm parts{};
    localtime_r(&modified, &parts);
    // The 24 characters of the ctime text, the day of the month as two
    // digits ("Wed Jan 02 02:03:55 1980").
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &parts);
    out << text << "\r\n";
}

}  // namespace

void WriteSimulationControlEcho(const std::string& caseFolder, RstSimulationCtrl& rows, int rowCount) {
    FileWriter out;
    std::string openError;
    // A file that cannot be created (or a link at its name, which is never
    // written through) is left out without a message; the load goes on.
    if (!out.TryOpen(caseFolder + "SimulationControl.txt", WriteMode::Truncate, openError)) return;
    rows.MoveFirst();
    for (int i = 0; i < rowCount && !rows.IsEOF(); ++i) {
        if (!IsBlank(rows.m_Name)) out << '"' << rows.m_Name << "\" " << rows.m_Value << "\r\n";
        rows.MoveNext();
    }
    char buffer[1001] = {};
    const std::string folder = ::getcwd(buffer, sizeof buffer - 1) ? std::string(buffer) : std::string();
    WriteProgramLines(out, folder + "/TQ");
    WriteProgramLines(out, folder + "/Tarvolen");
}
