// The main window "ZUQ Tarvolen": draws the tree, the information panel, the
// revision grid, the menus, the shortcut bar and the status panels of the
// shell's logic (app::Tarvolen) and hands every event back to it. Qt layouts
// place and size the controls as the window is resized.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/shell/ShellHost.h"

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class QLineEdit;
class QTableWidget;
class QProgressBar;
class QCheckBox;
class QPushButton;
class QAction;
class QMenu;
class QStackedWidget;
class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class Tarvolen;
struct TreeNode;
}  // namespace tq::app

namespace tq::ui {

class TarvolenWindow : public QMainWindow, public app::ShellHost {
public:
    // The window registers the shell's own forms with openers.
    TarvolenWindow(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);
    ~TarvolenWindow() override;

    app::Tarvolen& Logic() { return *m_logic; }
    // Runs the window's load (the tree is built).
    void LoadWindow();

    // The tree widget's item of a node; nullptr when it is not shown.
    QTreeWidgetItem* ItemOf(const app::TreeNode* node) const;
    QAction* Action(const std::string& id) const;
    QLabel* StatusLabel(int panel) const;
    QTreeWidget* Tree() const { return m_tree; }
    QTableWidget* RevisionGrid() const { return m_grid; }
    QPushButton* ShortcutButton(int i) const;
    QCheckBox* ShortcutCategory(int i) const;

    // ShellHost
    void SetStatusPanel(int panel, const std::string& text, bool visible) override;
    void SetProgress(int percent, bool visible) override;
    void SetBusy(bool busy) override;
    // Watches the application for the next top-level window other than this
    // one to show; an empty function stops watching.
    void WhenAWindowShows(std::function<void()> shown);
    void Refresh() override;
    void Quit(int exitCode) override;
    void Pause(int ms) override;
    // The work runs on a worker thread with the menus, the tree, the shortcut
    // bar and the information panel off and closing refused; the window keeps
    // processing its events until the work ends.
    bool RunOffGuiThread(const std::function<void()>& work) override;
    // A run of RunOffGuiThread is going on.
    bool RunningOffGuiThread() const { return m_runningOffGuiThread; }
    // The engine runs (true) or has ended: the menus, the tree, every
    // shortcut category and button (the output row too) are off meanwhile.
    void SetRunBusy(bool busy);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildShortcutBar(QWidget* parent);
    void BuildInfoPanel(QWidget* parent);
    void RegisterForms();
    void RebuildTree();
    void ShowPanel();
    void ShowGrid();
    void ShowMenuStates();
    void TreeContextMenu(const QPoint& pos);
    void GridContextMenu(const QPoint& pos);

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
    std::unique_ptr<app::Tarvolen> m_logic;

    QTreeWidget* m_tree = nullptr;
    std::map<const app::TreeNode*, QTreeWidgetItem*> m_items;
    bool m_rebuilding = false;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_version = nullptr;
    std::map<std::string, QLineEdit*> m_boxes;  // by the panel field's name
    QLabel* m_fieldLabels[4] = {};
    QTableWidget* m_grid = nullptr;
    QLabel* m_status[3] = {};
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_categories[7] = {};
    QPushButton* m_buttons[10] = {};
    std::map<std::string, QAction*> m_actions;
    std::map<std::string, QMenu*> m_menus;
    QMenu* m_caseMenu = nullptr;  // the Case submenu of the workspace/project/case menu
    int m_busyDepth = 0;
    std::function<void()> m_whenShown;
    bool m_runningOffGuiThread = false;
    bool m_unloaded = false;
};

}  // namespace tq::ui
