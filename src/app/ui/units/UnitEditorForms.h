// The editors of the units that are not thermal and the type change dialog.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "app/ui/units/UnitFormsImpl.h"

class QComboBox;

namespace tq::ui {

// "Change Generator Type": the type list with the unit's own type selected
// (none for a demand-response unit). Chosen() is the code picked at "OK".
class ChangeTypeDialog : public QDialog {
public:
    ChangeTypeDialog(QWidget* parent, int oldType);
    QComboBox* TypeBox() const { return m_type; }
    std::optional<int> Chosen() const { return m_chosen; }
    void Ok();

private:
    QComboBox* m_type;
    std::optional<int> m_chosen;
};

// The type change dialog as the list shows it.
std::optional<int> AskUnitType(QWidget* parent, int oldType);

// The forms of this header, by their names.
void RegisterUnitEditorForms(const std::shared_ptr<UnitsEnv>& env, app::FormOpeners& openers);

}  // namespace tq::ui
