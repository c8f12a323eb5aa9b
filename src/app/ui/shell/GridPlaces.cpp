/*
 * Holds leading grid columns in place by laying a second table view over the grid's left edge, and
 * moves the current cell, selection and scroll position. The overlay is found again by its object
 * name and carries its column count as a property, which is how the scrolling code learns how much
 * of the left edge is covered. Widths, heights and scroll positions are copied from the grid to
 * the overlay; vertical scrolling is also passed back.
 */
#include "app/ui/shell/GridPlaces.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QScrollBar>
#include <QTableView>

namespace tq::ui {

namespace {

constexpr const char* kFixedName = "fixedColumns";

// The width of the fixed columns of view (0 when none are fixed).
int FixedWidth(const QTableView* view) {
    const auto* fixed = view->findChild<QTableView*>(kFixedName, Qt::FindDirectChildrenOnly);
    if (!fixed) return 0;
    int width = 0;
    // The model may have fewer columns than were asked to be fixed. Two fixed columns of 60 and 40
    // pixels give 100.
    const int count = std::min(fixed->property("count").toInt(), view->horizontalHeader()->count());
    for (int c = 0; c < count; ++c) width += view->columnWidth(c);
    return width;
}

// Owned by the grid, as is the overlay, so both go when it does.
class FixedColumns : public QObject {
public:
    FixedColumns(QTableView* view, int count)
        : QObject(view), m_view(view), m_fixed(new QTableView(view)), m_count(count) {
        m_fixed->setObjectName(kFixedName);
        m_fixed->setProperty("count", count);
        // The model and selection model are read once, so the grid must have its model by now. The
        // order matters: setModel gives the overlay a selection model of its own, which the shared
        // one then replaces.
        m_fixed->setModel(view->model());
        m_fixed->setSelectionModel(view->selectionModel());
        m_fixed->setSelectionMode(view->selectionMode());
        m_fixed->setSelectionBehavior(view->selectionBehavior());
        m_fixed->setEditTriggers(view->editTriggers());
        // Keyboard focus stays with the grid, so the keys have one view to go to.
        m_fixed->setFocusPolicy(Qt::NoFocus);
        m_fixed->setFrameShape(QFrame::NoFrame);
        m_fixed->verticalHeader()->hide();
        m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both views must scroll in the same unit, rows or pixels, because their scroll bar values
        // are copied across unchanged.
        m_fixed->setVerticalScrollMode(view->verticalScrollMode());
        // The columns behind the fixed one slide under it pixel by pixel.
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Puts the grid's cell area below the overlay; both are children of the grid, as
        // stackUnder requires.
        view->viewport()->stackUnder(m_fixed);
        // The overlay's own headers are watched, so its new sections exist when they are hidden or
        // sized.
        connect(m_fixed->horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { Columns(); });
        connect(m_fixed->verticalHeader(), &QHeaderView::sectionCountChanged, this, [this] { Rows(); });
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            if (column >= m_count) return;
            m_fixed->setColumnWidth(column, size);
            Place();
        });
        connect(view->verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int row, int, int size) { m_fixed->setRowHeight(row, size); });
        connect(view->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { Place(); });
        connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { Place(); });
        // Linked both ways so that the wheel over the overlay moves the grid too. This does not
        // loop, since setValue with an unchanged value emits nothing.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, m_fixed->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_fixed->verticalScrollBar(), &QScrollBar::valueChanged, view->verticalScrollBar(),
                &QScrollBar::setValue);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->verticalHeader()->installEventFilter(this);
        Columns();
        Rows();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The grid, its rows' labels or its cells' area laid out anew.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
            if (watched == m_view || watched == m_view->viewport() || watched == m_view->verticalHeader()) Place();
        return false;
    }

private:
    // The overlay shows the whole model, so the columns past the fixed ones must be hidden again
    // whenever their number changes.
    void Columns() {
        const int count = m_fixed->horizontalHeader()->count();
        for (int c = 0; c < count; ++c) {
            m_fixed->setColumnHidden(c, c >= m_count);
            if (c < m_count) m_fixed->setColumnWidth(c, m_view->columnWidth(c));
        }
        Place();
    }
    void Rows() {
        for (int r = 0; r < m_fixed->verticalHeader()->count(); ++r) m_fixed->setRowHeight(r, m_view->rowHeight(r));
    }
    // Lays the overlay from the inner edge of the row labels, over both header and cells. With a
    // frame of 1, labels 30 wide, a header 24 high and a cell area 200 high, it sits at x 31, y 1
    // and is 224 high.
    void Place() {
        const bool any = m_view->horizontalHeader()->count() > 0;
        m_fixed->setVisible(any);
        if (!any) return;
        const int frame = m_view->frameWidth();
        // isHidden() rather than isVisible(): before the grid is shown its labels are not visible
        // yet, though they will take their room.
        const int x = frame + (!m_view->verticalHeader()->isHidden() ? m_view->verticalHeader()->width() : 0);
        m_fixed->setGeometry(x, frame, FixedWidth(m_view),
                             m_view->viewport()->height() + m_view->horizontalHeader()->height());
        // Copied again after the resize, since an earlier value may have been cut to the overlay's
        // former scroll range.
        m_fixed->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
    }

    QTableView* m_view;
    QTableView* m_fixed;
    int m_count;
};

}  // namespace

void FixColumns(QTableView* view, int count) {
    // A grid that already has an overlay keeps it, and the new count is ignored.
    if (view && count > 0 && !view->findChild<QTableView*>(kFixedName, Qt::FindDirectChildrenOnly))
        new FixedColumns(view, count);
}

void ShowColumnFirst(QTableView* view, int column) {
    if (!view) return;
    QHeaderView* header = view->horizontalHeader();
    if (column < 0 || column >= header->count()) return;
    // The scroll bar's range follows the columns only once the view has laid
    // them out; a grid just filled has not yet.
    QMetaObject::invokeMethod(view, "updateGeometries", Qt::DirectConnection);
    if (view->horizontalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // The section position does not depend on the present scrolling. A column at 300 with 100
        // pixels fixed needs the value 200, which puts it right where the overlay ends. A fixed
        // column gives zero or less, which the scroll bar holds at its minimum.
        view->horizontalScrollBar()->setValue(header->sectionPosition(column) - FixedWidth(view));
        return;
    }
    // Scrolling by columns: the value counts the shown columns before it.
    int shown = 0;
    // Goes by visual order, as the user may have moved columns: at visual place 4 with one hidden
    // column before it, the value is 3.
    for (int v = 0; v < header->visualIndex(column); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) ++shown;
    view->horizontalScrollBar()->setValue(shown);
}

void SelectColumns(QTableView* view, int first, int last) {
    if (!view || !view->model() || !view->selectionModel()) return;
    QAbstractItemModel* model = view->model();
    // Cleared before the checks below, so an empty range or a grid without rows ends with nothing
    // selected.
    view->selectionModel()->clearSelection();
    // Columns 2 to 9 of a five-column model become 2 to 4.
    last = std::min(last, model->columnCount() - 1);
    const int rows = model->rowCount();
    if (first < 0 || first > last || rows == 0) return;
    const QItemSelection columns(model->index(0, first), model->index(rows - 1, last));
    view->selectionModel()->select(columns, QItemSelectionModel::Select);
    // NoUpdate moves the current cell without touching the selection just made; the view's own
    // setCurrentIndex could replace it according to its selection mode.
    view->selectionModel()->setCurrentIndex(model->index(0, first), QItemSelectionModel::NoUpdate);
}

void FirstRowCurrent(QTableView* view) {
    if (!view || !view->model() || view->model()->rowCount() == 0) return;
    // Without a current cell the column is -1, which becomes 0.
    const int column = std::max(view->currentIndex().column(), 0);
    const QModelIndex first = view->model()->index(0, column);
    view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    // Asked for outright, because when the first row is already current nothing changes and the
    // view would not scroll by itself.
    view->scrollTo(first);
}

}  // namespace tq::ui
