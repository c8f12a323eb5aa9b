#include "app/ui/shell/FitToScreen.h"

#include <algorithm>

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace tq::ui {

namespace {
// Room the window manager's frame and title bar take.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;
}  // namespace

void FitToScreen(QDialog& dialog, QWidget* content) {
    QLayout* layout = dialog.layout();
    if (!layout || !content) return;
    const QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : dialog.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize room = screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
    const QSize natural = dialog.sizeHint().expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.size());
    if (natural.width() <= room.width() && natural.height() <= room.height()) return;

    auto* scroll = new QScrollArea(&dialog);
    scroll->setObjectName(content->objectName() + "Scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    delete layout->replaceWidget(content, scroll);
    scroll->setWidget(content);

    // The scroll bar of the dimension that is cut takes room of the other.
    const int bar = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool tall = natural.height() > room.height(), wide = natural.width() > room.width();
    QSize size = natural;
    if (tall) size.rwidth() += bar;
    if (wide) size.rheight() += bar;
    // The scroll area gives up exactly what does not fit, so the rest of the
    // dialog keeps its own size and the scroll area is not squeezed by it.
    const QSize want = content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize());
    const QSize over = (size - room).expandedTo(QSize(0, 0));
    scroll->setMinimumSize(std::max(0, want.width() + (tall ? bar : 0) - over.width()),
                           std::max(0, want.height() + (wide ? bar : 0) - over.height()));
    dialog.setMinimumSize(0, 0);
    dialog.resize(size.boundedTo(room));
}

}  // namespace tq::ui
