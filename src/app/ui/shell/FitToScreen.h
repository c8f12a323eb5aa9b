// Forms on a laptop screen: a dialog taller or wider than the screen's
// available area scrolls its content inside and keeps its buttons visible.
#pragma once

class QDialog;
class QWidget;

namespace tq::ui {

// Call once the dialog is built, before it is shown. When the dialog's
// natural size does not fit the available area of its screen (less the
// window frame), `content` (a widget of the dialog's top layout, not the
// button row) moves into a scroll area in its place and the dialog is sized
// to fit; otherwise nothing changes.
void FitToScreen(QDialog& dialog, QWidget* content);

}  // namespace tq::ui
