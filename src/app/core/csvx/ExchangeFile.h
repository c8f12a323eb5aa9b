// The application's CSV exchange files: a keyword line, note lines, a header
// line and data lines, in the quoted form (values written with quotes and
// #...# markers, read field by field across lines) or the plain form (values
// joined by commas, read line by line and split at every comma).
#pragma once

#include "common/NumberText.h"
#include "common/OleDateTime.h"
#include "common/ReplaceFile.h"
#include "common/db/Value.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tq::csvx {

// An error of an exchange (a file that cannot be read or written, a field
// that does not convert). Its text is what follows "System error:".
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field whose text does not convert to what its column holds (a number, a
// whole number, Yes or No). It keeps the text, so that the import can name
// the column of the record that holds it.
class FieldValueError : public ExchangeError {
public:
    FieldValueError(const std::string& what, std::string text) : ExchangeError(what), m_text(std::move(text)) {}
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A name as names are compared: without blanks, tabs and no-break spaces
// (UTF-8 or Latin-1) at either end, ASCII letters in lower case.
std::string NameKey(std::string_view name);

// The value reader's rules for the fields of one kind's records. Every field
// of every record is read by them before the kind's reader sees it; a field
// that fails refuses the whole file.
inline constexpr double kNumberLimit = 1e15;  // numbers are below this in magnitude
inline constexpr double kLongLow = -2147483648.0, kLongHigh = 2147483647.0;  // a Long column's whole numbers
enum class FieldCheck {
    Number,  // a finite number within [low, high]
    Whole,   // a whole number within [low, high] (identifiers, keys, counts)
    Rounded, // a number that, rounded half to even, lies within [low, high]
    Code,    // one of the listed codes
    Date,    // a date of the years 1900 to 2100 (#yyyy-mm-dd#, yyyy-mm-dd, m/d/yyyy)
    Hour,    // a whole hour within [low, high] (1 to 24 unless told)
    Text,    // any text (named for the key of a record)
};
struct FieldRule {
    int column = 0;  // 0-based
    std::string name;
    FieldCheck check = FieldCheck::Number;
    bool nullable = false;  // an empty field or #NULL# is taken
    double low = -kNumberLimit, high = kNumberLimit;
    std::vector<long long> codes;  // Code: the listed values
    bool templateYears = false;    // Date: the template years above 9900 are taken too
    std::vector<std::string> words;  // texts taken besides the values ("N/A")
    // The case column the field is stored in ("IOCurve.RampRate"), when its
    // bounds are that column's (StoredColumnRule): named when a fraction is
    // refused. A text that is no number is left to the kind's reader there.
    std::string stored;
    // What a value outside [low, high] is told ("outside -1e+07 to 1e+07, the
    // range a capacity in MW may take"); null: "outside <low> to <high>".
    const char* outside = nullptr;
};
// A column that names an element of the case (a region, an interface, a
// unit) and may make a new one. Its field must be a name: not #NULL# or
// another # marker (an empty one is the kind's to handle). A
// name that only looks like the name of another element, before it in the
// file or in the case (their LookAlikeKey is one, the names are not the same
// as NameKey compares them), is refused; where the file names its elements
// by a key column, so is the name of an element of another key.
struct NameRule {
    int column = 0;         // 0-based
    std::string what;       // the element's kind, for messages: "region"
    std::string existing;   // SELECT name[, key] of the case's elements; empty: the file's names only
    int keyColumn = -1;     // the column of the element's key; -1: its name is its key
    // false: only a name that is another element's as NameKey compares them
    // is refused; one that merely looks like another's is a name of its own.
    bool lookAlikes = true;
};
// The names of the case's elements of each name rule: look-alike key →
// (the name as NameKey gives it, the key's text, the name as stored).
struct KnownName {
    std::string same, key, shown;
    long line = 0;  // the line that named it (0: the case)
};
using KnownNames = std::vector<std::unordered_multimap<std::string, KnownName>>;

struct RecordRules {
    std::vector<FieldRule> fields;
    // The columns that name a record (texts compared without ASCII case); a
    // file naming one record twice is refused. Empty: records have no key.
    std::vector<int> key;
    // The fewest fields a plain-form line needs (quoted-form records are read
    // with the count the reader asks for).
    int plainFields = 0;
    // A file without records is read as any other (its table emptied or
    // nothing changed), unless this query, run before the import, returns
    // a row: the case then needs the rows the engine refuses to load without.
    std::string emptyRefusedIf;
    // The columns that name elements.
    std::vector<NameRule> names;
    // A record the kind's reader passes over (true): neither the checks of
    // every file nor the rules above read it.
    std::function<bool(const std::vector<std::string>& fields)> passedOver;
};

// Why a field fails its rule ("" when it passes). quoted: the field was
// written in double quotes.
std::string FieldProblem(std::string_view text, const FieldRule& rule, bool quoted);
// Why a field fails the rules every field of a file follows, whatever its
// column ("" when it passes): it holds no line break; a number text, quoted
// or not, is finite and below kNumberLimit in magnitude (a value too small
// for a double is no number either); an unquoted field starting with # is
// #NULL#, #TRUE#, #FALSE# or a #date#; "NaN" and "Infinity" are no values.
std::string ValueProblem(std::string_view text, bool quotedForm, bool quoted);

// A file the value reader refuses: nothing of it is stored. Not an
// std::exception, so that a kind's own error handling passes it on; the
// import names it and ends with nothing changed.
struct RefusedFile {
    std::string what;  // "Units.csv line 9, column 7 (TypeID): '7' is not one of 1, 2, 3, 4"
};

// One value of a quoted-form line.
struct XValue {
    enum class Kind { Empty, Null, Text, Number, Bool, Date };
    Kind kind = Kind::Empty;
    std::string text;  // Text: the text; Number: its written form; Date: yyyy-mm-dd[ hh:mm:ss]
    bool flag = false;

    static XValue Empty() { return {}; }
    static XValue Null() { return {Kind::Null, {}, false}; }
    static XValue Text(std::string text) { return {Kind::Text, std::move(text), false}; }
    // A stored value as a number: Null stays Null, text is written as it is.
    static XValue Number(const db::Value& value);
    static XValue Bool(bool value) { return {Kind::Bool, {}, value}; }
    // A date (its time of day written when it has one); an invalid date is Null.
    static XValue Date(const OleDateTime& date);
    // A stored value by its type: Null, text in quotes, numbers bare.
    static XValue Of(const db::Value& value);
};

// The quoted-form text of values (without the line end): texts in double
// quotes with an inner quote doubled, numbers bare, #TRUE#/#FALSE#, dates as
// #yyyy-mm-dd#, Null as #NULL#, an empty value as nothing.
std::string QuotedLine(const std::vector<XValue>& values);
// The same text appended to line.
void AppendQuotedLine(std::string& line, const std::vector<XValue>& values);
// One value of the quoted form appended to line: a text in double quotes
// with an inner quote doubled; a number's written form (as XValue::Number).
void AppendQuotedText(std::string& line, std::string_view text);
void AppendNumberText(std::string& line, const db::Value& value);
// A stored value as the plain form writes it: Null as nothing, a number as
// AppendNumberText writes it ("1E-09", not "1e-09"), a text as it is.
std::string PlainValueText(const db::Value& value);
// The plain-form text: the texts joined by ",".
std::string PlainLine(const std::vector<std::string>& values);

// Writes an exchange file; every line ends with CR LF.
class ExchangeWriter {
public:
    // Starts the file under a temporary name beside it; throws ExchangeError
    // naming it when it may not or cannot be written.
    explicit ExchangeWriter(const std::string& path);
    // A writer left without Close (an export that failed) leaves any earlier
    // file as it was.
    ~ExchangeWriter();
    ExchangeWriter(const ExchangeWriter&) = delete;
    ExchangeWriter& operator=(const ExchangeWriter&) = delete;
    void Quoted(const std::vector<XValue>& values);
    void Plain(const std::vector<std::string>& values) { Line(PlainLine(values)); }
    void Line(std::string_view text);
    // Writes the rest and puts the file into place; throws ExchangeError when
    // the data did not reach the disk.
    void Close();
    const std::string& Path() const { return m_path; }

private:
    static constexpr std::size_t kBufferSize = 1 << 16;
    // Writes the lines gathered so far to the file.
    void Flush();

    std::string m_path;
    std::unique_ptr<OutputFile> m_out;
    std::string m_buffer;  // lines not yet handed to the file
};

// Reads an exchange file. Quoted-form records are read field by field: a
// record takes its fields from as many lines as it needs, and fields beyond
// the count asked for start the next record. Plain-form records are whole
// lines split at every comma.
class ExchangeReader {
public:
    // Throws ExchangeError naming the file when it cannot be opened.
    explicit ExchangeReader(const std::string& path);

    // The next line as it stands (CR LF removed); false at the end. Fields of
    // the current line not yet taken by a record are dropped.
    bool ReadLine(std::string& line);
    // Skips count lines (fewer at the end of the file).
    void SkipLines(int count);
    // The next head line; a file shorter than its head lines is read past its
    // end: throws ExchangeError "Input past end of file".
    void ReadHeadLine(std::string& line);
    // Skips one whole line after the fields read so far: the rest of the
    // current line when a record stopped inside it, else the next line.
    void SkipLine();
    // The next quoted-form record of count fields; false at the end of the
    // file before its first field. Lines that are empty between records are
    // passed over. A file that ends inside a record throws ExchangeError
    // naming file and line.
    bool ReadRecord(int count, std::vector<std::string>& fields);
    // The next plain-form record: the next line that is not empty, split at
    // every comma; false at the end. emptyLines: an empty or blank line is a
    // record too (of one field), unchecked, for the reader to refuse.
    bool ReadPlain(std::vector<std::string>& fields, bool emptyLines = false);

    // Records read after this are checked: each is one line, its fields
    // beyond count (or the header's width, the larger) empty, its values
    // passing ValueProblem and the rules (may be null), its key not repeated.
    // A failing record throws RefusedFile.
    void CheckRecords(const RecordRules* rules, int headerWidth);
    // The names of the case's elements, one table per name rule (the rows
    // of each rule's `existing`: name and key as stored); records read after
    // CheckRecords are compared with them. Kept by CheckRecords.
    void SetCaseNames(const std::vector<std::vector<std::pair<std::string, std::string>>>& names);
    const KnownNames& CaseNames() const { return m_caseNames; }
    void SetCaseNames(KnownNames names) { m_caseNames = std::move(names); }
    // Refuses the record last read when its key `parts` (texts as the kind
    // compares them) were given by a record before it since CheckRecords,
    // naming both lines; `shown` is the key as the message shows it.
    void CheckUnique(const std::vector<std::string>& parts, const std::string& shown);
    // Applies field rules to a record's fields (for a kind whose layout
    // depends on more than its kind); a failing field throws RefusedFile.
    void CheckFields(const std::vector<std::string>& fields, const std::vector<FieldRule>& rules) const;
    // The records (and, after CheckRecords, lines read with ReadLine that
    // are not empty) read so far.
    long Records() const { return m_records; }

    // Line number (1-based) where the record last read began.
    long RecordLine() const { return m_recordLine; }
    // Number of the line last read.
    long LineNumber() const { return m_lineNumber; }
    const std::string& Path() const { return m_path; }
    // The file name for messages ("IOCurve.csv").
    std::string FileName() const;
    // "IOCurve.csv line 9" for the record last read.
    std::string Where() const;
    // The column names of the header line, for messages.
    void SetHeader(std::vector<std::string> names) { m_header = std::move(names); }
    const std::vector<std::string>& Header() const { return m_header; }
    // "column 3 (Penalty)": a 0-based column by its number and its name (the
    // name given, else the header's).
    std::string ColumnText(int column, const std::string& name = {}) const;
    // The column of the record last read whose field is `text` ("" when no
    // field is), as ColumnText gives it.
    std::string ColumnHolding(std::string_view text) const;
    // Refuses the file at the record last read (throws RefusedFile naming
    // file and line before what).
    [[noreturn]] void Refuse(const std::string& what) const;

private:
    bool NextRawLine(std::string& line);
    void CheckRecord(const std::vector<std::string>& fields, const std::vector<bool>& quoted, bool quotedForm);

    std::string m_path;
    std::ifstream m_in;
    std::string m_line;        // the line whose fields are being taken
    std::size_t m_pos = 0;     // scan position in m_line
    bool m_hasLine = false;    // m_line has fields left
    long m_lineNumber = 0;
    long m_recordLine = 0;
    long m_records = 0;
    bool m_checked = false;
    const RecordRules* m_rules = nullptr;
    int m_headerWidth = 0;
    std::vector<bool> m_quoted;                    // the fields of the record last read written in quotes
    std::vector<std::string> m_fields;             // the fields of the record last read
    std::vector<std::string> m_header;             // the header's column names
    std::unordered_map<std::string, long> m_keys;  // key → line it was first read at
    KnownNames m_caseNames;                        // the case's names of each name rule
    KnownNames m_names;                            // those and the names of the records read
    void CheckNames(const std::vector<std::string>& fields);
};

// Plain-form split: pieces between commas, n commas give n + 1 pieces, no quoting.
std::vector<std::string> SplitPlain(std::string_view line);

// Keyword tests on the text of line 1.
// Field test: the first field (quoted-field rules) equals the keyword exactly.
bool KeywordFieldTest(std::string_view line1, std::string_view keyword);
// A header's test: its first field, quoted or bare, trimmed, equals the text.
bool KeywordLineTest(std::string_view line1, std::string_view keyword);

// Number texts as the exchange readers take them: blanks around, a sign,
// digits with at most one decimal point, an exponent; empty is no number.
bool IsNumberText(std::string_view text);
// True when every field from first to last (inclusive) is a number text.
bool AreFieldsNumeric(const std::vector<std::string>& fields, int first, int last);
// Converts every field from first to last, as a 32-bit real (asReal) or a
// 16-bit integer (rounded half to even); false at the first value below 0.
// A field that is no number, or outside the 16-bit range, throws
// ExchangeError ("Type mismatch" / "Overflow", naming the text).
bool AreFieldsNonNegative(const std::vector<std::string>& fields, int first, int last, bool asReal);
// A text as a 16-bit integer (half to even); throws as above.
int ToInt16(std::string_view text);
// A number rounded to the nearest whole number, halves to the even one, as
// the runtime's integer conversions and Integer or Long columns round.
double RoundHalfEven(double value);
// A text as a 32-bit integer rounded half to even, as a Long column takes a
// number; throws as above.
std::int32_t ToLong(std::string_view text);
// A text as a 32-bit integer; a fraction throws FieldValueError ("is not a
// whole number"), and otherwise it throws as above.
std::int32_t ToInt32(std::string_view text);
// A text as a 32-bit integer, a fraction rounded half to even; throws as
// ToInt16 (outside the 32-bit range: "Overflow").
std::int32_t ToRoundedInt32(std::string_view text);
// A text as a number; throws FieldValueError "Type mismatch" when it is none,
// and one saying so when it is not below kNumberLimit in magnitude.
double ToNumber(std::string_view text);

// A field of a number column as a stored value: "#NULL#" and an empty field
// are Null, otherwise a number; anything else (a #TRUE#, #FALSE# or #date#
// marker included) throws FieldValueError.
db::Value NumberField(std::string_view text);
// A Yes/No field: "#TRUE#", "True", "Yes", "-1" and "1" are true, "#FALSE#",
// "False", "No" and "0" false (any case, blanks around); Null for "#NULL#"
// and empty. Any other text throws FieldValueError.
db::Value YesNoField(std::string_view text);
// A Yes/No word of a kind that writes its own yes word: the yes word is
// true, "NO" or `noWord` false; empty and any other text throw
// FieldValueError. AnyCase: blanks around and case aside; AnyCaseUntrimmed:
// case aside, blanks count; Exact: the words as they stand; Contains (for
// IsYesWordField): the word anywhere in the text, case aside.
enum class WordMatch { AnyCase, AnyCaseUntrimmed, Exact, Contains };
bool YesNoWordField(std::string_view text, std::string_view yesWord = "YES", std::string_view noWord = "NO",
                    WordMatch match = WordMatch::AnyCase);
// A Yes/No field that is Yes for one word and No for any other text (an
// empty field included): AnyCase takes the word in any case with blanks
// around, Exact only as it stands, Contains anywhere in the text in any case.
bool IsYesWordField(std::string_view text, std::string_view yesWord = "YES", WordMatch match = WordMatch::AnyCase);
// A computed value that is stored (a ratio, a sum): finite and below
// kNumberLimit in magnitude, else ExchangeError naming it.
double CheckedResult(double value, const std::string& what);
// A field with its # markers dropped ("#2010-01-01#" → "2010-01-01").
std::string DropMarkers(std::string_view text);

}  // namespace tq::csvx
