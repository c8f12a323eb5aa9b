// The prompt of the desktop application: message boxes, input boxes and file
// dialogs shown with Qt.
#pragma once

#include "app/prompt/Prompt.h"

class QWidget;

namespace tq::ui {

class QtPrompt : public app::Prompt {
public:
    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& text, const std::string& title,
                                        const std::string& defaultText) override;
    std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder,
                                              const std::string& proposedName) override;
    // A calendar in a dialog of its own.
    std::optional<app::PickedDate> PickDate(const std::string& label, const app::PickedDate& offered) override;
    std::optional<app::PickedColor> PickColor(const std::string& title, const app::PickedColor& offered) override;
    std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& defaultName) override;
    std::optional<std::string> FolderDialog(const std::string& title, const std::string& initialFolder) override;
    std::optional<std::string> PickFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder, const std::string& proposedName) override;
    std::vector<std::string> OpenFilesDialog(const std::string& title, const std::string& filter,
                                             const std::string& initialFolder) override;
    // The one-value dialog: a text box, or a list (kind 1) or an editable
    // list of buses (kind 2) with the preselected item chosen.
    std::optional<std::string> Input1(const app::InputRequest& request) override;
    // The new-load dialog: an editable bus list and an editable load list.
    std::optional<std::pair<std::string, std::string>> Input2(const std::vector<std::string>& busIds,
                                                              const std::vector<std::string>& loadIds) override;

private:
    QWidget* m_parent;
};

// "Desc|*.a|Desc2|*.b" as Qt's name filters "Desc (*.a);;Desc2 (*.b)".
std::string QtNameFilters(const std::string& filter);

}  // namespace tq::ui
