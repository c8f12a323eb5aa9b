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

constexpr int kTwipsPerPixel = 15;

template <class View>
void SetTwips(View* view, QHeaderView* header, std::initializer_list<int> leading, int rest) {
    if (!view || !header) return;
    // The widths are the form's own: the last column keeps its width too.
    header->setStretchLastSection(false);
    int c = 0;
    for (int twips : leading) view->setColumnWidth(c++, twips / kTwipsPerPixel);
    if (rest < 0) return;
    for (; c < header->count(); ++c) view->setColumnWidth(c, rest / kTwipsPerPixel);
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

void SetColumnTwips(QTreeView* view, std::initializer_list<int> leading, int rest) {
    SetTwips(view, view ? view->header() : nullptr, leading, rest);
}

void SetColumnTwips(QTableView* view, std::initializer_list<int> leading, int rest) {
    SetTwips(view, view ? view->horizontalHeader() : nullptr, leading, rest);
}

}  // namespace tq::ui
