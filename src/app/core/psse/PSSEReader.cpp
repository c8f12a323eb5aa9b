#include "app/core/psse/PSSEReader.h"

#include <cmath>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"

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
    if (kind == RawRecordKind::Branch) r.numbers[1] = std::fabs(r.numbers[1]);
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
    if (pbGiven && r.numbers[18] < 0) r.numbers[18] = 0;
    return Trim(text);
}

void ReadRAWRecords(LineSource& source, std::vector<RAWRecord>& records, RawRecordKind kind, std::int32_t countHint) {
    records.clear();
    // The hint only reserves; a wrong one costs a re-allocation, never a record.
    const std::int32_t hint = countHint > 0 && countHint < 1000000 ? countHint : 1;
    records.reserve(static_cast<std::size_t>(hint) + 10);
    for (;;) {
        const std::string line = source.ReadLine();
        records.emplace_back();
        RAWRecord& r = records.back();
        r.Rest = ParseRAWRecord(kind, line, r);
        if (r.IsTerminator()) {
            r.Rest = Trim(line);
            return;
        }
    }
}

void SkipRawSection(LineSource& source) {
    for (;;) {
        const std::string line = Trim(source.ReadLine());
        if (!line.empty() && line[0] == '0') return;
    }
}

std::string RawLayoutOfRevision(long long revision) {
    if (revision >= 31 && revision <= 33) return "32";
    if (revision == 29 || revision == 30) return "30";
    if (revision == 26) return "26";
    return {};
}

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
