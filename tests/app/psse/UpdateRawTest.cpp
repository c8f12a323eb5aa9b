// The RAW reader of the update and change report, and the update of a case
// from a RAW file: records and their defaults, an update from the file a case
// was imported from (no row changes), and each operation on small files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "MatpowerCase.h"

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/UpdateDialog.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"

using namespace tq::exchange;
using rawfix::File;

namespace {

// ASSERT_FALSE leaves only this helper when it fails, not the test that called it. The test is
// then marked failed but runs on with whatever the import left.
void Import(ExchangeCase& c, const std::string& path, const std::string& version) {
    ImportPSSE import(c.context);
    import.ImportPSSERAW(path, version);
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
}

// Every row of the four tables an update writes.
std::string Network(ExchangeCase& c) {
    // All columns are compared, in rowid order, so the text catches a changed value, a missing or
    // extra row, and also a row that was deleted and stored again at the end of its table.
    return c.Rows("SELECT * FROM Bus ORDER BY rowid") + "#" + c.Rows("SELECT * FROM PSSELoad ORDER BY rowid") + "#" +
           c.Rows("SELECT * FROM Generator ORDER BY rowid") + "#" + c.Rows("SELECT * FROM Branch ORDER BY rowid");
}

// The base case that the update tests start from. The seventh field is the area: 101 and 102 lie
// in area 1, 103 and 104 in area 2, which the tests of area scope depend on. Several tests search
// this text for a name or a bus number, so a change here must keep those pieces unique.
const char* kBuses = "101,'BUS A',138.0,3,0,0,1,1,1,1.0,0.0,1\n"
                     "102,'BUS B',138.0,1,0,0,1,1,1,1.0,0.0,1\n"
                     "103,'BUS C',69.0,1,0,0,2,1,1,1.0,0.0,1\n"
                     "104,'BUS D',13.8,2,0,0,2,1,1,1.0,0.0,1\n";
// The identifiers are chosen for matching: one is padded with a blank and one is a letter, so
// later files can give the same load as '1' or ' a'. The sixth and seventh fields are the values
// stored as PL and QL.
const char* kLoads = "102,'1 ',1,1,1,50,10,0,0,0,0,1\n103,'A',1,2,1,20,5,0,0,0,0,1\n";
// Field 3 is the output that becomes InitialDispatch, and fields 17 and 18 are the upper and lower
// limits. The unit at 104 carries 9999 and -9999, the values the reader also uses when those
// limits are absent.
const char* kGens = "101,'1 ',80,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n"
                    "104,'1 ',0,0,50,-50,1.0,0,100,0,1,0,0,1,0,100,9999,-9999\n";
// Plain lines are stored with Ratio 0, which is how a test further down tells them from the
// transformers that share circuit '1 '.
const char* kLines = "101,102,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n"
                     "102,103,'1 ',0.02,0.2,0.0,0,0,0,0,0,0,0,1,0.0,1,1.0\n";
// A two-winding transformer 101-104 and a three-winding one 101-102-103.
const char* kTransformers = "101,104,0,'1 ',2,2,1,0,0,2,'T',1,1,1\n"
                            "0.01,0.1,50\n"
                            "1.02,138,0,100,0,0,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                            "1.0,13.8\n"
                            "101,102,103,'X ',1,1,1,0,0,2,'Y',1,1,1\n"
                            "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                            "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                            "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                            "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
// A two-terminal DC line takes three records: the line itself, then the converter at each end,
// here buses 101 and 103. Its setpoint of -250 is negative on purpose, since the sign does not
// carry over into the scheduled power.
const char* kDC = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n"
                  "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                  "103,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";

// Each argument replaces one section and the rest stay as in the base case, so a test states only
// what differs. The area and DC line sections are the same in each file built here. An empty text
// leaves a section without records.
std::string V30File(const char* buses = kBuses, const char* loads = kLoads, const char* gens = kGens,
                    const char* lines = kLines, const char* transformers = kTransformers) {
    return File(30, {{rawfix::Bus, buses},
                     {rawfix::Load, loads},
                     {rawfix::Generator, gens},
                     {rawfix::Branch, lines},
                     {rawfix::Transformer, transformers},
                     {rawfix::Area, "1,101,0,10,'AREA ONE'\n2,104,0,10,'AREA TWO'\n"},
                     {rawfix::TwoTermDC, kDC}});
}

}  // namespace

// Each row lists only the fields it is about, by their position from 1. Fields missing at the end
// take defaults: the bus record "7" gets a name of eight blanks and 1 in field 9. A negative
// output or limit given for a unit becomes 0 (-5, -3 and -20 all do), while the default lower
// limit of -9999 stays. The minus sign on the to bus of a branch is dropped, and "12.5kW" is read
// as its leading number.
TEST(RawReader, RecordsOfEachKindTakeTheirDefaultsAndValueRules) {
    struct Case {
        RawRecordKind kind;
        const char* line;
        std::vector<std::pair<int, double>> numbers;
        std::vector<std::pair<int, std::string>> texts;
    } cases[] = {
        {RawRecordKind::Bus, "101, 'BUS A', 138.0, 1",
         {{1, 101}, {3, 138}, {4, 1}, {5, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 1}, {10, 0}, {11, 1}},
         {{2, "BUS A"}}},
        {RawRecordKind::Bus, "7", {{1, 7}, {9, 1}}, {{2, "        "}}},
        {RawRecordKind::Generator, "101,'1',-5", {{3, 0}, {17, 9999}, {18, -9999}, {16, 100}, {14, 1}}, {{2, "1"}}},
        {RawRecordKind::Generator, "101,'2',5,0,0,0,1,0,100,0,1,0,0,1,1,100,-3,-20", {{3, 5}, {17, 0}, {18, 0}}, {}},
        {RawRecordKind::Branch, "101,-102,'1',0.01,0.1",
         {{1, 101}, {2, 102}, {4, 0.01}, {5, 0.1}, {6, 0}, {16, 1}}, {{3, "1"}}},
        {RawRecordKind::Load, "102,'1',1,,5", {{4, 1}, {5, 5}, {12, 1}}, {{2, "1"}}},
        {RawRecordKind::Load, "102,'1',1,1,1,12.5kW", {{6, 12.5}}, {}},
    };
    for (const Case& k : cases) {
        RAWRecord r;
        ParseRAWRecord(k.kind, k.line, r);
        for (const auto& [field, value] : k.numbers) EXPECT_DOUBLE_EQ(r.Num(field), value) << k.line << " #" << field;
        for (const auto& [field, text] : k.texts) EXPECT_EQ(r.Text(field), text) << k.line << " #" << field;
    }
    RAWRecord branch;
    ParseRAWRecord(RawRecordKind::Branch, "101,102,'1',0.01,0.1", branch);
    // Field 26 is not in a line's record, and IsEmpty tells such a field from one that holds 0.
    // Only phase shifters fill fields 26 to 29.
    EXPECT_TRUE(branch.IsEmpty(26));
    RAWRecord extra;
    // A bus record takes eleven fields here; what follows is returned as text and not read as
    // numbers.
    EXPECT_EQ(ParseRAWRecord(RawRecordKind::Bus, "1,'A',1,1,0,0,1,1,1,0,1, 99, 'tail'", extra), "99, 'tail'");
}

// Transformers and two-terminal DC lines read as branch records: one
// two-winding transformer (CW 1, CZ 2, a phase shifter without ratings), one
// three-winding transformer (CW 2, CZ 1, STAT 4), two DC lines (power and
// current control), the DC lines of a version 32 file numbered on from the
// case's, and each converter's message when its section is cut short or
// holds a text where a number belongs.
TEST(RawReader, TransformersAndDCLinesConvertToBranchRecords) {
    ExchangeCase c;
    const std::string head = "0, 100.0, 30 / SBASE 100\nHEADING 2\nHEADING 3\n";
    // The second transformer is given by pairs of windings: 0.01 and 0.1 between 101 and 102, 0.02
    // and 0.2 between 102 and 103, 0.03 and 0.3 between 103 and 101. Different values per pair and
    // per winding rating let the expected table show which one each branch took.
    const std::string transformers =
        "101,102,0,'1 ',1,2,1,0,0,2,'T1',1,1,1\n"
        "0.01,0.1,50\n"
        "1.05,0,5,0,0,0,3,0,1.1,0.9,40,-40,33,0,0,0\n"
        "1.0,0\n"
        "101,102,103,'2',2,1,1,0,0,2,'T3',4,1,1\n"
        "0.01,0.1,100,0.02,0.2,100,0.03,0.3,100,1,0\n"
        "138,69,0,100,120,0,1,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
        "1.0,0,0,50,0,0,1,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
        "1.0,0,0,30,0,0,1,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
        "0 / END OF TRANSFORMER DATA\n";
    // The first line is under power control with a setpoint of -100, which gives 100 MW. The
    // second is under current control: 200 A at 250 kV gives 200 x 250 / 1000 = 50 MW. Its first
    // converter names bus -103, which must come out as 103.
    const std::string dcLines = "5,1,0.5,-100,500,0,0,0,'I',0,0,0\n"
                                "101,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                "102,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                "7,2,1.0,200,250,0,0,0,'I',0,0,0\n"
                                "-103,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                "104,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                "0 / END OF DC LINE DATA\n";
    const std::string path =
        c.Write("t.raw", head + transformers + "1,101,0,10,'AREA ONE'\n0 / END OF AREA DATA\n" + dcLines + "NEXT\n");
    LineSource source;
    source.Open(path);
    source.SetRawRecords(true);
    // The converters expect the source to stand on the first record of their section, so the three
    // heading lines are read off first.
    for (int k = 0; k < 3; ++k) source.ReadLine();
    std::vector<RAWRecord> records(1);  // appended to, never replaced
    ReadTransformersAsBranches(source, records, path, c.host);
    // The area section lies between the two that are converted. Each call leaves the source just
    // past the terminator of its section, so the calls have to follow the order of the file; the
    // line NEXT below proves that the last terminator was consumed too.
    SkipRawSection(source);
    ReadDCLinesAsBranches(source, records, c.host);
    EXPECT_EQ(source.ReadLine(), "NEXT");
    EXPECT_TRUE(c.host.messages.empty());
    // One record was there, the two-winding transformer adds one, the three-winding one adds three
    // and the DC lines add two.
    ASSERT_EQ(records.size(), 7u);

    // Field: value per record (records 1 to 6 after the one that was there).
    const std::vector<std::pair<int, std::vector<double>>> expected{
        {1, {101, 101, 102, 101, 101, 103}},
        {2, {102, 103, 103, 102, 102, 104}},
        {4, {0.02, 0.03, 0.02, 0.01, 0.5, 1.0}},
        {5, {0.2, 0.3, 0.2, 0.1, 0.1, 0.1}},
        {6, {0, 0, 0, 0, 0, 0}},
        {7, {9999, 30, 50, 100, 100, 50}},
        {8, {9999, 30, 50, 120, 100, 50}},
        {9, {9999, 30, 50, 120, 100, 50}},
        {10, {1.05, 1, 1, 2, 0, 0}},
        {11, {5, 0, 0, 0, 100, 100}},
        {16, {1, 0, 1, 0, 1, 1}},
        {17, {0, 0, 0, 0, 0, 0}},
        {30, {0.01, 0, 0, 0, 0.01, 0.01}},
        {31, {0, 0, 0, 0, 5, 7}},
    };
    for (const auto& [field, values] : expected)
        for (std::size_t k = 0; k < values.size(); ++k)
            EXPECT_NEAR(records[k + 1].Num(field), values[k], 1e-12) << "record " << k + 1 << " field " << field;
    // The three branches of one transformer share its circuit identifier, and a DC line uses its
    // number as one. Trailing blanks are kept as the file has them.
    const std::vector<std::string> circuits{"1 ", "2", "2", "2", "5", "7"};
    for (std::size_t k = 0; k < circuits.size(); ++k) EXPECT_EQ(records[k + 1].Text(3), circuits[k]);
    // Limits of ratio or angle are carried only by the phase shifter, in fields 26 to 29; the
    // three-winding branch checked next leaves them empty. Field 31 holds the DC line number and
    // is empty for a transformer.
    const double shifter[] = {1.1, 0.9, 40, -40};
    for (int f = 26; f <= 29; ++f) EXPECT_DOUBLE_EQ(records[1].Num(f), shifter[f - 26]);
    EXPECT_TRUE(records[2].IsEmpty(26));
    EXPECT_TRUE(records[1].IsEmpty(31));

    // Version 32: the DC lines are named and numbered on from the case's largest.
    c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber) VALUES (90, 1, 2, '1', 7)");
    const std::string v32 = c.Write("d.raw", head + "'DC A',1,0.5,100,500,0,0,0,'I',0,0,0\n"
                                                    "101,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                                    "102,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                                    "'DC B',0,0.5,100,500,0,0,0,'I',0,0,0\n"
                                                    "103,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                                    "104,1,20,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                                    "0 / END OF DC LINE DATA\n");
    LineSource named;
    named.Open(v32);
    named.SetRawRecords(true);
    for (int k = 0; k < 3; ++k) named.ReadLine();
    records.clear();
    ReadDCLinesAsBranchesV32(named, records, c.Db(), c.host);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Text(3), "8");
    EXPECT_DOUBLE_EQ(records[0].Num(31), 8);
    EXPECT_EQ(records[1].Text(3), "9");
    EXPECT_DOUBLE_EQ(records[1].Num(7), 0);  // MDC 0: no scheduled power

    // A section cut short or a text where a number belongs: the converter's
    // message, and the records appended before it stay.
    const struct {
        std::string body;
        bool dc;
        std::size_t kept;
        std::string message;
    } failures[] = {
        {transformers.substr(0, transformers.find("101,102,103")) + "101,102,103,'2',2,1\n0.01\n", false, 1,
         "Error when updating transformers: Input past end of file"},
        {"101,102,0,'1',1,X,1\n0.01,0.1,50\n1.0,0\n1.0,0\n", false, 0,
         "Error when updating transformers: Type mismatch: 'X' is not a number"},
        {dcLines.substr(0, dcLines.find("7,2")) + "7,2,1.0,200,250\n", true, 1,
         "Erro when updating DC line: Input past end of file"},
    };
    for (const auto& f : failures) {
        const std::string cut = c.Write("cut.raw", head + f.body);
        LineSource short_;
        short_.Open(cut);
        short_.SetRawRecords(true);
        for (int k = 0; k < 3; ++k) short_.ReadLine();
        records.clear();
        // The host collects messages over the whole test; clearing them makes the comparison below
        // prove that exactly one was shown for this body.
        c.host.messages.clear();
        if (f.dc) ReadDCLinesAsBranches(short_, records, c.host);
        else ReadTransformersAsBranches(short_, records, cut, c.host);
        EXPECT_EQ(records.size(), f.kept) << f.message;
        EXPECT_EQ(c.host.messages, std::vector<std::string>{f.message});
    }
}

TEST(RawReader, SectionsEndAtTheirTerminatorAndAShortFileIsAnError) {
    ExchangeCase c;
    const std::string path = c.Write("s.raw", "101, 'BUS A', 138.0, 1\n  0 / END OF BUS DATA  \n201,'1'\n"
                                              "0 / END OF LOAD DATA\n301,'1',10\n");
    LineSource source;
    source.Open(path);
    std::vector<RAWRecord> records;
    ReadRAWRecords(source, records, RawRecordKind::Bus, 0, c.host);
    // The terminator line is stored as a last record with its trimmed text in Rest, so a section
    // with one bus gives two records. Code that loops over the records has to leave the last one
    // out.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Rest, "0 / END OF BUS DATA");
    // The load section has to be passed before generators can be read, because the reader takes
    // whatever line comes next as a record of the kind asked for.
    SkipRawSection(source);
    // A file that ends inside a section: the reader's message, the records read.
    EXPECT_THROW(ReadRAWRecords(source, records, RawRecordKind::Generator, 5000000, c.host), ReportedError);
    EXPECT_EQ(c.host.messages, std::vector<std::string>{"Error Occured. Error = Input past end of file"});
    // The two bus records are gone: unlike the converters that append, ReadRAWRecords starts the
    // list anew. The unit read before the end of the file is kept, and there is no terminator
    // record after it.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].Num(3), 10);

    // The revision is the third field of the first line that is not an "@!" comment. 29 is read as
    // 30, and 31 to 33 as 32. A heading without a revision gives an empty text and not an error,
    // so the caller must be ready for that.
    const struct {
        const char* first;
        const char* version;
    } revisions[] = {{"0, 100, 33, 0", "32"}, {"0, 100, 32", "32"}, {"0,100,29", "30"}, {"0,100,30", "30"},
                     {"0,100,26", "26"},      {"0,100", ""},        {"@! IC, SBASE, REV\n0,100,31", "32"}};
    for (const auto& r : revisions)
        EXPECT_EQ(RawFileVersion(c.Write("r.raw", std::string(r.first) + "\nA\nB\n")), r.version) << r.first;
    // A revision the import does not read is refused, naming it.
    const std::string rev34 = c.Write("r34.raw", "@!\n0,100,34\nA\nB\n");
    try {
        RawFileVersion(rev34);
        // Without this line the test would pass silently if the call returned normally.
        ADD_FAILURE() << "revision 34 was not refused";
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()), rev34 + ", line 2, field 3: revision 34 is not supported; revisions 26 and 29 "
                                                 "to 33 are read (29 and 30 as version 30, 31 to 33 as version 32).");
    }
    // 1e309 is beyond the range of a double. It must end in the same ImportError as an unsupported
    // revision, so callers need to catch only one type.
    EXPECT_THROW(RawFileVersion(c.Write("big.raw", "0,100,1e309\nA\nB\n")), ImportError);
}

// An update matches rows by their keys and rewrites them, so any default or conversion that
// differs between import and update would show up here as a changed row. Both versions are covered
// because their bus, load and DC line records are laid out differently.
TEST(RawUpdate, UpdateFromTheImportedFileChangesNoRow) {
    struct Case {
        const char* name;
        std::string text;
        const char* version;
    } cases[] = {
        {"v30 with transformers and a DC line", V30File(), "30"},
        {"v32 with a DC line",
         File(32, {{rawfix::Bus, "101,'A',138,3,1,1,1,1.0,0\n102,'B',138,1,1,1,1,1.0,0\n"},
                   {rawfix::Load, "102,'1',1,1,1,10,1,0,0,0,0,1\n"},
                   {rawfix::Generator, "101,'1',5,0,9,-9,1,0,100,0,1,0,0,1,1,100,20,0\n"},
                   {rawfix::Branch, "101,102,'1',0.01,0.1,0,100,0,0,0,0,0,0,1,1,2.0,1,1.0\n"},
                   {rawfix::TwoTermDC, "'DC1',1,5.0,100,500,0,0,0,'R',0,20,1\n101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                                       "102,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"}}),
         "32"},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string path = c.Write("ImportedPSSE.raw", k.text);
        Import(c, path, k.version);
        const std::string before = Network(c);
        // The second run works on what the first one stored, which would reveal a value that
        // drifts with each update or a key that no longer matches.
        for (int run = 0; run < 2; ++run) {
            UpdateTQWithPSSE update(c.context);
            EXPECT_TRUE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, k.version))) << k.name;
            EXPECT_EQ(Network(c), before) << k.name << " run " << run;
            EXPECT_EQ(update.buses.added + update.loads.added + update.generators.added + update.branches.added, 0);
            EXPECT_EQ(update.buses.deleted + update.branches.deleted + update.generators.deleted, 0);
            // The counter counts records matched and rewritten, not values that changed, so it is
            // above 0 although the tables are the same. It proves that the update did run.
            EXPECT_GT(update.branches.modified, 0) << k.name;
        }
    }
}

TEST(RawUpdate, RtsGmlcUpdateFromItsOwnFileChangesNoRow) {
    const std::string path = SharedRawFile("RTS-GMLC.RAW");
    // The file belongs to the shared data and may be missing on a machine; the test is then
    // skipped and not failed.
    if (path.empty()) GTEST_SKIP() << "RTS-GMLC RAW file of the shared data is absent";
    ExchangeCase c;
    // The version is given with a leading V here and as the bare "32" that RawFileVersion returns
    // in the update below; both spellings are accepted.
    Import(c, path, "V32");
    const std::string before = Network(c);
    UpdateTQWithPSSE update(c.context);
    EXPECT_TRUE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, RawFileVersion(path))));
    EXPECT_EQ(Network(c), before);
    // The grid has 73 buses, so a count above 70 shows that nearly the whole file was matched and
    // not just a few rows.
    EXPECT_GT(update.buses.modified, 70);
}

TEST(RawUpdate, AddModifyAndDeleteFollowTheFile) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    // These columns have no field in a RAW file. Setting them to values that are not defaults
    // shows that a modification writes only what the file gives and leaves the user's own settings
    // alone.
    c.Db().Execute("UPDATE Bus SET PricingZoneID = 7, PZLMPWeight = 0.5 WHERE BusID = 102");
    c.Db().Execute("UPDATE PSSELoad SET PercentNILA = 90 WHERE BusID = 102");
    // The key is read before the update because the bids are found only through it, and the
    // generator row will be gone afterwards. The check that bids exist keeps the later count of 0
    // from passing for nothing.
    const long long key104 = c.Scalar("SELECT GeneratorKey FROM Generator WHERE BusID = 104").AsInt64();
    const long long bids104 = c.Count("BidCurve", "GeneratorKey = " + std::to_string(key104));
    ASSERT_GT(bids104, 0);
    // Bus B renamed, load at 102 with id in lower case and new values, unit at
    // 104 gone, a new unit at 102, line 101-102 reversed, line 102-103 gone,
    // and a new two-winding transformer 102-104 with CZ 2 on a 50 MVA base.
    const std::string buses = std::string(kBuses).replace(std::string(kBuses).find("BUS B"), 5, "BUS 2");
    const char* loads = "102,'1 ',1,1,1,60,12,0,0,0,0,1\n103,'A',1,2,1,20,5,0,0,0,0,1\n";
    const char* gens = "101,'1 ',80,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n"
                       "102,'1',30,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,40,5\n";
    const char* lines = "102,101,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n";
    const std::string transformers = std::string(kTransformers) + "102,104,0,'2',1,2,1,0,0,2,'N',1,1,1\n"
                                                                 "0.01,0.1,50\n"
                                                                 "1.0,138,0,0,0,0,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                                                                 "1.0,13.8\n";
    const std::string path = c.Write("new.raw", V30File(buses.c_str(), loads, gens, lines, transformers.c_str()));
    UpdateTQWithPSSE update(c.context);
    ASSERT_TRUE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "30"))) << c.host.messages.back();
    // The name comes from the file, while the pricing zone 7 and the weight 0.5 are those set
    // above.
    EXPECT_EQ(c.Rows("SELECT Name, PricingZoneID, PZLMPWeight FROM Bus WHERE BusID = 102"), "BUS 2|7|0.5\n");
    EXPECT_EQ(c.Rows("SELECT PL, QL, PercentNILA FROM PSSELoad WHERE BusID = 102"), "60|12|90\n");
    EXPECT_EQ(c.Count("Generator", "BusID = 104"), 0);
    EXPECT_EQ(c.Count("BidCurve", "GeneratorKey = " + std::to_string(key104)), 0);
    // A new unit gets its name from its bus and identifier, and a service status of -1, the
    // database's true. Columns that the file cannot supply get placeholders such as NA.
    EXPECT_EQ(c.Rows("SELECT GeneratorName, GeneratorType, ServiceStatus, InitialDispatch, LongID, SubType "
                     "FROM Generator WHERE BusID = 102"),
              "Gen@BUS_102_ID_1|1|-1|30|NA|NA\n");
    const std::string newKey = c.Scalar("SELECT GeneratorKey FROM Generator WHERE BusID = 102").AsText();
    // A new unit gets one bid curve row, stored under its new key.
    EXPECT_EQ(c.Count("BidCurve", "GeneratorKey = " + newKey), 1);
    // The update writes no machine record for a new unit.
    EXPECT_EQ(c.Count("NT_Generator", "GeneratorKey = " + newKey), 0);
    // The file gives this line as 102-101. It is matched with the stored 101-102 whichever end
    // comes first, and the row then takes the direction of the file. Ratio = 0 leaves out the
    // transformers that also have circuit '1 '.
    EXPECT_EQ(c.Rows("SELECT FromBus, ToBus FROM Branch WHERE CKT = '1 ' AND Ratio = 0"), "102|101\n");
    EXPECT_EQ(c.Count("Branch", "FromBus = 102 AND ToBus = 103"), 0);
    // 0.01 on the 50 MVA winding base is 0.01 x 100 / 50 = 0.02 on the system base of 100.
    EXPECT_NEAR(c.Scalar("SELECT R FROM Branch WHERE FromBus = 102 AND ToBus = 104").AsDouble(), 0.02, 1e-7);
    // The three-winding transformer kept its windings and star bus.
    EXPECT_EQ(c.Count("Branch", "ToBus = 999999"), 3);
    EXPECT_EQ(c.Count("Bus", "BusID = 999999"), 1);
    EXPECT_EQ(c.Count("Branch", "DCLineNumber <> 0"), 1);
}

TEST(RawUpdate, ABusGivenTwiceIsAddedOnceAndModifiedByEachRecord) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    // Bus 102 given twice (the later record wins the modification), a new bus
    // 105 given twice (added once, from its first record).
    const std::string buses = std::string(kBuses) + "102,'BUS B2',138.0,1,0,0,1,1,1,1.0,0.0,1\n"
                                                    "105,'NEW 1',69.0,1,0,0,1,1,1,1.0,0.0,1\n"
                                                    "105,'NEW 2',69.0,1,0,0,1,1,1,1.0,0.0,1\n";
    RawUpdateRequest r = RawUpdateRequest::Everything(c.Write("new.raw", V30File(buses.c_str())), "30");
    // Only buses are updated, so the outcome does not depend on the other parts.
    r.loads = r.generators = r.branches = false;
    UpdateTQWithPSSE update(c.context);
    ASSERT_TRUE(update.UpdateFromRAW(r)) << (c.host.messages.empty() ? "" : c.host.messages.back());
    EXPECT_EQ(c.Rows("SELECT BusID, Name FROM Bus WHERE BusID IN (102, 105) ORDER BY BusID"),
              "102|BUS B2\n105|NEW 1\n");
    // The second record of 105 finds the bus already added and is not stored again, and the name
    // stays that of the first record, NEW 1.
    EXPECT_EQ(update.buses.added, 1);
    // The import itself still refuses a bus given twice.
    ExchangeCase fresh;
    ImportPSSE import(fresh.context);
    import.ImportPSSERAW(fresh.Write("twice.raw", V30File(buses.c_str())), "30");
    EXPECT_TRUE(import.Failed());
}

TEST(RawUpdate, OperationsAndComponentsAreEachOptional) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    // Against the units at 101 and 104 of the base case, this file has one of each kind: 101 with
    // 90 MW in place of 80, a new unit at 102, and 104 left out.
    const char* gens = "101,'1 ',90,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n"
                       "102,'9',30,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,40,5\n";
    const std::string path = c.Write("new.raw", V30File(kBuses, kLoads, gens, kLines));
    struct Case {
        bool add, modify, remove;
        long long units;
        double dispatch101;
    } cases[] = {{true, false, false, 3, 80}, {false, true, false, 2, 90}, {false, false, true, 1, 80}};
    for (const Case& k : cases) {
        // Each row needs its own case, since the update of one row would change the starting point
        // of the next.
        ExchangeCase fresh;
        Import(fresh, fresh.Write("old.raw", V30File()), "30");
        RawUpdateRequest r = RawUpdateRequest::Everything(fresh.Write("new.raw", V30File(kBuses, kLoads, gens, kLines)), "30");
        r.addNew = k.add;
        r.modify = k.modify;
        r.remove = k.remove;
        r.buses = r.loads = r.branches = false;
        UpdateTQWithPSSE update(fresh.context);
        ASSERT_TRUE(update.UpdateFromRAW(r)) << fresh.host.messages.back();
        EXPECT_EQ(fresh.Count("Generator"), k.units) << k.add << k.modify << k.remove;
        EXPECT_DOUBLE_EQ(fresh.Scalar("SELECT InitialDispatch FROM Generator WHERE BusID = 101").AsDouble(),
                         k.dispatch101);
    }
    (void)path;
}

TEST(RawUpdate, AreasLimitTheScopeAndABusDeleteTakesWhatHangsOnIt) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    // The file drops bus 103 (area 2) and bus 104 (area 2) changes its name.
    const char* buses = "101,'BUS A',138.0,3,0,0,1,1,1,1.0,0.0,1\n"
                        "102,'BUS B',138.0,1,0,0,1,1,1,1.0,0.0,1\n"
                        "104,'BUS 4',13.8,2,0,0,2,1,1,1.0,0.0,1\n";
    // This constructor takes the first n characters, so the text ends where the three-winding
    // transformer begins and only the two-winding one is left.
    const std::string twoWinding(kTransformers, std::string(kTransformers).find("101,102,103"));
    // Nothing of the file stands on the dropped bus.
    const std::string path = c.Write(
        "new.raw", File(30, {{rawfix::Bus, buses},
                             {rawfix::Load, "102,'1 ',1,1,1,50,10,0,0,0,0,1\n"},
                             {rawfix::Generator, kGens},
                             {rawfix::Branch, "101,102,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n"},
                             {rawfix::Transformer, twoWinding},
                             {rawfix::Area, "1,101,0,10,'AREA ONE'\n2,104,0,10,'AREA TWO'\n"}}));
    RawUpdateRequest only1 = RawUpdateRequest::Everything(path, "30");
    // The area is that of the bus in the case. Bus 103 is missing from the file but lies in area
    // 2, so it must survive this first run, as must the old name of 104.
    only1.areas = {1};
    only1.loads = only1.generators = only1.branches = false;
    UpdateTQWithPSSE first(c.context);
    ASSERT_TRUE(first.UpdateFromRAW(only1)) << c.host.messages.back();
    EXPECT_EQ(c.Count("Bus", "BusID = 103"), 1);
    EXPECT_EQ(c.Rows("SELECT Name FROM Bus WHERE BusID = 104"), "BUS D\n");
    // The three-winding transformer left the file: its star bus (area 1) went
    // with its windings.
    EXPECT_EQ(c.Count("Bus", "BusID = 999999"), 0);
    EXPECT_EQ(c.Count("Branch", "ToBus = 999999"), 0);

    // The same file and parts run again with only the area changed, so the difference in outcome
    // comes from the scope alone.
    RawUpdateRequest only2 = only1;
    only2.areas = {2};
    UpdateTQWithPSSE second(c.context);
    ASSERT_TRUE(second.UpdateFromRAW(only2));
    EXPECT_EQ(c.Rows("SELECT Name FROM Bus WHERE BusID = 104"), "BUS 4\n");
    EXPECT_EQ(c.Count("Bus", "BusID = 103"), 0);
    // Loads and branches are switched off in the request, yet those of bus 103 are gone with it.
    EXPECT_EQ(c.Count("PSSELoad", "BusID = 103"), 0);
    EXPECT_EQ(c.Count("Branch", "FromBus = 103 OR ToBus = 103"), 0);
}

TEST(RawUpdate, AFileThatCannotBeReadIsReportedAndChangesNothing) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    const std::string before = Network(c);
    // The first text holds a letter where the type of the bus belongs; the empty text stands for a
    // file that is never written. Both must give one message that names the path and must leave
    // the tables as they were.
    for (const std::string& text : {std::string("0, 100\nA\nB\n101,'A',x\n"), std::string()}) {
        const std::string path = text.empty() ? c.builder.Folder() + "missing.raw" : c.Write("bad.raw", text);
        UpdateTQWithPSSE update(c.context);
        c.host.messages.clear();
        EXPECT_FALSE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "30")));
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_NE(c.host.messages[0].find("Error Occured. Err="), std::string::npos);
        EXPECT_NE(c.host.messages[0].find(path), std::string::npos) << c.host.messages[0];
        EXPECT_EQ(Network(c), before);
    }
}

// A file that passes the existence check but cannot be read: the log is
// closed empty, the pointer comes back and lblStatus hides, then the one
// message "Error Occured. Err=..."; the case is unchanged.
TEST(UpdateDialog, AnUnreadableFileEndsThePressWithItsError) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    const std::string before = Network(c);
    tq::app::ScriptedPrompt prompt;
    UpdateTQWithPSSEForm form(c.context, prompt);
    form.Load();
    form.ChooseFileType(UpdateTQWithPSSEForm::FileType::PSSE30);
    form.fileName = c.Write("bad.raw", "0, 100\nA\nB\n101,'A',x\n");
    // One component and one operation are enough to pass the dialog's first checks and reach the
    // reading of the file.
    form.updateBus = form.modify = true;
    std::vector<std::pair<bool, bool>> running;  // (lblStatus shown, hourglass)
    // The form calls this when its running state changes. Storing each pair keeps the order of the
    // states, which the final state alone would not show.
    form.runningChanged = [&] { running.emplace_back(form.statusVisible, form.busy); };
    // The confirmation is asked inside Update, so its answer has to be queued before the press.
    prompt.QueueAnswer(tq::app::MsgResult::Yes);
    EXPECT_FALSE(form.Update());
    EXPECT_EQ(running, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    ASSERT_EQ(prompt.Messages().size(), 2u);  // the confirmation and the error
    EXPECT_EQ(prompt.Messages()[1].rfind("Error Occured. Err=", 0), 0u) << prompt.Messages()[1];
    // The error reaches the user through the dialog's own prompt; a message on the host as well
    // would show it twice.
    EXPECT_TRUE(c.host.messages.empty());
    EXPECT_EQ(c.Read(kUpdateLogName), "");
    EXPECT_EQ(Network(c), before);
}

TEST(UpdateDialog, FileTypesAreasAndTheChecksOfThePress) {
    ExchangeCase c;
    Import(c, c.Write("ImportedPSSE.raw", V30File()), "30");
    tq::app::ScriptedPrompt prompt;
    UpdateTQWithPSSEForm form(c.context, prompt);
    form.Load();
    // The dialog opens on the EPC type, where areas cannot be chosen. Choosing a RAW type enables
    // the list and proposes the imported file of the case folder.
    EXPECT_EQ(form.fileFrameCaption, "PSLF Epc File");
    EXPECT_FALSE(form.areaListEnabled);
    EXPECT_EQ(form.areaEntries, (std::vector<std::string>{"Whole System", "1 : AREA ONE", "2 : AREA TWO"}));
    form.ChooseFileType(UpdateTQWithPSSEForm::FileType::PSSE32);
    EXPECT_EQ(form.fileFrameCaption, "PSSE 32 Raw File");
    EXPECT_EQ(form.fileName, c.context.CaseFile("ImportedPSSE.raw"));
    EXPECT_EQ(form.addCaption, "Add a component that is in PSS/E but not in current Tarvolen database");
    EXPECT_TRUE(form.areaListEnabled);
    // A click toggles its entry. "Whole System", entry 0, starts selected, so the first click
    // clears it and only then can area 1 be selected. Clicking entry 0 again selects it and clears
    // the areas.
    form.ClickArea(0);
    form.ClickArea(1);
    EXPECT_EQ(form.areaSelected, (std::vector<bool>{false, true, false}));
    form.ClickArea(0);
    EXPECT_EQ(form.areaSelected, (std::vector<bool>{true, false, false}));
    // While "Whole System" is selected an area clicked does not stay selected.
    form.ClickArea(2);
    EXPECT_EQ(form.areaSelected, (std::vector<bool>{true, false, false}));
    // AreasSelected hands over a whole selection at once, as a list with multiple selection does.
    // The same rule holds: entry 0 wins over the areas selected with it.
    form.AreasSelected({true, true, true});
    EXPECT_EQ(form.areaSelected, (std::vector<bool>{true, false, false}));
    form.AreasSelected({false, true, true});
    EXPECT_EQ(form.areaSelected, (std::vector<bool>{false, true, true}));
    form.AreasSelected({true, false, false});

    // No component: the warning and an empty log.
    EXPECT_FALSE(form.Update());
    EXPECT_EQ(prompt.Messages().back(), "Please select the network components that need to be updated.");
    EXPECT_EQ(c.Read(kUpdateLogName), "");
    // A missing file.
    form.updateGen = true;
    form.fileName = c.builder.Folder() + "none.raw";
    EXPECT_FALSE(form.Update());
    EXPECT_EQ(prompt.Messages().back(), "The source file '" + form.fileName + "' does not exist.");
    // No area selected, after the confirmation (without bus update).
    form.ChooseFileType(UpdateTQWithPSSEForm::FileType::PSSE30);
    // "Whole System" was the only entry selected, so this click leaves nothing selected.
    form.ClickArea(0);
    prompt.QueueAnswer(tq::app::MsgResult::Yes);
    EXPECT_FALSE(form.Update());
    // Two messages came from this press: the confirmation is the last but one and the warning
    // about areas the last.
    EXPECT_NE(prompt.Shown()[prompt.Shown().size() - 2].text.find("Are you sure to continue without bus update?"),
              std::string::npos);
    EXPECT_EQ(prompt.Messages().back(), "Please select the areas that need to be updated.");
    // Declined: nothing runs.
    form.ClickArea(0);
    prompt.QueueAnswer(tq::app::MsgResult::No);
    EXPECT_FALSE(form.Update());
    // A run: lblStatus shows under the hourglass while the update works, the
    // pointer is back before the closing message; then the log's last line.
    form.modify = true;
    std::vector<std::pair<bool, bool>> running;  // (lblStatus shown, hourglass)
    form.runningChanged = [&] { running.emplace_back(form.statusVisible, form.busy); };
    const std::size_t statusesBefore = c.host.statuses.size();
    prompt.QueueAnswer(tq::app::MsgResult::Yes);
    EXPECT_TRUE(form.Update());
    // The middle state differs from a failed reading: here the pointer is back while the status
    // text is still shown, because the closing message appears before the text hides.
    EXPECT_EQ(running, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}}));
    EXPECT_GT(c.host.statuses.size(), statusesBefore);  // its progress texts
    EXPECT_EQ(prompt.Messages().back().rfind("The selected data has been updated.", 0), 0u);
    EXPECT_EQ(c.Read(kUpdateLogName), "Update Tarvolen system successfully!\r\n");
    // The callback refers to the local list; clearing it keeps the later presses from adding to
    // it.
    form.runningChanged = nullptr;
    // The EPC path with Branch checked carries the DC line note; unwired it
    // fails loudly, leaves the case as it was and says so in a new log.
    form.ChooseFileType(UpdateTQWithPSSEForm::FileType::PSLF18);
    // An empty file is enough, since the press only checks that it exists before the EPC update is
    // refused.
    form.fileName = c.Write("x.epc", "");
    form.updateBranch = true;
    form.updateBus = true;
    prompt.QueueAnswer(tq::app::MsgResult::Yes);
    // Update returns true although nothing was updated, so the outcome of this press has to be
    // read from the closing message and the log.
    EXPECT_TRUE(form.Update());
    EXPECT_NE(prompt.Messages().back().find("DC Line data is not updated."), std::string::npos);
    EXPECT_EQ(c.Read(kUpdateLogName), "Error: the update from an EPC file is not available in this build. \r\n"
                                      "Update Tarvolen system failed.\r\n");
    EXPECT_EQ(prompt.Messages().back().rfind("The update did not complete; the case was left as it was.", 0), 0u);
    // A press that stops at its first check still empties the log.
    form.updateBranch = form.updateBus = form.updateGen = form.updateLoad = false;
    EXPECT_FALSE(form.Update());
    EXPECT_EQ(c.Read(kUpdateLogName), "");
    // No answer is left over, so each confirmation expected above was really asked.
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
}

TEST(RawUpdate, ABusListedInTheFileIsOrdinaryWhateverItsBranches) {
    // Bus 104 ends three lines of circuit 1 (as a star bus would), but the
    // file lists it: renamed in the file, it is modified; dropped, deleted.
    const char* lines = "101,104,'1 ',0.01,0.1,0,100,0,0,0,0,0,0,1,0,1,1.0\n"
                        "102,104,'1 ',0.01,0.1,0,100,0,0,0,0,0,0,1,0,1,1.0\n"
                        "103,104,'1 ',0.01,0.1,0,100,0,0,0,0,0,0,1,0,1,1.0\n";
    struct Case {
        std::string buses;
        const char* name;
        long long count;
    } cases[] = {{std::string(kBuses).replace(std::string(kBuses).find("BUS D"), 5, "BUS 4"), "BUS 4\n", 1},
                 {std::string(kBuses).substr(0, std::string(kBuses).find("104,")), "", 0}};
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, c.Write("old.raw", V30File(kBuses, kLoads, "", lines, "")), "30");
        RawUpdateRequest r = RawUpdateRequest::Everything(c.Write("new.raw", V30File(k.buses.c_str(), kLoads, "", lines, "")), "30");
        // Only the bus part runs, so lines that disappear do so through the deletion of their bus.
        r.loads = r.generators = r.branches = false;
        UpdateTQWithPSSE update(c.context);
        ASSERT_TRUE(update.UpdateFromRAW(r));
        EXPECT_EQ(c.Rows("SELECT Name FROM Bus WHERE BusID = 104"), k.name);
        // Renaming keeps all three lines (1 x 3), and deleting the bus takes them along (0 x 3).
        EXPECT_EQ(c.Count("Branch", "ToBus = 104"), k.count * 3);
    }
}

TEST(RawUpdate, MatpowerGridUpdateFromItsOwnFileChangesNoRow) {
    const std::string grid = std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg200.m";
    // As with the RTS grid, the file is shared data and its absence skips the test.
    if (!std::filesystem::exists(grid)) GTEST_SKIP() << "case_ACTIVSg200.m of the shared data is absent";
    ExchangeCase c;
    // The MATPOWER case is first written as a version 30 RAW file, which gives the round trip a
    // grid with a different origin and more buses than the small fixtures.
    const std::string path = c.Write("grid.raw", matpower::ToRaw30(matpower::ReadCase(grid)));
    Import(c, path, "30");
    const std::string before = Network(c);
    UpdateTQWithPSSE update(c.context);
    ASSERT_TRUE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "30")));
    EXPECT_EQ(Network(c), before);
    // The grid has 200 buses, and each must be matched exactly once.
    EXPECT_EQ(update.buses.modified, 200);
}

// Units take their initial dispatch and capacities from their records: PG
// (also of a unit out of service), 1.1 x PG when PT is above 9000, else PT,
// and PB as given (-9999 when absent). A unit the file gives twice rewrites
// the same row; a new one is named from its bus and identifier.
TEST(RawUpdate, UnitsTakeTheirRecordsValues) {
    ExchangeCase c;
    Import(c, c.Write("ImportedPSSE.raw", V30File()), "30");
    // The limit of the first unit is exactly 9000, which is not above the threshold and is kept.
    // The unit at 102 has 9999, so its capacity becomes 1.1 x 10 = 11. The unit at 104 comes
    // twice, first with a limit that would be replaced and then with 95, which shows that the
    // later record decides.
    const char* units = "101,'1 ',60,0,50,-50,1.0,0,100,0,1,0,0,1,0,100,9000\n"
                        "104,'1 ',30,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,9999,20\n"
                        "104,'1',40,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,95,-5\n"
                        "102,'2 ',10,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,9999\n";
    RawUpdateRequest r = RawUpdateRequest::Everything(c.Write("new.raw", V30File(kBuses, kLoads, units)), "30");
    r.buses = r.loads = r.branches = false;
    UpdateTQWithPSSE update(c.context);
    ASSERT_TRUE(update.UpdateFromRAW(r));
    // The counter goes by records: one for 101 and two for 104, although only two rows changed.
    EXPECT_EQ(update.generators.modified, 3);
    EXPECT_EQ(update.generators.added, 1);
    // The lower limit -5 given for 104 is stored as 0, while the absent ones stay at -9999. The
    // identifier of 104 keeps its trailing blank even though the later record writes it without
    // one.
    EXPECT_EQ(c.Rows("SELECT BusID, GeneratorName, GeneratorID, GeneratorType, ServiceStatus, InitialDispatch, "
                     "PSSEMaxCap, PSSEMinCap FROM Generator ORDER BY rowid"),
              "101|Gen@BUS_101_ID_1 |1 |1|-1|60|9000|-9999\n"
              "104|Gen@BUS_104_ID_1 |1 |1|-1|40|95|0\n"
              "102|Gen@BUS_102_ID_2 |2 |1|-1|10|11|-9999\n");
}

// A load the file gives twice (its identifier in another letter case and
// with blanks) rewrites the same case row: the later record wins, no row is
// added.
TEST(RawUpdate, ALoadGivenTwiceRewritesTheSameRow) {
    ExchangeCase c;
    Import(c, c.Write("ImportedPSSE.raw", V30File()), "30");
    const char* loads = "102,'1 ',1,1,1,50,10,0,0,0,0,1\n103,'A',1,2,1,20,5,0,0,0,0,1\n"
                        "103,' a',1,2,1,25,6,0,0,0,0,1\n";
    RawUpdateRequest r = RawUpdateRequest::Everything(c.Write("new.raw", V30File(kBuses, loads)), "30");
    r.buses = r.generators = r.branches = false;
    UpdateTQWithPSSE update(c.context);
    ASSERT_TRUE(update.UpdateFromRAW(r));
    EXPECT_EQ(update.loads.added, 0);
    // One record for 102 and two for 103 make three modifications of two rows.
    EXPECT_EQ(update.loads.modified, 3);
    // The stored identifier is now " a" as the later record spells it, so a match must ignore case
    // and blanks but the text is taken over unchanged.
    EXPECT_EQ(c.Rows("SELECT BusID, LoadID, PL, QL FROM PSSELoad ORDER BY rowid"), "102|1 |50|10\n103| a|25|6\n");
}

TEST(RawUpdate, TheFileIsReadNoFurtherThanTheLastComponentChecked) {
    // The broken section comes right after the last one that the request needs. In version 32 a
    // fixed shunt section lies between loads and generators, so the reader also has to step over a
    // section that no component uses.
    struct Case {
        int version;
        bool buses, generators;
        std::map<rawfix::Section, std::string> sections;
        rawfix::Section broken;  // a section after the last one needed, made unreadable
    } cases[] = {
        {26, true, false, {{rawfix::Bus, "101,'A',138,3,0,0,1,1,1,1,0\n102,'B',138,1,0,0,1,1,1,1,0\n"}},
         rawfix::Load},
        {32, false, true,
         {{rawfix::Bus, "101,'A',138,3,1,1,1,1.0,0\n102,'B',138,1,1,1,1,1.0,0\n"},
          {rawfix::FixedShunt, "102,'1',1,0,10\n"},
          {rawfix::Generator, "101,'1',5,0,9,-9,1,0,100,0,1,0,0,1,1,100,20,0\n"}},
         rawfix::Branch},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        const std::string version = std::to_string(k.version);
        Import(c, c.Write("old.raw", File(k.version, k.sections, "0, 100.0, " + version)), version);
        // The changed file starts as a copy of the imported one, and bus 102 is renamed in both
        // rows, also where buses are not updated.
        auto changed = k.sections;
        changed[rawfix::Bus].replace(changed[rawfix::Bus].find("'B'"), 3, "'NEW'");
        changed[rawfix::Generator] = k.generators ? "101,'1',7,0,9,-9,1,0,100,0,1,0,0,1,1,100,20,0\n" : "";
        changed[k.broken] = "x,y,z\n";
        RawUpdateRequest r = RawUpdateRequest::Everything(c.Write("new.raw", File(k.version, changed, "0, 100.0, " + version)), version);
        r.buses = k.buses;
        r.generators = k.generators;
        r.loads = r.branches = false;
        UpdateTQWithPSSE update(c.context);
        ASSERT_TRUE(update.UpdateFromRAW(r)) << k.version << " " << (update.Errors().empty() ? "" : update.Errors()[0]);
        // In the second row the bus section is read on the way to the generators, but its new name
        // must not be stored.
        EXPECT_EQ(c.Rows("SELECT Name FROM Bus WHERE BusID = 102"), k.buses ? "NEW\n" : "B\n");
        if (k.generators) EXPECT_EQ(c.Rows("SELECT InitialDispatch FROM Generator"), "7\n");
        // Every section the file is read up to shows its "Processing" text, in file order.
        auto processing = [&] {
            std::vector<std::string> shown;
            for (const std::string& t : c.host.statuses)
                if (t.rfind("Processing ", 0) == 0 && (shown.empty() || shown.back() != t)) shown.push_back(t);
            c.host.statuses.clear();
            return shown;
        };
        EXPECT_EQ(processing(), k.buses ? std::vector<std::string>{"Processing Buses..."}
                                        : (std::vector<std::string>{"Processing Buses...", "Processing Loads...",
                                                                    "Processing Generators..."}));
        // With branches checked the whole file is read: the broken section fails.
        r.branches = true;
        UpdateTQWithPSSE all(c.context);
        // The same request fails as soon as branches are added, which proves that the broken
        // section is really unreadable and was skipped before.
        EXPECT_FALSE(all.UpdateFromRAW(r));
    }
}

// A part of the update whose case holds no row of its kind in scope stops
// with its message and changes nothing; the other parts go on.
TEST(RawUpdate, APartWithNothingOfItsKindInTheCaseStopsWithItsMessage) {
    ExchangeCase c;
    // The case holds buses and nothing else, so the other three parts have no row to compare with,
    // although the new file has records for them.
    Import(c, c.Write("buses.raw", File(30, {{rawfix::Bus, kBuses}})), "30");
    const std::string path = c.Write("new.raw", V30File());
    UpdateTQWithPSSE update(c.context);
    // A part that stops this way does not count as a failure: the update returns true and the
    // messages come in the order loads, generators, branches.
    ASSERT_TRUE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "30")));
    EXPECT_EQ(c.host.messages,
              (std::vector<std::string>{
                  "Exit. You have no load defined in your Tarvolen system. Please check your data.",
                  "Exit. You have no generator defined in your Tarvolen system. Please check your data.",
                  "Exit. There is no branch defined in present Tarvolen system. Please check data."}));
    EXPECT_EQ(update.buses.modified, 4);
    EXPECT_EQ(c.Count("PSSELoad") + c.Count("Generator") + c.Count("Branch"), 0);
    // Both texts shown while working and those of parts that then stopped are looked for, since a
    // part announces itself before it finds that it has nothing to do.
    for (const char* status : {"Bus: Reading PSS/E records...", "Bus: Mapping Tarvolen to PSS/E...",
                               "Load: Opening Tarvolen Database...", "Branch: Opening Tarvolen database..."})
        EXPECT_NE(std::find(c.host.statuses.begin(), c.host.statuses.end(), status), c.host.statuses.end()) << status;

    // Buses of areas the case does not have: the bus part stops too.
    ExchangeCase whole;
    Import(whole, whole.Write("old.raw", V30File()), "30");
    const std::string before = Network(whole);
    RawUpdateRequest elsewhere = RawUpdateRequest::Everything(path, "30");
    // The case has areas 1 and 2 only, so area 9 leaves no bus in scope although the tables are
    // full.
    elsewhere.areas = {9};
    elsewhere.loads = elsewhere.generators = elsewhere.branches = false;
    UpdateTQWithPSSE none(whole.context);
    ASSERT_TRUE(none.UpdateFromRAW(elsewhere));
    EXPECT_EQ(whole.host.messages,
              std::vector<std::string>{"Exit. You have no bus in your Tarvolen system. Please check your data."});
    EXPECT_EQ(Network(whole), before);
    EXPECT_NE(std::find(whole.host.statuses.begin(), whole.host.statuses.end(), "Bus: Opening Tarvolen database..."),
              whole.host.statuses.end());
    // The branch part stops only for a case without any branch: with none in
    // the selected areas it changes nothing and says nothing.
    RawUpdateRequest branches = RawUpdateRequest::Everything(path, "30");
    // The same empty scope, now for branches alone; the case has branches, so the message about a
    // case without them would be wrong here.
    branches.areas = {9};
    branches.buses = branches.loads = branches.generators = false;
    whole.host.messages.clear();
    UpdateTQWithPSSE onlyBranches(whole.context);
    ASSERT_TRUE(onlyBranches.UpdateFromRAW(branches));
    EXPECT_TRUE(whole.host.messages.empty()) << whole.host.messages.front();
    EXPECT_EQ(Network(whole), before);
}

// A part that fails is reported and the parts after it go on; what every
// part stored, the failed part's rows before its failure included, is kept.
TEST(RawUpdate, APartThatFailsKeepsWhatThePartsStored) {
    ExchangeCase c;
    Import(c, c.Write("old.raw", V30File()), "30");
    // Two buses are renamed so that the part before the failing one leaves something in the
    // database to look for.
    const char* renamed = "101,'BUS A2',138.0,3,0,0,1,1,1,1.0,0.0,1\n"
                          "102,'BUS B2',138.0,1,0,0,1,1,1,1.0,0.0,1\n"
                          "103,'BUS C',69.0,1,0,0,2,1,1,1.0,0.0,1\n"
                          "104,'BUS D',13.8,2,0,0,2,1,1,1.0,0.0,1\n";
    // Load 102 changes from 50 to 55 and comes before 103, whose update the trigger refuses. The
    // order matters: it leaves one row stored before the failure within the same part.
    const char* loads = "102,'1 ',1,1,1,55,10,0,0,0,0,1\n103,'A',1,2,1,20,5,0,0,0,0,1\n";
    const std::string path = c.Write("new.raw", V30File(renamed, loads));
    // The load part meets a refusing database at its second load.
    c.Db().Execute("CREATE TRIGGER refuse_load BEFORE UPDATE ON PSSELoad WHEN OLD.BusID = 103 BEGIN "
                   "SELECT RAISE(ABORT, 'refused'); END");
    UpdateTQWithPSSE update(c.context);
    c.host.messages.clear();
    EXPECT_FALSE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "30")));
    // Only the load part fails, so there is one error. It carries the database's own text and is
    // shown on the host just as it is stored in Errors().
    ASSERT_EQ(update.Errors().size(), 1u);
    EXPECT_EQ(update.Errors()[0].rfind("Error occured. Err=", 0), 0u) << update.Errors()[0];
    EXPECT_NE(update.Errors()[0].find("refused"), std::string::npos) << update.Errors()[0];
    EXPECT_EQ(c.host.messages, update.Errors());
    // The bus part before it and the load it modified first stay.
    EXPECT_EQ(c.Rows("SELECT TRIM(Name) FROM Bus WHERE BusID IN (101, 102) ORDER BY BusID"), "BUS A2\nBUS B2\n");
    // The rows are not rolled back, so a caller that gets false must expect a case that is partly
    // updated.
    EXPECT_EQ(c.Rows("SELECT PL FROM PSSELoad WHERE BusID = 102"), "55\n");
    // The failure must not leave a transaction open, or later work on the same connection would
    // run inside it.
    EXPECT_EQ(c.Db().TransDepth(), 0);
}
