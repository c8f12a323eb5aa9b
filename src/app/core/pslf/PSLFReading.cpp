/*
 * Reads one section of an EPC text file into a table of records whose text fields count from 1.
 * ReadEPCSection passes the header first, because the MVA base found there is needed to convert
 * transformers. It then goes from section header to section header, using the record counts to
 * skip foreign sections and to read the wanted one. Records are joined from their continuation
 * lines and split into fields; further sections of a branch are folded into the record before
 * them, and transformers become branch records unless their source fields are asked for.
 */
#include "app/core/pslf/PSLFReading.h"

#include <cmath>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "common/TextCase.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

const std::string kEmpty;

std::vector<std::string> Split(const std::string& record, int count) {
    FieldSet f(count);
    ParseRecordFields(record, f, count, 0);
    std::vector<std::string> out(static_cast<std::size_t>(count) + 1);
    for (int k = 1; k <= count; ++k) out[static_cast<std::size_t>(k)] = f[k].Text();
    return out;
}

double N(const std::vector<std::string>& f, int k) {
    return static_cast<std::size_t>(k) < f.size() ? LeadingNumber(f[static_cast<std::size_t>(k)]) : 0.0;
}

// A zero divisor becomes an ImportError here, where plain floating-point division would carry an
// infinity or NaN into the table.
double Div(double a, double b) {
    if (b == 0) throw ImportError("Division by zero");
    return a / b;
}

float F(double v) { return static_cast<float>(v); }

// The name of a section from its header line.
std::string SectionName(const std::string& line) {
    FieldSet f(2);
    ParseRecordFields(line, f, 2, 0);
    const std::string first = ToLowerAscii(f[1].Text());
    const std::string second = ToLowerAscii(f[2].Text());
    if (first == "dc" && second == "line") return "dcline";
    if (first == "dc" && second == "converter") return "dcconverter";
    return first;
}

// Counts records, not lines, because a record with continuation lines takes up several of them.
void SkipRecords(LineSource& source, std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) ReadEPCRecord(source);
}

}  // namespace

// An absent field gives the empty text, but an absent record throws std::out_of_range through
// at().
const std::string& EPCSectionTable::Text(int field, std::size_t record) const {
    const auto& r = m_records.at(record);
    return field >= 1 && static_cast<std::size_t>(field) < r.size() ? r[static_cast<std::size_t>(field)] : kEmpty;
}
double EPCSectionTable::Num(int field, std::size_t record) const { return LeadingNumber(Text(field, record)); }
std::int32_t EPCSectionTable::Whole(int field, std::size_t record) const { return RoundToLong(Num(field, record)); }
std::int32_t EPCSectionTable::WholeKey(int field, std::size_t record) const {
    return RoundToLong(StrictNum(field, record));
}
double EPCSectionTable::StrictNum(int field, std::size_t record) const {
    const std::string& text = Text(field, record);
    double value = 0.0;
    if (!TryParseNumber(text, value))
        throw ImportError("Type mismatch: '" + text + "' is not a number (field " + std::to_string(field) +
                          " of record " + std::to_string(record + 1) + ")");
    return value;
}
// The reference holds only until the next Append, which may move the records.
std::vector<std::string>& EPCSectionTable::Append() {
    m_records.emplace_back(static_cast<std::size_t>(m_fieldCount) + 1);
    return m_records.back();
}

int EPCFieldCount(const std::string& keyword) {
    static const std::pair<const char*, int> kCounts[] = {
        {"bus", 17},  {"branch", 51}, {"transformer", 21}, {"generator", 62}, {"load", 26},
        {"area", 7},  {"zone", 4},    {"owner", 9},        {"dcline", 45},    {"dcconverter", 75}};
    for (const auto& [name, count] : kCounts)
        if (keyword == name) return count;
    return 0;
}

// The slash test runs again on the joined text, so a record can span several lines. "1 2 /"
// followed by "3 4" gives "1 2 3 4"; without the blank before the slash it would give "1 23 4".
std::string ReadEPCRecord(LineSource& source) {
    std::string line = Trim(source.ReadLine());
    while (!line.empty() && line.back() == '/') {
        line.pop_back();
        line += Trim(source.ReadLine());
    }
    return line;
}

double SkipEPCHeader(LineSource& source) {
    FieldSet f(3);
    for (;;) {
        const std::string line = source.ReadLine();
        if (Trim(line).empty()) continue;
        f.Clear();
        ParseRecordFields(line, f, 2, 0);
        const std::string first = ToLowerAscii(f[1].Text());
        // These blocks run up to a "!" line and are skipped whole, so that a title reading
        // "solution parameters" is not taken for the real block.
        if (first == "title" || first == "comments") {
            for (;;) {
                f.Clear();
                ParseRecordFields(source.ReadLine(), f, 1, 0);
                if (f[1].Text() == "!") break;
            }
            continue;
        }
        if (first == "solution" && ToLowerAscii(f[2].Text()) == "parameters") break;
    }
    // Stays negative when no sbase line comes before the "!"; of several such lines the last one
    // counts.
    double sbase = -1;
    for (;;) {
        f.Clear();
        ParseRecordFields(source.ReadLine(), f, 3, 0);
        if (f[1].Text() == "!") return sbase;
        if (ToLowerAscii(f[1].Text()) == "sbase") sbase = LeadingNumber(f[2].Text());
    }
}

// Field 16 decides the shape: 0 or -1 gives one branch between the two buses, while another value
// is the star bus, to which each winding with a bus gets its own branch. Field 7 is read by
// subscript, so f needs at least 8 entries; numeric fields beyond its end read as 0.
void ConvertTransformer(const std::vector<std::string>& f, double s, EPCSectionTable& table) {
    const double kv1 = N(f, 3), kv2 = N(f, 6), kv3 = N(f, 21), base = N(f, 24);
    const double a1 = Div((N(f, 47) + N(f, 48) - 1) * N(f, 31), kv1);
    const double a2 = Div(N(f, 49) * N(f, 32), kv2);
    const double star = N(f, 16);
    // A kv1 of 138 and a base of 100 give 138 * 138 / 100 = 190.44. This checked division also
    // guards the plain divisions by base further down, so it is needed even when ohms is false.
    const float zb = F(Div(std::fabs(kv1) * std::fabs(kv1), base));
    const bool ohms = RoundToLong(N(f, 75)) >= 1;
    const double type = N(f, 11);
    const bool shifter = type == 4 || type == 14;
    const double status = N(f, 10);
    auto record = [&](double from, double to, double ratio, double r, double x, bool on, double ra, double rb,
                      double rc) {
        auto& out = table.Append();
        const double values[22] = {0,
                                   std::fabs(from),
                                   std::fabs(to),
                                   0,
                                   on ? 1.0 : 0.0,
                                   F(ratio),
                                   F(r),
                                   F(x),
                                   ra,
                                   rb,
                                   rc,
                                   N(f, 34),
                                   shifter ? N(f, 44) : 0,
                                   shifter ? N(f, 45) : 0,
                                   shifter ? N(f, 42) : 0,
                                   shifter ? N(f, 43) : 0,
                                   shifter ? 1.0 : 0.0,
                                   shifter ? 0.001 : 0.0,
                                   0,
                                   1,
                                   1,
                                   1};
        for (int k = 1; k <= 21; ++k) out[static_cast<std::size_t>(k)] = NumberText(values[k]);
        // Copied as text, past NumberText, so that an entry such as "01" keeps its form.
        out[3] = f[7];
    };
    const double r1a = N(f, 37), r1b = N(f, 38), r1c = N(f, 39) > 0 ? N(f, 39) : N(f, 38);
    if (star == -1 || star == 0) {
        // Moves the impedance from the transformer's base to s. With s 100, base 50, a2 1 and a1
        // 1.05, an r of 0.01 becomes 0.02 here and 0.02 * 1.05 = 0.021 in the record.
        const double k = a2 * a2 * s / base;
        double r = N(f, 25) * k, x = N(f, 26) * k;
        if (ohms) {
            r /= zb;
            x /= zb;
        }
        const float ratio = F(Div(a1, a2));
        record(N(f, 1), N(f, 4), ratio, r * ratio, x * ratio, status != 0, r1a, r1b, r1c);
        return;
    }
    const float m = F(s / base);
    const float m13 = N(f, 76) > 0 ? F(s / N(f, 76)) : m;
    const float m23 = N(f, 77) > 0 ? F(s / N(f, 77)) : m;
    const double r12 = N(f, 25) * m, x12 = N(f, 26) * m, r13 = N(f, 27) * m13, x13 = N(f, 28) * m13,
                 r23 = N(f, 29) * m23, x23 = N(f, 30) * m23;
    // Status 0 switches off every winding, and a status equal to outWhen only this one: status 3
    // leaves the first two on and the third off.
    auto winding = [&](double bus, double r, double x, double a, int outWhen, double ra, double rb, double rc) {
        if (bus == -1 || bus == 0) return;
        if (ohms) {
            r /= zb;
            x /= zb;
        }
        record(bus, star, a, r * a, x * a, !(status == 0 || status == outWhen), ra, rb, rc);
    };
    // Splits the impedances between pairs into star branches: x12 0.10, x13 0.20 and x23 0.14 give
    // 0.08, 0.02 and 0.12, which add up in pairs to the inputs again.
    winding(N(f, 1), (r12 + r13 - r23) / 2, (x12 + x13 - x23) / 2, a1, 4, r1a, r1b, r1c);
    winding(N(f, 4), (r12 + r23 - r13) / 2, (x12 + x23 - x13) / 2, a2, 2, N(f, 80) > 0 ? N(f, 80) : r1a,
            N(f, 81) > 0 ? N(f, 81) : r1b, N(f, 82) > 0 ? N(f, 82) : r1c);
    const double bus3 = N(f, 19);
    if (bus3 != -1 && bus3 != 0) {
        // Worked out only when there is a third bus, so that a zero kv3 on a transformer without
        // one raises no error.
        const double a3 = Div(N(f, 50) * N(f, 33), kv3);
        winding(bus3, (r13 + r23 - r12) / 2, (x13 + x23 - x12) / 2, a3, 3, N(f, 83) > 0 ? N(f, 83) : r1a,
                N(f, 84) > 0 ? N(f, 84) : r1b, N(f, 85) > 0 ? N(f, 85) : r1c);
    }
}

// After a match, reading goes on to "end" or the end of the file, so a second section of the same
// keyword adds to the same table.
EPCSection ReadEPCSection(const std::string& keyword, const std::string& path, bool rawTransformers) {
    const bool convert = keyword == "transformer" && !rawTransformers;
    const int count = keyword == "transformer" && rawTransformers ? 92 : EPCFieldCount(keyword);
    if (count == 0) throw ImportError("'" + keyword + "' is not a section of an EPC file");
    EPCSection result{EPCSectionTable(count), 100.0, false};
    LineSource source;
    source.Open(path);
    try {
        const double sbase = SkipEPCHeader(source);
        if (sbase >= 0) {
            result.mvaBase = sbase;
            result.sbaseGiven = true;
        }
        EPCSectionTable& table = result.table;
        while (!source.AtEnd()) {
            const std::string header = source.ReadLine();
            const std::string name = SectionName(header);
            if (name == "end") break;
            const std::int32_t records = ImportPSLF_Old::GetSectionCount(header);
            if (name != keyword) {
                SkipRecords(source, records);
                continue;
            }
            for (std::int32_t n = 0; n < records; ++n) {
                const std::string record = ReadEPCRecord(source);
                if (convert) {
                    ConvertTransformer(Split(record, 92), result.mvaBase, table);
                    continue;
                }
                std::vector<std::string> fields = Split(record, count);
                // A 1 in field 8 opens a new line; another value continues the last record, so
                // sections must directly follow their line. The test for an empty table keeps
                // Last() from being called when there is no record.
                if (keyword != "branch" || N(fields, 8) == 1 || table.Count() == 0) {
                    if (keyword == "branch" && N(fields, 11) == 2) fields[12] = fields[13] = "1E-08";
                    table.Append() = std::move(fields);
                    continue;
                }
                // A further section of the line before it.
                std::vector<std::string>& line = table.Last();
                const double status = N(fields, 11);
                if (status == 0) line[11] = "0";
                // Sections add up: 0.02 and 0.03 in field 13 make 0.05. A section of status 2 adds
                // nothing, while one of status 0 still counts and also switches the whole line
                // off.
                if (status < 2) {
                    for (int k : {12, 13, 20})
                        line[static_cast<std::size_t>(k)] = NumberText(N(line, k) + N(fields, k));
                }
                // The lowest value among the sections wins, whatever their status: 200 followed by
                // 150 leaves 150.
                for (int k : {15, 16, 17})
                    if (N(fields, k) < N(line, k)) line[static_cast<std::size_t>(k)] = fields[static_cast<std::size_t>(k)];
            }
        }
    } catch (const ImportError& e) {
        // The place is added while source is still in scope, and an overflow also leaves as an
        // ImportError.
        throw ImportError(source.Where() + e.what());
    } catch (const NumberOverflow& e) {
        throw ImportError(source.Where() + e.what());
    }
    return result;
}

}  // namespace tq::exchange
