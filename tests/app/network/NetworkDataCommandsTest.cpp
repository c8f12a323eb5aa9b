/*
 * Runs the RAW and EPC import commands against a scripted prompt and fake importers, so no dialog
 * opens and no network data changes. A test queues the answers and the file path first, calls the
 * command, then reads back the boxes the prompt recorded and the calls the importers logged. The
 * input files are real files in a temporary folder, because the RAW command reads the first record
 * itself before it hands the file to the importer. The queued answers must match the questions in
 * order and number, since one left over would be taken by the next command.
 */
#include "app/core/shell/NetworkDataCommands.h"
#include "app/prompt/Prompt.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace tq::app;
namespace fs = std::filesystem;

// Logs a successful call as one line of text and returns the preset number of warnings. The
// failure flag is tested before the line is added, so a call that throws leaves no entry in the
// log.
struct FakeImporters : NetworkImporters {
    int ImportPSSERAW(const std::string& file, const std::string& version) override {
        if (fail) throw std::runtime_error("bad record");
        calls.push_back("raw " + version + " " + fs::path(file).filename().string());
        return warnings;
    }
    int ImportPSLFEPC(const std::string& file, bool append, const std::string& version) override {
        if (fail) throw std::runtime_error("bad record");
        // Only the file name is logged, which keeps the expected text, such as "epc append 17
        // a.epc", free of the temporary folder's path.
        calls.push_back(std::string("epc ") + (append ? "append " : "new ") + version + " " +
                        fs::path(file).filename().string());
        return warnings;
    }
    std::vector<std::string> calls;
    int warnings = 0;
    bool fail = false;
};

class NetworkDataCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes that run side by side out
        // of one another's folder.
        m_dir = fs::temp_directory_path() / ("tq_netcmd_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before a command opens it. Binary mode keeps the line ends as written.
        std::ofstream((m_dir / name).string(), std::ios::binary) << text;
        return (m_dir / name).string();
    }
    fs::path m_dir;
    ScriptedPrompt m_prompt;
    FakeImporters m_importers;
};

TEST_F(NetworkDataCommandsTest, RawChecksRunBeforeTheImporter) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The first field is judged before the second: "1, 100.0" has a usable base MVA but is refused
    // for its leading 1, while "0, 0.4" passes that check and is refused for the 0.4.
    const std::vector<Case> cases = {
        {"1, 100.0 / change case\n", "The specified file is not a PSSE base case."},
        {"0, 0.4\n", "The specified PSSE base case does not have a valid system base MVA."},
        {"garbage\n", "The specified file is not a PSSE base case."},
        // Lines of "@!" comments before the first record are passed over.
        {"@!IC,SBASE,REV\n  @! units\n0, 0.4, 33\n",
         "The specified PSSE base case does not have a valid system base MVA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The OK answers the question asked before the file is chosen. No answer is queued for the
        // refusal box that follows.
        m_prompt.QueueAnswer(MsgResult::OK);
        m_prompt.QueuePath(Write("in.raw", c.text));
        EXPECT_FALSE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Critical);
    }
    m_prompt.QueueAnswer(MsgResult::OK);
    // The record itself is a valid base case, so only the file name can cause this refusal.
    m_prompt.QueuePath(Write("TEMPAAAImportedPSSE.raw", "0, 100\n"));
    EXPECT_FALSE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
    EXPECT_EQ(m_prompt.Messages().back(), "The file is reserved for backup purpose. Please rename it to continue.");
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueuePath(Write("TempAAAImportedPSLF.epc", ""));
    EXPECT_FALSE(ImportPSLFEpcFile(m_prompt, m_importers, m_dir.string(), "17"));
    EXPECT_EQ(m_prompt.Messages().back(), "The file name is reserved for backup purpose. Please select again.");
    // This refusal carries no icon, unlike the base case refusals above, which are Critical.
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::None);
    EXPECT_TRUE(m_importers.calls.empty());

    m_prompt.QueueAnswer(MsgResult::OK);
    // Leading blanks, padding after the comma and a trailing "/" comment are all accepted; the
    // fields read are 0 and 100.
    m_prompt.QueuePath(Write("good.raw", " 0,   100.00, 30 / base\n"));
    EXPECT_TRUE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
    EXPECT_EQ(m_prompt.Messages().back(), "Import from '" + (m_dir / "good.raw").string() + "' was successfully completed.");
    // With warnings reported the command asks one more question at the end, so a second answer is
    // queued after the path. The import still counts as successful.
    m_importers.warnings = 3;
    m_prompt.QueueAnswer(MsgResult::No);  // append
    m_prompt.QueuePath(Write("a.epc", ""));
    m_prompt.QueueAnswer(MsgResult::No);  // do not open the log
    EXPECT_TRUE(ImportPSLFEpcFile(m_prompt, m_importers, m_dir.string(), "17"));
    EXPECT_EQ(m_importers.calls, (std::vector<std::string>{"raw 30 good.raw", "epc append 17 a.epc"}));
    // No path is queued here: Cancel has to end the command before it asks for a file.
    m_prompt.QueueAnswer(MsgResult::Cancel);
    EXPECT_FALSE(ImportPSLFEpcFile(m_prompt, m_importers, m_dir.string(), "17"));
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

TEST_F(NetworkDataCommandsTest, QuestionsPreselectCancelAndErrorsAreWorded) {
    m_importers.fail = true;
    m_prompt.QueueAnswer(MsgResult::OK);
    m_prompt.QueuePath(Write("good.raw", "0, 100\n"));
    EXPECT_FALSE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
    m_prompt.QueueAnswer(MsgResult::Yes);
    m_prompt.QueuePath(Write("b.epc", ""));
    EXPECT_FALSE(ImportPSLFEpcFile(m_prompt, m_importers, m_dir.string(), "17"));
    std::vector<ShownPrompt> boxes;
    // The record of shown prompts also holds other kinds than messages, so the boxes are picked
    // out first. Four remain: question and error for RAW, then question and error for EPC.
    for (const ShownPrompt& p : m_prompt.Shown())
        if (p.kind == ShownPrompt::Kind::Message) boxes.push_back(p);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].buttons, MsgButtons::OKCancelDefaultCancel);
    EXPECT_EQ(boxes[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(boxes[1].text, "ImportPSSERAW Err: bad record");
    EXPECT_EQ(boxes[1].icon, MsgIcon::None);
    EXPECT_EQ(boxes[2].buttons, MsgButtons::YesNoCancelDefaultCancel);
    // "<number> - <description>"
    EXPECT_NE(boxes[3].text.find(" - bad record"), std::string::npos) << boxes[3].text;
    EXPECT_EQ(boxes[3].icon, MsgIcon::None);

    // A RAW file without a first record, or one that cannot be opened, is an
    // error of the command, not a refused base case.
    const std::string empty = Write("empty.raw", "");
    m_prompt.ClearShown();
    m_prompt.QueueAnswer(MsgResult::OK);
    m_prompt.QueuePath(empty);
    EXPECT_FALSE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
    EXPECT_EQ(m_prompt.Messages().back(), "ImportPSSERAW Err: Input past end of file");
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::None);
    m_prompt.QueueAnswer(MsgResult::OK);
    m_prompt.QueuePath((m_dir / "absent.raw").string());
    EXPECT_FALSE(ImportPSSERawFile(m_prompt, m_importers, m_dir.string(), "30"));
    // A search from the end limited to position 0 is a prefix test. The rest of the text is left
    // open and printed on failure.
    EXPECT_EQ(m_prompt.Messages().back().rfind("ImportPSSERAW Err: ", 0), 0u) << m_prompt.Messages().back();
    EXPECT_TRUE(m_importers.calls.empty());
}

}  // namespace
