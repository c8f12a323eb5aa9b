#include "app/core/csvx/ExchangeFile.h"

#include "app/core/shell/CsvImport.h"
#include "app/core/shell/PublicText.h"
#include "common/TextCase.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace tq::csvx {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Rounds half to even, as the runtime's integer conversions do.
double RoundHalfEven(double v) {
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    return r;
}

std::int64_t ToWhole(std::string_view text, double low, double high) {
    const double v = ToNumber(text);
    const double r = RoundHalfEven(v);
    if (r < low || r > high) throw ExchangeError("Overflow: '" + std::string(text) + "'");
    return static_cast<std::int64_t>(r);
}

}  // namespace

XValue XValue::Number(const db::Value& value) {
    if (value.IsNull()) return Null();
    XValue v;
    v.kind = Kind::Number;
    v.text = value.AsText();
    return v;
}

XValue XValue::Date(const OleDateTime& date) {
    if (!date.IsValid()) return Null();
    int y, mo, d, h, mi, s;
    date.GetParts(y, mo, d, h, mi, s);
    char buf[40];
    if (h == 0 && mi == 0 && s == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return {Kind::Date, buf, false};
}

XValue XValue::Of(const db::Value& value) {
    if (value.Type() == db::ValueType::Text) return Text(value.Text());
    return Number(value);
}

void AppendQuotedText(std::string& line, std::string_view text) {
    line += '"';
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        line.append(text.substr(0, quote + 1));
        line += '"';
        text.remove_prefix(quote + 1);
    }
    line.append(text);
    line += '"';
}

void AppendNumberText(std::string& line, const db::Value& value) {
    char buffer[64];
    switch (value.Type()) {
        case db::ValueType::Null: break;
        case db::ValueType::Integer: {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.Integer());
            line.append(buffer, r.ptr);
            break;
        }
        case db::ValueType::Real: {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.Real());
            line.append(buffer, r.ptr);
            break;
        }
        case db::ValueType::Text: line += value.Text(); break;
    }
}

void AppendQuotedLine(std::string& line, const std::vector<XValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ',';
        const XValue& v = values[i];
        switch (v.kind) {
            case XValue::Kind::Empty: break;
            case XValue::Kind::Null: line += "#NULL#"; break;
            case XValue::Kind::Text: AppendQuotedText(line, v.text); break;
            case XValue::Kind::Number: line += v.text; break;
            case XValue::Kind::Bool: line += v.flag ? "#TRUE#" : "#FALSE#"; break;
            case XValue::Kind::Date:
                line += '#';
                line += v.text;
                line += '#';
                break;
        }
    }
}

std::string QuotedLine(const std::vector<XValue>& values) {
    std::string line;
    AppendQuotedLine(line, values);
    return line;
}

std::string PlainLine(const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ',';
        line += values[i];
    }
    return line;
}

ExchangeWriter::ExchangeWriter(const std::string& path) : m_path(path) {
    try {
        m_out = std::make_unique<OutputFile>(path);
    } catch (const OutputFileError& e) {
        throw ExchangeError(e.what());
    } catch (const std::exception&) {
        throw ExchangeError("cannot write '" + path + "'");
    }
}

ExchangeWriter::~ExchangeWriter() = default;

void ExchangeWriter::Quoted(const std::vector<XValue>& values) {
    AppendQuotedLine(m_buffer, values);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBufferSize) Flush();
}

void ExchangeWriter::Line(std::string_view text) {
    m_buffer.append(text);
    m_buffer += "\r\n";
    if (m_buffer.size() >= kBufferSize) Flush();
}

void ExchangeWriter::Flush() {
    if (!m_out) throw ExchangeError("writing '" + m_path + "' failed");
    m_out->Stream().write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
}

void ExchangeWriter::Close() {
    Flush();
    try {
        const auto out = std::move(m_out);
        out->Commit();
    } catch (const std::exception&) {
        throw ExchangeError("writing '" + m_path + "' failed");
    }
}

ExchangeReader::ExchangeReader(const std::string& path) : m_path(path), m_in(path, std::ios::binary) {
    if (!m_in || std::filesystem::is_directory(path)) throw ExchangeError("File not found: '" + path + "'");
}

std::string ExchangeReader::FileName() const { return std::filesystem::path(m_path).filename().string(); }

std::string ExchangeReader::Where() const { return FileName() + " line " + std::to_string(m_recordLine); }

bool ExchangeReader::NextRawLine(std::string& line) {
    if (!std::getline(m_in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++m_lineNumber;
    return true;
}

bool ExchangeReader::ReadLine(std::string& line) {
    m_hasLine = false;
    if (!NextRawLine(line)) return false;
    m_recordLine = m_lineNumber;
    return true;
}

void ExchangeReader::SkipLines(int count) {
    std::string line;
    for (int i = 0; i < count; ++i)
        if (!ReadLine(line)) break;
}

void ExchangeReader::SkipLine() {
    if (m_hasLine) {
        m_hasLine = false;
        return;
    }
    std::string line;
    ReadLine(line);
}

bool ExchangeReader::ReadRecord(int count, std::vector<std::string>& fields) {
    fields.clear();
    while (static_cast<int>(fields.size()) < count) {
        if (!m_hasLine) {
            if (!NextRawLine(m_line)) {
                if (fields.empty()) return false;
                throw ExchangeError(FileName() + " line " + std::to_string(m_lineNumber) +
                                    ": input past end of file (" + std::to_string(fields.size()) + " of " +
                                    std::to_string(count) + " fields)");
            }
            if (fields.empty() && std::string(TrimWhitespace(m_line)).empty()) continue;
            m_pos = 0;
            m_hasLine = true;
        }
        if (fields.empty()) m_recordLine = m_lineNumber;
        fields.push_back(app::ScanCsvField(m_line, m_pos, app::CsvFieldRules::Exchange));
        if (m_pos > m_line.size()) m_hasLine = false;
    }
    return true;
}

bool ExchangeReader::ReadPlain(std::vector<std::string>& fields) {
    std::string line;
    do {
        if (!ReadLine(line)) return false;
    } while (std::string(TrimWhitespace(line)).empty());
    fields = SplitPlain(line);
    return true;
}

std::vector<std::string> SplitPlain(std::string_view line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            out.emplace_back(line.substr(start));
            return out;
        }
        out.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

bool KeywordFieldTest(std::string_view line1, std::string_view keyword) {
    std::size_t pos = 0;
    return app::ScanCsvField(line1, pos, app::CsvFieldRules::Exchange) == keyword;
}

bool KeywordLineTest(std::string_view line1, std::string_view keyword) {
    std::size_t pos = 0;
    const std::string first = app::ScanCsvField(line1, pos, app::CsvFieldRules::Exchange);
    return TrimWhitespace(first) == keyword;
}

bool IsNumberText(std::string_view text) {
    const std::string_view t = TrimWhitespace(text);
    if (t.empty()) return false;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool expDigits = false;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
            ++i;
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    return i == t.size() && app::IsNumericText(std::string(t));
}

bool AreFieldsNumeric(const std::vector<std::string>& fields, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (i < 0 || i >= static_cast<int>(fields.size()) || !IsNumberText(fields[i])) return false;
    return true;
}

double ToNumber(std::string_view text) {
    if (!IsNumberText(text)) throw ExchangeError("Type mismatch: '" + std::string(text) + "' is not a number");
    return std::strtod(std::string(TrimWhitespace(text)).c_str(), nullptr);
}

int ToInt16(std::string_view text) { return static_cast<int>(ToWhole(text, -32768.0, 32767.0)); }

std::int32_t ToInt32(std::string_view text) {
    return static_cast<std::int32_t>(ToWhole(text, -2147483648.0, 2147483647.0));
}

bool AreFieldsNonNegative(const std::vector<std::string>& fields, int first, int last, bool asReal) {
    for (int i = first; i <= last; ++i) {
        const std::string_view f = i >= 0 && i < static_cast<int>(fields.size()) ? std::string_view(fields[i]) : "";
        if (asReal) {
            const double v = ToNumber(f);
            if (std::fabs(v) > std::numeric_limits<float>::max()) throw ExchangeError("Overflow: '" + std::string(f) + "'");
            if (static_cast<float>(v) < 0.0f) return false;
        } else if (ToInt16(f) < 0) {
            return false;
        }
    }
    return true;
}

double LeadingNumber(std::string_view text) {
    std::string t(TrimBlanks(text));
    // The longest prefix that reads as a number text.
    for (std::size_t n = t.size(); n > 0; --n)
        if (IsNumberText(std::string_view(t).substr(0, n))) return ToNumber(std::string_view(t).substr(0, n));
    return 0.0;
}

std::string DropMarkers(std::string_view text) {
    std::string_view t = TrimWhitespace(text);
    if (t.size() >= 2 && t.front() == '#' && t.back() == '#') t = t.substr(1, t.size() - 2);
    return std::string(t);
}

db::Value NumberField(std::string_view text) {
    const std::string_view t = TrimWhitespace(text);
    if (t.empty() || EqualsNoCase(t, "#NULL#")) return db::Value();
    if (t.size() >= 2 && t.front() == '#') return db::Value(DropMarkers(t));
    const double v = ToNumber(t);
    if (std::floor(v) == v && std::fabs(v) < 9.0e15 && t.find_first_of(".eE") == std::string_view::npos)
        return db::Value(static_cast<long long>(v));
    return db::Value(v);
}

db::Value YesNoField(std::string_view text) {
    const std::string u = Upper(TrimWhitespace(text));
    if (u.empty() || u == "#NULL#") return db::Value();
    if (u.find("TRUE") != std::string::npos || u == "-1" || u == "1" || u == "YES") return db::Value(true);
    return db::Value(false);
}

}  // namespace tq::csvx
