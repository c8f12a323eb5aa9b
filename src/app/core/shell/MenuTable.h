// The main window's menus, shortcut bar and menu states as tables: the
// window builds its widgets from them and hands every click back by id.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tq::app {

enum class MenuAction {
    Shell,    // a command of the shell itself (workspace, project, case, user, exit, help)
    Form,     // opens a form through the form openers
    Report,   // the report guard, then (with resultKind) the result-file check, then the form
};

struct MenuEntry {
    std::string id;       // unique; the command's name
    std::string menu;     // top-level caption ("&Database")
    std::string submenu;  // "" or the caption of the submenu holding it
    std::string caption;  // the item's caption, with "&" marks
    MenuAction action = MenuAction::Shell;
    std::string form;        // form opened (Form, Report)
    std::string resultKind;  // result files checked before a Report form ("" none)
    std::vector<std::pair<std::string, std::string>> members;  // public members set first
    bool busy = false;       // hourglass while the form loads or is open
    bool wait = false;       // "Please wait..." in panel 3 while it loads
    bool loadOnly = false;   // the hourglass ends once the form shows, not when it closes
    bool separatorBefore = false;
};

// Top-level menus in display order.
const std::vector<std::string>& TopMenus();
// Every item, in display order.
const std::vector<MenuEntry>& MenuEntries();
// nullptr when there is no such id.
const MenuEntry* FindMenuEntry(const std::string& id);
// The caption as shown: "&" marks removed, "&&" becomes "&".
std::string PlainCaption(const std::string& caption);

// Pop-up menus of the tree and the revision grid: ids of MenuEntries or of
// the pop-up's own items ("pop.ws.edit", "pop.ws.unload", "pop.ws.cancel",
// "pop.info.add", "pop.info.delete").
struct PopupItem {
    std::string id;
    std::string caption;
};
std::vector<PopupItem> PopupMenuItems(const std::string& kind);
// Control names of the menus: a top-level menu or submenu by its caption, a
// pop-up menu by its node kind ("Tarvolen", "Workspace", "Project", "Case",
// "Info"). Empty for a menu without a name of its own.
std::string MenuObjectName(const std::string& caption);
std::string PopupMenuName(const std::string& kind);

// Shortcut bar: seven categories and ten buttons.
inline constexpr int kShortcutCategories = 7;
inline constexpr int kShortcutButtons = 10;
const std::array<const char*, kShortcutCategories>& ShortcutCategoryCaptions();
struct ShortcutButton {
    std::string caption;  // "" hidden
    std::string toolTip;
    std::string command;  // menu id run by a click ("" none)
};
// The buttons of a category index (0-6); all hidden for 3, 4 and others.
std::array<ShortcutButton, kShortcutButtons> ShortcutButtonsOf(int category);

// What the window shows of menus and the shortcut bar.
struct MenuState {
    std::map<std::string, bool> menuEnabled;  // by top-level caption
    std::map<std::string, bool> itemEnabled;  // by id; missing means enabled
    bool accessExclusively = false;           // the check mark of Access Exclusively
    bool caseMenuEnabled = false;             // the Case submenu: on for a project or case page
    std::array<bool, kShortcutCategories> categoryEnabled{};
    int checkedCategory = -1;                 // -1: none checked
    std::array<ShortcutButton, kShortcutButtons> buttons{};
    std::array<bool, kShortcutButtons> buttonEnabled{};
    // The engine (or a batch of runs) is running: every menu, category and
    // button is off, whatever the fields above say, until the run ends.
    bool runBusy = false;

    bool ItemEnabled(const std::string& id) const;
    // What the window shows: the fields above, all off while runBusy.
    bool CategoryShownEnabled(int index) const {
        return !runBusy && categoryEnabled[static_cast<std::size_t>(index)];
    }
    bool ButtonShownEnabled(int index) const { return !runBusy && buttonEnabled[static_cast<std::size_t>(index)]; }
};

// The three routines of the menu states.
void DisableCaseMenus(MenuState& state);
void EnableProjectMenus(MenuState& state);
void EnableCaseMenus(MenuState& state);

}  // namespace tq::app
