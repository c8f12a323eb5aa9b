/*
 * Runs the shared input dialogs and turns their answers into the text that callers store. For the
 * one-value dialog, a table row found by form index picks the control, the check on the answer and
 * the effect of Cancel. Both dialogs loop until they have an acceptable answer or a Cancel, and
 * the caller's strings stay untouched while they ask again. Numeric answers pass IsNumeric before
 * any conversion to a whole number.
 */
#include "app/core/shell/InputDialogs.h"

#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tq::app {

namespace {

// Rows are found by their index field, not by position. The kind alone does not settle Cancel:
// indexes 9 and 21 both ask for a year, yet Cancel keeps the target for 9 and empties it for 21.
const InputIndex kIndexes[] = {
    {0, InputKind::Text, CancelWrites::Empty},
    {1, InputKind::Text, CancelWrites::Empty},
    {2, InputKind::NumericText, CancelWrites::Empty},
    {3, InputKind::Text, CancelWrites::Empty},
    {4, InputKind::Text, CancelWrites::Empty},
    {5, InputKind::Years, CancelWrites::Empty},
    {6, InputKind::Text, CancelWrites::Empty},
    {7, InputKind::Text, CancelWrites::Empty},
    {8, InputKind::Years, CancelWrites::Nothing},
    {9, InputKind::Years, CancelWrites::Nothing},
    {10, InputKind::Years, CancelWrites::Nothing},
    {11, InputKind::Years, CancelWrites::Nothing},
    {12, InputKind::Buses, CancelWrites::Zero},
    {13, InputKind::WholeNumberText, CancelWrites::Zero},
    {14, InputKind::Text, CancelWrites::Empty},
    {15, InputKind::Text, CancelWrites::Empty},
    {16, InputKind::List, CancelWrites::ClearsStrInputOnly},
    {17, InputKind::Text, CancelWrites::Empty},
    {18, InputKind::Years, CancelWrites::Nothing},
    {19, InputKind::Text, CancelWrites::Empty},
    {20, InputKind::Text, CancelWrites::Empty},
    {21, InputKind::Years, CancelWrites::Empty},
    {22, InputKind::Text, CancelWrites::Empty},
    {23, InputKind::Text, CancelWrites::Empty},
    {24, InputKind::Text, CancelWrites::Empty},
};

const char* const kNotNumeric = "This field should be numeric value!";

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

// A number as a field may hold it: no hexadecimal, infinity or nan.
bool IsNumeric(const std::string& t) {
    if (!IsNumericText(t)) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    const double v = std::strtod(t.c_str(), nullptr);
    return errno == 0 && std::isfinite(v);
}

// The whole number a numeric text stands for, as text ("12.0" -> "12"); a
// half rounds to the even neighbour ("12.5" -> "12"), as a Long takes it.
std::string WholeNumberText(const std::string& t) {
    // The text must have passed IsNumeric: strtod gives 0 for text it cannot read, and nothing
    // here would report it.
    return std::to_string(std::llrint(std::strtod(t.c_str(), nullptr)));
}

}  // namespace

const InputIndex* FindInputIndex(int formIndex) {
    for (const InputIndex& i : kIndexes)
        if (i.index == formIndex) return &i;
    return nullptr;
}

std::vector<std::string> InputYears() {
    std::vector<std::string> years;
    for (int y = 1990; y <= 2040; ++y) years.push_back(std::to_string(y));
    return years;
}

// Cuts just before the lead byte of the first character too many, so no character is split. With
// count 2, "éab" (four bytes) stops at byte index 3 and returns "éa", three bytes long. A shorter
// text comes back whole.
std::string FirstChars(const std::string& text, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (chars == count) return text.substr(0, i);
        ++chars;
    }
    return text;
}

// The request is taken by value because the loop changes its kind, items and preselected text; the
// caller's copy stays as it was.
bool RunInput1(Prompt& prompt, InputRequest request, std::string& target) {
    const InputIndex* row = FindInputIndex(request.formIndex);
    if (!row) throw std::invalid_argument("No input dialog for index " + std::to_string(request.formIndex) + ".");
    switch (row->kind) {
    case InputKind::Years: {
        request.kind = 1;
        const std::vector<std::string> years = InputYears();
        // The years go behind any items the caller supplied, so such extra choices come first in
        // the list.
        request.items.insert(request.items.end(), years.begin(), years.end());
        break;
    }
    case InputKind::List:
        request.kind = 1;
        break;
    case InputKind::Buses:
        request.kind = 2;
        break;
    default:
        request.kind = 0;
        break;
    }
    for (;;) {
        std::optional<std::string> answer = prompt.Input1(request);
        // A limited text box holds no more than its characters.
        if (answer && request.kind == 0 && request.maxLength > 0)
            answer = FirstChars(*answer, static_cast<std::size_t>(request.maxLength));
        if (!answer) {
            switch (row->cancel) {
            case CancelWrites::Empty: target.clear(); break;
            case CancelWrites::Zero: target = "0"; break;
            case CancelWrites::Nothing:
            // Both cases leave target alone; a caller that sees false still holds its earlier
            // value.
            case CancelWrites::ClearsStrInputOnly: break;
            }
            return false;
        }
        switch (row->kind) {
        case InputKind::Text:
            target = Trim(*answer);
            return true;
        case InputKind::NumericText:
        case InputKind::WholeNumberText:
        case InputKind::Buses: {
            const std::string t = Trim(*answer);
            // The bus list takes digits and the full stop only; a typed text
            // that is no number keeps the dialog open as the numeric box does.
            if (!IsNumeric(t)) {
                prompt.MessageBox(kNotNumeric, MsgButtons::OK, MsgIcon::Information);
                // The dialog opens again with the rejected text, exactly as typed, so that it can
                // be corrected.
                request.preselected = *answer;
                // Inside the switch, continue goes to the enclosing for loop and so shows the
                // dialog again.
                continue;
            }
            // For "12.50", NumericText keeps "12.50" while the other two kinds write "12".
            target = row->kind == InputKind::NumericText ? t : WholeNumberText(t);
            return true;
        }
        case InputKind::Years:
            target = *answer;
            return true;
        case InputKind::List:
            target = Trim(*answer);
            return true;
        }
    }
}

bool RunInput2(Prompt& prompt, const std::vector<std::string>& busIds, const std::vector<std::string>& loadIds,
               std::string& bus, std::string& loadId) {
    for (;;) {
        const auto answer = prompt.Input2(busIds, loadIds);
        if (!answer) {
            bus.clear();
            loadId.clear();
            return false;
        }
        const std::string b = Trim(answer->first);
        // The bus is checked before either output is written, so a rejected answer changes neither
        // bus nor loadId.
        if (!IsNumeric(b)) {
            prompt.MessageBox(kNotNumeric, MsgButtons::OK, MsgIcon::Information);
            continue;
        }
        bus = WholeNumberText(b);
        loadId = answer->second;
        // Counts characters, not bytes, so two accented letters pass without a message. "ABC"
        // brings the message and becomes "AB"; the dialog still ends with OK.
        if (CharacterCount(loadId) >= 3) {
            prompt.MessageBox("Program only takes first two characters for Load ID.", MsgButtons::OK,
                              MsgIcon::Information);
            loadId = FirstChars(loadId, 2);
        }
        return true;
    }
}

}  // namespace tq::app
