// "Interactive GIS Data Collector" ("frmGISData"): gives the buses of the
// case their places, from the substation database of the install folder.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/gis/GisCollector.h"
#include "app/core/gis/MapLayers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace tq::app {
struct AppContext;
class Prompt;
}  // namespace tq::app

namespace tq::ui {

class MapCanvas;

class GisDataForm : public QDialog {
public:
    GisDataForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);
    ~GisDataForm() override;

    // False when the form could not load (no bus, no substation database);
    // its message has been shown.
    bool Loaded() const { return m_loaded; }

    void ChooseBus(const QString& name);
    void Search();
    void Enter();
    void Reset();
    void Done();
    long long SelectedSubID() const { return m_selectedSub; }
    const std::vector<app::gis::Substation>& Listed() const { return m_listed; }
    MapCanvas& Canvas() { return *m_canvas; }

private:
    void FillBaseKVList();
    void LoadBusGroup();
    void FillBusList();
    void RemoveBusFromList(int entry);
    void ShowSubstations();
    void DrawTransmissionLayer();
    std::optional<long long> Zone() const;

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    std::unique_ptr<app::gis::SubstationStore> m_store;
    bool m_loaded = false;
    QComboBox* m_area = nullptr;
    QComboBox* m_zone = nullptr;
    QComboBox* m_kv = nullptr;
    QSpinBox* m_group = nullptr;
    QComboBox* m_busList = nullptr;
    QLineEdit* m_busId = nullptr;
    QLineEdit* m_lat = nullptr;
    QLineEdit* m_lon = nullptr;
    QLineEdit* m_searchText = nullptr;
    QPushButton* m_search = nullptr;
    QTreeWidget* m_subList = nullptr;
    QCheckBox* m_mapOk = nullptr;
    MapCanvas* m_canvas = nullptr;
    QProgressBar* m_progress = nullptr;  // shown while lines are drawn or branches placed

    std::vector<app::gis::BusChoice> m_buses;
    std::vector<app::gis::Substation> m_listed;
    long long m_selectedSub = 0;
    std::string m_pattern;
    bool m_filling = false;
};

}  // namespace tq::ui
