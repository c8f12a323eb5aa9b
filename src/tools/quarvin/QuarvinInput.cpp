// The inputs of Quarvin: ACPara.DAT and the RAW file of revision 26 or 30.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "tools/quarvin/Quarvin.h"

namespace tq::quarvin {

namespace {

// Turns the parameter file, the circuit list and the RAW case into the structures the solver works
// on. For a RAW case the text is cut into lines, Source hands them out one at a time, Fields
// splits each, and Record gives typed access with defaults. ParseRaw walks the sections in file
// order and fills one Network; the buses must come first, because later records find theirs
// through the index built there. Transformers are brought to the system base and the pi model on
// the way. Unusable input ends in an InputError that names the file.
std::string Trim(const std::string& text) { return std::string(TrimWhitespace(text)); }

// A file that cannot be opened is reported through exists and not thrown, because the callers
// differ: ReadParameters falls back to defaults, ReadRaw refuses.
std::string ReadText(const std::string& path, bool& exists) {
    FileReader in(path);
    exists = static_cast<bool>(in);
    std::ostringstream text;
    if (exists) text << in.rdbuf();
    return text.str();
}

// Blank lines are kept, so index + 1 is the line number used in messages. The carriage return of a
// CRLF file is dropped, or it would stick to the last field.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Fields of a RAW record: separated by commas or blanks, a text in single
// quotes one field; a "/" outside quotes starts a comment. Two commas in a
// row leave an empty field (its default applies).
std::vector<std::string> Fields(const std::string& line, std::vector<bool>* quotedFields = nullptr) {
    std::vector<std::string> out;
    std::vector<bool> wasQuoted;
    std::string current;
    bool quoted = false, have = false, afterComma = true, anyQuote = false;
    auto push = [&] {
        out.push_back(current);
        wasQuoted.push_back(anyQuote);
        current.clear();
        have = false;
        anyQuote = false;
    };
    auto flush = [&] {
        if (have || afterComma) push();
        current.clear();
        have = false;
        anyQuote = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            // Inside quotes commas, blanks and slashes are plain text. A quote left open runs to
            // the end of the line.
            if (ch == '\'') quoted = false;
            else current += ch;
            continue;
        }
        if (ch == '\'') {
            quoted = true;
            have = true;
            anyQuote = true;
        } else if (ch == '/') {
            break;
        } else if (ch == ',') {
            flush();
            afterComma = true;
        } else if (ch == ' ' || ch == '\t') {
            if (have) {
                push();
                // The blank has already closed the field, so a comma after it must not add an
                // empty one: "1 ,2" gives two fields, not three.
                afterComma = false;
            }
        } else {
            current += ch;
            have = true;
        }
    }
    // A comma at the end of the line adds no field, and a line holding only a comment gives none;
    // Record treats what is absent as blank.
    if (have) push();
    if (quotedFields) *quotedFields = wasQuoted;
    return out;
}

// One split line with fields numbered from 1, as the RAW format numbers them. An absent or blank
// field yields the caller's fallback, so short lines are accepted, while a field that is present
// but malformed throws.
class Record {
public:
    Record(std::vector<std::string> fields, const std::string& where, std::vector<bool> quoted = {})
        : m_fields(std::move(fields)), m_quoted(std::move(quoted)), m_where(where) {}
    // True when field k was written in quotes.
    bool Quoted(std::size_t k) const { return k >= 1 && k <= m_quoted.size() && m_quoted[k - 1]; }
    bool Has(std::size_t k) const { return k >= 1 && k <= m_fields.size() && !Trim(m_fields[k - 1]).empty(); }
    double Num(std::size_t k, double fallback) const {
        if (!Has(k)) return fallback;
        const std::string text = Trim(m_fields[k - 1]);
        char* end = nullptr;
        // The whole field must be used up, so "12abc" fails. strtod also accepts "inf" and "nan",
        // which the finite test turns away.
        const double v = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
            throw InputError(m_where + "field " + std::to_string(k) + " '" + text + "' is not a number");
        return v;
    }
    std::int32_t Int(std::size_t k, std::int32_t fallback) const {
        const double v = Num(k, fallback);
        // The bound is the same on both sides, which leaves out -2147483648: std::abs, applied to
        // bus numbers later, would overflow on it. The test must come before the conversion below.
        if (std::fabs(v) > 2147483647.0) throw InputError(m_where + "field " + std::to_string(k) + " is out of range");
        // Rounds to the nearest whole number, so "1.0" reads as 1 and 2.6 as 3.
        return static_cast<std::int32_t>(std::lround(v));
    }
    std::string Text(std::size_t k) const { return Has(k) ? Trim(m_fields[k - 1]) : std::string(); }
    std::size_t Size() const { return m_fields.size(); }

private:
    std::vector<std::string> m_fields;
    std::vector<bool> m_quoted;
    std::string m_where;
};

// A cursor over the lines of the text. Section loops ask SectionEnds before each Next; Next by
// itself would hand out a closing line as a record and throws once the lines run out.
class Source {
public:
    Source(const std::string& text, const std::string& name) : m_lines(SplitLines(text)), m_name(name) {}
    bool AtEnd() const { return m_next >= m_lines.size(); }
    // m_next has already moved past the line Next returned, so as a count it is that line's
    // 1-based number. Called after further reads, it names the later line.
    std::string Where() const { return m_name + ", line " + std::to_string(m_next) + ": "; }
    Record Next() {
        if (AtEnd()) throw InputError(m_name + ": the file ends inside a section");
        const std::string& line = m_lines[m_next++];
        std::vector<bool> quoted;
        std::vector<std::string> fields = Fields(line, &quoted);
        return Record(std::move(fields), Where(), std::move(quoted));
    }
    const std::string& PeekLine() const { return m_lines[m_next]; }
    // True at a section's closing line ("0 / ..." or "Q"), which it consumes.
    bool SectionEnds() {
        // A file that stops early closes each remaining section at once, so trailing sections may
        // be absent.
        if (AtEnd()) return true;
        const std::vector<std::string> f = Fields(m_lines[m_next]);
        const std::string first = f.empty() ? std::string() : Trim(f[0]);
        if (first == "0" || first == "Q" || first == "q") {
            // The 0 line is consumed so that the next call looks at the next section. A Q line
            // stays under the cursor and sets m_finished, which makes all sections after it come
            // out empty.
            if (first != "Q" && first != "q") ++m_next;
            else m_finished = true;
            return true;
        }
        return m_finished;
    }
    bool Finished() const { return m_finished || AtEnd(); }

private:
    std::vector<std::string> m_lines;
    std::string m_name;
    std::size_t m_next = 0;
    bool m_finished = false;
};

// What the section readers share: the network being filled, the notes, and a map from bus number
// to position in net.buses. It holds references, so both must outlive it.
struct Builder {
    Network& net;
    std::vector<std::string>& notes;
    std::unordered_map<std::int32_t, int> index;

    int BusOf(const Record& r, std::int32_t number, const std::string& where) {
        (void)r;
        // A branch record may mark its metered end with a minus sign, hence the absolute value.
        // The result is a position in net.buses, not a bus number.
        const auto it = index.find(std::abs(number));
        if (it == index.end()) throw InputError(where + "bus " + std::to_string(std::abs(number)) + " is not in the bus data");
        return it->second;
    }
    bool InService(int bus) const { return net.buses[static_cast<std::size_t>(bus)].type != 4; }
};

// Per-unit impedance grows with the base: 0.1 on 50 MVA becomes 0.1 * 100 / 50 = 0.2 on 100 MVA.
// Without a positive winding base the value is kept.
double ToSystemBase(double value, double winding, double system) { return winding > 0 ? value * system / winding : value; }

// Series impedance of a winding pair on the system base.
void PairImpedance(int cz, double r, double x, double sbase, double system, double& rOut, double& xOut) {
    if (cz == 2) {
        rOut = ToSystemBase(r, sbase, system);
        xOut = ToSystemBase(x, sbase, system);
    } else if (cz == 3) {
        // R: load loss in W; X: impedance magnitude in pu on the winding base.
        const double base = sbase > 0 ? sbase : system;
        // Watts to MW to per unit: 300000 W on 100 MVA is 0.003. With an impedance magnitude of
        // 0.1 the reactance becomes sqrt(0.01 - 0.000009), about 0.09998. The max keeps a loss
        // larger than the magnitude from giving the root of a negative number.
        const double rw = r / 1e6 / base;
        const double xw = std::sqrt(std::max(0.0, x * x - rw * rw));
        rOut = ToSystemBase(rw, base, system);
        xOut = ToSystemBase(xw, base, system);
    } else {
        // Other codes are taken as already on the system base.
        rOut = r;
        xOut = x;
    }
}

// The off-nominal ratio of a winding from its WINDV and NOMV.
double WindingRatio(int cw, double windv, double nomv, double busKV) {
    // Code 2 gives the winding voltage in kV: 235 on a 230 kV bus is 1.0217. Code 3 gives it
    // relative to the nominal voltage: 1.05 * 220 / 230 is 1.0043. Otherwise it is already
    // relative to the bus base.
    if (cw == 2) return busKV > 0 ? windv / busKV : windv;
    if (cw == 3) return nomv > 0 && busKV > 0 ? windv * nomv / busKV : windv;
    return windv;
}

// Adds one transformer record of four lines, or five with a third winding, whose first line the
// caller has read. All lines are consumed before a service test can return, which leaves the
// cursor at the next record. where is taken first, so faults found on the record as a whole name
// its first line.
void ReadTransformer(Source& src, Builder& b, const Record& first) {
    const std::string where = src.Where();
    const std::int32_t i = first.Int(1, 0), j = first.Int(2, 0), k = first.Int(3, 0);
    const int cw = first.Int(5, 1), cz = first.Int(6, 1), cm = first.Int(7, 1);
    const double mag1 = first.Num(8, 0), mag2 = first.Num(9, 0);
    const int stat = first.Int(12, 1);
    const Record imp = src.Next();
    const Record w1 = src.Next();
    const Record w2 = src.Next();
    // Only a non-zero third bus makes the fifth line part of the record; reading it for two
    // windings would swallow the next transformer.
    const bool three = k != 0;
    const Record w3 = three ? src.Next() : Record({}, where);
    Network& net = b.net;
    const double S = net.baseMVA;
    const int bi = b.BusOf(first, i, where), bj = b.BusOf(first, j, where);
    const int bk = three ? b.BusOf(first, k, where) : -1;
    const double kvI = net.buses[static_cast<std::size_t>(bi)].baseKV;
    const double kvJ = net.buses[static_cast<std::size_t>(bj)].baseKV;
    // Magnetising admittance at the winding 1 bus.
    double gm = mag1, bm = mag2;
    if (cm == 2) {
        const double sbase = imp.Num(3, S) > 0 ? imp.Num(3, S) : S;
        // No-load loss in W and exciting current on the winding base. With 100 MVA, 100000 W gives
        // 0.001; a current of 0.01 on 50 MVA gives y = 0.005 and a susceptance of about -0.0049,
        // negative because the core draws reactive power.
        gm = mag1 / 1e6 / S;
        const double y = mag2 * sbase / S;
        bm = -std::sqrt(std::max(0.0, y * y - gm * gm));
    }
    const double t1 = WindingRatio(cw, w1.Num(1, 1.0), w1.Num(2, 0), kvI);
    const double a1 = w1.Num(3, 0);
    const double t2 = WindingRatio(cw, w2.Num(1, 1.0), w2.Num(2, 0), kvJ);
    auto check = [&](double r, double x, double ratio) {
        // BranchFlows divides by the impedance and by the ratio, so zero must not reach the
        // network. Windings that are out of service are dropped before this test.
        if (r == 0 && x == 0) throw InputError(where + "transformer winding with zero impedance");
        if (ratio == 0 || !std::isfinite(ratio)) throw InputError(where + "transformer winding with a zero ratio");
    };
    if (!three) {
        // Leaving the transformer out is how it is taken out of service: Branch has no status of
        // its own.
        if (stat == 0 || !b.InService(bi) || !b.InService(bj)) return;
        Branch br;
        br.from = bi, br.to = bj;
        br.fromNumber = std::abs(i), br.toNumber = std::abs(j);
        br.ckt = first.Text(4);
        for (int r = 0; r < 3; ++r) br.rate[r] = w1.Num(static_cast<std::size_t>(4 + r), 0);
        br.monitored = true;
        PairImpedance(cz, imp.Num(1, 0), imp.Num(2, 0), imp.Num(3, S), S, br.r, br.x);
        // Branch has a ratio at its from end only, so the ratios of both windings are folded into
        // one.
        br.ratio = t2 != 0 ? t1 / t2 : t1;
        br.shiftDeg = a1;
        check(br.r, br.x, br.ratio);
        br.gFrom = gm, br.bFrom = bm;
        net.branches.push_back(br);
        return;
    }
    // Three windings to an internal star bus.
    const double kvK = net.buses[static_cast<std::size_t>(bk)].baseKV;
    const double t3 = WindingRatio(cw, w3.Num(1, 1.0), w3.Num(2, 0), kvK);
    double r12, x12, r23, x23, r31, x31;
    PairImpedance(cz, imp.Num(1, 0), imp.Num(2, 0), imp.Num(3, S), S, r12, x12);
    PairImpedance(cz, imp.Num(4, 0), imp.Num(5, 0), imp.Num(6, S), S, r23, x23);
    PairImpedance(cz, imp.Num(7, 0), imp.Num(8, 0), imp.Num(9, S), S, r31, x31);
    Bus star;
    // File bus numbers are above 0, so a negative one cannot clash, and the growing bus count
    // makes it unique: after 14 buses it is -15. The star is not entered in the index, so records
    // cannot refer to it.
    star.number = -static_cast<std::int32_t>(net.buses.size()) - 1;
    star.type = 1;
    star.vm = imp.Num(10, 1.0);
    star.va = imp.Num(11, 0.0);
    star.internal = true;
    star.baseKV = 1.0;
    const int s = static_cast<int>(net.buses.size());
    // Adding a bus can move the vector, so no reference into net.buses may be held across this
    // line; the base voltages above are copies.
    net.buses.push_back(star);
    // STAT: 0 all out, 1 all in, 2 winding 2 out, 3 winding 3 out, 4 winding 1 out.
    const bool on[3] = {stat == 1 || stat == 2 || stat == 3, stat == 1 || stat == 3 || stat == 4,
                        stat == 1 || stat == 2 || stat == 4};
    const int ends[3] = {bi, bj, bk};
    // Turns the three pair values into legs: the two pairs that touch a winding, less the opposite
    // pair, halved. Reactances 0.10, 0.15 and 0.20 for 1-2, 2-3 and 3-1 give legs 0.075, 0.025 and
    // 0.125, and legs 1 and 2 add up to 0.10 again. A leg may come out negative.
    const double rw[3] = {(r12 + r31 - r23) / 2, (r12 + r23 - r31) / 2, (r23 + r31 - r12) / 2};
    const double xw[3] = {(x12 + x31 - x23) / 2, (x12 + x23 - x31) / 2, (x23 + x31 - x12) / 2};
    const double tw[3] = {t1, t2, t3};
    const double aw[3] = {a1, w2.Num(3, 0), w3.Num(3, 0)};
    for (int w = 0; w < 3; ++w) {
        if (!on[w] || !b.InService(ends[w])) continue;
        Branch br;
        // The star is the to end on each leg, which puts the winding's ratio and phase shift at
        // the real bus. toNumber stays 0 and monitored stays false, so a contingency run neither
        // opens nor reports a leg.
        br.from = ends[w], br.to = s;
        br.fromNumber = net.buses[static_cast<std::size_t>(ends[w])].number;
        br.ckt = first.Text(4);
        br.r = rw[w], br.x = xw[w];
        br.ratio = tw[w];
        br.shiftDeg = aw[w];
        check(br.r, br.x, br.ratio);
        // The magnetising branch belongs to winding 1 alone; put on each leg it would count three
        // times.
        if (w == 0) br.gFrom = gm, br.bFrom = bm;
        net.branches.push_back(br);
    }
}

}  // namespace

// Scans from the start, so the cost grows with the number of buses.
int Network::BusIndex(std::int32_t number) const {
    for (std::size_t i = 0; i < buses.size(); ++i)
        if (buses[i].number == number) return static_cast<int>(i);
    return -1;
}

// Starts from the defaults and overwrites what the lines name; a repeated key keeps its last
// value. Keys are case-sensitive and an unknown one throws, so a new parameter needs a branch in
// the chain below.
Parameters ParseParameters(const std::string& text, const std::string& name) {
    Parameters p;
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line = Trim(lines[n]);
        if (line.empty()) continue;
        const std::string where = name + ", line " + std::to_string(n + 1) + ": ";
        const auto comma = line.find(',');
        if (comma == std::string::npos) throw InputError(where + "'" + line + "' is not a key and a value");
        const std::string key = Trim(line.substr(0, comma));
        const std::string value = Trim(line.substr(comma + 1));
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(v))
            throw InputError(where + "the value '" + value + "' of " + key + " is not a number");
        auto whole = [&](int& out) {
            // Tests before converting: 2.5 and negative values fail, "20.0" passes, and the upper
            // bound keeps the value within int.
            if (v != std::floor(v) || v < 0 || v > 1e6) throw InputError(where + key + " must be a whole number, not " + value);
            out = static_cast<int>(v);
        };
        if (key == "MaxIteration") whole(p.maxIteration);
        else if (key == "TapAdjustment") whole(p.tapAdjustment);
        else if (key == "PhaseShifterAdjustment") whole(p.phaseShifterAdjustment);
        else if (key == "VarLimits") whole(p.varLimits);
        else if (key == "SwitchedShuntAdjustment") whole(p.switchedShuntAdjustment);
        else if (key == "Rating") {
            whole(p.rating);
            if (p.rating < 1 || p.rating > 3) throw InputError(where + "Rating must be 1, 2 or 3, not " + value);
        } else if (key == "LineRatingMultiplier" || key == "Vmax" || key == "Vmin") {
            if (v <= 0) throw InputError(where + key + " must be above 0, not " + value);
            (key == "Vmax" ? p.vmax : key == "Vmin" ? p.vmin : p.ratingMultiplier) = v;
        } else if (key == "OverloadThreshold") {
            // Zero is allowed here, unlike for the other limits: it reports each rated line.
            if (v < 0) throw InputError(where + key + " must not be below 0, not " + value);
            p.overloadThreshold = v;
        } else if (key == "VAcc" || key == "AAcc" || key == "Tolerance") {
            if (v <= 0) throw InputError(where + key + " must be above 0, not " + value);
            (key == "VAcc" ? p.voltageAcceleration : key == "AAcc" ? p.angleAcceleration : p.tolerance) = v;
        } else {
            throw InputError(where + "unknown key '" + key + "'");
        }
    }
    return p;
}

// Splits at commas only, unlike Fields: a blank inside a circuit ID survives and quotes stay part
// of the text.
std::vector<ListedCircuit> ParseContingencyList(const std::string& text, const std::string& name) {
    std::vector<ListedCircuit> out;
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line = Trim(lines[n]);
        if (line.empty()) continue;
        const std::string where = name + ", line " + std::to_string(n + 1) + ": ";
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            f.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // An empty field counts, so a comma at the end of the line makes five fields and is
        // refused.
        if (f.size() != 4)
            throw InputError(where + "'" + line + "' is not an event, two buses and a circuit ID");
        auto whole = [&](const std::string& field, const char* what) {
            char* end = nullptr;
            // end stays null for an empty field, which the next test catches before it looks at
            // *end. A number too long for strtoll is clamped to its limit and then fails the range
            // test.
            const long long v = field.empty() ? 0 : std::strtoll(field.c_str(), &end, 10);
            if (field.empty() || *end != '\0' || v < -2147483647LL || v > 2147483647LL)
                throw InputError(where + "the " + what + " '" + field + "' is not a whole number");
            return static_cast<std::int32_t>(v);
        };
        ListedCircuit c;
        c.event = whole(f[0], "event");
        c.from = whole(f[1], "from bus");
        c.to = whole(f[2], "to bus");
        c.ckt = f[3];
        // Kept for the message of RunContingencies when the circuit is not found in the case.
        c.line = static_cast<int>(n + 1);
        out.push_back(c);
    }
    return out;
}

// The note is given only when the file cannot be opened; an empty file yields the same defaults
// silently.
Parameters ReadParameters(const std::string& path, std::vector<std::string>& notes) {
    bool exists = false;
    const std::string text = ReadText(path, exists);
    if (!exists) {
        notes.push_back(path + " is missing: the default parameters are used.");
        return Parameters{};
    }
    return ParseParameters(text, path);
}

namespace {

// The layout of a snapshot file whose first line names no revision (the RAW
// export writes "0 <base MVA>" only): a revision-30 file holds one section
// more than a revision-26 one (its VSC DC lines), so 16 closing lines after
// the three heading lines mean 30, fewer mean 26.
double RevisionBySections(const std::string& text, const std::string& name) {
    // Uses its own cursor over the same text, so the caller's position does not move.
    Source src(text, name);
    // The heading lines are skipped unseen because the first one starts with 0 and would count as
    // a closing line.
    for (int k = 0; k < 3 && !src.AtEnd(); ++k) src.Next();
    int closings = 0;
    while (!src.AtEnd()) {
        if (!src.SectionEnds()) {
            src.Next();
            continue;
        }
        // SectionEnds does not consume a Q line, so without this break the loop would count it for
        // ever. A 0 line that is the last of the file still counts.
        if (src.Finished() && !src.AtEnd()) break;  // Q: the data end here
        ++closings;
    }
    return closings >= 16 ? 30 : 26;
}

}  // namespace

// Reads the sections in their fixed order; each loop consumes its own closing line, so a section
// that is not needed must still be read through.
Network ParseRaw(const std::string& text, const std::string& name, std::vector<std::string>& notes) {
    Network net;
    Source src(text, name);
    {
        const Record head = src.Next();
        if (head.Int(1, 0) != 0) throw InputError(name + ", line 1: the case is not a base case (IC " + head.Text(1) + ")");
        net.baseMVA = head.Num(2, 100.0);
        if (net.baseMVA <= 0) throw InputError(name + ", line 1: the system MVA base must be above 0");
        // Read as a number and not rounded, so 30.5 is refused instead of passing for 30. A first
        // line such as "0 100.0" has no third field and goes by the section count.
        const double rev = head.Has(3) ? head.Num(3, 0) : RevisionBySections(text, name);
        if (rev != 26 && rev != 30)
            throw InputError(name + ", line 1: revision " + (head.Has(3) ? head.Text(3) : std::string("(none)")) +
                             " is not read (26 or 30)");
        net.revision = static_cast<int>(rev);
        // Two title lines, whose text is never converted to numbers and so cannot fail.
        src.Next();
        src.Next();
    }
    const bool v30 = net.revision == 30;
    Builder b{net, notes, {}};
    const double S = net.baseMVA;
    // Buses.
    while (!src.SectionEnds()) {
        const Record r = src.Next();
        const std::string where = src.Where();
        Bus bus;
        bus.number = r.Int(1, 0);
        bus.name = r.Text(2);
        bus.baseKV = r.Num(3, 0);
        bus.type = r.Int(4, 1);
        bus.gShunt = r.Num(5, 0);
        bus.bShunt = r.Num(6, 0);
        bus.vm = r.Num(9, 1.0);
        bus.va = r.Num(10, 0.0);
        if (bus.number <= 0) throw InputError(src.Where() + "bus number " + r.Text(1) + " is not above 0");
        if (bus.type < 1 || bus.type > 4) throw InputError(src.Where() + "bus type " + r.Text(4) + " is not 1 to 4");
        // The index is entered before the bus is added, so size() is the position it is about to
        // get. A number already present makes emplace report false.
        if (!b.index.emplace(bus.number, static_cast<int>(net.buses.size())).second)
            throw InputError(src.Where() + "bus " + std::to_string(bus.number) + " is listed twice");
        net.buses.push_back(bus);
    }
    // Loads.
    while (!src.SectionEnds()) {
        const Record r = src.Next();
        const std::string where = src.Where();
        // The lookup comes before the status test, so a load that is out of service must still
        // name a known bus.
        const int bus = b.BusOf(r, r.Int(1, 0), src.Where());
        if (r.Int(3, 1) == 0) continue;
        Bus& x = net.buses[static_cast<std::size_t>(bus)];
        // Several loads at one bus add up. The constant-admittance part joins the bus shunts,
        // which are also values at 1 pu.
        x.pLoad += r.Num(6, 0);
        x.qLoad += r.Num(7, 0);
        x.pCurrent += r.Num(8, 0);
        x.qCurrent += r.Num(9, 0);
        x.gShunt += r.Num(10, 0);
        x.bShunt += r.Num(11, 0);
    }
    // Generators.
    while (!src.SectionEnds()) {
        const Record r = src.Next();
        Unit u;
        u.bus = r.Int(1, 0);
        // Called only for its check that the bus exists. Unit::bus keeps the number, where Branch
        // holds positions.
        b.BusOf(r, u.bus, src.Where());
        u.id = r.Text(2);
        u.pg = r.Num(3, 0);
        u.qg = r.Num(4, 0);
        u.qmax = r.Num(5, 9999);
        u.qmin = r.Num(6, -9999);
        u.vs = r.Num(7, 1.0);
        u.regulatedBus = r.Int(8, 0);
        // Units out of service stay in the list with this flag off, unlike branches, which are
        // dropped.
        u.inService = r.Int(15, 1) != 0;
        net.units.push_back(u);
    }
    // Branches.
    while (!src.SectionEnds()) {
        const Record r = src.Next();
        const std::string where = src.Where();
        const int i = b.BusOf(r, r.Int(1, 0), where), j = b.BusOf(r, r.Int(2, 0), where);
        Branch br;
        br.from = i, br.to = j;
        br.fromNumber = std::abs(r.Int(1, 0)), br.toNumber = std::abs(r.Int(2, 0));
        br.ckt = r.Text(3);
        for (int k = 0; k < 3; ++k) br.rate[k] = r.Num(static_cast<std::size_t>(7 + k), 0);
        br.monitored = true;
        br.r = r.Num(4, 0);
        br.x = r.Num(5, 0);
        br.b = r.Num(6, 0);
        // First field of the end shunts. Revision 26 has ratio and angle in fields 10 and 11,
        // which moves the shunts to 12 and the status to 16; in revision 30 they are at 10 and 14.
        std::size_t k = 10;
        if (!v30) {
            br.ratio = r.Num(10, 0);
            // A ratio of 0 marks a plain line, which the pi model needs as 1.
            if (br.ratio == 0) br.ratio = 1.0;
            br.shiftDeg = r.Num(11, 0);
            k = 12;
        }
        br.gFrom = r.Num(k, 0), br.bFrom = r.Num(k + 1, 0), br.gTo = r.Num(k + 2, 0), br.bTo = r.Num(k + 3, 0);
        const int status = r.Int(k + 4, 1);
        // Tested before the status, so even a branch that is out of service needs an impedance.
        if (br.r == 0 && br.x == 0) throw InputError(where + "branch with zero impedance");
        if (status != 0 && b.InService(i) && b.InService(j)) net.branches.push_back(br);
    }
    // In revision 26 transformers come as branches with a ratio, handled above, so the section at
    // this place adds no elements.
    if (v30) {
        while (!src.SectionEnds()) ReadTransformer(src, b, src.Next());
    } else {
        while (!src.SectionEnds()) src.Next();  // transformer adjustments: not made
    }
    // Areas.
    while (!src.SectionEnds()) src.Next();
    // Two-terminal DC lines: fixed powers at both ends.
    while (!src.SectionEnds()) {
        const Record head = src.Next();
        const std::string where = src.Where();
        // Both converter lines are read before a blocked line is skipped, or the cursor would stop
        // inside the record.
        const Record rect = src.Next();
        const Record inv = src.Next();
        const int mdc = head.Int(2, 0);
        if (mdc == 0) continue;
        double mw = std::fabs(head.Num(4, 0));
        // Mode 2 gives the setpoint in amperes: 1000 A at 500 kV is 500 MW.
        if (mdc == 2) mw = mw * head.Num(5, 0) / 1000.0;
        Network::DCLine d;
        d.rectifier = b.BusOf(rect, rect.Int(1, 0), where);
        d.inverter = b.BusOf(inv, inv.Int(1, 0), where);
        d.mw = mw;
        net.dcLines.push_back(d);
    }
    if (v30) {
        // VSC DC lines: three lines each; not represented.
        int lines = 0;
        // Counts text lines, not DC lines; the number only decides whether the note is given.
        while (!src.SectionEnds()) {
            src.Next();
            ++lines;
        }
        if (lines > 0) notes.push_back(name + ": VSC DC lines are not represented.");
    }
    // Switched shunts at their initial susceptance: BINIT is field 8 in the
    // layout with RMPCT and the quoted RMIDNT (revision 30, and the kept
    // lines of a newer source in a file of revision 26), else field 6.
    while (!src.SectionEnds()) {
        const Record r = src.Next();
        const std::string where = src.Where();
        const int bus = b.BusOf(r, r.Int(1, 0), where);
        // Shunts at one bus add up. Fields remembers the quotes and not just the text, so an empty
        // name '' in field 7 still marks the longer layout.
        net.buses[static_cast<std::size_t>(bus)].bShunt += r.Num(v30 || r.Quoted(7) ? 8 : 6, 0);
    }
    // The remaining sections are not used.
    (void)S;
    // Lines after the switched shunts are not converted, so bad values there do not stop the case
    // from loading.
    return net;
}

// A case has no defaults to fall back on, so a file that cannot be opened throws here.
Network ReadRaw(const std::string& path, std::vector<std::string>& notes) {
    bool exists = false;
    const std::string text = ReadText(path, exists);
    if (!exists) throw InputError(path + ": the file cannot be opened");
    return ParseRaw(text, path, notes);
}

}  // namespace tq::quarvin
