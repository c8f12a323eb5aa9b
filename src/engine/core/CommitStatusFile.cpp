/*
 * Saves the hourly commitment codes of thermal units as text lines, or reads them back for a
 * replay. Open comes first and fixes the mode. When saving it writes the dates, and WriteUnitList
 * must then run before the first WriteHourLine. When reading it consumes the dates, the unit list
 * and the days before the study, so that successive ReadHourLine calls return the study's hours in
 * order. Writers share a mutex, and the reading side keeps a line counter that Fail puts into its
 * messages.
 */
#include "engine/core/CommitStatusFile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "common/Log.h"
#include "engine/core/DateSpan.h"

namespace {

// Fields of `text` between the delimiter characters; n delimiters give n + 1
// fields, empty ones included.
std::vector<std::string> Fields(std::string_view text, char delimiter) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(delimiter, start);
        if (found == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// A whole field holding one decimal integer (blanks around it allowed).
bool ParseInt(std::string_view field, int& value) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    if (field.empty()) return false;
    const std::string text(field);
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The end pointer check rejects trailing text such as "12x". The explicit limits are needed
    // because long may be wider than 32 bits.
    if (end != text.c_str() + text.size() || errno == ERANGE || parsed < -2147483647L - 1 ||
        parsed > 2147483647L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

std::string DateText(int day, int month, int year) {
    return std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year);
}

}  // namespace

int CommitCodeOf(int status, int reason) {
    // Only a committed unit has a code of its own. Any other status, the unavailable -100
    // included, is written as 0 and decodes as status 0.
    if (status != kCommitStatusCommitted) return 0;
    switch (reason) {
        case 10: return 2;
        case 20: return 3;
        case 30: return 4;
        case 40: return 5;
        case 150: return 9;
        case 15: case 25: case 35: case 45: case 160: case 170: return reason;
        // A reason without its own code is saved as 1, which decodes to reason 0, so that reason
        // does not survive a save and replay.
        default: return 1;
    }
}

bool DecodeCommitCode(int code, int& status, int& reason) {
    switch (code) {
        case 0: status = 0; reason = 0; return true;
        case 1: status = kCommitStatusCommitted; reason = 0; return true;
        case 2: case 3: case 4: case 5:
            // Inverse of the reasons 10 to 40 in CommitCodeOf: code 3 gives (3 - 1) * 10 = 20.
            status = kCommitStatusCommitted; reason = (code - 1) * 10; return true;
        case 9: status = kCommitStatusCommitted; reason = 150; return true;
        case 15: case 25: case 35: case 45: case 160: case 170:
            status = kCommitStatusCommitted; reason = code; return true;
        default: return false;
    }
}

void ApplyCommitCode(int code, bool inServiceAndAvailable, int& status, int& reason) {
    // Availability in the present run outranks the saved code, which is not even decoded here.
    if (!inServiceAndAvailable) {
        status = kCommitStatusUnavailable;
        reason = 0;
        return;
    }
    // For an undefined code both values stay as the caller passed them in.
    DecodeCommitCode(code, status, reason);
}

std::string CommitStatusFileName(const std::string& caseFolder, const CalendarDate& start,
                                 const CalendarDate& end) {
    return caseFolder + "UC_" + DateText(start.GetDay(), start.GetMonth(), start.GetYear()) + "_" +
           DateText(end.GetDay(), end.GetMonth(), end.GetYear()) + ".SAV";
}

int CommitStatusFile::Fail(const std::string& message) {
    LogError("Unit commitment status file '" + m_fileName + "' line " +
             std::to_string(m_lineNumber) + ": " + message);
    return 1;
}

bool CommitStatusFile::ReadLine(std::string& line) {
    if (!std::getline(m_in, line)) return false;
    // getline removes only the LF. A CR left behind would stick to the last field and make the
    // generator ID comparison or the year fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++m_lineNumber;
    return true;
}

int CommitStatusFile::Open(const std::string& caseFolder, std::string_view readCommitment,
                           const CalendarDate& start, const CalendarDate& end,
                           const std::vector<CommitUnitIdentity>& units, std::vector<int>& positions) {
    // Releases a file left from an earlier call, so one object can be opened again.
    Close();
    m_fileName = CommitStatusFileName(caseFolder, start, end);
    m_saving = IsSaveMode(readCommitment);
    m_unitListWritten = false;
    m_lineNumber = 0;
    positions.assign(units.size(), 0);

    if (m_saving) {
        std::string error;
        if (!m_out.TryOpen(m_fileName, WriteMode::Truncate, error)) {
            LogOpenError(error);
            return 1;
        }
        m_out << DateText(start.GetDay(), start.GetMonth(), start.GetYear()) << "\r\n"
              << DateText(end.GetDay(), end.GetMonth(), end.GetYear()) << "\r\n";
        return 0;
    }

    m_in.open(m_fileName);
    if (!m_in.is_open()) {
        LogInfo("Unit commitment status file '" + m_fileName + "' can not be found.");
        return 1;
    }

    CalendarDate saved[2];
    for (CalendarDate& date : saved) {
        std::string line;
        if (!ReadLine(line)) {
            // A failed read does not advance the counter, so it is stepped here to make the
            // message name the line that is absent.
            ++m_lineNumber;
            return Fail("the file ends before its study dates.");
        }
        const std::vector<std::string> parts = Fields(line, '-');
        int day = 0, month = 0, year = 0;
        if (parts.size() != 3 || !ParseInt(parts[0], day) || !ParseInt(parts[1], month) ||
            !ParseInt(parts[2], year)) {
            return Fail("\"" + line + "\" is not a date day-month-year.");
        }
        date = CalendarDate(year, month, day);
    }
    // The saved period may be longer than the study but must enclose it at both ends: a file for
    // January to December serves a study of March, not the reverse.
    if (saved[0] > start || saved[1] < end) {
        LogInfo("The period of saved unit commitment status of '" + m_fileName +
                "' can not totally cover the period of present simulation.");
        return 1;
    }

    std::string line;
    int count = 0;
    if (!ReadLine(line)) {
        ++m_lineNumber;
        return Fail("the file ends before its unit count.");
    }
    if (!ParseInt(line, count) || count < 0) return Fail("\"" + line + "\" is not a unit count.");
    for (int i = 1; i <= count; ++i) {
        if (!ReadLine(line)) {
            ++m_lineNumber;
            return Fail("the file ends within its unit list of " + std::to_string(count) + " units.");
        }
        const std::vector<std::string> parts = Fields(line, ',');
        int busId = 0;
        // Fields after the third are ignored; names are compared exactly, blanks included.
        if (parts.size() < 3 || !ParseInt(parts[1], busId)) {
            return Fail("\"" + line + "\" is not a unit line GeneratorName,BusID,GeneratorID.");
        }
        for (size_t u = 0; u < units.size(); ++u) {
            // Skipping units that already have a position lets two units with the same identity
            // take two block lines in turn. A block line that matches no unit still uses up its
            // number, because the hour lines carry a code for it.
            if (positions[u] == 0 && units[u].m_generatorName == parts[0] &&
                units[u].m_busId == busId && units[u].m_generatorId == parts[2]) {
                positions[u] = i;
                break;
            }
        }
    }

    // Hour lines come 24 to a day. With a saved start of 1 January and a study start of 3 January,
    // 2 * 24 = 48 lines are passed over.
    const long long skip = static_cast<long long>(DaysBetween(saved[0], start)) * 24;
    for (long long i = 0; i < skip; ++i) {
        if (!ReadLine(line)) {
            ++m_lineNumber;
            return Fail("the file ends before the first hour of the study.");
        }
    }
    return 0;
}

void CommitStatusFile::WriteUnitList(const std::vector<CommitUnitIdentity>& units) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // The flag is tested and set under the lock, so two threads cannot both write the block.
    if (!m_saving || m_unitListWritten) return;
    m_unitListWritten = true;
    m_out << units.size() << "\r\n";
    for (const CommitUnitIdentity& unit : units) {
        m_out << unit.m_generatorName << ',' << unit.m_busId << ',' << unit.m_generatorId << "\r\n";
    }
}

void CommitStatusFile::WriteHourLine(int day, int month, int year, int hour,
                                     const std::vector<int>& codes) {
    // One allocation: the date and hour, then up to 12 characters per code.
    std::string line;
    // A 32-bit integer takes at most 11 characters and its separator one more, which gives the 12
    // per value; the 48 are the same allowance for day, month, year and hour.
    line.resize(48 + 12 * codes.size());
    char* out = line.data();
    char* const end = out + line.size();
    const auto put = [&](int value, char after) {
        out = std::to_chars(out, end, value).ptr;
        *out++ = after;
    };
    put(day, '-');
    put(month, '-');
    put(year, '-');
    put(hour, ':');
    for (int code : codes) put(code, ',');
    *out++ = '\r';
    *out++ = '\n';
    line.resize(static_cast<std::size_t>(out - line.data()));
    // The line is formatted before the lock is taken, so threads wait only for the write itself.
    // Writing it in one piece under the lock keeps lines from mixing; their order in the file is
    // the order in which threads get here.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (!m_saving) return;
    m_out << line;
}

int CommitStatusFile::ReadHourLine(std::vector<int>& codes) {
    codes.clear();
    std::string line;
    if (!ReadLine(line)) {
        ++m_lineNumber;
        return Fail("the file ends before the hours of the study.");
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return Fail("\"" + line + "\" has no ':' after its hour.");
    // The codes are the text up to the next ':' or the line's end; every
    // code is followed by a ',', so the field after the last ',' carries none.
    std::string_view list = std::string_view(line).substr(colon + 1);
    // Without a second ':' find returns npos, and substr then keeps the whole rest.
    list = list.substr(0, list.find(':'));
    std::vector<std::string> fields = Fields(list, ',');
    // Fields returns at least one entry even for empty text, so there is something to remove. A
    // list "1,0,2," splits into four fields and leaves three codes.
    fields.pop_back();
    codes.reserve(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
        int code = 0;
        if (!ParseInt(fields[k], code)) {
            // Emptied so that a failed call does not hand back the first part of a line as if it
            // were complete.
            codes.clear();
            return Fail("code " + std::to_string(k + 1) + " \"" + fields[k] + "\" is not an integer.");
        }
        codes.push_back(code);
    }
    return 0;
}

void CommitStatusFile::Close() {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_out.is_open()) m_out.close();
    if (m_in.is_open()) m_in.close();
    m_out.clear();
    m_in.clear();
}
