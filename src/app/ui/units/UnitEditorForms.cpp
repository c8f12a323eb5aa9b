#include "app/ui/units/UnitEditorForms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitRows.h"
#include "app/core/units/UnitTypes.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"

namespace tq::ui {

// ---------------------------------------------------------------- ChangeType

ChangeTypeDialog::ChangeTypeDialog(QWidget* parent, int oldType) : QDialog(parent) {
    setWindowTitle("Change Generator Type");
    setObjectName("ChangeType");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox;
    m_type->setObjectName("cmbType");
    for (const std::string& e : app::ChangeTypeEntries()) m_type->addItem(Q(e));
    m_type->setCurrentIndex(app::ChangeTypeIndexOfCode(oldType));
    form->addRow("Type:", m_type);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddButton(row, this, "cmdOK", "OK", [this] { Ok(); });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(row);
}

void ChangeTypeDialog::Ok() {
    const int code = app::ChangeTypeCodeOfIndex(m_type->currentIndex());
    if (code != 0) m_chosen = code;
    accept();
}

std::optional<int> AskUnitType(QWidget* parent, int oldType) {
    ChangeTypeDialog dialog(parent, oldType);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

// ---------------------------------------------------------------- registration

void RegisterUnitEditorForms(const std::shared_ptr<UnitsEnv>& env, app::FormOpeners& openers) {
    // Opened by name: the current unit's type is changed in place.
    openers.Register("ChangeType", [env](const app::FormRequest&) {
        auto& g = env->context.CurrentGenerator;
        const auto chosen = AskUnitType(env->parent, static_cast<int>(g[4].AsInt64()));
        if (!chosen) return;
        Guarded(env->prompt, [&] {
            if (app::ChangeUnitType(env->context.CaseConnection, g[0].AsInt64(), *chosen)) g[4] = *chosen;
        });
    });
}

}  // namespace tq::ui
