/*
 * Shows the application's questions as modal Qt windows and turns the answers into plain values. A
 * cancelled dialog comes back as nullopt, except that OpenFilesDialog returns an empty list and
 * MessageBox the button's result. Each window asks Owner for its parent at the moment it opens, so
 * a question raised from inside a dialog stays above that dialog. The file dialogs share
 * QtNameFilters for their filters, and SaveFileDialog adds a confirmation to PickFileDialog. As
 * these are Qt widgets, the calls belong on the GUI thread.
 */
#include "app/ui/shell/QtPrompt.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QVBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "app/core/shell/CaseInputFiles.h"
#include "app/core/shell/PublicText.h"

namespace tq::ui {

namespace {
// std::string text is taken as UTF-8 here, and toStdString gives UTF-8 back.
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Title(const std::string& t) { return t.empty() ? QStringLiteral("Tarvolen") : Q(t); }
// Only digits and the full stop are typed into a bus number (backspace and
// delete edit as usual).
void KeepBusKeys(QComboBox* box) {
    // The box must already be editable: QComboBox passes a validator to its line edit and ignores
    // it when there is none. The pattern also matches an empty text and "1..2", so an accepted
    // text is not yet a number. The box owns the validator.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), box));
}
// The window a prompt belongs to: the modal dialog being shown, when one is,
// so that the prompt stays above the dialog that asked; else the main window.
QWidget* Owner(QWidget* fallback) {
    // Looked up for each prompt and not stored, because the modal dialog changes as dialogs open
    // and close.
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : fallback;
}
// Keeps a box open against everything but its buttons: a request to close
// it before a button was pressed is refused, and Escape is swallowed.
class MustBeAnswered : public QObject {
public:
    explicit MustBeAnswered(QMessageBox& box) : m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // clickedButton is null until a button is pressed. The close that follows a press must
        // pass, or the box could not end.
        if (event->type() == QEvent::Close && !m_box.clickedButton()) {
            event->ignore();
            return true;
        }
        // Matching the Cancel key sequence covers whatever key the platform uses for it. Returning
        // true stops the event before QMessageBox sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    QMessageBox& m_box;
};
}  // namespace

// Reads the parts in pairs of description and patterns. "Text|*.txt;*.csv|Db|*.mdb" gives "Text
// (*.txt *.csv);;Db (*.mdb)", and an empty filter gives an empty string, which sets no filter in
// the file dialogs.
std::string QtNameFilters(const std::string& filter) {
    std::vector<std::string> parts = app::SplitText(filter, '|');
    std::string out;
    // The bound is written i + 1 < size because size - 1 would wrap round for an empty list. A
    // last description without patterns is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i + 1].empty()) continue;
        // The test looks at the output and not at i, so a skipped first pair leaves no leading
        // separator.
        if (!out.empty()) out += ";;";
        std::string patterns = parts[i + 1];
        // Qt separates the patterns inside the brackets by spaces, where the incoming filter uses
        // semicolons.
        for (char& c : patterns)
            if (c == ';') c = ' ';
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

// Maps the icon and the button set to Qt's, runs the box and maps the pressed button back. The
// sets whose name ends in a default set that button explicitly; for most others the choice is left
// to Qt.
app::MsgResult QtPrompt::MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                    const std::string& title) {
    QMessageBox box(Owner(m_parent));
    box.setWindowTitle(Title(title));
    box.setText(Q(text));
    switch (icon) {
        case app::MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case app::MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case app::MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case app::MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case app::MsgIcon::None: break;
    }
    switch (buttons) {
        case app::MsgButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
        case app::MsgButtons::OKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case app::MsgButtons::OKCancelDefaultCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        case app::MsgButtons::YesNoCancelDefaultCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        case app::MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case app::MsgButtons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            break;
        case app::MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case app::MsgButtons::CancelTryContinue:
            // The first of the three, Cancel, is the default.
            box.setStandardButtons(QMessageBox::Cancel);
            box.addButton("Try Again", QMessageBox::AcceptRole);
            box.addButton("Continue", QMessageBox::AcceptRole);
            box.setDefaultButton(QMessageBox::Cancel);
            break;
    }
    // A Yes/No question has no way out but its two buttons: no close box,
    // and closing it (Alt+F4, the window manager) or Escape does nothing.
    // Boxes with Cancel keep the close box and Escape as Cancel.
    MustBeAnswered mustBeAnswered(box);
    if (buttons == app::MsgButtons::YesNo || buttons == app::MsgButtons::YesNoDefaultNo) {
        // CustomizeWindowHint switches off the window system's default decorations, so that
        // leaving out the close button takes effect. The flags are changed before exec because
        // setWindowFlags hides a window that is already shown.
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
        // The filter is declared after box and so is destroyed first; Qt then removes it from the
        // box by itself.
        box.installEventFilter(&mustBeAnswered);
    }
    // exec returns the value of the standard button pressed. OK has no case of its own and comes
    // out through the default, as does closing a box whose only button is OK.
    switch (box.exec()) {
        case QMessageBox::Yes: return app::MsgResult::Yes;
        case QMessageBox::No: return app::MsgResult::No;
        case QMessageBox::Cancel: return app::MsgResult::Cancel;
        default: return app::MsgResult::OK;
    }
}

std::optional<std::string> QtPrompt::InputBox(const std::string& text, const std::string& title,
                                              const std::string& defaultText) {
    bool ok = false;
    QString answer = QInputDialog::getText(Owner(m_parent), Title(title), Q(text), QLineEdit::Normal, Q(defaultText), &ok);
    // The flag, not the text, tells a cancel: an empty answer confirmed with OK is returned as an
    // empty string.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

// Kind 0 asks with a text box and returns early; other kinds go on to a list, editable for kind 2.
// The returned text is what the box holds at OK, so for kind 2 it need not be one of the items.
std::optional<std::string> QtPrompt::Input1(const app::InputRequest& request) {
    // The dialog's caption until its caller sets one.
    const std::string caption = request.caption.empty() ? "Input" : request.caption;
    QInputDialog dialog(Owner(m_parent));
    dialog.setObjectName("frmInput1");
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(request.prompt));
    dialog.setOkButtonText("&OK");
    dialog.setCancelButtonText("&Cancel");
    // The dialog's own widgets by their names: the prompt, the text box (hidden
    // while a list is shown) and the two buttons.
    if (auto* label = dialog.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) label->setObjectName("Label1");
    // Only direct children are searched, which leaves out a line edit nested in another widget.
    // Each lookup is tested, so a widget that Qt has not made is just left unnamed.
    if (auto* text = dialog.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) text->setObjectName("txtParam1");
    if (auto* box = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setObjectName("cmdOK");
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setObjectName("cmdCancel");
    }
    if (request.kind == 0) {
        dialog.setTextValue(Q(request.preselected));
        // A limit of zero or less means none was asked for, and Qt's own stays. QLineEdit cuts a
        // text that is already longer than a new limit.
        if (request.maxLength > 0)
            if (auto* box = dialog.findChild<QLineEdit*>()) box->setMaxLength(request.maxLength);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue().toStdString();
    }
    QStringList items;
    int current = -1;
    for (const std::string& item : request.items) {
        // The size before the append is the index this item will get, and the first match wins.
        // With items 101, 205, 205 and 205 preselected, current becomes 1.
        if (current < 0 && item == request.preselected) current = items.size();
        items << Q(item);
    }
    // A list without entries is still the list, empty.
    if (items.isEmpty()) items << QString();
    // Giving the dialog items makes it show a combo box in place of the text box. The value is set
    // after this, since it has to be found among the items. With items 101 and 205 and 300
    // preselected, kind 2 shows 300 and kind 1 falls back to 101.
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(request.kind == 2);
    // A bus number typed before (shown again after the numeric message) stays
    // in the box as typed.
    if (current < 0 && request.kind == 2 && !request.preselected.empty())
        dialog.setTextValue(Q(request.preselected));
    else
        dialog.setTextValue(items.value(current < 0 ? 0 : current));
    // The combo box is looked up only now because it exists once the items are set. The key filter
    // also needs it to be editable already.
    if (auto* box = dialog.findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        box->setObjectName(request.kind == 2 ? "cmdBusList" : "Combo1");
        if (request.kind == 2) KeepBusKeys(box);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

// Returns the texts standing in both boxes at OK, chosen or typed. Nothing is checked here: with
// empty lists and no typing the result is a pair of empty strings, not nullopt.
std::optional<std::pair<std::string, std::string>> QtPrompt::Input2(const std::vector<std::string>& busIds,
                                                                    const std::vector<std::string>& loadIds) {
    QDialog dialog(Owner(m_parent));
    dialog.setObjectName("frmInput2");
    dialog.setWindowTitle("PSSELoad");
    auto* form = new QFormLayout(&dialog);
    // The boxes and the button row are made without a parent; addRow hands them to the dialog,
    // which deletes them.
    auto* bus = new QComboBox;
    auto* load = new QComboBox;
    for (QComboBox* box : {bus, load}) box->setEditable(true);
    bus->setObjectName("cboBusID");
    load->setObjectName("cboAreaID");
    // This comes after setEditable, without which the validator would have no line edit to act on.
    // The load box takes any text.
    KeepBusKeys(bus);
    for (const std::string& b : busIds) bus->addItem(Q(b));
    for (const std::string& l : loadIds) load->addItem(Q(l));
    form->addRow("BusID:", bus);
    form->addRow("Load ID:", load);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOK");
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The texts are copied out before the dialog and its boxes are destroyed on return.
    return std::make_pair(bus->currentText().toStdString(), load->currentText().toStdString());
}

// A file dialog without a title of its own keeps the system's ("Open", "Save As").
std::optional<std::string> QtPrompt::OpenFileDialog(const std::string& title, const std::string& filter,
                                                    const std::string& initialFolder, const std::string& proposedName) {
    QString start = Q(initialFolder);
    // The folder "/data/c1" and the name "a.mdb" start the dialog at "/data/c1/a.mdb". Without a
    // folder the name stands alone, as a slash in front would point it at the root directory.
    if (!proposedName.empty()) start = start.isEmpty() ? Q(proposedName) : start + "/" + Q(proposedName);
    QString path = QFileDialog::getOpenFileName(Owner(m_parent), Q(title), start, Q(QtNameFilters(filter)));
    // Qt reports a cancelled file dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// The save-style dialog asks nothing about an existing file.
std::optional<std::string> QtPrompt::PickFileDialog(const std::string& title, const std::string& filter,
                                                    const std::string& initialFolder, const std::string& proposedName) {
    QString start = Q(initialFolder);
    if (!proposedName.empty()) start = start.isEmpty() ? Q(proposedName) : start + "/" + Q(proposedName);
    // The option turns off Qt's own question about replacing a file. The path is only returned;
    // nothing is written here, and the file may or may not exist.
    QString path = QFileDialog::getSaveFileName(Owner(m_parent), Q(title), start, Q(QtNameFilters(filter)), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

// PickFileDialog has Qt's replace question turned off, so the confirmation below is the one asked
// here. Refusing it returns nullopt like a cancel; the file dialog is not shown a second time.
std::optional<std::string> QtPrompt::SaveFileDialog(const std::string& title, const std::string& filter,
                                                    const std::string& initialFolder, const std::string& defaultName) {
    auto path = PickFileDialog(title, filter, initialFolder, defaultName);
    // A file the case reads (or one of its logs) is replaced only when the
    // user says so once more; No is the default.
    if (path && !app::ConfirmSaveOverCaseFile(*this, *path)) return std::nullopt;
    return path;
}

// Cancelling gives an empty vector, so callers test for emptiness and not for nullopt.
std::vector<std::string> QtPrompt::OpenFilesDialog(const std::string& title, const std::string& filter,
                                                   const std::string& initialFolder) {
    std::vector<std::string> paths;
    for (const QString& path :
         QFileDialog::getOpenFileNames(Owner(m_parent), Q(title), Q(initialFolder), Q(QtNameFilters(filter))))
        paths.push_back(path.toStdString());
    return paths;
}

std::optional<std::string> QtPrompt::FolderDialog(const std::string& title, const std::string& initialFolder) {
    QString path = QFileDialog::getExistingDirectory(Owner(m_parent), Q(title), Q(initialFolder));
    // An empty path means the user cancelled.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<app::PickedDate> QtPrompt::PickDate(const std::string& label, const app::PickedDate& offered) {
    // "Date Selection": the caller's prompt above the calendar.
    QDialog dialog(Owner(m_parent));
    dialog.setObjectName("AddMaintance");
    dialog.setWindowTitle("Date Selection");
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(label.empty() ? QStringLiteral("Select the date:") : Q(label), &dialog);
    prompt->setObjectName("Label1");
    layout->addWidget(prompt);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName("DTPicker1");
    const QDate start(offered.year, offered.month, offered.day);
    // An impossible date such as 30 February makes an invalid QDate. It is not passed on, and the
    // calendar then stays on today, its own starting value.
    if (start.isValid()) calendar->setSelectedDate(start);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The calendar keeps one date selected, so OK needs no test for a missing choice.
    const QDate picked = calendar->selectedDate();
    return app::PickedDate{picked.year(), picked.month(), picked.day()};
}

std::optional<app::PickedColor> QtPrompt::PickColor(const std::string& title, const app::PickedColor& offered) {
    const QColor picked =
        QColorDialog::getColor(QColor(offered.red, offered.green, offered.blue), Owner(m_parent), Title(title));
    // Qt marks a cancelled colour dialog by an invalid colour. Black is valid, so it is told apart
    // from a cancel.
    if (!picked.isValid()) return std::nullopt;
    return app::PickedColor{picked.red(), picked.green(), picked.blue()};
}

}  // namespace tq::ui
