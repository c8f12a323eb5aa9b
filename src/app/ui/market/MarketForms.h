// The market data editors' forms: thin views over the classes of
// app/core/market. Each form is a modal dialog opened by its form name.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "app/core/market/BidMarkupSetting.h"
#include "app/core/market/EditDistrRefBus.h"
#include "app/core/market/EditPricingZone.h"
#include "app/core/market/GeneratorExempt.h"
#include "app/core/market/MonitoredWheelCharge.h"
#include "app/core/market/Tariff.h"
#include "app/core/market/WheelingChargeEdit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace tq::app {
// Only references to AppContext, Prompt and FormOpeners appear in this header, so forward
// declarations are enough; a source file that uses their members needs the full headers.
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

// An incomplete type is enough for the shared_ptr in TariffForm, because a shared_ptr captures its
// deleter where it is created and not where it is destroyed.
class BusyPointer;

// The forms keep a copy of this struct, but a copy still refers to the caller's context, prompt
// and openers. Those three objects must therefore outlive the forms. The reference members also
// mean that a MarketEnv can be copied but not assigned.
struct MarketEnv {
    QWidget* parent;
    app::AppContext& context;
    app::Prompt& prompt;
    app::FormOpeners& openers;
};

// Takes the same four things that MarketEnv bundles, in the same order.
void RegisterMarketForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

// "Edit Pricing Zone".
class PricingZoneForm : public QDialog {
public:
    explicit PricingZoneForm(MarketEnv env);
    QTreeWidget* List() const { return m_list; }
    // Dereferences m_model without a check, so the constructor must have set it before the first
    // call. The reference must not be kept longer than the form lives.
    app::market::EditPricingZone& Model() { return *m_model; }
    void ShowList();

private:
    void TakeSelection();
    MarketEnv m_env;
    // The model's full type is included above, so the implicit destructor can delete it. Members
    // go before the QDialog base, which deletes the child widgets, so the model is already gone
    // while the widgets are being destroyed.
    std::unique_ptr<app::market::EditPricingZone> m_model;
    // The raw widget pointers have no initializers here; the constructor has to set them before a
    // method reads them.
    QTreeWidget* m_list;
    QPushButton *m_delete, *m_edit;
};

// "Edit Distributed Reference Bus".
class DistrRefBusForm : public QDialog {
public:
    explicit DistrRefBusForm(MarketEnv env);
    app::market::EditDistrRefBus& Model() { return *m_model; }
    QTreeWidget* Available() const { return m_available; }
    QTreeWidget* Selected() const { return m_selected; }
    void Search();
    void ShowLists();

private:
    std::vector<int> SelectedRows(QTreeWidget* list) const;
    MarketEnv m_env;
    std::unique_ptr<app::market::EditDistrRefBus> m_model;
    QTreeWidget *m_available, *m_selected;
    QLabel *m_availableLabel, *m_selectedLabel;
    QCheckBox *m_empty, *m_gen, *m_load;
    QComboBox *m_kv, *m_kvRelation, *m_genRelation, *m_loadRelation;
    QLineEdit *m_genCap, *m_loadValue;
    QListWidget *m_areas, *m_regions;
};

// "Assign Tariffs".
class TariffForm : public QDialog {
public:
    explicit TariffForm(MarketEnv env);
    app::market::Tariff& Model() { return *m_model; }
    // The grid shown: DataGrid1 for the first method, DataGrid2 for the others.
    QTableWidget* Grid() const { return m_grid; }
    QComboBox* Method() const { return m_method; }
    void ShowGrid();
    // The menu's hourglass, held over the dialog until a step of the dialog
    // gives the normal pointer back, or until the dialog goes.
    void HoldMenuPointer(std::shared_ptr<BusyPointer> pointer) { m_menuPointer = std::move(pointer); }

protected:
    // Qt delivers Escape through reject() and the window's close button through closeEvent(), so
    // both ways out are overridden.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Reset();
    void FillGrid();
    void EnableApply(bool on);
    // The columns' widths: set when the grid is shown and after Apply.
    void SetGridColumnWidths();
    MarketEnv m_env;
    // The hourglass object ends with its last holder. Dropping this reference does not end it
    // while the opener still keeps its own.
    std::shared_ptr<BusyPointer> m_menuPointer;
    std::unique_ptr<app::market::Tariff> m_model;
    QComboBox* m_method;
    QStackedWidget* m_panels;
    QComboBox *m_area, *m_region, *m_kv, *m_fromArea, *m_toArea, *m_fromRegion, *m_toRegion;
    QCheckBox* m_uni;
    // Two grids are kept, and m_grid below is an alias for one of them, not a third widget.
    QTableWidget* m_grids[2];
    QTableWidget* m_grid;  // the visible one
    QLineEdit *m_t1, *m_t2;
    QPushButton* m_apply;
    bool m_filling = false;
};

// "Wheeling Charge Edit".
class WheelingChargeEditForm : public QDialog {
public:
    WheelingChargeEditForm(MarketEnv env, const std::string& wheelingName, bool ifWarning);
    app::market::WheelingChargeEdit& Model() { return *m_model; }
    // Asks the model on each call; the form keeps no flag of its own that could differ from it.
    bool Loaded() const { return m_model->Loaded(); }
    void ShowLists();
    void ShowBranches();

private:
    void Take();
    void Mark(QTreeWidget* list, std::vector<app::market::AreaRegionEntry>& entries);
    MarketEnv m_env;
    std::unique_ptr<app::market::WheelingChargeEdit> m_model;
    QLineEdit* m_name;
    QLineEdit* m_type;
    QCheckBox *m_exempt, *m_commitment, *m_dispatch;
    // The vector holds plain pointers, so clearing or destroying it does not delete the edit
    // boxes.
    std::vector<QLineEdit*> m_numbers;
    QTreeWidget *m_from, *m_to, *m_areas, *m_regions, *m_branches;
    QLabel* m_label;
};

// "Generator Exempt Edit".
class GeneratorExemptForm : public QDialog {
public:
    GeneratorExemptForm(MarketEnv env, long long wheelingId);
    app::market::GeneratorExempt& Model() { return *m_model; }
    void ShowLists();

private:
    void TakeGrid();
    MarketEnv m_env;
    std::unique_ptr<app::market::GeneratorExempt> m_model;
    QListWidget *m_areas, *m_regions;
    QTreeWidget* m_generators;
    QTableWidget* m_grid;
};

// "Wheeling Charge Monitoring Configuration".
class MonitoredWheelChargeForm : public QDialog {
public:
    explicit MonitoredWheelChargeForm(MarketEnv env);
    app::market::MonitoredWheelCharge& Model() { return *m_model; }
    QTreeWidget* Charges() const { return m_charges; }
    void ShowCharges();
    void ShowBranches();
    void Edit();
    void OpenGeneratorExemption();

private:
    int CurrentRow() const;
    MarketEnv m_env;
    std::unique_ptr<app::market::MonitoredWheelCharge> m_model;
    QTreeWidget *m_charges, *m_branches;
    QLabel *m_nameLabel, *m_numberLabel;
    QPushButton *m_edit, *m_delete;
    bool m_filling = false;
    bool m_editing = false;
};

// "Bid Markup Parameter Setting".
class BidMarkupSettingForm : public QDialog {
public:
    explicit BidMarkupSettingForm(MarketEnv env);
    app::market::BidMarkupSetting& Model() { return *m_model; }

private:
    MarketEnv m_env;
    std::unique_ptr<app::market::BidMarkupSetting> m_model;
    std::vector<QLineEdit*> m_boxes;
};

}  // namespace tq::ui
