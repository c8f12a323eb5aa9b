// The up-down arrows beside a box whose number they step.
#pragma once

#include <functional>

class QWidget;

namespace tq::ui {

// A widget named `name` holding two arrow buttons, "up" and "down", side by
// side (or "up" above "down", small, when `stacked`); a click on one calls
// step(true) for "up" and step(false) for "down". The caller places it beside
// its box and does the stepping.
QWidget* MakeUpDownArrows(QWidget* parent, const char* name, std::function<void(bool up)> step,
                          bool stacked = false);

}  // namespace tq::ui
