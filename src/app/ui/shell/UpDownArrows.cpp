/*
 * Builds the arrow pair as one margin-free box owned by the parent: the layout direction follows
 * the stacked flag, and both buttons report through the same step callback.
 */
#include "app/ui/shell/UpDownArrows.h"

#include <QBoxLayout>
#include <QToolButton>
#include <QWidget>

namespace tq::ui {

QWidget* MakeUpDownArrows(QWidget* parent, const char* name, std::function<void(bool up)> step, bool stacked) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* h = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(box);
        arrow->setObjectName(up ? "up" : "down");
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        if (stacked) arrow->setFixedHeight(11);
        h->addWidget(arrow);
        // The connection keeps its own copy of step, which therefore outlives this call and ends
        // with box.
        QObject::connect(arrow, &QToolButton::clicked, box, [step, up] { step(up); });
    }
    return box;
}

}  // namespace tq::ui
