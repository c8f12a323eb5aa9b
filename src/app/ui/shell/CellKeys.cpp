/*
 * Gives a grid a delegate that names its in-place editor and sifts the key presses sent to it. The
 * view installs its delegate as an event filter on the editor, so each key passes here before the
 * editor sees it.
 */
#include "app/ui/shell/CellKeys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QWidget>

#include <utility>

namespace tq::ui {

namespace {

// Filters the keys, not the text: a cell's text as shown (such as
// "1,234.00") stays editable.
class CellKeysDelegate : public QStyledItemDelegate {
public:
    CellKeysDelegate(QObject* parent, QString editorName, bool textBoxKeys)
        : QStyledItemDelegate(parent), m_editorName(std::move(editorName)), m_textBoxKeys(textBoxKeys) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && !m_editorName.isEmpty()) editor->setObjectName(m_editorName);
        return editor;
    }

protected:
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Swallowed before the base filter, which would otherwise commit on Enter and revert
            // on Escape, closing the editor.
            if (m_textBoxKeys && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
                return true;
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Control characters are not printable and keys such as the arrows carry no text, so
            // both pass; a space, a comma or "$" is dropped.
            if (typed.size() == 1 && typed[0].isPrint() && !typed[0].isLetterOrNumber() && typed != "-" &&
                typed != "." && typed != "/")
                return true;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    QString m_editorName;
    bool m_textBoxKeys;
};

}  // namespace

void AcceptCellKeys(QAbstractItemView* grid, const char* editorName, bool textBoxKeys) {
    // The view does not own its delegate; having the grid as parent frees it.
    grid->setItemDelegate(new CellKeysDelegate(grid, editorName ? QString(editorName) : QString(), textBoxKeys));
}

}  // namespace tq::ui
