/*
 * Passes a starting date to the prompt's date picker as year, month and day, and builds the date
 * it returns from the three parts picked.
 */
#include "app/core/units/DatePick.h"

#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

namespace {

// The date a dialog opens on for a cell without one.
OleDateTime StudyStartOrToday(tq::db::Connection& db) {
    const tq::db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 11");
    // A Null value is made an invalid date, so it ends at today through the same check as text
    // that gives no valid date.
    const OleDateTime start = v.IsNull() ? OleDateTime::Invalid() : ParseDateText(v.AsText());
    return start.IsValid() ? start : Today();
}

}  // namespace

std::optional<OleDateTime> PickCellDate(Prompt& prompt, tq::db::Connection& db, const std::string& label,
                                        const OleDateTime& cell) {
    const OleDateTime shown = cell.IsValid() ? cell : StudyStartOrToday(db);
    const std::optional<PickedDate> picked =
        prompt.PickDate(label, PickedDate{shown.GetYear(), shown.GetMonth(), shown.GetDay()});
    if (!picked) return std::nullopt;
    return OleDateTime(picked->year, picked->month, picked->day);
}

}  // namespace tq::app
