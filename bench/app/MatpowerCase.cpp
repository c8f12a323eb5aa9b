/*
 * Parses MATPOWER case text into plain rows of numbers and writes such a case out again as a
 * version-30 RAW file or as EPC text. Both writers read a row through a lookup with a default, so
 * short rows are accepted, and both divide the branches into lines and transformers by the same
 * test. Circuit identifiers come from one counter class that the writers and the key list each run
 * over the branches in stored order, which is why a key matches the record written for the same
 * branch. A flat-start copy can be made of a parsed case before it is written. Contingency tables
 * have a parser of their own that reads one table of seven fields a row.
 */
#include "MatpowerCase.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace matpower {

namespace {

// Bus columns (0-based) and generator and branch columns of MATPOWER.
enum { BUS_I, BUS_TYPE, PD, QD, GS, BS, BUS_AREA, VM, VA, BASE_KV, ZONE };
// The enumerators are used as indexes into a parsed row, so their order must stay that of the
// columns in the case file.
enum { GEN_BUS, PG, QG, QMAX, QMIN, VG, MBASE, GEN_STATUS, PMAX, PMIN };
// A branch whose TAP and SHIFT are both 0 is a line; anything else is treated as a transformer.
enum { F_BUS, T_BUS, BR_R, BR_X, BR_B, RATE_A, RATE_B, RATE_C, TAP, SHIFT, BR_STATUS };

// Returns `otherwise` when the row ends before column `k`, so callers pass the value that suits a
// missing column: 1 for an area, a zone or a voltage, 0 where nothing is given.
double At(const std::vector<double>& row, int k, double otherwise = 0.0) {
    return static_cast<std::size_t>(k) < row.size() ? row[static_cast<std::size_t>(k)] : otherwise;
}

// Ten significant digits without trailing zeros: 138.0 becomes "138" and 0.00281 stays "0.00281".
// The longest such text, with sign and exponent, fits the buffer.
std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

// Rounds to the nearest whole number rather than cutting off, so a value read as 2.9999999 is
// written as 3.
std::string Int(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// Circuit identifiers 1, 2, ... per pair of buses.
class Circuits {
public:
    // The smaller bus number goes first in the key, so direction does not matter: a branch 5-7
    // gets "1" and a later 7-5 gets "2". The result depends on the order of the calls.
    std::string Next(long long a, long long b) {
        return std::to_string(++m_count[{std::min(a, b), std::max(a, b)}]);
    }

private:
    // The last identifier given out for each pair; a new pair starts at 0 and is raised before
    // use.
    std::map<std::pair<long long, long long>, int> m_count;
};

}  // namespace

// Goes through the text line by line in one of two states: looking for an assignment it knows, or,
// while `matrix` is set, adding rows to that matrix. Other assignments are skipped. A cell that is
// not a number throws with `name` and the line number.
Case ParseCase(const std::string& text, const std::string& name) {
    Case c;
    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<double>>* matrix = nullptr;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::size_t comment = line.find('%');
        // Cut before anything else is looked at, so brackets and names inside a comment have no
        // effect.
        if (comment != std::string::npos) line.erase(comment);
        // The matrix names are matched with a following blank or equals sign; a bare "mpc.gen"
        // would also match "mpc.gencost" and put cost rows among the generators.
        if (matrix == nullptr) {
            if (line.find("mpc.baseMVA") != std::string::npos) {
                const std::size_t eq = line.find('=');
                // strtod stops at the first character that is not part of the number, so "= 100;"
                // gives 100.
                if (eq != std::string::npos) c.baseMVA = std::strtod(line.c_str() + eq + 1, nullptr);
            } else if (line.find("mpc.bus ") != std::string::npos || line.find("mpc.bus=") != std::string::npos) {
                matrix = &c.bus;
            } else if (line.find("mpc.gen ") != std::string::npos || line.find("mpc.gen=") != std::string::npos) {
                matrix = &c.gen;
            } else if (line.find("mpc.branch ") != std::string::npos || line.find("mpc.branch=") != std::string::npos) {
                matrix = &c.branch;
            }
            if (matrix != nullptr) {
                const std::size_t open = line.find('[');
                // Only the text after the bracket goes on to the row parser, so numbers on the
                // opening line are read as well.
                line = open == std::string::npos ? std::string() : line.substr(open + 1);
            } else {
                continue;
            }
        }
        bool closes = false;
        const std::size_t close = line.find(']');
        // The numbers before the closing bracket still belong to the matrix; it is closed only
        // after they have been stored.
        if (close != std::string::npos) {
            line.erase(close);
            closes = true;
        }
        std::vector<double> row;
        // Both a semicolon and the end of a line end a row. The empty check makes "1 2 3;" one row
        // and not two, and lets blank lines pass.
        auto flush = [&]() {
            if (!row.empty()) matrix->push_back(row);
            row.clear();
        };
        std::string cell;
        // The added blank ends the last number of the line, which would otherwise stay in `cell`
        // and be lost.
        const std::string padded = line + ' ';
        for (char ch : padded) {
            if (ch == ' ' || ch == '\t' || ch == ',' || ch == ';' || ch == '\r') {
                if (!cell.empty()) {
                    char* end = nullptr;
                    const double v = std::strtod(cell.c_str(), &end);
                    // The whole cell has to be used up: "1.5x" is refused rather than read as 1.5.
                    if (end == cell.c_str() || *end != '\0')
                        throw std::runtime_error(name + ", line " + std::to_string(lineNumber) + ": '" + cell +
                                                 "' is not a number");
                    row.push_back(v);
                    cell.clear();
                }
                if (ch == ';') flush();
            } else {
                cell += ch;
            }
        }
        flush();
        if (closes) matrix = nullptr;
    }
    return c;
}

// Opened as binary, so carriage returns reach the parser, which treats them as separators. The
// path doubles as the name in its error messages. Throws when the file cannot be opened.
Case ReadCase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    return ParseCase(text.str(), path);
}

// Sections are written in the fixed order that RAW readers rely on, each ended by a line starting
// with 0. Areas and zones are gathered while the buses are written, because their own sections
// come later.
std::string ToRaw30(const Case& c) {
    std::string out = "0, " + Num(c.baseMVA) + ", 30 / converted from a MATPOWER case\nMATPOWER\nCASE\n";
    std::set<long long> areas, zones;
    std::map<long long, long long> swingOfArea;
    for (const auto& b : c.bus) {
        const long long id = std::llround(At(b, BUS_I));
        const long long area = std::llround(At(b, BUS_AREA, 1));
        areas.insert(area);
        zones.insert(std::llround(At(b, ZONE, 1)));
        // emplace keeps the first entry, so an area with several swing buses names the one that
        // comes first in the case.
        if (std::llround(At(b, BUS_TYPE)) == 3) swingOfArea.emplace(area, id);
        out += Int(At(b, BUS_I)) + ",'B" + Int(At(b, BUS_I)) + "'," + Num(At(b, BASE_KV)) + "," + Int(At(b, BUS_TYPE)) +
               "," + Num(At(b, GS)) + "," + Num(At(b, BS)) + "," + Int(At(b, BUS_AREA, 1)) + "," +
               Int(At(b, ZONE, 1)) + "," + Num(At(b, VM, 1)) + "," + Num(At(b, VA)) + ",1\n";
    }
    out += "0 / END OF BUS DATA, BEGIN LOAD DATA\n";
    for (const auto& b : c.bus) {
        // A bus gets a load record when either part is nonzero; one with reactive load only is
        // kept.
        if (At(b, PD) == 0 && At(b, QD) == 0) continue;
        out += Int(At(b, BUS_I)) + ",'1',1," + Int(At(b, BUS_AREA, 1)) + "," + Int(At(b, ZONE, 1)) + "," +
               Num(At(b, PD)) + "," + Num(At(b, QD)) + ",0,0,0,0,1\n";
    }
    out += "0 / END OF LOAD DATA, BEGIN GENERATOR DATA\n";
    std::map<long long, int> unitsAtBus;
    for (const auto& g : c.gen) {
        const long long bus = std::llround(At(g, GEN_BUS));
        // Units are numbered from 1 at each bus, in the order of the generator rows, so the third
        // one at a bus is '3'.
        const int id = ++unitsAtBus[bus];
        out += std::to_string(bus) + ",'" + std::to_string(id) + "'," + Num(At(g, PG)) + "," + Num(At(g, QG)) + "," +
               Num(At(g, QMAX)) + "," + Num(At(g, QMIN)) + "," + Num(At(g, VG, 1)) + ",0," + Num(At(g, MBASE, 100)) +
               ",0,1,0,0,1," + Int(At(g, GEN_STATUS, 1)) + ",100," + Num(At(g, PMAX)) + "," + Num(At(g, PMIN)) +
               ",1,1.0\n";
    }
    out += "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n";
    Circuits circuits;
    // Transformers have a section after the branches, so their records are held here while one
    // pass covers both kinds.
    std::string transformers;
    for (const auto& r : c.branch) {
        const long long f = std::llround(At(r, F_BUS));
        const long long t = std::llround(At(r, T_BUS));
        // Taken before the split into lines and transformers, so a line and a transformer between
        // the same buses get different identifiers.
        const std::string ckt = circuits.Next(f, t);
        const std::string rates = Num(At(r, RATE_A)) + "," + Num(At(r, RATE_B)) + "," + Num(At(r, RATE_C));
        if (At(r, TAP) == 0 && At(r, SHIFT) == 0) {
            out += std::to_string(f) + "," + std::to_string(t) + ",'" + ckt + "'," + Num(At(r, BR_R)) + "," +
                   Num(At(r, BR_X)) + "," + Num(At(r, BR_B)) + "," + rates + ",0,0,0,0," + Int(At(r, BR_STATUS, 1)) +
                   ",0,1,1.0\n";
        } else {
            // Reached with a zero TAP when only the phase shift is set; the ratio is then 1, as a
            // ratio of 0 would be meaningless.
            const double tap = At(r, TAP) == 0 ? 1.0 : At(r, TAP);
            // One transformer is four lines of text: buses and status, impedance with the system
            // base, first winding with ratio, shift and ratings, and second winding at ratio 1.0.
            transformers += std::to_string(f) + "," + std::to_string(t) + ",0,'" + ckt + "',1,1,1,0,0,2,'T'," +
                            Int(At(r, BR_STATUS, 1)) + ",1,1.0\n" + Num(At(r, BR_R)) + "," + Num(At(r, BR_X)) + "," +
                            Num(c.baseMVA) + "\n" + Num(tap) + ",0," + Num(At(r, SHIFT)) + "," + rates +
                            ",0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,0\n";
        }
    }
    out += "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA\n" + transformers;
    out += "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA\n";
    // An area without a swing bus is written with 0 in that place.
    for (long long a : areas)
        out += std::to_string(a) + "," + std::to_string(swingOfArea.count(a) ? swingOfArea[a] : 0) + ",0,10,'AREA " +
               std::to_string(a) + "'\n";
    // Empty sections still need their end lines, since a reader tells the sections apart by
    // counting them.
    out += "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA\n"
           "0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA\n"
           "0 / END OF VSC DC LINE DATA, BEGIN SWITCHED SHUNT DATA\n"
           "0 / END OF SWITCHED SHUNT DATA, BEGIN IMPEDANCE CORRECTION DATA\n"
           "0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA\n"
           "0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA\n"
           "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA\n";
    for (long long z : zones) out += std::to_string(z) + ",'ZONE " + std::to_string(z) + "'\n";
    // Owner 1 is the one that the bus records above refer to in their last field.
    out += "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA\n"
           "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA\n"
           "1,'OWNER 1'\n"
           "0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA\n"
           "0 / END OF FACTS DEVICE DATA\nQ\n";
    return out;
}

// Returns a copy in which every bus but the swing buses starts at voltage 1.0 and the swing angle,
// while swing buses keep their stored values. With a swing angle of -12.5 the others start at
// -12.5 too, not at 0, so no angle difference is there at the start.
Case FlatStart(const Case& stored) {
    Case flat = stored;
    std::map<long long, double> vmOf;
    double swingAngle = 0;
    for (const auto& b : stored.bus) {
        vmOf[std::llround(At(b, BUS_I))] = At(b, VM, 1);
        if (std::llround(At(b, BUS_TYPE)) == 3) swingAngle = At(b, VA);
    }
    // Generator set points take the stored voltage of their bus, read from `stored` and so
    // unaffected by the reset to 1.0 below. Rows without the column are left as they are.
    for (auto& g : flat.gen)
        if (g.size() > VG) g[VG] = vmOf[std::llround(At(g, GEN_BUS))];
    for (auto& b : flat.bus)
        if (std::llround(At(b, BUS_TYPE)) != 3 && b.size() > VA) b[VM] = 1.0, b[VA] = swingAngle;
    return flat;
}

// Writes each section with its record count in the header. Branch records also carry the base
// voltage of both ends, which is why the buses are gone through first to fill `kv`.
std::string ToEpc(const Case& c) {
    // Builds a line of `count` fields separated by blanks, with positions counted from 1 and "0"
    // wherever none is given: four fields with 1 as "7" and 3 as ":" give "7 0 : 0". Positions
    // above `count` are not written.
    auto record = [](int count, const std::map<int, std::string>& given) {
        std::string text;
        for (int k = 1; k <= count; ++k) {
            if (k > 1) text += ' ';
            const auto it = given.find(k);
            text += it != given.end() ? it->second : "0";
        }
        return text + "\n";
    };
    std::map<long long, double> kv;
    std::set<long long> areas;
    for (const auto& b : c.bus) {
        kv[std::llround(At(b, BUS_I))] = At(b, BASE_KV);
        areas.insert(std::llround(At(b, BUS_AREA, 1)));
    }
    std::string out = "title\nconverted from a MATPOWER case\n!\nsolution parameters\nsbase " + Num(c.baseMVA) +
                      "\n!\n";
    out += "bus data [" + std::to_string(c.bus.size()) + "]\n";
    for (const auto& b : c.bus)
        out += record(21, {{1, Int(At(b, BUS_I))}, {2, "\"B" + Int(At(b, BUS_I)) + "\""}, {3, Num(At(b, BASE_KV))},
                           {4, ":"}, {5, Int(At(b, BUS_TYPE))}, {7, Num(At(b, VM, 1))}, {8, Num(At(b, VA))},
                           {9, Int(At(b, BUS_AREA, 1))}, {10, Int(At(b, ZONE, 1))}, {17, "1"}});
    // Collected apart from `out` because the headers state the counts, which are known only after
    // the loop.
    std::string lines;
    std::string transformers;
    int lineCount = 0;
    int transformerCount = 0;
    Circuits circuits;
    for (const auto& r : c.branch) {
        const long long f = std::llround(At(r, F_BUS));
        const long long t = std::llround(At(r, T_BUS));
        const std::string ckt = "\"" + circuits.Next(f, t) + "\"";
        if (At(r, TAP) == 0 && At(r, SHIFT) == 0) {
            // Each line becomes three sections in series with a third of R and X each, so an R of
            // 0.03 is written as three times 0.01. The charging goes whole onto the first section,
            // which keeps its total unchanged.
            for (int s = 1; s <= 3; ++s) {
                // Counts sections and not lines, as the header must match the records that follow:
                // ten lines make 30.
                ++lineCount;
                lines += record(51, {{1, std::to_string(f)}, {3, Num(kv[f])}, {4, std::to_string(t)},
                                     {6, Num(kv[t])}, {7, ckt}, {8, std::to_string(s)}, {9, ":"},
                                     {11, Int(At(r, BR_STATUS, 1))}, {12, Num(At(r, BR_R) / 3)},
                                     {13, Num(At(r, BR_X) / 3)}, {14, Num(s == 1 ? At(r, BR_B) : 0.0)},
                                     {15, Num(At(r, RATE_A))}, {16, Num(At(r, RATE_B))}, {17, Num(At(r, RATE_C))},
                                     {20, "1"}});
            }
        } else {
            ++transformerCount;
            const double tap = At(r, TAP) == 0 ? 1.0 : At(r, TAP);
            transformers += record(92, {{1, std::to_string(f)}, {3, Num(kv[f])}, {4, std::to_string(t)},
                                        {6, Num(kv[t])}, {7, ckt}, {9, ":"}, {10, Int(At(r, BR_STATUS, 1))},
                                        {11, "1"}, {16, "0"}, {24, Num(c.baseMVA)}, {25, Num(At(r, BR_R))},
                                        {26, Num(At(r, BR_X))}, {31, Num(kv[f])}, {32, Num(kv[t])},
                                        {34, Num(At(r, SHIFT))}, {37, Num(At(r, RATE_A))}, {38, Num(At(r, RATE_B))},
                                        {39, Num(At(r, RATE_C))}, {47, Num(tap)}, {48, "1"}, {49, "1"}, {50, "1"}});
        }
    }
    out += "branch data [" + std::to_string(lineCount) + "]\n" + lines;
    out += "transformer data [" + std::to_string(transformerCount) + "]\n" + transformers;
    out += "generator data [" + std::to_string(c.gen.size()) + "]\n";
    std::map<long long, int> unitsAtBus;
    for (const auto& g : c.gen) {
        const long long bus = std::llround(At(g, GEN_BUS));
        out += record(62, {{1, std::to_string(bus)}, {4, "\"" + std::to_string(++unitsAtBus[bus]) + "\""},
                           {5, "\"\""}, {7, Int(At(g, GEN_STATUS, 1))}, {8, ":"}, {15, Num(At(g, PG))},
                           {16, Num(At(g, PMAX))}, {17, Num(At(g, PMIN))}, {19, Num(At(g, QMAX))},
                           {20, Num(At(g, QMIN))}});
    }
    std::string loads;
    // The number of loads written, which is below the number of buses when some have none.
    int loadCount = 0;
    for (const auto& b : c.bus) {
        if (At(b, PD) == 0 && At(b, QD) == 0) continue;
        ++loadCount;
        loads += record(26, {{1, Int(At(b, BUS_I))}, {4, "\"1\""}, {5, ":"}, {7, "1"}, {8, Num(At(b, PD))},
                             {9, Num(At(b, QD))}, {14, Int(At(b, BUS_AREA, 1))}, {15, Int(At(b, ZONE, 1))},
                             {20, "1"}});
    }
    out += "load data [" + std::to_string(loadCount) + "]\n" + loads;
    out += "area data [" + std::to_string(areas.size()) + "]\n";
    for (long long a : areas) out += record(20, {{1, std::to_string(a)}, {2, "\"AREA " + std::to_string(a) + "\""}});
    out += "end\n";
    return out;
}

// Reads the first table only, one change per line, and returns an empty list when no table is
// found. Bad numbers and a wrong field count throw with `name` and the line number.
std::vector<Change> ParseContab(const std::string& text, const std::string& name) {
    std::vector<Change> changes;
    std::istringstream in(text);
    std::string line;
    bool inTable = false;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::size_t comment = line.find('%');
        if (comment != std::string::npos) line.erase(comment);
        if (!inTable) {
            // The name, the equals sign and the bracket must all be on one line; a function header
            // that merely names the table has no bracket and is passed over.
            const std::size_t start = line.find("chgtab");
            const std::size_t open = line.find('[');
            if (start == std::string::npos || open == std::string::npos || line.find('=') == std::string::npos)
                continue;
            inTable = true;
            line = line.substr(open + 1);
        }
        bool closes = false;
        const std::size_t close = line.find(']');
        if (close != std::string::npos) {
            line.erase(close);
            closes = true;
        }
        // Semicolons become blanks like the other separators, so the line alone marks a row; two
        // rows on one line would count as 14 fields and be refused.
        for (char& ch : line)
            if (ch == '\t' || ch == ',' || ch == ';' || ch == '\r') ch = ' ';
        std::istringstream cells(line);
        std::vector<std::string> f;
        for (std::string cell; cells >> cell;) f.push_back(cell);
        if (!f.empty()) {
            const auto number = [&](const std::string& cell) {
                char* end = nullptr;
                const double v = std::strtod(cell.c_str(), &end);
                if (end == cell.c_str() || *end != '\0')
                    throw std::runtime_error(name + ", line " + std::to_string(lineNumber) + ": '" + cell +
                                             "' is not a number");
                return v;
            };
            if (f.size() != 7)
                throw std::runtime_error(name + ", line " + std::to_string(lineNumber) + ": " +
                                         std::to_string(f.size()) + " fields, 7 expected");
            Change c;
            c.label = std::llround(number(f[0]));
            c.probability = number(f[1]);
            // Table, column and type stay as text, since the file may give them as named
            // constants; only the label, probability, row and value must be numbers.
            c.table = f[2];
            c.row = std::llround(number(f[3]));
            c.column = f[4];
            c.type = f[5];
            c.value = number(f[6]);
            changes.push_back(std::move(c));
        }
        if (closes) break;
    }
    return changes;
}

std::vector<Change> ReadContab(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream text;
    text << in.rdbuf();
    return ParseContab(text.str(), path);
}

// Keys stand in the order of `c.branch`, one for each row, with the ends as stored and not sorted.
// The identifiers equal those in the RAW and EPC texts as long as the branches and their order are
// the same.
std::vector<BranchKey> BranchKeys(const Case& c) {
    std::vector<BranchKey> keys;
    Circuits circuits;
    for (const auto& r : c.branch) {
        const long long f = std::llround(At(r, F_BUS));
        const long long t = std::llround(At(r, T_BUS));
        keys.push_back({f, t, circuits.Next(f, t)});
    }
    return keys;
}

}  // namespace matpower
