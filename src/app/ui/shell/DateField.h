// The date field every form shows a date in: a line of text holding the whole
// date as the user types it ("12/31/2020"), with a calendar to pick from.
// An empty field is no date: where the field allows it (a stored date that may
// be missing), empty loads as empty and reads back as no date; elsewhere an
// emptied or unreadable text goes back to the last date when the field is
// left. Typed texts read as M/d/yyyy, M/d/yy (20yy) or yyyy-MM-dd.
// The field has no meta-object of its own (the forms are built without the
// meta-object compiler): its changes reach a form through OnDateChanged, and
// qobject_cast or findChildren take any line edit for it (use dynamic_cast,
// or findChild with the field's name).
#pragma once

#include <functional>
#include <vector>

#include <QDate>
#include <QLineEdit>

#include "common/OleDateTime.h"

class QCalendarWidget;

namespace tq::ui {

class DateField : public QLineEdit {
public:
    explicit DateField(QWidget* parent = nullptr);
    DateField(const QDate& date, QWidget* parent = nullptr);

    // The date shown (what the text reads as while it is being typed); an
    // invalid QDate when the field is empty.
    QDate date() const;
    // An invalid date empties the field where empty is allowed; elsewhere it
    // is ignored.
    void setDate(const QDate& date);
    bool IsEmpty() const { return !date().isValid(); }

    // The date as stored: Null when empty.
    OleDateTime OleDate() const;
    void SetOleDate(const OleDateTime& date);

    // A field that allows empty starts empty; one that does not starts at
    // 1/1/2000 until a date is set.
    void SetEmptyAllowed(bool allowed);
    bool EmptyAllowed() const { return m_emptyAllowed; }

    // The text the date is shown in ("M/d/yyyy" unless set).
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    void setMinimumDate(const QDate& d) { m_min = d; }
    void setMaximumDate(const QDate& d) { m_max = d; }
    void setDateRange(const QDate& min, const QDate& max) {
        m_min = min;
        m_max = max;
    }
    QDate minimumDate() const { return m_min; }
    QDate maximumDate() const { return m_max; }

    // Called with the new date (invalid for empty) each time the date shown
    // changes, by typing, picking or setDate; not while signals are blocked.
    void OnDateChanged(std::function<void(const QDate&)> handler) { m_handlers.push_back(std::move(handler)); }

    // The date a text reads as (invalid for an empty or unreadable text).
    static QDate Parse(const QString& text, const QString& format = "M/d/yyyy");

    // Opens the calendar at the date shown (the trailing button does this).
    void ShowCalendar();

private:
    void TextEdited();
    void Finished();
    void Announce(const QDate& d);
    bool InRange(const QDate& d) const;

    QString m_format = "M/d/yyyy";
    QDate m_min{100, 1, 1};
    QDate m_max{9999, 12, 31};
    QDate m_last;       // the last date shown and announced
    QDate m_committed;  // the last whole date, restored for an unreadable text
    bool m_emptyAllowed = false;
    bool m_dateSet = false;  // setDate called (the first date is no longer the default)
    std::vector<std::function<void(const QDate&)>> m_handlers;
};

}  // namespace tq::ui
