// The generic input dialogs the editors share. The one-value dialog is
// driven by an index naming the caller's field: the index decides the input
// (text, a year, an item of a list, a bus), the checks OK makes, and what
// Cancel writes into the caller's target. The new-load dialog asks for a bus
// and a load identifier.
//
//   std::string inparam;
//   RunInput1(prompt, {9, "Add Year", "Year:"}, inparam);  // years 1990-2040
#pragma once

#include <string>
#include <vector>

namespace tq::app {

class Prompt;
struct InputRequest;

enum class InputKind { Text, NumericText, WholeNumberText, Years, List, Buses };
enum class CancelWrites { Empty, Nothing, Zero, ClearsStrInputOnly };

// The first `count` characters of a UTF-8 text (whole characters).
std::string FirstChars(const std::string& text, std::size_t count);

struct InputIndex {
    int index;
    InputKind kind;
    CancelWrites cancel;
};

// The row of the index table; nullptr for an index no caller uses.
const InputIndex* FindInputIndex(int formIndex);
// "1990" .. "2040".
std::vector<std::string> InputYears();

// Shows the dialog and writes the answer into target as the index says.
// Returns true on OK. Text answers are trimmed; list and year answers are
// taken as shown (index 16 trimmed). Indexes 2 and 13 keep the dialog open
// with "This field should be numeric value!" until a number or Cancel; 12 and
// 13 write a whole number. Throws std::invalid_argument for an unknown index.
bool RunInput1(Prompt& prompt, InputRequest request, std::string& target);

// The new-load dialog: on OK, bus becomes the whole-number text of the
// chosen bus, a half to the even neighbour (a text that is no number keeps the dialog open with
// "This field should be numeric value!"), loadId its first two characters
// ("Program only takes first two characters for Load ID." when longer). On
// Cancel both become empty. Returns true on OK.
bool RunInput2(Prompt& prompt, const std::vector<std::string>& busIds, const std::vector<std::string>& loadIds,
               std::string& bus, std::string& loadId);

}  // namespace tq::app
