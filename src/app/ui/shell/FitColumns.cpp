/*
 * Sets column widths in three ways: grown to their contents, kept as shares of the grid's width,
 * or converted from twips. Only the shares stay in force, through an object that lives as long as
 * the grid and reapplies them on each resize; the other two act once per call.
 */
#include "app/ui/shell/FitColumns.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

namespace tq::ui {

namespace {

// A template because columnWidth and setColumnWidth belong to the tree and table classes, not to
// their common base. With cells needing 80 pixels, a header needing 60 and a column at 70, the
// column becomes 80; one at 100 stays.
template <class View>
void Widen(View* view, QHeaderView* header) {
    if (!view || !header) return;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        // Through the base class, where the size hint is public.
        const int cells = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c);
        const int want = std::max(cells, header->sectionSizeHint(c));
        if (want > view->columnWidth(c)) view->setColumnWidth(c, want);
    }
}

class ColumnShares : public QObject {
public:
    ColumnShares(QTableView* view, std::vector<double> shares, int lessPixels)
        : QObject(view), m_view(view), m_shares(std::move(shares)), m_less(lessPixels) {
        view->installEventFilter(this);
        Apply();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::Resize) Apply();
        return false;
    }

private:
    void Apply() {
        // The view's width includes its frame, row labels and scroll bar, which lessPixels can
        // take off. At 620 wide, less 20, a share of 0.25 gives 150 pixels; fractions are cut, and
        // a grid narrower than lessPixels counts as zero.
        const int width = std::max(0, m_view->width() - m_less);
        for (std::size_t c = 0; c < m_shares.size(); ++c)
            if (m_shares[c] >= 0) m_view->setColumnWidth(static_cast<int>(c), static_cast<int>(width * m_shares[c]));
    }
    QTableView* m_view;
    std::vector<double> m_shares;
    int m_less;
};

}  // namespace

void KeepColumnShares(QTableView* view, std::vector<double> shares, int lessPixels) {
    if (view) new ColumnShares(view, std::move(shares), lessPixels);
}

void WidenColumnsToContents(QTreeView* view) { Widen(view, view ? view->header() : nullptr); }

void WidenColumnsToContents(QTableView* view) { Widen(view, view ? view->horizontalHeader() : nullptr); }

void SetColumnTwips(QTreeWidget* list, std::initializer_list<int> twips) {
    // The last column keeps its width too (it does not stretch to the list's edge).
    list->header()->setStretchLastSection(false);
    int column = 0;
    // Whole division: 1500 twips give 100 pixels, 1000 give 66.
    for (int width : twips) list->setColumnWidth(column++, width / 15);
}

}  // namespace tq::ui
