/*
 * Carries out the actions of the output recording form on state that outlives it: the stream, file
 * name and running flag sit in the AppContext, while the object holds the field texts and button
 * states. Start opens the macro, writes its header and hands the stream to the context;
 * WriteRecordingBlock then appends blocks until Stop ends the recording through the context. Load
 * derives the buttons and path from that shared state, so it belongs at each opening of the form.
 * Run replays a macro and turns the outcome into messages.
 */
#include "app/core/results/OutputRecording.h"

#include <filesystem>
#include <fstream>

#include "app/core/results/MacroFormat.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/prompt/Prompt.h"

#include "common/OpenForWriting.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

// The error_code overload keeps a failing lookup from throwing; such a path counts as absent, and
// so does a folder.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool WriteRecordingBlock(AppContext& context, const RecordingBlock& block) {
    if (!context.IsRecording || !context.RecordingStream) return false;
    RecordingBlockWriter(*context.RecordingStream).Write(block);
    // Flushed per block, so that finished blocks do not wait in the buffer until the recording
    // stops.
    context.RecordingStream->flush();
    return true;
}

OutputRecording::OutputRecording(AppContext& context, Prompt& prompt, Replay replay, OpenEditor openEditor)
    : m_context(context), m_prompt(prompt), m_replay(std::move(replay)), m_openEditor(std::move(openEditor)) {
    if (!m_openEditor) m_openEditor = [](const std::string& path) { OpenInNotepad(path); };
}

void OutputRecording::Load() {
    if (m_context.IsRecording) {
        startEnabled = false;
        endEnabled = true;
        folder = GetFilePath(m_context.RecordingFile);
        fileName = GetFileName(m_context.RecordingFile);
        textEnabled = runEnabled = false;
    } else {
        startEnabled = true;
        endEnabled = false;
        // Closing slashes are stripped before one is added, so "/cases/a" and "/cases/a//" both
        // give "/cases/a/".
        std::string base = m_context.CasePath;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        folder = base + "/";
        textEnabled = runEnabled = true;
    }
}

// Joins the two texts without a separator, so the folder must keep its closing slash.
std::string OutputRecording::MacroPath() const { return TrimCopy(folder) + TrimCopy(fileName); }

void OutputRecording::ChooseFile() {
    const auto path = m_prompt.SaveFileDialog("Save As", "(*.rec)|*.rec", m_context.CasePath, kDefaultMacroName);
    if (!path || path->empty()) return;
    folder = GetFilePath(*path);
    fileName = GetFileName(*path);
}

bool OutputRecording::CheckFileSelection() {
    if (TrimCopy(folder).empty() || TrimCopy(fileName).empty()) {
        focus = "txtDiretory";
        m_prompt.MessageBox("Please fill out the file selection.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    return true;
}

bool OutputRecording::Start() {
    if (!CheckFileSelection()) return false;
    const std::string path = MacroPath();
    // Asked before the open below, which truncates; any answer but Yes leaves the old macro as it
    // was.
    if (Exists(path) && m_prompt.MessageBox("The selected file exists. Do you want to replace it?", MsgButtons::YesNo,
                                            MsgIcon::Exclamation) != MsgResult::Yes)
        return false;
    // The file first: a recording that cannot be written never starts.
    auto stream = std::make_shared<FileWriter>();
    std::string error;
    if (!stream->TryOpen(path, WriteMode::Truncate, error)) {
        m_prompt.MessageBox("The recording file " + path + " cannot be created.\r\n" + error, MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    // The header goes out before the context gets the stream, so no block can precede it.
    MacroWriter(*stream).Header(m_context.CasePath, FormatGeneralDate(Now()));
    stream->flush();
    // Stream and flag are set together because WriteRecordingBlock needs both. The shared pointer
    // keeps the writer alive after the form is gone.
    m_context.RecordingStream = stream;
    m_context.RecordingFile = path;
    m_context.IsRecording = true;
    startEnabled = false;
    if (m_context.RecordingChanged) m_context.RecordingChanged(true);
    return true;
}

void OutputRecording::Stop() {
    textEnabled = runEnabled = startEnabled = true;
    endEnabled = false;
    m_context.StopRecording();
}

void OutputRecording::Close() {
    if (!m_context.IsRecording) return;
    // Only No ends the recording; Yes and Cancel both leave it running.
    if (m_prompt.MessageBox("Output recording is running.\r\nKeep recording?", MsgButtons::YesNoCancel,
                            MsgIcon::Exclamation) == MsgResult::No)
        Stop();
}

void OutputRecording::Edit() {
    if (!CheckFileSelection()) return;
    if (Exists(MacroPath()))
        m_openEditor(MacroPath());
    else
        m_prompt.MessageBox("The selected file does not exist.", MsgButtons::OK, MsgIcon::Exclamation);
}

void OutputRecording::Run() {
    if (!IsSimulationSuccessful(m_context, "")) {
        m_prompt.MessageBox("Simulation is not conducted or not successful.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Load fills in the running recording's own file, so a replay now could read a macro that is
    // still being written.
    if (m_context.IsRecording) {
        focus = "cmdEnd";
        m_prompt.MessageBox("Output recording is still running. Please stop it, then execute it.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    if (!CheckFileSelection()) return;
    if (!Exists(MacroPath())) {
        m_prompt.MessageBox("The selected file does not exist.", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Calling an empty std::function would throw, so a host without a replay gets a message
    // instead.
    if (!m_replay) {
        m_prompt.MessageBox("Output Recording replay is not available in this build.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    const ReplayOutcome outcome = m_replay(TrimCopy(folder), TrimCopy(fileName), false, false);
    // An early end shows its error alone; the blocks after it did not run.
    if (outcome.kind == ReplayOutcome::EndedEarly) {
        m_prompt.MessageBox(outcome.error);
        return;
    }
    // The log opens on its own flag, whichever way the run ended, and before the closing message.
    if (outcome.needsAttention) m_openEditor(m_context.CasePath + "/" + kReplayLogName);
    if (outcome.kind == ReplayOutcome::Completed)
        m_prompt.MessageBox("Output is successfully compeleted.", MsgButtons::OK, MsgIcon::Information);
    else
        m_prompt.MessageBox("Output is completed with problems. Please see " + m_context.CasePath + "/" +
                                kReplayLogName + ".",
                            MsgButtons::OK, MsgIcon::Exclamation);
}

}  // namespace tq::app
