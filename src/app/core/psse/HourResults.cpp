/*
 * Picks one hour out of a run's binary result files without loading them whole.
 * ReadHourFileSelection takes from the control file which variables were recorded, and that fixes
 * the values per element and so the record size. The hourly readers then read the 28-byte header,
 * turn the hour of the year into a record number with HourRecordNumber and seek straight to that
 * record. The selection must come from the same run as the file, since unit and area records are
 * located by it alone. The loss and bus angle files are read from their first byte instead.
 */
#include "app/core/psse/HourResults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/shell/ShellErrors.h"
#include "app/schema/SimulationControlFile.h"
#include "common/OpenForReading.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

namespace tq::exchange {

namespace {

std::string Trim(std::string text) {
    // NULs go first, wherever they stand: in a fixed-width text of "1", a blank and a NUL, the
    // search for the last character would otherwise stop at the NUL and keep the blank.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int CountOnes(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '1')); }

// Gives 1 for January 1. 2024-03-01 gives 59 + 1 + 1 = 61, as the leap day counts only after
// February. A month outside 1 to 12 gives 0; the day is not checked.
int DayOfYear(int year, int month, int day) {
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return before[month - 1] + day + (leap && month > 2 ? 1 : 0);
}

// An open result file read at absolute 64-bit offsets.
class ResultFile {
public:
    bool Open(const std::string& path, std::string& error) {
        m_path = path;
        return m_in.TryOpen(path, error);
    }
    bool Read(std::uint64_t offset, void* data, std::size_t bytes, std::string& error) {
        // A read that ran past the end leaves the stream's fail bits set, and later reads would
        // then do nothing, so the state is cleared before each seek.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(data), static_cast<std::streamsize>(bytes));
        if (!m_in || static_cast<std::size_t>(m_in.gcount()) != bytes) {
            error = "Input past end of file: " + m_path + " is shorter than its hour record";
            return false;
        }
        return true;
    }
    // Date header and element count.
    bool Head(results::DateHeader& header, std::int32_t& count, std::string& error) {
        // Six date values and the count make 28 bytes, which is why the readers find the element
        // directory at offset 28.
        std::int32_t values[7] = {};
        if (!Read(0, values, sizeof values, error)) {
            error = "Input past end of file: " + m_path + " has no complete header";
            return false;
        }
        header = {values[0], values[1], values[2], values[3], values[4], values[5]};
        count = values[6];
        // The readers cast the count to unsigned and multiply it into buffer sizes, where a
        // negative one would turn into a huge allocation.
        if (count < 0) {
            error = m_path + ": negative element count " + std::to_string(count);
            return false;
        }
        return true;
    }

private:
    FileReader m_in;
    std::string m_path;
};

std::int32_t Int32At(const unsigned char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

int HourFileSelection::GeneratorValues() const {
    return app::ExpandVariables(app::ExpandedKind::Generator, generatorFlags, emissionTypes, asTypes).values;
}
int HourFileSelection::AreaValues() const {
    return app::ExpandVariables(app::ExpandedKind::Aggregate, areaFlags, emissionTypes, asTypes).values;
}

namespace {

// The values of SimulationControl.txt by name; of a name that occurs twice
// the last line wins. Throws std::runtime_error naming the file when it
// cannot be read.
std::map<std::string, std::string> ReadControlValues(const std::string& caseFolder) {
    const std::string path = caseFolder + "/" + schema::kSimulationControlFileName;
    FileReader in;
    if (std::string error; !in.TryOpen(path, error)) throw std::runtime_error(error);
    std::map<std::string, std::string> values;
    std::string line, name, value;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (schema::ParseSimulationControlLine(line, name, value)) values[name] = value;
    }
    if (in.bad()) throw std::runtime_error("Cannot read \"" + path + "\"");
    return values;
}

}  // namespace

// A name missing from the control file gives empty flags, a count of 0 or false, not an error.
HourFileSelection ReadHourFileSelection(const std::string& caseFolder) {
    const auto values = ReadControlValues(caseFolder);
    auto get = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : Trim(it->second);
    };
    HourFileSelection s;
    s.generatorFlags = get("Hour Var Selection Generator");
    s.areaFlags = get("Hour Var Selection ARZ");
    // Each selected type is marked by a 1, so "10110" counts as 3. With the emission model off the
    // indices are ignored and the count stays 0.
    if (std::atof(get("Emission Model Option").c_str()) >= 1) s.emissionTypes = CountOnes(get("Emission Group Type Indices"));
    s.asTypes = CountOnes(get("Ancillary Service Type Index"));
    const std::string key = get("Save Generator Key for Output");
    s.saveGeneratorKey = !key.empty() && std::atof(key.c_str()) != 0;
    return s;
}

HourRecordValueCounts CheckedHourRecordValues(const std::string& caseFolder) {
    const auto values = ReadControlValues(caseFolder);
    // The untrimmed map is kept beside the selection because the checks must tell a missing line
    // from an empty one, and ReadHourFileSelection turns both into an empty string.
    const HourFileSelection sel = ReadHourFileSelection(caseFolder);
    const std::string file = caseFolder + "/" + schema::kSimulationControlFileName;
    auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // A flag line holds one digit per flag. Flags missing at the end of a
    // shorter value are off, as the engine records them; a flag that is no
    // digit is an error. With no flag line the count is 0.
    auto check = [&](const char* name, std::size_t flags) {
        const auto it = values.find(name);
        if (it == values.end()) return false;
        const std::string& value = it->second;
        if (!digits(std::string_view(value).substr(0, flags)))
            throw std::runtime_error(file + ": the first " + std::to_string(flags) + " flags of \"" + name +
                                     "\" must be digits, not '" + value + "'.");
        return true;
    };
    const bool generator = check("Hour Var Selection Generator", 26);
    const bool area = check("Hour Var Selection ARZ", 28);
    // The selections of emission group types and ancillary-service types
    // are counted digit by digit.
    auto checkIndices = [&](const char* name) {
        const auto it = values.find(name);
        if (it != values.end() && !digits(Trim(it->second)))
            throw std::runtime_error(file + ": \"" + name + "\" must hold digits only, not '" + it->second + "'.");
    };
    // Follows ReadHourFileSelection: with the option below 1 the emission indices do not enter the
    // count, so other characters in them raise no error.
    if (const auto option = values.find("Emission Model Option");
        option != values.end() && std::atof(Trim(option->second).c_str()) >= 1)
        checkIndices("Emission Group Type Indices");
    checkIndices("Ancillary Service Type Index");
    HourRecordValueCounts c;
    c.generator = generator ? sel.GeneratorValues() : 0;
    c.area = area ? sel.AreaValues() : 0;
    return c;
}

int SelectedPosition(const std::string& flags, int flag) { return app::SelectedFlagPosition(flags, flag); }

// Records are numbered from the first hour of the file's start day. For a file from March 1 to
// March 31 of a common year, d0 is 60 and d1 is 90, so it holds 31 * 24 = 744 hours. Hour 1417
// gives 1417 - 59 * 24 = 1, the first record; hour 1416 gives 0 and counts as not found.
std::int64_t HourRecordNumber(const results::DateHeader& h, int hourOfYear) {
    const int d0 = DayOfYear(h.startYear, h.startMonth, h.startDay);
    const int d1 = DayOfYear(h.endYear, h.endMonth, h.endDay);
    const std::int64_t hours = static_cast<std::int64_t>(d1 - d0 + 1) * 24;
    const std::int64_t r = static_cast<std::int64_t>(hourOfYear) - static_cast<std::int64_t>(d0 - 1) * 24;
    return r >= 1 && r <= hours ? r : 0;
}

// After the header come one directory entry per unit and then one record per hour. A unit's values
// lie together in the record, in directory order, so entry i supplies the identifier and block i
// the numbers. On failure out stays empty.
bool ReadUnitHourResults(const std::string& path, const HourFileSelection& selection, int hourOfYear,
                         std::vector<UnitHourResult>& out, std::string& error) {
    out.clear();
    // The position counts only flags that are on, so recording one more variable with a lower flag
    // number moves both values within the unit's block.
    const int genPos = SelectedPosition(selection.generatorFlags, 5);
    const int commitPos = SelectedPosition(selection.generatorFlags, 11);
    ResultFile file;
    results::DateHeader header;
    std::int32_t n = 0;
    if (!file.Open(path, error) || !file.Head(header, n, error)) return false;
    const std::uint64_t entries = static_cast<std::uint64_t>(n);
    std::vector<unsigned char> dir(entries * results::kGeneratorEntryBytes);
    if (!dir.empty() && !file.Read(28, dir.data(), dir.size(), error)) return false;
    const std::int64_t r = HourRecordNumber(header, hourOfYear);
    if (r == 0) {
        error = kHourNotFound;
        return false;
    }
    const std::uint64_t k = static_cast<std::uint64_t>(selection.GeneratorValues());
    // Each record opens with one extra 4-byte value, skipped below by reading at offset + 4. With
    // k = 3 and 100 units a record is 4 * 301 = 1204 bytes, so record 2 starts 1204 bytes after
    // the directory.
    const std::uint64_t recordBytes = 4 * (k * entries + 1);
    const std::uint64_t offset = 28 + results::kGeneratorEntryBytes * entries + static_cast<std::uint64_t>(r - 1) * recordBytes;
    std::vector<float> values(k * entries);
    if (!values.empty() && !file.Read(offset + 4, values.data(), values.size() * 4, error)) return false;
    // A unit's generation and commitment are taken from the hour's record:
    // a variable the results do not record fails there, once the hour is found.
    if (entries > 0 && (genPos == 0 || commitPos == 0)) {
        error = std::string("The hourly generator results do not record ") +
                (genPos == 0 ? "\"Generation (MWh)\"" : "\"Commitment\"") + " (Hour Var Selection Generator)";
        return false;
    }
    out.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const unsigned char* e = dir.data() + i * results::kGeneratorEntryBytes;
        UnitHourResult& u = out[i];
        // This is the bus, or the generator key when the run saved keys; in that case the caller
        // needs ResolveGeneratorKeys to get the bus.
        u.busOrKey = Int32At(e + 20);
        u.id = Trim(results::FieldText(e + 24, results::kCircuitBytes));
        // Positions are 1-based, hence the - 1. The check above has ruled out 0, which would wrap
        // to a huge index.
        u.generation = values[i * k + static_cast<std::uint64_t>(genPos - 1)];
        u.commitment = values[i * k + static_cast<std::uint64_t>(commitPos - 1)];
    }
    return true;
}

namespace {

// The elements of a shifter or DC-line file (entry: int32 from, int32 to,
// circuit, then entryBytes - 10 bytes) and the flow of each in the hour
// (value `flowValue` of the element's `values`).
bool ReadFlowHour(const std::string& path, int hourOfYear, std::size_t entryBytes, std::size_t values,
                  std::size_t flowValue, std::vector<FlowHourResult>& out, std::string& error) {
    out.clear();
    ResultFile file;
    results::DateHeader header;
    std::int32_t n = 0;
    if (!file.Open(path, error) || !file.Head(header, n, error)) return false;
    // Without elements there is nothing to look up, so the hour is not tested and out stays empty.
    // The unit and area readers test the hour even then.
    if (n == 0) return true;
    const std::uint64_t entries = static_cast<std::uint64_t>(n);
    std::vector<unsigned char> dir(entries * entryBytes);
    if (!file.Read(28, dir.data(), dir.size(), error)) return false;
    const std::int64_t r = HourRecordNumber(header, hourOfYear);
    if (r == 0) {
        error = kHourNotFound;
        return false;
    }
    // Unlike unit records, these have no leading value: the block of element i starts i * values
    // floats into the record.
    const std::uint64_t recordBytes = entries * values * 4;
    std::vector<float> hour(entries * values);
    if (!file.Read(28 + dir.size() + static_cast<std::uint64_t>(r - 1) * recordBytes, hour.data(), recordBytes, error))
        return false;
    out.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const unsigned char* e = dir.data() + i * entryBytes;
        out[i].fromBus = Int32At(e);
        out[i].toBus = Int32At(e + 4);
        out[i].circuit = Trim(results::FieldText(e + 8, results::kCircuitBytes));
        out[i].flowMW = hour[i * values + flowValue];
    }
    return true;
}

}  // namespace

bool ReadShifterHourResults(const std::string& path, int hourOfYear, std::vector<ShifterHourResult>& out,
                            std::string& error) {
    // A shifter's values: angle, flow, two money values.
    return ReadFlowHour(path, hourOfYear, results::kShifterEntryBytes, results::kShifterHourValues, 1, out, error);
}

// Agrees with ReadShifterHourResults on whether the hour is held, but does not notice a directory
// or record that is cut short.
bool ShifterFileHoldsHour(const std::string& path, int hourOfYear, std::string& error) {
    ResultFile file;
    results::DateHeader header;
    std::int32_t n = 0;
    if (!file.Open(path, error) || !file.Head(header, n, error)) return false;
    if (n == 0) return true;
    if (HourRecordNumber(header, hourOfYear) == 0) {
        error = kHourNotFound;
        return false;
    }
    return true;
}

bool ReadDCLineHourResults(const std::string& path, int hourOfYear, std::vector<DCLineHourResult>& out,
                           std::string& error) {
    // A DC line's values: flow, losses, operation cost, revenue.
    return ReadFlowHour(path, hourOfYear, results::kDCLineEntryBytes, results::kDCLineHourValues, 0, out, error);
}

bool ReadAreaHourLoads(const std::string& path, const HourFileSelection& selection, int hourOfYear,
                       std::vector<float>& out, std::string& error) {
    out.clear();
    const int loadPos = SelectedPosition(selection.areaFlags, 11);
    ResultFile file;
    results::DateHeader header;
    std::int32_t n = 0;
    if (!file.Open(path, error) || !file.Head(header, n, error)) return false;
    const std::uint64_t entries = static_cast<std::uint64_t>(n);
    const std::int64_t r = HourRecordNumber(header, hourOfYear);
    if (r == 0) {
        error = kHourNotFound;
        return false;
    }
    const std::uint64_t k = static_cast<std::uint64_t>(selection.AreaValues());
    std::vector<float> values(k * entries);
    // The directory is stepped over unread, and area records have no leading value. With k = 2 and
    // 3 areas a record is 24 bytes, so record 5 starts 96 bytes after the directory.
    const std::uint64_t offset = 28 + results::kAreaEntryBytes * entries + static_cast<std::uint64_t>(r - 1) * k * entries * 4;
    if (!values.empty() && !file.Read(offset, values.data(), values.size() * 4, error)) return false;
    // An area's load is taken from the hour's record: a load the results do
    // not record fails there, once the hour is found.
    if (entries > 0 && loadPos == 0) {
        error = "The hourly area results do not record \"Load (MWh)\" (Hour Var Selection ARZ)";
        return false;
    }
    out.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) out[i] = values[i * k + static_cast<std::uint64_t>(loadPos - 1)];
    return true;
}

bool ReadGenForLossFile(const std::string& path, float& total, std::vector<float>& perUnit, std::string& error) {
    perUnit.clear();
    total = 0;
    FileReader in;
    if (!in.TryOpen(path, error)) return false;
    // Only a missing total is an error. The loop below ends at the first read that cannot fill 4
    // bytes, so the bytes of an incomplete last value are dropped, and a file with a total alone
    // leaves perUnit empty.
    if (!in.read(reinterpret_cast<char*>(&total), 4)) {
        error = "Input past end of file: " + path + " holds no total";
        return false;
    }
    float value = 0;
    while (in.read(reinterpret_cast<char*>(&value), 4)) perUnit.push_back(value);
    return true;
}

// Overwrites busOrKey, so it may run only once per list: a second run would take the buses for
// keys.
int ResolveGeneratorKeys(db::Connection& db, std::vector<UnitHourResult>& units) {
    std::map<std::int32_t, std::int32_t> keyBus;
    db::Statement st = db.Prepare("SELECT GeneratorKey, BusID FROM Generator");
    while (st.Step()) keyBus.emplace(static_cast<std::int32_t>(st.GetInt64(0)), static_cast<std::int32_t>(st.GetInt64(1)));
    int missing = 0;
    for (UnitHourResult& u : units) {
        const auto it = keyBus.find(u.busOrKey);
        if (it == keyBus.end()) ++missing;
        u.busOrKey = it == keyBus.end() ? 0 : it->second;
    }
    return missing;
}

bool ReadBusAngleFile(const std::string& path, std::vector<BusAngleRow>& out, std::string& error,
                      std::size_t maxRecords) {
    out.clear();
    FileReader in;
    if (!in.TryOpen(path, error)) return false;
    unsigned char record[12];
    while (out.size() < maxRecords) {
        if (!in.read(reinterpret_cast<char*>(record), sizeof record)) {
            // A failed read that got no bytes is the regular end of the file; 1 to 11 bytes mean a
            // record was cut off. The rows read before it stay in out although the result is
            // false.
            if (in.gcount() != 0) {
                error = "Input past end of file: " + path + " ends inside a record";
                return false;
            }
            break;
        }
        BusAngleRow row;
        row.bus = Int32At(record);
        std::memcpy(&row.angle, record + 4, 4);
        row.type = Int32At(record + 8);
        out.push_back(row);
    }
    return true;
}

std::string HourReadErrorMessage(const std::string& error) {
    // Compared by text, so a reader must hand on kHourNotFound unchanged; with a path in front of
    // it the hour would be reported under an error number other than this fixed 0.
    if (error == kHourNotFound) return std::string("Err=0 ") + error;
    return "Err=" + app::ErrorNumberAndDescription(std::runtime_error(error));
}

}  // namespace tq::exchange
