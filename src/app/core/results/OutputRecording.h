// The logic of the output recording form (frmOutputRecording): starting,
// stopping and closing a recording, editing a macro and running it. The
// open recording lives with the AppContext, so it outlives the form and a
// case opening ends it.
#pragma once

#include <functional>
#include <string>

#include "app/core/shell/ShellHost.h"

namespace tq::app {

struct AppContext;
class Prompt;
struct RecordingBlock;

inline constexpr const char* kRecordingCaption = "Output Recording";
inline constexpr const char* kRecordingRunningCaption = "Output Recording (Running ...)";
inline constexpr const char* kDefaultMacroName = "Output_Recording.rec";

// Appends a view's block to the open recording; false when none is open.
bool WriteRecordingBlock(AppContext& context, const RecordingBlock& block);

class OutputRecording {
public:
    // Replays a macro (folder with its closing "/", file, after a run,
    // unattended) and tells how it ended.
    using Replay = decltype(ShellServices::runAutomaticOutput);
    using OpenEditor = std::function<void(const std::string& path)>;

    OutputRecording(AppContext& context, Prompt& prompt, Replay replay, OpenEditor openEditor = {});

    // The form's state on loading.
    void Load();

    std::string folder;    // always ends in "/" as the form fills it
    std::string fileName;
    bool startEnabled = true, endEnabled = false, textEnabled = true, runEnabled = true;
    std::string focus;     // control given the focus by the last step ("" none)

    std::string MacroPath() const;
    // "...": the save dialog; the chosen path split into folder and name.
    void ChooseFile();
    // Start Recording: true when the recording started (the form closes).
    bool Start();
    // Stop Recording.
    void Stop();
    // Close: while recording asks whether to keep recording.
    void Close();
    void Edit();
    void Run();

private:
    bool CheckFileSelection();

    AppContext& m_context;
    Prompt& m_prompt;
    Replay m_replay;
    OpenEditor m_openEditor;
};

}  // namespace tq::app
