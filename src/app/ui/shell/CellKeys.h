// The key filter of a grid's in-place editor, as the grids' floating text
// box filters its keys.
#pragma once

class QAbstractItemView;

namespace tq::ui {

// A cell takes only digits, letters, "-", "." and "/" (besides the editing
// keys); other typed characters are dropped. editorName, when given, names
// the floating editor. With textBoxKeys the editor also drops Enter and
// Escape, as a text box laid over the grid does: its text goes back into the
// cell when it loses the focus or the current cell changes.
void AcceptCellKeys(QAbstractItemView* grid, const char* editorName = nullptr, bool textBoxKeys = false);

}  // namespace tq::ui
