/*
 * Keeps a typed date in step with its form through two dates: the committed one, restored when the
 * text cannot be used, and the last announced one, which stops repeats. Typing announces a
 * readable date without committing it; leaving the field or calling setDate commits, rewrites the
 * text in the display format and announces. The calendar goes through setDate as well.
 */
#include "app/ui/shell/DateField.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QDialog>
#include <QStyle>
#include <QVBoxLayout>

namespace tq::ui {

DateField::DateField(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText("");
    QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName("pickDate");
    connect(pick, &QAction::triggered, this, [this] { ShowCalendar(); });
    // textEdited comes from the user's typing and not from setText, so the rewrites done in this
    // class do not come back as typing.
    connect(this, &QLineEdit::textEdited, this, [this] { TextEdited(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { Finished(); });
    m_committed = m_last = QDate(2000, 1, 1);
    setText(QLocale::c().toString(m_committed, m_format));
}

void DateField::SetEmptyAllowed(bool allowed) {
    m_emptyAllowed = allowed;
    // The default date is cleared only while no setDate call has been made. m_last is cleared
    // along with it, so the change is not announced.
    if (allowed && !m_dateSet) {
        m_committed = m_last = QDate();
        setText(QString());
    }
}

DateField::DateField(const QDate& date, QWidget* parent) : DateField(parent) { setDate(date); }

// Both patterns come before format, which serves only texts that neither matches. "1/2/24" gives
// January 2, 2024; "2024-01-02 10:30" gives the same day, its time dropped. An impossible day such
// as "2/30/2024" matches but yields an invalid QDate.
QDate DateField::Parse(const QString& text, const QString& format) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression us(R"(^(\d{1,2})\s*/\s*(\d{1,2})\s*/\s*(\d{2}|\d{4})$)");
    static const QRegularExpression iso(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T].*)?$)");
    if (const auto m = us.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2) year += 2000;
        return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
    }
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return QLocale::c().toDate(t, format);
}

bool DateField::InRange(const QDate& d) const { return d.isValid() && d >= m_min && d <= m_max; }

// A half-typed or out-of-range text reads as the committed date, so callers do not see an invalid
// date unless the field may be empty.
QDate DateField::date() const {
    const QString t = text().trimmed();
    if (t.isEmpty()) return m_emptyAllowed ? QDate() : m_committed;
    const QDate d = Parse(t, m_format);
    return InRange(d) ? d : m_committed;
}

void DateField::setDate(const QDate& d) {
    m_dateSet = true;
    if (!d.isValid()) {
        if (!m_emptyAllowed) return;
        m_committed = QDate();
        setText(QString());
    } else {
        // A date outside the range is moved to the nearer limit, whereas a typed one outside it is
        // refused.
        const QDate kept = d < m_min ? m_min : d > m_max ? m_max : d;
        m_committed = kept;
        setText(QLocale::c().toString(kept, m_format));
    }
    Announce(date());
}

OleDateTime DateField::OleDate() const {
    const QDate d = date();
    return d.isValid() ? OleDateTime(d.year(), d.month(), d.day()) : OleDateTime::Null();
}

void DateField::SetOleDate(const OleDateTime& d) {
    setDate(d.IsValid() ? QDate(d.GetYear(), d.GetMonth(), d.GetDay()) : QDate());
}

void DateField::setDisplayFormat(const QString& format) {
    m_format = format;
    // The text is rewritten only if it still reads as the committed date, so an edit in progress
    // is left alone.
    if (m_committed.isValid() && Parse(text(), m_format) == m_committed)
        setText(QLocale::c().toString(m_committed, m_format));
}

void DateField::TextEdited() {
    const QString t = text().trimmed();
    if (t.isEmpty() && m_emptyAllowed) {
        Announce(QDate());
        return;
    }
    // While typing, a two-digit year is a year still being typed ("12/31/20"
    // on the way to "12/31/2024"): only a four-digit year is told.
    static const QRegularExpression shortYear(R"(/\s*\d{1,2}$)");
    if (shortYear.match(t).hasMatch()) return;
    const QDate d = Parse(t, m_format);
    // m_committed stays as it was. With 1/1/2000 committed, typing "12/31/2024" announces that
    // date; cutting it to "12/31/" and leaving the field restores 1/1/2000, and Finished announces
    // it again.
    if (InRange(d)) Announce(d);
}

void DateField::Finished() {
    const QString t = text().trimmed();
    if (t.isEmpty() && m_emptyAllowed) {
        m_committed = QDate();
        Announce(QDate());
        return;
    }
    const QDate d = Parse(t, m_format);
    // Here a two-digit year counts as complete: "12/31/20" becomes "12/31/2020".
    if (InRange(d)) {
        m_committed = d;
        setText(QLocale::c().toString(d, m_format));
    } else {
        // An unreadable text gives the last whole date back.
        setText(m_committed.isValid() ? QLocale::c().toString(m_committed, m_format) : QString());
    }
    Announce(date());
}

void DateField::Announce(const QDate& d) {
    if (d == m_last) return;
    // Set before the handlers run, so a handler that sets the same date again ends at the check
    // above. It is also set while signals are blocked, so that change is not told later.
    m_last = d;
    if (signalsBlocked()) return;  // as a QSignalBlocker silences a signal
    // Iterating a copy lets a handler register another one without upsetting the loop.
    const auto handlers = m_handlers;
    for (const auto& h : handlers) h(d);
}

void DateField::ShowCalendar() {
    QDialog popup(this, Qt::Popup);
    auto* layout = new QVBoxLayout(&popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* calendar = new QCalendarWidget(&popup);
    calendar->setObjectName("calendar");
    calendar->setDateRange(m_min, m_max);
    const QDate shown = date();
    calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    layout->addWidget(calendar);
    // Capturing the local popup by reference holds because exec() below returns before popup goes
    // out of scope.
    connect(calendar, &QCalendarWidget::clicked, &popup, [&](const QDate& d) {
        setDate(d);
        popup.accept();
    });
    connect(calendar, &QCalendarWidget::activated, &popup, [&](const QDate& d) {
        setDate(d);
        popup.accept();
    });
    popup.move(mapToGlobal(QPoint(0, height())));
    popup.exec();
}

}  // namespace tq::ui
