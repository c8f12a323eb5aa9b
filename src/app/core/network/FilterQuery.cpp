/*
 * Turns the filter dialog's query text into a SELECT with bound parameters, and supplies the field
 * names, relations, value lists and condition texts from which such a query is put together.
 * BuildCandidateQuery picks the bus or branch family from the mode, has the text cut into tokens
 * and parsed, and sets the resulting condition behind that family's base SELECT. Field words are
 * swapped for fixed column names and compared values become "?" parameters, so the SQL holds no
 * typed value. A query that does not parse throws FilterQueryError before any SQL is returned.
 */
#include "app/core/network/FilterQuery.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cctype>

namespace tq::app {

namespace {

struct FieldMap {
    const char* word;
    const char* column;
};

// The columns must use table names that kBusBase joins. Words are matched exactly, including case.
const FieldMap kBusColumns[] = {
    {"Region", "Region.RegionName"},       {"LoadArea", "LoadArea.LoadAreaName"},
    {"VoltageLevel", "Bus.BaseKV"},        {"PSSEArea", "PSSEArea.PSSEAreaName"},
    {"PSSEZone", "PSSEZone.PSSEZoneName"},
};
// The plain table names are the from end and those with _1 the to end, as joined in kBranchBase.
// VoltageLevel therefore tests the from-bus only. InRegion and InArea are absent because
// InsertCondition writes them out as From and To pairs.
const FieldMap kBranchColumns[] = {
    {"FromRegion", "Region.RegionName"},     {"ToRegion", "Region_1.RegionName"},
    {"FromArea", "LoadArea.LoadAreaName"},   {"ToArea", "LoadArea_1.LoadAreaName"},
    {"VoltageLevel", "Bus.BaseKV"},
};

// Null means the word is no field of this family; Condition turns that into an error.
const char* ColumnOf(FilterFamily family, std::string_view word) {
    if (family == FilterFamily::Bus) {
        for (const FieldMap& f : kBusColumns)
            if (word == f.word) return f.column;
    } else {
        for (const FieldMap& f : kBranchColumns)
            if (word == f.word) return f.column;
    }
    return nullptr;
}

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::string Upper(std::string_view s) {
    std::string u(s);
    // toupper is undefined for negative values, so a char above 127 has to pass through unsigned
    // char first.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

enum class Tok { Word, Relation, Open, Close, Text, Number };

struct Token {
    Tok kind;
    std::string text;  // as typed (Text: the unquoted value)
};

// Splits the whole query before parsing starts, so a bad character anywhere is reported ahead of
// any grammar error.
std::vector<Token> Tokenize(std::string_view q) {
    std::vector<Token> out;
    std::size_t i = 0;
    // Reading past the end yields a NUL, which lets the look-ahead tests below skip their own
    // bounds checks.
    const auto at = [&](std::size_t k) { return k < q.size() ? q[k] : '\0'; };
    while (i < q.size()) {
        const char c = q[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(' || c == ')') {
            out.push_back({c == '(' ? Tok::Open : Tok::Close, std::string(1, c)});
            ++i;
        } else if (c == '\'' || c == '"') {
            // Either quote character opens a text and only the same one closes it. 'O''Hara'
            // becomes O'Hara, and a double quote between single quotes is an ordinary character.
            std::string value;
            std::size_t k = i + 1;
            bool closed = false;
            while (k < q.size()) {
                if (q[k] == c) {
                    if (at(k + 1) == c) {  // a doubled quote stands for one
                        value += c;
                        k += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += q[k++];
            }
            if (!closed) throw FilterQueryError("Unclosed quoted text in the query: " + std::string(q.substr(i)));
            out.push_back({Tok::Text, value});
            i = k + 1;
        } else if (c == '<' || c == '>' || c == '=') {
            std::string rel(1, c);
            // Only <>, <= and >= are joined into one token. "=<" yields "=" and "<", which
            // Condition then refuses because a value must follow the relation.
            if ((c == '<' && (at(i + 1) == '>' || at(i + 1) == '=')) || (c == '>' && at(i + 1) == '=')) rel += at(i + 1);
            out.push_back({Tok::Relation, rel});
            i += rel.size();
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
                   ((c == '-' || c == '+') && (std::isdigit(static_cast<unsigned char>(at(i + 1))) || at(i + 1) == '.'))) {
            // A sign got here only because a digit or point follows it. This scan takes digits and
            // points in any mix and leaves it to stod to judge them.
            std::size_t k = i + 1;
            while (k < q.size() && (std::isdigit(static_cast<unsigned char>(q[k])) || q[k] == '.')) ++k;
            // The exponent is taken only if a digit follows. In "2e" the number ends before the e,
            // and the letter check further down then rejects it.
            if (k < q.size() && (q[k] == 'e' || q[k] == 'E')) {
                std::size_t e = k + 1;
                if (at(e) == '+' || at(e) == '-') ++e;
                if (std::isdigit(static_cast<unsigned char>(at(e)))) {
                    k = e;
                    while (k < q.size() && std::isdigit(static_cast<unsigned char>(q[k]))) ++k;
                }
            }
            const std::string number(q.substr(i, k - i));
            // stod throws for a lone "." and for a value out of range such as 1e999. It stops
            // early in "1.2.3", which the length comparison catches.
            try {
                std::size_t used = 0;
                (void)std::stod(number, &used);
                if (used != number.size()) throw FilterQueryError("");
            } catch (const std::exception&) {
                throw FilterQueryError("Unknown token '" + number + "' in the query.");
            }
            // Without this, "230kV" would split into the number 230 and the word kV; it is
            // reported as '230k' instead.
            if (k < q.size() && (std::isalpha(static_cast<unsigned char>(q[k])) || q[k] == '_'))
                throw FilterQueryError("Unknown token '" + std::string(q.substr(i, k - i + 1)) + "' in the query.");
            out.push_back({Tok::Number, number});
            i = k;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t k = i + 1;
            while (k < q.size() && (std::isalnum(static_cast<unsigned char>(q[k])) || q[k] == '_')) ++k;
            out.push_back({Tok::Word, std::string(q.substr(i, k - i))});
            i = k;
        } else {
            throw FilterQueryError("Unknown token '" + std::string(1, c) + "' in the query.");
        }
    }
    return out;
}

// Connectives are recognised in any case, unlike field names. A quoted 'and' is a Text token and
// does not count.
bool IsConnective(const Token& t) {
    if (t.kind != Tok::Word) return false;
    const std::string u = Upper(t.text);
    return u == "AND" || u == "OR";
}

// Recursive descent over the tokens: an Expression is Terms joined by AND or OR, and a Term is a
// parenthesised Expression or one Condition. The SQL grows as tokens are consumed, and each
// parameter is added together with its "?", so the two stay in the same order. AND and OR are
// copied without grouping, which leaves their precedence to the database. An object serves for one
// Run.
class Parser {
public:
    Parser(FilterFamily family, std::vector<Token> tokens) : m_family(family), m_tokens(std::move(tokens)) {}

    FilterSql Run() {
        // Only a connective at the very end is dropped.
        if (!m_tokens.empty() && IsConnective(m_tokens.back())) m_tokens.pop_back();
        // An empty query, or one that was only a connective, gives an empty condition, and
        // BuildCandidateQuery then adds no WHERE for it.
        if (m_tokens.empty()) return {};
        Expression();
        // Expression stops at the first token that is no connective. Anything left, such as a
        // stray ")" or a second condition without AND, is an error.
        if (m_pos < m_tokens.size()) Unexpected();
        return {m_sql, m_params};
    }

private:
    const Token* Peek() const { return m_pos < m_tokens.size() ? &m_tokens[m_pos] : nullptr; }
    // Reports the token at m_pos, or the end of the query, so callers must not step past the
    // offending token first. As it never returns, the code after a failed check may rely on what
    // was checked.
    [[noreturn]] void Unexpected() const {
        if (const Token* t = Peek()) {
            const std::string shown = t->kind == Tok::Text ? "'" + t->text + "'" : t->text;
            throw FilterQueryError("Unknown token '" + shown + "' in the query.");
        }
        throw FilterQueryError("The query ends before its condition is complete.");
    }

    void Expression() {
        Term();
        while (const Token* t = Peek()) {
            if (!IsConnective(*t)) break;
            // The connective is written in upper case with a blank on each side, whatever the
            // spacing typed.
            m_sql += " " + Upper(t->text) + " ";
            ++m_pos;
            Term();
        }
    }

    void Term() {
        const Token* t = Peek();
        // Condition reads m_tokens[m_pos] without a check and relies on this one.
        if (!t) Unexpected();
        if (t->kind == Tok::Open) {
            ++m_pos;
            // The parentheses typed are carried into the SQL, so the grouping survives.
            m_sql += "(";
            Expression();
            const Token* close = Peek();
            if (!close || close->kind != Tok::Close) {
                if (!close) throw FilterQueryError("A parenthesis of the query is not closed.");
                Unexpected();
            }
            ++m_pos;
            m_sql += ")";
            return;
        }
        Condition();
    }

    void Condition() {
        // The reference stays valid while m_pos advances, because the token list no longer changes
        // once Run has dropped its last connective.
        const Token& field = m_tokens[m_pos];
        if (field.kind != Tok::Word) Unexpected();
        // The two flags have no single column to compare, so they become fixed SQL without a
        // parameter. In the bus family these words fall through to the column lookup and are
        // refused.
        if (m_family == FilterFamily::Branch && (field.text == "IsDCLine" || field.text == "IsPhaseShifter")) {
            ++m_pos;
            const Token* rel = Peek();
            if (!rel || rel->kind != Tok::Relation || rel->text != "=")
                throw FilterQueryError(field.text + " takes only the relation '=' with the value 0 or 1.");
            ++m_pos;
            const Token* v = Peek();
            // The value is compared as a number, so 1.0 passes as well as 1.
            if (!v || v->kind != Tok::Number || (std::stod(v->text) != 0.0 && std::stod(v->text) != 1.0))
                throw FilterQueryError(field.text + " takes only the relation '=' with the value 0 or 1.");
            ++m_pos;
            // A phase shifter has either of its two limits nonzero; the opposite needs both to be
            // zero.
            const bool on = std::stod(v->text) == 1.0;
            if (field.text == "IsDCLine")
                m_sql += on ? "(Branch.DCLineNumber<>0)" : "(Branch.DCLineNumber=0)";
            else
                m_sql += on ? "(Branch.PhaseShiftUB<>0 OR Branch.PhaseShiftLB<>0)"
                            : "(Branch.PhaseShiftUB=0 AND Branch.PhaseShiftLB=0)";
            return;
        }
        const char* column = ColumnOf(m_family, field.text);
        if (!column) Unexpected();
        ++m_pos;
        const Token* rel = Peek();
        if (!rel || rel->kind != Tok::Relation) Unexpected();
        ++m_pos;
        const Token* v = Peek();
        if (!v || (v->kind != Tok::Text && v->kind != Tok::Number)) Unexpected();
        ++m_pos;
        // VoltageLevel>=230 becomes Bus.BaseKV>=? with 230.0 bound as a number, while quoted text
        // is bound as text. The relation can be copied because Tokenize produces only the six
        // known ones.
        m_sql += std::string(column) + rel->text + "?";
        if (v->kind == Tok::Number) m_params.emplace_back(std::stod(v->text));
        else m_params.emplace_back(v->text);
    }

    FilterFamily m_family;
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::string m_sql;
    tq::db::Params m_params;
};

// The inner joins limit the candidates to buses with a load area in a region; a missing PSSE area
// or zone does not exclude a bus.
const char* kBusBase =
    "SELECT Bus.BusID, Bus.Name AS BusName, Bus.BaseKV, Bus.ClearingPriceMonitored AS \"CLP Monitored (0/No,-1/Yes)\", "
    "Bus.LoadAreaID, Region.RegionID, LoadArea.LoadAreaName, Region.RegionName, "
    "PSSEArea.PSSEAreaName, PSSEZone.PSSEZoneName "
    "FROM Bus INNER JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID "
    "INNER JOIN Region ON LoadArea.RegionID = Region.RegionID "
    "LEFT JOIN PSSEArea ON Bus.PSSEAreaID = PSSEArea.PSSEAreaID "
    "LEFT JOIN PSSEZone ON Bus.PSSEZoneID = PSSEZone.PSSEZoneID";
// Bus, LoadArea and Region belong to the from end, the _1 aliases to the to end. Both ends need a
// load area and a region for the branch to appear.
const char* kBranchBase =
    "SELECT Branch.BranchID, Branch.FromBus, Bus.Name AS FrBusName, Bus.BaseKV AS VoltageLevel, Branch.ToBus, "
    "Bus_1.Name AS ToBusName, Branch.CKT, Branch.DCLineNumber, Branch.PhaseShiftUB, Branch.PhaseShiftLB, "
    "Region.RegionID AS FromRegion, Region.ExternalSys AS FromExt, Region_1.RegionID AS ToRegion, "
    "Region_1.ExternalSys AS ToExt, LoadArea.LoadAreaID AS FromArea, LoadArea_1.LoadAreaID AS ToArea "
    "FROM Branch INNER JOIN Bus ON Bus.BusID = Branch.FromBus "
    "INNER JOIN LoadArea ON LoadArea.LoadAreaID = Bus.LoadAreaID "
    "INNER JOIN Region ON Region.RegionID = LoadArea.RegionID "
    "INNER JOIN Bus AS Bus_1 ON Branch.ToBus = Bus_1.BusID "
    "INNER JOIN LoadArea AS LoadArea_1 ON Bus_1.LoadAreaID = LoadArea_1.LoadAreaID "
    "INNER JOIN Region AS Region_1 ON LoadArea_1.RegionID = Region_1.RegionID";

}  // namespace

// Any mode other than 1, 4 and 7, even an unknown one, is treated as a branch mode.
FilterFamily FamilyOfMode(int mode) {
    return (mode == 1 || mode == 4 || mode == 7) ? FilterFamily::Bus : FilterFamily::Branch;
}

const std::vector<std::string>& FilterFields(FilterFamily family) {
    static const std::vector<std::string> bus = {"Region", "LoadArea", "VoltageLevel", "PSSEArea", "PSSEZone"};
    // InRegion and InArea are offered for picking but are no words of the parser; InsertCondition
    // has to expand them first.
    static const std::vector<std::string> branch = {"InRegion", "FromRegion", "ToRegion",     "InArea",        "FromArea",
                                                    "ToArea",   "VoltageLevel", "IsDCLine", "IsPhaseShifter"};
    return family == FilterFamily::Bus ? bus : branch;
}

const std::vector<std::string>& FilterRelations() {
    static const std::vector<std::string> r = {"=", "<>", "<", "<=", ">", ">="};
    return r;
}

std::vector<std::string> RelationsForField(FilterFamily family, std::string_view field) {
    // Matches the check in Condition, which refuses any other relation for the flags.
    if (family == FilterFamily::Branch && (field == "IsDCLine" || field == "IsPhaseShifter")) return {"="};
    return FilterRelations();
}

std::string FieldValuesSql(FilterFamily family, std::string_view field) {
    // Every row of the name tables (two rows of one name are offered twice);
    // each voltage level once.
    if (field == "Region" || field == "InRegion" || field == "FromRegion" || field == "ToRegion")
        return "SELECT RegionName FROM Region ORDER BY RegionName";
    if (field == "LoadArea" || field == "InArea" || field == "FromArea" || field == "ToArea")
        return "SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaName";
    if (field == "VoltageLevel") return "SELECT DISTINCT BaseKV FROM Bus ORDER BY BaseKV DESC";
    if (family == FilterFamily::Bus && field == "PSSEArea")
        return "SELECT PSSEAreaName FROM PSSEArea ORDER BY PSSEAreaName";
    if (family == FilterFamily::Bus && field == "PSSEZone")
        return "SELECT PSSEZoneName FROM PSSEZone ORDER BY PSSEZoneName";
    // Empty for the flags and for unknown fields, which have no list of names to offer.
    return {};
}

std::string InsertCondition(FilterFamily family, std::string_view field, std::string_view relation,
                            std::string_view value, std::string_view connective) {
    const std::string f(field);
    const std::string r(relation);
    const std::string v = Trim(value);
    // Names are quoted so that they are read as text; voltage levels and flags go in bare so that
    // they are read as numbers.
    const std::string q = "'" + v + "'";
    std::string cond;
    if (family == FilterFamily::Bus) {
        cond = f == "VoltageLevel" ? "(" + f + r + v + ")" : "(" + f + r + q + ")";
    } else if (f == "InRegion") {
        // InRegion = North with AND gives "(FromRegion='North' AND ToRegion='North')AND ". With <>
        // it asks that neither end lies in North.
        cond = "(FromRegion" + r + q + " AND ToRegion" + r + q + ")";
    } else if (f == "InArea") {
        cond = "(FromArea" + r + q + " AND ToArea" + r + q + ")";
    } else if (f == "FromRegion" || f == "ToRegion" || f == "FromArea" || f == "ToArea") {
        cond = "(" + f + r + q + ")";
    } else if (f == "VoltageLevel" || f == "IsDCLine" || f == "IsPhaseShifter") {
        cond = "(" + f + r + v + ")";
    }
    // No blank is needed before the connective, since the closing parenthesis ends its own token.
    // If no further condition follows, Run drops the trailing connective.
    if (connective != "None" && !connective.empty()) cond += std::string(connective) + " ";
    return cond;
}

namespace {

// Every occurrence of what, left to right, replaced by with; the replaced
// text is not searched again.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
    std::string out;
    std::size_t from = 0;
    // what must not be empty, or the search position would never advance.
    for (std::size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        out += text.substr(from, at - from) + with;
    return out + text.substr(from);
}

}  // namespace

// One to five blanks before the "=" of a flag comparison go; after it five,
// four, three, two and one blanks go in turn. Longer runs stay as typed.
std::string NormalizeFlagConditions(std::string_view query) {
    std::string s(query);
    for (const std::string flag : {"IsDCLine", "IsPhaseShifter"}) {
        // The blanks must fill the whole gap between flag and "=", so each pass removes exactly
        // one length, and a gap of six matches none.
        for (std::size_t n = 1; n <= 5; ++n) s = ReplaceAll(s, flag + std::string(n, ' ') + "=", flag + "=");
        // Here the match needs no end mark, so the passes add up: of seven blanks the first pass
        // takes five and the pass for two takes the rest. Going from long to short is what makes
        // this work.
        for (std::size_t n = 5; n >= 1; --n) s = ReplaceAll(s, flag + "=" + std::string(n, ' '), flag + "=");
    }
    return s;
}

FilterSql ParseFilterCondition(FilterFamily family, std::string_view query) {
    return Parser(family, Tokenize(Trim(query))).Run();
}

FilterSql BuildCandidateQuery(int mode, std::string_view query) {
    const FilterFamily family = FamilyOfMode(mode);
    FilterSql cond = ParseFilterCondition(family, query);
    // The inner parentheses keep an OR from escaping the status test: "A OR B" becomes "(A OR B)
    // AND (Branch.Status<>0)". The added test has no "?", so the parameters still line up.
    if (mode == 3) cond.sql = cond.sql.empty() ? "(Branch.Status<>0)" : "(" + cond.sql + ") AND (Branch.Status<>0)";
    FilterSql out;
    out.sql = family == FilterFamily::Bus ? kBusBase : kBranchBase;
    if (!cond.sql.empty()) out.sql += " WHERE (" + cond.sql + ")";
    // Ordering by the key gives the candidates a fixed order, whatever the condition.
    out.sql += family == FilterFamily::Bus ? " ORDER BY Bus.BusID" : " ORDER BY Branch.BranchID";
    out.params = std::move(cond.params);
    return out;
}

}  // namespace tq::app
