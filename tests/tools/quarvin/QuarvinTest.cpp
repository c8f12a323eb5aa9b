// Quarvin: its two inputs, the Newton-Raphson solution on small cases and a
// converged public case, and the program's results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "MatpowerCase.h"
#include "tools/quarvin/Quarvin.h"

using namespace tq::quarvin;

namespace {

// The order of these lines gives a section index its meaning: entry i closes section i in Raw30,
// so index 4 is the transformer section and index 8 the switched shunts.
const char* kEnds[] = {"0 / END OF BUS DATA, BEGIN LOAD DATA", "0 / END OF LOAD DATA, BEGIN GENERATOR DATA",
                       "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA", "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA",
                       "0 / END OF TRANSFORMER DATA, BEGIN AREA DATA", "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA",
                       "0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA",
                       "0 / END OF VSC DC LINE DATA, BEGIN SWITCHED SHUNT DATA",
                       "0 / END OF SWITCHED SHUNT DATA, BEGIN IMPEDANCE CORRECTION DATA"};

// A version-30 file from its sections (bus, load, generator, branch,
// transformer, area, DC, VSC, switched shunt), each a block of lines.
std::string Raw30(const std::vector<std::string>& sections, const std::string& first = "0, 100, 30") {
    std::string text = first + "\nTITLE\nCASE\n";
    // Sections missing from the end of the list become empty ones. A block that has records must
    // end in a newline of its own, or the closing line would be joined to its last record.
    for (std::size_t i = 0; i < 9; ++i) text += (i < sections.size() ? sections[i] : "") + kEnds[i] + "\n";
    return text + "0 / END OF IMPEDANCE CORRECTION DATA\nQ\n";
}

// Builds one in-service unit with ID '1'. The default range of -9999 to 9999 Mvar keeps the
// reactive limits out of play unless a test narrows them.
std::string Gen(int bus, double pg, double qmax = 9999, double qmin = -9999, double vs = 1.0, int ireg = 0) {
    std::ostringstream s;
    s << bus << ",'1'," << pg << ",0," << qmax << "," << qmin << "," << vs << "," << ireg
      << ",100,0,1,0,0,1,1,100,9999,-9999,1,1\n";
    return s.str();
}

// Swing bus 1 at 1.0 pu and 0 deg, bus 2 a PV bus at 1.0 pu injecting 50 MW
// over X 0.1 pu.
std::string TwoBus(double qmax = 9999) {
    // qmax reaches the unit at bus 2 alone; the swing unit keeps its wide range. The line has no
    // resistance, so the swing has to absorb the full 50 MW.
    return Raw30({"1,'SW',138,3,0,0,1,1,1.0,0,1\n2,'PV',138,2,0,0,1,1,1.0,0,1\n", "",
                  Gen(1, 0) + Gen(2, 50, qmax), "1,2,'1',0,0.1,0,100,100,100,0,0,0,0,1,0,1,1\n"});
}

// The fixed name "case.raw" is what the parser puts in front of its error messages, so the
// expected texts below contain it. An InputError passes through to the caller.
Network Parse(const std::string& text, std::vector<std::string>* notesOut = nullptr) {
    std::vector<std::string> notes;
    Network n = ParseRaw(text, "case.raw", notes);
    if (notesOut) *notesOut = notes;
    return n;
}

Solution SolveText(const std::string& text, Parameters p = {}) {
    std::vector<std::string> log;
    return Solve(Parse(text), p, log);
}

// Owns a temporary directory for the length of one test and deletes it with its contents when it
// goes out of scope, also when an ASSERT returns early.
class Folder {
public:
    Folder() {
        // The process ID separates test programs running at the same time, and the counter
        // separates folders within one program.
        m_path = std::filesystem::temp_directory_path() / ("quarvin_test_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count));
        std::filesystem::create_directories(m_path);
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps "\r\n" exactly as given. The unnamed stream is closed at the end of
        // the statement, so the file is complete before its path is returned.
        std::ofstream((m_path / name).string(), std::ios::binary) << text;
        return (m_path / name).string();
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so tests that care about absence
        // ask Exists instead.
        std::ifstream in((m_path / name).string(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
    static inline int s_count = 0;
};

}  // namespace

TEST(QuarvinInput, Parameters) {
    const Parameters p = ParseParameters(
        "MaxIteration,20\r\nTapAdjustment,1\r\nPhaseShifterAdjustment,0\r\nVarLimits,1\r\nSwitchedShuntAdjustment,0\r\n"
        "VAcc,0.9\r\nAAcc,0.8\r\nTolerance,1\r\n",
        "ACPara.DAT");
    EXPECT_EQ(p.maxIteration, 20);
    EXPECT_EQ(p.varLimits, 1);
    EXPECT_DOUBLE_EQ(p.voltageAcceleration, 0.9);
    EXPECT_DOUBLE_EQ(p.angleAcceleration, 0.8);
    EXPECT_DOUBLE_EQ(p.tolerance, 1);
    struct Bad {
        const char* text;
        const char* message;
    } bad[] = {{"MaxIteration,20\nVAcc\n", "ACPara.DAT, line 2: 'VAcc' is not a key and a value"},
               {"MaxIteration,twenty\n", "ACPara.DAT, line 1: the value 'twenty' of MaxIteration is not a number"},
               {"\nMaxIteration,2.5\n", "ACPara.DAT, line 2: MaxIteration must be a whole number, not 2.5"},
               {"Tolerance,0\n", "ACPara.DAT, line 1: Tolerance must be above 0, not 0"},
               {"Speed,3\n", "ACPara.DAT, line 1: unknown key 'Speed'"}};
    for (const Bad& b : bad) {
        try {
            ParseParameters(b.text, "ACPara.DAT");
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test by itself.
            ADD_FAILURE() << b.text;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
    // The post-contingency run's five keys follow the eight of the snapshot.
    const Parameters pc = ParseParameters(
        "MaxIteration,20\r\nTapAdjustment,1\r\nPhaseShifterAdjustment,0\r\nVarLimits,0\r\nSwitchedShuntAdjustment,0\r\n"
        "VAcc,1\r\nAAcc,1\r\nTolerance,1\r\nRating,3\r\nLineRatingMultiplier,1.2\r\nOverloadThreshold,90\r\n"
        "Vmax,1.05\r\nVmin,0.95\r\n",
        "ACPara.DAT");
    EXPECT_EQ(pc.rating, 3);
    EXPECT_DOUBLE_EQ(pc.ratingMultiplier, 1.2);
    EXPECT_DOUBLE_EQ(pc.overloadThreshold, 90);
    EXPECT_DOUBLE_EQ(pc.vmax, 1.05);
    EXPECT_DOUBLE_EQ(pc.vmin, 0.95);
    // A file with a single key leaves the others at their defaults: first rating, multiplier 1,
    // threshold 100 and a voltage band of 0.90 to 1.10.
    const Parameters plain = ParseParameters("MaxIteration,20\r\n", "ACPara.DAT");
    EXPECT_EQ(plain.rating, 1);
    EXPECT_DOUBLE_EQ(plain.ratingMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(plain.overloadThreshold, 100);
    EXPECT_DOUBLE_EQ(plain.vmax, 1.10);
    EXPECT_DOUBLE_EQ(plain.vmin, 0.90);
    // The lower bounds differ by key: Vmin must be above 0, while OverloadThreshold may equal 0, a
    // value the contingency test uses to get all lines reported.
    const Bad badKeys[] = {{"Rating,4\n", "ACPara.DAT, line 1: Rating must be 1, 2 or 3, not 4"},
                           {"Rating,1.5\n", "ACPara.DAT, line 1: Rating must be a whole number, not 1.5"},
                           {"Vmin,0\n", "ACPara.DAT, line 1: Vmin must be above 0, not 0"},
                           {"OverloadThreshold,-1\n", "ACPara.DAT, line 1: OverloadThreshold must not be below 0, not -1"}};
    for (const Bad& b : badKeys) {
        try {
            ParseParameters(b.text, "ACPara.DAT");
            ADD_FAILURE() << b.text;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
    std::vector<std::string> notes;
    // A parameter file that is not there is no error: the defaults apply and one note says so.
    const Parameters d = ReadParameters("/nonexistent/ACPara.DAT", notes);
    EXPECT_EQ(d.maxIteration, 20);
    EXPECT_DOUBLE_EQ(d.tolerance, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("default parameters"), std::string::npos);
}

// Checks the parsed network field by field without solving it, so a column read from the wrong
// place shows as a wrong field and not as a puzzling voltage.
TEST(QuarvinInput, RawRecordsOfBothRevisions) {
    // Version 26: branch RATIO and ANGLE; loads P, I and Z; switched shunts
    // at BINIT (field 6, or 8 in a kept line of the newer layout with its
    // quoted RMIDNT); a type-4 bus and its branch left out.
    const std::string v26 =
        "0 100 26\nT\nT\n"
        "1,'A',138,3,5,10,1,1,1.0,0,1\n2,'B',138,1,0,0,1,1,0.98,-3,1\n3,'C',138,4,0,0,1,1,1,0,1\n"
        "0 / END OF BUS DATA, BEGIN LOAD DATA\n"
        "2,'1',1,1,1,30,10,5,2,4,-3,1\n2,'2',0,1,1,99,99,0,0,0,0,1\n"
        "0 / END OF LOAD DATA, BEGIN GENERATOR DATA\n"
        "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA\n"
        "1,-2,'1',0.01,0.1,0.02,100,100,100,1.05,-30,0,0,0.5,0,1,0,1,1\n2,3,'1',0.01,0.1,0,0,0,0,0,0,0,0,0,0,1\n"
        "0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA\n1,2,'1',0,1.1,0.9\n"
        "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA\n1,1,0,10,'A'\n"
        "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA\n"
        "1,1,5.0,200,500,400,0,0,'I',0,20,1\n1,2,20,15,0,0.1,345,1,1,1.5,0.5,0.00625,0,0,0,'1',0\n"
        "2,2,20,15,0,0.1,345,1,1,1.5,0.5,0.00625,0,0,0,'1',0\n"
        "0 / END OF TWO-TERMINAL DC DATA, BEGIN SWITCHED SHUNT DATA\n2,0,1.1,0.9,0,25,1,25\n"
        "2,0,1.1,0.9,0,100,'',7,1,7\n"
        "0 / END OF SWITCHED SHUNT DATA\nQ\n";
    const Network n = Parse(v26);
    EXPECT_EQ(n.revision, 26);
    // The type-4 bus still has its entry here, which keeps bus 2 at index 1. What is dropped is
    // the branch to it, as the branch count of 1 shows.
    ASSERT_EQ(n.buses.size(), 3u);
    const Bus& b2 = n.buses[1];
    // The second load at this bus has status 0, so its 99 MW and 99 Mvar are not added to 30 and
    // 10.
    EXPECT_DOUBLE_EQ(b2.pLoad, 30);
    EXPECT_DOUBLE_EQ(b2.qLoad, 10);
    EXPECT_DOUBLE_EQ(b2.pCurrent, 5);
    EXPECT_DOUBLE_EQ(b2.gShunt, 4);
    // The -3 is the admittance part of the load; 25 comes from field 6 of the first switched shunt
    // and 7 from field 8 of the second, 29 in all.
    EXPECT_DOUBLE_EQ(b2.bShunt, -3 + 25 + 7);
    EXPECT_DOUBLE_EQ(n.buses[0].gShunt, 5);
    ASSERT_EQ(n.branches.size(), 1u);
    // Ends are stored as positions in the bus list, so bus 2 is index 1. The minus sign in "1,-2"
    // does not change which bus is meant.
    EXPECT_EQ(n.branches[0].to, 1);
    EXPECT_DOUBLE_EQ(n.branches[0].ratio, 1.05);
    EXPECT_DOUBLE_EQ(n.branches[0].shiftDeg, -30);
    EXPECT_DOUBLE_EQ(n.branches[0].gTo, 0.5);
    ASSERT_EQ(n.dcLines.size(), 1u);
    EXPECT_DOUBLE_EQ(n.dcLines[0].mw, 200);
    EXPECT_EQ(n.dcLines[0].inverter, 1);

    // Version 30: two-winding transformer with impedances on a 50 MVA
    // winding base (CZ 2), winding voltages in kV (CW 2) and magnetising
    // admittance; a three-winding transformer with its star point.
    const std::string v30 = Raw30(
        {"1,'A',138,3,0,0,1,1,1,0,1\n2,'B',69,1,0,0,1,1,1,0,1\n3,'C',13.8,1,0,0,1,1,1,0,1\n", "", "", "",
         "1,2,0,'1',2,2,1,0.001,-0.02,2,'T',1,1,1\n0.01,0.1,50\n144.9,138,5,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
         "69,69\n"
         "1,2,3,'2',1,1,1,0,0,2,'W',2,1,1\n0.01,0.1,100,0.02,0.2,100,0.03,0.3,100,1.01,-2\n"
         "1.0,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,0,0,100,100,100\n1.0,0,0,100,100,100\n"});
    const Network t = Parse(v30);

    // The RAW export writes "0 <base MVA>" without a revision: its sections
    // tell the layout (a revision-30 file has 16 closing lines, one for its
    // VSC DC lines; a revision-26 file 15; a Q ends the count).
    {
        std::string v26Bare = v26;
        // Replacing just the start of the header drops the revision and leaves the sections as
        // they were, so the parser has to judge by the closing lines.
        v26Bare.replace(0, std::strlen("0 100 26"), "0 100");
        const Network n26 = Parse(v26Bare);
        EXPECT_EQ(n26.revision, 26);
        EXPECT_EQ(n26.branches.size(), n.branches.size());
        std::string v30Bare = v30;
        v30Bare.replace(0, std::strlen("0, 100, 30"), "0 100");
        // The Q has to go before closing lines are appended, since the count stops there. Raw30
        // writes ten closing lines and the loop adds six, which gives the 16 of a revision-30
        // file.
        v30Bare.erase(v30Bare.size() - 2);  // "Q\n"
        for (const char* end : {"MULTI-TERMINAL DC", "MULTI-SECTION LINE", "ZONE", "INTER-AREA TRANSFER", "OWNER",
                                "FACTS CONTROL DEVICE"})
            v30Bare += std::string("0 / END OF ") + end + " DATA\n";
        const Network t30 = Parse(v30Bare);
        EXPECT_EQ(t30.revision, 30);
        // Equal branch counts and the same ratio show that the detected layout reads the
        // transformer section just as the stated revision does.
        ASSERT_EQ(t30.branches.size(), t.branches.size());
        EXPECT_NEAR(t30.branches[0].ratio, 1.05, 1e-12);
    }
    ASSERT_EQ(t.buses.size(), 4u);  // the star point added
    EXPECT_TRUE(t.buses[3].internal);
    // The star point takes its starting voltage from the transformer record, the 1.01 at the end
    // of the impedance line.
    EXPECT_DOUBLE_EQ(t.buses[3].vm, 1.01);
    ASSERT_EQ(t.branches.size(), 3u);  // STAT 2: winding 2 out
    // Conversion from the 50 MVA winding base to the 100 MVA system base doubles the impedance:
    // 0.01 * 100 / 50 = 0.02, and 0.1 becomes 0.2.
    EXPECT_NEAR(t.branches[0].r, 0.02, 1e-12);
    EXPECT_NEAR(t.branches[0].x, 0.2, 1e-12);
    // Winding voltages in kV are divided by the bus base voltages: (144.9 / 138) / (69 / 69) =
    // 1.05.
    EXPECT_NEAR(t.branches[0].ratio, 1.05, 1e-12);
    EXPECT_DOUBLE_EQ(t.branches[0].shiftDeg, 5);
    EXPECT_DOUBLE_EQ(t.branches[0].bFrom, -0.02);
    EXPECT_NEAR(t.branches[1].x, (0.1 + 0.3 - 0.2) / 2, 1e-12);  // winding 1 to the star
    EXPECT_EQ(t.branches[2].from, 2);
    // Pair reactances 1-2, 2-3 and 3-1 are 0.1, 0.2 and 0.3. The star arm of a winding is half of
    // its two pairs less the opposite one: 0.2 for winding 3, and 0.1 for winding 1 above.
    EXPECT_NEAR(t.branches[2].x, (0.2 + 0.3 - 0.1) / 2, 1e-12);

    struct Bad {
        std::string text;
        std::string message;
    } bad[] = {{Raw30({"1,'A',138,3,0,0,1,1,1,0,1\n"}, "0, 100, 33"), "case.raw, line 1: revision 33 is not read (26 or 30)"},
               {Raw30({"1,'A',138,3,0,0,1,1,x,0,1\n"}), "case.raw, line 4: field 9 'x' is not a number"},
               {Raw30({"1,'A',138,3,0,0,1,1,1,0,1\n", "7,'1',1,1,1,5,0,0,0,0,0,1\n"}),
                "case.raw, line 6: bus 7 is not in the bus data"},
               {"0 100 30\nT\n", "case.raw: the file ends inside a section"}};
    for (const Bad& b : bad) {
        try {
            Parse(b.text);
            ADD_FAILURE() << b.message;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

TEST(QuarvinSolve, TwoBusesWithAndWithoutQLimits) {
    Parameters tight;
    // The default tolerance of 1 would stop the iteration too early for the closed-form
    // comparisons below.
    tight.tolerance = 0.001;
    const Solution s = SolveText(TwoBus(), tight);
    ASSERT_TRUE(s.converged) << s.failure;
    // With both voltages at 1.0 the transfer is sin(angle) / X. For 0.5 pu over X = 0.1 the sine
    // is 0.05, which is 2.866 degrees.
    EXPECT_NEAR(s.va[1], std::asin(0.05) * 180 / 3.14159265358979323846, 1e-5);
    EXPECT_NEAR(s.va[1], 2.8660, 5e-5);
    EXPECT_NEAR(s.vm[1], 1.0, 1e-9);
    // Each end supplies (1 - cos(angle)) / X: 0.0012508 / 0.1 = 0.012508 pu, or 1.2508 Mvar on 100
    // MVA.
    EXPECT_NEAR(s.unitQ[0], 1.251, 5e-4);  // each end supplies the line's reactive loss
    EXPECT_NEAR(s.unitQ[1], 1.251, 5e-4);
    EXPECT_NEAR(s.unitP[0], -50, 1e-3);
    EXPECT_LE(s.iterations, 4);

    Parameters limits = tight;
    limits.varLimits = 1;
    // A limit of 1.0 Mvar lies below the 1.2508 needed to hold 1.0 pu, so the unit stays at its
    // limit and the voltage of bus 2 gives way.
    const Solution q = SolveText(TwoBus(1.0), limits);
    ASSERT_TRUE(q.converged) << q.failure;
    EXPECT_NEAR(q.unitQ[1], 1.0, 1e-6);
    EXPECT_LT(q.vm[1], 1.0);
    // Ignored limits keep the voltage.
    EXPECT_NEAR(SolveText(TwoBus(1.0)).vm[1], 1.0, 1e-9);
}

TEST(QuarvinSolve, StepFactorsAndLimitsThatRelease) {
    // Step factors below 1 reach the same solution in more iterations.
    struct Case {
        double vAcc, aAcc;
    } cases[] = {{1, 1}, {0.5, 1}, {1, 0.5}, {0.7, 0.7}};
    // Swing bus 1; bus 2 a load of 50 MW and 20 Mvar over R 0.01, X 0.1.
    const std::string loadBus = Raw30({"1,'SW',138,3,0,0,1,1,1.0,0,1\n2,'LD',138,1,0,0,1,1,1.0,0,1\n",
                                       "2,'1',1,1,1,50,20,0,0,0,0,1\n", Gen(1, 0),
                                       "1,2,'1',0.01,0.1,0,100,100,100,0,0,0,0,1,0,1,1\n"});
    Parameters p;
    p.tolerance = 0.0001;
    // The run with both factors at 1 is the reference for the damped runs, in voltage as well as
    // in iteration count.
    const Solution full = SolveText(loadBus, p);
    ASSERT_TRUE(full.converged);
    // A rough check of the case: the drop is about R*P + X*Q = 0.005 + 0.02 = 0.025 pu, which puts
    // bus 2 near 0.975.
    EXPECT_LT(full.vm[1], 0.98);
    for (const Case& k : cases) {
        Parameters q = p;
        q.voltageAcceleration = k.vAcc;
        q.angleAcceleration = k.aAcc;
        // Damped steps shrink the mismatch more slowly, so the limit is raised from the default of
        // 20 to keep it from ending a run that is still converging.
        q.maxIteration = 60;
        const Solution s = SolveText(loadBus, q);
        ASSERT_TRUE(s.converged) << k.vAcc << " " << k.aAcc;
        EXPECT_NEAR(s.va[1], full.va[1], 1e-5);
        EXPECT_NEAR(s.vm[1], full.vm[1], 1e-6);
        // The first case repeats the reference with equal factors, so a strictly greater iteration
        // count can be asked of the damped cases alone.
        if (k.vAcc < 1 || k.aAcc < 1) EXPECT_GT(s.iterations, full.iterations) << k.vAcc << " " << k.aAcc;
    }
    // A limit the bus only touches on the way: a unit whose range holds the
    // solution's Q ends regulating, at its set voltage.
    Parameters limits = p;
    limits.varLimits = 1;
    // The range up to 1.3 Mvar holds the 1.2508 that the solution needs, unlike the 1.0 of the
    // test before, so regulation must survive to the end.
    const Solution wide = SolveText(TwoBus(1.3), limits);
    ASSERT_TRUE(wide.converged);
    EXPECT_NEAR(wide.vm[1], 1.0, 1e-9);
    EXPECT_NEAR(wide.unitQ[1], 1.2508, 1e-3);
}

TEST(QuarvinSolve, LoadsShuntsTransformersAndDCLines) {
    // Bus 2 loads 40 MW + 10 Mvar through a transformer; a capacitor of 10
    // Mvar at bus 2 makes up its reactive load; a DC line brings 20 MW of it
    // from bus 1.
    const std::string text =
        Raw30({"1,'A',138,3,0,0,1,1,1.02,0,1\n2,'B',69,1,0,10,1,1,1,0,1\n",
               "2,'1',1,1,1,40,10,0,0,0,0,1\n", Gen(1, 0, 9999, -9999, 1.02), "",
               "1,2,0,'1',1,1,1,0,0,2,'T',1,1,1\n0.0,0.05,100\n1.0,0,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n1.0,0\n",
               "", "1,1,0,20,500,0,0,0,'I',0,20,1\n1,2,20,15,0,0.1,345,1,1,1.5,0.5,0.00625,0,0,0,'1',0\n"
                   "2,2,20,15,0,0.1,345,1,1,1.5,0.5,0.00625,0,0,0,'1',0\n"});
    // These values are positional and follow the declaration order of Parameters, from 20
    // iterations to a tolerance of 1e-6. Inserting or moving a member there would change this case
    // without a change here.
    const Solution s = SolveText(text, Parameters{20, 0, 0, 0, 0, 1, 1, 1e-6});
    ASSERT_TRUE(s.converged) << s.failure;
    // Lossless transformer: the swing supplies the 40 MW of bus 2, half of it
    // through the DC line; the transformer carries 20 MW and, at equal
    // voltages, its own reactive loss.
    EXPECT_NEAR(s.unitP[0], 40, 1e-6);
    // Bus 1 is the reference at 0 degrees and bus 2 lags it, so the negated angle, turned into
    // radians, is the positive angle across the transformer.
    const double v1 = 1.02, v2 = s.vm[1], delta = -s.va[1] * 3.14159265358979323846 / 180;
    // Power over the reactance of 0.05 pu must come to 20 MW, the half of the load that the DC
    // line does not bring.
    EXPECT_NEAR(100 * v1 * v2 * std::sin(delta) / 0.05, 20, 1e-6);
    // The swing's reactive output equals the transformer's sending-end flow alone; the DC line
    // adds no reactive term at bus 1 in this balance.
    EXPECT_NEAR(s.unitQ[0], 100 * (v1 * v1 - v1 * v2 * std::cos(delta)) / 0.05, 1e-6);
    // Bus 2's reactive balance: the capacitor at V^2 covers its 10 Mvar and
    // what arrives through the transformer.
    EXPECT_NEAR(10 * v2 * v2 + 100 * (v1 * v2 * std::cos(delta) - v2 * v2) / 0.05, 10, 1e-6);
}

// Drives the whole program through Run, whose arguments here are the case folder, the RAW file and
// the mode. It returns 0 on success and 1 on failure, and the reason is the last log line.
TEST(QuarvinSolve, FailuresWriteNoSolution) {
    Folder f;
    const std::string raw = f.Write("hour.raw", TwoBus());
    f.Write(kParameterFile, "Tolerance,0.001\r\n");
    std::vector<std::string> log;
    // A stale solution is removed; a solved case writes a new one.
    f.Write(kSolutionFile, "stale");
    ASSERT_EQ(tq::quarvin::Run({f.Path(), raw, "0"}, log), 0) << (log.empty() ? "" : log.back());
    const std::string text = f.Read(kSolutionFile);
    // rfind with position 0 equals 0 just when the text starts with the given string, so what
    // follows these lines is left open. The angle and the 1.2508 Mvar are the closed-form values
    // of the two-bus case.
    EXPECT_EQ(text.rfind("Bus,2\r\n1,1.000000,0.00000\r\n2,1.000000,2.86598\r\nGenerator,2\r\n1,1,-50.0000,1.2508\r\n2,1,50.0000,1.2508\r\n", 0), 0u)
        << text;
    // No temporary file may remain beside the finished solution.
    EXPECT_FALSE(f.Exists(std::string(kSolutionFile) + ".tmp"));
    std::filesystem::remove(f.Path() + "/" + kParameterFile);
    log.clear();
    ASSERT_EQ(tq::quarvin::Run({f.Path(), raw, "0"}, log), 0);
    EXPECT_NE(log.front().find("default parameters"), std::string::npos);  // no ACPara.DAT: logged

    struct Case {
        const char* name;
        std::string raw;
        std::string parameters;
        std::string mode;
        std::string logged;
    } cases[] = {
        {"one iteration", TwoBus(), "MaxIteration,1\r\nTolerance,0.0000000001\r\n", "0", "no convergence after 1 iteration(s)"},
        {"island without swing",
         Raw30({"1,'A',138,3,0,0,1,1,1,0,1\n2,'B',138,1,0,0,1,1,1,0,1\n3,'C',138,1,0,0,1,1,1,0,1\n", "", "",
                "1,2,'1',0,0.1,0,0,0,0,0,0,0,0,1,0,1,1\n"}),
         "", "0", "island of 1 bus(es) at bus 3 has no swing bus"},
        {"post-contingency mode without its list", TwoBus(), "", "1", "mode 1 needs the circuit list"},
        {"bad parameter line", TwoBus(), "MaxIteration,x\r\n", "0", "ACPara.DAT, line 1:"},
    };
    // Each case starts from a stale solution and without the parameter file of the case before.
    // The RAW file is rewritten under the same name, so the path held in raw stays valid.
    for (const Case& c : cases) {
        f.Write(kSolutionFile, "stale");
        f.Write("hour.raw", c.raw);
        std::filesystem::remove(f.Path() + "/" + kParameterFile);
        if (!c.parameters.empty()) f.Write(kParameterFile, c.parameters);
        std::vector<std::string> lines;
        EXPECT_EQ(tq::quarvin::Run({f.Path(), raw, c.mode}, lines), 1) << c.name;
        ASSERT_FALSE(lines.empty()) << c.name;
        // The expected text is searched within the last line, since the logged message may carry
        // more around it, such as a line number or a mismatch value.
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << c.name << ": " << lines.back();
        // Removal of the solution file is asked of mode 0 alone. Mode 1 has result files of its
        // own, which the contingency tests check.
        if (c.mode == "0") EXPECT_FALSE(f.Exists(kSolutionFile)) << c.name;
    }
}

TEST(QuarvinSolve, ConvergedPublicCaseIsReproduced) {
    const std::string path = std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg200.m";
    // The case data lies outside the test sources, so its absence skips the test instead of
    // failing it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not present";
    matpower::Case stored = matpower::ReadCase(path);
    // The solver is given flat, while the comparison reads stored, so the two must stay separate
    // objects.
    const matpower::Case flat = matpower::FlatStart(stored);
    std::vector<std::string> notes;
    // Going through RAW text puts the parser under test together with the solver.
    const Network net = ParseRaw(matpower::ToRaw30(flat), "ACTIVSg200.raw", notes);
    Parameters p;
    p.tolerance = 0.001;
    std::vector<std::string> log;
    const Solution s = Solve(net, p, log);
    ASSERT_TRUE(s.converged) << s.failure;
    EXPECT_LE(s.iterations, 6);
    double worstVm = 0, worstVa = 0;
    // Columns 7 and 8, counted from 0, hold voltage magnitude and angle in degrees in a MATPOWER
    // bus row. Pairing by index relies on the parser keeping the order of the bus records.
    for (std::size_t i = 0; i < stored.bus.size(); ++i) {
        worstVm = std::max(worstVm, std::fabs(s.vm[i] - stored.bus[i][7]));
        worstVa = std::max(worstVa, std::fabs(s.va[i] - stored.bus[i][8]));
    }
    EXPECT_LT(worstVm, 1e-4);
    EXPECT_LT(worstVa, 0.01);
    // One iteration is not enough.
    p.maxIteration = 1;
    const Solution one = Solve(net, p, log);
    EXPECT_FALSE(one.converged);
    // The start of the message is compared and the mismatch value left out, since that number
    // depends on the case.
    EXPECT_EQ(one.failure.rfind("no convergence after 1 iteration(s): worst mismatch ", 0), 0u) << one.failure;
}

namespace {

// A ring of three buses: 1 the swing, loads at 2 and 3; branches 1-2 '1',
// 2-3 'A' and 1-3 '1' with their status flags.
std::string Ring(int s12 = 1, int s23 = 1, int s13 = 1) {
    // Each branch has three different ratings, so a loading computed from the wrong one would not
    // match. The ID 'A' checks that circuit IDs are handled as text. The unit's 140 MW equals the
    // two loads, 80 + 60.
    std::ostringstream br;
    br << "1,2,'1',0.01,0.1,0.02,100,120,60,0,0,0,0," << s12 << ",0,1,1\n"
       << "2,3,'A',0.02,0.15,0.02,80,90,40,0,0,0,0," << s23 << ",0,1,1\n"
       << "1,3,'1',0.01,0.12,0.02,100,110,50,0,0,0,0," << s13 << ",0,1,1\n";
    return Raw30({"1,'ONE',138,3,0,0,1,1,1.02,0,1\n2,'TWO',138,1,0,0,1,1,1,0,1\n3,'THREE',138,1,0,0,1,1,1,0,1\n",
                  "2,'1',1,1,1,80,20,0,0,0,0,1\n3,'1',1,1,1,60,30,0,0,0,0,1\n", Gen(1, 140), br.str()});
}

// Holds the fields of a line record that the tests compare; ReadResults steps over the others.
struct ReadLine {
    std::int32_t from = 0, to = 0;
    std::string fromName, ckt;
    double fromKV = 0, loading = 0, flow = 0, ratio = 0;
};
struct ReadEvent {
    std::int32_t id = 0, islands = 0;
    std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> items;
    std::vector<ReadLine> lines;
};

// PostContResults.bin as the engine's DC run lays it out.
std::vector<ReadEvent> ReadResults(const std::string& bytes) {
    // One shared position moves through the file, so the order of the read calls below is the
    // layout. Values that are not needed must still be read, or everything after them would shift.
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        // The range is checked before the position moves, so a truncated file ends in an exception
        // and not in a read past the buffer.
        if (at + n > bytes.size()) throw std::runtime_error("short file");
        const char* p = bytes.data() + at;
        at += n;
        return p;
    };
    auto i32 = [&] {
        std::int32_t v;
        // Copying the bytes avoids an unaligned access: after a 5-byte circuit ID the numbers no
        // longer start at multiples of 4.
        std::memcpy(&v, take(4), 4);
        return v;
    };
    auto f64 = [&] {
        double v;
        std::memcpy(&v, take(8), 8);
        return v;
    };
    // Text fields have a fixed width. The string ends at the first zero byte or at the field's
    // end, so a name that fills all 12 bytes needs no terminator.
    auto text = [&](std::size_t n) {
        const char* p = take(n);
        return std::string(p, strnlen(p, n));
    };
    EXPECT_EQ(i32(), 0);
    const std::int32_t count = i32();
    std::vector<ReadEvent> out;
    for (std::int32_t e = 0; e < count; ++e) {
        ReadEvent r;
        r.id = i32();
        text(50), text(150);
        for (int k = 0; k < 4; ++k) f64();
        r.islands = i32();
        // The number of lines is stored twice, here and again right before the lines. The flag
        // that follows must be 1 when there are any and 0 otherwise.
        const std::int32_t m = i32();
        EXPECT_EQ(i32(), m > 0 ? 1 : 0);
        i32();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(f64(), 0.0);
        EXPECT_EQ(i32(), -1);
        text(200);
        // Up to and including this count an event takes 524 bytes. Each item then adds 21: four
        // integers and a 5-byte circuit ID.
        const std::int32_t items = i32();
        for (std::int32_t i = 0; i < items; ++i) {
            EXPECT_EQ(i32(), 0);
            i32();
            // Declarators are evaluated from left to right, so from is read before to. Calls
            // placed directly in the emplace_back argument list would have no guaranteed order.
            const std::int32_t from = i32(), to = i32();
            r.items.emplace_back(from, to, text(5));
        }
        EXPECT_EQ(i32(), m);
        // A line record takes 81 bytes: three integers, two 12-byte names, a 5-byte circuit ID and
        // five doubles.
        for (std::int32_t i = 0; i < m; ++i) {
            ReadLine l;
            i32();
            l.from = i32();
            l.fromName = text(12);
            l.fromKV = f64();
            l.to = i32();
            text(12);
            f64();
            l.ckt = text(5);
            l.loading = f64();
            l.flow = f64();
            l.ratio = f64();
            r.lines.push_back(l);
        }
        out.push_back(r);
    }
    // Every byte must be used up, which catches a record that is longer than expected even if its
    // leading fields are right.
    EXPECT_EQ(at, bytes.size());
    return out;
}

}  // namespace

// Compares events solved in one run with separate solutions of files in which the same circuit has
// status 0, so both routes to an outage must agree in flows, loadings and voltages.
TEST(QuarvinContingency, EachEventMatchesTheCaseSolvedWithoutItsCircuits) {
    Folder f;
    const std::string raw = f.Write("PostCont.raw", Ring());
    // A threshold of 0 reports every in-service line, so all can be compared. Vmin at 0.97 is
    // tight enough for these outages to push a bus below it.
    const std::string parameters = "MaxIteration,20\r\nTolerance,0.0000001\r\nRating,3\r\nLineRatingMultiplier,1.0\r\n"
                                   "OverloadThreshold,0\r\nVmax,1.10\r\nVmin,0.97\r\n";
    f.Write(kParameterFile, parameters);
    // Event 7 names 1-2 from its to end; event 8 opens 2-3; event 9 opens
    // both circuits of bus 1 to the rest (an island without swing bus).
    const std::string list = f.Write("PostContList.DAT", "7,2,1,1\r\n8,2,3,A\r\n9,1,2,1\r\n9,3,1,1\r\n");
    f.Write(kPostContResultFile, "stale");
    std::vector<std::string> log;
    ASSERT_EQ(tq::quarvin::Run({f.Path(), raw, "1", list}, log), 0) << (log.empty() ? "" : log.back());
    const std::vector<ReadEvent> events = ReadResults(f.Read(kPostContResultFile));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 7);
    // The item keeps the order of the list, 2 to 1, although the branch record runs from 1 to 2.
    EXPECT_EQ(events[0].items, (std::vector<std::tuple<std::int32_t, std::int32_t, std::string>>{{2, 1, "1"}}));
    EXPECT_EQ(events[2].items.size(), 2u);

    Parameters par = ParseParameters(parameters, "ACPara.DAT");
    std::string expectedVoltages = "ContingencyID,BusID,Vm,Vmin,Vmax\r\n";
    bool anyLow = false;
    // Position e pairs a reference with its event: opening 1-2 belongs to event 7, opening 2-3 to
    // event 8. Event 9 has no solution and is checked after the loop.
    const std::string rings[] = {Ring(0, 1, 1), Ring(1, 0, 1)};
    for (int e = 0; e < 2; ++e) {
        // The reference: the RAW file with the circuit out of service.
        std::vector<std::string> refLog;
        const Network net = Parse(rings[e]);
        const Solution sol = Solve(net, par, refLog);
        ASSERT_TRUE(sol.converged) << sol.failure;
        const std::vector<BranchFlow> flows = BranchFlows(net, sol);
        EXPECT_EQ(net.buses[2].name, "THREE");
        EXPECT_EQ(events[static_cast<std::size_t>(e)].islands, 1);
        // Branches are paired by position from here on, so the result file must list them in the
        // order of the reference network.
        ASSERT_EQ(events[static_cast<std::size_t>(e)].lines.size(), net.branches.size());
        for (std::size_t k = 0; k < net.branches.size(); ++k) {
            const Branch& br = net.branches[k];
            const ReadLine& l = events[static_cast<std::size_t>(e)].lines[k];
            EXPECT_EQ(l.from, br.fromNumber);
            EXPECT_EQ(l.to, br.toNumber);
            EXPECT_EQ(l.ckt, br.ckt);
            EXPECT_EQ(l.fromName, net.buses[static_cast<std::size_t>(br.from)].name);
            EXPECT_DOUBLE_EQ(l.fromKV, 138);
            // Dividing by 100 turns MW into per unit on the system base; 1e-6 there is 1e-4 MW.
            EXPECT_NEAR(l.flow / 100.0, flows[k].pFrom / 100.0, 1e-6) << "event " << e << " branch " << k;
            // Losses and charging make the two ends differ, and the loading is taken from the
            // larger one. On branch 1-3, whose third rating is 50, an apparent power of 30 MVA
            // would read 60 percent.
            const double mva = std::max(std::hypot(flows[k].pFrom, flows[k].qFrom), std::hypot(flows[k].pTo, flows[k].qTo));
            EXPECT_NEAR(l.loading, 100.0 * mva / br.rate[2], 1e-4);  // RATEC
        }
        for (std::size_t i = 0; i < net.buses.size(); ++i) {
            // The limits themselves count as acceptable, so a bus at exactly 0.97 gets no row.
            if (sol.vm[i] >= 0.97 && sol.vm[i] <= 1.10) continue;
            anyLow = anyLow || sol.vm[i] < 0.97;
            char text[96];
            // Event IDs start at 7, so 7 + e names the event.
            std::snprintf(text, sizeof text, "%d,%d,%.6f,0.9700,1.1000\r\n", 7 + e, net.buses[i].number, sol.vm[i]);
            expectedVoltages += text;
        }
    }
    EXPECT_TRUE(anyLow);  // at least one bus below Vmin is listed
    // The whole file is compared: rows go by event and then by bus, and the unsolved event 9
    // contributes none.
    EXPECT_EQ(f.Read(kVoltageCheckFile), expectedVoltages);
    // The island without a swing bus: no reported line, a log line.
    EXPECT_EQ(events[2].islands, 2);
    EXPECT_TRUE(events[2].lines.empty());
    bool logged = false;
    for (const std::string& line : log) logged = logged || line.rfind("Event 9 did not solve: ", 0) == 0;
    EXPECT_TRUE(logged);

    // Only lines at or above the threshold; a multiplier widens the ratings.
    f.Write(kParameterFile, "Tolerance,0.0000001\r\nRating,1\r\nLineRatingMultiplier,2\r\nOverloadThreshold,40\r\n");
    log.clear();
    ASSERT_EQ(tq::quarvin::Run({f.Path(), raw, "1", list}, log), 0);
    // With a multiplier of 2, a first rating of 100 counts as 200, so the threshold of 40 percent
    // stands for 80 MVA. Reading the file again also repeats the layout checks of ReadResults.
    for (const ReadEvent& e : ReadResults(f.Read(kPostContResultFile)))
        for (const ReadLine& l : e.lines) EXPECT_GE(l.loading, 40.0);
}

// A list that cannot be read stops the run as a whole. The second case has a valid first line, and
// even then no partial results may appear.
TEST(QuarvinContingency, ABadListLeavesNoResults) {
    Folder f;
    const std::string raw = f.Write("PostCont.raw", Ring());
    struct Case {
        const char* list;
        const char* logged;
    } cases[] = {
        {"1,1,2\r\n", "PostContList.DAT, line 1: '1,1,2' is not an event, two buses and a circuit ID"},
        {"1,1,2,1\r\nx,1,2,1\r\n", "PostContList.DAT, line 2: the event 'x' is not a whole number"},
        {"1,1,2.5,1\r\n", "PostContList.DAT, line 1: the to bus '2.5' is not a whole number"},
    };
    for (const Case& c : cases) {
        const std::string list = f.Write("PostContList.DAT", c.list);
        // Old result files are planted first, so their absence afterwards shows that they were
        // removed and not merely left unwritten.
        f.Write(kPostContResultFile, "stale");
        f.Write(kVoltageCheckFile, "stale");
        std::vector<std::string> log;
        EXPECT_EQ(tq::quarvin::Run({f.Path(), raw, "1", list}, log), 1) << c.list;
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(c.logged), std::string::npos) << log.back();
        EXPECT_FALSE(f.Exists(kPostContResultFile));
        EXPECT_FALSE(f.Exists(kVoltageCheckFile));
        EXPECT_NE(f.Read(kContingencyLogFile).find(c.logged), std::string::npos);  // the log in the case folder
    }
    // A circuit not in the case is logged; the event is solved as it stands.
    const std::string list = f.Write("PostContList.DAT", "4,1,2,Z\r\n");
    std::vector<std::string> log;
    ASSERT_EQ(tq::quarvin::Run({f.Path(), raw, "1", list}, log), 0);
    bool logged = false;
    for (const std::string& line : log) logged = logged || line.find("line 1: circuit 1-2 'Z' is not in service") != std::string::npos;
    EXPECT_TRUE(logged);
    // The event keeps its record although its one circuit was not found, so the number of results
    // still matches the number of listed events.
    EXPECT_EQ(ReadResults(f.Read(kPostContResultFile)).size(), 1u);
}
