// The reserve and ancillary-service requirement panel of the load area,
// region and combined area/region editors: the total reserve block, the six
// service tabs and their shape boxes, over app::ReserveRequirements.
#pragma once

#include <QWidget>

#include <array>

#include "app/core/network/ReserveRequirements.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tq::ui {

struct NetworkEnv;

class RequirementPanel : public QWidget {
public:
    RequirementPanel(NetworkEnv& env, app::ReserveRequirements& model, QWidget* parent = nullptr);
    // The model's values into the controls, and back.
    void Show();
    void Take();
    QPushButton* MWButton() const { return m_mwButton; }
    QLineEdit* MWBox() const { return m_total.mw; }
    QTabWidget* Tabs() const { return m_tabs; }
    // "New" and "Edit" of a shape box (0: the total block, k: service k).
    void NewShapeCommand(int box);
    void EditShapeCommand(int box);

private:
    struct TotalControls {
        QLineEdit *baseLoad, *reserve, *generation, *mw, *capMultiplier, *shapeMultiplier, *spin;
        QCheckBox *largestUnit, *shapeFlag, *enforce, *commit, *dispatch;
        QComboBox* shape;
    };
    struct ServiceControls {
        QCheckBox *enforce, *largestUnit, *shapeFlag;
        QLineEdit *baseLoad, *generation, *mw, *capMultiplier, *shapeMultiplier;
        QComboBox* shape;
    };
    QComboBox* ShapeBox(int box) const;

    NetworkEnv& m_env;
    app::ReserveRequirements& m_model;
    TotalControls m_total{};
    std::array<ServiceControls, app::kServiceCount> m_services{};
    QPushButton* m_mwButton;
    QTabWidget* m_tabs;
};

}  // namespace tq::ui
