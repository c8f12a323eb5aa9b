// The date dialog as a grid cell uses it: the cell's date is offered, or for
// a cell without a date the study start (today when the case has none); the
// picked date comes back, nothing after Cancel, so that a cancelled dialog
// writes nothing and leaves the cell as it was.
#pragma once

#include <optional>
#include <string>

#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

class Prompt;

// label: the dialog's prompt ("Select the starting date of maintenance:").
std::optional<OleDateTime> PickCellDate(Prompt& prompt, tq::db::Connection& db, const std::string& label,
                                        const OleDateTime& cell);

}  // namespace tq::app
