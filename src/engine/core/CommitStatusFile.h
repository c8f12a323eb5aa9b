// The unit-commitment status file UC_<d-m-yyyy>_<d-m-yyyy>.SAV of the case
// folder: a run saves the hourly commitment of its recorded thermal units into
// it (Read Commitment "0") and a later run replays it (any other text).
//
// Layout (CRLF line ends; LF accepted when reading):
//   1        study start  day-month-year
//   2        study end    day-month-year
//   3        N, the number of recorded units
//   4..N+3   GeneratorName,BusID,GeneratorID
//   then     one line per simulated hour: d-m-yyyy-h:code,code,...,
//
// One object serves the whole run; every data object of the run points to it.
#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/CalendarDate.h"
#include "common/OpenForWriting.h"
#include "common/OpenForReading.h"

// What identifies a thermal unit in the unit block.
struct CommitUnitIdentity {
    std::string m_generatorName;
    int m_busId = 0;
    std::string m_generatorId;
};

// Unit status codes of the commitment.
inline constexpr int kCommitStatusCommitted = 200;
inline constexpr int kCommitStatusUnavailable = -100;

// The code written for a unit of the given commitment status and reason.
int CommitCodeOf(int status, int reason);
// Status and reason of a code read back. False (both unchanged) for a code
// that the file format does not define.
bool DecodeCommitCode(int code, int& status, int& reason);
// Status and reason for a unit with a position in the file: the decoded code,
// or status -100 and reason 0 when the unit is not in service on the day or
// not available in the hour.
void ApplyCommitCode(int code, bool inServiceAndAvailable, int& status, int& reason);
// The code of 1-based position `position` in the codes of an hour line; 0 when
// the line has no field there.
inline int CodeAtPosition(const std::vector<int>& codes, int position) {
    return position >= 1 && position <= static_cast<int>(codes.size()) ? codes[position - 1] : 0;
}

// case folder + "UC_" + d-m-yyyy + "_" + d-m-yyyy + ".SAV".
std::string CommitStatusFileName(const std::string& caseFolder, const CalendarDate& start,
                                 const CalendarDate& end);

class CommitStatusFile {
public:
    // Save mode is exactly the text "0"; anything else (the empty text
    // included) reads.
    static bool IsSaveMode(std::string_view readCommitment) { return readCommitment == "0"; }

    // Opens the file of the study for the mode. Save mode: truncates it and
    // writes the two date lines; a file that cannot be opened (or a link at
    // its name) is logged and returns 1, so that an older file never passes
    // as this run's. Read mode: checks that the saved period covers
    // the study, reads the unit block, gives each of `units` its 1-based
    // position in the block (0 when not listed; the first matching unit takes
    // a block line) in `positions`, and skips to the first hour of the study.
    // Returns 0, or 1 after logging why the file cannot serve the run.
    int Open(const std::string& caseFolder, std::string_view readCommitment,
             const CalendarDate& start, const CalendarDate& end,
             const std::vector<CommitUnitIdentity>& units, std::vector<int>& positions);

    bool IsOpen() const { return m_saving ? m_out.is_open() : m_in.is_open(); }
    bool IsSaving() const { return m_saving; }
    const std::string& FileName() const { return m_fileName; }

    // Save mode: the unit block. Written once per file; a later call (the
    // header writer runs at every year start) writes nothing, so the file
    // holds one block and then only hour lines.
    void WriteUnitList(const std::vector<CommitUnitIdentity>& units);
    // Save mode: one hour line for the clock hour, one code per recorded unit.
    void WriteHourLine(int day, int month, int year, int hour, const std::vector<int>& codes);

    // Read mode: the next hour line; codes[k - 1] is the code of position k
    // (the codes of the line in order, without the empty field after the last
    // comma). Returns 0, or 1 after logging an error that names the file and
    // the line (missing ':', a code that is not an integer, end of file).
    int ReadHourLine(std::vector<int>& codes);

    // Closes whichever stream is open.
    void Close();

private:
    int Fail(const std::string& message);
    bool ReadLine(std::string& line);

    std::string m_fileName;
    bool m_saving = false;
    bool m_unitListWritten = false;
    FileWriter m_out;
    FileReader m_in;
    long long m_lineNumber = 0;  // lines read so far
    std::mutex m_writeMutex;     // stage threads may write hour lines at once
};
