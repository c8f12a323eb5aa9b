/*
 * Reads and writes comma-separated exchange records and judges the texts of their fields. For
 * writing, values become XValue items, are joined into a line and gather in a buffer that goes to
 * the output file in blocks; Close writes the rest and commits. For reading, quoted records are
 * taken field by field and plain ones line by line, with the position in the current line kept
 * between calls. After CheckRecords, a record also passes through CheckRecord, which tests its
 * values, width, field rules, key and names in that order and throws RefusedFile at the first
 * problem. The free functions behind it test or convert single fields and are shared by both the
 * checks and the callers that read the values.
 */
#include "app/core/csvx/ExchangeFile.h"

#include "app/core/shell/CsvImport.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "common/NameKey.h"
#include "common/TextCase.h"
#include "app/core/simsetup/GeneralNumber.h"

#include <algorithm>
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
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which bytes of UTF-8 text can have.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Rounds first and tests the limits on the rounded value. With the 16-bit limits, 32767.4 becomes
// 32767 and passes, while 32767.5 goes to the even 32768 and throws. A half goes to the even
// neighbour: 2.5 gives 2, 3.5 gives 4.
std::int64_t ToWhole(std::string_view text, double low, double high) {
    const double v = ToNumber(text);
    const double r = RoundHalfEven(v);
    if (r < low || r > high) throw FieldValueError("Overflow: '" + std::string(text) + "'", std::string(text));
    return static_cast<std::int64_t>(r);
}

}  // namespace

// A database null becomes the Null kind, written as #NULL#. A text value passed in here is written
// without quotes, so callers that may hold text use Of instead.
XValue XValue::Number(const db::Value& value) {
    if (value.IsNull()) return Null();
    XValue v;
    v.kind = Kind::Number;
    AppendNumberText(v.text, value);
    return v;
}

XValue XValue::Date(const OleDateTime& date) {
    if (!date.IsValid()) return Null();
    int y, mo, d, h, mi, s;
    date.GetParts(y, mo, d, h, mi, s);
    char buf[40];
    // The date part of a time of day alone is the day 0 (1899-12-30): only
    // the time is written; a value without a time only the date.
    const bool timeOnly = y == 1899 && mo == 12 && d == 30;
    // Midnight is tested before the day 0, so 1899-12-30 00:00:00 is written as a date and not as
    // 00:00:00.
    if (h == 0 && mi == 0 && s == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
    else if (timeOnly)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return {Kind::Date, buf, false};
}

// Decides by the stored type whether the value is quoted: the text 12 is written as "12", the
// integer 12 as 12, and a null as #NULL#.
XValue XValue::Of(const db::Value& value) {
    if (value.Type() == db::ValueType::Text) return Text(value.Text());
    return Number(value);
}

// A quote inside the text is doubled, so a"b is written as "a""b". Other characters, commas
// included, go out unchanged.
void AppendQuotedText(std::string& line, std::string_view text) {
    line += '"';
    for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
        // The copied piece includes the quote that was found, and the next line adds its twin. The
        // view then moves past it, so the same quote is not found again.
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
            // A 64-bit integer needs at most 20 characters with its sign, so the buffer cannot be
            // too small and the error code need not be tested.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.Integer());
            line.append(buffer, r.ptr);
            break;
        }
        case db::ValueType::Real: line += app::RoundTripDouble(value.Real()); break;
        case db::ValueType::Text: line += value.Text(); break;
    }
}

// A null gives an empty text here, unlike XValue::Number, which leads to #NULL#.
std::string PlainValueText(const db::Value& value) {
    std::string text;
    AppendNumberText(text, value);
    return text;
}

// Appends without clearing the line, so that the writer can pass its whole buffer. An Empty value
// leaves nothing between its commas while a Null writes its marker: Empty, Null and the text a
// give ,#NULL#,"a".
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

// Nothing is quoted or escaped. The values must hold no commas, because SplitPlain takes each
// comma as the end of a field.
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
        // The first handler passes on the message of OutputFileError; other exceptions are
        // replaced by a message with the path, so callers meet ExchangeError for either.
        m_out = std::make_unique<OutputFile>(path);
    } catch (const OutputFileError& e) {
        throw ExchangeError(e.what());
    } catch (const std::exception&) {
        throw ExchangeError("cannot write '" + path + "'");
    }
}

ExchangeWriter::~ExchangeWriter() = default;

// Builds the line directly in the buffer, with CRLF as its end. The size is tested after the line
// is added, so the buffer may grow beyond kBufferSize by part of a line and a line is not split
// between two writes.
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
    // Close moves m_out away, so a flush after it, or a second Close, ends here.
    if (!m_out) throw ExchangeError("writing '" + m_path + "' failed");
    m_out->Stream().write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_buffer.clear();
}

void ExchangeWriter::Close() {
    Flush();
    try {
        // The file is taken out of the member before Commit. It is therefore released on leaving
        // the block whether Commit succeeds or throws, and the writer cannot use it again.
        const auto out = std::move(m_out);
        out->Commit();
    } catch (const std::exception&) {
        throw ExchangeError("writing '" + m_path + "' failed");
    }
}

ExchangeReader::ExchangeReader(const std::string& path) : m_path(path), m_in(path, std::ios::binary) {
    // The directory is tested separately because on some platforms opening one as a stream
    // succeeds and only reading fails.
    if (!m_in || std::filesystem::is_directory(path)) throw ExchangeError("File not found: '" + path + "'");
}

std::string ExchangeReader::FileName() const { return std::filesystem::path(m_path).filename().string(); }

std::string ExchangeReader::Where() const { return FileName() + " line " + std::to_string(m_recordLine); }

// Every physical line, blank or skipped, is counted here, so that the numbers in messages match
// those of a text editor. The first line has number 1. The stream is binary, so the \r of a CRLF
// ending is still there and is removed here.
bool ExchangeReader::NextRawLine(std::string& line) {
    if (!std::getline(m_in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The byte order mark spreadsheet programs write before UTF-8 text.
    if (m_lineNumber == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    ++m_lineNumber;
    return true;
}

bool ExchangeReader::ReadLine(std::string& line) {
    // Gives up what is left of a line that ReadRecord took only in part; the next field would
    // otherwise come from the old line.
    m_hasLine = false;
    if (!NextRawLine(line)) return false;
    m_recordLine = m_lineNumber;
    // Only lines that are not blank count as records, and only once checking is on. ReadPlain
    // switches m_checked off around this call because CheckRecord counts its records.
    if (m_checked && !TrimWhitespace(line).empty()) ++m_records;
    return true;
}

namespace {

// A field as a message shows it: long ones cut, line breaks shown as \r and \n.
std::string Shown(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (const char c : text.substr(0, kShown)) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else shown += c;
    }
    if (text.size() <= kShown) return "'" + shown + "'";
    return "'" + shown + "...' (" + std::to_string(text.size()) + " characters)";
}

}  // namespace

// Starts the checks for the records that follow. Keys, the record count and the names seen begin
// afresh, so uniqueness holds from one call to the next. The rules may be null, and then only
// width and ValueProblem apply. Only the pointer is kept, so the rules must live as long as
// records are read.
void ExchangeReader::CheckRecords(const RecordRules* rules, int headerWidth) {
    m_checked = true;
    m_rules = rules;
    // A header of one field names no columns: records are then as wide as read.
    m_headerWidth = headerWidth >= 2 ? headerWidth : 0;
    m_keys.clear();
    m_records = 0;
    m_names = m_caseNames;
    // CheckNames uses the index of a rule as the index into m_names, so there must be a map for
    // each rule even where the case supplied no names.
    if (m_rules) m_names.resize(m_rules->names.size());
}

namespace {

// A key field as records compare it: look-alike names as one, numbers by
// their value ("7" and "7.0").
std::string KeyPart(std::string_view text) {
    std::string part = LookAlikeKey(text);
    double number = 0;
    if (IsNumberText(part) && TryParseNumber(part, number)) part = NumberText(number);
    return part;
}

// An element's key as names compare it: its number as the key column keeps
// it (a fraction goes to the nearest whole number, a half to the even one),
// or its text as a name.
std::string ElementKey(std::string_view text) {
    const std::string_view t = TrimWhitespace(text);
    double number = 0;
    // Thus 2.5 and 2 give the same key, and 3.5 gives that of 4.
    if (IsNumberText(t) && TryParseNumber(t, number)) return NumberText(RoundHalfEven(number));
    return NameKey(t);
}

}  // namespace

// The outer index is that of the name rule; each pair holds a name and the key of its element. The
// call may come before or after CheckRecords, since both copy m_caseNames into m_names. Coming
// later, it drops the names gathered from the file so far.
void ExchangeReader::SetCaseNames(const std::vector<std::vector<std::pair<std::string, std::string>>>& names) {
    m_caseNames.assign(names.size(), {});
    for (std::size_t i = 0; i < names.size(); ++i)
        for (const auto& [name, key] : names[i]) {
            std::string look = LookAlikeKey(name);
            if (!look.empty())
                m_caseNames[i].emplace(std::move(look), KnownName{NameKey(name), ElementKey(key), name, 0});
        }
    m_names = m_caseNames;
    if (m_rules) m_names.resize(m_rules->names.size());
}

void ExchangeReader::CheckUnique(const std::vector<std::string>& parts, const std::string& shown) {
    std::string key;
    for (const std::string& part : parts) {
        key += part;
        // The separator keeps the parts apart: without it, the keys (ab, c) and (a, bc) would be
        // the same.
        key += '\x1f';
    }
    // emplace leaves an existing entry alone, so it->second is the line where the key was first
    // given.
    const auto [it, added] = m_keys.emplace(key, m_recordLine);
    if (!added)
        Refuse("the record '" + shown + "' is given twice: on line " + std::to_string(it->second) + " and on line " +
               std::to_string(m_recordLine));
}

void ExchangeReader::CheckNames(const std::vector<std::string>& fields) {
    const auto field = [&](int column) {
        return column >= 0 && static_cast<std::size_t>(column) < fields.size() ? std::string_view(fields[column])
                                                                                 : std::string_view();
    };
    for (std::size_t i = 0; i < m_rules->names.size(); ++i) {
        const NameRule& rule = m_rules->names[i];
        const std::string_view text = field(rule.column);
        const std::string_view trimmed = TrimWhitespace(text);
        if (rule.keyColumn >= 0 && TrimWhitespace(field(rule.keyColumn)).empty()) continue;  // the kind's own case
        const std::string column = ColumnText(rule.column);
        // A marker such as #NULL# or a #date# would otherwise be stored as a name. Quotes make no
        // difference here.
        if (trimmed.size() >= 2 && trimmed.front() == '#' && trimmed.back() == '#')
            Refuse(column + ": " + Shown(text) + " is not a name (the " + rule.what + " needs one)");
        const std::string look = LookAlikeKey(text);
        if (look.empty()) continue;  // the kind's own case
        const std::string same = NameKey(text);
        const std::string key = rule.keyColumn >= 0 ? ElementKey(field(rule.keyColumn)) : same;
        auto& known = m_names[i];
        const auto [first, last] = known.equal_range(look);
        for (auto it = first; it != last; ++it) {
            const KnownName& other = it->second;
            // Where the rule does not ask for look-alikes, only names equal under NameKey are
            // compared, that is, without regard to blanks at the ends and to letter case.
            if (!rule.lookAlikes && other.same != same) continue;
            const std::string where = other.line == 0 ? std::string() : " on line " + std::to_string(other.line);
            // The names differ but look alike. Without a key column that is enough to refuse; with
            // one, the same key means another spelling of the same element.
            if (other.same != same && (rule.keyColumn < 0 || other.key != key))
                Refuse(column + ": " + Shown(text) + " only looks like the name of the " + rule.what + " '" +
                       other.shown + "'" + where +
                       " (the names differ only in letter width, invisible characters or letters of another script "
                       "that look alike)");
            if (rule.keyColumn >= 0 && other.key != key) {
                const std::size_t k = static_cast<std::size_t>(rule.keyColumn);
                const std::string keyName =
                    k < m_header.size() ? std::string(TrimWhitespace(m_header[k])) : ColumnText(rule.keyColumn);
                Refuse(column + ": " + Shown(text) + " is the name of the " + rule.what + " of " + keyName + " " +
                       other.key + where);
            }
        }
        // With a key column each row is kept, so that later rows meet all the spellings and keys
        // given before. Without one, the first entry for a look is kept.
        if (first == last || rule.keyColumn >= 0)
            known.emplace(look, KnownName{same, key, std::string(trimmed), m_recordLine});
    }
}

// Does not return, and callers rely on that instead of leaving their loops themselves. The message
// uses m_recordLine, which must be set before a check runs.
void ExchangeReader::Refuse(const std::string& what) const {
    throw RefusedFile{FileName() + " line " + std::to_string(m_recordLine) + ", " + what};
}

// The column counts from 0 in the code and from 1 in the message: column 2 under the header Code
// gives "column 3 (Code)". A name passed in goes before the header's, and without either only the
// number is shown.
std::string ExchangeReader::ColumnText(int column, const std::string& name) const {
    std::string named = name;
    if (named.empty() && column >= 0 && static_cast<std::size_t>(column) < m_header.size())
        named = std::string(TrimWhitespace(m_header[static_cast<std::size_t>(column)]));
    return "column " + std::to_string(column + 1) + (named.empty() ? std::string() : " (" + named + ")");
}

// Searches the fields of the record read last, so that a message about a value can name its
// column. An exact match in a later column is preferred to a trimmed match in an earlier one;
// among equals the leftmost is given. The result is empty when no field holds the text.
std::string ExchangeReader::ColumnHolding(std::string_view text) const {
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == text) return ColumnText(static_cast<int>(i));
    const std::string_view trimmed = TrimWhitespace(text);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (TrimWhitespace(m_fields[i]) == trimmed) return ColumnText(static_cast<int>(i));
    return {};
}

void ExchangeReader::CheckFields(const std::vector<std::string>& fields, const std::vector<FieldRule>& rules) const {
    for (const FieldRule& rule : rules) {
        const std::size_t at = static_cast<std::size_t>(rule.column);
        // A column beyond the end of the record is checked as an empty text, so a missing field
        // meets the same rule as an empty one.
        const std::string_view text = at < fields.size() ? std::string_view(fields[at]) : std::string_view();
        const bool quoted = at < m_quoted.size() && m_quoted[at];
        const std::string problem = FieldProblem(text, rule, quoted);
        if (!problem.empty()) Refuse(ColumnText(rule.column, rule.name) + ": " + Shown(text) + " " + problem);
    }
}

void ExchangeReader::CheckRecord(const std::vector<std::string>& fields, const std::vector<bool>& quoted,
                                 bool quotedForm) {
    // Counted and stored before the test for passing over, so a record that is passed over still
    // counts and ColumnHolding can search it.
    ++m_records;
    m_fields = fields;
    // A record the reader passes over is not read, whatever its fields hold.
    if (m_rules && m_rules->passedOver && m_rules->passedOver(fields)) return;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string problem = ValueProblem(fields[i], quotedForm, i < quoted.size() && quoted[i]);
        if (!problem.empty()) Refuse(ColumnText(static_cast<int>(i)) + ": " + Shown(fields[i]) + " " + problem);
    }
    if (!m_rules) return;
    // Only the plain form can be short here: ReadRecord has already gathered the wanted number of
    // fields or refused the line.
    if (!quotedForm && static_cast<int>(fields.size()) < m_rules->plainFields)
        Refuse("the line has " + std::to_string(fields.size()) + " fields, " + std::to_string(m_rules->plainFields) +
               " needed");
    CheckFields(fields, m_rules->fields);
    if (!m_rules->key.empty()) {
        std::vector<std::string> parts;
        std::string shown;
        bool named = false;  // a record whose key fields are all empty names nothing
        for (const int column : m_rules->key) {
            const std::size_t at = static_cast<std::size_t>(column);
            // Names compare as names do, look-alikes as one; numbers by their value.
            parts.push_back(at < fields.size() ? KeyPart(fields[at]) : std::string());
            named = named || !parts.back().empty();
            if (!shown.empty()) shown += ", ";
            shown += at < fields.size() ? fields[at] : "";
        }
        if (named) CheckUnique(parts, shown);
    }
    CheckNames(fields);
}

// Counts physical lines, blank ones included. The rest of a partly read line is dropped without
// being counted, and the end of the file ends the skipping without an error.
void ExchangeReader::SkipLines(int count) {
    // Lines skipped are no records, whatever they hold.
    std::string line;
    for (int i = 0; i < count; ++i) {
        m_hasLine = false;
        if (!NextRawLine(line)) break;
        m_recordLine = m_lineNumber;
    }
}

void ExchangeReader::ReadHeadLine(std::string& line) {
    if (!ReadLine(line)) throw ExchangeError("Input past end of file");
}

// If fields of the current line are still unread, giving them up is the whole skip. Otherwise the
// next line is read and dropped, and it counts as a record if checking is on and it is not blank.
void ExchangeReader::SkipLine() {
    if (m_hasLine) {
        m_hasLine = false;
        return;
    }
    std::string line;
    ReadLine(line);
}

namespace {

// True when the field that starts at pos is written in double quotes.
bool StartsQuoted(std::string_view line, std::size_t pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // Blanks before the quote are passed over, so the second field of 1, "a" is quoted too.
    return pos < line.size() && line[pos] == '"';
}

}  // namespace

// Gathers exactly count fields. Without checks a record may run over several lines, and a line may
// hold the start of the next record: with a count of 3, the lines "1,2" and "3,4,5" give 1, 2, 3,
// and the next call starts at 4. With checks on, a record must lie on one line. Returns false only
// when the file ends before the first field; an end within a record throws.
bool ExchangeReader::ReadRecord(int count, std::vector<std::string>& fields) {
    fields.clear();
    m_quoted.clear();
    while (static_cast<int>(fields.size()) < count) {
        if (!m_hasLine) {
            if (!NextRawLine(m_line)) {
                if (fields.empty()) return false;
                if (m_checked)
                    Refuse("the line has " + std::to_string(fields.size()) + " fields, " + std::to_string(count) +
                           " needed");
                throw ExchangeError(FileName() + " line " + std::to_string(m_lineNumber) +
                                    ": input past end of file (" + std::to_string(fields.size()) + " of " +
                                    std::to_string(count) + " fields)");
            }
            // Blank lines are passed over only between records. Within an unchecked record, a
            // blank line is read as a field.
            if (fields.empty() && std::string(TrimWhitespace(m_line)).empty()) continue;
            // A checked record is one line.
            if (m_checked && !fields.empty())
                Refuse("the line has " + std::to_string(fields.size()) + " fields, " + std::to_string(count) +
                       " needed");
            m_pos = 0;
            m_hasLine = true;
        }
        // Messages name the line on which the record begins, even if it runs on to later ones.
        if (fields.empty()) m_recordLine = m_lineNumber;
        // Must come before ScanCsvField, which moves m_pos past the field.
        m_quoted.push_back(StartsQuoted(m_line, m_pos));
        fields.push_back(app::ScanCsvField(m_line, m_pos, app::CsvFieldRules::Exchange));
        // The line is used up only when m_pos is beyond its length. At exactly the length, one
        // empty field is still to come, as after a trailing comma.
        if (m_pos > m_line.size()) m_hasLine = false;
    }
    m_fields = fields;
    if (!m_checked) return true;
    // The rest of the line: fields up to the header's width are passed over,
    // and beyond it only empty ones are taken.
    for (int column = count; m_hasLine; ++column) {
        const bool quoted = StartsQuoted(m_line, m_pos);
        const std::string extra = app::ScanCsvField(m_line, m_pos, app::CsvFieldRules::Exchange);
        if (m_pos > m_line.size()) m_hasLine = false;
        if (column >= m_headerWidth && (quoted || !TrimWhitespace(extra).empty()))
            Refuse("the line has more fields than its header (" + std::to_string(std::max(count, m_headerWidth)) +
                   "): " + ColumnText(column) + " holds " + Shown(extra));
    }
    CheckRecord(fields, m_quoted, true);
    return true;
}

// Reads one line as one record. Blank lines are passed over unless emptyLines is set, in which
// case such a line comes back as a single empty field.
bool ExchangeReader::ReadPlain(std::vector<std::string>& fields, bool emptyLines) {
    std::string line;
    // The old state is put back on both ways out of the loop, at the end of the file too; records
    // read later would otherwise go unchecked.
    const bool checked = m_checked;
    m_checked = false;  // counted below as a record
    do {
        if (!ReadLine(line)) {
            m_checked = checked;
            return false;
        }
    } while (!emptyLines && std::string(TrimWhitespace(line)).empty());
    m_checked = checked;
    fields = SplitPlain(line);
    m_quoted.clear();  // the plain form has no quotes
    m_fields = fields;
    // An empty line is left whole to the reader, which stops on it.
    if (!m_checked || (emptyLines && fields.size() == 1 && TrimWhitespace(fields[0]).empty())) return true;
    // The wider of the header and the rule's field count is the limit. If neither is known the
    // width is 0, and extra fields are not looked at.
    const int width = std::max(m_headerWidth, m_rules ? m_rules->plainFields : 0);
    for (std::size_t column = static_cast<std::size_t>(width); width > 0 && column < fields.size(); ++column)
        if (!TrimWhitespace(fields[column]).empty())
            Refuse("the line has more fields than its header (" + std::to_string(width) + "): " +
                   ColumnText(static_cast<int>(column)) + " holds " + Shown(fields[column]));
    CheckRecord(fields, {}, false);
    return true;
}

// Quotes have no meaning here. A line with n commas gives n + 1 fields, so an empty line gives one
// empty field, which ReadPlain relies on to recognise it.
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

// Looks only at the first field and compares it with regard to letter case; what follows on the
// line does not matter.
bool KeywordFieldTest(std::string_view line1, std::string_view keyword) {
    std::size_t pos = 0;
    return app::ScanCsvField(line1, pos, app::CsvFieldRules::Exchange) == keyword;
}

bool KeywordLineTest(std::string_view line1, std::string_view keyword) {
    std::size_t pos = 0;
    const std::string first = app::ScanCsvField(line1, pos, app::CsvFieldRules::Exchange);
    // Unlike KeywordFieldTest, blanks around the keyword are accepted.
    return TrimWhitespace(first) == keyword;
}

// The scan takes an optional sign, digits with at most one point, and an optional exponent that
// must have digits. So "5." and "-1.5e3" get through it, while ".", "1e", "1.2.3", "0x10" and
// "nan" do not. ToNumber depends on this, because strtod would accept a hexadecimal number or
// "nan" and stop quietly at trailing letters.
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

// Both ends are included and count from 0. A column the record does not have makes the answer
// false; a range with first above last gives true.
bool AreFieldsNumeric(const std::vector<std::string>& fields, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (i < 0 || i >= static_cast<int>(fields.size()) || !IsNumberText(fields[i])) return false;
    return true;
}

double ToNumber(std::string_view text) {
    if (!IsNumberText(text))
        throw FieldValueError("Type mismatch: '" + std::string(text) + "' is not a number", std::string(text));
    const double value = std::strtod(std::string(TrimWhitespace(text)).c_str(), nullptr);
    // Written as a negated comparison so that NaN would fail it too. It also stops texts such as
    // 1e999, which strtod returns as infinity.
    if (!(std::fabs(value) < kNumberLimit))
        throw FieldValueError("'" + std::string(text) + "' is out of range (a number is below 1e15 in magnitude)",
                              std::string(text));
    return value;
}

int ToInt16(std::string_view text) { return static_cast<int>(ToWhole(text, -32768.0, 32767.0)); }

double RoundHalfEven(double value) {
    return std::nearbyint(value);  // default rounding mode: to nearest, ties to even
}

std::int32_t ToLong(std::string_view text) {
    return static_cast<std::int32_t>(ToWhole(text, -2147483648.0, 2147483647.0));
}

std::int32_t ToInt32(std::string_view text) {
    // A 32-bit number is a key or a count: a fraction names nothing.
    const double value = ToNumber(text);
    // Tested before ToWhole, which would round the fraction away and so turn 7.5 into the key 8.
    if (std::floor(value) != value)
        throw FieldValueError("'" + std::string(text) + "' is not a whole number", std::string(text));
    return static_cast<std::int32_t>(ToWhole(text, -2147483648.0, 2147483647.0));
}

// Gives the same result as ToLong: 7.5 becomes 8, where ToInt32 throws.
std::int32_t ToRoundedInt32(std::string_view text) {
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

namespace {

// The value of a number text; false when the text is none. A text whose value
// does not fit (or underflows to 0 though its digits are not all 0) is
// outOfRange.
bool NumberValue(std::string_view text, double& value, bool& outOfRange) {
    outOfRange = false;
    const std::string_view t = TrimWhitespace(text);
    if (!IsNumberText(t)) return false;
    try {
        if (!TryParseNumber(t, value)) return false;
    } catch (const NumberOverflow&) {
        // The text is a number, so the result is true, but value is not reliable; callers must
        // look at outOfRange before they use it.
        outOfRange = true;
        return true;
    }
    if (value == 0) {
        // The exponent is cut off so that its digits do not count: 0e5 is a true zero, while
        // 1e-400 has a digit other than 0 before the exponent and is out of range if it comes out
        // as 0.
        const std::string_view mantissa = t.substr(0, t.find_first_of("eEdD"));
        outOfRange = mantissa.find_first_of("123456789") != std::string_view::npos;
    }
    if (!std::isfinite(value) || !(std::fabs(value) < kNumberLimit)) outOfRange = true;
    return true;
}

bool IsNullText(std::string_view t) { return t.empty() || EqualsNoCase(t, "#NULL#"); }

// The year of a date text (#..# markers dropped); 0 when it is no date.
int DateYear(std::string_view text) {
    const std::string t = DropMarkers(text);
    // A time of day alone (hh:mm:ss, as a time is written) is of the day 0.
    if (t.size() == 8 && t[2] == ':' && t[5] == ':') {
        OleDateTime time;
        // A pair that is not two digits gives -1, which is no hour, minute or second.
        const auto two = [&](std::size_t at) {
            return std::isdigit(static_cast<unsigned char>(t[at])) && std::isdigit(static_cast<unsigned char>(t[at + 1]))
                       ? (t[at] - '0') * 10 + (t[at + 1] - '0')
                       : -1;
        };
        // The year 1899 is enough for ValueProblem to accept #08:30:00# as a value, while a date
        // column refuses it in FieldProblem as outside 1900 to 2100.
        return time.SetDateTime(1899, 12, 30, two(0), two(3), two(6)) ? 1899 : 0;
    }
    const OleDateTime d = app::ParseDateText(t);
    if (!d.IsValid()) return 0;
    int y, mo, day, h, mi, sec;
    d.GetParts(y, mo, day, h, mi, sec);
    return y;
}

std::string Bounds(double low, double high) { return NumberText(low) + " to " + NumberText(high); }

}  // namespace

// Judges a field by its form alone, without knowing what its column is for. An empty result means
// no problem; otherwise the text completes a message that begins with the column and the value.
std::string ValueProblem(std::string_view text, bool, bool quoted) {
    if (text.find_first_of("\r\n") != std::string_view::npos) return "holds a line break";
    const std::string_view t = TrimWhitespace(text);
    if (t.empty()) return {};
    double value = 0;
    bool outOfRange = false;
    // A number in quotes is a number all the same where a number column reads it.
    if (NumberValue(t, value, outOfRange))
        return outOfRange ? "is out of range (a number is below 1e15 in magnitude)" : std::string();
    // Quoted text other than a number may hold anything, so "nan" or "#5" in quotes is accepted. A
    // quoted number has already passed the range test above.
    if (quoted) return {};
    std::string_view word = t;
    // One sign is dropped so that -inf and +nan are recognised as well.
    if (word.front() == '+' || word.front() == '-') word.remove_prefix(1);
    if (EqualsNoCase(word, "nan") || EqualsNoCase(word, "inf") || EqualsNoCase(word, "infinity") ||
        EqualsNoCase(word, "1.#INF") || EqualsNoCase(word, "1.#QNAN"))
        return "is no number";
    if (t.front() == '#') {
        if (EqualsNoCase(t, "#NULL#") || EqualsNoCase(t, "#TRUE#") || EqualsNoCase(t, "#FALSE#")) return {};
        // The length test turns down a lone # and ##, which have nothing between the markers.
        if (t.size() < 3 || t.back() != '#' || DateYear(t) == 0) return "is no value (#NULL#, #TRUE#, #FALSE# or a #date#)";
    }
    return {};
}

// Tests one field against its column's rule and returns the problem, or an empty text. The order
// matters: the rule's own words come first, so a rule can accept a word that is no number, or an
// empty field, before the tests for emptiness and form would turn it down.
std::string FieldProblem(std::string_view text, const FieldRule& rule, bool quoted) {
    const std::string_view t = TrimWhitespace(text);
    if (rule.check == FieldCheck::Text) return {};
    for (const std::string& word : rule.words)
        if (EqualsNoCase(t, word)) return {};
    if (IsNullText(t)) return rule.nullable ? std::string() : "is empty; a value is needed";
    if (rule.check == FieldCheck::Date) {
        const int year = DateYear(t);
        if (year == 0) return "is no date";
        // Where the rule allows template years, a year such as 9999 passes although it is far
        // beyond the usual limit.
        if (rule.templateYears && year > 9900) return {};
        if (year < 1900 || year > 2100) return "is outside the years 1900 to 2100";
        return {};
    }
    double value = 0;
    bool outOfRange = false;
    // A text in a stored column is left to the reader, which rejects or refuses it as its kind does.
    if (!NumberValue(t, value, outOfRange)) return rule.stored.empty() ? "is not a number" : "";
    // Must come before the tests below, since value may not be set when the number overflowed.
    if (outOfRange) return "is out of range (a number is below 1e15 in magnitude)";
    const auto outside = [&rule](double low, double high) {
        return rule.outside ? "is " + std::string(rule.outside) : "is outside " + Bounds(low, high);
    };
    switch (rule.check) {
        case FieldCheck::Number:
            if (value < rule.low || value > rule.high) return outside(rule.low, rule.high);
            return {};
        case FieldCheck::Whole:
        case FieldCheck::Hour: {
            // The fraction is tested before the range, so 24.5 in an hour column is reported as
            // not whole.
            if (std::floor(value) != value)
                return "is not a whole number" + (rule.stored.empty() ? "" : " (" + rule.stored + " holds whole numbers)");
            // An hour rule that leaves its limits at plus and minus kNumberLimit gets 1 to 24, so
            // hour 0 is refused by default and 24 is accepted. Each limit the rule sets itself is
            // kept.
            const double low = rule.check == FieldCheck::Hour && rule.low == -kNumberLimit ? 1 : rule.low;
            const double high = rule.check == FieldCheck::Hour && rule.high == kNumberLimit ? 24 : rule.high;
            if (value < low || value > high) return outside(low, high);
            return {};
        }
        case FieldCheck::Rounded: {
            // The limits apply to the rounded value: with a high limit of 10, 10.5 rounds to 10
            // and passes, and 10.6 becomes 11 and is refused.
            const double rounded = RoundHalfEven(value);
            if (rounded < rule.low || rounded > rule.high) return outside(rule.low, rule.high);
            return {};
        }
        case FieldCheck::Code: {
            // Codes are compared by value and not by spelling, so "2.0" matches the code 2.
            for (const long long code : rule.codes)
                if (value == static_cast<double>(code)) return {};
            std::string list;
            for (const long long code : rule.codes) list += (list.empty() ? "" : ", ") + std::to_string(code);
            return "is not one of " + list;
        }
        default: return {};
    }
}

// Removes at most one pair of markers, and only if both are there: #2020-01-31# gives 2020-01-31,
// ## gives an empty text, and #5 stays as it is. Blanks inside the markers are kept.
std::string DropMarkers(std::string_view text) {
    std::string_view t = TrimWhitespace(text);
    if (t.size() >= 2 && t.front() == '#' && t.back() == '#') t = t.substr(1, t.size() - 2);
    return std::string(t);
}

db::Value NumberField(std::string_view text) {
    const std::string_view t = TrimWhitespace(text);
    if (t.empty() || EqualsNoCase(t, "#NULL#")) return db::Value();
    const double v = ToNumber(t);
    // The spelling decides the type: 12 is stored as an integer, 12.0 and 1e3 as reals.
    if (std::floor(v) == v && std::fabs(v) < 9.0e15 && t.find_first_of(".eE") == std::string_view::npos)
        return db::Value(static_cast<long long>(v));
    return db::Value(v);
}

// An empty field gives a null and not No, so the caller can tell a missing answer from a given
// one. Numbers other than 1, -1 and 0 throw like any other word.
db::Value YesNoField(std::string_view text) {
    const std::string u = Upper(TrimWhitespace(text));
    if (u.empty() || u == "#NULL#") return db::Value();
    if (u == "#TRUE#" || u == "TRUE" || u == "YES" || u == "-1" || u == "1") return db::Value(true);
    if (u == "#FALSE#" || u == "FALSE" || u == "NO" || u == "0") return db::Value(false);
    throw FieldValueError("'" + std::string(text) + "' is neither Yes nor No", std::string(text));
}

// The yes word is tested first, and NO is accepted beside the caller's own no word. Only AnyCase
// trims the text. Under Exact the letter case counts as well, so "No" does not match NO. A text
// that matches none of the words throws.
bool YesNoWordField(std::string_view text, std::string_view yesWord, std::string_view noWord, WordMatch match) {
    const bool exact = match == WordMatch::Exact;
    const std::string_view t = match == WordMatch::AnyCase ? TrimWhitespace(text) : text;
    const auto same = [&](std::string_view word) { return exact ? t == word : EqualsNoCase(t, word); };
    if (same(yesWord)) return true;
    if (same("NO") || same(noWord)) return false;
    throw FieldValueError("'" + std::string(text) + "' is neither " + std::string(yesWord) + " nor " +
                              (EqualsNoCase(noWord, "NO") ? std::string("NO") : "NO or " + std::string(noWord)),
                          std::string(text));
}

// Unlike YesNoWordField, a text that does not match is simply false and nothing is thrown. Under
// Contains the word may stand anywhere: "Yes, partly" matches YES.
bool IsYesWordField(std::string_view text, std::string_view yesWord, WordMatch match) {
    switch (match) {
        case WordMatch::Exact: return text == yesWord;
        case WordMatch::AnyCaseUntrimmed: return EqualsNoCase(text, yesWord);
        case WordMatch::Contains: return Upper(text).find(Upper(yesWord)) != std::string::npos;
        case WordMatch::AnyCase: break;
    }
    return EqualsNoCase(TrimWhitespace(text), yesWord);
}

double CheckedResult(double value, const std::string& what) {
    // The negated comparison catches NaN as well, which a calculation can produce from valid
    // fields, for instance by dividing 0 by 0.
    if (!(std::fabs(value) < kNumberLimit))
        throw ExchangeError(what + " comes to " + NumberText(value) + ", out of range (a number is below 1e15 in magnitude)");
    return value;
}

// The form in which names are compared. The loops go on until neither kind of blank is left, so
// mixed runs at the ends are removed while blanks inside the name stay. A name of nothing but
// blanks gives an empty key.
std::string NameKey(std::string_view name) {
    // Blanks, tabs and no-break spaces (UTF-8 C2 A0, Latin-1 A0) at either end.
    const auto byte = [](std::string_view t, std::size_t i) { return static_cast<unsigned char>(t[i]); };
    for (;;) {
        if (!name.empty() && (name.front() == ' ' || name.front() == '\t' || byte(name, 0) == 0xA0))
            name.remove_prefix(1);
        else if (name.size() >= 2 && byte(name, 0) == 0xC2 && byte(name, 1) == 0xA0)
            name.remove_prefix(2);
        else
            break;
    }
    for (;;) {
        const std::size_t n = name.size();
        // The two-byte form must be tested first here. Removing A0 alone would leave a stray C2 at
        // the end, and the name would no longer match the same name without the blank.
        if (n >= 2 && byte(name, n - 2) == 0xC2 && byte(name, n - 1) == 0xA0)
            name.remove_suffix(2);
        else if (n >= 1 && (name.back() == ' ' || name.back() == '\t' || byte(name, n - 1) == 0xA0))
            name.remove_suffix(1);
        else
            break;
    }
    return ToLowerAscii(name);
}

}  // namespace tq::csvx
