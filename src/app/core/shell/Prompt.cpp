/*
 * Answers prompts without a user. HeadlessPrompt passes the text to its sink, if one is set, and
 * picks a fixed answer from the set of buttons. ScriptedPrompt records each prompt in m_shown and
 * then takes its reply from the front of one of three queues, for message boxes, input boxes and
 * paths, so replies must be queued in the order the prompts come. Recording comes first, so a
 * prompt that throws for want of a reply is still in the record.
 */
#include "app/core/shell/Prompt.h"

#include <stdexcept>

namespace tq::app {

MsgResult HeadlessPrompt::MessageBox(const std::string& text, MsgButtons buttons, MsgIcon, const std::string&) {
    if (m_sink) m_sink(text);
    switch (buttons) {
        case MsgButtons::OK: return MsgResult::OK;
        case MsgButtons::OKCancel: return MsgResult::Cancel;
        // This also takes the button sets whose default is Cancel. A caller must therefore expect
        // No from them: the RAW import stops on it, but the EPC import reads it as append and goes
        // on to the file dialog.
        default: return MsgResult::No;
    }
}

std::vector<std::string> ScriptedPrompt::Messages() const {
    std::vector<std::string> texts;
    for (const auto& s : m_shown)
        if (s.kind == ShownPrompt::Kind::Message) texts.push_back(s.text);
    return texts;
}

MsgResult ScriptedPrompt::MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                     const std::string& title) {
    m_shown.push_back({ShownPrompt::Kind::Message, text, buttons, icon, title});
    // A box with only an OK button uses up no scripted answer, so the queue holds replies to real
    // questions only.
    if (buttons == MsgButtons::OK) return MsgResult::OK;
    if (m_answers.empty())
        throw std::logic_error("No scripted answer for the message box \"" + text + "\"");
    MsgResult answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::InputBox(const std::string& text, const std::string& title,
                                                    const std::string&) {
    m_shown.push_back({ShownPrompt::Kind::Input, text, MsgButtons::OKCancel, MsgIcon::None, title});
    if (m_texts.empty()) throw std::logic_error("No scripted text for the input box \"" + text + "\"");
    auto answer = std::move(m_texts.front());
    m_texts.pop_front();
    return answer;
}

// Open, save and folder dialogs share this one queue of paths, so a script mixing them must list
// the paths in call order across all three kinds.
std::optional<std::string> ScriptedPrompt::NextPath(ShownPrompt::Kind kind, const std::string& title) {
    m_shown.push_back({kind, title, MsgButtons::OKCancel, MsgIcon::None, title});
    if (m_paths.empty()) throw std::logic_error("No scripted path for the dialog \"" + title + "\"");
    auto answer = std::move(m_paths.front());
    m_paths.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompt::OpenFileDialog(const std::string& title, const std::string&,
                                                          const std::string&) {
    return NextPath(ShownPrompt::Kind::OpenFile, title);
}

std::optional<std::string> ScriptedPrompt::SaveFileDialog(const std::string& title, const std::string&,
                                                          const std::string&, const std::string&) {
    return NextPath(ShownPrompt::Kind::SaveFile, title);
}

std::optional<std::string> ScriptedPrompt::FolderDialog(const std::string& title, const std::string&) {
    return NextPath(ShownPrompt::Kind::Folder, title);
}

}  // namespace tq::app
