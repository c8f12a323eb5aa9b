/*
 * Turns the conditions chosen in a grid editor into a predicate that tests one recordset row at a
 * time. BuildRecordFilter checks the connective and has Compile translate each condition into a
 * field name, an operator and a typed value. Bad input therefore throws while the filter is being
 * built, before a row is tested. Matches then runs for each row on the compiled form, using Like
 * for patterns and CompareValues for the other operators.
 */
#include "app/core/network/RecordFilter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include "common/TextCase.h"

namespace tq::app {

namespace {

// Decides whether a value is compared as text or must parse as a number. It expects the
// recordset's field names, so Compile maps the generator captions first. A text column missing
// from these lists would have its values refused as "not a number".
bool IsTextColumn(RecordKind kind, const std::string& field) {
    static const std::vector<std::string> bus = {"Name", "PSSEAreaName", "PSSEZoneName", "OwnerName", "LoadAreaName"};
    static const std::vector<std::string> branch = {"FrBusName", "ToBusName", "CKT"};
    static const std::vector<std::string> load = {"BusName", "AreaName", "RegionName", "LoadID", "LoadName"};
    static const std::vector<std::string> unit = {"GeneratorName", "GeneratorID", "SubType", "LoadAreaName", "RegionName"};
    const auto& list = kind == RecordKind::Bus ? bus : kind == RecordKind::Branch ? branch : kind == RecordKind::Load ? load : unit;
    return std::find(list.begin(), list.end(), field) != list.end();
}

// The text columns whose value the filter puts between quotes itself.
bool IsQuotedColumn(RecordKind kind, const std::string& field) {
    // The columns that are text but absent here are CKT for branches, BusName, LoadID and LoadName
    // for loads, and GeneratorID for units. Compile strips typed quotes from those.
    static const std::vector<std::string> bus = {"Name", "PSSEAreaName", "PSSEZoneName", "OwnerName", "LoadAreaName"};
    static const std::vector<std::string> branch = {"FrBusName", "ToBusName"};
    static const std::vector<std::string> load = {"AreaName", "RegionName"};
    static const std::vector<std::string> unit = {"GeneratorName", "SubType", "LoadAreaName", "RegionName"};
    const auto& list = kind == RecordKind::Bus ? bus : kind == RecordKind::Branch ? branch : kind == RecordKind::Load ? load : unit;
    return std::find(list.begin(), list.end(), field) != list.end();
}

// "Like" with * or % for any run and ? or _ for one character, without case.
bool Like(const std::string& text, const std::string& pattern) {
    const std::string t = ToUpperAscii(text), p = ToUpperAscii(pattern);
    // star is the place of the last wildcard run in the pattern and mark the text position up to
    // which that run has swallowed characters. On a mismatch the run takes one character more and
    // matching resumes behind it. With "ABAC" and "*AC", the first A fits, B fails against C, the
    // run grows to "AB", and "AC" then matches.
    std::size_t ti = 0, pi = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == '_' || p[pi] == t[ti])) {
            ++ti;
            ++pi;
        } else if (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) {
            star = pi++;
            mark = ti;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) ++pi;
    // The whole text has to be covered: "AB" does not match "ABC", but "AB*" does. An empty
    // pattern matches only empty text.
    return pi == p.size();
}

struct Compiled {
    std::string field;
    std::string op;
    tq::db::Value value;
    bool like = false;
};

// Returns nullopt when there is no condition to apply, which is an empty column or an unknown
// generator type; other bad input throws. Operators must be spelled exactly as in
// RecordFilterOperators, so "LIKE" in capitals is refused.
std::optional<Compiled> Compile(RecordKind kind, const RecordCondition& c) {
    if (c.column.empty()) return std::nullopt;
    const auto& ops = RecordFilterOperators();
    if (std::find(ops.begin(), ops.end(), c.op) == ops.end())
        throw std::invalid_argument("Unknown condition '" + c.op + "' for " + c.column + ".");
    Compiled out;
    out.op = c.op;
    out.like = ToUpperAscii(c.op) == "LIKE";
    std::string value = c.value;
    out.field = c.column;
    if (kind == RecordKind::Generator) {
        if (c.column == "Generator Name") {
            out.field = "GeneratorName";
            // A name search finds the text anywhere: "Alta" becomes "%Alta%". Other columns need
            // their wildcards typed.
            if (out.like) value = "%" + value + "%";
        } else if (c.column == "ID") {
            out.field = "GeneratorID";
        } else if (c.column == "Type") {
            out.field = "GeneratorType";
            // The list offers keywords but the column is compared by code, so "HYDRO" becomes "2"
            // and is then parsed as a number below.
            const int code = GeneratorTypeCode(value);
            if (code == 0) return std::nullopt;
            value = std::to_string(code);
        } else if (c.column == "Area") {
            out.field = "LoadAreaName";
        } else if (c.column == "Region") {
            out.field = "RegionName";
        } else if (c.column != "BusID" && c.column != "SubType") {
            throw std::invalid_argument("No column '" + c.column + "' to filter on.");
        }
    }
    // Like keeps its value as text even on a number column, because a pattern such as "1*" would
    // not parse.
    if (IsTextColumn(kind, out.field) || out.like) {
        // A text column the filter does not quote itself takes its value as
        // typed with its quotes ('A'): the quotes are not part of the text.
        if (!IsQuotedColumn(kind, out.field) && value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        out.value = tq::db::Value(value);
    } else {
        // The whole value must be used up by the number: "12.5" passes, while "12 MW" and an empty
        // box throw.
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size())
            throw std::invalid_argument("'" + value + "' is not a number for " + c.column + ".");
        out.value = tq::db::Value(v);
    }
    return out;
}

bool Matches(const tq::db::Recordset& rs, const Compiled& c) {
    const tq::db::Value v = rs.GetValue(c.field);
    if (c.like) return !v.IsNull() && Like(v.AsText(), c.value.AsText());
    // A row with NULL in the column fails every operator, including "<>".
    if (v.IsNull()) return false;
    const int r = tq::db::CompareValues(v, c.value);
    if (c.op == "=") return r == 0;
    if (c.op == "<>") return r != 0;
    if (c.op == ">") return r > 0;
    if (c.op == ">=") return r >= 0;
    if (c.op == "<") return r < 0;
    // Only "<=" is left at this point, since Compile admitted the operator from the fixed list. An
    // operator added to that list needs its own branch above, or it would act as "<=".
    return r <= 0;
}

}  // namespace

const std::vector<std::string>& RecordFilterOperators() {
    static const std::vector<std::string> ops = {"=", "<>", ">", ">=", "<", "<=", "Like"};
    return ops;
}

int GeneratorTypeCode(const std::string& keyword) {
    // The code is the position plus one, so "CAES" gives 8. Reordering the list changes the codes,
    // and the loop bound must follow its length. Keywords match in capitals only.
    static const char* const kTypes[] = {"THERMAL", "HYDRO", "PUMPED", "HOURLY", "STORAGE",
                                         "DL_PHEV", "DL_DR",  "CAES",   "VB"};
    for (int i = 0; i < 9; ++i)
        if (keyword == kTypes[i]) return i + 1;
    return 0;
}

std::optional<tq::db::Recordset::Predicate> BuildRecordFilter(RecordKind kind, const RecordCondition& first,
                                                              const std::string& connective,
                                                              const RecordCondition& second) {
    const std::string joint = ToUpperAscii(connective);
    // This runs before the first condition is looked at, so an incomplete second condition throws
    // even when the first is empty.
    if ((joint == "AND" || joint == "OR") && (second.column.empty() || second.op.empty()))
        throw std::invalid_argument("Invalid operation.");
    const std::optional<Compiled> a = Compile(kind, first);
    if (!a) return std::nullopt;
    // Without a connective the second condition is not compiled, so leftover text in its boxes
    // cannot cause an error. If it compiles to nothing, the first condition filters alone.
    const std::optional<Compiled> b = (joint == "AND" || joint == "OR") ? Compile(kind, second) : std::nullopt;
    if (!b) return tq::db::Recordset::Predicate([a = *a](const tq::db::Recordset& rs) { return Matches(rs, a); });
    if (joint == "AND")
        return tq::db::Recordset::Predicate(
            [a = *a, b = *b](const tq::db::Recordset& rs) { return Matches(rs, a) && Matches(rs, b); });
    // The lambdas hold their own copies of the compiled conditions, so the predicate stays valid
    // after the caller's RecordCondition objects are gone.
    return tq::db::Recordset::Predicate(
        [a = *a, b = *b](const tq::db::Recordset& rs) { return Matches(rs, a) || Matches(rs, b); });
}

}  // namespace tq::app
