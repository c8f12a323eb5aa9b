/*
 * Turns the sections of a RAW file into lists of RAWRecord and finds out which layout a file
 * follows. ReadRAWRecords pulls lines from the LineSource and hands each to ParseRAWRecord, which
 * lays down the defaults of the kind's table and then overwrites them with the line's tokens. The
 * transformer and DC line converters split several lines per device and rebuild them as branch
 * records. The position in the LineSource is the only state carried from one section to the next.
 * RawFileVersion opens the file itself and takes the revision through HeaderRevision and
 * RawLayoutOfRevision.
 */
#include "app/core/psse/PSSEReader.h"

#include <cmath>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "common/db/Connection.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// One field of a layout: a text field, a number with a default, or a number
// without one (left empty).
struct FieldSpec {
    enum Kind { Number, Text, NoDefault } kind;
    double number;
    const char* text;
};

constexpr FieldSpec N(double d) { return {FieldSpec::Number, d, ""}; }
constexpr FieldSpec T(const char* t) { return {FieldSpec::Text, 0, t}; }
// The 0 and the empty text are never copied into a record: a NoDefault slot stays not present
// until a token is stored, so IsEmpty tells a missing field from a written 0.
constexpr FieldSpec E() { return {FieldSpec::NoDefault, 0, ""}; }

const FieldSpec kBus[] = {E(), T("        "), N(0), N(1), N(0), N(0), N(1), N(1), N(1), N(0), N(1)};
const FieldSpec kLoad[] = {E(), T("1"), N(1), N(1), N(1), N(0), N(0), N(0), N(0), N(0), N(0), N(1)};
const FieldSpec kGenerator[] = {E(),     T("1"),   N(0), N(0), N(9999), N(-9999), N(1), N(0), N(0),
                                N(0),    N(1),     N(0), N(0), N(1),    N(1),     N(100), N(9999), N(-9999),
                                N(1),    N(1),     N(0), N(0), N(0),    N(0),     N(0),   N(0)};
const FieldSpec kBranch[] = {E(),  E(),  T("1"), E(),  E(),  N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0),
                             N(0), N(0), N(1),   N(0), N(1), N(1), N(0), N(0), N(0), N(0), N(0), N(0)};
const FieldSpec kFixedShunt[] = {E(), T("1"), N(1), N(0), N(0)};

struct Layout {
    const FieldSpec* fields;
    int count;
};

// The counts are written by hand and must match the tables, whose entry k - 1 describes field k.
// ParseRAWRecord walks a table by its count, so a larger one would read past the array.
Layout LayoutOf(RawRecordKind kind) {
    switch (kind) {
    case RawRecordKind::Bus: return {kBus, 11};
    case RawRecordKind::Load: return {kLoad, 12};
    case RawRecordKind::Generator: return {kGenerator, 26};
    case RawRecordKind::Branch: return {kBranch, 25};
    case RawRecordKind::FixedShunt: break;
    }
    return {kFixedShunt, 5};
}

// Puts a token into slot k; slots count from 1 and index 0 stays unused. A text also gets its
// LeadingNumber stored, so Num can be asked for either kind, while a number clears the text of its
// slot.
void Store(RAWRecord& r, int k, const FieldSpec& spec, const std::string& token) {
    const auto i = static_cast<std::size_t>(k);
    r.present[i] = true;
    if (spec.kind == FieldSpec::Text) {
        r.texts[i] = token;
        r.numbers[i] = LeadingNumber(token);
    } else {
        r.numbers[i] = LeadingNumber(token);
        r.texts[i].clear();
    }
}

}  // namespace

std::string ParseRAWRecord(RawRecordKind kind, const std::string& line, RAWRecord& r) {
    const Layout layout = LayoutOf(kind);
    // The record may have been used before; without the wipe, fields that the new line leaves out
    // would keep the old line's values.
    r.numbers.fill(0);
    r.present.fill(false);
    for (auto& t : r.texts) t.clear();
    r.Rest.clear();
    for (int k = 1; k <= layout.count; ++k) {
        const FieldSpec& spec = layout.fields[k - 1];
        const auto i = static_cast<std::size_t>(k);
        if (spec.kind == FieldSpec::Number) {
            r.numbers[i] = spec.number;
            r.present[i] = true;
        } else if (spec.kind == FieldSpec::Text) {
            r.texts[i] = spec.text;
            r.present[i] = true;
        }
    }
    std::string text = line;
    std::string token;
    std::string rest;
    GetNextToken(text, token, rest);
    Store(r, 1, layout.fields[0], token);
    // A bus number on a branch line may carry a minus sign; the record holds it without, so -101
    // is stored as 101.
    if (kind == RawRecordKind::Branch) r.numbers[1] = std::fabs(r.numbers[1]);
    // A 0 in field 1 marks the terminator and parsing stops. The later slots still hold their
    // defaults, for instance 1 in field 3 of a load, so only field 1 tells a terminator from a
    // record.
    if (r.numbers[1] == 0) return {};
    text = rest;
    bool pbGiven = false;
    for (int k = 2; k <= layout.count; ++k) {
        text = Trim(text);
        if (text.empty()) break;
        GetNextToken(text, token, rest);
        text = rest;
        if (token.empty()) continue;
        Store(r, k, layout.fields[k - 1], token);
        if (kind == RawRecordKind::Branch && k == 2) r.numbers[2] = std::fabs(r.numbers[2]);
        if (kind == RawRecordKind::Generator) {
            if ((k == 3 || k == 17) && r.numbers[static_cast<std::size_t>(k)] < 0) r.numbers[static_cast<std::size_t>(k)] = 0;
            if (k == 18) pbGiven = true;
        }
    }
    // Field 18 is raised to 0 only when the line gave it. Left off or blank it keeps its default
    // of -9999, which this test would otherwise turn into 0; a written -50 does become 0.
    if (pbGiven && r.numbers[18] < 0) r.numbers[18] = 0;
    return Trim(text);
}

void ReadRAWRecords(LineSource& source, std::vector<RAWRecord>& records, RawRecordKind kind, std::int32_t countHint,
                    ExchangeHost& host) {
    records.clear();
    // The hint only reserves; a wrong one costs a re-allocation, never a record.
    const std::int32_t hint = countHint > 0 && countHint < 1000000 ? countHint : 1;
    records.reserve(static_cast<std::size_t>(hint) + 10);
    try {
        for (;;) {
            const std::string line = source.ReadLine();
            // The line is read before the record is added, so a read past the end leaves no blank
            // record behind, and the list then ends without a terminator. The reference r holds
            // because the vector does not grow again within this pass.
            records.emplace_back();
            RAWRecord& r = records.back();
            r.Rest = ParseRAWRecord(kind, line, r);
            if (r.IsTerminator()) {
                r.Rest = Trim(line);
                return;
            }
        }
    } catch (const std::exception& e) {
        const std::string message = std::string("Error Occured. Error = ") + e.what();
        host.ShowMessage(message);
        throw ReportedError(message);
    }
}

void SkipRawSection(LineSource& source) {
    for (;;) {
        const std::string line = Trim(source.ReadLine());
        if (!line.empty() && line[0] == '0') return;
    }
}

namespace {

void SetNumber(RAWRecord& r, int k, double value) {
    const auto i = static_cast<std::size_t>(k);
    r.numbers[i] = value;
    r.texts[i].clear();
    r.present[i] = true;
}

void SetText(RAWRecord& r, int k, const std::string& text) {
    const auto i = static_cast<std::size_t>(k);
    r.texts[i] = text;
    r.numbers[i] = LeadingNumber(text);
    r.present[i] = true;
}

bool EndsSection(const std::string& line) {
    const std::string trimmed = Trim(line);
    return !trimmed.empty() && trimmed[0] == '0';
}

// The next line of source split into count fields (stringField as the
// tokenizer takes it).
FieldSet SplitNext(LineSource& source, int count, int stringField = 0) {
    FieldSet fields(count);
    ParseRecordFields(source.ReadLine(), fields, count, stringField);
    return fields;
}

double Num(const FieldSet& fields, int k) { return FieldNumber(fields[k]); }

// Refuses a zero divisor, since floating-point division would yield infinity or NaN without an
// error and carry it into the record.
double Divided(double value, double by) {
    if (by == 0) throw ImportError("Division by zero");
    return value / by;
}

// One winding pair of a transformer as a branch record: impedance on the
// system base by CZ, ratings, phase shifter, ratio and angle from the
// pair's winding line.
RAWRecord TransformerPair(double from, double to, const FieldSet& first, double r, double x, double pairBase,
                          double systemBase, const FieldSet& winding) {
    RAWRecord rec;
    SetNumber(rec, 1, from);
    SetNumber(rec, 2, to);
    SetText(rec, 3, first[4].Text());
    const double cz = Num(first, 6);
    if (cz == 1) {
        SetNumber(rec, 4, r);
        SetNumber(rec, 5, x);
    } else if (cz == 2) {
        // Moves per-unit values from the pair's own base to the system base: R 0.02 on a 50 MVA
        // pair in a 100 MVA system gives 0.02 * 100 / 50 = 0.04.
        SetNumber(rec, 4, Divided(r * systemBase, pairBase));
        SetNumber(rec, 5, Divided(x * systemBase, pairBase));
    } else if (cz == 3) {
        // R is the load loss in watts.
        SetNumber(rec, 4, Divided(r, systemBase) / 1000000.0);
        SetNumber(rec, 5, Divided(x * systemBase, pairBase));
    }
    for (const int k : {6, 12, 13, 14, 15, 17}) SetNumber(rec, k, 0);
    const double rata = Num(winding, 4);
    const double ratb = Num(winding, 5);
    const double ratc = Num(winding, 6);
    // The ratings fall back in a chain that depends on this order: a missing A becomes 9999, a
    // missing B takes the stored A, a missing C the stored B. Ratings 0, 120, 0 give 9999, 120,
    // 120.
    SetNumber(rec, 7, rata > 0 ? rata : 9999);
    SetNumber(rec, 8, ratb > 0 ? ratb : rec.Num(7));
    SetNumber(rec, 9, ratc > 0 ? ratc : rec.Num(8));
    if (std::fabs(Num(winding, 7)) == 3) {
        SetNumber(rec, 26, Num(winding, 9));
        SetNumber(rec, 27, Num(winding, 10));
        SetNumber(rec, 28, Num(winding, 11));
        SetNumber(rec, 29, Num(winding, 12));
        SetNumber(rec, 30, 0.01);
    }
    const double windv = Num(winding, 1);
    const double nomv = Num(winding, 2);
    // With a 1 in field 5 of the first line, the first winding field already is the ratio.
    // Otherwise it is divided by the second, for example 138 / 132 = about 1.045, and a second
    // field of 0 gives 1 instead of a division by zero.
    SetNumber(rec, 10, Trim(first[5].Text()) == "1" ? windv : nomv == 0 ? 1 : windv / nomv);
    SetNumber(rec, 11, Num(winding, 3));
    return rec;
}

// The DC line section as branch records; number gives the DC line's number
// from its first line and its place in the section (1, 2, ...).
template <typename NumberOf>
void ReadDCLines(LineSource& source, std::vector<RAWRecord>& records, ExchangeHost& host, NumberOf numberOf) {
    try {
        // A DC line takes three lines of the file, and its record is appended only after all three
        // are read, so a failure midway leaves no half-filled record.
        for (long place = 1;; ++place) {
            const std::string first = source.ReadLine();
            if (EndsSection(first)) return;
            FieldSet line1(12);
            ParseRecordFields(first, line1, 12, 0);
            const double mdc = Num(line1, 2);
            const double setvl = Num(line1, 4);
            // Mode 1 gives the set value in megawatts. Mode 2 gives it in amperes, to be
            // multiplied by the scheduled kilovolts: 1000 A at 500 kV is 1000 * 500 / 1000 = 500
            // MW. Any other mode leaves 0.
            double power = 0;
            if (mdc == 1) power = setvl;
            else if (mdc == 2) power = setvl * Num(line1, 5) / 1000.0;
            const FieldSet rectifier = SplitNext(source, 17);
            if (Trim(rectifier[1].Text()) == "0") return;
            const FieldSet inverter = SplitNext(source, 17);
            if (Trim(inverter[1].Text()) == "0") return;
            const std::int64_t number = numberOf(line1, place);
            RAWRecord rec;
            SetNumber(rec, 1, std::fabs(Num(rectifier, 1)));
            SetNumber(rec, 2, std::fabs(Num(inverter, 1)));
            SetText(rec, 3, std::to_string(number));
            SetNumber(rec, 4, Num(line1, 3));
            SetNumber(rec, 5, 0.1);
            SetNumber(rec, 6, 0);
            for (const int k : {7, 8, 9}) SetNumber(rec, k, std::fabs(power));
            SetNumber(rec, 10, 0);
            SetNumber(rec, 11, 100);
            SetNumber(rec, 16, 1);
            SetNumber(rec, 30, 0.01);
            SetNumber(rec, 31, static_cast<double>(number));
            records.push_back(std::move(rec));
        }
    } catch (const std::exception& e) {
        host.ShowMessage(std::string("Erro when updating DC line: ") + e.what());
    }
}

}  // namespace

void ReadTransformersAsBranches(LineSource& source, std::vector<RAWRecord>& records, const std::string& path,
                                ExchangeHost& host) {
    try {
        double systemBase = 0;
        {
            // A second source on the same path fetches the base from the first line, so the
            // caller's source keeps its place in the transformer section.
            LineSource head;
            head.Open(path);
            head.SetRawRecords(true);
            systemBase = Num(SplitNext(head, 2), 2);
        }
        for (;;) {
            const std::string line = source.ReadLine();
            if (EndsSection(line)) return;
            FieldSet first(20);
            ParseRecordFields(line, first, 20, 4);
            const double i = Num(first, 1);
            const double j = Num(first, 2);
            const double k = Num(first, 3);
            const double stat = Num(first, 12);
            // A third bus of 0 marks a two-winding transformer of four lines; any other has five.
            // The whole group must be consumed, even the second winding's line that goes unused,
            // or the next pass would take a leftover line for a new transformer.
            if (k == 0) {
                const FieldSet impedance = SplitNext(source, 3);
                const FieldSet winding1 = SplitNext(source, 16);
                SplitNext(source, 2);
                RAWRecord rec = TransformerPair(std::fabs(i), std::fabs(j), first, Num(impedance, 1),
                                                Num(impedance, 2), Num(impedance, 3), systemBase, winding1);
                SetNumber(rec, 16, stat);
                records.push_back(std::move(rec));
                continue;
            }
            const FieldSet impedance = SplitNext(source, 11);
            const FieldSet winding1 = SplitNext(source, 16);
            const FieldSet winding2 = SplitNext(source, 16);
            const FieldSet winding3 = SplitNext(source, 16);
            // STAT 2, 3, 4: winding 2, 3 or 1 out of service.
            const struct {
                double from, to;
                int r;  // position of the pair's R on line 2
                const FieldSet& winding;
                // The two STAT values, besides 0, that put the pair out because one of its
                // windings is out: STAT 3 drops pairs 3-1 and 2-3 and leaves 1-2 in service.
                double outWith1, outWith2;
            } pairs[] = {{i, k, 7, winding3, 3, 4}, {j, k, 4, winding2, 2, 3}, {i, j, 1, winding1, 2, 4}};
            for (const auto& p : pairs) {
                RAWRecord rec = TransformerPair(p.from, p.to, first, Num(impedance, p.r), Num(impedance, p.r + 1),
                                                Num(impedance, p.r + 2), systemBase, p.winding);
                const bool out = stat == 0 || stat == p.outWith1 || stat == p.outWith2;
                SetNumber(rec, 16, out ? 0 : 1);
                records.push_back(std::move(rec));
            }
        }
    } catch (const std::exception& e) {
        host.ShowMessage(std::string("Error when updating transformers: ") + e.what());
    }
}

void ReadDCLinesAsBranches(LineSource& source, std::vector<RAWRecord>& records, ExchangeHost& host) {
    ReadDCLines(source, records, host,
                [](const FieldSet& line1, long) { return static_cast<std::int64_t>(FieldLong(line1[1])); });
}

void ReadDCLinesAsBranchesV32(LineSource& source, std::vector<RAWRecord>& records, db::Connection& db,
                              ExchangeHost& host) {
    std::int64_t start = 0;
    try {
        // The last row in DCLineNumber order holds the largest number.
        const db::Value largest = db.Scalar("SELECT MAX(DCLineNumber) FROM Branch");
        // MAX is null when the case has no DC line numbers; start then stays 0 and the first DC
        // line gets 1. With a largest number of 7 the lines get 8, 9 and so on.
        if (!largest.IsNull()) start = largest.AsInt64();
    } catch (const std::exception& e) {
        host.ShowMessage(std::string("Erro when updating DC line: ") + e.what());
        return;
    }
    ReadDCLines(source, records, host, [start](const FieldSet&, long place) { return start + place; });
}

std::string RawLayoutOfRevision(long long revision) {
    if (revision >= 31 && revision <= 33) return "32";
    if (revision == 29 || revision == 30) return "30";
    if (revision == 26) return "26";
    return {};
}

// The revisions are spelled out in the text, so a change to RawLayoutOfRevision needs one here
// too.
std::string UnreadRevisionMessage(const std::string& revision) {
    return "revision " + revision + " is not supported; revisions 26 and 29 to 33 are read (29 and 30 as version 30, "
           "31 to 33 as version 32).";
}

bool HeaderRevision(const FieldSet& fields, long long& revision) {
    if (fields[3].IsEmpty()) return false;
    const std::string text = fields[3].Text();
    double value = 0;
    try {
        // Older files put the heading comment there: no revision then.
        if (!TryParseNumber(text, value)) return false;
    } catch (const NumberOverflow&) {
        throw FieldError(3, "the revision '" + text + "' is too large a number.");
    }
    // Written as a negated less-than so that NaN is refused as well. The bound keeps the
    // conversion to long long in range; 33.5 fails the second test.
    if (!(std::fabs(value) < 1e9) || value != std::nearbyint(value)) throw FieldError(3, UnreadRevisionMessage(text));
    revision = static_cast<long long>(value);
    return true;
}

std::string RawFileVersion(const std::string& path) {
    LineSource source;
    source.Open(path);
    source.SetRawRecords(true);
    FieldSet f(3);
    try {
        if (source.AtEnd()) return {};
        ParseRecordFields(source.ReadLine(), f, 3, 0);
        long long revision = 0;
        if (!HeaderRevision(f, revision)) return {};
        const std::string layout = RawLayoutOfRevision(revision);
        if (layout.empty()) throw FieldError(3, UnreadRevisionMessage(std::to_string(revision)));
        return layout;
    } catch (const FieldError& e) {
        throw ImportError(path + ", line " + std::to_string(source.LineNumber()) + ", field 3: " + e.what());
    } catch (const ImportError& e) {
        // A file of nothing but comment lines gives no revision.
        if (source.LineNumber() > 0 && source.AtEnd()) return {};
        throw;
    }
}

}  // namespace tq::exchange
