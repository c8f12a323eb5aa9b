// Message boxes, questions, input boxes and file dialogs. Headless logic asks
// through this interface; the desktop application shows the boxes, tests and
// command-line tools answer from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tq::app {

// YesNoDefaultNo: Yes and No with No as the default button, so that Enter
// answers No (the questions before something that cannot be undone);
// OKCancelDefaultCancel and YesNoCancelDefaultCancel likewise preselect Cancel.
enum class MsgButtons {
    OK,
    OKCancel,
    YesNo,
    YesNoCancel,
    YesNoDefaultNo,
    CancelTryContinue,
    OKCancelDefaultCancel,
    YesNoCancelDefaultCancel
};
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK, Cancel, Yes, No };

// What the generic one-value dialog shows: its caption and prompt, and for a
// choice the items with the preselected one. kind: 0 text, 1 list, 2 buses.
// maxLength: the most characters the text box takes (0: no limit).
struct InputRequest {
    int formIndex = 0;
    std::string caption = "Input";
    std::string prompt;
    int kind = 0;
    std::vector<std::string> items;
    std::string preselected;
    int maxLength = 0;
};

// A calendar date as the date dialog gives it.
struct PickedDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const PickedDate&, const PickedDate&) = default;
};

// A colour as the colour dialog gives it: red, green and blue, 0-255 each.
struct PickedColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const PickedColor&, const PickedColor&) = default;
};

class Prompt {
public:
    virtual ~Prompt() = default;

    // Shows text in a box with the given buttons, icon and title (empty: the
    // program's own title) and returns the button pressed.
    virtual MsgResult MessageBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                                 MsgIcon icon = MsgIcon::None, const std::string& title = {}) = 0;

    // A line of text; nullopt when the user cancels.
    virtual std::optional<std::string> InputBox(const std::string& text, const std::string& title = {},
                                                const std::string& defaultText = {}) = 0;

    // filter: "Description|*.ext|Description|*.ext" as the common dialogs take it.
    // Each returns the chosen path, nullopt when the dialog is cancelled.
    // proposedName: the file name the open dialog offers (empty: none).
    virtual std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                                      const std::string& initialFolder = {},
                                                      const std::string& proposedName = {}) = 0;
    virtual std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                                      const std::string& initialFolder = {},
                                                      const std::string& defaultName = {}) = 0;
    virtual std::optional<std::string> FolderDialog(const std::string& title,
                                                    const std::string& initialFolder = {}) = 0;
    // The save-style dialog with which a form picks a file it reads (or
    // creates): any name may be typed, and nothing is asked about a file that
    // exists. The default asks SaveFileDialog.
    virtual std::optional<std::string> PickFileDialog(const std::string& title, const std::string& filter,
                                                      const std::string& initialFolder = {},
                                                      const std::string& proposedName = {});
    // The open dialog that lets several files be chosen: their paths, empty
    // when it is cancelled. The default asks OpenFileDialog once.
    virtual std::vector<std::string> OpenFilesDialog(const std::string& title, const std::string& filter,
                                                     const std::string& initialFolder = {});

    // The generic one-value dialog (see InputDialogs.h): the typed text or the
    // chosen item as shown; nullopt on Cancel. The default asks through
    // InputBox with the preselected item as its default text.
    virtual std::optional<std::string> Input1(const InputRequest& request);
    // The new-load dialog: the bus and load identifier texts as chosen or
    // typed; nullopt on Cancel. The default asks two InputBoxes.
    virtual std::optional<std::pair<std::string, std::string>> Input2(const std::vector<std::string>& busIds,
                                                                      const std::vector<std::string>& loadIds);

    // The date dialog: a calendar captioned `label` with `offered` chosen; the
    // picked date, nullopt on Cancel (or the close box). The default asks an
    // InputBox for m/d/yyyy and gives nullopt for a text that is no date.
    virtual std::optional<PickedDate> PickDate(const std::string& label, const PickedDate& offered);

    // The colour dialog captioned `title` with `offered` chosen; the picked
    // colour, nullopt on Cancel. The default has no dialog and cancels.
    virtual std::optional<PickedColor> PickColor(const std::string& title, const PickedColor& offered);

    // A Yes/No question; true for Yes.
    bool Question(const std::string& text, MsgIcon icon = MsgIcon::Question, const std::string& title = {}) {
        return MessageBox(text, MsgButtons::YesNo, icon, title) == MsgResult::Yes;
    }
};

// What a scripted prompt was asked to show.
struct ShownPrompt {
    // PickFile: the save-style dialog that asks nothing about an existing file.
    enum class Kind { Message, Input, OpenFile, SaveFile, PickFile, Folder, Date, Color };
    Kind kind = Kind::Message;
    std::string text;  // message text, input-box text or dialog title
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    std::string title;
    std::string proposedName;  // OpenFile: the file name the dialog offered; Input: its default answer
    std::string folder;        // file and folder dialogs: the folder they start in
    std::string filter;        // OpenFile: the dialog's filter
};

// Answers from a queue and records everything shown. A box with only an OK
// button needs no scripted answer. Any other prompt takes the next queued
// answer of its kind; when none is queued it throws std::logic_error naming
// the prompt, so an unexpected question fails the caller loudly.
class ScriptedPrompt : public Prompt {
public:
    void QueueAnswer(MsgResult answer) { m_answers.push_back(answer); }
    // nullopt: the user cancels.
    void QueueText(std::optional<std::string> text) { m_texts.push_back(std::move(text)); }
    void QueuePath(std::optional<std::string> path) { m_paths.push_back(std::move(path)); }
    void QueueDate(std::optional<PickedDate> date) { m_dates.push_back(date); }
    void QueueColor(std::optional<PickedColor> color) { m_colors.push_back(color); }

    const std::vector<ShownPrompt>& Shown() const { return m_shown; }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> Messages() const;
    // Answers still queued (a test can check all were used).
    std::size_t PendingAnswers() const {
        return m_answers.size() + m_texts.size() + m_paths.size() + m_dates.size() + m_colors.size();
    }
    void ClearShown() { m_shown.clear(); }

    MsgResult MessageBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                         MsgIcon icon = MsgIcon::None, const std::string& title = {}) override;
    std::optional<std::string> InputBox(const std::string& text, const std::string& title = {},
                                        const std::string& defaultText = {}) override;
    std::optional<std::string> OpenFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder = {},
                                              const std::string& proposedName = {}) override;
    std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder = {},
                                              const std::string& defaultName = {}) override;
    std::optional<std::string> FolderDialog(const std::string& title, const std::string& initialFolder = {}) override;
    std::optional<std::string> PickFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder = {},
                                              const std::string& proposedName = {}) override;
    std::optional<PickedDate> PickDate(const std::string& label, const PickedDate& offered) override;
    std::optional<PickedColor> PickColor(const std::string& title, const PickedColor& offered) override;

private:
    std::optional<std::string> NextPath(ShownPrompt::Kind kind, const std::string& title, const std::string& folder);

    std::deque<MsgResult> m_answers;
    std::deque<std::optional<std::string>> m_texts;
    std::deque<std::optional<std::string>> m_paths;
    std::deque<std::optional<PickedDate>> m_dates;
    std::deque<std::optional<PickedColor>> m_colors;
    std::vector<ShownPrompt> m_shown;
};

// A prompt without a window: each box's text goes to the sink, questions are
// answered No (Cancel where there is no No) and dialogs are cancelled.
class HeadlessPrompt : public Prompt {
public:
    explicit HeadlessPrompt(std::function<void(const std::string&)> sink) : m_sink(std::move(sink)) {}
    MsgResult MessageBox(const std::string& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                         const std::string& title = {}) override;
    std::optional<std::string> InputBox(const std::string&, const std::string& = {}, const std::string& = {}) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string& = {},
                                              const std::string& = {}) override {
        return std::nullopt;
    }
    std::optional<PickedDate> PickDate(const std::string&, const PickedDate&) override { return std::nullopt; }
    std::optional<PickedColor> PickColor(const std::string&, const PickedColor&) override { return std::nullopt; }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string& = {},
                                              const std::string& = {}) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string& = {}) override { return std::nullopt; }

private:
    std::function<void(const std::string&)> m_sink;
};

}  // namespace tq::app
