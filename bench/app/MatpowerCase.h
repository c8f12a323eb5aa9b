// A MATPOWER case file (.m) read into its bus, generator and branch matrices,
// and written out as a power-flow file the exchanges import: a version-30
// PSS/E RAW file, or a PSLF EPC file whose lines are split into three series
// sections. Used by the exchange benchmarks and their tests.
#pragma once

#include <string>
#include <vector>

namespace matpower {

struct Case {
    double baseMVA = 100.0;
    // Rows as the file gives them (MATPOWER column order).
    std::vector<std::vector<double>> bus, gen, branch;
};

// Reads mpc.baseMVA, mpc.bus, mpc.gen and mpc.branch; throws
// std::runtime_error naming the file and line for a value that is not a number.
Case ReadCase(const std::string& path);
Case ParseCase(const std::string& text, const std::string& name = "case");

// Version-30 RAW text (LF line ends). Branches with a tap or a shift become
// two-winding transformers (CW 1, CZ 1).
std::string ToRaw30(const Case& c);
// The case as the start of an AC solution: every unit holds its bus's stored
// voltage, the swing keeps its stored voltage and angle, every other bus is
// at 1 pu and the swing's angle.
Case FlatStart(const Case& stored);

// EPC text of version 17; every line is written as three sections.
std::string ToEpc(const Case& c);

// One row of a MATPOWER change table (a contab_*.m file): the contingency
// label, its probability, the table changed (CT_TBRCH, ...), the row of
// that table (1-based), the column and change type by their names, and the
// new value.
struct Change {
    long long label = 0;
    double probability = 0.0;
    std::string table;
    long long row = 0;
    std::string column;
    std::string type;
    double value = 0.0;
};

// Reads the rows of chgtab; throws std::runtime_error naming the file and
// line for a row that is not seven fields of the expected kinds.
std::vector<Change> ReadContab(const std::string& path);
std::vector<Change> ParseContab(const std::string& text, const std::string& name = "contab");

// The key of every branch row as ToRaw30 and ToEpc write it: from bus, to
// bus and circuit identifier ("1", "2", ... per pair of buses).
struct BranchKey {
    long long from = 0, to = 0;
    std::string ckt;
};
std::vector<BranchKey> BranchKeys(const Case& c);

}  // namespace matpower
