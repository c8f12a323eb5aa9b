#include "app/ui/network/RecordFilterDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>

#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"

namespace tq::ui {

bool AskRecordFilter(QWidget* parent, app::Prompt& prompt, app::RecordKind kind, const std::vector<std::string>& columnNames,
                     const std::function<std::vector<std::string>(int column)>& valuesOf,
                     std::function<bool(const tq::db::Recordset&)>& filter) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Filter");
    dialog.setObjectName("frmRSFilter");
    auto* grid = new QGridLayout(&dialog);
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
        grid->addWidget(columns[i], i * 2, 0);
        grid->addWidget(operators[i], i * 2, 1);
        grid->addWidget(values[i], i * 2, 2);
    }
    auto* connective = new QComboBox;
    connective->setObjectName("Combo5");
    connective->addItems({"None", "AND", "OR"});
    grid->addWidget(connective, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 4, 0, 1, 3);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, [&] {
        const std::string conn = connective->currentText() == "None" ? "" : S(connective->currentText());
        app::RecordCondition a{S(columns[0]->currentText()), S(operators[0]->currentText()),
                               S(values[0]->currentText())};
        app::RecordCondition b{S(columns[1]->currentText()), S(operators[1]->currentText()),
                               S(values[1]->currentText())};
        try {
            const auto predicate = app::BuildRecordFilter(kind, a, conn, b);
            filter = predicate ? *predicate : std::function<bool(const tq::db::Recordset&)>();
            dialog.accept();
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Exclamation);
        }
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tq::ui
