#include "app/ui/shell/CellKeys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace tq::ui {

namespace {

// Filters the keys, not the text: a cell's text as shown (such as
// "1,234.00") stays editable.
class CellKeysDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            if (typed.size() == 1 && typed[0].isPrint() && !typed[0].isLetterOrNumber() && typed != "-" &&
                typed != "." && typed != "/")
                return true;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

}  // namespace

void AcceptCellKeys(QAbstractItemView* grid) { grid->setItemDelegate(new CellKeysDelegate(grid)); }

}  // namespace tq::ui
