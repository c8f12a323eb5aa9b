// The key filter of a grid's in-place editor, as the grids' floating text
// box filters its keys.
#pragma once

class QAbstractItemView;

namespace tq::ui {

// A cell takes only digits, letters, "-", "." and "/" (besides the editing
// keys); other typed characters are dropped. editorName, when given, names
// the floating editor.
void AcceptCellKeys(QAbstractItemView* grid, const char* editorName = nullptr);

}  // namespace tq::ui
