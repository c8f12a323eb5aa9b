/*
 * Gives each test a private copy of one template case, with an open writer, a data object holding
 * its paths, and the log captured in a string.
 */
#include "CaseFixture.h"

#include <filesystem>
#include <tuple>

#include "app/schema/TemplateDatabases.h"
#include "common/Log.h"

namespace {

// The template is built once per test program; each fixture copies it.
const TempFolder& TemplateCase() {
    static const TempFolder folder;
    // The comma expression creates the database and then yields true, so the static's one-time
    // initialisation does the work, after the folder exists.
    static const bool created = (tq::schema::CreateCaseDatabase(folder.Path()), true);
    (void)created;
    return folder;
}

}  // namespace

CaseFixture::CaseFixture() {
    std::filesystem::copy(TemplateCase().Path(), m_folder.Path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // The copy must be in place before this opens it.
    m_writer.Open(DatabasePath(), tq::db::OpenMode::ReadWrite);
    m_data = std::make_unique<TQData>();
    m_data->TQControl.m_databasePath = DatabasePath();
    m_data->TQControl.m_caseFolder = m_folder.Path();
    SetLogConsole(&m_console);
}

// The log must let go of m_console before that member is destroyed.
CaseFixture::~CaseFixture() { SetLogConsole(nullptr); }

std::string CaseFixture::DatabasePath() const { return m_folder.File("TQ Case Template.mdb"); }

void CaseFixture::SetParameters(const std::vector<std::tuple<int, std::string, std::string>>& rows) {
    m_writer.Execute("DELETE FROM SimulationControl");
    for (const auto& [id, name, value] : rows)
        m_writer.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, ?2, ?3)",
                         {id, name, value});
}
