/*
 * Looks up a rule for a parameter number and tests a text against it. CheckStoredParameters feeds
 * each stored row to CheckParameterValue, which fetches the rule from RuleOf, parses the text as
 * flag characters or as a number and returns either nothing or a refusal. The refusal ends with
 * the wording from AllowedParameterValues, which describes that same rule, so the test and the
 * message can't drift apart. The functions share no state, and a number without a rule passes with
 * whatever text it has.
 */
#include "app/core/simsetup/ParameterChecks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/core/simsetup/SimsetupText.h"
#include "app/schema/ParameterCatalogue.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

enum class Kind {
    Number,  // any number within [low, high] (bounds open where marked)
    Whole,   // a whole number within [low, high]
    Choice,  // one of the listed whole numbers
    Bits,    // characters '0' and '1' only; `length` of them when not 0
};

// Infinity stands for a missing bound: no finite value is below -kNone or above kNone, so the
// range test needs no special case, and Describe leaves such a bound out of its text.
constexpr double kNone = HUGE_VAL;

// The kind decides which fields count: choices for Choice, length for Bits, the bounds for Number
// and Whole. The others keep their defaults and are not read.
struct Rule {
    Kind kind = Kind::Number;
    double low = -kNone, high = kNone;
    bool lowOpen = false, highOpen = false;
    std::vector<long> choices;
    std::size_t length = 0;
};

// An open bound excludes the bound itself: Number(0, 1, true, true) takes 0.5 but refuses 0 and 1.
Rule Number(double low = -kNone, double high = kNone, bool lowOpen = false, bool highOpen = false) {
    Rule r;
    r.low = low, r.high = high, r.lowOpen = lowOpen, r.highOpen = highOpen;
    return r;
}
Rule Whole(double low = -kNone, double high = kNone) {
    Rule r = Number(low, high);
    r.kind = Kind::Whole;
    return r;
}
Rule Choice(std::initializer_list<long> values) {
    Rule r;
    r.kind = Kind::Choice;
    r.choices = values;
    return r;
}
Rule Flag() { return Choice({0, 1}); }
// Length 0 leaves the number of characters free, yet CheckParameterValue still refuses an empty
// text.
Rule Bits(std::size_t length = 0) {
    Rule r;
    r.kind = Kind::Bits;
    r.length = length;
    return r;
}

// The rule of a parameter; nullopt for parameters without one. Penalties
// are never negative (a negative penalty makes the violation pay); where a
// comment and the forms disagree the values the forms store hold: 53 offers
// four options, 80 starts at 1, 33 stores 0 for none, the Monte Carlo
// dialog stores outage counts in 26 and 27 and five component flags in 25,
// the look-ahead dialog offers 0 to 8 days in 1108.
std::optional<Rule> RuleOf(long id) {
    // A number that is not listed falls to the default and is then accepted unchecked, so a new
    // parameter needs its case here to be tested at all.
    switch (id) {
    case 16: return Choice({0, 1, 2, 3});
    case 17: case 21: case 23: case 34: case 35: case 36: case 37: case 49: case 54:
    case 61: case 62: case 63: case 64: case 65: case 67: case 71: case 76: case 79: case 84: case 112:
    case 401: case 403: case 404: case 407: case 409: case 410: case 411: case 430: case 431: case 440:
    case 501: case 611: case 615: case 704: case 902: case 903: case 904: case 905: case 1001: case 1011:
    case 1021: case 1101: case 1105: case 1106: case 1107: case 1109: case 1200:
        return Flag();
    case 19: case 26: case 27: case 29: case 30: case 38: case 39: case 91: case 92: case 301: case 706: case 810: case 811:
    case 812: case 813: case 814: case 815: case 1113: case 1114: case 1115: case 1116:
        return Whole(0);
    case 22: case 55: case 93: case 94: case 95: case 405: case 406: case 731: case 732: case 733: case 734:
    case 735: case 906: case 907: case 908: case 1002:
        return Number();
    case 24: case 1110: case 1111: return Whole();
    case 25: return Bits();
    case 28: return Choice({-1, 0, 1, 2});
    case 31: case 32: case 66: case 502: case 601: case 802: case 803: case 804: case 805: case 806: case 807:
        return Number(0);
    case 33: return Choice({0, 1, 2});
    case 40: return Number(0.5, 1.2);
    case 41: case 42: case 45: case 46: case 47: case 48: case 432: return Choice({0, 1, 2});
    case 50: return Number(0, 1, true, true);
    // The range only bounds the coded dates from 1 January to 31 December. Codes inside it such as
    // 1199 are caught by the IsCodedDate test in CheckParameterValue, which names these two
    // numbers again.
    case 51: case 52: return Whole(101, 1231);
    case 53: return Choice({1, 2, 3, 4});
    case 68: return Choice({1, 2});
    case 69: case 703: case 901: return Whole(1);
    case 80: case 81: case 82: case 83: case 85: case 86: return Whole(1, 24);
    case 101: return Number(0, kNone, true);
    case 201: case 202: case 203: case 204: case 205: return Bits();
    case 701: case 702: return Choice({0, 1, 2, 3});
    case 705: return Bits(3);
    case 801: return Bits(6);
    case 1108: return Whole(0, 8);
    default: return std::nullopt;
    }
}

// std::to_string writes six decimals, and the trailing zeros are cut after it: 0.5 goes from
// "0.500000" to "0.5". For 10 the cut stops at the point, giving "10.", so the zero of the whole
// part survives and only the point is dropped.
std::string NumberText(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string Describe(const Rule& r) {
    switch (r.kind) {
    case Kind::Choice: {
        std::string s;
        for (std::size_t i = 0; i < r.choices.size(); ++i) {
            // The last value is joined with "or", the ones before it with commas: 0, 1, 2 reads
            // "0, 1 or 2".
            if (i > 0) s += i + 1 == r.choices.size() ? " or " : ", ";
            s += std::to_string(r.choices[i]);
        }
        return s;
    }
    case Kind::Bits:
        return r.length ? "exactly " + std::to_string(r.length) + " characters, each 0 or 1"
                        : "characters 0 and 1 only";
    case Kind::Number: case Kind::Whole: {
        const std::string what = r.kind == Kind::Whole ? "a whole number" : "a number";
        const bool low = r.low != -kNone, high = r.high != kNone;
        // Only two closed bounds can be worded "from 0.5 to 1.2", because that phrase includes
        // both ends. Open or one-sided ranges use signs instead, as in "a number > 0 and < 1".
        if (low && high && !r.lowOpen && !r.highOpen)
            return what + " from " + NumberText(r.low) + " to " + NumberText(r.high);
        std::string s = what;
        if (low) s += std::string(r.lowOpen ? " > " : " >= ") + NumberText(r.low);
        if (low && high) s += " and";
        if (high) s += std::string(r.highOpen ? " < " : " <= ") + NumberText(r.high);
        return s;
    }
    }
    return {};
}

// The month and day of a coded date (month x 100 + day) exist.
bool IsCodedDate(long code) {
    // 1231 splits into month 12 and day 31. The month is tested before it indexes kDays, so the
    // order of the conditions keeps the index in range. The code carries no year, hence February
    // allows 29: 229 passes and 230 does not.
    const long month = code / 100, day = code % 100;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

}  // namespace

std::string AllowedParameterValues(long id) {
    const auto rule = RuleOf(id);
    if (!rule) return {};
    std::string allowed = Describe(*rule);
    // Comments that state a narrower range than the forms offer are not shown.
    const bool commentHolds = id != 26 && id != 27 && id != 53 && id != 80 && id != 1108;
    const schema::ParameterDef* def = schema::FindParameter(id);
    if (def && commentHolds) {
        const std::string comment = Trim(def->comments);
        // A catalogue comment that merely repeats the parameter's name would tell the user nothing
        // about the values, so it is left out.
        if (!comment.empty() && comment != def->name) allowed += " (" + comment + ")";
    }
    return allowed;
}

std::optional<std::string> CheckParameterValue(long id, const std::string& text, const std::string& name) {
    const auto rule = RuleOf(id);
    // This must come before any parsing, since parameters without a rule may hold plain text that
    // is no number.
    if (!rule) return std::nullopt;
    std::string shownName = Trim(name);
    if (shownName.empty()) {
        const schema::ParameterDef* def = schema::FindParameter(id);
        shownName = def ? def->name : std::string();
    }
    // The text is quoted as it came in, untrimmed, so the user sees exactly what is stored or
    // typed.
    auto refuse = [&](const char* why) {
        return "Parameter " + std::to_string(id) + " (" + shownName + ") has the value '" + text + "', " + why +
               ". Allowed: " + AllowedParameterValues(id) + ".";
    };
    if (rule->kind == Kind::Bits) {
        const std::string t = Trim(text);
        const bool binary = std::all_of(t.begin(), t.end(), [](char c) { return c == '0' || c == '1'; });
        // all_of is true for an empty range, so emptiness needs its own test. With length 3, "101"
        // passes while "10" and "102" are refused.
        if (!binary || t.empty() || (rule->length && t.size() != rule->length)) return refuse("which is not allowed");
        return std::nullopt;
    }
    const auto number = ParseNumber(text);
    if (!number) return refuse("which is not a number");
    const double v = *number;
    const bool whole = v == std::floor(v);
    switch (rule->kind) {
    case Kind::Choice:
        // The whole test has to come first: the cast would cut 1.5 to 1 and then find it among the
        // choices.
        if (!whole || std::find(rule->choices.begin(), rule->choices.end(), static_cast<long>(v)) == rule->choices.end())
            return refuse("which is not allowed");
        break;
    case Kind::Whole: case Kind::Number:
        if (rule->kind == Kind::Whole && !whole) return refuse("which is not a whole number");
        // The first two comparisons let a value equal to a bound through, and the open flags then
        // refuse it. For parameter 50, a value of 1 is not above the high bound but fails on
        // highOpen.
        if (v < rule->low || v > rule->high || (rule->lowOpen && v == rule->low) ||
            (rule->highOpen && v == rule->high))
            return refuse("which is out of range");
        // By now the value is known to be whole and between 101 and 1231, so the cast loses
        // nothing. 1131 gets this far and is refused, as November has 30 days.
        if ((id == 51 || id == 52) && !IsCodedDate(static_cast<long>(v))) return refuse("which is not a date");
        break;
    // Bits rules have already returned above; the case is here so that the switch names each kind.
    case Kind::Bits: break;
    }
    return std::nullopt;
}

std::vector<std::string> CheckStoredParameters(db::Connection& caseConnection) {
    std::vector<std::string> refusals;
    db::Statement st =
        caseConnection.Prepare("SELECT ParameterID, Name, Value FROM SimulationControl ORDER BY ParameterID");
    while (st.Step()) {
        // The columns are read as number, name, value, but the call takes the value before the
        // name. A blank stored name is replaced by the catalogue's in the message.
        const auto refusal = CheckParameterValue(static_cast<long>(st.GetInt64(0)), st.GetText(2), st.GetText(1));
        if (refusal) refusals.push_back(*refusal);
    }
    return refusals;
}

}  // namespace tq::app
