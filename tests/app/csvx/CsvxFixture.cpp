/*
 * Gives a test a fresh case database in its own temporary folder and runs CSV exchanges against it
 * with scripted answers in place of a user. SetUp has to come first, since the other members rely
 * on the folder, the open connection and the callbacks it puts into m_env. Import and Export find
 * the kind in the catalogue, queue what the prompt will be asked, then start the exchange. A test
 * can take Dump before and after an import and pass both texts to DumpDifference.
 */
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tq::test {

void CsvxCase::SetUp() {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs running side by side apart, and the serial keeps apart
    // the tests of one process.
    m_folder = std::filesystem::temp_directory_path() /
               ("tq_csvx_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + info->name());
    // Process ids are reused, so a folder left by an earlier run could bear the same name.
    std::filesystem::remove_all(m_folder);
    tq::schema::CreateCaseDatabase(m_folder.string());
    m_db.Open((m_folder / "TQ Case Template.mdb").string());
    m_env.casePath = m_folder.string();
    m_env.progress = [this](const csvx::ProgressState& s) { m_progress.push_back(s); };
    m_env.openInNotepad = [this](const std::string& p) { m_notepad.push_back(p); };
    m_env.openInExcel = [this](const std::string& p) { m_excel.push_back(p); };
}

void CsvxCase::TearDown() {
    m_db.Close();
    std::error_code ec;
    // With the error code, a failed removal does not throw out of the teardown.
    std::filesystem::remove_all(m_folder, ec);
}

std::string CsvxCase::WriteFile(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << "\r\n";
    return path;
}

std::string CsvxCase::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> CsvxCase::FileLines(const std::string& path) const {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::string CsvxCase::Dump() {
    // Without the I/O curve import's staging table, which every such import refills.
    std::stringstream in(tq::schema::DumpDatabase(m_db));
    std::string out;
    bool staging = false;
    for (std::string l; std::getline(in, l);) {
        // The name must end the line or be followed by a blank, so a table whose name merely
        // begins the same way stays in. The flag holds until the next "table " line.
        if (l.rfind("table ", 0) == 0) staging = l == "table zzzThermalIOImport" || l.rfind("table zzzThermalIOImport ", 0) == 0;
        if (!staging) out += l + "\n";
    }
    return out;
}

std::string CsvxCase::DumpDifference(const std::string& before, const std::string& after) {
    std::vector<std::string> a, b;
    std::stringstream sa(before), sb(after);
    for (std::string l; std::getline(sa, l);) a.push_back(l);
    for (std::string l; std::getline(sb, l);) b.push_back(l);
    std::string out;
    std::string table;
    // Lines are paired by position: one inserted row shifts those after it, so they can show as
    // different too. The shorter dump is filled up with "<end>".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<end>", y = i < b.size() ? b[i] : "<end>";
        if (x.rfind("table ", 0) == 0) table = x;
        if (x != y) {
            out += table + "\n  - " + x + "\n  + " + y + "\n";
            // Tested after appending, so the text may run somewhat past 2000 characters.
            if (out.size() > 2000) break;
        }
    }
    return out;
}

csvx::Outcome CsvxCase::Import(const std::string& kind, const std::string& file,
                               const std::vector<app::MsgResult>& later) {
    const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
    EXPECT_NE(e, nullptr) << kind;
    // The schedule's question has OK and Cancel, the others Yes and No.
    m_prompt.QueueAnswer(kind == "TransmissionSchedulingCsv" ? app::MsgResult::OK : app::MsgResult::Yes);
    m_prompt.QueuePath(file);
    for (auto a : later) m_prompt.QueueAnswer(a);
    return csvx::StartImport(m_env, *e, e->item);
}

csvx::Outcome CsvxCase::Export(const std::string& kind, const std::string& file) {
    const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
    EXPECT_NE(e, nullptr) << kind;
    m_prompt.QueuePath(file);
    return csvx::StartExport(m_env, *e, e->item);
}

void CsvxCase::ExpectTravel(const Travel& t) {
    const std::string file = Path(std::string(t.kind) + ".csv");
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(Export(t.kind, file), csvx::Outcome::Exported) << t.kind;
    EXPECT_NE(ReadFile(file).find(t.written), std::string::npos) << t.kind << "\n" << ReadFile(file);
    ASSERT_EQ(Import(t.kind, file), csvx::Outcome::Imported)
        << t.kind << ": " << (m_prompt.Messages().empty() ? std::string() : m_prompt.Messages().back());
    EXPECT_EQ(m_db.Scalar(t.sql).AsText(), t.stored) << t.kind;
}

}  // namespace tq::test
