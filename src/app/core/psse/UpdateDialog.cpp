/*
 * Holds the state of an update form and carries out its Update press. Load and ChooseFileType set
 * the captions, the default file and the area list, and the click handlers keep the area selection
 * consistent. Update checks the choices, builds a request from them and hands it to
 * UpdateTQWithPSSE for raw files or to the updateFromEPC callback for PSLF files. Entry 0 of the
 * area list stands for the whole system, and areaEntries and areaSelected run in parallel by
 * index, so Load has to fill both before the list is used.
 */
#include "app/core/psse/UpdateDialog.h"

#include <filesystem>
#include <memory>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

const char* kTitle = "Update Tarvolen Data";

// Tests for the one type that is not PSS/E, so a type added to the enum counts as a raw file
// unless it is excluded here too.
bool IsPSSE(UpdateTQWithPSSEForm::FileType type) { return type != UpdateTQWithPSSEForm::FileType::PSLF18; }

}  // namespace

UpdateTQWithPSSEForm::UpdateTQWithPSSEForm(ExchangeContext& context, app::Prompt& prompt)
    : m_context(context), m_prompt(prompt) {}

void UpdateTQWithPSSEForm::Load() {
    statusVisible = false;
    ChooseFileType(FileType::PSLF18);
    areaEntries = {"Whole System"};
    areaSelected = {true};
    db::Statement areas = m_context.db.Prepare("SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea");
    while (areas.Step()) {
        // Update parses the area number back out of this text, so the ID has to stay in front of
        // the colon. A null ID or name becomes empty text.
        areaEntries.push_back((areas.IsNull(0) ? std::string() : areas.GetText(0)) + " : " +
                              (areas.IsNull(1) ? std::string() : areas.GetText(1)));
        areaSelected.push_back(false);
    }
}

void UpdateTQWithPSSEForm::ChooseFileType(FileType type) {
    fileType = type;
    const bool psse = IsPSSE(type);
    fileFrameCaption = type == FileType::PSSE32 ? "PSSE 32 Raw File" : psse ? "PSSE Raw File" : "PSLF Epc File";
    const std::string other = psse ? "PSS/E" : "PSLF";
    addCaption = "Add a component that is in " + other + " but not in current Tarvolen database";
    deleteCaption = "Delete a component that is in current Tarvolen database but not in " + other;
    modifyCaption = "Modify a component's information based on " + other + " file";
    // Choosing a type replaces the current file name, one picked through Browse included.
    fileName = m_context.CaseFile(psse ? "ImportedPSSE.raw" : "ImportedPSLF.epc");
    areaListEnabled = psse;
}

void UpdateTQWithPSSEForm::ClickArea(std::size_t index) {
    if (index >= areaSelected.size()) return;
    // The toggle is made on a copy and passed on, so the whole-system rule is applied in one
    // place. With entry 0 selected, a click on entry 2 sets it and the rule clears it again; entry
    // 0 has to be deselected first.
    std::vector<bool> selected = areaSelected;
    selected[index] = !selected[index];
    AreasSelected(selected);
}

void UpdateTQWithPSSEForm::AreasSelected(const std::vector<bool>& selected) {
    areaSelected = selected;
    // Cutting or padding to the length of areaEntries keeps the two lists parallel, whatever
    // length the caller passes.
    areaSelected.resize(areaEntries.size(), false);
    // While "Whole System" is selected no single area is.
    if (!areaSelected.empty() && areaSelected[0])
        for (std::size_t k = 1; k < areaSelected.size(); ++k) areaSelected[k] = false;
}

void UpdateTQWithPSSEForm::Browse() {
    const auto chosen = m_prompt.OpenFileDialog(
        "Open", IsPSSE(fileType) ? "PSS/E Raw Files(*.raw)|*.raw|" : "PSLF Epc Files(*.epc)|*.epc|",
        m_context.caseFolder);
    // No choice or an empty name leaves the current file name as it is.
    if (chosen && !chosen->empty()) fileName = *chosen;
}

bool UpdateTQWithPSSEForm::Update() {
    using app::MsgButtons;
    using app::MsgIcon;
    // Cleared on each press, so a flag left by an earlier EPC update cannot bring up the question
    // about the log.
    generatorsNotAdded = false;
    TextWriter log;
    std::vector<std::string> logLines;
    // A failed update leaves the tables as they were; its log says why.
    std::unique_ptr<CaseChange> change;
    try {
        // Every press writes the log anew, also one that stops at a check.
        log.Create(m_context.CaseFile(kUpdateLogName));
        if (!updateBus && !updateLoad && !updateGen && !updateBranch) {
            m_prompt.MessageBox("Please select the network components that need to be updated.", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
        // The trimmed path is the one tested and put into the request, while the message shows the
        // name as it was entered.
        const std::string path = NetworkDataExIm::Trim(fileName);
        if (!std::filesystem::is_regular_file(path)) {
            m_prompt.MessageBox("The source file '" + fileName + "' does not exist.", MsgButtons::OK,
                                MsgIcon::Critical);
            return false;
        }
        const std::string question =
            updateBus ? "Depending on size of case and update selection, \r\nprogram may take a long time to update "
                        "the data.\r\nAre you sure to continue?"
                      : "You are suggested to include bus update \r\nto make sure network topology consistency when "
                        "updating other components.\r\nAre you sure to continue without bus update?";
        // A refusal leaves before the change is opened, so the case has not been touched.
        if (!m_prompt.Question(question, MsgIcon::Exclamation, kTitle)) return false;
        RawUpdateRequest request;
        request.path = path;
        request.addNew = addNew;
        request.modify = modify;
        request.remove = remove;
        request.buses = updateBus;
        request.loads = updateLoad;
        request.generators = updateGen;
        request.branches = updateBranch;
        // An empty area list in the request means the whole system. That is why a press with no
        // area picked has to stop below instead of passing the empty list on.
        if (areaSelected.empty() || !areaSelected[0]) {
            for (std::size_t k = 1; k < areaSelected.size() && k < areaEntries.size(); ++k) {
                if (!areaSelected[k]) continue;
                std::string entry = areaEntries[k];
                // An entry "12 : North" gives "12". An entry without a number makes stol throw,
                // which ends the press in the handler at the bottom.
                const std::string number = NetworkDataExIm::Trim(entry.substr(0, entry.find(':')));
                request.areas.push_back(static_cast<std::int32_t>(std::stol(number)));
            }
            if (request.areas.empty()) {
                m_prompt.MessageBox("Please select the areas that need to be updated.", MsgButtons::OK,
                                    MsgIcon::Exclamation);
                return false;
            }
        }
        SetRunning(true, true);
        change = std::make_unique<CaseChange>(m_context);
        bool ok = false;
        std::vector<std::string> errors;
        switch (fileType) {
        case FileType::PSSE26: request.version = "26"; break;
        case FileType::PSSE30: request.version = "30"; break;
        case FileType::PSSE32: request.version = "32"; break;
        case FileType::PSLF18: request.version = "18"; break;
        }
        if (fileType == FileType::PSLF18) {
            // Areas picked earlier for a raw file may still be selected, so they are dropped here
            // and the EPC update gets no area limit.
            request.areas.clear();
            if (updateFromEPC) {
                // A part that failed showed its own message and the others
                // went on: what they changed is kept.
                updateFromEPC(request, logLines, generatorsNotAdded);
                ok = true;
            } else {
                // ok stays false on this path, so the change is rolled back and this line appears
                // again in the closing message.
                errors.push_back("Error: the update from an EPC file is not available in this build. ");
                m_prompt.MessageBox(errors.back());
            }
        } else {
            // A file that cannot be read ends the press through the error
            // path below: the pointer back, lblStatus hidden, then the message.
            UpdateTQWithPSSE update(m_context);
            // Makes a file that cannot be read throw past the commit below and into the catch
            // block.
            update.throwWhenUnreadable = true;
            update.UpdateFromRAW(request);
            errors = update.Errors();
            // A part that failed showed its own message and the others went
            // on: what they stored is kept and the press ends as any other.
            ok = true;
        }
        for (const auto& line : logLines) log.WriteLine(line);
        for (const auto& line : errors) log.WriteLine(line);
        if (ok)
            change->Commit();
        else
            change->Rollback();
        // The pointer comes back, then the log gets its last line: only an
        // update that had no failure says it succeeded.
        SetRunning(true, false);
        log.WriteLine(ok ? "Update Tarvolen system successfully!" : "Update Tarvolen system failed.");
        log.Close();
        std::string message = "The selected data has been updated. You may check other related information "
                              "through Edit menus to ensure data consistency and network topology rationality.";
        if (!ok) {
            // With the change rolled back, the question about skipped generators has no place, so
            // the plain message box is used.
            generatorsNotAdded = false;
            message = "The update did not complete; the case was left as it was.";
            for (const auto& line : logLines) message += "\r\n" + line;
            for (const auto& line : errors) message += "\r\n" + line;
        }
        if (fileType == FileType::PSLF18 && updateBranch)
            message += "\r\n\r\nDC Line data is not updated. Please manually do it or contact ZUQ Tarvolen group.";
        if (generatorsNotAdded) {
            message += "\r\n\r\nCertain generators were not added in the database. Do you want to check the log "
                       "file?";
            if (m_prompt.Question(message, MsgIcon::Exclamation, kTitle) && openLog)
                openLog(m_context.CaseFile(kUpdateLogName));
        } else {
            m_prompt.MessageBox(message, MsgButtons::OK, MsgIcon::Exclamation, kTitle);
        }
        // The hourglass went off before the message; the status text stays until the message has
        // been answered and goes here.
        SetRunning(false, false);
        return true;
    } catch (const std::exception& e) {
        log.Close();
        // The uncommitted change is destroyed before the message box waits for the user.
        change.reset();
        SetRunning(false, false);
        m_prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return false;
    }
}

void UpdateTQWithPSSEForm::SetRunning(bool statusShown, bool hourglass) {
    // An unchanged state returns early, so the callback runs on real changes only. Both members
    // are set before it is called, so the form sees them as a pair.
    if (statusVisible == statusShown && busy == hourglass) return;
    statusVisible = statusShown;
    busy = hourglass;
    if (runningChanged) runningChanged();
}

}  // namespace tq::exchange
