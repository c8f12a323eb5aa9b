// Widgets the area, owner and schedule editors share: a sorted list view, the
// two lists of a membership editor over app::TwoListModel, and the reserve
// requirement boxes.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/core/network/ReserveCommands.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tq::db {
class Connection;
}
namespace tq::app {
class TwoListModel;
struct ListRow;
}  // namespace tq::app

namespace tq::ui {

// A report view sorted by header clicks; each row keeps its key (UserRole).
QTreeWidget* MakeList(const QStringList& headers, QWidget* parent = nullptr);
QTreeWidgetItem* AddListRow(QTreeWidget* list, const QStringList& texts, long long key);
long long RowKey(const QTreeWidgetItem* item);
// Rows of an SQL query (fixed text, bound values): the first column is the
// key, the rest the texts shown.
void FillList(QTreeWidget* list, tq::db::Connection& db, const std::string& sql,
              const std::vector<std::pair<int, long long>>& params = {});
// The selected row's key, or 0.
long long SelectedKey(const QTreeWidget* list);
QString SelectedText(const QTreeWidget* list);
void SelectKey(QTreeWidget* list, long long key);

// Two lists with ">", ">>", "<", "<<" between them, over a TwoListModel:
// the widgets' selection is marked on the model's rows before each move.
class TwoListWidget : public QWidget {
public:
    TwoListWidget(app::TwoListModel& model, const QStringList& headers, const QString& leftCaption,
                  const QString& rightCaption, QWidget* parent = nullptr);
    void Show();
    void MarkSelection();
    QTreeWidget* Left() const { return m_left; }
    QTreeWidget* Right() const { return m_right; }
    QPushButton* Button(const char* caption) const;
    // Replaces what a button does (after MarkSelection, before Show).
    void SetMove(const char* caption, std::function<void()> move);

private:
    app::TwoListModel& m_model;
    QTreeWidget* m_left;
    QTreeWidget* m_right;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QString m_leftCaption, m_rightCaption;
    std::vector<std::pair<QPushButton*, std::function<void()>>> m_moves;
};

// "Enforce Reserve", "Base Load %", "Reserve %", "MW Reserve" with its "MW"
// button, "Spin %".
class ReservePanel : public QGroupBox {
public:
    explicit ReservePanel(bool withSpin, QWidget* parent = nullptr);
    void Set(const app::ReserveFields& fields);
    // nullopt after telling the user what is wrong.
    bool Get(app::ReserveFields& fields, std::string& message) const;
    QPushButton* MWButton() const { return m_mwButton; }
    QLineEdit* MWBox() const { return m_mw; }

private:
    QCheckBox* m_enforce;
    QLineEdit* m_base;
    QLineEdit* m_reserve;
    QLineEdit* m_mw;
    QLineEdit* m_spin;
    QPushButton* m_mwButton;
};

}  // namespace tq::ui
