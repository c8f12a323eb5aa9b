// Which button Enter presses in the application's own forms.
#pragma once

namespace tq::ui {

// Qt makes every push button of a dialog an "auto default" one: the first in
// the focus chain becomes the dialog's default when it shows, and a focused
// button takes Enter. The forms' buttons are pressed by a click, Space or
// their own keys; Enter presses only a button a form makes its default
// itself (a button box's OK). Qt's own dialogs (message, file and input
// boxes) keep their behaviour. Installed once for the application (later
// calls do nothing); needs a QApplication.
void InstallFormButtonRule();

}  // namespace tq::ui
