// The logic of the form "Update TQ From Power Flow Case": the file type and
// file, the PSS/E areas, the three operations and the four components, and
// the press of Update with its checks, log and closing message. The Qt form
// frmUpdateTQWithPSSE shows these members and calls these handlers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {
class Prompt;
}

namespace tq::exchange {

struct ExchangeContext;
struct RawUpdateRequest;

inline constexpr const char* kUpdateLogName = "Update_Log.txt";

class UpdateTQWithPSSEForm {
public:
    enum class FileType { PSSE26, PSSE30, PSSE32, PSLF18 };

    UpdateTQWithPSSEForm(ExchangeContext& context, app::Prompt& prompt);

    // Form_Load: "PSLF 18" chosen, the area list filled ("Whole System", then
    // "<PSSEAreaID> : <PSSEAreaName>" per area) with "Whole System" selected.
    void Load();
    // The four option clicks.
    void ChooseFileType(FileType type);
    // A click on entry index of the area list: toggles it, then as
    // AreasSelected.
    void ClickArea(std::size_t index);
    // The list's selection changed (by mouse or keyboard) to selected: while
    // "Whole System" is selected every other entry is deselected.
    void AreasSelected(const std::vector<bool>& selected);
    // cmdBrowse: the Open dialog; a chosen name goes into fileName.
    void Browse();
    // cmdUpdate. True when an update ran (whatever its outcome).
    bool Update();

    // Control contents.
    FileType fileType = FileType::PSLF18;
    std::string fileName;
    std::string fileFrameCaption;
    std::string addCaption, modifyCaption, deleteCaption;
    bool areaListEnabled = false;
    std::vector<std::string> areaEntries;
    std::vector<bool> areaSelected;
    bool addNew = false, modify = false, remove = false;
    bool updateBus = false, updateLoad = false, updateGen = false, updateBranch = false;
    std::string status;
    bool statusVisible = false;
    // The hourglass: on from the start of the update's work until its
    // outcome is about to be reported.
    bool busy = false;
    // Called whenever statusVisible or busy changes during an update, so the
    // form shows lblStatus (and its progress texts) and the pointer at once.
    std::function<void()> runningChanged;

    // Set by the EPC path when it skipped generators (see the log).
    bool generatorsNotAdded = false;
    // The EPC path (the PSLF update lives with the EPC exchange): writes its
    // own lines to the log it is given, sets generatorsNotAdded; false after
    // a failure. Unset: the path is refused as not available.
    std::function<bool(const RawUpdateRequest&, std::vector<std::string>& logLines, bool& generatorsNotAdded)>
        updateFromEPC;
    // Opens the log for the user (the desktop's text viewer).
    std::function<void(const std::string&)> openLog;

private:
    void SetRunning(bool statusShown, bool hourglass);

    ExchangeContext& m_context;
    app::Prompt& m_prompt;
};

}  // namespace tq::exchange
