/*
 * Asks for one or two conditions on a record list's columns and turns them into a predicate over a
 * recordset. Each condition takes a column, an operator and a value, and the value comes from
 * either a text box or a pick list in the same grid cell. Choosing a column decides which of the
 * two is used and records it in picked, which the OK handler reads later. The handlers capture
 * locals by reference, which holds because exec() keeps the function running until the dialog
 * closes.
 */
#include "app/ui/network/RecordFilterDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"

namespace tq::ui {

// Cancel returns false and leaves filter untouched. "Remove Filter" returns true with an empty
// filter, so a caller must test the function before calling it.
bool AskRecordFilter(QWidget* parent, app::Prompt& prompt, app::RecordKind kind, const std::vector<std::string>& columnNames,
                     const std::function<std::vector<std::string>(int column)>& valuesOf,
                     std::function<bool(const tq::db::Recordset&)>& filter) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Filter");
    dialog.setObjectName("frmRSFilter");
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel("Column Name"), 0, 0);
    grid->addWidget(new QLabel("Condition"), 0, 1);
    grid->addWidget(new QLabel("Content"), 0, 2);
    QComboBox* columns[2];
    QComboBox* operators[2];
    QLineEdit* texts[2];
    QComboBox* lists[2];
    bool picked[2] = {false, false};  // the value comes from the list
    for (int i = 0; i < 2; ++i) {
        columns[i] = new QComboBox;
        // The second condition is optional, so its boxes start with a blank entry. That shifts its
        // column numbers by one.
        if (i == 1) columns[i]->addItem("");
        for (const std::string& c : columnNames) columns[i]->addItem(Q(c));
        operators[i] = new QComboBox;
        if (i == 1) operators[i]->addItem("");
        for (const std::string& o : app::RecordFilterOperators()) operators[i]->addItem(Q(o));
        texts[i] = new QLineEdit;
        lists[i] = new QComboBox;
        lists[i]->hide();
        columns[i]->setObjectName(i == 0 ? "Combo1" : "Combo3");
        operators[i]->setObjectName(i == 0 ? "Combo2" : "Combo4");
        texts[i]->setObjectName(i == 0 ? "Text1" : "Text2");
        lists[i]->setObjectName(i == 0 ? "Combo5" : "Combo6");
        // The conditions go in grid rows 1 and 3, which leaves row 2 between them for the
        // connectives.
        grid->addWidget(columns[i], 1 + i * 2, 0);
        grid->addWidget(operators[i], 1 + i * 2, 1);
        grid->addWidget(texts[i], 1 + i * 2, 2);
        grid->addWidget(lists[i], 1 + i * 2, 2);
    }
    // A column whose values come from a list shows that list, filled anew
    // and with nothing picked; any other column shows the text box, which
    // keeps what was typed.
    const auto columnChosen = [&valuesOf, columns, texts, lists, &picked](int i) {
        // Takes the blank entry out of the count: index 3 in the second box is column 2. The blank
        // itself gives -1, and an empty list or an exception from valuesOf then brings back the
        // text box.
        const int column = columns[i]->currentIndex() - (i == 1 ? 1 : 0);
        std::vector<std::string> values;
        try {
            values = valuesOf(column);
        } catch (const std::exception&) {
            values.clear();  // no list: the value is typed
        }
        picked[i] = !values.empty();
        texts[i]->setVisible(!picked[i]);
        lists[i]->setVisible(picked[i]);
        if (!picked[i]) return;
        lists[i]->setEnabled(true);
        lists[i]->clear();
        for (const std::string& v : values) lists[i]->addItem(Q(v));
        // Qt selects the first item added to an empty combo box, so the pick has to be cleared
        // after filling.
        lists[i]->setCurrentIndex(-1);
    };
    // activated fires on a user's pick only, not on changes made by code, which is why the first
    // column is handled by a direct call below.
    for (int i = 0; i < 2; ++i)
        QObject::connect(columns[i], qOverload<int>(&QComboBox::activated), &dialog, [columnChosen, i] { columnChosen(i); });
    // How the two conditions combine: "None" leaves the second one out.
    auto* combine = new QHBoxLayout;
    QRadioButton* connectives[3];
    const char* const captions[] = {"None", "AND", "OR"};
    for (int i = 0; i < 3; ++i) {
        connectives[i] = new QRadioButton(captions[i]);
        connectives[i]->setObjectName(QString("Option1_%1").arg(i));
        combine->addWidget(connectives[i]);
        // Every choice, a click on the button already chosen included, also
        // disables the second value list: choosing a column with a list
        // enables it again.
        const auto chosen = [i, columns, operators, texts, lists] {
            for (QWidget* w : {static_cast<QWidget*>(columns[1]), static_cast<QWidget*>(operators[1]),
                               static_cast<QWidget*>(texts[1])})
                w->setEnabled(i != 0);
            lists[1]->setEnabled(false);
        };
        // A click on another button runs chosen through both signals. The second run sets the same
        // states again and changes nothing.
        QObject::connect(connectives[i], &QRadioButton::toggled, &dialog, [chosen](bool on) {
            if (on) chosen();
        });
        QObject::connect(connectives[i], &QRadioButton::clicked, &dialog, chosen);
    }
    connectives[0]->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(columns[1]), static_cast<QWidget*>(operators[1]),
                       static_cast<QWidget*>(texts[1]), static_cast<QWidget*>(lists[1])})
        w->setEnabled(false);
    columnChosen(0);  // the first column, chosen at load
    // Adding the layout gives the three buttons the dialog as their common parent, and Qt keeps
    // radio buttons with one parent mutually exclusive.
    grid->addLayout(combine, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, &dialog, "CmdOK", "OK", [&] {
        // Stays empty for "None", since the loop starts at 1; otherwise it is the caption itself,
        // "AND" or "OR".
        std::string conn;
        for (int i = 1; i < 3; ++i)
            if (connectives[i]->isChecked()) conn = captions[i];
        const auto value = [&](int i) { return S(picked[i] ? lists[i]->currentText() : texts[i]->text()); };
        app::RecordCondition a{S(columns[0]->currentText()), S(operators[0]->currentText()), value(0)};
        app::RecordCondition b{S(columns[1]->currentText()), S(operators[1]->currentText()), value(1)};
        try {
            // A throw skips both the assignment and accept(), so the old filter stays and the
            // dialog remains open with the input in place.
            const auto predicate = app::BuildRecordFilter(kind, a, conn, b);
            filter = predicate ? *predicate : std::function<bool(const tq::db::Recordset&)>();
            dialog.accept();
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what());
        }
    });
    // "Remove Filter": the list shows all its rows again.
    AddButton(buttons, &dialog, "CmdRemove", "Remove Filter", [&] {
        filter = {};
        dialog.accept();
    });
    AddButton(buttons, &dialog, "CmdCancel", "Cancel", [&] { dialog.reject(); });
    grid->addLayout(buttons, 5, 0, 1, 3);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tq::ui
