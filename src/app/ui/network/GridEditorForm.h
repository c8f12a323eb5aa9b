// The bus, branch and load editors ("Bus Editor", "Branch Editor", "Load
// Editor"): one grid of the case inside the editor's transaction level, with
// Update, Undo, Close, Find, Filter, Connectivity, Delete and the cell
// dialog. Closing through the window frame is Close (it asks before saving).
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/network/GridEditorData.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace tq::app {
class GridEditorSession;
class GridFind;
class HeaderSort;
enum class ErrorWording;
}  // namespace tq::app

namespace tq::ui {

struct NetworkEnv;
class GridRowsModel;

class GridEditorForm : public QDialog {
public:
    // Opens the editor's level and fills the grid; an element picked in the
    // viewer (env.viewerItem of the editor's kind) becomes the current row.
    GridEditorForm(NetworkEnv& env, app::GridKind kind);
    ~GridEditorForm() override;

    app::GridKind Kind() const { return m_kind; }
    QTableView* Grid() const { return m_grid; }
    int RowCount() const;
    const std::vector<std::string>& Row(int row) const;
    int CurrentRow() const;
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);
    // The first row becomes the current one, with no row selected (as after
    // a requery of the list).
    void FirstRowCurrent();
    // The row becomes the current one; the selected rows stay as they are.
    void MoveToRow(int row);

    // The commands behind the buttons.
    void UpdateCommand();
    void UndoCommand();
    void CloseCommand();
    void FindCommand();
    void DeleteCommand();
    // Bus: a new number; branch: a from-bus and a to-bus that exist; load: a
    // bus and a load identifier.
    void AddCommand();
    // Branch editor: the current branch copied between two other buses.
    void DuplicateCommand();
    void ConnectivityCommand();
    void FilterCommand();
    // Bus editor: the buses chosen in the component filter are selected too.
    void BusSelectionCommand();
    // "Connection Counting": BusConnectionCounting.csv written and opened.
    void ConnectionCountingCommand();
    void EditCell(int row, int column);
    void HeaderClicked(int column);
    bool HasChanges() const;
    // Bus editor: the drop-down list of a PSS/E area, zone, owner or load
    // area cell (columns 6 to 9), placed over the current cell of that
    // column; choosing a name writes its ID into the bus.
    QComboBox* Lookup(int column) const;
    void ChooseLookup(int column, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape: Close

private:
    void Requery();
    // Re-reads the rows in the grid's present order, keeping its current cell and selection.
    void RefreshInPlace(int row, int column);
    void PlaceLookup(const QModelIndex& current);
    void HideLookups();
    bool Guard(const std::string& what, const std::function<void()>& action, bool numbered = false);
    // How Update and Undo word an error they show.
    app::ErrorWording TransactionErrorWording() const;

    NetworkEnv& m_env;
    app::GridKind m_kind;
    std::unique_ptr<app::GridEditorSession> m_session;
    std::unique_ptr<app::GridFind> m_find;
    std::unique_ptr<app::HeaderSort> m_sort;
    std::function<bool(const tq::db::Recordset&)> m_filter;
    GridRowsModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_caption = nullptr;
    QComboBox* m_fields = nullptr;
    // The grid column of the search list's first entry.
    int FirstFieldColumn() const { return m_kind == app::GridKind::Branch ? 1 : 0; }
    QLineEdit* m_search = nullptr;
    std::array<QComboBox*, 4> m_lookups{};
    std::array<std::vector<std::pair<std::string, long long>>, 4> m_lookupChoices;
    bool m_closed = false;
    std::vector<long long> m_busNumbers;  // the bus editor's numbers when it opened, ascending
};

}  // namespace tq::ui
