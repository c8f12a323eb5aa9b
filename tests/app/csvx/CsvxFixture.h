// A case database made from the template in a folder of its own, a scripted
// prompt, and the exchange environment that records the progress bar and the
// files handed to the text viewer and the spreadsheet.
#pragma once

#include "app/core/csvx/ExchangeProtocol.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tq::test {

class CsvxCase : public ::testing::Test {
public:
    // The lines of two dumps that differ (empty when they are equal).
    static std::string DumpDifference(const std::string& before, const std::string& after);

protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the case folder with the given text (lines joined by CR LF).
    std::string WriteFile(const std::string& name, const std::vector<std::string>& lines);
    std::string ReadFile(const std::string& path) const;
    // The lines of a file (CR LF removed).
    std::vector<std::string> FileLines(const std::string& path) const;
    // The case database as text (the I/O curve staging table left out).
    std::string Dump();
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::string LogText() const { return ReadFile(Path("Import_Log.txt")); }

    // Runs an import of the catalogue's kind with answer Yes and the file;
    // later: the answers to the questions that follow.
    csvx::Outcome Import(const std::string& kind, const std::string& file,
                         const std::vector<app::MsgResult>& later = {});
    // Runs an export of the catalogue's kind to the file.
    csvx::Outcome Export(const std::string& kind, const std::string& file);

    // A value through a kind's file and back: the kind is exported to
    // "<kind>.csv", the file holds `written`, it is read back, and the text of
    // the query `sql` is then `stored`.
    struct Travel {
        const char* kind;
        const char* written;
        const char* sql;
        const char* stored;
    };
    void ExpectTravel(const Travel& t);

    std::filesystem::path m_folder;
    db::Connection m_db;
    app::ScriptedPrompt m_prompt;
    std::vector<csvx::ProgressState> m_progress;
    std::vector<std::string> m_notepad;
    std::vector<std::string> m_excel;
    csvx::ExchangeEnv m_env{m_db, m_prompt, {}, {}, {}, {}, {}};
};

}  // namespace tq::test
