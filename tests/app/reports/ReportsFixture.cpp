/*
 * Sets up a private temporary folder with an open case database for a report test, and turns a
 * written workbook into plain cell text. SetUp creates the database before opening it; TearDown
 * closes it before deleting the folder. ReadXlsx writes a Python script beside the workbook, runs
 * it in a child process and parses the listing that the script leaves. A child that cannot start
 * or exits non-zero ends in an exception.
 */
#include "app/reports/ReportsFixture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/schema/TemplateDatabases.h"

extern char** environ;

namespace tq::app::testing {

void ReportCase::SetUp() {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test programs running at once, and the serial separates fixtures
    // within one process. A process id can come round again, so a leftover folder of the same name
    // is removed first.
    folder = std::filesystem::temp_directory_path() /
             ("tq_reports_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + info->name());
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    db.Open((folder / "TQ Case Template.mdb").string());
    db.ExecuteScript(
        "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Bus; DELETE FROM Branch; DELETE FROM Generator;"
        "DELETE FROM PSSELoad; DELETE FROM Interface; DELETE FROM Contingency; DELETE FROM ContingencyCheckLines;"
        "DELETE FROM NomogramList; DELETE FROM Owner; DELETE FROM Ownership_Branch; DELETE FROM Ownership_Interface;"
        "DELETE FROM Ownership_Contingency; DELETE FROM Ownership_Nomogram;");
}

void ReportCase::TearDown() {
    db.Close();
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, so it does not throw out of
    // TearDown.
    std::filesystem::remove_all(folder, ec);
}

namespace {

// Writes "#name" for a sheet, then "B5<tab>text" for its cells and "B5@font<tab>b" where the font
// is bold or italic. Sheet targets come absolute or relative: "/xl/worksheets/sheet1.xml" loses
// its slash, "worksheets/sheet1.xml" gains "xl/".
const char* const kReader = R"(import sys, zipfile, re
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
      'r': 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'}
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        shared.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
fonts, xfs = [], []
if 'xl/styles.xml' in z.namelist():
    st = ET.fromstring(z.read('xl/styles.xml'))
    for f in st.find('m:fonts', ns):
        fonts.append(('b' if f.find('m:b', ns) is not None else '') + ('i' if f.find('m:i', ns) is not None else ''))
    xfs = [int(x.get('fontId', '0')) for x in st.find('m:cellXfs', ns)]
rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}
out = open(sys.argv[2], 'w', encoding='utf-8')
for s in ET.fromstring(z.read('xl/workbook.xml')).find('m:sheets', ns):
    target = rels[s.get('{%s}id' % ns['r'])].lstrip('/')
    if not target.startswith('xl/'): target = 'xl/' + target
    out.write('#' + s.get('name') + '\n')
    for c in ET.fromstring(z.read(target)).iter('{%s}c' % ns['m']):
        v = c.find('m:v', ns)
        t = c.get('t')
        if t == 's': text = shared[int(v.text)]
        elif t == 'inlineStr': text = ''.join(x.text or '' for x in c.iter('{%s}t' % ns['m']))
        else: text = v.text if v is not None else ''
        out.write(c.get('r') + '\t' + text + '\n')
        xf = int(c.get('s', '0'))
        if fonts and xf < len(xfs) and fonts[xfs[xf]]: out.write(c.get('r') + '@font\t' + fonts[xfs[xf]] + '\n')
)";

}  // namespace

XlsxSheets ReadXlsx(const std::string& path) {
    const std::string script = path + ".read.py", listing = path + ".cells.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before python3 starts.
    std::ofstream(script) << kReader;
    std::vector<std::string> args = {TQ_PYTHON3_PATH, script, path, listing};
    std::vector<char*> argv;
    // The pointers refer into the strings of args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start python3");
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot read " + path);
    XlsxSheets sheets;
    std::ifstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#') {
            sheets.push_back({line.substr(1), {}});
            continue;
        }
        const auto tab = line.find('\t');
        // A cell text with a line break spills onto further lines; such a line without a tab is
        // dropped, leaving the text's first line.
        if (tab == std::string::npos || sheets.empty()) continue;
        sheets.back().second[line.substr(0, tab)] = line.substr(tab + 1);
    }
    std::filesystem::remove(script);
    std::filesystem::remove(listing);
    return sheets;
}

}  // namespace tq::app::testing
