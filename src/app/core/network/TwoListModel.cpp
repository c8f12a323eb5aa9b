/*
 * Moves rows between two vectors, appending them to the target's end and clearing their selection
 * on the way.
 */
#include "app/core/network/TwoListModel.h"

#include <algorithm>

namespace tq::app {

void TwoListModel::MoveFirstSelected(std::vector<ListRow>& from, std::vector<ListRow>& to) {
    const auto it = std::find_if(from.begin(), from.end(), [](const ListRow& r) { return r.selected; });
    if (it == from.end()) return;
    // Taken out before the erase, which invalidates the iterator and shifts later rows down.
    ListRow row = *it;
    row.selected = false;
    from.erase(it);
    to.push_back(std::move(row));
}

void TwoListModel::MoveAll(std::vector<ListRow>& from, std::vector<ListRow>& to) {
    to.reserve(to.size() + from.size());
    for (ListRow& r : from) {
        r.selected = false;
        to.push_back(std::move(r));
    }
    from.clear();
}

}  // namespace tq::app
