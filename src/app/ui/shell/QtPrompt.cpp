#include "app/ui/shell/QtPrompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "app/core/shell/PublicText.h"

namespace tq::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Title(const std::string& t) { return t.empty() ? QStringLiteral("Tarvolen") : Q(t); }
}  // namespace

std::string QtNameFilters(const std::string& filter) {
    std::vector<std::string> parts = app::SplitText(filter, '|');
    std::string out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i + 1].empty()) continue;
        if (!out.empty()) out += ";;";
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}

app::MsgResult QtPrompt::MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                    const std::string& title) {
    QMessageBox box(m_parent);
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
        case app::MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case app::MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return app::MsgResult::Yes;
        case QMessageBox::No: return app::MsgResult::No;
        case QMessageBox::Cancel: return app::MsgResult::Cancel;
        default: return buttons == app::MsgButtons::YesNo ? app::MsgResult::No : app::MsgResult::OK;
    }
}

std::optional<std::string> QtPrompt::InputBox(const std::string& text, const std::string& title,
                                              const std::string& defaultText) {
    bool ok = false;
    QString answer = QInputDialog::getText(m_parent, Title(title), Q(text), QLineEdit::Normal, Q(defaultText), &ok);
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

std::optional<std::string> QtPrompt::OpenFileDialog(const std::string& title, const std::string& filter,
                                                    const std::string& initialFolder) {
    QString path = QFileDialog::getOpenFileName(m_parent, Title(title), Q(initialFolder), Q(QtNameFilters(filter)));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPrompt::SaveFileDialog(const std::string& title, const std::string& filter,
                                                    const std::string& initialFolder, const std::string& defaultName) {
    QString start = Q(initialFolder);
    if (!defaultName.empty()) start = start.isEmpty() ? Q(defaultName) : start + "/" + Q(defaultName);
    QString path = QFileDialog::getSaveFileName(m_parent, Title(title), start, Q(QtNameFilters(filter)));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtPrompt::FolderDialog(const std::string& title, const std::string& initialFolder) {
    QString path = QFileDialog::getExistingDirectory(m_parent, Title(title), Q(initialFolder));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace tq::ui
