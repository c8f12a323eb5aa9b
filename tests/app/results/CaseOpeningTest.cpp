// Opening a case ends a running output recording: the macro is closed whole
// and the menu caption is restored.
#include <fstream>

#include <gtest/gtest.h>

#include "app/core/results/MacroFormat.h"
#include "app/core/results/OutputRecording.h"
#include "app/shell/ShellFixture.h"

namespace tq::app::testing {
namespace {

class RecordingAcrossCases : public ShellFixture {};

TEST_F(RecordingAcrossCases, OpeningACaseClosesTheRecording) {
    StartWindow();
    RegisterProject("P1", {"C1", "C2"});
    window->InitTreeView();
    Click({"Default", "P1"});
    Click({"Default", "P1", "C1"});
    std::vector<bool> changes;
    // Collects the notifications in order: true is expected from Start, false from the opening of
    // the second case.
    context.RecordingChanged = [&](bool on) { changes.push_back(on); };
    OutputRecording form(context, prompt, {});
    form.Load();
    form.fileName = kDefaultMacroName;
    ASSERT_TRUE(form.Start());
    RecordingBlock b;
    b.exportKind = "Hourly";
    b.rows = {{{"101", "BUS A", "138", "25.31"}, "Yes"}};
    ASSERT_TRUE(WriteRecordingBlock(context, b));
    // The path is copied while the recording still runs, so the check below reads the right file
    // whatever opening C2 does to RecordingFile.
    const std::string macro = context.RecordingFile;
    Click({"Default", "P1", "C2"});
    EXPECT_FALSE(context.IsRecording);
    EXPECT_FALSE(context.RecordingStream);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Binary mode keeps the \r\n pairs that the search for the end tag depends on.
    std::ifstream in(macro, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<BUS End>\r\n"), std::string::npos);
    // Once the recording has ended, a further block is refused and not appended to the closed
    // macro.
    EXPECT_FALSE(WriteRecordingBlock(context, b));
}

}  // namespace
}  // namespace tq::app::testing
