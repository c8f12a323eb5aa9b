/*
 * Builds binary result files byte by byte in strings and then writes them out, with numbers in the
 * host's byte order and text in fixed-width fields padded with zero bytes. The directory functions
 * return packed entries for a caller to store in File::directory, which File::Write puts after six
 * date integers and the count. The caller sets the count and recordBytes itself, as neither is
 * derived from the directory or the records.
 */
#include "app/psse/HourFiles.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace hourfiles {

namespace {
template <class T>
void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}
void PutText(std::string& out, const std::string& text, std::size_t width) {
    // Longer text is cut at the width and then has no zero byte after it.
    for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : '\0');
}
}  // namespace

void File::Write(const std::string& path, std::uint64_t totalRecords) const {
    std::string head;
    for (int v : {header.startYear, header.startMonth, header.startDay, header.endYear, header.endMonth, header.endDay})
        Put<std::int32_t>(head, v);
    Put<std::int32_t>(head, count);
    head += directory;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    for (const auto& [number, values] : records) {
        // Records are numbered from 1: with 8 bytes a record, number 3 starts 16 bytes after the
        // head. Numbers may come in any order, since each write seeks first.
        out.seekp(static_cast<std::streamoff>(head.size() + (number - 1) * recordBytes));
        out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
    }
    const std::uint64_t end = head.size() + totalRecords * recordBytes;
    // Closing flushes the buffered records first; truncate then cuts the file or extends it with
    // zeros to the full record count.
    out.close();
    if (truncate(path.c_str(), static_cast<off_t>(end)) != 0) throw std::runtime_error("cannot size " + path);
}

std::string GeneratorDirectory(const std::vector<Unit>& units) {
    std::string out;
    for (const Unit& u : units) {
        // An entry is 26 bytes with no padding: name 20, number 4, identifier 2.
        PutText(out, u.name, 20);
        Put<std::int32_t>(out, u.busOrKey);
        PutText(out, u.id, 2);
    }
    return out;
}

std::string ShifterDirectory(const std::vector<std::pair<std::int32_t, std::int32_t>>& branches, const std::string& ckt) {
    std::string out;
    for (const auto& [from, to] : branches) {
        Put<std::int32_t>(out, from);
        Put<std::int32_t>(out, to);
        PutText(out, ckt, 2);
        // Four zero floats bring the entry to 26 bytes.
        for (int i = 0; i < 4; ++i) Put<float>(out, 0.0f);
    }
    return out;
}

std::string AreaDirectory(int areas) {
    std::string out;
    for (int i = 1; i <= areas; ++i) {
        Put<std::int32_t>(out, i);
        PutText(out, "AREA " + std::to_string(i), 20);
        PutText(out, "REGION", 20);
    }
    return out;
}

std::string DCLineDirectory(const std::vector<DCLine>& lines) {
    std::string out;
    for (const DCLine& d : lines) {
        Put<std::int32_t>(out, d.from);
        Put<std::int32_t>(out, d.to);
        PutText(out, d.ckt, 2);
    }
    return out;
}

void WriteGenForLoss(const std::string& path, float total, const std::vector<float>& perUnit) {
    std::string out;
    Put<float>(out, total);
    for (float v : perUnit) Put<float>(out, v);
    // The temporary stream flushes and closes at the end of this statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(out.data(), static_cast<std::streamsize>(out.size()));
}

void WriteBusAngles(const std::string& path, const std::vector<Angle>& rows) {
    std::string out;
    for (const Angle& a : rows) {
        Put<std::int32_t>(out, a.bus);
        Put<float>(out, a.degrees);
        Put<std::int32_t>(out, a.type);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::string ControlFile(bool saveGeneratorKey) {
    return "\"Hour Var Selection Generator\" 00001000101000000000000000\r\n"
           "\"Hour Var Selection ARZ\" 0000000000100000000000000000\r\n"
           "\"Emission Model Option\" 0\r\n"
           "\"Ancillary Service Type Index\" 00000\r\n"
           "\"Save Generator Key for Output\" " + std::string(saveGeneratorKey ? "1" : "0") + "\r\n";
}

}  // namespace hourfiles
