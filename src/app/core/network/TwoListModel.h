// The two lists of a membership editor (areas in and out of a region, buses
// in and out of an area, ...): rows move between them; nothing is written
// until the editor saves. Rows keep what they showed when loaded.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

struct ListRow {
    std::string text;
    std::string sub;  // first sub-item (e.g. the region the area belongs to)
    long long key = 0;
    bool selected = false;
    std::vector<std::string> more;  // further sub-items shown after sub
};

class TwoListModel {
public:
    std::vector<ListRow> left;
    std::vector<ListRow> right;

    // ">" / "<": moves the first selected row (in list order) to the end of
    // the other list; nothing when none is selected.
    void MoveFirstSelectedRight() { MoveFirstSelected(left, right); }
    void MoveFirstSelectedLeft() { MoveFirstSelected(right, left); }
    // ">>" / "<<": every row, in list order.
    void MoveAllRight() { MoveAll(left, right); }
    void MoveAllLeft() { MoveAll(right, left); }

    static void MoveFirstSelected(std::vector<ListRow>& from, std::vector<ListRow>& to);
    static void MoveAll(std::vector<ListRow>& from, std::vector<ListRow>& to);
};

}  // namespace tq::app
