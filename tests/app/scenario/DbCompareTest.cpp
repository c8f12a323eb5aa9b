// Database comparison: the workbook of Data Comparison (read back from the
// file with its colours), Table Comparison's report, and Create Diff.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/DbCompare.h"
#include "common/db/Connection.h"

// Builds two small SQLite databases, runs the comparison features of DbCompare on them and checks
// the files, messages and return values that come out. Prompt answers and chosen paths are queued
// before the call that consumes them, so their order must follow the order of the questions.
// Workbooks are checked from outside: a Python script run as a child process turns the file into a
// text listing, which is parsed into sheets and cells. Tests that end in ExpectUntouched also
// prove that both inputs kept their bytes.
extern char** environ;

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Cell reference -> "text|font colour|fill colour" for every sheet.
using Sheets = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;

// Takes the workbook and the listing path as arguments. Each sheet gives a line of # and its name,
// followed by one line per cell: reference, tab, text, font colour and fill colour. Colours keep
// the last six digits of their rgb value, so the alpha part is dropped, and a colour without an
// rgb value gives an empty text. A plain cell holding K therefore reads as "K||".
const char* kReader = R"(import sys, zipfile, xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id'
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
st = ET.fromstring(z.read('xl/styles.xml'))
def rgb(e):
    return e.get('rgb', '')[-6:] if e is not None else ''
fonts = [rgb(f.find('m:color', ns)) for f in st.find('m:fonts', ns)]
fills = [rgb(f.find('m:patternFill/m:fgColor', ns)) for f in st.find('m:fills', ns)]
xfs = [(int(x.get('fontId', '0')), int(x.get('fillId', '0'))) for x in st.find('m:cellXfs', ns)]
rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}
out = open(sys.argv[2], 'w', encoding='utf-8')
for s in ET.fromstring(z.read('xl/workbook.xml')).find('m:sheets', ns):
    target = rels[s.get(R)].lstrip('/')
    if not target.startswith('xl/'): target = 'xl/' + target
    out.write('#' + s.get('name') + '\n')
    for c in ET.fromstring(z.read(target)).iter('{%s}c' % ns['m']):
        v = c.find('m:v', ns)
        t = c.get('t')
        text = shared[int(v.text)] if t == 's' else (v.text if v is not None else '')
        font, fill = xfs[int(c.get('s', '0'))]
        out.write(c.get('r') + '\t' + text + '|' + fonts[font] + '|' + fills[fill] + '\n')
)";

// Leaves the script and the listing beside the workbook, named after it. Throws when Python cannot
// be started or the script fails, so a missing or damaged workbook ends the test instead of giving
// an empty result.
Sheets ReadWorkbook(const std::string& path) {
    const std::string script = path + ".py", listing = path + ".txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the child starts.
    std::ofstream(script) << kReader;
    std::vector<std::string> args = {TQ_PYTHON3_PATH, script, path, listing};
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must stay unchanged until the child has
    // been spawned. The null pointer added below ends the list, as posix_spawn requires.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number directly and does not search PATH, so the first
    // argument must be the interpreter's path.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("python3");
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, hence the WIFEXITED test before the code is
    // read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot read " + path);
    Sheets sheets;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        // Cell lines begin with a reference such as B4, so a leading # marks a new sheet. Other
        // lines are split at their first tab, which keeps later tabs in the cell's text.
        if (!line.empty() && line[0] == '#') sheets.push_back({line.substr(1), {}});
        else if (const auto tab = line.find('\t'); tab != std::string::npos && !sheets.empty())
            sheets.back().second[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return sheets;
}

class DbCompareTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        fs::create_directories(context.folders.user);
        a = work + "/a.mdb";
        b = work + "/b.mdb";
        // Table T carries the data cases: key 1 differs in V, key 2 is equal on both sides and key
        // 3 exists in B alone. Cols shares just column X, and Same is identical in both files.
        // Each temporary connection closes at the end of its statement, before the bytes are
        // recorded below.
        db::Connection(a, db::OpenMode::Create)
            .ExecuteScript("CREATE TABLE T (K INTEGER, V TEXT, W TEXT); INSERT INTO T VALUES (1, 'x', 'same'), (2, 'p', 'q');"
                           "CREATE TABLE OnlyA (X); CREATE TABLE Cols (X, Y); CREATE TABLE Same (X); INSERT INTO Same VALUES (1);"
                           "CREATE TABLE ASRequirement (X);");
        // T declares its columns in another order here, so the comparison has to match them by
        // name and not by position.
        db::Connection(b, db::OpenMode::Create)
            .ExecuteScript("CREATE TABLE T (V TEXT, K INTEGER, W TEXT); INSERT INTO T VALUES ('y', 1, 'same'), ('p', 2, 'q'),"
                           "('n', 3, 'r'); CREATE TABLE OnlyB (X); CREATE TABLE Cols (X, Z); CREATE TABLE Same (X);"
                           "INSERT INTO Same VALUES (1);");
        bytesA = ReadText(a);
        bytesB = ReadText(b);
    }
    // Compares with the bytes recorded at the end of SetUp, so a test that itself edits a or b
    // cannot use this check.
    void ExpectUntouched() {
        EXPECT_EQ(ReadText(a), bytesA);
        EXPECT_EQ(ReadText(b), bytesB);
    }
    std::string a, b, bytesA, bytesB;
    // Paths passed to the callback that DbCompare calls to open a finished result.
    std::vector<std::string> opened;
};

TEST_F(DbCompareTest, ListsAndCommonColumns) {
    // Tables come in the order of their creation. ASRequirement exists in A but is left out of the
    // list.
    EXPECT_EQ(ComparisonTables(a), (std::vector<std::string>{"T", "OnlyA", "Cols", "Same"}));
    // The common columns follow A's order, K, V, W, although B declares V first.
    EXPECT_EQ(CommonColumns(a, b, "T"), (std::vector<std::string>{"K", "V", "W"}));
    EXPECT_EQ(CommonColumns(a, b, "Cols"), (std::vector<std::string>{"X"}));
}

TEST_F(DbCompareTest, DataComparisonWorkbookPairsRowsByKey) {
    DbCompare compare(context, prompt, [&](const std::string& p) { opened.push_back(p); });
    const std::string result = CaseFolder("A") + "/ComparisonResult.xlsx";
    // With OK the finished workbook is passed to the open callback, which the check on opened
    // confirms.
    prompt.QueueAnswer(MsgResult::OK);
    ASSERT_TRUE(compare.DataComparison(a, b, "T", {"K", "V"}, {"K"}, result));
    EXPECT_EQ(opened, (std::vector<std::string>{result}));
    const Sheets sheets = ReadWorkbook(result);
    // The third sheet exists because a key was given and it is among the compared columns; without
    // that there are two.
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].first, "IN DB_A - NOT IN DB_B");
    EXPECT_EQ(sheets[1].first, "IN DB_B - NOT IN DB_A");
    EXPECT_EQ(sheets[2].first, "Comparison");
    const auto& onlyA = sheets[0].second;
    EXPECT_EQ(onlyA.at("A1"), "K||");
    EXPECT_EQ(onlyA.at("B2"), "x||");
    EXPECT_EQ(onlyA.count("A3"), 0u);  // (2, p) is on both sides
    // Row 1 holds the headers. B's unmatched records are (1, y) in row 2 and (3, n) in row 3.
    EXPECT_EQ(sheets[1].second.at("B3"), "n||");
    const auto& c = sheets[2].second;
    EXPECT_EQ(c.at("A2"), "Records with same keys and different data||");
    EXPECT_EQ(c.at("B3"), "V||");
    EXPECT_EQ(c.at("A4"), "1||");
    // Row 4 is A's record and row 5 is B's for the same key. Red text marks the value that
    // differs, while the equal key stays uncoloured; the yellow fill marks the whole row of B.
    EXPECT_EQ(c.at("B4"), "x|FF0000|");
    EXPECT_EQ(c.at("A5"), "1||FFFF00");
    EXPECT_EQ(c.at("B5"), "y|FF0000|FFFF00");
    EXPECT_EQ(c.at("A7"), "Records with the keys only in A||");
    EXPECT_EQ(c.at("A8"), "K||");
    // Keys 1 and 2 both occur in B, so this section has a title and headers but no data, and row 9
    // stays empty before the next title.
    EXPECT_EQ(c.count("A9"), 0u);
    EXPECT_EQ(c.at("A10"), "Records with the keys only in B||");
    EXPECT_EQ(c.at("A12"), "3||");
    ExpectUntouched();
}

// Texts compare as their column in database A declares: without regard to
// letter case in a NOCASE column, exactly in another.
TEST_F(DbCompareTest, DataComparisonComparesTextsAsTheirColumnsDo) {
    db::Connection(a, db::OpenMode::ReadWrite)
        .ExecuteScript("CREATE TABLE N (K INTEGER, V TEXT COLLATE NOCASE, E TEXT);"
                       "INSERT INTO N VALUES (1, 'North', 'x'), (2, 'p', 'q'), (3, NULL, 'z');");
    db::Connection(b, db::OpenMode::ReadWrite)
        .ExecuteScript("CREATE TABLE N (K INTEGER, V TEXT COLLATE NOCASE, E TEXT);"
                       "INSERT INTO N VALUES (1, 'NORTH', 'x'), (2, 'P', 'Q'), (3, NULL, 'z');");
    DbCompare compare(context, prompt);
    const std::string result = CaseFolder("A") + "/ComparisonResult.xlsx";
    const struct {
        std::vector<std::string> columns;
        std::vector<std::string> onlyA, onlyB;  // column B of the data rows
    } cases[] = {
        {{"K", "V"}, {}, {}},
        {{"K", "V", "E"}, {"p"}, {"P"}},
    };
    for (const auto& c : cases) {
        prompt.QueueAnswer(MsgResult::Cancel);
        ASSERT_TRUE(compare.DataComparison(a, b, "N", c.columns, {}, result));
        const Sheets sheets = ReadWorkbook(result);
        ASSERT_EQ(sheets.size(), 2u);
        for (int side = 0; side < 2; ++side) {
            std::vector<std::string> values;
            // Reads down from the first data row and stops at the first missing cell in column B.
            for (int row = 2; sheets[side].second.count("B" + std::to_string(row)); ++row)
                values.push_back(sheets[side].second.at("B" + std::to_string(row)));
            for (auto& v : values) v = v.substr(0, v.find('|'));
            EXPECT_EQ(values, side == 0 ? c.onlyA : c.onlyB) << c.columns.size();
        }
        // Removed so that the next case does not meet an existing result, which would ask a
        // further question with no answer queued.
        fs::remove(result);
    }
}

TEST_F(DbCompareTest, KeyOutsideTheComparedColumnsKeepsTheTwoSheets) {
    DbCompare compare(context, prompt);
    const std::string result = CaseFolder("A") + "/r.xlsx";
    prompt.QueueAnswer(MsgResult::Cancel);
    ASSERT_TRUE(compare.DataComparison(a, b, "T", {"V"}, {"K"}, result));
    // The bad key costs just the third sheet: the user is told, and the comparison still succeeds
    // with the other two.
    EXPECT_EQ(Messages()[0], "Comparison Post-processing: The key column 'K' is not among the compared columns.");
    EXPECT_EQ(ReadWorkbook(result).size(), 2u);
    // Nothing chosen: the warning only.
    EXPECT_FALSE(compare.DataComparison(a, b, "T", {}, {}, result));
    EXPECT_EQ(Messages().back(), "Please select the colunms that need to be compared.");
    // An existing result kept on Cancel.
    prompt.QueueAnswer(MsgResult::Cancel);
    // Cancel now answers the replace question, so the call fails and the earlier workbook remains
    // readable.
    EXPECT_FALSE(compare.DataComparison(a, b, "T", {"V"}, {}, result));
    EXPECT_EQ(ReadWorkbook(result).size(), 2u);
}

TEST_F(DbCompareTest, TableComparisonNamesEachKindOfDifference) {
    const auto lines = TableComparisonLines(work + "/Compare.mdb", a, b);
    // The lines are grouped by kind of difference, not by table order. Same is not mentioned
    // because it is equal, and ASRequirement is not reported although B lacks it.
    EXPECT_EQ(lines, (std::vector<std::string>{"Comparison for database: ", "A: " + a, "B: " + b, "",
                                               "[OnlyA]: Only in A, not in B", "[OnlyB]: Only in B, not in A",
                                               "[T]: Different Data Included.", "[Cols]: Different Columns Included."}));
    ExpectUntouched();
    DbCompare compare(context, prompt, [&](const std::string& p) { opened.push_back(p); });
    ASSERT_TRUE(compare.TableComparison(a, b));
    EXPECT_EQ(opened, (std::vector<std::string>{CaseFolder("A") + "/Diff_Table_Identification.txt"}));
    // The written report ends its lines with CR LF.
    EXPECT_EQ(ReadText(opened[0]).rfind("Comparison for database: \r\nA: " + a + "\r\n", 0), 0u);
    // A path of blanks counts as no selection.
    EXPECT_FALSE(compare.TableComparison(a, " "));
    EXPECT_EQ(Messages().back(), "Please select two databases for comparison.");
}

TEST_F(DbCompareTest, ChoosingTheSameFileIsRefused) {
    DbCompare compare(context, prompt);
    prompt.QueuePath(a);
    // The flag selects which wording of the refusal is shown; the second argument is the path
    // already chosen for the other side.
    EXPECT_FALSE(compare.ChooseDatabase(false, a));
    EXPECT_EQ(Messages().back(), "You cannot select the same file.");
    prompt.QueuePath(b);
    EXPECT_FALSE(compare.ChooseDatabase(true, b));
    EXPECT_EQ(Messages().back(), "Please don't select the same file.");
    prompt.QueuePath(b);
    EXPECT_EQ(compare.ChooseDatabase(true, a), std::optional<std::string>(b));
}

TEST_F(DbCompareTest, CreateDiffOffersTheReviewOfWhatWasBuilt) {
    DbCompare compare(context, prompt);
    std::vector<std::string> roles;
    // Stands in for the real engine: it notes the role it was given, writes a file and returns 1,
    // which CreateDiff reports as built with errors in the log while still returning the path.
    const DiffEngineFn engine = [&](const std::string&, const std::string&, const std::string& diff,
                                    const std::string& role, const std::function<void(const std::string&)>&) {
        roles.push_back(role);
        WriteText(diff, "d");
        return 1;
    };
    const std::string diff = CaseFolder("A") + "/Diff.mdb";
    prompt.QueuePath(diff);
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_EQ(compare.CreateDiff(a, b, engine), std::optional<std::string>(diff));
    EXPECT_EQ(roles, (std::vector<std::string>{"Comparison"}));
    EXPECT_NE(Messages().back().find("However, errors have been identified in log file"), std::string::npos);
    // The difference database may not take the place of a compared one.
    prompt.QueuePath(a);
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(compare.CreateDiff(a, b, engine));
    // The engine was not called again, so the refusal comes before the run. ExpectUntouched then
    // shows that the agreed replace did not delete a.
    EXPECT_EQ(roles.size(), 1u);
    ExpectUntouched();
}

// A replace the user agreed to deletes the old file before the run, so a
// run that fails or builds nothing leaves no earlier result behind.
TEST_F(DbCompareTest, AgreedReplaceDeletesTheOldFileFirst) {
    DbCompare compare(context, prompt);
    const std::string result = CaseFolder("A") + "/r.xlsx";
    WriteText(result, "old");
    prompt.QueueAnswer(MsgResult::OK);
    // OnlyA does not exist in B, so the comparison cannot succeed, and the old result is already
    // gone by then.
    EXPECT_FALSE(compare.DataComparison(a, b, "OnlyA", {"X"}, {}, result));
    EXPECT_FALSE(fs::exists(result));
    const std::string diff = CaseFolder("A") + "/Diff.mdb";
    WriteText(diff, "old");
    // Returns 2 without writing a file, so a diff found afterwards could just be the old one.
    const DiffEngineFn schemasDiffer = [](const std::string&, const std::string&, const std::string&,
                                          const std::string&, const std::function<void(const std::string&)>&) {
        return 2;
    };
    prompt.QueuePath(diff);
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(compare.CreateDiff(a, b, schemasDiffer));
    EXPECT_FALSE(fs::exists(diff));
    ExpectUntouched();
}

}  // namespace
}  // namespace tq::app::testing
