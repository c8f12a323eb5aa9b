/*
 * Gives the buses of a case their places, taken from a substation list or typed in by hand. The
 * choices narrow step by step: area and zone fill the voltages, a voltage loads its buses, the
 * group number cuts these into the bus list, and the chosen bus starts a search whose hits fill
 * the substation list and the map. Code that changes a box sets m_filling, so that the box's
 * signal does not start the next step, and then calls that step itself. Enter stores a place and
 * removes the bus from the list, which chooses the next one; Done labels the branches and closes
 * the form.
 */
#include "app/ui/gis/GisDataForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/gis/MapCanvas.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/FitColumns.h"
#include "common/db/Statement.h"

namespace tq::ui {

using namespace app::gis;

namespace {

constexpr const char* kCollectorTitle = "GIS Data Collector";
// DrawTransmissionLayer fills a layer of this name and the canvas is told to paint that layer's
// lines as one item, so both must use the same constant.
constexpr const char* kLinesLayer = "Transmission Lines";

}  // namespace

// Builds and connects all widgets first, then opens the substation database and reads the areas
// and zones. Either of these can fail with a message; m_loaded then stays false and the caller
// must not run the form, as m_store may be null.
GisDataForm::GisDataForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    setObjectName("frmGISData");
    setWindowTitle("Interactive GIS Data Collector");
    auto* top = new QHBoxLayout(this);

    auto* frame = new QGroupBox("Bus GIS Data Collector", this);
    auto* grid = new QGridLayout(frame);
    int row = 0;
    // Takes row by reference and raises it after placing the pair, so the rows laid out by hand
    // further down go on from the same counter.
    auto addRow = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(label, frame), row, 0);
        grid->addWidget(w, row++, 1);
    };
    m_area = new QComboBox(frame);
    m_area->setObjectName("cmbAreaID");
    addRow("PSSEAreaID:", m_area);
    m_zone = new QComboBox(frame);
    m_zone->setObjectName("cmbZoneID");
    addRow("PSSEZoneID:", m_zone);
    m_kv = new QComboBox(frame);
    m_kv->setObjectName("cmbBasekV");
    addRow("Bus kV:", m_kv);
    m_group = new QSpinBox(frame);
    m_group->setObjectName("TxtGroupID");
    // A single group until LoadBusGroup knows how many there are. The handler of the box is
    // connected later, so this starts nothing.
    m_group->setRange(1, 1);
    addRow("Bus Group:", m_group);
    m_busList = new QComboBox(frame);
    m_busList->setObjectName("cmbBusList");
    addRow("Bus name:", m_busList);
    m_busId = new QLineEdit(frame);
    m_busId->setObjectName("TxtBusID");
    // Display only: Enter takes the bus number from the record in m_buses, not from this box.
    m_busId->setReadOnly(true);
    addRow("BusID:", m_busId);
    m_lat = new QLineEdit(frame);
    m_lat->setObjectName("TxtLatitude");
    addRow("Latitude:", m_lat);
    m_lon = new QLineEdit(frame);
    m_lon->setObjectName("TxtLongitude");
    addRow("Longitude:", m_lon);
    m_searchText = new QLineEdit(frame);
    m_searchText->setObjectName("TxtSearchStr");
    m_search = new QPushButton("Search", frame);
    m_search->setObjectName("cmdSearch");
    grid->addWidget(new QLabel("Search Name:", frame), row, 0);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchText);
    searchRow->addWidget(m_search);
    grid->addLayout(searchRow, row++, 1);
    grid->addWidget(new QLabel("Select one from the following substations", frame), row++, 0, 1, 2);
    m_subList = new QTreeWidget(frame);
    m_subList->setObjectName("SubList");
    m_subList->setRootIsDecorated(false);
    m_subList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_subList->setHeaderLabels({"SubID", "SubName", "Vmax", "Latitude", "Longitude"});
    SetColumnTwips(m_subList, {900, 1900, 600, 1200, 1200});
    m_subList->header()->setStretchLastSection(false);
    // Sorted as text; a header click sorts by its column, ascending first,
    // one direction for the whole list.
    EnableHeaderSort(m_subList);
    grid->addWidget(m_subList, row++, 0, 1, 2);
    auto* enter = new QPushButton("Enter", frame);
    enter->setObjectName("cmdEnter");
    grid->addWidget(enter, row++, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("cmdReset");
    auto* done = new QPushButton("Done", this);
    done->setObjectName("cmdOK");
    m_mapOk = new QCheckBox("Map OK", this);
    m_mapOk->setObjectName("ChkMap");
    buttons->addWidget(m_mapOk);
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(done);
    left->addLayout(buttons);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* toolbarBox = new QWidget(this);
    toolbarBox->setObjectName("Toolbar1");
    auto* toolbar = new QHBoxLayout(toolbarBox);
    toolbar->setContentsMargins(0, 0, 0, 0);
    const char* keys[4] = {"Arrow", "Zoom In", "Zoom Out", "Pan"};
    std::vector<QToolButton*> tools;
    // The index chooses the caption, the picture and, in the click handler, the MapCanvas::Tool it
    // is cast to, so the four keys must stay in the order of that enum.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(toolbarBox);
        b->setObjectName(QString("Toolbar1_") + QString(keys[i]).remove(' '));
        b->setText(keys[i]);
        b->setIcon(MapToolImage(i));
        b->setIconSize(QSize(kMapToolImageSize, kMapToolImageSize));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(QString(keys[i]) + " Tool");
        b->setCheckable(true);
        b->setChecked(i == 0);
        toolbar->addWidget(b);
        tools.push_back(b);
    }
    toolbar->addStretch();
    right->addWidget(toolbarBox);
    m_canvas = new MapCanvas(this);
    m_canvas->setObjectName("Map1");
    m_canvas->PaintLinesAsOneItem(kLinesLayer);
    m_canvas->setMinimumSize(520, 420);
    right->addWidget(m_canvas, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setTextVisible(false);
    m_progress->hide();
    right->addWidget(m_progress);
    top->addLayout(right, 1);
    // The handler copies the vector, because the local one is gone when the constructor ends. Each
    // button toggles by itself, so the loop makes them exclusive and also checks the active tool
    // again when it is clicked a second time.
    for (int i = 0; i < 4; ++i)
        connect(tools[static_cast<std::size_t>(i)], &QToolButton::clicked, this, [this, tools, i] {
            for (int j = 0; j < 4; ++j) tools[static_cast<std::size_t>(j)]->setChecked(i == j);
            m_canvas->SetTool(static_cast<MapCanvas::Tool>(i));
        });

    connect(m_area, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling && m_zone->currentIndex() >= 0) FillBaseKVList();
    });
    connect(m_zone, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling) FillBaseKVList();
    });
    connect(m_kv, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling) LoadBusGroup();
    });
    connect(m_group, &QSpinBox::valueChanged, this, [this](int) {
        if (!m_filling) FillBusList();
    });
    connect(m_busList, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling) ChooseBus(m_busList->currentText());
    });
    connect(m_search, &QPushButton::clicked, this, [this] { Search(); });
    // A click copies the row's position into the boxes that Enter reads, and the redraw shows the
    // lines of this substation in red. The column numbers follow the header: 0 is the number, 3
    // the latitude, 4 the longitude.
    connect(m_subList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        m_lat->setText(item->text(3));
        m_lon->setText(item->text(4));
        m_selectedSub = item->text(0).toLongLong();
        DrawTransmissionLayer();
    });
    connect(enter, &QPushButton::clicked, this, [this] { Enter(); });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(done, &QPushButton::clicked, this, [this] { Done(); });
    connect(m_mapOk, &QCheckBox::toggled, this, [this](bool) { DrawTransmissionLayer(); });

    resize(1100, 640);

    const std::string path = (std::filesystem::path(m_context.folders.install) / kSubstationDatabase).string();
    // The store must be open before FillBaseKVList runs below, because that call goes on through
    // the bus list to ChooseBus, which searches the store.
    try {
        m_store = std::make_unique<SubstationStore>(path);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Exclamation, kCollectorTitle);
        return;
    }
    db::Connection& db = m_context.CaseConnection;
    std::vector<long long> areas, zones;
    {
        db::Statement q = db.Prepare("SELECT DISTINCT PSSEAreaID FROM Bus ORDER BY PSSEAreaID");
        while (q.Step()) areas.push_back(q.GetInt64(0));
        db::Statement z = db.Prepare("SELECT DISTINCT PSSEZoneID FROM Bus ORDER BY PSSEZoneID");
        while (z.Step()) zones.push_back(z.GetInt64(0));
    }
    if (areas.empty() || zones.empty()) {
        m_prompt.MessageBox("No bus was defined!", app::MsgButtons::OK, app::MsgIcon::Exclamation, kCollectorTitle);
        return;
    }
    // Adding the first entry to an empty box makes it current and sends its signal. Without the
    // flag the voltages would be read while the boxes are half filled.
    m_filling = true;
    for (long long a : areas) m_area->addItem(QString::number(a));
    // "All" must stay entry 0: Zone() takes that position as no zone.
    m_zone->addItem("All");
    for (long long z : zones) m_zone->addItem(QString::number(z));
    m_area->setCurrentIndex(0);
    m_zone->setCurrentIndex(0);
    m_filling = false;
    m_loaded = true;
    // The signals were held back during the fill, so the first pass through voltages, buses and
    // substations is started here.
    FillBaseKVList();
    m_canvas->ShowArea(-125, 24, -66, 50);
}

GisDataForm::~GisDataForm() = default;

// The chosen zone, or nothing for "All" (entry 0) and for an empty box (-1). Callers then leave
// the zone out of their query instead of comparing with a special number.
std::optional<long long> GisDataForm::Zone() const {
    if (m_zone->currentIndex() <= 0) return std::nullopt;
    return m_zone->currentText().toLongLong();
}

// Lists the voltages found in the chosen area and zone, highest first, and loads the buses of the
// first one.
void GisDataForm::FillBaseKVList() {
    std::string sql = "SELECT DISTINCT BaseKV FROM Bus WHERE PSSEAreaID = ?1";
    // The text gets its second placeholder only when a zone is chosen, and the binding below must
    // follow the same condition.
    if (Zone()) sql += " AND PSSEZoneID = ?2";
    sql += " ORDER BY BaseKV DESC";
    db::Statement q = m_context.CaseConnection.Prepare(sql);
    q.BindInt64(1, m_area->currentText().toLongLong());
    if (const auto z = Zone()) q.BindInt64(2, *z);
    QStringList kvs;
    while (q.Step()) kvs << QString::number(q.GetDouble(0));
    // An area and zone without a common bus leave the voltage box and the loaded group as they
    // were.
    if (kvs.isEmpty()) return;
    m_filling = true;
    m_kv->clear();
    m_kv->addItems(kvs);
    m_kv->setCurrentIndex(0);
    m_filling = false;
    LoadBusGroup();
}

// Reads the buses of the chosen voltage, area and zone into m_buses, sets the number of groups
// from their count and shows group 1.
void GisDataForm::LoadBusGroup() {
    m_subList->clear();
    // The wait cursor while the group loads and its first bus is searched.
    const BusyPointer busy;
    // The rows cleared above hold positions in m_listed, so the list and the vector are emptied
    // together.
    m_listed.clear();
    m_buses = app::gis::LoadBusGroup(m_context.CaseConnection, m_kv->currentText().toDouble(),
                                     m_area->currentText().toLongLong(), Zone());
    // Without a bus to place the lists stay as they are; a name left in the
    // bus list that the bus set no longer has drops out when chosen.
    if (m_buses.empty()) return;
    m_filling = true;
    // A new range can push the old group number to another value, which would send the signal;
    // FillBusList is called once below instead.
    m_group->setRange(1, GroupCount(static_cast<long long>(m_buses.size())));
    m_group->setValue(1);
    m_filling = false;
    FillBusList();
}

// Shows the names of the current group and chooses the first. The names are read from the case
// again, while m_buses keeps the records of all groups, so a name may be listed that m_buses
// lacks; ChooseBus deals with that.
void GisDataForm::FillBusList() {
    const auto names = BusListOfGroup(m_context.CaseConnection, m_kv->currentText().toDouble(),
                                      m_area->currentText().toLongLong(), Zone(), m_group->value());
    m_filling = true;
    m_busList->clear();
    for (const std::string& n : names) m_busList->addItem(QString::fromStdString(n));
    m_filling = false;
    m_search->setEnabled(!names.empty());
    // Boxes hidden when the list ran empty come back with a new list, or no
    // bus could be placed again.
    if (!names.empty())
        for (QWidget* w : {static_cast<QWidget*>(m_busId), static_cast<QWidget*>(m_lat), static_cast<QWidget*>(m_lon)})
            w->setVisible(true);
    if (!names.empty()) {
        // The first entry added above is already current, so this sends no signal and ChooseBus
        // has to be called directly.
        m_busList->setCurrentIndex(0);
        ChooseBus(m_busList->currentText());
    }
}

// Shows the bus's number and position and searches the store for substations that fit its name.
// The first record with that name counts when several share it.
void GisDataForm::ChooseBus(const QString& name) {
    if (name.trimmed().isEmpty()) return;
    const auto it = std::find_if(m_buses.begin(), m_buses.end(),
                                 [&](const BusChoice& b) { return b.name == name.toStdString(); });
    // A listed name without a record is dropped. RemoveBusFromList then chooses its neighbour
    // through this method again, and this goes on until a known bus is found or the list is empty.
    // A name that is not in the list gives -1, which is ignored there.
    if (it == m_buses.end()) {
        RemoveBusFromList(m_busList->findText(name));
        return;
    }
    m_busId->setText(QString::number(it->busId));
    m_lat->setText(QString::number(it->latitude));
    m_lon->setText(QString::number(it->longitude));
    m_listed.clear();
    // The patterns are tried in turn until one finds something. When none does, m_pattern and the
    // search box keep the last one tried, and the list stays empty.
    for (const std::string& pattern : SearchPatterns(it->name)) {
        m_pattern = pattern;
        m_searchText->setText(QString::fromStdString(pattern));
        m_listed = m_store->Find(pattern, it->baseKv);
        if (!m_listed.empty()) break;
    }
    // The selection belonged to the former list; 0 means none, so no lines are drawn in red.
    m_selectedSub = 0;
    ShowSubstations();
}

// Searches with the text as typed, at the voltage of the current bus. The voltage stays 0 when the
// current entry has no record in m_buses.
void GisDataForm::Search() {
    m_pattern = m_searchText->text().toStdString();
    double kv = 0;
    const auto it = std::find_if(m_buses.begin(), m_buses.end(),
                                 [&](const BusChoice& b) { return b.name == m_busList->currentText().toStdString(); });
    if (it != m_buses.end()) kv = it->baseKv;
    m_listed = m_store->Find(m_pattern, kv);
    m_selectedSub = 0;
    ShowSubstations();
}

void GisDataForm::ShowSubstations() {
    // With sorting on, each row would move to its sorted place while it is being filled.
    m_subList->setSortingEnabled(false);
    m_subList->clear();
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        const Substation& s = m_listed[i];
        QTreeWidgetItem* item =
            AddSortRow(m_subList, {QString::number(s.subId), QString::fromStdString(s.name), QString::number(s.maxKv),
                                   QString::number(s.latitude, 'g', 10), QString::number(s.longitude, 'g', 10)});
        // Sorting changes the order of the rows but not of m_listed, so each row keeps its
        // position in the vector: the third record carries 2 even when it is shown on top. Enter
        // finds the record through it.
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    }
    m_subList->setSortingEnabled(true);
    DrawTransmissionLayer();
}

// Builds the line layer anew from m_listed and m_selectedSub: the lines of the selected substation
// in red, those of the other listed ones in magenta. Call it after either of them changes.
void GisDataForm::DrawTransmissionLayer() {
    LayerSet layers;
    MapLayer& lines = layers.Ensure(kLinesLayer);
    auto add = [&](const TransmissionLine& l, RGBColor c) {
        MapFeature f;
        f.points = {{l.x1, l.y1}, {l.x2, l.y2}};
        f.color = c;
        lines.features.push_back(f);
    };
    if (m_mapOk->isChecked()) add(TransmissionLine{0, 0, 45.0009, -111.0542, 0, 0, 41.0018, -104.0528}, {});
    // The canvas gets the new layer set before it is hidden, so it does not keep the lines of an
    // earlier search.
    if (m_listed.empty()) {
        m_canvas->ShowLayers(layers);
        m_canvas->setVisible(false);
        return;
    }
    m_canvas->setVisible(true);
    m_progress->show();
    const Progress bar = BarProgress(m_progress);
    bar(0, static_cast<long long>(m_listed.size()));
    if (m_selectedSub > 0)
        for (const TransmissionLine& l : m_store->LinesOf(m_selectedSub)) add(l, {255, 0, 0});
    long long row = 0;
    for (const Substation& s : m_listed) {
        // Counted before the selected substation is skipped, so the bar still reaches its full
        // length.
        bar(++row, static_cast<long long>(m_listed.size()));
        if (s.subId == m_selectedSub) continue;
        for (const TransmissionLine& l : m_store->LinesOf(s.subId)) add(l, {255, 0, 255});
    }
    m_progress->hide();
    m_canvas->ShowLayers(layers);
}

// Checks both coordinates, stores the place of the current bus and moves on to the next bus.
void GisDataForm::Enter() {
    const std::string lat = m_lat->text().toStdString(), lon = m_lon->text().toStdString();
    // An empty message means the text is good. Latitude comes first, so when both are wrong only
    // the latitude is told. The conversions with std::stod below rely on both checks having
    // passed.
    for (const auto& [message, box] : {std::pair{CheckLatitude(lat), m_lat}, std::pair{CheckLongitude(lon), m_lon}}) {
        if (message.empty()) continue;
        m_prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::None, "Bus GIS Data Collector");
        box->setFocus();
        return;
    }
    const QString name = m_busList->currentText();
    if (name.trimmed().isEmpty()) return;
    // The bus record of the group (the first of that name), as a choice finds it.
    const auto it = std::find_if(m_buses.begin(), m_buses.end(),
                                 [&](const BusChoice& b) { return b.name == name.toStdString(); });
    // The rows as the list shows them: the last row near the position wins.
    std::vector<Substation> shown;
    // Read from the list widget and not from m_listed, because the user may have sorted the rows
    // and their order decides between several matches.
    for (int i = 0; i < m_subList->topLevelItemCount(); ++i)
        shown.push_back(m_listed.at(m_subList->topLevelItem(i)->data(0, Qt::UserRole).toULongLong()));
    if (it != m_buses.end())
        if (const auto sub = EnterBusPlace(m_context.CaseConnection, it->busId, std::stod(lat), std::stod(lon),
                                           shown, m_pattern))
            m_selectedSub = *sub;
    // The bus leaves the list whether or not a substation was matched to the position.
    RemoveBusFromList(m_busList->currentIndex());
}

// Drops an entry and chooses the one that takes its place. A negative entry, as from a name not
// found, is ignored.
void GisDataForm::RemoveBusFromList(int entry) {
    if (entry < 0) return;
    m_filling = true;
    m_busList->removeItem(entry);
    m_filling = false;
    // No bus is left to place, so its three boxes are hidden until FillBusList gets names again.
    if (m_busList->count() == 0) {
        for (QWidget* w : {static_cast<QWidget*>(m_busId), static_cast<QWidget*>(m_lat), static_cast<QWidget*>(m_lon)})
            w->setVisible(false);
        return;
    }
    m_filling = true;
    // Removing entry 2 of five leaves the following bus at 2. Removing the last one, entry 4,
    // leaves four entries, so entry 3 is taken.
    m_busList->setCurrentIndex(entry < m_busList->count() ? entry : entry - 1);
    m_filling = false;
    ChooseBus(m_busList->currentText());
}

void GisDataForm::Reset() {
    // The places are cleared before the group is loaded below, so the load already sees the
    // change.
    if (m_prompt.Question("This will clear up the GIS data you gathered up to now.\n"
                           "It is highly recommended that you NOT to do this.\n"
                           "Are you sure to continue?",
                           app::MsgIcon::Exclamation, "GIS Data Colllector"))
        ResetBusPlaces(m_context.CaseConnection);
    // Either answer loads the bus group afresh.
    LoadBusGroup();
}

// Labels the branches from the store and closes the form. On an error the form stays open after
// the message.
void GisDataForm::Done() {
    // Override cursors are stacked, so this one needs exactly one restore on either way out; on
    // the error path it comes before the message, which then shows the normal pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress->show();
    try {
        PlaceBranchLabels(m_context.CaseConnection, *m_store, BarProgress(m_progress));
        m_progress->hide();
    } catch (const std::exception& e) {
        m_progress->hide();
        QApplication::restoreOverrideCursor();
        m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical, kCollectorTitle);
        return;
    }
    QApplication::restoreOverrideCursor();
    accept();
}

}  // namespace tq::ui
