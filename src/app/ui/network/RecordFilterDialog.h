// The record filter dialog (caption "Filter") of the editors' lists: one
// condition, or two joined by AND or OR, on the list's columns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/network/RecordFilter.h"

class QWidget;

namespace tq::app {
class Prompt;
}

namespace tq::ui {

// columns: as the list offers them; values(column): the list a column's
// value is picked from (empty, or a throw: the value is typed). On OK, filter
// becomes the predicate (empty: the filter is removed) and true is returned.
bool AskRecordFilter(QWidget* parent, app::Prompt& prompt, app::RecordKind kind, const std::vector<std::string>& columns,
                     const std::function<std::vector<std::string>(int column)>& values,
                     std::function<bool(const tq::db::Recordset&)>& filter);

}  // namespace tq::ui
