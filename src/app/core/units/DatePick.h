// The date dialog as a grid cell uses it: the cell's date is offered; the
// picked date comes back, or the cell's own date after Cancel, so that a
// cancelled dialog leaves the cell as it was.
#pragma once

#include <string>

#include "common/OleDateTime.h"

namespace tq::app {

class Prompt;

// label: the dialog's prompt ("Select the starting date of maintenance:").
// A Null or invalid cell date offers 30 December 1899 (date value zero) and
// comes back unchanged on Cancel.
OleDateTime PickCellDate(Prompt& prompt, const std::string& label, const OleDateTime& cell);

}  // namespace tq::app
