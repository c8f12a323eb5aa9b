/*
 * Answers prompts in three ways: the Prompt defaults build richer dialogs from simpler ones, the
 * scripted prompt plays back queued answers, and the headless prompt declines questions. Scripted
 * calls first append an entry to m_shown and then take the front of the queue for that kind of
 * answer, so answers must be queued in the order such prompts appear. File, save, pick and folder
 * dialogs share one queue of paths. A nullopt stands for a cancel.
 */
#include "app/prompt/Prompt.h"

#include <cstdio>
#include <stdexcept>

namespace tq::app {

MsgResult HeadlessPrompt::MessageBox(const std::string& text, MsgButtons buttons, MsgIcon, const std::string&) {
    // Calling an empty std::function would throw, so without a sink the text is dropped.
    if (m_sink) m_sink(text);
    switch (buttons) {
        case MsgButtons::OK: return MsgResult::OK;
        case MsgButtons::OKCancel:
        case MsgButtons::OKCancelDefaultCancel: return MsgResult::Cancel;
        default: return MsgResult::No;
    }
}

// Items, kind and maxLength do not reach the InputBox, so a caller may get back text that is not
// among the items.
std::optional<std::string> Prompt::Input1(const InputRequest& request) {
    return InputBox(request.prompt, request.caption, request.preselected);
}

// Cancelling the first box skips the second, and cancelling either discards both, so a caller gets
// a full pair or nothing. An empty list offers an empty default, since front on an empty vector is
// undefined.
std::optional<std::pair<std::string, std::string>> Prompt::Input2(const std::vector<std::string>& busIds,
                                                                  const std::vector<std::string>& loadIds) {
    const std::optional<std::string> bus = InputBox("BusID:", "PSSELoad", busIds.empty() ? "" : busIds.front());
    if (!bus) return std::nullopt;
    const std::optional<std::string> load = InputBox("Load ID:", "PSSELoad", loadIds.empty() ? "" : loadIds.front());
    if (!load) return std::nullopt;
    return std::make_pair(*bus, *load);
}

std::vector<std::string> ScriptedPrompt::Messages() const {
    std::vector<std::string> texts;
    for (const auto& s : m_shown)
        if (s.kind == ShownPrompt::Kind::Message) texts.push_back(s.text);
    return texts;
}

MsgResult ScriptedPrompt::MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                     const std::string& title) {
    // Recorded before the throw below, so an unanswered prompt is the last entry in m_shown.
    m_shown.push_back({ShownPrompt::Kind::Message, text, buttons, icon, title, {}, {}});
    // Returns before the queue is touched, so an OK box between two questions does not shift their
    // answers.
    if (buttons == MsgButtons::OK) return MsgResult::OK;
    if (m_answers.empty())
        throw std::logic_error("No scripted answer for the message box \"" + text + "\"");
    MsgResult answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::InputBox(const std::string& text, const std::string& title,
                                                    const std::string& defaultText) {
    m_shown.push_back({ShownPrompt::Kind::Input, text, MsgButtons::OKCancel, MsgIcon::None, title, defaultText, {}});
    if (m_texts.empty()) throw std::logic_error("No scripted text for the input box \"" + text + "\"");
    auto answer = std::move(m_texts.front());
    m_texts.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::NextPath(ShownPrompt::Kind kind, const std::string& title,
                                                    const std::string& folder) {
    m_shown.push_back({kind, title, MsgButtons::OKCancel, MsgIcon::None, title, {}, folder});
    if (m_paths.empty()) throw std::logic_error("No scripted path for the dialog \"" + title + "\"");
    auto answer = std::move(m_paths.front());
    m_paths.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::OpenFileDialog(const std::string& title, const std::string& filter,
                                                          const std::string& initialFolder,
                                                          const std::string& proposedName) {
    auto answer = NextPath(ShownPrompt::Kind::OpenFile, title, initialFolder);
    // The last entry is the one NextPath has just appended. When NextPath throws, these lines are
    // skipped and that entry keeps an empty proposedName and filter.
    m_shown.back().proposedName = proposedName;
    m_shown.back().filter = filter;
    return answer;
}

std::optional<PickedDate> ScriptedPrompt::PickDate(const std::string& label, const PickedDate& offered) {
    m_shown.push_back({ShownPrompt::Kind::Date, label, MsgButtons::OKCancel, MsgIcon::None, label, {}, {}});
    if (m_dates.empty())
        throw std::logic_error("No scripted date for the date dialog \"" + label + "\"");
    auto answer = m_dates.front();
    m_dates.pop_front();
    return answer;
}

std::optional<PickedColor> ScriptedPrompt::PickColor(const std::string& title, const PickedColor&) {
    m_shown.push_back({ShownPrompt::Kind::Color, title, MsgButtons::OKCancel, MsgIcon::None, title, {}, {}});
    if (m_colors.empty()) throw std::logic_error("No scripted colour for the colour dialog \"" + title + "\"");
    auto answer = m_colors.front();
    m_colors.pop_front();
    return answer;
}

std::optional<PickedColor> Prompt::PickColor(const std::string&, const PickedColor&) { return std::nullopt; }

std::optional<std::string> Prompt::PickFileDialog(const std::string& title, const std::string& filter,
                                                  const std::string& initialFolder, const std::string& proposedName) {
    return SaveFileDialog(title, filter, initialFolder, proposedName);
}

std::vector<std::string> Prompt::OpenFilesDialog(const std::string& title, const std::string& filter,
                                                 const std::string& initialFolder) {
    const auto path = OpenFileDialog(title, filter, initialFolder);
    if (!path) return {};
    return {*path};
}

std::optional<PickedDate> Prompt::PickDate(const std::string& label, const PickedDate& offered) {
    const std::string shown = std::to_string(offered.month) + "/" + std::to_string(offered.day) + "/" +
                              std::to_string(offered.year);
    const auto text = InputBox(label, label, shown);
    if (!text) return std::nullopt;
    PickedDate date;
    char slash1 = 0, slash2 = 0;
    int consumed = 0;
    // %n stores the number of characters read but does not count towards the result, so five means
    // three numbers and two separators. Comparing consumed with the length rejects trailing text:
    // "3/7/2024x" stops at 8 of 9 characters.
    if (std::sscanf(text->c_str(), "%d%c%d%c%d%n", &date.month, &slash1, &date.day, &slash2, &date.year,
                    &consumed) != 5 ||
        slash1 != '/' || slash2 != '/' || static_cast<std::size_t>(consumed) != text->size())
        return std::nullopt;
    // February has 29 here so that a leap day passes the range test; the leap year is checked
    // afterwards.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays, and || stops at the first true test, so month
    // 13 does not read past the table. Two-digit years are refused: 3/7/24 gives nullopt.
    if (date.year < 100 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > kDays[date.month - 1])
        return std::nullopt;
    // 2000 divides by 400 and is a leap year; 1900 divides by 100 but not by 400, so 2/29/1900 is
    // refused.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    if (date.month == 2 && date.day == 29 && !leap) return std::nullopt;
    return date;
}

std::optional<std::string> ScriptedPrompt::SaveFileDialog(const std::string& title, const std::string&,
                                                          const std::string& initialFolder,
                                                          const std::string& defaultName) {
    auto answer = NextPath(ShownPrompt::Kind::SaveFile, title, initialFolder);
    m_shown.back().proposedName = defaultName;
    return answer;
}

// Without this override the default would go through SaveFileDialog and be recorded as SaveFile
// rather than PickFile.
std::optional<std::string> ScriptedPrompt::PickFileDialog(const std::string& title, const std::string&,
                                                          const std::string& initialFolder,
                                                          const std::string& proposedName) {
    auto answer = NextPath(ShownPrompt::Kind::PickFile, title, initialFolder);
    m_shown.back().proposedName = proposedName;
    return answer;
}

std::optional<std::string> ScriptedPrompt::FolderDialog(const std::string& title, const std::string& initialFolder) {
    return NextPath(ShownPrompt::Kind::Folder, title, initialFolder);
}

}  // namespace tq::app
