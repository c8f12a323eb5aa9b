#include "app/core/units/DatePick.h"

#include "app/prompt/Prompt.h"

namespace tq::app {

OleDateTime PickCellDate(Prompt& prompt, const std::string& label, const OleDateTime& cell) {
    PickedDate offered{1899, 12, 30};
    if (cell.IsValid()) offered = {cell.GetYear(), cell.GetMonth(), cell.GetDay()};
    const std::optional<PickedDate> picked = prompt.PickDate(label, offered);
    if (!picked) return cell;
    return OleDateTime(picked->year, picked->month, picked->day);
}

}  // namespace tq::app
