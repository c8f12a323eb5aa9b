#include "app/ui/network/RecordFilterDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"

namespace tq::ui {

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
    QComboBox* values[2];
    for (int i = 0; i < 2; ++i) {
        columns[i] = new QComboBox;
        if (i == 1) columns[i]->addItem("");
        for (const std::string& c : columnNames) columns[i]->addItem(Q(c));
        operators[i] = new QComboBox;
        if (i == 1) operators[i]->addItem("");
        for (const std::string& o : app::RecordFilterOperators()) operators[i]->addItem(Q(o));
        values[i] = new QComboBox;
        values[i]->setEditable(true);
        // A column with known values offers them; any value may still be typed.
        QObject::connect(columns[i], &QComboBox::currentTextChanged, values[i], [&valuesOf, i, columns, values] {
            const int column = columns[i]->currentIndex() - (i == 1 ? 1 : 0);
            values[i]->clear();
            try {
                for (const std::string& v : valuesOf(column)) values[i]->addItem(Q(v));
            } catch (const std::exception&) {
                // No list: the value is typed.
            }
            values[i]->setEditText({});
        });
        columns[i]->setObjectName(i == 0 ? "Combo1" : "Combo3");
        operators[i]->setObjectName(i == 0 ? "Combo2" : "Combo4");
        values[i]->setObjectName(i == 0 ? "Text1" : "Text2");
        grid->addWidget(columns[i], 1 + i * 2, 0);
        grid->addWidget(operators[i], 1 + i * 2, 1);
        grid->addWidget(values[i], 1 + i * 2, 2);
    }
    // How the two conditions combine: "None" leaves the second one out.
    auto* combine = new QHBoxLayout;
    QRadioButton* connectives[3];
    const char* const captions[] = {"None", "AND", "OR"};
    for (int i = 0; i < 3; ++i) {
        connectives[i] = new QRadioButton(captions[i]);
        connectives[i]->setObjectName(QString("Option1_%1").arg(i));
        combine->addWidget(connectives[i]);
        QObject::connect(connectives[i], &QRadioButton::toggled, &dialog, [i, columns, operators, values](bool on) {
            if (!on) return;
            for (QWidget* w : {static_cast<QWidget*>(columns[1]), static_cast<QWidget*>(operators[1]),
                               static_cast<QWidget*>(values[1])})
                w->setEnabled(i != 0);
        });
    }
    connectives[0]->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(columns[1]), static_cast<QWidget*>(operators[1]),
                       static_cast<QWidget*>(values[1])})
        w->setEnabled(false);
    grid->addLayout(combine, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    AddButton(buttons, &dialog, "CmdOK", "OK", [&] {
        std::string conn;
        for (int i = 1; i < 3; ++i)
            if (connectives[i]->isChecked()) conn = captions[i];
        app::RecordCondition a{S(columns[0]->currentText()), S(operators[0]->currentText()),
                               S(values[0]->currentText())};
        app::RecordCondition b{S(columns[1]->currentText()), S(operators[1]->currentText()),
                               S(values[1]->currentText())};
        try {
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
