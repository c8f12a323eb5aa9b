// Finding and typing into the date fields of a form.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include "app/ui/shell/DateField.h"

namespace tq::test {

// A form's date field by its name; null when the line edit of that name is
// no date field.
inline ui::DateField* DateFieldNamed(const QObject* form, const char* name) {
    return dynamic_cast<ui::DateField*>(form->findChild<QLineEdit*>(name));
}

// Types `text` over the whole of a date field (an empty text deletes it)
// and leaves it.
inline void TypeDate(ui::DateField* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    emit field->editingFinished();
}

}  // namespace tq::test
